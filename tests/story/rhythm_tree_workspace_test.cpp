/*
 * Exercises the rhythm tree map and its outline panel over a real database, with widgets driven by
 * handler calls and by simulated mouse and keyboard input. Most tests build a RhythmHost, seed it
 * and open a workspace, then read the canvas keys, the toolbar and the lists in which the host's
 * callbacks record what reached them. Seeding has to come before opening, because the workspace
 * parameters read the graph the seed wrote. Tests that need edits written back go through the
 * library detail body instead, and two work on plain functions without a workspace.
 */
#include "shared_kit_test_support.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/story/presentation/rhythm_map_node_card.h"
#include "features/story/presentation/rhythm_outline_chapter_nodes.h"
#include "features/story/presentation/rhythm_outline_panel.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/presentation/tree_drag_reorder.h"
#include "app/app_appearance.h"
#include "app/platform/app_preferences.h"
#include "app/theme_service.h"
#include "data/database/story_graph_nodes_table.h"
#include "manual_clock.h"
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace rhythm_tree_workspace_test {

// The outline as the design-graph page shows it, every question answered yes.
LibraryGraphDetailBody *openOutlineBody(QWidget &window, std::shared_ptr<StoryRepository> repository,
                                        const QString &workId, const QString &graphId,
                                        std::function<void()> onAnalyzeBook = {}) {
    LibraryGraphDetailBodyParams params;
    params.repository = std::move(repository);
    params.workId = workId;
    params.graphId = graphId;
    params.onAnalyzeBook = std::move(onAnalyzeBook);
    // The window is the parent and deletes the body, so callers keep a plain pointer that stays
    // valid no longer than the window.
    auto *body = new LibraryGraphDetailBody(std::move(params), &window);
    body->confirm = [](QWidget *, SharedConfirmSheet) -> QCoro::Task<bool> { co_return true; };
    // The window must already have a layout. RhythmHost installs one in its constructor, and
    // without it this call would go through a null pointer.
    window.layout()->addWidget(body);
    return body;
}

// Lets queued work settle. One pass is not enough when a handler queues further events or a
// coroutine resumes from the event loop, so several short rounds run. qWait also delivers deferred
// deletes, which a bare processEvents can leave pending. It waits for no particular condition;
// where a result must arrive, the tests use waitUntil.
void drain() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

// Four stages of three beats over storage numbers 2-41 (a preface holds 1), and 51 body
// chapters past the last beat.
const QString seededTree = QStringLiteral(
    "book 1-92 {"
    " stage \"S1\" 2-11 { beat \"B11\" 2-4; beat \"B12\" 5-7; beat \"B13\" 8-11 };"
    " stage \"S2\" 12-21 { beat \"B21\" 12-14; beat \"B22\" 15-17; beat \"B23\" 18-21 };"
    " stage \"S3\" 22-31 { beat \"B31\" 22-24; beat \"B32\" 25-27; beat \"B33\" 28-31 };"
    " stage \"S4\" 32-41 { beat \"B41\" 32-34; beat \"B42\" 35-37; beat \"B43\" 38-41 } }");

// A work with a rhythm graph and chapters over a real database; the map is hosted in a window.
struct RhythmHost {
    // The workspace reads its words from the English tables.
    test::LocaleScope english{QStringLiteral("en")};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    StoryFixture fx;
    // Runs during member initialisation, so the clock and the fixture must be declared above it.
    // The fixture is given the same repository object, which means its helpers and the workspace
    // work through one instance.
    std::shared_ptr<StoryRepository> repo = [this] {
        fx.repository = std::make_shared<StoryRepository>(fx.database, fx.store, clock);
        return fx.repository;
    }();
    // Declared after the repository because the initialiser that puts the repository into the
    // fixture has to run first.
    StoryWork work = fx.newWork(QStringLiteral("Harbour Lights"));
    // Filled by seed(). Until then it has no graph id, and params() cannot read a bundle.
    RhythmTreeWritten tree;
    // Index 0 is the preface and index i is body chapter i. Storage numbers count the preface as
    // 1, so storage number n is at index n - 1: storage 12 is chapters[11], whose display number
    // is 11.
    QList<StoryChapter> chapters;
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<const RhythmTreeViewPreferencesStore> store =
        std::make_shared<RhythmTreeViewPreferencesStore>(preferences);
    // The workspace gets a raw pointer to this. Members are destroyed in reverse order, so the
    // window and the workspace inside it go before the controller does.
    RhythmTreeWorkspaceController controller;
    QWidget window;
    // Becomes null when the workspace is deleted. Tests that open the detail body assign its
    // workspace here, so that the helpers below act on that one.
    QPointer<RhythmTreeWorkspace> workspace;

    // Callbacks in the order they arrived, as "name:id", with the index appended for a reorder.
    // Tests compare the whole list, so an extra callback fails them too.
    QStringList calls;
    QStringList readers;
    QStringList details;
    std::optional<ChapterMetaEdit> metaAnswer;
    bool confirmAnswer = true;
    // Counts requests for the chapter list, raised when the list is asked for and not when it
    // arrives.
    int loads = 0;

    explicit RhythmHost(int width = 1280) {
        // The flag is static, so it covers each canvas made from here on. With animations off,
        // card positions can be read straight after an action.
        CanvasViewController::animationsEnabled = false;
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(width, 800);
        window.show();
        // Clicks and keyboard focus need a window that is really on screen, so the constructor
        // waits for exposure before a test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The seeded tree with a preface and 91 body chapters.
    void seed() {
        tree = writeRhythmTree(*repo, work.id, seededTree);
        // Sort order 0 puts the preface ahead of body chapter 1, which is what shifts storage
        // numbers one above display numbers.
        chapters << fx.putChapter(work.id, PlumetChapterKind::preface, 0);
        for (int i = 1; i <= 91; ++i) chapters << fx.putChapter(work.id, PlumetChapterKind::chapter, i);
    }

    // Looks up by title, so titles in the seeded tree have to be unique.
    QString node(const QString &title) const { return tree.nodeIds.value(title); }

    RhythmTreeWorkspaceParams params() {
        RhythmTreeWorkspaceParams p;
        p.controller = &controller;
        // Each call reads the graph again and wraps it in a new shared pointer. The reload test
        // depends on that: parameters from here carry a fresh bundle, while a copy of the
        // workspace's own parameters carries the old one.
        p.bundle = std::make_shared<const StoryGraphBundle>(blockingWait(repo->getGraphBundle(tree.graphId)));
        p.blocks = std::make_shared<const QList<StoryBlock>>(blockingWait(repo->listGraphBlocks(tree.graphId)));
        p.work = fx.work(work.id);
        p.repository = repo;
        p.preferencesStore = store;
        const std::shared_ptr<StoryRepository> repository = repo;
        const QString workId = work.id;
        p.loadChapters = [this, repository, workId]() {
            ++loads;
            return repository->listChapters(workId);
        };
        // Builds a callback that notes its own name and the node's id, for example "addChild:"
        // followed by the id. The outer lambda runs once per callback, the inner one each time the
        // workspace calls it.
        const auto record = [this](const char *name) {
            return [this, name](const StoryGraphNode &n) { calls << QString::fromLatin1(name) + ':' + n.id; };
        };
        p.onNodeSelected = record("selected");
        p.onAddChild = record("addChild");
        p.onAddSibling = record("addSibling");
        p.onEditNode = record("edit");
        p.onDeleteNode = record("delete");
        p.onOpenChapterPlanner = record("planner");
        // Only records the request. Nothing is written, so a test that wants the new order to come
        // back uses the detail body.
        p.onReorderNode = [this](const StoryGraphNode &n, int index) {
            calls << "reorder:" + n.id + ':' + QString::number(index);
        };
        p.onOpenChapter = [this](const QString &id) { calls << "chapter:" + id; };
        p.onAnalyzeBook = [this] { calls << QStringLiteral("analyze"); };
        return p;
    }

    RhythmTreeWorkspace *open(RhythmTreeWorkspaceParams p) {
        workspace = new RhythmTreeWorkspace(std::move(p), &window);
        hook(workspace);
        window.layout()->addWidget(workspace);
        // The outline state, the first canvas build and the chapter list become ready separately,
        // and the tests read from each of them. EXPECT is used because ASSERT returns without a
        // value and cannot be used in a function that returns a pointer.
        EXPECT_TRUE(waitUntil([this] {
            return workspace->outlineStateReady() && workspace->canvasGeneration() > 0 && workspace->chaptersLoaded();
        }));
        drain();
        return workspace;
    }
    RhythmTreeWorkspace *open() { return open(params()); }

    // Replaces whatever would open a sheet or ask a question. The answers are read from the host
    // when the question is asked, so a test can change confirmAnswer or metaAnswer between two
    // calls.
    void hook(RhythmTreeWorkspace *w) {
        w->nodeReaderOpener = [this](const RhythmTreeOutlineNode &n) { readers << n.id(); };
        w->chapterDetailOpener = [this](QWidget *, ChapterDetailSheetOptions options) -> QCoro::Task<> {
            details << options.chapter.id;
            co_return;
        };
        w->chapterMetaEditor = [this](QWidget *, QString, QString) -> QCoro::Task<std::optional<ChapterMetaEdit>> {
            co_return metaAnswer;
        };
        w->confirm = [this](QWidget *, SharedConfirmSheet) -> QCoro::Task<bool> { co_return confirmAnswer; };
    }

    // Keeps the graph's own node order, which the tests check along with the contents.
    QStringList canvasKeys() const {
        QStringList keys;
        for (const TreeGraphNode &n : workspace->canvas()->graph().nodes()) keys << n.key;
        return keys;
    }
    // Goes from scene to viewport coordinates, since simulated mouse events are given in the
    // viewport's. The card must be on the canvas, because the pointer is used unchecked.
    QPoint cardPoint(const QString &id) const {
        TreeGraphView *canvas = workspace->canvas();
        return canvas->viewportTransform().map(canvas->card(id)->sceneBoundingRect().center()).toPoint();
    }
    void click(const QString &id) {
        // Comes before the click point is worked out, so any scrolling it causes is already part
        // of cardPoint's result.
        workspace->canvas()->setCurrentNode(id);
        QTest::mouseClick(workspace->canvas()->viewport(), Qt::LeftButton, {}, cardPoint(id));
        drain();
    }
    // Calls the card's toggle handler directly, without hitting the small toggle with the mouse.
    void toggle(const QString &id) {
        workspace->_onCardToggled(id);
        drain();
    }
    // Gives the buttons' object names in child order, so an expected list fixes their order as
    // well. No toolbar gives an empty list.
    QStringList toolbarKeys() const {
        QStringList keys;
        if (!workspace->nodeToolbar()) return keys;
        for (QToolButton *b : workspace->nodeToolbar()->findChildren<QToolButton *>()) keys << b->objectName();
        return keys;
    }
    // Null means either that no toolbar is shown or that it lacks this button.
    QToolButton *toolbarButton(const QString &key) const {
        return workspace->nodeToolbar() ? workspace->nodeToolbar()->findChild<QToolButton *>(key) : nullptr;
    }
    // Looks the panel up afresh on each call, so a test can fetch it again after a change without
    // holding an old pointer.
    RhythmOutlinePanel *panel() const {
        return workspace->outlineSidePanel()->findChild<RhythmOutlinePanel *>(QStringLiteral("rhythm-outline-panel"));
    }
};

// Walks the map from fully folded to one beat's chapters and back, checking which nodes are on the
// canvas after each toggle.
TEST(RhythmTreeWorkspaceTest, TheMapShowsFoldedStagesThenOneStagesBeatsThenOneBeatsChapters) {
    RhythmHost host;
    host.seed();
    RhythmTreeWorkspace *workspace = host.open();
    const QString book = workspace->outline().root.id();
    const QString preface = QStringLiteral("ancillary:") + host.chapters[0].id;
    const QString group = RhythmOutlineChapters::unassignedGroupId;
    // Every stage starts folded; the preface sits before them and the group after.
    EXPECT_EQ(host.canvasKeys(), (QStringList{book, preface, host.node("S1"), host.node("S2"), host.node("S3"),
                                              host.node("S4"), group}));
    // Of 91 body chapters the beats own 40 (storage 2-41). That leaves 51, of which the group
    // offers 50.
    EXPECT_EQ(workspace->canvas()->card(group)->content().title, QStringLiteral("Unassigned chapters (first 50 of 51)"));
    EXPECT_TRUE(workspace->canvas()->card(host.node("S1"))->content().collapsed);

    host.toggle(host.node("S2"));
    EXPECT_TRUE(host.canvasKeys().contains(host.node("B21")));
    EXPECT_FALSE(host.canvasKeys().contains(host.node("B11")));
    // A beat owning chapters gets a toggle; opening it hangs its chapters under it, and another
    // beat's replaces them.
    EXPECT_TRUE(workspace->canvas()->card(host.node("B21"))->content().hasToggle);
    host.toggle(host.node("B21"));
    // Opening a beat's chapters also selects the beat and tells the host. Later tests clear the
    // recorded calls after toggling for this reason.
    EXPECT_EQ(workspace->selectedId()->value(), host.node("B21"));
    EXPECT_TRUE(host.calls.contains("selected:" + host.node("B21")));
    const QList<int> storage = {12, 13, 14};
    for (int number : storage) EXPECT_TRUE(host.canvasKeys().contains(host.chapters[number - 1].id)) << number;
    host.toggle(host.node("B22"));
    // chapters[11] is storage 12, the first of B21, and chapters[14] is storage 15, the first of
    // B22. The latter is body chapter 14, hence its title T14.
    EXPECT_FALSE(host.canvasKeys().contains(host.chapters[11].id));
    EXPECT_TRUE(host.canvasKeys().contains(host.chapters[14].id));
    EXPECT_EQ(workspace->canvas()->card(host.chapters[14].id)->content().title, QStringLiteral("T14"));

    // The group opens on its first 50 chapters; folding the book keeps the group and them.
    host.toggle(group);
    // The group's chapters are storage 42-91, so chapters[91], storage 92, is the one left out.
    EXPECT_EQ(workspace->canvas()->graph().successors(workspace->canvas()->graph().indexOf(group)).size(), 50);
    host.toggle(book);
    const QStringList folded = host.canvasKeys();
    // The book, the group and its 50 chapters. The stages and the preface fold away with the book.
    EXPECT_EQ(folded.size(), 1 + 1 + 50);
    EXPECT_EQ(folded[0], book);
    EXPECT_EQ(folded[1], group);

    // Screen readers hear level, title and range.
    host.toggle(book);
    // S2 covers storage 12-21. The preface takes one number, so the spoken range is 11-20.
    EXPECT_EQ(workspace->_accessibleNodeName(host.node("S2")), QStringLiteral("Major rhythm: S2, Ch. 11-20"));
}

// Calls the ownership and node-building functions on hand-made data, so the ranges can overlap,
// which the seeded tree's do not.
TEST(RhythmTreeWorkspaceTest, ChaptersBelongToTheFirstBeatInOrderAndShowTheirDisplayNumbers) {
    // Held by pointer so that the Chinese scope can end partway through the test, before the
    // English one opens.
    auto chinese = std::make_unique<test::LocaleScope>(QStringLiteral("zh"));
    // Two beats over storage 3-4, a preface at storage 1 and a blank-titled first body chapter.
    RhythmTreeOutlineNode book;
    book.level = RhythmTreeOutlineLevel::book;
    book.node.id = QStringLiteral("book");
    const auto beat = [](const char *id, qint64 start, qint64 end) {
        RhythmTreeOutlineNode n;
        n.level = RhythmTreeOutlineLevel::beat;
        n.node.id = QString::fromLatin1(id);
        n.startChapter = start;
        n.endChapter = end;
        return n;
    };
    RhythmTreeOutlineNode stage;
    stage.level = RhythmTreeOutlineLevel::stage;
    stage.node.id = QStringLiteral("stage");
    stage.children = {beat("first", 2, 4), beat("second", 3, 6)};
    book.children = {stage};
    QList<StoryChapter> body;
    // The numbering sees the preface, while the body list leaves it out. Body chapter 1 therefore
    // has index 0 in the list, storage number 2 and display number 1.
    QList<ChapterNumberingRow> rows{{QStringLiteral("preface"), 0, QStringLiteral("preface")}};
    for (int order = 1; order <= 7; ++order) {
        StoryChapter chapter;
        chapter.id = QStringLiteral("c%1").arg(order);
        chapter.sortOrder = order;
        chapter.kind = QStringLiteral("chapter");
        // A title of nothing but spaces counts as blank, so the first chapter must get a generated
        // title.
        chapter.title = order == 1 ? QStringLiteral("  ") : QStringLiteral("Title %1").arg(order);
        body << chapter;
        rows << ChapterNumberingRow{chapter.id, order, chapter.kind};
    }
    const ChapterNumbering numbering = ChapterNumbering::fromRows(rows);
    const RhythmChapterOwners owners = RhythmChapterOwners::compute(book, body);
    // Storage 3 and 4 lie in both ranges: the first beat keeps them.
    EXPECT_EQ(owners.byBeat.value("first"), (QList<int>{0, 1, 2}));
    EXPECT_EQ(owners.byBeat.value("second"), (QList<int>{3, 4}));
    EXPECT_EQ(owners.unassigned, (QList<int>{5, 6}));
    const QList<RhythmTreeOutlineNode> nodes = rhythmChaptersOfBeat(owners, book.children[0].children[0], body, numbering);
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_EQ(nodes[0].startChapter, 2);
    EXPECT_EQ(nodes[0].chapterNumber, 1);
    EXPECT_EQ(nodes[0].title, QStringLiteral("第 1 章"));
    chinese.reset();
    {
        const test::LocaleScope english(QStringLiteral("en"));
        // The generated title is made in the language current at the time of the call. The nodes
        // built earlier keep their Chinese text, so the list is built again here.
        EXPECT_EQ(rhythmChaptersOfBeat(owners, book.children[0].children[0], body, numbering)[0].title,
                  QStringLiteral("Chapter 1"));
    }
    EXPECT_EQ(nodes[0].parentId, QStringLiteral("first"));
    EXPECT_EQ(nodes[1].title, QStringLiteral("Title 2"));
    // The last argument caps the list: c6 and c7 are both unassigned, and a limit of 1 returns c6
    // alone.
    const QList<RhythmTreeOutlineNode> loose = rhythmUnassignedChapterNodes(owners, book, body, numbering, 1);
    ASSERT_EQ(loose.size(), 1);
    EXPECT_EQ(loose[0].id(), QStringLiteral("c6"));
    EXPECT_EQ(loose[0].parentId, QStringLiteral("book"));
}

// A table of nodes, each selected and then given one toolbar press. It checks which callback
// reaches the host, with which id, and whether the toolbar survives the press.
TEST(RhythmTreeWorkspaceTest, EachLevelHasItsToolbarAndItsActionsReachTheHost) {
    RhythmHost host;
    host.seed();
    RhythmTreeWorkspace *workspace = host.open();
    const QString book = workspace->outline().root.id();
    host.toggle(host.node("S1"));
    host.toggle(host.node("B11"));
    const QString chapter = host.chapters[1].id;
    // Storage 61, which lies within the 50 chapters the group shows (storage 42-91), so opening
    // the group puts it on the map.
    const QString loose = host.chapters[60].id;
    host.toggle(RhythmOutlineChapters::unassignedGroupId);
    const struct {
        QString id;
        // The expected buttons in order. An empty list skips this check, for a level whose full
        // toolbar another row already covers.
        QStringList keys;
        QString pressed;
        // The same button can mean different things by level. Adding an act on the book asks for a
        // child, while on a stage it asks for a sibling. For a chapter under a beat, the planner
        // call carries the beat's id and not the chapter's.
        QString call;
        // Requests that add or delete a rhythm node close the toolbar. Editing and chapter
        // planning leave it open, and the selection stays in either case.
        bool toolbarAfter;
    } cases[] = {
        {book,
         {"rhythm-toolbar-add-act", "rhythm-toolbar-analyze-book", "rhythm-toolbar-edit", "rhythm-toolbar-delete"},
         "rhythm-toolbar-add-act", "addChild:" + book, false},
        {host.node("S1"),
         {"rhythm-toolbar-add-act", "rhythm-toolbar-add-beat", "rhythm-toolbar-edit", "rhythm-toolbar-delete"},
         "rhythm-toolbar-add-beat", "addChild:" + host.node("S1"), false},
        {host.node("B11"),
         {"rhythm-toolbar-add-beat", "rhythm-toolbar-edit", "rhythm-toolbar-chapters", "rhythm-toolbar-delete"},
         "rhythm-toolbar-chapters", "planner:" + host.node("B11"), true},
        {host.node("B12"), {}, "rhythm-toolbar-edit", "edit:" + host.node("B12"), true},
        {host.node("S2"), {}, "rhythm-toolbar-add-act", "addSibling:" + host.node("S2"), false},
        {host.node("B13"), {}, "rhythm-toolbar-delete", "delete:" + host.node("B13"), false},
        {chapter,
         {"rhythm-toolbar-add-chapter", "rhythm-toolbar-edit-chapter", "rhythm-toolbar-delete-chapter"},
         "rhythm-toolbar-add-chapter", "planner:" + host.node("B11"), true},
        // An unassigned chapter plans chapters for the book.
        {loose, {}, "rhythm-toolbar-add-chapter", "planner:" + book, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        workspace->_onCardPressed(c.id);
        workspace->_onCardTapped(c.id);
        drain();
        if (!c.keys.isEmpty()) {
            EXPECT_EQ(host.toolbarKeys(), c.keys);
        }
        QToolButton *button = host.toolbarButton(c.pressed);
        ASSERT_NE(button, nullptr);
        // Selecting the node may already have recorded a call, so the list is emptied to leave
        // just what the button causes.
        host.calls.clear();
        button->click();
        drain();
        EXPECT_EQ(host.calls, QStringList{c.call});
        EXPECT_EQ(workspace->nodeToolbar() != nullptr, c.toolbarAfter);
        EXPECT_EQ(workspace->selectedId()->value(), c.id);
    }
    // The book cannot be deleted and says why.
    workspace->_selectNode(book);
    ASSERT_NE(host.toolbarButton("rhythm-toolbar-delete"), nullptr);
    // The button stays in the toolbar but is disabled, and its accessible name carries the reason.
    EXPECT_FALSE(host.toolbarButton("rhythm-toolbar-delete")->isEnabled());
    EXPECT_EQ(host.toolbarButton("rhythm-toolbar-delete")->accessibleName(),
              QStringLiteral("The book node cannot be deleted"));
    // The group, the preface and a chapter of the map have no node toolbar of their own.
    workspace->_onCardPressed(RhythmOutlineChapters::unassignedGroupId);
    // Pressing the group leaves the selection on another node, so it never takes over as the
    // selected id.
    EXPECT_NE(workspace->selectedId()->value(), RhythmOutlineChapters::unassignedGroupId);
    workspace->_selectNode(QStringLiteral("ancillary:") + host.chapters[0].id);
    drain();
    EXPECT_EQ(workspace->nodeToolbar(), nullptr);
}

// Covers the two-step rule with the mouse on a stage and with the Enter key on a chapter.
TEST(RhythmTreeWorkspaceTest, AFirstClickSelectsAndASecondOpensTheReaderOrTheChapter) {
    RhythmHost host;
    host.seed();
    RhythmTreeWorkspace *workspace = host.open();
    host.click(host.node("S3"));
    EXPECT_EQ(workspace->selectedId()->value(), host.node("S3"));
    // Comparing the whole list shows that one click reported the selection exactly once and did
    // nothing else.
    EXPECT_EQ(host.calls, QStringList{"selected:" + host.node("S3")});
    EXPECT_TRUE(host.readers.isEmpty());
    host.click(host.node("S3"));
    EXPECT_EQ(host.readers, QStringList{host.node("S3")});

    // Enter on the focused card acts as a click.
    host.toggle(host.node("S3"));
    host.toggle(host.node("B31"));
    // Storage 22, the first chapter of B31, which the two toggles above brought onto the map.
    const QString chapter = host.chapters[21].id;
    // Opening B31 selected it and was recorded, so the list is cleared before checking that a
    // chapter selection adds nothing.
    host.calls.clear();
    workspace->canvas()->setFocus();
    workspace->canvas()->setCurrentNode(chapter);
    QTest::keyClick(workspace->canvas(), Qt::Key_Return);
    drain();
    EXPECT_EQ(workspace->selectedId()->value(), chapter);
    EXPECT_EQ(workspace->toolbarId()->value(), chapter);
    EXPECT_TRUE(host.calls.isEmpty()) << "a chapter selection is not the host's";
    EXPECT_TRUE(host.details.isEmpty());
    QTest::keyClick(workspace->canvas(), Qt::Key_Return);
    drain();
    EXPECT_EQ(host.details, QStringList{chapter});

    // A chapter the lists do not hold as a body chapter opens in the editor instead.
    blockingWait(workspace->_openChapterDetail(QStringLiteral("elsewhere")));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("chapter:elsewhere")));
}

// Runs the chapter edit and delete coroutines to their end with canned answers, then compares the
// database, the map and the selection.
TEST(RhythmTreeWorkspaceTest, ChapterEditsAndDeletesWriteAndReloadAndAFailureShows) {
    RhythmHost host;
    host.seed();
    RhythmTreeWorkspace *workspace = host.open();
    host.toggle(host.node("S1"));
    host.toggle(host.node("B11"));
    // Storage 3, the second of B11's chapters 2-4. The failure part below uses storage 4, so it
    // does not depend on the chapter deleted here.
    const QString chapter = host.chapters[2].id;
    workspace->_selectChapterNode(chapter);

    host.metaAnswer = ChapterMetaEdit{QStringLiteral("New summary"), QStringLiteral("New title")};
    int loads = host.loads;
    blockingWait(workspace->_editChapterMeta(chapter));
    EXPECT_EQ(host.fx.chapter(chapter).title, QStringLiteral("New title"));
    // Checks that a reload took place without fixing how many there were.
    EXPECT_GT(host.loads, loads);
    EXPECT_EQ(workspace->canvas()->card(chapter)->content().title, QStringLiteral("New title"));

    // Cancelling the question changes nothing; confirming removes the chapter and the selection.
    host.confirmAnswer = false;
    blockingWait(workspace->_deleteChapter(chapter));
    EXPECT_TRUE(host.canvasKeys().contains(chapter));
    EXPECT_EQ(workspace->selectedId()->value(), chapter);
    host.confirmAnswer = true;
    blockingWait(workspace->_deleteChapter(chapter));
    drain();
    EXPECT_FALSE(host.canvasKeys().contains(chapter));
    EXPECT_EQ(workspace->selectedId()->value(), std::nullopt);
    EXPECT_EQ(workspace->nodeToolbar(), nullptr);

    // A chapter gone underneath: the update fails, says so, and the lists stay.
    const QString other = host.chapters[3].id;
    // Deletes the row with plain SQL, so the workspace is not told and still lists the chapter
    // when the edit begins.
    host.fx.exec(QStringLiteral("DELETE FROM story_chapters WHERE id = ?"), {SqlValue(other)});
    loads = host.loads;
    blockingWait(workspace->_editChapterMeta(other));
    // A failed update must not ask for the chapters again. The stale chapter therefore stays in
    // the lists, which the last check confirms.
    EXPECT_EQ(host.loads, loads);
    // The message is looked up in the window by object name. The test asks for some text but does
    // not fix the wording.
    auto *snack = host.window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
    ASSERT_NE(snack, nullptr);
    EXPECT_FALSE(snack->text().isEmpty());
    EXPECT_TRUE(workspace->chapterNodesById().contains(other));
}

// The workspace tells new data from old by the objects it is handed, so a copy of its own
// parameters must not cost another read.
TEST(RhythmTreeWorkspaceTest, APageClosedOnTopOrAnotherBundleReloadsTheChapters) {
    RhythmHost host;
    host.seed();
    RhythmTreeWorkspace *workspace = host.open();
    const int loads = host.loads;
    // The same objects again read nothing; a fresh bundle from the host does.
    RhythmTreeWorkspaceParams same = workspace->params();
    workspace->setParams(same);
    drain();
    EXPECT_EQ(host.loads, loads);
    // params() reads the graph into new objects, which counts as a new bundle although the stored
    // rows are unchanged. Exactly one more load is expected.
    workspace->setParams(host.params());
    ASSERT_TRUE(waitUntil([&] { return host.loads == loads + 1; }));
}

// Uses the detail body instead of the recording host, since the reorder has to be written and come
// back as a new outline.
TEST(RhythmTreeWorkspaceTest, DroppingAStageCountsStagesOnlyAndOnlyStagesAndBeatsMayBeDragged) {
    RhythmHost host;
    host.seed();
    auto *design = openOutlineBody(host.window, host.repo, host.work.id, host.tree.graphId);
    ASSERT_TRUE(waitUntil([&] { return design->rhythmWorkspace() && design->rhythmWorkspace()->chaptersLoaded(); }));
    drain();
    RhythmTreeWorkspace *workspace = design->rhythmWorkspace();
    host.workspace = workspace;
    const QString group = RhythmOutlineChapters::unassignedGroupId;
    const QString preface = QStringLiteral("ancillary:") + host.chapters[0].id;
    const QStringList siblings = host.canvasKeys();
    // The preface comes straight after the book and the group comes last. Both sit on the canvas
    // among the stages, so a drop position counted there differs from a position among stages.
    ASSERT_EQ(siblings.indexOf(preface), 1);
    ASSERT_EQ(siblings.last(), group);
    // The group, the preface and the book cannot start a drag; a stage can.
    for (const QString &id : {group, preface, workspace->outline().root.id()}) {
        EXPECT_FALSE(workspace->_mayDragRhythmNode(id)) << id.toStdString();
        // The drag controller must refuse as well, not just the predicate, since it is what starts
        // a drag.
        EXPECT_FALSE(workspace->dragController()->begin(id, QPointF(10, 10))) << id.toStdString();
    }
    EXPECT_TRUE(workspace->_mayDragRhythmNode(host.node("S1")));

    // The host's answer is watched on its way, without another load.
    QList<int> reordered;
    // Wraps the callback in place at the time: the index is noted, then passed on so that the move
    // is still written. The bundle pointer is unchanged, so setting these parameters loads
    // nothing.
    const auto watch = [&] {
        RhythmTreeWorkspaceParams watched = workspace->params();
        const auto onReorder = watched.onReorderNode;
        watched.onReorderNode = [&reordered, onReorder](const StoryGraphNode &n, int index) {
            reordered << index;
            onReorder(n, index);
        };
        workspace->setParams(watched);
    };
    // S1 dropped after S2: the canvas counts the preface and S2 before the line, the move one stage.
    watch();
    workspace->_handleReorder(host.node("S1"), 2);
    EXPECT_EQ(reordered, QList<int>{1});
    const auto stageTitles = [&] {
        QStringList titles;
        for (const RhythmTreeOutlineNode &n : workspace->outline().root.children) {
            if (n.level == RhythmTreeOutlineLevel::stage) titles << n.title;
        }
        return titles;
    };
    // The new order shows once the write has finished and the outline has been rebuilt, so the
    // test waits for it. If it never arrives, the titles found are printed.
    ASSERT_TRUE(waitUntil([&] { return stageTitles() == QStringList{"S2", "S1", "S3", "S4"}; })) << stageTitles().join(',').toStdString();
    drain();
    // A drop at the stage's own place does nothing; one place down asks again.
    reordered.clear();
    // The outline has been reloaded since the first wrapping, so the callback is wrapped anew.
    // Were the old wrapper still in place, the index would be noted twice and the last check would
    // fail.
    watch();
    // S2 is now the first stage. Without it the canvas siblings are the preface, S1, S3 and S4, so
    // position 1 follows the preface and is stage place 0, where S2 already is. Position 2 follows
    // S1 and is stage place 1, a real move.
    workspace->_handleReorder(host.node("S2"), 1);
    EXPECT_TRUE(reordered.isEmpty());
    workspace->_handleReorder(host.node("S2"), 2);
    EXPECT_EQ(reordered, QList<int>{1});
}

TEST(RhythmTreeWorkspaceTest, AnArchivedWorkWritesNothingButStillSelectsAndFolds) {
    RhythmHost host;
    host.seed();
    // The status is changed before the body opens, so the work is already archived when it is
    // first read.
    host.fx.exec(QStringLiteral("UPDATE story_works SET status = 'archived' WHERE id = ?"), {SqlValue(host.work.id)});
    // An analyze callback is passed on purpose. Its absence from the workspace's parameters below
    // then shows that the read-only state dropped it, not that none was given.
    auto *design = openOutlineBody(host.window, host.repo, host.work.id, host.tree.graphId, [] {});
    ASSERT_TRUE(waitUntil([&] { return design->rhythmWorkspace() && design->rhythmWorkspace()->chaptersLoaded(); }));
    drain();
    host.workspace = design->rhythmWorkspace();
    EXPECT_TRUE(design->isReadOnly());
    const RhythmTreeWorkspaceParams &p = host.workspace->params();
    // An empty callback is how the workspace learns that an action is unavailable, so each writing
    // action has to be empty here.
    EXPECT_FALSE(p.onAddChild || p.onAddSibling || p.onDeleteNode || p.onReorderNode || p.onAnalyzeBook || p.onEditNode);
    host.click(host.node("S1"));
    EXPECT_EQ(host.workspace->selectedId()->value(), host.node("S1"));
    EXPECT_EQ(host.workspace->nodeToolbar(), nullptr);
    EXPECT_FALSE(host.workspace->_mayDragRhythmNode(host.node("S1")));
    host.toggle(host.node("S1"));
    EXPECT_TRUE(host.canvasKeys().contains(host.node("B11")));
    host.toggle(host.node("B11"));
    host.workspace->_selectChapterNode(host.chapters[1].id);
    EXPECT_EQ(host.workspace->nodeToolbar(), nullptr);
    // The delete is called directly, past the hidden toolbar, to show that the workspace itself
    // refuses. Equal counts mean no chapter row was removed.
    const qint64 before = host.fx.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters"));
    blockingWait(host.workspace->_deleteChapter(host.chapters[1].id));
    EXPECT_EQ(host.fx.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters")), before);
}

TEST(RhythmTreeWorkspaceTest, AddActOnANewOutlineOrAnOldBooklessOneGivesAStage) {
    // Runs both starting points through the same steps: a graph created with its book, and a
    // manual one whose outline has to show a placeholder in the book's place.
    for (const bool bookless : {false, true}) {
        SCOPED_TRACE(bookless);
        RhythmHost host;
        const StoryGraph graph = bookless ? blockingWait(host.repo->createManualGraph(host.work.id,
                                                                                      QStringLiteral("rhythm_tree"),
                                                                                      QStringLiteral("Outline")))
                                          : blockingWait(host.repo->createEmptyRhythmGraph(host.work.id));
        auto *design = openOutlineBody(host.window, host.repo, host.work.id, graph.id);
        // "Add act" asks for the new stage's title through the create sheet.
        design->rhythmCreateSheet = [](QWidget *, QString, std::optional<RhythmRangeConfig>)
            -> QCoro::Task<std::optional<RhythmNodeSheetResult>> {
            co_return RhythmNodeSheetResult{QStringLiteral("Act one"), QString(), std::nullopt, std::nullopt};
        };
        ASSERT_TRUE(waitUntil([&] { return design->rhythmWorkspace() && design->rhythmWorkspace()->outlineStateReady(); }));
        drain();
        host.workspace = design->rhythmWorkspace();
        // Copied, because adding the stage replaces the outline this would otherwise refer to.
        const RhythmTreeOutlineNode book = host.workspace->outline().root;
        EXPECT_EQ(book.isPlaceholder(), bookless);
        host.workspace->_selectNode(book.id());
        drain();
        ASSERT_NE(host.toolbarButton("rhythm-toolbar-add-act"), nullptr);
        host.toolbarButton("rhythm-toolbar-add-act")->click();
        ASSERT_TRUE(waitUntil([&] {
            // The workspace is fetched again on each try, so the check reads the current outline.
            // In the bookless case the placeholder must have become a real book with the stage as
            // its single child.
            const RhythmTreeOutline &outline = design->rhythmWorkspace()->outline();
            return !outline.root.isPlaceholder() && outline.root.children.size() == 1 &&
                   outline.root.children[0].level == RhythmTreeOutlineLevel::stage;
        }));
    }
}

TEST(RhythmTreeWorkspaceTest, AMapRebuildKeepsThePanelsRowsAndTheKeyboardOnItsRow) {
    RhythmHost host(1000);
    host.seed();
    RhythmTreeWorkspace *workspace = host.open();
    RhythmOutlinePanel *panel = host.panel();
    ASSERT_NE(panel, nullptr);
    // The row's address is kept and compared after the refresh. A rebuilt row would look the same
    // but would have lost the keyboard focus.
    RhythmOutlineRow *stage = panel->row(host.node("S2"));
    ASSERT_NE(stage, nullptr);
    stage->setFocus();
    workspace->refresh();
    drain();
    EXPECT_EQ(host.panel(), panel);
    EXPECT_EQ(panel->row(host.node("S2")), stage);
    EXPECT_TRUE(stage->hasFocus());
    // Unfolding puts the stage's beats right under it; folding takes them away again.
    QTest::keyClick(stage, Qt::Key_Right);
    drain();
    // An id without a row gives a null row and so index -1, which can never equal the position
    // after an existing row.
    const auto indexOf = [panel](const QString &id) { return panel->rows().indexOf(panel->row(id)); };
    EXPECT_EQ(indexOf(host.node("B21")), indexOf(host.node("S2")) + 1);
    EXPECT_TRUE(stage->hasFocus());
    QTest::keyClick(stage, Qt::Key_Left);
    drain();
    EXPECT_EQ(panel->row(host.node("B21")), nullptr);
    EXPECT_EQ(indexOf(host.node("S3")), indexOf(host.node("S2")) + 1);
}

// Drives the panel by arrow, keyboard and mouse, and checks that the folding agrees with the
// map's. The panel is fetched again after most changes.
TEST(RhythmTreeWorkspaceTest, ThePanelListsRowsFoldsWithTheOneStageRuleAndTakesKeys) {
    RhythmHost host(1000);
    host.seed();
    RhythmTreeWorkspace *workspace = host.open();
    RhythmOutlinePanel *panel = host.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->countLabel()->text(),
              QStringLiteral("%1 nodes").arg(workspace->outline().nodeCount()));
    EXPECT_EQ(panel->row(host.node("S1"))->width(), 278);
    EXPECT_EQ(panel->row(host.node("S1"))->secondLine(), QStringLiteral("Ch. 1-10"));
    ASSERT_NE(panel->row(RhythmOutlineChapters::unassignedGroupId), nullptr);
    // Storage 42, the first chapter no beat owns. The group was not opened here, so the panel
    // lists its chapters even while the map keeps them folded.
    EXPECT_NE(panel->row(host.chapters[41].id), nullptr) << "the group lists its chapters";

    // With one stage at a time, unfolding S1 then S2 leaves S1 folded, on the map too.
    panel->row(host.node("S1"))->arrow()->click();
    drain();
    panel = host.panel();
    panel->row(host.node("S2"))->arrow()->click();
    drain();
    EXPECT_TRUE(workspace->collapsedIds().contains(host.node("S1")));
    EXPECT_FALSE(host.canvasKeys().contains(host.node("B11")));
    panel = host.panel();
    // Beats have no arrow; their chapters follow them, inset, with their display numbers.
    EXPECT_EQ(panel->row(host.node("B21"))->arrow(), nullptr);
    const QList<RhythmOutlineRow *> rows = panel->rows();
    const auto at = [&rows](const QString &id) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i]->nodeId() == id) return i;
        }
        // The cast is needed because a lambda's returns must agree on one type, and the loop
        // returns a qsizetype.
        return qsizetype(-1);
    };
    // B21 was not toggled, so its first chapter, storage 12, follows it as soon as the stage is
    // open.
    EXPECT_EQ(at(host.chapters[11].id), at(host.node("B21")) + 1);
    EXPECT_EQ(rows[at(host.chapters[11].id)]->objectName(), "rhythm-outline-chapter-" + host.chapters[11].id);

    // Off, unfolding another stage leaves the first open.
    TreeViewSettings settings = workspace->viewSettings();
    settings.singleExpand = false;
    blockingWait(workspace->_updatePreferences(settings));
    drain();
    panel = host.panel();
    panel->row(host.node("S3"))->setFocus();
    QTest::keyClick(panel->row(host.node("S3")), Qt::Key_Right);
    drain();
    // S2 is still open from the earlier arrow click, so with the rule off both stages end up
    // unfolded.
    EXPECT_FALSE(workspace->collapsedIds().contains(host.node("S2")));
    EXPECT_FALSE(workspace->collapsedIds().contains(host.node("S3")));
    panel = host.panel();
    QTest::keyClick(panel->row(host.node("S3")), Qt::Key_Left);
    drain();
    EXPECT_TRUE(workspace->collapsedIds().contains(host.node("S3")));
    // Enter on a chapter row opens its detail; a press on a node row selects it.
    panel = host.panel();
    QTest::keyClick(panel->row(host.chapters[11].id), Qt::Key_Return);
    drain();
    EXPECT_EQ(host.details, QStringList{host.chapters[11].id});
    QTest::mousePress(panel->row(host.node("B21")), Qt::LeftButton, {}, QPoint(100, 10));
    drain();
    EXPECT_EQ(workspace->selectedId()->value(), host.node("B21"));
    // The click that selected opens nothing; a click on the selected row opens its reader, and a
    // double click opens a row once, whether or not it was selected.
    EXPECT_TRUE(host.readers.isEmpty());
    host.readers.clear();
    QTest::mouseClick(host.panel()->row(host.node("B21")), Qt::LeftButton, {}, QPoint(100, 10));
    drain();
    EXPECT_EQ(host.readers, QStringList{host.node("B21")});
    // The first round starts with B21 selected, so S2 is not. That round selects S2, which gives
    // the second round its starting state. A double click contains an ordinary click, which on a
    // selected row would open the reader by itself, so the two must not add up to two openings.
    for (const bool selectedBefore : {false, true}) {
        host.readers.clear();
        QTest::mouseDClick(host.panel()->row(host.node("S2")), Qt::LeftButton, {}, QPoint(100, 10));
        drain();
        EXPECT_EQ(host.readers, QStringList{host.node("S2")}) << selectedBefore;
    }

    const struct {
        RhythmTreeOutlineLevel level;
        double scale;
        int height;
    } heights[] = {{RhythmTreeOutlineLevel::book, 1, 60},       {RhythmTreeOutlineLevel::stage, 1.5, 72},
                   {RhythmTreeOutlineLevel::beat, 0.8, 48},      {RhythmTreeOutlineLevel::chapter, 4, 130},
                   {RhythmTreeOutlineLevel::ancillary, 6, 140}};
    // Takes one row per outline level, with text scales below, at and above 1, and expects whole
    // pixel heights.
    for (const auto &h : heights) EXPECT_EQ(RhythmOutlineRow::heightFor(h.level, h.scale), h.height) << h.scale;
}

} // namespace rhythm_tree_workspace_test

// The book's square holds as many title lines as its title font leaves room for. The text scale
// is in that font already; counted a second time, a large scale cut a title the square had room
// for to fewer lines.
TEST(RhythmMapNodeCardTest, TheBookSquareHoldsTheLinesItsScaledTitleHasRoomFor) {
    // The same title is measured at each scale. It is long enough to want several lines, so the
    // count reflects the room in the square: 3 lines at 1.0 and 1.3, and 2 at 1.6.
    const struct {
        double scale;
        int lines;
    } cases[] = {{1.0, 3}, {1.3, 3}, {1.6, 2}};
    for (const auto &c : cases) {
        test::useCardFont(c.scale, {});
        const TreeMapCardContent book = RhythmMapNodeCard::contentOf(
            RhythmTreeOutlineLevel::book, QStringLiteral("The Long Road over the Cloud Stair Mountains"), {}, {});
        EXPECT_EQ(book.titleLines, c.lines) << "text scale " << c.scale;
    }
    // The theme service is shared by the whole process, so the defaults are put back for later
    // tests. The loop uses EXPECT, which carries on after a failure, so this reset is still
    // reached.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    ThemeService::instance()->refreshFont();
}
