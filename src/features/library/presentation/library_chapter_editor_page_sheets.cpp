/*
 * Opens the chapter editor's sheets and dialogs: writing settings, typesetting, brightness with a
 * background image, rename, import and text export. The public methods hand over at once to
 * coroutines that reach the page through a QPointer, because the user may leave the chapter while
 * a sheet is open. Those coroutines check what they need, copy values and service handles out of
 * the page, and await the sheet. Rename and import check the page again afterwards, before they
 * apply the result. Setting changes take another path: the sheet calls back on each one, and a
 * small helper passes it to the settings notifier.
 */
#include "features/library/presentation/library_chapter_editor_page.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/editor/presentation/editor_composition.h"
#include "features/editor/data/editor_local_cover_image.h"
#include "features/editor/presentation/editor_rename_field.h"
#include "features/library/presentation/chapter_text_transfer_dialogs.h"
#include "features/library/presentation/reader_editor_brightness_sheet.h"
#include "features/reader/presentation/reader_editor_sheet_controls.h"
#include "features/library/presentation/reader_editor_typeset_sheet.h"
#include "features/library/presentation/reader_editor_writing_settings_sheet.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/settings/application/app_settings_notifier.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"

#include <QLabel>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Names the origin of the import failures logged further down.
constexpr QLatin1StringView chapterSheetsTaskSource{"LibraryChapterEditorPage"};

// Shared frame for the three settings panels: no header, a height cap given as a fraction, and a
// key that tells the panels apart.
AppSheetConfig chapterSettingsPanelSheet(const QString &key, double heightFraction) {
    AppSheetConfig config;
    config.showHeader = false;
    config.maxHeightFraction = heightFraction;
    config.contentKey = key;
    return config;
}

// Each change looks the notifier up when it is made, as the page may have gone meanwhile.
QCoro::Task<> chapterSettingsStoreAutosaveEnabled(QPointer<LibraryChapterEditorPage> page,
                                                  std::shared_ptr<AppSettingsNotifier> settings, bool value) {
    // Both checks matter. The shared pointer would keep the notifier alive after the page is
    // destroyed, so without the page check a late change would still be stored. The page is not
    // touched after the await. The four helpers below keep the same rule.
    if (page && settings) co_await settings->updateAutosaveEnabled(value);
}
QCoro::Task<> chapterSettingsStoreAutosaveDelay(QPointer<LibraryChapterEditorPage> page,
                                                std::shared_ptr<AppSettingsNotifier> settings, int value) {
    if (page && settings) co_await settings->updateAutosaveDelayMillis(value);
}
QCoro::Task<> chapterSettingsStoreKeySoundEnabled(QPointer<LibraryChapterEditorPage> page,
                                                  std::shared_ptr<AppSettingsNotifier> settings, bool value) {
    if (page && settings) co_await settings->updateEditorKeySoundEnabled(value);
}
QCoro::Task<> chapterSettingsStoreKeySoundStyle(QPointer<LibraryChapterEditorPage> page,
                                                std::shared_ptr<AppSettingsNotifier> settings,
                                                EditorKeySoundStyle value) {
    if (page && settings) co_await settings->updateEditorKeySoundStyle(value);
}
QCoro::Task<> chapterSettingsStoreKeySoundVolume(QPointer<LibraryChapterEditorPage> page,
                                                 std::shared_ptr<AppSettingsNotifier> settings, double value) {
    if (page && settings) co_await settings->updateEditorKeySoundVolume(value);
}

// A missing picker and a pick that yields no image both end as nullopt, so the caller cannot tell
// them apart. Only the bytes of the picked image are passed on.
QCoro::Task<std::optional<QByteArray>> chapterSheetsPickImage(std::shared_ptr<AppFilePicker> picker) {
    if (!picker) co_return std::nullopt;
    const std::optional<CoverPickedImage> picked = co_await pickCoverImage(picker);
    if (!picked) co_return std::nullopt;
    co_return picked->bytes;
}

// Takes the bytes by value so that the coroutine frame owns them while the save is suspended.
QCoro::Task<std::optional<QString>> chapterSheetsStoreImage(QByteArray bytes) {
    co_return co_await saveEditorLocalCoverImagePlatform(bytes);
}

} // namespace

// Deliberately not a coroutine: it only returns the task of one that takes a QPointer. A member
// coroutine would go on holding a raw this across its suspensions, with no way to notice that the
// page was destroyed. The wrappers below do the same.
QCoro::Task<> LibraryChapterEditorPage::showEditorSettingsSheet() {
    return _showEditorSettingsSheet(QPointer<LibraryChapterEditorPage>(this));
}

QCoro::Task<> LibraryChapterEditorPage::showTypesetSheet() {
    return _showTypesetSheet(QPointer<LibraryChapterEditorPage>(this));
}

QCoro::Task<> LibraryChapterEditorPage::showBrightnessSheet() {
    return _showBrightnessSheet(QPointer<LibraryChapterEditorPage>(this));
}

QCoro::Task<> LibraryChapterEditorPage::renameChapter() {
    return _showRenameDialog(QPointer<LibraryChapterEditorPage>(this));
}

QCoro::Task<> LibraryChapterEditorPage::importContent() {
    return _showImportContentDialog(QPointer<LibraryChapterEditorPage>(this));
}

// The flag chooses the exported format and the dialog title together: true for Markdown, false for
// plain text.
QCoro::Task<> LibraryChapterEditorPage::exportMarkdown() {
    return _showTextExportDialog(QPointer<LibraryChapterEditorPage>(this), true);
}

QCoro::Task<> LibraryChapterEditorPage::exportPlainText() {
    return _showTextExportDialog(QPointer<LibraryChapterEditorPage>(this), false);
}

// ---- Settings sheets

QCoro::Task<> LibraryChapterEditorPage::_showEditorSettingsSheet(QPointer<LibraryChapterEditorPage> page) {
    if (!page || !page->_styleController) co_return;
    // Read once: the sheet keeps its own copies while it is open.
    const AppSettingsState settings = page->_settings ? page->_settings->value() : AppSettingsState();
    // May be null. The sheet then still opens, showing the values of a default AppSettingsState,
    // and the store helpers ignore its changes. Only a missing style controller keeps the sheet
    // closed.
    const std::shared_ptr<AppSettingsNotifier> notifier = page->_settings;
    ReaderEditorWritingSettingsInputs inputs;
    inputs.autosaveEnabled = settings.autosaveEnabled;
    inputs.autosaveDelayMillis = settings.autosaveDelayMillis;
    inputs.keySoundEnabled = settings.editorKeySoundEnabled;
    inputs.keySoundStyle = settings.editorKeySoundStyle;
    inputs.keySoundVolume = settings.editorKeySoundVolume;
    inputs.keySoundsOffered = page->_arguments.isDesktop;
    inputs.soundEngine = page->_typingSoundEngine;
    // The callbacks are plain lambdas that start a free coroutine taking its arguments by value,
    // so a save under way does not depend on the callback still existing. If the lambda were
    // itself a coroutine, it would read its captures from the closure after resuming, which fails
    // once the sheet has dropped it.
    inputs.onAutosaveEnabledChanged = [page, notifier](bool value) {
        return chapterSettingsStoreAutosaveEnabled(page, notifier, value);
    };
    inputs.onAutosaveDelayChanged = [page, notifier](int value) {
        return chapterSettingsStoreAutosaveDelay(page, notifier, value);
    };
    inputs.onKeySoundEnabledChanged = [page, notifier](bool value) {
        return chapterSettingsStoreKeySoundEnabled(page, notifier, value);
    };
    inputs.onKeySoundStyleChanged = [page, notifier](EditorKeySoundStyle value) {
        return chapterSettingsStoreKeySoundStyle(page, notifier, value);
    };
    inputs.onKeySoundVolumeChanged = [page, notifier](double value) {
        return chapterSettingsStoreKeySoundVolume(page, notifier, value);
    };
    // Held weakly: the builder and the sheet do not keep the controller alive, and the pointer
    // turns null if it is destroyed.
    QPointer<ReaderStyleController> controller = page->_styleController;
    // Taken once as the sheet opens; the builder works on this copy instead of asking the page
    // again.
    const ReaderEditorPalette palette = page->editorPalette();
    const AppSheet::Builder builder = [controller, inputs, palette](AppSheetFrame &frame) -> QWidget * {
        return new ReaderEditorWritingSettingsSheet(controller, inputs, palette, &frame);
    };
    const AppSheetConfig config = chapterSettingsPanelSheet(QStringLiteral("reader-editor-writing-settings-sheet"), 0.64);
    // The page is still valid here, since nothing has been awaited since the check at the top. It
    // is not used after the await, so it may be destroyed while the sheet is open.
    co_await AppSheet::show(page.data(), config, builder);
}

