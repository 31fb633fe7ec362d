/*
 * Connects the reader's bars, drawer and sheets to the parts that hold the book, position, marks
 * and style. State flows outwards as complete input sets, built by apply() for the bars and by
 * _buildDrawerInputs() for the drawer, and user actions come back through callbacks that check
 * their target still exists. Sheet changes go to the style controller first and are then saved by
 * persistStyle(), which merges bursts of requests using two flags and the last start time.
 * makeDrawer() has to run before openDrawer(), and leave() writes a style still waiting to be
 * saved.
 */
#include "features/reader/presentation/reader_page_chrome.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/editor/data/editor_local_cover_image.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/domain/reader_book_search.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_book_session.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_drawer.h"
#include "features/reader/presentation/reader_marks.h"
#include "features/reader/presentation/reader_navigator.h"
#include "features/reader/presentation/reader_page_inputs.h"
#include "features/reader/presentation/reader_progress_tracker.h"
#include "features/reader/presentation/reader_quick_sheets.h"
#include "features/reader/presentation/reader_remote_actions.h"
#include "features/reader/presentation/reader_settings_sheet.h"
#include "shared/data/image_header_check.h"
#include "shared/domain/text_rules.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Shared by the typeset, brightness and reading controls sheets, which have no header, so the
// title and header spacing are empty too. dragHandle only decides whether the handle is drawn: the
// brightness sheet passes false and still has dragging enabled.
AppSheetConfig quickSheetConfig(const QString &key, bool dragHandle, const ReaderColors &colors) {
    AppSheetConfig config;
    config.title = QString();
    config.maxWidth = 640;
    config.showDragHandle = dragHandle;
    config.showHeader = false;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 0;
    config.contentKey = key;
    config.surfaceColor = colors.surface;
    return config;
}

// Passes the picks through and remembers whether a file was chosen, so a refused file can be
// told apart from a cancelled pick.
class RecordingFilePicker final : public AppFilePicker {
public:
    explicit RecordingFilePicker(std::shared_ptr<AppFilePicker> inner) : _inner(std::move(inner)) {}

    // Describes the latest file pick, as each finished one overwrites it. Directory picks leave it
    // alone. Read it only after the pick has been awaited.
    bool chose = false;

    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { return _record(_inner->pickSingleFile()); }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType type, bool allowMultiple,
                                                         QStringList allowedExtensions) override {
        return _record(_inner->pickFiles(type, allowMultiple, std::move(allowedExtensions)));
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList allowedExtensions) override {
        return _record(_inner->pickFilePath(std::move(allowedExtensions)));
    }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { return _inner->pickDirectoryPath(); }
    bool supportsDirectoryPicker() const override { return _inner->supportsDirectoryPicker(); }

private:
    // The inner task is moved into this coroutine's own frame, but chose is written through this,
    // so the picker must outlive the pick. pickBackgroundImage() ensures that by holding it in a
    // shared pointer.
    QCoro::Task<std::optional<FilePickResult>> _record(QCoro::Task<std::optional<FilePickResult>> pick) {
        std::optional<FilePickResult> result = co_await std::move(pick);
        chose = result && !result->files.isEmpty();
        co_return result;
    }

    std::shared_ptr<AppFilePicker> _inner;
};

// Applied by the page even when the sheet closed during the pick. The arguments live in the
// coroutine, not in a lambda that may be gone by then.
QCoro::Task<std::optional<QString>> quickPickAndApply(QPointer<ReaderPageChrome> chrome,
                                                      std::function<void(std::optional<QString>)> applyPath) {
    const std::optional<QString> path = co_await ReaderPageChrome::pickBackgroundImage(chrome);
    if (!path || path->isEmpty()) co_return std::nullopt;
    // The path is returned even when the chrome is gone, but then it is not applied to the style.
    if (chrome && applyPath) applyPath(path);
    co_return path;
}

} // namespace


// The parts are kept by reference and not owned, so the host, session, navigator, marks, remote
// actions, style and progress tracker must all outlive this object.
ReaderPageChrome::ReaderPageChrome(Parts parts) : _parts(parts) {
    _bars = new ReaderChrome(&_parts.host, _parts.services.clock);
}

ReaderPageChrome::~ReaderPageChrome() = default;

