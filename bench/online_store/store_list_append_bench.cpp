// The store's endless list: a further page of 12 works appended under 600 shown, against the
// same 12 appended to an empty list, in one run (the shown cards are neither built nor laid
// out again); what rebuilding the whole list for each page cost, for comparison; and the paint
// of one screenful at the list's end. Goal: appending to 600 at most twice appending to none.
#include "features/online_store/presentation/online_store_work_list.h"
#include "shared/presentation/shared_work_card_list.h"
#include "support/bench_store_works.h"
#include "support/paint_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace inkvale;

namespace {

constexpr int pageRows = 12;

OnlineStoreWorkListInputs listInputs(QList<OnlineStoreWorkItem> works) {
    OnlineStoreWorkListInputs inputs;
    inputs.works = std::move(works);
    inputs.metricLabel = [](const OnlineStoreWorkItem &work) { return QString::number(work.viewCount); };
    inputs.onOpenWork = [](const OnlineStoreWorkItem &) {};
    inputs.onToggleFavorite = [](const OnlineStoreWorkItem &) {};
    inputs.onToggleAuthorFollow = [](const OnlineStoreWorkItem &) {};
    inputs.onOpenAuthor = [](const OnlineStoreWorkItem &) {};
    return inputs;
}

// The page's scroll view holding the list in a column, shown at 420 × 800.
struct StoreListPage {
    QScrollArea scroll;
    QWidget *content = nullptr;
    QVBoxLayout *column = nullptr;
    OnlineStoreWorkList *list = nullptr;

    explicit StoreListPage(int rows) {
        scroll.setWidgetResizable(true);
        scroll.resize(420, 800);
        setList(new OnlineStoreWorkList(listInputs(bench::storeWorks(0, rows))));
        scroll.show();
        settle();
    }
    void setList(OnlineStoreWorkList *next) {
        content = new QWidget;
        column = new QVBoxLayout(content);
        column->setContentsMargins(16, 8, 16, 24);
        column->addWidget(next);
        column->addStretch(1);
        list = next;
        // The old content goes with setWidget, as the page's replacement does.
        scroll.setWidget(content);
    }
    // Layouts done and the view painted, as one event-loop turn after a change leaves them.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
};

// Milliseconds from the call to the list laid out again.
double timeAppend(StoreListPage &page, int from) {
    const QList<OnlineStoreWorkItem> more = bench::storeWorks(from, pageRows);
    QElapsedTimer timer;
    timer.start();
    page.list->appendWorks(more);
    page.settle();
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_StoreListAppend(benchmark::State &state) {
    const int shown = int(state.range(0));
    double emptyTotal = 0;
    double rebuildTotal = 0;
    double paintTotal = 0;
    double appendTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        double toEmpty = 0;
        {
            StoreListPage empty(0);
            toEmpty = timeAppend(empty, 0);
        }
        StoreListPage page(shown);
        const double appended = timeAppend(page, shown);
        if (page.list->cards()->cards().size() != shown + pageRows) {
            state.SkipWithError("the appended cards are missing");
            return;
        }
        // What each further page cost before: a new list of every work, in place of the old one.
        QElapsedTimer rebuild;
        rebuild.start();
        page.setList(new OnlineStoreWorkList(listInputs(bench::storeWorks(0, shown + 2 * pageRows))));
        page.settle();
        const double rebuilt = double(rebuild.nsecsElapsed()) / 1e6;
        // One screenful at the end of the list.
        page.scroll.verticalScrollBar()->setValue(page.scroll.verticalScrollBar()->maximum());
        page.settle();
        QElapsedTimer paint;
        paint.start();
        const QPixmap screenful = page.scroll.viewport()->grab();
        const double painted = double(paint.nsecsElapsed()) / 1e6;
        if (screenful.isNull()) {
            state.SkipWithError("nothing painted");
            return;
        }
        emptyTotal += toEmpty;
        appendTotal += appended;
        rebuildTotal += rebuilt;
        paintTotal += painted;
        ++runs;
        state.SetIterationTime(appended / 1e3);
    }
    state.counters["append_to_empty_ms"] = emptyTotal / runs;
    state.counters["append_ms"] = appendTotal / runs;
    state.counters["over_empty"] = emptyTotal > 0 ? appendTotal / emptyTotal : 0;
    state.counters["rebuild_whole_ms"] = rebuildTotal / runs;
    state.counters["screenful_paint_ms"] = paintTotal / runs;
}
BENCHMARK(BM_StoreListAppend)->Arg(600)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
