// The reader page's side of the bottom bar's sheets: each change goes to the style controller
// (the page redraws on its change) and the style is stored after every single change.

#include "features/reader/presentation/reader_page.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/editor/data/editor_local_cover_image.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_quick_sheets.h"
#include "shared/data/image_header_check.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

const QString quickPageSource = QStringLiteral("ReaderQuickSheets");

// Common frame of the bottom bar's sheets: no title or header, at most 640 wide, closed by
// dragging or dismissing. The content key differs per sheet, and the surface colour is the
// caller's, so the panel matches the reading theme when it opens.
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

    // Describes the latest finished file pick and is overwritten by the next, so read it only
    // after waiting for the pick.
    bool chose = false;

    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { return _record(_inner->pickSingleFile()); }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType type, bool allowMultiple,
                                                         QStringList allowedExtensions) override {
        return _record(_inner->pickFiles(type, allowMultiple, std::move(allowedExtensions)));
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList allowedExtensions) override {
        return _record(_inner->pickFilePath(std::move(allowedExtensions)));
    }
    // Folder picks pass through unrecorded and leave chose as it was.
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { return _inner->pickDirectoryPath(); }
    bool supportsDirectoryPicker() const override { return _inner->supportsDirectoryPicker(); }

private:
    // The task is taken by value so that it lives in this coroutine's frame while it is awaited. A
    // result with an empty file list counts as nothing chosen, and a pick that throws leaves chose
    // unchanged.
    QCoro::Task<std::optional<FilePickResult>> _record(QCoro::Task<std::optional<FilePickResult>> pick) {
        std::optional<FilePickResult> result = co_await std::move(pick);
        chose = result && !result->files.isEmpty();
        co_return result;
    }

    std::shared_ptr<AppFilePicker> _inner;
};

// Applied by the page even when the sheet closed during the pick. The arguments live in the
// coroutine, not in a lambda that may be gone by then.
QCoro::Task<std::optional<QString>> quickPickAndApply(QPointer<ReaderPage> page,
                                                      std::function<void(std::optional<QString>)> applyPath) {
    // The page must be alive at this call, because its file picker is read at once; it may be gone
    // when the pick ends, hence the test before applyPath. The path is returned even then.
    const std::optional<QString> path = co_await ReaderPage::_pickReaderBackgroundImage(page);
    if (!path || path->isEmpty()) co_return std::nullopt;
    if (page && applyPath) applyPath(path);
    co_return path;
}

} // namespace

// The first page gives 0 and the last gives 1: index 3 of 13 pages is 3 / 12 = 0.25. Zero or one
// page gives 0, which also avoids dividing by zero, and the clamp holds an index outside the
// current page count.
double ReaderPage::_currentChapterProgress() const {
    if (_pageCount <= 1) return 0;
    return std::clamp(double(_pageIndex) / double(_pageCount - 1), 0.0, 1.0);
}

// Starts the write and returns without waiting for it, so the control that made the change is not
// held up.
void ReaderPage::_onQuickStyleChanged() { detachTask(this, _persistReaderStyle(), quickPageSource); }

// The sheet's callbacks change the style controller, and its changed signal brings the new state
// back to the sheet, so the sheet also follows changes made elsewhere while it is open.
UiTask<> ReaderPage::_showTypesetSheet() {
    QPointer<ReaderPage> self(this);
    QPointer<ReaderStyleController> controller = _styleController;
    const std::shared_ptr<CoverFontService> fonts = _services.fonts;
    // The change must come before the store call, or the style written would be the one from
    // before it. With the page gone neither happens.
    const auto apply = [self](const std::function<void(ReaderStyleController &)> &change) {
        if (!self) return;
        change(*self->_styleController);
        self->_onQuickStyleChanged();
    };
    const ReaderTypesetSheet::Callbacks callbacks = ReaderTypesetSheet::Callbacks::forController(apply);
    const AppSheet::Builder builder = [controller, fonts, callbacks](AppSheetFrame &) -> QWidget * {
        // The builder must return a widget, so a destroyed controller gives an empty one.
        if (!controller) return new QWidget;
        const ReaderStyleState style = controller->state();
        auto *sheet = new ReaderTypesetSheet(_readerQuickTypesetLook(ReaderColors::fromReaderTheme(style.themePreset)),
                                             style, callbacks, fonts);
        // The sheet is the connection's context object, so Qt drops the connection when the sheet
        // is destroyed and the raw pointer in the lambda is not used after that.
        QObject::connect(controller, &ReaderStyleController::changed, sheet,
                         [sheet, controller] { sheet->setStyle(controller->state()); });
        return sheet;
    };
    co_await AppSheet::show(this, quickSheetConfig(QStringLiteral("reader-quick-typeset"), true, _surfaceColors()),
                            builder);
}