// Separate from the constructor, so the drawer is null until this has run. openDrawer() relies on
// it, while refreshDrawer() tolerates a missing drawer. The connection tells the drawer when
// search texts it asked for through onSearchShown have changed.
void ReaderPageChrome::makeDrawer() {
    _drawer = new ReaderDrawer(&_parts.host);
    connect(&_parts.session, &ReaderBookSession::searchTextsChanged, this, [this] { _drawer->textsChanged(); });
}

// _styleSaveAgain is set while a save waits for its turn or a newer style waits behind a running
// write, so the current style is written at once. Clearing the flag keeps a second call from
// writing again and ends the loop of a write still running. Any brightness set from the brightness
// sheet is undone last.
void ReaderPageChrome::leave() {
    if (_styleSaveAgain && _parts.session.inputs().stateRepository) {
        detachTask(_parts.session.inputs().stateRepository->saveStyle(_parts.style.state()), QStringLiteral("Reader"));
    }
    _styleSaveAgain = false;
    _brightnessService.restoreBrightness();
}

ReaderColors ReaderPageChrome::colors() const { return ReaderColors::fromPreset(_parts.style.state().themePreset); }

// One preset gives two palettes: the bars use colors(), while the drawer and the sheets use this
// one.
ReaderColors ReaderPageChrome::surfaceColors() const {
    return ReaderColors::fromReaderTheme(_parts.style.state().themePreset);
}

void ReaderPageChrome::toggle() {
    _visible = !_visible;
    apply();
}

// Builds the whole input set anew each time. An action that is not available stays an empty
// function, so call this again after a change to the book, chapter, bookmarks or visibility, or
// the bars keep showing the old state.
void ReaderPageChrome::apply() {
    const ReaderBookSession &session = _parts.session;
    const std::optional<ReaderBookSnapshot> &current = session.book();
    ReaderChromeInputs inputs;
    // _visible records what the user wants and survives a load. The bars appear only when the book
    // is loaded as well, so a toggle during loading takes effect at the next apply() after it.
    inputs.visible = _visible && session.isLoaded();
    inputs.topInset = _stableTopInset;
    inputs.colors = colors();
    QPointer<ReaderPageChrome> self(this);
    // The bars can hold these callbacks longer than the targets live, so each captures a guarded
    // pointer and tests it when pressed.
    QPointer<ReaderRemoteActions> remote(&_parts.remote);
    if (current) {
        inputs.bookTitle = current->title;
        inputs.collected = current->isCollected;
        inputs.authorFollowed = current->isAuthorFollowed;
        if (!current->chapters.isEmpty()) {
            inputs.chapterTitle = ReaderBookSession::displayChapterTitle(
                current->chapters.at(session.clampedIndex(_parts.navigator.chapterIndex())));
        }
        // A copy for the callbacks to capture. A reference into the session could dangle or change
        // under them once another book is loaded.
        const ReaderBookSnapshot book = *current;
        const bool hasAuthor = !TextRules::isBlank(book.authorId.value_or(QString()));
        if (hasAuthor) {
            inputs.openAuthor = [remote, book] {
                if (remote) remote->openAuthorProfile(book);
            };
        }
        // A store book: without an author the favourite is shown but can do nothing.
        if (book.accessMode == ReaderAccessMode::remoteStore && !TextRules::isBlank(book.storeItemId.value_or(QString()))) {
            inputs.toggleFavorite = [remote, book] {
                if (remote) detachTask(remote, remote->toggleFavorite(book), QStringLiteral("Reader"));
            };
            // Following needs both a store book and an author, so a store book with a blank author
            // id gets a favourite action but no follow action.
            if (hasAuthor) {
                inputs.toggleFollow = [remote, book] {
                    if (remote) detachTask(remote, remote->toggleAuthorFollow(book), QStringLiteral("Reader"));
                };
            }
            if (!TextRules::isBlank(book.communityId.value_or(QString()))) {
                inputs.openCommunity = [remote, book] {
                    if (remote) remote->openCommunity(book);
                };
            }
        }
    }
    inputs.bookmarked = _parts.marks.currentChapterBookmarked();
    if (session.hasChapters()) {
        QPointer<ReaderMarks> marks(&_parts.marks);
        inputs.toggleBookmark = [marks] {
            if (marks) detachTask(marks, marks->toggleBookmark(), QStringLiteral("Reader"));
        };
        inputs.openContents = [self] {
            if (self) self->openDrawer(0);
        };
        inputs.commentsEnabled = _parts.remote.commentPanelAvailable();
        // In authoring mode the comments button opens drawer tab 2, whether or not the remote
        // panel is available. For other books it gets an action only when the panel is. This reads
        // the book unchecked, relying on hasChapters() being false without one.
        if (current->accessMode == ReaderAccessMode::authoring) {
            inputs.openComments = [self] {
                if (self) self->openDrawer(2);
            };
        } else if (inputs.commentsEnabled) {
            inputs.openComments = [self] {
                // The chapter is looked up when the button is pressed, not when the bars were
                // built, so the comments belong to the chapter being read by then. The check is
                // repeated because the book may have changed since.
                if (!self || !self->_parts.session.hasChapters()) return;
                const ReaderBookSession &session = self->_parts.session;
                const QString chapterId = session.book()->chapters.at(session.clampedIndex(self->_parts.navigator.chapterIndex())).id;
                detachTask(&self->_parts.remote, self->_parts.remote.showComments(chapterId), QStringLiteral("Reader"));
            };
        }
    }
    if (session.isLoaded()) {
        inputs.openSettings = [self] {
            if (self) detachTask(self, self->showSettings(), QStringLiteral("Reader"));
        };
        inputs.openTypeset = [self] {
            if (self) detachTask(self, self->showTypesetSheet(), QStringLiteral("Reader"));
        };
        inputs.openBrightness = [self] {
            if (self) detachTask(self, self->showBrightnessSheet(), QStringLiteral("Reader"));
        };
    }
    if (session.isLoaded() && session.hasChapters()) {
        inputs.openReadingControls = [self] {
            if (self) detachTask(self, self->showReadingControls(), QStringLiteral("Reader"));
        };
    }
    inputs.back = [self] {
        if (!self) return;
        // The lambda captures nothing and takes the pointer as a parameter, which is copied into
        // the coroutine's frame. A captured pointer would be lost with the temporary lambda at the
        // first suspension.
        detachTask([](QPointer<ReaderPageChrome> self) -> QCoro::Task<> {
            UiTask<bool> exiting = self->_parts.progress.handleExitRequest();
            const bool leave = co_await std::move(exiting);
            // The page may have gone while the exit request was awaited, so the pointer is tested
            // again before the host is used to find the router.
            if (!leave || !self) co_return;
            if (AppRouter *router = AppRouter::of(&self->_parts.host); router && router->canPop()) router->pop();
        }(self), QStringLiteral("Reader"));
    };
    _bars->setInputs(std::move(inputs));
}

// ---------------------------------------------------------------- drawer

void ReaderPageChrome::openDrawer(int tab) {
    if (!_parts.session.book()) return;
    // Remembered because refreshDrawer() builds its inputs from the same field and has no tab of
    // its own to pass.
    _drawerTab = tab;
    _drawer->setInputs(_buildDrawerInputs());
    _drawer->open();
}

// A closed drawer is skipped, since openDrawer() builds fresh inputs before showing it.
void ReaderPageChrome::refreshDrawer() {
    if (_drawer && _drawer->isOpen() && _parts.session.book()) _drawer->setInputs(_buildDrawerInputs());
}

// Reads the book without a check, so callers make sure there is one first. Lists and statistics
// are taken as they stand now, while the chapters to search are fetched through a callback each
// time the drawer asks.
ReaderDrawerInputs ReaderPageChrome::_buildDrawerInputs() {
    ReaderBookSession &session = _parts.session;
    ReaderDrawerInputs inputs;
    inputs.book = *session.book();
    inputs.bookmarks = _parts.marks.bookmarks();
    inputs.annotations = _parts.marks.annotations();
    inputs.currentChapter = _parts.navigator.chapterIndex();
    inputs.requestedTab = _drawerTab;
    inputs.colors = surfaceColors();
    inputs.preferences = _parts.services.preferences;
    inputs.readingStats = _parts.progress.readingStats();
    QPointer<ReaderPageChrome> self(this);
    inputs.searchChapters = [self] {
        return self ? self->_parts.session.searchChapters() : QList<ReaderSearchChapter>{};
    };
    // Search texts are requested only when the search is shown, so opening the drawer for its
    // contents does not load them.
    inputs.onSearchShown = [self] {
        if (self) self->_parts.session.loadSearchTexts();
    };
    inputs.actions.chapterChosen = [self](int index) {
        if (!self) return;
        self->_drawer->close();
        self->_parts.navigator.goToChapter(index);
    };
    inputs.actions.searchResultChosen = [self](const ReaderSearchResult &result) {
        if (!self) return;
        self->_drawer->close();
        self->_parts.navigator.goToChapter(result.chapterIndex, result.locator.startOffset, result.locator, true);
    };
    inputs.actions.bookmarkChosen = [self](const ReaderBookmarkSnapshot &bookmark) {
        if (!self) return;
        self->_drawer->close();
        // The bookmark's chapter may no longer be in the book. The drawer has closed by then, but
        // the reader stays where it is.
        const int index = self->_parts.session.chapterIndexOf(bookmark.chapterId);
        if (index < 0) return;
        // A bookmark without a locator falls back on its stored scroll offset, rounded to a whole
        // number: 120.6 becomes 121. With a locator that starts at 85, the target is 85 and the
        // scroll offset is ignored.
        const qint64 offset = bookmark.locator ? bookmark.locator->startOffset : std::llround(bookmark.scrollOffset);
        self->_parts.navigator.goToChapter(index, offset);
    };
    inputs.actions.bookmarkRemoved = [self](const ReaderBookmarkSnapshot &bookmark) {
        if (self) detachTask(&self->_parts.marks, self->_parts.marks.removeBookmark(bookmark), QStringLiteral("Reader"));
    };
    inputs.actions.annotationChosen = [self](const ReaderAnnotationSnapshot &annotation) {
        if (!self) return;
        self->_drawer->close();
        const int index = self->_parts.session.chapterIndexOf(annotation.chapterId);
        if (index < 0) return;
        const ReaderChapterSnapshot chapter = self->_parts.session.book()->chapters.at(index);
        const std::optional<qint64> offset = self->_parts.marks.resolveAnnotationNavigationSourceOffset(annotation, chapter);
        const std::optional<ReaderTextLocator> locator = annotation.anchor.locator;
        // The last argument follows the locator: an annotation with one is highlighted and the
        // highlight is kept, while one without moves to its offset with no highlight.
        self->_parts.navigator.goToChapter(index, offset, locator, locator.has_value());
    };
    return inputs;
}

// ---------------------------------------------------------------- sheets and the style

UiTask<> ReaderPageChrome::showSettings() {
    QPointer<ReaderPageChrome> self(this);
    // Held in a local: a temporary converted inside the awaited call is destroyed twice.
    const std::function<void()> onChanged = [self] {
        if (self) self->_onSettingsChanged();
    };
    co_await ReaderSettingsSheet::show(&_parts.host, &_parts.style, surfaceColors(), onChanged);
}

void ReaderPageChrome::_onSettingsChanged() {
    // Leaving immersive mode brings the bars back at once. With it on, their current visibility is
    // left alone, so changing another setting does not hide them.
    if (!_parts.style.state().immersive) {
        _visible = true;
        apply();
    }
    detachTask(this, persistStyle(), QStringLiteral("Reader"));
}

UiTask<> ReaderPageChrome::persistStyle() {
    // A slider drag asks for a save per position. One write runs at a time, the newest style
    // follows it, and while a drag goes on the row is written at most every 100 ms, so the
    // drag never holds the database away from a chapter save. The last style is always written.
    if (_styleSaveRunning) {
        // The running call picks up this request after its write. The caller's task therefore ends
        // before its style is stored, and completion is no proof of a save.
        _styleSaveAgain = true;
        co_return;
    }
    _styleSaveRunning = true;
    const std::shared_ptr<ReaderLocalStateRepository> state = _parts.session.inputs().stateRepository;
    const std::shared_ptr<AppClock> clock = _parts.services.clock;
    while (true) {
        if (_lastStyleSaveStartMs) {
            // Spacing is counted from the start of the last write. With 100 ms, a start at 1000
            // and a clock at 1040, the wait is 100 - 40 = 60 ms; at 1130 the result is -30 and the
            // write starts at once.
            const qint64 waitMs = styleSaveSpacingMs - (clock->monotonicMs() - *_lastStyleSaveStartMs);
            if (waitMs > 0) {
                // Set before sleeping so that leave() knows a style is still unsaved and writes
                // it.
                _styleSaveAgain = true;
                co_await AppClock::sleep(clock, waitMs);
                // Gone meanwhile: the page's leaving wrote the newest style.
            }
        }
        // Cleared before the style is read. A request that arrives during the write sets it again
        // and causes another round; clearing it after the write would lose that request.
        _styleSaveAgain = false;
        _lastStyleSaveStartMs = clock->monotonicMs();
        const ReaderStyleState style = _parts.style.state();
        try {
            co_await state->saveStyle(style);
        } catch (...) {
            // Without this reset a single failed write would make later calls return early, and no
            // style would be saved again. The error still goes to the caller.
            _styleSaveRunning = false;
            throw;
        }
        // Several requests during one write lead to just one more: after three slider steps the
        // flag is simply true, and the next round stores the style as it is then.
        if (!_styleSaveAgain) break;
    }
    _styleSaveRunning = false;
}

