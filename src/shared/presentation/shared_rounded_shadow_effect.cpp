/*
 * Paints a blurred rounded rectangle and then the widget over it. draw asks for a new shape only
 * when the size, corner or pixel ratio differs from the last one. _renderShadow then tries a cache
 * shared by all these effects, and failing that fills the face into an alpha mask, blurs it and
 * tints it. Both methods derive the same margin from the blur radius, so it has to change in both.
 */
#include "shared/presentation/shared_rounded_shadow_effect.h"

#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <vector>

namespace inkvale {

namespace {

// One pass of a running-sum box blur over `count` values `stride` apart.
void boxBlurLine(uchar *data, int count, int stride, int radius, std::vector<int> &scratch) {
    // The line is overwritten in place, so the sums read from a copy of the old values.
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i) scratch[size_t(i)] = data[i * stride];
    const int width = 2 * radius + 1;
    int sum = 0;
    // Positions outside the line count as zero while the divisor stays the full width, so the
    // shape fades at the edges. With radius 1, the values 0, 90, 0 become 30, 30, 30.
    for (int i = -radius; i <= radius; ++i) sum += i >= 0 && i < count ? scratch[size_t(i)] : 0;
    for (int i = 0; i < count; ++i) {
        data[i * stride] = uchar(sum / width);
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        if (leaving >= 0) sum -= scratch[size_t(leaving)];
        if (entering < count) sum += scratch[size_t(entering)];
    }
}

// Three box passes each way come close to a Gaussian of the same reach.
void blurAlpha(QImage &mask, int radius) {
    if (radius < 1) return;
    std::vector<int> scratch;
    const int w = mask.width();
    const int h = mask.height();
    // Rows may be padded, so stepping down a column uses the bytes per line, not the width.
    const int stride = int(mask.bytesPerLine());
    uchar *bits = mask.bits();
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) boxBlurLine(bits + y * stride, w, 1, radius, scratch);
        for (int x = 0; x < w; ++x) boxBlurLine(bits + x, h, stride, radius, scratch);
    }
}

// Bars are made again with their content: shadows of equal shapes are shared among them.
struct ShadowKey {
    // The key has to hold everything the finished image depends on, or effects would share a wrong
    // shadow. The offset is absent because it only decides where the image is drawn.
    QSizeF size;
    double corner;
    double blur;
    QRgb color;
    double ratio;

    bool operator==(const ShadowKey &) const = default;
};

struct ShadowCache {
    static constexpr int capacity = 16;
    QList<std::pair<ShadowKey, QImage>> entries;

    // The result points into the list and holds only until the next insert, so callers copy the
    // image at once.
    const QImage *find(const ShadowKey &key) const {
        for (const auto &entry : entries) {
            if (entry.first == key) return &entry.second;
        }
        return nullptr;
    }
    void insert(const ShadowKey &key, const QImage &image) {
        // Drops the entry added first; a lookup does not renew an entry's place.
        if (entries.size() >= capacity) entries.removeFirst();
        entries.append({key, image});
    }
};

ShadowCache &shadowCache() {
    static ShadowCache cache;
    return cache;
}

} // namespace

SharedRoundedShadowEffect::SharedRoundedShadowEffect(double blurRadius, QPointF offset, QColor color,
                                                     std::function<double(QSizeF)> radius, QObject *parent)
    : QGraphicsEffect(parent), _blurRadius(std::max(0.0, blurRadius)), _offset(offset), _color(color),
      _radius(std::move(radius)) {}

// Has to cover what draw paints. A 100 by 40 face at the origin with blur 12 and offset (0, 4)
// gives a shadow from (-12, -8) to (112, 56).
QRectF SharedRoundedShadowEffect::boundingRectFor(const QRectF &rect) const {
    const QRectF shadow = rect.translated(_offset).adjusted(-_blurRadius, -_blurRadius, _blurRadius, _blurRadius);
    return rect.united(shadow);
}

void SharedRoundedShadowEffect::_renderShadow(QSizeF size, double radius, double ratio) {
    // Stored before the cache lookup, so draw's comparison holds on either path.
    _shadowSize = size;
    _shadowCorner = radius;
    _shadowRatio = ratio;
    const ShadowKey key{size, radius, _blurRadius, _color.rgba(), ratio};
    if (const QImage *shared = shadowCache().find(key)) {
        _shadow = *shared;
        return;
    }
    const double margin = std::ceil(_blurRadius);
    // The image is sized in device pixels: 100 by 40 with blur 12 at ratio 2 becomes 248 by 128.
    const QSize pixels((QSizeF(size.width() + 2 * margin, size.height() + 2 * margin) * ratio).toSize());
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        QPainterPath face;
        face.addRoundedRect(QRectF(QPointF(margin, margin), size), radius, radius);
        painter.fillPath(face, Qt::black);
    }
    // Each of the three passes spreads the shape by this radius, so a third of the blur adds up to
    // the whole. Blur 12 at ratio 2 gives 8, and 3 * 8 = 24 device pixels just fills the margin.
    blurAlpha(mask, int(std::lround(_blurRadius * ratio / 3)));
    _shadow = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _shadow.fill(Qt::transparent);
    {
        QPainter painter(&_shadow);
        painter.drawImage(0, 0, mask);
        // From here the blurred mask supplies the alpha and the fill supplies the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(_shadow.rect(), _color);
    }
    // Set last, because the painter above would otherwise scale its coordinates by the ratio.
    _shadow.setDevicePixelRatio(ratio);
    shadowCache().insert(key, _shadow);
}

void SharedRoundedShadowEffect::draw(QPainter *painter) {
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    if (!source.isEmpty() && _color.alpha() > 0) {
        const double radius = _radius ? _radius(source.size()) : 0;
        const double ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        if (_shadow.isNull() || _shadowSize != source.size() || _shadowCorner != radius || _shadowRatio != ratio) {
            _renderShadow(source.size(), radius, ratio);
        }
        const double margin = std::ceil(_blurRadius);
        // Stepping back by the margin puts the face inside the image exactly at the widget's
        // corner plus the offset.
        painter->drawImage(source.topLeft() + _offset - QPointF(margin, margin), _shadow);
    }
    // Painting the widget straight into the frame, not through a pixmap, is what keeps it cheap.
    drawSource(painter);
}

} // namespace inkvale
