// The reader turns every chapter into reading text before it shows it: local chapters one at
// a time, published and store books whole. Sizes are UTF-8 bytes of the chapter Markdown.
// The adversarial rows are about 1 MB each and should cost no more than twice the plain 1 MB
// chapter.
#include "features/reader/domain/reader_chapter_content.h"
#include "features/reader/domain/reader_markdown_normalizer.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

using namespace inkvale;

namespace {

// A novel chapter as the editor writes it: prose paragraphs with dialogue, mentions, scene
// lines and the odd heading.
QString novelChapter(qsizetype utf8Bytes) {
    std::mt19937 random(20240611);
    QString text;
    qsizetype bytes = 0;
    while (bytes < utf8Bytes) {
        QString paragraph;
        const unsigned kind = random() % 20;
        if (kind == 0) {
            paragraph = QStringLiteral("#客厅 #深夜");
        } else if (kind == 1) {
            paragraph = QStringLiteral("## 第%1节").arg(random() % 100);
        } else if (kind < 6) {
            paragraph = QStringLiteral("@主角 （笑）");
        } else if (kind < 8) {
            paragraph = QStringLiteral("他看着 @主角 ，");
        }
        const int length = 80 + int(random() % 240);
        for (int i = 0; i < length; ++i) {
            const unsigned pick = random() % 100;
            if (pick < 90) {
                paragraph += QChar(static_cast<char16_t>(0x4E00 + random() % 0x3000));
            } else {
                paragraph += QStringLiteral("，。、“”").at(random() % 5);
            }
        }
        paragraph += QStringLiteral("\n\n");
        bytes += paragraph.toUtf8().size();
        text += paragraph;
    }
    return text;
}

const QString &chapter(qsizetype bytes) {
    static std::map<qsizetype, QString> texts;
    auto it = texts.find(bytes);
    if (it == texts.end()) it = texts.emplace(bytes, novelChapter(bytes)).first;
    return it->second;
}

// Openings that never close: each scans for a closer that is not there.
QString unclosedFences(int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += QStringLiteral("```a\n正文");
    return text;
}

// Lines the scene pattern would backtrack on: "#a,#a,...,#a b", 200 units each.
QString sceneLikeLines(int count) {
    QString line;
    while (line.size() < 196) line += QStringLiteral("#a,");
    line += QStringLiteral("#a b");
    QString text;
    for (int i = 0; i < count; ++i) text += line + QLatin1Char('\n');
    return text;
}

void BM_NormalizeNovelChapter(benchmark::State &state) {
    const QString &text = chapter(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(normalizeReaderMarkdown(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NormalizeNovelChapter)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

void BM_ParseDocumentBlocks(benchmark::State &state) {
    const QString &text = chapter(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(parseReaderDocumentBlocks(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseDocumentBlocks)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

void BM_NormalizeUnclosedFences(benchmark::State &state) {
    static const QString text = unclosedFences(100000);
    for (auto _ : state) benchmark::DoNotOptimize(normalizeReaderMarkdown(text));
    state.counters["utf8_bytes"] = double(text.toUtf8().size());
}
BENCHMARK(BM_NormalizeUnclosedFences)->Unit(benchmark::kMillisecond);

void BM_NormalizeSceneLikeLines(benchmark::State &state) {
    static const QString text = sceneLikeLines(2000);
    for (auto _ : state) benchmark::DoNotOptimize(normalizeReaderMarkdown(text));
    state.counters["utf8_bytes"] = double(text.toUtf8().size());
}
BENCHMARK(BM_NormalizeSceneLikeLines)->Unit(benchmark::kMillisecond);

} // namespace
