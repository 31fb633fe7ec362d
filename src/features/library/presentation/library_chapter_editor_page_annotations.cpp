/*
 * Manages annotations, bookmarks and foreshadowing marks on the chapter editor page: loading them,
 * creating them from a selection, editing them from the text or the drawer, and jumping to a
 * target named by the route. `_readerAnnotations` mixes the shown chapter's stored annotations
 * with marks derived from story blocks; changes go to a repository first, and then the list is
 * updated and passed on through `_refreshBodyParameters`. The loads remember the ids they started
 * with and discard an answer that arrives after the page has moved on. Route reveals hold a
 * guarded page pointer and a generation number, so starting a new round ends the older one.
 */
#include "features/library/presentation/library_chapter_editor_page.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "data/database/story_blocks_table.h"
#include "features/editor/domain/editor_commands.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/editor_state.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/editor/presentation/slatework_toolbar_icon.h"
#include "features/library/domain/chapter_annotation_selection.h"
#include "features/library/presentation/chapter_editor_body.h"
#include "features/library/presentation/foreshadowing_marks.h"
#include "features/library/presentation/foreshadowing_payoff_picker.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace inkvale {

namespace {

constexpr QLatin1StringView annotationsTaskSource{"LibraryChapterEditorPage annotations"};
// With a pause of 100 ms after each try that does not succeed, 24 tries give a route target about
// 24 × 100 = 2400 ms of waiting, plus the time the reveals themselves take.
constexpr int routeRevealAttempts = 24;
constexpr qint64 routeRevealPauseMs = 100;
// Colour of a new highlight, and the fallback when an edited annotation becomes a highlight and
// has no colour yet.
constexpr QLatin1StringView editorHighlightColor{"#FFF1A8"};


// A payload that is not a JSON object decodes as an empty object.
Json annotationsDecodeForeshadowingPayload(const QString &text) {
    // Valid JSON of another kind, such as `[1]`, also becomes `{}`, so callers receive an object
    // whatever the block holds.
    const std::optional<Json> value = json::tryParse(text);
    return value && value->is_object() ? *value : Json::object();
}

} // namespace

// The id is built from the work and chapter ids, so a chapter has one bookmark of its own: work
// `w1` and chapter `c2` give `w1::c2`. Loading and toggling recognise the bookmark by this form,
// so changing it would orphan those already stored.
QString LibraryChapterEditorPage::_chapterBookmarkId() const {
    return _arguments.workId + QStringLiteral("::") + _arguments.chapterId;
}

// A label `Chapter 3` and a title `Storm` give `Chapter 3 Storm`, while a title that already
// begins with the label is left alone. A blank title is replaced by a localised placeholder before
// the label is added.
QString LibraryChapterEditorPage::_buildCurrentDisplayChapterTitle() const {
    QString title = TextRules::trim(_chapterTitle);
    if (title.isEmpty()) title = appText(QStringLiteral("writerCurrentChapterTitle"));
    const QString label = TextRules::trim(_chapterNumberLabel);
    return !label.isEmpty() && !title.startsWith(label) ? label + QLatin1Char(' ') + title : title;
}

void LibraryChapterEditorPage::_showEditorSnackBar(const QString &message, int milliseconds) {
    // Callers may pass text from data, such as the body of a mark; if it is empty, no bar appears.
    if (message.isEmpty()) return;
    AppSnackBar::show(this, message, std::chrono::milliseconds(milliseconds));
}

QString LibraryChapterEditorPage::_readerAnnotationTypeLabel(ReaderAnnotationType type) {
    return ReaderAnnotationComposerSheet::_annotationTypeLabel(type);
}

// ---- Loading

void LibraryChapterEditorPage::_onEditorShown() {
    // The lists are set up once per chapter: a repeated call for the same chapter returns here, so
    // it neither reloads them nor restarts the route reveals. For a new chapter they are emptied
    // before the loads start, so nothing of the previous chapter stays in them during the wait.
    if (_annotationsChapterId == _arguments.chapterId) return;
    _annotationsChapterId = _arguments.chapterId;
    _readerAnnotations.clear();
    _readerBookmarks.clear();
    _chapterBookmarked = false;
    detachTask(this, _loadReaderAnnotations(), annotationsTaskSource);
    detachTask(this, _loadReaderBookmarks(), annotationsTaskSource);
    _startRouteReveals();
}

// Fills the list with the chapter's stored annotations, then has `_loadForeshadowings` add the
// derived marks. The body is refreshed after both steps, so stored annotations appear without
// waiting for the story blocks. Without a reader state repository nothing is loaded, foreshadowing
// marks included.
UiTask<> LibraryChapterEditorPage::_loadReaderAnnotations() {
    std::shared_ptr<ReaderLocalStateRepository> repository = _arguments.readerStateRepository;
    if (!repository) co_return;
    const QString workId = _arguments.workId;
    const QString chapterId = _arguments.chapterId;
    const QList<ReaderAnnotationSnapshot> loaded = co_await repository->loadAnnotations(workId);
    // The page may have moved to another chapter during the load; this answer would then overwrite
    // the new chapter's list.
    if (_arguments.chapterId != chapterId) co_return;
    QList<ReaderAnnotationSnapshot> chapter;
    // The repository loads by work, so annotations of other chapters are filtered out here.
    for (const ReaderAnnotationSnapshot &annotation : loaded) {
        if (annotation.chapterId == chapterId) chapter << annotation;
    }
    _readerAnnotations = chapter;
    _refreshBodyParameters();
    co_await _loadForeshadowings();
}

