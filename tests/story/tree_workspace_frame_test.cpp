/*
 * Drives a synthetic tree workspace in a real window and checks how folding, selection, stored
 * state, layout, drawer, sheet, drag and zoom act together. A harness owns the preferences, store,
 * controller and window; tests seed the file, open a workspace, and then act through the
 * controller, the widgets or the workspace itself. Restoring the stored state and relayouting
 * finish later in the event loop, so the tests wait for a condition and then drain before they
 * compare. The canvas generation counts relayouts, and the write counter shows whether the
 * workspace saved anything.
 */
#include "shared_kit_test_support.h"
#include "tree_workspace_test_support.h"

#include "app/navigation/app_route_observer.h"
#include "app/navigation/app_route_page.h"
#include "l10n/localization_runtime.h"
#include "features/story/presentation/tree_display_settings_sheet.h"
#include "features/story/presentation/tree_drag_reorder.h"
#include "features/story/presentation/tree_outline_drawer.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace tree_workspace_frame_test {

// Lets the steps queued for after the current frame run.
void drain() {
    // One queued step may queue the next, so a single pass is not enough. Each round handles
    // pending events and then waits a millisecond to let short timers fire.
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

// A window holding one workspace, over a real INI file.
struct Harness {
    // The workspace reads its words from the English tables.
    test::LocaleScope english{QStringLiteral("en")};
    TreeWorkspaceKind kind;
    QTemporaryDir folder;
    std::shared_ptr<FileAppPreferences> file =
        std::make_shared<FileAppPreferences>(folder.filePath(QStringLiteral("preferences.ini")));
    // Wraps the file for the store only. Values the tests seed go straight to the file, so the
    // count covers just what the workspace writes.
    std::shared_ptr<CountingPreferences> preferences = std::make_shared<CountingPreferences>(file);
    std::shared_ptr<const TreeViewPreferencesStore> store;
    std::unique_ptr<TreeWorkspaceController> controller;
    // Declared after the controller and the store, so it is destroyed before them. A workspace
    // still in the window at the end of a test therefore goes while both are alive.
    QWidget window;
    // Becomes null when the workspace is deleted, which some tests do by hand.
    QPointer<SyntheticTreeWorkspace> workspace;

    explicit Harness(TreeWorkspaceKind kind = TreeWorkspaceKind::rhythm, int width = 1000) : kind(kind) {
        // A static switch that stays off for later tests in the process. Without animation, a
        // transformation can be compared as soon as the queued steps have run.
        CanvasViewController::animationsEnabled = false;
        if (kind == TreeWorkspaceKind::rhythm) {
            store = std::make_shared<RhythmTreeViewPreferencesStore>(preferences);
            controller = std::make_unique<RhythmTreeWorkspaceController>();
        } else {
            store = std::make_shared<BondRelationshipViewPreferencesStore>(preferences);
            controller = std::make_unique<BondRelationshipWorkspaceController>();
        }
        new QVBoxLayout(&window);
        // Without margins the workspace is exactly as wide as the window, which the 719 and 720
        // pixel cases depend on.
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(width, 700);
        window.show();
        // Layout sizes are only reliable once the window is shown, and the fitted transformation
        // is computed from them.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Writes past the counter, so seeding a state leaves the write count at zero.
    void storeState(const QString &graphId, const QString &json) { file->setValue(store->outlineStateKeyFor(graphId), json); }
    std::optional<QString> storedState(const QString &graphId) const {
        return file->getString(store->outlineStateKeyFor(graphId));
    }

    // With waitReady false this returns before the event loop runs, so the caller sees the
    // workspace with its restore still pending. The window is the parent and owns the workspace.
    SyntheticTreeWorkspace *open(const QString &graphId, std::shared_ptr<const SyntheticTreeNode> tree,
                                 bool waitReady = true) {
        workspace = new SyntheticTreeWorkspace(kind, controller.get(), store, graphId, std::move(tree), &window);
        window.layout()->addWidget(workspace);
        if (waitReady) {
            EXPECT_TRUE(waitUntil([this] { return workspace->outlineStateReady() && workspace->canvasGeneration() > 0; }));
            drain();
        }
        return workspace;
    }

    // Computes the expected fit from the graph and canvas size at the time of the call. Use it
    // only on an opened workspace, and after a drain if something was changed.
    QTransform fitted() const {
        return *TreeWorkspaceViewport::fitMatrix(TreeWorkspaceViewport::nodeBounds(workspace->canvas()->graph()),
                                                 workspace->canvasArea()->size());
    }
};

// With child counts 2, 0 and 3, only s1 and s3 are folded, since s2 has nothing to fold. The root
// stays open.
TEST(TreeWorkspaceFrameTest, FirstOpenFoldsEveryStageWithChildrenShowsThePanelAndStoresNothing) {
    Harness harness;
    SyntheticTreeWorkspace *workspace = harness.open("g1", syntheticTree({2, 0, 3}));
    EXPECT_EQ(workspace->collapsedIds().values(), QStringList({"s1", "s3"}));
    EXPECT_TRUE(workspace->outlinePanelShown());
    EXPECT_TRUE(workspace->outlineSidePanel()->isVisible());
    EXPECT_EQ(workspace->outlineStateGraphId(), QStringLiteral("g1"));
    EXPECT_FALSE(harness.storedState("g1"));
    EXPECT_EQ(harness.preferences->writes, 0);
    // The first build relayouts once and fits the folded tree: the root and three stages.
    EXPECT_EQ(workspace->canvasGeneration(), 1);
    EXPECT_EQ(workspace->canvas()->objectName(), "rhythm-canvas-1");
    // The parts are orientation, edge style and summary. Without a stored orientation the first
    // part is the word null, even though a direction is drawn.
    EXPECT_EQ(workspace->relayoutSignature(), QStringLiteral("null:curve:false"));
    EXPECT_EQ(workspace->canvas()->graph().nodeCount(), 4);
    EXPECT_EQ(workspace->canvas()->transformation()->value(), harness.fitted());
    EXPECT_EQ(harness.controller->state(), workspace);
}

// The first layout uses the defaults because the preferences are read asynchronously; the loaded
// values then change the signature and cause the second.
TEST(TreeWorkspaceFrameTest, StoredPreferencesThatChangeTheDrawingRelayoutASecondTime) {
    Harness harness;
    harness.file->setValue("rhythmTree.view.orientation", QStringLiteral("topBottom"));
    harness.file->setValue("rhythmTree.view.showSummary", true);
    SyntheticTreeWorkspace *workspace = harness.open("g1", syntheticTree({2}));
    EXPECT_TRUE(waitUntil([&] { return workspace->canvasGeneration() == 2; }));
    // Gives a third relayout the time to show up, so that the next line proves the count has
    // settled at two.
    drain();
    EXPECT_EQ(workspace->canvasGeneration(), 2);
    EXPECT_EQ(workspace->relayoutSignature(), QStringLiteral("topBottom:curve:true"));
    EXPECT_EQ(workspace->dragAxis(), TreeEdgeAxis::vertical);
    EXPECT_EQ(workspace->canvas()->card("root")->content().summary, QStringLiteral("A novel in acts"));
    EXPECT_EQ(harness.preferences->writes, 0);
}

// The stored state asks for a folded root and a hidden panel. The bond workspace drops the first
// and ignores the second, but takes over s1 and the selection.
TEST(TreeWorkspaceFrameTest, BondRestoreNeverFoldsTheRootAndAlwaysShowsThePanel) {
    Harness harness(TreeWorkspaceKind::bond);
    harness.storeState("g1", R"({"collapsed":["root","s1"],"selected":"s1","showPanel":false})");
    SyntheticTreeWorkspace *workspace = harness.open("g1", syntheticTree({2, 2}));
    EXPECT_EQ(workspace->collapsedIds().values(), QStringList({"s1"}));
    EXPECT_TRUE(workspace->outlinePanelShown());
    EXPECT_EQ(workspace->selectedId()->value(), QStringLiteral("s1"));
    EXPECT_EQ(workspace->canvas()->objectName(), "bond-canvas-1");
    EXPECT_EQ(workspace->canvasControls()->objectName(), "bond-canvas-controls");
}

TEST(TreeWorkspaceFrameTest, ACollapseBeforeTheStoredStateArrivesIsNotSavedAndIsReplaced) {
    Harness harness;
    const QString stored = R"({"collapsed":["s2"],"selected":"s2b1","showPanel":false})";
    harness.storeState("g1", stored);
    SyntheticTreeWorkspace *workspace = harness.open("g1", syntheticTree({2, 2}), false);
    ASSERT_FALSE(workspace->outlineStateReady());
    // The default fold has already closed s1, so this toggle opens it. Saving now would overwrite
    // a stored state that has not been read yet.
    workspace->_toggleCollapse("s1");
    EXPECT_FALSE(workspace->collapsedIds().contains("s1"));
    EXPECT_EQ(harness.storedState("g1"), stored);

    ASSERT_TRUE(waitUntil([&] { return workspace->outlineStateReady(); }));
    EXPECT_EQ(workspace->collapsedIds().values(), QStringList({"s2"}));
    EXPECT_EQ(workspace->selectedId()->value(), QStringLiteral("s2b1"));
    EXPECT_FALSE(workspace->outlinePanelShown());
    EXPECT_FALSE(workspace->outlineSidePanel()->isVisible());
    // The user's early change to s1 is gone: the stored state replaces the fold set as a whole and
    // is not merged with it.
    EXPECT_EQ(harness.storedState("g1"), stored);
    EXPECT_EQ(harness.preferences->writes, 0);
}

TEST(TreeWorkspaceFrameTest, SwitchingGraphsClearsTheSelectionAFrameLaterFoldsThenAppliesTheStoredState) {
    Harness harness;
    const auto first = syntheticTree({2});
    SyntheticTreeWorkspace *workspace = harness.open("g1", first);
    workspace->_selectNode("s1");
    EXPECT_EQ(workspace->toolbarId()->value(), QStringLiteral("s1"));
    const int generation = workspace->canvasGeneration();
    harness.storeState("g2", R"({"collapsed":["ts2"],"selected":"ts1","showPanel":true})");
    // Records each change in order, because the cleared selection between the two graphs is over
    // before the final state can be looked at.
    QList<std::optional<QString>> selections;
    QObject::connect(workspace->selectedId(), &TreeSelectionHolder::changed, workspace,
                     [&] { selections.append(workspace->selectedId()->value()); });

    // The fold set and graph id change within this call, but the old selection s1 stays until a
    // later step of the event loop. Code that runs in between can see an id that is not in the new
    // tree.
    workspace->setTree(harness.controller.get(), "g2", syntheticTree({1, 1}, "t"));
    EXPECT_EQ(workspace->collapsedIds().values(), QStringList({"ts1", "ts2"}));
    EXPECT_EQ(workspace->selectedId()->value(), QStringLiteral("s1"));
    EXPECT_FALSE(workspace->outlineStateReady());
    EXPECT_EQ(workspace->outlineStateGraphId(), QStringLiteral("g2"));
    ASSERT_TRUE(waitUntil([&] { return workspace->outlineStateReady(); }));
    drain();
    // First the old selection is cleared, then the stored one arrives. The toolbar stays closed,
    // as a restored selection does not open it the way _selectNode does.
    EXPECT_EQ(selections, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("ts1")}));
    EXPECT_EQ(workspace->toolbarId()->value(), std::nullopt);
    EXPECT_EQ(workspace->collapsedIds().values(), QStringList({"ts2"}));
    // The switch, the default fold and the restore share a single relayout, although the fold set
    // changed twice.
    EXPECT_EQ(workspace->canvasGeneration(), generation + 1);
    EXPECT_EQ(workspace->canvas()->transformation()->value(), harness.fitted());

    // A stored selection of a node that is gone restores none.
    harness.storeState("g3", R"({"collapsed":[],"selected":"gone","showPanel":true})");
    // Selects a node first, so that the empty selection at the end shows that the old one was
    // cleared too.
    workspace->_selectNode("ts1");
    workspace->setTree(harness.controller.get(), "g3", syntheticTree({1}, "u"));
    ASSERT_TRUE(waitUntil([&] { return workspace->outlineStateReady(); }));
    drain();
    EXPECT_EQ(workspace->selectedId()->value(), std::nullopt);

    // Chapters are read again for another content object, also on the same graph.
    const int reloads = workspace->chapterReloads;
    const auto third = syntheticTree({1}, "u");
    workspace->setTree(harness.controller.get(), "g3", third);
    workspace->setTree(harness.controller.get(), "g3", third);
    // Two calls but one reload: the first passes a new object and the second the same one. The
    // comparison is by identity, since the tree before it had the same content.
    EXPECT_EQ(workspace->chapterReloads, reloads + 1);
}

