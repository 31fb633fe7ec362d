// The work page's overview on a real database in its router host: the hero and its actions,
// the plot overview's three cards and the people overview.
#include "accessible_controls.h"
#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/modular/app_registry.h"
#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/data/writing_session_store.h"
#include "features/library/library_app_module.h"
#include "features/library/presentation/bond_relationship_preview.h"
#include "features/library/presentation/foreshadowing_board_page.h"
#include "features/library/presentation/library_featured_work_card.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_work_overview.h"
#include "features/library/presentation/library_work_page.h"
#include "features/library/presentation/rhythm_outline_preview.h"
#include "features/library/presentation/world_outline_preview.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/reader/reader_app_module.h"
#include "features/story/presentation/character_list_items.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using Tier = StoryCharacterRoleTier;

// Shows the router host in a window over a temporary database. A test writes works, chapters,
// characters and graphs through the repositories, then open() brings up the work page and waits
// until it has loaded. The lookups by object name read what the page shows, and graphsOf() reads
// what the database holds.
class WorkOverviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is static, so a session left by one test would steer the next one's continue
        // button; it is cleared before and after each test.
        WritingSessionStore::resetForTesting();
        // The reader takes the hero's read.
        runtime = test::bootstrapModules({std::make_shared<LibraryAppModule>(), std::make_shared<ReaderAppModule>()});
        test::showRouter(window, *runtime, QSize(1100, 900));
    }
    void TearDown() override {
        // The window hosts pages that use the runtime's services, so it closes before the runtime
        // is disposed.
        window.close();
        blockingWait(runtime->dispose());
        WritingSessionStore::resetForTesting();
    }

    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }
    std::shared_ptr<StoryRepository> story() const { return works().sharedStoryRepository(); }
    AppRouter &router() const { return *runtime->router(); }

    PlumetWork create(const QString &title, PlumetGenre genre = PlumetGenre::longNovel,
                      const QString &source = QStringLiteral("user")) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.genre = genre;
        draft.sourceType = source;
        return blockingWait(works().createWork(draft));
    }
    // Chapters are named c1, c2 and so on, with the texts text 1, text 2. The list comes back in
    // that order, which tests rely on when they pick at(0) or at(2).
    QList<PlumetChapter> addChapters(const QString &workId, int count) {
        QList<StoryChapterImport> chapters;
        for (int i = 1; i <= count; ++i) chapters << StoryChapterImport{QStringLiteral("c%1").arg(i), QStringLiteral("text %1").arg(i)};
        return blockingWait(works().importChapters(workId, chapters));
    }
    // Goes to the route and waits for a page that is current, belongs to this work and is loaded.
    // A page of another work can still be current for a moment, so the id is part of the
    // condition. A timeout is recorded by EXPECT, which does not stop the test; the pointer may
    // then be null or lead to a page that has not loaded.
    LibraryWorkPage *open(const QString &workId, const QString &tab) {
        router().goNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), workId}}, {{QStringLiteral("tab"), tab}});
        // The pages left behind go now, as the application's own event loop would have it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LibraryWorkPage *page = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            page = test::currentRoutePageOf<LibraryWorkPage>(*runtime);
            return page && page->workId() == workId && page->loadState() == LibraryWorkPage::LoadState::loaded;
        })) << router().currentLocation().toStdString() << " page " << (page ? page->workId().toStdString() : "none") << " state " << (page ? int(page->loadState()) : -1);
        return page;
    }
    // More than one widget may carry a key, so the first one visible inside root is taken, not the
    // first one found. Widgets waiting for deleteLater() are removed beforehand; otherwise one
    // from a replaced layout could be returned. This looks once and does not wait: null means not
    // shown now.
    QWidget *shown(QWidget *root, const QString &key) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget *w : root->findChildren<QWidget *>(key)) {
            if (w->isVisibleTo(root)) return w;
        }
        return nullptr;
    }
    // Waits a moment for the label: cards show what they loaded once their layout ran.
    QString label(QWidget *root, const QString &key) const {
        // After 3 seconds without such a label the result is an empty string, the same as for a
        // label with no text. A check against an empty string therefore passes for both, and takes
        // the whole wait when the label is absent.
        QLabel *found = nullptr;
        test::waitUntil([&] { return (found = qobject_cast<QLabel *>(shown(root, key))) != nullptr; }, 3000);
        return found ? found->text() : QString();
    }
    template <typename T = QWidget>
    T *waitShown(QWidget *root, const QString &key) {
        T *found = nullptr;
        test::waitUntil([&] { return (found = qobject_cast<T *>(shown(root, key))) != nullptr; });
        return found;
    }
    StoryBlock character(const QString &workId, const QString &name, Tier tier) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        return blockingWait(story()->saveCharacter(draft, workId));
    }
    // Reads the database and not the page, so it tells how many graphs really exist after clicks
    // that might have made two.
    QList<StoryGraph> graphsOf(const QString &workId, const QString &kind) const {
        QList<StoryGraph> found;
        for (const StoryGraph &graph : blockingWait(story()->listGraphs(workId))) {
            if (graph.kind == kind) found << graph;
        }
        return found;
    }
    QString snack() const {
        auto *snackBar = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snackBar && snackBar->isVisible() ? snackBar->text() : QString();
    }

    // PeopleCase is defined further down. Naming it with struct here declares it in the
    // surrounding namespace, so the later definition is the same type.
    void expectPeople(const struct PeopleCase &c);

    // Members are built in this order and destroyed in reverse: the data root exists before the
    // runtime is started and goes last, after the window and the runtime. The English locale is in
    // place before SetUp runs, since the tests compare visible texts.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
};

