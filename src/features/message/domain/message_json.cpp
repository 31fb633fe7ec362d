/*
 * Reads loosely typed JSON members: firstPresent picks the value, textForm spells it, and the
 * integer readers work on either the number or its text.
 */
#include "features/message/domain/message_json.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

namespace inkvale::messagejson {

const Json *firstPresent(const Json &object, std::initializer_list<const char *> keys) {
    if (!object.is_object()) return nullptr;
    for (const char *key : keys) {
        // The result points into object, so it may be used only while object lives unchanged.
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

QString textForm(const Json *value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return json::toQString(value->get_ref<const std::string &>());
    return json::dump(*value);
}

QString textOf(const Json &object, std::initializer_list<const char *> keys) { return textForm(firstPresent(object, keys)); }

std::optional<qint64> integerOfText(const Json *value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_number_integer()) return socialjson::readInteger(*value);
    const QString text = TextRules::trim(textForm(value));
    bool ok = false;
    // "12" gives 12, but the real 1.5 becomes the text "1.5" and fails here, which is what lets
    // integerOrTruncated go on to its second step.
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return number;
}

std::optional<qint64> integerOrTruncated(const Json *value) {
    if (const std::optional<qint64> number = integerOfText(value)) return number;
    if (value && value->is_number()) return socialjson::readInteger(*value);
    return std::nullopt;
}

} // namespace inkvale::messagejson
