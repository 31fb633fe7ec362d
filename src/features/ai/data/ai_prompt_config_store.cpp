/*
 * Keeps the AI settings as JSON text in the settings table, one row per key, and turns what it
 * finds there back into usable values. Loads read through _readValue, which lets database errors
 * out; the load that called it catches them and answers with a default. Single saves go through
 * _save, while saveAllSettings builds all its rows first and writes them in one transaction. Both
 * paths build a setting's JSON in the same way, so a row looks alike whichever save wrote it. The
 * backend URL is not stored but asked from a process-wide resolver.
 */
#include "features/ai/data/ai_prompt_config_store.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "shared/domain/app_exception.h"

#include <algorithm>

namespace inkvale {

namespace {

// The static is created on first use, so a resolver can be installed during start-up without
// depending on initialisation order. Returning a reference lets the install and the load work on
// the same object.
AiPromptConfigStore::BackendUrlResolver &installedBackendUrlResolver() {
    static AiPromptConfigStore::BackendUrlResolver resolver;
    return resolver;
}

// The decoded value when the row holds a JSON object.
std::optional<Json> configObject(const std::optional<QString> &text) {
    // A missing row, text that does not parse and JSON of another kind, such as [] or 3, end in
    // the same empty answer, so callers need a single fallback.
    if (!text) return std::nullopt;
    std::optional<Json> value = json::tryParse(*text);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

// {"<member>": bool} when the member is a boolean.
std::optional<bool> configFlag(const std::optional<QString> &text, const char *member) {
    const std::optional<Json> object = configObject(text);
    if (!object) return std::nullopt;
    const auto it = object->find(member);
    // No conversion is tried: {"enabled": 0} and {"enabled": "false"} give nothing, and the flag
    // loads then answer true.
    if (it == object->end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

Json configFlagValue(const char *member, bool value) {
    Json object = Json::object();
    object[member] = value;
    return object;
}

Json qualityTierValue(const QString &tier) {
    // Throwing while the value is still being built stops both the single save and saveAllSettings
    // before they write.
    if (tier != AiPromptConfigStore::standardTier && tier != AiPromptConfigStore::advancedTier) {
        throw ArgumentError(QStringLiteral("qualityTier"), tier, QStringLiteral("Must be \"standard\" or \"advanced\""));
    }
    Json value = Json::object();
    value["qualityTier"] = json::toStd(tier);
    return value;
}

// The rows and the database handle are taken by value so that the coroutine frame owns them across
// suspensions; the transaction is only borrowed and must outlive the task. Rows are written one
// after another in list order, and an exception from one upsert skips the rest and reaches whoever
// awaits the task.
QCoro::Task<> upsertRows(std::shared_ptr<AppDatabase> database, DatabaseTransaction *transaction,
                         QList<std::pair<QString, Json>> rows, qint64 now) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const AppSettingsEntriesCompanion change =
            AppSettingsEntriesCompanion::insert(rows.at(i).first, json::dump(rows.at(i).second), now);
        co_await database->appSettingsEntries().upsert(*transaction, change);
    }
}

} // namespace

void AiPromptConfigStore::installBackendUrlResolver(BackendUrlResolver resolver) {
    installedBackendUrlResolver() = std::move(resolver);
}

// A null clock, which is the default argument, becomes the system clock here, so the saves can use
// _clock without a check.
AiPromptConfigStore::AiPromptConfigStore(std::shared_ptr<AppDatabase> database, std::shared_ptr<AppClock> clock)
    : _database(std::move(database)), _clock(clock ? std::move(clock) : AppClock::system()) {}

QCoro::Task<QString> AiPromptConfigStore::loadBackendUrl() {
    const BackendUrlResolver &resolver = installedBackendUrlResolver();
    // Calling an empty std::function throws std::bad_function_call, so the resolver is tested
    // first.
    co_return resolver ? resolver().trimmed() : QString();
}

QCoro::Task<std::optional<QString>> AiPromptConfigStore::_readValue(QString key) {
    const std::optional<AppSettingsEntry> row = co_await _database->appSettingsEntries().getByKey(*_database, key);
    if (!row) co_return std::nullopt;
    co_return row->valueJson;
}

// The upsert makes the first save and later ones the same call. Nothing is caught here: unlike a
// load, a failed save reaches the caller.
QCoro::Task<> AiPromptConfigStore::_save(QString key, Json value) {
    const auto change = AppSettingsEntriesCompanion::insert(key, json::dump(value), _clock->nowMs());
    co_await _database->appSettingsEntries().upsert(*_database, change);
}

QCoro::Task<bool> AiPromptConfigStore::loadAiEnabled() {
    std::optional<QString> text;
    try {
        text = co_await _readValue(aiEnabledKey);
    } catch (const std::exception &) {
        co_return true;
    }
    // Only a stored boolean false turns the feature off; a missing row, a missing member or a
    // wrong type leaves it on.
    co_return configFlag(text, "enabled").value_or(true);
}

QCoro::Task<> AiPromptConfigStore::saveAiEnabled(bool enabled) {
    co_await _save(aiEnabledKey, configFlagValue("enabled", enabled));
}

QCoro::Task<QString> AiPromptConfigStore::loadQualityTier() {
    std::optional<QString> text;
    try {
        text = co_await _readValue(qualityTierKey);
    } catch (const std::exception &) {
        co_return standardTier;
    }
    const std::optional<Json> object = configObject(text);
    if (!object) co_return standardTier;
    const auto it = object->find("qualityTier");
    // The type test has to come before get, which throws on anything but a string, and this line
    // is outside the try. The comparison is exact, so "Advanced" reads as standard.
    const bool advanced = it != object->end() && it->is_string() && json::toQString(it->get<std::string>()) == advancedTier;
    co_return advanced ? advancedTier : standardTier;
}

QCoro::Task<> AiPromptConfigStore::saveQualityTier(QString tier) {
    const Json value = qualityTierValue(tier);
    co_await _save(qualityTierKey, value);
}

QCoro::Task<bool> AiPromptConfigStore::loadAiResultReviewEnabled() {
    std::optional<QString> text;
    try {
        text = co_await _readValue(resultReviewKey);
    } catch (const std::exception &) {
        co_return true;
    }
    co_return configFlag(text, "enabled").value_or(true);
}

QCoro::Task<> AiPromptConfigStore::saveAiResultReviewEnabled(bool enabled) {
    co_await _save(resultReviewKey, configFlagValue("enabled", enabled));
}

QCoro::Task<ChapterTitleGenerationPreferences> AiPromptConfigStore::loadChapterTitlePreferences() {
    try {
        const std::optional<QString> text = co_await _readValue(chapterTitleKey);
        if (!text) co_return ChapterTitleGenerationPreferences{};
        // Both the parse and the conversion can throw; inside the try, either failure gives the
        // same default preferences as a missing row.
        co_return ChapterTitleGenerationPreferences::fromJson(json::parse(*text));
    } catch (const std::exception &) {
        co_return ChapterTitleGenerationPreferences{};
    }
}

QCoro::Task<> AiPromptConfigStore::saveChapterTitlePreferences(ChapterTitleGenerationPreferences preferences) {
    co_await _save(chapterTitleKey, preferences.toJson());
}

QCoro::Task<AiWritingPreferences> AiPromptConfigStore::loadWritingPreferences() {
    try {
        const std::optional<QString> text = co_await _readValue(writingPreferencesKey);
        // A missing row is read as an empty object, so it takes the same path through fromJson as
        // a stored {}.
        const Json value = json::parse(text.value_or(QStringLiteral("{}")));
        if (!value.is_object()) co_return AiWritingPreferences{};
        co_return AiWritingPreferences::fromJson(value);
    } catch (const std::exception &) {
        co_return AiWritingPreferences{};
    }
}

QCoro::Task<> AiPromptConfigStore::saveWritingPreferences(AiWritingPreferences preferences) {
    co_await _save(writingPreferencesKey, preferences.toJson());
}

QCoro::Task<AiTemperatureEntries> AiPromptConfigStore::loadTemperatures() {
    const AiTemperatureEntries defaults = AiPromptRecipeCatalog::defaultTemperaturesByFunctionName();
    try {
        const std::optional<QString> text = co_await _readValue(temperaturesKey);
        if (!text) co_return defaults;
        const Json stored = json::parse(*text);
        if (!stored.is_object()) co_return defaults;
        // Starting from a copy of the defaults keeps functions that have no stored entry, while
        // the untouched original remains available to the catch.
        AiTemperatureEntries entries = defaults;
        for (const auto &[key, value] : stored.items()) {
            const QString name = json::toQString(key);
            // Numbers are limited to the range, so 1.7 becomes 1.0 and -0.2 becomes 0.0. A value
            // that is no number, such as "hot", gives that function's default instead of dropping
            // the other entries.
            const double temperature = value.is_number()
                                           ? std::clamp(value.get<double>(), 0.0, 1.0)
                                           : AiPromptRecipeCatalog::defaultTemperatureForFunctionName(name);
            // The list is searched by name so that a known function is changed in place and keeps
            // its position; only unknown names go to the end.
            const auto existing = std::find_if(entries.begin(), entries.end(),
                                               [&](const auto &entry) { return entry.first == name; });
            if (existing != entries.end()) existing->second = temperature;
            else entries.append({name, temperature});
        }
        co_return entries;
    } catch (const std::exception &) {
        co_return defaults;
    }
}

QCoro::Task<AiAssistRecipesRead> AiPromptConfigStore::loadAssistRecipesWithReport() {
    // The result begins as the complete built-in map, so each early return below already hands
    // back a usable answer.
    AiAssistRecipesRead read{AiAssistRecipeMap::builtIns(), {}, false};
    std::optional<QString> text;
    try {
        text = co_await _readValue(assistRecipesKey);
    } catch (const std::exception &error) {
        AppDiagnostics::log(QStringLiteral("AI assist recipes could not be read; using the built-in recipes: ") +
                            describeException(error));
        co_return read;
    }
    if (!text) co_return read;
    const std::optional<Json> stored = configObject(text);
    if (!stored) {
        AppDiagnostics::log(QStringLiteral("Stored AI assist recipes are not a JSON object; using the built-in recipes"));
        // Set only when a row was read but is no object. A failed database read leaves it false
        // and shows up in the log alone.
        read.storedValueUnreadable = true;
        co_return read;
    }
    for (const auto &[key, value] : stored->items()) {
        if (!value.is_object()) continue;
        const QString actionId = json::toQString(key);
        try {
            read.recipes.put(AiAssistContextRecipe::fromJson(actionId, value));
        } catch (const AppException &error) {
            // Only this entry falls back; the author's other recipes stay in effect.
            AppDiagnostics::log(QStringLiteral("Stored AI assist recipe \"%1\" reads as its built-in recipe: %2")
                                    .arg(actionId, error.message()));
            // Putting the default also covers a stored action id that the built-in map does not
            // hold, so each id listed as fallen back has a recipe.
            read.recipes.put(AiAssistContextRecipe::defaultsFor(actionId));
            read.fellBackActionIds << actionId;
        }
    }
    co_return read;
}

QCoro::Task<AiAssistRecipeMap> AiPromptConfigStore::loadAssistRecipes() {
    co_return (co_await loadAssistRecipesWithReport()).recipes;
}

QCoro::Task<AiAssistContextRecipe> AiPromptConfigStore::loadAssistRecipe(QString actionId) {
    const AiAssistRecipeMap recipes = co_await loadAssistRecipes();
    // The second fallback is for an action id found neither among the built-ins nor in the stored
    // row.
    co_return recipes.find(actionId).value_or(AiAssistContextRecipe::defaultsFor(actionId));
}

QCoro::Task<> AiPromptConfigStore::saveAssistRecipes(AiAssistRecipeMap recipes) {
    co_await _save(assistRecipesKey, recipes.toJson());
}

// Resetting writes the built-in recipes out as a stored row; it does not delete the row.
QCoro::Task<> AiPromptConfigStore::resetAssistRecipes() { co_await saveAssistRecipes(AiAssistRecipeMap::builtIns()); }

QCoro::Task<ContinuePromptConfig> AiPromptConfigStore::loadPromptConfigForAction(QString actionId) {
    co_return (co_await loadAssistRecipe(std::move(actionId))).toPromptConfig();
}

QCoro::Task<> AiPromptConfigStore::saveAllSettings(AiPromptSettings settings) {
    QList<std::pair<QString, Json>> rows;
    rows.append({aiEnabledKey, configFlagValue("enabled", settings.aiEnabled)});
    // An invalid tier throws here, before the transaction is opened, so the rows already collected
    // are simply dropped.
    rows.append({qualityTierKey, qualityTierValue(settings.qualityTier)});
    rows.append({resultReviewKey, configFlagValue("enabled", settings.resultReviewEnabled)});
    rows.append({writingPreferencesKey, settings.writingPreferences.toJson()});
    rows.append({assistRecipesKey, settings.recipes.toJson()});
    rows.append({chapterTitleKey, settings.titlePreferences.toJson()});
    // The clock is read once, so all six rows carry the same time.
    const qint64 now = _clock->nowMs();
    const std::shared_ptr<AppDatabase> database = _database;
    // Named, not temporaries of the co_await: a failing write unwinds through this frame.
    const auto body = [database, rows, now](DatabaseTransaction &transaction) {
        // The lambda is no coroutine itself: it hands copies of its captures to upsertRows and
        // returns the task, so the running writes do not depend on the lambda's own storage.
        return upsertRows(database, &transaction, rows, now);
    };
    QCoro::Task<> written = _database->transaction(body);
    co_await std::move(written);
}

QCoro::Task<> AiPromptConfigStore::resetAllSettings() {
    // The member initialisers of AiPromptSettings are the reset values, so changing a default
    // there changes what a reset writes. Temperatures are no member and therefore stay untouched.
    const AiPromptSettings builtIns;
    QCoro::Task<> written = saveAllSettings(builtIns);
    co_await std::move(written);
}

} // namespace inkvale
