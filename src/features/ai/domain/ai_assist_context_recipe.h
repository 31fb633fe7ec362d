#pragma once

#include "features/ai/domain/ai_panel_input.h"
#include "features/ai/domain/context_block.h"
#include "features/ai/domain/continue_prompt_config.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace inkvale {

// Source key to its setting, in the order the author arranged them.
using ContextSourceMap = QList<std::pair<QString, ContextBlockConfig>>;

// The setting of a source key, nothing when the map has none.
std::optional<ContextBlockConfig> findContextSource(const ContextSourceMap &sources, const QString &key);

struct AiAssistContextRecipeChanges;

// Which story sources feed one action's prompt, how much of each, its token budget and its
// selection window.
struct AiAssistContextRecipe {
    // The action id the recipe belongs to.
    QString key;
    ContextSourceMap contentSources;
    ContextSourceMap graphSources;
    // 0 or less means no budget.
    qint64 tokenBudget = 4000;
    // Shown with the budget; it does not reach the prompt configuration.
    bool smartTrim = true;
    // Nothing means the action's default window.
    std::optional<AiSelectionContextWindow> selectionWindow;

    // The built-in recipe of an action id; an unknown id gets no sources and a budget of 4000.
    static AiAssistContextRecipe defaultsFor(const QString &actionId);
    // The catalogue's selection window of the action.
    static AiSelectionContextWindow defaultSelectionWindowFor(const QString &actionId);

    // Strict about types: "tokenBudget" must be an integer (4000.0 is not), "smartTrim" a
    // boolean and every source member of its type, else an AppException "json_type_error"
    // whose message names the member ("contentSources.nearbyText: \"count\" must be …") and never the
    // value. A sources member that is no object reads as no sources; a source that is no
    // object takes the defaults; a "selectionWindow" that is no object reads as none.
    static AiAssistContextRecipe fromJson(const QString &actionId, const Json &object);
    // "contentSources", "graphSources", "tokenBudget", "smartTrim" and, only when set,
    // "selectionWindow"; the key is not repeated inside.
    Json toJson() const;

    // Key, budget and smart trim are always kept.
    AiAssistContextRecipe copyWith(const AiAssistContextRecipeChanges &changes) const;
    AiSelectionContextWindow effectiveSelectionWindow() const;
    // What the context assembler consumes. "analyzeChapter" and "summarizeChapter" always
    // take the work information and the chapter's full text.
    ContinuePromptConfig toPromptConfig() const;

    bool operator==(const AiAssistContextRecipe &) const = default;
};

struct AiAssistContextRecipeChanges {
    std::optional<ContextSourceMap> contentSources{};
    std::optional<ContextSourceMap> graphSources{};
    std::optional<AiSelectionContextWindow> selectionWindow{};
};

// Recipes by action id, in order; at most one recipe per key.
class AiAssistRecipeMap {
public:
    AiAssistRecipeMap() = default;
    AiAssistRecipeMap(std::initializer_list<AiAssistContextRecipe> recipes);

    // The nine built-in recipes of the configuration page ("summarizeChapter" is not among them).
    static AiAssistRecipeMap builtIns();

    const QList<AiAssistContextRecipe> &recipes() const { return _recipes; }
    QStringList keys() const;
    std::optional<AiAssistContextRecipe> find(const QString &actionId) const;
    // Replaces the recipe of the same key where it stands, or appends.
    void put(const AiAssistContextRecipe &recipe);

    // Action id to recipe JSON, in order.
    Json toJson() const;

    bool operator==(const AiAssistRecipeMap &) const = default;

private:
    QList<AiAssistContextRecipe> _recipes;
};

} // namespace inkvale
