#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// Suggestion payload modes that are read-only analysis notes, not changes to the story.
class AiStorySuggestionModes {
public:
    static const QStringList &readOnlyAnalysisModes();

    // Exact, case-sensitive; an absent mode is no note.
    static bool isReadOnlyAnalysis(const std::optional<QString> &mode);
};

} // namespace inkvale
