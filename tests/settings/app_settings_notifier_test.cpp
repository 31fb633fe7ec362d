/*
 * Runs the settings notifier against an in-memory repository and a picker with a fixed answer, so
 * a test decides whether a save fails and which folder comes back. Each notifier starts without a
 * repository; seed hands it one together with the loaded state, and updates made after that are
 * saved. blockingWait runs each update to its end, so the expectations can read the notifier and
 * the repository directly. Author names are resolved in a test of their own that needs no
 * notifier.
 */
#include "app/platform/app_tasks.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/domain/local_author_name.h"
#include "app/shell/app_file_picker.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Keeps saved states in memory; can be told to fail.
class RecordingSettingsRepository : public AppSettingsRepository {
public:
    QCoro::Task<AppSettingsState> load() override {
        AppSettingsState state = saved.value_or(AppSettingsState());
        co_return state;
    }
    QCoro::Task<> save(AppSettingsState state) override {
        // Counted before the failure check, so an attempt that throws counts too.
        ++saves;
        if (failing) {
            throw AppException(QStringLiteral("database_write_failed"), QStringLiteral("disk full"));
        }
        saved = state;
        co_return;
    }
    // Empty until a save succeeds, which keeps "never saved" apart from "saved with defaults";
    // load answers with a default state while it is empty.
    std::optional<AppSettingsState> saved;
    int saves = 0;
    bool failing = false;
};

// The two arguments give three answers: false for unsupported, true alone for a cancelled pick,
// true with a path for a chosen folder.
class NoFolderPicker : public AppFilePicker {
public:
    explicit NoFolderPicker(bool supported, std::optional<QString> folder = std::nullopt)
        : _supported(supported), _folder(std::move(folder)) {}
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override {
        std::optional<QString> folder = _folder;
        co_return folder;
    }
    bool supportsDirectoryPicker() const override { return _supported; }

private:
    bool _supported;
    std::optional<QString> _folder;
};

TEST(AppSettingsNotifierTest, UpdatesPublishAtOnceAndSaveOnlyOnceSeeded) {
    AppSettingsNotifier notifier;
    QSignalSpy changes(&notifier, &AppSettingsNotifier::changed);
    auto repository = std::make_shared<RecordingSettingsRepository>();

    // With no repository seeded, the update is only published: "  Lin  " is trimmed to "Lin" and
    // nothing is saved.
    blockingWait(notifier.updatePenName(QStringLiteral("  Lin  ")));
    EXPECT_EQ(notifier.value().penName, QStringLiteral("Lin"));
    EXPECT_EQ(repository->saves, 0);

    AppSettingsState loaded;
    loaded.autosaveDelayMillis = 1200;
    // Seeding publishes the loaded state but does not write it back, so the save count stays 0.
    notifier.seed(repository, loaded);
    EXPECT_EQ(notifier.value().autosaveDelayMillis, 1200);
    EXPECT_EQ(repository->saves, 0);

    const auto night = notifier.value().appearance.copyWith({.presetId = QStringLiteral("night_voyage")});
    blockingWait(notifier.updateAppearance(night));
    EXPECT_EQ(repository->saves, 1);
    ASSERT_TRUE(repository->saved);
    EXPECT_EQ(repository->saved->appearance.presetId, QStringLiteral("night_voyage"));
    // A save takes the whole state, so the seeded 1200 is stored along with the new preset.
    EXPECT_EQ(repository->saved->autosaveDelayMillis, 1200);

    // A volume above 1 is kept as given, not cut down to 1.
    blockingWait(notifier.updateEditorKeySoundVolume(1.5));
    EXPECT_DOUBLE_EQ(notifier.value().editorKeySoundVolume, 1.5);
    blockingWait(notifier.updateShowStatsOverviewCard());
    EXPECT_FALSE(notifier.value().showStatsOverviewCard);
    // Four updates and the seed give one signal each: 4 + 1 = 5.
    EXPECT_EQ(changes.count(), 5);
}

TEST(AppSettingsNotifierTest, AFailedSaveFailsTheUpdateButKeepsTheValue) {
    AppSettingsNotifier notifier;
    auto repository = std::make_shared<RecordingSettingsRepository>();
    notifier.seed(repository, AppSettingsState());
    repository->failing = true;
    EXPECT_THROW(blockingWait(notifier.updateAccountDisplayName(QStringLiteral(" Ana "))), AppException);
    EXPECT_EQ(notifier.value().accountDisplayName, QStringLiteral("Ana"));
    repository->failing = false;
    // Saving an unrelated field also stores "Ana", because the name stayed in the state after its
    // own save failed.
    blockingWait(notifier.updatePreferGridView(true));
    EXPECT_EQ(repository->saved->accountDisplayName, QStringLiteral("Ana"));
}

TEST(AppSettingsNotifierTest, ChoosingTheWorkspaceFolder) {
    AppSettingsNotifier notifier;
    NoFolderPicker cancelled(true);
    NoFolderPicker unsupported(false);
    NoFolderPicker chosen(true, QStringLiteral(" /tmp/works "));
    // The two picks that give no folder come first, so the path must still be unset after both.
    EXPECT_EQ(blockingWait(notifier.chooseWorkspaceRoot(cancelled)), WorkspaceDirectorySelectionResult::cancelled);
    EXPECT_EQ(blockingWait(notifier.chooseWorkspaceRoot(unsupported)), WorkspaceDirectorySelectionResult::unsupported);
    EXPECT_FALSE(notifier.value().workspaceRootPath.has_value());
    EXPECT_EQ(blockingWait(notifier.chooseWorkspaceRoot(chosen)), WorkspaceDirectorySelectionResult::updated);
    // The spaces around the path stay, unlike those around names, since they can be part of a real
    // folder name.
    EXPECT_EQ(notifier.value().workspaceRootPath, QStringLiteral(" /tmp/works "));
    blockingWait(notifier.clearWorkspaceRootPath());
    EXPECT_FALSE(notifier.value().workspaceRootPath.has_value());
}

TEST(LocalAuthorNameTest, AccountThenPenNameThenAnonymous) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(LocalAuthorName::resolve(QStringLiteral(" Ana "), QStringLiteral("Pen"), english), QStringLiteral("Ana"));
    EXPECT_EQ(LocalAuthorName::resolve(QStringLiteral("  "), QStringLiteral("  Pen  "), english), QStringLiteral("Pen"));
    EXPECT_EQ(LocalAuthorName::resolve({}, {}, chinese), QStringLiteral("匿名"));
    // U+3000 is the ideographic space; a name made only of it counts as blank, just like one of
    // plain spaces.
    EXPECT_EQ(LocalAuthorName::resolve(QStringLiteral("\u3000"), {}, english), QStringLiteral("anonymous"));
}

} // namespace
