#include "features/ai/data/ai_prompt_config_store.h"

#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "shared/data/json_support.h"

namespace inkvale {

AiPromptConfigStore::AiPromptConfigStore(std::shared_ptr<AppDatabase> database) : _database(std::move(database)) {}

QCoro::Task<bool> AiPromptConfigStore::loadAiEnabled() {
    std::optional<AppSettingsEntry> row;
    try {
        row = co_await _database->appSettingsEntries().getByKey(*_database, aiEnabledKey);
    } catch (const std::exception &) {
        co_return true;
    }
    if (!row) co_return true;
    const std::optional<Json> value = json::tryParse(row->valueJson);
    if (!value || !value->is_object()) co_return true;
    const auto flag = value->find("enabled");
    if (flag == value->end() || !flag->is_boolean()) co_return true;
    co_return flag->get<bool>();
}

} // namespace inkvale
