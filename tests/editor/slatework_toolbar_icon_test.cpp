/*
 * Checks that each toolbar icon has a separate, loadable SVG and that the icon widget is painted
 * in the right colour. Colours are judged from pixels: a widget is rendered onto a transparent
 * image and its opaque colours are collected into a set. An environment variable makes the asset
 * test also save a contact sheet.
 */
#include "features/editor/presentation/slatework_toolbar_icon.h"

#include "app/platform/app_asset_bundle.h"

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QSvgRenderer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

QImage render(QWidget &widget) {
    // Twice the widget's size with a matching pixel ratio, so the icon fills the image and thin
    // strokes have fully covered pixels.
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    // DrawChildren without the window background flag keeps the widget's background out of the
    // colours.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The colours of the opaque pixels, with their alpha taken out.
QSet<QRgb> opaqueColours(const QImage &image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Antialiased edges are partly transparent and are skipped, so a tint in one colour
            // yields a set with exactly one entry.
            if (pixel.alpha() == 255) colours.insert(pixel.rgb());
        }
    }
    return colours;
}

TEST(SlateworkToolbarIconTest, EveryIconHasItsOwnReadableAsset) {
    const QList<SlateworkToolbarIcon> icons = slateworkToolbarIcons::all();
    ASSERT_EQ(icons.size(), 28);
    QSet<QString> files;
    for (SlateworkToolbarIcon icon : icons) {
        const QString path = slateworkToolbarIcons::assetPath(icon);
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(path.startsWith(QStringLiteral("assets/slatework/toolbar/")));
        // A path used twice is stored once, so the size check below falls under 28 if icons share
        // a file.
        files.insert(path);
        QSvgRenderer renderer(AppAssetBundle::shared()->load(path));
        EXPECT_TRUE(renderer.isValid());
    }
    EXPECT_EQ(files.size(), 28) << "two icons share a file";

    // The whole set at 32 px for a look (INKVALE_SCREENSHOT_DIR).
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QWidget sheet;
        sheet.resize(7 * 40, 4 * 40);
        sheet.setAutoFillBackground(true);
        for (int i = 0; i < icons.size(); ++i) {
            auto *view = new SlateworkToolbarSvg(icons[i], std::nullopt, 32, &sheet);
            // Seven cells of 40 px to a row, each with a 4 px border around the 32 px icon: icon 9
            // is in column 2, row 1, at (84, 44).
            view->move((i % 7) * 40 + 4, (i / 7) * 40 + 4);
        }
        sheet.grab().save(folder + QStringLiteral("/slatework-toolbar-icons.png"));
    }
    EXPECT_EQ(slateworkToolbarIcons::fileName(SlateworkToolbarIcon::todoList),
              QStringLiteral("16x_m_add_block_checkbox.svg"));
    EXPECT_EQ(slateworkToolbarIcons::fileName(SlateworkToolbarIcon::toolbarUndo), QStringLiteral("24x_m_toolbar_undo.svg"));
}

// Its own colour first, then the surrounding icon colour, else the artwork's own.
TEST(SlateworkToolbarIconTest, TintComesFromItsColourThenTheSurroundingIconColour) {
    QWidget container;
    container.resize(40, 40);
    // Both icons are children of the container and differ only in whether they have a colour of
    // their own.
    auto *own = new SlateworkToolbarSvg(SlateworkToolbarIcon::bold, QColor(Qt::red), 16, &container);
    auto *inherited = new SlateworkToolbarSvg(SlateworkToolbarIcon::bold, std::nullopt, 16, &container);
    EXPECT_EQ(own->size(), QSize(16, 16));

    QImage untinted = render(*inherited);
    ASSERT_FALSE(opaqueColours(untinted).isEmpty());
    // Without any tint the single opaque colour is that of the artwork, 0x1f1f1f.
    EXPECT_EQ(opaqueColours(untinted), QSet<QRgb>{QColor(0x1f, 0x1f, 0x1f).rgb()});
    EXPECT_EQ(opaqueColours(render(*own)), QSet<QRgb>{QColor(Qt::red).rgb()});

    // The colour is set on the parent after the icons exist; the one without its own colour must
    // pick it up, the red one must not change.
    SlateworkToolbarSvg::setIconThemeColor(&container, QColor(Qt::blue));
    EXPECT_EQ(inherited->effectiveColor(), QColor(Qt::blue));
    EXPECT_EQ(opaqueColours(render(*inherited)), QSet<QRgb>{QColor(Qt::blue).rgb()});
    EXPECT_EQ(opaqueColours(render(*own)), QSet<QRgb>{QColor(Qt::red).rgb()});

    // Passing no value removes the surrounding colour again, so the icon has no effective tint
    // left.
    SlateworkToolbarSvg::setIconThemeColor(&container, std::nullopt);
    EXPECT_FALSE(inherited->effectiveColor().has_value());
}

} // namespace
