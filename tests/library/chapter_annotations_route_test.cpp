/*
 * Runs the chapter editor page inside the full application and checks notes, highlights,
 * bookmarks, search and route targets end to end. A test first stores a work and its chapters,
 * then opens a chapter through the router and acts on the page, its selection menu or its drawer.
 * Results are read back both from the page's own lists and from the repository, so a change that
 * reaches just one of them fails. Page work is asynchronous, so tests either block on a task or
 * poll until a state appears. The work has to be made before a chapter is opened, because routes
 * and queries use its id.
 */
#include "library_test_support.h"
#include "shared_kit_test_support.h"

#include "app/app_appearance.h"
#include "app/modular/app_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/editor/domain/editor_state.h"
#include "features/editor/domain/editor_transaction.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/presentation/chapter_editor_body.h"
#include "features/library/presentation/foreshadowing_marks.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/reader_editor_drawer.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_annotation_composer_sheet.h"
#include "data/database/story_blocks_table.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_drawers.h"
#include "test_support.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The whole application on an empty data folder, its router in a window.
class ChapterAnnotationsRouteTest : public ::testing::Test {
protected:
    // The services have to be bootstrapped before the router is shown, since the window takes its
    // pages from this runtime.
    void SetUp() override {
        AppRegistry registry = buildDefaultAppRegistry();
        runtime = blockingWait(registry.bootstrap());
        test::showRouter(window, *runtime, QSize(1200, 860));
    }
    void TearDown() override {
        // The window closes first, so that its pages are not on show while the services they use
        // are disposed of.
        window.close();
        blockingWait(runtime->dispose());
    }
    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }
    ReaderLocalStateRepository &readerState() const { return *runtime->services().get<ReaderLocalStateRepository>(); }
    // A note on "bell" in the work's first chapter, "Part 1".
    ReaderAnnotationSnapshot bellNote(const QString &chapterId, const QString &body) const {
        // The id is fixed and the anchor keeps its defaults. A test that stores a second note from
        // this one has to change the id first.
        ReaderAnnotationSnapshot note;
        note.id = QStringLiteral("n-1");
        note.workId = work.id;
        note.chapterId = chapterId;
        note.chapterTitle = QStringLiteral("Part 1");
        note.selectedText = QStringLiteral("bell");
        note.body = body;
        return note;
    }

    // A work with chapters of the given bodies; their ids in order.
    QStringList makeWork(const QStringList &bodies) {
        // Sets the work member that open(), stored() and bellNote() rely on, so it comes before
        // them in a test.
        PlumetWorkDraft draft;
        draft.title = QStringLiteral("Harbour");
        work = blockingWait(works().createWork(draft));
        // Counting starts from the chapters the new work already has, so those are reused. If it
        // has one and three bodies are given, i runs over 1 and 2 and adds "Part 2" and "Part 3".
        for (qsizetype i = blockingWait(works().listChapters(work.id)).size(); i < bodies.size(); ++i) {
            blockingWait(works().addChapter(QStringLiteral("Part %1").arg(i + 1), work.id));
        }
        QStringList ids;
        // Listed again after the additions: bodies are matched to chapters by position in this
        // list, and the ids are returned in the same order.
        const QList<PlumetChapter> chapters = blockingWait(works().listChapters(work.id));
        for (qsizetype i = 0; i < bodies.size(); ++i) {
            ids << chapters.at(i).id;
            blockingWait(works().saveChapterMarkdownDocument(chapters.at(i).id, bodies.at(i)));
        }
        return ids;
    }
    // Goes to the chapter's route and polls until its editor can be used. The query is appended as
    // it is, so the caller writes the leading question mark.
    LibraryChapterEditorPage *open(const QString &chapterId, const QString &query = QString()) {
        runtime->router()->go(QStringLiteral("/library/work/%1/chapter/%2").arg(work.id, chapterId) + query);
        LibraryChapterEditorPage *page = nullptr;
        test::waitUntil([&] {
            page = test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime);
            // The chapter id is compared on both the route arguments and the content, because
            // right after a jump the current page may still be the previous chapter's. The pointer
            // checks come first so that a page still being built is polled again and not
            // dereferenced.
            return page && page->arguments().chapterId == chapterId && page->content() &&
                   page->content()->chapterId() == chapterId &&
                   page->content()->loadState() == ChapterEditorContent::LoadState::loaded &&
                   page->bodyState() == LibraryChapterEditorPage::BodyState::editor && page->editorShell();
        });
        return page;
    }
    // The same wait as open() without the navigation, for tests where the page itself moves to
    // another chapter, as after a search hit or a pick in the contents.
    LibraryChapterEditorPage *waitPage(const QString &chapterId) {
        LibraryChapterEditorPage *page = nullptr;
        test::waitUntil([&] {
            page = test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime);
            return page && page->arguments().chapterId == chapterId && page->content() &&
                   page->content()->chapterId() == chapterId &&
                   page->content()->loadState() == ChapterEditorContent::LoadState::loaded &&
                   page->bodyState() == LibraryChapterEditorPage::BodyState::editor && page->editorShell();
        });
        return page;
    }
    // Hidden snack bars are passed over, and with none visible the text is empty, so a wait for a
    // message simply polls on.
    QString snackText() const {
        for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("appSnackBar"))) {
            if (label->isVisible()) return label->text();
        }
        return QString();
    }
    // Finds the sheet by the type of its content inside the topmost frame of the window. Returns
    // null after five seconds, so callers assert on it before using its fields.
    template <typename Sheet>
    Sheet *waitForSheet() {
        Sheet *sheet = nullptr;
        test::waitUntil([&] {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
            sheet = frame ? frame->findChild<Sheet *>() : nullptr;
            return sheet != nullptr;
        }, 5000);
        return sheet;
    }
    // The selection menu's entries for the current selection.
    static QStringList menuIds(LibraryChapterEditorPage *page) {
        // Built anew on each call from the editor's current selection, so a test sets the
        // selection first. Entries are told apart by object name, which does not depend on the
        // language; separators are left out.
        std::unique_ptr<QMenu> menu(page->_buildSelectionMenu(page->editorShell(), *page->content()->editorState(), {}));
        QStringList ids;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator()) ids << action->objectName();
        }
        return ids;
    }
    static void choose(LibraryChapterEditorPage *page, const QString &id) {
        // Triggers the entry with this object name, and does nothing if the menu has no such
        // entry. The menu is destroyed on return while the entry's work may still be running, so
        // callers wait for the result.
        std::unique_ptr<QMenu> menu(page->_buildSelectionMenu(page->editorShell(), *page->content()->editorState(), {}));
        for (QAction *action : menu->actions()) {
            if (action->objectName() == id) action->trigger();
        }
    }
    // Reads from the repository on each call and not from the page's list, so it shows what was
    // really saved.
    QList<ReaderAnnotationSnapshot> stored() const { return blockingWait(readerState().loadAnnotations(work.id)); }

    // Members are destroyed in reverse order: the window goes before the runtime, and the data
    // folder goes last. Moving the folder below the runtime would remove it while the runtime
    // still exists.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
    PlumetWork work;
};

} // namespace

