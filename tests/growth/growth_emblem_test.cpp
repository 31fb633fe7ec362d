/*
 * Checks the growth emblem and the level badge by building the real widgets and reading back their
 * pixels, paint counter, labels and accessibility data. Emblems are drawn into an image by one
 * helper, and a second one measures how far two such images differ, be it from a stored picture or
 * from a later rendering. The tests that draw emblems apply the default appearance first, because
 * the colours come from the process-wide ThemeService. The test that switches the theme puts the
 * defaults back at its end.
 */
#include "app/app_appearance.h"
#include "app/theme_service.h"
#include "features/growth/presentation/growth_level_badge.h"
#include "features/growth/presentation/growth_literary_emblem.h"

#include "test_support.h"

#include <QAccessible>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The name is part of the picture's file name as well as of the trace, so changing a string here
// makes the test look for another file.
const char *motifName(GrowthLiteraryMotif motif) {
    switch (motif) {
    case GrowthLiteraryMotif::ink: return "ink";
    case GrowthLiteraryMotif::book: return "book";
    case GrowthLiteraryMotif::quill: return "quill";
    case GrowthLiteraryMotif::scroll: return "scroll";
    case GrowthLiteraryMotif::bamboo: return "bamboo";
    case GrowthLiteraryMotif::seal: return "seal";
    case GrowthLiteraryMotif::laurel: return "laurel";
    }
    // Reached just by a value outside the enumerators. With no default case, a compiler that
    // checks enum switches can point out a motif added without a name.
    return "?";
}

QImage rendered(QWidget &widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before drawing.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the palette's background out, so places the
    // widget doesn't paint stay transparent.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The share of pixels that differ by more than `tolerance` in any channel.
double differing(const QImage &a, const QImage &b, int tolerance) {
    // Images of unequal size count as wholly different, which also keeps the reads from b within
    // its bounds.
    if (a.size() != b.size()) return 1.0;
    int off = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A difference equal to the tolerance still passes: with 40, channel values 100 and
            // 140 match, 100 and 141 don't.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance) {
                ++off;
            }
        }
    }
    // The cast comes before the division, which would otherwise truncate to 0. For a 76 by 76
    // image, 57 of 5776 pixels give 0.0099 and pass a limit of 0.01, while 58 give 0.01004 and
    // fail.
    return double(off) / (a.width() * a.height());
}

TEST(GrowthEmblemTest, LevelsChooseTheirMotif) {
    // Both sides of the borders 3/4, 12/13 and 18/19 are covered. Levels outside the range take
    // the motif at the nearer end: -4 and 0 give ink, 99 gives laurel.
    const std::pair<int, GrowthLiteraryMotif> table[] = {
        {-4, GrowthLiteraryMotif::ink},   {0, GrowthLiteraryMotif::ink},     {3, GrowthLiteraryMotif::ink},
        {4, GrowthLiteraryMotif::book},   {7, GrowthLiteraryMotif::quill},   {12, GrowthLiteraryMotif::scroll},
        {13, GrowthLiteraryMotif::bamboo}, {18, GrowthLiteraryMotif::seal},  {19, GrowthLiteraryMotif::laurel},
        {20, GrowthLiteraryMotif::laurel}, {99, GrowthLiteraryMotif::laurel}};
    for (const auto &[level, motif] : table) EXPECT_EQ(growthMotifForLevel(level), motif) << level;
}

// Each motif at 76 px stays inside the centred 45.6 square (outside it only the disc shows)
// and matches its checked-in picture. INKVALE_UPDATE_GOLDEN=1 writes the pictures anew.
TEST(GrowthEmblemTest, EachMotifPaintsInsideItsSquareAsItsPicture) {
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    const QDir golden(QStringLiteral(INKVALE_GROWTH_GOLDEN_DIR));
    // An unset or non-numeric variable reads as 0, so the pictures are left alone unless the value
    // is 1.
    const bool update = qEnvironmentVariableIntValue("INKVALE_UPDATE_GOLDEN") == 1;
    for (int level : {1, 4, 7, 10, 13, 16, 19}) {
        GrowthLiteraryEmblem emblem(level, 76);
        SCOPED_TRACE(motifName(emblem.motif()));
        EXPECT_EQ(emblem.size(), QSize(76, 76));
        const QRectF square = emblem.motifRect();
        // 45.6 is 0.6 of 76, and the margin on each side is (76 - 45.6) / 2 = 15.2.
        EXPECT_NEAR(square.width(), 45.6, 1e-9);
        EXPECT_NEAR(square.left(), 15.2, 1e-9);
        EXPECT_NEAR(square.top(), 15.2, 1e-9);
        const QImage image = rendered(emblem);
        // Outside the square, inside the ring, the disc's fill is all there is.
        const QRgb disc = image.pixel(38, 12);
        int motifPixels = 0;
        for (int y = 0; y < 76; ++y) {
            for (int x = 0; x < 76; ++x) {
                // Distances are taken from pixel centres, hence the half. Stopping at radius 34
                // leaves the outer 4 px, where the ring lies, out of the comparison.
                const double dx = x + 0.5 - 38;
                const double dy = y + 0.5 - 38;
                if (dx * dx + dy * dy > 34.0 * 34.0) continue;
                // One pixel of slack on each side, 14.2 to 61.8, allows for smoothed edges that
                // spill past the square.
                const bool inside = square.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5));
                if (!inside) {
                    EXPECT_EQ(image.pixel(x, y), disc) << x << "," << y;
                } else if (image.pixel(x, y) != disc) {
                    ++motifPixels;
                }
            }
        }
        // An emblem that drew no motif would pass the check outside the square, so a minimum of
        // painted pixels is required too.
        EXPECT_GT(motifPixels, 120);
        const QString file = golden.filePath(QStringLiteral("emblem-%1.png").arg(QLatin1String(motifName(emblem.motif()))));
        if (update) {
            ASSERT_TRUE(image.save(file));
            continue;
        }
        const QImage expected(file);
        ASSERT_FALSE(expected.isNull()) << file.toStdString();
        EXPECT_LT(differing(image.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32), 40), 0.01);
    }
}

