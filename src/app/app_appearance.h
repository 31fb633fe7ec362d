#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

enum class AppBackgroundKind { none, asset };

QString toWire(AppBackgroundKind kind);
// Unknown names read as none.
AppBackgroundKind appBackgroundKindFromWire(const QString &name);

// The page background: no image, or one image drawn over the page colour at an opacity.
struct AppBackgroundSpec {
    AppBackgroundKind kind = AppBackgroundKind::none;
    // An asset path of the application, a cached image key, an http(s) address or a local file.
    std::optional<QString> assetPath;
    // Drawn clamped to 0..1.
    double opacity = 0.0;

    bool hasImage() const;

    static AppBackgroundSpec noBackground() { return {}; }
    static AppBackgroundSpec image(const QString &path, double opacity) {
        return {AppBackgroundKind::asset, path, opacity};
    }

    bool operator==(const AppBackgroundSpec &) const = default;
};

// The built-in background textures. Stored backgrounds refer to this folder, so its path
// must never change between releases.
struct AppBackgroundTextures {
    static constexpr QLatin1StringView folder{"assets/cover/legacy/images/cover/novel-backgrounds"};
    static const QStringList &fileNames();
    static QString path(const QString &fileName) { return folder + QLatin1Char('/') + fileName; }
};

struct AppAppearanceChanges;

// The user's appearance: theme preset, font, page background and the high-contrast flag.
struct AppAppearanceState {
    QString presetId;
    // A font id of the font catalogue; absent means the system font.
    std::optional<QString> fontFamilyId;
    // Absent means the preset's own default background.
    std::optional<AppBackgroundSpec> background;
    // Carried and stored; no view changes with it.
    bool highContrast = false;

    // Fresh installations, the first frame and the fallback theme.
    static AppAppearanceState defaults();

    AppAppearanceState copyWith(const AppAppearanceChanges &changes) const;

    bool operator==(const AppAppearanceState &) const = default;
};

struct AppAppearanceChanges {
    std::optional<QString> presetId{};
    std::optional<QString> fontFamilyId{};
    // Removes the font id; a given fontFamilyId is then ignored.
    bool clearFontFamilyId = false;
    std::optional<AppBackgroundSpec> background{};
    // Back to the preset's default background; a given background is then ignored.
    bool clearBackground = false;
};

} // namespace inkvale