// The sample has two chapters like the second case but offers no continue button, one tab fewer
// and a cover that cannot be tapped, so the source type decides here and not the chapters alone.
TEST_F(WorkOverviewTest, TheHeroOffersWhatTheWorkAllows) {
    const struct {
        const char *name;
        int chapters;
        QString source;
        bool continueAction;
        int tabs; // design, read, publish
        bool coverTappable;
    } cases[] = {
        {"no chapter", 0, QStringLiteral("user"), false, 2, true},
        {"chapters", 2, QStringLiteral("user"), true, 3, true},
        {"sample", 2, QStringLiteral("model_essay"), false, 2, false},
    };
    for (const auto &c : cases) {
        const PlumetWork work = create(QString::fromUtf8(c.name), PlumetGenre::longNovel, c.source);
        if (c.chapters) addChapters(work.id, c.chapters);
        LibraryWorkPage *page = open(work.id, QStringLiteral("plot"));
        ASSERT_TRUE(page && page->hero()) << c.name;
        EXPECT_EQ(page->hero()->objectName(), QStringLiteral("work-card-") + work.id);
        EXPECT_EQ(page->hero()->footer()->continueButton() != nullptr, c.continueAction) << c.name;
        EXPECT_EQ(page->hero()->footer()->tabButtons().size(), c.tabs) << c.name;
        // No hover is sent, so the badge must be visible on its own in all three cases, also on
        // the sample's cover that takes no tap.
        EXPECT_TRUE(page->hero()->cover()->badge()->isVisibleTo(page->hero()->cover())) << c.name;
        EXPECT_EQ(page->hero()->cover()->cursor().shape() == Qt::PointingHandCursor, c.coverTappable) << c.name;
        auto *updated = page->hero()->findChild<QLabel *>(QStringLiteral("library-work-updated"));
        ASSERT_TRUE(updated);
        EXPECT_TRUE(updated->text().startsWith(QStringLiteral("Updated "))) << updated->text().toStdString();
    }
}