// Notes from the selection menu are stored in the application database at once, in the
// reader's form, and never replace one another.
TEST_F(ChapterAnnotationsRouteTest, TheSelectionMenuMakesNotes) {
    // Makes sure the database-backed repository is the one in use; with another one, stored()
    // would not prove that notes reach the database.
    ASSERT_TRUE(dynamic_cast<DatabaseReaderLocalStateRepository *>(&readerState()));
    const QStringList ids = makeWork({QStringLiteral("Dawn came.\n\n  The bell rang twice.")});
    LibraryChapterEditorPage *page = open(ids[0]);
    ASSERT_TRUE(page);
    EditorState *state = page->content()->editorState();
    int paragraph = -1;
    // The block is looked up by its text, so the test does not depend on how the markdown was
    // split into blocks. An index of -1 means no match, and the assertion below stops the test
    // before it is used as a path.
    state->document().walk([&](const DocumentNode &node, const NodePath &path) {
        if (node.hasText() && node.plainText().contains(QStringLiteral("bell"))) paragraph = path.first();
        return paragraph < 0;
    });
    ASSERT_GE(paragraph, 0);
    const QString bellText = state->document().nodeAt({paragraph})->plainText();
    // Measured in the block's own text, so it is right whether or not the two leading blanks
    // survived loading.
    const int bell = int(bellText.indexOf(QStringLiteral("bell")));

    // A caret selects no text, so the entries that need some are absent.
    state->updateSelection(TextSelection::caret({paragraph}, bell));
    EXPECT_EQ(menuIds(page), (QStringList{QStringLiteral("cut"), QStringLiteral("copy"), QStringLiteral("paste")}));
    // Novel chapters offer no bold, italic or underline: the format would not keep them.
    EXPECT_TRUE(page->_desktopSelectionToolbarItems().isEmpty());

    state->updateSelection(TextSelection::inBlock({paragraph}, bell, bell + 4));
    EXPECT_EQ(menuIds(page), (QStringList{QStringLiteral("cut"), QStringLiteral("copy"), QStringLiteral("paste"),
                                          QStringLiteral("editor-context-ai"), QStringLiteral("note"), QStringLiteral("foreshadowing"), QStringLiteral("payoff"),
                                          QStringLiteral("idea"), QStringLiteral("highlight")}));

    // Highlight: saved at once with an empty body and its colour, first in the page's list.
    choose(page, QStringLiteral("highlight"));
    // The page's list is filled after the save, so once it has one entry the stored copy can be
    // read too.
    ASSERT_TRUE(test::waitUntil([&] { return page->readerAnnotations().size() == 1; }, 5000));
    ReaderAnnotationSnapshot highlight = stored().value(0);
    EXPECT_EQ(highlight.type, ReaderAnnotationType::highlight);
    EXPECT_EQ(highlight.body, QString());
    EXPECT_EQ(highlight.highlightColor, std::optional<QString>(QStringLiteral("#FFF1A8")));
    EXPECT_EQ(highlight.selectedText, QStringLiteral("bell"));
    // In reader text: "Dawn came." is 10, the break 2 and "The " 4, which gives 16. The leading
    // blanks of the block do not count.
    EXPECT_EQ(highlight.anchor.locator->startOffset, 16);
    EXPECT_TRUE(highlight.id.startsWith(QStringLiteral("editor-annotation-") + ids[0] + QLatin1Char('-')));
    // The editor body draws from its own parameters, so the new highlight has to arrive there as
    // well as in the page's list.
    EXPECT_EQ(page->editorBody()->parameters().readerAnnotations.value(0).id, highlight.id);
    EXPECT_TRUE(test::waitUntil([&] { return snackText().contains(QStringLiteral("added")); }, 2000));

    // Two more within the same moment keep their own ids.
    choose(page, QStringLiteral("highlight"));
    choose(page, QStringLiteral("highlight"));
    // The second choice is made without waiting for the first save, so this count of three also
    // covers saves that overlap.
    ASSERT_TRUE(test::waitUntil([&] { return stored().size() == 3; }, 5000));

    // Note: the composer with the note hint; the saved note comes first.
    choose(page, QStringLiteral("note"));
    auto *composer = waitForSheet<ReaderAnnotationComposerSheet>();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->bodyField()->placeholderText(), appText(QStringLiteral("editorAnnotationNoteHint")));
    // The surrounding spaces are there to be trimmed: the saved body is expected without them.
    composer->bodyField()->setPlainText(QStringLiteral("  Who rings it?  "));
    composer->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return page->readerAnnotations().size() == 4; }, 5000));
    EXPECT_EQ(page->readerAnnotations().first().body, QStringLiteral("Who rings it?"));
    EXPECT_EQ(page->readerAnnotations().first().type, ReaderAnnotationType::note);

    // Across two paragraphs, or blank: the message, nothing stored.
    state->updateSelection(TextSelection{{{0}, 0}, {{paragraph}, bell}});
    // The selection runs from the first block into the one with "bell", so it has no single
    // paragraph to anchor to and the composer must not store anything.
    choose(page, QStringLiteral("note"));
    EXPECT_TRUE(test::waitUntil(
        [&] { return snackText() == appText(QStringLiteral("editorSelectionSingleParagraphOnly")); }, 3000));
    // One unit before "bell" is the space after "The", a selection that is not collapsed but holds
    // only a blank.
    state->updateSelection(TextSelection::inBlock({paragraph}, bell - 1, bell));
    choose(page, QStringLiteral("highlight"));
    // There is no state to poll for when nothing should happen, so the test gives a wrong save a
    // short time to show up before it counts.
    QTest::qWait(50);
    // Three highlights and one note; neither refused selection added a fifth.
    EXPECT_EQ(stored().size(), 4);

    // Edits: a highlight turned note drops its colour; a note turned highlight gets it.
    const AnnotationEditResult toNote{AnnotationEditAction::save, ReaderAnnotationType::note, QStringLiteral("now a note")};
    blockingWait(page->_applyReaderAnnotationEditResult(highlight, toNote));
    // Read back by id, because the next edit has to start from the record as it is now stored, and
    // its place in the list is not what is being tested.
    ReaderAnnotationSnapshot note;
    for (const auto &annotation : stored()) {
        if (annotation.id == highlight.id) note = annotation;
    }
    EXPECT_EQ(note.type, ReaderAnnotationType::note);
    EXPECT_FALSE(note.highlightColor);
    // The result carries no colour, only the new type; the page itself has to supply the default
    // one.
    const AnnotationEditResult toHighlight{AnnotationEditAction::save, ReaderAnnotationType::highlight, QString()};
    blockingWait(page->_applyReaderAnnotationEditResult(note, toHighlight));
    for (const auto &annotation : stored()) {
        if (annotation.id == highlight.id) {
            EXPECT_EQ(annotation.highlightColor, std::optional<QString>(QStringLiteral("#FFF1A8")));
        }
    }
    const AnnotationEditResult removal{AnnotationEditAction::remove, ReaderAnnotationType::note, QString()};
    blockingWait(page->_applyReaderAnnotationEditResult(note, removal));
    // One of the four is gone, and the page's list has to agree with the repository without being
    // loaded again.
    EXPECT_EQ(stored().size(), 3);
    EXPECT_EQ(page->readerAnnotations().size(), 3);
}

