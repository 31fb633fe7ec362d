// Publication packages as the submit page builds them and the reader verifies them. The build
// of 10, 500 and 4,000 chapters of 3,000 CJK characters is set against a plain dump, SHA-256
// and gzip of the same package object in the same run ("vs_plain", target at most 1.5). The
// verification of a package near 16 MiB compressed is set against SHA-256, inflate and parse
// of the same bytes ("vs_plain", target at most 3) and reports the resident memory it adds
// against the inflated size ("rss_vs_inflated", target at most 4). A gzip bomb whose trailer
// lies must be refused adding at most 65 MiB ("peak_rss_increase_MiB").
#include "support/bench_memory.h"

#include "features/online_store/domain/publication_package_verification.h"
#include "features/submission/domain/publication_package_builder.h"
#include "shared/data/gzip.h"
#include "shared/domain/app_exception.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Prose-like CJK text: words of one to three characters, the frequent ones far more often, with
// punctuation; it deflates to about 0.38 of its UTF-8, as novels do.
QString packageBenchChapter(QRandomGenerator &random, int characters) {
    // The 2,000 words are made once, from a generator with its own fixed seed. Chapters therefore
    // share one vocabulary, and making it takes nothing from the caller's random sequence.
    static const QStringList vocabulary = [] {
        const QString letters = QStringLiteral(
            "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过天去能对小多然于"
            "心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所同日手又行意动方期它头经长儿回位分"
            "爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感见明问力理尔点文几定本公特做外孩相西果走将月十实向声"
            "车全信重三机工物气每并别真打太新比才便夫再书部水像眼等体却加电主界门利海受听表德少克代员许先口由死安写性马光白或"
            "住难望教");
        QRandomGenerator words(7);
        QStringList list;
        for (int i = 0; i < 2000; ++i) {
            // bounded(3) gives 0 to 2, so a word has one to three characters.
            const int length = 1 + int(words.bounded(3));
            QString word;
            for (int j = 0; j < length; ++j) word += letters.at(int(words.bounded(letters.size())));
            list << word;
        }
        return list;
    }();
    static const QString marks = QStringLiteral("，。！？；：、");
    QString text;
    text.reserve(characters + 8);
    while (text.size() < characters) {
        // Cubing a number from 0 up to but not including 1 pulls it towards 0: 0.5 becomes 0.125
        // and picks word 250 of 2,000. Half of the picks thus fall on the first 250 words, and the
        // index stays below the list's size.
        const double skew = random.generateDouble();
        text += vocabulary.at(int(skew * skew * skew * double(vocabulary.size())));
        if (random.bounded(8) == 0) text += marks.at(int(random.bounded(marks.size())));
        if (random.bounded(120) == 0) text += QLatin1Char('\n');
    }
    // The last round can overshoot by a few characters, at most a three-character word, a mark and
    // a line break, which the 8 spare characters reserved above cover. Cutting makes the length
    // exact.
    text.truncate(characters);
    return text;
}

// The seed is fixed, so the same arguments give the same text in every repetition. One generator
// runs on through the units, which keeps the chapters different from one another.
StoryPublishedRevisionBundle packageBenchBundle(int units, int characters) {
    QRandomGenerator random(183);
    StoryPublishedRevisionBundle bundle;
    bundle.revision.id = QStringLiteral("rev-1");
    for (int i = 0; i < units; ++i) {
        StoryPublishedUnit unit;
        // Unit 0 gets the ids unit-0 and chapter-0 and the title 第1章. The package object made
        // below uses the chapter id, not the unit id.
        unit.id = QStringLiteral("unit-%1").arg(i);
        unit.chapterId = QStringLiteral("chapter-%1").arg(i);
        unit.kind = QStringLiteral("chapter");
        unit.title = QStringLiteral("第%1章").arg(i + 1);
        unit.contentMarkdown = packageBenchChapter(random, characters);
        bundle.units << unit;
    }
    return bundle;
}

PlumetWork packageBenchWork() {
    PlumetWork work;
    work.id = QStringLiteral("work-1");
    work.title = QStringLiteral("潮汐");
    work.summary = QStringLiteral("海边的故事");
    return work;
}

