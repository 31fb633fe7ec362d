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
    static inline const QString themePresetKey = QStringLiteral("settings.appearance.theme_preset");
    static inline const QString fontFamilyKey = QStringLiteral("settings.appearance.font_family");
    static inline const QString backgroundKindKey = QStringLiteral("settings.appearance.background_kind");
    static inline const QString backgroundAssetKey = QStringLiteral("settings.appearance.background_asset");
    static inline const QString backgroundOpacityKey = QStringLiteral("settings.appearance.background_opacity");
    static inline const QString highContrastKey = QStringLiteral("settings.appearance.high_contrast");
    static inline const QString localeKey = QStringLiteral("settings.appearance.locale");
    static inline const QString penNameKey = QStringLiteral("settings.profile.pen_name");
    static inline const QString accountDisplayNameKey = QStringLiteral("settings.profile.account_display_name");
    static inline const QString fontScaleKey = QStringLiteral("settings.editor.font_scale");
    static inline const QString autosaveEnabledKey = QStringLiteral("settings.editor.autosave_enabled");
    static inline const QString autosaveDelayKey = QStringLiteral("settings.editor.autosave_delay_ms");
    static inline const QString snapshotRetentionKey = QStringLiteral("settings.editor.snapshot_retention_count");
    static inline const QString keySoundEnabledKey = QStringLiteral("settings.editor.key_sound_enabled");
    static inline const QString keySoundStyleKey = QStringLiteral("settings.editor.key_sound_style");
    static inline const QString keySoundVolumeKey = QStringLiteral("settings.editor.key_sound_volume");
    static inline const QString workspaceRootKey = QStringLiteral("settings.workspace.root_path");
    static inline const QString preferGridViewKey = QStringLiteral("settings.library.prefer_grid_view");
    static inline const QString preferDescendingSortKey = QStringLiteral("settings.library.prefer_descending_sort");
    static inline const QString showStatsOverviewKey = QStringLiteral("settings.stats.show_overview_card");
    static inline const QString showTrashNoticeKey = QStringLiteral("settings.library.show_trash_retention_notice_card");
    // Read, never written: the theme mode of older versions.
    static inline const QString legacyThemeModeKey = QStringLiteral("settings.appearance.theme_mode");
    static inline const QString defaultBackgroundKind = QStringLiteral("default");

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
