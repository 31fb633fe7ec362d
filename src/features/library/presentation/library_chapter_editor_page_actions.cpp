/*
 * Runs the chapter editor page's commands outside plain typing: the More menu, renaming, restoring
 * an older version, and the summary sheet with its drafting and title helpers. The longer flows
 * are coroutines that take a QPointer to the page, because the page can be destroyed while a sheet
 * or repository call is awaited; they test the pointer after a wait before touching the page
 * again. Ids, repositories and palettes needed later are copied before the first wait. Renaming
 * and the summary write pending edits first, so the stored chapter is current when they work on
 * it. Failures are logged under one source name, and several are also shown in a snack bar.
 */
#include "features/library/presentation/library_chapter_editor_page.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/ai/presentation/ai_panel_sheet_launcher.h"
#include "features/ai/presentation/chapter_prose_generation_sheet.h"
#include "features/ai/presentation/chapter_title_generation_sheet.h"
#include "features/library/application/chapter_editor_repository.h"
#include "features/library/presentation/desktop_chapter_editor_header.h"
#include "features/library/presentation/library_labels.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/chapter_detail_sheet.h"
#include "features/story/presentation/chapter_detail_store.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

constexpr QLatin1StringView chapterActionsTaskSource{"LibraryChapterEditorPage"};

// True while the page is alive, its route names this work and chapter, and its content, if any,
// holds the same chapter. Route and content are compared separately, so a page whose two halves
// disagree counts as having moved on. Missing content is no mismatch.
bool chapterActionsPageShows(const QPointer<LibraryChapterEditorPage> &page, const QString &workId,
                             const QString &chapterId) {
    return page && page->arguments().workId == workId && page->arguments().chapterId == chapterId &&
           (!page->content() || page->content()->chapterId() == chapterId);
}

// The message of a failure as the author should read it: the message of an application
// error, else whatever the error says.
QString chapterActionsErrorText(std::exception_ptr error) {
    // An exception_ptr cannot be inspected directly, so it is thrown again to let the handlers
    // sort it by type.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &app) {
        // An application error with an empty message falls back to its full text form, so the
        // snack bar still gives a reason.
        return app.message().isEmpty() ? app.toString() : app.message();
    } catch (...) {
        return describeException(std::current_exception());
    }
}

// Common setup of the two history sheets: no sheet header, and a height cap given as a fraction,
// so 0.88 allows 88 percent.
AppSheetConfig chapterPanelSheet(const QString &key, double heightFraction) {
    AppSheetConfig config;
    config.showHeader = false;
    config.maxHeightFraction = heightFraction;
    config.contentKey = key;
    return config;
}

} // namespace

// The header's callbacks look up `_content` when they are called, not when the header is built,
// because a reload puts another content object in its place. Both test the page first, and a
// rename asked of a page that is gone answers false.
DesktopChapterEditorHeader *LibraryChapterEditorPage::_buildDesktopHeader() {
    QPointer<LibraryChapterEditorPage> page(this);
    DesktopChapterEditorHeader::RenameCallback rename = [page](QString title) -> QCoro::Task<bool> {
        if (!page) co_return false;
        co_return co_await page->renameDesktopChapterTitle(title);
    };
    auto *header = new DesktopChapterEditorHeader({}, std::move(rename), [page] {
        if (page && page->_content) page->_content->saveDocument();
    }, _headerSlot);
    return header;
}

// Without a style controller the palette comes from a default ReaderStyleState, so menus and
// sheets have colours in either case.
ReaderEditorPalette LibraryChapterEditorPage::editorPalette() const {
    return _styleController ? ReaderEditorPalette::resolve(_styleController->state())
                            : ReaderEditorPalette::resolve(ReaderStyleState());
}

// ---- More actions

bool LibraryChapterEditorPage::isMoreActionAvailable(ReaderEditorMoreAction action) const {
    // Changing the chapter needs three things at once: a setup that is not read-only, a content
    // object, and a document that has finished loading.
    const bool editable = _setup && !_setup->readOnly() && _content &&
                          _content->loadState() == ChapterEditorContent::LoadState::loaded;
    switch (action) {
    case ReaderEditorMoreAction::rename:
    case ReaderEditorMoreAction::historyVersions:
    case ReaderEditorMoreAction::importContent:
        return editable;
    case ReaderEditorMoreAction::settings:
    case ReaderEditorMoreAction::themePanel:
    case ReaderEditorMoreAction::typesetPanel:
        return _styleController != nullptr;
    // Export only reads the document, so a read-only chapter qualifies too, as long as an editor
    // state exists.
    case ReaderEditorMoreAction::exportMarkdown:
    case ReaderEditorMoreAction::exportText:
        return _content && _content->editorState() != nullptr;
    // The bookmark goes to the reader state repository and leaves the chapter untouched. A loaded
    // document and that repository are therefore enough, and write access is not asked for.
    case ReaderEditorMoreAction::toggleBookmark:
        return _content && _content->loadState() == ChapterEditorContent::LoadState::loaded &&
               _arguments.readerStateRepository != nullptr;
    default:
        // Their sheets and dialogs are not part of the desktop page yet.
        return false;
    }
}

