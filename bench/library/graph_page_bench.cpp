// The design-graph body in a 1,200 x 800 panel over a free graph of 500 nodes and 2,000 edges
// on a real database: a selection (the body keeps its canvas), a refresh after a write, and
// the capture of the canvas as a PNG at twice its size. The graph's kind has a view in the
// bench's own registry and no dedicated workspace, so the body shows it on the free canvas.
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/presentation/story_graph_view_registry.h"
#include "support/bench_story_store.h"
#include "support/paint_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Times selecting a node, refreshing after a write and capturing a PNG on one graph detail body
// shown in a panel. The three benchmarks share a single setup, built on first use, because storing
// 500 nodes and 2,000 edges one by one is slow. Its state therefore carries over: nodes selected
// or renamed by one benchmark stay so for the next.
constexpr int graphBenchNodes = 500;
constexpr int graphBenchEdges = 2000;
// The graph is created with this kind and the view contribution is registered under it. The two
// must agree for the body to find the grid layout.
const QString graphBenchKind = QStringLiteral("plot_map");

// Every node on a grid, so the whole graph is placed.
StoryGraphLayoutSnapshot graphBenchGrid(const StoryGraphBundle &bundle, const StoryGraphLayoutContext &) {
    StoryGraphLayoutSnapshot snapshot;
    snapshot.flowDirection = StoryGraphFlowDirection::freeform;
    for (qsizetype i = 0; i < bundle.nodes.size(); ++i) {
        // The grid has 25 columns, and both the remainder and the quotient are taken as integers
        // before the conversion. Node 26 lands in column 1, row 1, at (200, 110). Frames of 168 by
        // 72 on a pitch of 200 by 110 leave gaps of 32 and 38, so none overlap.
        snapshot.frames.insert(bundle.nodes[i].id, StoryGraphNodeFrame{double(i % 25) * 200, double(i / 25) * 110, 168, 72});
    }
    return snapshot;
}

struct GraphPageBenchSetup : bench::BenchStoryStore {
    StoryWork work;
    StoryGraph graph;
    QList<StoryGraphNode> nodes;
    // Owns the body through the Qt parent link. As a member of the derived struct it is destroyed
    // before the BenchStoryStore base, so the widgets go while the store still exists.
    QWidget panel;
    LibraryGraphDetailBody *body = nullptr;

    GraphPageBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/graph-page-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("Harbour"));
        graph = blockingWait(repository->createManualGraph(work.id, graphBenchKind, QStringLiteral("Plot map")));
        for (int i = 0; i < graphBenchNodes; ++i) {
            nodes << blockingWait(repository->createGraphNode(
                StoryGraphNodeDraft{graph.id, std::nullopt, QStringLiteral("manual"),
                                    QStringLiteral("Scene %1").arg(i + 1), Json::object(), i + 1}));
        }
        for (int i = 0; i < graphBenchEdges; ++i) {
            const QString from = nodes[i % graphBenchNodes].id;
            // Each node starts four edges, one per pass over the nodes, and i / graphBenchNodes
            // shifts the target by one on each pass. Node 0 links to nodes 1, 2, 3 and 4 (i = 0,
            // 500, 1000, 1500), so no pair is repeated.
            const QString to = nodes[(i * 7 + 1 + i / graphBenchNodes) % graphBenchNodes].id;
            blockingWait(repository->createGraphEdge(
                StoryGraphEdgeDraft{graph.id, from, to, QStringLiteral("link"), QString(), Json::object()}));
        }
        auto contribution = std::make_shared<StoryGraphViewContribution>();
        contribution->kind = graphBenchKind;
        contribution->layout = graphBenchGrid;
        LibraryGraphDetailBodyParams params;
        params.repository = repository;
        params.registry = std::make_shared<StoryGraphViewRegistry>(
            QList<std::shared_ptr<const StoryGraphViewContribution>>{contribution});
        params.workId = work.id;
        params.graphId = graph.id;
        new QVBoxLayout(&panel);
        panel.layout()->setContentsMargins(0, 0, 0, 0);
        body = new LibraryGraphDetailBody(std::move(params), &panel);
        panel.layout()->addWidget(body);
        panel.resize(1200, 800);
        panel.show();
        bench::waitUntil([this] { return body->freeCanvas() != nullptr; });
        // The image is dropped; grabbing it makes the whole panel render once here, before any
        // timer runs.
        panel.grab();
    }
};

GraphPageBenchSetup &graphBenchSetup() {
    static GraphPageBenchSetup *setup = [] {
        auto *made = new GraphPageBenchSetup;
        // Deletion is tied to the end of the application, because widgets must not outlive the
        // application object. A plain static object would be destroyed only after main has
        // returned.
        bench::beforeApplicationEnds().push_back([made] { delete made; });
        return made;
    }();
    return *setup;
}

void BM_GraphSelection(benchmark::State &state) {
    GraphPageBenchSetup &setup = graphBenchSetup();
    StoryGraphCanvas *canvas = setup.body->freeCanvas();
    if (!canvas) {
        state.SkipWithError("no graph kind shows the free canvas on this page");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // 37 shares no factor with 500, so the 50 iterations pick 50 different nodes and each one
        // changes the selection: 0, 37, 74, and at the 15th, 518 % 500 = 18.
        const StoryGraphNode &node = setup.nodes[(i++ * 37) % graphBenchNodes];
        QElapsedTimer timer;
        timer.start();
        canvas->_selectNode(node);
        // repaint() draws before it returns. update() would only queue the paint, and the timer
        // would stop without it.
        canvas->viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (setup.body->freeCanvas() != canvas) state.SkipWithError("the canvas was rebuilt");
    }
}
BENCHMARK(BM_GraphSelection)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

void BM_GraphRefreshAfterWrite(benchmark::State &state) {
    GraphPageBenchSetup &setup = graphBenchSetup();
    if (!setup.body->freeCanvas()) {
        state.SkipWithError("no graph kind shows the free canvas on this page");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        const QString id = setup.nodes[(i * 13) % graphBenchNodes].id;
        const std::optional<QString> label = QStringLiteral("Renamed %1").arg(i++);
        // The write is finished before the timer starts, so only the refresh and the repaint are
        // measured.
        blockingWait(setup.repository->updateGraphNode(id, label));
        QElapsedTimer timer;
        timer.start();
        blockingWait(setup.body->_refreshGraphFutures());
        // The canvas is fetched again after the refresh, so this doesn't depend on the refresh
        // having kept the same one.
        setup.body->freeCanvas()->viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_GraphRefreshAfterWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_GraphCapturePng(benchmark::State &state) {
    GraphPageBenchSetup &setup = graphBenchSetup();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<QByteArray> bytes = setup.body->_captureCanvasPngBytes();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // An empty result means no image was made, so its short time must not pass as a
        // measurement.
        if (!bytes) state.SkipWithError("nothing captured");
    }
}
BENCHMARK(BM_GraphCapturePng)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
