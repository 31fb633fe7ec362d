#include "features/reader/presentation/reader_page.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/platform/app_preferences.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_url_launcher.h"
#include "app/theme_service.h"
#include "features/cover/application/cover_font_service.h"
#include "features/story/data/chapter_document_store.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/reader/domain/reader_book_search.h"
#include "features/reader/presentation/reader_annotation_composer_sheet.h"
#include "features/reader/presentation/reader_background_layer.h"
#include "features/reader/presentation/reader_comment_panels.h"
#include "features/reader/presentation/reader_drawer.h"
#include "features/reader/presentation/reader_page_widget.h"
#include "features/reader/presentation/reader_settings_sheet.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_document_view.h"
#include "features/reader/presentation/reader_paged_chapter_view.h"
#include "features/reader/domain/reader_copy.h"
#include "features/stats/application/stats_providers.h"
#include "features/stats/data/reading_stat_provider.h"
#include "features/stats/domain/reading_session_clock.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

const QString readerTaskSource = QStringLiteral("Reader");

bool isDatabaseClosed(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &error) {
        return error.code() == QStringLiteral("database_closed");
    } catch (...) {
        return false;
    }
}

} // namespace

ReaderPageServices ReaderPageServices::fromRegistry(AppServiceRegistry &registry) {
    ReaderPageServices services;
    if (registry.contains<AppClock>()) services.clock = registry.get<AppClock>();
    if (registry.contains<AppUrlLauncher>()) services.urlLauncher = registry.get<AppUrlLauncher>();
    if (registry.contains<AppClipboardService>()) services.clipboard = registry.get<AppClipboardService>();
    if (registry.contains<StoryWorkspaceRepository>()) services.works = registry.get<StoryWorkspaceRepository>();
    services.fonts = CoverFontService::shared();
    services.preferences = AppPreferences::of(registry);
    if (registry.contains<AppFilePicker>()) services.filePicker = registry.get<AppFilePicker>();
    if (registry.contains<ReaderCommentPanels>()) services.commentPanels = registry.get<ReaderCommentPanels>();
    return services;
}

ReaderPage::ReaderPage(ReaderPageInputs inputs, ReaderPageServices services, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _services(std::move(services)),
      _styleController(new ReaderStyleController(nullptr, this)) {
    setObjectName(QStringLiteral("reader-page"));
    if (!_services.clock) _services.clock = AppClock::system();
    _readingSessionClock = std::make_unique<ReadingSessionClock>(_services.clock);
    // The application's recorder, else one over a new statistics store.
    _readingStatProvider = _services.readingStats ? _services.readingStats : readingStatProvider();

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
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedSize(120, 4);
    _chrome = new ReaderChrome(this, _services.clock);
    QPointer<ReaderPage> self(this);
    ReaderTapOverlay::Commands commands;
    commands.centre = [self] { if (self) self->_toggleChrome(); };
    commands.left = [self] { if (self) self->_handleLeftTap(); };
    commands.right = [self] { if (self) self->_handleRightTap(); };
    commands.ignore = [self] { return !self || self->_shouldIgnoreReaderTapOverlay(); };
    _tapOverlay = new ReaderTapOverlay(_content, commands, _services.clock);
    _drawer = new ReaderDrawer(this);

    // A slider drag changes the style many times a frame: the page is built once for them.
    connect(_styleController, &ReaderStyleController::changed, this, [this] {
        if (_styleRebuildQueued) return;
        _styleRebuildQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            _styleRebuildQueued = false;
            _rebuild();
        }, Qt::QueuedConnection);
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        _handleLifecycle(state);
    });
    // "Detached": before the registry disposes the database, so the last position is queued.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { detachTask(_flushPendingReadingSessionState(), readerTaskSource); });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _rebuild(); });
    connectRetranslate(this, [this] {
        _progress->setAccessibleName(appText(QStringLiteral("readerLoading")));
        _rebuild();
    });

    _startLoad();
    detachTask(this, _ensureCustomFontReady(self, _styleController->state().customFontFamily), readerTaskSource);
    detachTask(this, _refreshBatterySnapshot(self), readerTaskSource);
}

ReaderPage::~ReaderPage() {
    disconnect(qApp, nullptr, this, nullptr);
    // A style asked for while a write ran is written after it, page or no page.
    if (_styleSaveAgain && _inputs.stateRepository) {
        detachTask(_inputs.stateRepository->saveStyle(_styleController->state()), readerTaskSource);
    }
    _progressTimer.reset();
    // Everything the saves need is taken now; they finish after the page is gone.
    detachTask(_flushPendingReadingSessionState(), readerTaskSource);
    _wakeLockHeld = false;
    _brightnessService.restoreBrightness();
}

void ReaderPage::setInputs(ReaderPageInputs inputs) {
    const bool reload = inputs.workId != _inputs.workId || inputs.chapterId != _inputs.chapterId ||
                        inputs.restoreProgress != _inputs.restoreProgress ||
                        inputs.contentSource != _inputs.contentSource;
    _inputs = std::move(inputs);
    if (reload) _startLoad();
}

void ReaderPage::_startLoad() {
    _loaded = false;
    ++_loadGeneration;
    _rebuild();
    detachTask(this, _loadBook(QPointer<ReaderPage>(this), _loadGeneration), readerTaskSource);
}

