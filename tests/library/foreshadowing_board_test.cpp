// The foreshadowing board on a real database with chapter files, reader annotations and
// suggestion rows, as a route in its router host.
#include "accessible_controls.h"
#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/modular/app_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "features/library/application/foreshadowing_board_loader.h"
#include "features/library/presentation/foreshadowing_board_dialogs.h"
#include "features/library/presentation/foreshadowing_board_page.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/story/data/foreshadowing_annotation_importer.h"
#include "features/story/data/story_chapter_draft.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_suggestion_draft.h"
#include "features/story/data/story_workspace_repository.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Gives each test its own temporary data root, runtime, shown window and a work of two chapters,
// then offers helpers on two levels. Those on the repositories (create, underline, thread,
// blockCount) write or read the database directly and block until done. Those on the widgets
// (open, shown, text, sheetWith, snack) drive the routed page and look controls up by object name.
// Rows go in before open() when the first load should find them; rows added later are seen by the
// page after a refresh.
class ForeshadowingBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The preferences are a shared object outside the fixture, so a guide dismissed by an
        // earlier test would hide the guide card here. The key is cleared before a page can read
        // it, and again in TearDown.
        AppPreferences::shared()->remove(ForeshadowingBoardPage::guideDismissedKey);
        runtime = test::bootstrapLibrary();
        test::showRouter(window, *runtime, QSize(1000, 800));
        work = create(QStringLiteral("Salt"));
        // The tests rely on these exact texts. The line break after "rang" lets a quote with a
        // plain space there check that whitespace is compared loosely, and "red door" starts at
        // offset 2 of the second body.
        chapters = blockingWait(works().importChapters(
            work.id, {{QStringLiteral("Dawn"), QStringLiteral("The bell rang\ntwice before the tide.")},
                      {QStringLiteral("Noon"), QStringLiteral("A red door stood open.")}}));
    }
    void TearDown() override {
        // The window closes while the runtime still exists, and the wait lets disposal finish
        // before the members, the data root among them, are destroyed.
        window.close();
        blockingWait(runtime->dispose());
        AppPreferences::shared()->remove(ForeshadowingBoardPage::guideDismissedKey);
    }

    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }
    std::shared_ptr<StoryRepository> story() const { return works().sharedStoryRepository(); }
    AppRouter &router() const { return *runtime->router(); }
    // Builds a new repository at each call, on the same database as story(). Annotations written
    // through one instance are therefore found by the next, and by the importer and the loader.
    std::shared_ptr<DatabaseReaderLocalStateRepository> reader() const {
        return std::make_shared<DatabaseReaderLocalStateRepository>(story()->sharedDatabase());
    }

    PlumetWork create(const QString &title, const QString &source = QStringLiteral("user")) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.sourceType = source;
        return blockingWait(works().createWork(draft));
    }
    // Stores an underline straight in the reader's table, without checking that the text stands at
    // that offset. An empty workId means the fixture's work.
    void underline(const QString &id, const QString &chapterId, const QString &text, qint64 start, const QString &workId = {}) {
        ReaderAnnotationSnapshot note;
        note.id = id;
        note.workId = workId.isEmpty() ? work.id : workId;
        note.chapterId = chapterId;
        note.anchor.chapterId = chapterId;
        note.anchor.selectionStart = start;
        // The end is exclusive: "bell" at 4 covers 4 to 8.
        note.anchor.selectionEnd = start + text.size();
        note.selectedText = text;
        note.type = ReaderAnnotationType::underline;
        // Derived from the start so that the time is fixed and not zero even at offset 0: "red
        // door" at 2 gets time 3.
        note.createdAt = note.updatedAt = start + 1;
        blockingWait(reader()->upsertAnnotation(note));
    }
    // A thread planted in the chapter with that quote, then given its status and storyline.
    ForeshadowingEntry thread(const QString &title, const QString &chapterId, const QString &excerpt,
                              ForeshadowingStatus status = ForeshadowingStatus::planted, const QString &storyline = {}) {
        ForeshadowingDraft draft;
        draft.workId = work.id;
        draft.description = title;
        draft.plant.chapterId = chapterId;
        // The offsets are the same for every thread, whatever the excerpt. Tests about lost quotes
        // therefore vary the excerpt and the chapter, not the position.
        draft.plant.startOffset = 0;
        draft.plant.endOffset = 4;
        draft.plant.excerpt = excerpt;
        const StoryBlock block = blockingWait(story()->createForeshadowingBlock(draft));
        // The entry is read back from the stored payload, not copied from the draft, so it carries
        // the block's id and whatever creating it added. The later save then changes two fields
        // and leaves the others as stored.
        ForeshadowingEntry entry = ForeshadowingEntry::fromBlock(Json::parse(block.payloadJson.toStdString()), block.id, work.id,
                                                                 block.title, block.summary);
        // The draft is given neither status nor storyline here, so both are set on the entry and
        // need this second write.
        entry.status = status;
        entry.thread = storyline;
        blockingWait(story()->saveForeshadowingEntry(entry));
        return entry;
    }
    // Counts the stored blocks of the fixture's work, not the cards, so an import that ran twice
    // shows up even if the page hides it.
    int blockCount() const { return int(blockingWait(story()->listForeshadowingBlocks(work.id)).size()); }

    // Pushes the route and waits until its page has left the loading state. A failed load ends the
    // wait too, so tests that need data check data() or loadState() themselves. The result can be
    // null after a timeout; it is reported with EXPECT because gtest's ASSERT macros need a
    // function that returns void.
    ForeshadowingBoardPage *open(const QString &workId = {}) {
        router().pushNamed(QStringLiteral("library-foreshadowing"), {{QStringLiteral("workId"), workId.isEmpty() ? work.id : workId}});
        ForeshadowingBoardPage *page = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            // Looked up again at each poll, since the route's page may not exist yet at the first
            // one.
            page = test::currentRoutePageOf<ForeshadowingBoardPage>(*runtime);
            return page && page->loadState() != ForeshadowingBoardPage::LoadState::loading;
        }));
        return page;
    }
    // Pops the page and deletes it at once, as the program's loop does right after.
    void close(QPointer<ForeshadowingBoardPage> page) {
        router().pop();
        // The QPointer turns null if the pop has already destroyed the page, and deleting null
        // does nothing.
        delete page.data();
    }
    // Tells that loading has ended, not that it succeeded: a failed load returns true as well.
    static bool loaded(ForeshadowingBoardPage *page) {
        return test::waitUntil([page] { return page->loadState() != ForeshadowingBoardPage::LoadState::loading; });
    }
    // Finds a control by its object name and returns null both when it is missing and when it is
    // hidden, so one check covers the two.
    QWidget *shown(ForeshadowingBoardPage *page, const QString &key) const {
        // Widgets replaced by a rebuild may still wait for deleteLater. Without this flush
        // findChild could return an old card or button of the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget *w = page->findChild<QWidget *>(key);
        // isVisibleTo asks whether the control would show if the page did, so the answer does not
        // depend on the window being on screen.
        return w && w->isVisibleTo(page) ? w : nullptr;
    }
    // Gives an empty string for a missing, hidden or non-label widget. Comparing with a non-empty
    // text therefore also proves that the label is shown.
    QString text(ForeshadowingBoardPage *page, const QString &key) const {
        auto *label = qobject_cast<QLabel *>(shown(page, key));
        return label ? label->text() : QString();
    }
    // Waits for a top sheet that holds the named control. The search starts at the window because
    // the sheets are looked up there and not under the page. When the wait runs out, the frame
    // last seen is returned, which may be null.
    AppSheetFrame *sheetWith(const QString &key) {
        AppSheetFrame *frame = nullptr;
        test::waitUntil([&] {
            frame = AppSheetFrame::topmostIn(&window);
            return frame && frame->findChild<QWidget *>(key);
        });
        return frame;
    }
    // The text of a visible snack bar, or an empty string when there is none, so "nothing was
    // told" can be tested as isEmpty().
    QString snack() const {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return label && label->isVisible() ? label->text() : QString();
    }

    // Members are destroyed in reverse order: declared first, the data root outlives the runtime
    // and the window that use it.
    test::TempDataRoot root;
    // Pins the language, as many tests compare whole English sentences.
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
    PlumetWork work;
    QList<PlumetChapter> chapters;
};