TEST_F(WorkOverviewTest, ContinueWritingOpensTheStoredChapterWhileItIsListedElseTheLast) {
    const PlumetWork work = create(QStringLiteral("Continue"));
    const QList<PlumetChapter> chapters = addChapters(work.id, 3);
    // The stored session names the first of three chapters, so opening it cannot be confused with
    // the other rule, which would pick the last.
    WritingSession session;
    session.workId = work.id;
    session.chapterId = chapters.at(0).id;
    blockingWait(WritingSessionStore::write(session));
    LibraryWorkPage *page = open(work.id, QStringLiteral("plot"));
    ASSERT_TRUE(page);
    page->hero()->footer()->continueButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return router().currentState().name == QStringLiteral("library-chapter"); }));
    EXPECT_EQ(router().currentState().pathParameters.value(QStringLiteral("chapterId")), chapters.at(0).id);

    // The stored chapter is no longer in the list after this, so continuing has to fall back to
    // the last chapter, at(2).
    blockingWait(works().deleteChapter(chapters.at(0).id));
    page = open(work.id, QStringLiteral("plot"));
    ASSERT_TRUE(page);
    detachTask(page, page->continueWriting(), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] { return router().currentState().name == QStringLiteral("library-chapter"); }));
    EXPECT_EQ(router().currentState().pathParameters.value(QStringLiteral("chapterId")), chapters.at(2).id);

    // The reader opens at the first chapter and resumes its place; with none it says so.
    page = open(work.id, QStringLiteral("plot"));
    // The chapter at(0) was deleted above, so at(1) is now the first one. It is passed in the
    // path, while the wish to resume travels as the query parameter restoreProgress=1.
    blockingWait(page->openReaderFromWork());
    EXPECT_EQ(router().currentState().name, QStringLiteral("reader-chapter"));
    EXPECT_EQ(router().currentState().pathParameters.value(QStringLiteral("chapterId")), chapters.at(1).id);
    EXPECT_EQ(router().currentState().queryParameters.value(QStringLiteral("restoreProgress")), QStringLiteral("1"));
    const PlumetWork empty = create(QStringLiteral("Empty"));
    page = open(empty.id, QStringLiteral("plot"));
    blockingWait(page->openReaderFromWork());
    EXPECT_EQ(snack(), QStringLiteral("No chapters yet"));
}

TEST_F(WorkOverviewTest, ThePlotSectionFollowsTheGenre) {
    // Three genres for three outcomes: a long novel gets the plot overview with a world card, an
    // ebook gets it without the world card, and a medium-short work gets no design section at all.
    const struct {
        PlumetGenre genre;
        bool design;
        bool world;
    } cases[] = {{PlumetGenre::longNovel, true, true}, {PlumetGenre::ebook, true, false}, {PlumetGenre::mediumShort, false, false}};
    for (const auto &c : cases) {
        const PlumetWork work = create(QStringLiteral("genre"), c.genre);
        LibraryWorkPage *page = open(work.id, QStringLiteral("plot"));
        ASSERT_TRUE(page);
        if (!c.design) {
            // Nothing signals that a widget will not come, so a late one is given 50 ms before the
            // check that there is none.
            QTest::qWait(50);
            EXPECT_FALSE(page->designSection()) << toStorage(c.genre).toStdString();
            continue;
        }
        ASSERT_TRUE(waitShown(page, QStringLiteral("work-plot-overview")));
        EXPECT_EQ(label(page, QStringLiteral("work-outline-empty")), QStringLiteral("No story outline yet"));
        // shown() looks just once, so it comes after the waits for the overview and its outline
        // label.
        EXPECT_EQ(shown(page, QStringLiteral("work-world-create-entry")) != nullptr, c.world);
        EXPECT_TRUE(waitShown(page, QStringLiteral("work-foreshadowing-empty")));
    }
}

