/*
 * Keeps the fixed lists of themes and backgrounds on offer, and answers lookups by id, path,
 * reader preset or scene. allThemes and allBackgrounds build their lists once, on first use, and
 * return references to them; the lookups by id or path search those lists in order. configForScene
 * decides which theme ids a scene offers, and themesForScene turns them into options through byId.
 * The id strings tie these parts together and several are written out in more than one place, so a
 * new or renamed id has to be carried through each of them.
 */
#include "shared/presentation/shared_appearance_catalog.h"

#include "app/app_appearance.h"
#include "app/app_theme_presets.h"
#include "shared/domain/reader_theme_palette.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

ReaderThemePreset appearanceReaderPresetFor(const QString &presetId) {
    static const QList<std::pair<QString, ReaderThemePreset>> map = {
        {QStringLiteral("classic_light"), ReaderThemePreset::classicLight},
        {QStringLiteral("warm_paper"), ReaderThemePreset::warmPaper},
        {QStringLiteral("fresh_morning"), ReaderThemePreset::freshMorning},
        {QStringLiteral("green_field"), ReaderThemePreset::greenField},
        {QStringLiteral("cherry_rain"), ReaderThemePreset::cherryRain},
        {QStringLiteral("sky_note"), ReaderThemePreset::skyNote},
        {QStringLiteral("night_voyage"), ReaderThemePreset::nightVoyage},
        {QStringLiteral("high_contrast"), ReaderThemePreset::highContrast},
    };
    for (const auto &[id, preset] : map) {
        if (id == presetId) return preset;
    }
    // An app preset without a row in the map still gets a theme option, but with followApp as its
    // reader preset.
    return ReaderThemePreset::followApp;
}

SharedAppearanceBackgroundOption appearanceTexture(const char *id, const char *file) {
    const QString path = AppBackgroundTextures::path(QString::fromLatin1(file));
    // The same path serves as preview and as background, so backgroundByPath finds a texture by
    // either.
    return {QString::fromLatin1(id), path, path, false};
}

} // namespace

SharedAppearancePreviewPalette SharedAppearancePreviewPalette::fromAppPreset(const AppThemePreset &preset) {
    const AppColorScheme &scheme = preset.colorScheme;
    return {preset.tokens.pageBackground, preset.tokens.tileSurface, scheme.onSurface,
            scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface, scheme.primary,
            scheme.outlineVariant};
}

SharedAppearancePreviewPalette SharedAppearancePreviewPalette::fromReaderPalette(const ReaderThemePalette &palette) {
    return {palette.background, palette.surface, palette.text, palette.secondaryText, palette.accent, palette.divider};
}

bool SharedAppearanceBackgroundOption::isFollowApp() const {
    // An option without a path compares unequal to the marker, so it does not count as following
    // the app.
    return !isCustom && backgroundPath == SharedAppearanceCatalog::followAppBackgroundMarker;
}

bool SharedAppearanceBackgroundOption::isNone() const {
    // The custom option has no paths either, so only the isCustom test keeps it from passing as
    // none.
    return !isCustom && !isFollowApp() && backgroundPath.value_or(QString()).isEmpty() &&
           previewAsset.value_or(QString()).isEmpty();
}

const QList<SharedAppearanceThemeOption> &SharedAppearanceCatalog::allThemes() {
    static const QList<SharedAppearanceThemeOption> themes = [] {
        QList<SharedAppearanceThemeOption> list;
        const AppColorScheme warmPaper = AppThemePresets::byId(QStringLiteral("warm_paper")).colorScheme;
        // This preview is worked out once from the warm_paper scheme, so it stays the same
        // whatever theme the app is using.
        list.append({QStringLiteral("follow_app"), SharedAppearanceThemeKind::followApp,
                     SharedAppearancePreviewPalette::fromReaderPalette(
                         ReaderThemePalette::fromPreset(ReaderThemePreset::followApp, warmPaper)),
                     std::nullopt, ReaderThemePreset::followApp});
        for (const AppThemePreset &preset : AppThemePresets::all()) {
            list.append({preset.id, SharedAppearanceThemeKind::global, SharedAppearancePreviewPalette::fromAppPreset(preset),
                         preset.id, appearanceReaderPresetFor(preset.id)});
        }
        // Each id here also has to appear in themeIdForReaderPreset and configForScene. Left out
        // of the first, the preset would read back as follow_app; left out of the second, the
        // theme would not be offered in any scene.
        const std::pair<const char *, ReaderThemePreset> readerOnly[] = {
            {"reader_gray", ReaderThemePreset::gray},
            {"reader_sepia", ReaderThemePreset::sepia},
            {"reader_solarized", ReaderThemePreset::solarized},
            {"reader_gruvbox", ReaderThemePreset::gruvbox},
        };
        for (const auto &[id, preset] : readerOnly) {
            list.append({QString::fromLatin1(id), SharedAppearanceThemeKind::readerOnly,
                         SharedAppearancePreviewPalette::fromReaderPalette(ReaderThemePalette::fromPreset(preset)),
                         std::nullopt, preset});
        }
        return list;
    }();
    return themes;
}

const QList<SharedAppearanceBackgroundOption> &SharedAppearanceCatalog::allBackgrounds() {
    static const QList<SharedAppearanceBackgroundOption> backgrounds = {
        {QStringLiteral("follow_app_background"), std::nullopt, followAppBackgroundMarker, false},
        {QStringLiteral("none"), std::nullopt, std::nullopt, false},
        appearanceTexture("concrete", "concrete-texture.webp"),
        appearanceTexture("paper", "paper-texture.webp"),
        appearanceTexture("sand", "sand-texture.webp"),
        appearanceTexture("parchment", "parchment-paper.webp"),
        appearanceTexture("scrapbook", "scrapbook-texture.webp"),
        appearanceTexture("leaves", "leaves-pattern.webp"),
        appearanceTexture("moon", "moon-sky.webp"),
        appearanceTexture("night_sky", "night-sky.webp"),
        {QStringLiteral("custom"), std::nullopt, std::nullopt, true},
    };
    return backgrounds;
}

