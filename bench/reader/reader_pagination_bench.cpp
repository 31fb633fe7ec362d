// Paging a chapter measures every line with the real text layout once per size and style;
// afterwards the cache answers. Targets: 100 K characters at most 300 ms, the 100 K / 5 K
// ratio at most 25, a cache hit (key included) at most 0.5 ms, one page paint at most 8 ms.
#include "features/reader/domain/reader_page_geometry.h"
#include "features/reader/domain/reader_pagination_cache.h"
#include "features/reader/presentation/reader_body_text.h"
#include "features/reader/presentation/reader_page_widget.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <map>
#include <random>

using namespace inkvale;

namespace {

// Chinese prose in paragraphs of 80 to 320 characters.
QStringList cjkChapter(qsizetype characters) {
    // The seed is fixed and the engine's sequence is set by the C++ standard, so each run pages
    // the same text and its times can be compared with earlier ones.
    std::mt19937 random(20240611);
    QStringList paragraphs;
    qsizetype total = 0;
    // Paragraphs are kept whole, so the chapter may run over the size asked for. With lengths of
    // 80 to 319, a request for 5,000 gives between 5,000 and 5,318 characters.
    while (total < characters) {
        const int length = 80 + int(random() % 240);
        QString paragraph;
        for (int i = 0; i < length; ++i) {
            // About one character in twelve is punctuation. The rest fall in 0x4E00 to 0x7DFF,
            // where each is one UTF-16 unit, so the count equals QString's size.
            paragraph += (random() % 12 == 0) ? QStringLiteral("，。、“”").at(random() % 5)
                                              : QChar(static_cast<char16_t>(0x4E00 + random() % 0x3000));
        }
        paragraphs << paragraph;
        total += length;
    }
    return paragraphs;
}

// Each size is built once and shared by the benchmarks. Adding to a std::map does not move its
// entries, so references handed out earlier stay valid.
const QStringList &chapter(qsizetype characters) {
    static std::map<qsizetype, QStringList> chapters;
    auto it = chapters.find(characters);
    if (it == chapters.end()) it = chapters.emplace(characters, cjkChapter(characters)).first;
    return it->second;
}

const ReaderColors &colors() {
    static const ReaderColors set = ReaderColors::fromPreset(ReaderThemePreset::warmPaper);
    return set;
}

void BM_PaginateCjkChapter(benchmark::State &state) {
    const QStringList &paragraphs = chapter(state.range(0));
    const ReaderStyleState style;
    qsizetype lines = 0;
    for (auto _ : state) {
        const QList<ReaderMeasuredPage> pages = _paginateChapter(colors(), paragraphs, style, QSizeF(1200, 800));
        // Reset per pass, so it ends as the line count of one pagination. The counter multiplies
        // it by the iterations: 400 lines over 10 passes is 4,000 lines, divided by the measured
        // time.
        lines = 0;
        for (const ReaderMeasuredPage &page : pages) lines += page.lines.size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["lines_per_second"] = benchmark::Counter(double(lines) * state.iterations(), benchmark::Counter::kIsRate);
}
// From 5,000 to 100,000 the text grows 20 times, so a strictly linear cost would give a ratio of
// 20.
BENCHMARK(BM_PaginateCjkChapter)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A rebuild that finds its pages: the key (with the memoised content hash) and the lookup.
void BM_PaginationCacheHit(benchmark::State &state) {
    const QStringList &paragraphs = chapter(100000);
    const QString content = paragraphs.join(QStringLiteral("\n\n"));
    const ReaderStyleState style;
    ReaderPaginationCache cache;
    // Built anew on each call, so its cost is part of the timed hit. The width and height repeat
    // the QSizeF given to the paginator below.
    const auto key = [&] {
        ReaderPaginationCacheKey k;
        k.chapterId = QStringLiteral("c1");
        k.contentHash = cache.contentHash(k.chapterId, content);
        k.maxWidth = 1200;
        k.maxHeight = 800;
        k.styleSignature = style.paginationSignature();
        k.textColor = colors().text.rgba();
        return k;
    };
    // Filling the cache before the loop also hashes the content for the first time outside the
    // timing.
    cache.put(key(), _paginateChapter(colors(), paragraphs, style, QSizeF(1200, 800)));
    for (auto _ : state) benchmark::DoNotOptimize(cache.take(key()));
}
BENCHMARK(BM_PaginationCacheHit)->Unit(benchmark::kMicrosecond);

void BM_PaintOnePage(benchmark::State &state) {
    const ReaderStyleState style;
    const QList<ReaderMeasuredPage> pages = _paginateChapter(colors(), chapter(20000), style, QSizeF(1200, 800));
    ReaderPageContent content;
    content.displayTitle = QStringLiteral("第1章 长安");
    // The second page, so the 20,000 characters must fill at least two. pageIndex below has to
    // name the same page.
    content.page = pages.at(1);
    content.pageIndex = 1;
    content.pageCount = int(pages.size());
    content.colors = colors();
    content.style = readerLayoutStyle(style);
    ReaderPageWidget page(content, {});
    page.resize(1200, 800);
    QImage target(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Each pass starts from the same plain background, and the fill counts towards the paint
        // time.
        target.fill(colors().background);
        QPainter painter(&target);
        page.render(&painter);
    }
}
BENCHMARK(BM_PaintOnePage)->Unit(benchmark::kMillisecond);

} // namespace
