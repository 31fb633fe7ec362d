// The foreshadowing board's load on a real database with real chapter files: 500 threads over
// 300 chapters of 5,000 characters, 50 reader underlines and a book analysis naming 40
// threads. The first load imports the underlines; a refresh finds them imported. The audit
// alone, and the outline signature the work overview compares before it reads an outline.
#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/library/application/foreshadowing_board_loader.h"
#include "features/library/presentation/library_work_overview.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_suggestion_draft.h"
#include "support/bench_story_store.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace inkvale;

namespace {

// Measures loading the foreshadowing board, auditing its entries, and computing and reusing the
// outline signature. BoardBenchSetup fills a real store with chapters, threads and an analysis,
// and the two board benchmarks add the underlines before they load; the audit and signature
// benchmarks build their input in memory. A first load changes the store by importing the
// underlines, so one benchmark times a single iteration of it, while the refresh benchmark gets it
// done before its loop.
constexpr int boardBenchChapters = 300;
constexpr int boardBenchThreads = 500;
constexpr int boardBenchUnderlines = 50;
constexpr int boardBenchModelThreads = 40;

struct BoardBenchSetup : bench::BenchStoryStore {
    StoryWork work;
    QList<StoryChapter> chapters;
    std::shared_ptr<DatabaseReaderLocalStateRepository> reader;

    BoardBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/foreshadowing-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("伏笔三百章"));
        reader = std::make_shared<DatabaseReaderLocalStateRepository>(database, repository->clock());
        QList<StoryChapterImport> imports;
        for (int i = 0; i < boardBenchChapters; ++i) {
            const QString line = QStringLiteral("第%1章里，灯塔的钟声在雾中响了两次。").arg(i + 1);
            // The + 1 makes up for the integer division, and left() trims the excess. The line for
            // chapter 1 has 18 characters: 5000 / 18 + 1 = 278 copies give 5,004, cut to 5,000.
            imports << StoryChapterImport{QStringLiteral("第%1章").arg(i + 1), line.repeated(5000 / line.size() + 1).left(5000)};
        }
        chapters = blockingWait(repository->importChapters(work.id, imports));
        for (int i = 0; i < boardBenchThreads; ++i) {
            ForeshadowingDraft draft;
            draft.workId = work.id;
            draft.description = QStringLiteral("第%1条伏笔：钟声的来处").arg(i + 1);
            // Threads wrap around the chapters: 0 to 299 take one chapter each, and 300 to 499
            // become the second thread of the first 200 chapters.
            draft.plant.chapterId = chapters.at(i % boardBenchChapters).id;
            // The offsets come from the index alone, not from where the excerpt stands in the
            // text: thread 499 claims 499 to 507.
            draft.plant.startOffset = i;
            draft.plant.endOffset = i + 8;
            // Found near the end of the chapter's text, and one in ten edited away.
            draft.plant.excerpt = i % 10 == 0 ? QStringLiteral("早已删去的一句") : QStringLiteral("在雾中响了两次");
            blockingWait(repository->createForeshadowingBlock(draft));
        }
        StorySuggestionDraft analysis;
        analysis.workId = work.id;
        analysis.kind = QStringLiteral("ai_analyzeBook");
        analysis.targetType = QStringLiteral("work");
        Json unresolved = Json::array();
        Json resolved = Json::array();
        // Even indexes go to unresolved and odd ones to resolved, 20 each. The number i * 7 + 1
        // runs from 1 to 274, so each name matches the description of a stored thread; with more
        // than 72 model threads it would pass the 500 that exist.
        for (int i = 0; i < boardBenchModelThreads; ++i) {
            (i % 2 ? resolved : unresolved).push_back(QStringLiteral("第%1条伏笔：钟声的来处").arg(i * 7 + 1).toStdString());
        }
        analysis.payload = Json{{"foreshadowingOverview", Json{{"unresolved", unresolved}, {"resolved", resolved}}}};
        blockingWait(repository->createSuggestion(analysis));
    }

    // Kept out of the constructor so that a benchmark decides when the underlines appear. It needs
    // the imported chapters, and it must run before the first load, which is the one expected to
    // import them.
    void addUnderlines() {
        for (int i = 0; i < boardBenchUnderlines; ++i) {
            ReaderAnnotationSnapshot note;
            note.id = QStringLiteral("underline-%1").arg(i);
            note.workId = work.id;
            // Spreads the underlines over every sixth chapter, the last one at index 294. A 51st
            // underline would ask for index 300, past the end of the list.
            note.chapterId = chapters.at(i * 6).id;
            note.anchor.chapterId = note.chapterId;
            note.anchor.selectionStart = 100 + i;
            note.anchor.selectionEnd = 108 + i;
            note.selectedText = QStringLiteral("灯塔的钟声");
            note.body = QStringLiteral("第%1个划线").arg(i + 1);
            note.type = ReaderAnnotationType::underline;
            // Each underline gets its own time, one unit after the one before, so no two tie when
            // ordered by time.
            note.createdAt = note.updatedAt = 1000 + i;
            blockingWait(reader->upsertAnnotation(note));
        }
    }
};

