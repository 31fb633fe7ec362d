#pragma once

#include "features/ai/domain/ai_assist_context_recipe.h"
#include "features/ai/domain/ai_prompt_recipe_catalog.h"
#include "features/ai/domain/ai_writing_preferences.h"
#include "features/ai/domain/chapter_title_preferences.h"
#include "features/ai/domain/continue_prompt_config.h"
#include "shared/data/json_support.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inkvale {

class AppClock;
class AppDatabase;

// The stored recipes as read, with an account of the stored entries that could not be used.
struct AiAssistRecipesRead {
    AiAssistRecipeMap recipes;
    // Stored entries of a wrong member type, each read as its built-in recipe; a save of the
    // map replaces what the author stored under them.
    QStringList fellBackActionIds;
    // The stored row exists but is no JSON object: every stored recipe was left out.
    bool storedValueUnreadable = false;

    bool operator==(const AiAssistRecipesRead &) const = default;
};

// Everything the AI settings page edits, written as one.
struct AiPromptSettings {
    bool aiEnabled = true;
    QString qualityTier = QStringLiteral("standard");
    // Results wait for the author's review unless the author turns that off.
    bool resultReviewEnabled = true;
    AiWritingPreferences writingPreferences;
    AiAssistRecipeMap recipes = AiAssistRecipeMap::builtIns();
    ChapterTitleGenerationPreferences titlePreferences;

    bool operator==(const AiPromptSettings &) const = default;
};

// The user's AI settings, one settings row per setting. A light object over the database:
// callers build one when they need it. Reads never fail: a missing or unreadable row gives
// the setting's default, and an unreadable row stays as it is until the next save.
class AiPromptConfigStore {
public:
    static constexpr QLatin1StringView aiEnabledKey{"ai.enabled"};
    static constexpr QLatin1StringView qualityTierKey{"ai.preferences.quality_tier"};
    static constexpr QLatin1StringView resultReviewKey{"ai.preferences.result_review"};
    static constexpr QLatin1StringView chapterTitleKey{"ai.preferences.chapter_title"};
    static constexpr QLatin1StringView writingPreferencesKey{"ai.preferences.writing_actions.v1"};
    static constexpr QLatin1StringView temperaturesKey{"ai.temperatures"};
    static constexpr QLatin1StringView assistRecipesKey{"ai.assist.context_recipes"};

    static constexpr QLatin1StringView standardTier{"standard"};
    static constexpr QLatin1StringView advancedTier{"advanced"};

    // Answers the gateway's base URL; the user module installs it when it registers its
    // services, and it reads the chosen environment at each call.
    using BackendUrlResolver = std::function<QString()>;
    // One per process; an empty function removes it.
    static void installBackendUrlResolver(BackendUrlResolver resolver);

    explicit AiPromptConfigStore(std::shared_ptr<AppDatabase> database, std::shared_ptr<AppClock> clock = nullptr);

    // The resolver's answer trimmed; "" before a resolver is installed.
    QCoro::Task<QString> loadBackendUrl();

    // True unless stored as false.
    QCoro::Task<bool> loadAiEnabled();
    QCoro::Task<> saveAiEnabled(bool enabled);

    // "advanced" only when stored exactly so; anything else reads as "standard".
    QCoro::Task<QString> loadQualityTier();
    // ArgumentError naming "qualityTier" for any other text; nothing is written then.
    QCoro::Task<> saveQualityTier(QString tier);

    // AI results wait for the author's review unless the author stored false: a missing or
    // unreadable row reads as true.
    QCoro::Task<bool> loadAiResultReviewEnabled();
    QCoro::Task<> saveAiResultReviewEnabled(bool enabled);

    QCoro::Task<ChapterTitleGenerationPreferences> loadChapterTitlePreferences();
    QCoro::Task<> saveChapterTitlePreferences(ChapterTitleGenerationPreferences preferences);

    QCoro::Task<AiWritingPreferences> loadWritingPreferences();
    QCoro::Task<> saveWritingPreferences(AiWritingPreferences preferences);

    // The catalogue temperatures by function name, with stored numbers clamped to 0..1 and
    // stored names that are no function appended.
    QCoro::Task<AiTemperatureEntries> loadTemperatures();

    // The nine built-in recipes with the stored ones put over them in stored order. A stored
    // entry that is no object is skipped; one with a member of the wrong type reads as its
    // built-in recipe, is named in the diagnostics log (action id and member, never the value)
    // and is listed in `fellBackActionIds`.
    QCoro::Task<AiAssistRecipesRead> loadAssistRecipesWithReport();
    QCoro::Task<AiAssistRecipeMap> loadAssistRecipes();
    // The recipe in effect for one action, built-in when nothing usable is stored.
    QCoro::Task<AiAssistContextRecipe> loadAssistRecipe(QString actionId);
    // The stored value becomes exactly this map.
    QCoro::Task<> saveAssistRecipes(AiAssistRecipeMap recipes);
    QCoro::Task<> resetAssistRecipes();
    QCoro::Task<ContinuePromptConfig> loadPromptConfigForAction(QString actionId);

    // The six settings of the page in one transaction, each row as its own save writes it:
    // all are stored or none. The quality tier is checked before anything is written.
    QCoro::Task<> saveAllSettings(AiPromptSettings settings);
    // The built-in values of those six settings, in one transaction; the temperatures stay.
    QCoro::Task<> resetAllSettings();

private:
    // The row's value, nothing without a row; database failures propagate.
    QCoro::Task<std::optional<QString>> _readValue(QString key);
    QCoro::Task<> _save(QString key, Json value);

    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<AppClock> _clock;
};

} // namespace inkvale
