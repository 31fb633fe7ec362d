#pragma once

#include "app/platform/ui_task.h"
#include "features/editor/domain/editor_profile.h"
#include "features/editor/domain/editor_state.h"
#include "features/editor/domain/keep_focus_counter.h"
#include "features/editor/presentation/document_projector.h"
#include "features/editor/presentation/editor_view.h"
#include "features/editor/presentation/slatework_clipboard.h"
#include "features/editor/application/chapter_editor_viewport.h"

#include <QPointer>
#include <QTextEdit>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

// The editor's rendering and input surface. It shows one `EditorState`: the text document is
// written only by its projector from applied transactions, and every editing key the author
// presses becomes a transaction (or an undo/redo) of the state. Paths that would change the
// text document behind the model's back are blocked; an outside change that still gets in
// is found by the drift check and undone from the model.
class BlockEditorView : public QTextEdit, public EditorView, public ChapterEditorViewport {
    Q_OBJECT

public:
    // One drift finding: what differed and what set off the check.
    struct DriftReport {
        QString trigger;
        QStringList problems;
    };
    using DriftHandler = std::function<void(const DriftReport &)>;
    using OverlayPainter = std::function<void(QPainter &, const QRect &exposed)>;

    explicit BlockEditorView(QWidget *parent = nullptr);
    ~BlockEditorView() override;

    // The page's margins. An empty document loses the layout of its one block when they
    // change, leaving no line for the caret or the placeholder: it is laid out again.
    void setPageFrameFormat(const QTextFrameFormat &format);

    // EditorView
    QWidget *widget() override { return this; }
    EditorState *editorState() const override { return _state; }
    void setEditorState(EditorState *state) override;
    std::optional<TextPosition> positionAt(const QPoint &globalPoint) const override;
    std::optional<QRect> nodeRect(const NodePath &path) const override;
    VisibleRange visibleRange() const override;
    bool jumpToLastItem() override;
    void addInputInterceptor(EditorInputInterceptor *interceptor) override;
    void removeInputInterceptor(EditorInputInterceptor *interceptor) override;
    KeepFocusCounter &keepFocusCounter() override { return _keepFocus; }
    void afterNextFrame(std::function<void()> callback) override;

    // ChapterEditorViewport
    std::optional<int> firstVisibleIndex() const override;
    QList<ItemPosition> itemPositions() const override;
    bool isListAttached() const override;
    void jumpTo(int index, double alignment) override;
    void jumpToIndex(int index) override;
    bool isActiveSurface() const override;
    void scrollBlockIntoView(const NodePath &path, double alignment, int durationMs) override;

    // Moves the vertical scroll position to `target` (clamped to the scroll range) over
    // `durationMs` with an ease-out cubic curve, replacing a move under way; `done` runs when it
    // ends or is replaced.
    void animateVerticalScroll(int target, int durationMs, std::function<void()> done = {});

    // Display-only hooks; they never change text. Formats are applied again for every block
    // a transaction touches, and for all blocks on `refreshDecorations`.
    void setBlockFormatter(DocumentProjector::BlockFormatter formatter);
    void setLayoutFormatter(DocumentProjector::LayoutFormatter formatter);
    void refreshDecorations();
    void refreshDecorations(const QList<NodePath> &paths);
    void setOverlayPainter(OverlayPainter painter);
    // A further painter after the one above, kept while `owner` lives.
    void addOverlayPainter(QObject *owner, OverlayPainter painter);

    // Room left and right of the text column, outside the text.
    void setHorizontalPadding(int pixels) { setViewportMargins(pixels, 0, pixels, 0); }

    // The auto-scroll edge: the caret or a growing selection closer than this to the
    // viewport's edge scrolls the page.
    void setAutoScrollEdge(int pixels) { _autoScrollEdge = pixels; }
    int autoScrollEdge() const { return _autoScrollEdge; }

