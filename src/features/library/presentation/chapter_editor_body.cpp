/*
 * Turns the load state of one chapter's content into one of three stacked pages and, once an
 * editor state exists, keeps an editor shell in step with it. Signals from the content, the theme,
 * the style controller and the writing modes, as well as new parameters, all lead to _build, which
 * picks the page and hands a loaded chapter to _showEditor. There a snapshot of the inputs decides
 * whether anything needs doing, and a key of chapter and look decides between updating the shell
 * and replacing it. assembleShellParameters is a static step that translates page parameters into
 * shell parameters; the instance then adds decoration caching, focus requests and focus reports.
 * An application-wide event filter runs alongside, so that a finished load does not pull the
 * keyboard away from an author who has moved on.
 */
#include "features/library/presentation/chapter_editor_body.h"

#include "app/desktop/desktop_typing_sound_engine.h"
#include "app/desktop/desktop_writing_mode_controller.h"
#include "app/shell/keyboard_return.h"
#include "app/theme_service.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/document_block_decorations.h"
#include "features/editor/presentation/document_image_block_view.h"
#include "features/editor/presentation/document_editor_config.h"
#include "features/editor/presentation/editor_floating_toolbar.h"
#include "features/editor/presentation/novel_block_renderer.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/presentation/chapter_editor_writing_follow.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/reader_editor_background.h"
#include "features/library/presentation/reader_editor_palette.h"
#include "features/reader/application/reader_editor_style_store.h"
#include "features/reader/application/reader_style_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"

#include <QApplication>
#include <QDebug>
#include <QFocusEvent>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The style values the text decorations are drawn with; layout-only values are left out so
// that a margin, width or spacing change reuses every decoration.
QString chapterBodyFormatSignature(const ReaderStyleState &style) {
    using chapter_editor_styling::signatureNumber;
    // A missing custom font is written as "null", so the list keeps its seven positions and the
    // preset after it cannot slide into the font's place.
    return QStringList{toWire(style.themePreset), signatureNumber(style.fontSize), signatureNumber(style.fontWeight),
                       signatureNumber(style.letterSpacing), signatureNumber(style.wordSpacing),
                       style.customFontFamily.value_or(QStringLiteral("null")), toWire(style.fontFamilyPreset)}
        .join(QLatin1Char('|'));
}

// Lists each annotation as id@updatedAt in the order given: ids a and b updated at 5 and 9 give
// "a@5,b@9". Editing an annotation changes the result only if its updatedAt changes too, and an
// empty list gives an empty string.
QString chapterBodyAnnotationSignature(const QList<ReaderAnnotationSnapshot> &annotations) {
    QStringList parts;
    parts.reserve(annotations.size());
    for (const ReaderAnnotationSnapshot &annotation : annotations) {
        parts << annotation.id + QLatin1Char('@') + QString::number(annotation.updatedAt);
    }
    return parts.join(QLatin1Char(','));
}

} // namespace

