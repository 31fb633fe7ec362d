/*
 * Checks that a package from the builder is accepted, and that damaged variants are refused with
 * the expected error code and leave nothing in the cache. A table row changes the JSON, the file
 * bytes or the descriptor, and the loop then brings the file digest and size into line, so that
 * the refusal comes from the intended check. Every row goes through cache.promote. Some expected
 * codes also fix the order of the checks, since a row can break more than one rule.
 */
#include "publication_package_fixture.h"

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/online_store/data/io_online_store_publication_package_cache.h"
#include "features/online_store/data/publication_package_cache_store.h"
#include "features/online_store/domain/publication_package_verification.h"
#include "manual_clock.h"
#include "shared/data/gzip.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace {

QString sha256Of(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Meant for well-formed packages only: value() needs a result, so bytes that do not inflate within
// the limit must not get here.
QByteArray textOf(const QByteArray &bytes) { return gzip::inflateBounded(bytes, publicationPackageMaxInflatedBytes).value(); }

QByteArray gzipped(const QByteArray &text) { return gzip::compress(text); }

// A gzip member with a valid header, a body no inflater accepts and the given trailer size.
QByteArray damagedMemberDeclaring(quint32 size) {
    QByteArray bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    // The first body byte 0xff has its three low bits set, which mean last block and the reserved
    // block type 3, so inflating fails at once. The four zero bytes that follow the body fill the
    // checksum field.
    bytes += QByteArray(4, '\xff');
    bytes += QByteArray(4, '\0');
    // Gzip stores the size with the low byte first: 67,108,865 is 0x04000001 and becomes 01 00 00
    // 04.
    for (int i = 0; i < 4; ++i) bytes += char((size >> (8 * i)) & 0xff);
    return bytes;
}

// Seventy mebibytes of zeros whose trailer claims a thousand bytes.
QByteArray lyingBomb() {
    gzip::Writer writer;
    const QByteArray zeros(1024 * 1024, '\0');
    for (int i = 0; i < 70; ++i) writer.write(zeros);
    QByteArray bytes = writer.finish();
    // Only the last four bytes, the size field, are replaced; e8 03 00 00 is 0x3e8, or 1,000. A
    // check that relied on the trailer alone would let all 73,400,320 bytes through.
    bytes.chop(4);
    bytes += QByteArray("\xe8\x03\x00\x00", 4);
    return bytes;
}

// One row of the table. Hooks left empty are skipped, and the loop applies the others in the order
// JSON, bytes, descriptor.
struct Mutation {
    const char *name;
    const char *code;
    // Changes the package object; with `rehash` a matching content hash goes into it and the
    // descriptor, so only the change itself is wrong.
    std::function<void(Json &)> changeJson = {};
    bool rehash = false;
    // Replaces the file; the descriptor then names the new bytes.
    std::function<QByteArray(const QByteArray &)> changeBytes = {};
    std::function<void(OnlineStorePublicationPackageDescriptor &)> changeDescriptor = {};
};

// Returns a reference, so assigning through it edits the package in place. The index starts at 0
// while the orders start at 1: erasing index 1 leaves orders 1 and 3.
Json &unitAt(Json &package, int index) { return package["units"][size_t(index)]; }

class PublicationPackageVerificationTest : public ::testing::Test {
protected:
    test::TempDataRoot root;
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<PublicationPackageCacheStore> store = createPlatformPublicationPackageCacheStore();
    // Declared last, since members are built in declaration order and this one takes the store and
    // the preferences.
    IoOnlineStorePublicationPackageCache cache{store, preferences, std::make_shared<test::ManualClock>()};
};

} // namespace

