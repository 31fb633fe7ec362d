/*
 * Builds the reader out of its session, navigator, progress tracker, marks, remote actions and
 * chrome, and connects them. Most changes end in _rebuild, which reads the state of those parts
 * and shows either a loading bar, a message or the chapter. For a chapter it packs everything the
 * content view needs into one config. The callbacks in that config lead back to the navigator, the
 * marks and the page, whose signals start the next rebuild or save. The parts are made in the
 * order in which they refer to each other, and loading starts only after the signals are
 * connected.
 */
#include "features/reader/presentation/reader_page.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_clock.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_url_launcher.h"
#include "app/theme_service.h"
#include "features/cover/application/cover_font_service.h"
#include "features/online_store/domain/online_store_work_item.h"
#include "features/story/data/chapter_document_store.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_background_layer.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_document_view.h"
#include "features/reader/presentation/reader_line_selection.h"
#include "features/reader/presentation/reader_paged_chapter_view.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace inkvale {

ReaderPage::ReaderPage(ReaderPageInputs inputs, ReaderPageServices services, QWidget *parent)
    : QWidget(parent), _services(std::move(services)), _styleController(new ReaderStyleController(nullptr, this)) {
    setObjectName(QStringLiteral("reader-page"));
    // Done before any part is made, because each is handed this clock.
    if (!_services.clock) _services.clock = AppClock::system();
    _session = std::make_unique<ReaderBookSession>(std::move(inputs), _services.clock);
    _navigator = std::make_unique<ReaderNavigator>(*_session, _services.clock);
    _progressTracker =
        std::make_unique<ReaderProgressTracker>(*_session, *_navigator, _services.clock, _services.readingStats);
    // The colour function reads _pageChrome, which does not exist yet at this point. That works
    // because the marks call it only when a composer opens.
    _marks = std::make_unique<ReaderMarks>(*this, *_session, *_navigator, *_progressTracker, _services.clock,
                                           [this] { return _pageChrome->colors(); });
    _remote = std::make_unique<ReaderRemoteActions>(*this, *_session, *_marks, _services);

    _background = new ReaderBackgroundLayer(this);
    _content = new ReaderContentView(this);
    _content->hide();
    // The page holds the keyboard itself while no text is shown (loading, a failure).
    setFocusPolicy(Qt::StrongFocus);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("reader-status"));
    _status->setAlignment(Qt::AlignCenter);
    _status->setWordWrap(true);
    _status->hide();
    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("reader-loading"));
    // A range from 0 to 0 makes the bar show activity without a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedSize(120, 4);
    // The chrome takes references to all the parts above, so it has to be made after them.
    _pageChrome = std::make_unique<ReaderPageChrome>(ReaderPageChrome::Parts{
        *this, *_session, *_navigator, *_progressTracker, *_marks, *_remote, *_styleController, _services});
    QPointer<ReaderPage> self(this);
    ReaderTapOverlay::Commands commands;
    commands.centre = [self] { if (self) self->_pageChrome->toggle(); };
    commands.left = [self] { if (self) self->_navigator->turnBack(); };
    commands.right = [self] { if (self) self->_navigator->turnForward(); };
    // Taps are ignored during the pause that follows a tap on an annotation, so opening the editor
    // does not also turn the page. They are ignored as well once the page is gone.
    commands.ignore = [self] { return !self || self->_navigator->tapsSuppressed(); };
    _tapOverlay = new ReaderTapOverlay(_content, commands, _services.clock);
    _pageChrome->makeDrawer();

    connect(_session.get(), &ReaderBookSession::loadStarted, this, [this] { _rebuild(); });
    connect(_session.get(), &ReaderBookSession::bookLoaded, this, [this] { _onBookLoaded(); });
    connect(_session.get(), &ReaderBookSession::chapterContentChanged, this,
            [this](const QString &chapterId, bool arrived) { _onChapterContentChanged(chapterId, arrived); });
    // The connection is direct, as both objects live in the same thread, so the save starts before
    // the navigator goes on to change its chapter index.
    connect(_navigator.get(), &ReaderNavigator::leavingChapter, this, [this] { _progressTracker->persistNow(); });
    connect(_navigator.get(), &ReaderNavigator::chapterEntered, this, [this] { _onChapterEntered(); });
    // The rebuild is what carries the new command and serial to the content view.
    connect(_navigator.get(), &ReaderNavigator::commandIssued, this, [this] { _rebuild(); });
    // A position reported by the view only schedules a save. The view already shows that page, so
    // nothing has to be rebuilt.
    connect(_navigator.get(), &ReaderNavigator::positionChanged, this, [this] { _progressTracker->schedulePersist(); });
    connect(_marks.get(), &ReaderMarks::annotationsEdited, this, [this] {
        _pageChrome->setVisible(true);
        _rebuild();
    });
    // Bookmarks are not part of the content config, so the bars and the drawer are refreshed
    // without laying out the text again.
    connect(_marks.get(), &ReaderMarks::bookmarksChanged, this, [this] {
        _pageChrome->apply();
        _pageChrome->refreshDrawer();
    });
    connect(_remote.get(), &ReaderRemoteActions::annotationsReloaded, this, [this] { _rebuild(); });
    connect(_remote.get(), &ReaderRemoteActions::bookStateChanged, this, [this] { _pageChrome->apply(); });
    // A slider drag changes the style many times a frame: the page is built once for them.
    connect(_styleController, &ReaderStyleController::changed, this, [this] {
        if (_styleRebuildQueued) return;
        _styleRebuildQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before the rebuild, so a style change that happens during it can queue
            // another one.
            _styleRebuildQueued = false;
            _rebuild();
        }, Qt::QueuedConnection);
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        _progressTracker->handleLifecycle(state);
    });
    // "Detached": before the registry disposes the database, so the last position is queued.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { detachTask(_progressTracker->flush(), QStringLiteral("Reader")); });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _rebuild(); });
    connectRetranslate(this, [this] {
        _progress->setAccessibleName(appText(QStringLiteral("readerLoading")));
        _rebuild();
    });

    // Started after all the connections, so no signal of the load is missed.
    _session->startLoad();
    detachTask(this, _ensureCustomFontReady(self, _styleController->state().customFontFamily), QStringLiteral("Reader"));
    detachTask(this, _refreshBatterySnapshot(self), QStringLiteral("Reader"));
}