TEST_F(ForeshadowingBoardTest, AWorkWithoutThreadsShowsTheEmptyStateWithItsRefresh) {
    ForeshadowingBoardPage *page = open();
    ASSERT_TRUE(page);
    EXPECT_TRUE(shown(page, QStringLiteral("foreshadowing-board-empty")));
    EXPECT_FALSE(shown(page, QStringLiteral("foreshadowing-guide-card")));
    EXPECT_FALSE(shown(page, QStringLiteral("foreshadowing-filter-group")));
    EXPECT_EQ(text(page, QStringLiteral("foreshadowing-board-title")), QStringLiteral("Foreshadowing board"));
    // The board beside the editor shows a new underline only after a refresh: F5 or the button.
    underline(QStringLiteral("a1"), chapters.at(0).id, QStringLiteral("bell"), 4);
    // A key press goes the way a user's would only with an active window and the focus inside the
    // page.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    page->refreshButton()->setFocus();
    QTest::keyClick(page->refreshButton(), Qt::Key_F5);
    // One entry here means that the refresh also ran the import, as no thread was created
    // directly. data() is tested first because it may be null.
    ASSERT_TRUE(test::waitUntil([&] { return page->data() && page->data()->entries.size() == 1; }));
    EXPECT_TRUE(page->refreshButton()->isVisible());
}

