/*
 * Converts the server's JSON into invite records and builds the JSON for an invitation target. The
 * readers in invitejson return nothing for a missing or unusable member, and each fromJson decides
 * what that means: a default, an empty record or, for the ids of a relation, an exception.
 */
#include "features/invite/domain/invite_records.h"

#include "features/invite/domain/invite_api_exception.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

#include <cmath>

namespace inkvale {

namespace invitejson {

std::optional<QString> readText(const Json &object, const char *key) { return socialjson::readText(object, key); }

std::optional<qint64> readInteger(const Json &object, const char *key) { return socialjson::readInteger(object, key); }

qint64 readInteger(const Json &object, const char *key, qint64 fallback) {
    return readInteger(object, key).value_or(fallback);
}

// Accepts a JSON number or a number written as text, so 12.5 and " 12.5 " both give 12.5. Other
// types give nothing.
std::optional<double> readNumber(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (!it->is_string()) return std::nullopt;
    bool ok = false;
    const double value = TextRules::trim(json::toQString(it->get<std::string>())).toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Returns a copy, so the result stays usable after the source is gone. Null and arrays count as
// absent.
std::optional<Json> readObject(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object()) return std::nullopt;
    return *it;
}

} // namespace invitejson

std::optional<InviterInfo> InviterInfo::fromJson(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    const auto userId = invitejson::readText(value, "userId");
    // The user id is the one mandatory field, as displayName falls back on it when nickname and
    // short id are missing.
    if (!userId) return std::nullopt;
    return InviterInfo{*userId, invitejson::readText(value, "nickname"), invitejson::readText(value, "shortId"),
                       invitejson::readText(value, "avatarUrl")};
}

QString InviterInfo::displayName() const {
    if (nickname) return *nickname;
    if (shortId) return *shortId;
    // An id of up to 8 characters is shown whole.
    return userId.left(8);
}

// Never reports a missing code itself: it leaves the code empty, and fetchInviteMe decides that
// this is an error while setInviter accepts it.
InviteMeData InviteMeData::fromJson(const Json &object) {
    InviteMeData data;
    data.code = invitejson::readText(object, "code").value_or(QString());
    data.inviteUrl = invitejson::readText(object, "inviteUrl");
    const auto status = object.find("status");
    // Only the exact text "active" enables the code; a missing, unknown or differently cased
    // status means disabled. The type check comes first because get<std::string>() throws on other
    // types.
    data.status = status != object.end() && status->is_string() && status->get<std::string>() == "active"
                      ? InviteCodeStatus::active
                      : InviteCodeStatus::disabled;
    data.invitedCount = invitejson::readInteger(object, "invitedCount", 0);
    if (const auto inviter = invitejson::readObject(object, "inviter")) data.inviter = InviterInfo::fromJson(*inviter);
    return data;
}

std::optional<InviteRewardSummary> InviteRewardSummary::fromJson(const Json &object) {
    const auto credits = invitejson::readObject(object, "credits");
    const auto invitation = invitejson::readObject(object, "invitation");
    // One of the two parts is enough for a summary, and earned credits default to 0 when sent
    // without a usable amount.
    if (!credits && !invitation) return std::nullopt;
    InviteRewardSummary summary;
    if (credits) summary.earnedCredits = invitejson::readNumber(*credits, "earned").value_or(0);
    if (invitation) {
        summary.effectiveInvitedCount = invitejson::readInteger(*invitation, "effectiveInvitedCount", 0);
        summary.pendingInvitedCount = invitejson::readInteger(*invitation, "pendingInvitedCount", 0);
    }
    return summary;
}

InviteRewardEventRule InviteRewardEventRule::fromJson(const Json &object) {
    // Missing amounts become 0, but the cap stays optional, so "no cap sent" remains distinct from
    // a cap of 0.
    return {invitejson::readNumber(object, "inviterAmount").value_or(0),
            invitejson::readNumber(object, "inviteeAmount").value_or(0), invitejson::readNumber(object, "inviterCap")};
}

InviteRewardPolicy InviteRewardPolicy::fromJson(const Json &value) {
    InviteRewardPolicy policy;
    if (!value.is_object()) return policy;
    const auto enabled = value.find("enabled");
    // Rewards count as enabled only with a JSON true; 1 or "true" leave them disabled.
    policy.enabled = enabled != value.end() && enabled->is_boolean() && enabled->get<bool>();
    if (const auto events = invitejson::readObject(value, "events")) {
        // items() only refers to the object it walks, so the loop relies on `events`, a named copy
        // that lives until the loop ends.
        for (const auto &[key, rule] : events->items()) {
            // A malformed rule is skipped on its own and the remaining events are kept.
            if (rule.is_object()) policy.events.append({json::toQString(key), InviteRewardEventRule::fromJson(rule)});
        }
    }
    return policy;
}

// An empty result means either that there is no "register" event or that its rule has no cap.
std::optional<double> InviteRewardPolicy::registerCap() const {
    for (const auto &[key, rule] : events) {
        if (key == QStringLiteral("register")) return rule.inviterCap;
    }
    return std::nullopt;
}

bool InviteRewardPolicy::hasAnyReward() const {
    for (const auto &entry : events) {
        if (entry.second.hasReward()) return true;
    }
    return false;
}

// Throws when the relation id or the invitee's user id is missing; the other fields are optional
// or have a default.
InviteRelationItem InviteRelationItem::fromJson(const Json &object) {
    InviteRelationItem item;
    const auto id = invitejson::readText(object, "id");
    if (!id) {
        throw InviteApiException(ServerErrorCodes::malformedResponse,
                                 QStringLiteral("Missing relation id in invite relation item."));
    }
    const auto invitee = invitejson::readText(object, "inviteeUserId");
    if (!invitee) {
        throw InviteApiException(ServerErrorCodes::malformedResponse,
                                 QStringLiteral("Missing invitee user id in invite relation item."));
    }
    item.id = *id;
    item.inviteeUserId = *invitee;
    QDateTime created;
    if (const auto text = invitejson::readText(object, "createdAt")) {
        // Text without a UTC offset is read as local time.
        created = QDateTime::fromString(*text, Qt::ISODateWithMs);
    }
    // A missing or unreadable time becomes the epoch, so createdAt is always a valid UTC time. A
    // time of 10:00+02:00 is stored as 08:00 UTC.
    item.createdAt = created.isValid() ? created.toUTC() : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    item.status = invitejson::readText(object, "status").value_or(QStringLiteral("pending"));
    item.inviteeName = invitejson::readText(object, "inviteeName");
    item.inviteeShortId = invitejson::readText(object, "inviteeShortId");
    item.inviteeAvatarUrl = invitejson::readText(object, "inviteeAvatarUrl");
    item.inviteeAccountStatus = invitejson::readText(object, "inviteeAccountStatus").value_or(QStringLiteral("unknown"));
    item.targetType = invitejson::readText(object, "targetType");
    item.targetTitle = invitejson::readText(object, "targetTitle");
    return item;
}

QString InviteRelationItem::inviteeDisplayName() const {
    if (inviteeName) return *inviteeName;
    if (inviteeShortId) return *inviteeShortId;
    return inviteeUserId.left(8);
}

InviteResolveData InviteResolveData::fromJson(const Json &object) {
    InviteResolveData data;
    const auto valid = object.find("valid");
    // Anything but a JSON true means invalid. The kind still defaults to "personal" then, so
    // callers must check `valid` before relying on it.
    data.valid = valid != object.end() && valid->is_boolean() && valid->get<bool>();
    data.kind = invitejson::readText(object, "kind").value_or(QStringLiteral("personal"));
    data.communityId = invitejson::readText(object, "communityId");
    data.communityName = invitejson::readText(object, "communityName");
    return data;
}

InviteTargetContext InviteTargetContext::community(std::optional<QString> targetCode,
                                                   std::optional<QString> communityName) {
    InviteTargetContext context;
    context.targetCode = std::move(targetCode);
    context.communityName = std::move(communityName);
    return context;
}

// The target type is always written, while blank texts are left out entirely. A name of " Ink " is
// sent as "Ink".
Json InviteTargetContext::toJson() const {
    Json body = {{"targetType", "community"}};
    if (targetCode && !TextRules::isBlank(*targetCode)) body["targetCode"] = json::string(TextRules::trim(*targetCode));
    if (communityName && !TextRules::isBlank(*communityName)) {
        body["targetTitle"] = json::string(TextRules::trim(*communityName));
    }
    return body;
}

} // namespace inkvale