void ReaderPageChrome::_onQuickStyleChanged() { detachTask(this, persistStyle(), QStringLiteral("ReaderQuickSheets")); }

UiTask<> ReaderPageChrome::showTypesetSheet() {
    QPointer<ReaderPageChrome> self(this);
    QPointer<ReaderStyleController> controller = &_parts.style;
    const std::shared_ptr<CoverFontService> fonts = _parts.services.fonts;
    // Changes the controller first and saves afterwards, so persistStyle() reads the new style.
    // The sheet's callbacks are built on this one function and do nothing once the chrome is gone.
    const auto apply = [self](const std::function<void(ReaderStyleController &)> &change) {
        if (!self) return;
        change(self->_parts.style);
        self->_onQuickStyleChanged();
    };
    const ReaderTypesetSheet::Callbacks callbacks = ReaderTypesetSheet::Callbacks::forController(apply);
    const AppSheet::Builder builder = [controller, fonts, callbacks](AppSheetFrame &) -> QWidget * {
        // The builder has to return a widget, so an empty one stands in when the controller is
        // gone.
        if (!controller) return new QWidget;
        const ReaderStyleState style = controller->state();
        auto *sheet = new ReaderTypesetSheet(_readerQuickTypesetLook(ReaderColors::fromReaderTheme(style.themePreset)),
                                             style, callbacks, fonts);
        // The sheet shows what the controller holds, not what was tapped: a change travels through
        // the callback to the controller and returns here. With the sheet as context, the
        // connection ends when it is deleted.
        QObject::connect(controller, &ReaderStyleController::changed, sheet,
                         [sheet, controller] { sheet->setStyle(controller->state()); });
        return sheet;
    };
    co_await AppSheet::show(&_parts.host, quickSheetConfig(QStringLiteral("reader-quick-typeset"), true, surfaceColors()),
                            builder);
}

UiTask<> ReaderPageChrome::showBrightnessSheet() {
    QPointer<ReaderPageChrome> self(this);
    QPointer<ReaderStyleController> controller = &_parts.style;
    const auto apply = [self](const std::function<void(ReaderStyleController &)> &change) {
        if (!self) return;
        change(self->_parts.style);
        self->_onQuickStyleChanged();
    };
    ReaderBrightnessSheet::Callbacks callbacks = ReaderBrightnessSheet::Callbacks::forController(apply);
    // Wraps the original callback, captured by value before it is replaced, so the value reaches
    // both the style and the device's screen. The device's part is undone in leave().
    callbacks.brightness = [self, setBrightness = callbacks.brightness](double value) {
        setBrightness(value);
        if (self) self->_brightnessService.setBrightness(value);
    };
    const std::function<void(std::optional<QString>)> applyPath = callbacks.backgroundImagePath;
    // A plain function that passes its captures on as arguments, so the pick keeps its own copies
    // even if the sheet and this callback are destroyed meanwhile.
    callbacks.pickCustomImage = [self, applyPath] { return quickPickAndApply(self, applyPath); };
    const AppSheet::Builder builder = [controller, callbacks](AppSheetFrame &frame) -> QWidget * {
        if (!controller) return new QWidget;
        auto *sheet = new ReaderBrightnessSheet(_readerQuickBrightnessLook(), controller->state(), callbacks);
        const QPointer<AppSheetFrame> owner(&frame);
        // A theme chosen here recolours the panel around the sheet with the sheet itself.
        QObject::connect(controller, &ReaderStyleController::changed, sheet, [sheet, controller, owner] {
            sheet->setStyle(controller->state());
            if (owner) owner->setSurfaceColor(sheet->sheetColors().surface);
        });
        return sheet;
    };
    AppSheetConfig config = quickSheetConfig(QStringLiteral("reader-brightness"), false, surfaceColors());
    co_await AppSheet::show(&_parts.host, config, builder);
}