// An open menu blocks a second one. A QCoro task runs up to its first wait as soon as it is
// created, so `_moreMenu` is already set when this call returns and two quick calls cannot open
// two menus.
void LibraryChapterEditorPage::openMoreActions(std::optional<QRect> anchor) {
    if (_moreMenu) return;
    detachTask(_openMoreActions(QPointer<LibraryChapterEditorPage>(this), anchor), chapterActionsTaskSource);
}

// Shows the menu over the top-level window and passes the choice to `handleEditorMoreAction`.
// Dismissing the menu gives no value, and then nothing runs.
QCoro::Task<> LibraryChapterEditorPage::_openMoreActions(QPointer<LibraryChapterEditorPage> page,
                                                         std::optional<QRect> anchor) {
    if (!page) co_return;
    QWidget *overlay = page->window();
    // A page that has no setup yet is listed as read-only.
    const bool sample = !page->_setup || page->_setup->readOnly();
    auto *menu = new ReaderEditorMoreMenu(
        readerEditorMoreMenuItems(page->_chapterBookmarked, sample), page->editorPalette(),
        [page](ReaderEditorMoreAction action) { return page && page->isMoreActionAvailable(action); }, page);
    page->_moreMenu = menu;
    const std::optional<ReaderEditorMoreAction> chosen = co_await menu->choose(overlay, anchor);
    // This test comes before any use of `menu`: once the page is gone, neither pointer may be
    // touched.
    if (!page) co_return;
    menu->deleteLater();
    if (chosen) co_await page->handleEditorMoreAction(*chosen);
}

// Tests availability again, since the state can have changed while the menu was open. `this` is
// used only before the first wait; the sheets and dialogs work through the guarded pointer.
QCoro::Task<> LibraryChapterEditorPage::handleEditorMoreAction(ReaderEditorMoreAction action) {
    QPointer<LibraryChapterEditorPage> page(this);
    if (!isMoreActionAvailable(action)) co_return;
    switch (action) {
    case ReaderEditorMoreAction::rename:
        co_await _showRenameDialog(page);
        break;
    case ReaderEditorMoreAction::settings:
        co_await _showEditorSettingsSheet(page);
        break;
    case ReaderEditorMoreAction::themePanel:
        co_await _showBrightnessSheet(page);
        break;
    case ReaderEditorMoreAction::typesetPanel:
        co_await _showTypesetSheet(page);
        break;
    case ReaderEditorMoreAction::exportMarkdown:
        // The flag picks the format in the shared dialog: true for Markdown, false for plain text.
        co_await _showTextExportDialog(page, true);
        break;
    case ReaderEditorMoreAction::exportText:
        co_await _showTextExportDialog(page, false);
        break;
    case ReaderEditorMoreAction::importContent:
        co_await _showImportContentDialog(page);
        break;
    case ReaderEditorMoreAction::historyVersions:
        co_await _showHistoryVersionsSheet(page);
        break;
    case ReaderEditorMoreAction::toggleBookmark: {
        // The toggle is a task bound to the page; the wrapper makes it one this coroutine can
        // await, ending quietly if the page is destroyed meanwhile.
        QCoro::Task<> toggling = untilOwnerGone(_toggleChapterBookmark());
        co_await std::move(toggling);
        break;
    }
    default:
        break;
    }
}

// ---- Rename

QCoro::Task<bool> LibraryChapterEditorPage::renameDesktopChapterTitle(QString title) {
    // The task is returned and not awaited, so this function has no coroutine frame of its own
    // that would hold `this` across a wait.
    return _renameDesktopChapterTitle(QPointer<LibraryChapterEditorPage>(this), std::move(title));
}

// Answers true only when the new title is stored and the page still shows the chapter. A blank
// title, a missing setup or a read-only chapter gives false without a message; a failure that is
// thrown gives false after a log entry and a snack bar.
QCoro::Task<bool> LibraryChapterEditorPage::_renameDesktopChapterTitle(QPointer<LibraryChapterEditorPage> page,
                                                                       QString title) {
    const QString trimmed = TextRules::trim(title);
    if (!page || trimmed.isEmpty() || !page->_setup || page->_setup->readOnly()) co_return false;
    const QString workId = page->_arguments.workId;
    const QString chapterId = page->_arguments.chapterId;
    std::shared_ptr<ChapterEditorRepository> repository = page->_editorRepository;
    std::exception_ptr failure;
    try {
        // Pending text is written first. If that save throws, control goes to the handler below
        // and the repository is not asked to rename.
        if (QPointer<ChapterEditorContent> content = page->_content) co_await content->flushPendingSave();
        if (!chapterActionsPageShows(page, workId, chapterId)) co_return false;
        const StoryChapter renamed = co_await repository->renameChapter(chapterId, trimmed);
        // The title is stored by now; false here means only that the page has moved on and has no
        // title to update.
        if (!chapterActionsPageShows(page, workId, chapterId)) co_return false;
        // Shows the title the repository returned, not the typed one, so editor and storage agree.
        if (page->_content) page->_content->syncChapterTitle(renamed.title);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!page) co_return false;
    AppDiagnostics::logError(failure, std::nullopt, chapterActionsTaskSource);
    const QString text = chapterActionsErrorText(failure);
    page->_showSnack(appText(QStringLiteral("libraryEditorRenameFailed"), {{QStringLiteral("error"), text}}));
    co_return false;
}

// ---- History

QCoro::Task<ReaderEditorSnapshotHistoryBundle> LibraryChapterEditorPage::loadSnapshotHistoryBundle() {
    return loadReaderEditorSnapshotHistoryBundle(_arguments.repository, _arguments.chapterId);
}

QCoro::Task<> LibraryChapterEditorPage::showHistoryVersionsSheet() {
    return _showHistoryVersionsSheet(QPointer<LibraryChapterEditorPage>(this));
}

// Two sheets in a row: the list returns the picked snapshot, the preview returns a yes or no, and
// only a yes replaces the text. Closing either sheet ends the flow with the chapter unchanged.
QCoro::Task<> LibraryChapterEditorPage::_showHistoryVersionsSheet(QPointer<LibraryChapterEditorPage> page) {
    if (!page) co_return;
    const ReaderEditorPalette palette = page->editorPalette();
    std::shared_ptr<StoryWorkspaceRepository> repository = page->_arguments.repository;
    const QString chapterId = page->_arguments.chapterId;
    // The loader owns a share of the repository and a copy of the id, so the sheet can call it
    // without going through the page.
    const ReaderEditorHistorySheet::Loader loader = [repository, chapterId] {
        return loadReaderEditorSnapshotHistoryBundle(repository, chapterId);
    };
    const AppSheet::Builder listBuilder = [palette, loader](AppSheetFrame &frame) -> QWidget * {
        return new ReaderEditorHistorySheet(palette, loader, &frame);
    };
    const AppSheetConfig listConfig = chapterPanelSheet(QStringLiteral("reader-editor-history-sheet"), 0.88);
    const std::optional<QVariant> picked = co_await AppSheet::show(page, listConfig, listBuilder);
    // The sheet answers with a QVariant. An answer of another type would turn into an empty
    // snapshot item in `value`, so the type is tested first.
    if (!page || !picked || !picked->canConvert<ReaderEditorSnapshotItem>() || !page->_content) co_return;
    const ReaderEditorSnapshotItem item = picked->value<ReaderEditorSnapshotItem>();

    const std::optional<QString> markdown = co_await repository->readChapterSnapshotMarkdown(item.version.id);
    if (!page) co_return;
    // A missing and a blank snapshot are treated alike: restoring blank text would empty the
    // chapter.
    if (!markdown || TextRules::isBlank(*markdown)) {
        page->_showSnack(appText(QString(MessageKeys::editorVersionHistoryRestoreFailed)));
        co_return;
    }
    // This one copy is both previewed and restored, so the author gets exactly the text that was
    // confirmed, without a second read.
    const QString text = *markdown;
    const AppSheet::Builder previewBuilder = [palette, item, text](AppSheetFrame &frame) -> QWidget * {
        return new ReaderEditorHistoryPreviewSheet(palette, item, text, &frame);
    };
    const AppSheetConfig previewConfig =
        chapterPanelSheet(QStringLiteral("reader-editor-history-preview-sheet"), 0.88);
    const std::optional<QVariant> confirmed = co_await AppSheet::show(page, previewConfig, previewBuilder);
    if (!page || !confirmed || !confirmed->toBool()) co_return;
    QPointer<ChapterEditorContent> content = page->_content;
    if (!content) co_return;

    std::exception_ptr failure;
    bool notKept = false;
    try {
        co_await content->restoreSnapshotMarkdown(text);
    } catch (const AppException &error) {
        failure = std::current_exception();
        // This code alone selects the message that the current text could not be kept; other
        // errors share the general restore message.
        notKept = error.code() == QLatin1String("chapter_snapshot_failed");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!page) co_return;
    if (failure) {
        // Without a copy of the current text the chapter is left as it was.
        AppDiagnostics::logError(failure, std::nullopt, chapterActionsTaskSource);
        page->_showSnack(appText(QString(notKept ? MessageKeys::editorVersionHistoryRestoreNotKept
                                                 : MessageKeys::editorVersionHistoryRestoreFailed)));
        co_return;
    }
    page->_showSnack(appText(QString(MessageKeys::editorVersionHistoryRestoreSuccess)));
}

