#include "features/story/domain/ai_story_suggestion_modes.h"

namespace inkvale {

const QStringList &AiStorySuggestionModes::readOnlyAnalysisModes() {
    static const QStringList modes{QStringLiteral("rhythm_assessment"), QStringLiteral("book_rhythm"),
                                   QStringLiteral("book_quality"), QStringLiteral("chapter_analysis_review_note")};
    return modes;
}

bool AiStorySuggestionModes::isReadOnlyAnalysis(const std::optional<QString> &mode) {
    return mode && readOnlyAnalysisModes().contains(*mode);
}

} // namespace inkvale