// A thread planted in the chapter shows as a mark beside the stored notes, once, however
// often the annotations reload; it is never stored with them.
TEST_F(ChapterAnnotationsRouteTest, PlantedThreadsShowAsMarksOnce) {
    const QStringList ids = makeWork({QStringLiteral("The bell rang twice at noon.")});
    // Taken from the works repository, so the thread is written to the same stories the editor
    // reads its marks from.
    std::shared_ptr<StoryRepository> stories = works().sharedStoryRepository();
    ForeshadowingDraft draft;
    draft.workId = work.id;
    draft.description = QStringLiteral("The bell");
    // Offsets 4 to 8 in paragraph 0 cover "bell" in "The bell rang twice at noon."
    draft.plant = ForeshadowingAnchor{ids.first(), 0, 4, 8, QStringLiteral("bell")};
    // Stored before the page opens, so that its first load already finds the thread.
    blockingWait(stories->createForeshadowingBlock(draft));

    LibraryChapterEditorPage *page = open(ids.first());
    ASSERT_TRUE(page);
    // Counts afresh on each call, so the same lambda serves before and after the reloads.
    const auto marks = [&] {
        return std::count_if(page->readerAnnotations().begin(), page->readerAnnotations().end(),
                             [](const ReaderAnnotationSnapshot &a) { return isForeshadowingMarkId(a.id); });
    };
    ASSERT_TRUE(test::waitUntil([&] { return marks() == 1; }, 5000));
    // Each reload is waited for in full. If marks were appended and not rebuilt, the count would
    // be three by the end.
    blockingWait(page->_loadReaderAnnotations());
    blockingWait(page->_loadReaderAnnotations());
    EXPECT_EQ(marks(), 1);
    // The mark comes from the thread alone. Saving it as a note as well would leave a copy behind
    // that no longer follows the thread.
    EXPECT_TRUE(stored().isEmpty());
}