ReaderPage::~ReaderPage() {
    // The application outlives the page, so its signals are cut first and cannot reach an object
    // that is being torn down.
    disconnect(qApp, nullptr, this, nullptr);
    _pageChrome->leave();
    // Everything the saves need is taken now; they finish after the page is gone.
    detachTask(_progressTracker->flush(), QStringLiteral("Reader"));
}

// The session decides whether the new inputs call for a load. When it says no, the book on screen
// stays.
void ReaderPage::setInputs(ReaderPageInputs inputs) {
    if (_session->setInputs(std::move(inputs))) _session->startLoad();
}

void ReaderPage::_onBookLoaded() {
    // The opening is taken out of the session, so it is applied once. A load that brings none
    // leaves the marks, the position and the style as they are and only rebuilds.
    if (std::optional<ReaderBookOpening> opening = _session->takeOpening()) {
        _marks->setBookmarks(std::move(opening->bookmarks));
        _marks->setAnnotations(std::move(opening->annotations));
        _navigator->open(opening->chapterIndex, opening->sourceOffset);
        const std::optional<ReaderStyleState> &style = opening->style;
        // The saved style decides about the bars before the controller has received it; without
        // one the controller's current state counts. An immersive style opens with the bars
        // hidden.
        _pageChrome->setVisible(!(style ? style->immersive : _styleController->state().immersive));
        if (style) {
            _styleController->updateState(std::make_shared<const ReaderStyleState>(*style));
            detachTask(this, _ensureCustomFontReady(QPointer<ReaderPage>(this), style->customFontFamily),
                       QStringLiteral("Reader"));
        }
    }
    _rebuild();
    emit loaded();
}

