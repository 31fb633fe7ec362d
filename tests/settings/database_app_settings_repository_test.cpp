/*
 * Checks how appearance settings are restored from raw table rows and what a save leaves in the
 * table, using a real database in a temporary folder. Tests put rows in with replaceRows, go
 * through the repository's load and save, and read the table back with storedRows. The time
 * written tells the two sources apart: replaced rows carry 1, while the repository takes its time
 * from the manual clock. The second test also closes the database on purpose to make a save fail,
 * then opens the same file again to see what was kept.
 */
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/app_settings_entries_table.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/app_settings_rows.h"
#include "features/settings/data/database_app_settings_repository.h"

#include "manual_clock.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using SettingsRows = QHash<QString, QString>;

// The settings repository over a real settings table in a temporary file.
class DatabaseAppSettingsRepositoryTest : public ::testing::Test {
protected:
    // The database is open before the repository gets it, and the repository shares the fixture's
    // clock, so a test knows the exact time that saved rows will carry.
    void SetUp() override {
        database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
            dir.filePath(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        repository = std::make_shared<DatabaseAppSettingsRepository>(database, clock);
    }
    // Closes whatever database the member holds at the end, which after the save test is the
    // reopened one.
    void TearDown() override { blockingWait(database->close()); }

    // Clears the table first, so nothing from an earlier case remains. Values go in as raw JSON
    // text: the string dark has to be passed with its quotes, and without them it is a malformed
    // value.
    void replaceRows(const SettingsRows &rows) {
        QString sql = QStringLiteral("DELETE FROM app_settings_entries");
        blockingWait(database->execute(sql));
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            QString insert = QStringLiteral("INSERT INTO app_settings_entries (key, value_json, updated_at) VALUES (?, ?, 1)");
            SqlArgs args{SqlValue(it.key()), SqlValue(it.value())};
            blockingWait(database->execute(insert, args));
        }
    }

    // Also refills times from the same read, so call this before looking at times.
    SettingsRows storedRows() {
        const QList<AppSettingsEntry> entries = blockingWait(database->appSettingsEntries().getAll(*database));
        SettingsRows result;
        times.clear();
        for (const auto &entry : entries) {
            result.insert(entry.key, entry.valueJson);
            times.insert(entry.updatedAt);
        }
        return result;
    }

    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<DatabaseAppSettingsRepository> repository;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1765843200123);
    // The distinct update times seen by the last storedRows; rows with equal times fold into one
    // member.
    QSet<qint64> times;
};

// The texture expected, at opacity 0.09, when the table has no background rows.
const QString concrete = AppBackgroundTextures::path(QStringLiteral("concrete-texture.webp"));

// Restore rules of the appearance from the rows of the table.
TEST_F(DatabaseAppSettingsRepositoryTest, AppearanceRestoreRules) {
    using Rows = QHash<QString, QString>;
    // An empty font means that no font is chosen. An empty background means the preset's own one,
    // which differs from noBackground(), where there is none. Rows that leave out highContrast
    // expect false.
    struct Case {
        const char *name;
        Rows rows;
        QString preset;
        std::optional<QString> font;
        std::optional<AppBackgroundSpec> background;
        bool highContrast = false;
    };
    const auto image = [](const QString &path, double opacity) { return AppBackgroundSpec::image(path, opacity); };
    // A missing row and an unusable one can differ. Without a font row the font is openkai, but a
    // row that is null or not JSON gives no font. Without background rows the concrete texture
    // applies, yet an opacity alone, an unknown kind or a path of the wrong type gives no
    // background. An asset without an opacity gets 0.16, while 1.7 is kept unclamped and the
    // leading space of a path stays. An unusable preset or theme mode falls back to warm_paper.
    const Case cases[] = {
        {"empty table", {}, "warm_paper", "openkai", image(concrete, 0.09)},
        {"legacy dark", {{"settings.appearance.theme_mode", "\"dark\""}}, "night_voyage", "openkai", image(concrete, 0.09)},
        {"legacy light", {{"settings.appearance.theme_mode", "\"light\""}}, "classic_light", "openkai", image(concrete, 0.09)},
        {"legacy upper case", {{"settings.appearance.theme_mode", "\"DARK\""}}, "warm_paper", "openkai", image(concrete, 0.09)},
        {"legacy bare word", {{"settings.appearance.theme_mode", "dark"}}, "warm_paper", "openkai", image(concrete, 0.09)},
        {"preset wins over legacy",
         {{"settings.appearance.theme_preset", "\"sky_note\""}, {"settings.appearance.theme_mode", "\"dark\""}},
         "sky_note", "openkai", image(concrete, 0.09)},
        {"unknown preset", {{"settings.appearance.theme_preset", "\"sepia\""}}, "warm_paper", "openkai", image(concrete, 0.09)},
        {"preset of wrong type", {{"settings.appearance.theme_preset", "3"}}, "warm_paper", "openkai", image(concrete, 0.09)},
        {"font null", {{"settings.appearance.font_family", "null"}}, "warm_paper", std::nullopt, image(concrete, 0.09)},
        {"font not JSON", {{"settings.appearance.font_family", "caladea"}}, "warm_paper", std::nullopt, image(concrete, 0.09)},
        {"font string", {{"settings.appearance.font_family", "\"caladea\""}}, "warm_paper", "caladea", image(concrete, 0.09)},
        {"only the opacity", {{"settings.appearance.background_opacity", "0.2"}}, "warm_paper", "openkai",
         AppBackgroundSpec::noBackground()},
        {"asset without opacity",
         {{"settings.appearance.background_kind", "\"asset\""}, {"settings.appearance.background_asset", "\" a.png\""}},
         "warm_paper", "openkai", image(QStringLiteral(" a.png"), 0.16)},
        {"asset with opacity out of range",
         {{"settings.appearance.background_kind", "\"asset\""}, {"settings.appearance.background_asset", "\"a.png\""},
          {"settings.appearance.background_opacity", "1.7"}},
         "warm_paper", "openkai", image(QStringLiteral("a.png"), 1.7)},
        {"asset with a path of the wrong type",
         {{"settings.appearance.background_kind", "\"asset\""}, {"settings.appearance.background_asset", "12"}},
         "warm_paper", "openkai", AppBackgroundSpec::noBackground()},
        {"unknown kind",
         {{"settings.appearance.background_kind", "\"photo\""}, {"settings.appearance.background_asset", "\"a.png\""}},
         "warm_paper", "openkai", AppBackgroundSpec::noBackground()},
        {"preset default",
         {{"settings.appearance.background_kind", "\"default\""}, {"settings.appearance.background_asset", "null"},
          {"settings.appearance.background_opacity", "null"}},
         "warm_paper", "openkai", std::nullopt},
        {"high contrast", {{"settings.appearance.high_contrast", "true"}}, "warm_paper", "openkai", image(concrete, 0.09), true},
        {"high contrast as text", {{"settings.appearance.high_contrast", "\"true\""}}, "warm_paper", "openkai",
         image(concrete, 0.09)},
    };
    for (const auto &c : cases) {
        replaceRows(c.rows);
        // One repository serves all the cases, so each load has to read the table afresh; an
        // answer kept from the case before would fail here.
        const AppAppearanceState appearance = blockingWait(repository->load()).appearance;
        EXPECT_EQ(appearance.presetId, c.preset) << c.name;
        EXPECT_EQ(appearance.fontFamilyId, c.font) << c.name;
        EXPECT_EQ(appearance.background, c.background) << c.name;
        EXPECT_EQ(appearance.highContrast, c.highContrast) << c.name;
    }
}

