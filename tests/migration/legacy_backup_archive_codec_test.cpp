/*
 * Checks the legacy backup archive in both directions: what encode writes for an extraction, and
 * which altered archives decode refuses and with what message. The helpers read and write ZIP data
 * through QuaZip directly, apart from the codec, so names, bytes and entry types can be compared
 * or spoilt. There are two ways to alter an archive: writeZip stores raw entries and leaves the
 * manifest's lengths and digests as they were, while ArchiveParts edits the JSON and refreshes
 * them. A new case has to pick the way that gets it as far as the check it is meant for.
 */
#include "migration_test_support.h"
#include "legacy_fixtures.h"

#include "features/migration/data/legacy_backup_archive_codec.h"
#include "features/migration/data/legacy_snapshot_extractor.h"
#include "features/migration/domain/legacy_migration_exceptions.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QTimeZone>
#include <QtEndian>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using inkvale::test::LegacySnapshotBuilder;

namespace {

// The 89 milliseconds show how each format treats fractions: the manifest writes .089, and the
// file name drops them.
const QDateTime createdAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);

// Gives five exported entries: the four records and the direct value IV_Lan. The QJ_Tags listing
// names an id without a record and accounts for the single inventory entry that the tests expect.
// Tests that use the numbers 4, 5 or 6 depend on this sample, so adding a record here means
// changing them too.
LegacySnapshotExtraction sampleExtraction() {
    LegacySnapshotBuilder snapshot;
    snapshot.record("QJ_Books", "w1", LegacySnapshotBuilder::work(QStringLiteral("灯塔")))
        .record("QJ_Topics", "t1", LegacySnapshotBuilder::belongingTo("w1", Json::parse(R"({"title":"Chapter one"})")))
        .record("APP_Users", "u1", Json::parse(R"({"nickname":"Lin","token":"secret"})"))
        .record("AppQJ34_Settings", "s1", Json::parse(R"({"softversion":"3.4.0","theme":"dark"})"))
        .listed("QJ_Tags", {"gone"})
        .entry("IV_Lan", "zh");
    return LegacySnapshotExtractor().extract(LegacyBackupSourcePlatform::android, snapshot.text());
}

// One archive member. The attributes matter only for writing: readZip does not carry them over and
// leaves the default, a regular file with mode 0644.
struct ZipEntry {
    QString name;
    QByteArray bytes;
    // The high 16 bits are the Unix mode.
    quint32 externalAttr = quint32(0100644) << 16;
};

// Keeps the order in which the archive lists its entries. Callers rely on it: index 0 is the
// manifest, 1 the payload and 2 the inventory.
std::vector<ZipEntry> readZip(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QuaZip zip(&buffer);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
    std::vector<ZipEntry> entries;
    // goToFirstFile is false for an archive without entries, so such an archive gives an empty
    // list.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        entries.push_back({zip.getCurrentFileName(), file.readAll()});
    }
    return entries;
}

// Writes the entries just as given, duplicates, directories and odd names included, and checks
// nothing about the layout, so tests can build archives that encode would not produce.
QByteArray writeZip(const std::vector<ZipEntry> &entries) {
    QByteArray archive;
    QBuffer buffer(&archive);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (const ZipEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        // The type bits decide what an entry claims to be: 040755 marks a directory and 0120777 a
        // symbolic link. The link case differs from a good archive in this value alone.
        info.externalAttr = entry.externalAttr;
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly, info));
        file.write(entry.bytes);
        file.close();
    }
    // Closing writes the central directory at the end of the archive. Until then the bytes are not
    // a complete ZIP, so the array may be returned only after this call.
    zip.close();
    return archive;
}

// An archive taken apart so one part can be changed; `rebuild` writes it again with the
// descriptors matching the content, so that only the change under test is wrong.
struct ArchiveParts {
    Json manifest;
    Json payload;
    Json inventory;

    static ArchiveParts of(const QByteArray &archive) {
        const std::vector<ZipEntry> entries = readZip(archive);
        // at throws if there are fewer than three entries, so an unexpected archive stops the test
        // here instead of giving empty parts.
        return {json::parseBytes(entries.at(0).bytes), json::parseBytes(entries.at(1).bytes), json::parseBytes(entries.at(2).bytes)};
    }

