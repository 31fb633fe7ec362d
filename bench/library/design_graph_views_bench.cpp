// The power ladder with 500 stages and the faction view with 50 regions of 40 factions each:
// from creating the view to its first painted frame (target: under 150 ms), and one frame of
// scrolling a page further (target: under 16 ms).
#include "features/library/presentation/design_faction_graph_view.h"
#include "features/library/presentation/design_power_graph_view.h"
#include "support/paint_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace inkvale;

namespace {

// Times two large graph views, each built anew per iteration in its own window, from construction
// to first paint and then for one scrolled page. The bundle builders make the node data once per
// benchmark, and measure() runs the loop with a callback that creates the view. Results go into
// the counters as milliseconds, because the benchmark's own real time also covers creating and
// exposing the window. The sample lists are sorted in place and must hold at least one value when
// they are summarised.
void report(benchmark::State &state, std::vector<double> &millis) {
    std::sort(millis.begin(), millis.end());
    // With the 5 iterations set below, index 5 / 2 = 2 is the middle of the sorted samples.
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
}

StoryGraphNode node(const QString &id, const QString &type, qint64 order, const QString &payload) {
    StoryGraphNode n;
    n.id = id;
    n.graphId = QStringLiteral("g");
    n.nodeType = type;
    n.label = QStringLiteral("Node ") + id;
    n.payloadJson = payload;
    n.sortOrder = order;
    return n;
}

StoryGraphBundle powerBundle() {
    StoryGraphBundle bundle;
    // Sort orders run from 500 down to 1, the reverse of the insertion order, so a view that sorts
    // by them can't rely on nodes arriving sorted. Power values repeat every 100 stages: stages 7
    // and 107 both get 7.
    for (int i = 0; i < 500; ++i) {
        bundle.nodes << node(QString::number(i), QStringLiteral("power_stage"), 500 - i,
                             QStringLiteral("{\"powerValue\":%1,\"characterNames\":[\"Ada\",\"Bo\",\"Cy\"]}").arg(i % 100));
    }
    return bundle;
}

// Gives 50 regions and 50 * 40 = 2,000 factions, 2,050 nodes in all, with one "contains" edge from
// region to faction for each faction. Sort orders restart at 0 within each region.
StoryGraphBundle factionBundle() {
    StoryGraphBundle bundle;
    for (int r = 0; r < 50; ++r) {
        const QString region = QStringLiteral("r%1").arg(r);
        bundle.nodes << node(region, QStringLiteral("faction_region"), r, QStringLiteral("{}"));
        for (int f = 0; f < 40; ++f) {
            // The dash keeps ids unique: region 1 with faction 11 gives f1-11, region 11 with
            // faction 1 gives f11-1.
            const QString faction = QStringLiteral("f%1-%2").arg(r).arg(f);
            bundle.nodes << node(faction, QStringLiteral("faction_faction"), f,
                                 QStringLiteral("{\"alignment\":\"evil\",\"influence\":70,\"title\":\"A sect\"}"));
            StoryGraphEdge edge;
            edge.id = region + faction;
            edge.fromNodeId = region;
            edge.toNodeId = faction;
            edge.edgeType = QStringLiteral("contains");
            bundle.edges << edge;
        }
    }
    return bundle;
}

// First paint of a freshly built view, then one page of scrolling.
void measure(benchmark::State &state, const std::function<QScrollArea *()> &build) {
    std::vector<double> firstPaint;
    std::vector<double> scrollFrame;
    for (auto _ : state) {
        QWidget window;
        new QVBoxLayout(&window);
        window.resize(900, 800);
        window.show();
        // The timer starts only after the window is exposed, so the window system's work stays out
        // of the first paint. The handle is null until the native window exists, hence the check
        // before isExposed().
        bench::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
        QElapsedTimer timer;
        timer.start();
        QScrollArea *view = build();
        window.layout()->addWidget(view);
        view->show();
        // Declared after the window, so it is destroyed first; Qt then drops the event filter by
        // itself.
        bench::PaintProbe probe;
        // The content covers the viewport: its paint is the view's.
        view->widget()->installEventFilter(&probe);
        window.grab();
        if (!bench::waitUntil([&] { return probe.paints > 0; })) {
            state.SkipWithError("the view was not painted");
            return;
        }
        firstPaint.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Lets work queued by the first paint finish between the two timings, so it isn't charged
        // to the scroll frame.
        QCoreApplication::processEvents();
        timer.restart();
        QScrollBar *bar = view->verticalScrollBar();
        // The scroll bar clamps the value to its maximum, so the content must be taller than two
        // viewports for a full page step.
        bar->setValue(bar->value() + bar->pageStep());
        window.grab();
        scrollFrame.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report(state, firstPaint);
    // Only the median is kept for scrolling; report() would overwrite the first paint counters, as
    // its names are fixed.
    std::sort(scrollFrame.begin(), scrollFrame.end());
    state.counters["scroll_median_ms"] = scrollFrame[scrollFrame.size() / 2];
}

void BM_PowerViewFirstPaint(benchmark::State &state) {
    const StoryGraphBundle bundle = powerBundle();
    // The bundle is made before the loop, but the parameters are filled inside the callback, so
    // handing the data to the view counts towards the first paint.
    measure(state, [&] {
        DesignPowerGraphViewParams p;
        p.bundle = bundle;
        p.onSelectNode = [](const StoryGraphNode &) {};
        p.onEditNode = [](const StoryGraphNode &) {};
        p.onDeleteNode = [](const StoryGraphNode &) {};
        return new DesignPowerGraphView(std::move(p));
    });
}
BENCHMARK(BM_PowerViewFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FactionViewFirstPaint(benchmark::State &state) {
    const StoryGraphBundle bundle = factionBundle();
    // New parameters are needed for every view, since each constructor call moves them away.
    measure(state, [&] {
        DesignFactionGraphViewParams p;
        p.bundle = bundle;
        p.onSelectNode = [](const StoryGraphNode &) {};
        p.onEditNode = [](const StoryGraphNode &) {};
        p.onDeleteNode = [](const StoryGraphNode &) {};
        p.onEditRegion = [](const StoryGraphNode &) {};
        p.onDeleteRegion = [](const StoryGraphNode &) {};
        p.onAddFaction = [](const StoryGraphNode &) {};
        return new DesignFactionGraphView(std::move(p));
    });
}
BENCHMARK(BM_FactionViewFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