// The package object the builder writes, made directly.
Json packageBenchObject(const StoryPublishedRevisionBundle &bundle, const PlumetWork &work) {
    Json units = Json::array();
    for (const StoryPublishedUnit &unit : bundle.units) {
        const std::string body = unit.contentMarkdown.toStdString();
        // The size is read before the unit is added, so the order starts at 1. The words are
        // counted here too, outside the timed part of the plain pass.
        units.push_back(Json{{"id", unit.chapterId->toStdString()},
                             {"kind", "chapter"},
                             {"order", units.size() + 1},
                             {"title", unit.title.toStdString()},
                             {"content", {{"format", "markdown"}, {"body", body}, {"wordCount", publicationWordCount(body)}}}});
    }
    return Json{{"formatVersion", 1},          {"workId", work.id.toStdString()}, {"revisionId", "rev-1"},
                {"title", work.title.toStdString()}, {"summary", work.summary.toStdString()}, {"coverUrl", nullptr},
                {"units", std::move(units)}};
}

double packageBenchMs(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Describes the compressed bytes: the digest and the size are taken from them as given, while the
// content hash comes from the caller. The item id has to be set before the download path, which is
// made from it.
OnlineStorePublicationPackageDescriptor packageBenchDescriptor(const QByteArray &bytes, const QString &contentHash) {
    OnlineStorePublicationPackageDescriptor descriptor;
    descriptor.storeItemId = QStringLiteral("item-1");
    descriptor.revisionId = QStringLiteral("rev-1");
    descriptor.format = QStringLiteral("json.gz");
    descriptor.sha256 = publicationSha256(bytes);
    descriptor.contentHash = contentHash;
    descriptor.sizeBytes = bytes.size();
    descriptor.downloadPath = OnlineStorePublicationPackageDescriptor::downloadPathFor(descriptor.storeItemId);
    return descriptor;
}

void BM_PublicationPackageBuild(benchmark::State &state) {
    const StoryPublishedRevisionBundle bundle = packageBenchBundle(int(state.range(0)), 3000);
    const PlumetWork work = packageBenchWork();
    double buildMs = 0;
    qint64 compressed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const PublicationPackage package = PublicationPackageBuilder::buildNow(bundle, std::nullopt, work);
        // Read before the package goes out of scope, so freeing it is not counted.
        buildMs = packageBenchMs(timer);
        state.SetIterationTime(buildMs / 1000.0);
        compressed = package.bytes.size();
    }
    // Made before the timer starts, so the plain pass pays for the dump, the digest and the
    // compression but not for putting the object together.
    Json object = packageBenchObject(bundle, work);
    QElapsedTimer timer;
    timer.start();
    const std::string text = object.dump();
    const QByteArray hash = QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())), QCryptographicHash::Sha256);
    const QByteArray bytes = gzip::compress(QByteArrayView(text.data(), qsizetype(text.size())));
    const double plainMs = packageBenchMs(timer);
    benchmark::DoNotOptimize(hash);
    state.counters["compressed_MiB"] = double(compressed) / (1024 * 1024);
    state.counters["plain_ms"] = plainMs;
    state.counters["vs_plain"] = buildMs / plainMs;
}
BENCHMARK(BM_PublicationPackageBuild)->Arg(10)->Arg(500)->Arg(4000)->ArgName("units")->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// A package with the descriptor that matches it and its size once inflated, kept together so that
// repetitions share one build.
struct PackageBenchLarge {
    QByteArray bytes;
    OnlineStorePublicationPackageDescriptor descriptor;
    qint64 inflated = 0;
};

// The largest package the builder makes of chapters this long, just under the 16 MiB cap.
const PackageBenchLarge &packageBenchLarge() {
    // A function-local static, so the search below runs once per process, however many repetitions
    // use the result.
    static const PackageBenchLarge large = [] {
        const PlumetWork work = packageBenchWork();
        // Tries 4,200 characters a chapter, then 4,100, 4,000 and so on, and returns the first
        // package that the builder accepts. The bundle is made anew from the same seed for each
        // length.
        for (int characters = 4200;; characters -= 100) {
            try {
                const PublicationPackage package =
                    PublicationPackageBuilder::buildNow(packageBenchBundle(4000, characters), std::nullopt, work);
                PackageBenchLarge built{package.bytes, packageBenchDescriptor(package.bytes, package.contentHash), 0};
                built.inflated = gzip::declaredSize(package.bytes);
                return built;
            } catch (const AppException &) {
                // Past the compressed cap: shorter chapters.
            }
        }
    }();
    return large;
}

