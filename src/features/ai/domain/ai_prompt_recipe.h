#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// What a result is for; written by member name.
enum class AiResultTarget { chapterTextPatch, chapterAnalysisPatch, chapterTitlePatch };

// How far a result may add to the story's facts; written by member name.
enum class AiFactPolicy { forbidNewFacts, allowConstrainedNewFacts, allowDetailOnly, analyzeOnly };

// Checks a recipe asks of its result. Only written into prompts and JSON; nothing evaluates them.
enum class AiQualityCheck {
    factConsistency,
    rhythmFit,
    voiceConsistency,
    worldRuleConsistency,
    noUnrequestedPlotChange,
    spoilerControl,
    titleDedupe
};

QString memberName(AiResultTarget value);
QString memberName(AiFactPolicy value);
QString memberName(AiQualityCheck value);

struct AiSelectionPolicy {
    bool requiresSelection = false;
    // Characters of local context the function wants before and after the selection or caret.
    qint64 beforeChars = 0;
    qint64 afterChars = 0;

    Json toJson() const;
    bool operator==(const AiSelectionPolicy &) const = default;
};

struct AiOutputContract {
    AiResultTarget target = AiResultTarget::chapterTextPatch;
    AiFactPolicy factPolicy = AiFactPolicy::allowConstrainedNewFacts;
    // Characters per candidate.
    std::optional<qint64> minLength;
    std::optional<qint64> maxLength;
    qint64 candidateCount = 1;
    // The wording of the length rule put into the prompt.
    std::optional<QString> lengthInstruction;

    Json toJson() const;
    bool operator==(const AiOutputContract &) const = default;
};

struct AiModelParams {
    double temperature = 0.7;
    std::optional<double> topP;

    // "topP" is always present, null when unset.
    Json toJson() const;
    bool operator==(const AiModelParams &) const = default;
};

// A built-in prompt recipe of one action. The JSON form is for display and diagnostics;
// nothing reads it back.
struct AiPromptRecipe {
    QString recipeId;
    QString actionId;
    std::optional<QString> inheritsFrom;
    AiSelectionPolicy selectionPolicy;
    AiOutputContract outputContract;
    AiModelParams modelParams;
    QList<AiQualityCheck> qualityChecks;

    Json toJson() const;
    bool operator==(const AiPromptRecipe &) const = default;
};

} // namespace inkvale