// The planted and paid-off passages of this chapter, rebuilt from the work's foreshadowing
// blocks; marks of an earlier load are replaced, never doubled. A failed read keeps the list.
UiTask<> LibraryChapterEditorPage::_loadForeshadowings() {
    if (!_arguments.repository) co_return;
    const QString workId = _arguments.workId;
    const QString chapterId = _arguments.chapterId;
    QList<StoryBlock> blocks;
    try {
        std::shared_ptr<StoryRepository> stories = _arguments.repository->sharedStoryRepository();
        blocks = co_await stories->listForeshadowingBlocks(workId);
    } catch (...) {
        co_return;
    }
    // Checked again after this second wait, because the marks are built for one chapter and merged
    // into the list of the one now shown.
    if (_arguments.chapterId != chapterId) co_return;
    QList<ForeshadowingEntry> entries;
    for (const StoryBlock &block : blocks) {
        entries << ForeshadowingEntry::fromBlock(annotationsDecodeForeshadowingPayload(block.payloadJson), block.id,
                                                 block.workId, block.title, block.summary);
    }
    QList<ReaderAnnotationSnapshot> stored = _readerAnnotations;
    // Marks are told apart from stored annotations by their id. They have to go before the new
    // ones are built: with three stored annotations and two old marks, three entries remain and
    // the fresh marks are appended to those.
    stored.removeIf([](const ReaderAnnotationSnapshot &annotation) { return isForeshadowingMarkId(annotation.id); });
    _readerAnnotations =
        stored + buildForeshadowingMarks(chapterId, _buildCurrentDisplayChapterTitle(), entries, stored, workId);
    _refreshBodyParameters();
}

// Keeps the bookmarks of the whole work, not just those of this chapter, so only a change of work
// makes the answer stale.
UiTask<> LibraryChapterEditorPage::_loadReaderBookmarks() {
    std::shared_ptr<ReaderLocalStateRepository> repository = _arguments.readerStateRepository;
    if (!repository) co_return;
    const QString workId = _arguments.workId;
    const QList<ReaderBookmarkSnapshot> loaded = co_await repository->loadBookmarks(workId);
    if (_arguments.workId != workId) co_return;
    _readerBookmarks = loaded;
    // Built after the wait on purpose: if the page went to another chapter of the same work, the
    // list is still valid, but the flag has to describe the chapter shown now.
    const QString ownId = _chapterBookmarkId();
    _chapterBookmarked = std::any_of(loaded.begin(), loaded.end(),
                                           [&ownId](const ReaderBookmarkSnapshot &mark) { return mark.id == ownId; });
}

// ---- Creating and editing

UiTask<> LibraryChapterEditorPage::_saveReaderAnnotationDraft(ReaderAnnotationType type, QString selectedText,
                                                                   QString body, ReaderAnchor anchor) {
    // Stores a new annotation and puts it at the front of the list without reading the repository
    // again. Without a repository nothing is created and no message appears.
    std::shared_ptr<ReaderLocalStateRepository> repository = _arguments.readerStateRepository;
    if (!repository) co_return;
    // One clock reading serves the id and both timestamps, so a new annotation starts with equal
    // creation and update times.
    const qint64 now = _clock->nowMs();
    ReaderAnnotationSnapshot annotation;
    // The counter keeps two annotations of one millisecond apart: an upsert would replace one.
    annotation.id = QStringLiteral("editor-annotation-%1-%2-%3").arg(_arguments.chapterId).arg(now).arg(_annotationIdCounter++);
    annotation.workId = _arguments.workId;
    annotation.chapterId = _arguments.chapterId;
    annotation.chapterTitle = _buildCurrentDisplayChapterTitle();
    annotation.anchor = anchor;
    annotation.selectedText = selectedText;
    annotation.body = body;
    annotation.type = type;
    // Only highlights carry a colour; `_copyReaderAnnotationWithEditResult` keeps the same rule
    // when the type changes.
    if (type == ReaderAnnotationType::highlight) annotation.highlightColor = editorHighlightColor;
    annotation.createdAt = now;
    annotation.updatedAt = now;
    const QString label = _readerAnnotationTypeLabel(type);
    // The write comes before the list is changed: if it throws, neither the list nor the snack bar
    // claims an annotation that was not stored.
    co_await repository->upsertAnnotation(annotation);
    QList<ReaderAnnotationSnapshot> list{annotation};
    // An older entry with the same id is left out, so the new annotation appears in the list once.
    for (const ReaderAnnotationSnapshot &old : _readerAnnotations) {
        if (old.id != annotation.id) list << old;
    }
    _readerAnnotations = list;
    _refreshBodyParameters();
    _showEditorSnackBar(appText(QStringLiteral("writerAnnotationAdded"), {{QStringLiteral("type"), label}}), 1000);
}

// Both ways into the composer sheet come through here. Creating passes a hint but no initial body
// and no delete option; editing passes the stored body and allows deletion. A result without a
// value makes either caller stop without saving.
QCoro::Task<std::optional<ReaderAnnotationComposerResult>>
LibraryChapterEditorPage::_showReaderAnnotationComposerForEditorSelection(QString selectedText,
                                                                          ReaderAnnotationType initialType,
                                                                          std::optional<QString> initialBody,
                                                                          std::optional<QString> hintText,
                                                                          bool allowDelete) {
    ReaderAnnotationComposerSheet::Input input;
    input.selectedText = selectedText;
    input.initialType = initialType;
    input.initialBody = initialBody;
    input.hintText = hintText;
    input.allowDelete = allowDelete;
    co_return co_await ReaderAnnotationComposerSheet::show(this, input);
}

