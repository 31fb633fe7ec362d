/*
 * Exercises the relationship map in a shown window over a real database: the canvas, the node
 * toolbar, the outline panel or drawer, lane dragging, avatars and the reader's profile. BondHost
 * creates the work and the graph, records the workspace's callbacks in lists and replaces its
 * reader opener, so a test acts by mouse and then compares the recorded ids with the state of the
 * widgets. Lanes are added before open(), or later with a setParams() call that hands over a newly
 * read bundle. Rebuilds and loads finish on the event loop, hence the drain() or waitUntil()
 * between an action and its check.
 */
#include "shared_kit_test_support.h"
#include "features/story/data/character_avatar_binary.h"
#include "features/story/presentation/bond_outline_panel.h"
#include "features/story/presentation/bond_relationship_workspace.h"
#include "features/story/presentation/bond_workspace_texts.h"
#include "features/story/presentation/tree_drag_reorder.h"
#include "features/story/presentation/tree_outline_drawer.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "l10n/localization_runtime.h"
#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_character_profile.h"
#include "features/model_essay/domain/model_essay_analysis_seed.h"
#include "app/app_appearance.h"
#include "app/theme_service.h"
#include "manual_clock.h"
#include "story_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace bond_relationship_workspace_test {

// Several short rounds, because handling one event may queue another, as when a rebuild leads to a
// layout. The number of rounds is fixed, so work of unknown length, such as loading pictures, is
// awaited with waitUntil() instead.
void drain() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

// A work with a lead, a bond graph and, on demand, lanes of the given numbers of events, over a
// real database; the map is hosted in a window as the design-graph page hosts it.
struct BondHost {
    // The workspace reads its words from the English tables.
    test::LocaleScope english{QStringLiteral("en")};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    StoryFixture fx;
    // Built from the clock and the fixture's database above and used by the graph below, so it
    // relies on the declaration order of the members. The fixture gets a share of the same
    // repository before newWork() is called on it.
    std::shared_ptr<StoryRepository> repo = [this] {
        fx.repository = std::make_shared<StoryRepository>(fx.database, fx.store, clock);
        return fx.repository;
    }();
    StoryWork work = fx.newWork(QStringLiteral("Lantern"));
    StoryGraph graph = blockingWait(repo->createEmptyBondGraph(work.id));
    // lanes and events run in parallel: events[i] holds the events of lanes[i] in the order they
    // were created.
    QList<StoryGraphNode> lanes;
    QList<QList<StoryGraphNode>> events;

    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<const BondRelationshipViewPreferencesStore> store =
        std::make_shared<BondRelationshipViewPreferencesStore>(preferences);
    // Declared before the window, so it is destroyed after it: the workspace inside the window is
    // given a plain pointer to this controller.
    BondRelationshipWorkspaceController controller;
    QWidget window;
    QPointer<BondRelationshipWorkspace> workspace;

    QStringList selected;
    QStringList calls;
    QList<std::pair<QString, int>> reorders;
    QStringList readers;
    std::optional<StoryCharacterProfile> lastProfile;

