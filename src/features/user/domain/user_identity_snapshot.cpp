/*
 * Converts a signed-in identity to a small JSON text and back. Saving goes through fromIdentity
 * and toJsonString, loading through fromJsonString and toIdentity. Both directions trim the texts
 * and refuse a blank id, so a snapshot made by either has a usable id and no optional member that
 * is blank.
 */
#include "features/user/domain/user_identity_snapshot.h"

#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
// Folds blank into absent: "  " becomes nothing and " a " becomes "a", so later code needs to test
// only for presence.
std::optional<QString> normalizedSnapshotText(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString trimmed = TextRules::trim(*text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// A default-constructed Json is null, which is how an absent member is written and what
// readSnapshotMember accepts back.
Json snapshotJsonText(const std::optional<QString> &text) { return text ? json::string(*text) : Json(); }

// A member that is text or null (or missing); anything else makes the snapshot unreadable.
bool readSnapshotMember(const Json &object, const char *key, std::optional<QString> &out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        out.reset();
        return true;
    }
    if (!it->is_string()) return false;
    out = QString::fromStdString(it->get<std::string>());
    return true;
}
} // namespace

std::optional<UserIdentitySnapshot> UserIdentitySnapshot::fromIdentity(const UserIdentity &identity) {
    // A guest is not remembered, even if it carries an id.
    if (identity.kind != UserIdentityKind::authenticated) return std::nullopt;
    const QString id = TextRules::trim(identity.id);
    if (id.isEmpty()) return std::nullopt;
    return UserIdentitySnapshot{id, TextRules::trim(identity.displayName), normalizedSnapshotText(identity.avatarUrl),
                                normalizedSnapshotText(identity.shortId),
                                normalizedSnapshotText(identity.inkvaleNumericId)};
}

QString UserIdentitySnapshot::toJsonString() const {
    Json object = Json::object();
    object["id"] = json::string(id);
    object["displayName"] = json::string(displayName);
    object["avatarUrl"] = snapshotJsonText(avatarUrl);
    object["shortId"] = snapshotJsonText(shortId);
    object["inkvaleNumericId"] = snapshotJsonText(inkvaleNumericId);
    return json::dump(object);
}

std::optional<UserIdentitySnapshot> UserIdentitySnapshot::fromJsonString(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString trimmed = TextRules::trim(*text);
    if (trimmed.isEmpty()) return std::nullopt;
    const std::optional<Json> decoded = json::tryParse(trimmed);
    // Valid JSON of another kind, such as an array or a number, is refused here, before members
    // are looked up.
    if (!decoded || !decoded->is_object()) return std::nullopt;
    std::optional<QString> id, displayName, avatarUrl, shortId, numericId;
    // Stops at the first member of a wrong type. A numeric id stored as the number 42 instead of
    // "42" therefore discards the whole snapshot.
    if (!readSnapshotMember(*decoded, "id", id) || !readSnapshotMember(*decoded, "displayName", displayName) ||
        !readSnapshotMember(*decoded, "avatarUrl", avatarUrl) || !readSnapshotMember(*decoded, "shortId", shortId) ||
        !readSnapshotMember(*decoded, "inkvaleNumericId", numericId)) {
        return std::nullopt;
    }
    // A missing, null or blank id all end up as nothing here, whereas a missing display name is
    // tolerated and becomes empty text.
    id = normalizedSnapshotText(id);
    if (!id) return std::nullopt;
    return UserIdentitySnapshot{*id, TextRules::trim(displayName.value_or(QString())), normalizedSnapshotText(avatarUrl),
                                normalizedSnapshotText(shortId), normalizedSnapshotText(numericId)};
}

UserIdentity UserIdentitySnapshot::toIdentity() const {
    UserIdentity identity;
    // Must be set, because a fresh identity may not be an authenticated one; the members not
    // assigned here keep their defaults.
    identity.kind = UserIdentityKind::authenticated;
    identity.id = id;
    identity.displayName = displayName;
    identity.avatarUrl = avatarUrl;
    identity.shortId = shortId;
    identity.inkvaleNumericId = inkvaleNumericId;
    return identity;
}

} // namespace inkvale