// The more menu's bookmark adds and removes the chapter's own bookmark only.
TEST_F(ChapterAnnotationsRouteTest, TheBookmarkToggleLeavesReaderBookmarks) {
    const QStringList ids = makeWork({QStringLiteral("Dawn came.\n\nThe bell rang twice.")});
    // A bookmark of the same chapter under an id of its own, unlike the work and chapter id pair
    // that the toggle uses.
    const ReaderBookmarkSnapshot fromReader{QStringLiteral("reader-mark"), work.id, ids[0], QStringLiteral("One"), 3, 1,
                                            std::nullopt};
    blockingWait(readerState().upsertBookmark(fromReader));
    LibraryChapterEditorPage *page = open(ids[0]);
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return page->readerBookmarks().size() == 1; }, 5000));
    // The list has a bookmark of this chapter, yet the flag stays off: it stands for the editor's
    // own bookmark only.
    EXPECT_FALSE(page->chapterBookmarked());
    ASSERT_TRUE(page->isMoreActionAvailable(ReaderEditorMoreAction::toggleBookmark));

    blockingWait(page->handleEditorMoreAction(ReaderEditorMoreAction::toggleBookmark));
    QStringList marks;
    for (const auto &mark : blockingWait(readerState().loadBookmarks(work.id))) marks << mark.id;
    EXPECT_EQ(marks.size(), 2);
    // The id is built from the work and the chapter, so a chapter has at most one such bookmark
    // and the second toggle can find the one to remove.
    EXPECT_TRUE(marks.contains(work.id + QStringLiteral("::") + ids[0]));
    EXPECT_TRUE(page->chapterBookmarked());

    blockingWait(page->handleEditorMoreAction(ReaderEditorMoreAction::toggleBookmark));
    marks.clear();
    for (const auto &mark : blockingWait(readerState().loadBookmarks(work.id))) marks << mark.id;
    // Comparing the whole list shows two things at once: the chapter's bookmark is gone and the
    // reader's is still there.
    EXPECT_EQ(marks, QStringList{QStringLiteral("reader-mark")});
    EXPECT_FALSE(page->chapterBookmarked());
}