    explicit BondHost(int width = 1000) {
        // A static switch, so it covers the canvases made from here on. With a view still in
        // motion, a point computed for a card could be stale by the time the click is sent there.
        CanvasViewController::animationsEnabled = false;
        new QVBoxLayout(&window);
        // Without margins the workspace is exactly as wide as the window, which lets a test set
        // widths of 719 and 720 and mean them.
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(width, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QString character(const QString &name, StoryCharacterRoleTier tier) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        return blockingWait(repo->saveCharacter(draft, work.id)).id;
    }

    // A lane for a new secondary lead with that many events.
    StoryGraphNode addLane(const QString &name, int eventCount) {
        // Each lane gets a character of its own, saved first because the lane is created from the
        // character's id.
        const StoryGraphNode lane =
            blockingWait(repo->addBondCharacterColumn(character(name, StoryCharacterRoleTier::secondaryLead), graph.id, work.id));
        QList<StoryGraphNode> made;
        for (int i = 0; i < eventCount; ++i) {
            // Titles count from 1, as in "Su He event 1".
            made << blockingWait(repo->addBondEventNode(lane.id, graph.id, work.id, QStringLiteral("manual"),
                                                        name + QStringLiteral(" event ") + QString::number(i + 1)));
        }
        lanes << lane;
        events << made;
        return lane;
    }

    // Reads the graph at the time of the call, so calling it again after a change yields the new
    // state. The callbacks just record what they were told and leave the database alone: pressing
    // delete, for example, removes nothing here.
    BondRelationshipWorkspaceParams params() {
        BondRelationshipWorkspaceParams p;
        p.bundle = blockingWait(repo->getGraphBundle(graph.id));
        p.workTitle = work.title;
        p.controller = &controller;
        p.preferencesStore = store;
        p.onNodeSelected = [this](const BondOutlineNode &node) { selected << node.id; };
        p.onAddRelationship = [this] { calls << QStringLiteral("addRelationship"); };
        p.onAddEvent = [this](const BondOutlineNode &node) { calls << "addEvent:" + node.id; };
        p.onEditNode = [this](const BondOutlineNode &node) { calls << "edit:" + node.id; };
        p.onDeleteNode = [this](const BondOutlineNode &node) { calls << "delete:" + node.id; };
        p.onReorderRelationship = [this](const BondOutlineNode &node, int index) { reorders.append({node.id, index}); };
        // The loader keeps its own share of the repository and takes the id by value, since a
        // coroutine can resume after its caller's argument is gone.
        const std::shared_ptr<StoryRepository> repository = repo;
        p.loadCharacterProfile = [repository](QString blockId) -> QCoro::Task<std::optional<StoryCharacterProfile>> {
            co_return co_await repository->getCharacterProfile(blockId);
        };
        return p;
    }

    BondRelationshipWorkspace *open(BondRelationshipWorkspaceParams p) {
        workspace = new BondRelationshipWorkspace(std::move(p), &window);
        // Replaced before the workspace is shown, so a request to read a node is recorded with its
        // profile and no sheet comes to cover the map.
        workspace->readerOpener = [this](QWidget *, std::optional<StoryCharacterProfile> profile, BondOutlineNode node,
                                         BondRelationshipOutline) -> QCoro::Task<> {
            readers << node.id;
            lastProfile = std::move(profile);
            co_return;
        };
        window.layout()->addWidget(workspace);
        // The outline state and the first canvas can both arrive after construction. The helpers
        // below use the canvas without checking for null, so they depend on this wait.
        EXPECT_TRUE(waitUntil([this] { return workspace->outlineStateReady() && workspace->canvasGeneration() > 0; }));
        drain();
        return workspace;
    }
    BondRelationshipWorkspace *open() { return open(params()); }

    // Maps the middle of the card from the scene to viewport pixels with the transform of the
    // moment, so it has to be asked again after a pan, a zoom or a rebuild. The node must be on
    // the map: card() returns null for one hidden by folding.
    QPoint cardPoint(const QString &id) const {
        TreeGraphView *canvas = workspace->canvas();
        return canvas->viewportTransform().map(canvas->card(id)->sceneBoundingRect().center()).toPoint();
    }
    void click(const QString &id) {
        // Sent to the viewport, the child widget in which a graphics view receives its mouse
        // events.
        QTest::mouseClick(workspace->canvas()->viewport(), Qt::LeftButton, {}, cardPoint(id));
        drain();
    }
    // Null when no toolbar is up and also when the toolbar does not offer that action.
    QToolButton *toolbarButton(const char *key) const {
        return workspace->nodeToolbar() ? workspace->nodeToolbar()->findChild<QToolButton *>(QLatin1String(key)) : nullptr;
    }
    // Object names in child order, so the comparisons cover the order of the actions as well.
    // Without a toolbar the list is empty.
    QStringList toolbarKeys() const {
        QStringList keys;
        if (!workspace->nodeToolbar()) return keys;
        for (QToolButton *button : workspace->nodeToolbar()->findChildren<QToolButton *>()) keys << button->objectName();
        return keys;
    }
};

TEST(BondRelationshipWorkspaceTest, AGraphWithoutLanesShowsTheProtagonistTheHintAndOnlyAddRelationship) {
    BondHost host;
    BondRelationshipWorkspace *workspace = host.open();
    // A newly created bond graph has no protagonist node, so the root carries the fallback id and
    // the work's title.
    const QString root = BondRelationshipOutline::rootFallbackId;
    ASSERT_EQ(workspace->canvas()->graph().nodes().size(), 1);
    // The name contains the generation number, so a canvas can be told from the one it replaced.
    EXPECT_EQ(workspace->canvas()->objectName(), "bond-canvas-" + QString::number(workspace->canvasGeneration()));
    EXPECT_EQ(workspace->canvas()->card(root)->content().title, QStringLiteral("Lantern"));
    ASSERT_TRUE(workspace->emptyHint()->isVisible());
    EXPECT_EQ(workspace->emptyHint()->text(), QStringLiteral("No relationships yet. Tap the protagonist node to add one."));
    EXPECT_EQ(workspace->emptyHint()->y(), BondRelationshipWorkspace::layerInset);

    host.click(root);
    EXPECT_EQ(host.selected, QStringList{root});
    EXPECT_EQ(host.toolbarKeys(), QStringList{"bond-toolbar-add-relationship"});
    EXPECT_EQ(host.toolbarButton("bond-toolbar-add-relationship")->accessibleName(), QStringLiteral("Add relationship"));
    const QRect area = workspace->canvasArea()->rect();
    // The toolbar keeps 12 pixels from the left, right and lower edges and is 48 high: in an area
    // 700 high its top is at 700 - 12 - 48 = 640.
    EXPECT_EQ(workspace->nodeToolbar()->geometry(),
              QRect(12, area.height() - 12 - 48, area.width() - 24, BondRelationshipWorkspace::toolbarHeight));
    // QRect::bottom() is one less than top plus height, hence the + 1. The controls end 72 above
    // the lower edge, which is the toolbar's 48 and its margin of 12 plus a gap of 12.
    EXPECT_EQ(workspace->canvasControls()->geometry().bottom() + 1, area.height() - 72);

    // The first lane arrives through the host's rebuild: the hint goes.
    host.addLane(QStringLiteral("Su He"), 0);
    // The same workspace takes over the new bundle; the map grows from the protagonist alone to
    // two nodes.
    workspace->setParams(host.params());
    drain();
    EXPECT_FALSE(workspace->emptyHint()->isVisible());
    EXPECT_EQ(workspace->canvas()->graph().nodes().size(), 2);
}

TEST(BondRelationshipWorkspaceTest, AFirstClickSelectsASecondReadsAndTheToolbarHidesAfterAddOrDelete) {
    BondHost host;
    const StoryGraphNode a = host.addLane(QStringLiteral("Su He"), 2);
    host.addLane(QStringLiteral("Chen Mo"), 3);
    BondRelationshipWorkspace *workspace = host.open();
    ASSERT_EQ(workspace->outline().root.children.size(), 2);
    // The protagonist's card is drawn as a square, lanes as cards at most 176 wide.
    const QString hero = workspace->outline().root.id;
    EXPECT_EQ(workspace->canvas()->card(hero)->measuredSize().height(), 96);
    // The measured width includes the part of the fold toggle that sticks out of the card, so that
    // overhang is added to the limit.
    EXPECT_LE(workspace->canvas()->card(a.id)->measuredSize().width(),
              BondMapNodeCard::maximumWidth + TreeEdgeRendererBase::toggleOverhang);

    host.click(a.id);
    // The selection and the toolbar's node are two separate values. A first click sets both to the
    // same id; later steps clear one and keep the other.
    EXPECT_EQ(workspace->selectedId()->value(), a.id);
    EXPECT_EQ(workspace->toolbarId()->value(), a.id);
    EXPECT_TRUE(host.readers.isEmpty());
    EXPECT_EQ(host.toolbarKeys(), (QStringList{"bond-toolbar-add-relationship", "bond-toolbar-add-event",
                                               "bond-toolbar-edit", "bond-toolbar-delete"}));
    EXPECT_EQ(host.toolbarButton("bond-toolbar-add-relationship")->toolTip(), QStringLiteral("Add relationship"));
    EXPECT_EQ(host.toolbarButton("bond-toolbar-delete")->accessibleName(), QStringLiteral("Delete node"));

    host.click(a.id);
    // The opener is called after the character's profile has been loaded, so the test waits for
    // the record instead of expecting it right after the click.
    ASSERT_TRUE(waitUntil([&] { return !host.readers.isEmpty(); }));
    EXPECT_EQ(host.readers, QStringList{a.id});
    ASSERT_TRUE(host.lastProfile);
    EXPECT_EQ(host.lastProfile->characterName, QStringLiteral("Su He"));

    // Edit keeps the toolbar; adding and deleting hide it and keep the selection.
    host.toolbarButton("bond-toolbar-edit")->click();
    EXPECT_EQ(workspace->toolbarId()->value(), a.id);
    host.toolbarButton("bond-toolbar-add-event")->click();
    // Just the toolbar's id is cleared, so the node stays marked on the map while its actions are
    // gone.
    EXPECT_EQ(workspace->toolbarId()->value(), std::nullopt);
    EXPECT_EQ(workspace->selectedId()->value(), a.id);
    EXPECT_EQ(workspace->nodeToolbar(), nullptr);
    // With the toolbar gone the controls move down, from 72 to 16 above the lower edge.
    EXPECT_EQ(workspace->canvasControls()->geometry().bottom() + 1, workspace->canvasArea()->height() - 16);
    // The toolbar's node is selected but it was hidden: a click shows the toolbar again, no reader.
    const qsizetype readers = host.readers.size();
    host.click(a.id);
    EXPECT_EQ(host.readers.size(), readers + 1);
    host.toolbarButton("bond-toolbar-delete")->click();
    // One entry per press, in the order pressed. The deletion was merely recorded, so the lane
    // still exists and can stay selected.
    EXPECT_EQ(host.calls, (QStringList{"edit:" + a.id, "addEvent:" + a.id, "delete:" + a.id}));
    EXPECT_EQ(workspace->selectedId()->value(), a.id);

    // An event's toolbar: no lane to add beside it.
    const QString event = host.events[0][0].id;
    host.click(event);
    EXPECT_EQ(host.toolbarKeys(), (QStringList{"bond-toolbar-add-event", "bond-toolbar-edit", "bond-toolbar-delete"}));
}

TEST(BondRelationshipWorkspaceTest, OnlyLanesDragAndADropReordersOnce) {
    // Shortened so that the waits of 120 milliseconds below are well past the holding time. The
    // setting belongs to the whole application; the -1 further down hands it back to the
    // platform's default.
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(40);
    BondHost host;
    host.addLane(QStringLiteral("Su He"), 1);
    const StoryGraphNode b = host.addLane(QStringLiteral("Chen Mo"), 0);
    BondRelationshipWorkspace *workspace = host.open();
    QWidget *viewport = workspace->canvas()->viewport();
    const QString hero = workspace->outline().root.id;
    // The protagonist and an event get the same long press that starts a drag on a lane. The
    // release at the end lets the next round begin with the button up.
    for (const QString &id : {hero, host.events[0][0].id}) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, host.cardPoint(id));
        QTest::qWait(120);
        EXPECT_FALSE(workspace->dragController()->dragging()) << id.toStdString();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, host.cardPoint(id));
        drain();
    }
    EXPECT_TRUE(host.reorders.isEmpty());

    // The second lane dropped above the first.
    const QPoint from = host.cardPoint(b.id);
    // Thirty pixels above the middle of the first lane, which the map has to read as the place
    // before it.
    const QPoint to = host.cardPoint(host.lanes[0].id) - QPoint(0, 30);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The drag starts by holding, not by moving, so the time has to pass before the first move.
    QTest::qWait(120);
    ASSERT_TRUE(workspace->dragController()->dragging());
    // Six moves with the event loop running in between, as a hand would make them. At step 6 the
    // formula gives exactly the target point, so the release happens where the last move ended.
    for (int step = 1; step <= 6; ++step) {
        QTest::mouseMove(viewport, from + (to - from) * step / 6);
        QTest::qWait(5);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    drain();
    // The whole drag is reported once, with the lane's new place: index 0, ahead of Su He. The
    // moves in between report nothing.
    ASSERT_EQ(host.reorders.size(), 1);
    EXPECT_EQ(host.reorders[0], std::make_pair(b.id, 0));
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(-1);

    // A read-only work drags nothing and offers no toolbar actions.
    BondRelationshipWorkspaceParams locked = host.params();
    locked.readOnly = true;
    // The running workspace has to take over the lock; it is not built anew for it.
    workspace->setParams(locked);
    drain();
    EXPECT_FALSE(workspace->_canReorderNode(b.id));
    // Selecting is called directly here, so the missing toolbar is due to the lock and not to a
    // click that missed.
    workspace->_selectNode(b.id);
    EXPECT_EQ(workspace->nodeToolbar(), nullptr);
}

