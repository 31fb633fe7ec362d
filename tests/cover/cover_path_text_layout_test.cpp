/*
 * Characters of a cover text are placed along a shape, and the checks compare their centres and
 * rotations with values worked out by hand. A style is parsed and completed with defaults, the
 * canvas size follows from font size and character count, and the layout then gives one centre and
 * one rotation per cell. Coordinates follow the screen, so a larger y is lower down. The last case
 * covers the splitting of vertical text into lines, which works on whole graphemes.
 */
#include "features/cover/presentation/text_effects/cover_path_text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace inkvale;

namespace {

// Styles are completed before use, so each test names only the fields it cares about.
Json completed(const char *style) { return ensureCoverTextEffectDefaults(Json::parse(style)); }
// Cells are all alike, 20 wide by default, which makes the expected distance between neighbours
// easy to read.
QList<QSizeF> cells(int count, QSizeF size = {20, 24}) { return QList<QSizeF>(count, size); }

TEST(CoverPathTextLayoutTest, TheCanvasCountsAtLeastTwoCharacters) {
    EXPECT_EQ(coverPathTextCanvas(completed("{}"), 0), QSizeF(260, 220));
    const QSizeF ten = coverPathTextCanvas(completed(R"({"fontSize":24})"), 10);
    // Width grows with the font size: ten characters take 396 at size 24 and twice that, 792, at
    // size 48.
    EXPECT_NEAR(ten.width(), 396, 1e-9);
    EXPECT_EQ(ten.height(), 220);
    const QSizeF large = coverPathTextCanvas(completed(R"({"fontSize":48})"), 10);
    EXPECT_NEAR(large.width(), 792, 1e-9);
    // 268.8 is 5.6 times 48. The same factor at size 24 would give only 134.4, which is why the
    // height stays at its minimum of 220 there.
    EXPECT_NEAR(large.height(), 268.8, 1e-9);
    EXPECT_TRUE(layoutPathTextCells({}, completed("{}"), CoverTextShapePreset::wave, 0).cells.isEmpty());
    // Straight text gets no cells from this layout even when characters are passed in, so a caller
    // must be ready for an empty result.
    EXPECT_TRUE(layoutPathTextCells(cells(3), completed("{}"), CoverTextShapePreset::straight, 3).cells.isEmpty());
}

TEST(CoverPathTextLayoutTest, ASingleCharacterSitsWhereEachShapeSays) {
    const Json style = completed(R"({"shapeStrength":0.5})");
    // Half of the minimum canvas height of 220; the x of 130 checked below is half of its width of
    // 260.
    const double middle = 110;
    struct Row {
        CoverTextShapePreset shape;
        double y;
    };
    // At strength 0.5 the slope amount is 46 · 0.5 + 12 = 35, and half of it moves the character
    // 17.5 down to 127.5 for slopeUp or up to 92.5 for slopeDown. The pinch amount is 27, which
    // gives 123.5.
    for (const Row row : {Row{CoverTextShapePreset::wave, middle}, Row{CoverTextShapePreset::sCurve, middle},
                          Row{CoverTextShapePreset::slopeUp, middle + 0.5 * (46 * 0.5 + 12)},
                          Row{CoverTextShapePreset::slopeDown, middle - 0.5 * (46 * 0.5 + 12)},
                          Row{CoverTextShapePreset::pinch, middle + 0.5 * (34 * 0.5 + 10)}}) {
        SCOPED_TRACE(coverTextPresetName(row.shape).toStdString());
        const CoverPathTextLayout layout = layoutPathTextCells(cells(1), style, row.shape, 1);
        // An ASSERT, because first() must not be called on an empty list.
        ASSERT_EQ(layout.cells.size(), 1);
        EXPECT_NEAR(layout.cells.first().center.x(), 130, 1e-9);
        EXPECT_NEAR(layout.cells.first().center.y(), row.y, 1e-9);
    }
    // The circle puts it halfway along its sweep, the arc at φ = 0 (straight above the centre).
    const CoverPathTextLayout circle = layoutPathTextCells(cells(1), style, CoverTextShapePreset::circle, 1);
    // The sweep starts at the top, at -π/2, and covers 1.7π. Halfway is 0.35π, and the character
    // is turned a further quarter circle to follow the path, so its rotation is 0.85π.
    const double theta = -std::numbers::pi / 2 + 0.5 * 1.7 * std::numbers::pi;
    EXPECT_NEAR(circle.cells.first().rotation, theta + std::numbers::pi / 2, 1e-9);
    const CoverPathTextLayout arc = layoutPathTextCells(cells(1), style, CoverTextShapePreset::arcUp, 1);
    EXPECT_NEAR(arc.cells.first().center.x(), 130, 1e-9);
    EXPECT_NEAR(arc.cells.first().rotation, 0, 1e-9);
}

TEST(CoverPathTextLayoutTest, WavesSpacingAndArcsFollowTheStyle) {
    const Json defaults = completed(R"({"shapeStrength":0.5})");
    Json nullAmplitude = defaults;
    // The null is set after the defaults are filled in, so the layout itself meets it. It then
    // derives the amplitude from the strength, 26 · 0.5 + 12 = 25, in place of the default 18.
    nullAmplitude["waveAmplitude"] = nullptr;
    // The wave's second of five cells: f = 0.25, sin(2π · 1.25 · 0.25) = sin(0.625π).
    const double shape = std::sin(2 * std::numbers::pi * 1.25 * 0.25);
    const double y18 = layoutPathTextCells(cells(5), defaults, CoverTextShapePreset::wave, 5).cells.at(1).center.y();
    const double yNull = layoutPathTextCells(cells(5), nullAmplitude, CoverTextShapePreset::wave, 5).cells.at(1).center.y();
    // The sine is about 0.924, so the cell sits about 16.6 below the middle with the default
    // amplitude and about 23.1 below with the null one.
    EXPECT_NEAR(y18 - 110, 18 * shape, 1e-9);
    EXPECT_NEAR(yNull - 110, (26 * 0.5 + 12) * shape, 1e-9);

    Json spaced = defaults;
    spaced["letterSpacing"] = 10;
    const auto gap = [](const CoverPathTextLayout &layout) {
        return layout.cells.at(1).center.x() - layout.cells.at(0).center.x();
    };
    // Neighbours are one cell width apart, 20, and a letter spacing of 10 adds to that directly.
    EXPECT_NEAR(gap(layoutPathTextCells(cells(4), defaults, CoverTextShapePreset::slopeUp, 4)), 20, 1e-9);
    EXPECT_NEAR(gap(layoutPathTextCells(cells(4), spaced, CoverTextShapePreset::slopeUp, 4)), 30, 1e-9);
    // Spacing moves the arc's fractions, never its sweep; the circle ignores it.
    const auto arcPlain = layoutPathTextCells(cells(4), defaults, CoverTextShapePreset::arcUp, 4);
    const auto arcSpaced = layoutPathTextCells(cells(4), spaced, CoverTextShapePreset::arcUp, 4);
    EXPECT_NE(arcPlain.cells.at(0).rotation, arcSpaced.cells.at(0).rotation);
    // Half of the 140 degree sweep, in radians. Rotations run from minus to plus this value, so a
    // first cell beyond it would mean that spacing had widened the arc.
    const double half = 140.0 / 2 * std::numbers::pi / 180;
    EXPECT_GT(arcSpaced.cells.at(0).rotation, -half);
    EXPECT_EQ(layoutPathTextCells(cells(4), defaults, CoverTextShapePreset::circle, 4).cells,
              layoutPathTextCells(cells(4), spaced, CoverTextShapePreset::circle, 4).cells);

    // Upward arc: the middle is highest; downward: lowest, and still left to right.
    const auto up = layoutPathTextCells(cells(5), defaults, CoverTextShapePreset::arcUp, 5);
    const auto down = layoutPathTextCells(cells(5), defaults, CoverTextShapePreset::arcDown, 5);
    EXPECT_LT(up.cells.at(2).center.y(), up.cells.at(0).center.y());
    EXPECT_GT(down.cells.at(2).center.y(), down.cells.at(0).center.y());
    EXPECT_GT(down.cells.at(2).center.y(), down.cells.at(4).center.y());
    // Checked pair by pair, since the right heights alone would also fit an arc whose text runs
    // from right to left.
    for (int i = 1; i < 5; ++i) EXPECT_GT(down.cells.at(i).center.x(), down.cells.at(i - 1).center.x());
    // A horizontal pinch is lower in the middle than at its ends; slopeUp rises to the right.
    const auto pinch = layoutPathTextCells(cells(5), defaults, CoverTextShapePreset::pinch, 5);
    EXPECT_GT(pinch.cells.at(2).center.y(), pinch.cells.at(0).center.y());
    const auto slope = layoutPathTextCells(cells(5), defaults, CoverTextShapePreset::slopeUp, 5);
    EXPECT_LT(slope.cells.at(4).center.y(), slope.cells.at(0).center.y());

    // Vertical arcs bow right (up) and left (down), the first character at the top and bottom.
    Json vertical = defaults;
    vertical["layoutPreset"] = "vertical";
    const auto column = layoutPathTextCells(cells(5), vertical, CoverTextShapePreset::arcUp, 5);
    EXPECT_LT(column.cells.at(0).center.y(), column.cells.at(4).center.y());
    EXPECT_GT(column.cells.at(2).center.x(), column.cells.at(0).center.x());
    const auto bowed = layoutPathTextCells(cells(5), vertical, CoverTextShapePreset::arcDown, 5);
    EXPECT_GT(bowed.cells.at(0).center.y(), bowed.cells.at(4).center.y());
    EXPECT_LT(bowed.cells.at(2).center.x(), bowed.cells.at(0).center.x());
}

TEST(CoverPathTextLayoutTest, VerticalDisplayTextHasOneCharacterPerLine) {
    using L = CoverTextLayoutPreset;
    // The space is a character too and keeps a line of its own.
    EXPECT_EQ(_displayTextForLayout(L::vertical, QStringLiteral("ab c")), QStringLiteral("a\nb\n \nc"));
    // Text made only of blanks comes back unchanged.
    EXPECT_EQ(_displayTextForLayout(L::vertical, QStringLiteral(" \n  ")), QStringLiteral(" \n  "));
    // An existing line break is not treated as a character, so no extra empty line appears around
    // it.
    EXPECT_EQ(_displayTextForLayout(L::vertical, QStringLiteral("a\nb")), QStringLiteral("a\nb"));
    EXPECT_EQ(_displayTextForLayout(L::horizontal, QStringLiteral("ab c")), QStringLiteral("ab c"));
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // Several code points that form one visible character must not be torn apart by line breaks.
    EXPECT_EQ(_displayTextForLayout(L::vertical, family), family);
    // The string holds three code units, but the combining accent belongs to the e, so two
    // graphemes remain.
    EXPECT_EQ(coverTextGraphemes(QStringLiteral("e\u0301x")).size(), 2);
}

} // namespace
