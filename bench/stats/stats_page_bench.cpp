// The statistics page's loads (today's figures, the charts' month and the calendar's, here
// another month, as after a step back of the calendar) over 1, 3 and 5 years of reading and writing in 10 works, read from a real INI
// file; and one paint of the calendar and of a month chart at device pixel ratio 1 and 2.
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/stats/application/stats_overview_loader.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/presentation/stats_heatmap.h"
#include "features/stats/presentation/stats_trend_chart.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace inkvale;

namespace {

const QDate benchToday(2026, 3, 14);

// One INI file per number of years, filled once: an entry per work and day.
std::shared_ptr<AppPreferences> statsFile(int years) {
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/stats-bench-XXXXXX"));
    static std::map<int, std::shared_ptr<AppPreferences>> files;
    if (auto found = files.find(years); found != files.end()) return found->second;
    const QString path = dir.filePath(QStringLiteral("preferences-%1.ini").arg(years));
    {
        // Written in one go in the store's own form (a text value is ["s", text]); the store
        // itself rewrites the file on every change.
        QSettings writer(path, QSettings::IniFormat);
        for (int day = 0; day < 365 * years; ++day) {
            const QString date = benchToday.addDays(-day).toString(Qt::ISODate);
            for (int work = 0; work < 10; ++work) {
                writer.setValue(QStringLiteral("stats.work-%1.%2").arg(work).arg(date),
                                QVariantList{QStringLiteral("s"), QStringLiteral("{\"reading_seconds\":%1,\"word_count\":%2}")
                                                                      .arg(60 + day % 900)
                                                                      .arg(day % 3000)});
            }
        }
        writer.sync();
    }
    auto reader = std::make_shared<FileAppPreferences>(path);
    files.emplace(years, reader);
    return reader;
}

QList<StatSnapshot> monthOf(int readingMinutes, int words) {
    QList<StatSnapshot> days;
    for (int day = 0; day < 31; ++day) {
        StatSnapshot snapshot;
        snapshot.date = QDateTime(QDate(2026, 3, 1).addDays(day), QTime(0, 0));
        snapshot.values["reading_seconds"] = (day * 7 % readingMinutes) * 60;
        snapshot.values["word_count"] = day * 131 % words;
        days << snapshot;
    }
    return days;
}

template <typename Widget> void paintOnce(Widget &widget, double ratio) {
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

} // namespace

static void BM_StatsPageLoads(benchmark::State &state) {
    const int years = int(state.range(0));
    const auto stats = std::make_shared<StatsRepository>(statsFile(years));
    if (blockingWait(stats->loadRangeAggregated(QDateTime(benchToday, QTime(0, 0)), QDateTime(benchToday, QTime(0, 0))))
            .at(0)
            .values.empty()) {
        state.SkipWithError("the file holds no statistics");
        return;
    }
    const QDateTime first(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime last(QDate(2026, 3, 31), QTime(0, 0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(blockingWait(StatsOverviewLoader(stats).loadToday()));
        benchmark::DoNotOptimize(blockingWait(stats->loadRangeAggregated(first, last)));
        benchmark::DoNotOptimize(blockingWait(stats->loadRangeAggregated(first.addMonths(-1), last.addMonths(-1).addDays(-3))));
    }
    state.counters["keys"] = 3650.0 * years;
}
BENCHMARK(BM_StatsPageLoads)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_StatsHeatmapPaint(benchmark::State &state) {
    StatsHeatmap heatmap;
    heatmap.resize(600, heatmap.heightForWidth(600));
    heatmap.setMonth(QDate(2026, 3, 1), monthOf(90, 4000));
    const double ratio = double(state.range(0));
    paintOnce(heatmap, ratio);
    for (auto _ : state) paintOnce(heatmap, ratio);
}
BENCHMARK(BM_StatsHeatmapPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

static void BM_StatsTrendChartPaint(benchmark::State &state) {
    StatsTrendChart chart(QStringLiteral("word_count"));
    chart.resize(600, 220);
    chart.setSnapshots(monthOf(90, 4000));
    const double ratio = double(state.range(0));
    paintOnce(chart, ratio);
    for (auto _ : state) paintOnce(chart, ratio);
}
BENCHMARK(BM_StatsTrendChartPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
