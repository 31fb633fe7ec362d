#pragma once

#include "features/reader/domain/reader_records.h"

#include <QColor>
#include <QTextCharFormat>

#include <optional>

namespace inkvale {

// The colours and text style of reader annotations, shared by the reader and the editor.

// The fixed colour of a type: note #D97745, thought #4F8F6F, highlight #F0C94A,
// underline #8B6AD9.
QColor readerAnnotationPaletteColor(ReaderAnnotationType type);

// Notes and thoughts always use their palette colour; highlights and underlines the stored
// "#RRGGBB" when there is one, opaque. A stored text of any other form gives the palette
// colour.
QColor readerAnnotationColor(ReaderAnnotationType type, const std::optional<QString> &highlightColor);

// The thickness of an annotation's underline, in logical pixels.
inline constexpr double readerAnnotationUnderlineThickness = 2.0;
// A character format property holding that thickness: a format has no underline thickness
// of its own, so views that draw it read it from here.
inline constexpr int readerAnnotationUnderlineThicknessProperty = QTextFormat::UserProperty + 0x2a1;

// The base style (or an empty one) with the annotation's look: a highlight gets a background
// in its colour at 32 %; the other types a background at 12 % and an underline in their
// colour, kept together with the base's own underline style (a dotted name stays dotted).
QTextCharFormat mergeReaderAnnotationTextStyle(const std::optional<QTextCharFormat> &base, ReaderAnnotationType type,
                                               const std::optional<QString> &highlightColor);

} // namespace inkvale