// Works like the typeset sheet, with two callbacks replaced: brightness also reaches the screen,
// and a custom picture goes through the file pick first.
UiTask<> ReaderPage::_showBrightnessSheet() {
    QPointer<ReaderPage> self(this);
    QPointer<ReaderStyleController> controller = _styleController;
    const auto apply = [self](const std::function<void(ReaderStyleController &)> &change) {
        if (!self) return;
        change(*self->_styleController);
        self->_onQuickStyleChanged();
    };
    ReaderBrightnessSheet::Callbacks callbacks = ReaderBrightnessSheet::Callbacks::forController(apply);
    // The capture copies the original callback before this assignment replaces it; calling
    // callbacks.brightness from inside would make the lambda call itself. The value goes to the
    // style first, then to the brightness service.
    callbacks.brightness = [self, setBrightness = callbacks.brightness](double value) {
        setBrightness(value);
        if (self) self->_brightnessService.setBrightness(value);
    };
    // This callback goes through apply, so a picked picture is set on the controller and stored
    // like any other style change.
    const std::function<void(std::optional<QString>)> applyPath = callbacks.backgroundImagePath;
    callbacks.pickCustomImage = [self, applyPath] { return quickPickAndApply(self, applyPath); };
    const AppSheet::Builder builder = [controller, callbacks](AppSheetFrame &frame) -> QWidget * {
        if (!controller) return new QWidget;
        auto *sheet = new ReaderBrightnessSheet(_readerQuickBrightnessLook(), controller->state(), callbacks);
        const QPointer<AppSheetFrame> owner(&frame);
        // A theme chosen here recolours the panel around the sheet with the sheet itself.
        QObject::connect(controller, &ReaderStyleController::changed, sheet, [sheet, controller, owner] {
            // The order matters: sheetColors() is read after setStyle(), so the frame gets the
            // surface of the new style and not of the previous one.
            sheet->setStyle(controller->state());
            if (owner) owner->setSurfaceColor(sheet->sheetColors().surface);
        });
        return sheet;
    };
    AppSheetConfig config = quickSheetConfig(QStringLiteral("reader-brightness"), false, _surfaceColors());
    co_await AppSheet::show(this, config, builder);
}

// Ends in one of three ways: a stored path, nothing without a word when no picker exists or the
// user cancelled, or nothing with a snack bar when a chosen file was refused or an error occurred.
// self must be alive on entry.
UiTask<std::optional<QString>> ReaderPage::_pickReaderBackgroundImage(QPointer<ReaderPage> self) {
    if (!self->_services.filePicker) co_return std::nullopt;
    // Shared, so chose can still be read here after pickCoverImage() has finished with the picker.
    const auto picker = std::make_shared<RecordingFilePicker>(self->_services.filePicker);
    const std::shared_ptr<AppClock> clock = self->_services.clock;
    std::optional<QString> path;
    try {
        const std::optional<CoverPickedImage> picked = co_await pickCoverImage(picker);
        // A missing picture has two causes: no file chosen means cancelled and ends silently,
        // while a chosen file that gave no picture goes on to the notice below.
        if (!picked && !picker->chose) co_return std::nullopt;
        // Empty, unreadable or too large files, and pictures declaring more pixels than can be
        // decoded, are refused before anything is stored.
        if (picked && checkImageHeader(picked->bytes)) {
            path = co_await EditorLocalCoverImages::storedFor(self, saveEditorLocalCoverImagePlatform(picked->bytes, clock));
        }
    } catch (...) {
        // Errors from the pick and from storing both end here and are then treated as a refused
        // file.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, quickPageSource);
        path.reset();
    }
    if (path && !TextRules::isBlank(*path)) co_return path;
    if (self->isVisible()) AppSnackBar::show(self, ReaderCopy::backgroundSaveFailed());
    co_return std::nullopt;
}

// Opens the position sheet with values read once, at opening; the builder captures them, so the
// sheet is built from that moment's progress, mode and page count.
UiTask<> ReaderPage::_showReadingControls() {
    if (!_book || _book->chapters.isEmpty()) co_return;
    QPointer<ReaderPage> self(this);
    const int chapterCount = int(_book->chapters.size());
    // The list is known not to be empty, so the upper bound is at least 0, as std::clamp requires.
    const int chapterIndex = std::clamp(_chapterIndex, 0, chapterCount - 1);
    const double progress = _currentChapterProgress();
    const ReaderProgressMode mode = _styleController->state().progressMode;
    const int pageCount = _pageCount;
    const ReaderColors colors = _surfaceColors();
    const AppSheet::Builder builder = [self, colors, progress, mode, pageCount, chapterIndex,
                                       chapterCount](AppSheetFrame &frame) -> QWidget * {
        QPointer<AppSheetFrame> guardedFrame(&frame);
        // Makes a button action that closes the sheet first and then runs the step on the page.
        // Frame and page are tested separately, since either may be gone when the button is
        // pressed.
        const auto closeThen = [self, guardedFrame](std::function<void(ReaderPage &)> step) {
            return [self, guardedFrame, step] {
                if (guardedFrame) guardedFrame->reject();
                if (self) step(*self);
            };
        };
        std::function<void()> previous;
        // The callback stays empty when there is no such chapter: at index 0 of 5 only next is
        // set, at index 4 only previous, and a book of one chapter has neither.
        if (chapterIndex > 0) previous = closeThen([](ReaderPage &page) { page._goToPreviousChapterFromBoundary(); });
        std::function<void()> next;
        if (chapterIndex < chapterCount - 1) {
            next = closeThen([chapterIndex](ReaderPage &page) { page._goToChapter(chapterIndex + 1, 0); });
        }
        // Unlike the chapter buttons this leaves the sheet open, so the reader can try several
        // positions in a row.
        const auto jump = [self](double fraction) {
            if (self) self->_jumpToCurrentChapterProgress(fraction);
        };
        return new ReaderReadingControlsSheet(colors, progress, mode, pageCount, jump, previous, next);
    };
    co_await AppSheet::show(this, quickSheetConfig(QStringLiteral("reader-reading-controls"), true, colors), builder);
}

} // namespace inkvale
