/*
 * Converts package descriptors and their read metadata from and to JSON, for the server's answer
 * and for the cache's stored copy alike. Parsing is strict about types but not about content: a
 * wrongly typed text or number raises, while a missing one takes a default. Whether the result
 * names a usable package is decided separately by isValid(), so a parsed descriptor has to pass it
 * before its digests or path are relied on.
 */
#include "features/online_store/domain/online_store_publication_records.h"

#include "app/navigation/app_location.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

// A missing key and null both mean none, which lets the nulls toJson() writes read back as absent.
// An empty string stays a present "", and any other type raises in strictString.
std::optional<QString> publicationOptionalText(const Json &json, const char *key) {
    if (!json.contains(key) || json.at(key).is_null()) return std::nullopt;
    return json::strictString(json, key);
}

// Unlike the texts and numbers, a flag of the wrong type does not raise: 1 and "true" simply read
// as false.
bool publicationFlag(const Json &json, const char *key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

Json publicationOptionalJson(const std::optional<QString> &text) { return text ? json::string(*text) : Json(); }

// Lower case only, the same form the cache store demands of the digests in its keys; an upper-case
// digest would be refused there too.
bool isSha256Hex(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("\\A[a-f0-9]{64}\\z"));
    return pattern.match(text).hasMatch();
}

} // namespace

OnlineStorePublicationReadMeta OnlineStorePublicationReadMeta::fromJson(const Json &json) {
    OnlineStorePublicationReadMeta meta;
    meta.workId = json::strictString(json, "workId");
    // Passing the field's current value as the fallback keeps the default in one place, the
    // struct's declaration.
    meta.appId = json::strictString(json, "appId", meta.appId);
    meta.kind = json::strictString(json, "kind", meta.kind);
    meta.title = json::strictString(json, "title");
    meta.summary = json::strictString(json, "summary");
    meta.coverUrl = publicationOptionalText(json, "coverUrl");
    meta.ownerId = publicationOptionalText(json, "ownerId");
    meta.ownerName = publicationOptionalText(json, "ownerName");
    meta.ownerAvatar = publicationOptionalText(json, "ownerAvatar");
    meta.communityId = publicationOptionalText(json, "communityId");
    meta.communityName = publicationOptionalText(json, "communityName");
    meta.favoriteCount = json::strictTruncatedInt(json, "favoriteCount", 0);
    meta.isCollected = publicationFlag(json, "isCollected");
    meta.isAuthorFollowed = publicationFlag(json, "isAuthorFollowed");
    meta.revisionNo = json::strictTruncatedInt(json, "revisionNo", 0);
    return meta;
}

Json OnlineStorePublicationReadMeta::toJson() const {
    Json json = Json::object();
    json["workId"] = json::string(workId);
    json["appId"] = json::string(appId);
    json["kind"] = json::string(kind);
    json["title"] = json::string(title);
    json["summary"] = json::string(summary);
    json["coverUrl"] = publicationOptionalJson(coverUrl);
    json["ownerId"] = publicationOptionalJson(ownerId);
    json["ownerName"] = publicationOptionalJson(ownerName);
    json["ownerAvatar"] = publicationOptionalJson(ownerAvatar);
    json["communityId"] = publicationOptionalJson(communityId);
    json["communityName"] = publicationOptionalJson(communityName);
    json["favoriteCount"] = favoriteCount;
    json["isCollected"] = isCollected;
    json["isAuthorFollowed"] = isAuthorFollowed;
    json["revisionNo"] = revisionNo;
    return json;
}

OnlineStorePublicationPackageDescriptor OnlineStorePublicationPackageDescriptor::fromJson(const Json &json) {
    OnlineStorePublicationPackageDescriptor descriptor;
    descriptor.storeItemId = json::strictString(json, "storeItemId");
    descriptor.revisionId = json::strictString(json, "revisionId");
    descriptor.format = json::strictString(json, "format");
    descriptor.sha256 = json::strictString(json, "sha256");
    descriptor.contentHash = json::strictString(json, "contentHash");
    descriptor.sizeBytes = json::strictTruncatedInt(json, "sizeBytes", 0);
    descriptor.downloadPath = json::strictString(json, "downloadPath");
    // Null or an array here leaves the metadata unset without an error, but inside an object a
    // wrongly typed field raises and fails the whole descriptor. An empty object still counts as
    // metadata, filled with defaults.
    if (const auto it = json.find("readMeta"); it != json.end() && it->is_object()) {
        descriptor.readMeta = OnlineStorePublicationReadMeta::fromJson(*it);
    }
    return descriptor;
}

Json OnlineStorePublicationPackageDescriptor::toJson() const {
    Json json = Json::object();
    json["storeItemId"] = json::string(storeItemId);
    json["revisionId"] = json::string(revisionId);
    json["format"] = json::string(format);
    json["sha256"] = json::string(sha256);
    json["contentHash"] = json::string(contentHash);
    json["sizeBytes"] = sizeBytes;
    json["downloadPath"] = json::string(downloadPath);
    // Left out instead of written as null; fromJson() reads either as no metadata.
    if (readMeta) json["readMeta"] = readMeta->toJson();
    return json;
}

// Encoding keeps the id to one path segment: "a/b" gives "/social/store/a%2Fb/package".
QString OnlineStorePublicationPackageDescriptor::downloadPathFor(const QString &storeItemId) {
    return QStringLiteral("/social/store/") + AppLocation::encodeUriComponent(storeItemId) + QStringLiteral("/package");
}

// The path is rebuilt from the id and compared whole, so a descriptor cannot point the download at
// another item or address, and even a differently encoded form of the same id fails. `readMeta`
// plays no part: a valid descriptor may still lack it, which callers have to test on their own.
bool OnlineStorePublicationPackageDescriptor::isValid() const {
    return !storeItemId.isEmpty() && !revisionId.isEmpty() && format == QStringLiteral("json.gz") &&
           isSha256Hex(sha256) && isSha256Hex(contentHash) && sizeBytes > 0 &&
           downloadPath == downloadPathFor(storeItemId);
}

} // namespace inkvale
