/*
 * Paints two equal faces with the shadow effect in a white window, then probes single pixels of
 * the grabbed picture and compares the shadow images the two effects hold.
 */
#include "shared/presentation/shared_rounded_shadow_effect.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class SolidFace : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(20, 60, 200)); }
};

SolidFace *shadowed(QWidget *parent, QRect geometry) {
    auto *face = new SolidFace(parent);
    face->setGeometry(geometry);
    face->setGraphicsEffect(new SharedRoundedShadowEffect(8, QPointF(0, 4), QColor(0, 0, 0, 120),
                                                          [](QSizeF) { return 6.0; }, face));
    return face;
}

TEST(SharedRoundedShadowEffectTest, TheFaceIsDrawnOverABlurredShadowBelowItAndEqualShapesShareOneImage) {
    QWidget window;
    // A white ground makes the shadow readable as a drop in the colour channels.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.resize(320, 200);
    SolidFace *first = shadowed(&window, QRect(40, 40, 100, 40));
    SolidFace *second = shadowed(&window, QRect(180, 40, 100, 40));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();

    // The first face covers rows 40 to 79, so row 60 is inside it while rows 84 and 90 lie below.
    EXPECT_EQ(image.pixelColor(90, 60), QColor(20, 60, 200));
    // Just under the face the shadow darkens the background, fading out within its reach.
    const QColor under = image.pixelColor(90, 84);
    EXPECT_LT(under.red(), 235);
    // Equal red and blue mean a neutral grey: the blue of the face does not tint its shadow.
    EXPECT_EQ(under.red(), under.blue());
    EXPECT_GT(image.pixelColor(90, 90).red(), under.red());
    EXPECT_EQ(image.pixelColor(90, 100), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(90, 150), QColor(Qt::white));

    // The cast holds because shadowed() installed this effect type on both faces.
    const auto *a = static_cast<const SharedRoundedShadowEffect *>(first->graphicsEffect());
    const auto *b = static_cast<const SharedRoundedShadowEffect *>(second->graphicsEffect());
    ASSERT_FALSE(a->shadowImage().isNull());
    // Equal cache keys mean shared image data, not merely equal pixels. Two null images would have
    // equal keys too, hence the check before this one.
    EXPECT_EQ(a->shadowImage().cacheKey(), b->shadowImage().cacheKey());
}

} // namespace