UiTask<> ReaderPage::_loadBook(QPointer<ReaderPage> self, quint64 generation) {
    // Inputs are copied before the first wait: the page may be gone after any of them.
    const std::shared_ptr<ReaderContentSource> source = self->_inputs.contentSource;
    const std::shared_ptr<ReaderLocalStateRepository> state = self->_inputs.stateRepository;
    const QString workId = self->_inputs.workId;
    const QString chapterId = self->_inputs.chapterId;
    try {
        QElapsedTimer stopwatch;
        stopwatch.start();
        ReaderBookSnapshot book = co_await source->loadBook(chapterId, workId);
        const auto preloaded = std::count_if(book.chapters.cbegin(), book.chapters.cend(),
                                             [](const ReaderChapterSnapshot &c) { return c.isContentLoaded; });
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] book snapshot ready in %1ms (chapters=%2, preloaded=%3)")
                                         .arg(stopwatch.elapsed())
                                         .arg(book.chapters.size())
                                         .arg(preloaded));
        const std::optional<ReaderStyleState> style = co_await state->loadStyle();
        QList<ReaderBookmarkSnapshot> bookmarks = co_await state->loadBookmarks(workId);
        QList<ReaderAnnotationSnapshot> annotations;
        if (book.accessMode != ReaderAccessMode::publishedPreview) annotations = co_await state->loadAnnotations(workId);
        const std::optional<ReaderProgressSnapshot> progress = co_await state->loadProgress(workId);
        if (self->_loadGeneration != generation) co_return;

        const int index = self->_resolveInitialChapterIndex(book, progress);
        const QString chosen = book.chapters.isEmpty() ? QString() : book.chapters.at(index).id;
        std::optional<qint64> offset;
        if (progress && progress->chapterId == chosen) {
            offset = progress->locator ? progress->locator->startOffset : std::llround(progress->scrollOffset);
        }
        self->_resolvedChapterCache.clear();
        self->_book = std::move(book);
        self->_warmChapterParagraphCachesAround(index);
        self->_loadError.reset();
        self->_bookmarks = std::move(bookmarks);
        self->_annotations = std::move(annotations);
        self->_chapterIndex = index;
        self->_pageIndex = 0;
        self->_pageCount = 1;
        self->_initialSourceOffset = offset;
        self->_visibleSourceOffset.reset();
        self->_chromeVisible = !(style ? style->immersive : self->_styleController->state().immersive);
        self->_loaded = true;
        if (style) {
            self->_styleController->updateState(std::make_shared<const ReaderStyleState>(*style));
            detachTask(self, _ensureCustomFontReady(self, style->customFontFamily), readerTaskSource);
        }
        self->_rebuild();
        emit self->loaded();
    } catch (const StateError &error) {
        AppDiagnostics::debugConsole(QStringLiteral("ReaderPage: failed to load saved reader state: ") + error.message());
        if (self->_loadGeneration != generation) co_return;
        self->_book = ReaderBookSnapshot::empty(workId);
        // A store package that fails its checks is refused by its code, no text for a reader.
        self->_loadError = error.code().startsWith(QLatin1String("publication_package_")) ? ReaderCopy::packageUnverified()
                                                                                        : error.message();
        self->_loaded = true;
        self->_rebuild();
        emit self->loaded();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self->_loadGeneration != generation) co_return;
        AppDiagnostics::debugConsole(QStringLiteral("[ReaderPaginationDebug] book load failed: ") + describeException(failure));
        self->_book.reset();
        self->_loadError.reset();
        self->_loaded = true;
        self->_rebuild();
        emit self->loaded();
    }
}

int ReaderPage::_resolveInitialChapterIndex(const ReaderBookSnapshot &book,
                                             const std::optional<ReaderProgressSnapshot> &progress) const {
    const qsizetype count = book.chapters.size();
    if (count == 0) return 0;
    // A chapter the route names explicitly wins over the stored one (online route only).
    if (_inputs.requestedChapterWins && !_inputs.chapterId.isEmpty()) {
        for (qsizetype i = 0; i < count; ++i) {
            if (book.chapters.at(i).id == _inputs.chapterId) return int(i);
        }
    }
    if (_inputs.restoreProgress && progress) {
        for (qsizetype i = 0; i < count; ++i) {
            if (book.chapters.at(i).id == progress->chapterId) return int(i);
        }
    }
    return int(std::clamp<qsizetype>(book.initialChapterIndex(), 0, count - 1));
}

ReaderResolvedChapterContent ReaderPage::_resolveChapterContent(const ReaderChapterSnapshot &chapter) {
    const auto found = _resolvedChapterCache.constFind(chapter.id);
    if (found != _resolvedChapterCache.constEnd()) return *found;
    const ReaderResolvedChapterContent resolved =
        resolveReaderChapterContent(chapter, _book ? _book->profile : ReaderProfile::novel);
    _resolvedChapterCache.insert(chapter.id, resolved);
    return resolved;
}

void ReaderPage::_warmChapterParagraphCachesAround(int index) {
    if (!_book || _book->chapters.isEmpty()) return;
    const int count = int(_book->chapters.size());
    for (int i = std::max(index - 1, 0); i <= std::min(index + 1, count - 1); ++i) {
        const ReaderChapterSnapshot &chapter = _book->chapters.at(i);
        if (chapter.isContentLoaded) _resolveChapterContent(chapter);
    }
}

QString ReaderPage::_readerDisplayChapterTitle(const ReaderChapterSnapshot &chapter) {
    const QString display = TextRules::trim(chapter.displayTitle.value_or(QString()));
    return display.isEmpty() ? chapter.title : display;
}

ReaderColors ReaderPage::_colors() const { return ReaderColors::fromPreset(_styleController->state().themePreset); }

ReaderColors ReaderPage::_surfaceColors() const {
    return ReaderColors::fromReaderTheme(_styleController->state().themePreset);
}

qint64 ReaderPage::_currentSourceOffset() const {
    if (_visibleSourceOffset) return *_visibleSourceOffset;
    return _initialSourceOffset.value_or(0);
}

bool ReaderPage::_currentChapterBookmarked() const {
    if (!_book || _book->chapters.isEmpty()) return false;
    const QString id = _book->chapters.at(std::clamp(_chapterIndex, 0, int(_book->chapters.size()) - 1)).id;
    return std::any_of(_bookmarks.cbegin(), _bookmarks.cend(), [&](const ReaderBookmarkSnapshot &b) { return b.chapterId == id; });
}

QHash<int, QList<ReaderAnnotationSnapshot>> ReaderPage::_buildAnnotationMap(const QString &chapterId) const {
    QHash<int, QList<ReaderAnnotationSnapshot>> map;
    for (const ReaderAnnotationSnapshot &annotation : _annotations) {
        if (annotation.chapterId == chapterId) map[int(annotation.anchor.paragraphIndex)] << annotation;
    }
    return map;
}

qint64 ReaderPage::_buildAnnotationSignature(const QString &chapterId) const {
    QtPrivate::QHashCombine combine;
    std::size_t seed = 0;
    for (const ReaderAnnotationSnapshot &a : _annotations) {
        if (a.chapterId != chapterId) continue;
        seed = combine(seed, a.id);
        seed = combine(seed, a.updatedAt);
        seed = combine(seed, int(a.type));
        seed = combine(seed, a.highlightColor.value_or(QString()));
        seed = combine(seed, a.body);
        seed = combine(seed, a.selectedText);
    }
    return qint64(seed);
}

// ---------------------------------------------------------------- navigation

