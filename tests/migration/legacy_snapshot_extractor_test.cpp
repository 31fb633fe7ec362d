#include "migration_test_support.h"
#include "legacy_fixtures.h"

#include "features/migration/data/legacy_snapshot_extractor.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "features/migration/domain/legacy_store_layout.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using inkvale::test::LegacySnapshotBuilder;

namespace {

LegacySnapshotExtraction extractSnapshot(const LegacySnapshotBuilder &snapshot,
                                         LegacyBackupSourcePlatform platform = LegacyBackupSourcePlatform::android) {
    return LegacySnapshotExtractor().extract(platform, snapshot.text());
}

const Json &storeRecords(const LegacySnapshotExtraction &extraction, const char *store) {
    return extraction.payload().at("stores").at(store);
}

std::vector<std::string> recordIds(const LegacySnapshotExtraction &extraction, const char *store) {
    std::vector<std::string> ids;
    for (const Json &record : storeRecords(extraction, store)) ids.push_back(record.at("legacyId").get<std::string>());
    return ids;
}

// "code store legacyId" of each warning, in order.
std::vector<std::string> warningLines(const LegacySnapshotExtraction &extraction) {
    std::vector<std::string> lines;
    for (const Json &warning : extraction.inventory().at("warnings")) {
        lines.push_back(warning.at("code").get<std::string>() + ' ' + warning.at("store").get<std::string>() + ' ' +
                        warning.at("legacyId").get<std::string>());
    }
    return lines;
}

Json statisticsOf(const LegacySnapshotExtraction &extraction, const char *store) {
    return extraction.inventory().at("stores").at(store);
}

Json stats(int indexed, int exported, int orphan, int missing, int malformed, int excluded) {
    Json object = Json::object();
    object["indexedIdCount"] = indexed;
    object["exportedRecordCount"] = exported;
    object["orphanRecordCount"] = orphan;
    object["missingRecordCount"] = missing;
    object["malformedRecordCount"] = malformed;
    object["excludedRecordCount"] = excluded;
    return object;
}

// Every object inside the value has its members in ascending UTF-16 order of key.
bool keysSortedEverywhere(const Json &value) {
    if (value.is_object()) {
        QString previous;
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            if (!first && !(previous < key)) return false;
            previous = key;
            first = false;
            if (!keysSortedEverywhere(it.value())) return false;
        }
    } else if (value.is_array()) {
        for (const Json &element : value) {
            if (!keysSortedEverywhere(element)) return false;
        }
    }
    return true;
}

// The data of every payload record: the record objects themselves keep their fixed member order.
bool everyRecordSorted(const LegacySnapshotExtraction &extraction) {
    for (const auto &store : extraction.payload().at("stores").items()) {
        for (const Json &record : store.value()) {
            if (!keysSortedEverywhere(record.at("data"))) return false;
        }
    }
    return true;
}

std::optional<QString> extractionFailure(const std::function<void()> &run) {
    try {
        run();
    } catch (const AppException &error) {
        return error.toString();
    }
    return std::nullopt;
}

} // namespace