TEST(TreeWorkspaceFrameTest, AWorkspaceClosedOrSwitchedWhileItsRestoreIsPendingIsLeftAlone) {
    {
        Harness harness;
        harness.storeState("g1", R"({"collapsed":["s1"],"selected":"s1","showPanel":false})");
        harness.open("g1", syntheticTree({2, 2}), false);
        // A deleted widget leaves its parent, so the window will not delete it again. The drain
        // then lets the pending restore come back to a workspace that no longer exists.
        delete harness.workspace.data();
        drain();
        EXPECT_EQ(harness.controller->state(), nullptr);
        EXPECT_EQ(harness.preferences->writes, 0);
    }
    Harness harness;
    harness.storeState("g1", R"({"collapsed":["s1"],"selected":"s1","showPanel":false})");
    SyntheticTreeWorkspace *workspace = harness.open("g1", syntheticTree({2, 2}), false);
    // Both trees have the same ids, so a late answer for g1 would fit g2 without any error and
    // show as s1 alone folded and selected. Nothing is stored for g2, so its defaults must win.
    workspace->setTree(harness.controller.get(), "g2", syntheticTree({2, 2}));
    ASSERT_TRUE(waitUntil([&] { return workspace->outlineStateReady(); }));
    drain();
    EXPECT_EQ(workspace->outlineStateGraphId(), QStringLiteral("g2"));
    EXPECT_EQ(workspace->collapsedIds().values(), QStringList({"s1", "s2"}));
    EXPECT_EQ(workspace->selectedId()->value(), std::nullopt);
    EXPECT_TRUE(workspace->outlinePanelShown());
}

