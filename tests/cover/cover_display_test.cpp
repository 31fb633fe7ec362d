/*
 * Checks how a cover widget is framed, working from stored preferences to the pixels on screen.
 * One test reads preference rows straight from an in-memory store. The others put a spine mode
 * into the shared preferences, build a CoverDisplay inside a frame window, let it paint and
 * compare colours in a grab of that window. The order matters: the mode has to be stored before
 * the display is built, and each of those tests first creates a TempDataRoot. The last test checks
 * the perspective transform by arithmetic alone, without a window.
 */
#include "app/platform/app_preferences.h"
#include "shared/presentation/cover_display.h"
#include "test_support.h"

#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(CoverDisplayPreferencesTest, LeftRatioRuleAndSpineModes) {
    struct Row {
        QVariantMap stored;
        double right, left;
        CoverSpineMode spine;
    };
    // The left ratio follows its own rule. With cover_halfCorner true it is 0.02, which is not
    // half of the right one: a right ratio of 0.06 still gives 0.02, not 0.03. With false it
    // equals the right ratio, and a numeric cover_leftCornerRatio such as 0.01 wins over both. A
    // text value there is ignored, so that row reads like the empty one.
    const Row rows[] = {
        {{}, 0.04, 0.02, CoverSpineMode::gradient},
        {{{"cover_cornerRatio", 0.06}, {"cover_halfCorner", false}}, 0.06, 0.06, CoverSpineMode::gradient},
        {{{"cover_cornerRatio", 0.06}, {"cover_halfCorner", true}}, 0.06, 0.02, CoverSpineMode::gradient},
        {{{"cover_cornerRatio", 0.06}, {"cover_halfCorner", false}, {"cover_leftCornerRatio", 0.01}}, 0.06, 0.01,
         CoverSpineMode::gradient},
        {{{"cover_leftCornerRatio", QStringLiteral("wide")}}, 0.04, 0.02, CoverSpineMode::gradient},
        {{{"cover_spineMode", QStringLiteral("none")}}, 0.04, 0.02, CoverSpineMode::off},
        {{{"cover_spineMode", QStringLiteral("solid")}}, 0.04, 0.02, CoverSpineMode::solid},
        // A value of the wrong type keeps every framing default.
        {{{"cover_cornerRatio", QStringLiteral("0.07")}, {"cover_spineMode", QStringLiteral("solid")}}, 0.04, 0.02,
         CoverSpineMode::gradient},
    };
    for (const auto &row : rows) {
        // A new store for each row, so that no key of an earlier row is still set when a later one
        // expects the default.
        MemoryAppPreferences preferences;
        for (auto it = row.stored.begin(); it != row.stored.end(); ++it) {
            preferences.setValue(it.key(), it.value());
        }
        const auto read = CoverDisplayPreferences::read(preferences);
        // The joined keys name the failing row; an empty name means the row with nothing stored.
        EXPECT_DOUBLE_EQ(read.rightCornerRatio, row.right) << row.stored.keys().join(',').toStdString();
        EXPECT_DOUBLE_EQ(read.leftCornerRatio, row.left) << row.stored.keys().join(',').toStdString();
        EXPECT_EQ(read.spineMode, row.spine) << row.stored.keys().join(',').toStdString();
    }
}

// Returns what the screen shows of a 300 by 400 cover in a plain red-brown, framed with the given
// spine mode. The mode travels through the shared preferences, so the value stays set after the
// call, and the next shot must store its own.
QImage coverDisplayShot(CoverSpineMode mode) {
    auto *child = new QWidget;
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, QColor(200, 40, 40));
    child->setPalette(palette);
    AppPreferences::shared()->setValue(CoverDisplayPreferences::spineModeKey, toWire(mode));
    QWidget frame;
    // Pure green lies behind the cover, so a pixel of (0, 255, 0) in the grab means that the frame
    // left that spot empty.
    frame.setAutoFillBackground(true);
    QPalette green = frame.palette();
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    frame.setPalette(green);
    auto *display = new CoverDisplay(child, &frame);
    frame.resize(300, 400);
    display->resize(300, 400);
    frame.show();
    // The condition never holds, so this simply waits out the timeout and gives the window time to
    // paint before it is grabbed.
    test::waitUntil([] { return false; }, 30);
    return frame.screen()->grabWindow(frame.winId()).toImage();
}