TEST(LegacySnapshotExtractorTest, AnEmptySnapshotGivesTwelveEmptyStoresInUtf16OrderAndZeroCounts) {
    const LegacySnapshotExtraction extraction = extractSnapshot(LegacySnapshotBuilder());
    std::vector<std::string> stores;
    for (auto it = extraction.payload().at("stores").begin(); it != extraction.payload().at("stores").end(); ++it) {
        stores.push_back(it.key());
        EXPECT_TRUE(it.value().empty()) << it.key();
        EXPECT_EQ(statisticsOf(extraction, it.key().c_str()), stats(0, 0, 0, 0, 0, 0)) << it.key();
    }
    EXPECT_EQ(stores, (std::vector<std::string>{"APP_Settings", "APP_Users", "AppQJ34_Settings", "QJ_ActorLines", "QJ_Actors",
                                                "QJ_Books", "QJ_PSS", "QJ_Recycles", "QJ_Tags", "QJ_Templates", "QJ_Themes",
                                                "QJ_Topics"}));
    EXPECT_EQ(extraction.exportedEntryCount(), 0);
    EXPECT_EQ(extraction.warningCount(), 0);
    EXPECT_EQ(extraction.inventory().at("sourceEntryCount"), 0);
    EXPECT_EQ(extraction.payload().at("directValues"), Json::object());
    EXPECT_EQ(extraction.source().appVersion(), QStringLiteral("unknown"));
    EXPECT_EQ(extraction.source().platform(), LegacyBackupSourcePlatform::android);
    const QString zeros = QStringLiteral(R"({"indexedIdCount":0,"exportedRecordCount":0,"orphanRecordCount":0,)"
                                         R"("missingRecordCount":0,"malformedRecordCount":0,"excludedRecordCount":0})");
    EXPECT_TRUE(QString::fromUtf8(extraction.encodeInventory())
                    .startsWith(QStringLiteral(R"({"schemaVersion":1,"sourceEntryCount":0,"exportedEntryCount":0,)"
                                               R"("directValueCount":0,"stores":{"APP_Settings":)") + zeros + QLatin1Char(',')));
    EXPECT_TRUE(QString::fromUtf8(extraction.encodeInventory()).endsWith(QStringLiteral(R"("QJ_Topics":)") + zeros + QStringLiteral(R"(},"warnings":[]})")));
    EXPECT_TRUE(QString::fromUtf8(extraction.encodePayload())
                    .startsWith(QStringLiteral(R"({"schemaVersion":1,"source":{"product":"dav_odure","platform":"android",)"
                                               R"("packageName":"com.quorle.penmoor","appVersion":"unknown",)"
                                               R"("origin":"file:///android_asset/www/index.html"},"stores":{"APP_Settings":[],)")));
}

TEST(LegacySnapshotExtractorTest, DamageInTheStoresBecomesWarningsAndCountsThatAccountForEveryRecord) {
    const Json tag = Json::parse(R"({"name":"sea"})");
    const struct {
        const char *name;
        std::function<void(LegacySnapshotBuilder &)> mutate;
        const char *store;
        std::vector<std::string> ids;
        Json statistics;
        std::vector<std::string> warnings;
    } cases[] = {
        {"index with blanks, an empty piece and a repeat",
         [&](LegacySnapshotBuilder &s) { s.rawIndex("QJ_Tags", " a , ,b,a").orphan("QJ_Tags", "a", tag).orphan("QJ_Tags", "b", tag); },
         "QJ_Tags", {"a", "b"}, stats(2, 2, 0, 0, 0, 0), {"duplicate_index_id QJ_Tags a"}},
        {"an unlisted record after the listed ones, and the bare prefix no orphan",
         [&](LegacySnapshotBuilder &s) {
             s.record("QJ_Tags", "m", tag).orphan("QJ_Tags", "z", tag).orphan("QJ_Tags", "c", tag).entry("QJ_Tags-", "{}");
         },
         "QJ_Tags", {"m", "c", "z"}, stats(1, 3, 2, 0, 0, 0),
         {"orphan_record_recovered QJ_Tags c", "orphan_record_recovered QJ_Tags z"}},
        {"a listed id without a record",
         [&](LegacySnapshotBuilder &s) { s.record("QJ_Themes", "t1", tag).listed("QJ_Themes", {"gone"}); },
         "QJ_Themes", {"t1"}, stats(2, 1, 0, 1, 0, 0), {"missing_indexed_record QJ_Themes gone"}},
        {"records that are a list, no JSON, or nested 100,000 deep",
         [&](LegacySnapshotBuilder &s) {
             s.listed("QJ_Templates", {"list", "text", "deep", "ok"})
                 .entry("QJ_Templates-list", "[1,2]")
                 .entry("QJ_Templates-text", "not json")
                 .entry("QJ_Templates-deep", QString(100'000, QLatin1Char('[')) + QString(100'000, QLatin1Char(']')))
                 .orphan("QJ_Templates", "ok", tag);
         },
         "QJ_Templates", {"ok"}, stats(4, 1, 0, 0, 3, 0),
         {"malformed_record QJ_Templates list", "malformed_record QJ_Templates text", "malformed_record QJ_Templates deep"}},
        {"a malformed orphan is counted once, without the recovered warning",
         [&](LegacySnapshotBuilder &s) { s.entry("QJ_PSS-x", "{"); },
         "QJ_PSS", {}, stats(0, 0, 1, 0, 1, 0), {"malformed_record QJ_PSS x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LegacySnapshotBuilder snapshot;
        c.mutate(snapshot);
        const LegacySnapshotExtraction extraction = extractSnapshot(snapshot);
        EXPECT_EQ(recordIds(extraction, c.store), c.ids);
        EXPECT_EQ(statisticsOf(extraction, c.store), c.statistics);
        EXPECT_EQ(warningLines(extraction), c.warnings);
        EXPECT_EQ(extraction.warningCount(), qint64(c.warnings.size()));
        EXPECT_EQ(extraction.exportedEntryCount(), qint64(c.ids.size()));
        EXPECT_EQ(extraction.inventory().at("sourceEntryCount"), snapshot.entryCount());
    }
}

TEST(LegacySnapshotExtractorTest, SystemExampleWorksLeaveWithTheirRecordsButOtherStoresKeepTheirs) {
    Json example = LegacySnapshotBuilder::work(QStringLiteral("Sample"));
    example["from"] = "system";
    example["bid"] = 7;
    LegacySnapshotBuilder snapshot;
    snapshot.record("QJ_Books", "sys", example)
        .record("QJ_Books", "mine", LegacySnapshotBuilder::work(QStringLiteral("Mine")))
        .record("QJ_Books", "sys-null", Json::parse(R"({"title":"Sample two","from":"system","bid":null})"))
        .record("QJ_Topics", "t-sys", LegacySnapshotBuilder::belongingTo("sys", Json::object()))
        .record("QJ_Topics", "t-bid", Json::parse(R"({"bid":7})"))
        .record("QJ_Topics", "t-mine", LegacySnapshotBuilder::belongingTo("mine", Json::object()))
        .record("QJ_Topics", "t-none", Json::object())
        .record("QJ_Actors", "a-sys", LegacySnapshotBuilder::belongingTo("sys", Json::object()))
        .record("QJ_ActorLines", "l-bid", Json::parse(R"({"bid":"7"})"))
        .record("QJ_PSS", "p-sys", LegacySnapshotBuilder::belongingTo("sys", Json::object()))
        .record("QJ_Recycles", "r-sys", LegacySnapshotBuilder::belongingTo("sys", Json::object()));
    const LegacySnapshotExtraction extraction = extractSnapshot(snapshot);
    EXPECT_EQ(recordIds(extraction, "QJ_Books"), (std::vector<std::string>{"mine"}));
    // A topic without "bid" belongs to the work "null", which is no example, not even beside an
    // example whose own "bid" is null.
    EXPECT_EQ(recordIds(extraction, "QJ_Topics"), (std::vector<std::string>{"t-mine", "t-none"}));
    EXPECT_TRUE(recordIds(extraction, "QJ_Actors").empty());
    EXPECT_TRUE(recordIds(extraction, "QJ_ActorLines").empty());
    EXPECT_EQ(recordIds(extraction, "QJ_PSS"), (std::vector<std::string>{"p-sys"}));
    EXPECT_EQ(recordIds(extraction, "QJ_Recycles"), (std::vector<std::string>{"r-sys"}));
    EXPECT_EQ(statisticsOf(extraction, "QJ_Topics"), stats(4, 2, 0, 0, 0, 2));
    EXPECT_EQ(warningLines(extraction),
              (std::vector<std::string>{"system_example_excluded QJ_Books sys", "system_example_excluded QJ_Books sys-null",
                                        "system_example_excluded QJ_Actors a-sys",
                                        "system_example_excluded QJ_ActorLines l-bid", "system_example_excluded QJ_Topics t-sys",
                                        "system_example_excluded QJ_Topics t-bid"}));
    EXPECT_EQ(extraction.exportedEntryCount(), 5);
}

TEST(LegacySnapshotExtractorTest, CredentialsLeaveNoStoreAndSettingsKeepOnlyTheirAllowLists) {
    LegacySnapshotBuilder snapshot;
    snapshot
        .record("APP_Users", "u1", Json::parse(R"({"nickname":"Lin","Access_Token":"t0k","profile":{"pass-word":"x","city":"Hangzhou"},
            "devices":[{"list":[{"JWT":"j","name":"phone"}]},[{"Session.Key":"s"}],"plain"]})"))
        .record("QJ_Books", "w1", Json::parse(R"({"title":"Locked","ispassword":true,"password":"1234","meta":{"Secret":"s","ok":1}})"))
        .record("AppQJ34_Settings", "s1", Json::parse(R"({"theme":{"Token":"t","nested":{"z":1,"a":2}},"fontsize":16,"cloudKey":"k",
            "softversion":"3.1"})"))
        .record("APP_Settings", "a1", Json::parse(R"({"messageSound":true,"usePassword":false,"lockCode":"9999"})"));
    const LegacySnapshotExtraction extraction = extractSnapshot(snapshot);
    EXPECT_EQ(storeRecords(extraction, "APP_Users")[0].at("data"),
              Json::parse(R"({"devices":[{"list":[{"name":"phone"}]},[{}],"plain"],"nickname":"Lin","profile":{"city":"Hangzhou"}})"));
    EXPECT_EQ(storeRecords(extraction, "QJ_Books")[0].at("data"), Json::parse(R"({"ispassword":true,"meta":{"ok":1},"title":"Locked"})"));
    EXPECT_EQ(storeRecords(extraction, "AppQJ34_Settings")[0].at("data"),
              Json::parse(R"({"fontsize":16,"theme":{"nested":{"a":2,"z":1}}})"));
    EXPECT_EQ(storeRecords(extraction, "APP_Settings")[0].at("data"), Json::parse(R"({"messageSound":true,"usePassword":false})"));
    EXPECT_EQ(extraction.source().appVersion(), QStringLiteral("3.1"));
    const QString payload = QString::fromUtf8(extraction.encodePayload());
    for (const char *secret : {"t0k", "1234", "9999", "Access_Token", "JWT"}) EXPECT_FALSE(payload.contains(QLatin1String(secret))) << secret;
    EXPECT_TRUE(everyRecordSorted(extraction));
    EXPECT_FALSE(LegacyStoreLayout::isCredentialKey("ispassword"));
}

TEST(LegacySnapshotExtractorTest, PayloadOrderIsUtf16AndEncodingIsTheSameBytesEveryTime) {
    // U+FF21 sorts after U+1F600 in UTF-16 (a surrogate pair starts with U+D83D) but before it in
    // UTF-8 bytes.
    const QString fullWidthA = QStringLiteral("\uFF21");
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    Json data = Json::object();
    data[json::toStd(fullWidthA)] = 1;
    data[json::toStd(emoji)] = 2;
    data["b"] = Json::parse(R"({"y":1,"x":[{"d":1,"c":2}]})");
    LegacySnapshotBuilder snapshot;
    snapshot.orphan("QJ_Tags", fullWidthA, data).orphan("QJ_Tags", emoji, data).entry("IV_Selected", "w1").entry("IV_Lan", "zh");
    const LegacySnapshotExtraction extraction = extractSnapshot(snapshot);
    EXPECT_EQ(recordIds(extraction, "QJ_Tags"), (std::vector<std::string>{json::toStd(emoji), json::toStd(fullWidthA)}));
    const Json &sorted = storeRecords(extraction, "QJ_Tags")[0].at("data");
    std::vector<std::string> keys;
    for (auto it = sorted.begin(); it != sorted.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"b", json::toStd(emoji), json::toStd(fullWidthA)}));
    EXPECT_TRUE(everyRecordSorted(extraction));
    EXPECT_EQ(json::dump(extraction.payload().at("directValues")), QStringLiteral(R"({"IV_Lan":"zh","IV_Selected":"w1"})"));
    EXPECT_EQ(extraction.exportedEntryCount(), 4);
    EXPECT_EQ(extraction.inventory().at("directValueCount"), 2);
    EXPECT_EQ(extraction.payload().at("source"), extraction.source().toJson());
    const QByteArray once = extraction.encodePayload();
    EXPECT_EQ(extraction.encodePayload(), once);
    EXPECT_NE(extraction.encodePayload().constData(), once.constData());
    EXPECT_EQ(extraction.encodeInventory(), extraction.encodeInventory());
    EXPECT_EQ(extractSnapshot(snapshot).encodePayload(), once);
}

TEST(LegacySnapshotExtractorTest, TheVersionComesFromTheLowestSettingsKeyWithOne) {
    LegacySnapshotBuilder snapshot;
    snapshot.orphan("AppQJ34_Settings", "c", Json::parse(R"({"softversion":"3.0"})"))
        .orphan("AppQJ34_Settings", "b", Json::parse(R"({"softversion":" 2.9.1 "})"))
        .orphan("AppQJ34_Settings", "a", Json::parse(R"({"softversion":"  "})"))
        .entry("AppQJ34_Settings-0", "not json");
    EXPECT_EQ(extractSnapshot(snapshot).source().appVersion(), QStringLiteral("2.9.1"));
}

TEST(LegacySnapshotExtractorTest, ASnapshotOfTheWrongShapeFailsWithItsMessageAndNothingElse) {
    const auto with = [](const std::function<void(LegacySnapshotBuilder &)> &mutate) {
        LegacySnapshotBuilder snapshot;
        mutate(snapshot);
        return snapshot.text();
    };
    const QString extraction = QStringLiteral("LegacySnapshotExtractionException: ");
    const QString contract = QStringLiteral("LegacyBackupContractException: ");
    const struct {
        const char *name;
        QString text;
        LegacyBackupSourcePlatform platform;
        QString failure;
    } cases[] = {
        {"not JSON", QStringLiteral("{\"schemaVersion\":1,"), LegacyBackupSourcePlatform::android,
         extraction + "Legacy snapshot is not a valid JSON object."},
        {"a list", QStringLiteral("[]"), LegacyBackupSourcePlatform::android, extraction + "Legacy snapshot is not a valid JSON object."},
        {"nested past the limit", QString(100'000, QLatin1Char('[')), LegacyBackupSourcePlatform::android,
         extraction + "Legacy snapshot is not a valid JSON object."},
        {"version as text", with([](auto &s) { s.schemaVersion("1"); }), LegacyBackupSourcePlatform::android,
         extraction + "Legacy snapshot field is missing or invalid: schemaVersion"},
        {"version 1.0", with([](auto &s) { s.schemaVersion(1.0); }), LegacyBackupSourcePlatform::android,
         extraction + "Legacy snapshot field is missing or invalid: schemaVersion"},
        {"version 2", with([](auto &s) { s.schemaVersion(2); }), LegacyBackupSourcePlatform::android,
         extraction + "Unsupported legacy snapshot schema version."},
        {"blank origin", with([](auto &s) { s.sourceUrl("  "); }), LegacyBackupSourcePlatform::android,
         extraction + "Legacy snapshot field is missing or invalid: sourceUrl"},
        {"entries a list", with([](auto &s) { s.field("entries", Json::array()); }), LegacyBackupSourcePlatform::android,
         extraction + "Legacy snapshot entries must be an object."},
        {"a number value", with([](auto &s) { s.field("entries", Json::parse(R"({"IV_Lan":"zh","QJ_Books":5})")); }),
         LegacyBackupSourcePlatform::android, extraction + "Legacy snapshot entries must contain only string keys and values."},
        {"an iOS origin over http", with([](auto &s) { s.sourceUrl("http://x"); }), LegacyBackupSourcePlatform::ios,
         contract + "Unsupported legacy WebView origin: http://x"},
        {"an Android snapshot from elsewhere", with([](auto &s) { s.sourceUrl("ionic://localhost"); }),
         LegacyBackupSourcePlatform::android, contract + "Unexpected Android legacy origin: ionic://localhost"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extractionFailure([&] { LegacySnapshotExtractor().extract(c.platform, c.text); }), c.failure);
    }
    LegacySnapshotBuilder ios;
    ios.sourceUrl(" ionic://localhost");
    EXPECT_EQ(extractionFailure([&] { LegacySnapshotExtractor().extract(LegacyBackupSourcePlatform::ios, ios.text()); }),
              contract + "Unsupported legacy WebView origin:  ionic://localhost");
    ios.sourceUrl("ionic://localhost");
    EXPECT_EQ(extractSnapshot(ios, LegacyBackupSourcePlatform::ios).source().origin(), QStringLiteral("ionic://localhost"));
}