// A controller reaches a workspace through state(), which follows setTree and is null when no
// workspace is attached.
TEST(TreeWorkspaceFrameTest, ControllersReachOnlyTheWorkspaceAttachedToThem) {
    Harness harness;
    RhythmTreeWorkspaceController detached;
    // Without an attached workspace both calls do nothing, so no sheet appears in the window.
    detached.showDisplaySettings();
    detached.showOutline();
    EXPECT_EQ(AppSheetFrame::topmostIn(&harness.window), nullptr);

    SyntheticTreeWorkspace *workspace = harness.open("g1", syntheticTree({1}));
    RhythmTreeWorkspaceController next;
    // Passing another controller moves the attachment: the old one loses its state in the same
    // call.
    workspace->setTree(&next, "g1", syntheticTree({1}));
    EXPECT_EQ(harness.controller->state(), nullptr);
    EXPECT_EQ(next.state(), workspace);
    // The old controller has no effect any more, so the panel is still shown. The same call on the
    // new one then hides it, as the window is 1000 pixels wide.
    harness.controller->showOutline();
    EXPECT_TRUE(workspace->outlinePanelShown());
    next.showOutline();
    EXPECT_FALSE(workspace->outlinePanelShown());
    // Deleted while the new controller is still alive, to check that the controller is not left
    // with a dangling pointer.
    delete workspace;
    EXPECT_EQ(next.state(), nullptr);
}

