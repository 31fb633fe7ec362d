#pragma once

#include "features/settings/domain/app_settings_state.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace inkvale {

// The settings as rows of (key, JSON text) in the settings table.
//
// An appearance without a background of its own (the preset's default) is written with
// the kind "default" and read back as such, so that the default texture of the preset
// survives a restart; an explicit "no background" is written as kind "none".
struct AppSettingsRows {
    static constexpr QLatin1StringView themePresetKey{"settings.appearance.theme_preset"};
    static constexpr QLatin1StringView fontFamilyKey{"settings.appearance.font_family"};
    static constexpr QLatin1StringView backgroundKindKey{"settings.appearance.background_kind"};
    static constexpr QLatin1StringView backgroundAssetKey{"settings.appearance.background_asset"};
    static constexpr QLatin1StringView backgroundOpacityKey{"settings.appearance.background_opacity"};
    static constexpr QLatin1StringView highContrastKey{"settings.appearance.high_contrast"};
    static constexpr QLatin1StringView localeKey{"settings.appearance.locale"};
    static constexpr QLatin1StringView penNameKey{"settings.profile.pen_name"};
    static constexpr QLatin1StringView accountDisplayNameKey{"settings.profile.account_display_name"};
    static constexpr QLatin1StringView fontScaleKey{"settings.editor.font_scale"};
    static constexpr QLatin1StringView autosaveEnabledKey{"settings.editor.autosave_enabled"};
    static constexpr QLatin1StringView autosaveDelayKey{"settings.editor.autosave_delay_ms"};
    static constexpr QLatin1StringView snapshotRetentionKey{"settings.editor.snapshot_retention_count"};
    static constexpr QLatin1StringView keySoundEnabledKey{"settings.editor.key_sound_enabled"};
    static constexpr QLatin1StringView keySoundStyleKey{"settings.editor.key_sound_style"};
    static constexpr QLatin1StringView keySoundVolumeKey{"settings.editor.key_sound_volume"};
    static constexpr QLatin1StringView workspaceRootKey{"settings.workspace.root_path"};
    static constexpr QLatin1StringView preferGridViewKey{"settings.library.prefer_grid_view"};
    static constexpr QLatin1StringView preferDescendingSortKey{"settings.library.prefer_descending_sort"};
    static constexpr QLatin1StringView showStatsOverviewKey{"settings.stats.show_overview_card"};
    static constexpr QLatin1StringView showTrashNoticeKey{"settings.library.show_trash_retention_notice_card"};
    // Read, never written: the theme mode of older versions.
    static constexpr QLatin1StringView legacyThemeModeKey{"settings.appearance.theme_mode"};
    static constexpr QLatin1StringView defaultBackgroundKind{"default"};

    // The 21 keys in the order they are written.
    static const QStringList &keys();

    // Decodes rows of key -> JSON text; a missing row, invalid JSON or a value of the wrong
    // type gives that setting's default.
    static AppSettingsState decode(const QHash<QString, QString> &rows);
    static AppAppearanceState decodeAppearance(const QHash<QString, QString> &rows);
    // The 21 rows in key order.
    static QList<QPair<QString, QString>> encode(const AppSettingsState &state);
};

} // namespace inkvale