    // The full comparison after every event; on by default in debug builds. A found drift
    // asserts in debug builds unless a handler is set; it is always logged and repaired from
    // the model.
    void setDriftCheckEnabled(bool enabled) { _driftCheckEnabled = enabled; }
    bool isDriftCheckEnabled() const { return _driftCheckEnabled; }
    void setDriftHandler(DriftHandler handler) { _driftHandler = std::move(handler); }
    // Runs the comparison now; true when model and view agree.
    bool checkDrift(const QString &trigger = QStringLiteral("request"));

    const DocumentProjector &projector() const { return _projector; }

    // Input that arrives as a whole. The open preedit of an input method is shown in the text
    // but never enters the model; `settleComposition` commits it into the model and resets
    // the input method (true when one was open). `settleEditorComposition` reaches it.
    bool settleComposition();
    bool hasComposition() const { return !_preeditText.isEmpty(); }
    const QString &compositionText() const { return _preeditText; }

    // Copy, cut and paste go through this clipboard (the system one unless set).
    void setClipboard(std::shared_ptr<SlateworkClipboard> clipboard);
    const std::shared_ptr<SlateworkClipboard> &clipboard() const { return _clipboard; }
    // How pasted and dropped text is cut into paragraphs.
    void setPasteProfile(EditorProfile profile) { _pasteProfile = profile; }
    EditorProfile pasteProfile() const { return _pasteProfile; }
    // The selected text as the model holds it, blocks joined by "\n".
    QString selectedModelText() const;
    // Replaces the selection with plain text, in one undo step; false when read-only, without
    // a selection or when nothing is left to insert.
    bool insertPastedText(const QString &text);
    // Failures of the clipboard reach the caller; the key bindings log them.
    UiTask<> copySelection();
    UiTask<> cutSelection();
    UiTask<> pasteClipboard();

signals:
    void focusChanged(bool hasFocus);
    // The author asked for a context menu; the view shows none of its own.
    void contextMenuRequested(const QPoint &globalPosition);
    // A frame was painted.
    void framePainted();

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _onTransaction(const AppliedTransaction &transaction);
    void _onModelSelectionChanged();
    void _onViewCursorMoved();
    void _onDocumentChanged(int position, int removed, int added);
    void _projectAll();
    // Puts the view's cursor where the model's selection is, without echoing it back.
    void _syncViewSelection(bool scroll);
    std::optional<TextSelection> _modelSelectionOf(const QTextCursor &cursor) const;
    bool _routeEditingKey(QKeyEvent *event);
    bool _deleteViewRange(QTextCursor::MoveOperation move);
    bool _deleteViewLine();
    void _afterRoutedEdit();
    void _notifyInserted(const QString &text, const QString &replaced, bool composing);
    void _notifyDeleted();
    void _afterEvent(const char *trigger);
    void _commitInput(const QInputMethodEvent &event);
    void _notifyComposing(bool textChanged);
    void _placeCaretAt(const QPoint &viewportPoint);
    void _pasteSelectionAt(const QPoint &viewportPoint);
    void _repair(const QString &trigger, const QStringList &problems, bool structureMatches,
                 const QList<std::pair<int, QString>> &blocks);

    QPointer<EditorState> _state;
    QList<QMetaObject::Connection> _stateConnections;
    DocumentProjector _projector;
    KeepFocusCounter _keepFocus;
    QList<EditorInputInterceptor *> _interceptors;
    QList<std::function<void()>> _frameCallbacks;
    OverlayPainter _overlayPainter;
    QList<std::pair<QPointer<QObject>, OverlayPainter>> _ownedOverlayPainters;
    DriftHandler _driftHandler;
    QMetaObject::Connection _compositionConnection;
    std::shared_ptr<SlateworkClipboard> _clipboard;
    EditorProfile _pasteProfile = EditorProfile::novel;
    QString _preeditText;
    // The selection a composition replaced when it began; its commit reports and undoes both.
    QString _compositionReplaced;
    quint64 _projectedRevision = 0;
    int _autoScrollEdge = 250;
    bool _syncingSelection = false;
    bool _foreignChange = false;
    bool _foreignCheckQueued = false;
    bool _forwardingPreedit = false;
#ifdef NDEBUG
    bool _driftCheckEnabled = false;
#else
    bool _driftCheckEnabled = true;
#endif
};

} // namespace inkvale