TEST(TreeWorkspaceFrameTest, ShowOutlineOpensTheDrawerBelow720PixelsAndTogglesThePanelFrom720) {
    {
        Harness wide(TreeWorkspaceKind::rhythm, 720);
        SyntheticTreeWorkspace *workspace = wide.open("g1", syntheticTree({2}));
        ASSERT_TRUE(workspace->outlineSidePanel()->isVisible());
        wide.controller->showOutline();
        EXPECT_FALSE(workspace->outlineSidePanel()->isVisible());
        EXPECT_EQ(AppSheetFrame::topmostIn(&wide.window), nullptr);
        // Toggling the panel saves the entire outline state, so the default fold of s1 is written
        // along with it.
        EXPECT_EQ(wide.storedState("g1"), QStringLiteral(R"({"collapsed":["s1"],"selected":null,"showPanel":false})"));
    }
    Harness narrow(TreeWorkspaceKind::rhythm, 719);
    SyntheticTreeWorkspace *workspace = narrow.open("g1", syntheticTree({2}));
    EXPECT_FALSE(workspace->outlineSidePanel()->isVisible());
    // Gives the canvas the focus first, so that its return after the drawer closes can be checked.
    workspace->canvas()->setFocus();
    // Closes the drawer with Escape in the first round and with its button in the second; the
    // second round also shows that the drawer can be opened again.
    for (int round = 0; round < 2; ++round) {
        narrow.controller->showOutline();
        auto *drawer = qobject_cast<TreeOutlineDrawer *>(AppSheetFrame::topmostIn(&narrow.window));
        ASSERT_NE(drawer, nullptr);
        // Position zero means that the drawer has finished sliding in.
        EXPECT_TRUE(waitUntil([&] { return drawer->panel()->x() == 0; }));
        EXPECT_EQ(drawer->panel()->width(), 604);
        EXPECT_NE(drawer->panel()->findChild<QWidget *>("synthetic-outline-panel"), nullptr);
        EXPECT_TRUE(drawer->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(drawer->closeButton()->accessibleName(), appText(QStringLiteral("close")));
        // The barrier does not close it.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(680, 300));
        drain();
        EXPECT_FALSE(drawer->isFinished());
        EXPECT_TRUE(workspace->outlinePanelShown());
        // The drawer may be deleted at any time after it closes, so the wait goes through a
        // guarded pointer.
        const QPointer<TreeOutlineDrawer> guard(drawer);
        if (round == 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else drawer->closeButton()->click();
        EXPECT_TRUE(waitUntil([&] { return !guard || guard->isFinished(); }));
        EXPECT_EQ(QApplication::focusWidget(), workspace->canvas());
    }
    // Opening and closing the drawer leaves showPanel untouched, so there is nothing to save.
    EXPECT_FALSE(narrow.storedState("g1"));

    // The drawer's content belongs to the workspace: it goes with it.
    narrow.controller->showOutline();
    const QPointer<AppSheetFrame> drawer = AppSheetFrame::topmostIn(&narrow.window);
    ASSERT_TRUE(drawer);
    // The drawer may already be deleted or merely finished by the next line; either is fine, as
    // long as it does not stay open around content that is gone.
    delete workspace;
    EXPECT_TRUE(!drawer || drawer->isFinished());
}

TEST(TreeWorkspaceFrameTest, ALongPressOnANodeThatMayNotBeDraggedKeepsItsToolbar) {
    // Shortens the hold to 40 milliseconds, so the waits of 120 below are well past it. The
    // setting is global to the application and is reset at the end of the test.
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(40);
    Harness harness;
    SyntheticTreeWorkspace *workspace = harness.open("g1", syntheticTree({1, 1}));
    TreeGraphView *canvas = workspace->canvas();
    // Maps the centre of a card from the scene to the viewport, where the mouse events are sent.
    // It is worked out on each call, so it follows the current layout.
    const auto pressPoint = [&](const QString &id) {
        return canvas->viewportTransform().map(canvas->card(id)->sceneBoundingRect().center()).toPoint();
    };
    workspace->mayDrag = [](const QString &) { return false; };
    // Selecting the node opens its toolbar, which the refused long press must leave open.
    workspace->_selectNode("s1");
    QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, pressPoint("s1"));
    QTest::qWait(120);
    EXPECT_FALSE(workspace->dragController()->dragging());
    EXPECT_EQ(workspace->toolbarId()->value(), QStringLiteral("s1"));
    QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, pressPoint("s1"));
    EXPECT_EQ(workspace->toolbarId()->value(), QStringLiteral("s1"));

    // A node that may be dragged hides its toolbar while dragged and shows it again after.
    workspace->mayDrag = [](const QString &) { return true; };
    // The toolbar belongs to s1 at this point. The hold on s2 closes it, and the release gives it
    // to s2, the node that was dragged.
    QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, pressPoint("s2"));
    QTest::qWait(120);
    EXPECT_TRUE(workspace->dragController()->dragging());
    EXPECT_EQ(workspace->toolbarId()->value(), std::nullopt);
    // Releases at the spot of the press, so the drag ends without having moved anywhere.
    QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, pressPoint("s2"));
    EXPECT_FALSE(workspace->dragController()->dragging());
    EXPECT_EQ(workspace->toolbarId()->value(), QStringLiteral("s2"));
    // The ghost of a node that left the outline is an empty box.
    EXPECT_FALSE(workspace->_buildDragGhost("s2", TreeEdgeAxis::horizontal).isNull());
    EXPECT_TRUE(workspace->_buildDragGhost("gone", TreeEdgeAxis::horizontal).isNull());
    // A value of -1 returns to the platform's own interval. The checks above are all EXPECT, which
    // do not leave the test early; an ASSERT that failed would skip this line.
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(-1);
}