// The drawer's search finds words typed a moment ago in the open chapter and stored words
// elsewhere; a hit elsewhere opens that chapter, which reveals it.
TEST_F(ChapterAnnotationsRouteTest, TheDrawerSearchesTheWholeWork) {
    // The third chapter holds thirteen hits for "o", one more than the twelve a chapter may give,
    // which is the smallest text that is cut short.
    const QStringList ids = makeWork({QStringLiteral("Dawn came.\n\nThe bell rang twice."),
                                      QStringLiteral("Night fell.\n\nA lantern by the bell tower."),
                                      QString(13, QLatin1Char('o'))});
    LibraryChapterEditorPage *page = open(ids[0]);
    ASSERT_TRUE(page);
    // Unsaved words of the open chapter.
    EditorState *state = page->content()->editorState();
    EditorTransaction typing;
    // Added at the end of the first block, giving "Dawn came. Lantern light." The stored chapter
    // has no such word, so a hit here can only come from the live editor text.
    typing.insertText({0}, int(state->document().nodeAt({0})->plainText().size()), QStringLiteral(" Lantern light."));
    ASSERT_TRUE(state->apply(std::move(typing)));

    // Opened as the chapter tools open it: docked, on Bookmarks, without contents.
    std::unique_ptr<ReaderDrawer> drawer(page->_buildReaderEditorDrawer(true, ReaderDrawer::bookmarks, false, nullptr));
    // Built without a parent, so the smart pointer owns the drawer and the test decides when it
    // goes.
    drawer->resize(380, 700);
    drawer->show();
    EXPECT_EQ(drawer->currentTab(), ReaderDrawer::bookmarks);
    // Bookmarks, annotations and search: the third argument of the builder leaves the contents tab
    // out.
    EXPECT_EQ(drawer->tabs()->tabBar()->count(), 3);
    drawer->showTab(ReaderDrawer::search);
    ReaderWorkSearchTab *search = drawer->workSearchTab();
    ASSERT_TRUE(search);
    // Capitals on purpose: "Lantern" in one chapter and "lantern" in the other both have to match.
    QTest::keyClicks(search->searchField(), QStringLiteral("LANTERN"));
    ASSERT_TRUE(test::waitUntil([&] { return !search->searching() && !search->outcome().results.isEmpty(); }, 10000));
    // Typed quickly: one search, after the last key.
    EXPECT_EQ(search->searchRuns(), 1);
    // Kept as a copy, because the searches below replace the tab's outcome and a hit of this one
    // is opened later.
    const ReaderEditorSearchOutcome outcome = search->outcome();
    ASSERT_EQ(outcome.results.size(), 2);
    // The open chapter's hit comes first, and the stored chapter's hit follows.
    EXPECT_EQ(outcome.results[0].chapterId, ids[0]);
    EXPECT_EQ(outcome.currentChapterHits, 1);
    EXPECT_EQ(outcome.results[1].chapterId, ids[1]);
    EXPECT_FALSE(outcome.truncated);

    // A capped chapter: twelve results and the truncation line.
    search->searchField()->clear();
    QTest::keyClicks(search->searchField(), QStringLiteral("o"));
    // No result is asked for in the wait; the checks after it tell whether the new query was cut
    // short.
    ASSERT_TRUE(test::waitUntil([&] { return !search->searching(); }, 10000));
    EXPECT_TRUE(search->outcome().truncated);
    EXPECT_TRUE(drawer->findChild<QLabel *>(QStringLiteral("reader-editor-search-truncated-line")));
    // Spaces clear it.
    search->searchField()->clear();
    // The query is trimmed before use, so three spaces count as no query and the old results are
    // cleared without a search.
    QTest::keyClicks(search->searchField(), QStringLiteral("   "));
    EXPECT_EQ(search->query(), QString());
    EXPECT_TRUE(search->outcome().results.isEmpty());

    // The hit in the other chapter opens it with its query keys; the new page reveals it.
    blockingWait(page->content()->flushPendingSave());
    // The pending save was flushed above, so the typed words are stored before the jump leaves
    // their chapter.
    const ReaderEditorSearchResult elsewhere = outcome.results[1];
    search->_openSearchResult(elsewhere);
    // The drawer was built by the page that is being left, so it goes before the new page is
    // awaited. The search pointer belongs to the drawer and must not be used after this.
    drawer.reset();
    LibraryChapterEditorPage *other = waitPage(ids[1]);
    ASSERT_TRUE(other);
    // The query travels in the route as it was typed, in capitals; the new page has to match it
    // without regard to case once more.
    EXPECT_EQ(other->arguments().initialSearchQuery, std::optional<QString>(QStringLiteral("LANTERN")));
    EXPECT_EQ(other->arguments().initialSearchOffset, std::optional<qint64>(elsewhere.offset));
    // The count reaches zero once the page has dealt with its route target; the selection is read
    // only after that.
    ASSERT_TRUE(test::waitUntil([&] { return other->pendingRouteReveals() == 0; }, 10000));
    const std::optional<TextSelection> selection = other->content()->editorState()->selection();
    ASSERT_TRUE(selection);
    const DocumentNode *node = other->content()->editorState()->document().nodeAt(selection->start.path);
    // The lower of the two offsets is taken, as a selection may run backwards. "lantern" has seven
    // letters, so seven units from there must be the word as written in the text.
    EXPECT_EQ(node->plainText().mid(std::min(selection->start.offset, selection->end.offset), 7), QStringLiteral("lantern"));
}