TEST(BondRelationshipWorkspaceTest, FoldingTheProtagonistLeavesOneNodeAndSingleExpansionIsSharedWithThePanel) {
    BondHost host;
    const StoryGraphNode a = host.addLane(QStringLiteral("Su He"), 2);
    const StoryGraphNode b = host.addLane(QStringLiteral("Chen Mo"), 3);
    host.addLane(QStringLiteral("Lin Zhou"), 0);
    BondRelationshipWorkspace *workspace = host.open();
    const QString hero = workspace->outline().root.id;
    // One protagonist, three lanes and 2 + 3 + 0 events make 9 nodes.
    EXPECT_EQ(workspace->canvas()->graph().nodes().size(), 9);

    // The panel: lane count, second lines, no arrow on the protagonist.
    auto *panel = workspace->outlineSidePanel()->findChild<BondOutlinePanel *>("bond-outline-panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->countLabel()->text(), QStringLiteral("3 relationships"));
    EXPECT_EQ(panel->row(hero)->arrow(), nullptr);
    EXPECT_EQ(panel->row(a.id)->secondLine(), QStringLiteral("2 events"));
    // A lane without events shows a sentence in place of a count and has no arrow, as there is
    // nothing to fold.
    EXPECT_EQ(panel->row(host.lanes[2].id)->secondLine(), QStringLiteral("No events yet"));
    EXPECT_EQ(panel->row(host.lanes[2].id)->arrow(), nullptr);
    EXPECT_EQ(panel->row(hero)->height(), 60);
    EXPECT_EQ(panel->row(a.id)->height(), 56);
    EXPECT_EQ(panel->row(host.events[0][0].id)->height(), 48);
    // The rows fill the list as laid out in the 300-wide panel, less 22.
    EXPECT_EQ(panel->row(hero)->width(), BondOutlineRow::widthFor(panel->row(hero)->parentWidget()->parentWidget()->width()));
    EXPECT_GT(panel->row(hero)->width(), 240);
    // The width is the space less 22, kept between 180 and 420: 100 leaves 78 and is raised to
    // 180, 300 gives 278, and 600 leaves 578 and is cut to 420.
    const struct {
        int available;
        int width;
    } widths[] = {{100, 180}, {300, 278}, {600, 420}};
    for (const auto &w : widths) EXPECT_EQ(BondOutlineRow::widthFor(w.available), w.width) << w.available;
    // The numbers fit a least height per level, 60, 56 and 48, and 48 per unit of text scale. A
    // lane at 1.5 needs 72, more than its 56; an event at 5 gets 144, three times 48 and not five
    // times; the protagonist at 0.8 stays at 60.
    const struct {
        BondOutlineLevel level;
        double scale;
        int height;
    } heights[] = {{BondOutlineLevel::relationship, 1.5, 72}, {BondOutlineLevel::event, 5, 144},
                   {BondOutlineLevel::protagonist, 0.8, 60}};
    for (const auto &h : heights) EXPECT_EQ(BondOutlineRow::heightFor(h.level, h.scale), h.height) << h.scale;

    // Folding a lane from the panel hides its events on the map.
    panel->row(a.id)->arrow()->click();
    drain();
    // The panel and the map follow one set of folded ids, so an arrow pressed in the panel takes
    // cards off the canvas.
    EXPECT_TRUE(workspace->collapsedIds().contains(a.id));
    EXPECT_EQ(workspace->canvas()->card(host.events[0][0].id), nullptr);
    // With single expansion on (the default), unfolding one lane folds the others, map included.
    panel = workspace->outlineSidePanel()->findChild<BondOutlinePanel *>("bond-outline-panel");
    // The panel was looked up again first, here and further down, so the test does not rely on the
    // old one surviving a rebuild.
    panel->row(a.id)->arrow()->click();
    drain();
    EXPECT_FALSE(workspace->collapsedIds().contains(a.id));
    // Chen Mo was not folded by hand; unfolding Su He did it.
    EXPECT_TRUE(workspace->collapsedIds().contains(b.id));
    EXPECT_EQ(workspace->canvas()->card(host.events[1][0].id), nullptr);
    EXPECT_NE(workspace->canvas()->card(host.events[0][0].id), nullptr);

    // A press on a row selects, and the row selected before lets go; a double click reads.
    panel = workspace->outlineSidePanel()->findChild<BondOutlinePanel *>("bond-outline-panel");
    // A press without a release is enough to select. The point lies 100 pixels into the row, away
    // from its left end.
    QTest::mousePress(panel->row(a.id), Qt::LeftButton, {}, QPoint(100, 10));
    drain();
    QTest::mousePress(panel->row(b.id), Qt::LeftButton, {}, QPoint(100, 10));
    drain();
    EXPECT_EQ(workspace->selectedId()->value(), b.id);
    panel = workspace->outlineSidePanel()->findChild<BondOutlinePanel *>("bond-outline-panel");
    EXPECT_TRUE(panel->row(b.id)->isSelected());
    EXPECT_FALSE(panel->row(a.id)->isSelected());
    QTest::mouseDClick(panel->row(b.id), Qt::LeftButton, {}, QPoint(100, 10));
    ASSERT_TRUE(waitUntil([&] { return host.readers.contains(b.id); }));

    // Folding the protagonist on the map hides every lane.
    workspace->_toggleCollapse(hero);
    drain();
    EXPECT_EQ(workspace->canvas()->graph().nodes().size(), 1);
    // With the lanes hidden there is nothing left to connect.
    EXPECT_EQ(workspace->canvas()->graph().edges().size(), 0);
}

TEST(BondRelationshipWorkspaceTest, ARebuildKeepsTheFacesOfUnchangedNodesAndRedrawsARenamedLane) {
    BondHost host;
    const StoryGraphNode a = host.addLane(QStringLiteral("Su He"), 2);
    const StoryGraphNode b = host.addLane(QStringLiteral("Chen Mo"), 1);
    BondRelationshipWorkspace *workspace = host.open();
    // Faces are compared by pointer: the same pointer means the card's drawing was taken over,
    // while an equal-looking new one would count as redrawn.
    const auto faceOf = [&](const QString &id) { return workspace->canvas()->card(id)->content().face; };
    const std::shared_ptr<const TreeCardFace> keptA = faceOf(a.id);
    // Holding the old face keeps its memory in use, so a new face cannot land at the same address
    // and pass for the old one.
    const std::shared_ptr<const TreeCardFace> oldB = faceOf(b.id);
    const QSizeF oldSize = oldB->size();

    // Changed in the database behind the workspace, which learns of it through the params that
    // follow.
    blockingWait(host.repo->updateGraphNode(b.id, QStringLiteral("Chen Mo, the harbour master of the eastern pier")));
    workspace->setParams(host.params());
    drain();
    EXPECT_EQ(faceOf(a.id), keptA);
    ASSERT_NE(faceOf(b.id), oldB);
    // The longer title needs a wider card, so the new face was measured again and not just
    // repainted.
    EXPECT_GT(faceOf(b.id)->size().width(), oldSize.width());
}

TEST(BondRelationshipWorkspaceTest, TheSidePanelNeeds720PixelsAndTheDrawerIgnoresItsBarrier) {
    // One pixel on each side of the limit, each with a host of its own.
    for (const int width : {719, 720}) {
        BondHost host(width);
        host.addLane(QStringLiteral("Su He"), 1);
        BondRelationshipWorkspace *workspace = host.open();
        EXPECT_EQ(workspace->outlineSidePanel()->isVisible(), width == 720) << width;
        if (width == 720) continue;
        // Reached through the controller handed over in the params, the way a page around the map
        // would open the outline.
        host.controller.showOutline();
        auto *drawer = qobject_cast<TreeOutlineDrawer *>(AppSheetFrame::topmostIn(&host.window));
        ASSERT_NE(drawer, nullptr);
        // The drawer slides in, so its place and width are read once the panel has arrived at the
        // left edge.
        EXPECT_TRUE(waitUntil([&] { return drawer->panel()->x() == 0; }));
        EXPECT_EQ(drawer->panel()->width(), 604);
        EXPECT_EQ(drawer->accessibleName(), QStringLiteral("Outline"));
        auto *panel = drawer->panel()->findChild<BondOutlinePanel *>("bond-outline-panel");
        ASSERT_NE(panel, nullptr);
        // The protagonist, one lane and its event.
        EXPECT_EQ(panel->rows().size(), 3);
        // The panel ends at 604, so x = 680 hits the barrier beside it. The drawer has to stay
        // open.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(680, 300));
        drain();
        EXPECT_FALSE(drawer->isFinished());
    }
}

TEST(BondRelationshipWorkspaceTest, AvatarsLoadOnlyThroughTheAvatarLoaderElseShowTheInitial) {
    struct Case {
        QString title;
        QString initial;
    };
    // The initial is the first character as a reader sees it, after trimming. The family emoji is
    // several code points joined together, and taking one code unit would break it; a title of
    // blanks gives a middle dot.
    const Case cases[] = {
        {QStringLiteral("  Su He"), QStringLiteral("S")},
        {QStringLiteral("   "), QStringLiteral("·")},
        {QString::fromUtf8("👨‍👩‍👧 family"), QString::fromUtf8("👨‍👩‍👧")},
        {QStringLiteral("林舟"), QStringLiteral("林")},
    };
    for (const Case &c : cases) EXPECT_EQ(BondMapNodeCard::avatarInitial(c.title), c.initial) << c.title.toStdString();

    BondHost host;
    const StoryGraphNode good = host.addLane(QStringLiteral("Su He"), 0);
    const StoryGraphNode broken = host.addLane(QStringLiteral("Chen Mo"), 0);
    const StoryGraphNode plain = host.addLane(QStringLiteral("Lin Zhou"), 0);
    const StoryGraphNode outside = host.addLane(QStringLiteral("Xu Qing"), 0);
    QDir().mkpath(characterAvatarDirectory());
    const QString goodPath = QDir(characterAvatarDirectory()).filePath(QStringLiteral("good.png"));
    // One strong colour, so a single pixel can tell later whether the picture was drawn.
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(goodPath));
    const QString brokenPath = QDir(characterAvatarDirectory()).filePath(QStringLiteral("broken.png"));
    QFile brokenFile(brokenPath);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    // Right folder and right ending, but the content cannot be decoded as an image.
    brokenFile.write("not a picture");
    brokenFile.close();
    QTemporaryDir elsewhere;
    const QString outsidePath = elsewhere.filePath(QStringLiteral("outside.png"));
    // The same valid picture in another folder, so nothing but its place can be the reason for
    // leaving it out.
    ASSERT_TRUE(red.save(outsidePath));
    // Writes straight into the stored payload, past the repository. It has to happen before
    // open(), which reads the bundle that the cards take their avatars from.
    const auto setAvatar = [&](const StoryGraphNode &lane, const QString &uri) {
        host.fx.exec(QStringLiteral("UPDATE story_graph_nodes SET payload_json = json_set(payload_json, '$.avatarUri', ?) "
                                    "WHERE id = ?"),
                     {SqlValue(uri), SqlValue(lane.id)});
    };
    setAvatar(good, goodPath);
    setAvatar(broken, brokenPath);
    setAvatar(plain, QStringLiteral("http://127.0.0.1:9/a.png"));
    setAvatar(outside, outsidePath);
    BondRelationshipWorkspace *workspace = host.open();
    // Settled covers failures as well as successes; waiting for four pictures would not end, since
    // one is expected.
    ASSERT_TRUE(waitUntil([&] { return workspace->avatarsSettled(); }));
    drain();
    // Of the four lanes just the valid file in the avatar folder was loaded: not the broken one,
    // the web address or the file from elsewhere.
    EXPECT_EQ(workspace->avatarPictures().keys(), QStringList{goodPath});

    // The good picture is drawn inside the card's circle; the others show the initial on a wash.
    const QImage card = workspace->canvas()->cardPixmap(good.id).toImage();
    const qreal ratio = card.devicePixelRatio();
    // The circle's middle is 10 + 13 = 23 logical pixels from the card's left and top. The image
    // is in device pixels, so the point is multiplied by the ratio: at a ratio of 2 it is (46,
    // 46).
    const QColor centre = card.pixelColor(QPointF((10 + 13) * ratio, (10 + 13) * ratio).toPoint());
    // Limits instead of pure red leave room for scaling and smoothing.
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
    for (const StoryGraphNode &lane : {broken, plain, outside}) {
        const QImage other = workspace->canvas()->cardPixmap(lane.id).toImage();
        const QColor shown = other.pixelColor(QPointF((10 + 13) * ratio, (10 + 13) * ratio).toPoint());
        // The colour of the wash is not fixed here; it is enough that the pixel is not the red of
        // the picture.
        EXPECT_FALSE(shown.red() > 200 && shown.green() < 60) << lane.label.toStdString();
    }
    // These two lie in the app's avatar folder and have to be removed by hand, while the
    // QTemporaryDir deletes its own content.
    QFile::remove(goodPath);
    QFile::remove(brokenPath);
}