    // Leaves the parts unchanged and always writes three entries with the same names in the same
    // order. Changes to the names, to the number of entries or to raw bytes have to go through
    // writeZip.
    QByteArray rebuild() const {
        // Each document is dumped once, and the same bytes are both digested and stored, so the
        // descriptor matches what the archive holds.
        const QByteArray payloadBytes = QByteArray::fromStdString(payload.dump());
        const QByteArray inventoryBytes = QByteArray::fromStdString(inventory.dump());
        Json described = manifest;
        // Overwrites the length and the digest and nothing else. A changed path or entryCount
        // survives, but a digest altered by a test would be lost here.
        const auto describe = [](Json &descriptor, const QByteArray &bytes) {
            descriptor["byteLength"] = bytes.size();
            descriptor["sha256"] = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
        };
        describe(described["payload"], payloadBytes);
        describe(described["inventory"], inventoryBytes);
        return writeZip({{QStringLiteral("manifest.json"), QByteArray::fromStdString(described.dump())},
                         {QStringLiteral("payload/content.json"), payloadBytes},
                         {QStringLiteral("report/inventory.json"), inventoryBytes}});
    }
};


// Returns decoded on success and otherwise the exception's text with its type name. Only
// AppException is caught, so a raw JSON or library exception would escape and fail the test.
// Without limits given, the default ones apply.
QString decodeFailure(const QByteArray &archive, const LegacyBackupArchiveLimits &limits = {}) {
    try {
        LegacyBackupArchiveCodec(limits).decode(archive);
    } catch (const AppException &error) {
        return error.toString();
    }
    return QStringLiteral("decoded");
}

} // namespace

TEST(LegacyBackupArchiveCodecTest, AnArchiveReadsBackToTheSameManifestAndPayload) {
    const LegacySnapshotExtraction extraction = sampleExtraction();
    const QByteArray archive = LegacyBackupArchiveCodec().encode(createdAt, extraction);
    const DecodedLegacyBackup decoded = LegacyBackupArchiveCodec().decode(archive);
    EXPECT_EQ(decoded.payload(), extraction.payload());
    EXPECT_EQ(decoded.manifest().source(), extraction.source());
    EXPECT_EQ(decoded.manifest().createdAtUtc(), createdAt);
    EXPECT_EQ(decoded.manifest().payload().entryCount(), extraction.exportedEntryCount());
    EXPECT_EQ(decoded.manifest().inventory().entryCount(), 1);

    const std::vector<ZipEntry> entries = readZip(archive);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, QStringLiteral("manifest.json"));
    EXPECT_EQ(entries[1].name, QStringLiteral("payload/content.json"));
    EXPECT_EQ(entries[2].name, QStringLiteral("report/inventory.json"));
    // The archive has to hold exactly the bytes that the extraction's own encoders produce; the
    // digest and length expected below are worked out from them.
    EXPECT_EQ(entries[1].bytes, extraction.encodePayload());
    EXPECT_EQ(entries[2].bytes, extraction.encodeInventory());
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(entries[1].bytes, QCryptographicHash::Sha256).toHex());
    // The manifest is compared as one text, so the order of keys and the lack of spaces are fixed
    // along with the values. Each half fills its own %1 and %2 before the two are joined; in one
    // joined text, a single arg call would replace the same marker in both halves.
    EXPECT_EQ(QString::fromUtf8(entries[0].bytes),
              QStringLiteral(R"({"kind":"inkvale_legacy_backup","formatVersion":1,"contentSchemaVersion":1,)"
                             R"("createdAtUtc":"2026-03-04T05:06:07.089Z","source":{"product":"dav_odure","platform":"android",)"
                             R"("packageName":"com.quorle.penmoor","appVersion":"3.4.0","origin":"file:///android_asset/www/index.html"},)"
                             R"("security":{"classification":"confidential","identitySecrets":"excluded","encryption":"none",)"
                             R"("exportRequiresExplicitUserAction":true},"payload":{"path":"payload/content.json","byteLength":%1,)"
                             R"("sha256":"%2","entryCount":5},"inventory":{"path":"report/inventory.json",)")
                  .arg(entries[1].bytes.size())
                  .arg(sha) +
                  QStringLiteral(R"("byteLength":%1,"sha256":"%2","entryCount":1}})")
                      .arg(entries[2].bytes.size())
                      .arg(QString::fromLatin1(QCryptographicHash::hash(entries[2].bytes, QCryptographicHash::Sha256).toHex())));
    // The same time and extraction have to give the same bytes, so nothing that changes from run
    // to run, such as the current time, may enter the archive.
    EXPECT_EQ(LegacyBackupArchiveCodec().encode(createdAt, extraction), archive);

    // No warnings: the inventory counts none; a time with an offset reads as UTC.
    const LegacySnapshotExtraction clean = LegacySnapshotExtractor().extract(LegacyBackupSourcePlatform::android, LegacySnapshotBuilder().text());
    ArchiveParts parts = ArchiveParts::of(LegacyBackupArchiveCodec().encode(createdAt, clean));
    EXPECT_EQ(parts.manifest["inventory"]["entryCount"], 0);
    // 07:06:07 at two hours ahead is 05:06:07 UTC, and the 123 microseconds after the 89
    // milliseconds are dropped, so the result equals createdAt.
    parts.manifest["createdAtUtc"] = "2026-03-04T07:06:07.089123+02:00";
    EXPECT_EQ(LegacyBackupArchiveCodec().decode(parts.rebuild()).manifest().createdAtUtc(), createdAt);
}