// Opens the annotation with this id for editing and applies the result. An id that is no longer in
// the loaded list ends the call quietly.
UiTask<> LibraryChapterEditorPage::_openReaderAnnotationEditorFromText(QString annotationId) {
    const auto found = std::find_if(_readerAnnotations.begin(), _readerAnnotations.end(),
                                    [&annotationId](const ReaderAnnotationSnapshot &a) { return a.id == annotationId; });
    if (found == _readerAnnotations.end()) co_return;
    // Copied out of the list, because a load can replace the list while the composer is open and
    // would leave the iterator dangling.
    const ReaderAnnotationSnapshot annotation = *found;
    // A foreshadowing mark is derived from a story block and has no stored annotation behind it
    // that could be edited, so its text is shown for two seconds instead.
    if (isForeshadowingMarkId(annotation.id)) {
        _showEditorSnackBar(annotation.body, 2000);
        co_return;
    }
    const std::optional<AnnotationEditResult> result = co_await _showSharedAnnotationComposer(annotation);
    if (!result) co_return;
    co_await _applyReaderAnnotationEditResult(annotation, *result);
}

QCoro::Task<std::optional<AnnotationEditResult>>
LibraryChapterEditorPage::_showSharedAnnotationComposer(ReaderAnnotationSnapshot annotation) {
    // An annotation without selected text shows its chapter title in the composer in place of the
    // quotation.
    const QString shown = annotation.selectedText.isEmpty() ? annotation.chapterTitle : annotation.selectedText;
    const std::optional<ReaderAnnotationComposerResult> result = co_await _showReaderAnnotationComposerForEditorSelection(
        shown, annotation.type, annotation.body, std::nullopt, true);
    if (!result) co_return std::nullopt;
    // The composer's remove flag becomes the action. Type and body travel along even for a
    // removal, where `_applyReaderAnnotationEditResult` does not read them.
    co_return AnnotationEditResult{result->remove ? AnnotationEditAction::remove : AnnotationEditAction::save,
                                    result->type, result->body};
}

// Starts from a full copy, so id, anchor and creation time stay as they were and the later upsert
// replaces the stored annotation instead of adding another.
ReaderAnnotationSnapshot LibraryChapterEditorPage::_copyReaderAnnotationWithEditResult(
    const ReaderAnnotationSnapshot &annotation, const AnnotationEditResult &result, qint64 nowMs) {
    ReaderAnnotationSnapshot edited = annotation;
    edited.body = result.body;
    edited.type = result.type;
    // A highlight keeps its colour or gets the default one; other types lose theirs. A highlight
    // saved as a note and later saved as a highlight again therefore comes back in `#FFF1A8`,
    // whatever colour it had before.
    edited.highlightColor = result.type == ReaderAnnotationType::highlight
                                ? std::optional<QString>(annotation.highlightColor.value_or(editorHighlightColor))
                                : std::nullopt;
    edited.updatedAt = nowMs;
    return edited;
}

// Serves both the text's context menu and the drawer. Afterwards the page's list is read again
// from the repository, not patched, which also rebuilds the foreshadowing marks.
UiTask<> LibraryChapterEditorPage::_applyReaderAnnotationEditResult(ReaderAnnotationSnapshot annotation,
                                                                         AnnotationEditResult result) {
    std::shared_ptr<ReaderLocalStateRepository> repository = _arguments.readerStateRepository;
    if (!repository) co_return;
    if (result.action == AnnotationEditAction::remove) {
        co_await repository->removeAnnotation(annotation.id, annotation.workId);
    } else {
        const ReaderAnnotationSnapshot edited = _copyReaderAnnotationWithEditResult(annotation, result, _clock->nowMs());
        co_await repository->upsertAnnotation(edited);
    }
    co_await _loadReaderAnnotations();
}

// ---- The chapter bookmark

UiTask<> LibraryChapterEditorPage::_toggleChapterBookmark() {
    // Whether to add or remove is decided from the bookmarks already loaded, without a fresh read.
    // After either write they are loaded again, so the list and `_chapterBookmarked` match storage
    // before the snack bar appears.
    std::shared_ptr<ReaderLocalStateRepository> repository = _arguments.readerStateRepository;
    if (!repository) co_return;
    const QString workId = _arguments.workId;
    const QString ownId = _chapterBookmarkId();
    // Only the chapter's own bookmark: those made in the reader stay.
    const bool present = std::any_of(_readerBookmarks.begin(), _readerBookmarks.end(),
                                     [&ownId](const ReaderBookmarkSnapshot &mark) { return mark.id == ownId; });
    if (!present) {
        ReaderBookmarkSnapshot bookmark;
        bookmark.id = ownId;
        bookmark.workId = workId;
        bookmark.chapterId = _arguments.chapterId;
        bookmark.chapterTitle = _buildCurrentDisplayChapterTitle();
        // Without a content object the bookmark is still made, at offset 0 and without a locator.
        bookmark.scrollOffset = _content ? _content->bookmarkScrollOffset() : 0;
        bookmark.createdAt = _clock->nowMs();
        bookmark.locator = _content ? _content->bookmarkLocator() : std::nullopt;
        co_await repository->upsertBookmark(bookmark);
        co_await _loadReaderBookmarks();
        _showEditorSnackBar(appText(QStringLiteral("writerBookmarkAdded")), 2000);
        co_return;
    }
    co_await repository->removeBookmark(ownId, workId);
    co_await _loadReaderBookmarks();
    _showEditorSnackBar(appText(QStringLiteral("writerBookmarkRemoved")));
}

