#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// The presets a text layer's style map stores under "layoutPreset", "effectPreset" and
// "shapePreset". Every routine below works on a copy and keeps the keys it does not know.

enum class CoverTextLayoutPreset { horizontal, vertical };

enum class CoverTextEffectPreset {
    plain, stroke, doubleStroke, gradient, shadow, neon, glossy, metallic, glitch, sliced, emboss, label
};

enum class CoverTextShapePreset { straight, arcUp, arcDown, wave, circle, slopeUp, slopeDown, pinch, sCurve };

struct CoverTextStyleSelection {
    CoverTextLayoutPreset layout = CoverTextLayoutPreset::horizontal;
    CoverTextEffectPreset effect = CoverTextEffectPreset::plain;
    CoverTextShapePreset shape = CoverTextShapePreset::straight;

    bool operator==(const CoverTextStyleSelection &) const = default;
};

// Every member, in the order the studio shows them.
const QList<CoverTextEffectPreset> &coverTextEffectPresets();
const QList<CoverTextShapePreset> &coverTextShapePresets();

// The stored strings.
QString coverTextPresetWire(CoverTextLayoutPreset preset);
QString coverTextPresetWire(CoverTextEffectPreset preset);
QString coverTextPresetWire(CoverTextShapePreset preset);
// The log form, "CoverTextShapePreset.sCurve".
QString coverTextPresetName(CoverTextLayoutPreset preset);
QString coverTextPresetName(CoverTextEffectPreset preset);
QString coverTextPresetName(CoverTextShapePreset preset);
// The message keys of the labels.
QString coverTextPresetLabelKey(CoverTextLayoutPreset preset);
QString coverTextPresetLabelKey(CoverTextEffectPreset preset);
QString coverTextPresetLabelKey(CoverTextShapePreset preset);

// Exact comparison with the stored strings; anything else is the first member ("arc" is
// read as arcUp).
CoverTextLayoutPreset coverTextLayoutPresetFromStyle(const Json &style);
CoverTextEffectPreset coverTextEffectPresetFromStyle(const Json &style);
CoverTextShapePreset coverTextShapePresetFromStyle(const Json &style);
CoverTextStyleSelection coverTextStyleSelectionFromStyle(const Json &style);

// A copy with each missing effect key added after the existing ones; present keys, nulls
// included, keep their values.
Json ensureCoverTextEffectDefaults(const Json &style);
Json applyCoverTextLayoutPreset(const Json &style, CoverTextLayoutPreset preset);
Json applyCoverTextEffectPreset(const Json &style, CoverTextEffectPreset preset);
Json applyCoverTextShapePreset(const Json &style, CoverTextShapePreset preset);

QString coverTextEffectPresetLabel(CoverTextEffectPreset preset);
QString coverTextShapePresetLabel(CoverTextShapePreset preset);

// The family a "fontFamily" value draws with: trimmed, and "sans-serif" (the system sans-serif
// face) for missing, blank, "default", "system-default" and "none".
QString _resolveFontFamily(const Json &value);

} // namespace inkvale
