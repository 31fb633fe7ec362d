#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// The stored shape of a relationship graph: kinds, node and edge types, colours and the
// readers every writer and reader of its payloads share.
namespace bond {

inline constexpr QLatin1StringView graphKind{"bond"};
inline QString graphTitle() { return QStringLiteral("人物关系"); }
inline constexpr QLatin1StringView protagonistType{"bond_protagonist"};
inline constexpr QLatin1StringView timelineType{"bond_timeline"};
inline constexpr QLatin1StringView characterType{"bond_character"};
inline constexpr QLatin1StringView eventType{"bond_event"};
inline constexpr QLatin1StringView hasCharacterEdge{"has_character"};
inline constexpr QLatin1StringView hasEventEdge{"has_event"};

inline constexpr quint32 protagonistColor = 0xFF4F7AF0u;
inline constexpr quint32 leadColor = 0xFF5B8DEFu;
inline constexpr quint32 secondaryLeadColor = 0xFFE38B5Bu;

// A payload's object, read through the nesting limit. Text that is not JSON fails with the
// decoder's code and a message naming the graph, the node (when given) and "payloadJson".
Json decodePayload(const QString &text, const QString &graphId, const QString &nodeId = {});
// A block's payload, the same way, naming the block.
Json decodeBlockPayload(const QString &text, const QString &blockId);
// For scans over many nodes: text that does not decode reads as an empty object.
Json decodePayloadOrEmpty(const QString &text);

// The member when it is a text.
std::optional<QString> text(const Json &object, const char *key);
// The member as a 32-bit ARGB colour when it is an integer (a negative one read as its
// unsigned form).
std::optional<quint32> color(const Json &object, const char *key);
// The member as it is, or null when absent.
Json valueOrNull(const Json &object, const char *key);

} // namespace bond
} // namespace inkvale