// ---- The drawer

ReaderDrawer *LibraryChapterEditorPage::_buildReaderEditorDrawer(bool docked, int tab, bool showTocTab,
                                                                 QWidget *parent) {
    // Builds the drawer and connects it to the page. The callbacks whose names start with `reveal`
    // act on the content that is open, while those ending in `Elsewhere` navigate to another
    // chapter and carry the target in the query. They hold a guarded pointer, so a call that comes
    // after the page is gone does nothing.
    const QPointer<LibraryChapterEditorPage> page(this);
    ReaderEditorDrawerLists lists;
    lists.repository = _arguments.repository;
    lists.readerStateRepository = _arguments.readerStateRepository;
    lists.workId = _arguments.workId;
    lists.chapterId = _arguments.chapterId;
    // Without a setup, automatic numbering is off and the style falls back to `chapterArabic`.
    lists.autoChapterNumbering = _setup && _setup->autoChapterNumbering();
    lists.chapterNumberStyle = _setup ? _setup->chapterNumberStyle() : ChapterNumberStyle::chapterArabic;
    // The text is fetched when the drawer asks, not copied now, so it comes from whichever content
    // the page holds at that moment. No content gives no text.
    lists.searchSourceText = [page]() -> std::optional<QString> {
        if (!page || !page->_content) return std::nullopt;
        return page->_content->readerSearchSourceText();
    };
    ReaderWorkDrawerSource source = readerEditorDrawerSource(lists);
    source.clock = _clock;
    // The docked panel stays where it is; there is no slide-in drawer on the desktop page.
    source.closeDrawerIfNeeded = [] {};
    source.applyAnnotationEdit = [page](ReaderAnnotationSnapshot annotation,
                                        AnnotationEditResult result) -> QCoro::Task<> {
        if (!page) co_return;
        // The drawer waits on plain work: the page gone meanwhile ends it quietly.
        UiTask<> applying = page->_applyReaderAnnotationEditResult(annotation, result);
        QCoro::Task<> untilGone = untilOwnerGone(std::move(applying));
        co_await std::move(untilGone);
    };
    // Another chapter is opened through the router, with the query naming what to show there; the
    // content is not swapped here. If no router is found for the page, the call does nothing.
    const auto goChapter = [page](const QString &chapterId, QList<std::pair<QString, QString>> query) {
        if (!page) return;
        AppRouter *router = AppRouter::of(page);
        if (!router) return;
        router->goNamed(QStringLiteral("library-chapter"),
                        {{QStringLiteral("workId"), page->_arguments.workId}, {QStringLiteral("chapterId"), chapterId}},
                        query);
    };
    source.revealAnnotation = [page](ReaderAnnotationSnapshot annotation) {
        if (page && page->_content) detachTask(page->_content->revealReaderAnnotation(annotation), annotationsTaskSource);
    };
    source.openAnnotationElsewhere = [goChapter](ReaderAnnotationSnapshot annotation) {
        goChapter(annotation.chapterId, {{QStringLiteral("editorAnnotation"), annotation.id}});
    };
    source.revealBookmark = [page](ReaderBookmarkSnapshot bookmark) {
        if (page && page->_content) detachTask(page->_content->revealBookmark(bookmark), annotationsTaskSource);
    };
    source.openBookmarkElsewhere = [goChapter](ReaderBookmarkSnapshot bookmark) {
        goChapter(bookmark.chapterId, {{QStringLiteral("editorBookmark"), bookmark.id}});
    };
    source.revealSearchResult = [page](ReaderEditorSearchResult result) {
        if (page) detachTask(page, page->_revealSearchResultFromDrawer(result), annotationsTaskSource);
    };
    // A hit travels as query plus offset, for instance `storm` and `120`, because the words alone
    // could match several places in the chapter.
    source.openSearchResultElsewhere = [goChapter](ReaderEditorSearchResult result) {
        goChapter(result.chapterId, {{QStringLiteral("editorSearch"), result.query},
                                     {QStringLiteral("editorSearchOffset"), QString::number(result.offset)}});
    };
    source.openChapter = [goChapter](QString chapterId) { goChapter(chapterId, {}); };
    ReaderDrawerOptions options;
    options.catalogue = ReaderDrawerCatalogue::work;
    options.overlay = false;
    options.showToc = showTocTab;
    options.topSpacing = docked ? 12 : 0;
    options.keepBottomSafeArea = !docked;
    auto *drawer = new ReaderDrawer(parent, options);
    ReaderDrawerInputs inputs;
    inputs.colors = readerEditorDrawerColors(editorPalette());
    inputs.fieldFill = readerEditorDrawerFieldFill(editorPalette());
    inputs.requestedTab = tab;
    // `source` is moved into the inputs, so its callbacks have to be set above this line.
    inputs.work = std::move(source);
    drawer->setInputs(std::move(inputs));
    // A docked drawer that opens on tab 1 is named `reader-editor-drawer-true-1`.
    drawer->setObjectName(QStringLiteral("reader-editor-drawer-%1-%2")
                              .arg(docked ? QStringLiteral("true") : QStringLiteral("false"))
                              .arg(tab));
    // Closing the drawer reloads the page's lists: an edit there shows in the text.
    connect(drawer, &QObject::destroyed, this, [page] {
        // If the page itself is going away, there is nothing left to reload.
        if (!page) return;
        detachTask(page, page->_loadReaderAnnotations(), annotationsTaskSource);
        detachTask(page, page->_loadReaderBookmarks(), annotationsTaskSource);
    });
    return drawer;
}

