/*
 * Checks how AI settings are kept as JSON rows in the app's settings table: what each setting
 * reads as when its row is missing, malformed or partly wrong, and what exactly a save writes.
 * Every test gets a fresh fixture with its own temporary root, database and hand-moved clock.
 * Tests put raw text into a row behind the config store's back, read it through the store's load
 * methods, and compare the row again to see what reading or saving did to it. Reads are expected
 * to give defaults even on a closed database, while failing writes must throw. Asynchronous calls
 * run through blockingWait, so the steps of a test happen strictly in the order written.
 */
#include "ai_test_support.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "data/database/database_connection.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "manual_clock.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Holds one database and one clock that both the helpers and config use. A row put in through
// store() is therefore what the next load sees, and moving the clock changes the time stamped on
// the next save.
class AiPromptConfigStoreTest : public ::testing::Test {
protected:
    void SetUp() override { blockingWait(database->ensureOpen()); }
    // The resolver is installed through a static call, so it would outlive the test that set it.
    // One test installs a lambda that refers to a local variable, which must not be called once
    // that test has returned.
    void TearDown() override { AiPromptConfigStore::installBackendUrlResolver(nullptr); }

    // Writes the text as given, so a test can store values that the config's own save methods
    // would not produce. The upsert replaces an earlier row with the same key, which lets loops
    // reuse one key, and the update time is a fixed 1 that does not come from the clock.
    void store(const QString &key, const QString &valueJson) {
        blockingWait(database->appSettingsEntries().upsert(*database, AppSettingsEntriesCompanion::insert(key, valueJson, 1)));
    }
    // Gives the raw row, or an empty optional if the key has none. The tests dereference the
    // result without checking, so call it for a key that has been written.
    std::optional<AppSettingsEntry> storedRow(const QString &key) {
        return blockingWait(database->appSettingsEntries().getByKey(*database, key));
    }

    // Members are built in declaration order and destroyed in reverse. Keep the root first, so
    // that it exists before the database opens and goes away after the fixture has let go of the
    // database.
    test::TempDataRoot root;
    std::shared_ptr<AppDatabase> database = blockingWait(openAppDatabase());
    // The count of milliseconds ends in 123, so a time cut down to whole seconds would show up in
    // the updatedAt checks.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1'767'225'600'123);
    AiPromptConfigStore config{database, clock};
};

// The AI switch reads as on unless a row says plainly that it is off.
TEST_F(AiPromptConfigStoreTest, TheAiSwitchIsOnUnlessStoredAsFalse) {
    // This local hides the fixture's store() helper, which is why the loop below has to write
    // this->store. It reads the same database and is given no clock, as the test saves nothing
    // through it.
    AiPromptConfigStore store(database);
    EXPECT_TRUE(blockingWait(store.loadAiEnabled())) << "no row";

    struct Row {
        const char *stored;
        bool enabled;
    };
    // Only the JSON boolean false under "enabled" in an object switches AI off. The string
    // "false", the number 0, a missing member, an array, a bare false and broken JSON all read as
    // on.
    const Row rows[] = {
        {R"({"enabled": false})", false}, {R"({"enabled": true})", true}, {R"({"enabled": "false"})", true},
        {R"({"enabled": 0})", true},      {R"({})", true},                {R"([false])", true},
        {R"(false)", true},               {"not json", true},
    };
    for (const Row &row : rows) {
        this->store(AiPromptConfigStore::aiEnabledKey, QString::fromUtf8(row.stored));
        EXPECT_EQ(blockingWait(store.loadAiEnabled()), row.enabled) << row.stored;
    }

    // A database that can no longer answer still gives an answer, not a failure.
    blockingWait(database->close());
    EXPECT_TRUE(blockingWait(store.loadAiEnabled()));
}

