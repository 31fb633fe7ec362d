/*
 * Covers the descriptor of a publication package and the reader metadata it may carry: reading
 * from JSON, writing back, and the test for a usable descriptor. Reading and validating are
 * separate steps. fromJson accepts missing keys and throws only on a value of the wrong type,
 * while isValid judges the finished record. The cases start from one valid descriptor and change
 * it.
 */
#include "features/online_store/domain/online_store_publication_records.h"

#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace {

// Both digests are 64 lowercase hex characters, the shape isValid asks for. This one is all
// letters, so putting it in capitals really changes it.
const char *const digestA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const char *const digestB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A valid descriptor whose values are awkward on purpose. The id has a non-ASCII character, a
// space and a slash, and in the path they become %E4%B9%A6, %20 and %2F, so the slash does not
// split the path. The size 120.9 reads as 120.
Json descriptorJson() {
    return Json{{"storeItemId", "书 1/2"},  {"revisionId", " r1 "}, {"format", "json.gz"},
                {"sha256", digestA},         {"contentHash", digestB}, {"sizeBytes", 120.9},
                {"downloadPath", "/social/store/%E4%B9%A6%201%2F2/package"}};
}

// Gives the code of the AppException a read throws, or the word read if it throws none, so a
// missing failure shows up as a plain text mismatch. Other exception types pass through and fail
// the test.
QString typeErrorOf(const std::function<void()> &read) {
    try {
        read();
    } catch (const AppException &error) {
        return error.code();
    }
    return QStringLiteral("read");
}

} // namespace

TEST(OnlineStorePublicationRecordsTest, DescriptorAndReadMetaReadAndWriteTheirKeys) {
    Json json = descriptorJson();
    // appId, kind and summary are left out to show their defaults. favoriteCount 7.8 is cut to 7,
    // and isAuthorFollowed reads false because the number 1 is not a boolean true. Texts keep
    // their outer spaces.
    json["readMeta"] = Json{{"workId", "w1"},       {"title", " 潮汐 "},   {"coverUrl", "https://c/x.png"},
                            {"ownerName", "林"},    {"favoriteCount", 7.8}, {"isCollected", true},
                            {"isAuthorFollowed", 1}, {"revisionNo", 2},     {"communityId", nullptr}};
    const OnlineStorePublicationPackageDescriptor descriptor = OnlineStorePublicationPackageDescriptor::fromJson(json);
    EXPECT_EQ(descriptor.storeItemId, QStringLiteral("书 1/2"));
    EXPECT_EQ(descriptor.revisionId, QStringLiteral(" r1 "));
    EXPECT_EQ(descriptor.sizeBytes, 120);
    EXPECT_TRUE(descriptor.isValid());
    ASSERT_TRUE(descriptor.readMeta);
    const OnlineStorePublicationReadMeta &meta = *descriptor.readMeta;
    EXPECT_EQ(meta.title, QStringLiteral(" 潮汐 "));
    EXPECT_EQ(meta.appId, QStringLiteral("plumet"));
    EXPECT_EQ(meta.kind, QStringLiteral("novel"));
    EXPECT_EQ(meta.favoriteCount, 7);
    EXPECT_TRUE(meta.isCollected);
    EXPECT_FALSE(meta.isAuthorFollowed);
    EXPECT_FALSE(meta.communityId);

    // Absent optional texts are written as null, so all fifteen keys appear, in a fixed order.
    EXPECT_EQ(json::dump(meta.toJson()),
              QStringLiteral(R"({"workId":"w1","appId":"plumet","kind":"novel","title":" 潮汐 ","summary":"",)"
                             R"("coverUrl":"https://c/x.png","ownerId":null,"ownerName":"林","ownerAvatar":null,)"
                             R"("communityId":null,"communityName":null,"favoriteCount":7,"isCollected":true,)"
                             R"("isAuthorFollowed":false,"revisionNo":2})"));
    EXPECT_EQ(OnlineStorePublicationPackageDescriptor::fromJson(descriptor.toJson()), descriptor);
    Json withoutMeta = descriptorJson();
    // Metadata that is no object is dropped without an error, and writing then leaves the key out
    // instead of storing null.
    withoutMeta["readMeta"] = "not an object";
    EXPECT_FALSE(OnlineStorePublicationPackageDescriptor::fromJson(withoutMeta).readMeta);
    EXPECT_FALSE(OnlineStorePublicationPackageDescriptor::fromJson(withoutMeta).toJson().contains("readMeta"));

    const QString typeError = QStringLiteral("json_type_error");
    // Each object holds just the one bad key, so the error comes from its type and not from the
    // keys that are absent. The text 12 is not converted to a size, and a bad value inside
    // readMeta fails the whole descriptor.
    EXPECT_EQ(typeErrorOf([] { OnlineStorePublicationPackageDescriptor::fromJson(Json{{"storeItemId", 5}}); }), typeError);
    EXPECT_EQ(typeErrorOf([] { OnlineStorePublicationPackageDescriptor::fromJson(Json{{"sizeBytes", "12"}}); }), typeError);
    EXPECT_EQ(typeErrorOf([] {
                  OnlineStorePublicationPackageDescriptor::fromJson(Json{{"readMeta", Json{{"ownerId", 3}}}});
              }),
              typeError);
    EXPECT_EQ(typeErrorOf([] { OnlineStorePublicationReadMeta::fromJson(Json{{"revisionNo", true}}); }), typeError);
}

TEST(OnlineStorePublicationRecordsTest, ADescriptorIsValidOnlyWhenItNamesAWholePackage) {
    // Each row changes one thing in a valid descriptor, so a failing row names its cause. The line
    // feed row matters because a pattern ending in $ can match before a final newline. The query
    // row begins with the right path, so comparing only the start would accept it.
    const struct {
        const char *name;
        std::function<void(Json &)> change;
        bool valid;
    } rows[] = {
        {"as served", [](Json &) {}, true},
        {"no store item", [](Json &j) { j["storeItemId"] = ""; }, false},
        {"no revision", [](Json &j) { j.erase("revisionId"); }, false},
        {"other format", [](Json &j) { j["format"] = "json"; }, false},
        {"digest in capitals", [](Json &j) { j["sha256"] = QString::fromLatin1(digestA).toUpper().toStdString(); }, false},
        {"short content hash", [](Json &j) { j["contentHash"] = "abc"; }, false},
        {"digest with a line feed", [](Json &j) { j["sha256"] = std::string(digestA) + "\n"; }, false},
        {"no size", [](Json &j) { j["sizeBytes"] = 0; }, false},
        {"path not encoded", [](Json &j) { j["downloadPath"] = "/social/store/书 1/2/package"; }, false},
        {"path of another item", [](Json &j) { j["downloadPath"] = "/social/store/x/package"; }, false},
        {"path with a query", [](Json &j) { j["downloadPath"] = "/social/store/%E4%B9%A6%201%2F2/package?x=1"; }, false},
    };
    for (const auto &row : rows) {
        Json json = descriptorJson();
        row.change(json);
        EXPECT_EQ(OnlineStorePublicationPackageDescriptor::fromJson(json).isValid(), row.valid) << row.name;
    }
    // The marks up to the closing bracket stay as they are, while ?, # and % become %3F, %23 and
    // %25. Left bare, they would start a query or a fragment, or be taken for an escape.
    EXPECT_EQ(OnlineStorePublicationPackageDescriptor::downloadPathFor(QStringLiteral("a-_.!~*'()b?#%")),
              QStringLiteral("/social/store/a-_.!~*'()b%3F%23%25/package"));
}