UiTask<> LibraryChapterEditorPage::_revealSearchResultFromDrawer(ReaderEditorSearchResult result) {
    // The guarded copy is the object that gets searched, even if the page changes its content
    // while the search runs. A miss is reported because the text may have changed since the drawer
    // listed the hit.
    const QPointer<ChapterEditorContent> content = _content;
    if (!content) co_return;
    const bool found = co_await content->revealSearchLocator(result.locator, result.query);
    if (!found) _showEditorSnackBar(appText(QStringLiteral("writerSearchNotFoundInCurrentBody")));
}

// ---- Route targets

void LibraryChapterEditorPage::_startRouteReveals() {
    // Each round gets a higher number. After a step from 4 to 5, a loop started with 4 sees the
    // difference at its next try and stops. The three tasks then run independently, and one whose
    // route argument is blank returns before it counts as pending.
    const int generation = ++_revealGeneration;
    const QPointer<LibraryChapterEditorPage> page(this);
    detachTask(_revealInitialAnnotationWhenReady(page, generation), annotationsTaskSource);
    detachTask(_revealInitialBookmarkWhenReady(page, generation), annotationsTaskSource);
    detachTask(_revealInitialSearchQueryWhenReady(page, generation), annotationsTaskSource);
}

namespace {

// Whether the page still wants the reveal started for `generation` and `chapterId`.
bool annotationsRevealCurrent(const QPointer<LibraryChapterEditorPage> &page, int generation, const QString &chapterId,
                              int pageGeneration) {
    // The generation is handed in by the member function that can read the field; this free
    // function relies on the page's accessors for the rest.
    return page && pageGeneration == generation && page->arguments().chapterId == chapterId;
}

// The content once its document is loaded.
ChapterEditorContent *annotationsReadyContent(const QPointer<LibraryChapterEditorPage> &page) {
    ChapterEditorContent *content = page ? page->content() : nullptr;
    // A loaded state alone is not enough: the reveals work on the document, so the editor state
    // has to exist as well.
    if (!content || content->loadState() != ChapterEditorContent::LoadState::loaded || !content->editorState()) {
        return nullptr;
    }
    // The content may still belong to the previous chapter while the route already names the next
    // one. Revealing then would look for the target in the wrong text.
    return content->chapterId() == page->arguments().chapterId ? content : nullptr;
}

} // namespace

// Tries until the chapter's document is loaded, at most `routeRevealAttempts` times, while the
// page still shows the chapter and the route still asks; `reveal` answers whether it is done.
// Ends the pending reveal the caller counted.
QCoro::Task<> LibraryChapterEditorPage::_revealWhenContentReady(
    QPointer<LibraryChapterEditorPage> page, int generation, std::function<bool()> stillAsked,
    std::function<QCoro::Task<bool>(QPointer<ChapterEditorContent>)> reveal) {
    if (!page) co_return;
    // Remembered once, so a page that moves to another chapter is noticed at the next try.
    const QString chapterId = page->_arguments.chapterId;
    // The loop holds its own share of the clock, so the pause does not depend on a page that may
    // be destroyed during it.
    std::shared_ptr<AppClock> clock = page->_clock;
    for (int attempt = 0; attempt < routeRevealAttempts; ++attempt) {
        // The argument is evaluated before the helper can test the page, so a null page passes -1
        // instead of being dereferenced. The helper then answers false, which ends the loop before
        // `stillAsked` is called.
        if (!annotationsRevealCurrent(page, generation, chapterId, page ? page->_revealGeneration : -1) || !stillAsked()) {
            break;
        }
        if (QPointer<ChapterEditorContent> content = annotationsReadyContent(page)) {
            QCoro::Task<bool> revealing = reveal(content);
            // False asks for another try. Searches use this while the text cannot be placed; a
            // stored annotation or bookmark reports true after a single reveal.
            if (co_await std::move(revealing)) break;
        }
        co_await AppClock::sleep(clock, routeRevealPauseMs);
    }
    // The loop is left with `break`, not with a return, so found, outdated and given-up targets
    // all arrive here and lower the count once.
    if (page) --page->_pendingRouteReveals;
}

