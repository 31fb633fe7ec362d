/*
 * Reads a work's tag list from its stored JSON and looks up the value behind a tag prefix.
 */
#include "features/story/domain/work_config_tags.h"

#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

QStringList decodeWorkTags(const QString &tagsJson) {
    const auto decoded = json::tryParse(tagsJson);
    QStringList tags;
    if (!decoded || !decoded->is_array()) return tags;
    for (const auto &element : *decoded) {
        if (element.is_string()) tags << json::toQString(element.get<std::string>());
    }
    return tags;
}

std::optional<QString> extractTaggedValue(const QStringList &tags, const QString &prefix) {
    for (const QString &tag : tags) {
        if (!tag.startsWith(prefix)) continue;
        const QString value = TextRules::trim(tag.mid(prefix.size()));
        // A tag holding just the prefix and blanks does not end the search: a later one with text
        // is still found.
        if (!value.isEmpty()) return value;
    }
    return std::nullopt;
}

} // namespace inkvale
