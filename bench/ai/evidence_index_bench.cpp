// Placing analysis quotes in a chapter: building the normalised index of a 10,000 and a
// 60,000-unit chapter, and finding quotes of 20 and 200 units that are there whole, there
// only by a prefix, or not there at all (the worst case: every prefix length is searched).
// Targets on the reference machine: building 60,000 units at most 5 ms, the worst miss at
// most 20 ms.
#include "features/ai/prompt/evidence_text_index.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace inkvale;

namespace {

// A chapter of Chinese prose with dialogue, Markdown marks and line breaks, varied enough
// that short prefixes recur often.
QString benchChapter(qsizetype length) {
    const QStringList lines{
        QStringLiteral("“你来晚了。”沈雁说，**声音**很轻。\n"), QStringLiteral("林舟推开木门，海风吹进来，灯火在雾里摇晃。\n"),
        QStringLiteral("「灯塔的灯，今晚不会亮。」老周低声道！\n"), QStringLiteral("他们说起『筑基』与金丹的差别，林舟只是摇头。\n\n"),
        QStringLiteral("远处传来低沉的汽笛声；码头上的人一个接一个散去？\n")};
    std::mt19937 random(7);
    QString text;
    while (text.size() < length) text += lines.at(int(random() % lines.size()));
    return text.left(length);
}

enum class QuoteKind { exact, prefix, miss };

QString benchQuote(const QString &chapter, QuoteKind kind, qsizetype length) {
    // From the last third, so the search runs through most of the text first.
    const QString inside = chapter.mid(chapter.size() * 2 / 3, length);
    switch (kind) {
    case QuoteKind::exact:
        return inside;
    case QuoteKind::prefix:
        return inside.left(length / 2) + QString(length - length / 2, QChar(u'鲸'));
    case QuoteKind::miss:
    default:
        return QString(length, QChar(u'鲸'));
    }
}

void BM_EvidenceIndexBuild(benchmark::State &state) {
    const QString chapter = benchChapter(state.range(0));
    for (auto _ : state) {
        EvidenceTextIndex index(chapter);
        benchmark::DoNotOptimize(index.normalizedText().size());
    }
}
BENCHMARK(BM_EvidenceIndexBuild)->Arg(10'000)->Arg(60'000)->Unit(benchmark::kMicrosecond);

void BM_EvidenceIndexFind(benchmark::State &state) {
    const QString chapter = benchChapter(state.range(0));
    const EvidenceTextIndex index(chapter);
    const QString quote = benchQuote(chapter, QuoteKind(state.range(1)), state.range(2));
    for (auto _ : state) benchmark::DoNotOptimize(index.find(quote));
    state.SetLabel(state.range(1) == 0 ? "exact" : state.range(1) == 1 ? "prefix" : "miss");
}
BENCHMARK(BM_EvidenceIndexFind)
    ->ArgsProduct({{10'000, 60'000}, {0, 1, 2}, {20, 200}})
    ->ArgNames({"units", "kind", "quote"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
