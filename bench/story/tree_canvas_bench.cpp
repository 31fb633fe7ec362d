/*
 * Times the stages a tree passes through on its way to the screen: layout, filling the scene,
 * painting a frame, drawing edges and following a drag. The helpers build a graph of sized nodes,
 * derive card texts from its keys and hand both to a view with a layout and an edge renderer. The
 * graph and its cards are made before each timed loop, so a figure covers only the step under
 * test. The edge benchmark needs no view or layout and places its nodes by hand.
 */
#include "features/story/presentation/tree_drag_reorder.h"
#include "features/story/presentation/tree_graph_view.h"
#include "features/story/presentation/tree_layouts.h"
#include "support/canvas_frames.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// An outline: a book, n / 20 stages of 20 beats each (50 × 20 for 1,000 nodes).
TreeGraph outlineTree(int count) {
    // The limit is tested before a beat, not before a stage, so the total can pass count a little.
    // For 1,000 there are 47 stages with 20 beats, one with 11 and two with none, 1,002 nodes with
    // the book.
    TreeGraph graph;
    const int book = graph.addNode(QStringLiteral("book"), QSizeF(180, 60));
    const int stages = std::max(1, count / 20);
    for (int s = 0; s < stages; ++s) {
        const int stage = graph.addNode(QStringLiteral("s%1").arg(s), QSizeF(160, 52));
        graph.addEdge(book, stage);
        for (int b = 0; b < 20 && graph.nodeCount() < count; ++b) {
            // Widths cycle through 140, 150, 160, 170 and 180, so neighbouring beats differ in
            // size.
            const int beat = graph.addNode(QStringLiteral("s%1b%2").arg(s).arg(b), QSizeF(140 + b % 5 * 10, 44));
            graph.addEdge(stage, beat);
        }
    }
    return graph;
}

// The fixed seed repeats the same tree from run to run. A node's parent is drawn from the indices
// below its own (node 1 can only get 0), which gives a single root and rules out cycles.
TreeGraph randomTree(int count) {
    QRandomGenerator random(7);
    TreeGraph graph;
    for (int i = 0; i < count; ++i) {
        graph.addNode(QStringLiteral("n%1").arg(i), QSizeF(random.bounded(120, 240), random.bounded(40, 90)));
        if (i > 0) graph.addEdge(random.bounded(i), i);
    }
    return graph;
}

// Keyed by the node's own key, so the cards belong with the graph they were made from; both go to
// setTree together.
QHash<QString, TreeCardContent> cardsOf(const TreeGraph &graph) {
    QHash<QString, TreeCardContent> cards;
    for (const TreeGraphNode &node : graph.nodes()) {
        cards.insert(node.key, {QStringLiteral("Node %1 of the outline").arg(node.key),
                                QStringLiteral("A summary line that wraps onto a second line of the card")});
    }
    return cards;
}

// The choice is made at compile time, and any type other than RightDownTreeAlgorithm falls through
// to the Buchheim-Walker layout. A third algorithm needs a branch of its own here.
template <typename Layout>
std::unique_ptr<TreeLayoutAlgorithm> makeLayout() {
    if constexpr (std::is_same_v<Layout, RightDownTreeAlgorithm>) return std::make_unique<RightDownTreeAlgorithm>(nullptr);
    else return std::make_unique<BuchheimWalkerTreeLayout>(nullptr, BuchheimWalkerConfiguration{});
}

// The same graph object goes to each run, and building it is not timed. DoNotOptimize keeps the
// compiler from dropping a result nobody reads.
template <typename Layout, bool random>
void BM_Layout(benchmark::State &state) {
    TreeGraph graph = random ? randomTree(int(state.range(0))) : outlineTree(int(state.range(0)));
    const auto layout = makeLayout<Layout>();
    for (auto _ : state) benchmark::DoNotOptimize(layout->run(graph));
    state.SetLabel(random ? "random" : "outline");
}
BENCHMARK(BM_Layout<RightDownTreeAlgorithm, false>)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layout<RightDownTreeAlgorithm, true>)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layout<BuchheimWalkerTreeLayout, false>)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layout<BuchheimWalkerTreeLayout, true>)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Returns a view already sized, filled and shown, which the caller owns. The animation switch is
// static, so it stays off for whatever runs later in the process.
std::unique_ptr<TreeGraphView> builtView(int count, TreeOrientation orientation, TreeEdgeStyle style) {
    CanvasViewController::animationsEnabled = false;
    auto view = std::make_unique<TreeGraphView>();
    view->resize(1280, 800);
    const TreeGraph graph = outlineTree(count);
    view->setTree(graph, cardsOf(graph), createTreeLayout(orientation, createTreeEdgeRenderer(orientation, style, {})),
                  treeEdgeAxisOf(orientation));
    view->show();
    return view;
}