TEST(CoverDisplayTest, RoundsTheCornersByTheWidthAndDrawsTheSpine) {
    test::TempDataRoot root;
    const QImage gradient = coverDisplayShot(CoverSpineMode::gradient);
    // The checks below use fixed pixel positions, which only fit when one widget unit is one pixel
    // of the grab.
    ASSERT_EQ(gradient.width(), 300);
    // Radii 6 (left) and 12 (right) at a width of 300: corners outside them stay empty.
    const QColor outside(0, 255, 0);
    EXPECT_EQ(gradient.pixelColor(0, 0), outside);
    EXPECT_EQ(gradient.pixelColor(299, 0), outside);
    // This pixel tells the two radii apart. With radius 12 the arc is centred on (288, 12), and
    // the pixel's middle at (296.5, 2.5) lies about 12.7 away, so it is outside. With radius 6 it
    // would lie inside.
    EXPECT_EQ(gradient.pixelColor(296, 2), outside);
    EXPECT_NE(gradient.pixelColor(5, 3), outside);
    // The top edge is straight between the corners, so the cover's own green value of 40 shows
    // there and not the 255 of the window behind.
    EXPECT_EQ(gradient.pixelColor(150, 0).green(), 40);
    // The 6-pixel strip darkens the left edge and fades out.
    EXPECT_LT(gradient.pixelColor(0, 200).red(), gradient.pixelColor(3, 200).red());
    // The cover's red is 200, so a lower value at column 3 proves that the shading still reaches
    // that far; column 8 lies past the strip and has the untouched colour.
    EXPECT_LT(gradient.pixelColor(3, 200).red(), 200);
    EXPECT_EQ(gradient.pixelColor(8, 200), QColor(200, 40, 40));

    const QImage solid = coverDisplayShot(CoverSpineMode::solid);
    // A solid spine has the same darkness across its width, and it ends earlier than the gradient:
    // column 5 is already the plain cover colour.
    EXPECT_EQ(solid.pixelColor(2, 200), solid.pixelColor(0, 200));
    EXPECT_LT(solid.pixelColor(2, 200).red(), 140);
    EXPECT_EQ(solid.pixelColor(5, 200), QColor(200, 40, 40));

    const QImage off = coverDisplayShot(CoverSpineMode::off);
    EXPECT_EQ(off.pixelColor(0, 200), QColor(200, 40, 40));

    // Turned in perspective, the far (right) edge comes nearer the middle.
    const QImage turned = coverDisplayShot(CoverSpineMode::perspective);
    // Near the left edge the turned cover shows its plain colour, so this mode adds no spine
    // shading at that spot.
    EXPECT_EQ(turned.pixelColor(1, 200), QColor(200, 40, 40));
    EXPECT_EQ(turned.pixelColor(298, 200), QColor(0, 255, 0));
}

// A plain colour the test changes.
class CoverDisplayTestSwatch : public QWidget {
public:
    // Setting the colour does not repaint anything; the test has to call update() afterwards.
    QColor color = QColor(200, 40, 40);

protected:
    // The temporary painter lives until the end of the statement, so painting has ended before the
    // handler returns.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color); }
};

