#pragma once

#include "app/app_theme_tokens.h"
#include "features/editor/presentation/block_decoration_cache.h"
#include "features/editor/presentation/document_image_menu.h"
#include "features/editor/presentation/editor_config.h"
#include "features/editor/presentation/editor_slash_menu.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/presentation/chapter_editor_styling.h"
#include "features/reader/domain/reader_records.h"
#include "features/settings/domain/app_settings_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;
class QStackedLayout;

namespace inkvale {

class ChapterEditorContent;
class ChapterEditorWritingFollow;
class DesktopTypingSoundEngine;
class DesktopWritingModeController;
class LibraryEmptyState;
class NovelBlockRenderer;
class ReaderEditorBackground;
class ReaderStyleController;

// What the chapter page hands the editor body besides the content.
struct ChapterEditorBodyParameters {
    EditorConfig editorConfig;
    // The page's style controller (stored by `ReaderEditorStyleStore`); without one the
    // start style is shown.
    QPointer<ReaderStyleController> styleController;
    QList<ReaderAnnotationSnapshot> readerAnnotations;
    std::function<void(const QString &annotationId)> onOpenAnnotation;

    bool desktopLayout = false;
    bool readOnly = false;
    bool aiEnabled = false;
    bool keySoundEnabled = false;
    EditorKeySoundStyle keySoundStyle = EditorKeySoundStyle::typewriter;
    double keySoundVolume = 0.5;
    // Present only in the desktop layout.
    QPointer<DesktopWritingModeController> writingModeController;
    DesktopTypingSoundEngine *typingSoundEngine = nullptr;

    // The command layer of the page: the desktop typing shortcuts ("@", "#"), the desktop
    // slash menu's items, the desktop selection toolbar, find and replace, the right-click
    // menu and the focus-mode block wrapper.
    QList<EditorCharacterShortcutEvent> desktopTypingShortcutEvents;
    std::function<QList<EditorSlashMenuItem>()> desktopSlashItems;
    QList<EditorToolbarItem> desktopSelectionToolbarItems;
    QList<EditorCommandShortcutEvent> findAndReplaceCommands;
    decltype(SlateworkEditorShellParameters::contextMenuBuilder) contextMenuBuilder;
    decltype(SlateworkEditorShellParameters::blockWrapper) desktopWritingBlockWrapper;
    std::function<void(bool hasFocus)> onEditorFocusChanged;
    // Renderers of the novel blocks; unset ones keep the configuration's decorations.
    chapter_editor_styling::NovelBlockBuilders novelBuilders;
    // The desktop page area: a plain fill of the reader theme's page colour, no picture. Text
    // and page come from one palette, so no pair of application and reader themes hides the
    // text.
    bool plainPage = false;
    // What the image blocks of a document chapter reach outside the editor.
    DocumentImageServices documentImages;
};

// The chapter editor on screen for one `ChapterEditorContent`: a progress indicator while
// the chapter loads, the empty-state message when it failed, else the editor shell dressed
// in the page's reader style over the page background. A change of the look's signature
// builds a new shell over the same editor state (with its undo); other changes keep it.
class ChapterEditorBody : public QWidget {
    Q_OBJECT
public:
    enum class Shown { loading, failed, editor };

    ChapterEditorBody(ChapterEditorContent *content, ChapterEditorBodyParameters parameters,
                      QWidget *parent = nullptr);
    ~ChapterEditorBody() override;

    void setParameters(ChapterEditorBodyParameters parameters);
    const ChapterEditorBodyParameters &parameters() const { return _parameters; }

    // The shell's parameters for a loaded chapter (steps 1 to 10 of the assembly).
    static SlateworkEditorShellParameters assembleShellParameters(const ChapterEditorBodyParameters &parameters,
                                                                  const ReaderStyleState &style,
                                                                  EditorState *editorState, bool mobile,
                                                                  const AppColorScheme &scheme,
                                                                  std::function<BlockEditorView *()> view = {});

    Shown shown() const { return _shown; }
    SlateworkEditorShell *shell() const { return _shell; }
    // Chapter id, "|" and the visual style signature: the identity of the shell.
    QString shellKey() const { return _shellKey; }
    ReaderEditorBackground *background() const { return _background; }
    LibraryEmptyState *failedState() const { return _failed; }
    EditorFocusRequest *focusRequests() const { return _focusRequests; }
    BlockDecorationCache &decorationCache() { return _decorations; }
    // Draws the novel blocks of the current shell.
    NovelBlockRenderer *novelRenderer() const { return _novel; }
    // Typewriter follow, bar opacity and the writing modes' focus and selection reports.
    ChapterEditorWritingFollow *writingFollow() const { return _follow; }
    double barFadeDistance() const { return _barFadeDistance; }
    ReaderStyleState currentStyle() const;
    // The id of the annotation placed under a point of the screen, if any.
    std::optional<QString> annotationAt(const QPoint &globalPosition) const;
    // The style the text is drawn in: the stored one at the application's text scale.
    static ReaderStyleState displayStyle(ReaderStyleState style, double textScale);

signals:
    // A new shell (and view) was built.
    void shellRebuilt();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _watchKeyboardWhileRestoring();
    void _stopWatchingKeyboard();
    void _onContentFocusRequested();
    void _showEditor();
    void _prepareTypingSound();
    bool _isMobile() const;
    EditorBlockComponentBuilders _cached(EditorBlockComponentBuilders builders, const ReaderStyleState &style);
    ChapterEditorBodyParameters _withNovelRenderers(const ReaderStyleState &style, const QColor &textColor);

    QPointer<ChapterEditorContent> _content;
    ChapterEditorBodyParameters _parameters;
    QStackedLayout *_stack;
    QProgressBar *_progress;
    LibraryEmptyState *_failed;
    ReaderEditorBackground *_background;
    SlateworkEditorShell *_shell = nullptr;
    EditorFocusRequest *_focusRequests;
    NovelBlockRenderer *_novel;
    ChapterEditorWritingFollow *_follow;
    BlockDecorationCache _decorations;
    QString _shellKey;
    Shown _shown = Shown::loading;
    bool _lastMobile = false;
    double _barFadeDistance = 0;
    // Set when the author moves the keyboard elsewhere between a load and the text's own
    // request for it.
    bool _keyboardMovedByAuthor = false;
    bool _watchingKeyboard = false;
    std::optional<EditorKeySoundStyle> _preparedSound;
    // What the shell was last built from; a content change that alters none of it (a word
    // count) leaves the shell alone instead of re-applying styles and formats.
    struct BuiltFrom {
        ReaderStyleState style;
        bool mobile = false;
        bool focusMode = false;
        // `EditorState::identity`: a new state may reuse a released one's address.
        quint64 state = 0;
        quint64 parametersRevision = 0;
        quint64 themeRevision = 0;
        bool operator==(const BuiltFrom &) const = default;
    };
    std::optional<BuiltFrom> _builtFrom;
    quint64 _parametersRevision = 0;
    quint64 _themeRevision = 0;
    QMetaObject::Connection _styleConnection;
    QMetaObject::Connection _modesConnection;
};

} // namespace inkvale