// A route target of another chapter is ignored; a hit that is no longer in the text says so.
// The contents pick a chapter by its id, from the keyboard too; the work's rows carry their
// word count and the open chapter is the one selected.
TEST_F(ChapterAnnotationsRouteTest, TheContentsOpenAChapterFromTheKeyboard) {
    const QStringList ids = makeWork({QStringLiteral("One two three."), QStringLiteral("Four five.")});
    LibraryChapterEditorPage *page = open(ids[0]);
    ASSERT_TRUE(page);
    // With the third argument true the drawer has its contents tab, and it opens on it.
    std::unique_ptr<ReaderDrawer> drawer(page->_buildReaderEditorDrawer(true, ReaderDrawer::contents, true, nullptr));
    drawer->resize(380, 600);
    drawer->show();
    QListWidget *list = drawer->toc()->list();
    ASSERT_TRUE(test::waitUntil([&] { return list->count() == 2; }, 5000));
    EXPECT_EQ(drawer->currentTab(), ReaderDrawer::contents);
    // Row 0 is current before any key is pressed, since it is the open chapter.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(drawer->toc()->rows().at(1).id, ids[1]);
    // The title and the word count are joined into one accessible text, so a screen reader gives
    // both for a row.
    EXPECT_EQ(list->item(1)->data(Qt::AccessibleTextRole).toString(),
              drawer->toc()->rows().at(1).title + QStringLiteral(", ") + drawer->toc()->rows().at(1).meta);
    list->setFocus();
    // Moving the current row does not open a chapter by itself; the Return key does.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    // Removed before the wait, for the same reason as in the search test: its page is being
    // replaced.
    drawer.reset();
    EXPECT_TRUE(waitPage(ids[1]));
}

// A long press on a work's annotation edits it in the composer: the page stores the edit and
// the drawer lists the annotation again with its new body.
TEST_F(ChapterAnnotationsRouteTest, AnAnnotationEditedFromTheDrawerIsStoredAndListedAgain) {
    const QStringList ids = makeWork({QStringLiteral("The bell rang twice."), QStringLiteral("Fog.")});
    // Stored before the page opens, so the drawer has a row to edit from the start.
    const ReaderAnnotationSnapshot note = bellNote(ids[0], QStringLiteral("Who?"));
    blockingWait(readerState().upsertAnnotation(note));
    LibraryChapterEditorPage *page = open(ids[0]);
    ASSERT_TRUE(page);
    // Given the page as parent, so the composer opens over the real window and the page takes the
    // edit.
    auto *drawer = page->_buildReaderEditorDrawer(true, ReaderDrawer::annotations, true, page);
    drawer->resize(360, 600);
    drawer->show();
    ReaderDrawerAnnotationsTab *tab = drawer->annotationsSheet();
    ASSERT_TRUE(test::waitUntil([&] { return tab->rows().size() == 1; }, 5000));
    // Run detached: the task goes on while the composer is open, and blocking on it here would
    // keep the test from ever filling the composer in.
    detachTask(tab, tab->_openAnnotationEditor(stored().first()), QStringLiteral("test"));
    auto *composer = waitForSheet<ReaderAnnotationComposerSheet>();
    ASSERT_TRUE(composer);
    composer->bodyField()->setPlainText(QStringLiteral("Who rings it?"));
    composer->saveButton()->click();
    EXPECT_TRUE(test::waitUntil([&] { return stored().first().body == QStringLiteral("Who rings it?"); }, 5000));
    EXPECT_TRUE(test::waitUntil([&] {
        // The rows are fetched again on each poll, as a refresh may replace the tiles. A missing
        // tile or label just means another poll.
        const QList<QWidget *> rows = tab->rows();
        auto *tile = rows.size() == 1 ? qobject_cast<SharedDrawerRecordTile *>(rows.first()) : nullptr;
        return tile && tile->bodyLabel() && tile->bodyLabel()->text() == QStringLiteral("Who rings it?");
    }, 5000));
    // Deleted by hand while its parent page still exists; Qt takes a deleted child off its
    // parent's list, so the page will not delete it again.
    delete drawer;
}

