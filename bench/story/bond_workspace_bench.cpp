/*
 * Times rebuilding, painting, selecting, dragging and listing a relationship map over a synthetic
 * graph that is the same on every run. A generated bundle goes into a workspace inside a shown
 * window, which is unfolded, refreshed and given time to handle its events before any timing
 * starts. Each benchmark builds its own window outside the timed loop and then drives the
 * workspace, its canvas or its drag controller directly. Animations are switched off through a
 * static flag that stays off for the rest of the process.
 */
#include "app/platform/app_tasks.h"
#include "features/story/presentation/bond_outline_panel.h"
#include "features/story/presentation/bond_relationship_workspace.h"
#include "features/story/presentation/tree_drag_reorder.h"
#include "support/canvas_frames.h"

#include <QImage>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// A bond graph of `count` nodes: the protagonist, 20 lanes (one per 50 nodes beyond 1,000) and
// their events spread evenly (for 500: 24 each, the last 23), one "has_event" edge per event and
// one edge per lane: a tree.
StoryGraphBundle bondBundle(int count = 500) {
    StoryGraphBundle bundle;
    bundle.graph.id = QStringLiteral("bond");
    bundle.graph.workId = QStringLiteral("work");
    bundle.graph.kind = QStringLiteral("bond");
    bundle.graph.title = QStringLiteral("Relationships");
    bundle.graph.payloadJson = QStringLiteral("{\"schemaVersion\":1}");
    const auto node = [&](const QString &id, const char *type, const QString &label, qint64 order, const QString &payload) {
        StoryGraphNode made;
        made.id = id;
        made.graphId = bundle.graph.id;
        made.nodeType = QString::fromLatin1(type);
        made.label = label;
        made.sortOrder = order;
        made.payloadJson = payload;
        bundle.nodes << made;
    };
    // The id is made of both ends, such as "hero->lane3". It is unique because each node is linked
    // from one parent only.
    const auto edge = [&](const QString &from, const QString &to, const char *type) {
        StoryGraphEdge made;
        made.id = from + QStringLiteral("->") + to;
        made.graphId = bundle.graph.id;
        made.fromNodeId = from;
        made.toNodeId = to;
        made.edgeType = QString::fromLatin1(type);
        bundle.edges << made;
    };
    node(QStringLiteral("hero"), "bond_protagonist", QStringLiteral("Lin Zhou"), 0, QStringLiteral("{}"));
    // Up to 1,049 nodes there are 20 lanes; 5,000 nodes give 100.
    const int lanes = count > 1000 ? count / 50 : 20;
    // The protagonist and the lanes count towards the total: 500 leaves 479 events, 5,000 leaves
    // 4,899. Below 21 no lane gets an event, and the graph still has 21 nodes.
    const int eventNodes = count - 1 - lanes;
    for (int lane = 0; lane < lanes; ++lane) {
        const QString laneId = QStringLiteral("lane%1").arg(lane);
        node(laneId, "bond_character", QStringLiteral("Character %1").arg(lane), lane + 1,
             QStringLiteral(R"({"relationshipType":"friend","currentState":"close","relationshipSummary":"Grew up together"})"));
        edge(QStringLiteral("hero"), laneId, "has_relation");
        // The remainder goes to the first lanes, one event each: 479 / 20 is 23 with 19 left over,
        // so lanes 0 to 18 get 24 and lane 19 gets 23.
        const int events = eventNodes / lanes + (lane < eventNodes % lanes ? 1 : 0);
        for (int e = 0; e < events; ++e) {
            // The "e" keeps ids apart that would otherwise run together: lane 1, event 12 is
            // "lane1e12", lane 11, event 2 is "lane11e2".
            const QString eventId = laneId + QStringLiteral("e%1").arg(e);
            node(eventId, "bond_event", QStringLiteral("Event %1 of the lane").arg(e), e,
                 QStringLiteral(R"({"characterGraphNodeId":"%1","description":"They meet again","chapterRange":"%2-%3"})")
                     .arg(laneId)
                     .arg(e + 1)
                     .arg(e + 2));
            edge(laneId, eventId, "has_event");
        }
    }
    return bundle;
}

// A workspace over that graph with every lane unfolded, in a 1,280 × 800 window.
struct Hosted {
    QWidget window;
    // Owned by the window as its parent, so it is not deleted here.
    BondRelationshipWorkspace *workspace;

