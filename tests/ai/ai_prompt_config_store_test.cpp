#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "data/database/database_connection.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The AI switch reads as on unless a row says plainly that it is off.
TEST(AiPromptConfigStoreTest, TheAiSwitchIsOnUnlessStoredAsFalse) {
    test::TempDataRoot root;
    const std::shared_ptr<AppDatabase> database = blockingWait(openAppDatabase());
    blockingWait(database->ensureOpen());
    AiPromptConfigStore store(database);
    EXPECT_TRUE(blockingWait(store.loadAiEnabled())) << "no row";

    struct Row {
        const char *stored;
        bool enabled;
    };
    const Row rows[] = {
        {R"({"enabled": false})", false}, {R"({"enabled": true})", true}, {R"({"enabled": "false"})", true},
        {R"({"enabled": 0})", true},      {R"({})", true},                {R"([false])", true},
        {R"(false)", true},               {"not json", true},
    };
    for (const Row &row : rows) {
        const auto change = AppSettingsEntriesCompanion::insert(AiPromptConfigStore::aiEnabledKey,
                                                                QString::fromUtf8(row.stored), 1);
        blockingWait(database->appSettingsEntries().upsert(*database, change));
        EXPECT_EQ(blockingWait(store.loadAiEnabled()), row.enabled) << row.stored;
    }

    // A database that can no longer answer still gives an answer, not a failure.
    blockingWait(database->close());
    EXPECT_TRUE(blockingWait(store.loadAiEnabled()));
}

} // namespace
