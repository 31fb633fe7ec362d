/*
 * Converts AI function values to their text keys and back.
 */
#include "features/ai/domain/ai_function_type.h"

namespace inkvale {

QString memberName(AiFunctionType type) {
    switch (type) {
    case AiFunctionType::continueWriting: return QStringLiteral("continueWriting");
    case AiFunctionType::expand: return QStringLiteral("expand");
    case AiFunctionType::condense: return QStringLiteral("condense");
    case AiFunctionType::polish: return QStringLiteral("polish");
    case AiFunctionType::nextHint: return QStringLiteral("nextHint");
    case AiFunctionType::analyzeChapter: return QStringLiteral("analyzeChapter");
    case AiFunctionType::summarize: return QStringLiteral("summarize");
    }
    return {};
}

QString actionId(AiFunctionType type) {
    return type == AiFunctionType::summarize ? QStringLiteral("summarizeChapter") : memberName(type);
}

// Searches allAiFunctionTypes, so an enumerator left out of that array is not found.
// "summarizeChapter" gives nothing because it is an action id, not a member name.
std::optional<AiFunctionType> aiFunctionTypeFromMemberName(const QString &name) {
    for (const AiFunctionType type : allAiFunctionTypes) {
        if (memberName(type) == name) return type;
    }
    return std::nullopt;
}

// Depends on declaration order: an enumerator inserted before nextHint counts as a writing
// function, one added after it does not.
bool isWritingFunction(AiFunctionType type) { return type <= AiFunctionType::nextHint; }

QString enumText(AiFunctionType type) { return QStringLiteral("AiFunctionType.") + memberName(type); }

} // namespace inkvale
