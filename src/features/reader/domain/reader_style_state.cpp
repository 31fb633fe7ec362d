/*
 * Gives the reader's style enums their stored names, normalises paragraph spacing and the stored
 * font choice, and derives new styles and a pagination hash from a style. Spacing passes through
 * one normalising step before it is scaled to pixels, so em values and old pixel values end on the
 * same scale. A style is changed by copying it with a set of optional changes, and comparing
 * signatures before and after tells whether the pages may need laying out again.
 */
#include "features/reader/domain/reader_style_state.h"

#include "shared/data/app_font_catalog.h"

#include <QHashFunctions>

#include <array>
#include <cmath>

namespace inkvale {

QString toWire(ReaderFontFamilyPreset preset) {
    // The enum value is the index, so the names must stand in the order of the enumerators and a
    // new enumerator needs its name here. The same holds for the three tables below.
    static const std::array names{"system", "readingSerif", "modernSans"};
    return QString::fromLatin1(names[int(preset)]);
}

QString toWire(ReaderTextAlign align) {
    static const std::array names{"left", "center", "right", "justify"};
    return QString::fromLatin1(names[int(align)]);
}

QString toWire(ReaderBackgroundTexture texture) {
    static const std::array names{"none", "paper", "parchment", "linen", "sand", "concrete"};
    return QString::fromLatin1(names[int(texture)]);
}

QString toWire(ReaderProgressMode mode) {
    static const std::array names{"percentage", "chapterPage", "remainingPages"};
    return QString::fromLatin1(names[int(mode)]);
}

double normalizeReaderParagraphSpacingEm(double value) {
    // This test must come first: NaN fails every comparison below and would end up as 1.5.
    if (!std::isfinite(value)) {
        return 1.0;
    }
    // Values up to 4 count as em, so 3 gives 2.0 and -1 gives 0, while 10 is an old pixel value
    // and gives 1.0. Results lie within 0..2, so normalising twice changes nothing.
    if (value <= 4) {
        return std::clamp(value, 0.0, 2.0);
    }
    if (value <= 14) {
        return 1.0;
    }
    if (value > 22) {
        return 2.0;
    }
    return 1.5;
}

double resolveReaderParagraphSpacingPixelsFromValues(double fontSize, double paragraphSpacing) {
    const double size = (std::isfinite(fontSize) && fontSize > 0) ? fontSize : 24.0;
    // A font size of 20 with a stored spacing of 18 gives 1.5 * 20 = 30 pixels.
    return normalizeReaderParagraphSpacingEm(paragraphSpacing) * size;
}

std::optional<QString> resolvePersistedReaderCustomFontFamily(const Json &storedStyle) {
    // The key must be known to exist before the const lookup below. A missing key gives the
    // default font, while an explicit null gives none.
    if (!storedStyle.is_object() || !storedStyle.contains("customFontFamily")) {
        return QStringLiteral("openkai");
    }
    const Json &value = storedStyle["customFontFamily"];
    if (!value.is_string()) {
        return std::nullopt;
    }
    return AppFontCatalog::normalizeFontId(json::toQString(value.get<std::string>()));
}

ReaderStyleState ReaderStyleState::copyWith(const ReaderStyleChanges &c) const {
    ReaderStyleState s = *this;
    // Each test asks whether a change is present, not what it holds, so a false or a 0 is still
    // applied. For the nested optionals one dereference leaves the inner optional, which may be
    // empty and then clears the field. Values are taken over without range checks.
    if (c.backgroundImagePath) s.backgroundImagePath = *c.backgroundImagePath;
    if (c.backgroundOpacity) s.backgroundOpacity = *c.backgroundOpacity;
    if (c.customFontFamily) s.customFontFamily = *c.customFontFamily;
    if (c.fontFamilyPreset) s.fontFamilyPreset = *c.fontFamilyPreset;
    if (c.fontSize) s.fontSize = *c.fontSize;
    if (c.fontWeight) s.fontWeight = *c.fontWeight;
    if (c.immersive) s.immersive = *c.immersive;
    if (c.letterSpacing) s.letterSpacing = *c.letterSpacing;
    if (c.lineHeight) s.lineHeight = *c.lineHeight;
    if (c.marginBottom) s.marginBottom = *c.marginBottom;
    if (c.marginLeft) s.marginLeft = *c.marginLeft;
    if (c.marginRight) s.marginRight = *c.marginRight;
    if (c.marginTop) s.marginTop = *c.marginTop;
    if (c.maxColumnCount) s.maxColumnCount = *c.maxColumnCount;
    if (c.pageBrightness) s.pageBrightness = *c.pageBrightness;
    if (c.paragraphSpacing) s.paragraphSpacing = *c.paragraphSpacing;
    if (c.showFooter) s.showFooter = *c.showFooter;
    if (c.showHeader) s.showHeader = *c.showHeader;
    if (c.textAlign) s.textAlign = *c.textAlign;
    if (c.textIndent) s.textIndent = *c.textIndent;
    if (c.textIndentEnabled) s.textIndentEnabled = *c.textIndentEnabled;
    if (c.themePreset) s.themePreset = *c.themePreset;
    if (c.ttsHighlightEnabled) s.ttsHighlightEnabled = *c.ttsHighlightEnabled;
    if (c.ttsRate) s.ttsRate = *c.ttsRate;
    if (c.ttsVoiceName) s.ttsVoiceName = *c.ttsVoiceName;
    if (c.wordSpacing) s.wordSpacing = *c.wordSpacing;
    return s;
}

std::size_t ReaderStyleState::paginationSignature() const {
    const ReaderStyleState &s = *this;
    QtPrivate::QHashCombine combine;
    std::size_t seed = 0;
    seed = combine(seed, int(s.fontFamilyPreset));
    seed = combine(seed, s.customFontFamily.value_or(QString()));
    // Tells an unset font from a set but empty one, which the line above hashes alike.
    seed = combine(seed, bool(s.customFontFamily));
    // The raw spacing goes in, so 10 and 1.0 can give different signatures although both normalise
    // to 1.0.
    for (const double value : {s.fontSize, s.lineHeight, s.paragraphSpacing, s.marginTop, s.marginBottom, s.marginLeft,
                               s.marginRight, s.letterSpacing, s.wordSpacing, s.fontWeight}) {
        seed = combine(seed, value);
    }
    seed = combine(seed, int(s.textAlign));
    seed = combine(seed, s.textIndent);
    seed = combine(seed, s.textIndentEnabled);
    seed = combine(seed, s.maxColumnCount);
    seed = combine(seed, s.showHeader);
    seed = combine(seed, s.showFooter);
    seed = combine(seed, s.headerFontSize);
    seed = combine(seed, s.footerFontSize);
    return seed;
}

} // namespace inkvale
