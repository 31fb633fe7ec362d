// Whole-book analysis bookkeeping on a real database file with real chapter files, works of
// 100, 1,000 and 3,000 chapters of 3,000 units, half of them analysed with the current prompt.
// Preflight: one build. Goal: under 1 s at 3,000 chapters, with the prompt markers read in
// chunks of 500. Skip path: a run whose selection is empty, so every chapter stores its skip;
// reported per chapter. Goal: under 5 ms a chapter.
#include "support/bench_story_store.h"

#include "app/platform/app_clock.h"
#include "data/database/ai_analysis_runs_table.h"
#include "data/database/story_chapters_table.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/whole_book_analysis_preflight_service.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/data/whole_book_analysis_runner.h"
#include "features/story/data/story_chapter_draft.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <chrono>

using namespace inkvale;

namespace {

QString wholeBookBenchBody(int number) {
    QString body = QStringLiteral("第%1章。林舟推开木门，沈雁站在巷口。").arg(number);
    while (body.size() < 3000) body += QStringLiteral("风从檐下吹过，灯笼轻轻摇晃，街上没有别的声音。");
    return body.left(3000);
}

struct WholeBookBenchWork : bench::BenchStoryStore {
    StoryWork work;

    explicit WholeBookBenchWork(int chapters)
        : BenchStoryStore(QDir::currentPath() + QStringLiteral("/whole-book-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("雾港"));
        QList<StoryChapterImport> imports;
        for (int i = 1; i <= chapters; ++i) imports << StoryChapterImport{QStringLiteral("第%1章").arg(i), wholeBookBenchBody(i)};
        blockingWait(repository->importChapters(work.id, imports));
        exec(QStringLiteral("UPDATE story_chapters SET summary = '本章概要' || sort_order WHERE work_id = ?"),
             {SqlValue(work.id)});
        // Every even chapter analysed with the current prompt.
        exec(QStringLiteral("INSERT INTO story_suggestions (id, work_id, chapter_id, kind, target_type, prompt_json, "
                            "context_hash, created_at, updated_at) SELECT 'analysis-' || id, work_id, id, "
                            "'ai_analyzeChapter', 'chapter', '{\"prompt\":\"' || ? || '\"}', content_hash, 1, 1 "
                            "FROM story_chapters WHERE work_id = ? AND sort_order % 2 = 0"),
             {SqlValue(wholeBookAnalysisPromptMarker()), SqlValue(work.id)});
    }

    void exec(const QString &sql, const SqlArgs &args = {}) { blockingWait(database->execute(sql, args, TableUpdates{})); }
};

void BM_WholeBookPreflight(benchmark::State &state) {
    WholeBookBenchWork fixture(static_cast<int>(state.range(0)));
    auto runs = std::make_shared<WholeBookAnalysisRepository>(fixture.database);
    WholeBookAnalysisPreflightService service(fixture.repository, runs);
    const quint64 before = fixture.database->executedStatementCount();
    qint64 builds = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(blockingWait(service.build(fixture.work.id)));
        ++builds;
    }
    state.counters["statements"] =
        static_cast<double>(fixture.database->executedStatementCount() - before) / static_cast<double>(builds);
}
BENCHMARK(BM_WholeBookPreflight)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeBookSkipPath(benchmark::State &state) {
    const int chapters = static_cast<int>(state.range(0));
    WholeBookBenchWork fixture(chapters);
    auto runs = std::make_shared<WholeBookAnalysisRepository>(fixture.database);
    auto config = std::make_shared<AiPromptConfigStore>(fixture.database);
    // One blank summary keeps the region navigation, an AI step, out of the run.
    fixture.exec(QStringLiteral("UPDATE story_chapters SET summary = '' WHERE work_id = ? AND sort_order = 0"),
                 {SqlValue(fixture.work.id)});
    WholeBookAnalysisPreflight preflight;
    preflight.workId = fixture.work.id;
    for (auto _ : state) {
        // Skips and arc proposals make no AI call: the service is never reached.
        WholeBookAnalysisRunner runner(fixture.repository, runs, config, nullptr);
        const quint64 before = fixture.database->executedStatementCount();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(blockingWait(runner.run(preflight, {})));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.counters["ms_per_chapter"] = ms / chapters;
        state.counters["statements_per_chapter"] =
            static_cast<double>(fixture.database->executedStatementCount() - before) / chapters;
    }
}
BENCHMARK(BM_WholeBookSkipPath)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