// The route names a stored annotation or bookmark by id: find it, and reveal it once the editor holds its chapter.
template <typename Snapshot>
QCoro::Task<> LibraryChapterEditorPage::_revealStoredItemWhenReady(
    QPointer<LibraryChapterEditorPage> page, int generation,
    std::optional<QString> LibraryChapterRouteArguments::*askedId,
    QCoro::Task<QList<Snapshot>> (ReaderLocalStateRepository::*load)(QString),
    QCoro::Task<> (ChapterEditorContent::*reveal)(Snapshot)) {
    // One routine serves annotations and bookmarks. The pointers to members supply what differs:
    // the route argument that holds the id, the repository call that loads the list, and the
    // content method that scrolls to the item.
    if (!page) co_return;
    // An id made of blanks counts as none. This exit lies before the count is raised, so it has
    // nothing to lower.
    const QString id = TextRules::trim((page->_arguments.*askedId).value_or(QString()));
    if (id.isEmpty() || !page->_arguments.readerStateRepository) co_return;
    // Counted as pending from here on. An exit below has to lower the count itself or hand over to
    // `_revealWhenContentReady`, which does so at its end.
    ++page->_pendingRouteReveals;
    std::shared_ptr<ReaderLocalStateRepository> repository = page->_arguments.readerStateRepository;
    std::optional<Snapshot> target;
    try {
        QCoro::Task<QList<Snapshot>> loading = ((*repository).*load)(page->_arguments.workId);
        for (const Snapshot &item : co_await std::move(loading)) {
            // The first item with the id wins; later ones are passed over.
            if (!target && item.id == id) target = item;
        }
    } catch (...) {
        // A failed load is treated like an unknown id: the chapter opens without a jump.
        target.reset();
    }
    // An item that belongs to another chapter cannot be found in this text, so it is dropped like
    // a missing one.
    if (!page || !target || target->chapterId != page->_arguments.chapterId) {
        if (page) --page->_pendingRouteReveals;
        co_return;
    }
    // Compares with the id as it was trimmed at the start. A route that now names another target
    // in the same chapter ends this reveal, which the chapter test alone would not notice.
    const std::function<bool()> stillAsked = [page, id, askedId] {
        return page && TextRules::trim((page->_arguments.*askedId).value_or(QString())) == id;
    };
    const Snapshot found = *target;
    const std::function<QCoro::Task<bool>(QPointer<ChapterEditorContent>)> revealFound =
        [found, reveal](QPointer<ChapterEditorContent> content) -> QCoro::Task<bool> {
        if (content) co_await ((*content).*reveal)(found);
        co_return true;
    };
    co_await _revealWhenContentReady(page, generation, stillAsked, revealFound);
}

QCoro::Task<> LibraryChapterEditorPage::_revealInitialAnnotationWhenReady(QPointer<LibraryChapterEditorPage> page,
                                                                          int generation) {
    co_await _revealStoredItemWhenReady<ReaderAnnotationSnapshot>(
        page, generation, &LibraryChapterRouteArguments::initialAnnotationId,
        &ReaderLocalStateRepository::loadAnnotations, &ChapterEditorContent::revealReaderAnnotation);
}

QCoro::Task<> LibraryChapterEditorPage::_revealInitialBookmarkWhenReady(QPointer<LibraryChapterEditorPage> page,
                                                                        int generation) {
    co_await _revealStoredItemWhenReady<ReaderBookmarkSnapshot>(
        page, generation, &LibraryChapterRouteArguments::initialBookmarkId,
        &ReaderLocalStateRepository::loadBookmarks, &ChapterEditorContent::revealBookmark);
}

// Turns the route's offset into a locator with the help of the stored markdown. A missing or
// negative offset gives none, while 0 is valid and means the start. What is needed after the wait
// is held in locals, so `this` is not used again if the page has gone.
QCoro::Task<std::optional<ReaderTextLocator>> LibraryChapterEditorPage::_buildInitialSearchLocator(QString text) {
    const std::optional<qint64> offset = _arguments.initialSearchOffset;
    if (!offset || *offset < 0) co_return std::nullopt;
    std::shared_ptr<StoryWorkspaceRepository> repository = _arguments.repository;
    const QString chapterId = _arguments.chapterId;
    const std::optional<QString> markdown = co_await repository->getChapterMarkdownDocument(chapterId);
    co_return reader_editor_search::buildLocator(chapterId, *offset, text, markdown.value_or(QString()));
}

QCoro::Task<> LibraryChapterEditorPage::_revealInitialSearchQueryWhenReady(QPointer<LibraryChapterEditorPage> page,
                                                                           int generation) {
    if (!page) co_return;
    const QString text = TextRules::trim(page->_arguments.initialSearchQuery.value_or(QString()));
    if (text.isEmpty()) co_return;
    const std::optional<qint64> offset = page->_arguments.initialSearchOffset;
    ++page->_pendingRouteReveals;
    // The offset is compared as well as the words, because the same words at another offset are a
    // new request.
    const std::function<bool()> stillAsked = [page, text, offset] {
        return page && TextRules::trim(page->_arguments.initialSearchQuery.value_or(QString())) == text &&
               page->_arguments.initialSearchOffset == offset;
    };
    // Tried again until the text is placed: the document may still be settling.
    const std::function<QCoro::Task<bool>(QPointer<ChapterEditorContent>)> reveal =
        [page, text](QPointer<ChapterEditorContent> content) -> QCoro::Task<bool> {
        std::optional<ReaderTextLocator> locator;
        try {
            if (page) locator = co_await page->_buildInitialSearchLocator(text);
        } catch (...) {
            // A locator that cannot be built counts as no locator, which leads to the plain text
            // search below instead of ending the reveal.
            locator.reset();
        }
        // The content may have been destroyed while the locator was built. Answering false lets
        // the loop fetch the current one at its next try.
        if (!content) co_return false;
        // With a locator, this try depends on that place alone; the search for the first matching
        // words runs only when there is none.
        if (locator) {
            const ReaderTextLocator found = *locator;
            co_return co_await content->revealSearchLocator(found, text);
        }
        co_return co_await content->revealSearchQuery(text);
    };
    co_await _revealWhenContentReady(page, generation, stillAsked, reveal);
}

// ---- Selection menus

