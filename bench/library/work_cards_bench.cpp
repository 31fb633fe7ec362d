// A list of 100 work cards over a real database and cover folder, half of the works with a
// stored cover thumbnail: the first paint of the list, the time until every thumbnail is on
// screen, and 1,000 rebuilds of every card from fresh records (as each change of the watched
// work list brings), which must not read a thumbnail again.
#include "features/cover/data/cover_file_storage.h"
#include "features/library/presentation/library_work_card.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/story/data/story_workspace_repository.h"
#include "support/bench_story_store.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// The base store is constructed first, so dir, database and repository are ready when this
// constructor uses them. Both benchmarks create one setup ahead of their loop, which keeps the
// inserts and the PNG encoding out of the timings.
struct CardsBenchSetup : bench::BenchStoryStore {
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    QList<PlumetWork> works;

    CardsBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/cards-bench-XXXXXX")) {
        // The storage is given a callable that yields the folder. The lambda holds its own copy of
        // root because this local is gone once the constructor returns.
        const QString root = dir.filePath(QStringLiteral("plumet_workspace"));
        workspace = std::make_shared<StoryWorkspaceRepository>(database, repository,
                                                               std::make_shared<CoverFileStorage>([root] { return root; }));
        for (int i = 0; i < 100; ++i) {
            PlumetWorkDraft draft;
            draft.title = QStringLiteral("作品 %1").arg(i);
            draft.summary = QStringLiteral("雪夜里，一封旧信改变了她的去向。");
            const PlumetWork work = blockingWait(workspace->createWork(draft));
            // Even indexes 0, 2 and so on up to 98 get a cover, which makes 50. The literal 50 in
            // the waiting loops and checks below is this count, so they have to change together.
            if (i % 2 == 0) {
                WorkCoverSave save;
                save.workId = work.id;
                save.coverId = QStringLiteral("c%1").arg(i);
                save.designJson = QStringLiteral("{}");
                // The hue runs from 0 to 294 (98 * 3), inside the 0 to 359 that fromHsv accepts,
                // so no two covers share a hue.
                save.imagePng = bench::solidPng(QColor::fromHsv(i * 3, 160, 200), 600, 800);
                save.thumbnailPng = bench::solidPng(QColor::fromHsv(i * 3, 160, 200), 150, 200);
                blockingWait(workspace->saveWorkCover(save));
            }
            // Read back after the cover is saved, since the record returned by createWork is older
            // than the cover.
            works << *blockingWait(workspace->getWork(work.id));
        }
    }
    // Drops this reference to the repository before the base class takes down the store underneath
    // it.
    ~CardsBenchSetup() { workspace.reset(); }
};

struct CardList {
    QScrollArea scroll;
    QList<LibraryWorkCard *> cards;

    CardList(const QList<PlumetWork> &works, const std::shared_ptr<StoryWorkspaceRepository> &workspace) {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        for (const PlumetWork &work : works) {
            auto *card = new LibraryWorkCard(work, PlumetGenre::longNovel, workspace);
            layout->addWidget(card);
            // These pointers own nothing: the layout makes each card a child of content, and the
            // scroll area takes content over in setWidget and deletes it with itself.
            cards << card;
        }
        scroll.setWidgetResizable(true);
        scroll.setWidget(content);
        scroll.resize(640, 900);
    }
    // A running total over the cards: 50 covers read once each give 50, and one repeated read on
    // any card gives 51.
    int thumbnailReads() const {
        int reads = 0;
        for (const LibraryWorkCard *card : cards) reads += card->cover()->cover()->thumbnailReads();
        return reads;
    }
    int thumbnailsShown() const {
        int shown = 0;
        for (const LibraryWorkCard *card : cards) {
            shown += card->cover()->cover()->shown() == LibraryWorkCover::Shown::thumbnail ? 1 : 0;
        }
        return shown;
    }
};

// Building the 100 cards and painting the first screenful of them (a 640 x 900 window whose
// list scrolls); then the wait until every thumbnail is on its card.
void BM_WorkCardsFirstPaint(benchmark::State &state) {
    CardsBenchSetup setup;
    double buildMs = 0;
    double thumbnailsMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CardList list(setup.works, setup.workspace);
        // The timer is not restarted between the three readings, so they nest: the build time is
        // part of the first paint time, which is part of the time to the last thumbnail.
        buildMs += double(timer.nsecsElapsed()) / 1e6;
        // grab() lays out and paints the widget at once, without the window having to be shown.
        list.scroll.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        while (list.thumbnailsShown() < 50) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        thumbnailsMs += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["build_ms"] = buildMs / double(state.iterations());
    state.counters["all_thumbnails_ms"] = thumbnailsMs / double(state.iterations());
}
BENCHMARK(BM_WorkCardsFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_WorkCardsRebuilt1000Times(benchmark::State &state) {
    CardsBenchSetup setup;
    for (auto _ : state) {
        CardList list(setup.works, setup.workspace);
        while (list.thumbnailsShown() < 50) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Started after the wait, so the first load of the thumbnails is not part of the rebuild
        // time.
        QElapsedTimer timer;
        timer.start();
        // A copy, so setup.works keeps its word counts and every iteration starts from the same
        // records.
        QList<PlumetWork> works = setup.works;
        for (int round = 0; round < 1000; ++round) {
            for (int i = 0; i < works.size(); ++i) {
                // Makes each record differ from the one the card got in the round before; after
                // the last round the count is 1,000 higher.
                works[i].wordCount += 1;
                list.cards[i]->setWork(works[i], PlumetGenre::longNovel);
            }
            // Events queued by the 100 updates of a round are handled inside the timed section,
            // once per round.
            QCoreApplication::processEvents();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["thumbnail_reads"] = list.thumbnailReads();
        // The list is new in each iteration, so the 50 reads of the first load are the whole
        // allowance.
        if (list.thumbnailReads() != 50) state.SkipWithError("a rebuild read a thumbnail again");
        if (list.thumbnailsShown() != 50) state.SkipWithError("a thumbnail left the screen");
    }
}
BENCHMARK(BM_WorkCardsRebuilt1000Times)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