// ---- Summary

QCoro::Task<> LibraryChapterEditorPage::openChapterSummarySheet() {
    return _openChapterSummarySheet(QPointer<LibraryChapterEditorPage>(this));
}

// Saves, reads the stored chapter, shows the detail sheet, and afterwards reloads the editor if
// something changed. The sheet reports back through two shared flags. A request for a draft is
// handled first and reloads in any case, so the changed flag matters only without one. An error
// while reading the chapter passes on to whoever awaits this task.
QCoro::Task<> LibraryChapterEditorPage::_openChapterSummarySheet(QPointer<LibraryChapterEditorPage> page) {
    if (!page) co_return;
    // Comes before the save, so that whatever a field does on losing focus has happened by then.
    if (QWidget *focused = page->focusWidget()) focused->clearFocus();
    if (QPointer<ChapterEditorContent> content = page->_content) {
        try {
            co_await content->flushPendingSave();
        } catch (...) {
            // Unsaved edits stay where they are; the summary opens once they are saved.
            AppDiagnostics::logError(std::current_exception(), std::nullopt, chapterActionsTaskSource);
            co_return;
        }
    }
    if (!page) co_return;
    std::shared_ptr<StoryRepository> story = page->_arguments.repository->sharedStoryRepository();
    auto store = std::make_shared<StoryRepositoryChapterDetailStore>(story);
    const StoryChapter chapter = co_await store->getChapterOrThrow(page->_arguments.chapterId);
    if (!page) co_return;
    // The callbacks own a share of the flag, so setting it stays valid even if this coroutine's
    // frame is gone.
    auto changed = std::make_shared<bool>(false);
    // Drafting waits until the detail sheet is gone, so the two never stack.
    auto draftAsked = std::make_shared<bool>(false);
    ChapterDetailSheetOptions options;
    options.repository = store;
    options.workId = page->_arguments.workId;
    options.chapter = chapter;
    options.onChanged = [changed] { *changed = true; };
    options.onOpenProseGeneration = [draftAsked](const QString &) { *draftAsked = true; };
    // Unlike drafting, this starts its own detached task straight from the callback and does not
    // wait for the detail sheet to close.
    options.onGenerateTitle = [page] {
        if (page) detachTask(_openTitleGenerationSheet(page), chapterActionsTaskSource);
    };
    options.showEditProseAction = false;
    options.openAnalysisPanel = aiChapterAnalysisPanelOpener(page->_arguments.aiPanelLauncher, story);
    co_await showChapterDetailSheet(page, options);
    if (!page) co_return;
    if (*draftAsked) {
        const QString chapterId = page->_arguments.chapterId;
        const QString workId = page->_arguments.workId;
        const AiSheetServices services = page->_aiSheetServices();
        co_await showChapterProseGenerationSheet(page, chapterId, story, workId, services);
        // Whatever happened in the sheet, the editor shows the chapter as stored.
        if (page) page->_reloadEditorContent();
    } else if (*changed) {
        // Reloading only on a reported change lets an untouched chapter keep its content object.
        page->_reloadEditorContent();
    }
}

// The ids are copied at the start, so the sheet works on the chapter it was opened for even if the
// page moves on.
QCoro::Task<> LibraryChapterEditorPage::_openTitleGenerationSheet(QPointer<LibraryChapterEditorPage> page) {
    if (!page) co_return;
    std::shared_ptr<StoryRepository> story = page->_arguments.repository->sharedStoryRepository();
    const QString chapterId = page->_arguments.chapterId;
    const QString workId = page->_arguments.workId;
    const AiSheetServices services = page->_aiSheetServices();
    std::function<void(const QString &)> onApplied = [page, chapterId](const QString &title) {
        // The page may show another chapter by now; the title belongs to this one.
        if (page && page->_content && page->_arguments.chapterId == chapterId) page->_content->syncChapterTitle(title);
    };
    co_await showChapterTitleGenerationSheet(page, chapterId, story, workId, onApplied, services);
}

AiSheetServices LibraryChapterEditorPage::_aiSheetServices() const {
    // Without a provider function the sheets get default services.
    return _arguments.aiSheetServices ? _arguments.aiSheetServices() : AiSheetServices();
}

// The old content is dropped before its successor is created, so code that kept a pointer to the
// old object has to read `_content` again.
void LibraryChapterEditorPage::_reloadEditorContent() {
    // The sheet is modal and the edits were saved before it opened, so nothing is lost.
    _dropContent();
    _createContent();
}

} // namespace inkvale