// Opens chapters with annotation and bookmark ids in the route, and looks at the selection to see
// which of them were followed. In between, a search hit whose words are gone is revealed on the
// open page.
TEST_F(ChapterAnnotationsRouteTest, RouteTargetsAndStaleHits) {
    const QStringList ids = makeWork({QStringLiteral("Dawn came.\n\nThe bell rang twice."), QStringLiteral("Night fell."),
                                      QStringLiteral("Noon.\n\nThe bell rang once.")});
    ReaderAnnotationSnapshot elsewhere;
    elsewhere.id = QStringLiteral("n-2");
    elsewhere.workId = work.id;
    elsewhere.chapterId = ids[1];
    elsewhere.selectedText = QStringLiteral("Night");
    elsewhere.anchor.chapterId = ids[1];
    // "Night" covers 0 to 5 in its own chapter. Applied by mistake to the first chapter, the same
    // range would select "Dawn ", which the check below would notice.
    elsewhere.anchor.selectionEnd = 5;
    blockingWait(readerState().upsertAnnotation(elsewhere));
    LibraryChapterEditorPage *page = open(ids[0], QStringLiteral("?editorAnnotation=n-2"));
    ASSERT_TRUE(page);
    // A target that is ignored still has to be counted as done, or the page would go on waiting
    // for it.
    ASSERT_TRUE(test::waitUntil([&] { return page->pendingRouteReveals() == 0; }, 5000));
    const std::optional<TextSelection> selection = page->content()->editorState()->selection();
    // No selection and a bare caret are both fine; only a selected range would show that the
    // foreign annotation was followed.
    EXPECT_TRUE(!selection || selection->isCollapsed());

    // The hit names the open chapter, so no navigation takes place, and the page has to look for
    // "thunder" in a text that does not contain it.
    ReaderEditorSearchResult stale;
    stale.chapterId = ids[0];
    stale.query = QStringLiteral("thunder");
    stale.locator.chapterId = ids[0];
    stale.locator.quote = QStringLiteral("thunder");
    stale.locator.endOffset = 7;
    blockingWait(page->_revealSearchResultFromDrawer(stale));
    EXPECT_TRUE(test::waitUntil(
        [&] { return snackText() == appText(QStringLiteral("writerSearchNotFoundInCurrentBody")); }, 3000));

    // A stored bookmark or annotation of the opened chapter is selected once the text is in.
    ReaderBookmarkSnapshot bookmark;
    bookmark.id = QStringLiteral("b-1");
    bookmark.workId = work.id;
    bookmark.chapterId = ids[1];
    // In "Night fell." the word "fell" covers 6 to 10. This chapter has one paragraph, so the
    // reader offsets and the block offsets are the same.
    bookmark.locator = _buildReaderTextLocator(ids[1], 6, 10, QStringLiteral("fell"), QStringLiteral("Night fell."));
    blockingWait(readerState().upsertBookmark(bookmark));
    page = open(ids[1], QStringLiteral("?editorBookmark=b-1"));
    ASSERT_TRUE(page);
    // Polled and not checked at once, since open() returns when the editor is ready and the
    // selection may follow a moment later.
    EXPECT_TRUE(test::waitUntil(
        [&] { return page->content()->editorState()->selection() == TextSelection::inBlock({0}, 6, 10); }, 5000));

    // The copy keeps the work id; the id, the chapter, the text and the anchor are replaced so
    // that nothing points to the other chapter.
    ReaderAnnotationSnapshot here = elsewhere;
    here.id = QStringLiteral("n-1");
    here.chapterId = ids[2];
    here.selectedText = QStringLiteral("bell");
    // No locator here, so the place has to be found from paragraph 1 and offsets 4 to 8, which is
    // "bell" in "The bell rang once."
    here.anchor = {ids[2], 1, 4, 8, 0, std::nullopt};
    blockingWait(readerState().upsertAnnotation(here));
    page = open(ids[2], QStringLiteral("?editorAnnotation=n-1"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(test::waitUntil(
        [&] { return page->content()->editorState()->selection() == TextSelection::inBlock({1}, 4, 8); }, 5000));
}

// The four tabs (search cut short too) in both themes and languages, and the menus, saved as
// pictures when INKVALE_SCREENSHOT_DIR is set.
TEST_F(ChapterAnnotationsRouteTest, Screenshots) {
    // Eight chapters: one with a single "bell" and seven with thirteen each, enough to exceed both
    // the limit for a chapter and the limit for the whole search.
    QStringList bodies{QStringLiteral("Dawn came.\n\nThe bell rang twice over the harbour.")};
    for (int i = 0; i < 7; ++i) bodies << QStringLiteral("bell ").repeated(13);
    const QStringList ids = makeWork(bodies);
    ReaderAnnotationSnapshot note = bellNote(ids[0], QStringLiteral("Who rings it?"));
    // The two notes get different times so that their order in the drawer is fixed: this newer one
    // comes first, and the highlight below takes the second row.
    note.updatedAt = 2;
    blockingWait(readerState().upsertAnnotation(note));
    note.id = QStringLiteral("n-2");
    note.updatedAt = 1;
    note.chapterId = ids[1];
    // The chapter title is kept from the first note although the chapter id has changed, so the
    // second row is expected to be named "Part 1".
    note.selectedText = QString();
    note.type = ReaderAnnotationType::highlight;
    note.highlightColor = QStringLiteral("#FFF1A8");
    note.body = QString();
    blockingWait(readerState().upsertAnnotation(note));
    blockingWait(readerState().upsertBookmark(
        ReaderBookmarkSnapshot{work.id + QStringLiteral("::") + ids[0], work.id, ids[0], QStringLiteral("Part 1"), 0,
                               QDateTime(QDate(2024, 3, 7), QTime(0, 30)).toMSecsSinceEpoch(), std::nullopt}));

    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        // The theme is shared by the whole application, which is why the test puts the defaults
        // back at the end.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            SCOPED_TRACE((preset + QLatin1Char('-') + language).toStdString());
            // Set before the page is opened, so that its texts are built in this language from the
            // start.
            blockingWait(LocalizationRuntime::current()->setLocale(language));
            LibraryChapterEditorPage *page = open(ids[0]);
            ASSERT_TRUE(page);
            QWidget host;
            host.resize(420, 760);
            // The host owns the drawer and is declared inside the loop, so each pass ends with its
            // own drawer destroyed.
            auto *drawer = page->_buildReaderEditorDrawer(true, ReaderDrawer::contents, true, &host);
            drawer->resize(host.size());
            host.show();
            const QString suffix = preset + QLatin1Char('-') + language;
            ASSERT_TRUE(test::waitUntil([&] { return drawer->toc()->list()->count() == 8; }, 5000));
            EXPECT_FALSE(test::screenshot(host, QStringLiteral("drawer-contents-") + suffix).isNull());
            drawer->showTab(ReaderDrawer::bookmarks);
            ASSERT_TRUE(test::waitUntil([&] { return drawer->bookmarksSheet()->rows().size() == 1; }, 5000));
            EXPECT_EQ(qobject_cast<SharedDrawerRecordTile *>(drawer->bookmarksSheet()->rows()[0])->metaLabel()->text(),
                      QStringLiteral("2024-03-07"));
            test::screenshot(host, QStringLiteral("drawer-bookmarks-") + suffix);
            drawer->showTab(ReaderDrawer::annotations);
            ASSERT_TRUE(test::waitUntil([&] { return drawer->annotationsSheet()->rows().size() == 2; }, 5000));
            // Without selected text the chapter title stands in.
            EXPECT_EQ(qobject_cast<SharedDrawerRecordTile *>(drawer->annotationsSheet()->rows()[1])->accessibleName(),
                      QStringLiteral("Part 1"));
            // Each badge holds its label, and the pale highlight's ink reads on its fill.
            const QList<SharedDrawerTextBadge *> badges =
                drawer->annotationsSheet()->findChildren<SharedDrawerTextBadge *>();
            // One badge for each of the two annotations, the plain note and the coloured
            // highlight.
            ASSERT_EQ(badges.size(), 2);
            for (SharedDrawerTextBadge *badge : badges) {
                SCOPED_TRACE(badge->text().toStdString());
                const int advance = QFontMetrics(badge->textFont()).horizontalAdvance(badge->text());
                // The label needs its measured width plus padding on both sides, and a very short
                // label still gets at least a square. Chinese and English labels differ in width,
                // so the check runs in each language.
                EXPECT_GE(badge->width(), std::max(SharedDrawerTextBadge::side, advance + 2 * SharedDrawerTextBadge::padding));
                EXPECT_EQ(badge->height(), SharedDrawerTextBadge::side);
                // 4.5 to 1 is the WCAG AA minimum contrast for normal text.
                EXPECT_GE(AppThemeContrast::ratio(badge->ink(), badge->fill()), 4.5);
            }
            test::screenshot(host, QStringLiteral("drawer-annotations-") + suffix);
            drawer->showTab(ReaderDrawer::search);
            ReaderWorkSearchTab *search = drawer->workSearchTab();
            QTest::keyClicks(search->searchField(), QStringLiteral("bell"));
            ASSERT_TRUE(test::waitUntil([&] { return !search->searching() && search->outcome().truncated; }, 10000));
            // The first chapter gives 1 hit and the next six give 12 each, which makes 73. The
            // last one may add only 7 before the total stops at 80.
            EXPECT_EQ(search->outcome().results.size(), 80);
            // Each result has a widget of its own, so the list on screen is as long as the
            // outcome.
            EXPECT_EQ(search->searchResultsBody()->findChildren<QWidget *>(QStringLiteral("drawer-search-result")).size(), 80);
            // Lets the event loop lay out the new rows before the picture is taken.
            QTest::qWait(50);
            test::screenshot(host, QStringLiteral("drawer-search-") + suffix);

            // The selection menu and the composer over the page.
            EditorState *state = page->content()->editorState();
            state->updateSelection(TextSelection::inBlock({0}, 0, 4));
            std::unique_ptr<QMenu> menu(page->_buildSelectionMenu(page->editorShell(), *state, {}));
            // popup() returns at once, whereas exec() would block until the menu was closed and no
            // picture could be taken.
            menu->popup(window.mapToGlobal(QPoint(300, 300)));
            QTest::qWait(50);
            EXPECT_FALSE(test::screenshot(*menu, QStringLiteral("selection-menu-") + suffix).isNull());
            menu->close();
            choose(page, QStringLiteral("idea"));
            ASSERT_TRUE(waitForSheet<ReaderAnnotationComposerSheet>());
            test::screenshot(window, QStringLiteral("editor-composer-") + suffix);
            // Rejected and not saved: a stored idea would make three annotations, and the next
            // pass expects two.
            AppSheetFrame::topmostIn(&window)->reject();
            // Leaving the editor makes sure the next pass gets a new page. The route would
            // otherwise be the same one, and open() could accept the page built in the previous
            // theme and language.
            runtime->router()->go(QStringLiteral("/home"));
            ASSERT_TRUE(test::waitUntil([&] { return !test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime); }));
        }
    }
    // Theme and language belong to the process and not to the fixture's window, so later tests
    // would inherit the last pass without this.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
}
