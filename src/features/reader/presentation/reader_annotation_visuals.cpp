/*
 * Turns an annotation's type and optional stored colour text into the colour and character format
 * it is drawn with. The format merge asks readerAnnotationColor for the colour, and that falls
 * back to the fixed palette, so an unusable stored text still gives a visible mark.
 */
#include "features/reader/presentation/reader_annotation_visuals.h"

#include <QRegularExpression>

namespace inkvale {

QColor readerAnnotationPaletteColor(ReaderAnnotationType type) {
    switch (type) {
    case ReaderAnnotationType::note:
        return QColor(0xD9, 0x77, 0x45);
    case ReaderAnnotationType::thought:
        return QColor(0x4F, 0x8F, 0x6F);
    case ReaderAnnotationType::highlight:
        return QColor(0xF0, 0xC9, 0x4A);
    case ReaderAnnotationType::underline:
        break;
    }
    // Underline breaks out of the switch to this value, which also covers a number outside the
    // enum.
    return QColor(0x8B, 0x6A, 0xD9);
}

QColor readerAnnotationColor(ReaderAnnotationType type, const std::optional<QString> &highlightColor) {
    const bool storedColourCounts = type == ReaderAnnotationType::highlight || type == ReaderAnnotationType::underline;
    if (storedColourCounts && highlightColor) {
        // \z instead of $, since $ would also accept a trailing newline; toUInt below relies on
        // exactly six hex digits.
        static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}\\z"));
        if (pattern.match(*highlightColor).hasMatch()) {
            // For "#4F8F6F" mid(1) leaves 4F8F6F and the mask makes 0xFF4F8F6F.
            return QColor::fromRgba(0xFF000000u | highlightColor->mid(1).toUInt(nullptr, 16));
        }
    }
    return readerAnnotationPaletteColor(type);
}

QTextCharFormat mergeReaderAnnotationTextStyle(const std::optional<QTextCharFormat> &base, ReaderAnnotationType type,
                                               const std::optional<QString> &highlightColor) {
    QTextCharFormat format = base.value_or(QTextCharFormat());
    const QColor color = readerAnnotationColor(type, highlightColor);
    QColor background = color;
    if (type == ReaderAnnotationType::highlight) {
        background.setAlphaF(0.32f);
        format.setBackground(background);
        return format;
    }
    background.setAlphaF(0.12f);
    format.setBackground(background);
    if (format.underlineStyle() == QTextCharFormat::NoUnderline) format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    format.setUnderlineColor(color);
    format.setProperty(readerAnnotationUnderlineThicknessProperty, readerAnnotationUnderlineThickness);
    return format;
}

} // namespace inkvale
