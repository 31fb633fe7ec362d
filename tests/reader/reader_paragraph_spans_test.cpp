/*
 * Checks how a line of a paragraph is cut into pieces by its annotations and the search hit, how
 * those pieces look, and which page a source offset belongs to. Two kinds of offset meet here:
 * locators count from the start of the source, pieces from the start of the line. With a line
 * covering source 100 to 110, source 102 is offset 2 in the line. The tables build their input
 * with the small helpers and compare a whole line of pieces as one string.
 */
#include "features/reader/domain/reader_line_pagination.h"
#include "features/reader/presentation/reader_paragraph_spans.h"

#include <gtest/gtest.h>

namespace inkvale {
namespace {

// Without a locator the annotation has just its selection to go by; with one, the selection stays
// at {0, 0} unless given, so a row tests one way of placing it.
ReaderAnnotationSnapshot annotation(const QString &id, ReaderAnnotationType type, std::optional<std::pair<qint64, qint64>> locator,
                                    std::pair<qint64, qint64> selection = {0, 0}) {
    ReaderAnnotationSnapshot a;
    a.id = id;
    a.type = type;
    a.anchor.selectionStart = selection.first;
    a.anchor.selectionEnd = selection.second;
    if (locator) {
        ReaderTextLocator l;
        l.startOffset = locator->first;
        l.endOffset = locator->second;
        a.anchor.locator = l;
    }
    return a;
}

ReaderTextLocator locatorOf(qint64 start, qint64 end) {
    ReaderTextLocator l;
    l.startOffset = start;
    l.endOffset = end;
    return l;
}

// Pieces as "start-end:kind" where kind is plain, the annotation id or "hit".
QString shown(const ReaderParagraphSpans &spans) {
    QStringList out;
    for (const ReaderLinePiece &piece : spans.pieces) {
        QString kind = QStringLiteral("plain");
        // The order of these tests matters: an annotated piece can carry a format too, so its id
        // is looked for first. Weight 800 then tells the hit from other formatted pieces.
        if (piece.tappable) kind = piece.tappable->id;
        else if (piece.format && piece.format->fontWeight() == 800) kind = QStringLiteral("hit");
        else if (piece.format) kind = QStringLiteral("styled");
        out << QStringLiteral("%1-%2:%3").arg(piece.range.start).arg(piece.range.end).arg(kind);
    }
    return out.join(QLatin1Char(' '));
}

TEST(ReaderParagraphSpansTest, BuildsPiecesFromAnnotationsAndTheSearchHit) {
    QTextCharFormat base;
    base.setForeground(QColor(10, 20, 30));
    // The line covers source 100-110 ("0123456789").
    const QString text = QStringLiteral("0123456789");
    // Ranges are end-exclusive, and what starts before the end of an accepted piece is dropped
    // whole. In "overlap skipped" 101-105 becomes 1-5; the second, 103-107, starts at 3, so even
    // its free part 5-7 stays plain. The hit follows the same rule. In the anchor row the
    // selection 4-6 is taken as line offsets and placed first, which leaves no room for the
    // locator at 1-2.
    const struct {
        const char *name;
        QList<ReaderAnnotationSnapshot> annotations;
        std::optional<ReaderTextLocator> hit;
        QString pieces;
    } cases[] = {
        {"nothing", {}, std::nullopt, ""},
        {"one annotation", {annotation("a", ReaderAnnotationType::note, std::pair{102, 105})}, std::nullopt,
         "0-2:plain 2-5:a 5-10:plain"},
        {"sorted by locator start", {annotation("late", ReaderAnnotationType::note, std::pair{106, 108}),
                                     annotation("early", ReaderAnnotationType::highlight, std::pair{101, 103})},
         std::nullopt, "0-1:plain 1-3:early 3-6:plain 6-8:late 8-10:plain"},
        {"overlap skipped", {annotation("first", ReaderAnnotationType::note, std::pair{101, 105}),
                             annotation("second", ReaderAnnotationType::note, std::pair{103, 107})},
         std::nullopt, "0-1:plain 1-5:first 5-10:plain"},
        {"clipped to the line", {annotation("wide", ReaderAnnotationType::note, std::pair{95, 103})}, std::nullopt,
         "0-3:wide 3-10:plain"},
        {"outside", {annotation("out", ReaderAnnotationType::note, std::pair{120, 130})}, std::nullopt, ""},
        {"anchor only counts at the line start", {annotation("anchor", ReaderAnnotationType::note, std::nullopt, {4, 6}),
                                                  annotation("loc", ReaderAnnotationType::note, std::pair{101, 102})},
         std::nullopt, "0-4:plain 4-6:anchor 6-10:plain"},
        {"hit after the annotation", {annotation("a", ReaderAnnotationType::note, std::pair{100, 102})},
         locatorOf(104, 106), "0-2:a 2-4:plain 4-6:hit 6-10:plain"},
        {"hit inside an annotation is not drawn", {annotation("a", ReaderAnnotationType::note, std::pair{100, 106})},
         locatorOf(104, 108), "0-6:a 6-10:plain"},
        {"hit alone", {}, locatorOf(108, 120), "0-8:plain 8-10:hit"},
    };
    for (const auto &row : cases) {
        // The line's end, 110, is passed before its start, 100. The last of the three flags makes
        // annotated pieces tappable, which shown() needs to print their ids.
        EXPECT_EQ(shown(_buildParagraphSpans(base, row.annotations, 110, 100, text, true, true, true, row.hit)), row.pieces)
            << row.name;
    }

    // The looks: highlight at 32 %, others at 12 % with an underline; the hit in weight 800
    // on the text colour at 12 %.
    const ReaderParagraphSpans looks = _buildParagraphSpans(
        base, {annotation("h", ReaderAnnotationType::highlight, std::pair{100, 102}),
               annotation("n", ReaderAnnotationType::underline, std::pair{103, 104})},
        110, 100, text, true, true, false, locatorOf(105, 106));
    // Asserted because the checks below index into the list. The pieces are 0-2 highlight, 2-3
    // plain, 3-4 underline, 4-5 plain, 5-6 hit and 6-10 plain, so the marked ones sit at 0, 2 and
    // 4.
    ASSERT_EQ(looks.pieces.size(), 6);
    const auto atOpacity = [](QColor color, double opacity) {
        color.setAlphaF(float(opacity));
        return color.rgba();
    };
    EXPECT_EQ(looks.pieces.at(0).format->background().color().rgba(), atOpacity(QColor(0xF0, 0xC9, 0x4A), 0.32));
    EXPECT_FALSE(looks.pieces.at(0).underline);
    EXPECT_EQ(looks.pieces.at(2).underline, QColor(0x8B, 0x6A, 0xD9));
    EXPECT_EQ(looks.pieces.at(2).format->background().color().rgba(), atOpacity(QColor(0x8B, 0x6A, 0xD9), 0.12));
    EXPECT_EQ(looks.pieces.at(4).format->fontWeight(), 800);
    EXPECT_EQ(looks.pieces.at(4).format->background().color().rgb(), QColor(10, 20, 30).rgb());
    EXPECT_FALSE(looks.pieces.at(0).tappable);
    // Three ranges for six pieces: the plain ones between the marks add none.
    EXPECT_EQ(looks.formatRanges().size(), 3);

    // Without decoration and emphasis: no underline, no style for notes, weight 400 for the hit.
    const ReaderParagraphSpans plain = _buildParagraphSpans(
        base, {annotation("n", ReaderAnnotationType::note, std::pair{100, 102})}, 110, 100, text, false, false, false,
        locatorOf(105, 106));
    EXPECT_FALSE(plain.pieces.at(0).format);
    EXPECT_FALSE(plain.pieces.at(0).underline);
    EXPECT_EQ(plain.pieces.at(2).format->fontWeight(), 400);
    EXPECT_FALSE(plain.pieces.at(2).underline);
}

TEST(ReaderParagraphSpansTest, RangeFunctions) {
    // A selection is already in line offsets and is cut to the length 10, so {2, 50} gives 2-10. A
    // locator first loses the line's start: 108 - 100 = 8. Ranges that are empty or begin at or
    // past the line's end give nothing.
    EXPECT_EQ(_resolveAnnotationEntryRange(annotation("a", ReaderAnnotationType::note, std::nullopt, {2, 50}), 110, 100, 10),
              (ReaderLineRange{2, 10}));
    EXPECT_FALSE(_resolveAnnotationEntryRange(annotation("a", ReaderAnnotationType::note, std::nullopt, {12, 15}), 110, 100, 10));
    EXPECT_FALSE(_resolveAnnotationEntryRange(annotation("a", ReaderAnnotationType::note, std::nullopt, {5, 5}), 110, 100, 10));
    EXPECT_EQ(_resolveAnnotationEntryRange(annotation("a", ReaderAnnotationType::note, std::pair{108, 130}), 110, 100, 10),
              (ReaderLineRange{8, 10}));
    EXPECT_FALSE(_resolveAnnotationEntryRange(annotation("a", ReaderAnnotationType::note, std::pair{110, 130}), 110, 100, 10));
    EXPECT_FALSE(_resolveReaderLocatorEntryRange(std::nullopt, 110, 100, 10));
    EXPECT_EQ(_resolveReaderLocatorEntryRange(locatorOf(90, 103), 110, 100, 10), (ReaderLineRange{0, 3}));
    EXPECT_FALSE(_resolveReaderLocatorEntryRange(locatorOf(100, 100), 110, 100, 10));
}

TEST(ReaderParagraphSpansTest, FindsThePageOfAnOffset) {
    // Two paragraphs "0..9" and "12..19"; the first page ends with the first paragraph.
    const QList<ReaderMeasuredPage> pages = {{0, 10, {}}, {12, 20, {}}, {20, 26, {}}};
    // A page's end is exclusive, and the gap between two pages belongs to the later one: 9 is on
    // page 0, while 10 and 11 are already on page 1. Offsets before the first page or past the
    // last go to the nearest.
    const struct {
        qint64 offset;
        int page;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {11, 1}, {12, 1}, {19, 1}, {20, 2}, {26, 2}, {500, 2}, {-5, 0}};
    for (const auto &row : cases) EXPECT_EQ(_findReaderPageIndexForSourceOffset(pages, row.offset), row.page) << row.offset;
    EXPECT_EQ(_findReaderPageIndexForSourceOffset({}, 5), 0);
}

} // namespace
} // namespace inkvale