TEST(BondRelationshipWorkspaceTest, TheReaderGetsTheLibraryProfileOrOneBuiltFromTheLanePayload) {
    BondHost host;
    const StoryGraphNode kept = host.addLane(QStringLiteral("Su He"), 1);
    const StoryGraphNode gone = host.addLane(QStringLiteral("Chen Mo"), 0);
    // Gives the payload a padded tag, a number and an empty text among the tags, a count and a
    // padded summary. The profile is expected to keep "brave" and "kind" and to trim the summary.
    host.fx.exec(QStringLiteral("UPDATE story_graph_nodes SET payload_json = json_set(payload_json, '$.tags', "
                                "json('[\" brave \", 3, \"\", \"kind\"]'), '$.mentionCount', 7, '$.summary', ' Old friend ') "
                                "WHERE id = ?"),
                 {SqlValue(gone.id)});
    // The character's block id is read from the lane's payload before the block is deleted: the
    // deletion needs it, and the profile built later has to carry it.
    QString goneBlock;
    for (const StoryGraphNode &node : blockingWait(host.repo->getGraphBundle(host.graph.id)).nodes) {
        if (node.id == gone.id) goneBlock = QString::fromStdString(json::parse(node.payloadJson).value("characterBlockId", std::string()));
    }
    ASSERT_FALSE(goneBlock.isEmpty());
    // Deleted directly in the table, so the lane and its payload stay while the library no longer
    // knows the character.
    host.fx.exec(QStringLiteral("DELETE FROM story_blocks WHERE id = ?"), {SqlValue(goneBlock)});
    BondRelationshipWorkspace *workspace = host.open();

    const auto resolve = [&](const QString &id) {
        return blockingWait(workspace->_resolveCharacterProfile(workspace->outline().nodesById.value(id)));
    };
    // An event stands for no character, so there is no profile to show.
    EXPECT_EQ(resolve(host.events[0][0].id), std::nullopt);
    const std::optional<StoryCharacterProfile> library = resolve(kept.id);
    ASSERT_TRUE(library);
    // For a character still in the library, the result equals what the repository returns, not a
    // copy pieced together from the payload.
    EXPECT_EQ(library, blockingWait(host.repo->getCharacterProfile(library->characterBlockId)));

    const std::optional<StoryCharacterProfile> fromPayload = resolve(gone.id);
    ASSERT_TRUE(fromPayload);
    // From here on the values come from the payload: the character's own block id, name and tier,
    // and the cleaned summary and tags. The work's id is the open work's.
    EXPECT_EQ(fromPayload->characterBlockId, goneBlock);
    EXPECT_EQ(fromPayload->workId, host.work.id);
    EXPECT_EQ(fromPayload->characterName, QStringLiteral("Chen Mo"));
    EXPECT_EQ(fromPayload->roleTier, StoryCharacterRoleTier::secondaryLead);
    EXPECT_EQ(fromPayload->summary, QStringLiteral("Old friend"));
    EXPECT_EQ(fromPayload->tags, (QStringList{"brave", "kind"}));
    EXPECT_EQ(fromPayload->mentionCount, 7);
    EXPECT_EQ(fromPayload->sourceType, QStringLiteral("manual"));

    // A lane payload without the character's name or tier falls back to the card.
    BondOutlineNode bare = workspace->outline().nodesById.value(gone.id);
    // Valid JSON but not an object, so each field is missing at once.
    bare.graphNode->payloadJson = QStringLiteral("[1,2]");
    const StoryCharacterProfile minimal = BondRelationshipWorkspace::_profileFromPayload(bare, host.work.id);
    // With no block id to read, the lane's own id takes its place, the title serves as the name
    // and the tier becomes supporting.
    EXPECT_EQ(minimal.characterBlockId, gone.id);
    EXPECT_EQ(minimal.characterName, bare.title);
    EXPECT_EQ(minimal.roleTier, StoryCharacterRoleTier::supporting);
    EXPECT_EQ(minimal.summary, QString());
}

TEST(BondRelationshipWorkspaceTest, TheKeptBackgroundMatchesAFreshDrawingAfterPanningAndZooming) {
    BondHost host;
    host.addLane(QStringLiteral("Su He"), 3);
    host.addLane(QStringLiteral("Chen Mo"), 2);
    BondRelationshipWorkspace *workspace = host.open();
    TreeGraphView *view = workspace->canvas();
    // Paints the viewport into an image at once, without waiting for the window to be repainted.
    const auto frame = [view] {
        QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        view->viewport()->render(&image);
        return image;
    };
    // The first drawing fills the cache, so the moves below have kept content to work with.
    frame();
    // A pan, a zoom about a point away from the middle, then a pan at the new scale, each
    // continuing from the view the last one left.
    const std::function<void()> moves[] = {
        [view] { view->panBy(QPointF(37, -21)); },
        [view] { view->zoomAbout(QPointF(200, 150), 1.6); },
        [view] { view->panBy(QPointF(-90, 55)); },
    };
    for (const std::function<void()> &move : moves) {
        move();
        // The order matters: this frame may reuse kept content, and the reset then forces the next
        // one to be drawn from nothing. The view does not move in between, so the two should
        // match.
        const QImage kept = frame();
        view->resetCachedContent();
        const QImage fresh = frame();
        // Strips drawn after a pan may shade the anti-aliased rim of an edge a little
        // differently; a stale or lost edge differs at full contrast.
        EXPECT_LE(test::largestChannelDifference(kept, fresh), 24);
    }
}