QCoro::Task<> LibraryChapterEditorPage::_showTypesetSheet(QPointer<LibraryChapterEditorPage> page) {
    if (!page || !page->_styleController) co_return;
    QPointer<ReaderStyleController> controller = page->_styleController;
    const ReaderEditorPalette palette = page->editorPalette();
    const AppSheet::Builder builder = [controller, palette](AppSheetFrame &frame) -> QWidget * {
        return readerEditorTypesetSheet(controller, palette, nullptr, &frame);
    };
    const AppSheetConfig config = chapterSettingsPanelSheet(QStringLiteral("reader-editor-typeset-sheet"), 0.64);
    co_await AppSheet::show(page.data(), config, builder);
}

QCoro::Task<> LibraryChapterEditorPage::_showBrightnessSheet(QPointer<LibraryChapterEditorPage> page) {
    if (!page || !page->_styleController) co_return;
    QPointer<ReaderStyleController> controller = page->_styleController;
    const ReaderEditorPalette palette = page->editorPalette();
    // May be null; picking an image then simply yields nothing. The lambda below shares ownership,
    // so the picker lasts as long as the sheet can ask for it.
    const std::shared_ptr<AppFilePicker> picker = page->_arguments.filePicker;
    ReaderEditorBackgroundImageSource images;
    images.pick = [picker] { return chapterSheetsPickImage(picker); };
    images.store = [](QByteArray bytes) { return chapterSheetsStoreImage(std::move(bytes)); };
    const AppSheet::Builder builder = [controller, palette, images](AppSheetFrame &frame) -> QWidget * {
        return readerEditorBrightnessSheet(controller, palette, images, &frame);
    };
    const AppSheetConfig config = chapterSettingsPanelSheet(QStringLiteral("reader-editor-brightness-sheet"), 0.64);
    co_await AppSheet::show(page.data(), config, builder);
}

// ---- Rename

