// The world settings workspace over worlds of 500 and 5,000 entries (a tenth of them
// organizations spread over 50 regions). Targets on this machine class at 5,000 entries: outline
// and map build with layout under 100 ms, a fitted frame and a pan or zoom frame under 16 ms, a
// selection under 4 ms; the 5,000-entry times at most 12 times the 500-entry ones.
#include "features/library/presentation/world_settings_outline.h"
#include "features/library/presentation/world_settings_workspace.h"
#include "features/story/presentation/tree_graph_view.h"
#include "support/canvas_frames.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

struct WorldData {
    QList<StoryGraphNode> nodes;
    QList<StoryGraphEdge> edges;
};

// Yields exactly the requested number of nodes as long as regions and factions fit into it, that
// is from 55 entries up. For 500 it makes 50 regions, 50 factions and 400 others; for 5,000 it
// makes 50, 500 and 4,450.
WorldData worldOf(int entries) {
    static const char *const categories[] = {"rule", "item", "technique", "growth"};
    WorldData world;
    const auto node = [&](const QString &id, const QString &category, qint64 order) {
        StoryGraphNode made;
        made.id = id;
        made.graphId = QStringLiteral("world");
        made.nodeType = QStringLiteral("world_rule");
        made.label = QStringLiteral("Entry ") + id;
        made.sortOrder = order;
        // The two-argument form of arg() fills both places in one go. The ids and categories hold
        // no quotes or backslashes, so the result stays valid JSON.
        made.payloadJson = QStringLiteral(R"({"category":"%1","content":"A few lines about %2 that the reader shows."})")
                               .arg(category, id);
        world.nodes << made;
    };
    const int regions = 50;
    const int factions = entries / 10;
    for (int r = 0; r < regions; ++r) node(QStringLiteral("region%1").arg(r), QStringLiteral("region"), r);
    for (int f = 0; f < factions; ++f) {
        const QString id = QStringLiteral("faction%1").arg(f);
        node(id, QStringLiteral("faction"), f);
        StoryGraphEdge edge;
        edge.id = QStringLiteral("contains%1").arg(f);
        // Factions go round the regions in turn: faction0, faction50 and faction100 all land in
        // region0. That is one per region at 500 entries and ten at 5,000. Only factions get an
        // edge; the remaining entries have none.
        edge.fromNodeId = QStringLiteral("region%1").arg(f % regions);
        edge.toNodeId = id;
        edge.edgeType = QStringLiteral("contains");
        world.edges << edge;
    }
    // Counting starts after the regions and factions, so the total comes out at entries. The
    // category follows the number: entry100 has 100 % 4 = 0 and becomes a "rule".
    for (int e = regions + factions; e < entries; ++e) {
        node(QStringLiteral("entry%1").arg(e), QString::fromLatin1(categories[e % 4]), e);
    }
    return world;
}

struct Hosted {
    QWidget window;
    // A child of window, which deletes it; valid for as long as this struct lives.
    WorldSettingsWorkspace *workspace;

