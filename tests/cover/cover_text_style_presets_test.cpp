/*
 * Covers the path of a text style from stored JSON to typed presets and back. Reading never
 * rejects a style: whatever it does not recognise becomes horizontal, plain or straight. Filling
 * in defaults and applying a preset both return new JSON and leave their argument as it was, so
 * callers can keep the old value. Font family names are resolved separately, with sans-serif as
 * the fallback.
 */
#include "features/cover/presentation/text_effects/cover_text_style_presets.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

Json styleOf(const char *text) { return Json::parse(text); }

TEST(CoverTextStylePresetsTest, PresetsReadByExactStoredStrings) {
    struct Row {
        const char *style;
        CoverTextStyleSelection selection;
    };
    using L = CoverTextLayoutPreset;
    using E = CoverTextEffectPreset;
    using S = CoverTextShapePreset;
    // "arc" is accepted as another spelling of arcUp, but "ARC" is not, because case matters.
    // Numbers, nulls and arrays in place of a string count as unknown and must not throw.
    const Row rows[] = {
        {"{}", {L::horizontal, E::plain, S::straight}},
        {R"({"layoutPreset":"vertical","effectPreset":"neon","shapePreset":"sCurve"})", {L::vertical, E::neon, S::sCurve}},
        {R"({"shapePreset":"arc"})", {L::horizontal, E::plain, S::arcUp}},
        {R"({"layoutPreset":"Vertical","effectPreset":"Neon","shapePreset":"ARC"})", {L::horizontal, E::plain, S::straight}},
        {R"({"layoutPreset":1,"effectPreset":null,"shapePreset":["wave"]})", {L::horizontal, E::plain, S::straight}},
        {R"({"effectPreset":"label","shapePreset":"slopeDown"})", {L::horizontal, E::label, S::slopeDown}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.style);
        EXPECT_EQ(coverTextStyleSelectionFromStyle(styleOf(row.style)), row.selection);
    }
    EXPECT_EQ(coverTextPresetName(S::sCurve), QStringLiteral("CoverTextShapePreset.sCurve"));
    EXPECT_EQ(coverTextEffectPresets().size(), 12);
    EXPECT_EQ(coverTextShapePresets().last(), S::sCurve);
}

TEST(CoverTextStylePresetsTest, DefaultsAndAppliedPresetsLeaveTheInputAlone) {
    // The null is deliberate: a key that is present counts as set, so waveAmplitude stays null in
    // the filled style. Only when the key is missing does it get 18.0, as checked further down.
    const Json input = styleOf(R"({"fontSize":22,"effectStrength":0.3,"waveAmplitude":null})");
    const Json before = input;
    const Json filled = ensureCoverTextEffectDefaults(input);
    EXPECT_EQ(input, before);
    // Comparing the dumped text also fixes the key order: stored keys keep their places and the
    // missing ones follow.
    EXPECT_EQ(json::dump(filled),
              QStringLiteral(R"({"fontSize":22,"effectStrength":0.3,"waveAmplitude":null,"layoutPreset":"horizontal",)"
                             R"("effectPreset":"plain","shapePreset":"straight","strokeColor":"#2B120A",)"
                             R"("gradientStartColor":"#FFF1BA","gradientEndColor":"#FF8B54","shadowColor":"#000000",)"
                             R"("labelBackgroundColor":"#2B120A","waveCycles":1.25,"arcDegrees":140.0,"shapeStrength":0.55})"));
    // Filling a second time changes nothing, so callers may do it without checking first.
    EXPECT_EQ(ensureCoverTextEffectDefaults(filled), filled);
    EXPECT_EQ(json::dump(ensureCoverTextEffectDefaults(Json::object())["waveAmplitude"]), QStringLiteral("18.0"));

    const Json arc = styleOf(R"({"shapePreset":"arc","fontSize":22})");
    // Applying a preset writes the current name, so a stored "arc" turns into "arcUp". The font
    // size has to remain the integer 22 and not become 22.0.
    const Json applied = applyCoverTextShapePreset(arc, CoverTextShapePreset::arcUp);
    EXPECT_EQ(applied["shapePreset"], Json("arcUp"));
    EXPECT_TRUE(applied["fontSize"].is_number_integer());
    EXPECT_EQ(arc, styleOf(R"({"shapePreset":"arc","fontSize":22})"));
    EXPECT_EQ(applyCoverTextEffectPreset(filled, CoverTextEffectPreset::plain), ensureCoverTextEffectDefaults(filled));
    const Json neon = applyCoverTextEffectPreset(filled, CoverTextEffectPreset::neon);
    EXPECT_EQ(neon["effectPreset"], Json("neon"));
    EXPECT_EQ(neon["effectStrength"], Json(0.3));
    // A style that is not an object, here the number 5, does not fail; the result is an object
    // carrying the preset.
    EXPECT_EQ(applyCoverTextLayoutPreset(Json(5), CoverTextLayoutPreset::vertical)["layoutPreset"], Json("vertical"));
}

TEST(CoverTextStylePresetsTest, FontFamiliesResolveToTheSystemFaceWhenBlank) {
    struct Row {
        Json value;
        QString family;
    };
    const Row rows[] = {
        {Json(), QStringLiteral("sans-serif")},           {Json("default"), QStringLiteral("sans-serif")},
        {Json("system-default"), QStringLiteral("sans-serif")}, {Json("none"), QStringLiteral("sans-serif")},
        {Json(" \u3000"), QStringLiteral("sans-serif")}, {Json(" Caladea "), QStringLiteral("Caladea")},
        {Json(12), QStringLiteral("sans-serif")},
    };
    // Surrounding space is trimmed, so " Caladea " resolves to "Caladea". The wide space U+3000 is
    // trimmed too, which makes that row blank, and a number is treated like a missing name.
    for (const Row &row : rows) EXPECT_EQ(_resolveFontFamily(row.value), row.family);
}

} // namespace
