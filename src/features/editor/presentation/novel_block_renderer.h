#pragma once

#include "features/editor/domain/editor_transaction.h"
#include "features/editor/domain/novel_text_decorations.h"
#include "features/editor/domain/reader_annotation_placement.h"
#include "features/editor/presentation/editor_config.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace inkvale {

class BlockEditorView;
class EditorState;

// Draws the novel blocks of one editor view as a typeset page: hidden markers, dotted names,
// headings, the first-line indent and the reader's annotations, only on blocks the selection
// does not touch (those show their raw text); an empty block shows the placeholder. It also
// paints what one character format cannot hold (the 2 px annotation underline beside a
// dotted name), the focus-mode dimming, and turns a click on an annotated stretch into a tap.
class NovelBlockRenderer : public QObject {
    Q_OBJECT

public:
    struct Settings {
        bool firstLineIndentEnabled = false;
        // Clamped to 0..8.
        int firstLineIndentChars = 2;
        // The body text's pixel size; 16 when not positive.
        double fontPixelSize = 16;
        QColor textColor = Qt::black;
        QList<ReaderAnnotationSnapshot> readerAnnotations;
        // Called with the id of the annotation Ctrl+clicked; a plain click always edits.
        std::function<void(const QString &annotationId)> onReaderAnnotationTap;
    };

    static constexpr double hiddenMarkerFontScale = 0.01;
    static constexpr double dimmedOpacity = 0.22;
    static constexpr int dimmingDurationMs = 140;

    explicit NovelBlockRenderer(QObject *parent = nullptr);
    ~NovelBlockRenderer() override;

    void setSettings(Settings settings);
    const Settings &settings() const { return _settings; }

    // The builder of one novel block kind over the reader layout's block format.
    EditorBlockComponentBuilder builderFor(NovelBlockKind kind, DocumentProjector::BlockFormatter configuration);

    // Follows that view and state (none: detaches). A state without a view is known to the
    // builders, so that a view being built draws with it from its first formats.
    void attach(BlockEditorView *view, EditorState *state);
    BlockEditorView *view() const { return _view; }

    // Focus mode: blocks other than the caret's are covered with the page colour.
    void setFocusDimming(bool enabled, const QColor &pageColor);
    bool focusDimming() const { return _dimming; }
    // The opacity a block is drawn with now (1 unless dimmed).
    double blockOpacity(const NodePath &path) const;

    // True while the selection touches the block (it shows its raw text).
    bool isEditing(const NodePath &path) const { return _editing.contains(path); }
    const QSet<NodePath> &editingPaths() const { return _editing; }
    // True while blocks far from the view wait for their redraw after a large selection change.
    bool hasPendingRedraw() const;

    // The layout formats of a block as drawn now.
    QList<QTextLayout::FormatRange> layoutFormats(NovelBlockKind kind, const DocumentNode &node, const NodePath &path);
    // The annotation pieces drawn in a block (none while it is edited).
    QList<ReaderAnnotationTextRange> drawnAnnotations(const NodePath &path);
    // The annotation placed under a text position, drawn or (in the block being edited) not.
    std::optional<ReaderAnnotationSnapshot> annotationAt(const TextPosition &position);

    // The character formats used for the decorations.
    QTextCharFormat hiddenMarkerFormat(double fontPixelSize) const;
    QTextCharFormat markerNameFormat() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onSelectionChanged();
    void _onTransactionApplied(const AppliedTransaction &transaction);
    // Redraws blocks whose editing flag changed: a few at once, many a run at a time.
    void _redraw(const QSet<NodePath> &paths);
    void _redrawPendingChunk();
    void _followStructure(const AppliedTransaction &transaction);
    void _recheckPlacements();
    QList<ReaderAnnotationTextRange> _placedAnnotations(const NodePath &path);
    void _ensurePlacements();
    QSet<NodePath> _editingPathsOf(const EditorState &state) const;
    std::optional<NodePath> _activePath() const;
    QSet<NodePath> _activePaths() const;
    // True when the active blocks changed and the dimming moves.
    bool _startDimmingTransition();
    void _paint(QPainter &painter, const QRect &exposed);
    QByteArray _decorationKey(const DocumentNode &node, const NodePath &path);

    Settings _settings;
    QString _annotationSignature;
    QPointer<BlockEditorView> _view;
    QPointer<EditorState> _state;
    QList<QMetaObject::Connection> _connections;
    QSet<NodePath> _editing;
    NodePath _lastSelectionPath;
    bool _hasLastSelection = false;

    // Anchors and placements of the annotations for one document revision.
    std::optional<quint64> _placedRevision;
    ReaderAnnotationChapterAnchors _anchors;
    QHash<NodePath, QList<ReaderAnnotationTextRange>> _placements;
    class QTimer *_recheckTimer;
    QSet<NodePath> _pendingRedraw;
    class QTimer *_redrawTimer;

    bool _swallowRelease = false;
    bool _dimming = false;
    QColor _pageColor;
    QSet<NodePath> _previousActive;
    QSet<NodePath> _currentActive;
    bool _previousAllBright = true;
    bool _currentAllBright = true;
    QVariantAnimation *_dimAnimation;
};

} // namespace inkvale
