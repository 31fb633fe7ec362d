#pragma once

#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QString>

namespace inkvale {

// Raised inside a "chapter_meta" apply when the chapter holds the author's own summary: the
// apply rolls back and the adopter leaves the suggestion for the author.
class ManualSummaryPreserved : public StateError {
public:
    ManualSummaryPreserved() : StateError(QStringLiteral("The chapter summary was written by the author.")) {}
};

namespace adoption {

inline constexpr QLatin1StringView laneType{"bond_character"};
inline constexpr QLatin1StringView eventType{"bond_event"};
inline constexpr QLatin1StringView worldRuleType{"world_rule"};

// A member as text when it is one; anything else is empty.
inline QString text(const Json &object, const char *key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return json::toQString(found->get<std::string>());
}

inline QString trimmed(const Json &object, const char *key) { return TextRules::trim(text(object, key)); }

inline bool isTrue(const Json &object, const char *key) {
    if (!object.is_object()) return false;
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

inline std::optional<qint64> integer(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    return found->is_number_integer() ? found->get<qint64>() : static_cast<qint64>(found->get<double>());
}

// The stored JSON text as an object; anything else an empty object.
inline Json object(const QString &stored) { return jsonObjectColumn(stored); }

// The payload's "evidence": a map as it is, a text decoded, anything else an empty map.
inline Json evidenceOf(const Json &payload) {
    const auto found = payload.find("evidence");
    if (found == payload.end()) return Json::object();
    if (found->is_object()) return *found;
    if (found->is_string()) return object(json::toQString(found->get<std::string>()));
    return Json::object();
}

inline Json blockSnapshot(const StoryBlock &block) {
    Json out = Json::object();
    out["id"] = json::string(block.id);
    out["kind"] = json::string(block.kind);
    out["title"] = json::string(block.title);
    out["summary"] = json::string(block.summary);
    out["payloadJson"] = json::string(block.payloadJson);
    out["sourceType"] = json::string(block.sourceType);
    out["revision"] = block.revision;
    return out;
}

inline Json nodeSnapshot(const StoryGraphNode &node) {
    Json out = Json::object();
    out["id"] = json::string(node.id);
    out["label"] = json::string(node.label);
    out["payloadJson"] = json::string(node.payloadJson);
    return out;
}

// "chapter_summary", "character", "relationship", "faction", "power", "foreshadowing",
// "event" or "world".
inline QString itemKindOf(const QString &mode, const QString &blockKind) {
    if (mode == QLatin1String("chapter_meta")) return QStringLiteral("chapter_summary");
    if (mode == QLatin1String("character_block_create") || mode == QLatin1String("character_block_update")) {
        return QStringLiteral("character");
    }
    if (mode == QLatin1String("relationship_review")) return QStringLiteral("relationship");
    if (mode == QLatin1String("faction_create")) return QStringLiteral("faction");
    if (mode == QLatin1String("power_stage_create")) return QStringLiteral("power");
    if (blockKind == QLatin1String("foreshadowing")) return QStringLiteral("foreshadowing");
    if (blockKind == QLatin1String("event")) return QStringLiteral("event");
    return QStringLiteral("world");
}

} // namespace adoption
} // namespace inkvale
