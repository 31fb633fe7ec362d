// The one token estimate and the prefix cut it drives, on a 100,000-unit text mixing Chinese,
// ASCII words, spaces and emoji: both walk every unit once, so units per second is the measure.
#include "features/ai/prompt/token_budget.h"

#include <QString>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

QString mixedText(qsizetype units) {
    const QString pieces[] = {QStringLiteral("林舟推开门，风从山口灌进来。"), QStringLiteral(" the lantern flickered "),
                              QString::fromUtf16(u"\U0001F600"), QStringLiteral("\n"),
                              QStringLiteral("她说：“再等三天。”"), QStringLiteral("42 steps ")};
    QString text;
    text.reserve(units + 64);
    for (int i = 0; text.size() < units; ++i) text += pieces[i % std::size(pieces)];
    // Cut at a pair boundary so the text stays well formed.
    text.truncate(units);
    if (text.back().isHighSurrogate()) text.chop(1);
    return text;
}

const QString &benchText() {
    static const QString text = mixedText(100000);
    return text;
}

void BM_EstimateTokens(benchmark::State &state) {
    const QString &text = benchText();
    for (auto _ : state) benchmark::DoNotOptimize(estimateTokens(text));
    state.SetItemsProcessed(state.iterations() * text.size());
    state.SetLabel("items = UTF-16 units");
}

void BM_TruncateToTokens(benchmark::State &state) {
    const QString &text = benchText();
    // A budget just below the whole text's estimate, so the walk reaches the end.
    const qint64 budget = estimateTokens(text) - 1;
    for (auto _ : state) benchmark::DoNotOptimize(truncateToTokens(text, budget));
    state.SetItemsProcessed(state.iterations() * text.size());
    state.SetLabel("items = UTF-16 units");
}

} // namespace

BENCHMARK(BM_EstimateTokens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TruncateToTokens)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