TEST(TreeWorkspaceFrameTest, TheDisplaySheetAppliesEachChoiceAtOnceAndRelayoutsOnlyForTheDrawing) {
    Harness harness;
    SyntheticTreeWorkspace *workspace = harness.open("g1", syntheticTree({2, 2}));
    harness.controller->showDisplaySettings();
    // The sheet is not there as soon as the call returns, so its pointer is fetched only after the
    // wait.
    ASSERT_TRUE(waitUntil([&] { return workspace->displaySettingsSheet() != nullptr; }));
    TreeDisplaySettingsSheet *sheet = workspace->displaySettingsSheet();
    EXPECT_NE(harness.window.findChild<QWidget *>("rhythm-display-settings-sheet"), nullptr);
    QAbstractButton *rightDown = sheet->orientationChoice()->segment(int(TreeOrientation::rightDown));
    // Nothing is stored yet, but the sheet marks the direction that is drawn by default.
    EXPECT_TRUE(rightDown->isChecked());
    EXPECT_EQ(rightDown->accessibleName(), QStringLiteral("Right & down"));
    EXPECT_EQ(sheet->singleExpandRow()->toggle()->accessibleName(), QStringLiteral("Expand one major rhythm at a time"));

    // Choosing the direction already drawn still stores it and refits once.
    const QTransform panned(0.5, 0, 0, 0.5, -40, 10);
    // Moves the view away from the fit, so that a refit becomes visible in the transformation.
    workspace->canvas()->transformation()->setValue(panned);
    // The choice goes from none to rightDown. The drawing looks the same, but the first part of
    // the signature changes from null, and that is enough for a relayout.
    rightDown->click();
    drain();
    EXPECT_EQ(harness.file->getString("rhythmTree.view.orientation"), QStringLiteral("rightDown"));
    EXPECT_EQ(workspace->canvasGeneration(), 2);
    EXPECT_EQ(workspace->canvas()->transformation()->value(), harness.fitted());
    drain();
    EXPECT_EQ(workspace->canvasGeneration(), 2);

    // An equal choice writes nothing.
    const int writes = harness.preferences->writes;
    // Curve is the default and still in force, so this click changes nothing.
    sheet->edgeStyleChoice()->segment(int(TreeEdgeStyle::curve))->click();
    drain();
    EXPECT_EQ(harness.preferences->writes, writes);

    // Single expansion is stored but keeps the canvas as it is.
    workspace->canvas()->transformation()->setValue(panned);
    // Turns the default true into false. The setting is not part of the relayout signature, so the
    // generation stays at 2 and the panned view is kept.
    sheet->singleExpandRow()->toggle()->click();
    drain();
    EXPECT_EQ(harness.file->getBool("rhythmTree.view.singleExpandStage"), false);
    EXPECT_FALSE(sheet->singleExpandRow()->toggle()->isChecked());
    EXPECT_EQ(workspace->canvasGeneration(), 2);
    EXPECT_EQ(workspace->canvas()->transformation()->value(), panned);

    // Lines are part of the drawing.
    sheet->edgeStyleChoice()->segment(int(TreeEdgeStyle::dashed))->click();
    drain();
    // The edge style is in the signature, which brings the third generation.
    EXPECT_EQ(workspace->canvasGeneration(), 3);
    EXPECT_TRUE(sheet->edgeStyleChoice()->segment(int(TreeEdgeStyle::dashed))->isChecked());
}