ChapterEditorBody::ChapterEditorBody(ChapterEditorContent *content, ChapterEditorBodyParameters parameters,
                                     QWidget *parent)
    : QWidget(parent), _content(content), _parameters(std::move(parameters)), _stack(new QStackedLayout(this)),
      _progress(new QProgressBar), _failed(new LibraryEmptyState(QString())), _background(new ReaderEditorBackground),
      _focusRequests(new EditorFocusRequest(this)), _novel(new NovelBlockRenderer(this)),
      _follow(new ChapterEditorWritingFollow(content ? content->clock() : nullptr, this)) {
    setObjectName(QStringLiteral("chapter-editor-body"));
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    // An equal minimum and maximum of 0 puts the bar into Qt's busy mode, which shows activity
    // without a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setMaximumWidth(160);
    loadingLayout->addWidget(_progress, 0, Qt::AlignCenter);
    auto *failed = new QWidget;
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->setContentsMargins(24, 24, 24, 24);
    failedLayout->addWidget(_failed, 0, Qt::AlignCenter);
    _stack->setContentsMargins(0, 0, 0, 0);
    // The order of these three calls fixes the page numbers: 0 is loading, 1 is failed, 2 is the
    // editor's background. _build and _showEditor select pages by these numbers, so a page
    // inserted in between would shift them.
    _stack->addWidget(loading);
    _stack->addWidget(failed);
    _stack->addWidget(_background);
    connectRetranslate(this, [this] {
        if (const auto l10n = AppLocalizations::of(this)) {
            _progress->setAccessibleName(l10n->editorChapterLoadingLabel());
            _failed->setText(l10n->editorChapterLoadFailed());
        }
    });
    if (content) {
        // Qt runs directly connected slots in the order of connection. For a replaced editor state
        // the keyboard watch therefore starts before _build creates or updates the shell, and a
        // focus move during the build is already seen.
        connect(content, &ChapterEditorContent::changed, this, &ChapterEditorBody::_build);
        connect(content, &ChapterEditorContent::editorStateReplaced, this, &ChapterEditorBody::_watchKeyboardWhileRestoring);
        connect(content, &ChapterEditorContent::editorStateReplaced, this, &ChapterEditorBody::_build);
        connect(content, &ChapterEditorContent::focusRequested, this, &ChapterEditorBody::_onContentFocusRequested);
        // A page builds its body once the text has loaded, before the text asks for the keyboard.
        _watchKeyboardWhileRestoring();
    }
    // Theme colours are not part of the snapshot that _showEditor compares. Raising the revision
    // makes the snapshot differ; without it _build would return early and leave the old colours on
    // the shell.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        ++_themeRevision;
        _build();
    });
    // Feeds the stored parameters through the setter to connect the style and writing mode
    // controllers and to run the first _build. It comes last because _build needs the three pages
    // to be in the stack.
    setParameters(_parameters);
}

// Starts a fresh watch for every load: the flag is cleared even when the filter is still installed
// from an earlier one. The filter sits on the application because the focus changes of interest
// happen in widgets outside this body.
void ChapterEditorBody::_watchKeyboardWhileRestoring() {
    // The text asks for the keyboard a moment after it loaded, once its place is restored; an
    // author who meanwhile tabbed or clicked somewhere else keeps the keyboard there.
    _keyboardMovedByAuthor = false;
    if (!_watchingKeyboard) {
        _watchingKeyboard = true;
        qApp->installEventFilter(this);
    }
}

void ChapterEditorBody::_stopWatchingKeyboard() {
    if (!_watchingKeyboard) return;
    _watchingKeyboard = false;
    qApp->removeEventFilter(this);
}

// Consumes the result of the watch. Stopping the watch leaves the flag alone, so a move that
// already ended the watch is still known here; clearing it afterwards lets a later request without
// a new load go through.
void ChapterEditorBody::_onContentFocusRequested() {
    const bool moved = _keyboardMovedByAuthor;
    _stopWatchingKeyboard();
    _keyboardMovedByAuthor = false;
    if (!moved) _focusRequests->request();
}

