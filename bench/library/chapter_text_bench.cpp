// The word count and content hash run on every chapter save and in the editor's counters.
// The "wc -m" rows run GNU wc on a UTF-8 file of the same text (in a UTF-8 locale), so the
// two can be compared in one run; BM_WcCharsEmptyFile is wc's process start alone.
#include "features/story/domain/word_count_calculator.h"
#include "features/story/domain/story_content_hash.h"
#include "shared/domain/text_rules.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <random>

using namespace inkvale;

namespace {

// Chinese prose with Latin words, digits and punctuation mixed in, as chapters are.
QString mixedChapterText(qsizetype units) {
    std::mt19937 random(20240611);
    static const char *const latin[] = {"GPT-4", "prompt", "don't", "3.14", "e-mail", "Alice", "OK", "rev2.0.1", "Wi-Fi", "AI"};
    QString text;
    text.reserve(units + 16);
    while (text.size() < units) {
        const unsigned pick = random() % 100;
        if (pick < 80) {
            text += QChar(static_cast<char16_t>(0x4E00 + random() % 0x5000));
        } else if (pick < 88) {
            text += QLatin1Char(' ') + QLatin1String(latin[random() % std::size(latin)]) + QLatin1Char(' ');
        } else if (pick < 96) {
            text += QStringLiteral("，。、“”").at(random() % 5);
        } else {
            text += QLatin1Char('\n');
        }
    }
    text.truncate(units);
    return text;
}

const QString &benchText(qsizetype units) {
    static std::map<qsizetype, QString> texts;
    auto it = texts.find(units);
    if (it == texts.end()) it = texts.emplace(units, mixedChapterText(units)).first;
    return it->second;
}

QTemporaryDir &benchFolder() {
    static QTemporaryDir dir;
    return dir;
}

QString benchUtf8File(qsizetype units) {
    const QString path = benchFolder().filePath(QStringLiteral("text-%1.txt").arg(units));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(units > 0 ? TextRules::encodeUtf8(benchText(units)) : QByteArray());
    }
    return path;
}

void runWc(const QString &path) {
    QProcess wc;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    wc.setProcessEnvironment(environment);
    wc.start(QStringLiteral("wc"), {QStringLiteral("-m"), path});
    wc.waitForFinished(-1);
    benchmark::DoNotOptimize(wc.readAllStandardOutput());
}

} // namespace

static void BM_CountMixedLanguageWords(benchmark::State &state) {
    const QString &text = benchText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(countMixedLanguageWords(text));
    state.SetItemsProcessed(state.iterations() * text.size());
    state.counters["words"] = static_cast<double>(countMixedLanguageWords(text));
}
BENCHMARK(BM_CountMixedLanguageWords)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

static void BM_StoryContentHash(benchmark::State &state) {
    const QString &text = benchText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(storyContentHash(text));
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_StoryContentHash)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// What an unchanged save costs before it decides to write nothing.
static void BM_CountAndHash(benchmark::State &state) {
    const QString &text = benchText(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(countMixedLanguageWords(text));
        benchmark::DoNotOptimize(storyContentHash(text));
    }
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_CountAndHash)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// From the file's bytes, as wc starts: strict decode, then the count.
static void BM_DecodeAndCount(benchmark::State &state) {
    const QByteArray bytes = TextRules::encodeUtf8(benchText(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(countMixedLanguageWords(TextRules::decodeUtf8Strict(bytes)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeAndCount)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

static void BM_WcChars(benchmark::State &state) {
    const QString path = benchUtf8File(state.range(0));
    for (auto _ : state) runWc(path);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WcChars)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_WcCharsEmptyFile(benchmark::State &state) {
    const QString path = benchUtf8File(0);
    for (auto _ : state) runWc(path);
}
BENCHMARK(BM_WcCharsEmptyFile)->Unit(benchmark::kMicrosecond)->UseRealTime();