TEST_F(ForeshadowingBoardTest, UnderlinesBecomeThreadsOnceAndTheNoteCountsThisLoad) {
    underline(QStringLiteral("a1"), chapters.at(0).id, QStringLiteral("The bell rang"), 0);
    underline(QStringLiteral("a2"), chapters.at(1).id, QStringLiteral("red door"), 2);
    ForeshadowingBoardPage *page = open();
    ASSERT_TRUE(page && page->data());
    // The count belongs to one load, not to the work: 2 now, 0 after the refresh below, although
    // both threads remain.
    EXPECT_EQ(page->data()->importedCount, 2);
    EXPECT_EQ(text(page, QStringLiteral("foreshadowing-imported")), QStringLiteral("Added 2 new threads from your notes"));
    EXPECT_TRUE(shown(page, QStringLiteral("foreshadowing-guide-card")));
    page->refreshButton()->click();
    // The loaded state alone could still describe the load before the click. The count of 0 tells
    // the new result from the old one, which had 2.
    ASSERT_TRUE(test::waitUntil([&] { return page->loadState() == ForeshadowingBoardPage::LoadState::loaded && page->data()->importedCount == 0; }));
    EXPECT_FALSE(shown(page, QStringLiteral("foreshadowing-imported")));
    // Still two blocks after two loads: an underline that already has its thread is not imported
    // again.
    EXPECT_EQ(blockCount(), 2);
    // Plain text in the titles and filter counts that ignore the filter.
    const QString first = page->data()->entries.first().id;
    EXPECT_TRUE(shown(page, QStringLiteral("foreshadowing-card-") + first));
    static_cast<QPushButton *>(shown(page, QStringLiteral("foreshadowing-filter-paidOff")))->click();
    EXPECT_TRUE(shown(page, QStringLiteral("foreshadowing-filter-empty")));
    // Both imported threads are planted, so "all" and "unresolved" end in 2 and the others in 0,
    // even while the paidOff filter shows an empty list. The space in " 2" keeps a count such as
    // 12 from passing.
    for (const char *filter : {"all", "unresolved", "paidOff", "abandoned"}) {
        EXPECT_TRUE(static_cast<QPushButton *>(shown(page, QStringLiteral("foreshadowing-filter-") + QLatin1String(filter)))
                        ->text()
                        .endsWith(QLatin1String(QByteArray(filter) == "all" || QByteArray(filter) == "unresolved" ? " 2" : " 0")))
            << filter;
    }
    // The guide stays closed across openings.
    static_cast<QPushButton *>(shown(page, QStringLiteral("foreshadowing-filter-all")))->click();
    // Fetched only after the filter is back on "all", and asserted, so that the check after the
    // click cannot pass merely because the card was already gone.
    QWidget *guide = shown(page, QStringLiteral("foreshadowing-guide-card"));
    ASSERT_TRUE(guide);
    auto *close = guide->findChild<QAbstractButton *>();
    ASSERT_TRUE(close);
    close->click();
    EXPECT_FALSE(shown(page, QStringLiteral("foreshadowing-guide-card")));
    // The dismissal is kept in the preferences, not in the page, which is why the page opened next
    // must start without the card.
    EXPECT_EQ(AppPreferences::shared()->getBool(ForeshadowingBoardPage::guideDismissedKey), true);
    router().pop();
    ForeshadowingBoardPage *again = open();
    ASSERT_TRUE(again);
    EXPECT_FALSE(shown(again, QStringLiteral("foreshadowing-guide-card")));
}