void ReaderPage::_goToChapter(int index, std::optional<qint64> sourceOffset,
                              std::optional<ReaderTextLocator> searchHighlightLocator, bool preserveSearchHighlight) {
    if (!_book || _book->chapters.isEmpty()) return;
    _progressTimer.reset();
    _startPersistReadingProgress();
    _startPersistReadingStats();
    const int target = std::clamp(index, 0, int(_book->chapters.size()) - 1);
    _warmChapterParagraphCachesAround(target);
    const ReaderChapterSnapshot &chapter = _book->chapters.at(target);
    std::optional<ReaderTextLocator> repaired;
    if (searchHighlightLocator) {
        repaired = repairReaderTextLocator(*searchHighlightLocator,
                                           chapter.isContentLoaded ? _resolveChapterContent(chapter).sourceText : QString());
    }
    _chapterIndex = target;
    _pageIndex = 0;
    _pageCount = 1;
    _initialSourceOffset = repaired ? std::optional<qint64>(repaired->startOffset) : sourceOffset;
    _visibleSourceOffset.reset();
    ++_chapterNavigationSerial;
    _chromeVisible = !_styleController->state().immersive;
    if (preserveSearchHighlight) {
        _searchHighlightLocator = repaired;
        _searchHighlightChapterIndex = target;
    } else {
        _searchHighlightLocator.reset();
        _searchHighlightChapterIndex.reset();
    }
    _rebuild();
    _schedulePersistReadingProgress();
}

void ReaderPage::_goToPreviousChapterFromBoundary() {
    if (!_book || _chapterIndex <= 0) return;
    const ReaderChapterSnapshot &previous = _book->chapters.at(_chapterIndex - 1);
    if (!previous.isContentLoaded) {
        // Its length is known once its text arrives: it opens at its end then.
        _openAtEndChapterId = previous.id;
        _goToChapter(_chapterIndex - 1);
        return;
    }
    const qint64 length = previous.content.size();
    _goToChapter(_chapterIndex - 1, length > 0 ? length - 1 : 0);
}

void ReaderPage::_onPageChanged(int pageIndex, int pageCount, qint64 anchor) {
    _pageIndex = pageIndex;
    _pageCount = pageCount;
    _visibleSourceOffset = anchor;
    _schedulePersistReadingProgress();
}

void ReaderPage::_handleRightTap() {
    _tapPageCommand = ReaderTapPageCommand::next;
    ++_tapPageSerial;
    _rebuild();
}

void ReaderPage::_handleLeftTap() {
    _tapPageCommand = ReaderTapPageCommand::previous;
    ++_tapPageSerial;
    _rebuild();
}

void ReaderPage::_toggleChrome() {
    _chromeVisible = !_chromeVisible;
    _applyChrome();
}

void ReaderPage::_suppressReaderTapOverlay() {
    _tapOverlaySuppressedUntilMs = _services.clock->monotonicMs() + tapSuppressionMs;
}

bool ReaderPage::_shouldIgnoreReaderTapOverlay() const {
    return _tapOverlaySuppressedUntilMs && _services.clock->monotonicMs() < *_tapOverlaySuppressedUntilMs;
}

void ReaderPage::_jumpToCurrentChapterProgress(double fraction) {
    int target = 0;
    if (_pageCount > 1) {
        target = int(std::lround(std::clamp(fraction, 0.0, 1.0) * (_pageCount - 1)));
        target = std::clamp(target, 0, _pageCount - 1);
    }
    _pageJumpTarget = target;
    ++_pageJumpSerial;
    _rebuild();
}

UiTask<bool> ReaderPage::_handleReaderExitRequest() {
    if (_exitInProgress) co_return false;
    _exitInProgress = true;
    const std::function<void()> onClose = _inputs.onClose;
    try {
        co_await _flushPendingReadingSessionState();
    } catch (...) {
        _exitInProgress = false;
        throw;
    }
    if (!onClose) {
        _exitInProgress = false;
        co_return true;
    }
    onClose();
    _exitInProgress = false;
    co_return false;
}

void ReaderPage::keyPressEvent(QKeyEvent *event) {
    // The desktop's form of the side taps.
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        _handleRightTap();
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        _handleLeftTap();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The centre tap, from the text: a control on the bars keeps its own Return.
        if (QWidget *focus = QApplication::focusWidget();
            !focus || focus == this || focus == _content || _content->isAncestorOf(focus)) {
            _toggleChrome();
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
    if (!_services.urlLauncher || !DesktopUrlLauncher::isLaunchable(trimmed)) {
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] link refused: ") + trimmed);
        return;
    }
    const std::shared_ptr<AppUrlLauncher> launcher = _services.urlLauncher;
    detachTask([](std::shared_ptr<AppUrlLauncher> launcher, QString url) -> QCoro::Task<> {
        if (!co_await launcher->launchExternal(url)) AppDiagnostics::debugConsole(QStringLiteral("[Reader] link refused: ") + url);
    }(launcher, trimmed), readerTaskSource);
}

// ---------------------------------------------------------------- lazy chapters

UiTask<> ReaderPage::_loadChapterContent(QPointer<ReaderPage> self, QString chapterId) {
    if (!self->_book) {
        self->_loadingChapterIds.remove(chapterId);
        co_return;
    }
    const auto source = std::dynamic_pointer_cast<StoryReaderContentSource>(self->_inputs.contentSource);
    const QString workId = self->_book->workId;
    std::optional<QString> text;
    try {
        text = co_await source->loadChapterContent(chapterId, workId);
    } catch (...) {
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] chapter content load failed: ") +
                                     describeException(std::current_exception()));
    }
    self->_loadingChapterIds.remove(chapterId);
    if (!self->_book) co_return;
    if (!text) {
        // Shown as unavailable, and no position of it is saved over the stored one.
        self->_unavailableChapterIds.insert(chapterId);
        self->_rebuild();
        co_return;
    }
    self->_book = self->_book->withChapterContent(chapterId, *text);
    self->_resolvedChapterCache.remove(chapterId);
    if (self->_openAtEndChapterId == chapterId) {
        self->_openAtEndChapterId.clear();
        const ReaderChapterSnapshot &current = self->_book->chapters.at(self->_chapterIndex);
        if (current.id == chapterId) self->_initialSourceOffset = text->isEmpty() ? 0 : text->size() - 1;
    }
    self->_rebuild();
}

// ---------------------------------------------------------------- building

QString ReaderPage::statusText() const { return _status->isHidden() ? QString() : _status->text(); }

bool ReaderPage::isShowingProgress() const { return !_progress->isHidden(); }