TEST(TreeWorkspaceFrameTest, ZoomControlsSitAtTheLowerRightAndZoomAboutTheCentre) {
    Harness harness;
    SyntheticTreeWorkspace *workspace = harness.open("g1", syntheticTree({2, 2}));
    QWidget *area = workspace->canvasArea();
    QWidget *controls = workspace->canvasControls();
    // QRect::right() is the last pixel inside the rectangle, one less than x plus width; the extra
    // 1 makes this the real gap. The same holds for bottom().
    EXPECT_EQ(area->width() - controls->geometry().right() - 1, 12);
    EXPECT_EQ(area->height() - controls->geometry().bottom() - 1, 16);
    workspace->_selectNode("s1");
    // A selection lifts the controls by 56 pixels, from 16 to 72.
    EXPECT_EQ(area->height() - controls->geometry().bottom() - 1, 72);

    const auto buttons = controls->findChildren<QToolButton *>();
    // The buttons are told apart by index below, so their number and order matter.
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->accessibleName(), "Zoom in");
    EXPECT_EQ(buttons[1]->accessibleName(), "Zoom out");
    EXPECT_EQ(buttons[2]->accessibleName(), "Recenter");
    CanvasTransformation *transformation = workspace->canvas()->transformation();
    const QTransform fitted = transformation->value();
    const QPointF middle(area->width() / 2.0, area->height() / 2.0);
    // The scene point under the middle of the canvas. Zooming must keep it there, which the mapped
    // distance checks.
    const QPointF centre = fitted.inverted().map(middle);
    buttons[0]->click();
    EXPECT_DOUBLE_EQ(transformation->value().m11(), fitted.m11() * 1.25);
    EXPECT_NEAR((transformation->value().map(centre) - middle).manhattanLength(), 0, 1e-6);
    buttons[1]->click();
    buttons[1]->click();
    // One step in and two out: 1.25 times 0.8 is 1, so the scale ends at 0.8 of the fit.
    EXPECT_DOUBLE_EQ(transformation->value().m11(), fitted.m11() * 1.25 * 0.8 * 0.8);
    buttons[2]->click();
    EXPECT_EQ(transformation->value(), harness.fitted());
}