TEST_F(AiPromptConfigStoreTest, WithoutRowsEveryReadGivesItsDefault) {
    AiPromptConfigStore store(database);
    // No resolver is installed here, so the address comes back empty instead of failing.
    EXPECT_EQ(blockingWait(store.loadBackendUrl()), QString());
    EXPECT_EQ(blockingWait(store.loadQualityTier()), QStringLiteral("standard"));
    // Results wait for the author's review unless the author turned that off.
    EXPECT_TRUE(blockingWait(store.loadAiResultReviewEnabled()));
    EXPECT_EQ(blockingWait(store.loadChapterTitlePreferences()), ChapterTitleGenerationPreferences{});
    EXPECT_EQ(blockingWait(store.loadWritingPreferences()), AiWritingPreferences{});
    EXPECT_EQ(blockingWait(store.loadTemperatures()), AiPromptRecipeCatalog::defaultTemperaturesByFunctionName());

    const AiAssistRecipesRead read = blockingWait(store.loadAssistRecipesWithReport());
    // The comparison covers the order of the nine built-in actions as well as their names. A later
    // test relies on that order when it looks for "polish" at index 4.
    EXPECT_EQ(read.recipes.keys(),
              QStringList({"continueWriting", "nextHint", "expand", "condense", "polish", "analyzeChapter",
                           "writeChapter", "generateChapterTitle", "generateCover"}));
    EXPECT_TRUE(read.fellBackActionIds.isEmpty());
    EXPECT_FALSE(read.storedValueUnreadable);

    // Not in the map, yet it has its own built-in recipe.
    const AiAssistContextRecipe summarize = blockingWait(store.loadAssistRecipe(QStringLiteral("summarizeChapter")));
    EXPECT_EQ(summarize.tokenBudget, 6000);
    EXPECT_EQ(summarize.graphSources.size(), 2);

    // An action name that nothing knows still gets a usable config: a budget of 4000 and blocks
    // that are switched off with a count of 5.
    const ContinuePromptConfig unknown = blockingWait(store.loadPromptConfigForAction(QStringLiteral("rewriteAll")));
    EXPECT_EQ(unknown.tokenBudget, 4000);
    EXPECT_EQ(unknown.workInfo, (ContextBlockConfig{false, 5, false}));
    EXPECT_EQ(unknown.worldRule, (ContextBlockConfig{false, 5, false}));
    EXPECT_EQ(unknown.userInput, (ContextBlockConfig{false, 5, false}));
}

TEST_F(AiPromptConfigStoreTest, TheBackendUrlIsTheInstalledResolversAnswerTrimmed) {
    QString address = QStringLiteral("  https://api.example.test/v1 \n");
    // The lambda captures by reference, so the assignment below changes its next answer without a
    // new install.
    AiPromptConfigStore::installBackendUrlResolver([&] { return address; });
    EXPECT_EQ(blockingWait(config.loadBackendUrl()), QStringLiteral("https://api.example.test/v1"));
    // Asked at each call, so a change of environment reaches the next service built.
    address = QStringLiteral("https://dev.example.test");
    EXPECT_EQ(blockingWait(config.loadBackendUrl()), QStringLiteral("https://dev.example.test"));
}

