#pragma once

#include "features/ai/domain/ai_assist_context_recipe.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

// The recipe map a source belongs to.
enum class AiSourceGroup { content, graph };

// Puts one source setting of one action's recipe into the page's working copy.
using AiSourceUpdater = std::function<void(const QString &actionKey, AiSourceGroup group, const QString &sourceKey,
                                           const ContextBlockConfig &config)>;
using AiSelectionWindowUpdater = std::function<void(const QString &actionKey, const AiSelectionContextWindow &window)>;

// "aiPromptSource" followed by the key with its first letter in upper case, looked up.
QString _sourceLabel(const QString &sourceKey);

// What a chapter card shows for a source that the recipe lacks.
ContextBlockConfig _placeholderSourceConfig();

struct AiSourceRowSpec {
    QString actionKey;
    AiSourceGroup group = AiSourceGroup::content;
    QString sourceKey;
    ContextBlockConfig config;
    bool countable = false;
    bool singleItem = false;
    qint64 maximumCount = 5;
    QString unit;
    std::optional<QString> hint;
    std::optional<QString> label;
    AiSourceUpdater onChanged;
};

// The hint line of a row: the given hint whether on or off; else nothing for a countable or
// an off row; else the single-item or the automatic-selection hint.
QString _sourceRowHint(const AiSourceRowSpec &spec);

// A switch, the label and the hint line, and for an enabled countable row a count stepper
// from 1 to the row's maximum. Named "ai-source-row-<key>"; its switch "ai-source-switch-<key>",
// its stepper "ai-source-count-<key>". smartFilter is carried along, never edited.
QWidget *sourceRow(const AiSourceRowSpec &spec);

// Lock chips of the sources that the page offers no switch for.
QWidget *fixedSourceChips(const QStringList &labels);

// The sources of the five editor actions; only those the recipe has.
QWidget *editorSourcesCard(const QString &actionKey, const AiAssistContextRecipe &recipe, AiSourceUpdater onChanged);
QWidget *chapterAnalysisSourcesCard(const QString &actionKey, const AiAssistContextRecipe &recipe,
                                    AiSourceUpdater onChanged);
QWidget *chapterProseSourcesCard(const QString &actionKey, const AiAssistContextRecipe &recipe,
                                 AiSourceUpdater onChanged);

// (before + after) x 0.7, halves going up.
qint64 _estimatedTokens(const AiSelectionContextWindow &window);
QWidget *selectionWindowCard(const QString &actionKey, const AiSelectionContextWindow &window,
                             AiSelectionWindowUpdater onChanged);

// The token budget and smart trim, read-only.
QWidget *recipeBudgetCard(const AiAssistContextRecipe &recipe);

} // namespace inkvale
