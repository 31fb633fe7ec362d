// The relationship graph on a real database file. The map's lane drag from last to first end
// to end: the drop, the repository's reorder (which renumbers every lane's events), the reload
// and the rebuilt map (target: under 300 ms with 30 lanes of 100 events). And the events page
// of a 1,000-event lane from its creation to its first paint of the list (target: under
// 150 ms).
#include "app/platform/app_tasks.h"
#include "features/library/presentation/library_bond_events_page.h"
#include "features/story/presentation/bond_relationship_workspace.h"
#include "features/story/presentation/tree_drag_reorder.h"
#include "features/story/presentation/tree_graph_view.h"
#include "support/bench_bond_graph.h"
#include "support/paint_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace inkvale;
using inkvale::bench::BondBenchSetup;

namespace {

void report(benchmark::State &state, std::vector<double> &millis) {
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
}

// The map as the graph page hosts it: a lane dropped elsewhere is reordered in the
// repository, the graph read again and the map rebuilt from it.
struct HostedMap {
    BondBenchSetup setup{30, 100};
    QWidget window;
    BondRelationshipWorkspace *workspace = nullptr;
    int rebuilt = 0;

    HostedMap() {
        CanvasViewController::animationsEnabled = false;
        new QVBoxLayout(&window);
        window.resize(1280, 800);
        workspace = new BondRelationshipWorkspace(params(blockingWait(setup.repository->getGraphBundle(setup.graph.id))), &window);
        window.layout()->addWidget(workspace);
        window.show();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    BondRelationshipWorkspaceParams params(StoryGraphBundle bundle) {
        BondRelationshipWorkspaceParams p;
        p.bundle = std::move(bundle);
        p.workTitle = setup.work.title;
        p.onReorderRelationship = [this](const BondOutlineNode &node, int index) {
            detachTask(reorder(node.id, index), QStringLiteral("bench"));
        };
        return p;
    }

    QCoro::Task<> reorder(QString laneId, int index) {
        const qint64 target = index;
        co_await setup.repository->reorderBondRelation(laneId, target);
        const QString graphId = setup.graph.id;
        StoryGraphBundle bundle = co_await setup.repository->getGraphBundle(graphId);
        workspace->setParams(params(std::move(bundle)));
        ++rebuilt;
    }

    QPointF globalCentre(const QString &nodeId) const {
        TreeGraphView *view = workspace->canvas();
        return view->viewport()->mapToGlobal(view->viewportTransform().map(view->card(nodeId)->sceneBoundingRect().center()));
    }
};

void BM_MapLaneDragLastToFirst(benchmark::State &state) {
    HostedMap map;
    std::vector<double> millis;
    for (auto _ : state) {
        const QList<BondOutlineNode> &lanes = map.workspace->outline().root.children;
        const QString last = lanes.last().id;
        const QPointF from = map.globalCentre(last);
        const QPointF to = map.globalCentre(lanes.first().id) - QPointF(0, 30);
        const int before = map.rebuilt;
        QElapsedTimer timer;
        timer.start();
        TreeDragReorderController *drag = map.workspace->dragController();
        drag->begin(last, from);
        drag->update(to);
        drag->end();
        if (!bench::waitUntil([&] { return map.rebuilt > before; })) {
            state.SkipWithError("the drop reordered nothing");
            return;
        }
        QCoreApplication::processEvents();
        millis.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (map.workspace->outline().root.children.first().id != last) {
            state.SkipWithError("the last lane did not come first");
            return;
        }
    }
    report(state, millis);
}
BENCHMARK(BM_MapLaneDragLastToFirst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_EventsPageFirstPaint(benchmark::State &state) {
    BondBenchSetup setup(1, 1000);
    const QString laneId = setup.lanes.first();
    std::vector<double> millis;
    for (auto _ : state) {
        QWidget window;
        new QVBoxLayout(&window);
        window.resize(900, 800);
        window.show();
        bench::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
        QElapsedTimer timer;
        timer.start();
        auto *page = new LibraryBondEventsPage(setup.repository, setup.work.id, setup.graph.id, laneId, &window);
        window.layout()->addWidget(page);
        page->show();
        if (!bench::waitUntil([&] { return page->viewState() == LibraryBondEventsPage::ViewState::list; })) {
            state.SkipWithError("the events did not load");
            return;
        }
        bench::PaintProbe probe;
        // The list's content covers its viewport: the first card's paint is the list's.
        QWidget *list = page->cards().first();
        list->installEventFilter(&probe);
        // The frame as the window would show it; offscreen windows paint only on request.
        window.grab();
        if (!bench::waitUntil([&] { return probe.paints > 0; })) {
            state.SkipWithError("the list was not painted");
            return;
        }
        millis.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.counters["cards"] = double(page->cards().size());
    }
    report(state, millis);
}
BENCHMARK(BM_EventsPageFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