TEST_F(DatabaseAppSettingsRepositoryTest, SavesAllRowsAtOnceAndLeavesOtherKeysAlone) {
    // One key the load reads only as a fallback for the preset, and one that is no appearance
    // setting. Both must outlive the save.
    replaceRows({{"settings.appearance.theme_mode", "\"dark\""}, {"reader.migration.remoteStoreKeyV2", "true"}});
    AppSettingsState state = blockingWait(repository->load());
    EXPECT_EQ(state.appearance.presetId, QStringLiteral("night_voyage"));

    // The preset's own background survives a restart as the preset's default.
    state.appearance = state.appearance.copyWith({.clearBackground = true});
    state.penName = QStringLiteral("砚川");
    // 0.5 has an exact binary form, so the comparison of whole states below does not hinge on
    // rounding.
    state.editorKeySoundVolume = 0.5;
    blockingWait(repository->save(state));
    const SettingsRows rows = storedRows();
    // The two rows put in above plus 21 that the save adds.
    EXPECT_EQ(rows.size(), 23);
    EXPECT_EQ(rows.value(QStringLiteral("settings.appearance.theme_mode")), QStringLiteral("\"dark\""));
    EXPECT_EQ(rows.value(QStringLiteral("reader.migration.remoteStoreKeyV2")), QStringLiteral("true"));
    EXPECT_EQ(rows.value(QStringLiteral("settings.profile.pen_name")), QStringLiteral("\"砚川\""));
    // The 1 comes from rows the save did not touch, the other value from the clock for those it
    // wrote. A rewrite of both old rows would remove the 1.
    EXPECT_EQ(times, (QSet<qint64>{1, 1765843200123}));
    const AppSettingsState loaded = blockingWait(repository->load());
    EXPECT_EQ(loaded, state);
    // The saved rows must say outright that the preset's default is meant, because with no
    // background rows at all the load would return the concrete texture.
    EXPECT_FALSE(loaded.appearance.background.has_value());

    // A save that cannot run changes nothing and reaches the caller through the notifier,
    // which keeps the new value published.
    AppSettingsNotifier notifier;
    notifier.seed(repository, loaded);
    // Closed under the notifier, which still holds the repository of this database, so its next
    // save has to fail.
    blockingWait(database->close());
    EXPECT_THROW(blockingWait(notifier.updatePenName(QStringLiteral("Lin"))), AppException);
    EXPECT_EQ(notifier.value().penName, QStringLiteral("Lin"));
    // A new database object on the same file, so the values read below come from what was stored
    // and not from memory.
    database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
        dir.filePath(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
    // Needs no clock, as it is only used for reading.
    repository = std::make_shared<DatabaseAppSettingsRepository>(database);
    // The pen name of the earlier save: the notifier's Lin was published but did not reach the
    // table.
    EXPECT_EQ(blockingWait(repository->load()).penName, QStringLiteral("砚川"));
}

} // namespace