// Bad rows read as the setting's default and stay stored as they were until the author saves.
TEST_F(AiPromptConfigStoreTest, BadRowsReadAsDefaultsAndAreLeftAlone) {
    // The check is stored with its row because each setting has its own load method and result
    // type. The closures capture the fixture by reference and run in the loop, right after their
    // row is stored.
    struct Row {
        QString key;
        const char *stored;
        std::function<void()> check;
    };
    // The accepted values next to the bad ones show where the line runs: "advanced" counts but
    // "Advanced" does not, as tier names are case-sensitive. A minLength given as the string "3"
    // makes the title preferences read as their defaults.
    const Row rows[] = {
        {AiPromptConfigStore::aiEnabledKey, R"({"enabled": "yes"})", [&] { EXPECT_TRUE(blockingWait(config.loadAiEnabled())); }},
        {AiPromptConfigStore::resultReviewKey, R"({"enabled": "yes"})",
         [&] { EXPECT_TRUE(blockingWait(config.loadAiResultReviewEnabled())); }},
        {AiPromptConfigStore::resultReviewKey, "not json", [&] { EXPECT_TRUE(blockingWait(config.loadAiResultReviewEnabled())); }},
        {AiPromptConfigStore::resultReviewKey, R"({"enabled": false})",
         [&] { EXPECT_FALSE(blockingWait(config.loadAiResultReviewEnabled())); }},
        {AiPromptConfigStore::qualityTierKey, R"({"qualityTier": "Advanced"})",
         [&] { EXPECT_EQ(blockingWait(config.loadQualityTier()), QStringLiteral("standard")); }},
        {AiPromptConfigStore::qualityTierKey, R"({"qualityTier": "advanced"})",
         [&] { EXPECT_EQ(blockingWait(config.loadQualityTier()), QStringLiteral("advanced")); }},
        {AiPromptConfigStore::chapterTitleKey, R"({"minLength": "3"})",
         [&] { EXPECT_EQ(blockingWait(config.loadChapterTitlePreferences()), ChapterTitleGenerationPreferences{}); }},
        {AiPromptConfigStore::chapterTitleKey, R"({"minLength": 8, "maxLength": 4})",
         [&] {
             // A maximum below the minimum is raised to it instead of the row being dropped: 8 and
             // 4 read as 8 and 8.
             const auto preferences = blockingWait(config.loadChapterTitlePreferences());
             EXPECT_EQ(preferences.minLength, 8);
             EXPECT_EQ(preferences.maxLength, 8);
         }},
        {AiPromptConfigStore::writingPreferencesKey, "[1.5]",
         [&] { EXPECT_EQ(blockingWait(config.loadWritingPreferences()), AiWritingPreferences{}); }},
        {AiPromptConfigStore::writingPreferencesKey, R"({"continueChars": 500.0, "expandRatio": 2})",
         [&] {
             // Number types are read leniently here: 500.0 is taken as the whole number 500, and
             // the integer 2 as the ratio 2.0. Recipe members are stricter, as a later test shows
             // with 4123.0.
             const auto preferences = blockingWait(config.loadWritingPreferences());
             EXPECT_EQ(preferences.continueChars, 500);
             EXPECT_EQ(preferences.expandRatio, 2.0);
         }},
        {AiPromptConfigStore::temperaturesKey, "{oops",
         [&] { EXPECT_EQ(blockingWait(config.loadTemperatures()), AiPromptRecipeCatalog::defaultTemperaturesByFunctionName()); }},
    };
    for (const Row &row : rows) {
        // Several rows share a key, so the trace carries the stored text too, to tell which one
        // failed.
        SCOPED_TRACE(row.key.toStdString() + " " + row.stored);
        store(row.key, QString::fromUtf8(row.stored));
        row.check();
        // Compares the raw text, so even a rewrite with the same meaning but different spacing
        // would fail.
        EXPECT_EQ(storedRow(row.key)->valueJson, QString::fromUtf8(row.stored));
    }
}

TEST_F(AiPromptConfigStoreTest, TemperaturesAreClampedAndUnknownNamesAdded) {
    // Covers each way a temperature is settled. 1.7 and -0.2 are clamped to 1.0 and 0.0, "hot" is
    // no number and gives the default 0.45, and names left out, such as "nextHint", keep their
    // defaults. The unknown names "sketch" and "dream" are added under the same clamp, so 3
    // becomes 1.0.
    store(AiPromptConfigStore::temperaturesKey,
          QStringLiteral(R"({"continueWriting": 1.7, "expand": -0.2, "condense": "hot", "sketch": 0.4, "polish": 1, "dream": 3})"));
    const AiTemperatureEntries temperatures = blockingWait(config.loadTemperatures());
    const AiTemperatureEntries expected = {
        {"continueWriting", 1.0}, {"expand", 0.0},          {"condense", 0.45}, {"polish", 1.0},
        {"nextHint", 0.72},       {"analyzeChapter", 0.2}, {"summarize", 0.3}, {"sketch", 0.4},
        {"dream", 1.0},
    };
    EXPECT_EQ(temperatures, expected);
}

