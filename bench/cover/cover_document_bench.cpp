// The cover document at every designer commit: parse, write and clone of the default draft and
// of a large one (200 background items, 3 locale drafts, unknown members 20 levels deep, about
// 200 KB), and the title fit with Qt's measurer for short and long Latin and CJK titles.
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Runs CoverLegacyJsonAdapter over a small and an enlarged draft, and the title fit over generated
// strings. Parse, write and clone pick their draft by the benchmark argument, 0 for the default
// and 1 for the large one, and build it before the timing loop starts. They then add the
// serialized size as a counter, so a time can be read against the bytes behind it. The ratio
// benchmark takes both drafts in one run and does its own clock readings.
CoverDesignDraft defaultDraft() {
    return CoverDefaultDraftFactory::create(QStringLiteral("Ann"), QStringLiteral("The Salt Road"),
                                            QStringLiteral("anonymous"));
}

// Grows the default draft in two stages: nodes and the unknown member go in on the draft itself,
// the locales on its JSON, which is then read back into a draft.
CoverDesignDraft largeDraft() {
    CoverDesignDraft draft = defaultDraft();
    for (int i = 0; i < 200; ++i) draft = CoverDraftWorkflow::addIconNode(draft, QStringLiteral("icon-%1").arg(i));
    Json deep = Json::object({{"leaf", QString(200, QLatin1Char('x')).toStdString()}});
    // Each pass wraps the previous object, so the nesting grows outwards: level 19 ends up
    // outermost and the leaf sits inside level 0.
    for (int level = 0; level < 20; ++level) deep = Json::object({{"level", level}, {"next", deep}, {"pad", Json::array({1, 2.5, "z"})}});
    draft.rawExtra["history"] = deep;
    Json json = draft.toJson();
    Json locales = Json::array();
    for (const char *code : {"en", "zh", "ja"}) {
        Json locale = Json::object({{"locale", code}, {"design", json["design"]}});
        // Each locale carries a full copy of the current page, so with three locales the page is
        // in the JSON four times.
        locale["pages"] = Json::array({json["currentCover"]});
        locales.push_back(locale);
    }
    json["locales"] = locales;
    return CoverLegacyJsonAdapter::fromJsonMap(json);
}

void reportSize(benchmark::State &state, const CoverDesignDraft &draft) {
    // Counts UTF-8 bytes rather than QString units. The draft is serialized once more for this,
    // after the loop and so outside the timing.
    state.counters["bytes"] = double(CoverLegacyJsonAdapter::toJsonString(draft).toUtf8().size());
}

void BM_CoverDocumentParse(benchmark::State &state) {
    const CoverDesignDraft draft = state.range(0) ? largeDraft() : defaultDraft();
    const QString text = CoverLegacyJsonAdapter::toJsonString(draft);
    for (auto _ : state) benchmark::DoNotOptimize(CoverLegacyJsonAdapter::fromJsonString(text));
    reportSize(state, draft);
}
BENCHMARK(BM_CoverDocumentParse)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CoverDocumentWrite(benchmark::State &state) {
    const CoverDesignDraft draft = state.range(0) ? largeDraft() : defaultDraft();
    for (auto _ : state) benchmark::DoNotOptimize(CoverLegacyJsonAdapter::toJsonString(draft));
    reportSize(state, draft);
}
BENCHMARK(BM_CoverDocumentWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Targets: the default draft at most 50 µs, the large one at most 8 ms.
void BM_CoverDocumentClone(benchmark::State &state) {
    const CoverDesignDraft draft = state.range(0) ? largeDraft() : defaultDraft();
    for (auto _ : state) benchmark::DoNotOptimize(CoverLegacyJsonAdapter::clone(draft));
    reportSize(state, draft);
}
BENCHMARK(BM_CoverDocumentClone)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CoverDocumentCloneRatio(benchmark::State &state) {
    const CoverDesignDraft small = defaultDraft();
    const CoverDesignDraft large = largeDraft();
    double smallNs = 0;
    double largeNs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // One small clone is short against the clock's overhead, so 20 are timed together and the
        // sum is divided by 20 below.
        for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(CoverLegacyJsonAdapter::clone(small));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CoverLegacyJsonAdapter::clone(large));
        const auto t2 = std::chrono::steady_clock::now();
        smallNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / 20;
        largeNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    // Both sums run over the same iterations, so their quotient needs no further averaging: 2 ms
    // against 200 ms gives 100.
    state.counters["large_over_default"] = largeNs / smallNs;
}
BENCHMARK(BM_CoverDocumentCloneRatio)->Iterations(50)->Unit(benchmark::kMillisecond);

// Target: at most 0.5 ms per call. Args: characters (8 or 60), CJK, vertical.
void BM_CoverTitleFit(benchmark::State &state) {
    const int length = int(state.range(0));
    const QString unit = state.range(1) ? QStringLiteral("盐路长歌") : QStringLiteral("Salt");
    QString title;
    while (title.size() < length) title += unit;
    // Cuts any overshoot from the four-character unit. Lengths 8 and 60 are exactly 2 and 15
    // units, so only another length, such as 10, would lose characters here.
    title.truncate(length);
    const QString preset = state.range(2) ? QStringLiteral("vertical") : QStringLiteral("horizontal");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CoverDefaultDraftFactory::calcTitleFontSizeForBounds(title, std::nullopt, 400, 300, preset, 1.1));
    }
}
BENCHMARK(BM_CoverTitleFit)
    ->ArgsProduct({{8, 60}, {0, 1}, {0, 1}})
    ->ArgNames({"chars", "cjk", "vertical"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