TEST_F(PublicationPackageVerificationTest, TheBuildersPackageVerifiesAlsoWithOtherWhitespace) {
    // The id has a slash, which must be encoded, and a mark that must not be, so one id covers
    // both path rules.
    const test::ServedPackage served = test::servedPackage(QStringLiteral("a/b!c"));
    EXPECT_EQ(served.descriptor.downloadPath, QStringLiteral("/social/store/a%2Fb!c/package"));
    EXPECT_EQ(blockingWait(verifyPublicationPackage(served.bytes, served.descriptor)), test::documentOf());

    // The hash is taken over a new compact form, so an indented file holds the same package.
    const QByteArray indented = gzipped(QByteArray::fromStdString(json::parseBytes(textOf(served.bytes)).dump(2)));
    const OnlineStorePublicationPackageDescriptor described =
        test::descriptorOf(indented, served.descriptor.storeItemId, served.descriptor.revisionId, served.descriptor.contentHash);
    EXPECT_EQ(verifyPublicationPackageNow(indented, described), test::documentOf());
}

TEST_F(PublicationPackageVerificationTest, EachDamageIsRefusedWithItsCodeAndNothingIsStored) {
    // Works on the text, so the value goes in raw and need not be built as a JSON tree. The search
    // needs the compact form with unescaped characters. The content hash is left stale.
    const auto replaceSummary = [](const QByteArray &bytes, const QByteArray &value) {
        QByteArray text = textOf(bytes);
        text.replace(QByteArray("\"summary\":\"海边\""), "\"summary\":" + value);
        return gzipped(text);
    };
    const Mutation rows[] = {
        {"size one more", "publication_package_checksum_invalid", {}, false, {},
         [](auto &d) { d.sizeBytes += 1; }},
        {"size one less", "publication_package_checksum_invalid", {}, false, {},
         [](auto &d) { d.sizeBytes -= 1; }},
        {"digest in upper case", "publication_package_checksum_invalid", {}, false, {},
         [](auto &d) { d.sha256 = d.sha256.toUpper(); }},
        {"path with a raw slash", "publication_package_checksum_invalid", {}, false, {},
         [](auto &d) { d.downloadPath = QStringLiteral("/social/store/a/b!c/package"); }},
        {"path with an encoded mark", "publication_package_checksum_invalid", {}, false, {},
         [](auto &d) { d.downloadPath = QStringLiteral("/social/store/a%2Fb%21c/package"); }},
        {"file past sixteen mebibytes", "publication_package_checksum_invalid", {}, false,
         [](const QByteArray &bytes) { return bytes + QByteArray(publicationPackageMaxCompressedBytes, ' '); }},
        {"three bytes", "publication_package_size_invalid", {}, false,
         [](const QByteArray &) { return QByteArray("\x1f\x8b\x08", 3); }},
        // Inflating this body would fail as damaged gzip: the trailer is refused first.
        {"trailer past the limit", "publication_package_size_invalid", {}, false,
         [](const QByteArray &) { return damagedMemberDeclaring(67'108'865); }},
        {"trailer lying low", "publication_package_size_invalid", {}, false, [](const QByteArray &) { return lyingBomb(); }},
        {"not gzip", "gzip_invalid", {}, false,
         [](const QByteArray &) { return QByteArray("{\"not\":\"gzip\"}\x05\x00\x00\x00", 18); }},
        {"a second member", "gzip_invalid", {}, false, [](const QByteArray &bytes) { return bytes + gzipped("x"); }},
        {"invalid UTF-8", "utf8_invalid", {}, false, [](const QByteArray &) { return gzipped("{\"title\":\"\xff\"}"); }},
        {"not JSON", "json_invalid", {}, false, [](const QByteArray &) { return gzipped("{\"title\":"); }},
        {"top-level array", "publication_package_invalid", {}, false,
         [](const QByteArray &bytes) { return gzipped("[" + textOf(bytes) + "]"); }},
        {"extra top-level key", "publication_package_invalid", [](Json &p) { p["generator"] = "another tool"; }, true},
        {"format version 2", "publication_package_invalid", [](Json &p) { p["formatVersion"] = 2; }, true},
        {"4,001 units", "publication_package_invalid",
         [](Json &p) {
             // A copy is needed, because unitAt refers into the array that the next line replaces.
             // All 4,001 copies repeat one id and order, so the package code expected here shows
             // that the count is tested before the units.
             const Json unit = unitAt(p, 0);
             p["units"] = Json::array();
             for (int i = 0; i < 4001; ++i) p["units"].push_back(unit);
         },
         true},
        {"another revision", "publication_package_invalid", [](Json &p) { p["revisionId"] = "rev-9"; }, true},
        {"summary nested 10,000 deep", "publication_package_invalid", {}, false,
         [&replaceSummary](const QByteArray &bytes) {
             // The brackets balance, so the text is well-formed JSON, and the row expects the
             // package code rather than json_invalid.
             return replaceSummary(bytes, QByteArray(10'000, '[') + QByteArray(10'000, ']'));
         }},
        {"one body character", "publication_package_hash_invalid",
         [](Json &p) { unitAt(p, 0)["content"]["body"] = "你好 World\n"; }},
        {"extra unit key", "publication_package_unit_invalid", [](Json &p) { unitAt(p, 1)["note"] = "x"; }, true},
        {"extra content key", "publication_package_unit_invalid",
         [](Json &p) { unitAt(p, 2)["content"]["html"] = "<p>"; }, true},
        {"orders 1, 3", "publication_package_unit_invalid", [](Json &p) { p["units"].erase(1); }, true},
        {"duplicate id", "publication_package_unit_invalid", [](Json &p) { unitAt(p, 2)["id"] = "c1"; }, true},
        {"word count as a decimal", "publication_package_unit_invalid",
         [](Json &p) { unitAt(p, 0)["content"]["wordCount"] = 7.0; }, true},
        {"word count off by one", "publication_package_unit_invalid",
         [](Json &p) { unitAt(p, 0)["content"]["wordCount"] = 8; }, true},
        {"title a number", "publication_package_unit_invalid", [](Json &p) { unitAt(p, 1)["title"] = 2; }, true},
        {"no units", "publication_package_invalid", [](Json &p) { p["units"] = Json::array(); }, true},
        {"work id a number", "publication_package_invalid", [](Json &p) { p["workId"] = 1; }, true},
        // Value types are tested before the hash, so a hostile value is never serialised again.
        {"summary a list, hash not updated", "publication_package_invalid",
         [](Json &p) { p["summary"] = Json::array({"海边"}); }},
    };

    for (const Mutation &row : rows) {
        SCOPED_TRACE(row.name);
        test::ServedPackage served = test::servedPackage(QStringLiteral("a/b!c"));
        QByteArray bytes = served.bytes;
        OnlineStorePublicationPackageDescriptor descriptor = served.descriptor;
        if (row.changeJson) {
            Json package = json::parseBytes(textOf(bytes));
            row.changeJson(package);
            if (row.rehash) {
                // The hash covers the package without its own contentHash key, as a digest cannot
                // include itself. It then goes into both the package and the descriptor, so that
                // the two agree.
                Json withoutHash = package;
                withoutHash.erase("contentHash");
                descriptor.contentHash = sha256Of(QByteArray::fromStdString(withoutHash.dump()));
                package["contentHash"] = descriptor.contentHash.toStdString();
            }
            bytes = gzipped(QByteArray::fromStdString(package.dump()));
        }
        if (row.changeBytes) bytes = row.changeBytes(bytes);
        if (row.changeJson || row.changeBytes) {
            // Done even where the content hash is left stale: the file's digest and size must
            // match before a later check can be the one that refuses.
            descriptor.sha256 = sha256Of(bytes);
            descriptor.sizeBytes = bytes.size();
        }
        // Comes last, so that the new digest and size cannot overwrite the change.
        if (row.changeDescriptor) row.changeDescriptor(descriptor);

        try {
            blockingWait(cache.promote(QStringLiteral("u-1"), bytes, descriptor));
            ADD_FAILURE() << "promoted";
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QString::fromLatin1(row.code));
        }
        // The preferences and the folder live through the whole loop, so something left by one row
        // would fail the later rows too.
        EXPECT_TRUE(preferences->keys().isEmpty());
        // A folder that was never created also lists as empty, and the Hidden filter brings in dot
        // files.
        EXPECT_TRUE(QDir(IoPublicationPackageCacheStore::folderPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}