void ReaderPage::_onChapterContentChanged(const QString &chapterId, bool arrived) {
    // Has to run before the rebuild: for a chapter entered backwards it sets the offset at the end
    // of the text, which the config then picks up.
    if (arrived) _navigator->chapterTextArrived(chapterId);
    _rebuild();
}

void ReaderPage::_onChapterEntered() {
    // A new chapter puts the bars back to what the style asks for, whatever the reader had toggled
    // in the last one.
    _pageChrome->setVisible(!_styleController->state().immersive);
    _rebuild();
    _progressTracker->schedulePersist();
}

// Comments go to the remote actions and every other action to the marks. The task is handed back
// without being awaited, so the caller decides how it runs.
UiTask<> ReaderPage::_handleSelection(ReaderSelectionAction action, ReaderChapterSnapshot chapter, QStringList paragraphs) {
    if (action.action == QStringLiteral("comment")) return _remote->showComments(chapter.id, action.paragraphIndex);
    return _marks->handleSelection(std::move(action), std::move(chapter), std::move(paragraphs));
}

std::optional<OnlineStoreWorkItem> ReaderPage::_buildRemoteStoreWorkItem(const ReaderBookSnapshot &book) const {
    return _remote->buildStoreWorkItem(book);
}

// Keys that are not handled go to QWidget, which lets them travel on to the parent.
void ReaderPage::keyPressEvent(QKeyEvent *event) {
    // The desktop's form of the side taps.
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        _navigator->turnForward();
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        _navigator->turnBack();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The centre tap, from the text: a control on the bars keeps its own Return.
        if (QWidget *focus = QApplication::focusWidget();
            !focus || focus == this || focus == _content || _content->isAncestorOf(focus)) {
            _pageChrome->toggle();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReaderPage::_openLink(const QString &link) {
    const QString trimmed = TextRules::trim(link);
    if (trimmed.isEmpty()) return;
    // A link is refused both when there is no launcher and when the launcher's check rejects the
    // address. The reader sees no message; only the debug console gets a line.
    if (!_services.urlLauncher || !DesktopUrlLauncher::isLaunchable(trimmed)) {
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] link refused: ") + trimmed);
        return;
    }
    const std::shared_ptr<AppUrlLauncher> launcher = _services.urlLauncher;
    // The launcher and address are passed as parameters, not captured: the lambda object is gone
    // at the end of this statement, while parameters are copied into the coroutine and last until
    // it finishes.
    detachTask([](std::shared_ptr<AppUrlLauncher> launcher, QString url) -> QCoro::Task<> {
        if (!co_await launcher->launchExternal(url)) AppDiagnostics::debugConsole(QStringLiteral("[Reader] link refused: ") + url);
    }(launcher, trimmed), QStringLiteral("Reader"));
}

// Asks isHidden, not isVisible, so the answer depends on what _rebuild chose for the label and not
// on whether the page itself is on screen.
QString ReaderPage::statusText() const { return _status->isHidden() ? QString() : _status->text(); }

bool ReaderPage::isShowingProgress() const { return !_progress->isHidden(); }

// Can be called at any time and as often as needed, since it derives everything from the current
// state. The cases are checked in order: still loading, no chapters, chapter unavailable, text not
// loaded, and last the chapter itself. Each one ends by applying the chrome.
void ReaderPage::_rebuild() {
    if (!_background) return;
    const ReaderStyleState &style = _styleController->state();
    const ReaderColors colors = _pageChrome->colors();
    // Set before the cases below, so the background and text colour are also right while loading
    // or showing a message.
    _background->setInputs({style.backgroundTexture, style.backgroundImagePath, style.backgroundOpacity,
                            style.pageBrightness, colors.background});
    _status->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondaryText.name()));

    // Sets the content, loading bar and message together, so no layer of the previous state stays
    // visible by mistake.
    const auto showOnly = [this](bool content, bool progress, const QString &status) {
        QWidget *focus = QApplication::focusWidget();
        if (!content) {
            // While a chapter loads the page itself holds the keyboard the text had, so the
            // keys go on working (the hidden text would drop it to the window's next control).
            if (focus && (focus == _content || _content->isAncestorOf(focus))) {
                // The proxy is removed first, because setFocus on a widget with a proxy would send
                // the keyboard straight back to the content that is about to be hidden.
                setFocusProxy(nullptr);
                setFocus(Qt::OtherFocusReason);
            }
            setFocusProxy(nullptr);
            _content->setVisible(false);
        } else {
            _content->setVisible(true);
            // From here on, focus given to the page goes to the text.
            setFocusProxy(_content);
            // The text takes the keyboard once it shows when the page or the layer the reader
            // opened in holds it (as they do while the book loads); a control that has it keeps it.
            if (isVisible() && focus && (focus == this || focus->isAncestorOf(this))) _content->setFocus(Qt::OtherFocusReason);
        }
        _progress->setVisible(progress);
        _status->setText(status);
        _status->setVisible(!status.isEmpty());
        // What a screen reader says of the page while it holds the keyboard itself.
        QString name = status;
        // The name falls back step by step: the message, the loading text, the book's title, and
        // for a book without a title the current chapter's.
        if (name.isEmpty() && progress) name = appText(QStringLiteral("readerLoading"));
        const std::optional<ReaderBookSnapshot> &book = _session->book();
        if (name.isEmpty() && book) name = TextRules::trim(book->title);
        if (name.isEmpty() && _session->hasChapters()) {
            name = ReaderBookSession::displayChapterTitle(book->chapters.at(_session->clampedIndex(_navigator->chapterIndex())));
        }
        setAccessibleName(name);
    };
    const std::optional<QString> &loadError = _session->loadError();
    if (!_session->isLoaded()) {
        showOnly(false, true, QString());
        _pageChrome->apply();
        return;
    }
    // The book has finished loading but there is nothing to read. The load error is shown if there
    // is one, otherwise the text for an empty book.
    if (!_session->hasChapters()) {
        const std::optional<ReaderBookSnapshot> &book = _session->book();
        AppDiagnostics::debugConsole(QStringLiteral("[ReaderPaginationDebug] no book to show (book=%1, chapters=%2, error=%3)")
                                         .arg(book ? QStringLiteral("yes") : QStringLiteral("no"))
                                         .arg(book ? book->chapters.size() : 0)
                                         .arg(loadError.value_or(QString())));
        showOnly(false, false, loadError.value_or(ReaderCopy::empty()));
        _pageChrome->apply();
        return;
    }
    const ReaderBookSnapshot &book = *_session->book();
    const int index = _session->clampedIndex(_navigator->chapterIndex());
    // The index is written back, so that a book reloaded with fewer chapters leaves the navigator
    // on one that exists.
    _navigator->clampTo(index);
    // A copy, because the selection callback below keeps the chapter after this call has returned.
    const ReaderChapterSnapshot chapter = book.chapters.at(index);
    // Checked before the loaded flag. Otherwise a chapter that cannot be had would show the
    // loading bar and be requested again at every rebuild.
    if (_session->isUnavailable(chapter.id)) {
        showOnly(false, false, ReaderCopy::chapterUnavailable());
        _pageChrome->apply();
        return;
    }
    if (!chapter.isContentLoaded) {
        showOnly(false, true, QString());
        // The rebuild stops here. When the text comes in, chapterContentChanged starts another one
        // that gets past this check.
        _session->requestChapterContent(chapter.id);
        _pageChrome->apply();
        return;
    }

    const ReaderResolvedChapterContent resolved = _session->resolveChapterContent(chapter);
    ReaderContentViewConfig config;
    config.book = book;
    config.chapter = chapter;
    config.displayTitle = ReaderBookSession::displayChapterTitle(chapter);
    config.paragraphs = resolved.paragraphs;
    config.documentBlocks = resolved.documentBlocks;
    config.annotationsByParagraph = _marks->buildAnnotationMap(chapter.id);
    // Made from the same list as the map above, so the number always describes the annotations
    // sent with it.
    config.annotationSignature = _marks->buildAnnotationSignature(chapter.id);
    config.isAuthoring = book.accessMode == ReaderAccessMode::authoring;
    config.supportsCommentPanel = _remote->commentPanelAvailable();
    config.searchHighlightLocator = _navigator->searchHighlightLocator();
    config.colors = colors;
    config.style = _styleController->stateHandle();
    config.batterySnapshot = _batterySnapshot;
    config.initialSourceOffset = _navigator->initialSourceOffset();
    config.chapterNavigationSerial = _navigator->chapterNavigationSerial();
    config.hasPreviousChapter = index > 0;
    // With five chapters, index 4 is the last and gives false.
    config.hasNextChapter = index < book.chapters.size() - 1;
    // Turns and jumps are sent as a value with a serial. A rebuild for another reason, such as a
    // theme change, sends the same serial again, so it can be told from a new command.
    config.tapPageCommand = _navigator->tapPageCommand();
    config.tapPageSerial = _navigator->tapPageSerial();
    config.pageJumpTarget = _navigator->pageJumpTarget();
    config.pageJumpSerial = _navigator->pageJumpSerial();
    config.clock = _services.clock;
    QPointer<ReaderPage> self(this);
    // The callbacks live in the content view's config, so they hold guarded pointers and do
    // nothing once their target is gone.
    QPointer<ReaderNavigator> navigator(_navigator.get());
    config.onPageChanged = [navigator](int page, int count, qint64 anchor) {
        if (navigator) navigator->pageChanged(page, count, anchor);
    };
    config.onPastEnd = [navigator] {
        if (navigator) navigator->goToNextChapter();
    };
    config.onPastStart = [navigator] {
        if (navigator) navigator->goToPreviousChapterFromBoundary();
    };
    config.onOpenLink = [self](const QString &link) {
        if (self) self->_openLink(link);
    };
    // Chapter and paragraphs are captured by value, so a selection is worked out against the text
    // it was made in, even if the session has changed since.
    config.onSelectionAction = [self, chapter, paragraphs = resolved.paragraphs](const ReaderSelectionAction &action) {
        if (self) detachTask(self, self->_handleSelection(action, chapter, paragraphs), QStringLiteral("Reader"));
    };
    QPointer<ReaderMarks> marks(_marks.get());
    config.onAnnotationTap = [navigator, marks](const ReaderAnnotationSnapshot &annotation) {
        if (!navigator || !marks) return;
        // Starts the pause before the editor opens, so the same press is not also taken as a side
        // or centre tap.
        navigator->suppressTaps();
        detachTask(marks, marks->openAnnotationEditor(annotation), QStringLiteral("Reader"));
    };
    // Set only when there is a clipboard service. The callback shares ownership of it and does not
    // need the page.
    if (const std::shared_ptr<AppClipboardService> clipboard = _services.clipboard) {
        config.copyText = [clipboard](const QString &text) { detachTask(clipboard->copyText(text), QStringLiteral("Reader")); };
    }
    // Images stored with the work are read only for authoring books and only when the workspace
    // repository is present. An asset that is not found gives an empty result.
    if (config.isAuthoring && _services.works) {
        const std::shared_ptr<StoryWorkspaceRepository> works = _services.works;
        const QString workId = book.workId;
        config.readLocalImage = [works, workId](QString path) -> QCoro::Task<std::optional<QByteArray>> {
            const std::optional<ChapterDocumentAsset> asset =
                co_await works->storyRepository().documentStore().readWorkAsset(path, workId);
            co_return asset ? std::optional<QByteArray>(asset->bytes) : std::nullopt;
        };
    }
    // The content is made visible before it is configured, and _orderKeyboard comes after both
    // because it needs the view for this chapter.
    showOnly(true, false, QString());
    _content->configure(std::move(config));
    _orderKeyboard();
    _pageChrome->apply();
    _pageChrome->refreshDrawer();
}