TEST(LegacyBackupArchiveCodecTest, FileNamesAndCreationTimesAreUtc) {
    EXPECT_EQ(LegacyBackupArchiveCodec::fileNameFor(createdAt), QStringLiteral("inkvale-legacy-20260304-050607.ivlegacy"));
    // The year is not padded: 987 gives the seven digits 9871231, not eight.
    EXPECT_EQ(LegacyBackupArchiveCodec::fileNameFor(QDateTime(QDate(987, 12, 31), QTime(23, 59, 58), Qt::UTC)),
              QStringLiteral("inkvale-legacy-9871231-235958.ivlegacy"));
    // 01:00 at eight hours ahead of UTC is 17:00 on the day before, so the date in the name
    // changes from the 4th to the 3rd.
    EXPECT_EQ(LegacyBackupArchiveCodec::fileNameFor(QDateTime(QDate(2026, 3, 4), QTime(1, 0), QTimeZone(8 * 3600))),
              QStringLiteral("inkvale-legacy-20260303-170000.ivlegacy"));
    try {
        // The refusal may not depend on the machine: where the local zone is UTC, this time has an
        // offset of zero and still has to be refused because it is marked as local.
        LegacyBackupArchiveCodec().encode(QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::LocalTime), sampleExtraction());
        FAIL() << "a local time was accepted";
    } catch (const LegacyBackupCodecException &error) {
        EXPECT_EQ(error.toString(), QStringLiteral("LegacyBackupCodecException: Legacy backup creation time must be UTC."));
    }
}

TEST(LegacyBackupArchiveCodecTest, WritingRefusesDocumentsThatDisagreeOrCarryACredential) {
    const LegacySnapshotExtraction extraction = sampleExtraction();
    const auto failure = [](const LegacySnapshotExtraction &candidate) {
        try {
            LegacyBackupArchiveCodec().encode(createdAt, candidate);
        } catch (const AppException &error) {
            return error.toString();
        }
        return QStringLiteral("encoded");
    };
    // Claims six exported entries while the payload still holds five.
    EXPECT_EQ(failure(LegacySnapshotExtraction(extraction.source(), extraction.payload(), extraction.inventory(),
                                               extraction.exportedEntryCount() + 1, extraction.warningCount())),
              QStringLiteral("LegacyBackupCodecException: Legacy extraction counts do not match its portable documents."));
    Json payload = extraction.payload();
    // The key sits in an object inside a list, with a hyphen and capitals. To refuse it, the
    // search has to go down through lists as well as objects and may not depend on one exact
    // spelling.
    payload["stores"]["APP_Users"][0]["data"]["devices"] = Json::parse(R"([{"auth":{"Bearer-Token":"b"}}])");
    EXPECT_EQ(failure(LegacySnapshotExtraction(extraction.source(), payload, extraction.inventory(), extraction.exportedEntryCount(),
                                               extraction.warningCount())),
              QStringLiteral("LegacyBackupCodecException: Legacy payload contains a reusable identity credential."));
}