// Cards measured, the layout run and the scene filled.
void BM_SceneBuild(benchmark::State &state) {
    // One view serves all iterations: the first setTree fills an empty view, the later ones
    // replace a tree. The layout object is made inside the loop and counts towards the time.
    TreeGraphView view;
    const TreeGraph graph = outlineTree(int(state.range(0)));
    const auto cards = cardsOf(graph);
    for (auto _ : state) {
        view.setTree(graph, cards, createTreeLayout(TreeOrientation::rightDown, nullptr), TreeEdgeAxis::horizontal);
    }
}
BENCHMARK(BM_SceneBuild)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// One 1,280 × 800 frame, after a pan at zoom 1 or with the whole tree fitted.
void BM_Frame(benchmark::State &state) {
    const bool fitted = state.range(1) != 0;
    auto view = builtView(int(state.range(0)), TreeOrientation::rightDown, TreeEdgeStyle::curve);
    if (fitted) view->controller()->fit();
    QImage frame(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // The horizontal step alternates between -13 and 13 while the vertical one stays 7, so
        // after two frames the view is back in x and 14 further in y. A fitted run skips the pan
        // and renders an unchanged view.
        if (!fitted) view->panBy(QPointF(step++ % 2 ? 13 : -13, 7));
        view->viewport()->render(&frame);
    }
    state.SetLabel(fitted ? "fitted" : "zoom 1");
}
BENCHMARK(BM_Frame)->Args({5000, 0})->Args({1000, 1})->Args({5000, 1})->Unit(benchmark::kMillisecond);

// The author's first view of the outline map: the whole tree fitted.
void BM_PanZoomFrame(benchmark::State &state) {
    auto view = builtView(int(state.range(0)), TreeOrientation::rightDown, TreeEdgeStyle::curve);
    view->controller()->fit();
    // Only borrowed: view keeps ownership until the frames have run.
    TreeGraphView *shown = view.get();
    bench::runCanvasFrames(state, shown, state.range(1) != 0, int(shown->cardList().size()));
}
BENCHMARK(BM_PanZoomFrame)->ArgsProduct({{1000, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A thousand edges of one style alone.
void BM_Edges(benchmark::State &state) {
    const auto style = TreeEdgeStyle(state.range(0));
    TreeGraph graph;
    for (int i = 0; i < 2000; ++i) graph.addNode(QString::number(i), QSizeF(100, 30));
    // Each edge gets a pair of nodes to itself, in ten columns 120 apart with rows 8 apart. For i
    // = 57 the line runs from (840, 40) to (900, 80).
    for (int i = 0; i < 1000; ++i) {
        graph.node(2 * i).position = QPointF(i % 10 * 120, i / 10 * 8);
        graph.node(2 * i + 1).position = QPointF(i % 10 * 120 + 60, i / 10 * 8 + 40);
        graph.addEdge(2 * i, 2 * i + 1);
    }
    const auto renderer = createTreeEdgeRenderer(TreeOrientation::rightDown, style, {});
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    const QPen pen(Qt::darkGray, 2.4, Qt::SolidLine, Qt::RoundCap);
    for (auto _ : state) {
        // A painter is opened and closed in each iteration, so its set-up is part of the time for
        // the thousand edges.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const TreeGraphEdge &edge : graph.edges()) renderer->renderEdge(painter, graph, edge, pen);
    }
    state.SetLabel(toStorageValue(style).toStdString());
}
BENCHMARK(BM_Edges)->Arg(int(TreeEdgeStyle::curve))->Arg(int(TreeEdgeStyle::dashed))->Unit(benchmark::kMillisecond);

// One pointer move of a drag among n siblings, with the overlay's repaint.
void BM_DragUpdate(benchmark::State &state) {
    const int siblings = int(state.range(0));
    TreeGraphView view;
    TreeGraph graph;
    graph.addNode(QStringLiteral("p"));
    // Index and key differ by one here: the parent "p" is index 0, while the sibling with key "0"
    // is index 1. The drag below goes by key.
    for (int i = 0; i < siblings; ++i) graph.addEdge(0, graph.addNode(QString::number(i)));
    const auto cards = cardsOf(graph);
    view.setTree(graph, cards, createTreeLayout(TreeOrientation::rightDown, nullptr), TreeEdgeAxis::horizontal);
    view.resize(1280, 800);
    view.show();
    // The callbacks and the overlay refer back to the view, so the view is declared first and
    // destroyed last. The overlay, a stack object with the viewport as parent, must also go first,
    // or the parent would try to delete it. The drop callback does nothing, which leaves the order
    // of the siblings as it was.
    TreeDragReorderController controller({[] { return TreeEdgeAxis::horizontal; }, {}, [&] { return &view.graph(); },
                                          [](const QString &, int) {}, [&] { return view.transformation()->value(); },
                                          view.viewport()});
    TreeDragOverlay overlay(&controller, [&](const QString &id, TreeEdgeAxis) { return view.cardPixmap(id); },
                            QStringLiteral("Drop here"), view.viewport());
    const QPointF origin = view.viewport()->mapToGlobal(QPointF(view.card("0")->sceneBoundingRect().center()));
    controller.begin(QStringLiteral("0"), origin);
    int step = 0;
    for (auto _ : state) {
        // The pointer moves down one pixel per iteration, from 0 to 399, then jumps back to the
        // start.
        controller.update(origin + QPointF(0, step++ % 400));
        // repaint paints a visible widget at once, whereas update would leave the painting to the
        // event loop, outside the measured step.
        overlay.repaint();
    }
    controller.end();
}
BENCHMARK(BM_DragUpdate)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