TEST_F(WorkOverviewTest, MoreCreatesAMissingGraphOnceAndOpensIt) {
    for (const QString &source : {QStringLiteral("user"), QStringLiteral("model_essay")}) {
        const PlumetWork work = create(QStringLiteral("More"), PlumetGenre::longNovel, source);
        LibraryWorkPage *page = open(work.id, QStringLiteral("plot"));
        ASSERT_TRUE(page);
        auto *more = waitShown<QPushButton>(page, QStringLiteral("work-outline-more"));
        ASSERT_TRUE(more);
        // Both clicks come before control returns to the event loop, so the second arrives while
        // the first is still being handled. It must not start another graph.
        more->click();
        more->click();
        ASSERT_TRUE(test::waitUntil([&] { return router().currentState().name == QStringLiteral("library-graph"); }));
        QTest::qWait(50);
        const QList<StoryGraph> rhythm = graphsOf(work.id, QStringLiteral("rhythm_tree"));
        ASSERT_EQ(rhythm.size(), 1) << source.toStdString();
        EXPECT_EQ(router().currentState().pathParameters.value(QStringLiteral("graphId")), rhythm.first().id);
    }
    // The world's create button seeds the world graph in the interface language.
    const PlumetWork world = create(QStringLiteral("World"));
    LibraryWorkPage *page = open(world.id, QStringLiteral("plot"));
    // From here on the local name create hides the fixture's create(), so the work has to be made
    // before this line.
    auto *create = waitShown<QPushButton>(page, QStringLiteral("work-world-create-entry"));
    ASSERT_TRUE(create);
    create->click();
    ASSERT_TRUE(test::waitUntil([&] { return graphsOf(world.id, QStringLiteral("world")).size() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return router().currentState().name == QStringLiteral("library-graph"); }));
    // Back on the page the card shows the seeded entries.
    page = open(world.id, QStringLiteral("plot"));
    ASSERT_TRUE(waitShown(page, QStringLiteral("world-outline-preview")));
    // The number of seeded entries is taken from the database, so the check follows the seed's
    // contents. The label says entry for 1 and entries for other counts.
    const int entries = int(blockingWait(story()->getGraphBundle(graphsOf(world.id, QStringLiteral("world")).first().id)).nodes.size());
    EXPECT_EQ(label(page, QStringLiteral("work-world-count")),
              QStringLiteral("%1 world %2").arg(entries).arg(entries == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
}

TEST_F(WorkOverviewTest, TheOutlineIsReadAgainOnlyWhenItsSignatureChanges) {
    const PlumetWork work = create(QStringLiteral("Outline"));
    addChapters(work.id, 4);
    const StoryGraph graph = blockingWait(story()->createRhythmGraphSeed(QString(), work.id));
    LibraryWorkPage *page = open(work.id, QStringLiteral("plot"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitShown(page, QStringLiteral("rhythm-outline-preview")));
    // The reference belongs to the page, so the test stays on it while the counter is in use. The
    // count so far is taken as a baseline, as opening may read more than once; later checks
    // compare with it and not with a fixed number.
    LibraryWorkOverviewCaches &caches = page->overviewCaches();
    const int first = caches.rhythmLoads;
    EXPECT_GE(first, 1);
    const StoryGraphBundle bundle = blockingWait(story()->getGraphBundle(graph.id));
    // Several nodes may be major rhythms; the loop keeps the last one. An empty id afterwards
    // means that none was found.
    StoryGraphNode stage;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType == QLatin1String("rhythm_major")) stage = node;
    }
    ASSERT_FALSE(stage.id.isEmpty());
    EXPECT_TRUE(label(page, QStringLiteral("work-outline-count")).endsWith(QStringLiteral(" major rhythms")));
    // For checks that nothing happens: 150 ms in which a read started after all would show in the
    // counter.
    const auto settle = [] { QTest::qWait(150); };

    // A payload the outline's signature does not hold: no read.
    blockingWait(works().database().execute(QStringLiteral("UPDATE story_graph_nodes SET payload_json = ? WHERE id = ?"),
                                            {SqlValue(QStringLiteral(R"({"note":"x"})")), SqlValue(stage.id)},
                                            {TableUpdate::any(QStringLiteral("story_graph_nodes"))}));
    settle();
    EXPECT_EQ(caches.rhythmLoads, first);
    // A label and a block revision: read again.
    blockingWait(story()->updateGraphNode(stage.id, QStringLiteral("Renamed stage")));
    ASSERT_TRUE(test::waitUntil([&] { return caches.rhythmLoads > first; }));
    ASSERT_TRUE(test::waitUntil([&] {
        auto *preview = page->designSection()->outlinePreview();
        return preview && preview->findChild<QAbstractButton *>(QStringLiteral("rhythm-preview-stage-0"));
    }));
    // A new baseline, so that reads caused by the rename are not taken for the answer to the block
    // revision. The next statement changes the block's row and leaves the graph node as it is.
    const int afterLabel = caches.rhythmLoads;
    ASSERT_TRUE(stage.blockId);
    blockingWait(works().database().execute(QStringLiteral("UPDATE story_blocks SET revision = revision + 1 WHERE id = ?"),
                                            {SqlValue(*stage.blockId)}, {TableUpdate::any(QStringLiteral("story_blocks"))}));
    ASSERT_TRUE(test::waitUntil([&] { return caches.rhythmLoads > afterLabel; }));

    // A tap on a stage's eye opens the read-only node reader.
    auto *eye = waitShown<QAbstractButton>(page, QStringLiteral("rhythm-preview-stage-preview-0"));
    ASSERT_TRUE(eye);
    eye->click();
    ASSERT_TRUE(test::waitUntil([&] {
        AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
        return frame && frame->findChild<QWidget *>(QStringLiteral("rhythm-node-reader-surface"));
    }));
    // The sheet is closed first, so the last check covers two things: reject() took it away, and
    // an unknown node id opens none.
    AppSheetFrame::topmostIn(&window)->reject();
    blockingWait(page->designSection()->_openRhythmPreviewNode(QStringLiteral("no such node")));
    QTest::qWait(30);
    EXPECT_FALSE(AppSheetFrame::topmostIn(&window));
}

TEST_F(WorkOverviewTest, TheForeshadowingCardCountsByStatus) {
    const PlumetWork work = create(QStringLiteral("Threads"));
    const QList<PlumetChapter> chapters = addChapters(work.id, 1);
    // The draft given here holds no status, so the entry is rebuilt from the new block's payload,
    // given its status and saved again. The start offset is the length of the title, 6 for "paid
    // a" and 7 for "paid bb", which puts the threads of one batch at different places in the
    // chapter.
    const auto add = [&](const QString &title, ForeshadowingStatus status) {
        ForeshadowingDraft draft;
        draft.workId = work.id;
        draft.description = title;
        draft.plant.chapterId = chapters.first().id;
        draft.plant.startOffset = qint64(title.size());
        const StoryBlock block = blockingWait(story()->createForeshadowingBlock(draft));
        ForeshadowingEntry entry = ForeshadowingEntry::fromBlock(Json::parse(block.payloadJson.toStdString()), block.id, work.id,
                                                                 block.title, block.summary);
        entry.status = status;
        blockingWait(story()->saveForeshadowingEntry(entry));
    };
    add(QStringLiteral("paid a"), ForeshadowingStatus::paidOff);
    add(QStringLiteral("paid bb"), ForeshadowingStatus::paidOff);
    add(QStringLiteral("gone"), ForeshadowingStatus::abandoned);
    LibraryWorkPage *page = open(work.id, QStringLiteral("plot"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitShown(page, QStringLiteral("work-foreshadowing-stats")));
    EXPECT_EQ(label(page, QStringLiteral("work-foreshadowing-stats")), QStringLiteral("Unresolved 0 · Paid off 2 · Abandoned 1"));
    // Two threads are paid off and one is abandoned, so none is left unresolved; in that state the
    // card offers All.
    EXPECT_EQ(label(page, QStringLiteral("work-foreshadowing-all")), QStringLiteral("All"));
    // The filler grows with i, from "open x" to "open xxxxx", so the titles and the offsets, 6 to
    // 10, all differ. Planted threads count as unresolved, which makes 5.
    for (int i = 0; i < 5; ++i) add(QStringLiteral("open %1").arg(QString(i + 1, QLatin1Char('x'))), ForeshadowingStatus::planted);
    // The card keeps its load until the page refreshes.
    blockingWait(page->reload());
    page = open(work.id, QStringLiteral("plot"));
    ASSERT_TRUE(test::waitUntil([&] {
        return label(page, QStringLiteral("work-foreshadowing-stats")) == QStringLiteral("Unresolved 5 · Paid off 2 · Abandoned 1");
    })) << label(page, QStringLiteral("work-foreshadowing-stats")).toStdString();
    int rows = 0;
    // The comparison adds 0 or 1 for each widget. Rows are matched by the common start of their
    // names, and hidden ones do not count: of five unresolved threads the card lists three.
    for (QWidget *w : page->findChildren<QWidget *>()) rows += w->objectName().startsWith(QStringLiteral("work-foreshadowing-row-")) && w->isVisibleTo(page);
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(shown(page, QStringLiteral("work-foreshadowing-all")));
}

// The fields leads and supporting say how many characters are created, shownLeads how many tiles
// the lead grid may have, and meta the total on the library part. With six leads the grid has 4
// tiles, while the meta and the tier's badge still say 6.
struct PeopleCase {
    const char *name;
    int leads;
    int supporting;
    int shownLeads; // -1: the entry card
    QString meta;
};

// The desktop frame keeps at most three works open: each test opens up to three.
void WorkOverviewTest::expectPeople(const PeopleCase &c) {
    // An ASSERT that fails here returns from this helper only, so a test that calls it twice still
    // runs its second case, on a work of its own.
    const PlumetWork work = create(QString::fromUtf8(c.name));
    for (int i = 0; i < c.leads; ++i) character(work.id, QStringLiteral("Lead %1").arg(i), Tier::lead);
    for (int i = 0; i < c.supporting; ++i) character(work.id, QStringLiteral("Side %1").arg(i), Tier::supporting);
    LibraryWorkPage *page = open(work.id, QStringLiteral("characters"));
    ASSERT_TRUE(page) << c.name;
    // profiles() has no value until the read ends. An empty list counts as loaded, which is what
    // the case with nobody needs.
    ASSERT_TRUE(test::waitUntil([&] { return page->designSection() && page->designSection()->profiles().has_value(); })) << c.name;
    EXPECT_EQ(label(page, QStringLiteral("work-people-library-meta")), c.meta) << c.name;
    if (c.shownLeads < 0) {
        EXPECT_TRUE(shown(page, QStringLiteral("work-people-library-entry"))) << c.name;
        EXPECT_FALSE(shown(page, QStringLiteral("work-people-tier-lead"))) << c.name;
    } else {
        auto *grid = qobject_cast<CharacterGridList *>(shown(page, QStringLiteral("work-people-tier-lead-grid")));
        ASSERT_TRUE(grid) << c.name;
        EXPECT_EQ(grid->tiles().size(), c.shownLeads) << c.name;
        auto *badge = qobject_cast<LibraryWorkBadge *>(shown(page, QStringLiteral("work-people-tier-lead-count")));
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->text(), QStringLiteral("Lead · %1").arg(c.leads)) << c.name;
    }
    // Without a bond graph: the entry card, and More creates the graph.
    EXPECT_TRUE(shown(page, QStringLiteral("design-graph-entry-bond"))) << c.name;
}

TEST_F(WorkOverviewTest, ThePeopleOverviewShowsTheFirstFourOfATier) {
    expectPeople({"three leads", 3, 0, 3, QStringLiteral("3")});
    expectPeople({"six leads", 6, 0, 4, QStringLiteral("6")});
}

TEST_F(WorkOverviewTest, WithoutLeadsThePeopleOverviewOffersTheLibrary) {
    expectPeople({"nobody", 0, 0, -1, QString()});
    // Supporting characters raise the total but do not fill the grid: with no one in the lead
    // tier, the entry card is shown.
    expectPeople({"supporting only", 0, 2, -1, QStringLiteral("2")});
}

TEST_F(WorkOverviewTest, TheRelationshipPartReadsTheBondGraph) {
    const PlumetWork work = create(QStringLiteral("Bonds"));
    const StoryBlock ada = character(work.id, QStringLiteral("Ada"), Tier::lead);
    const StoryBlock ben = character(work.id, QStringLiteral("Ben"), Tier::lead);
    const StoryGraph graph = blockingWait(story()->createEmptyBondGraph(work.id));
    blockingWait(story()->addBondCharacterColumn(ada.id, graph.id, work.id));
    // This is Ben's column as returned at creation. The two calls that follow change the stored
    // graph and not this copy, so the test uses it for its id and reads the bundle again when it
    // needs the node's contents.
    const StoryGraphNode lane = blockingWait(story()->addBondCharacterColumn(ben.id, graph.id, work.id));
    blockingWait(story()->updateBondCharacter(QStringLiteral("wary"), lane.id, QString(), QStringLiteral("rival")));
    blockingWait(story()->addBondEventNode(lane.id, graph.id, work.id, QStringLiteral("manual"), QStringLiteral("Duel")));
    // A lane naming a character block no longer in the library.
    StoryGraphNodeDraft stale;
    stale.graphId = graph.id;
    stale.nodeType = QStringLiteral("bond_character");
    stale.label = QStringLiteral("Ghost");
    // The block id matches no character, so what is known of this lane has to come from the node
    // itself. The name is expected without its surrounding spaces, and secondary_lead as the
    // matching tier.
    stale.payload = Json::parse(R"({"characterBlockId":"gone","characterName":" Ghost ","roleTier":"secondary_lead","relationshipType":"old friend","mentionCount":4})");
    stale.sortOrder = 50;
    const StoryGraphNode ghost = blockingWait(story()->createGraphNode(stale));

    LibraryWorkPage *page = open(work.id, QStringLiteral("characters"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return page->designSection() && page->designSection()->bondPreview(); }));
    EXPECT_EQ(label(page, QStringLiteral("work-people-relationship-meta")), QStringLiteral("1 event"));
    EXPECT_TRUE(shown(page, QStringLiteral("bond-preview-lane-") + lane.id));
    EXPECT_TRUE(shown(page, QStringLiteral("bond-preview-lane-") + ghost.id));
    // The section reads its people again when the story announces a change: the list it holds
    // is taken once it is loaded.
    ASSERT_TRUE(test::waitUntil([&] { return page->designSection()->profiles().has_value(); }));
    const QList<StoryCharacterProfile> profiles = *page->designSection()->profiles();
    // With no matching character a profile is made from the node. It is marked with the source
    // type graph and keeps the block id from the payload, even though nothing in the library
    // answers to it.
    const StoryCharacterProfile made = LibraryWorkDesignSection::_bondNodeProfile(ghost, profiles, work.id);
    EXPECT_EQ(made.sourceType, QStringLiteral("graph"));
    EXPECT_EQ(made.characterName, QStringLiteral("Ghost"));
    EXPECT_EQ(made.characterBlockId, QStringLiteral("gone"));
    EXPECT_EQ(made.mentionCount, 4);
    EXPECT_EQ(made.roleTier, Tier::secondaryLead);
    const StoryGraphBundle bundle = blockingWait(story()->getGraphBundle(graph.id));
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.id != lane.id) continue;
        EXPECT_EQ(LibraryWorkDesignSection::_bondNodeProfile(node, profiles, work.id).characterBlockId, ben.id);
    }
}

