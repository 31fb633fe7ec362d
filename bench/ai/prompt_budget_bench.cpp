// The budget enforcer at its worst: seventeen blocks of the context catalogue's keys, about
// 40,000 characters of Chinese in all, and a budget no prompt can meet, so twelve blocks are
// dropped and the prompt is composed thirteen times. Goal: median at most 3 ms. Also one
// composition of the same blocks on its own.
#include "features/ai/prompt/prompt_budget_enforcer.h"

#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

QString chineseText(qsizetype units, int seed) {
    static const QString pieces[] = {QStringLiteral("林舟推开灯塔的门，"), QStringLiteral("雾从港口漫上来。"),
                                     QStringLiteral("许晴在码头等了三天，"), QStringLiteral("旧信上的墨迹已经洇开。")};
    QString text;
    text.reserve(units + 16);
    for (int i = seed; text.size() < units; ++i) text += pieces[i % std::size(pieces)];
    text.truncate(units);
    return text;
}

// Five required blocks (so the other twelve may all go), priorities as the assembler gives them.
const QList<ContextBlock> &benchBlocks() {
    static const QList<ContextBlock> blocks = [] {
        struct Row {
            const char *key;
            int priority;
            bool required;
            qsizetype units;
        };
        const Row rows[] = {
            {"workInfo", 100, true, 300},          {"currentChapter", 100, true, 200},
            {"outlineTargets", 100, true, 1200},   {"currentChapterFulltext", 99, true, 12000},
            {"chapterSummaries", 95, true, 1000},  {"prevChapterTail", 93, false, 1500},
            {"chapterFulltext", 90, false, 8000},  {"chapterPrompt", 88, false, 1200},
            {"writingNorms", 88, false, 1000},     {"unresolvedForeshadowing", 86, false, 1200},
            {"character", 85, false, 3500},        {"rhythm", 80, false, 2400},
            {"bondEvent", 78, false, 2000},        {"faction", 75, false, 1200},
            {"nextChapterSummary", 72, false, 400}, {"powerStage", 72, false, 800},
            {"worldRule", 70, false, 2000},
        };
        QList<ContextBlock> out;
        int seed = 0;
        for (const Row &row : rows) {
            ContextBlock block;
            block.key = QString::fromLatin1(row.key);
            block.label = block.key;
            block.priority = row.priority;
            block.required = row.required;
            block.content = QStringLiteral("【") + block.key + QStringLiteral("】\n") + chineseText(row.units, seed++);
            block.loaded = 1;
            out << block;
        }
        return out;
    }();
    return blocks;
}

PromptRequestInputs benchInputs() {
    return {.userInput = QStringLiteral("多写港口的声音"),
            .selectedText = QStringLiteral("他推开灯塔的门。"),
            .localContext = AiSelectionLocalContext{chineseText(1200, 1), chineseText(300, 2)}};
}

void BM_EnforceTwelveDrops(benchmark::State &state) {
    const QList<ContextBlock> &blocks = benchBlocks();
    const PromptRequestInputs inputs = benchInputs();
    const PromptBudgetEnforcer enforcer;
    for (auto _ : state) {
        PromptBudgetResult result = enforcer.enforce(blocks, 1, AiFunctionType::polish, inputs);
        if (result.blocks.size() != blocks.size() - PromptBudgetEnforcer::maxDrops) state.SkipWithError("not 12 drops");
        benchmark::DoNotOptimize(result);
    }
}

void BM_ComposeAllBlocks(benchmark::State &state) {
    const QList<ContextBlock> &blocks = benchBlocks();
    const PromptRequestInputs inputs = benchInputs();
    const PromptComposer composer;
    for (auto _ : state) benchmark::DoNotOptimize(composer.compose(blocks, true, AiFunctionType::polish, inputs, true));
}

} // namespace

BENCHMARK(BM_EnforceTwelveDrops)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComposeAllBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