TEST_F(AiPromptConfigStoreTest, StoredRecipesGoOverTheBuiltInsEntryByEntry) {
    // Sets the budget, the trimming and the selection window to values that are checked below, so
    // that the stored recipe can be told from the built-in one.
    const char *custom = R"({"contentSources": {"selectedText": {"enabled": true, "count": 1, "smartFilter": false}},
                             "graphSources": {}, "tokenBudget": 900, "smartTrim": false,
                             "selectionWindow": {"beforeChars": 100, "afterChars": 50}})";
    store(AiPromptConfigStore::assistRecipesKey,
          QStringLiteral(R"({"expand": 5, "polish": %1, "myAction": {"contentSources": {"chapterSummary": {"count": 2}}}})")
              .arg(QString::fromUtf8(custom)));
    const AiAssistRecipesRead read = blockingWait(config.loadAssistRecipesWithReport());
    // The 5 stored for "expand" is not reported as a fallback. That list is for recipes that are
    // objects but have a wrongly typed member.
    EXPECT_TRUE(read.fellBackActionIds.isEmpty());
    // Nine built-ins plus "myAction". The stored "polish" replaces an entry and adds none, and
    // "expand" keeps its built-in.
    EXPECT_EQ(read.recipes.keys().size(), 10);
    EXPECT_EQ(read.recipes.keys().last(), QStringLiteral("myAction"));
    EXPECT_EQ(read.recipes.keys().at(4), QStringLiteral("polish")) << "a stored recipe takes the built-in's place";
    EXPECT_EQ(read.recipes.find(QStringLiteral("expand")), AiAssistContextRecipe::defaultsFor(QStringLiteral("expand")))
        << "an entry that is no object is skipped";

    const AiAssistContextRecipe polish = *read.recipes.find(QStringLiteral("polish"));
    EXPECT_EQ(polish.tokenBudget, 900);
    EXPECT_FALSE(polish.smartTrim);
    EXPECT_EQ(polish.effectiveSelectionWindow(), (AiSelectionContextWindow{100, 50}));

    // Without a stored window an action takes its catalogue window, and writes none back.
    const AiAssistContextRecipe mine = blockingWait(config.loadAssistRecipe(QStringLiteral("myAction")));
    // Members missing from a stored recipe take general defaults, so "myAction" gets the same 4000
    // budget as an unknown action.
    EXPECT_EQ(mine.tokenBudget, 4000);
    EXPECT_TRUE(mine.smartTrim);
    EXPECT_EQ(mine.effectiveSelectionWindow(), (AiSelectionContextWindow{0, 0}));
    // The window in effect is worked out on demand and kept apart from a stored one, so saving a
    // recipe again does not turn a catalogue default into a fixed choice.
    EXPECT_FALSE(mine.toJson().contains("selectionWindow"));
    // "chapterSummary" stands in for "chapterSummaries"; a source without members takes the defaults.
    EXPECT_EQ(mine.toPromptConfig().chapterSummaries, (ContextBlockConfig{true, 2, false}));
}

// One wrongly typed member costs only its own recipe, and says so without repeating the value.
TEST_F(AiPromptConfigStoreTest, AWronglyTypedMemberFallsBackOnlyItsOwnRecipe) {
    test::ConsoleCapture console;
    // Diagnostics are reached through static calls, so earlier state is cleared before the
    // install. The install has to come before the first load, because the loop reads the report
    // back from the log file.
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());

    // Pairs a faulty recipe with the text by which the log must name the bad member. Nested
    // members carry their path, as in contentSources.nearbyText.
    struct Row {
        const char *faulty;
        const char *member;
    };
    // Recipe members are type-strict: 4123.0 and 5.0 are refused although they are whole numbers,
    // and the strings "true" and "on" do not count as booleans.
    const Row rows[] = {
        {R"({"tokenBudget": 4123.0})", "tokenBudget"},
        {R"({"smartTrim": "true"})", "smartTrim"},
        {R"({"contentSources": {"nearbyText": {"count": 5.0}}})", R"(contentSources.nearbyText: "count")"},
        {R"({"graphSources": {"worldRule": {"enabled": "on"}}})", R"(graphSources.worldRule: "enabled")"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.faulty);
        // The sound "polish" entry sits beside the faulty one, so its 777 shows that the fault did
        // not spread to the rest of the map.
        const QString stored = QStringLiteral(R"({"expand": %1, "polish": {"tokenBudget": 777}})").arg(QString::fromUtf8(row.faulty));
        store(AiPromptConfigStore::assistRecipesKey, stored);
        const AiAssistRecipesRead read = blockingWait(config.loadAssistRecipesWithReport());
        EXPECT_EQ(read.fellBackActionIds, QStringList{QStringLiteral("expand")});
        EXPECT_EQ(read.recipes.find(QStringLiteral("expand")), AiAssistContextRecipe::defaultsFor(QStringLiteral("expand")));
        EXPECT_EQ(read.recipes.find(QStringLiteral("polish"))->tokenBudget, 777);
        EXPECT_EQ(storedRow(AiPromptConfigStore::assistRecipesKey)->valueJson, stored);

        // Takes the newest message, so this must follow the load directly, with nothing in between
        // that logs.
        const QString line = test::logMessages(*AppDiagnostics::logFilePath()).last();
        EXPECT_TRUE(line.contains(QStringLiteral("\"expand\""))) << line.toStdString();
        EXPECT_TRUE(line.contains(QString::fromUtf8(row.member))) << line.toStdString();
        // The log should name the action and the member but not quote what was stored. The numbers
        // looked for are those of the first and third rows.
        EXPECT_FALSE(line.contains(QStringLiteral("4123")) || line.contains(QStringLiteral("5.0"))) << line.toStdString();
    }

    // When the whole value cannot be parsed there are no entries to judge one by one. The read
    // then sets storedValueUnreadable and returns the full set of built-ins.
    store(AiPromptConfigStore::assistRecipesKey, QStringLiteral("not json"));
    const AiAssistRecipesRead unreadable = blockingWait(config.loadAssistRecipesWithReport());
    EXPECT_TRUE(unreadable.storedValueUnreadable);
    EXPECT_EQ(unreadable.recipes, AiAssistRecipeMap::builtIns());
    // Undoes the install above, which would otherwise stay in force beyond this test.
    AppDiagnostics::resetForTesting();
}