bool ChapterEditorBody::eventFilter(QObject *watched, QEvent *event) {
    // An application filter sees events for every kind of object, including windows that are not
    // widgets, so the type is checked before the cast to QWidget.
    if (_watchingKeyboard && event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Only focus changes made by mouse, Tab, Shift+Tab or a shortcut count as the author's
        // choice. Focus set by code, or returned when a window becomes active, carries another
        // reason and leaves the watch running.
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::MouseFocusReason:
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            // Focus landing on this body or on a widget inside it is no move away. The first move
            // elsewhere settles the question, so the filter is removed at once instead of
            // examining further events.
            if (widget != this && !isAncestorOf(widget)) {
                _keyboardMovedByAuthor = true;
                _stopWatchingKeyboard();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

ChapterEditorBody::~ChapterEditorBody() {
    // The shell's formatters read the decoration cache, a member that goes before children.
    if (_content && _shell) _content->attachViewport(nullptr);
    _novel->attach(nullptr, nullptr);
    delete _shell;
}

// Takes over a complete set of parameters. The old controllers are disconnected first, so they can
// no longer trigger builds. The revision rises on every call, even for equal values, because the
// set holds callbacks that cannot be compared; each call therefore reapplies the shell's
// parameters once a chapter is loaded.
void ChapterEditorBody::setParameters(ChapterEditorBodyParameters parameters) {
    _parameters = std::move(parameters);
    ++_parametersRevision;
    disconnect(_styleConnection);
    disconnect(_modesConnection);
    if (_parameters.styleController) {
        _styleConnection =
            connect(_parameters.styleController, &ReaderStyleController::changed, this, &ChapterEditorBody::_build);
    }
    if (_parameters.writingModeController) {
        _modesConnection = connect(_parameters.writingModeController, &DesktopWritingModeController::changed, this,
                                   &ChapterEditorBody::_build);
    }
    _build();
}

ReaderStyleState ChapterEditorBody::currentStyle() const {
    return _parameters.styleController ? _parameters.styleController->state() : ReaderEditorStyleStore::startStyle();
}

// Goes from screen point to text position to annotation, and gives nothing as soon as one step
// fails: no view attached, no text position at the point, or no annotation at that position.
std::optional<QString> ChapterEditorBody::annotationAt(const QPoint &globalPosition) const {
    BlockEditorView *view = _novel->view();
    const std::optional<TextPosition> position = view ? view->positionAt(globalPosition) : std::nullopt;
    const std::optional<ReaderAnnotationSnapshot> annotation = position ? _novel->annotationAt(*position) : std::nullopt;
    return annotation ? std::optional<QString>(annotation->id) : std::nullopt;
}

// Multiplies the font size only when size and scale are both finite and above zero: 18 at a scale
// of 1.25 becomes 22.5. With any other values the style comes back unchanged.
ReaderStyleState ChapterEditorBody::displayStyle(ReaderStyleState style, double textScale) {
    // The application's text scale reaches the chapter text as it reaches every other text.
    if (std::isfinite(style.fontSize) && style.fontSize > 0 && std::isfinite(textScale) && textScale > 0) {
        style.fontSize *= textScale;
    }
    return style;
}

// Measures the whole window, not this widget, so a side panel that narrows the body does not
// switch it to the mobile style.
bool ChapterEditorBody::_isMobile() const { return window()->width() < chapter_editor_styling::mobileWidthLimit; }

void ChapterEditorBody::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Rebuilds only when the window has crossed the mobile limit since the last build, which
    // spares a restyle for each step of a resize. The loading and failed pages do not depend on
    // the width.
    if (_shown == Shown::editor && _isMobile() != _lastMobile) _build();
}

// A build that ran while the body was hidden skipped the sound preparation, as that asks for
// visibility, so it is tried again here.
void ChapterEditorBody::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _prepareTypingSound();
}

void ChapterEditorBody::_build() {
    // The top inset is 0 on every platform this runs on.
    _barFadeDistance = 56;
    if (!_content || _content->loadState() == ChapterEditorContent::LoadState::idle ||
        _content->loadState() == ChapterEditorContent::LoadState::loading) {
        _shown = Shown::loading;
        _stack->setCurrentIndex(0);
        return;
    }
    if (_content->loadState() == ChapterEditorContent::LoadState::failed) {
        // The content may report changes repeatedly while failed; the failure is logged only on
        // entering this state.
        if (_shown != Shown::failed) {
            qDebug().noquote() << QStringLiteral("[LibraryChapterEditor] build chapterId=") + _content->chapterId() +
                                      QStringLiteral(" rendering load-failed state, error=") +
                                      _content->loadError().value_or(QString());
        }
        _shown = Shown::failed;
        _stack->setCurrentIndex(1);
        return;
    }
    _showEditor();
}

// Works on its own copy of the builders and replaces each layoutFormats with a version wrapped by
// the cache. The block type leads the key, so two types drawn in the same style keep separate
// entries. Annotations go in as a signature of their own, apart from the style.
EditorBlockComponentBuilders ChapterEditorBody::_cached(EditorBlockComponentBuilders builders,
                                                        const ReaderStyleState &style) {
    const QString formats = chapterBodyFormatSignature(style);
    const QString annotations = chapterBodyAnnotationSignature(_parameters.readerAnnotations);
    for (auto it = builders.begin(); it != builders.end(); ++it) {
        it->layoutFormats =
            _decorations.wrap(it->layoutFormats, it.key() + QLatin1Char('|') + formats, annotations, it->decorationKey);
    }
    return builders;
}

void ChapterEditorBody::_showEditor() {
    EditorState *state = _content->editorState();
    // A content past loading can still be without an editor state; the loading page stays up until
    // a later signal brings one.
    if (!state) {
        _shown = Shown::loading;
        _stack->setCurrentIndex(0);
        return;
    }
    const ReaderStyleState style = displayStyle(currentStyle(), ThemeService::instance()->textScale());
    // The style in the snapshot is already scaled, so a change of text scale makes it differ just
    // as a new font size would. When nothing differs, the code below only brings the editor page
    // to the front.
    const BuiltFrom builtFrom{style, _isMobile(),
                              _parameters.writingModeController && _parameters.writingModeController->focusMode(),
                              state->identity(), _parametersRevision, _themeRevision};
    if (_shell && _builtFrom == builtFrom) {
        _shown = Shown::editor;
        _stack->setCurrentIndex(2);
        return;
    }
    _builtFrom = builtFrom;
    const ReaderEditorPalette palette = ReaderEditorPalette::resolve(style);
    // The page's theme: the application's scheme in the reader palette's page, text and accent.
    AppColorScheme scheme = ThemeService::instance()->theme().scheme;
    scheme.surface = palette.pageColor;
    scheme.onSurface = palette.textColor;
    scheme.primary = palette.accentColor;
    _lastMobile = _isMobile();
    const bool novel = _content->setup().profile() == EditorProfile::novel;
    // The new view's first formats already know the state (selection, annotations).
    if (novel) _novel->attach(nullptr, state);
    // The view is looked up when the callback runs, not now: on a first build there is no shell
    // yet, and a later build may replace it. The weak pointer makes the callback give null once
    // the body is gone.
    SlateworkEditorShellParameters shellParameters = assembleShellParameters(
        novel ? _withNovelRenderers(style, palette.textColor) : _parameters, style, state, _lastMobile, scheme, [self = QPointer<ChapterEditorBody>(this)]() -> BlockEditorView * {
            return self && self->_shell ? self->_shell->editorView() : nullptr;
        });
    shellParameters.blockComponentBuilders = _cached(shellParameters.blockComponentBuilders, style);
    shellParameters.focusRequest = _focusRequests;
    // Wraps the page's own callback, which is captured before the assignment overwrites it. The
    // writing follow hears of a focus change first, then the page.
    shellParameters.onEditorFocusChanged = [follow = QPointer<ChapterEditorWritingFollow>(_follow),
                                            reported = shellParameters.onEditorFocusChanged](bool hasFocus) {
        if (follow) follow->handleEditorFocusChanged(hasFocus);
        if (reported) reported(hasFocus);
    };

    const QString key = _content->chapterId() + QLatin1Char('|') + chapter_editor_styling::buildEditorVisualStyleSignature(style);
    if (!_shell || key != _shellKey) {
        if (_shell) {
            // The old view must release the editor state before the new shell shows it, so that
            // one state, with its undo history, moves between views. Deletion waits for the event
            // loop, which lets a call still running inside the old shell finish.
            _content->attachViewport(nullptr);
            SlateworkEditorShell *old = _shell;
            old->hide();
            old->editorView()->setEditorState(nullptr);
            old->deleteLater();
        }
        _shell = new SlateworkEditorShell(std::move(shellParameters));
        // Where the keyboard goes when the control that opened a sheet over the chapter is gone.
        markKeyboardHome(_shell);
        _shellKey = key;
        _background->setChild(_shell);
        if (_parameters.editorConfig.profile == EditorProfile::document) {
            DocumentBlockDecorations::attach(_shell->editorView());
            DocumentImageBlockView::attach(_shell->editorView(), _parameters.documentImages)
                ->setCaption(appText(QString(MessageKeys::documentBlockImage)));
        }
        _content->attachViewport(_shell->editorView());
        // Directly connected listeners run at this point: the content already has the new view,
        // but the novel renderer and the writing follow receive it only further down, and on a
        // first build shown() does not yet say editor.
        emit shellRebuilt();
    } else {
        _shell->setParameters(std::move(shellParameters));
    }
    _novel->attach(novel ? _shell->editorView() : nullptr, state);
    _follow->attach(_shell->editorView(), state,
                    _parameters.desktopLayout ? _parameters.writingModeController.data() : nullptr,
                    _parameters.desktopLayout, _content, _barFadeDistance);
    _novel->setFocusDimming(novel && _parameters.desktopLayout && builtFrom.focusMode, palette.pageColor);
    _shell->selectionToolbar()->setColorScheme(scheme);
    _background->setInputs(style, palette,
                           _parameters.plainPage ? std::optional<QColor>(palette.pageColor) : std::nullopt);
    _shown = Shown::editor;
    _stack->setCurrentIndex(2);
    _prepareTypingSound();
}

ChapterEditorBodyParameters ChapterEditorBody::_withNovelRenderers(const ReaderStyleState &style,
                                                                    const QColor &textColor) {
    ChapterEditorBodyParameters parameters = _parameters;
    NovelBlockRenderer::Settings settings;
    settings.firstLineIndentEnabled = style.textIndentEnabled;
    // Rounds to whole characters, halves away from zero: 2.4 gives 2 and 2.5 gives 3. A value that
    // is not finite gives no indent.
    settings.firstLineIndentChars = std::isfinite(style.textIndent) ? int(std::lround(style.textIndent)) : 0;
    settings.fontPixelSize = std::isfinite(style.fontSize) && style.fontSize > 0 ? style.fontSize : 24.0;
    settings.textColor = textColor;
    settings.readerAnnotations = parameters.readerAnnotations;
    settings.onReaderAnnotationTap = parameters.onOpenAnnotation;
    _novel->setSettings(std::move(settings));
    // The three prose blocks are drawn by the novel renderer unless the configuration or the
    // page brings decorations of its own.
    EditorBlockComponentBuilders &map = parameters.editorConfig.blockComponentBuilders;
    QPointer<NovelBlockRenderer> renderer(_novel);
    // Fills a renderer slot only if the page left it unset and the configuration has no
    // layoutFormats for the type. An empty entry is inserted only for a missing type, since
    // inserting over an existing one would discard its other settings. If the renderer is gone
    // when the slot runs, the replaced builder is returned.
    const auto useRenderer = [&](const QLatin1String type, NovelBlockKind kind, auto &slot) {
        if (slot || map.value(type).layoutFormats) return;
        if (!map.contains(type)) map.insert(type, {});
        slot = [renderer, kind](const chapter_editor_styling::NovelBlockBuilderInputs &inputs) {
            return renderer ? renderer->builderFor(kind, inputs.configuration) : inputs.replaced;
        };
    };
    chapter_editor_styling::NovelBlockBuilders &builders = parameters.novelBuilders;
    useRenderer(BlockTypes::paragraph, NovelBlockKind::paragraph, builders.paragraph);
    useRenderer(BlockTypes::sceneParagraph, NovelBlockKind::scene, builders.sceneParagraph);
    useRenderer(BlockTypes::dialogueParagraph, NovelBlockKind::dialogue, builders.dialogueParagraph);
    return parameters;
}

// Prepares a sound style once and remembers it, so repeated builds do not prepare it again.
// Turning key sounds off forgets the style, and turning them on prepares it anew; being hidden or
// read-only keeps the memory.
void ChapterEditorBody::_prepareTypingSound() {
    const bool wanted = _parameters.desktopLayout && !_parameters.readOnly && _parameters.keySoundEnabled &&
                        _parameters.typingSoundEngine && _shown == Shown::editor && isVisible();
    if (!wanted) {
        if (!_parameters.keySoundEnabled) _preparedSound.reset();
        return;
    }
    if (_preparedSound == _parameters.keySoundStyle) return;
    _preparedSound = _parameters.keySoundStyle;
    _parameters.typingSoundEngine->prepare(_parameters.keySoundStyle);
}

SlateworkEditorShellParameters ChapterEditorBody::assembleShellParameters(const ChapterEditorBodyParameters &parameters,
                                                                          const ReaderStyleState &style,
                                                                          EditorState *editorState, bool mobile,
                                                                          const AppColorScheme &scheme,
                                                                          std::function<BlockEditorView *()> view) {
    using namespace chapter_editor_styling;
    SlateworkEditorShellParameters shell;
    shell.editorState = editorState;
    shell.editorStyle = buildEditorStyle(style, mobile, scheme, QApplication::font());

    BlockBuilderInputs builders;
    builders.config = parameters.editorConfig;
    builders.style = style;
    builders.readerAnnotations = parameters.readerAnnotations;
    builders.onReaderAnnotationTap = parameters.onOpenAnnotation;
    builders.novelBuilders = parameters.novelBuilders;
    const QPointer<EditorState> shown(editorState);
    // Reads the document through a weak pointer at call time, so builders that outlive the editor
    // state get null rather than a dangling address.
    builders.document = [shown]() -> const EditorDocument * { return shown ? &shown->document() : nullptr; };
    shell.blockComponentBuilders = resolveBlockComponentBuilders(builders);

    // The view handles the standard editing keys itself; find and replace come after them.
    shell.commandShortcutEvents = parameters.findAndReplaceCommands;

    const bool desktopWriting = parameters.desktopLayout && !parameters.readOnly;
    shell.characterShortcutEvents = parameters.editorConfig.characterShortcutEvents;
    if (parameters.editorConfig.profile == EditorProfile::document) {
        shell.characterShortcutEvents << DocumentEditorConfig::slashCommand(view);
        shell.commandShortcutEvents << DocumentEditorConfig::commandShortcutEvents();
    }
    if (desktopWriting && parameters.editorConfig.profile == EditorProfile::novel) {
        shell.characterShortcutEvents << parameters.desktopTypingShortcutEvents;
        if (parameters.aiEnabled && parameters.desktopSlashItems) {
            // Moving the callback is fine here: the copy handed out above belongs to the document
            // profile, and this branch runs only for the novel profile.
            EditorCharacterShortcutEvent slash = EditorSlashMenu::command(
                std::move(view), parameters.desktopSlashItems,
                {QString(BlockTypes::paragraph), QString(BlockTypes::sceneParagraph),
                 QString(BlockTypes::dialogueParagraph)});
            const QPointer<DesktopWritingModeController> modes = parameters.writingModeController;
            // The original handler is copied into run before the new one is assigned; calling
            // slash.handler inside would call itself without end. The typing session is reset
            // before the menu command runs.
            slash.handler = [modes, run = slash.handler](EditorState &state) {
                if (modes) modes->resetTypingSession();
                return run(state);
            };
            shell.characterShortcutEvents << slash;
        }
    }
    shell.desktopToolbarItems =
        desktopWriting ? parameters.desktopSelectionToolbarItems : parameters.editorConfig.desktopToolbarItems;
    shell.mobileToolbarItems = parameters.editorConfig.mobileToolbarItems;
    shell.contextMenuBuilder = parameters.contextMenuBuilder;

    if (parameters.desktopLayout) {
        const QPointer<DesktopWritingModeController> modes = parameters.writingModeController;
        shell.onCommittedText = [modes](int characters, bool) {
            if (modes) modes->recordTypingActivity(characters);
        };
        shell.onTypingReset = [modes] {
            if (modes) modes->resetTypingSession();
        };
        if (!parameters.readOnly && parameters.keySoundEnabled) {
            DesktopTypingSoundEngine *engine = parameters.typingSoundEngine;
            // Style and volume are captured as values, so a changed setting reaches the keystroke
            // callback only through new parameters. The engine is a plain pointer and has to
            // outlive the shell that holds this callback.
            const EditorKeySoundStyle sound = parameters.keySoundStyle;
            const double volume = parameters.keySoundVolume;
            shell.onKeystroke = [engine, sound, volume] {
                if (engine) engine->play(sound, volume);
            };
        }
        // Focus mode is read once, during assembly. Toggling it still takes effect because the
        // controller's change signal leads to _build and focus mode is part of the compared
        // snapshot.
        if (modes && modes->focusMode()) shell.blockWrapper = parameters.desktopWritingBlockWrapper;
    }
    shell.onEditorFocusChanged = parameters.onEditorFocusChanged;
    return shell;
}

} // namespace inkvale
