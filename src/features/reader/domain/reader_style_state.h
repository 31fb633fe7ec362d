#pragma once

#include "shared/data/json_support.h"
#include "shared/domain/reader_theme_preset.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace inkvale {

enum class ReaderFontFamilyPreset { system, readingSerif, modernSans };
enum class ReaderTextAlign { left, center, right, justify };
enum class ReaderBackgroundTexture { none, paper, parchment, linen, sand, concrete };
enum class ReaderProgressMode { percentage, chapterPage, remainingPages };

QString toWire(ReaderFontFamilyPreset preset);
QString toWire(ReaderTextAlign align);
QString toWire(ReaderBackgroundTexture texture);
QString toWire(ReaderProgressMode mode);

// Paragraph spacing in em: NaN or infinite -> 1.0; up to 4 clamped to 0..2; larger values
// are legacy pixel spacings (<= 14 -> 1.0, <= 22 -> 1.5, else 2.0).
double normalizeReaderParagraphSpacingEm(double value);
// In pixels, for a font size that counts as 24 when not finite or not above 0.
double resolveReaderParagraphSpacingPixelsFromValues(double fontSize, double paragraphSpacing);

// The reading rule of a stored "customFontFamily": absent key -> "openkai", a text -> the
// normalised font id, anything else -> none.
std::optional<QString> resolvePersistedReaderCustomFontFamily(const Json &storedStyle);

struct ReaderStyleChanges;

// Typography and page settings of the reader (and of the editor's reader-style page).
struct ReaderStyleState {
    // The text of readerFollowAppBackgroundPath.
    static constexpr QLatin1StringView followAppBackground{"__follow_app_background__"};

    ReaderThemePreset themePreset = ReaderThemePreset::followApp;
    ReaderFontFamilyPreset fontFamilyPreset = ReaderFontFamilyPreset::system;
    std::optional<QString> customFontFamily = QStringLiteral("openkai");
    double fontSize = 24;
    double lineHeight = 1.6;
    double paragraphSpacing = 1.0;
    double horizontalPadding = 28;
    bool immersive = true;
    double marginTop = 20;
    double marginBottom = 20;
    double marginLeft = 28;
    double marginRight = 28;
    double letterSpacing = 1.0;
    double wordSpacing = 0;
    double fontWeight = 400;
    ReaderTextAlign textAlign = ReaderTextAlign::justify;
    double textIndent = 2;
    bool textIndentEnabled = false;
    int maxColumnCount = 1;
    ReaderBackgroundTexture backgroundTexture = ReaderBackgroundTexture::none;
    std::optional<QString> backgroundImagePath = followAppBackground;
    double backgroundOpacity = 0.15;
    double pageBrightness = 1.0;
    bool showHeader = true;
    bool showFooter = true;
    ReaderProgressMode progressMode = ReaderProgressMode::percentage;
    double ttsRate = 0.5;
    std::optional<QString> ttsVoiceName;
    bool ttsHighlightEnabled = false;
    double headerFontSize = 13;
    double footerFontSize = 11;

    ReaderStyleState copyWith(const ReaderStyleChanges &changes) const;
    double resolveParagraphSpacingPixels() const {
        return resolveReaderParagraphSpacingPixelsFromValues(fontSize, paragraphSpacing);
    }
    // A hash of exactly the values pagination depends on (fonts, sizes, spacing, margins,
    // alignment, indent, columns, header and footer); compared only within one run.
    std::size_t paginationSignature() const;

    bool operator==(const ReaderStyleState &) const = default;
};

// Arguments of copyWith; a field left out keeps its value. The three optional texts take
// an inner nothing to clear the field.
struct ReaderStyleChanges {
    std::optional<std::optional<QString>> backgroundImagePath{};
    std::optional<double> backgroundOpacity{};
    std::optional<std::optional<QString>> customFontFamily{};
    std::optional<ReaderFontFamilyPreset> fontFamilyPreset{};
    std::optional<double> fontSize{};
    std::optional<double> fontWeight{};
    std::optional<bool> immersive{};
    std::optional<double> letterSpacing{};
    std::optional<double> lineHeight{};
    std::optional<double> marginBottom{};
    std::optional<double> marginLeft{};
    std::optional<double> marginRight{};
    std::optional<double> marginTop{};
    std::optional<int> maxColumnCount{};
    std::optional<double> pageBrightness{};
    std::optional<double> paragraphSpacing{};
    std::optional<bool> showFooter{};
    std::optional<bool> showHeader{};
    std::optional<ReaderTextAlign> textAlign{};
    std::optional<double> textIndent{};
    std::optional<bool> textIndentEnabled{};
    std::optional<ReaderThemePreset> themePreset{};
    std::optional<bool> ttsHighlightEnabled{};
    std::optional<double> ttsRate{};
    std::optional<std::optional<QString>> ttsVoiceName{};
    std::optional<double> wordSpacing{};
};

} // namespace inkvale