void ReaderPage::_orderKeyboard() {
    QWidget *view = _content->pagedView() ? static_cast<QWidget *>(_content->pagedView()) : _content->documentView();
    // Skipped while the view is the one ordered last, so the many rebuilds within a chapter do not
    // redo the Tab chain.
    if (!view || view == _keyboardOrderedView) return;
    _keyboardOrderedView = view;
    // A chapter's view is made after the bars, so it would come last in the window's Tab chain
    // and Tab would leave the reader from the text: the bars follow it instead.
    QWidget *previous = view;
    // Each button is placed after the one before it, starting from the text: view, first button,
    // second button and so on.
    for (QToolButton *button : _pageChrome->bars()->keyboardOrder()) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
}

void ReaderPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Opened by a click, a key or a screen reader's press, the reader takes the keyboard from
    // the page it covers; after the router or layer that showed it has placed its own focus.
    QPointer<ReaderPage> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self) self->_takeKeyboardOnOpening();
    }, Qt::QueuedConnection);
}

void ReaderPage::_takeKeyboardOnOpening() {
    // This runs from the event queue, so the page may have been hidden again since showEvent.
    if (!isVisible()) return;
    QWidget *focus = QApplication::focusWidget();
    // Never from another window, nor when nothing has it (the window is not active).
    if (!focus || focus->window() != window() || focus == this || isAncestorOf(focus)) return;
    // A sheet open over the reader keeps it.
    if (AppSheetFrame *sheet = AppSheetFrame::topmostIn(window()); sheet && !sheet->isAncestorOf(this)) return;
    // If a chapter is already shown, the focus proxy passes the keyboard on to the text; otherwise
    // the page holds it.
    setFocus(Qt::OtherFocusReason);
}