UiTask<> LibraryChapterEditorPage::_createReaderAnnotationFromSelection(ReaderAnnotationType type,
                                                                              std::optional<QString> hintText) {
    // Reads the selection before anything is awaited. The anchor saved later is therefore the
    // passage selected when the command started, and the editor state pointer is not used after a
    // wait.
    if (!_content || !_content->editorState()) co_return;
    const EditorState *state = _content->editorState();
    const std::optional<ChapterAnnotationSelection> resolved =
        ChapterAnnotationSelection::resolve(state->document(), state->selection(), _content->chapterId());
    // A selection that does not resolve to one passage is refused with a message, and nothing is
    // stored.
    if (!resolved) {
        _showEditorSnackBar(appText(QStringLiteral("editorSelectionSingleParagraphOnly")));
        co_return;
    }
    // A highlight needs no words from the author, so it is stored at once without opening the
    // composer.
    if (type == ReaderAnnotationType::highlight) {
        co_await _saveReaderAnnotationDraft(type, resolved->selectedText, QString(), resolved->anchor);
        co_return;
    }
    const std::optional<ReaderAnnotationComposerResult> result =
        co_await _showReaderAnnotationComposerForEditorSelection(resolved->selectedText, type, std::nullopt, hintText,
                                                                 false);
    if (!result) co_return;
    const QString body = TextRules::trim(result->body);
    // The type is taken from the result, since it can differ from the one the composer was opened
    // with. A note or thought without text is dropped, whereas an underline or highlight is kept
    // with an empty body.
    if ((result->type == ReaderAnnotationType::note || result->type == ReaderAnnotationType::thought) && body.isEmpty()) {
        co_return;
    }
    co_await _saveReaderAnnotationDraft(result->type, resolved->selectedText, body, resolved->anchor);
}

UiTask<> LibraryChapterEditorPage::_bindForeshadowingPayoff() {
    // Links the selected passage to a foreshadowing planted earlier: the selection is resolved,
    // the author picks among the planted entries, and the picked entry is saved as paid off with
    // this passage as its payoff.
    if (!_content || !_content->chapter() || !_content->editorState()) co_return;
    const EditorState *state = _content->editorState();
    const QString chapterId = _content->chapterId();
    const std::optional<ChapterAnnotationSelection> resolved =
        ChapterAnnotationSelection::resolve(state->document(), state->selection(), chapterId);
    if (!resolved) {
        _showEditorSnackBar(appText(QStringLiteral("editorSelectionSingleParagraphOnly")));
        co_return;
    }
    std::shared_ptr<StoryRepository> stories = _arguments.repository->sharedStoryRepository();
    const QString workId = _arguments.workId;
    QList<StoryBlock> blocks;
    try {
        blocks = co_await stories->listForeshadowingBlocks(workId);
    } catch (...) {
        // If the blocks cannot be read, the command ends before the picker opens, and nothing is
        // changed.
        co_return;
    }
    // Newest first. The sort is stable, so blocks created at the same time keep the order in which
    // the repository listed them.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const StoryBlock &a, const StoryBlock &b) { return a.createdAt > b.createdAt; });
    QList<ForeshadowingEntry> planted;
    for (const StoryBlock &block : blocks) {
        const ForeshadowingEntry entry = ForeshadowingEntry::fromBlock(
            annotationsDecodeForeshadowingPayload(block.payloadJson), block.id, block.workId, block.title, block.summary);
        // Entries with another status, such as those already paid off, are not offered. The list
        // may end up empty and is passed to the picker all the same.
        if (entry.status == ForeshadowingStatus::planted) planted << entry;
    }
    using Picker = std::function<QCoro::Task<std::optional<ForeshadowingEntry>>(QWidget *, QList<ForeshadowingEntry>)>;
    // A picker set on the page takes the place of the standard one.
    const Picker picker = payoffPicker ? payoffPicker : Picker(showForeshadowingPayoffPicker);
    QCoro::Task<std::optional<ForeshadowingEntry>> choosing = picker(this, planted);
    const std::optional<ForeshadowingEntry> picked = co_await std::move(choosing);
    if (!picked) co_return;
    // Position and excerpt come from the selection resolved before the picker opened, so a caret
    // that moves in the meantime does not shift the payoff.
    ForeshadowingAnchor payoff;
    payoff.chapterId = chapterId;
    payoff.paragraphIndex = resolved->anchor.paragraphIndex;
    payoff.startOffset = resolved->anchor.selectionStart;
    payoff.endOffset = resolved->anchor.selectionEnd;
    payoff.excerpt = resolved->selectedText;
    const ForeshadowingEntry paid = picked->copyWith(ForeshadowingStatus::paidOff, std::nullopt, payoff);
    co_await stories->saveForeshadowingEntry(paid);
    _showEditorSnackBar(appText(QStringLiteral("foreshadowingBoundPayoff"), {{QStringLiteral("title"), picked->title}}));
    // This load ends in `_loadForeshadowings`, which builds the marks from the story blocks, so
    // the new payoff is included without separate code here.
    co_await _loadReaderAnnotations();
}