TEST_F(ForeshadowingBoardTest, TheAuditCountsChaptersSinceThePlantAndSharedStorylines) {
    QList<StoryChapterImport> more;
    // Adds chapters 3 to 30, 28 of them. The plant in chapter 1 then lies 29 chapters back, one
    // short of overdue.
    for (int i = 3; i <= 30; ++i) more << StoryChapterImport{QStringLiteral("C%1").arg(i), QStringLiteral("text")};
    const QList<PlumetChapter> added = blockingWait(works().importChapters(work.id, more));
    thread(QStringLiteral("Old promise"), chapters.at(0).id, QString());
    // The spaces around this storyline must not make it a different one: trimmed, it equals that
    // of "Road two".
    thread(QStringLiteral("Road one"), chapters.at(1).id, QString(), ForeshadowingStatus::planted, QStringLiteral(" the road "));
    thread(QStringLiteral("Road two"), chapters.at(1).id, QString(), ForeshadowingStatus::planted, QStringLiteral("the road"));
    thread(QStringLiteral("Road done"), chapters.at(1).id, QString(), ForeshadowingStatus::paidOff, QStringLiteral("the road"));
    // Runs the whole load without a page, so each call audits what is stored at that moment.
    const auto audit = [&] { return blockingWait(loadForeshadowingBoard(story(), reader(), work.id)).auditItems; };
    QList<ForeshadowingAuditItem> items = audit();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().kind, ForeshadowingAuditKind::duplicateThread);
    // Three threads share the storyline but the paid-off one does not count, which leaves 2.
    EXPECT_EQ(items.first().count, 2);
    // Thirty chapters later the plant of chapter 1 is overdue.
    blockingWait(works().importChapters(work.id, {{QStringLiteral("C31"), QStringLiteral("text")}}));
    // With chapter 31 the distance from chapter 1 is 31 - 1 = 30, which is overdue. The road
    // threads of chapter 2 are at 29 and stay out. The overdue item comes before the shared
    // storyline.
    items = audit();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.first().kind, ForeshadowingAuditKind::overdue);
    EXPECT_EQ(items.first().count, 30);
    EXPECT_EQ(items.first().title, QStringLiteral("Old promise"));

    // The model's threads: the newest book analysis; a title that counts every kind but the
    // unresolved ones the model names.
    StorySuggestionDraft older;
    older.workId = work.id;
    older.kind = QStringLiteral("ai_analyzeBook");
    older.targetType = QStringLiteral("work");
    // "An old debt" matches no thread of this work, while "Road one" is named as resolved although
    // its thread is still planted. Each gives one item.
    older.payload = Json::parse(R"({"foreshadowingOverview":{"unresolved":["An old debt"],"resolved":["Road one"]}})");
    blockingWait(story()->createSuggestion(older));
    ForeshadowingBoardPage *page = open();
    ASSERT_TRUE(page);
    // Four items exist: overdue, the one for "Road one", the shared storyline and the unresolved
    // name. The title leaves out the last kind, hence 3.
    EXPECT_EQ(text(page, QStringLiteral("foreshadowing-audit-title")), QStringLiteral("3 items need attention"));
    const QList<ForeshadowingAuditItem> withModel = page->data()->auditItems;
    ASSERT_EQ(withModel.size(), 4);
    EXPECT_EQ(withModel.at(2).kind, ForeshadowingAuditKind::duplicateThread);
    EXPECT_EQ(withModel.last().kind, ForeshadowingAuditKind::modelUnresolvedMissing);
    EXPECT_EQ(withModel.last().text, QStringLiteral("An old debt"));
}

