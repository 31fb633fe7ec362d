// What a reader waits on while marking and finding text: the book search on every keystroke
// (300 chapters of 5,000 Chinese characters, texts already read): a rare query scans the whole
// book (target: median at most 15 ms), a frequent one stops at the cap (at most 2 ms), and a
// keystroke in the search tab to its results shown (at most 50 ms). And one slider drag in
// the settings sheet: 100 style writes in a burst with a 50 KB chapter save issued after the
// 50th: the save's wait (median at most 100 ms), and the time per style write.
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/domain/reader_book_search.h"
#include "features/reader/presentation/reader_drawer.h"

#include "support/bench_data_root.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

QList<ReaderSearchChapter> searchBook() {
    static const QList<ReaderSearchChapter> book = [] {
        const QString sentence = QStringLiteral("长安的夜色像一匹展开的绸缎，城墙上的灯火一盏接着一盏亮起来。");
        QList<ReaderSearchChapter> chapters;
        for (int i = 0; i < 300; ++i) {
            QString text;
            while (text.size() < 5000) text += sentence;
            text.truncate(5000);
            chapters << ReaderSearchChapter{QStringLiteral("c%1").arg(i), text};
        }
        return chapters;
    }();
    return book;
}

void BM_SearchRareQuery(benchmark::State &state) {
    const QList<ReaderSearchChapter> book = searchBook();
    for (auto _ : state) {
        const QList<_SearchResult> results = readerSearchBook(book, QStringLiteral("钟楼"));
        if (!results.isEmpty()) state.SkipWithError("found a word the book does not hold");
    }
}
BENCHMARK(BM_SearchRareQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SearchFrequentQuery(benchmark::State &state) {
    const QList<ReaderSearchChapter> book = searchBook();
    for (auto _ : state) {
        const QList<_SearchResult> results = readerSearchBook(book, QStringLiteral("灯火"));
        if (results.size() != readerSearchResultCap) state.SkipWithError("not capped");
    }
}
BENCHMARK(BM_SearchFrequentQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A keystroke in the search tab: history and last query kept, the scan off the UI thread, the
// results shown.
void BM_SearchKeystrokeToResults(benchmark::State &state) {
    const QList<ReaderSearchChapter> book = searchBook();
    _ReaderDrawerInputs inputs;
    inputs.book = ReaderBookSnapshot::empty(QStringLiteral("W"));
    for (const ReaderSearchChapter &chapter : book) {
        ReaderChapterSnapshot snapshot;
        snapshot.id = chapter.id;
        snapshot.title = chapter.id;
        inputs.book.chapters << snapshot;
    }
    inputs.preferences = std::make_shared<MemoryAppPreferences>();
    inputs.searchChapters = [book] { return book; };
    _DrawerSearchTab tab(inputs);
    const QString queries[] = {QStringLiteral("钟"), QStringLiteral("钟楼"), QStringLiteral("灯"), QStringLiteral("灯火")};
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        tab._search(queries[round++ % 4]);
        while (!tab.isIdle() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SearchKeystrokeToResults)->UseManualTime()->Iterations(40)->Repetitions(3)->Unit(benchmark::kMillisecond);

struct BurstSetup {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/reader-burst-XXXXXX")};
    bench::BenchDataRoot root{dir.filePath(QStringLiteral("data"))};
    PlumetWork work = root.addWork(QStringLiteral("长卷"), 1, 3000);
    QString chapterId = blockingWait(root.workspace->listChapters(work.id)).value(0).id;
    std::shared_ptr<DatabaseReaderLocalStateRepository> state =
        std::make_shared<DatabaseReaderLocalStateRepository>(root.database, AppClock::system());

    static BurstSetup &shared() {
        static BurstSetup *setup = [] {
            auto *made = new BurstSetup;
            bench::beforeApplicationEnds().push_back([made] { delete made; });
            return made;
        }();
        return *setup;
    }
};

// The chapter save's wait from its start to its end while the style writes are queued.
void BM_StyleBurstChapterSaveWait(benchmark::State &state) {
    BurstSetup &setup = BurstSetup::shared();
    QString chapterText;
    while (chapterText.size() < 50 * 1024 / 3) chapterText += QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起。");
    double styleWriteMs = 0;
    int round = 0;
    for (auto _ : state) {
        int pending = 0;
        bool saved = false;
        QElapsedTimer burst;
        burst.start();
        QElapsedTimer saveTimer;
        for (int i = 0; i < 100; ++i) {
            ReaderStyleState style;
            style.marginTop = 20 + (i % 14);
            ++pending;
            detachTask([](std::shared_ptr<DatabaseReaderLocalStateRepository> repository, ReaderStyleState s,
                          int *pending) -> QCoro::Task<> {
                co_await repository->saveStyle(s);
                --*pending;
            }(setup.state, style, &pending), QStringLiteral("bench"));
            if (i == 49) {
                saveTimer.start();
                detachTask([](std::shared_ptr<StoryWorkspaceRepository> works, QString id, QString text,
                              bool *saved) -> QCoro::Task<> {
                    co_await works->saveChapterMarkdownDocument(id, text);
                    *saved = true;
                }(setup.root.workspace, setup.chapterId, chapterText + QString::number(round++), &saved),
                           QStringLiteral("bench"));
            }
        }
        double saveMs = -1;
        while ((pending > 0 || !saved) && burst.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (saved && saveMs < 0) saveMs = double(saveTimer.nsecsElapsed()) / 1e6;
        }
        if (pending > 0 || !saved) state.SkipWithError("writes did not finish");
        state.SetIterationTime(saveMs / 1e3);
        styleWriteMs += double(burst.nsecsElapsed()) / 1e6 / 100;
    }
    state.counters["ms_per_style_write"] = styleWriteMs / double(state.iterations());
}
BENCHMARK(BM_StyleBurstChapterSaveWait)->UseManualTime()->Iterations(10)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace
