/*
 * Reads the server's list of account bindings and the methods it accepts for binding. The snapshot
 * reader walks both arrays, hands each binding to the summary reader and drops those that yield
 * nothing, so one malformed entry does not lose the rest. An answer of another shape gives an
 * empty snapshot instead of an error.
 */
#include "features/user/domain/user_auth_bindings.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
// Matches exactly, case included. An empty optional equals none of the texts, so missing and
// unfamiliar values both end as unknown.
BindingVerification bindingVerificationFromWire(const std::optional<QString> &wire) {
    if (wire == QLatin1String("verified")) return BindingVerification::verified;
    if (wire == QLatin1String("pending")) return BindingVerification::pending;
    if (wire == QLatin1String("unverified")) return BindingVerification::unverified;
    return BindingVerification::unknown;
}

// Normalises to UTC, so 08:00 at offset +08:00 becomes 00:00. Text that does not parse counts as
// no time.
std::optional<QDateTime> bindingTime(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    return time.toUTC();
}

// A JSON value's text form: strings as they are, other scalars as JSON writes them.
QString bindingMethodText(const Json &value) {
    if (value.is_string()) return json::toQString(value.get<std::string>());
    if (value.is_null()) return QStringLiteral("null");
    return json::toQString(value.dump());
}
} // namespace

std::optional<UserAuthBindingSummary> UserAuthBindingSummary::fromJson(const Json &entry) {
    // Anything but an object is replaced by an empty one, so it leaves through the missing
    // provider below.
    const Json object = entry.is_object() ? entry : Json::object();
    const auto provider = socialjson::readText(object, "provider");
    if (!provider) return std::nullopt;
    UserAuthBindingSummary summary;
    summary.provider = *provider;
    summary.bound = socialjson::readBoundFlag(object, "bound");
    summary.value = socialjson::readText(object, "value");
    summary.verifiedAt = bindingTime(socialjson::readText(object, "verifiedAt"));
    // Only a string is passed on; a number or boolean here becomes unknown without rejecting the
    // binding.
    const auto verification = object.find("verification");
    summary.verification = bindingVerificationFromWire(verification != object.end() && verification->is_string()
                                                           ? std::optional(json::toQString(verification->get<std::string>()))
                                                           : std::nullopt);
    return summary;
}

UserAuthBindingsSnapshot UserAuthBindingsSnapshot::fromJson(const Json &answer) {
    UserAuthBindingsSnapshot snapshot;
    if (!answer.is_object()) return snapshot;
    if (const auto bindings = answer.find("bindings"); bindings != answer.end() && bindings->is_array()) {
        for (const Json &entry : *bindings) {
            if (auto summary = UserAuthBindingSummary::fromJson(entry)) snapshot.bindings.append(std::move(*summary));
        }
    }
    if (const auto methods = answer.find("enabledBindMethods"); methods != answer.end() && methods->is_array()) {
        for (const Json &method : *methods) {
            // " qq " is kept as "qq" and blank text is skipped; order and duplicates stay as sent.
            const QString text = TextRules::trim(bindingMethodText(method));
            if (!text.isEmpty()) snapshot.enabledBindMethods << text;
        }
    }
    return snapshot;
}

} // namespace inkvale