TEST_F(ForeshadowingBoardTest, ModelThreadsAreReadAsThePartSays) {
    // Builds rows in memory with just the fields these cases vary: kind, payload and time. Nothing
    // is stored.
    const auto suggestion = [](const char *kind, const char *payload, qint64 at) {
        StorySuggestion row;
        row.kind = QLatin1String(kind);
        row.payloadJson = QString::fromUtf8(payload);
        row.createdAt = at;
        return row;
    };
    // The rows of each case are listed newest first. An analysis with a usable overview ends the
    // search, so lists of two analyses are not merged. Within a list blank names are dropped, the
    // others keep their spaces and a number becomes text: " kept ", "  " and 4 give " kept " and
    // "4". The two lists are read in order, unresolved first: if that is not a list, the resolved
    // names are not read either, whereas a bad resolved list leaves the unresolved names in place.
    const struct {
        const char *name;
        QList<StorySuggestion> rows;
        QStringList unresolved;
        QStringList resolved;
    } cases[] = {
        {"newest analysis first", {suggestion("ai_analyzeBook", R"({"foreshadowingOverview":{"unresolved":["new"]}})", 2),
                                   suggestion("ai_analyzeBook", R"({"foreshadowingOverview":{"unresolved":["old"]}})", 1)},
         {QStringLiteral("new")}, {}},
        {"other kinds and no overview skipped", {suggestion("ai_analyzeChapter", R"({"foreshadowingOverview":{"unresolved":["x"]}})", 3),
                                                 suggestion("ai_analyzeBook", R"({"foreshadowingOverview":[1]})", 2),
                                                 suggestion("ai_analyzeBook", "not json", 2),
                                                 suggestion("ai_analyzeBook", R"({"foreshadowingOverview":{"resolved":[" kept ", "  ", 4]}})", 1)},
         {}, {QStringLiteral(" kept "), QStringLiteral("4")}},
        {"unresolved no list stops", {suggestion("ai_analyzeBook", R"({"foreshadowingOverview":{"unresolved":"x","resolved":["r"]}})", 1)}, {}, {}},
        {"resolved no list stops there", {suggestion("ai_analyzeBook", R"({"foreshadowingOverview":{"unresolved":["u"],"resolved":{}}})", 1)},
         {QStringLiteral("u")}, {}},
    };
    for (const auto &c : cases) {
        const ForeshadowingModelThreads threads = ForeshadowingModelThreads::fromSuggestions(c.rows);
        // The case name is printed on failure, since the line number is the same for all cases.
        EXPECT_EQ(threads.unresolved, c.unresolved) << c.name;
        EXPECT_EQ(threads.resolved, c.resolved) << c.name;
    }
}

TEST_F(ForeshadowingBoardTest, QuotesAreStaleOnlyWhenTheirOwnChapterLostThem) {
    // The chapter has one space before "rang" and a line break after it, the quote two spaces and
    // one space. Runs of whitespace count as equal, so this quote is found.
    const ForeshadowingEntry spaced = thread(QStringLiteral("Spaced"), chapters.at(0).id, QStringLiteral("The bell  rang twice"));
    // The chapter says "A red door", so this quote is gone from its own text.
    const ForeshadowingEntry edited = thread(QStringLiteral("Edited"), chapters.at(1).id, QStringLiteral("a blue door"));
    // A chapter of another work holds the quote, but it is not this work's: stale, unread.
    const PlumetWork other = create(QStringLiteral("Other"));
    const QList<PlumetChapter> foreign = blockingWait(works().importChapters(other.id, {{QStringLiteral("X"), QStringLiteral("far away")}}));
    // The quote matches the foreign chapter word for word. Being stale can thus come only from the
    // chapter belonging to another work.
    const ForeshadowingEntry elsewhere = thread(QStringLiteral("Elsewhere"), foreign.first().id, QStringLiteral("far away"));
    // No chapter has this id. The thread must still load and get a card, marked stale and with
    // "Unknown chapter" for its place, instead of failing the whole board.
    const ForeshadowingEntry unknown = thread(QStringLiteral("Unknown"), QStringLiteral("../../etc/passwd"), QStringLiteral("root"));
    ForeshadowingBoardPage *page = open();
    ASSERT_TRUE(page && page->data());
    const QSet<QString> stale = page->data()->staleEntryIds;
    EXPECT_FALSE(stale.contains(spaced.id));
    EXPECT_TRUE(stale.contains(edited.id));
    EXPECT_TRUE(stale.contains(elsewhere.id));
    EXPECT_TRUE(stale.contains(unknown.id));
    // Three cards are stale and their labels share this name; the lookup takes the first one
    // found.
    EXPECT_EQ(text(page, QStringLiteral("foreshadowing-card-stale")), QStringLiteral("The marked text has changed. Check this position."));
    QWidget *card = shown(page, QStringLiteral("foreshadowing-card-") + unknown.id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->findChild<QLabel *>(QStringLiteral("foreshadowing-card-planted"))->text().contains(QStringLiteral("Unknown chapter")));
}

TEST_F(ForeshadowingBoardTest, ThreadsArePaidOffAbandonedAndReopened) {
    ForeshadowingEntry entry = thread(QStringLiteral("The bell"), chapters.at(0).id, QStringLiteral("bell"));
    ForeshadowingBoardPage *page = open();
    ASSERT_TRUE(page);
    // A reason of spaces abandons nothing.
    static_cast<QPushButton *>(shown(page, QStringLiteral("foreshadowing-abandon-") + entry.id))->click();
    AppSheetFrame *frame = sheetWith(QStringLiteral("foreshadowing-reason-dialog"));
    ASSERT_TRUE(frame);
    auto *reason = frame->findChild<QPlainTextEdit *>(QStringLiteral("foreshadowing-reason-field"));
    // The focus may arrive only after the sheet is up, hence a wait and not a direct check.
    EXPECT_TRUE(test::waitUntil([&] { return reason->hasFocus(); }));
    // Compared with an empty list, so that a failure prints the controls that cannot be reached.
    EXPECT_EQ(test::unreachableControls(frame), QStringList());
    reason->setPlainText(QStringLiteral("   "));
    frame->findChild<QPushButton *>(QStringLiteral("foreshadowing-dialog-confirm"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !AppSheetFrame::topmostIn(&window); }));
    // There is no event to wait for when nothing should happen. The pause gives a mistaken save
    // time to show before the status is checked.
    QTest::qWait(50);
    EXPECT_EQ(page->data()->entries.first().status, ForeshadowingStatus::planted);

    // Paid off in chapter 2 with a quote that chapter does not hold.
    static_cast<QPushButton *>(shown(page, QStringLiteral("foreshadowing-paid-off-") + entry.id))->click();
    frame = sheetWith(QStringLiteral("foreshadowing-payoff-dialog"));
    ASSERT_TRUE(frame);
    auto *chapter = frame->findChild<QComboBox *>(QStringLiteral("foreshadowing-payoff-chapter"));
    // Without an earlier payoff the first chapter is selected, so index 1 below is chapter 2.
    EXPECT_EQ(chapter->currentIndex(), 0);
    EXPECT_EQ(test::unreachableControls(frame), QStringList());
    chapter->setCurrentIndex(1);
    frame->findChild<QPlainTextEdit *>(QStringLiteral("foreshadowing-payoff-excerpt"))->setPlainText(QStringLiteral("  rang out  "));
    frame->findChild<QPushButton *>(QStringLiteral("foreshadowing-dialog-confirm"))->click();
    // The page is still loaded with the old data just after the confirm, so the wait also asks for
    // the new status. Testing the state first keeps entries from being read in the middle of a
    // reload.
    ASSERT_TRUE(test::waitUntil([&] {
        return page->loadState() == ForeshadowingBoardPage::LoadState::loaded && page->data()->entries.first().status == ForeshadowingStatus::paidOff;
    }));
    const ForeshadowingEntry paid = page->data()->entries.first();
    ASSERT_TRUE(paid.payoff);
    EXPECT_EQ(paid.payoff->chapterId, chapters.at(1).id);
    // The spaces typed around the quote are trimmed before it is stored.
    EXPECT_EQ(paid.payoff->excerpt, QStringLiteral("rang out"));
    // A payoff entered in the dialog names a chapter and a quote but has no position in the text.
    EXPECT_FALSE(paid.payoff->startOffset || paid.payoff->endOffset || paid.payoff->paragraphIndex);
    // The planted quote "bell" is still in chapter 1, so the mark comes from the payoff: chapter 2
    // does not hold "rang out". Both ends of a thread are checked.
    EXPECT_TRUE(page->data()->staleEntryIds.contains(entry.id));
    EXPECT_EQ(text(page, QStringLiteral("foreshadowing-card-payoff")), QStringLiteral("Paid off at: Chapter 2 Noon · Not located in text"));

    // Reopened, it keeps its payoff; marking it again preselects that payoff.
    static_cast<QPushButton *>(shown(page, QStringLiteral("foreshadowing-reopen-") + entry.id))->click();
    ASSERT_TRUE(test::waitUntil([&] {
        return page->loadState() == ForeshadowingBoardPage::LoadState::loaded && page->data()->entries.first().status == ForeshadowingStatus::planted;
    }));
    EXPECT_TRUE(page->data()->entries.first().payoff);
    EXPECT_TRUE(shown(page, QStringLiteral("foreshadowing-card-payoff")));
    static_cast<QPushButton *>(shown(page, QStringLiteral("foreshadowing-paid-off-") + entry.id))->click();
    frame = sheetWith(QStringLiteral("foreshadowing-payoff-dialog"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->findChild<QComboBox *>(QStringLiteral("foreshadowing-payoff-chapter"))->currentIndex(), 1);
    EXPECT_EQ(frame->findChild<QPlainTextEdit *>(QStringLiteral("foreshadowing-payoff-excerpt"))->toPlainText(), QStringLiteral("rang out"));
    frame->findChild<QPushButton *>(QStringLiteral("foreshadowing-dialog-cancel"))->click();
    // The cancelled sheet must be gone first, or the next lookup could meet it as the topmost one.
    ASSERT_TRUE(test::waitUntil([&] { return !AppSheetFrame::topmostIn(&window); }));

    // Abandoned with a reason, shown in the error colour's line; reopening keeps the reason.
    static_cast<QPushButton *>(shown(page, QStringLiteral("foreshadowing-abandon-") + entry.id))->click();
    frame = sheetWith(QStringLiteral("foreshadowing-reason-dialog"));
    // The tags show that the reason is treated as plain text: they must appear literally on the
    // card. The outer spaces are trimmed, as the last check of this test confirms.
    frame->findChild<QPlainTextEdit *>(QStringLiteral("foreshadowing-reason-field"))->setPlainText(QStringLiteral(" <b>cut</b> "));
    frame->findChild<QPushButton *>(QStringLiteral("foreshadowing-dialog-confirm"))->click();
    ASSERT_TRUE(test::waitUntil([&] {
        return page->loadState() == ForeshadowingBoardPage::LoadState::loaded &&
               page->data()->entries.first().status == ForeshadowingStatus::abandoned;
    }));
    auto *reasonLine = qobject_cast<QLabel *>(shown(page, QStringLiteral("foreshadowing-card-reason")));
    ASSERT_TRUE(reasonLine);
    EXPECT_EQ(reasonLine->textFormat(), Qt::PlainText);
    EXPECT_TRUE(reasonLine->text().contains(QStringLiteral("<b>cut</b>")));
    static_cast<QPushButton *>(shown(page, QStringLiteral("foreshadowing-reopen-") + entry.id))->click();
    ASSERT_TRUE(test::waitUntil([&] {
        return page->loadState() == ForeshadowingBoardPage::LoadState::loaded && page->data()->entries.first().status == ForeshadowingStatus::planted;
    }));
    EXPECT_EQ(page->data()->entries.first().abandonedReason, QStringLiteral("<b>cut</b>"));
}

