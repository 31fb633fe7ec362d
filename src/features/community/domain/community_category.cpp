/*
 * Turns one taxonomy term from JSON into a category option with trimmed texts.
 */
#include "features/community/domain/community_category.h"

#include "features/social_core/domain/server_error_codes.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
// A term that is not an object has no members to read, so it yields an option with empty name and
// title instead of an error.
std::optional<QString> termText(const Json &json, const char *key) {
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw MalformedResponseError(QStringLiteral("Invalid category term: ") + QLatin1String(key));
    return TextRules::trim(QString::fromStdString(it->get<std::string>()));
}
} // namespace

CommunityCategoryOption CommunityCategoryOption::fromTermJson(const Json &json, CommunityCategoryGroup group) {
    CommunityCategoryOption option;
    option.name = termText(json, "name").value_or(QString());
    option.title = termText(json, "title").value_or(QString());
    option.titleEn = termText(json, "titleEn");
    // The text is already trimmed, so "  " arrives here as "" and becomes none; a title that is
    // set has something to show.
    if (option.titleEn && option.titleEn->isEmpty()) option.titleEn.reset();
    option.group = group;
    return option;
}

} // namespace inkvale