    explicit Hosted(int count = 500) {
        CanvasViewController::animationsEnabled = false;
        new QVBoxLayout(&window);
        window.resize(1280, 800);
        BondRelationshipWorkspaceParams params;
        params.bundle = bondBundle(count);
        params.workTitle = QStringLiteral("Lantern");
        workspace = new BondRelationshipWorkspace(params, &window);
        window.layout()->addWidget(workspace);
        window.show();
        // Showing the window posts further events for layout and painting, which may post more in
        // turn, hence several rounds.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        TreeViewSettings settings = workspace->viewSettings();
        // Has to be stored before the lanes are expanded below, so that they can all be open at
        // once.
        settings.singleExpand = false;
        blockingWait(workspace->_updatePreferences(settings));
        for (const BondOutlineNode &lane : workspace->outline().root.children) workspace->_expandNode(lane.id);
        workspace->refresh();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

// The outline built from the bundle and the map measured and laid out.
void BM_MapBuild(benchmark::State &state) {
    Hosted hosted;
    for (auto _ : state) hosted.workspace->refresh();
    state.counters["nodes"] = hosted.workspace->canvas()->graph().nodeCount();
}
BENCHMARK(BM_MapBuild)->Unit(benchmark::kMillisecond);

// One frame after a pan, and one after a zoom step.
void BM_Frame(benchmark::State &state) {
    Hosted hosted;
    TreeGraphView *view = hosted.workspace->canvas();
    // Allocated once, outside the loop, so that a pass pays for moving and rendering the view but
    // not for the image.
    QImage frame(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // Steps alternate, so the horizontal shift cancels out every second frame (-13, then 13),
        // and so does the zoom (1 / 1.1, then 1.1). The scale therefore does not run off towards a
        // limit, however many passes are made.
        if (state.range(0) == 0) view->panBy(QPointF(step++ % 2 ? 13 : -13, 7));
        else view->zoomAbout(QPointF(400, 300), step++ % 2 ? 1.1 : 1 / 1.1);
        view->viewport()->render(&frame);
    }
    state.SetLabel(state.range(0) == 0 ? "pan" : "zoom");
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The relationship map of 1,000 and 5,000 cards, fitted, then a pan or a zoom step.
void BM_PanZoomFrame(benchmark::State &state) {
    Hosted hosted(int(state.range(0)));
    hosted.workspace->_recenter();
    TreeGraphView *view = hosted.workspace->canvas();
    // The second argument picks the movement: 0 pans, 1 zooms. With both sizes that makes four
    // runs.
    bench::runCanvasFrames(state, view, state.range(1) != 0, view->graph().nodeCount());
}
BENCHMARK(BM_PanZoomFrame)->ArgsProduct({{1000, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A selection moving between two lanes: no relayout, the toolbar and the panel rows follow.
void BM_SelectionChange(benchmark::State &state) {
    Hosted hosted;
    int step = 0;
    for (auto _ : state) {
        // Starts with lane7 and then alternates with lane3, so each pass really changes the
        // selection. Events are processed inside the timing to include the work the change has
        // posted.
        hosted.workspace->_selectNode(step++ % 2 ? QStringLiteral("lane3") : QStringLiteral("lane7"));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SelectionChange)->Unit(benchmark::kMillisecond);

// One pointer move of a lane drag with the overlay's repaint.
void BM_DragUpdate(benchmark::State &state) {
    Hosted hosted;
    TreeGraphView *view = hosted.workspace->canvas();
    TreeDragReorderController *controller = hosted.workspace->dragController();
    // The card's centre goes from scene to viewport to global coordinates, the space the
    // controller is given its pointer positions in here.
    const QPointF origin = view->viewport()->mapToGlobal(
        view->viewportTransform().map(view->card(QStringLiteral("lane5"))->sceneBoundingRect().center()));
    controller->begin(QStringLiteral("lane5"), origin);
    int step = 0;
    for (auto _ : state) {
        // The pointer moves down one pixel per pass from 0 to 399, then jumps back to the start,
        // all within one drag between begin and end.
        controller->update(origin + QPointF(0, step++ % 400));
        // repaint paints at once, whereas update would only schedule it and leave the cost outside
        // the pass.
        hosted.workspace->canvasArea()->repaint();
    }
    controller->end();
}
BENCHMARK(BM_DragUpdate)->Unit(benchmark::kMicrosecond);

// The outline panel's rows for all 500 nodes.
void BM_PanelRows(benchmark::State &state) {
    Hosted hosted;
    for (auto _ : state) {
        // The panel is a local of the loop body, so each pass pays for building and destroying it.
        BondOutlinePanel panel(hosted.workspace->outline(), hosted.workspace, {});
        panel.resize(300, 800);
        benchmark::DoNotOptimize(panel.rows().size());
    }
}
BENCHMARK(BM_PanelRows)->Unit(benchmark::kMillisecond);

} // namespace