void ReaderPage::_layoutLayers() {
    _background->setGeometry(rect());
    const int inset = int(std::lround(_pageChrome->topInset()));
    // The background covers the whole page, while the content starts below the chrome's top inset.
    // The height stops at 0 when the page is lower than the inset.
    _content->setGeometry(0, inset, width(), std::max(0, height() - inset));
    _status->setGeometry(rect().adjusted(24, 0, -24, 0));
    // Centres the bar: on a page 800 wide, the 120 wide bar starts at 340.
    _progress->move((width() - _progress->width()) / 2, (height() - _progress->height()) / 2);
    _status->raise();
    _progress->raise();
}

void ReaderPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _layoutLayers();
    _pageChrome->apply();
}

// ---------------------------------------------------------------- device signals

UiTask<> ReaderPage::_ensureCustomFontReady(QPointer<ReaderPage> self, std::optional<QString> fontId) {
    // Without a custom font, or without a font service, there is nothing to wait for.
    if (!fontId || fontId->isEmpty() || !self->_services.fonts) co_return;
    // Shared ownership keeps the font service alive while it is awaited below.
    const std::shared_ptr<CoverFontService> fonts = self->_services.fonts;
    try {
        co_await fonts->initialize();
        const std::optional<QString> family = co_await fonts->getOrLoadFontFamilyByCode(*fontId);
        // The page is built again once the family is loaded, so the text can be laid out with it.
        if (family && !family->isEmpty()) self->_rebuild();
    } catch (...) {
        // A font that fails to load is only logged. The exception stops here and the reader goes
        // on without it.
        AppDiagnostics::debugConsole(QStringLiteral("[ReaderFontDebug] ensure_custom_font_ready_failed fontFamily=%1 error=%2")
                                         .arg(*fontId, describeException(std::current_exception())));
    }
}

UiTask<> ReaderPage::_refreshBatterySnapshot(QPointer<ReaderPage> self) {
    std::optional<ReaderBatterySnapshot> snapshot = co_await self->_batteryService.readSnapshot();
    // When no reading is available the old snapshot stays and the page is not rebuilt.
    if (snapshot) {
        self->_batterySnapshot = snapshot;
        self->_rebuild();
    }
}

} // namespace inkvale
