/*
 * Checks the portable backup format from its lowest layer upwards: number and string text, object
 * descriptors, the manifest, the archive that pairs a manifest with bytes, and the payload readers
 * and record builders. Expected results are mostly exact text, because digests and stored backups
 * depend on the bytes and not just on the meaning. Refusals go through test::outcomeOf, which
 * turns a thrown error into a short string such as "format:portable_backup_path_invalid", "type"
 * or "parse", and gives "ok" when nothing is thrown. That lets one table hold accepted and refused
 * input side by side. The cases share no changing state and can run in any order.
 */
#include "features/cloud_backup/data/portable_work_payload.h"
#include "features/cloud_backup/domain/portable_backup_errors.h"
#include "features/cloud_backup/domain/portable_backup_json.h"
#include "features/cloud_backup/domain/portable_backup_object.h"
#include "features/cloud_backup/domain/portable_payload_reader.h"
#include "features/cloud_backup/domain/portable_work_backup_archive.h"
#include "features/cloud_backup/domain/portable_work_backup_manifest.h"
#include "features/story/domain/story_content_hash.h"

#include "portable_backup_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace inkvale;

namespace {

// A digest of the right shape, 64 lower-case hex digits, that belongs to no particular bytes.
// Descriptor tests need just the shape; tests that compare bytes take real digests from
// portableBackupObjectForBytes.
const QString digestA = QString(64, QLatin1Char('a'));

// Fills the struct directly and checks nothing, so a test can hold an invalid descriptor and
// choose when validate() or a manifest gets to see it. The defaults are valid, which leaves the
// argument a case passes as the one reason for its outcome.
PortableBackupObject descriptor(const QString &path, const QString &digest = digestA, qint64 size = 3,
                                const QString &mime = QStringLiteral("text/plain")) {
    return PortableBackupObject{path, digest, size, mime};
}

// Makes a record with a single member, so whatever a reader reports can come from that member
// alone.
Json payloadWith(const char *key, Json value) {
    Json payload = Json::object();
    payload[key] = std::move(value);
    return payload;
}

// The directory comes from a macro set by the build, so the test doesn't depend on the working
// directory it is started in.
QByteArray goldenText() {
    return test::readFile(QStringLiteral(INKVALE_CLOUD_BACKUP_GOLDEN_DIR "/portable_manifest.json"));
}

// Every escape class, Chinese text, an emoji, "/", U+007F and the confidences of the rule.
PortableWorkBackupManifest goldenManifest() {
    // Members are added in the order they have in the checked-in text. Moving one of these
    // assignments changes the encoded bytes and breaks the comparison, even though the JSON would
    // mean the same.
    Json block = Json::object();
    // The NUL is appended as a one-character std::string because inside the literal it would end
    // the C string and drop the rest of the title. Each hex escape is followed by a space or a
    // character that isn't a hex digit, so it stays one byte long.
    block["title"] = "quote\" backslash\\ bs\b tab\t lf\n ff\f cr\r nul" + std::string(1, '\0') +
                     " one\x01 us\x1f slash/ del\x7f 章节 😀";
    // 1.0 must keep its fraction, 1e-7 and 1e21 are written with an exponent, and 0.1 + 0.2 needs
    // all 17 digits: as a double it isn't 0.3 but 0.30000000000000004.
    block["confidences"] = Json::array({1.0, 0.5, 1e-7, 0.1 + 0.2, 1e21});
    block["count"] = 42;
    block["none"] = nullptr;
    block["flag"] = true;
    Json payload = Json::object();
    payload["blocks"] = Json::array({block});
    const QByteArray body = QByteArrayLiteral("abc");
    return PortableWorkBackupManifest(
        {portableBackupObjectForBytes(body, QStringLiteral("chapters/c1.md"), QStringLiteral("text/markdown"))},
        QStringLiteral("w1"), payload);
}

// The first comparison pins the encoder. The second decodes the text and encodes it again, which
// gives the same bytes only if decoding keeps member order, the difference between 42 and 1.0, and
// every escaped character.
TEST(PortableBackupJsonTest, TheManifestEncodesByteForByteAsTheCheckedInTextAndBack) {
    const QByteArray golden = goldenText();
    // Stops here when the file gave no bytes, so that a wrong path shows up as such and not as a
    // long mismatch below.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(goldenManifest().encode(), golden);
    EXPECT_EQ(PortableWorkBackupManifest::decode(golden).encode(), golden);
}

// Plain digits are used from 1e-6 up to below 1e21 and an exponent outside that range, as
// JavaScript does, but a whole number in plain form also gets ".0". So 1e20 becomes
// "100000000000000000000.0" while 1e21 becomes "1e+21". The ".0" keeps a real from being read back
// as an integer.
TEST(PortableBackupJsonTest, RealsAreTheShortestDigitsInTheScriptLayout) {
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {1, "1.0"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e16, "10000000000000000.0"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {123456.789, "123456.789"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {-0.0, "0.0"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(portableBackupRealText(c.value), c.text) << c.text;
        // NaN and the infinities are written as null, which can't be read back as a double, so the
        // round trip is limited to finite values. Negative zero passes although its sign is
        // dropped, because -0.0 and 0.0 compare equal.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(Json::parse(portableBackupRealText(c.value)).get<double>(), c.value) << c.text;
        }
    }
}

// Counts the replacement characters as well as their presence. C0 can't start a sequence and AF is
// a stray continuation byte, giving two. ED A0 80 is a surrogate in UTF-8 form, where A0 may not
// follow ED, so its three bytes give three.
TEST(PortableBackupJsonTest, BytesThatAreNotUtf8AreWrittenAsTheReplacementCharacter) {
    // The literals are split before "b" and "c" because both are hex digits and would otherwise be
    // taken into the escape in front of them.
    const Json value = std::string("a\xC0\xAF" "b\xED\xA0\x80" "c");
    EXPECT_EQ(encodePortableBackupJson(value), QByteArray("\"a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "c\""));
    // Row texts with an unpaired surrogate reach records the way they reach disk.
    StoryChapter chapter;
    // Here the lone surrogate is one UTF-16 unit in a QString and gives one replacement character,
    // not the three that its raw bytes give above.
    chapter.title = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    EXPECT_EQ(encodePortableBackupJson(portable_work_payload::chapterRecord(chapter)["title"]),
              QByteArray("\"a\xEF\xBF\xBD" "b\""));
}

// A path is split at "/" and no segment may be empty, "." or "..", which rules out a leading,
// doubled or trailing slash. A backslash is an ordinary character at this level. The digest must
// be exactly 64 lower-case hex digits, the size zero or more, and the MIME type not empty.
TEST(PortableBackupObjectTest, LogicalPathsAndDescriptorsAreCheckedInOrder) {
    const struct {
        PortableBackupObject object;
        const char *expected;
    } cases[] = {
        {descriptor(QStringLiteral("chapters/c1.md")), "ok"},
        {descriptor(QStringLiteral("a\\b")), "ok"},
        {descriptor(QStringLiteral("")), "format:portable_backup_path_invalid"},
        {descriptor(QStringLiteral("/a")), "format:portable_backup_path_invalid"},
        {descriptor(QStringLiteral("a//b")), "format:portable_backup_path_invalid"},
        {descriptor(QStringLiteral("a/")), "format:portable_backup_path_invalid"},
        {descriptor(QStringLiteral("a/./b")), "format:portable_backup_path_invalid"},
        {descriptor(QStringLiteral("a/../b")), "format:portable_backup_path_invalid"},
        {descriptor(QStringLiteral("a/b"), digestA.toUpper()), "format:portable_backup_descriptor_invalid"},
        {descriptor(QStringLiteral("a/b"), digestA.left(63)), "format:portable_backup_descriptor_invalid"},
        {descriptor(QStringLiteral("a/b"), digestA, 0), "ok"},
        {descriptor(QStringLiteral("a/b"), digestA, -1), "format:portable_backup_descriptor_invalid"},
        {descriptor(QStringLiteral("a/b"), digestA, 1, QString()), "format:portable_backup_descriptor_invalid"},
        // The path is checked before the digest.
        {descriptor(QStringLiteral(".."), QStringLiteral("X")), "format:portable_backup_path_invalid"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(test::outcomeOf([&] { c.object.validate(); }), c.expected) << c.object.logicalPath.toStdString();
    }
}

// Reading and validating are separate steps. A missing size is read as -1 and not 0, since 0 is a
// valid size for an empty object and the gap would then go unnoticed. A member that is present
// with the wrong JSON type fails at once, during the read.
TEST(PortableBackupObjectTest, ReadingADescriptorGivesEmptyValuesForMissingMembersAndATypeErrorForOthers) {
    const PortableBackupObject read = PortableBackupObject::fromJson(Json::object());
    EXPECT_EQ(read, (PortableBackupObject{QString(), QString(), -1, QString()}));
    // Every member is missing here, yet the path error is the one reported because validate()
    // looks at the path first.
    EXPECT_EQ(test::outcomeOf([] { PortableBackupObject::fromJson(Json::object()).validate(); }),
              "format:portable_backup_path_invalid");
    EXPECT_EQ(test::outcomeOf([] { PortableBackupObject::fromJson(Json::parse(R"({"sizeBytes":"3"})")); }), "type");
    EXPECT_EQ(test::outcomeOf([] { PortableBackupObject::fromJson(Json::parse(R"({"logicalPath":5})")); }), "type");

    const PortableBackupObject forBytes =
        portableBackupObjectForBytes(QByteArrayLiteral("abc"), QStringLiteral("x"), QStringLiteral("text/plain"));
    // The published SHA-256 test value for "abc", so the digest is held against the standard and
    // not against the code's own output.
    EXPECT_EQ(forBytes.sha256, QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(forBytes.sizeBytes, 3);
    EXPECT_EQ(PortableBackupObject::fromJson(forBytes.toJson()), forBytes);
    // Fixes the member order of a descriptor, which is part of the manifest's bytes.
    EXPECT_EQ(encodePortableBackupJson(forBytes.toJson()),
              QByteArray(R"({"logicalPath":"x","sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad","sizeBytes":3,"mimeType":"text/plain"})"));
}

// The constructor does the checking, so a manifest that exists has passed these rules. Blankness
// is judged on the trimmed id, but the id itself isn't trimmed: " w1 " is accepted and stays
// different from "w1".
TEST(PortableWorkBackupManifestTest, ConstructionRefusesABlankWorkAnotherVersionAndRepeatedPaths) {
    const auto make = [](QList<PortableBackupObject> objects, QString workId, qint64 version) {
        return test::outcomeOf([&] { PortableWorkBackupManifest(objects, workId, Json::object(), version); });
    };
    EXPECT_EQ(make({}, QStringLiteral("w1"), 1), "ok");
    EXPECT_EQ(make({}, QStringLiteral(" w1 "), 1), "ok");
    EXPECT_EQ(make({}, QStringLiteral("   "), 1), "format:portable_backup_manifest_invalid");
    EXPECT_EQ(make({}, QString(), 1), "format:portable_backup_manifest_invalid");
    EXPECT_EQ(make({}, QStringLiteral("w1"), 2), "format:portable_backup_manifest_invalid");
    // The second path is wrong in itself, and the path error shows that the constructor validates
    // its descriptors and doesn't just compare their paths.
    EXPECT_EQ(make({descriptor(QStringLiteral("a")), descriptor(QStringLiteral("a/../b"))}, QStringLiteral("w1"), 1),
              "format:portable_backup_path_invalid");
    // The repeated path isn't next to its first use, so comparing neighbours alone would miss it.
    EXPECT_EQ(make({descriptor(QStringLiteral("a")), descriptor(QStringLiteral("b")), descriptor(QStringLiteral("a"))},
                   QStringLiteral("w1"), 1),
              "format:portable_backup_path_duplicate");
    // The work id is kept exactly as given.
    EXPECT_EQ(PortableWorkBackupManifest({}, QStringLiteral(" w1 "), Json::object()).workId(), QStringLiteral(" w1 "));
}

// Three kinds of failure are kept apart. Text that isn't acceptable JSON gives "parse", a
// schemaVersion or workId of the wrong JSON type gives "type", and a missing member, a wrong
// container or a refused value gives a format error. A descriptor holding just a path gets past
// the structure check and fails on its empty digest.
TEST(PortableWorkBackupManifestTest, DecodingChecksTheStructureThenTheValues) {
    const std::string object = R"({"logicalPath":"chapters/c1.md","sha256":")" + digestA.toStdString() +
                               R"(","sizeBytes":3,"mimeType":"text/markdown"})";
    const auto decode = [](const std::string &text) {
        return test::outcomeOf([&] { PortableWorkBackupManifest::decode(QByteArray::fromStdString(text)); });
    };
    // The last case is balanced and would be valid JSON, but it is 100000 arrays deep. It has to
    // end as a parse error, so the depth must be limited before recursion can use up the stack.
    const struct {
        std::string text;
        const char *expected;
    } cases[] = {
        {R"({"schemaVersion":1,"workId":"w1","workPayload":{},"objects":[)" + object + "]}", "ok"},
        {R"({"schemaVersion":2,"workId":"w1","workPayload":{},"objects":[]})", "format:portable_backup_manifest_invalid"},
        {R"({"workId":"w1","workPayload":{},"objects":[]})", "format:portable_backup_manifest_invalid"},
        {R"({"schemaVersion":1,"workPayload":{},"objects":[]})", "format:portable_backup_manifest_invalid"},
        {R"({"schemaVersion":1,"workId":"  ","workPayload":{},"objects":[]})", "format:portable_backup_manifest_invalid"},
        {R"({"schemaVersion":1,"workId":"w1","workPayload":{},"objects":{}})", "format:portable_backup_manifest_invalid"},
        {R"({"schemaVersion":1,"workId":"w1","workPayload":{},"objects":[1]})", "format:portable_backup_manifest_invalid"},
        {R"({"schemaVersion":1,"workId":"w1","workPayload":[],"objects":[]})", "format:portable_backup_manifest_invalid"},
        {R"({"schemaVersion":1,"workId":"w1","objects":[]})", "format:portable_backup_manifest_invalid"},
        {R"([])", "format:portable_backup_manifest_invalid"},
        {R"({"schemaVersion":"1","workId":"w1","workPayload":{},"objects":[]})", "type"},
        {R"({"schemaVersion":1,"workId":7,"workPayload":{},"objects":[]})", "type"},
        {R"({"schemaVersion":1,"workId":"w1","workPayload":{},"objects":[{"logicalPath":"a"}]})",
         "format:portable_backup_descriptor_invalid"},
        {R"({"schemaVersion":1,"workId":"w1","workPayload":{},"objects":[)" + object + "," + object + "]}",
         "format:portable_backup_path_duplicate"},
        {R"({"schemaVersion":1,)", "parse"},
        {std::string(100000, '[') + std::string(100000, ']'), "parse"},
    };
    // The message is cut to 120 characters because the deeply nested case is 200000 characters
    // long.
    for (const auto &c : cases) EXPECT_EQ(decode(c.text), c.expected) << c.text.substr(0, 120);

    // The payload keeps its member order.
    const auto manifest = PortableWorkBackupManifest::decode(
        QByteArrayLiteral(R"({"schemaVersion":1,"workId":"w1","workPayload":{"z":1,"a":2},"objects":[]})"));
    // "z" comes before "a" on purpose: a container that sorts its keys would swap them and change
    // the bytes.
    EXPECT_EQ(manifest.encode(), QByteArrayLiteral(R"({"schemaVersion":1,"workId":"w1","workPayload":{"z":1,"a":2},"objects":[]})"));
}

// Verification goes from the manifest to the bytes for presence, size and digest, and from the
// bytes to the manifest for anything unlisted. The order of the objects doesn't matter. The second
// object is empty, which makes its absence a case of its own.
TEST(PortableWorkBackupArchiveTest, VerifyMatchesEveryListedObjectAndNothingElse) {
    const QByteArray a = QByteArrayLiteral("abc");
    const QByteArray b = QByteArrayLiteral("");
    const PortableWorkBackupManifest manifest(
        {portableBackupObjectForBytes(a, QStringLiteral("chapters/a.md"), QStringLiteral("text/markdown")),
         portableBackupObjectForBytes(b, QStringLiteral("chapters/b.md"), QStringLiteral("text/markdown"))},
        QStringLiteral("w1"), Json::object());
    const auto verify = [&](PortableBackupObjectBytes objects) {
        return test::outcomeOf([&] { PortableWorkBackupArchive(manifest, objects).verify(); });
    };
    const QString pathA = QStringLiteral("chapters/a.md");
    const QString pathB = QStringLiteral("chapters/b.md");
    EXPECT_EQ(verify({{pathA, a}, {pathB, b}}), "ok");
    EXPECT_EQ(verify({{pathB, b}, {pathA, a}}), "ok");
    EXPECT_EQ(verify({{pathA, a}, {pathB, b}, {QStringLiteral("extra"), a}}), "format:portable_backup_object_unlisted");
    // The missing object has size zero, so it must be found by looking for its path. Treating an
    // absent entry as empty bytes would let this pass.
    EXPECT_EQ(verify({{pathA, a}}), "format:portable_backup_object_integrity_invalid");
    EXPECT_EQ(verify({{pathA, a + "d"}, {pathB, b}}), "format:portable_backup_object_integrity_invalid");
    // "abd" has the same length as "abc", so this case can fail on the digest alone.
    EXPECT_EQ(verify({{pathA, QByteArrayLiteral("abd")}, {pathB, b}}), "format:portable_backup_object_integrity_invalid");
    // Bytes described a moment before are checked for presence, size and listing all the same.
    const auto described = [&](PortableBackupObjectBytes objects) {
        // The factory runs its checks before it returns, so no call to verify() follows. There is
        // no case of equal size with other bytes here, and these results therefore say nothing
        // about digests.
        return test::outcomeOf([&] { PortableWorkBackupArchive::fromDescribedBytes(manifest, objects); });
    };
    EXPECT_EQ(described({{pathA, a}, {pathB, b}}), "ok");
    EXPECT_EQ(described({{pathA, a}}), "format:portable_backup_object_integrity_invalid");
    EXPECT_EQ(described({{pathA, a + "d"}, {pathB, b}}), "format:portable_backup_object_integrity_invalid");
    EXPECT_EQ(described({{pathA, a}, {pathB, b}, {QStringLiteral("extra"), a}}), "format:portable_backup_object_unlisted");
}

TEST(PortableWorkBackupArchiveTest, ReadGivesACopyInInsertionOrderOrTheStateError) {
    // The manifest lists no objects although the archive holds two. Construction and reading work
    // all the same, because listing is checked in verify() and not in the constructor.
    const PortableWorkBackupManifest manifest({}, QStringLiteral("w1"), Json::object());
    const PortableWorkBackupArchive archive(
        manifest, {{QStringLiteral("z"), QByteArrayLiteral("1")}, {QStringLiteral("a"), QByteArrayLiteral("2")}});
    EXPECT_EQ(archive.paths(), (QStringList{QStringLiteral("z"), QStringLiteral("a")}));
    QByteArray bytes = archive.read(QStringLiteral("z"));
    // Writing to the returned QByteArray detaches it from data it may share, so the archive's own
    // bytes must still read "1" afterwards.
    bytes[0] = 'x';
    EXPECT_EQ(archive.read(QStringLiteral("z")), QByteArrayLiteral("1"));
    // Asking for an unknown path is a state error, whereas verification reports a missing object
    // as a format error.
    EXPECT_EQ(test::outcomeOf([&] { archive.read(QStringLiteral("q")); }), "state:portable_backup_object_missing");
}

TEST(PortablePayloadReaderTest, EachKindReadsItsValuesAndRefusesTheRest) {
    using namespace portable_payload;
    // Returns the value as text on success and the outcome otherwise, so one column can hold both.
    // The kind is matched by name; a new kind needs its own branch here, or its cases all come
    // back as an empty string.
    const auto read = [](const char *kind, const char *valueJson) {
        const Json record = payloadWith("k", Json::parse(valueJson));
        const std::string k = kind;
        std::string value;
        const std::string result = test::outcomeOf([&] {
            if (k == "requiredText") value = requiredText(record, "k").toStdString();
            if (k == "text") value = text(record, "k", QStringLiteral("D")).toStdString();
            if (k == "optionalText") value = optionalText(record, "k").value_or(QStringLiteral("<none>")).toStdString();
            if (k == "requiredInteger") value = std::to_string(requiredInteger(record, "k"));
            if (k == "optionalInteger") {
                const auto read = optionalInteger(record, "k");
                value = read ? std::to_string(*read) : "<none>";
            }
            if (k == "optionalNumber") {
                const auto read = optionalNumber(record, "k");
                value = read ? portableBackupRealText(*read) : "<none>";
            }
        });
        return result == "ok" ? value : result;
    };
    // The required readers answer every unsuitable value, null included, with a format error. The
    // others turn null into the default or into no value and report a wrong type as "type".
    // Integers are judged by how they are written, so 3.0 and 3e0 are refused though they equal 3.
    // 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit integer, and is refused instead of
    // wrapping to -1.
    const struct {
        const char *kind;
        const char *value;
        const char *expected;
    } cases[] = {
        {"requiredText", R"("a")", "a"},
        {"requiredText", R"("")", "format:portable_backup_payload_invalid"},
        {"requiredText", "null", "format:portable_backup_payload_invalid"},
        {"requiredText", "5", "format:portable_backup_payload_invalid"},
        {"text", R"(" x ")", " x "},
        {"text", "null", "D"},
        {"text", "5", "type"},
        {"optionalText", R"("")", ""},
        {"optionalText", "null", "<none>"},
        {"optionalText", "[]", "type"},
        {"requiredInteger", "3", "3"},
        {"requiredInteger", "-3", "-3"},
        {"requiredInteger", "3.0", "format:portable_backup_payload_invalid"},
        {"requiredInteger", "3e0", "format:portable_backup_payload_invalid"},
        {"requiredInteger", R"("3")", "format:portable_backup_payload_invalid"},
        {"requiredInteger", "null", "format:portable_backup_payload_invalid"},
        {"requiredInteger", "18446744073709551615", "format:portable_backup_payload_invalid"},
        {"optionalInteger", "7", "7"},
        {"optionalInteger", "null", "<none>"},
        {"optionalInteger", "7.5", "type"},
        {"optionalNumber", "1", "1.0"},
        {"optionalNumber", "0.25", "0.25"},
        {"optionalNumber", "null", "<none>"},
        {"optionalNumber", "true", "type"},
    };
    for (const auto &c : cases) EXPECT_EQ(read(c.kind, c.value), c.expected) << c.kind << " " << c.value;

    // A missing member reads like null.
    EXPECT_EQ(test::outcomeOf([] { requiredText(Json::object(), "k"); }), "format:portable_backup_payload_invalid");
    EXPECT_EQ(text(Json::object(), "k", QStringLiteral("D")), QStringLiteral("D"));
    EXPECT_EQ(optionalInteger(Json::object(), "k"), std::nullopt);
}

// The id becomes part of a file name, so its rule is stricter than the one for logical paths:
// "a\b" is a valid path but not a valid id. Letters outside ASCII are allowed, a line break isn't,
// and a number gives the same format error as bad text.
TEST(PortablePayloadReaderTest, AChapterFileIdIsOneSegmentThatMakesAValidPath) {
    const auto fileId = [](Json id) {
        return test::outcomeOf([&] { portableChapterFileId(payloadWith("id", std::move(id)), ChapterContentFormat::markdown); });
    };
    EXPECT_EQ(fileId("c-1"), "ok");
    EXPECT_EQ(fileId("章节"), "ok");
    for (const char *id : {"a/b", "a\\b", "..", ".", "", "a\nb"}) {
        EXPECT_EQ(fileId(id), "format:portable_backup_payload_invalid") << id;
    }
    EXPECT_EQ(fileId(5), "format:portable_backup_payload_invalid");

    // Text that isn't recognised falls back to markdown, as an empty or missing value does. A
    // value that isn't text is still an error.
    EXPECT_EQ(portable_work_payload::chapterFormat(payloadWith("contentFormat", "rawtext")), ChapterContentFormat::rawText);
    EXPECT_EQ(portable_work_payload::chapterFormat(payloadWith("contentFormat", "unknown")), ChapterContentFormat::markdown);
    EXPECT_EQ(portable_work_payload::chapterFormat(payloadWith("contentFormat", "")), ChapterContentFormat::markdown);
    EXPECT_EQ(portable_work_payload::chapterFormat(Json::object()), ChapterContentFormat::markdown);
    EXPECT_EQ(test::outcomeOf([] { portable_work_payload::chapterFormat(payloadWith("contentFormat", 1)); }), "type");
}

// The cover URI, content path and design path are filled in first, so their absence from the key
// lists shows that the builders leave them out and not that they were empty.
TEST(PortableWorkPayloadTest, RecordsCarryTheirKeysInOrderWithoutTheDeviceColumns) {
    StoryWork work;
    work.id = QStringLiteral("w1");
    work.coverUri = QStringLiteral("/home/me/cover.png");
    StoryChapter chapter;
    chapter.id = QStringLiteral("c1");
    chapter.workId = QStringLiteral("w1");
    chapter.contentPath = QStringLiteral("works/w1/chapters/c1.md");
    StoryBlock block;
    block.confidence = 1.0;
    StoryWorkCover cover;
    cover.coverId = QStringLiteral("cv");
    cover.designPath = QStringLiteral("covers/w1/cv.json");

    // Joins the keys in iteration order, so a single comparison catches a missing, an added and a
    // moved key.
    const auto keys = [](const Json &record) {
        QStringList names;
        for (const auto &[key, value] : record.items()) names << QString::fromStdString(key);
        return names.join(QLatin1Char(','));
    };
    EXPECT_EQ(keys(portable_work_payload::workRecord(work)),
              "id,title,author,subtitle,summary,status,primaryGenre,tagsJson,wordCount,chapterCount,plannedWordCount,"
              "plannedWordsPerChapter,plannedChapterCount,revision,lastOpenedAt,sourceType,createdAt,updatedAt");
    EXPECT_EQ(keys(portable_work_payload::chapterRecord(chapter)),
              "id,parentId,kind,title,sortOrder,status,contentFormat,contentHash,wordCount,summary,summarySource,"
              "summaryUpdatedAt,revision,lastEditedAt,createdAt,updatedAt");
    EXPECT_EQ(keys(portable_work_payload::chapterCardRecord({})),
              "chapterId,functionKind,signalsJson,openThreadsJson,contentHash,updatedAt");
    EXPECT_EQ(keys(portable_work_payload::blockRecord(block)),
              "id,chapterId,kind,title,summary,payloadJson,sourceType,sourceRefJson,sourceHash,confidence,revision,"
              "createdAt,updatedAt");
    EXPECT_EQ(keys(portable_work_payload::graphRecord({})),
              "id,kind,title,status,revision,activeSnapshotId,payloadJson,createdAt,updatedAt");
    EXPECT_EQ(keys(portable_work_payload::graphNodeRecord({})),
              "id,graphId,blockId,nodeType,label,payloadJson,sortOrder,createdAt,updatedAt");
    EXPECT_EQ(keys(portable_work_payload::graphEdgeRecord({})),
              "id,graphId,fromNodeId,toNodeId,edgeType,label,payloadJson,createdAt,updatedAt");
    EXPECT_EQ(keys(portable_work_payload::coverRecord(cover, std::nullopt)),
              "coverId,storageType,metadataJson,createdAt,updatedAt,hasBackground");
    // The background's source path is added as a key only when there is one; without it the key is
    // absent, not null.
    EXPECT_EQ(keys(portable_work_payload::coverRecord(cover, QStringLiteral("/home/me/bg.png"))),
              "coverId,storageType,metadataJson,createdAt,updatedAt,hasBackground,backgroundSourcePath");
    EXPECT_EQ(keys(portable_work_payload::attachmentRecord({}, {}, {})), "sourcePath,logicalPath,assetPath");
    // A confidence of 1 must be written as the real "1.0", since "1" would be read back as an
    // integer.
    EXPECT_EQ(encodePortableBackupJson(portable_work_payload::blockRecord(block)["confidence"]), "1.0");

    portable_work_payload::Rows rows;
    // Without a cover the payload has no "cover" key at all. Once one is set, it comes last, after
    // the graph edges.
    rows.work = work;
    EXPECT_EQ(keys(portable_work_payload::build(rows)),
              "includedEntityTypes,excludedEntityTypes,work,chapters,attachments,chapterCards,blocks,graphs,graphNodes,"
              "graphEdges");
    rows.cover = portable_work_payload::coverRecord(cover, std::nullopt);
    const Json payload = portable_work_payload::build(rows);
    EXPECT_EQ(keys(payload).section(QLatin1Char(','), -1), QStringLiteral("cover"));
    EXPECT_EQ(encodePortableBackupJson(payload["includedEntityTypes"]),
              R"(["storyWorks","storyWorkCovers","storyChapters","storyChapterCards","storyBlocks","storyGraphs","storyGraphNodes","storyGraphEdges"])");
    EXPECT_EQ(encodePortableBackupJson(payload["excludedEntityTypes"]),
              R"(["storyContentSnapshots","storyProjections","storySuggestions","aiAnalysisRuns","storyPublishedWorks","storyPublishedRevisions","storyPublishedUnits","storyPublishedAssets"])");
}

// The hash is 32 bits wide, written as eight lower-case hex digits; empty text gives the starting
// value 811c9dc5. U+7AE0 is one unit and takes one round: 811c9dc5 xor 7ae0 is 811ce725, and times
// 01000193 modulo 2^32 that is 657fdf3f. Hashing its three UTF-8 bytes would take three rounds.
TEST(PortableBackupContentHashTest, ChapterBodiesHashAsFnv1aOverUtf16Units) {
    EXPECT_EQ(storyContentHash(u""), QStringLiteral("811c9dc5"));
    EXPECT_EQ(storyContentHash(u"abc"), QStringLiteral("1a47e90b"));
    EXPECT_EQ(storyContentHash(u"章"), QStringLiteral("657fdf3f"));
}

} // namespace