TEST_F(WorkOverviewTest, ASampleWorksRelationshipEntryIsLockedWhileMoreStillCreates) {
    const PlumetWork work = create(QStringLiteral("Sample"), PlumetGenre::longNovel, QStringLiteral("model_essay"));
    LibraryWorkPage *page = open(work.id, QStringLiteral("characters"));
    ASSERT_TRUE(page);
    auto *entry = waitShown<QAbstractButton>(page, QStringLiteral("design-graph-entry-bond"));
    ASSERT_TRUE(entry);
    // For a sample the entry card and the More button part ways: the card cannot be pressed, while
    // the button creates the one bond graph and opens it.
    EXPECT_FALSE(entry->isEnabled());
    auto *more = waitShown<QPushButton>(page, QStringLiteral("work-people-relationship-more"));
    ASSERT_TRUE(more);
    more->click();
    ASSERT_TRUE(test::waitUntil([&] { return router().currentState().name == QStringLiteral("library-graph"); }));
    EXPECT_EQ(graphsOf(work.id, QStringLiteral("bond")).size(), 1);
}

// The overview as the author sees it: a work with an outline, a world, two relationships and
// threads, in the plot and the characters section and on the board, light and night
// (INKVALE_SCREENSHOT_DIR keeps the pictures).
class WorkOverviewPicturesTest : public WorkOverviewTest {
protected:
    // The argument selects the names, the texts and the world seed. The interface language comes
    // from the fixture's LocaleScope, so the two have to agree for a picture in one language.
    void takePictures(const QString &language) {
        const bool zh = language == QLatin1String("zh");
        const PlumetWork work = create(zh ? QStringLiteral("雾港灯塔") : QStringLiteral("The Harbour Light"));
        const QList<PlumetChapter> chapters = addChapters(work.id, 6);
        blockingWait(story()->createRhythmGraphSeed(QString(), work.id));
        blockingWait(story()->createWorldGraphSeed(work.id, language));
        const StoryBlock ada = character(work.id, zh ? QStringLiteral("林雾") : QStringLiteral("Ada Marsh"), Tier::lead);
        const StoryBlock ben = character(work.id, zh ? QStringLiteral("沈舟") : QStringLiteral("Ben Hale"), Tier::lead);
        character(work.id, zh ? QStringLiteral("老周") : QStringLiteral("Old Joe"), Tier::secondaryLead);
        const StoryGraph bond = blockingWait(story()->createEmptyBondGraph(work.id));
        blockingWait(story()->addBondCharacterColumn(ada.id, bond.id, work.id));
        const StoryGraphNode lane = blockingWait(story()->addBondCharacterColumn(ben.id, bond.id, work.id));
        blockingWait(story()->updateBondCharacter(zh ? QStringLiteral("戒备") : QStringLiteral("wary"), lane.id, QString(),
                                                  zh ? QStringLiteral("宿敌") : QStringLiteral("rival")));
        blockingWait(story()->addBondEventNode(lane.id, bond.id, work.id, QStringLiteral("manual"),
                                               zh ? QStringLiteral("码头对峙") : QStringLiteral("Standoff at the pier")));
        // Four threads go on the first four of the six chapters, one each. The range 0 to 4 covers
        // the word "text" in a chapter such as "text 1", which is the excerpt given.
        for (int i = 0; i < 4; ++i) {
            ForeshadowingDraft draft;
            draft.workId = work.id;
            draft.description = zh ? QStringLiteral("钟声第%1次响起").arg(i + 1) : QStringLiteral("The bell rings for the %1th time").arg(i + 1);
            draft.plant.chapterId = chapters.at(i).id;
            draft.plant.startOffset = 0;
            draft.plant.endOffset = 4;
            draft.plant.excerpt = QStringLiteral("text");
            blockingWait(story()->createForeshadowingBlock(draft));
        }
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            AppAppearanceState appearance = AppAppearanceState::defaults();
            appearance.presetId = preset;
            // The theme service is one instance for the process, so the look set here holds for
            // later pages until the defaults are applied at the end.
            ThemeService::instance()->apply(appearance);
            for (const QString &tab : {QStringLiteral("plot"), QStringLiteral("characters")}) {
                LibraryWorkPage *page = open(work.id, tab);
                ASSERT_TRUE(page);
                // The frame keeps the work's page open: the section changes as its control would.
                page->setSection(tab == QLatin1String("plot") ? LibraryWorkSection::plot : LibraryWorkSection::characters);
                if (tab == QLatin1String("plot")) {
                    // The three cards load on their own, so each is waited for; otherwise the
                    // picture could show a card still empty.
                    ASSERT_TRUE(waitShown(page, QStringLiteral("rhythm-outline-preview")));
                    ASSERT_TRUE(waitShown(page, QStringLiteral("world-outline-preview")));
                    ASSERT_TRUE(waitShown(page, QStringLiteral("work-foreshadowing-stats")));
                } else {
                    ASSERT_TRUE(test::waitUntil([&] { return page->designSection() && page->designSection()->bondPreview(); }));
                }
                // The cards exist by now but may still be settling their layout, so a short pause
                // comes before the picture is taken.
                QTest::qWait(200);
                // The name carries language, preset and tab, as in
                // work-overview-en-warm_paper-plot, so the four pictures of a run stay apart.
                EXPECT_FALSE(test::screenshot(window, QStringLiteral("work-overview-%1-%2-%3").arg(language, preset, tab)).isNull());
                EXPECT_EQ(test::unreachableControls(page), QStringList()) << tab.toStdString();
            }
            // The board is pushed on top of the work page; in the next round open() goes to the
            // work's route again.
            router().pushNamed(QStringLiteral("library-foreshadowing"), {{QStringLiteral("workId"), work.id}});
            ASSERT_TRUE(test::waitUntil([&] {
                auto *board = test::currentRoutePageOf<ForeshadowingBoardPage>(*runtime);
                return board && board->loadState() == ForeshadowingBoardPage::LoadState::loaded;
            }));
            QTest::qWait(50);
            EXPECT_FALSE(test::screenshot(window, QStringLiteral("foreshadowing-board-%1-%2").arg(language, preset)).isNull());
            EXPECT_EQ(test::unreachableControls(test::currentRoutePageOf<ForeshadowingBoardPage>(*runtime)), QStringList());
        }
        ThemeService::instance()->apply(AppAppearanceState::defaults());
    }
};

TEST_F(WorkOverviewPicturesTest, InEnglish) { takePictures(QStringLiteral("en")); }

class WorkOverviewChinesePicturesTest : public WorkOverviewPicturesTest {
protected:
    // Built after the base class's English scope and destroyed before it, so Chinese is in force
    // during SetUp and the test, and the scopes end in reverse order.
    test::LocaleScope chinese{QStringLiteral("zh")};
};

TEST_F(WorkOverviewChinesePicturesTest, InChinese) { takePictures(QStringLiteral("zh")); }

} // namespace