UiTask<std::optional<QString>> ReaderPageChrome::pickBackgroundImage(QPointer<ReaderPageChrome> self) {
    if (!self->_parts.services.filePicker) co_return std::nullopt;
    const auto picker = std::make_shared<RecordingFilePicker>(self->_parts.services.filePicker);
    const std::shared_ptr<AppClock> clock = self->_parts.services.clock;
    std::optional<QString> path;
    try {
        const std::optional<CoverPickedImage> picked = co_await pickCoverImage(picker);
        // No picture and no chosen file means the user cancelled, which ends quietly. No picture
        // with a chosen file means it was refused, so path stays empty and the message below
        // appears.
        if (!picked && !picker->chose) co_return std::nullopt;
        // Empty, unreadable or too large files, and pictures declaring more pixels than can be
        // decoded, are refused before anything is stored.
        if (picked && checkImageHeader(picked->bytes)) {
            path = co_await EditorLocalCoverImages::storedFor(self, saveEditorLocalCoverImagePlatform(picked->bytes, clock));
        }
    } catch (...) {
        // The error is logged and ends here. Clearing the path sends a failed store the same way
        // as a refused file, to one message and an empty result.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("ReaderQuickSheets"));
        path.reset();
    }
    if (path && !TextRules::isBlank(*path)) co_return path;
    if (self->_parts.host.isVisible()) AppSnackBar::show(&self->_parts.host, ReaderCopy::backgroundSaveFailed());
    co_return std::nullopt;
}

// Progress, page count and chapter are read once, when the sheet opens. The values it starts with
// are a snapshot, while its actions work on the live navigator.
UiTask<> ReaderPageChrome::showReadingControls() {
    if (!_parts.session.hasChapters()) co_return;
    QPointer<ReaderNavigator> self(&_parts.navigator);
    const int chapterCount = int(_parts.session.book()->chapters.size());
    // std::clamp needs an upper bound no lower than the first, which the chapter check above
    // provides. With 5 chapters the result lies between 0 and 4.
    const int chapterIndex = std::clamp(_parts.navigator.chapterIndex(), 0, chapterCount - 1);
    const double progress = _parts.navigator.currentChapterProgress();
    const ReaderProgressMode mode = _parts.style.state().progressMode;
    const int pageCount = _parts.navigator.pageCount();
    const ReaderColors colors = surfaceColors();
    const AppSheet::Builder builder = [self, colors, progress, mode, pageCount, chapterIndex,
                                       chapterCount](AppSheetFrame &frame) -> QWidget * {
        QPointer<AppSheetFrame> guardedFrame(&frame);
        // The sheet is closed before the chapter changes, since its progress and page count
        // describe the chapter being left. The frame and the navigator are guarded separately, as
        // either may go first.
        const auto closeThen = [self, guardedFrame](std::function<void(ReaderNavigator &)> step) {
            return [self, guardedFrame, step] {
                if (guardedFrame) guardedFrame->reject();
                if (self) step(*self);
            };
        };
        std::function<void()> previous;
        // An empty function marks the end of the book: with 5 chapters, index 0 has no previous
        // action and index 4 has no next one.
        if (chapterIndex > 0) previous = closeThen([](ReaderNavigator &navigator) { navigator.goToPreviousChapterFromBoundary(); });
        std::function<void()> next;
        if (chapterIndex < chapterCount - 1) {
            next = closeThen([chapterIndex](ReaderNavigator &navigator) { navigator.goToChapter(chapterIndex + 1, 0); });
        }
        // Unlike the chapter steps, a jump leaves the sheet open, so the position can be adjusted
        // repeatedly.
        const auto jump = [self](double fraction) {
            if (self) self->jumpToCurrentChapterProgress(fraction);
        };
        return new ReaderReadingControlsSheet(colors, progress, mode, pageCount, jump, previous, next);
    };
    co_await AppSheet::show(&_parts.host, quickSheetConfig(QStringLiteral("reader-reading-controls"), true, colors), builder);
}

} // namespace inkvale