TEST(TreeWorkspaceFrameTest, FoldingANodeKeepsItWhereItWasOnScreenAndUnfoldingBringsItsChildrenIn) {
    Harness harness;
    // Top to bottom, a parent is centred over its children: folding moves it.
    harness.file->setValue("rhythmTree.view.orientation", QStringLiteral("topBottom"));
    SyntheticTreeWorkspace *workspace = harness.open("g1", syntheticTree({3, 4, 3}));
    // The stored orientation arrives after the first layout, so the positions are only final in
    // the second generation.
    ASSERT_TRUE(waitUntil([&] { return workspace->canvasGeneration() == 2; }));
    drain();
    // The default has folded all three stages; this opens s2, so that folding it again has
    // something to move.
    workspace->_toggleCollapse("s2");
    drain();
    TreeGraphView *canvas = workspace->canvas();
    ASSERT_NE(canvas->card("s2b4"), nullptr);
    // Looks the card up by id on each call, so it reads the card of the current layout and not one
    // from before the fold.
    const auto onScreen = [&](const QString &id) { return canvas->viewportTransform().map(canvas->card(id)->scenePos()); };
    const QPointF screenBefore = onScreen("s2");
    const QPointF canvasBefore = canvas->card("s2")->scenePos();
    const QPointF toggleAt = canvas->viewportTransform().map(canvas->card("s2")->toggle()->scenePos());
    // Clicks the toggle through the viewport, so the hit test of the canvas is part of what is
    // checked.
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, toggleAt.toPoint());
    drain();
    EXPECT_TRUE(workspace->collapsedIds().contains("s2"));
    EXPECT_EQ(canvas->card("s2b1"), nullptr);
    // The node must move in the scene, or the next check would hold even if the view were not
    // shifted to make up for it.
    EXPECT_NE(canvas->card("s2")->scenePos(), canvasBefore);
    // The distance adds the x and y offsets; 1.5 pixels leave room for rounding.
    EXPECT_NEAR((onScreen("s2") - screenBefore).manhattanLength(), 0, 1.5);
    EXPECT_EQ(workspace->selectedId()->value(), QStringLiteral("s2"));
    EXPECT_EQ(workspace->selectedByHost.last(), QStringLiteral("s2"));
    // Opening s2 took it out of s1, s2, s3, and folding it again appended it, hence s1, s3, s2.
    // The order is that of folding, not of the tree.
    EXPECT_EQ(harness.storedState("g1"),
              QStringLiteral(R"({"collapsed":["s1","s3","s2"],"selected":"s2","showPanel":true})"));

    // Zoomed in on s3, unfolding it brings its beats inside the view with a margin.
    const QPointF s3 = canvas->card("s3")->sceneBoundingRect().center();
    const QSizeF area = workspace->canvasArea()->size();
    // At scale 2 this puts the centre of s3 60 pixels from the right edge and halfway down, so its
    // beats would appear outside the view unless it is moved.
    canvas->transformation()->setValue(
        QTransform(2, 0, 0, 2, area.width() - 60 - s3.x() * 2, area.height() / 2 - s3.y() * 2));
    workspace->_toggleCollapse("s3");
    drain();
    // The beats must stay 47 pixels inside the canvas; the checks below allow one more pixel for
    // rounding.
    const QRectF inside = QRectF(QPointF(0, 0), area).adjusted(47, 47, -47, -47);
    // The first and last of the three beats stand for the whole group.
    for (const QString &beat : {QStringLiteral("s3b1"), QStringLiteral("s3b3")}) {
        const QRectF box = canvas->viewportTransform().mapRect(QRectF(canvas->card(beat)->scenePos(),
                                                                      canvas->card(beat)->measuredSize()));
        EXPECT_LE(box.right(), inside.right() + 1) << beat.toStdString();
        EXPECT_LE(box.bottom(), inside.bottom() + 1) << beat.toStdString();
    }
}

