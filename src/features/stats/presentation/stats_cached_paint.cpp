/*
 * Draws into an off-screen picture when the key changes and otherwise copies the last one.
 */
#include "features/stats/presentation/stats_cached_paint.h"

#include <QPaintDevice>
#include <QPainter>

namespace inkvale {

void StatsCachedPaint::paint(QPainter &target, QSize size, const QString &key, const std::function<void(QPainter &)> &draw) {
    const double ratio = target.device()->devicePixelRatioF();
    const QString full = key + QLatin1Char('@') + QString::number(ratio);
    if (full != _key || _picture.isNull()) {
        // At ratio 1.5 a size of 100x40 gets 150x60 pixels; setting the ratio lets draw keep
        // working in 100x40 coordinates.
        _picture = QPixmap(size * ratio);
        _picture.setDevicePixelRatio(ratio);
        _picture.fill(Qt::transparent);
        QPainter painter(&_picture);
        draw(painter);
        _key = full;
    }
    target.drawPixmap(0, 0, _picture);
}

} // namespace inkvale
