/*
 * Holds the built-in presets as a table of colours and expands each index into a complete
 * AppThemePreset. A build first makes the colour scheme, light or dark, then the tokens, which
 * borrow the scrim from that scheme. The list is built once, on the first call of all, and byId
 * and recognise search it and return references into it. Both lookups end in a fallback, so
 * callers get a usable preset for any input.
 */
#include "app/app_theme_presets.h"

#include <array>

namespace inkvale {

namespace {

// Sizes the columns and bounds the build loop. When it is raised, a column given too few values
// still compiles: the missing colours are zero and the missing ids null pointers. Add a value to
// every column together.
constexpr int appThemePresetCount = 8;

// Columns in preset order: classic_light, warm_paper, fresh_morning, green_field,
// cherry_rain, sky_note, night_voyage, high_contrast.
using PresetColumn = std::array<quint32, appThemePresetCount>;

// Stored by role, not by preset: one index read across all the columns gives one preset. Index 1,
// for example, takes the second value of each column and yields warm_paper.
struct AppThemePresetTable {
    // These strings are also compared literally, in appThemeBuildPreset for default backgrounds
    // and in AppTheme::resolveChromeSurface, so a rename has to reach those places too.
    std::array<const char *, appThemePresetCount> ids{"classic_light", "warm_paper",  "fresh_morning", "green_field",
                                                      "cherry_rain",   "sky_note",    "night_voyage",  "high_contrast"};
    std::array<const char *, appThemePresetCount> labelKeys{
        "themeClassicLight", "themeWarmPaper", "themeFreshMorning", "themeGreenField",
        "themeCherryRain",   "themeSkyNote",   "themeNightVoyage",  "themeHighContrast"};

    // Besides being the page token, this is blended with the card colour to make the scheme's
    // container shades, so a change here shifts those as well.
    PresetColumn pageBackground{0xFFF5F7FB, 0xFFF8F1E5, 0xFFF7F9F4, 0xFFD7DBBD,
                                0xFFF0D1D5, 0xFFCEDEF5, 0xFF141414, 0xFFFFFFFF};
    PresetColumn cardSurface{0xFFFFFFFF, 0xFFFFF9ED, 0xFFFFFFFF, 0xFFE9EDCF,
                             0xFFFFF7F8, 0xFFF7FAFF, 0xFF1E1E1E, 0xFFFFFFFF};
    // The only column with a top byte below 0xFF. In ARGB order that byte is the alpha, so 0xF2 is
    // 242 of 255, about 95 percent opaque.
    PresetColumn tileSurface{0xF2FFFFFF, 0xF2FFF9ED, 0xF2FFFFFF, 0xF2E1E5C8,
                             0xF2F7DCE0, 0xF2DAE7FA, 0xF21E1E1E, 0xF7FFFFFF};
    PresetColumn panelSurface{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFF6F8E8,
                              0xFFFFFFFF, 0xFFFFFFFF, 0xFF292929, 0xFFFFFFFF};
    // Feeds the border token alone, whereas the divider column below goes to both the divider
    // token and the scheme's outlineVariant.
    PresetColumn border{0xFFCBD2E2, 0xFFD8CAB8, 0xFFD0D8CB, 0xFFBFC6A4, 0xFFD7B8BE, 0xFFB6C5DD, 0xFF4C4A45, 0xFFB8B8B8};
    PresetColumn divider{0xFFE2E7F1, 0xFFEADBC7, 0xFFE3E8DE, 0xFFC5CAA7, 0xFFE4C0C5, 0xFFBDCCE3, 0xFF343434, 0xFFD0D0D0};
    PresetColumn success{0xFF2F7D68, 0xFF4F7A45, 0xFF2F7D68, 0xFF4F7D35, 0xFF527A4E, 0xFF3F7F67, 0xFF8ED1A0, 0xFF006B3A};
    PresetColumn warning{0xFFB26900, 0xFFB26900, 0xFF9A6A00, 0xFF8B6B00, 0xFF9A6A00, 0xFF9A6900, 0xFFE7C16A, 0xFF8A5A00};
    PresetColumn info{0xFF4268B5, 0xFF5C6FA3, 0xFF4E74A6, 0xFF3F6F94, 0xFF6B70B0, 0xFF3B73B9, 0xFFA7B8F3, 0xFF005BBB};