TEST(TreeWorkspaceFrameTest, ClosingAFullPageOnTopReloadsTheRhythmChapters) {
    Harness harness;
    auto *content = new QWidget;
    new QVBoxLayout(content);
    AppRoutePage page(AppRouterState{}, content);
    page.resize(1000, 700);
    // Placed inside the page's content and not the harness window, so that this page is the one
    // the workspace belongs to. The harness is declared before the page and so outlives it.
    auto *workspace = new SyntheticTreeWorkspace(TreeWorkspaceKind::rhythm, harness.controller.get(), harness.store,
                                                 "g1", syntheticTree({1}), content);
    content->layout()->addWidget(workspace);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Taken after the page is shown, so that reloads from opening do not count.
    const int reloads = workspace->chapterReloads;
    // These pages are never shown; the test emits the observer's signal by hand, and they serve
    // only as its arguments.
    AppRoutePage onTop(AppRouterState{}, new QWidget);
    AppRoutePage dialog(AppRouterState{}, new QWidget, false);
    AppRoutePage elsewhere(AppRouterState{}, new QWidget);
    // Neither signal may reload: the first closes a page built with false as its last argument,
    // the second uncovers a page other than the one that holds the workspace.
    emit appRouteObserver()->didPop(&dialog, &page);
    emit appRouteObserver()->didPop(&onTop, &elsewhere);
    EXPECT_EQ(workspace->chapterReloads, reloads);
    emit appRouteObserver()->didPop(&onTop, &page);
    EXPECT_EQ(workspace->chapterReloads, reloads + 1);
}

} // namespace tree_workspace_frame_test
