/*
 * Reads one moderation queue entry strictly: a value of the wrong type raises an AppException
 * "type_error" naming its key, while absent and null values get defaults. The entry and its nested
 * target go through the same text helper, which relies on being given an object, so their shape is
 * checked first. Dates are the exception to the strictness, since unreadable date text is
 * tolerated.
 */
#include "features/community/domain/moderation_item.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

namespace {

// Being marked as never returning, it lets callers use the value right after a failed-type check
// without an else branch.
[[noreturn]] void moderationTypeError(const char *key) {
    throw AppException(QStringLiteral("type_error"),
                       QStringLiteral("The moderation item's \"%1\" has the wrong type.").arg(QString::fromUtf8(key)));
}

// Absent and null give nothing; a string is taken as it is; anything else fails.
std::optional<QString> moderationText(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) moderationTypeError(key);
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

ModerationItem ModerationItem::fromJson(const Json &json) {
    if (!json.is_object()) moderationTypeError("item");
    ModerationItem item;
    item.id = moderationText(json, "id").value_or(QString());
    // An empty object stands in for a missing target, so the four reads below run unchanged and
    // yield empty or unset fields.
    Json target = Json::object();
    if (const auto it = json.find("target"); it != json.end() && !it->is_null()) {
        if (!it->is_object()) moderationTypeError("target");
        target = *it;
    }
    item.kind = moderationText(target, "kind").value_or(QString());
    item.label = moderationText(target, "label").value_or(QString());
    item.targetId = moderationText(target, "id");
    item.targetCommunityId = moderationText(target, "communityId");
    // The default covers only absent and null; an empty string is a present value and stays empty.
    item.riskLevel = moderationText(json, "riskLevel").value_or(QStringLiteral("none"));
    if (const auto it = json.find("reasonCodes"); it != json.end() && !it->is_null()) {
        if (!it->is_array()) moderationTypeError("reasonCodes");
        for (const Json &code : *it) {
            // One bad element fails the whole entry: a list holding a string and then a number or
            // a null throws instead of keeping the string.
            if (!code.is_string()) moderationTypeError("reasonCodes");
            item.reasonCodes << QString::fromStdString(code.get<std::string>());
        }
    }
    item.source = moderationText(json, "source").value_or(QString());
    item.queueStatus = moderationText(json, "queueStatus");
    const std::optional<QString> created = moderationText(json, "createdAt");
    const std::optional<QDateTime> parsed = created ? socialjson::parseDateTime(*created) : std::nullopt;
    // A "createdAt" that is a number has already thrown above; only missing or unparsable text
    // reaches the epoch.
    item.createdAt = parsed ? *parsed : QDateTime::fromMSecsSinceEpoch(0);
    return item;
}

} // namespace inkvale
