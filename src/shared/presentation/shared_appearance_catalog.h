#pragma once

#include "shared/domain/reader_theme_preset.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

struct AppThemePreset;
struct ReaderThemePalette;

// Where the appearance sheet is shown: the settings page, the chapter editor or the reader.
enum class SharedAppearanceScene { system, writer, reader };

enum class SharedAppearanceThemeKind { followApp, global, readerOnly };

struct SharedAppearancePreviewPalette {
    QColor page;
    QColor surface;
    QColor text;
    QColor secondaryText;
    QColor accent;
    QColor border;

    static SharedAppearancePreviewPalette fromAppPreset(const AppThemePreset &preset);
    static SharedAppearancePreviewPalette fromReaderPalette(const ReaderThemePalette &palette);

    bool operator==(const SharedAppearancePreviewPalette &) const = default;
};

struct SharedAppearanceThemeOption {
    QString id;
    SharedAppearanceThemeKind kind = SharedAppearanceThemeKind::global;
    SharedAppearancePreviewPalette palette;
    std::optional<QString> appPresetId;
    ReaderThemePreset readerPreset = ReaderThemePreset::followApp;

    bool operator==(const SharedAppearanceThemeOption &) const = default;
};

struct SharedAppearanceBackgroundOption {
    QString id;
    std::optional<QString> previewAsset;
    std::optional<QString> backgroundPath;
    bool isCustom = false;

    bool isFollowApp() const;
    bool isNone() const;

    bool operator==(const SharedAppearanceBackgroundOption &) const = default;
};

struct SharedAppearanceSceneConfig {
    SharedAppearanceScene scene = SharedAppearanceScene::system;
    double maxBackgroundOpacity = 0.3;
    QStringList themeIds;
};

// The theme and background options of the appearance sheet and which of them each scene
// offers. The lists are built once.
class SharedAppearanceCatalog {
public:
    // The text of readerFollowAppBackgroundPath.
    static constexpr QLatin1StringView followAppBackgroundMarker{"__follow_app_background__"};

    // Thirteen: follow-app, the eight application presets, four reader-only page themes.
    static const QList<SharedAppearanceThemeOption> &allThemes();
    // Eleven: follow-app, none, the eight textures, custom.
    static const QList<SharedAppearanceBackgroundOption> &allBackgrounds();

    static std::optional<SharedAppearanceThemeOption> byId(const QString &id);
    static std::optional<ReaderThemePreset> readerPresetForThemeId(const QString &id);
    // Legacy reader presets read as their current equivalents.
    static QString themeIdForReaderPreset(ReaderThemePreset preset);

    static SharedAppearanceSceneConfig configForScene(SharedAppearanceScene scene);
    static QList<SharedAppearanceThemeOption> themesForScene(SharedAppearanceScene scene);
    // The system scene leaves out the follow-app background.
    static QList<SharedAppearanceBackgroundOption> backgroundsForScene(SharedAppearanceScene scene);

    static bool isFollowAppBackgroundPath(const std::optional<QString> &path);
    static std::optional<SharedAppearanceBackgroundOption> backgroundById(const QString &id);
    // Blank gives "none"; else the first option whose path or preview equals the trimmed
    // path; nothing for a custom image.
    static std::optional<SharedAppearanceBackgroundOption> backgroundByPath(const std::optional<QString> &path);
};

} // namespace inkvale
