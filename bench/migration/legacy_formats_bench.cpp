// The legacy formats at the sizes a long-used phone holds. Extraction of a snapshot of 1,000 to
// 100,000 entries is set against a plain JSON parse of the same snapshot and of each record
// value, in the same run ("vs_plain_parse"). The archive round trip (encode, then the read-back
// decode of a copy, as the export does) is set against a plain in-memory ZIP deflate and
// inflate of the same two documents with their two SHA-256 digests ("vs_plain_zip"), and
// reports the peak resident memory it adds against the payload's size.
#include "support/bench_memory.h"

#include "features/migration/data/legacy_backup_archive_codec.h"
#include "features/migration/data/legacy_snapshot_extractor.h"
#include "shared/data/json_support.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace inkvale;

namespace {

// Prose-like text from a small vocabulary, so it deflates as writing does.
std::string legacyBenchText(QRandomGenerator &random, int size) {
    static const char *words[] = {"the", "lighthouse", "keeper", "walked", "into", "rain", "and", "her",
                                  "letter", "river", "night", "小镇", "灯塔", "雨夜", "她", "回来"};
    std::string text;
    text.reserve(std::size_t(size) + 16);
    while (int(text.size()) < size) {
        text += words[random.bounded(int(std::size(words)))];
        text += ' ';
    }
    return text;
}

// A snapshot of `entryCount` entries: works, and topics, actors and actor lines belonging to
// them, each store with its index, and the three direct values.
QString legacyBenchSnapshot(int entryCount, int textBytes) {
    QRandomGenerator random(7);
    const char *stores[] = {"QJ_Topics", "QJ_Actors", "QJ_ActorLines", "QJ_Tags"};
    const int records = entryCount - 5 - int(std::size(stores));
    const int works = std::max(1, records / 50);
    Json entries = Json::object();
    entries["IV_Lan"] = "zh";
    entries["IV_OnlyCN"] = "0";
    entries["IV_Selected"] = "w0";
    std::string bookIndex;
    for (int w = 0; w < works; ++w) {
        const std::string id = "w" + std::to_string(w);
        Json book = Json::object();
        book["id"] = id;
        book["title"] = "Work " + std::to_string(w);
        book["from"] = "user";
        entries["QJ_Books-" + id] = book.dump();
        bookIndex += (w ? "," : "") + id;
    }
    entries["QJ_Books"] = bookIndex;
    std::string indexes[std::size(stores)];
    for (int r = 0; r < records - works; ++r) {
        const std::size_t store = std::size_t(r) % std::size(stores);
        const std::string id = "r" + std::to_string(r);
        Json record = Json::object();
        record["id"] = id;
        record["bid"] = "w" + std::to_string(r % works);
        record["title"] = "Record " + std::to_string(r);
        record["content"] = legacyBenchText(random, textBytes);
        record["meta"] = Json::parse(R"({"sort":3,"tags":["a","b"],"zoom":{"x":1,"y":2}})");
        entries[std::string(stores[store]) + "-" + id] = record.dump();
        indexes[store] += (indexes[store].empty() ? "" : ",") + id;
    }
    for (std::size_t s = 0; s < std::size(stores); ++s) entries[stores[s]] = indexes[s];
    entries["AppQJ34_Settings"] = "s1";
    entries["AppQJ34_Settings-s1"] = R"({"softversion":"3.4.0","theme":"dark","fontsize":16})";
    Json snapshot = Json::object();
    snapshot["schemaVersion"] = 1;
    snapshot["sourceUrl"] = "file:///android_asset/www/index.html";
    snapshot["entries"] = std::move(entries);
    return json::toQString(snapshot.dump());
}

// What extraction costs at least: the snapshot parsed, then every entry value parsed as a record,
// through the same JSON entry the extractor reads with.
double legacyBenchPlainParseMs(const QString &text) {
    QElapsedTimer timer;
    timer.start();
    const Json snapshot = json::parse(text);
    std::size_t members = 0;
    for (const auto &entry : snapshot.at("entries").items()) {
        const std::string &value = entry.value().get_ref<const std::string &>();
        const std::optional<Json> record = json::tryParseBytes(QByteArray::fromRawData(value.data(), qsizetype(value.size())));
        members += record && record->is_object() ? record->size() : 0;
    }
    benchmark::DoNotOptimize(members);
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ExtractSnapshot(benchmark::State &state) {
    const QString text = legacyBenchSnapshot(int(state.range(0)), 400);
    double extractMs = 0;
    qint64 exported = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const LegacySnapshotExtraction extraction = LegacySnapshotExtractor().extract(LegacyBackupSourcePlatform::android, text);
        extractMs = double(timer.nsecsElapsed()) / 1e6;
        exported = extraction.exportedEntryCount();
        state.SetIterationTime(extractMs / 1000.0);
    }
    const double plain = legacyBenchPlainParseMs(text);
    state.counters["exported_entries"] = double(exported);
    state.counters["plain_parse_ms"] = plain;
    state.counters["vs_plain_parse"] = extractMs / plain;
}
BENCHMARK(BM_ExtractSnapshot)
    ->Arg(1'000)
    ->Arg(20'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// What the round trip costs at least: both documents deflated into an in-memory ZIP, inflated
// back and hashed.
double legacyBenchPlainZipMs(const QByteArray &payload, const QByteArray &inventory) {
    QElapsedTimer timer;
    timer.start();
    QByteArray archive;
    {
        QBuffer buffer(&archive);
        QuaZip zip(&buffer);
        zip.open(QuaZip::mdCreate);
        for (const auto &[name, bytes] : {std::pair{"payload/content.json", &payload}, std::pair{"report/inventory.json", &inventory}}) {
            QuaZipFile file(&zip);
            file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name)));
            file.write(*bytes);
            file.close();
        }
        zip.close();
    }
    QBuffer buffer(&archive);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdUnzip);
    QByteArray digests;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        digests += QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    benchmark::DoNotOptimize(digests);
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ArchiveRoundTrip(benchmark::State &state) {
    const qint64 payloadTarget = state.range(0) << 20;
    // About 2 KiB of record text per entry, as the extraction gives it.
    const int entries = int(std::max<qint64>(20, payloadTarget / 2300));
    const LegacySnapshotExtraction extraction =
        LegacySnapshotExtractor().extract(LegacyBackupSourcePlatform::android, legacyBenchSnapshot(entries, 2048));
    const QByteArray payload = extraction.encodePayload();
    const QByteArray inventory = extraction.encodeInventory();
    const QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(1'772'600'767'089, Qt::UTC);
    const LegacyBackupArchiveCodec codec;
    double roundTripMs = 0;
    qint64 peakKib = 0;
    qint64 archiveBytes = 0;
    for (auto _ : state) {
        // Memory freed before is handed back, so the peak is what this round trip adds.
        malloc_trim(0);
        const qint64 before = bench::procStatusKib("VmRSS");
        bench::resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        {
            const QByteArray bytes = codec.encode(createdAt, extraction);
            const DecodedLegacyBackup decoded = codec.decode(QByteArray(bytes.constData(), bytes.size()));
            benchmark::DoNotOptimize(decoded.payload().size());
            archiveBytes = bytes.size();
        }
        roundTripMs = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(roundTripMs / 1000.0);
        peakKib = std::max(peakKib, bench::procStatusKib("VmHWM") - before);
    }
    const double plain = legacyBenchPlainZipMs(payload, inventory);
    state.counters["payload_MB"] = double(payload.size()) / 1e6;
    state.counters["archive_MB"] = double(archiveBytes) / 1e6;
    state.counters["plain_zip_ms"] = plain;
    state.counters["vs_plain_zip"] = roundTripMs / plain;
    state.counters["peak_rss_increase_MB"] = double(peakKib) * 1024 / 1e6;
    state.counters["peak_rss_vs_payload"] = double(peakKib) * 1024 / double(payload.size());
}
BENCHMARK(BM_ArchiveRoundTrip)->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
