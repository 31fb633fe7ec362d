/*
 * Loads an SVG, fits it into the box and, when a colour is given, recolours the result in a second
 * pass over the finished drawing.
 */
#include "shared/presentation/shared_tinted_svg.h"

#include "app/platform/app_asset_bundle.h"
#include "shared/domain/app_exception.h"

#include <QPainter>
#include <QSvgRenderer>

namespace inkvale {

QImage sharedTintedSvg(const QString &asset, const QSize &box, const std::optional<QColor> &color) {
    QByteArray bytes;
    try {
        bytes = AppAssetBundle::shared()->load(asset);
    } catch (const AppException &) {
        return {};
    }
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid() || box.isEmpty()) return {};
    QSizeF natural = renderer.defaultSize();
    // Artwork without a usable size of its own is stretched to the box.
    if (natural.isEmpty()) natural = box;
    const QSizeF fitted = natural.scaled(box, Qt::KeepAspectRatio);
    QImage image(box * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter works in box units despite the doubled pixels: 48x24 artwork in a 24x24 box
    // becomes 24x12, drawn at y 6.
    renderer.render(&painter, QRectF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2,
                                     fitted.width(), fitted.height()));
    if (color) {
        // SourceIn keeps the alpha already drawn, so soft edges stay soft.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, box.width(), box.height()), *color);
    }
    return image;
}

} // namespace inkvale