void ReaderPage::_rebuild() {
    if (!_background) return;
    const ReaderStyleState &style = _styleController->state();
    const ReaderColors colors = _colors();
    _background->setInputs({style.backgroundTexture, style.backgroundImagePath, style.backgroundOpacity,
                            style.pageBrightness, colors.background});
    _status->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondaryText.name()));

    const auto showOnly = [this](bool content, bool progress, const QString &status) {
        QWidget *focus = QApplication::focusWidget();
        if (!content) {
            // While a chapter loads the page itself holds the keyboard the text had, so the
            // keys go on working (the hidden text would drop it to the window's next control).
            if (focus && (focus == _content || _content->isAncestorOf(focus))) {
                setFocusProxy(nullptr);
                setFocus(Qt::OtherFocusReason);
            }
            setFocusProxy(nullptr);
            _content->setVisible(false);
        } else {
            _content->setVisible(true);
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
        if (name.isEmpty() && progress) name = appText(QStringLiteral("readerLoading"));
        if (name.isEmpty() && _book) name = TextRules::trim(_book->title);
        if (name.isEmpty() && _book && !_book->chapters.isEmpty()) {
            name = _readerDisplayChapterTitle(_book->chapters.at(std::clamp(_chapterIndex, 0, int(_book->chapters.size()) - 1)));
        }
        setAccessibleName(name);
    };
    if (!_loaded) {
        showOnly(false, true, QString());
        _applyChrome();
        return;
    }
    if (!_book || _book->chapters.isEmpty()) {
        AppDiagnostics::debugConsole(QStringLiteral("[ReaderPaginationDebug] no book to show (book=%1, chapters=%2, error=%3)")
                                         .arg(_book ? QStringLiteral("yes") : QStringLiteral("no"))
                                         .arg(_book ? _book->chapters.size() : 0)
                                         .arg(_loadError.value_or(QString())));
        showOnly(false, false, _loadError.value_or(ReaderCopy::empty()));
        _applyChrome();
        return;
    }
    _chapterIndex = std::clamp(_chapterIndex, 0, int(_book->chapters.size()) - 1);
    const ReaderChapterSnapshot chapter = _book->chapters.at(_chapterIndex);
    if (_unavailableChapterIds.contains(chapter.id)) {
        showOnly(false, false, ReaderCopy::chapterUnavailable());
        _applyChrome();
        return;
    }
    if (!chapter.isContentLoaded) {
        showOnly(false, true, QString());
        if (std::dynamic_pointer_cast<StoryReaderContentSource>(_inputs.contentSource) &&
            !_loadingChapterIds.contains(chapter.id)) {
            _loadingChapterIds.insert(chapter.id);
            QPointer<ReaderPage> self(this);
            // After the frame.
            const QString id = chapter.id;
            _lazyLoadTimers.insert(id, std::shared_ptr<AppTimerHandle>(_services.clock->schedule(0, [self, id] {
                if (!self) return;
                detachTask(self, _loadChapterContent(self, id), readerTaskSource);
                self->_lazyLoadTimers.remove(id);
            })));
        }
        _applyChrome();
        return;
    }

    const ReaderResolvedChapterContent resolved = _resolveChapterContent(chapter);
    ReaderContentViewConfig config;
    config.book = *_book;
    config.chapter = chapter;
    config.displayTitle = _readerDisplayChapterTitle(chapter);
    config.paragraphs = resolved.paragraphs;
    config.documentBlocks = resolved.documentBlocks;
    config.annotationsByParagraph = _buildAnnotationMap(chapter.id);
    config.annotationSignature = _buildAnnotationSignature(chapter.id);
    config.isAuthoring = _book->accessMode == ReaderAccessMode::authoring;
    config.supportsCommentPanel = _commentPanelAvailable();
    if (_searchHighlightChapterIndex == _chapterIndex) config.searchHighlightLocator = _searchHighlightLocator;
    config.colors = colors;
    config.style = _styleController->stateHandle();
    config.batterySnapshot = _batterySnapshot;
    config.initialSourceOffset = _initialSourceOffset;
    config.chapterNavigationSerial = _chapterNavigationSerial;
    config.hasPreviousChapter = _chapterIndex > 0;
    config.hasNextChapter = _chapterIndex < _book->chapters.size() - 1;
    config.tapPageCommand = _tapPageCommand;
    config.tapPageSerial = _tapPageSerial;
    config.pageJumpTarget = _pageJumpTarget;
    config.pageJumpSerial = _pageJumpSerial;
    config.clock = _services.clock;
    QPointer<ReaderPage> self(this);
    config.onPageChanged = [self](int page, int count, qint64 anchor) {
        if (self) self->_onPageChanged(page, count, anchor);
    };
    config.onPastEnd = [self] {
        if (self && self->_book && self->_chapterIndex < self->_book->chapters.size() - 1) {
            self->_goToChapter(self->_chapterIndex + 1);
        }
    };
    config.onPastStart = [self] {
        if (self) self->_goToPreviousChapterFromBoundary();
    };
    config.onOpenLink = [self](const QString &link) {
        if (self) self->_openLink(link);
    };
    config.onSelectionAction = [self, chapter, paragraphs = resolved.paragraphs](const ReaderSelectionAction &action) {
        if (self) detachTask(self, self->_handleSelection(action, chapter, paragraphs), readerTaskSource);
    };
    config.onAnnotationTap = [self](const ReaderAnnotationSnapshot &annotation) {
        if (!self) return;
        self->_suppressReaderTapOverlay();
        detachTask(self, self->_openAnnotationEditor(annotation), readerTaskSource);
    };
    if (const std::shared_ptr<AppClipboardService> clipboard = _services.clipboard) {
        config.copyText = [clipboard](const QString &text) { detachTask(clipboard->copyText(text), readerTaskSource); };
    }
    if (config.isAuthoring && _services.works) {
        const std::shared_ptr<StoryWorkspaceRepository> works = _services.works;
        const QString workId = _book->workId;
        config.readLocalImage = [works, workId](QString path) -> QCoro::Task<std::optional<QByteArray>> {
            const std::optional<ChapterDocumentAsset> asset =
                co_await works->storyRepository().documentStore().readWorkAsset(path, workId);
            co_return asset ? std::optional<QByteArray>(asset->bytes) : std::nullopt;
        };
    }
    showOnly(true, false, QString());
    _content->configure(std::move(config));
    _orderKeyboard();
    _applyChrome();
    _refreshDrawer();
}

