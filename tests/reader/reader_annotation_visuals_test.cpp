/*
 * Pins how a reader annotation gets its colour and how its style is laid over a run of text. The
 * first test feeds type and stored text pairs to the colour lookup; the second merges styles with
 * and without a base format and reads back background and underline.
 */
#include "features/reader/presentation/reader_annotation_visuals.h"

#include <gtest/gtest.h>

using namespace inkvale;

// Notes and thoughts ignore stored text: a note stored as "#00FF00" still gives 0xFFD97745.
// Highlights and underlines take a valid stored colour, with hex digits in either case.
TEST(ReaderAnnotationVisuals, ColourByTypeAndStoredText) {
    using T = ReaderAnnotationType;
    const struct {
        T type;
        std::optional<QString> stored;
        QRgb expected;
    } cases[] = {
        {T::note, std::nullopt, 0xFFD97745},
        {T::note, "#00FF00", 0xFFD97745},
        {T::thought, "#00FF00", 0xFF4F8F6F},
        {T::highlight, std::nullopt, 0xFFF0C94A},
        {T::highlight, "#00ff00", 0xFF00FF00},
        {T::underline, std::nullopt, 0xFF8B6AD9},
        {T::underline, "#123456", 0xFF123456},
        // Anything but "#RRGGBB" gives the type's own colour.
        {T::highlight, "green", 0xFFF0C94A},
        {T::highlight, "#12345", 0xFFF0C94A},
        {T::underline, "#1234567", 0xFF8B6AD9},
        {T::highlight, "#GG0000", 0xFFF0C94A},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(toWire(c.type).toStdString() + " " + c.stored.value_or("none").toStdString());
        EXPECT_EQ(readerAnnotationColor(c.type, c.stored).rgba(), c.expected);
    }
}

TEST(ReaderAnnotationVisuals, MergedStyleKeepsTheBaseUnderline) {
    const QTextCharFormat highlight =
        mergeReaderAnnotationTextStyle(std::nullopt, ReaderAnnotationType::highlight, QStringLiteral("#00FF00"));
    EXPECT_EQ(highlight.background().color(), QColor::fromRgbF(0, 1, 0, 0.32f));
    EXPECT_EQ(highlight.underlineStyle(), QTextCharFormat::NoUnderline);

    QTextCharFormat name;
    name.setUnderlineStyle(QTextCharFormat::DotLine);
    const QTextCharFormat note = mergeReaderAnnotationTextStyle(name, ReaderAnnotationType::note, std::nullopt);
    // The background is the note colour at about 12 % opacity, so alpha is checked apart from
    // rgb(), which reports every colour as opaque.
    EXPECT_NEAR(note.background().color().alphaF(), 0.12, 0.01);
    EXPECT_EQ(note.background().color().rgb(), QColor(0xD9, 0x77, 0x45).rgb());
    // The base's dotted line survives, while the underline's colour and thickness come from the
    // note.
    EXPECT_EQ(note.underlineStyle(), QTextCharFormat::DotLine);
    EXPECT_EQ(note.underlineColor(), QColor(0xD9, 0x77, 0x45));
    EXPECT_EQ(note.doubleProperty(readerAnnotationUnderlineThicknessProperty), 2.0);

    const QTextCharFormat thought = mergeReaderAnnotationTextStyle(std::nullopt, ReaderAnnotationType::thought, std::nullopt);
    EXPECT_EQ(thought.underlineStyle(), QTextCharFormat::SingleUnderline);
}
