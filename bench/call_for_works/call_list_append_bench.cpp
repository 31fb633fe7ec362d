// The call list's endless scrolling: a page of 20 posted-call cards appended to a list holding
// N, laid out offscreen at 720 px. Goal: a page at 2,000 costs at most twice a page at 20 (the
// cards above are not laid out again). For comparison, the same page inserted into a box
// layout holding N, the list's former shape.
#include "features/call_for_works/presentation/call_cards.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

constexpr int pageCards = 20;

CallItem postedCall(int n) {
    CallItem item;
    item.id = QStringLiteral("call-%1").arg(n);
    item.source = CallSource::platform;
    item.title = QStringLiteral("第%1期 雾港短篇征稿：写一座会移动的灯塔").arg(n + 1);
    item.summary = QStringLiteral("面向新人作者，题材不限，字数一万到三万，入选作品结集出版。");
    item.publisher.displayName = QStringLiteral("灯塔编辑部%1").arg(n % 7);
    CallRequirement requirement;
    requirement.genres = {QStringLiteral("悬疑"), QStringLiteral("奇幻"), QStringLiteral("都市")};
    item.requirement = requirement;
    item.deadline = QDateTime(QDate(2026, 3, 1 + n % 28), QTime(12, 0), Qt::UTC);
    return item;
}

CallPostCard *postedCard(int n) { return new CallPostCard(postedCall(n), CallCardCallbacks{[] {}, [] {}}); }

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The page's scroll view at 720 × 900 over the list.
struct CallListView {
    QScrollArea scroll;
    CallCardColumn *column = new CallCardColumn;

    explicit CallListView(int held) {
        scroll.setWidgetResizable(true);
        scroll.resize(720, 900);
        scroll.setWidget(column);
        for (int i = 0; i < held; ++i) column->append(postedCard(i));
        scroll.show();
        settle();
    }
    double appendPage(int from) {
        QElapsedTimer timer;
        timer.start();
        for (int i = from; i < from + pageCards; ++i) column->append(postedCard(i));
        settle();
        return double(timer.nsecsElapsed()) / 1e6;
    }
};

// The former list: a box layout with room kept under the last card.
struct BoxLayoutView {
    QScrollArea scroll;
    QWidget *list = new QWidget;
    QVBoxLayout *box = new QVBoxLayout(list);

    explicit BoxLayoutView(int held) {
        box->setContentsMargins(16, 12, 16, 12);
        box->setSpacing(12);
        box->addSpacing(72);
        scroll.setWidgetResizable(true);
        scroll.resize(720, 900);
        scroll.setWidget(list);
        for (int i = 0; i < held; ++i) box->insertWidget(box->count() - 1, postedCard(i));
        scroll.show();
        settle();
    }
    double appendPage(int from) {
        QElapsedTimer timer;
        timer.start();
        for (int i = from; i < from + pageCards; ++i) box->insertWidget(box->count() - 1, postedCard(i));
        settle();
        return double(timer.nsecsElapsed()) / 1e6;
    }
};

// The page at 20, measured first, for the ratio of the larger lists.
double &pageAt20() {
    static double figure = 0;
    return figure;
}

void BM_CallListAppend(benchmark::State &state) {
    const int held = int(state.range(0));
    double total = 0;
    double boxTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        double ms = 0;
        {
            CallListView view(held);
            ms = view.appendPage(held);
            if (view.column->widgets().size() != held + pageCards) {
                state.SkipWithError("the appended cards are missing");
                return;
            }
        }
        {
            BoxLayoutView former(held);
            boxTotal += former.appendPage(held);
        }
        total += ms;
        ++runs;
        state.SetIterationTime(ms / 1e3);
    }
    const double mean = total / runs;
    if (held == 20) pageAt20() = mean;
    state.counters["page_ms"] = mean;
    state.counters["box_layout_page_ms"] = boxTotal / runs;
    if (pageAt20() > 0) state.counters["over_page_at_20"] = mean / pageAt20();
}
BENCHMARK(BM_CallListAppend)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
