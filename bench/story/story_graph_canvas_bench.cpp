/*
 * Times a graph canvas as it is built, given a new bundle, dragged on, zoomed and panned. A
 * generated graph and a fixed grid layout stand in for real data, so no store is involved. Except
 * for the new-canvas case, the benchmarks take a canvas that has already been shown and has
 * handled its first events, then position it where needed before the loop starts.
 */
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/graph/story_graph_node_overlay.h"
#include "features/story/presentation/tree_canvas_controls.h"
#include "support/canvas_frames.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace inkvale;

namespace {

// Shared by the edge generator and the grid layout. Both must use the same width, or edges meant
// for neighbours would run across the surface.
constexpr int columns = 25;

// Cards 25 to a row (500 of them over a 5,000 × 5,000 surface) and four edges a card between them.
StoryGraphBundle largeBundle(int nodeCount = 500) {
    const int edgeCount = 4 * nodeCount;
    // The fixed seed gives the same edges on every run, which keeps timings comparable.
    QRandomGenerator random(11);
    StoryGraphBundle bundle;
    bundle.graph.title = QStringLiteral("Factions");
    for (int i = 0; i < nodeCount; ++i) {
        StoryGraphNode node;
        node.id = QStringLiteral("n%1").arg(i);
        node.nodeType = i % 5 == 0 ? QStringLiteral("faction_region") : QStringLiteral("faction_faction");
        node.label = QStringLiteral("Faction %1 of the northern reaches").arg(i);
        // Only even-numbered cards refer to a block, so the graph mixes cards with and without
        // one.
        if (i % 2 == 0) node.blockId = QStringLiteral("b%1").arg(i);
        bundle.nodes << node;
    }
    // Edges join neighbours within two rows and columns, as regions join their factions.
    for (int i = 0; i < edgeCount; ++i) {
        const int from = random.bounded(nodeCount);
        // The upper bound of bounded() is exclusive, so offsets run from -2 to 2, and the clamp
        // keeps them on the grid. Card 37 is at row 1, column 12; offsets of +2 and -1 lead to row
        // 3, column 11, which is n86. Two zero offsets join a card to itself, and repeated pairs
        // are possible.
        const int row = std::clamp(from / columns + random.bounded(-2, 3), 0, nodeCount / columns - 1);
        const int column = std::clamp(from % columns + random.bounded(-2, 3), 0, columns - 1);
        StoryGraphEdge edge;
        edge.fromNodeId = QStringLiteral("n%1").arg(from);
        edge.toNodeId = QStringLiteral("n%1").arg(row * columns + column);
        bundle.edges << edge;
    }
    return bundle;
}

std::shared_ptr<const StoryGraphViewContribution> gridContribution(bool draggable) {
    auto made = std::make_shared<StoryGraphViewContribution>();
    made->kind = QStringLiteral("bench");
    made->visualProfile.filled = true;
    made->interactionProfile.nodesDraggable = draggable;
    made->layout = [](const StoryGraphBundle &bundle, const StoryGraphLayoutContext &) {
        StoryGraphLayoutSnapshot snapshot;
        snapshot.flowDirection = StoryGraphFlowDirection::freeform;
        for (qsizetype i = 0; i < bundle.nodes.size(); ++i) {
            // The row uses whole-number division before the conversion to double. Card 37 lands at
            // x = 12 * 192 + 24 = 2328 and y = 1 * 236 + 24 = 260, leaving gaps of 32 across and
            // 152 down between cards.
            snapshot.frames.insert(bundle.nodes[i].id, {double(i % columns) * 192 + 24, double(i / columns) * 236 + 24, 160, 84});
        }
        return snapshot;
    };
    return made;
}

// The move callback finishes at once and stores nothing, so a drag measures the canvas alone.
// Showing the canvas and processing events here keeps its first display out of the timed loops.
std::unique_ptr<StoryGraphCanvas> shownCanvas(const StoryGraphBundle &bundle) {
    StoryGraphNodeItem::animationsEnabled = false;
    auto canvas = std::make_unique<StoryGraphCanvas>(
        bundle, gridContribution(true), [](StoryGraphNode, StoryGraphNodeFrame) -> QCoro::Task<> { co_return; },
        [](const StoryGraphNode &) {});
    canvas->resize(1280, 800);
    canvas->show();
    QCoreApplication::processEvents();
    return canvas;
}

// The layout, the cards and the edges of a new bundle from the host.
void BM_Build(benchmark::State &state) {
    const StoryGraphBundle bundle = largeBundle();
    const bool fresh = state.range(0) != 0;
    // Stays null for the new-canvas case, which must not touch it in the loop.
    auto canvas = fresh ? nullptr : shownCanvas(bundle);
    for (auto _ : state) {
        if (fresh) {
            // Built and destroyed within the iteration without being shown, so the time includes
            // the teardown but no painting.
            StoryGraphCanvas built(bundle, gridContribution(true), {}, {});
            benchmark::DoNotOptimize(built.cardList().size());
        } else {
            canvas->setBundle(bundle);
        }
    }
    state.SetLabel(fresh ? "new canvas" : "new bundle");
}
BENCHMARK(BM_Build)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One pointer step of a node drag and the frame it paints.
void BM_DragFrame(benchmark::State &state) {
    const StoryGraphBundle bundle = largeBundle();
    auto canvas = shownCanvas(bundle);
    canvas->transformation()->setValue(QTransform::fromTranslate(-1800, -1800));
    QCoreApplication::processEvents();
    // Card 262, at row 10 and column 12, has its corner at (2328, 2384). After the shift by 1800
    // it sits at (528, 584), inside the 1280 × 800 view, so dragging it causes visible repainting.
    const StoryGraphNode node = bundle.nodes[10 * columns + 12];
    int step = 0;
    for (auto _ : state) {
        const StoryGraphNodeFrame frame = canvas->effectiveFrames().value(node.id);
        // x alternates between -6 and 6 while y cycles through -3, 0 and 3. The steps add up to
        // zero every six iterations, so the card stays in view however long the benchmark runs.
        const QPointF delta(step % 2 ? 6 : -6, 3 * (step % 3 - 1));
        ++step;
        canvas->_moveNode(node, frame, delta);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMillisecond);

// One zoom step and the frame it paints, at the middle of the surface and zoomed out.
void BM_ZoomFrame(benchmark::State &state) {
    const StoryGraphBundle bundle = largeBundle();
    auto canvas = shownCanvas(bundle);
    const double base = state.range(0) / 100.0;
    // The shift is scaled along with the zoom, so surface point (1800, 1800) stays in the top left
    // corner: at 0.56 the shift is -1008.
    canvas->transformation()->setValue(QTransform(base, 0, 0, base, -1800 * base, -1800 * base));
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // Each step is undone by the next, which holds the zoom near its base value instead of
        // drifting towards a limit.
        canvas->zoomBy(step++ % 2 ? 1.02 : 1 / 1.02);
        QCoreApplication::processEvents();
    }
    state.SetLabel(state.range(0) == 100 ? "zoom 1" : "zoom 0.56");
}
BENCHMARK(BM_ZoomFrame)->Arg(100)->Arg(56)->Unit(benchmark::kMillisecond);

// The free canvas of 1,000 and 5,000 cards at zoom 1 in the middle of the surface, then a pan or
// a zoom step.
void BM_PanZoomFrame(benchmark::State &state) {
    auto canvas = shownCanvas(largeBundle(int(state.range(0))));
    canvas->transformation()->setValue(QTransform::fromTranslate(-1800, -1800));
    StoryGraphCanvas *shown = canvas.get();
    bench::runCanvasFrames(state, shown, state.range(1) != 0, int(shown->cardList().size()));
}
BENCHMARK(BM_PanZoomFrame)->ArgsProduct({{1000, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
