#include "migration_test_support.h"
#include "legacy_fixtures.h"

#include "features/migration/data/legacy_ikvx_cloud_file_decoder.h"
#include "features/migration/domain/legacy_migration_exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using inkvale::test::LegacyCloudDocumentBuilder;

namespace {

LegacySnapshotExtraction decodeDocument(const LegacyCloudDocumentBuilder &document) {
    return LegacyIkvxCloudFileDecoder().decode(document.text());
}

const Json &records(const LegacySnapshotExtraction &extraction, const char *store) {
    return extraction.payload().at("stores").at(store);
}

std::optional<QString> decodeFailure(const QString &text) {
    try {
        LegacyIkvxCloudFileDecoder().decode(text);
    } catch (const LegacyIkvxCloudFileException &error) {
        return error.toString();
    }
    return std::nullopt;
}

} // namespace

TEST(LegacyIkvxCloudFileDecoderTest, AWorkAloneGivesOneBookAndElevenEmptyStoresInTheDecodersOrder) {
    const LegacySnapshotExtraction extraction = decodeDocument(LegacyCloudDocumentBuilder());
    EXPECT_EQ(extraction.exportedEntryCount(), 1);
    EXPECT_EQ(extraction.warningCount(), 0);
    std::vector<std::string> stores;
    for (auto it = extraction.payload().at("stores").begin(); it != extraction.payload().at("stores").end(); ++it) {
        stores.push_back(it.key());
        EXPECT_EQ(it.value().size(), it.key() == "QJ_Books" ? 1u : 0u) << it.key();
    }
    EXPECT_EQ(stores, (std::vector<std::string>{"AppQJ34_Settings", "QJ_Templates", "QJ_Themes", "QJ_Tags", "QJ_Books", "QJ_Actors",
                                                "QJ_ActorLines", "QJ_Topics", "QJ_PSS", "QJ_Recycles", "APP_Settings", "APP_Users"}));
    EXPECT_EQ(records(extraction, "QJ_Books")[0],
              Json::parse(R"({"legacyId":"b1","storageKey":"QJ_Books-b1",
                  "data":{"id":"b1","title":"The Lighthouse Keeper","softversion":"3.2.1","bid":"b1"}})"));
    EXPECT_EQ(extraction.source().toJson(),
              Json::parse(R"({"product":"dav_odure","platform":"cloud_file","packageName":"com.quorle.penmoor",
                  "appVersion":"3.2.1","origin":"file:///legacy-cloud-import.ikvx"})"));
    EXPECT_TRUE(json::dump(extraction.inventory())
                    .startsWith(QStringLiteral(R"({"schemaVersion":1,"sourceEntryCount":1,"exportedEntryCount":1,"directValueCount":0,"stores":{"AppQJ34_Settings":)")));
    EXPECT_EQ(extraction.inventory().at("stores").at("QJ_Books"), Json::parse(R"({"exportedRecordCount":1})"));
    EXPECT_EQ(extraction.payload().at("directValues"), Json::object());
}

TEST(LegacyIkvxCloudFileDecoderTest, RecordsGetTheirWorkCheckedReferencesAndNoTokenFields) {
    LegacyCloudDocumentBuilder document;
    document.book(Json::parse(R"({"bid":"w-9","title":"Tide","softversion":3,"sessionUid":"s"})"))
        .topic(Json::parse(R"({"id":42,"title":"Opening","parentid":"","rid":" r1 ","ACCESS_TOKEN":"x",
            "notes":[{"Refresh_Token":"y","keep":1},[{"authorization":"z"}]],"accessToken":"camel stays"})"))
        .topic(Json::parse(R"({"id":"t2","bid":7,"from":"a_1","to":0})"))
        .actor(Json::parse(R"({"id":42,"name":"Mira"})"))
        .actorLine(Json::parse(R"({"id":"l1","from":42,"to":"t2","rparentid":"  "})"));
    const LegacySnapshotExtraction extraction = decodeDocument(document);
    EXPECT_EQ(extraction.source().appVersion(), QStringLiteral("3"));
    EXPECT_EQ(records(extraction, "QJ_Books")[0].at("data"), Json::parse(R"({"bid":"w-9","title":"Tide","softversion":3,"id":"w-9"})"));
    EXPECT_EQ(records(extraction, "QJ_Topics"),
              Json::parse(R"([{"legacyId":"42","storageKey":"QJ_Topics-42","data":{"id":"42","title":"Opening","rid":"r1",
                  "notes":[{"keep":1},[{}]],"accessToken":"camel stays","bid":"w-9"}},
                  {"legacyId":"t2","storageKey":"QJ_Topics-t2","data":{"id":"t2","bid":"7","from":"a_1","to":"0"}}])"));
    EXPECT_EQ(records(extraction, "QJ_Actors")[0].at("legacyId"), "42");
    EXPECT_EQ(records(extraction, "QJ_ActorLines")[0].at("data"), Json::parse(R"({"id":"l1","from":"42","to":"t2","bid":"w-9"})"));
    EXPECT_EQ(extraction.exportedEntryCount(), 5);
    EXPECT_EQ(extraction.inventory().at("sourceEntryCount"), 5);
    EXPECT_EQ(extraction.inventory().at("stores").at("QJ_Topics"), Json::parse(R"({"exportedRecordCount":2})"));
}