std::optional<SharedAppearanceThemeOption> SharedAppearanceCatalog::byId(const QString &id) {
    for (const SharedAppearanceThemeOption &option : allThemes()) {
        if (option.id == id) return option;
    }
    return std::nullopt;
}

std::optional<ReaderThemePreset> SharedAppearanceCatalog::readerPresetForThemeId(const QString &id) {
    const auto option = byId(id);
    // An unknown id gives nothing, while follow_app gives the followApp preset, so a caller can
    // tell the two apart.
    return option ? std::optional<ReaderThemePreset>(option->readerPreset) : std::nullopt;
}

QString SharedAppearanceCatalog::themeIdForReaderPreset(ReaderThemePreset preset) {
    // Reverse of the presets stored in allThemes, applied after normalizing. A preset without a
    // case, followApp among them, ends as follow_app, so the result is an id in every case.
    switch (normalizeReaderThemePreset(preset)) {
    case ReaderThemePreset::classicLight: return QStringLiteral("classic_light");
    case ReaderThemePreset::warmPaper: return QStringLiteral("warm_paper");
    case ReaderThemePreset::freshMorning: return QStringLiteral("fresh_morning");
    case ReaderThemePreset::greenField: return QStringLiteral("green_field");
    case ReaderThemePreset::cherryRain: return QStringLiteral("cherry_rain");
    case ReaderThemePreset::skyNote: return QStringLiteral("sky_note");
    case ReaderThemePreset::nightVoyage: return QStringLiteral("night_voyage");
    case ReaderThemePreset::highContrast: return QStringLiteral("high_contrast");
    case ReaderThemePreset::gray: return QStringLiteral("reader_gray");
    case ReaderThemePreset::sepia: return QStringLiteral("reader_sepia");
    case ReaderThemePreset::solarized: return QStringLiteral("reader_solarized");
    case ReaderThemePreset::gruvbox: return QStringLiteral("reader_gruvbox");
    default: return QStringLiteral("follow_app");
    }
}

SharedAppearanceSceneConfig SharedAppearanceCatalog::configForScene(SharedAppearanceScene scene) {
    QStringList presets;
    for (const AppThemePreset &preset : AppThemePresets::all()) presets.append(preset.id);
    // The system scene offers the app presets alone: neither follow_app nor the reader-only themes
    // are in its list. Any other scene gets follow_app first, then the app presets, then the four
    // reader themes, and this is also the order themesForScene returns.
    if (scene == SharedAppearanceScene::system) {
        return {scene, 0.3, presets};
    }
    QStringList all{QStringLiteral("follow_app")};
    all += presets;
    all += {QStringLiteral("reader_gray"), QStringLiteral("reader_sepia"), QStringLiteral("reader_solarized"),
            QStringLiteral("reader_gruvbox")};
    return {scene, 1.0, all};
}

QList<SharedAppearanceThemeOption> SharedAppearanceCatalog::themesForScene(SharedAppearanceScene scene) {
    QList<SharedAppearanceThemeOption> themes;
    for (const QString &id : configForScene(scene).themeIds) {
        // An id that allThemes does not contain is dropped silently, so the result can be shorter
        // than themeIds.
        if (const auto option = byId(id)) themes.append(*option);
    }
    return themes;
}

QList<SharedAppearanceBackgroundOption> SharedAppearanceCatalog::backgroundsForScene(SharedAppearanceScene scene) {
    QList<SharedAppearanceBackgroundOption> backgrounds;
    for (const SharedAppearanceBackgroundOption &option : allBackgrounds()) {
        // Only the follow-app entry is left out for the system scene; none, the textures and
        // custom remain, in catalog order.
        if (scene == SharedAppearanceScene::system && option.isFollowApp()) continue;
        backgrounds.append(option);
    }
    return backgrounds;
}

bool SharedAppearanceCatalog::isFollowAppBackgroundPath(const std::optional<QString> &path) {
    // Trimming lets a stored marker with blanks around it still match; a missing path is compared
    // as an empty string.
    return TextRules::trim(path.value_or(QString())) == followAppBackgroundMarker;
}

std::optional<SharedAppearanceBackgroundOption> SharedAppearanceCatalog::backgroundById(const QString &id) {
    for (const SharedAppearanceBackgroundOption &option : allBackgrounds()) {
        if (option.id == id) return option;
    }
    return std::nullopt;
}

std::optional<SharedAppearanceBackgroundOption> SharedAppearanceCatalog::backgroundByPath(const std::optional<QString> &path) {
    const QString trimmed = TextRules::trim(path.value_or(QString()));
    // A missing, empty or blank path means no background, so it is answered before the search. The
    // loop could not find it, as the none option holds no path to compare.
    if (trimmed.isEmpty()) return backgroundById(QStringLiteral("none"));
    for (const SharedAppearanceBackgroundOption &option : allBackgrounds()) {
        if (option.backgroundPath == trimmed || option.previewAsset == trimmed) return option;
    }
    // A path outside the catalog, such as a user's own picture, gives nothing. The custom option
    // is not returned for it, since that entry has no path; the caller has to handle this case.
    return std::nullopt;
}

} // namespace inkvale