TEST_F(AiPromptConfigStoreTest, SavesWriteOneRowEachWithTheTimeInMilliseconds) {
    // These saves happen without moving the clock, so their rows carry the fixture's starting
    // time.
    blockingWait(config.saveAiEnabled(false));
    blockingWait(config.saveQualityTier(QStringLiteral("advanced")));
    blockingWait(config.saveAiResultReviewEnabled(false));
    ChapterTitleGenerationPreferences title;
    title.minLength = 4;
    blockingWait(config.saveChapterTitlePreferences(title));
    AiWritingPreferences writing;
    writing.expandRatio = 2.0;
    blockingWait(config.saveWritingPreferences(writing));

    // Saved JSON is compact, without spaces, and is compared as text.
    EXPECT_EQ(storedRow(AiPromptConfigStore::aiEnabledKey)->valueJson, QStringLiteral(R"({"enabled":false})"));
    EXPECT_EQ(storedRow(AiPromptConfigStore::qualityTierKey)->valueJson, QStringLiteral(R"({"qualityTier":"advanced"})"));
    EXPECT_EQ(storedRow(AiPromptConfigStore::resultReviewKey)->updatedAt, 1'767'225'600'123);
    EXPECT_FALSE(blockingWait(config.loadAiEnabled()));
    EXPECT_EQ(blockingWait(config.loadQualityTier()), QStringLiteral("advanced"));
    EXPECT_FALSE(blockingWait(config.loadAiResultReviewEnabled()));
    EXPECT_EQ(blockingWait(config.loadChapterTitlePreferences()), title);
    EXPECT_EQ(blockingWait(config.loadWritingPreferences()), writing);

    // Starts from an empty map, so the row should hold "condense" alone. copyWith changes the
    // window and leaves the other members at their built-in values.
    AiAssistRecipeMap recipes;
    recipes.put(AiAssistContextRecipe::defaultsFor(QStringLiteral("condense"))
                    .copyWith({.selectionWindow = AiSelectionContextWindow{10, 20}}));
    // Moves the time from ...123 to ...128, which shows that the clock is read at each save and
    // not once when the store is built.
    clock->advance(5);
    blockingWait(config.saveAssistRecipes(recipes));
    const AppSettingsEntry saved = *storedRow(AiPromptConfigStore::assistRecipesKey);
    EXPECT_EQ(saved.updatedAt, 1'767'225'600'128);
    // Comparing text also fixes the order of the members. The window 10 and 20 is written out
    // because it was set explicitly, unlike that of "myAction" in the earlier test.
    EXPECT_EQ(saved.valueJson,
              QStringLiteral(R"({"condense":{"contentSources":{"selectedText":{"enabled":true,"count":1,"smartFilter":false},)"
                             R"("nearbyText":{"enabled":true,"count":1,"smartFilter":false},"userInput":{"enabled":true,"count":1,"smartFilter":false}},)"
                             R"("graphSources":{"chapterPrompt":{"enabled":false,"count":1,"smartFilter":false},)"
                             R"("character":{"enabled":true,"count":3,"smartFilter":true},"rhythm":{"enabled":true,"count":1,"smartFilter":true},)"
                             R"("writingNorms":{"enabled":true,"count":1,"smartFilter":false},"worldRule":{"enabled":true,"count":3,"smartFilter":false}},)"
                             R"("tokenBudget":2200,"smartTrim":true,"selectionWindow":{"beforeChars":10,"afterChars":20}}})"));
    // The stored value is exactly the saved map: the built-ins are not merged back in on save.
    EXPECT_EQ(blockingWait(config.loadAssistRecipe(QStringLiteral("condense"))), recipes.recipes().first());

    // A reset writes the built-ins into the row instead of deleting it, which the raw row below
    // confirms.
    blockingWait(config.resetAssistRecipes());
    EXPECT_EQ(blockingWait(config.loadAssistRecipes()), AiAssistRecipeMap::builtIns());
    EXPECT_EQ(json::parse(storedRow(AiPromptConfigStore::assistRecipesKey)->valueJson), AiAssistRecipeMap::builtIns().toJson());
}