TEST(LegacyIkvxCloudFileDecoderTest, AVersionThatIsNoTextOrCountFallsBack) {
    for (const Json &version : {Json(), Json("  "), Json(-1), Json(2.5), Json(true)}) {
        LegacyCloudDocumentBuilder document;
        Json book = document.json()["book"];
        if (version.is_null()) {
            book.erase("softversion");
        } else {
            book["softversion"] = version;
        }
        EXPECT_EQ(decodeDocument(document.book(book)).source().appVersion(), QStringLiteral("unknown-cloud-file")) << version.dump();
    }
}

TEST(LegacyIkvxCloudFileDecoderTest, EveryFailureHasItsCodeAndNothingPartialComesBack) {
    const auto with = [](const std::function<void(LegacyCloudDocumentBuilder &)> &mutate) {
        LegacyCloudDocumentBuilder document;
        mutate(document);
        return document.text();
    };
    const auto topicId = [&](Json id) { return with([id](auto &d) { d.topic(Json::object({{"id", id}})); }); };
    const std::string id128(128, 'a');
    const struct {
        const char *name;
        QString text;
        std::optional<const char *> code;
    } cases[] = {
        {"not JSON", QStringLiteral("{\"book\":"), "invalid_cloud_file"},
        {"a list", QStringLiteral("[]"), "invalid_cloud_file"},
        {"nested 100,000 deep", QString(100'000, QLatin1Char('[')) + QString(100'000, QLatin1Char(']')), "invalid_cloud_file"},
        {"no work", with([](auto &d) { d.without("book"); }), "invalid_book"},
        {"a work that is a list", with([](auto &d) { d.book(Json::array()); }), "invalid_book"},
        {"no topics", with([](auto &d) { d.without("topics"); }), "invalid_topics"},
        {"actors an object", with([](auto &d) { d.member("actors", Json::object()); }), "invalid_actors"},
        {"actor lines missing", with([](auto &d) { d.without("actorLines"); }), "invalid_actorLines"},
        {"a topic that is text", with([](auto &d) { d.topic("t"); }), "invalid_topics_record"},
        {"an actor line that is null", with([](auto &d) { d.actorLine(nullptr); }), "invalid_actorLines_record"},
        {"a work without any id", with([](auto &d) { d.book(Json::parse(R"({"title":"x"})")); }), "invalid_identifier:QJ_Books.id"},
        {"a work with a bad bid", with([](auto &d) { d.book(Json::parse(R"({"id":"b","bid":"a b"})")); }),
         "invalid_identifier:QJ_Books.bid"},
        {"an id of 128 characters", topicId(id128), std::nullopt},
        {"an id of 129 characters", topicId(id128 + "a"), "invalid_identifier:QJ_Topics.id"},
        {"an id of -1", topicId(-1), "invalid_identifier:QJ_Topics.id"},
        {"an id of 4.5", topicId(4.5), "invalid_identifier:QJ_Topics.id"},
        {"an id of true", topicId(true), "invalid_identifier:QJ_Topics.id"},
        {"an id that is an object", topicId(Json::object()), "invalid_identifier:QJ_Topics.id"},
        {"a blank id", topicId(" "), "invalid_identifier:QJ_Topics.id"},
        {"a topic without an id", with([](auto &d) { d.topic(Json::parse(R"({"bid":"b1"})")); }), "invalid_identifier:QJ_Topics.id"},
        {"a parent with a space", with([](auto &d) { d.topic(Json::parse(R"({"id":"t","parentid":"a b"})")); }),
         "invalid_identifier:QJ_Topics.parentid"},
        {"a reference that is null", with([](auto &d) { d.actorLine(Json::parse(R"({"id":"l","to":null})")); }),
         "invalid_identifier:QJ_ActorLines.to"},
        {"an actor's bad bid", with([](auto &d) { d.actor(Json::parse(R"({"id":"a","bid":"ü"})")); }), "invalid_identifier:QJ_Actors.bid"},
        {"two actors sharing an id",
         with([](auto &d) { d.actor(Json::parse(R"({"id":"a1"})")).actor(Json::parse(R"({"id":" a1"})")); }),
         "duplicate_record_id:QJ_Actors"},
        {"a topic 42 and a topic \"42\"", with([](auto &d) { d.topic(Json::parse(R"({"id":42})")).topic(Json::parse(R"({"id":"42"})")); }),
         "duplicate_record_id:QJ_Topics"},
        {"a topic and an actor sharing an id",
         with([](auto &d) { d.topic(Json::parse(R"({"id":"same"})")).actor(Json::parse(R"({"id":"same"})")); }), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> failure = decodeFailure(c.text);
        if (c.code) {
            EXPECT_EQ(failure, QStringLiteral("LegacyIkvxCloudFileException(%1)").arg(QString::fromUtf8(*c.code)));
        } else {
            EXPECT_EQ(failure, std::nullopt);
        }
    }
}
