/*
 * Translates cover text presets between enum values, the strings stored in a layer's style map and
 * the keys of their labels. Three tables link these forms by position: an enum value cast to int
 * is the row number, so the order of the rows must match the enums. Reading a style never fails,
 * since a missing, non-string or unknown preset falls back to the first row. Writing works on a
 * copy: the chosen preset is set first, then absent settings are filled in, and the caller's map
 * is left as it was.
 */
#include "features/cover/presentation/text_effects/cover_text_style_presets.h"

#include "features/cover/domain/cover_json_coercion.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"

#include <array>

namespace inkvale {

namespace {

struct CoverPresetNames {
    // The string stored in the style map; matching against it is exact, so changing one makes
    // styles that hold the old string read as the default.
    const char *wire;
    // Key that appText turns into the label shown to the user.
    const char *key;
};

constexpr std::array<CoverPresetNames, 2> layoutNames = {{
    {"horizontal", "coverTextLayoutHorizontal"},
    {"vertical", "coverTextLayoutVertical"},
}};

// The array size must equal the number of rows: a larger size compiles but leaves null pointers at
// the end, which the string comparison in coverPresetIndex would then read.
constexpr std::array<CoverPresetNames, 12> effectNames = {{
    {"plain", "coverTextEffectPlain"},
    {"stroke", "coverTextEffectStroke"},
    {"doubleStroke", "coverTextEffectDoubleStroke"},
    {"gradient", "coverTextEffectGradient"},
    {"shadow", "coverTextEffectShadow"},
    {"neon", "coverTextEffectNeon"},
    {"glossy", "coverTextEffectGlossy"},
    {"metallic", "coverTextEffectMetallic"},
    {"glitch", "coverTextEffectGlitch"},
    {"sliced", "coverTextEffectSliced"},
    {"emboss", "coverTextEffectEmboss"},
    {"label", "coverTextEffectLabel"},
}};

constexpr std::array<CoverPresetNames, 9> shapeNames = {{
    {"straight", "coverTextShapeStraight"},
    {"arcUp", "coverTextShapeArcUp"},
    {"arcDown", "coverTextShapeArcDown"},
    {"wave", "coverTextShapeWave"},
    {"circle", "coverTextShapeCircle"},
    {"slopeUp", "coverTextShapeSlopeUp"},
    {"slopeDown", "coverTextShapeSlopeDown"},
    {"pinch", "coverTextShapePinch"},
    {"sCurve", "coverTextShapeSCurve"},
}};

// Returns the row whose wire string equals the style's value, 0 when the value is not a string,
// and -1 when it is a string with no row. With effectNames, "neon" gives 5 and "Neon" gives -1.
template <std::size_t N>
int coverPresetIndex(const Json &style, const char *key, const std::array<CoverPresetNames, N> &names) {
    const Json &value = jsonMember(style, key);
    // This check must come first, because get_ref throws on a value of another type.
    if (!value.is_string()) return 0;
    const std::string &text = value.get_ref<const std::string &>();
    for (std::size_t i = 0; i < N; ++i) {
        if (text == names[i].wire) return int(i);
    }
    return -1;
}

// Builds the list by casting 0 to N-1, so E needs consecutive values from 0 and N must be given to
// match its table.
template <typename E, std::size_t N>
QList<E> coverPresetMembers() {
    QList<E> members;
    for (std::size_t i = 0; i < N; ++i) members.append(E(i));
    return members;
}

Json coverApplyPreset(const Json &style, const char *key, const char *wire) {
    Json copy = deepCopyJsonMap(style);
    // Set before the defaults are added, as those only fill absent keys. An empty style given
    // "glitch" keeps it and gains "horizontal" and "straight".
    copy[key] = wire;
    return ensureCoverTextEffectDefaults(copy);
}

} // namespace

const QList<CoverTextEffectPreset> &coverTextEffectPresets() {
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const QList<CoverTextEffectPreset> members = coverPresetMembers<CoverTextEffectPreset, 12>();
    return members;
}
const QList<CoverTextShapePreset> &coverTextShapePresets() {
    static const QList<CoverTextShapePreset> members = coverPresetMembers<CoverTextShapePreset, 9>();
    return members;
}

// The index is not range-checked; a preset cast from an arbitrary int would read outside the
// table.
QString coverTextPresetWire(CoverTextLayoutPreset preset) { return QLatin1String(layoutNames[int(preset)].wire); }
QString coverTextPresetWire(CoverTextEffectPreset preset) { return QLatin1String(effectNames[int(preset)].wire); }
QString coverTextPresetWire(CoverTextShapePreset preset) { return QLatin1String(shapeNames[int(preset)].wire); }

QString coverTextPresetName(CoverTextLayoutPreset preset) {
    return QStringLiteral("CoverTextLayoutPreset.") + coverTextPresetWire(preset);
}
QString coverTextPresetName(CoverTextEffectPreset preset) {
    return QStringLiteral("CoverTextEffectPreset.") + coverTextPresetWire(preset);
}
QString coverTextPresetName(CoverTextShapePreset preset) {
    return QStringLiteral("CoverTextShapePreset.") + coverTextPresetWire(preset);
}

QString coverTextPresetLabelKey(CoverTextLayoutPreset preset) { return QLatin1String(layoutNames[int(preset)].key); }
QString coverTextPresetLabelKey(CoverTextEffectPreset preset) { return QLatin1String(effectNames[int(preset)].key); }
QString coverTextPresetLabelKey(CoverTextShapePreset preset) { return QLatin1String(shapeNames[int(preset)].key); }

CoverTextLayoutPreset coverTextLayoutPresetFromStyle(const Json &style) {
    // Row 1 is "vertical"; both 0 and -1 end up as horizontal.
    return coverPresetIndex(style, "layoutPreset", layoutNames) == 1 ? CoverTextLayoutPreset::vertical
                                                                     : CoverTextLayoutPreset::horizontal;
}

CoverTextEffectPreset coverTextEffectPresetFromStyle(const Json &style) {
    const int index = coverPresetIndex(style, "effectPreset", effectNames);
    // Testing for above 0 folds the unknown result -1 into plain, so it is never cast to the enum.
    return index > 0 ? CoverTextEffectPreset(index) : CoverTextEffectPreset::plain;
}

CoverTextShapePreset coverTextShapePresetFromStyle(const Json &style) {
    const Json &value = jsonMember(style, "shapePreset");
    // "arc" has no row in shapeNames and would otherwise come back as -1 and draw straight, so it
    // is matched here as another spelling of "arcUp".
    if (value.is_string() && value.get_ref<const std::string &>() == "arc") return CoverTextShapePreset::arcUp;
    const int index = coverPresetIndex(style, "shapePreset", shapeNames);
    return index > 0 ? CoverTextShapePreset(index) : CoverTextShapePreset::straight;
}

CoverTextStyleSelection coverTextStyleSelectionFromStyle(const Json &style) {
    return {coverTextLayoutPresetFromStyle(style), coverTextEffectPresetFromStyle(style),
            coverTextShapePresetFromStyle(style)};
}

// Returns a copy with each absent setting filled in. Existing values are not checked or converted.
Json ensureCoverTextEffectDefaults(const Json &style) {
    Json copy = deepCopyJsonMap(style);
    const auto add = [&copy](const char *key, Json value) {
        // Tests for the key, not its value, so a key holding null counts as present and stays
        // null.
        if (!copy.contains(key)) copy[key] = std::move(value);
    };
    add("layoutPreset", "horizontal");
    add("effectPreset", "plain");
    add("shapePreset", "straight");
    add("strokeColor", "#2B120A");
    add("gradientStartColor", "#FFF1BA");
    add("gradientEndColor", "#FF8B54");
    add("shadowColor", "#000000");
    add("labelBackgroundColor", "#2B120A");
    add("waveAmplitude", 18.0);
    add("waveCycles", 1.25);
    add("arcDegrees", 140.0);
    add("effectStrength", 0.62);
    add("shapeStrength", 0.55);
    return copy;
}

Json applyCoverTextLayoutPreset(const Json &style, CoverTextLayoutPreset preset) {
    return coverApplyPreset(style, "layoutPreset", layoutNames[int(preset)].wire);
}
Json applyCoverTextEffectPreset(const Json &style, CoverTextEffectPreset preset) {
    return coverApplyPreset(style, "effectPreset", effectNames[int(preset)].wire);
}
Json applyCoverTextShapePreset(const Json &style, CoverTextShapePreset preset) {
    return coverApplyPreset(style, "shapePreset", shapeNames[int(preset)].wire);
}

QString coverTextEffectPresetLabel(CoverTextEffectPreset preset) { return appText(coverTextPresetLabelKey(preset)); }
QString coverTextShapePresetLabel(CoverTextShapePreset preset) { return appText(coverTextPresetLabelKey(preset)); }

// Turns a stored font value into a family name, with "sans-serif" for non-strings, blank text and
// the three placeholder words. Trimming comes before the comparison, so " default " also falls
// back, while "Default" is returned as a family because case matters.
QString _resolveFontFamily(const Json &value) {
    if (!value.is_string()) return QStringLiteral("sans-serif");
    const QString family = TextRules::trim(json::toQString(value.get<std::string>()));
    if (family.isEmpty() || family == QLatin1String("default") || family == QLatin1String("system-default") ||
        family == QLatin1String("none")) {
        return QStringLiteral("sans-serif");
    }
    return family;
}

} // namespace inkvale