TEST_F(AiPromptConfigStoreTest, AThirdTierIsRefusedAndFailingWritesReachTheCaller) {
    // Puts a valid row in place first, so the check after the refused save can show that it was
    // left untouched.
    blockingWait(config.saveQualityTier(QStringLiteral("standard")));
    try {
        blockingWait(config.saveQualityTier(QStringLiteral("premium")));
        // Reached only if the save did not throw. FAIL ends the test here, before the remaining
        // checks.
        FAIL() << "a third tier was saved";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("qualityTier"));
        EXPECT_EQ(error.invalidValue(), QStringLiteral("premium"));
    }
    EXPECT_EQ(storedRow(AiPromptConfigStore::qualityTierKey)->valueJson, QStringLiteral(R"({"qualityTier":"standard"})"));

    blockingWait(database->close());
    // With the database closed, a save must throw so that the caller learns the setting was not
    // kept. Loads go the other way and answer with defaults.
    EXPECT_ANY_THROW(blockingWait(config.saveAiEnabled(true)));
    EXPECT_ANY_THROW(blockingWait(config.saveAssistRecipes(AiAssistRecipeMap::builtIns())));
    // Reads still answer.
    EXPECT_EQ(blockingWait(config.loadAssistRecipes()), AiAssistRecipeMap::builtIns());
    EXPECT_TRUE(blockingWait(config.loadAiResultReviewEnabled()));
}

// Everything the settings page edits, changed from the built-in values.
AiPromptSettings editedSettings() {
    // All six fields differ from what a missing row would read as. If saveAllSettings left one
    // out, reading it back would give the default and fail the comparison.
    AiPromptSettings settings;
    settings.aiEnabled = false;
    settings.qualityTier = QStringLiteral("advanced");
    settings.resultReviewEnabled = false;
    settings.writingPreferences.expandRatio = 2.0;
    settings.recipes.put(AiAssistContextRecipe::defaultsFor(QStringLiteral("condense"))
                             .copyWith({.selectionWindow = AiSelectionContextWindow{400, 0}}));
    settings.titlePreferences.minLength = 4;
    return settings;
}

// The rows that are saved and reset as one group. The temperatures key is left out on purpose of
// the tests below: a reset must not touch it.
QStringList pageKeys() {
    return {AiPromptConfigStore::aiEnabledKey,          AiPromptConfigStore::qualityTierKey,
            AiPromptConfigStore::resultReviewKey,       AiPromptConfigStore::writingPreferencesKey,
            AiPromptConfigStore::assistRecipesKey,      AiPromptConfigStore::chapterTitleKey};
}

