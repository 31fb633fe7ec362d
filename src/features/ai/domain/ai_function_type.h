#pragma once

#include <QString>

#include <array>
#include <optional>

namespace inkvale {

// The seven AI functions. Code compares positions: the first five are editor writing
// functions, the last two analysis functions.
enum class AiFunctionType { continueWriting, expand, condense, polish, nextHint, analyzeChapter, summarize };

inline constexpr std::array<AiFunctionType, 7> allAiFunctionTypes = {
    AiFunctionType::continueWriting, AiFunctionType::expand,         AiFunctionType::condense,
    AiFunctionType::polish,          AiFunctionType::nextHint,       AiFunctionType::analyzeChapter,
    AiFunctionType::summarize};

// The key of recipes, per-action settings and gateway actions: the member name, except
// "summarizeChapter" for summarize.
QString actionId(AiFunctionType type);
// The member name ("summarize"), the key of the temperature map.
QString memberName(AiFunctionType type);
// Exact comparison with the member names; nothing when none matches.
std::optional<AiFunctionType> aiFunctionTypeFromMemberName(const QString &name);
bool isWritingFunction(AiFunctionType type);
// Log text form: "AiFunctionType." followed by the member name.
QString enumText(AiFunctionType type);

} // namespace inkvale
