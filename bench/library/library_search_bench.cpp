// The library search over a shelf of active works in a real database (20-character titles,
// 200-character summaries, Chinese and Latin): filtering per keystroke, a keystroke to an
// updated list on an offscreen page, one works emission, the first show with an empty query,
// and how 5,000 works compare with 500.
#include "features/cover/data/cover_file_storage.h"
#include "features/library/domain/library_search_index.h"
#include "features/library/presentation/library_search_page.h"
#include "features/story/data/story_list_watch.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/presentation/app_bar_search_field.h"
#include "support/bench_story_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace inkvale;

namespace {

// Appends whole copies of the seed until the text is long enough, then cuts the surplus. The
// 49-character Latin summary seed takes five copies, 245 characters, and is cut to 200. The seed
// must not be empty, or the text would never grow.
QString repeatTo(const QString &seed, int length) {
    QString text;
    while (text.size() < length) text += seed;
    return text.left(length);
}

// Extends the bench store with a workspace repository and a snapshot of the works. The snapshot is
// taken once, after the rows are written, so the index benchmarks work on a plain list without
// touching the database.
struct SearchBenchSetup : bench::BenchStoryStore {
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    QList<PlumetWork> works;

    explicit SearchBenchSetup(int count) : BenchStoryStore(QDir::currentPath() + QStringLiteral("/search-bench-XXXXXX")) {
        const QString root = dir.filePath(QStringLiteral("plumet_workspace"));
        workspace = std::make_shared<StoryWorkspaceRepository>(database, repository,
                                                               std::make_shared<CoverFileStorage>([root] { return root; }));
        QList<SqlStatement> inserts;
        for (int i = 0; i < count; ++i) {
            const bool chinese = i % 2 == 0;
            // Even rows are Chinese and odd rows Latin. Row 1 repeats "Snow Song 1 " (12
            // characters) twice and is cut to "Snow Song 1 Snow Son"; the row number survives the
            // cut, so titles stay distinct.
            const QString title = repeatTo(chinese ? QStringLiteral("雪夜长歌第%1卷").arg(i) : QStringLiteral("Snow Song %1 ").arg(i), 20);
            const QString summary = repeatTo(chinese ? QStringLiteral("雪夜里，一封旧信改变了她的去向，山门之外风声如旧。")
                                                     : QStringLiteral("On a snowy night an old letter changed her road. "),
                                             200);
            // Rows are inserted directly, and both times are 1000 + i, so no two works tie on
            // time.
            inserts << SqlStatement{QStringLiteral("INSERT INTO story_works (id, title, summary, status, primary_genre, "
                                                   "source_type, created_at, updated_at) VALUES (?, ?, ?, 'draft', "
                                                   "'long-novel', 'user', ?, ?)"),
                                    {SqlValue(QStringLiteral("w%1").arg(i)), SqlValue(title), SqlValue(summary),
                                     SqlValue(qint64(1000 + i)), SqlValue(qint64(1000 + i))},
                                    {TableUpdate::any(QStringLiteral("story_works"))}};
        }
        // All rows go in through one transaction. The body reads inserts by reference, which holds
        // because blockingWait returns before the constructor moves on.
        auto body = [&](DatabaseTransaction &tx) -> QCoro::Task<> { co_await tx.batch(inserts); };
        blockingWait(database->transaction(body));
        works = firstList();
    }
    ~SearchBenchSetup() { workspace.reset(); }

    // Pumps the event loop until the watch has delivered its first list, sleeping between events;
    // there is no timeout. The list is returned by value because the watch ends with this call.
    QList<PlumetWork> firstList() {
        auto watch = workspace->watchActiveWorks();
        while (!watch->current()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *watch->current();
    }
};

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper
// middle value: 120 samples yield index 60. No samples give 0.
double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples.at(samples.size() / 2);
}

// The Latin queries match odd rows and the Chinese ones even rows. "snowy" and the last query
// occur only in summaries, the others in titles too.
const QStringList keystrokeQueries{QStringLiteral("s"), QStringLiteral("sn"), QStringLiteral("snowy"),
                                   QStringLiteral("雪"), QStringLiteral("雪夜"), QStringLiteral("一封旧信改")};

// Target: median at most 3 ms per keystroke at 5,000 works.
void BM_SearchFilterPerKeystroke(benchmark::State &state) {
    SearchBenchSetup setup(int(state.range(0)));
    LibrarySearchIndex index;
    index.setWorks(setup.works);
    std::vector<double> samples;
    for (auto _ : state) {
        // One iteration runs all six queries, so the time the library reports covers six
        // keystrokes, while median_ms is for a single one.
        for (const QString &query : keystrokeQueries) {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(index.filter(query));
            samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["median_ms"] = median(samples);
}
BENCHMARK(BM_SearchFilterPerKeystroke)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(20);

// Target: one works emission (lower-casing every title and summary) at most 50 ms.
void BM_SearchWorksEmission(benchmark::State &state) {
    SearchBenchSetup setup(5000);
    for (auto _ : state) {
        // A new index each time, so setWorks never meets one that is already filled.
        LibrarySearchIndex index;
        index.setWorks(setup.works);
        benchmark::DoNotOptimize(index.works().size());
    }
}
BENCHMARK(BM_SearchWorksEmission)->Unit(benchmark::kMillisecond)->Iterations(20);

// Targets: first show with an empty query at most 150 ms; a keystroke to the updated list at
// most 16 ms. Rows built are reported: only those near the view exist.
void BM_SearchPageFirstShowAndKeystroke(benchmark::State &state) {
    SearchBenchSetup setup(5000);
    std::vector<double> keystrokes;
    double built = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The page is built inside the timed span and anew for each iteration, so each one is a
        // true first show.
        LibrarySearchPage page(setup.workspace);
        page.resize(900, 800);
        page.show();
        while (!page.hasWorks()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // grab() renders at once, which brings pending layout and painting into the measured time.
        page.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        built = page.results()->builtRowCount();
        for (const QString &query : keystrokeQueries) {
            QElapsedTimer key;
            key.start();
            page.field()->setText(query);
            // setText() does not emit textEdited, which Qt keeps for typing by the user, so the
            // signal is raised by hand.
            emit page.field()->textEdited(query);
            page.grab();
            keystrokes.push_back(double(key.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["rows_built"] = built;
    state.counters["keystroke_median_ms"] = median(keystrokes);
}
BENCHMARK(BM_SearchPageFirstShowAndKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