    PresetColumn primary{0xFF4C64B8, 0xFFB45F3A, 0xFF2F7D68, 0xFF4F7D35, 0xFFB54552, 0xFF3B73B9, 0xFF8ED1C6, 0xFF005BBB};
    PresetColumn primaryContainer{0xFFDDE4FF, 0xFFFFDCCB, 0xFFCDEDE3, 0xFFD9EDC8,
                                  0xFFFFD9DD, 0xFFD8E7FF, 0xFF15544E, 0xFFD8E7FF};
    PresetColumn onPrimaryContainer{0xFF16265F, 0xFF51210D, 0xFF0D3B30, 0xFF18350B,
                                    0xFF551D25, 0xFF12355F, 0xFFC7F4EC, 0xFF001A35};
    PresetColumn secondary{0xFF52639A, 0xFF8B6F4A, 0xFF5E704D, 0xFF5F6947,
                           0xFF83545C, 0xFF556985, 0xFFA7B8F3, 0xFF3E3E3E};
    PresetColumn secondaryContainer{0xFFE3E8FA, 0xFFF3DFC0, 0xFFE1EBCF, 0xFFE1E6C8,
                                    0xFFF1D8DC, 0xFFDDE6F6, 0xFF34426F, 0xFFE0E0E0};
    PresetColumn onSecondaryContainer{0xFF24315F, 0xFF372815, 0xFF27351E, 0xFF292F18,
                                      0xFF3D252A, 0xFF24324A, 0xFFDDE4FF, 0xFF000000};
    PresetColumn tertiary{0xFF2F7D68, 0xFF5F7F55, 0xFF4E74A6, 0xFF3F7D73, 0xFF8A6D2E, 0xFF7A6289, 0xFFE6B36A, 0xFF006B55};
    PresetColumn tertiaryContainer{0xFFCFEDE4, 0xFFDDECCF, 0xFFD8E6FA, 0xFFCDECE5,
                                   0xFFF2E0B5, 0xFFEADAF4, 0xFF66410D, 0xFFBFEFE2};
    PresetColumn onTertiaryContainer{0xFF0E3B2F, 0xFF1E3318, 0xFF173050, 0xFF103B35,
                                     0xFF352707, 0xFF31223D, 0xFFFFDFA9, 0xFF00241C};
    PresetColumn error{0xFFC64B50, 0xFFBA4B45, 0xFFC24A4F, 0xFFB94D43, 0xFFB84452, 0xFFC24A55, 0xFFFF8B8F, 0xFFB00020};
    PresetColumn onSurface{0xFF1F2430, 0xFF2B241D, 0xFF20251F, 0xFF232C16, 0xFF4E1609, 0xFF262D48, 0xFFEDE9DF, 0xFF000000};
    PresetColumn onSurfaceVariant{0xFF6E7688, 0xFF827264, 0xFF6C7569, 0xFF5C6840,
                                  0xFF8B5A5A, 0xFF5A6A8C, 0xFFAAA49A, 0xFF303030};
    PresetColumn outline{0xFF9AA6C0, 0xFFB49B7F, 0xFFA3B199, 0xFF8D9A70, 0xFFB9858D, 0xFF8199BD, 0xFF5C5A54, 0xFF666666};
};

// Counted from zero in the column order, so it must follow night_voyage if the columns are
// reordered. It alone selects the dark scheme, while the background image is chosen by id; out of
// step, a preset would get one without the other.
constexpr int appThemeNightVoyageIndex = 6;

// The index isn't checked; it must lie from 0 to appThemePresetCount - 1.
QColor appThemeColumn(const PresetColumn &column, int index) { return AppColors::argb(column[index]); }

// Fills the roles that light and dark schemes read from the table in the same way. The result is
// incomplete: the on-colours of primary, secondary, tertiary and error, the containers, scrim,
// background and dark flag are left to the caller.
AppColorScheme appThemeSchemeRoles(const AppThemePresetTable &table, int i) {
    AppColorScheme scheme;
    scheme.primary = appThemeColumn(table.primary, i);
    scheme.primaryContainer = appThemeColumn(table.primaryContainer, i);
    scheme.onPrimaryContainer = appThemeColumn(table.onPrimaryContainer, i);
    scheme.secondary = appThemeColumn(table.secondary, i);
    scheme.secondaryContainer = appThemeColumn(table.secondaryContainer, i);
    scheme.onSecondaryContainer = appThemeColumn(table.onSecondaryContainer, i);
    scheme.tertiary = appThemeColumn(table.tertiary, i);
    scheme.tertiaryContainer = appThemeColumn(table.tertiaryContainer, i);
    scheme.onTertiaryContainer = appThemeColumn(table.onTertiaryContainer, i);
    scheme.error = appThemeColumn(table.error, i);
    // Cards are drawn on the scheme's surface, and dividers in its faint outline.
    scheme.surface = appThemeColumn(table.cardSurface, i);
    scheme.onSurface = appThemeColumn(table.onSurface, i);
    scheme.onSurfaceVariant = appThemeColumn(table.onSurfaceVariant, i);
    scheme.outline = appThemeColumn(table.outline, i);
    scheme.outlineVariant = appThemeColumn(table.divider, i);
    // Derived from primary, which therefore has to be set earlier in this function.
    scheme.surfaceTint = AppColors::atAlpha(scheme.primary, 0.18);
    return scheme;
}

// Completes the shared roles for a light preset. The containers lay the page colour over the card
// surface with rising opacity, so a higher container lies nearer the page. With classic_light the
// red channel at 0.40 is 255 - 0.4 * (255 - 245) = 251. In high_contrast page and card are both
// white, so all five containers are white.
AppColorScheme appThemeLightScheme(const AppThemePresetTable &table, int i) {
    AppColorScheme scheme = appThemeSchemeRoles(table, i);
    const QColor page = appThemeColumn(table.pageBackground, i);
    const QColor white(255, 255, 255);
    scheme.dark = false;
    // White text is used on all four accents, so a light preset's primary, secondary, tertiary and
    // error need to be dark enough to carry it.
    scheme.onPrimary = scheme.onSecondary = scheme.onTertiary = scheme.onError = white;
    scheme.surfaceContainerLowest = scheme.surface;
    scheme.surfaceContainerLow = AppColors::over(AppColors::atAlpha(page, 0.28), scheme.surface);
    scheme.surfaceContainer = AppColors::over(AppColors::atAlpha(page, 0.40), scheme.surface);
    scheme.surfaceContainerHigh = AppColors::over(AppColors::atAlpha(page, 0.58), scheme.surface);
    scheme.surfaceContainerHighest = AppColors::over(AppColors::atAlpha(page, 0.72), scheme.surface);
    scheme.scrim = AppColors::atAlpha(QColor(0, 0, 0), 0.42);
    // Plain white and black in each light preset; the preset's own page colour is in the tokens,
    // not here.
    scheme.background = white;
    scheme.onBackground = QColor(0, 0, 0);
    return scheme;
}

// Blends the other way round from the light scheme: the card surface goes over the page, so higher
// containers move away from the page.
AppColorScheme appThemeDarkScheme(const AppThemePresetTable &table, int i) {
    AppColorScheme scheme = appThemeSchemeRoles(table, i);
    // The containers rise from the page towards the surface.
    const QColor lowest = appThemeColumn(table.pageBackground, i);
    scheme.dark = true;
    // Fixed values rather than table columns, which works because night_voyage is the only preset
    // built here. A second dark preset would share them, whatever its own accents.
    scheme.onPrimary = AppColors::argb(0xFF063B35);
    scheme.onSecondary = AppColors::argb(0xFF1B285F);
    scheme.onTertiary = AppColors::argb(0xFF4A2A00);
    scheme.onError = AppColors::argb(0xFF5A0008);
    scheme.surfaceContainerLowest = lowest;
    scheme.surfaceContainerLow = AppColors::over(AppColors::atAlpha(scheme.surface, 0.72), lowest);
    scheme.surfaceContainer = AppColors::over(AppColors::atAlpha(scheme.surface, 0.82), lowest);
    scheme.surfaceContainerHigh = AppColors::over(AppColors::atAlpha(scheme.surface, 0.9), lowest);
    // Goes past the surface by mixing in a tenth of the text colour: the red channel is 30 + 0.1 *
    // (237 - 30), about 51, against 29 for the container one step lower.
    scheme.surfaceContainerHighest = AppColors::over(AppColors::atAlpha(scheme.onSurface, 0.1), scheme.surface);
    scheme.scrim = AppColors::atAlpha(QColor(0, 0, 0), 0.66);
    scheme.background = AppColors::argb(0xFF121212);
    scheme.onBackground = QColor(255, 255, 255);
    return scheme;
}

// Assembles one preset. The scheme and the default background must be ready before the tokens,
// which copy from both.
AppThemePreset appThemeBuildPreset(const AppThemePresetTable &table, int i) {
    AppThemePreset preset;
    preset.id = QString::fromLatin1(table.ids[i]);
    preset.labelKey = QString::fromLatin1(table.labelKeys[i]);
    preset.colorScheme = i == appThemeNightVoyageIndex ? appThemeDarkScheme(table, i) : appThemeLightScheme(table, i);
    // Only two presets bring an image; the others keep the default-constructed background.
    if (preset.id == QLatin1String("warm_paper")) {
        preset.defaultBackground = AppBackgroundSpec::image(AppBackgroundTextures::path(QStringLiteral("paper-texture.webp")), 0.1);
    } else if (preset.id == QLatin1String("night_voyage")) {
        preset.defaultBackground = AppBackgroundSpec::image(AppBackgroundTextures::path(QStringLiteral("night-sky.webp")), 0.18);
    }
    AppThemeTokens &tokens = preset.tokens;
    tokens.pageBackground = appThemeColumn(table.pageBackground, i);
    tokens.defaultBackground = preset.defaultBackground;
    tokens.cardSurface = appThemeColumn(table.cardSurface, i);
    tokens.tileSurface = appThemeColumn(table.tileSurface, i);
    tokens.panelSurface = appThemeColumn(table.panelSurface, i);
    tokens.success = appThemeColumn(table.success, i);
    tokens.warning = appThemeColumn(table.warning, i);
    tokens.info = appThemeColumn(table.info, i);
    // Text colours for the status fills are computed from the fills, so editing a status column
    // needs no matching edit elsewhere.
    tokens.onSuccess = AppThemeContrast::preferredOnColor(tokens.success);
    tokens.onWarning = AppThemeContrast::preferredOnColor(tokens.warning);
    tokens.onInfo = AppThemeContrast::preferredOnColor(tokens.info);
    tokens.border = appThemeColumn(table.border, i);
    tokens.divider = appThemeColumn(table.divider, i);
    tokens.scrim = preset.colorScheme.scrim;
    return preset;
}

} // namespace

// The user's background wins, and the preset's own is used only when the appearance has none. The
// preset is shared and stays unchanged; the caller gets a separate set of tokens.
AppThemeTokens AppThemePreset::resolveTokens(const AppAppearanceState &appearance) const {
    return tokens.copyWith(appearance.background.value_or(defaultBackground));
}

// A function-local static: C++ runs the initialiser once even if threads race to the first call.
// The list is const and lives until the program ends, so references to its elements can be kept.
// The table is needed only while building, since each preset holds its own strings and colours.
const QList<AppThemePreset> &AppThemePresets::all() {
    static const QList<AppThemePreset> presets = [] {
        const AppThemePresetTable table;
        QList<AppThemePreset> list;
        for (int i = 0; i < appThemePresetCount; ++i) {
            list.append(appThemeBuildPreset(table, i));
        }
        return list;
    }();
    return presets;
}

// A missing id and an unknown one, such as a stored id no longer in the table, end the same way:
// in the default preset. The match is exact and case-sensitive.
const AppThemePreset &AppThemePresets::byId(const std::optional<QString> &id) {
    const auto &presets = all();
    if (id) {
        for (const auto &preset : presets) {
            if (preset.id == *id) {
                return preset;
            }
        }
    }
    for (const auto &preset : presets) {
        if (preset.id == defaultId) {
            return preset;
        }
    }
    // Reached only if defaultId names no entry; the list has eight, so front is valid.
    return presets.front();
}

// Finds the preset behind a set of tokens from three surface colours, leaving the background out,
// so a custom background doesn't hinder the match. The page colour is needed: classic_light and
// fresh_morning have the same card and tile colours. The comparison is exact, so a slightly
// altered colour leads to the default preset.
const AppThemePreset &AppThemePresets::recognise(const AppThemeTokens &tokens) {
    for (const auto &preset : all()) {
        if (preset.tokens.pageBackground == tokens.pageBackground && preset.tokens.cardSurface == tokens.cardSurface &&
            preset.tokens.tileSurface == tokens.tileSurface) {
            return preset;
        }
    }
    return byId(defaultId);
}

} // namespace inkvale