TEST(LegacyBackupArchiveCodecTest, ADamagedAlteredOrForeignArchiveIsRefusedWithItsMessage) {
    const QByteArray archive = LegacyBackupArchiveCodec().encode(createdAt, sampleExtraction());
    const ArchiveParts parts = ArchiveParts::of(archive);
    const std::vector<ZipEntry> entries = readZip(archive);
    // For changes in what the documents say. It works on a copy, so the cases do not affect each
    // other, and the refreshed lengths and digests let the change get past the integrity check.
    const auto changed = [&parts](const std::function<void(ArchiveParts &)> &change) {
        ArchiveParts copy = parts;
        change(copy);
        return copy.rebuild();
    };
    // For changes to the entries themselves. The manifest keeps describing the original bytes, so
    // altered content is refused by the integrity check unless the manifest is edited as well.
    const auto withEntries = [&entries](const std::function<void(std::vector<ZipEntry> &)> &change) {
        std::vector<ZipEntry> copy = entries;
        change(copy);
        return writeZip(copy);
    };
    // The type name is part of the expected text, so the right message from the other exception
    // type still fails a case. In the table, contract goes with single values in the manifest, and
    // codec with the archive, its documents and their agreement with each other.
    const QString codec = QStringLiteral("LegacyBackupCodecException: ");
    const QString contract = QStringLiteral("LegacyBackupContractException: ");
    const QString layout = codec + "Legacy backup entries do not match the version-1 layout.";
    const QString directory = codec + "Legacy backup contains a directory or duplicate entry.";
    const QString unreadable = codec + "Legacy backup is not a readable ZIP archive.";
    const QString tooLarge = codec + "Legacy backup is too large.";
    QByteArray flipped = entries[1].bytes;
    // Turns Chapter one into Khapter one. The length stays the same and the JSON still parses, so
    // only the digest can tell the difference.
    flipped[flipped.indexOf("Chapter one")] = 'K';
    // Several values come close to the right one. formatVersion 1.0 equals 1 but is not stored as
    // an integer, and the text true is not a boolean. The payload count of 6 and the exported
    // count of 4 stand against the five entries of the sample. The payload's appVersion 3.4.1
    // differs from the manifest's 3.4.0 in one digit, so the two sources have to be compared in
    // full.
    const struct {
        const char *name;
        QByteArray bytes;
        QString failure;
    } cases[] = {
        {"not a ZIP", QByteArray("{\"kind\":\"inkvale_legacy_backup\"}"), unreadable},
        {"truncated", archive.left(archive.size() - 30), unreadable},
        {"a fourth entry", withEntries([](auto &e) { e.push_back({QStringLiteral("notes.txt"), "x"}); }), layout},
        {"a directory entry", withEntries([](auto &e) { e.push_back({QStringLiteral("payload/"), {}, quint32(040755) << 16}); }), directory},
        {"a link", withEntries([](auto &e) { e[2].externalAttr = quint32(0120777) << 16; }), directory},
        {"a duplicate entry", withEntries([](auto &e) { e.push_back(e[1]); }), directory},
        {"a missing entry", withEntries([](auto &e) { e.pop_back(); }), layout},
        {"100 entries",
         withEntries([](auto &e) {
             // With the three real entries these 97 make 100, and the directory added after them
             // is the 101st. A directory in fourth place gives the directory message, but here the
             // layout message is expected, so a listing this long is refused before its last entry
             // is judged.
             for (int i = 0; i < 97; ++i) e.push_back({QStringLiteral("extra/%1").arg(i), "x"});
             e.push_back({QStringLiteral("payload/"), {}, quint32(040755) << 16});
         }),
         layout},
        {"100,000 entries",
         withEntries([](auto &e) {
             // Far more than 65,535, the largest count that the classic ZIP end record can hold,
             // and the refusal still has to be the ordinary layout message.
             for (int i = 0; i < 100'000; ++i) e.push_back({QStringLiteral("extra/%1").arg(i), {}});
         }),
         layout},
        // Names that would leave the folder they were extracted to never match the layout.
        {"a zip-slip name", withEntries([](auto &e) { e[2].name = QStringLiteral("../report/inventory.json"); }), layout},
        {"a zip-slip name inside the layout",
         withEntries([](auto &e) { e[2].name = QStringLiteral("report/../../report/inventory.json"); }), layout},
        {"an absolute name", withEntries([](auto &e) { e[2].name = QStringLiteral("/report/inventory.json"); }), layout},
        {"a backslash name", withEntries([](auto &e) { e[2].name = QStringLiteral("report\\inventory.json"); }), layout},
        {"one payload byte changed", withEntries([&](auto &e) { e[1].bytes = flipped; }),
         codec + "Legacy backup entry failed integrity validation: payload/content.json"},
        {"an inventory of another length", withEntries([](auto &e) { e[2].bytes += ' '; }),
         codec + "Legacy backup entry failed integrity validation: report/inventory.json"},
        {"an upper-case digest",
         withEntries([&](auto &e) {
             // Edits the raw manifest entry, because rebuild would write the digest again in lower
             // case. The digest still has the right value and only its letters are in the wrong
             // case, so the message is about its form and not about integrity.
             Json manifest = parts.manifest;
             manifest["payload"]["sha256"] = QByteArray::fromStdString(manifest["payload"]["sha256"].get<std::string>()).toUpper().toStdString();
             e[0].bytes = QByteArray::fromStdString(manifest.dump());
         }),
         contract + "Legacy backup SHA-256 must contain 64 lowercase hex characters."},
        {"a creation time without a zone", changed([](auto &p) { p.manifest["createdAtUtc"] = "2026-03-04T05:06:07.089"; }),
         contract + "Legacy backup creation time must be UTC."},
        {"a creation time that is no time", changed([](auto &p) { p.manifest["createdAtUtc"] = "last Tuesday"; }),
         contract + "Legacy backup creation time is invalid."},
        {"format version 1.0", changed([](auto &p) { p.manifest["formatVersion"] = 1.0; }),
         contract + "Missing or invalid integer: formatVersion"},
        {"another kind", changed([](auto &p) { p.manifest["kind"] = "works_backup"; }), contract + "Unsupported legacy backup kind or version."},
        {"encrypted", changed([](auto &p) { p.manifest["security"]["encryption"] = "aes"; }),
         contract + "Unsupported or unsafe legacy backup security declaration."},
        {"no user action", changed([](auto &p) { p.manifest["security"]["exportRequiresExplicitUserAction"] = "true"; }),
         contract + "Missing or invalid boolean: exportRequiresExplicitUserAction"},
        {"a payload path outside the layout", changed([](auto &p) { p.manifest["payload"]["path"] = "payload/../content.json"; }),
         contract + "Legacy backup contains an unexpected archive entry path."},
        {"a negative count", changed([](auto &p) { p.manifest["inventory"]["entryCount"] = -1; }),
         contract + "Legacy backup counts must not be negative."},
        {"another platform", changed([](auto &p) { p.manifest["source"]["platform"] = "windows"; }),
         contract + "Unsupported legacy source platform: windows"},
        {"a source differing in its version only", changed([](auto &p) { p.payload["source"]["appVersion"] = "3.4.1"; }),
         codec + "Legacy payload source does not match the manifest."},
        {"a credential two levels down in a list",
         changed([](auto &p) { p.payload["stores"]["APP_Users"][0]["data"]["devices"] = Json::parse(R"([[{"Pass_Word":"x"}]])"); }),
         codec + "Legacy payload contains a reusable identity credential."},
        {"a writing setting off the list", changed([](auto &p) { p.payload["stores"]["AppQJ34_Settings"][0]["data"]["cloudKey"] = 1; }),
         codec + "Legacy payload contains an unsupported writing setting."},
        {"a thirteenth store", changed([](auto &p) { p.payload["stores"]["QJ_Notes"] = Json::array(); }),
         codec + "Legacy payload store set is unsupported."},
        {"a store that is no list", changed([](auto &p) { p.payload["stores"]["QJ_Tags"] = Json::object(); }),
         codec + "Legacy payload store is not a record list: QJ_Tags"},
        {"a record without data", changed([](auto &p) { p.payload["stores"]["QJ_Books"][0].erase("data"); }),
         codec + "Legacy payload record is invalid: QJ_Books"},
        {"an unknown direct value", changed([](auto &p) { p.payload["directValues"]["IV_Token"] = "x"; }),
         codec + "Legacy payload contains an unsupported direct value."},
        {"a direct value that is no text", changed([](auto &p) { p.payload["directValues"]["IV_Lan"] = 1; }),
         codec + "Legacy payload direct values must remain strings."},
        {"a payload count off by one", changed([](auto &p) { p.manifest["payload"]["entryCount"] = 6; }),
         codec + "Legacy backup logical entry counts do not match the manifest."},
        {"an inventory count off by one", changed([](auto &p) { p.inventory["exportedEntryCount"] = 4; }),
         codec + "Legacy backup inventory counts are invalid."},
        {"warnings that are no objects", changed([](auto &p) { p.inventory["warnings"] = Json::parse("[1]"); }),
         codec + "Legacy backup inventory warnings are invalid."},
        {"an inventory without stores", changed([](auto &p) { p.inventory.erase("stores"); }),
         codec + "Legacy backup inventory object is missing: stores"},
        {"a Latin-1 manifest",
         withEntries([&](auto &e) { e[0].bytes = QByteArray::fromStdString(parts.manifest.dump()).replace("dav_odure", "dav_\xe9"); }),
         codec + "Legacy backup manifest is not a valid UTF-8 JSON object."},
        {"a manifest with a byte-order mark", withEntries([](auto &e) { e[0].bytes.prepend("\xEF\xBB\xBF"); }),
         codec + "Legacy backup manifest is not a valid UTF-8 JSON object."},
        {"a payload that is a list", changed([](auto &p) { p.payload = Json::array(); }),
         codec + "Legacy backup payload is not a valid UTF-8 JSON object."},
        {"600 MiB declared", test::withDeclaredEntrySize(archive, QStringLiteral("payload/content.json"), 600u << 20), tooLarge},
        {"a declared size that lies", test::withDeclaredEntrySize(archive, QStringLiteral("payload/content.json"), 10), unreadable},
        {"4 GiB declared", test::withDeclaredEntrySize(archive, QStringLiteral("payload/content.json"), 0xFFFFFFFFu), tooLarge},
    };
    // The last three cases differ only in the size declared for the payload. Ten bytes is less
    // than the real content and makes the archive unreadable, while 600 MiB and 0xFFFFFFFF are
    // refused as too large, so a huge size is judged by the cap and not by comparing it with the
    // content.
    for (const auto &c : cases) {
        // Adds the case name to a failure message, including one raised inside a helper.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeFailure(c.bytes), c.failure);
    }
    // The untouched archive still decodes, which shows that the refusals above come from the
    // changes and not from the sample.
    EXPECT_EQ(decodeFailure(archive), QStringLiteral("decoded"));
}

TEST(LegacyBackupArchiveCodecTest, TheCapsAreOptions) {
    const QByteArray archive = LegacyBackupArchiveCodec().encode(createdAt, sampleExtraction());
    const std::vector<ZipEntry> entries = readZip(archive);
    // The second cap covers payload and inventory together, so the exact limit is the sum of their
    // lengths.
    const qint64 content = entries[1].bytes.size() + entries[2].bytes.size();
    // The first cap is for the manifest. A size equal to its cap is accepted, so both limits are
    // inclusive.
    EXPECT_EQ(decodeFailure(archive, {qint64(entries[0].bytes.size()), content}), QStringLiteral("decoded"));
    // One byte less for the manifest, with the content cap still wide enough, so only the manifest
    // can be what is refused.
    EXPECT_EQ(decodeFailure(archive, {qint64(entries[0].bytes.size()) - 1, content}),
              QStringLiteral("LegacyBackupCodecException: Legacy backup is too large."));
    // 1 << 20 is 1,048,576 bytes, ample for this manifest, which leaves the content cap, one byte
    // short, as the only reason to refuse.
    EXPECT_EQ(decodeFailure(archive, {1 << 20, content - 1}), QStringLiteral("LegacyBackupCodecException: Legacy backup is too large."));
}
