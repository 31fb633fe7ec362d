#include "features/user/domain/legacy_dav_odure_account.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

LegacyDavOdureUserCard LegacyDavOdureUserCard::fromJson(const Json &card) {
    using socialjson::readText;
    return {readText(card, "age"),          readText(card, "occupation"),
            readText(card, "location"),     readText(card, "writingPreference"),
            readText(card, "organization"), readText(card, "yanchuanId"),
            readText(card, "imageUrl"),     readText(card, "genreLabel"),
            readText(card, "styleLabel")};
}

Json LegacyDavOdureUserCardChanges::toJson() const {
    const auto value = [](const std::optional<QString> &text) {
        const QString trimmed = TextRules::trim(text.value_or(QString()));
        return trimmed.isEmpty() ? Json(nullptr) : json::string(trimmed);
    };
    return {{"age", value(age)},
            {"occupation", value(occupation)},
            {"location", value(location)},
            {"writingPreference", value(writingPreference)},
            {"organization", value(organization)},
            {"imageUrl", value(imageUrl)},
            {"genreLabel", value(genreLabel)},
            {"styleLabel", value(styleLabel)}};
}

bool isValidLegacyUserId(const Json &value) {
    if (value.is_null() || value.is_object() || value.is_array()) return false;
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    if (text.empty() || text.front() < '1' || text.front() > '9') return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

} // namespace inkvale