TEST_F(ForeshadowingBoardTest, ThePayoffDialogNeedsAChapter) {
    // The dialog is built directly, without a board. With no chapters there is nothing to select,
    // so confirming stays disabled.
    ForeshadowingPayoffDialog none({}, std::nullopt, QString());
    EXPECT_FALSE(none.confirmButton()->isEnabled());
    EXPECT_FALSE(none.selectedChapterId());
    const QList<StoryChapter> stored = blockingWait(story()->listChapters(work.id));
    // A remembered chapter that is no longer in the list falls back to the first one, which keeps
    // the dialog usable.
    ForeshadowingPayoffDialog unknown(stored, QStringLiteral("gone"), QStringLiteral("x"));
    EXPECT_EQ(unknown.selectedChapterId(), stored.first().id);
    EXPECT_TRUE(unknown.confirmButton()->isEnabled());
}

TEST_F(ForeshadowingBoardTest, TheCardAndTheBoardImportOnceAndSampleWorksNothing) {
    underline(QStringLiteral("a1"), chapters.at(0).id, QStringLiteral("The bell rang"), 0);
    underline(QStringLiteral("a2"), chapters.at(1).id, QStringLiteral("red door"), 2);
    // The work page's card and the board loading at the same moment.
    auto card = test::startDetached(ForeshadowingAnnotationImporter(story(), reader()).importMissing(work.id));
    auto board = test::startDetached(loadForeshadowingBoard(story(), reader(), work.id));
    // Both tasks are started before either is waited for, so their imports can overlap. They have
    // separate reader repositories and share the story repository and the database.
    ASSERT_TRUE(test::waitUntil([&] { return card->has_value() && board->has_value(); }));
    EXPECT_EQ(**card, 2);
    // Both callers report 2 while 2 blocks exist, not 4: the same import is counted for each and
    // stored once.
    EXPECT_EQ((*board)->importedCount, 2);
    EXPECT_EQ(blockCount(), 2);

    const PlumetWork sample = create(QStringLiteral("Sample"), QStringLiteral("model_essay"));
    const QList<PlumetChapter> sampleChapters = blockingWait(works().listChapters(sample.id));
    // The underline is written even if the sample work has no chapters, with "c" as its chapter
    // id. The import thus has an annotation to pass over, and the 0 is not due to an empty table.
    underline(QStringLiteral("s1"), sampleChapters.isEmpty() ? QStringLiteral("c") : sampleChapters.first().id,
              QStringLiteral("anything"), 0, sample.id);
    EXPECT_EQ(blockingWait(ForeshadowingAnnotationImporter(story(), reader()).importMissing(sample.id)), 0);
    EXPECT_TRUE(blockingWait(story()->listForeshadowingBlocks(sample.id)).isEmpty());
}