void ReaderPage::_orderKeyboard() {
    QWidget *view = _content->pagedView() ? static_cast<QWidget *>(_content->pagedView()) : _content->documentView();
    if (!view || view == _keyboardOrderedView) return;
    _keyboardOrderedView = view;
    // A chapter's view is made after the bars, so it would come last in the window's Tab chain
    // and Tab would leave the reader from the text: the bars follow it instead.
    QWidget *previous = view;
    for (QToolButton *button : _chrome->keyboardOrder()) {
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
    if (!isVisible()) return;
    QWidget *focus = QApplication::focusWidget();
    // Never from another window, nor when nothing has it (the window is not active).
    if (!focus || focus->window() != window() || focus == this || isAncestorOf(focus)) return;
    // A sheet open over the reader keeps it.
    if (AppSheetFrame *sheet = AppSheetFrame::topmostIn(window()); sheet && !sheet->isAncestorOf(this)) return;
    setFocus(Qt::OtherFocusReason);
}

void ReaderPage::_applyChrome() {
    ReaderChromeInputs inputs;
    inputs.visible = _chromeVisible && _loaded;
    inputs.topInset = _stableTopInset;
    inputs.colors = _colors();
    if (_book) {
        inputs.bookTitle = _book->title;
        inputs.collected = _book->isCollected;
        inputs.authorFollowed = _book->isAuthorFollowed;
        if (!_book->chapters.isEmpty()) {
            inputs.chapterTitle = _readerDisplayChapterTitle(_book->chapters.at(std::clamp(_chapterIndex, 0, int(_book->chapters.size()) - 1)));
        }
        QPointer<ReaderPage> self(this);
        const ReaderBookSnapshot book = *_book;
        const bool hasAuthor = !TextRules::isBlank(book.authorId.value_or(QString()));
        if (hasAuthor) {
            inputs.openAuthor = [self, book] {
                if (self) self->_openRemoteAuthorProfile(book);
            };
        }
        // A store book: without an author the favourite is shown but can do nothing.
        if (book.accessMode == ReaderAccessMode::remoteStore && !TextRules::isBlank(book.storeItemId.value_or(QString()))) {
            inputs.toggleFavorite = [self, book] {
                if (self) detachTask(self, self->_toggleRemoteFavorite(book), readerTaskSource);
            };
            if (hasAuthor) {
                inputs.toggleFollow = [self, book] {
                    if (self) detachTask(self, self->_toggleRemoteAuthorFollow(book), readerTaskSource);
                };
            }
            if (!TextRules::isBlank(book.communityId.value_or(QString()))) {
                inputs.openCommunity = [self, book] {
                    if (self) self->_openRemoteCommunity(book);
                };
            }
        }
    }
    inputs.bookmarked = _currentChapterBookmarked();
    QPointer<ReaderPage> self(this);
    if (_book && !_book->chapters.isEmpty()) {
        inputs.toggleBookmark = [self] {
            if (self) detachTask(self, self->_toggleBookmark(), readerTaskSource);
        };
        inputs.openContents = [self] {
            if (self) self->_openDrawer(0);
        };
        inputs.commentsEnabled = _commentPanelAvailable();
        if (_book->accessMode == ReaderAccessMode::authoring) {
            inputs.openComments = [self] {
                if (self) self->_openDrawer(2);
            };
        } else if (inputs.commentsEnabled) {
            inputs.openComments = [self] {
                if (!self || !self->_book || self->_book->chapters.isEmpty()) return;
                const int index = std::clamp(self->_chapterIndex, 0, int(self->_book->chapters.size()) - 1);
                detachTask(self, self->_showRemoteComments(self->_book->chapters.at(index).id), readerTaskSource);
            };
        }
    }
    if (_loaded) {
        inputs.openSettings = [self] {
            if (self) detachTask(self, self->_showSettings(), readerTaskSource);
        };
        inputs.openTypeset = [self] {
            if (self) detachTask(self, self->_showTypesetSheet(), readerTaskSource);
        };
        inputs.openBrightness = [self] {
            if (self) detachTask(self, self->_showBrightnessSheet(), readerTaskSource);
        };
    }
    if (_loaded && _book && !_book->chapters.isEmpty()) {
        inputs.openReadingControls = [self] {
            if (self) detachTask(self, self->_showReadingControls(), readerTaskSource);
        };
    }
    inputs.back = [self] {
        if (!self) return;
        detachTask([](QPointer<ReaderPage> self) -> QCoro::Task<> {
            const bool leave = co_await self->_handleReaderExitRequest();
            if (!leave || !self) co_return;
            if (AppRouter *router = AppRouter::of(self); router && router->canPop()) router->pop();
        }(self), readerTaskSource);
    };
    _chrome->setInputs(std::move(inputs));
}

void ReaderPage::_layoutLayers() {
    _background->setGeometry(rect());
    _content->setGeometry(0, int(std::lround(_stableTopInset)), width(), std::max(0, height() - int(std::lround(_stableTopInset))));
    _status->setGeometry(rect().adjusted(24, 0, -24, 0));
    _progress->move((width() - _progress->width()) / 2, (height() - _progress->height()) / 2);
    _status->raise();
    _progress->raise();
}

void ReaderPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _layoutLayers();
    _applyChrome();
}

// ---------------------------------------------------------------- progress and time

void ReaderPage::_schedulePersistReadingProgress() {
    QPointer<ReaderPage> self(this);
    _progressTimer = _services.clock->schedule(progressDelayMs, [self] {
        if (!self) return;
        self->_progressTimer.reset();
        self->_startPersistReadingProgress();
    });
}

std::optional<ReaderTextLocator> ReaderPage::_buildChapterPositionLocator(const ReaderChapterSnapshot &chapter,
                                                                          qint64 offset) {
    const QString text = _book ? _resolveChapterContent(chapter).sourceText : chapter.content;
    if (text.isEmpty()) return std::nullopt;
    const qint64 length = text.size();
    const qint64 start = std::clamp<qint64>(offset, 0, length - 1);
    const qint64 end = std::min(length, start + 1);
    return _buildReaderTextLocator(chapter.id, start, end, text.mid(start, end - start), text, 12);
}

std::optional<ReaderProgressSnapshot> ReaderPage::_buildCurrentReadingProgressSnapshot() {
    if (!_book || _book->chapters.isEmpty()) return std::nullopt;
    const ReaderChapterSnapshot &chapter = _book->chapters.at(std::clamp(_chapterIndex, 0, int(_book->chapters.size()) - 1));
    // A chapter whose text never came must not overwrite the stored position with 0.
    if (!chapter.isContentLoaded || _unavailableChapterIds.contains(chapter.id)) return std::nullopt;
    ReaderProgressSnapshot snapshot;
    snapshot.workId = _inputs.workId;
    snapshot.chapterId = chapter.id;
    snapshot.scrollOffset = double(_currentSourceOffset());
    snapshot.updatedAt = _services.clock->nowMs();
    snapshot.locator = _buildChapterPositionLocator(chapter, _currentSourceOffset());
    return snapshot;
}

QCoro::Task<> ReaderPage::_saveSession(std::shared_ptr<ReaderLocalStateRepository> state,
                                       std::shared_ptr<ReadingStatProvider> stats,
                                       std::optional<ReaderProgressSnapshot> progress, std::optional<qint64> seconds,
                                       QString workId) {
    try {
        if (progress && state) co_await state->saveProgress(*progress);
        if (seconds && stats) co_await stats->recordReadingSeconds(*seconds, workId);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The database closed under a save at quit: nothing more can be kept.
        if (!isDatabaseClosed(failure)) throw;
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] reading state not saved: database_closed"));
    }
}