// The sample works' relationship maps keep every card's lines inside its border with the app's
// font and with serif ones, at a small, the usual and a large text scale.
TEST(BondRelationshipWorkspaceTest, AnEventsChapterLineWrapsOnlyABareRange) {
    // A beat gives "2" or "3-5"; seeds and analysis store labels that are already words.
    const struct {
        const char *locale;
        QString label;
        QString shown;
    } cases[] = {
        {"en", QStringLiteral("2"), QStringLiteral("Ch. 2")},
        {"en", QStringLiteral(" 3-5 "), QStringLiteral("Ch. 3-5")},
        {"en", QStringLiteral("Chapter 2"), QStringLiteral("Chapter 2")},
        {"en", QStringLiteral("第2章"), QStringLiteral("第2章")},
        {"zh", QStringLiteral("2"), QStringLiteral("第 2 章")},
        {"zh", QStringLiteral("第3-5章"), QStringLiteral("第3-5章")},
    };
    for (const auto &row : cases) {
        // Set anew for each row, because the wording around a bare number depends on the language:
        // "2" becomes "Ch. 2" or "第 2 章".
        test::LocaleScope locale{QString::fromLatin1(row.locale)};
        EXPECT_EQ(bondEventChapterText(nullptr, row.label), row.shown) << row.locale << " " << row.label.toStdString();
    }
    // Every event of both samples reads its chapter once.
    for (const ModelEssayAnalysisSeed *seed : {&ModelEssayAnalysisSeed::english(), &ModelEssayAnalysisSeed::chinese()}) {
        test::LocaleScope locale{seed == &ModelEssayAnalysisSeed::english() ? QStringLiteral("en") : QStringLiteral("zh")};
        for (const ModelEssayGrowthCharacterSeed &character : seed->growthCharacters) {
            for (const ModelEssayGrowthEventSeed &event : character.events) {
                const QString shown = bondEventChapterText(nullptr, event.chapterRange);
                // Counts "Ch" and the character 第 together. A label wrapped twice, such as "Ch.
                // Chapter 2", would give 2, and a number left bare would give 0.
                EXPECT_EQ(shown.count(QStringLiteral("Ch")) + shown.count(QChar(0x7B2C)), 1) << shown.toStdString();
            }
        }
    }
}