TEST_F(ForeshadowingBoardTest, AFailedSaveIsToldAndTheListStaysAsStored) {
    const ForeshadowingEntry entry = thread(QStringLiteral("The bell"), chapters.at(0).id, QStringLiteral("bell"));
    ForeshadowingBoardPage *page = open();
    ASSERT_TRUE(page);
    // Installed after the thread is stored and the board is open, so the setup is not refused. It
    // blocks updates of blocks only, so the reads further down still work.
    blockingWait(story()->database().execute(
        QStringLiteral("CREATE TRIGGER refuse_blocks BEFORE UPDATE ON story_blocks BEGIN SELECT RAISE(ABORT, 'disk says no'); END"),
        {}, {}));
    static_cast<QPushButton *>(shown(page, QStringLiteral("foreshadowing-abandon-") + entry.id))->click();
    AppSheetFrame *frame = sheetWith(QStringLiteral("foreshadowing-reason-dialog"));
    ASSERT_TRUE(frame);
    frame->findChild<QPlainTextEdit *>(QStringLiteral("foreshadowing-reason-field"))->setPlainText(QStringLiteral("cut"));
    frame->findChild<QPushButton *>(QStringLiteral("foreshadowing-dialog-confirm"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return snack().contains(QStringLiteral("disk says no")); })) << snack().toStdString();
    // The message has two parts: which action failed, then the database's own words.
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Abandon failed"))) << snack().toStdString();
    EXPECT_EQ(page->data()->entries.first().status, ForeshadowingStatus::planted);
    // The page's list could be right while the table is not, so a new load checks the stored
    // status too.
    EXPECT_EQ(blockingWait(loadForeshadowingBoard(story(), reader(), work.id)).entries.first().status, ForeshadowingStatus::planted);
}

// The board is closed while its refresh waits on the database: the late answer reaches nothing
// of the closed board (no snack bar, no crash).
TEST_F(ForeshadowingBoardTest, ClosingTheBoardWhileItsRefreshWaitsTouchesNothing) {
    thread(QStringLiteral("The bell"), chapters.at(0).id, QStringLiteral("bell"));
    ForeshadowingBoardPage *page = open();
    ASSERT_TRUE(page);
    const QPointer<ForeshadowingBoardPage> closing(page);
    page->refreshButton()->click();
    // The click sets the loading state at once, and no events run between here and the close. This
    // proves that the refresh is still pending when the page is deleted.
    ASSERT_EQ(page->loadState(), ForeshadowingBoardPage::LoadState::loading);
    close(closing);
    EXPECT_FALSE(closing);
    // Every read asked before this one has been answered once it is.
    EXPECT_EQ(blockCount(), 1);
    // Delivers answers that are still queued for this thread, so a late one would act now, before
    // the snack bar is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(snack().isEmpty()) << snack().toStdString();
}

TEST_F(ForeshadowingBoardTest, AFailedChapterReadShowsTheErrorWithItsRefresh) {
    thread(QStringLiteral("The bell"), chapters.at(0).id, QStringLiteral("bell"));
    // The chapter's body cannot be read: a folder stands where its file was.
    const QString folder = root.file(QStringLiteral("plumet_workspace/works/") + work.id + QStringLiteral("/chapters"));
    const QString body = folder + QLatin1Char('/') + chapters.at(0).id + QStringLiteral(".md");
    // The file has to go first, as a folder cannot be made where a file stands. The assertion also
    // proves that the path built above is the real one.
    ASSERT_TRUE(QFile::remove(body));
    ASSERT_TRUE(QDir().mkpath(body));
    ForeshadowingBoardPage *page = open();
    ASSERT_TRUE(page);
    // open() returns on a failed load too, which lets the test look at the error state.
    ASSERT_EQ(page->loadState(), ForeshadowingBoardPage::LoadState::failed);
    EXPECT_FALSE(text(page, QStringLiteral("foreshadowing-board-error")).isEmpty());
    EXPECT_TRUE(page->refreshButton()->isVisible());
    // Once the file is back, a refresh loads the board.
    ASSERT_TRUE(QDir(body).removeRecursively());
    test::writeFile(body, QByteArray("The bell rang twice before the tide."));
    page->refreshButton()->click();
    ASSERT_TRUE(loaded(page));
    // loaded() would accept a second failure as well, so the state itself is checked.
    EXPECT_EQ(page->loadState(), ForeshadowingBoardPage::LoadState::loaded);
}

} // namespace