void BM_PublicationPackageVerify(benchmark::State &state) {
    // Fetched before the loop, so the builds behind it are neither timed nor counted as memory
    // that the verification adds.
    const PackageBenchLarge &large = packageBenchLarge();
    double verifyMs = 0;
    qint64 peakKib = 0;
    for (auto _ : state) {
        // The resident size is noted first and the peak then reset, so the later difference leaves
        // out any higher peak from before, such as the one from building the package.
        const qint64 before = bench::procStatusKib("VmRSS");
        bench::resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        const OnlineStorePublicationDocument document = verifyPublicationPackageNow(large.bytes, large.descriptor);
        verifyMs = packageBenchMs(timer);
        state.SetIterationTime(verifyMs / 1000.0);
        peakKib = std::max(peakKib, bench::procStatusKib("VmHWM") - before);
        benchmark::DoNotOptimize(document.units.size());
    }
    QElapsedTimer timer;
    timer.start();
    const QByteArray hash = QCryptographicHash::hash(large.bytes, QCryptographicHash::Sha256);
    const std::optional<QByteArray> text = gzip::inflateBounded(large.bytes, publicationPackageMaxInflatedBytes);
    const Json parsed = json::parseBytes(*text);
    const double plainMs = packageBenchMs(timer);
    benchmark::DoNotOptimize(hash);
    benchmark::DoNotOptimize(parsed.size());
    state.counters["compressed_MiB"] = double(large.bytes.size()) / (1024 * 1024);
    state.counters["inflated_MiB"] = double(large.inflated) / (1024 * 1024);
    state.counters["plain_ms"] = plainMs;
    state.counters["vs_plain"] = verifyMs / plainMs;
    state.counters["peak_rss_increase_MiB"] = double(peakKib) / 1024;
    // The peak is in KiB and the inflated size in bytes, hence the 1024: 100 MiB added for 40 MiB
    // inflated gives 2.5.
    state.counters["rss_vs_inflated"] = double(peakKib) * 1024 / double(large.inflated);
}
BENCHMARK(BM_PublicationPackageVerify)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_PublicationPackageLyingTrailer(benchmark::State &state) {
    gzip::Writer writer;
    const QByteArray zeros(1024 * 1024, '\0');
    // Eighty blocks of 1 MiB go through the writer one at a time, so the 80 MiB of zeros never
    // stand in memory as a whole.
    for (int i = 0; i < 80; ++i) writer.write(zeros);
    QByteArray bytes = writer.finish();
    // The last four bytes of a gzip stream hold the uncompressed length. They are swapped for
    // others that no longer give 80 MiB.
    bytes.chop(4);
    // The length of 4 must be passed, because the literal starts with a zero byte and would
    // otherwise be read as an empty string.
    bytes += QByteArray("\x00\x04\x00\x00", 4);
    // Made after the trailer was changed, so digest and size fit the altered bytes and the refusal
    // has to come from inflating them.
    const OnlineStorePublicationPackageDescriptor descriptor = packageBenchDescriptor(bytes, QString(64, QLatin1Char('a')));
    qint64 peakKib = 0;
    for (auto _ : state) {
        const qint64 before = bench::procStatusKib("VmRSS");
        bench::resetPeakResident();
        QString code;
        try {
            verifyPublicationPackageNow(bytes, descriptor);
        } catch (const AppException &error) {
            code = error.code();
        }
        peakKib = std::max(peakKib, bench::procStatusKib("VmHWM") - before);
        // The code stays empty if nothing is thrown, so an accepted package fails here just as one
        // refused for another reason does.
        if (code != QStringLiteral("publication_package_size_invalid")) state.SkipWithError("the bomb was not refused by its size");
    }
    state.counters["peak_rss_increase_MiB"] = double(peakKib) / 1024;
}
BENCHMARK(BM_PublicationPackageLyingTrailer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