// The first load, with the 50 underlines still to import: once per run, on a fresh file.
void BM_ForeshadowingBoardFirstLoad(benchmark::State &state) {
    BoardBenchSetup setup;
    setup.addUnderlines();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const ForeshadowingBoardData data = blockingWait(loadForeshadowingBoard(setup.repository, setup.reader, setup.work.id));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // A load that imported fewer than all 50 would look faster than it is, so the run is
        // marked as failed instead of reported.
        if (data.importedCount != boardBenchUnderlines) state.SkipWithError("the underlines were not imported");
        benchmark::DoNotOptimize(data);
    }
}
// More than one iteration would fail the check above: the second load finds the underlines already
// imported and counts none.
BENCHMARK(BM_ForeshadowingBoardFirstLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ForeshadowingBoardRefresh(benchmark::State &state) {
    BoardBenchSetup setup;
    setup.addUnderlines();
    // The importing load happens here, untimed, so that every load in the loop is a refresh.
    blockingWait(loadForeshadowingBoard(setup.repository, setup.reader, setup.work.id));
    for (auto _ : state) {
        const ForeshadowingBoardData data = blockingWait(loadForeshadowingBoard(setup.repository, setup.reader, setup.work.id));
        // Both halves matter: nothing may be imported a second time, and the underlines imported
        // earlier must still be listed beside the threads, 500 + 50 = 550 entries.
        if (data.importedCount != 0 || data.entries.size() != boardBenchThreads + boardBenchUnderlines) {
            state.SkipWithError("a refresh imported again");
        }
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_ForeshadowingBoardRefresh)->Unit(benchmark::kMillisecond);

// The threads as the board reads them after the first load, without the database.
void BM_ForeshadowingAudit(benchmark::State &state) {
    // Chapter positions count from 1. The keys must be spelled exactly like the chapterId given to
    // each plant below, or the audit could not look up where an entry is planted.
    QHash<QString, qint64> positions;
    for (int i = 0; i < boardBenchChapters; ++i) positions.insert(QStringLiteral("chapter-%1").arg(i), i + 1);
    QList<ForeshadowingEntry> entries;
    for (int i = 0; i < boardBenchThreads + boardBenchUnderlines; ++i) {
        ForeshadowingEntry entry;
        entry.id = QStringLiteral("thread-%1").arg(i);
        entry.title = QStringLiteral("第%1条伏笔：钟声的来处").arg(i + 1);
        // Entries from index 500 on stand for imported underlines, so their summary is a note's
        // text and differs from the title.
        entry.summary = i < boardBenchThreads ? entry.title : QStringLiteral("第%1个划线").arg(i + 1);
        // One entry in 25 carries the thread name, which makes 22 of the 550.
        entry.thread = i % 25 == 0 ? QStringLiteral("灯塔线") : QString();
        ForeshadowingAnchor plant;
        plant.chapterId = QStringLiteral("chapter-%1").arg(i % boardBenchChapters);
        entry.plant = plant;
        entries << entry;
    }
    // The choice of list follows i % 2 and the choice of name i % 4, so each list ends up with 10
    // names the board holds and 10 it doesn't.
    QStringList unresolved;
    QStringList resolved;
    // Half of them name a thread the board holds; the others are compared pair by pair.
    for (int i = 0; i < boardBenchModelThreads; ++i) {
        (i % 2 ? resolved : unresolved) << (i % 4 < 2 ? QStringLiteral("第%1条伏笔：钟声的来处").arg(i * 7 + 1)
                                                      : QStringLiteral("雾里有人提起旧灯塔第%1任主人的下落").arg(i));
    }
    for (auto _ : state) {
        // Resolved goes in before unresolved. Both are string lists, so swapping them would still
        // compile.
        benchmark::DoNotOptimize(auditForeshadowings(positions, entries, resolved, unresolved));
    }
}
BENCHMARK(BM_ForeshadowingAudit)->Unit(benchmark::kMillisecond);

// A rhythm graph's nodes and as many blocks, as the watches hand them over.
struct OutlineRows {
    QList<StoryGraphNode> nodes;
    QList<StoryBlock> blocks;

    explicit OutlineRows(int count) {
        for (int i = 0; i < count; ++i) {
            StoryGraphNode node;
            // The index alone makes an id unique; the fixed tail only adds length to what the
            // signature has to read.
            node.id = QStringLiteral("node-%1-6f1c2a9e-4b7d-4e0a-9c1f").arg(i);
            node.label = QStringLiteral("第%1个小节奏：雾港夜谈").arg(i + 1);
            node.sortOrder = i;
            nodes << node;
            StoryBlock block;
            block.id = QStringLiteral("block-%1-0d3e5f7a-8b9c-4d1e-a2f3").arg(i);
            // Revisions cycle from 1 to 7: block 6 has 7 and block 7 starts again at 1.
            block.revision = i % 7 + 1;
            blocks << block;
        }
    }
};

void BM_OutlineSignature(benchmark::State &state) {
    // The rows are built once per run, outside the timed loop. The count comes from the Arg values
    // at the registration, 100 or 1,000 nodes with as many blocks.
    const OutlineRows rows(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(libraryRhythmOutlineSignature(rows.nodes, rows.blocks));
}
BENCHMARK(BM_OutlineSignature)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The overview's check on every watch emission: an unchanged signature reuses the load.
void BM_OutlineUnchangedSignatureReusesTheLoad(benchmark::State &state) {
    bench::BenchStoryStore setup(QDir::currentPath() + QStringLiteral("/outline-bench-XXXXXX"));
    const StoryWork work = setup.newLongNovel(QStringLiteral("大纲"));
    const StoryGraph graph = blockingWait(setup.repository->createEmptyRhythmGraph(work.id));
    // These rows are never written to the store. They feed only the signature, while the outline
    // load works on the graph just created.
    const OutlineRows rows(1000);
    LibraryWorkOverviewCaches caches;
    // Fills the cache and waits for the load to end, so the loop begins with a finished load under
    // this signature.
    blockingWait(caches.outlineFor(setup.repository, graph.id, work.id, libraryRhythmOutlineSignature(rows.nodes, rows.blocks))
                     ->result());
    for (auto _ : state) {
        // The signature is computed anew in each pass, so the figure covers building it as well as
        // finding the cached load.
        benchmark::DoNotOptimize(
            caches.outlineFor(setup.repository, graph.id, work.id, libraryRhythmOutlineSignature(rows.nodes, rows.blocks)));
    }
    // The count must still be the one load made before the loop; a higher count means the loop
    // timed real reads.
    if (caches.rhythmLoads != 1) state.SkipWithError("an unchanged signature read the outline again");
    state.counters["outline reads"] = caches.rhythmLoads;
}
BENCHMARK(BM_OutlineUnchangedSignatureReusesTheLoad)->Unit(benchmark::kMicrosecond);

} // namespace