void ReaderPage::_startPersistReadingProgress() {
    detachTask(_saveSession(_inputs.stateRepository, nullptr, _buildCurrentReadingProgressSnapshot(), std::nullopt,
                            _inputs.workId),
               readerTaskSource);
}

void ReaderPage::_startPersistReadingStats() {
    detachTask(_saveSession(nullptr, _readingStatProvider, std::nullopt, _readingSessionClock->consumeElapsedSeconds(),
                            _inputs.workId),
               readerTaskSource);
}

QCoro::Task<> ReaderPage::_flushPendingReadingSessionState() {
    _progressTimer.reset();
    // Taken now, before any wait: the page may be destroyed while the saves run.
    return _saveSession(_inputs.stateRepository, _readingStatProvider, _buildCurrentReadingProgressSnapshot(),
                        _readingSessionClock->consumeElapsedSeconds(), _inputs.workId);
}

UiTask<> ReaderPage::_persistReaderStyle() {
    // A slider drag asks for a save per position. One write runs at a time, the newest style
    // follows it, and while a drag goes on the row is written at most every 100 ms, so the
    // drag never holds the database away from a chapter save. The last style is always written.
    if (_styleSaveRunning) {
        _styleSaveAgain = true;
        co_return;
    }
    _styleSaveRunning = true;
    const std::shared_ptr<ReaderLocalStateRepository> state = _inputs.stateRepository;
    const std::shared_ptr<AppClock> clock = _services.clock;
    while (true) {
        if (_lastStyleSaveStartMs) {
            const qint64 waitMs = styleSaveSpacingMs - (clock->monotonicMs() - *_lastStyleSaveStartMs);
            if (waitMs > 0) {
                _styleSaveAgain = true;
                co_await AppClock::sleep(clock, waitMs);
                // Gone meanwhile: its destructor wrote the newest style.
            }
        }
        _styleSaveAgain = false;
        _lastStyleSaveStartMs = clock->monotonicMs();
        const ReaderStyleState style = _styleController->state();
        try {
            co_await state->saveStyle(style);
        } catch (...) {
            _styleSaveRunning = false;
            throw;
        }
        if (!_styleSaveAgain) break;
    }
    _styleSaveRunning = false;
}

void ReaderPage::_handleLifecycle(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        // After the pause flush recorded the time read, the time away does not count.
        _readingSessionClock->restartMark();
        break;
    case Qt::ApplicationInactive:
    case Qt::ApplicationSuspended:
        detachTask(_flushPendingReadingSessionState(), readerTaskSource);
        break;
    case Qt::ApplicationHidden:
        break;
    }
}

// ---------------------------------------------------------------- device signals

UiTask<> ReaderPage::_ensureCustomFontReady(QPointer<ReaderPage> self, std::optional<QString> fontId) {
    if (!fontId || fontId->isEmpty() || !self->_services.fonts) co_return;
    const std::shared_ptr<CoverFontService> fonts = self->_services.fonts;
    try {
        co_await fonts->initialize();
        const std::optional<QString> family = co_await fonts->getOrLoadFontFamilyByCode(*fontId);
        if (family && !family->isEmpty()) self->_rebuild();
    } catch (...) {
        AppDiagnostics::debugConsole(QStringLiteral("[ReaderFontDebug] ensure_custom_font_ready_failed fontFamily=%1 error=%2")
                                         .arg(*fontId, describeException(std::current_exception())));
    }
}

UiTask<> ReaderPage::_refreshBatterySnapshot(QPointer<ReaderPage> self) {
    std::optional<ReaderBatterySnapshot> snapshot = co_await self->_batteryService.readSnapshot();
    if (snapshot) {
        self->_batterySnapshot = snapshot;
        self->_rebuild();
    }
}

} // namespace inkvale

namespace inkvale {

// ---------------------------------------------------------------- selection, bookmarks, annotations

namespace {

ReaderAnnotationType annotationTypeForAction(const QString &action) {
    if (action == QStringLiteral("highlight")) return ReaderAnnotationType::highlight;
    if (action == QStringLiteral("thought")) return ReaderAnnotationType::thought;
    if (action == QStringLiteral("foreshadow")) return ReaderAnnotationType::underline;
    return ReaderAnnotationType::note;
}

QString annotationColorFor(ReaderAnnotationType type) {
    switch (type) {
    case ReaderAnnotationType::note:
        return QStringLiteral("#D97745");
    case ReaderAnnotationType::thought:
        return QStringLiteral("#4F8F6F");
    case ReaderAnnotationType::highlight:
        return QStringLiteral("#F0C94A");
    case ReaderAnnotationType::underline:
        return QStringLiteral("#8B6AD9");
    }
    return QStringLiteral("#D97745");
}

} // namespace

QString ReaderPage::_readerChapterSourceText(const QStringList &paragraphs) {
    QStringList trimmed;
    trimmed.reserve(paragraphs.size());
    for (const QString &paragraph : paragraphs) trimmed << TextRules::trim(paragraph);
    return trimmed.join(QStringLiteral("\n\n"));
}

QString ReaderPage::_buildBookmarkId(const QString &workId, const QString &chapterId) {
    return workId + QStringLiteral("::") + chapterId;
}

UiTask<> ReaderPage::_handleSelection(ReaderSelectionAction action, ReaderChapterSnapshot chapter,
                                           QStringList paragraphs) {
    if (action.action == QStringLiteral("comment")) {
        co_await _showRemoteComments(chapter.id, action.paragraphIndex);
        co_return;
    }
    if (!_book || _book->accessMode != ReaderAccessMode::authoring) co_return;
    const qint64 t = _services.clock->nowMs();
    const std::shared_ptr<ReaderLocalStateRepository> state = _inputs.stateRepository;
    const QString workId = _inputs.workId;
    const QString sourceText = _readerChapterSourceText(paragraphs);
    const ReaderTextLocator locator =
        _buildReaderTextLocator(chapter.id, action.sourceStart + action.selectionStart, action.sourceStart + action.selectionEnd,
                                action.selectedText, sourceText);
    ReaderAnnotationSnapshot annotation;
    annotation.workId = workId;
    annotation.chapterId = chapter.id;
    annotation.chapterTitle = chapter.title;
    annotation.anchor = ReaderAnchor{chapter.id, action.paragraphIndex, action.selectionStart, action.selectionEnd, 0, locator};
    annotation.selectedText = action.selectedText;
    annotation.createdAt = t;
    annotation.updatedAt = t;
    const ReaderAnnotationType actionType = annotationTypeForAction(action.action);
    const QString idStem = workId + QStringLiteral("::") + chapter.id + QStringLiteral("::p") +
                           QString::number(action.paragraphIndex) + QStringLiteral("::s") +
                           QString::number(action.selectionStart) + QLatin1Char('-') + QString::number(action.selectionEnd);
    if (actionType == ReaderAnnotationType::highlight) {
        annotation.id = idStem + QStringLiteral("::h::") + QString::number(t);
        annotation.type = ReaderAnnotationType::highlight;
        annotation.highlightColor = annotationColorFor(ReaderAnnotationType::highlight);
    } else {
        ReaderAnnotationComposerSheet::Input input;
        input.selectedText = action.selectedText;
        input.initialType = actionType;
        input.allowDelete = false;
        input.readerColors = _colors();
        const std::optional<ReaderAnnotationDraft> draft = co_await ReaderAnnotationComposerSheet::showInReader(this, input);
        if (!draft) co_return;
        annotation.id = idStem + QStringLiteral("::n::") + QString::number(t);
        annotation.type = draft->type;
        annotation.body = draft->body;
        annotation.highlightColor = annotationColorFor(draft->type);
    }
    co_await state->upsertAnnotation(annotation);
    QList<ReaderAnnotationSnapshot> annotations = co_await state->loadAnnotations(workId);
    _annotations = std::move(annotations);
    _chromeVisible = true;
    _rebuild();
}

UiTask<> ReaderPage::_openAnnotationEditor(ReaderAnnotationSnapshot annotation) {
    if (!_book || _book->accessMode != ReaderAccessMode::authoring) co_return;
    const std::shared_ptr<ReaderLocalStateRepository> state = _inputs.stateRepository;
    const std::shared_ptr<AppClock> clock = _services.clock;
    const QString workId = _inputs.workId;
    ReaderAnnotationComposerSheet::Input input;
    input.selectedText = annotation.selectedText;
    input.initialBody = annotation.body;
    input.initialType = annotation.type;
    input.allowDelete = true;
    input.readerColors = _colors();
    const std::optional<ReaderAnnotationDraft> draft = co_await ReaderAnnotationComposerSheet::showInReader(this, input);
    if (!draft) co_return;
    if (draft->remove) {
        co_await state->removeAnnotation(annotation.id, workId);
    } else {
        // Id, anchor, colour and creation time stay as they were.
        annotation.body = draft->body;
        annotation.type = draft->type;
        annotation.updatedAt = clock->nowMs();
        co_await state->upsertAnnotation(annotation);
    }
    QList<ReaderAnnotationSnapshot> annotations = co_await state->loadAnnotations(workId);
    _annotations = std::move(annotations);
    _chromeVisible = true;
    _rebuild();
}

UiTask<> ReaderPage::_toggleBookmark() {
    if (!_book || _book->chapters.isEmpty()) co_return;
    const ReaderChapterSnapshot chapter = _book->chapters.at(std::clamp(_chapterIndex, 0, int(_book->chapters.size()) - 1));
    const std::shared_ptr<ReaderLocalStateRepository> state = _inputs.stateRepository;
    const QString workId = _inputs.workId;
    const QString id = _buildBookmarkId(workId, chapter.id);
    const bool present = std::any_of(_bookmarks.cbegin(), _bookmarks.cend(),
                                     [&](const ReaderBookmarkSnapshot &b) { return b.id == id; });
    std::optional<ReaderBookmarkSnapshot> bookmark;
    if (!present) {
        ReaderBookmarkSnapshot made;
        made.id = id;
        made.workId = workId;
        made.chapterId = chapter.id;
        made.chapterTitle = chapter.title;
        made.scrollOffset = double(_currentSourceOffset());
        made.createdAt = _services.clock->nowMs();
        made.locator = _buildChapterPositionLocator(chapter, _currentSourceOffset());
        bookmark = made;
    }
    if (bookmark) {
        co_await state->upsertBookmark(*bookmark);
    } else {
        co_await state->removeBookmark(id, workId);
    }
    QList<ReaderBookmarkSnapshot> bookmarks = co_await state->loadBookmarks(workId);
    _bookmarks = std::move(bookmarks);
    _applyChrome();
    _refreshDrawer();
}

UiTask<> ReaderPage::_removeBookmark(ReaderBookmarkSnapshot bookmark) {
    const std::shared_ptr<ReaderLocalStateRepository> state = _inputs.stateRepository;
    const QString workId = _inputs.workId;
    co_await state->removeBookmark(bookmark.id, workId);
    QList<ReaderBookmarkSnapshot> bookmarks = co_await state->loadBookmarks(workId);
    _bookmarks = std::move(bookmarks);
    _applyChrome();
    _refreshDrawer();
}

QString ReaderPage::_chapterSourceTextForNavigation(const ReaderChapterSnapshot &chapter) {
    if (chapter.isContentLoaded) return _resolveChapterContent(chapter).sourceText;
    return _searchSourceTexts.value(chapter.id);
}

std::optional<qint64> ReaderPage::_resolveAnnotationNavigationSourceOffset(const ReaderAnnotationSnapshot &annotation,
                                                                           const ReaderChapterSnapshot &chapter) {
    QStringList paragraphs;
    QString sourceText;
    if (chapter.isContentLoaded) {
        const ReaderResolvedChapterContent resolved = _resolveChapterContent(chapter);
        paragraphs = resolved.paragraphs;
        sourceText = resolved.sourceText;
    } else if (_searchSourceTexts.contains(chapter.id)) {
        ReaderChapterSnapshot loaded = chapter;
        loaded.content = _searchSourceTexts.value(chapter.id);
        loaded.isContentLoaded = true;
        const ReaderResolvedChapterContent resolved =
            resolveReaderChapterContent(loaded, _book ? _book->profile : ReaderProfile::novel);
        paragraphs = resolved.paragraphs;
        sourceText = resolved.sourceText;
    }
    if (annotation.anchor.locator) return repairReaderTextLocator(*annotation.anchor.locator, sourceText).startOffset;
    const QString quote = TextRules::trim(annotation.selectedText);
    if (!quote.isEmpty()) {
        const qsizetype first = sourceText.indexOf(quote);
        if (first >= 0 && first == sourceText.lastIndexOf(quote)) return first;
    }
    const qint64 index = annotation.anchor.paragraphIndex;
    if (index < 0 || index >= paragraphs.size()) return std::nullopt;
    const qint64 start = _resolveReaderParagraphSourceStarts(paragraphs).at(index);
    const QString text = TextRules::trim(paragraphs.at(index));
    const qint64 local = std::clamp<qint64>(annotation.anchor.selectionStart, 0, text.size());
    if (quote.isEmpty()) return start + local;
    qsizetype found = text.indexOf(quote, local);
    if (found < 0) found = text.indexOf(quote);
    if (found < 0) return start + local;
    return start + found;
}

// ---------------------------------------------------------------- drawer

void ReaderPage::_openDrawer(int tab) {
    if (!_book) return;
    _drawerTab = tab;
    _drawer->setInputs(_buildReaderDrawer());
    _drawer->open();
}

void ReaderPage::_refreshDrawer() {
    if (_drawer && _drawer->isOpen() && _book) _drawer->setInputs(_buildReaderDrawer());
}

QList<ReaderSearchChapter> ReaderPage::_searchChapters() {
    QList<ReaderSearchChapter> chapters;
    if (!_book) return chapters;
    chapters.reserve(_book->chapters.size());
    for (const ReaderChapterSnapshot &chapter : _book->chapters) {
        // A chapter not read yet has no text to search until its text arrives.
        chapters << ReaderSearchChapter{chapter.id, _chapterSourceTextForNavigation(chapter)};
    }
    return chapters;
}

UiTask<> ReaderPage::_loadSearchTexts(QPointer<ReaderPage> self, quint64 generation) {
    if (!self->_book) co_return;
    const auto source = std::dynamic_pointer_cast<StoryReaderContentSource>(self->_inputs.contentSource);
    if (!source) co_return;
    const QString workId = self->_book->workId;
    const ReaderProfile profile = self->_book->profile;
    QList<ReaderChapterSnapshot> missing;
    for (const ReaderChapterSnapshot &chapter : self->_book->chapters) {
        if (!chapter.isContentLoaded && !self->_searchSourceTexts.contains(chapter.id)) missing << chapter;
    }
    self->_searchTextsLoading = true;
    QList<ReaderChapterSnapshot> read;
    for (qsizetype i = 0; i < missing.size(); ++i) {
        ReaderChapterSnapshot chapter = missing.at(i);
        try {
            chapter.content = co_await source->loadChapterContent(chapter.id, workId);
            chapter.isContentLoaded = true;
            read << chapter;
        } catch (...) {
            AppDiagnostics::debugConsole(QStringLiteral("[Reader] chapter text for the search not read: ") +
                                         describeException(std::current_exception()));
        }
        if (self->_loadGeneration != generation) co_return;
    }
    // Normalised off the UI thread.
    QFuture<QHash<QString, QString>> resolving = QtConcurrent::run([read, profile] {
        QHash<QString, QString> resolved;
        for (const ReaderChapterSnapshot &chapter : read) {
            resolved.insert(chapter.id, resolveReaderChapterContent(chapter, profile).sourceText);
        }
        return resolved;
    });
    const QHash<QString, QString> texts = co_await resolving;
    if (self->_loadGeneration != generation) co_return;
    for (auto it = texts.begin(); it != texts.end(); ++it) self->_searchSourceTexts.insert(it.key(), it.value());
    self->_searchTextsLoading = false;
    self->_searchTextsReady = true;
    self->_drawer->textsChanged();
}

ReaderDrawerInputs ReaderPage::_buildReaderDrawer() {
    ReaderDrawerInputs inputs;
    inputs.book = *_book;
    inputs.bookmarks = _bookmarks;
    inputs.annotations = _annotations;
    inputs.currentChapter = _chapterIndex;
    inputs.requestedTab = _drawerTab;
    inputs.colors = _surfaceColors();
    inputs.preferences = _services.preferences;
    inputs.readingStats = _readingStatProvider;
    QPointer<ReaderPage> self(this);
    inputs.searchChapters = [self] { return self ? self->_searchChapters() : QList<ReaderSearchChapter>{}; };
    inputs.onSearchShown = [self] {
        if (!self || self->_searchTextsLoading || self->_searchTextsReady) return;
        detachTask(self, _loadSearchTexts(self, self->_loadGeneration), readerTaskSource);
    };
    const auto chapterIndexOf = [self](const QString &chapterId) -> int {
        if (!self || !self->_book) return -1;
        for (int i = 0; i < self->_book->chapters.size(); ++i) {
            if (self->_book->chapters.at(i).id == chapterId) return i;
        }
        return -1;
    };
    inputs.actions.chapterChosen = [self](int index) {
        if (!self) return;
        self->_drawer->close();
        self->_goToChapter(index);
    };
    inputs.actions.searchResultChosen = [self](const ReaderSearchResult &result) {
        if (!self) return;
        self->_drawer->close();
        self->_goToChapter(result.chapterIndex, result.locator.startOffset, result.locator, true);
    };
    inputs.actions.bookmarkChosen = [self, chapterIndexOf](const ReaderBookmarkSnapshot &bookmark) {
        if (!self) return;
        self->_drawer->close();
        const int index = chapterIndexOf(bookmark.chapterId);
        if (index < 0) return;
        const qint64 offset = bookmark.locator ? bookmark.locator->startOffset : std::llround(bookmark.scrollOffset);
        self->_goToChapter(index, offset);
    };
    inputs.actions.bookmarkRemoved = [self](const ReaderBookmarkSnapshot &bookmark) {
        if (self) detachTask(self, self->_removeBookmark(bookmark), readerTaskSource);
    };
    inputs.actions.annotationChosen = [self, chapterIndexOf](const ReaderAnnotationSnapshot &annotation) {
        if (!self) return;
        self->_drawer->close();
        const int index = chapterIndexOf(annotation.chapterId);
        if (index < 0) return;
        const ReaderChapterSnapshot chapter = self->_book->chapters.at(index);
        const std::optional<qint64> offset = self->_resolveAnnotationNavigationSourceOffset(annotation, chapter);
        const std::optional<ReaderTextLocator> locator = annotation.anchor.locator;
        self->_goToChapter(index, offset, locator, locator.has_value());
    };
    return inputs;
}

// ---------------------------------------------------------------- settings

UiTask<> ReaderPage::_showSettings() {
    QPointer<ReaderPage> self(this);
    // Held in a local: a temporary converted inside the awaited call is destroyed twice.
    const std::function<void()> onChanged = [self] {
        if (self) self->_onSettingsChanged();
    };
    co_await ReaderSettingsSheet::show(this, _styleController, _surfaceColors(), onChanged);
}

void ReaderPage::_onSettingsChanged() {
    if (!_styleController->state().immersive) {
        _chromeVisible = true;
        _applyChrome();
    }
    detachTask(this, _persistReaderStyle(), readerTaskSource);
}

} // namespace inkvale