QCoro::Task<> LibraryChapterEditorPage::_showRenameDialog(QPointer<LibraryChapterEditorPage> page) {
    // A read-only chapter cannot be renamed, so the dialog does not open at all.
    if (!page || !page->_content || !page->_setup || page->_setup->readOnly()) co_return;
    // The title the editor holds, which may be newer than the stored one.
    const ChapterEditorContent *content = page->_content;
    // A local title wins by being present, even when it is empty: a local "" over a stored "Dawn"
    // shows an empty field. With neither a local title nor a chapter the field starts empty too.
    // The raw content pointer is read only before the await, as it may dangle afterwards.
    const QString title = content->localTitle() ? *content->localTitle()
                          : content->chapter()  ? content->chapter()->title
                                                : QString();
    const QString heading = appText(QString(MessageKeys::editorRenameAction));
    const QString saveText = appText(QString(MessageKeys::save));
    AppSheetConfig config;
    config.title = heading;
    config.maxWidth = 640;
    config.contentKey = QStringLiteral("editor-rename-sheet");
    config.headerSpacing = 12;
    const AppSheet::Builder builder = [title, heading, saveText](AppSheetFrame &frame) -> QWidget * {
        // The submit callback is stored in the field, so it watches the frame weakly and does
        // nothing once the frame is gone.
        const QPointer<AppSheetFrame> owner(&frame);
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("editor-rename-sheet"));
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(20, 0, 20, 20);
        column->setSpacing(12);
        auto *label = new QLabel(heading, body);
        label->setStyleSheet(QStringLiteral("font-weight: 600;"));
        column->addWidget(label);
        auto *field = new EditorRenameField(title, QStringLiteral("Untitled"), saveText,
                                            [owner](const QString &text) {
                                                // Closes the sheet with the text as its result,
                                                // which the await below receives wrapped in a
                                                // QVariant.
                                                if (owner) owner->pop(text);
                                            },
                                            EditorRenameField::defaultMaxLength, body);
        field->setObjectName(QStringLiteral("editor-rename-field"));
        column->addWidget(field);
        return body;
    };
    const std::optional<QVariant> submitted = co_await AppSheet::show(page.data(), config, builder);
    // Stops if the page went away, if the sheet closed without a result, or if the result is not a
    // string. An empty string passes and goes on to the rename.
    if (!page || !submitted || submitted->typeId() != QMetaType::QString) co_return;
    // Saves pending edits first and reports a failure in a snack bar; the title stays.
    const QString newTitle = submitted->toString();
    co_await page->renameDesktopChapterTitle(newTitle);
}

// ---- Import and export

QCoro::Task<> LibraryChapterEditorPage::_showImportContentDialog(QPointer<LibraryChapterEditorPage> page) {
    if (!page || !page->_content || !page->_setup || page->_setup->readOnly()) co_return;
    const std::shared_ptr<AppClipboardService> clipboard = page->_arguments.clipboardService;
    QWidget *context = page;
    const std::optional<EditorImportRequest> request = co_await showImportContentDialog(context, clipboard);
    if (!page || !request) co_return;
    // Fetched from the page again, not carried over from before the dialog, as the content may
    // have been replaced or destroyed while it was open.
    QPointer<ChapterEditorContent> content = page->_content;
    if (!content) co_return;
    // An input method still composing would commit into the replaced text.
    if (EditorState *state = content->editorState()) settleEditorComposition(*state);
    // Keeps the exception beyond the handlers, so that one place below decides whether to report
    // it or pass it on.
    std::exception_ptr failure;
    bool notKept = false;
    try {
        co_await content->importText(request->text);
    } catch (const AppException &error) {
        failure = std::current_exception();
        // This code alone marks an import that was not kept; other exceptions stay plain failures.
        notKept = error.code() == QLatin1String("chapter_snapshot_failed");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // A "chapter_snapshot_failed" error with the page still open is logged and shown in a snack
    // bar. The same error after the page has gone, or a different one, is rethrown to whoever
    // awaits the task.
    if (!notKept || !page) std::rethrow_exception(failure);
    AppDiagnostics::logError(failure, std::nullopt, chapterSheetsTaskSource);
    page->_showSnack(appText(QString(MessageKeys::editorImportNotKept)));
}

QCoro::Task<> LibraryChapterEditorPage::_showTextExportDialog(QPointer<LibraryChapterEditorPage> page, bool markdown) {
    // Unlike rename and import, export has no read-only check, since it changes nothing; it does
    // need a loaded editor state.
    if (!page || !page->_content || !page->_content->editorState()) co_return;
    // The text is produced before the popover opens, so it is a snapshot of the content at that
    // moment.
    const QString text = markdown ? page->_content->exportMarkdown() : page->_content->exportPlainText();
    const QString title = appText(QString(markdown ? MessageKeys::markdownExportTitle : MessageKeys::exportTextTitle));
    const std::shared_ptr<AppClipboardService> clipboard = page->_arguments.clipboardService;
    QWidget *context = page;
    co_await showTextExportPopover(context, title, text, clipboard);
}

} // namespace inkvale
