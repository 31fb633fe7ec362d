// What a reader waits on while marking and finding text: the book search on every keystroke
// (300 chapters of 5,000 Chinese characters, texts already read): a rare query scans the whole
// book (target: median at most 15 ms), a frequent one stops at the cap (at most 2 ms), and a
// keystroke in the search tab to its results shown (at most 50 ms). And one slider drag in
// the settings sheet: 100 style writes in a burst with a 50 KB chapter save issued after the
// 50th: the save's wait (median at most 100 ms), and the time per style write.
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/domain/reader_book_search.h"
#include "features/reader/presentation/reader_drawer.h"

#include "support/bench_data_root.h"
#include "support/paint_probe.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_preferences.h"

#include <QCoreApplication>
#include <QWidget>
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
        const QList<ReaderSearchResult> results = readerSearchBook(book, QStringLiteral("钟楼"));
        if (!results.isEmpty()) state.SkipWithError("found a word the book does not hold");
    }
}
BENCHMARK(BM_SearchRareQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SearchFrequentQuery(benchmark::State &state) {
    const QList<ReaderSearchChapter> book = searchBook();
    for (auto _ : state) {
        const QList<ReaderSearchResult> results = readerSearchBook(book, QStringLiteral("灯火"));
        if (results.size() != readerSearchResultCap) state.SkipWithError("not capped");
    }
}
BENCHMARK(BM_SearchFrequentQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A keystroke in the search tab: history and last query kept, the scan off the UI thread, the
// results shown.
void BM_SearchKeystrokeToResults(benchmark::State &state) {
    const QList<ReaderSearchChapter> book = searchBook();
    ReaderDrawerInputs inputs;
    inputs.book = ReaderBookSnapshot::empty(QStringLiteral("W"));
    for (const ReaderSearchChapter &chapter : book) {
        ReaderChapterSnapshot snapshot;
        snapshot.id = chapter.id;
        snapshot.title = chapter.id;
        inputs.book.chapters << snapshot;
    }
    inputs.preferences = std::make_shared<MemoryAppPreferences>();
    inputs.searchChapters = [book] { return book; };
    ReaderDrawerSearchTab tab(inputs);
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

// Style writes counted on their way to the database.
class CountingState final : public ReaderLocalStateRepository {
public:
    explicit CountingState(std::shared_ptr<ReaderLocalStateRepository> inner) : _inner(std::move(inner)) {}
    QCoro::Task<std::optional<ReaderProgressSnapshot>> loadProgress(QString w) override { co_return co_await _inner->loadProgress(w); }
    QCoro::Task<> saveProgress(ReaderProgressSnapshot s) override { co_await _inner->saveProgress(s); }
    QCoro::Task<QList<ReaderBookmarkSnapshot>> loadBookmarks(QString w) override { co_return co_await _inner->loadBookmarks(w); }
    QCoro::Task<> upsertBookmark(ReaderBookmarkSnapshot b) override { co_await _inner->upsertBookmark(b); }
    QCoro::Task<> removeBookmark(QString id, QString w) override { co_await _inner->removeBookmark(id, w); }
    QCoro::Task<QList<ReaderAnnotationSnapshot>> loadAnnotations(QString w) override { co_return co_await _inner->loadAnnotations(w); }
    QCoro::Task<> upsertAnnotation(ReaderAnnotationSnapshot a) override { co_await _inner->upsertAnnotation(a); }
    QCoro::Task<> removeAnnotation(QString id, QString w) override { co_await _inner->removeAnnotation(id, w); }
    QCoro::Task<std::optional<ReaderStyleState>> loadStyle() override { co_return co_await _inner->loadStyle(); }
    QCoro::Task<> saveStyle(ReaderStyleState style) override {
        ++running;
        co_await _inner->saveStyle(style);
        --running;
        ++written;
    }
    int running = 0;
    int written = 0;

private:
    std::shared_ptr<ReaderLocalStateRepository> _inner;
};

struct BurstSetup {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/reader-burst-XXXXXX")};
    bench::BenchDataRoot root{dir.filePath(QStringLiteral("data"))};
    PlumetWork work = root.addWork(QStringLiteral("长卷"), 1, 3000);
    QString chapterId = blockingWait(root.workspace->listChapters(work.id)).value(0).id;
    std::shared_ptr<CountingState> state = std::make_shared<CountingState>(
        std::make_shared<DatabaseReaderLocalStateRepository>(root.database, AppClock::system()));

    static BurstSetup &shared() {
        static BurstSetup *setup = [] {
            auto *made = new BurstSetup;
            bench::beforeApplicationEnds().push_back([made] { delete made; });
            return made;
        }();
        return *setup;
    }
};

// One slider drag on the reader page: 100 style changes a frame apart, each stored as the
// settings sheet stores it, with a chapter save issued after the 50th; the save's wait from its
// start to its end.
void BM_StyleBurstChapterSaveWait(benchmark::State &state) {
    BurstSetup &setup = BurstSetup::shared();
    QWidget host;
    host.resize(480, 800);
    ReaderPageServices services;
    services.clock = AppClock::system();
    ReaderPageInputs inputs;
    inputs.contentSource = std::make_shared<StoryReaderContentSource>(setup.root.workspace, QStringLiteral("zh"));
    inputs.stateRepository = setup.state;
    inputs.workId = setup.work.id;
    auto *page = new ReaderPage(inputs, services, &host);
    page->resize(host.size());
    host.show();
    page->show();
    QElapsedTimer wait;
    wait.start();
    while (!page->isLoaded() && wait.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QString chapterText;
    while (chapterText.size() < 50 * 1024 / 3) chapterText += QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起。");
    int round = 0;
    double styleWriteMs = 0;
    const int writtenBefore = setup.state->written;
    for (auto _ : state) {
        bool saved = false;
        double saveMs = -1;
        QElapsedTimer burst;
        burst.start();
        QElapsedTimer saveTimer;
        for (int i = 0; i < 100; ++i) {
            page->styleController()->updateMarginTop(20 + (i + round) % 140);
            detachTask(page, page->_persistReaderStyle(), QStringLiteral("bench"));
            if (i == 49) {
                saveTimer.start();
                detachTask([](std::shared_ptr<StoryWorkspaceRepository> works, QString id, QString text, bool *saved,
                              QElapsedTimer *timer, double *ms) -> QCoro::Task<> {
                    co_await works->saveChapterMarkdownDocument(id, text);
                    *ms = double(timer->nsecsElapsed()) / 1e6;
                    *saved = true;
                }(setup.root.workspace, setup.chapterId, chapterText + QString::number(round), &saved, &saveTimer, &saveMs),
                           QStringLiteral("bench"));
            }
            // A drag reports a position per frame (16 ms); the event loop runs in between.
            QElapsedTimer frame;
            frame.start();
            do {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            } while (frame.elapsed() < 16);
        }
        ++round;
        while ((setup.state->running > 0 || !saved) && burst.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        if (setup.state->running > 0 || !saved) state.SkipWithError("writes did not finish");
        state.SetIterationTime(saveMs / 1e3);
        styleWriteMs += double(burst.nsecsElapsed()) / 1e6;
    }
    const int written = setup.state->written - writtenBefore;
    state.counters["style_rows_written"] = double(written) / double(state.iterations());
    state.counters["ms_per_style_write"] = written > 0 ? styleWriteMs / written : 0;
    delete page;
    QCoreApplication::processEvents();
}
// The same save with no burst around it: the part of the wait that is the save's own.
void BM_ChapterSaveAlone(benchmark::State &state) {
    BurstSetup &setup = BurstSetup::shared();
    QString chapterText;
    while (chapterText.size() < 50 * 1024 / 3) chapterText += QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起。");
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        blockingWait(setup.root.workspace->saveChapterMarkdownDocument(setup.chapterId, chapterText + QStringLiteral("a%1").arg(round++)));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ChapterSaveAlone)->UseManualTime()->Iterations(10)->Repetitions(3)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StyleBurstChapterSaveWait)->UseManualTime()->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace
