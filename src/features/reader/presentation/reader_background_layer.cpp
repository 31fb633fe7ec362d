/*
 * Paints the reader's backdrop from one set of inputs. setInputs and the theme signal both lead to
 * _apply, which works out the picture, its opacity and the dimming and hands them to two child
 * widgets. The page colour and texture are drawn by the layer's own paintEvent, which Qt runs
 * before its children's. The texture comes from a seeded generator through a one-entry cache, so
 * ordinary repaints reuse the finished image.
 */
#include "features/reader/presentation/reader_background_layer.h"

#include "app/theme_service.h"
#include "shared/presentation/cover_resolved_image.h"
#include "shared/presentation/shared_appearance_catalog.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// The black layer over the picture; every pointer event passes through.
class ReaderDimLayer : public QWidget {
public:
    explicit ReaderDimLayer(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    double opacity = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        if (opacity <= 0) return;
        QPainter painter(this);
        QColor black(Qt::black);
        black.setAlphaF(float(opacity));
        painter.fillRect(rect(), black);
    }
};

std::uint64_t splitmix(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

struct DotTable {
    double areaPerDot;
    QColor color;
    int alphaBelow;
};

} // namespace

// The | 1 keeps the state from being zero, which xorshift could never leave: each draw would then
// be 0.
ReaderTextureRandom::ReaderTextureRandom(std::uint64_t seed) : _state(splitmix(seed) | 1) {}

double ReaderTextureRandom::fraction() {
    _state ^= _state >> 12;
    _state ^= _state << 25;
    _state ^= _state >> 27;
    const std::uint64_t value = _state * 0x2545F4914F6CDD1DULL;
    // The top 53 bits times 2^-53 fit a double exactly, so the largest result is 1 - 2^-53 and
    // never rounds to 1.
    return double(value >> 11) * (1.0 / 9007199254740992.0);
}

int ReaderTextureRandom::below(int n) { return n <= 0 ? 0 : std::min(n - 1, int(fraction() * n)); }

int ReaderTexturePainter::ordinal(ReaderBackgroundTexture texture) {
    switch (texture) {
    case ReaderBackgroundTexture::none: return 0;
    case ReaderBackgroundTexture::paper: return 1;
    case ReaderBackgroundTexture::parchment: return 2;
    case ReaderBackgroundTexture::linen: return 3;
    case ReaderBackgroundTexture::sand: return 4;
    case ReaderBackgroundTexture::concrete: return 5;
    }
    return 0;
}

QImage ReaderTexturePainter::paint(ReaderBackgroundTexture texture, QSize size) {
    // At least 1 x 1, because QPainter cannot begin on a null image; an empty size gives a clear
    // picture.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (texture == ReaderBackgroundTexture::none || size.isEmpty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    ReaderTextureRandom random(std::uint64_t(ordinal(texture)));
    const double w = size.width();
    const double h = size.height();
    if (texture == ReaderBackgroundTexture::linen) {
        painter.setPen(QPen(QColor::fromRgba(0x0A000000), 0.5));
        for (double y = 0; y < h; y += random.fraction() * 2 + 3) painter.drawLine(QPointF(0, y), QPointF(w, y));
        return image;
    }
    DotTable table{800, QColor(0, 0, 0), 40};
    switch (texture) {
    case ReaderBackgroundTexture::parchment: table = {2000, QColor(0x8B, 0x73, 0x55), 20}; break;
    case ReaderBackgroundTexture::sand: table = {400, QColor(0, 0, 0), 30}; break;
    case ReaderBackgroundTexture::concrete: table = {4000, QColor(0x88, 0x88, 0x88), 15}; break;
    default: break;
    }
    // An 800 x 600 paper sheet gets 480000 / 800 = 600 dots, sand 1200, parchment 240. The count
    // stays fractional, so even a tiny area gets one dot.
    const double count = w * h / table.areaPerDot;
    for (int i = 0; i < count; ++i) {
        QColor color = table.color;
        // Alpha, x, y and radius are drawn in this order, in separate statements: reordering them,
        // or folding them into one call's arguments, could change the pattern. Sand keeps the
        // fixed radius and takes no fourth draw.
        color.setAlpha(random.below(table.alphaBelow));
        const double x = random.fraction() * w;
        const double y = random.fraction() * h;
        double radius = 0.8;
        switch (texture) {
        case ReaderBackgroundTexture::paper: radius = random.fraction() + 0.5; break;
        case ReaderBackgroundTexture::parchment: radius = random.fraction() * 3 + 1; break;
        case ReaderBackgroundTexture::concrete: radius = random.fraction() * 8 + 2; break;
        default: break;
        }
        painter.setBrush(color);
        painter.drawEllipse(QPointF(x, y), radius, radius);
    }
    return image;
}

QImage ReaderTexturePainter::cached(ReaderBackgroundTexture texture, QSize size, double opacity) {
    const Key key{texture, size, opacity};
    // _key starts empty and so differs from any key; only the latest picture is kept, so a resize
    // paints anew.
    if (_key != key) {
        _key = key;
        _image = paint(texture, size);
        ++_paints;
    }
    return _image;
}

ReaderBackgroundLayer::ReaderBackgroundLayer(QWidget *parent)
    : QWidget(parent), _picture(new CoverResolvedImage(this)), _dim(new ReaderDimLayer(this)) {
    setObjectName(QStringLiteral("reader-background-layer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    _picture->setFit(CoverResolvedImage::Fit::cover);
    _picture->hide();
    // A theme change must re-run _apply even with equal inputs, as the follow-app picture comes
    // from the theme.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _apply(); });
    _apply();
}

double ReaderBackgroundLayer::dimmingFor(double pageBrightness) {
    if (!std::isfinite(pageBrightness)) return 0;
    // Brightness 0.7 dims by 0.3; 0.2 would give 0.8 and stops at 0.65; above 1 gives 0.
    return std::clamp(1 - pageBrightness, 0.0, 0.65);
}

double ReaderBackgroundLayer::dimming() const { return dimmingFor(_inputs.pageBrightness); }

void ReaderBackgroundLayer::setInputs(const Inputs &inputs) {
    if (inputs == _inputs) return;
    _inputs = inputs;
    _apply();
}

void ReaderBackgroundLayer::_apply() {
    QString path;
    double opacity = 0;
    // The marker is tested first because it arrives in imagePath itself and would otherwise be
    // taken for a picture's path. With no theme image the path stays empty and no picture shows.
    if (SharedAppearanceCatalog::isFollowAppBackgroundPath(_inputs.imagePath)) {
        const AppBackgroundSpec background = ThemeService::instance()->tokens().defaultBackground;
        if (background.hasImage()) {
            path = *background.assetPath;
            opacity = background.opacity;
        }
    } else if (_inputs.imagePath) {
        path = *_inputs.imagePath;
        opacity = _inputs.backgroundOpacity;
    }
    _picturePath = path;
    _pictureOpacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    if (path.isEmpty()) {
        _picture->hide();
    } else {
        _picture->setSource(path);
        _picture->setOpacity(_pictureOpacity);
        _picture->show();
    }
    // The cast holds because the constructor creates _dim as a ReaderDimLayer. opacity is a plain
    // field, so the update below is what makes a new value visible.
    static_cast<ReaderDimLayer *>(_dim)->opacity = dimming();
    _dim->raise();
    _dim->update();
    update();
}

void ReaderBackgroundLayer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), _inputs.backgroundColor);
    if (_inputs.texture != ReaderBackgroundTexture::none) {
        painter.drawImage(QPoint(0, 0), _texture.cached(_inputs.texture, size(), _inputs.backgroundOpacity));
    }
}

void ReaderBackgroundLayer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _picture->setGeometry(rect());
    _dim->setGeometry(rect());
}

} // namespace inkvale