// Builds the context menu in order: the annotation under the click, the clipboard commands, the AI
// entry if writing aids exist, and the annotation commands for a real selection. The menu belongs
// to `parent`. Its actions hold guarded pointers, because page or view may be gone by the time one
// is triggered.
QMenu *LibraryChapterEditorPage::_buildSelectionMenu(QWidget *parent, EditorState &state, std::function<void()> close,
                                                     std::optional<QPoint> at) {
    // If `parent` is not an editor shell, the view stays null and the clipboard entries do
    // nothing.
    auto *shell = qobject_cast<SlateworkEditorShell *>(parent);
    const QPointer<BlockEditorView> view(shell ? shell->editorView() : nullptr);
    const QPointer<LibraryChapterEditorPage> page(this);
    // No selection at all is treated like a bare caret.
    const bool collapsed = !state.selection() || state.selection()->isCollapsed();
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("chapter-selection-menu"));
    menu->setAccessibleName(appText(QStringLiteral("editorTextAreaLabel")));
    const auto add = [menu](const QString &id, const QString &label, std::function<void()> action) {
        QAction *item = menu->addAction(label, menu, std::move(action));
        item->setObjectName(id);
        return item;
    };
    // A click on annotated text places the caret; the annotation opens from here.
    if (const std::optional<QString> annotationId = at && _body ? _body->annotationAt(*at) : std::nullopt) {
        // The id is copied into the callback, because the optional that holds it ends with this
        // block, long before the click.
        add(QStringLiteral("open-annotation"), appText(QStringLiteral("editorAnnotationOpen")), [page, id = *annotationId] {
            if (page) detachTask(page, page->_openReaderAnnotationEditorFromText(id), annotationsTaskSource);
        });
        menu->addSeparator();
    }
    add(QStringLiteral("cut"), appText(QStringLiteral("cut")), [view] {
        if (view) detachTask(view, view->cutSelection(), annotationsTaskSource);
    });
    add(QStringLiteral("copy"), appText(QStringLiteral("copy")), [view] {
        if (view) detachTask(view, view->copySelection(), annotationsTaskSource);
    });
    add(QStringLiteral("paste"), appText(QStringLiteral("paste")), [view] {
        if (view) detachTask(view, view->pasteClipboard(), annotationsTaskSource);
    });
    // `close` is moved into this call, so it must not be used further down.
    if (_writingAids) _writingAids->addAiContextAction(menu, state, std::move(close), true);
    // The entries below need a range of text; with a bare caret the menu is complete here.
    if (collapsed) return menu;
    menu->addSeparator();
    // Makes the callback for one annotation type. The selection is read when the entry is clicked,
    // not while the menu is being built.
    const auto annotate = [page](ReaderAnnotationType type, std::optional<QString> hint) {
        return [page, type, hint] {
            if (page) detachTask(page, page->_createReaderAnnotationFromSelection(type, hint), annotationsTaskSource);
        };
    };
    add(QStringLiteral("note"), appText(QStringLiteral("editorAnnotationNote")),
        annotate(ReaderAnnotationType::note, appText(QStringLiteral("editorAnnotationNoteHint"))));
    // This entry stores an underline annotation with its own hint text; the payoff entry after it
    // works on story blocks instead.
    add(QStringLiteral("foreshadowing"), appText(QStringLiteral("editorAnnotationForeshadow")),
        annotate(ReaderAnnotationType::underline, appText(QStringLiteral("editorAnnotationForeshadowHint"))));
    add(QStringLiteral("payoff"), appText(QStringLiteral("foreshadowingMarkPayoffAction")), [page] {
        if (page) detachTask(page, page->_bindForeshadowingPayoff(), annotationsTaskSource);
    });
    add(QStringLiteral("idea"), appText(QStringLiteral("editorAnnotationIdea")),
        annotate(ReaderAnnotationType::thought, appText(QStringLiteral("editorAnnotationIdeaHint"))));
    add(QStringLiteral("highlight"), appText(QStringLiteral("editorAnnotationHighlight")),
        annotate(ReaderAnnotationType::highlight, std::nullopt));
    return menu;
}

QList<EditorToolbarItem> LibraryChapterEditorPage::_desktopSelectionToolbarItems() const {
    QList<EditorToolbarItem> items;
    // A novel chapter is saved as plain prose: bold, italic and underline would come back as
    // literal marks, so only the document profile offers them.
    if (!_content || _content->setup().profile() != EditorProfile::document) return items;
    // One row per format; the loop below derives label, icon, active state and action from it, so
    // another format needs only another row.
    const struct {
        QLatin1String key;
        QLatin1StringView label;
        SlateworkToolbarIcon icon;
    } formats[] = {
        {InlineAttributes::bold, MessageKeys::documentFormatBold, SlateworkToolbarIcon::bold},
        {InlineAttributes::italic, MessageKeys::documentFormatItalic, SlateworkToolbarIcon::italic},
        {InlineAttributes::underline, MessageKeys::documentFormatUnderline, SlateworkToolbarIcon::underline},
    };
    // Icons in the text colour of the page the bar floats over, named in the interface's language.
    const QPointer<const LibraryChapterEditorPage> page(this);
    // The colour is passed on as a function, so it can be worked out from the page's palette
    // whenever it is asked for. If the page is gone, it answers black.
    const auto ink = [page] { return page ? page->editorPalette().textColor : QColor(Qt::black); };
    for (const auto &format : formats) {
        EditorToolbarItem item;
        item.id = QStringLiteral("desktop.") + QString(format.key);
        item.label = appText(QString(format.label));
        item.icon = slateworkToolbarIcons::buttonIcon(format.icon, ink);
        item.group = QStringLiteral("1");
        // The callbacks outlive the local table, so they get their own copy of the key.
        const QString key = QString(format.key);
        // Without a selection the button is shown as inactive.
        item.isActive = [key](const EditorState &state) {
            return state.selection() && EditorCommands::rangeHasAttribute(state.document(), *state.selection(), key);
        };
        // Works on the state handed in at the press, so the item keeps no pointer to an editor
        // state that might have been replaced.
        item.onPressed = [key](EditorState &state) { EditorCommands::toggleInlineAttribute(state, key); };
        items << item;
    }
    return items;
}

} // namespace inkvale
