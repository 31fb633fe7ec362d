#pragma once

#include "features/ai/domain/ai_function_type.h"
#include "features/ai/domain/ai_prompt_recipe.h"

#include <QList>
#include <QString>

#include <utility>

namespace inkvale {

// Function member names to temperatures, in order; the settings store appends names that
// are no function.
using AiTemperatureEntries = QList<std::pair<QString, double>>;

// The built-in prompt recipes; constant data, not user-editable.
class AiPromptRecipeCatalog {
public:
    // The built-in recipe of one of the nine action ids (exact, case-sensitive), else the
    // fallback recipe "<id>.v1". "summarize" is no action id, so it gets the fallback while
    // defaultsForFunction(summarize) is "summarize_chapter.v1".
    static AiPromptRecipe defaultsFor(const QString &actionId);
    static AiPromptRecipe defaultsForFunction(AiFunctionType type);
    static double defaultTemperatureForFunction(AiFunctionType type);
    // Looked up by member name ("summarize", not "summarizeChapter"); 0.7 for any other name.
    static double defaultTemperatureForFunctionName(const QString &name);
    // All seven member names in declaration order.
    static AiTemperatureEntries defaultTemperaturesByFunctionName();
    // The nine built-in recipes in table order.
    static const QList<AiPromptRecipe> &builtInRecipes();
};

} // namespace inkvale