    explicit Hosted(const WorldData &world, std::optional<TreeOrientation> orientation = std::nullopt) {
        // A static switch, set before the workspace exists and left off for the rest of the
        // process, so that a view change is not spread over animated frames.
        CanvasViewController::animationsEnabled = false;
        new QVBoxLayout(&window);
        window.resize(1280, 800);
        WorldSettingsWorkspaceParams params;
        params.nodes = world.nodes;
        params.edges = world.edges;
        params.onSelectNode = [](const StoryGraphNode &) {};
        workspace = new WorldSettingsWorkspace(params, &window);
        window.layout()->addWidget(workspace);
        window.show();
        settle();
        // Applied to a workspace that is already shown and settled. Without a value the workspace
        // keeps the orientation it starts with.
        if (orientation) {
            WorldSettingsViewPreferences preferences = workspace->preferences();
            preferences.orientation = orientation;
            // The task is kept in a variable while settle() runs the events it may need; it is not
            // awaited.
            QCoro::Task<> update = workspace->updatePreferences(preferences);
            settle();
        }
    }
    // One pass can queue work for the next, hence several. The number is fixed, so the call
    // returns even when events keep coming, and it checks no condition.
    static void settle() {
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    }
    // Draws the canvas viewport synchronously into a new image of the same size, independent of
    // the screen's refresh. The rest of the workspace is not drawn, and allocating the image is
    // part of the measured time.
    void paintFrame() {
        QImage frame(workspace->canvas()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        workspace->canvas()->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
};

void BM_WorldOutlineAndSignature(benchmark::State &state) {
    const WorldData world = worldOf(int(state.range(0)));
    for (auto _ : state) {
        // Works on the plain data with no widget involved. Both calls share one iteration, so the
        // reported time is their sum.
        benchmark::DoNotOptimize(WorldSettingsOutline::_buildOutline(world.nodes, world.edges));
        benchmark::DoNotOptimize(WorldSettingsOutline::nodeSignature(world.nodes, world.edges));
    }
}
BENCHMARK(BM_WorldOutlineAndSignature)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Outline, cards and layout of the whole map, in each orientation.
void BM_WorldMapBuildAndLayout(benchmark::State &state) {
    const WorldData world = worldOf(int(state.range(0)));
    // Benchmark arguments are integers, so the orientation travels as one and is cast back here.
    // It is applied while Hosted is built, before the loop, and the product below gives 2 * 3 = 6
    // runs.
    const auto orientation = TreeOrientation(state.range(1));
    Hosted hosted(world, orientation);
    for (auto _ : state) hosted.workspace->refresh();
}
BENCHMARK(BM_WorldMapBuildAndLayout)
    ->ArgsProduct({{500, 5000},
                   {int(TreeOrientation::topBottom), int(TreeOrientation::leftRight), int(TreeOrientation::rightDown)}})
    ->Unit(benchmark::kMillisecond);

void BM_WorldFittedFrame(benchmark::State &state) {
    Hosted hosted(worldOf(int(state.range(0))));
    hosted.workspace->_recenter();
    for (auto _ : state) hosted.paintFrame();
}
BENCHMARK(BM_WorldFittedFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_WorldPanOrZoomFrame(benchmark::State &state) {
    Hosted hosted(worldOf(int(state.range(0))));
    hosted.workspace->_recenter();
    bool in = true;
    for (auto _ : state) {
        // Steps in and out by turns. The library decides the number of iterations, and zooming one
        // way only would carry the map further from the fitted view with each of them.
        hosted.workspace->_zoomBy(in ? TreeWorkspace::zoomInFactor : TreeWorkspace::zoomOutFactor);
        in = !in;
        hosted.paintFrame();
    }
}
BENCHMARK(BM_WorldPanOrZoomFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The world map of 1,000 and 5,000 entries, fitted, then a pan or a zoom step.
void BM_WorldPanZoomFrame(benchmark::State &state) {
    Hosted hosted(worldOf(int(state.range(0))));
    hosted.workspace->_recenter();
    TreeGraphView *view = hosted.workspace->canvas();
    // The node count comes from the graph the view really holds, not from the argument. The second
    // argument, 0 or 1, chooses the kind of step.
    bench::runCanvasFrames(state, view, state.range(1) != 0, view->graph().nodeCount());
}
BENCHMARK(BM_WorldPanZoomFrame)->ArgsProduct({{1000, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A tap on another entry: focus, toolbar and the host told with the same inputs.
void BM_WorldSelectionChange(benchmark::State &state) {
    const WorldData world = worldOf(int(state.range(0)));
    Hosted hosted(world);
    // Taken once, so every setParams in the loop hands back the same inputs, as a host does that
    // rebuilds without a change.
    WorldSettingsWorkspaceParams params = hosted.workspace->params();
    int i = 0;
    for (auto _ : state) {
        // The step of 7 shares no factor with 500 or 5,000, so the index goes 0, 7, 14 and visits
        // every node before one repeats; no selection hits the entry that is already selected.
        hosted.workspace->_selectNode(world.nodes[(i++ * 7) % world.nodes.size()].id);
        hosted.workspace->setParams(params);
    }
}
BENCHMARK(BM_WorldSelectionChange)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_WorldFoldWithSettle(benchmark::State &state) {
    Hosted hosted(worldOf(int(state.range(0))));
    const QString regions = QStringLiteral("world-category-region");
    for (auto _ : state) {
        // Each call flips the state, so folding and unfolding alternate and the result is an
        // average of the two. settle() is inside the loop to count the work that the toggle leaves
        // in the event queue.
        hosted.workspace->_toggleCollapse(regions);
        Hosted::settle();
    }
}
BENCHMARK(BM_WorldFoldWithSettle)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