// The framed cover is composed once and drawn again as kept while nothing under the frame
// changed; a change of the child, of its size or of the framing composes it anew.
TEST(CoverDisplayTest, KeepsTheFramedCoverUntilItsSourceChanges) {
    test::TempDataRoot root;
    // Starting without a spine makes the later switch to solid a real change of framing.
    AppPreferences::shared()->setValue(CoverDisplayPreferences::spineModeKey, toWire(CoverSpineMode::off));
    QWidget frame;
    auto *swatch = new CoverDisplayTestSwatch;
    auto *display = new CoverDisplay(swatch, &frame);
    frame.resize(300, 400);
    display->resize(300, 400);
    frame.show();
    // Pending paints are handled first, then the middle pixel is read, far from the corners and
    // the spine.
    const auto shot = [&] {
        QCoreApplication::processEvents();
        return frame.screen()->grabWindow(frame.winId()).toImage().pixelColor(150, 200);
    };
    ASSERT_TRUE(test::waitUntil([&] { return display->composeCount() > 0; }));
    EXPECT_EQ(shot(), QColor(200, 40, 40));
    // Later counts are taken relative to this one, since showing the window may compose more than
    // once.
    const int composed = display->composeCount();

    // The window around it repaints: the kept frame is drawn.
    frame.repaint();
    // repaint() draws at once and update() only queues a paint, so the wait below lets the queued
    // one run before the count is compared.
    frame.update();
    QTest::qWait(20);
    EXPECT_EQ(display->composeCount(), composed);
    EXPECT_EQ(shot(), QColor(200, 40, 40));

    // The child changes: composed again, with its new look.
    swatch->color = QColor(20, 60, 220);
    swatch->update();
    ASSERT_TRUE(test::waitUntil([&] { return shot() == QColor(20, 60, 220); }));
    // The wait above may have grabbed the window many times, yet the count rises by exactly one.
    EXPECT_EQ(display->composeCount(), composed + 1);

    // A new size and a new framing each compose it anew.
    display->resize(240, 320);
    ASSERT_TRUE(test::waitUntil([&] { return display->composeCount() == composed + 2; }));
    // A copy is edited and handed back, so the spine mode is the only setting that differs.
    CoverDisplayPreferences solid = display->preferences();
    solid.spineMode = CoverSpineMode::solid;
    display->setPreferences(solid);
    ASSERT_TRUE(test::waitUntil([&] { return display->composeCount() == composed + 3; }));
    QCoreApplication::processEvents();
    const QImage framed = frame.screen()->grabWindow(frame.winId()).toImage();
    // The swatch's blue is 220, so a value under 160 at column 1 shows the new spine. The point
    // (120, 160) is the middle of the 240 by 320 cover and keeps the plain colour.
    EXPECT_LT(framed.pixelColor(1, 160).blue(), 160);
    EXPECT_EQ(framed.pixelColor(120, 160), QColor(20, 60, 220));
}

// What is put inside the cover after the frame exists is framed too; a widget taken out of it
// draws for itself again.
TEST(CoverDisplayTest, FramesWhatIsAddedInsideLaterAndLetsGoOfWhatLeaves) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(CoverDisplayPreferences::spineModeKey, toWire(CoverSpineMode::off));
    QWidget frame;
    frame.setAutoFillBackground(true);
    QPalette green = frame.palette();
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    frame.setPalette(green);
    auto *inner = new QWidget;
    auto *display = new CoverDisplay(inner, &frame);
    frame.resize(300, 400);
    display->resize(300, 400);
    frame.show();
    // Lets the empty cover be shown first, so that the swatch really arrives after the frame is in
    // use.
    QCoreApplication::processEvents();
    auto *swatch = new CoverDisplayTestSwatch;
    swatch->setParent(inner);
    swatch->setGeometry(0, 0, 300, 400);
    // setParent() hides a widget, so it needs a show() after each move.
    swatch->show();
    const auto shot = [&] {
        QCoreApplication::processEvents();
        return frame.screen()->grabWindow(frame.winId()).toImage();
    };
    ASSERT_TRUE(test::waitUntil([&] { return shot().pixelColor(150, 200) == QColor(200, 40, 40); }));
    // The swatch fills its whole rectangle, corners included, so green here can only come from the
    // frame cutting its outline.
    EXPECT_EQ(shot().pixelColor(0, 0), QColor(0, 255, 0)) << "the corner outside the outline";
    EXPECT_EQ(shot().pixelColor(299, 399), QColor(0, 255, 0));

    swatch->setParent(&frame);
    swatch->setGeometry(0, 0, 300, 400);
    swatch->show();
    // Outside the cover the same swatch paints its square corner again, at the very pixel that was
    // green before.
    ASSERT_TRUE(test::waitUntil([&] { return shot().pixelColor(0, 0) == QColor(200, 40, 40); }));
}

TEST(CoverDisplayTest, PerspectiveKeepsTheLeftEdgeInPlace) {
    const QTransform turn = CoverFrame::perspective(QSizeF(300, 400));
    // The transform turns about the left edge: the middle point of that edge maps to itself within
    // rounding error.
    EXPECT_NEAR(turn.map(QPointF(0, 200)).x(), 0, 1e-9);
    EXPECT_NEAR(turn.map(QPointF(0, 200)).y(), 200, 1e-9);
    // The top right corner moves left and down, so the far edge is both nearer and shorter. Its x
    // under 296 is why column 298 is empty in the perspective shot.
    const QPointF farEdge = turn.map(QPointF(300, 0));
    EXPECT_LT(farEdge.x(), 296);
    EXPECT_GT(farEdge.y(), 0);
}

} // namespace