TEST(GrowthEmblemTest, OnlyANewColourPaintsTheMotifAgain) {
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    GrowthLiteraryEmblem emblem(7, 76);
    rendered(emblem);
    rendered(emblem);
    // The counter follows drawings of the motif, not of the widget: two renderings with one colour
    // must share a single drawing.
    EXPECT_EQ(emblem.motifPaints(), 1);
    // The same theme announced again: nothing to draw anew.
    emit ThemeService::instance()->changed(ThemeService::instance()->theme());
    rendered(emblem);
    EXPECT_EQ(emblem.motifPaints(), 1);
    const QImage warm = rendered(emblem);
    // The emblem stays the same object, so the second drawing has to come from the theme change
    // and not from a new widget.
    ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
        {.presetId = QStringLiteral("night_voyage"), .background = AppBackgroundSpec::noBackground()}));
    const QImage night = rendered(emblem);
    EXPECT_EQ(emblem.motifPaints(), 2);
    EXPECT_GT(differing(warm, night, 10), 0.05);
    ThemeService::instance()->apply(AppAppearanceState::defaults());

    // The three checks below separate the two inputs: equal motif and colour need no repaint, a
    // change in either one does.
    const GrowthLiteraryMotifPainter ink(GrowthLiteraryMotif::ink, Qt::black);
    EXPECT_FALSE(GrowthLiteraryMotifPainter(GrowthLiteraryMotif::ink, Qt::black).shouldRepaint(ink));
    EXPECT_TRUE(GrowthLiteraryMotifPainter(GrowthLiteraryMotif::book, Qt::black).shouldRepaint(ink));
    EXPECT_TRUE(GrowthLiteraryMotifPainter(GrowthLiteraryMotif::ink, Qt::red).shouldRepaint(ink));
}

TEST(GrowthBadgeTest, LabelSizeAndWhatAScreenReaderIsTold) {
    // An empty title and an absent one give the same text, without the separator.
    EXPECT_EQ(GrowthLevelBadge::labelFor(7, QString()), QStringLiteral("LV7"));
    EXPECT_EQ(GrowthLevelBadge::labelFor(7, std::nullopt), QStringLiteral("LV7"));
    EXPECT_EQ(GrowthLevelBadge::labelFor(7, QStringLiteral("Quill Bearer")), QStringLiteral("LV7 · Quill Bearer"));

    GrowthLevelBadge compact(7, QString(), nullptr, true);
    EXPECT_EQ(compact.emblem()->diameter(), 25);
    EXPECT_EQ(compact.button(), nullptr);
    EXPECT_EQ(compact.findChild<QPushButton *>(), nullptr);
    EXPECT_EQ(compact.focusPolicy(), Qt::NoFocus);
    // Children are checked as well, since one focusable child would make a badge without an action
    // a stop for the Tab key.
    for (QWidget *child : compact.findChildren<QWidget *>()) EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
    EXPECT_GE(compact.surface()->minimumHeight(), 34);
    EXPECT_EQ(compact.surface()->objectName(), QStringLiteral("growth-level-badge-surface"));

    int taps = 0;
    // The callback holds a reference to taps, which is declared first and so outlives the badge.
    GrowthLevelBadge full(19, QStringLiteral("Laurel Author"), [&taps] { ++taps; }, false);
    EXPECT_EQ(full.emblem()->diameter(), 29);
    ASSERT_NE(full.button(), nullptr);
    EXPECT_EQ(full.button()->objectName(), QStringLiteral("growth-level-badge-button"));
    EXPECT_EQ(full.button()->accessibleName(), QStringLiteral("LV19 · Laurel Author"));
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(full.button());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    ASSERT_NE(button->actionInterface(), nullptr);
    // The callback runs later from the event loop, so the count is waited for and not read
    // straight away.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A press through accessibility is an animated click.
    ASSERT_TRUE(test::waitUntil([&] { return taps == 1; }, 2000));

    // A long title stays on one line and ends in an ellipsis.
    GrowthLevelBadge longTitle(7, QString(2000, QLatin1Char('t')), nullptr, true);
    longTitle.setMaximumWidth(240);
    longTitle.resize(240, 40);
    // The text is shortened to the width it gets in layout, so the badge is shown and its events
    // handled before the text is read.
    longTitle.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(longTitle.shownText().endsWith(QChar(0x2026))) << longTitle.shownText().left(40).toStdString();
    EXPECT_LE(longTitle.height(), 48);
}

} // namespace