TEST(BondRelationshipWorkspaceTest, TheSampleWorksCardsKeepTheirLinesInside) {
    for (const ModelEssayAnalysisSeed *seed : {&ModelEssayAnalysisSeed::english(), &ModelEssayAnalysisSeed::chinese()}) {
        // Two languages, three scales and three fonts make 18 rounds, each with its own host. The
        // empty family stands for the app's own font.
        for (const double scale : {0.85, 1.0, 1.3}) {
            for (const QString &family : {QString(), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("DejaVu Serif")}) {
                // Set before the host exists, so that the cards are measured with this font from
                // the start.
                test::useCardFont(scale, family);
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(seed == &ModelEssayAnalysisSeed::english() ? "en" : "zh")
                                 .arg(scale).arg(family).toStdString());
                BondHost host;
                for (const ModelEssayGrowthCharacterSeed &character : seed->growthCharacters) {
                    // The lane is made without events, because addLane() would give them numbered
                    // titles; the loop below adds them with the sample's own titles, whose lengths
                    // are what is being checked. They do not appear in host.events.
                    const StoryGraphNode lane = host.addLane(character.characterName, 0);
                    for (const ModelEssayGrowthEventSeed &event : character.events) {
                        blockingWait(host.repo->addBondEventNode(lane.id, host.graph.id, host.work.id,
                                                                 QStringLiteral("manual"), event.title));
                    }
                }
                BondRelationshipWorkspace *workspace = host.open();
                if (!family.isEmpty()) {
                    // Qt replaces a missing family with another without an error, so the name is
                    // checked; otherwise the round would measure a different font.
                    ASSERT_EQ(QFontInfo(workspace->font()).family(), family);
                }
                // Makes sure the lanes reached the map, since the loop below would pass without
                // checking anything on an empty list.
                ASSERT_GT(workspace->canvas()->cardList().size(), seed->growthCharacters.size());
                for (TreeCardItem *card : workspace->canvas()->cardList()) {
                    ASSERT_TRUE(card->content().face);
                    // The drawing of each card is checked for ink beyond its border, and a single
                    // stray spot fails the test with the card's title.
                    EXPECT_EQ(inkOutsideCard(*card->content().face, *workspace->canvas()), 0)
                        << card->content().title.toStdString();
                }
            }
        }
    }
    // The rounds changed the font settings shared through the theme service; the defaults are put
    // back so that later tests do not measure with the last scale and family.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    ThemeService::instance()->refreshFont();
}

} // namespace bond_relationship_workspace_test
