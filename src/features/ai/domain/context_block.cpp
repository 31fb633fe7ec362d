/*
 * Copies, prints and converts to and from JSON the values that describe one source of story
 * context.
 */
#include "features/ai/domain/context_block.h"

namespace inkvale {

ContextBlock ContextBlock::withContent(const QString &newContent, qint64 newTokens, qint64 newLoaded) const {
    ContextBlock copy = *this;
    copy.content = newContent;
    copy.tokens = newTokens;
    copy.loaded = newLoaded;
    return copy;
}

QString ContextBlock::toString() const {
    // This overload of arg fills the places in one pass, so a "%2" inside the key is printed as it
    // stands.
    return QStringLiteral("ContextBlock(%1, enabled:%2, loaded:%3, tokens:%4)")
        .arg(key, enabled ? QStringLiteral("true") : QStringLiteral("false"), QString::number(loaded),
             QString::number(tokens));
}

ContextBlockConfig ContextBlockConfig::fromJson(const Json &object) {
    const ContextBlockConfig defaults;
    // The braces fill the fields by position, so this order must follow their declaration in the
    // struct.
    return {json::strictBool(object, "enabled", defaults.enabled), json::strictInt(object, "count", defaults.count),
            json::strictBool(object, "smartFilter", defaults.smartFilter)};
}

Json ContextBlockConfig::toJson() const {
    Json out = Json::object();
    out["enabled"] = enabled;
    out["count"] = count;
    out["smartFilter"] = smartFilter;
    return out;
}

} // namespace inkvale
