/*
 * Turns a prompt recipe into JSON, with the top-level toJson nesting the results of the selection,
 * output and model parts. Enums are written as member-name text, so reordering the enumerators
 * does not alter the output. Unset optionals become null rather than being left out, which keeps
 * the set of keys the same for every recipe.
 */
#include "features/ai/domain/ai_prompt_recipe.h"

namespace inkvale {

QString memberName(AiResultTarget value) {
    switch (value) {
    case AiResultTarget::chapterTextPatch: return QStringLiteral("chapterTextPatch");
    case AiResultTarget::chapterAnalysisPatch: return QStringLiteral("chapterAnalysisPatch");
    case AiResultTarget::chapterTitlePatch: return QStringLiteral("chapterTitlePatch");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; the result is
    // then a null QString. Leaving out a default case lets compilers warn when a new enumerator
    // has no name here.
    return {};
}

QString memberName(AiFactPolicy value) {
    switch (value) {
    case AiFactPolicy::forbidNewFacts: return QStringLiteral("forbidNewFacts");
    case AiFactPolicy::allowConstrainedNewFacts: return QStringLiteral("allowConstrainedNewFacts");
    case AiFactPolicy::allowDetailOnly: return QStringLiteral("allowDetailOnly");
    case AiFactPolicy::analyzeOnly: return QStringLiteral("analyzeOnly");
    }
    return {};
}

QString memberName(AiQualityCheck value) {
    switch (value) {
    case AiQualityCheck::factConsistency: return QStringLiteral("factConsistency");
    case AiQualityCheck::rhythmFit: return QStringLiteral("rhythmFit");
    case AiQualityCheck::voiceConsistency: return QStringLiteral("voiceConsistency");
    case AiQualityCheck::worldRuleConsistency: return QStringLiteral("worldRuleConsistency");
    case AiQualityCheck::noUnrequestedPlotChange: return QStringLiteral("noUnrequestedPlotChange");
    case AiQualityCheck::spoilerControl: return QStringLiteral("spoilerControl");
    case AiQualityCheck::titleDedupe: return QStringLiteral("titleDedupe");
    }
    return {};
}

namespace {
// Serves the optional qint64 and double members, which Json can be built from directly.
template <typename T> Json recipeOptionalJson(const std::optional<T> &value) {
    return value ? Json(*value) : Json(nullptr);
}

// Overload resolution prefers this non-template version for an optional QString, so the text goes
// through json::string instead of the Json constructor.
Json recipeOptionalJson(const std::optional<QString> &value) { return value ? json::string(*value) : Json(nullptr); }
} // namespace

Json AiSelectionPolicy::toJson() const {
    Json out = Json::object();
    out["requiresSelection"] = requiresSelection;
    out["beforeChars"] = beforeChars;
    out["afterChars"] = afterChars;
    return out;
}

Json AiOutputContract::toJson() const {
    Json out = Json::object();
    out["target"] = json::string(memberName(target));
    out["factPolicy"] = json::string(memberName(factPolicy));
    // An unset bound is written as null, which differs from 0: the built-in expand recipe has
    // minLength null and maxLength 1200.
    out["minLength"] = recipeOptionalJson(minLength);
    out["maxLength"] = recipeOptionalJson(maxLength);
    out["candidateCount"] = candidateCount;
    out["lengthInstruction"] = recipeOptionalJson(lengthInstruction);
    return out;
}

Json AiModelParams::toJson() const {
    Json out = Json::object();
    out["temperature"] = temperature;
    out["topP"] = recipeOptionalJson(topP);
    return out;
}

Json AiPromptRecipe::toJson() const {
    // Starting from an explicit array makes a recipe without checks write [] rather than null. The
    // order of qualityChecks is kept.
    Json checks = Json::array();
    for (const AiQualityCheck check : qualityChecks) checks.push_back(json::string(memberName(check)));
    Json out = Json::object();
    out["recipeId"] = json::string(recipeId);
    out["actionId"] = json::string(actionId);
    out["inheritsFrom"] = recipeOptionalJson(inheritsFrom);
    out["selectionPolicy"] = selectionPolicy.toJson();
    out["outputContract"] = outputContract.toJson();
    out["modelParams"] = modelParams.toJson();
    // Moving leaves checks without its content, so it must not be read after this line.
    out["qualityChecks"] = std::move(checks);
    return out;
}

} // namespace inkvale