TEST_F(AiPromptConfigStoreTest, SavingEverythingWritesTheSixRowsTogetherOrNotAtAll) {
    const AiPromptSettings edited = editedSettings();
    blockingWait(config.saveAllSettings(edited));
    EXPECT_FALSE(blockingWait(config.loadAiEnabled()));
    EXPECT_EQ(blockingWait(config.loadQualityTier()), QStringLiteral("advanced"));
    EXPECT_FALSE(blockingWait(config.loadAiResultReviewEnabled()));
    EXPECT_EQ(blockingWait(config.loadWritingPreferences()), edited.writingPreferences);
    EXPECT_EQ(blockingWait(config.loadAssistRecipes()), edited.recipes);
    EXPECT_EQ(blockingWait(config.loadChapterTitlePreferences()), edited.titlePreferences);
    // Each row holds what its own save writes.
    EXPECT_EQ(storedRow(AiPromptConfigStore::aiEnabledKey)->valueJson, QStringLiteral(R"({"enabled":false})"));
    EXPECT_EQ(storedRow(AiPromptConfigStore::resultReviewKey)->valueJson, QStringLiteral(R"({"enabled":false})"));
    EXPECT_EQ(storedRow(AiPromptConfigStore::chapterTitleKey)->updatedAt, 1'767'225'600'123);
    // The snapshot that both failure cases below are measured against.
    const QList<AppSettingsEntry> before = blockingWait(database->appSettingsEntries().getByKeys(*database, pageKeys()));
    // Stops the test if a row is missing, as comparing two incomplete lists would prove nothing
    // about the six.
    ASSERT_EQ(before.size(), 6);

    // The fourth row cannot be written: none of the six changes.
    blockingWait(database->execute(QStringLiteral(
        "CREATE TRIGGER fail_insert BEFORE INSERT ON app_settings_entries WHEN NEW.key = '%1' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END").arg(AiPromptConfigStore::writingPreferencesKey)));
    // An upsert may act as an insert or as an update, so both are blocked for this key.
    // RAISE(ABORT) undoes just the failing statement, so rows written earlier in the same save go
    // back only if the transaction around them is rolled back.
    blockingWait(database->execute(QStringLiteral(
        "CREATE TRIGGER fail_update BEFORE UPDATE ON app_settings_entries WHEN NEW.key = '%1' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END").arg(AiPromptConfigStore::writingPreferencesKey)));
    // A row that was rewritten despite the failure would carry a time 1000 ms after the one in the
    // snapshot.
    clock->advance(1000);
    EXPECT_ANY_THROW(blockingWait(config.saveAllSettings(AiPromptSettings{})));
    EXPECT_ANY_THROW(blockingWait(config.resetAllSettings()));
    QList<AppSettingsEntry> after = blockingWait(database->appSettingsEntries().getByKeys(*database, pageKeys()));
    // Sorts by key so that the comparison does not depend on the order in which rows are returned.
    // The list is taken by value, which leaves the snapshot as it is.
    const auto byKey = [](QList<AppSettingsEntry> rows) {
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
        return rows;
    };
    EXPECT_EQ(byKey(after), byKey(before));

    // A third tier is refused before anything is written.
    blockingWait(database->execute(QStringLiteral("DROP TRIGGER fail_insert")));
    // Both triggers have to be gone by now. Otherwise unchanged rows could be due to them and not
    // to the check on the tier.
    blockingWait(database->execute(QStringLiteral("DROP TRIGGER fail_update")));
    // Its other fields keep their defaults, which differ from the stored edited values, so a write
    // made before the tier check would change a row.
    AiPromptSettings premium;
    premium.qualityTier = QStringLiteral("premium");
    // Names the exception type, since a database error would also throw but would mean that the
    // tier had got past the check.
    EXPECT_THROW(blockingWait(config.saveAllSettings(premium)), ArgumentError);
    after = blockingWait(database->appSettingsEntries().getByKeys(*database, pageKeys()));
    EXPECT_EQ(byKey(after), byKey(before));
}

TEST_F(AiPromptConfigStoreTest, ResettingEverythingStoresTheBuiltInsWithReviewOnAndKeepsTheTemperatures) {
    // Stored as raw text, so the last check can compare it character for character.
    store(AiPromptConfigStore::temperaturesKey, QStringLiteral(R"({"continueWriting":0.2})"));
    // Moves all six rows away from the built-ins first, so the defaults read below must come from
    // the reset.
    blockingWait(config.saveAllSettings(editedSettings()));
    blockingWait(config.resetAllSettings());
    EXPECT_TRUE(blockingWait(config.loadAiEnabled()));
    EXPECT_EQ(blockingWait(config.loadQualityTier()), QStringLiteral("standard"));
    // Stored as on, so nothing is applied to the story unseen after a reset.
    EXPECT_EQ(storedRow(AiPromptConfigStore::resultReviewKey)->valueJson, QStringLiteral(R"({"enabled":true})"));
    EXPECT_EQ(blockingWait(config.loadWritingPreferences()), AiWritingPreferences{});
    EXPECT_EQ(blockingWait(config.loadAssistRecipes()), AiAssistRecipeMap::builtIns());
    EXPECT_EQ(blockingWait(config.loadChapterTitlePreferences()), ChapterTitleGenerationPreferences{});
    // The temperatures have a row of their own outside the group, and the reset must not rewrite
    // it or fill in the names it lacks.
    EXPECT_EQ(storedRow(AiPromptConfigStore::temperaturesKey)->valueJson, QStringLiteral(R"({"continueWriting":0.2})"));
}

} // namespace
