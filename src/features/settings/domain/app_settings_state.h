#pragma once

#include "app/app_appearance.h"

#include <QString>

#include <optional>

namespace inkvale {

enum class AppLocaleSetting { system, zh, en };
enum class EditorKeySoundStyle { typewriter, mechanical, soft, wood, retro };
enum class WorkspaceDirectorySelectionResult { updated, cancelled, unsupported };

QString toWire(AppLocaleSetting setting);
QString toWire(EditorKeySoundStyle style);
// Exact, case-sensitive names; anything else gives the fallback.
AppLocaleSetting appLocaleSettingFromWire(const std::optional<QString> &name,
                                          AppLocaleSetting fallback = AppLocaleSetting::system);
EditorKeySoundStyle editorKeySoundStyleFromWire(const std::optional<QString> &name,
                                                EditorKeySoundStyle fallback = EditorKeySoundStyle::typewriter);

struct AppSettingsChanges;

// The application settings the whole system reads. A new value replaces the old one on
// every change.
struct AppSettingsState {
    AppAppearanceState appearance = AppAppearanceState::defaults();
    AppLocaleSetting localeSetting = AppLocaleSetting::system;
    QString penName;
    QString accountDisplayName;
    // Stored and read back; no operation changes it.
    double editorFontScale = 1.0;
    bool autosaveEnabled = true;
    qint64 autosaveDelayMillis = 800;
    qint64 snapshotRetentionCount = 5;
    bool editorKeySoundEnabled = false;
    EditorKeySoundStyle editorKeySoundStyle = EditorKeySoundStyle::typewriter;
    double editorKeySoundVolume = 0.35;
    // None means the default workspace location.
    std::optional<QString> workspaceRootPath;
    bool preferGridView = false;
    bool preferDescendingSort = false;
    bool showStatsOverviewCard = true;
    bool showTrashRetentionNoticeCard = true;

    AppSettingsState copyWith(const AppSettingsChanges &changes) const;

    bool operator==(const AppSettingsState &) const = default;
};

// Arguments of copyWith: every field but editorFontScale, which is always copied.
struct AppSettingsChanges {
    std::optional<AppAppearanceState> appearance{};
    std::optional<AppLocaleSetting> localeSetting{};
    std::optional<QString> penName{};
    std::optional<QString> accountDisplayName{};
    std::optional<bool> autosaveEnabled{};
    std::optional<qint64> autosaveDelayMillis{};
    std::optional<qint64> snapshotRetentionCount{};
    std::optional<bool> editorKeySoundEnabled{};
    std::optional<EditorKeySoundStyle> editorKeySoundStyle{};
    std::optional<double> editorKeySoundVolume{};
    std::optional<QString> workspaceRootPath{};
    // Drops the workspace folder whatever workspaceRootPath says.
    bool clearWorkspaceRootPath = false;
    std::optional<bool> preferGridView{};
    std::optional<bool> preferDescendingSort{};
    std::optional<bool> showStatsOverviewCard{};
    std::optional<bool> showTrashRetentionNoticeCard{};
};

} // namespace inkvale
