/*
 * Draws a round emblem with a line motif chosen by level, by way of two cached pictures: the motif
 * alone, and the disc with its ring and the motif on top. Each paint event checks whether the
 * pixel ratio or the theme colours have made either picture stale, rebuilds what is, and copies
 * the finished one to the widget. Motifs are laid out on a 64 by 64 grid that is scaled to the
 * size asked for, so their coordinates do not depend on the widget.
 */
#include "features/growth/presentation/growth_literary_emblem.h"

#include "app/theme_service.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <numbers>

namespace inkvale {

namespace {

QColor onPrimaryContainer() { return ThemeService::instance()->theme().scheme.onPrimaryContainer; }

// Joins the points in order without closing back to the first one; an empty list gives an empty
// path.
QPainterPath openLine(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF &point : points) {
        if (first) path.moveTo(point);
        else path.lineTo(point);
        first = false;
    }
    return path;
}

// Takes two corners, whereas QRectF's four-number form takes a width and height: box(23, 32, 42,
// 50) is 19 wide and 18 high.
QRectF box(double left, double top, double right, double bottom) { return QRectF(QPointF(left, top), QPointF(right, bottom)); }

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

} // namespace

// The checks run upwards, so each one needs only its upper bound: 12 gives scroll, 13 gives
// bamboo. Zero and negative levels fall into the first band, and everything from 19 up shares the
// last.
GrowthLiteraryMotif growthMotifForLevel(int level) {
    if (level <= 3) return GrowthLiteraryMotif::ink;
    if (level <= 6) return GrowthLiteraryMotif::book;
    if (level <= 9) return GrowthLiteraryMotif::quill;
    if (level <= 12) return GrowthLiteraryMotif::scroll;
    if (level <= 15) return GrowthLiteraryMotif::bamboo;
    if (level <= 18) return GrowthLiteraryMotif::seal;
    return GrowthLiteraryMotif::laurel;
}

// Draws from the painter's current origin and restores its state at the end, so the scale, pen and
// brush set here do not leak to the caller.
void GrowthLiteraryMotifPainter::paint(QPainter &painter, const QSizeF &size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale along with the shapes. At a size of 17.4 the factor is about 0.27, so the
    // 3.4 main pen comes out a little over 0.9 wide. A size that is not square would stretch the
    // motif.
    painter.scale(size.width() / 64.0, size.height() / 64.0);
    painter.setBrush(Qt::NoBrush);
    QPen main(_color, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QColor fineColor = _color;
    // Multiplies the alpha instead of replacing it, so a translucent colour still gives fine lines
    // fainter than the main ones.
    fineColor.setAlphaF(_color.alphaF() * 0.78);
    QPen fine(fineColor, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const auto stroke = [&painter](const QPen &pen, const QPainterPath &path) {
        painter.setPen(pen);
        painter.drawPath(path);
    };

    switch (_motif) {
    case GrowthLiteraryMotif::ink: {
        QPainterPath drop;
        drop.moveTo(33, 7);
        drop.cubicTo(28, 17, 15, 29, 15, 40);
        drop.cubicTo(15, 53, 23, 58, 33, 58);
        drop.cubicTo(43, 58, 51, 51, 51, 40);
        drop.cubicTo(51, 29, 38, 17, 33, 7);
        drop.closeSubpath();
        stroke(main, drop);
        // Clockwise on a y-down screen is a negative angle in Qt's counter-clockwise degrees.
        QPainterPath shine;
        const QRectF oval = box(23, 32, 42, 50);
        // Moves to the start of the arc first; otherwise arcTo would draw a line to it from the
        // path's origin. The arc starts about 31.5 degrees below the right-hand side and sweeps
        // about 94.5 more, ending at the lower left.
        shine.arcMoveTo(oval, -degrees(0.55));
        shine.arcTo(oval, -degrees(0.55), -degrees(1.65));
        stroke(fine, shine);
        break;
    }
    case GrowthLiteraryMotif::book: {
        QPainterPath left;
        left.moveTo(32, 15);
        left.quadTo(20, 8, 8, 13);
        left.lineTo(8, 48);
        left.quadTo(21, 43, 32, 52);
        stroke(main, left);
        QPainterPath right;
        right.moveTo(32, 15);
        right.quadTo(43, 8, 56, 13);
        right.lineTo(56, 48);
        right.quadTo(42, 43, 32, 52);
        // Closing this page draws the spine from (32, 52) up to (32, 15), which is why the left
        // page can stay open there.
        right.closeSubpath();
        stroke(main, right);
        stroke(fine, openLine({{32, 15}, {32, 52}}));
        stroke(fine, openLine({{13, 22}, {25, 22}}));
        stroke(fine, openLine({{39, 22}, {51, 22}}));
        break;
    }
    case GrowthLiteraryMotif::quill: {
        QPainterPath feather;
        feather.moveTo(12, 54);
        feather.quadTo(23, 16, 52, 9);
        feather.quadTo(60, 37, 26, 44);
        feather.quadTo(30, 36, 12, 54);
        stroke(main, feather);
        stroke(fine, openLine({{12, 54}, {45, 18}}));
        stroke(fine, openLine({{27, 36}, {42, 34}}));
        stroke(fine, openLine({{34, 28}, {49, 26}}));
        break;
    }
    case GrowthLiteraryMotif::scroll: {
        QPainterPath sheet = openLine({{15, 12}, {50, 12}, {50, 48}, {15, 48}});
        // Each ellipse begins its own subpath, so no line links it to the sheet. The two circles
        // are 12 across and centred at (14, 14) and (14, 48), near the open left ends of the
        // sheet.
        sheet.addEllipse(box(8, 8, 20, 20));
        sheet.addEllipse(box(8, 42, 20, 54));
        stroke(main, sheet);
        stroke(fine, openLine({{24, 24}, {42, 24}}));
        stroke(fine, openLine({{24, 33}, {42, 33}}));
        stroke(fine, openLine({{24, 42}, {36, 42}}));
        break;
    }
    case GrowthLiteraryMotif::bamboo: {
        stroke(main, openLine({{31, 57}, {34, 8}}));
        stroke(fine, openLine({{30, 41}, {34, 40}}));
        stroke(fine, openLine({{32, 24}, {35, 23}}));
        QPainterPath leaves;
        leaves.moveTo(33, 29);
        leaves.quadTo(12, 8, 8, 18);
        leaves.quadTo(21, 33, 33, 29);
        // A second moveTo starts the other leaf without a line from the first; both leaves end
        // where they began.
        leaves.moveTo(33, 39);
        leaves.quadTo(56, 12, 57, 25);
        leaves.quadTo(51, 40, 33, 39);
        stroke(main, leaves);
        QPainterPath low;
        low.moveTo(31, 49);
        low.quadTo(8, 34, 10, 44);
        low.quadTo(19, 53, 31, 49);
        stroke(fine, low);
        break;
    }
    case GrowthLiteraryMotif::seal: {
        QPainterPath square;
        square.addRoundedRect(box(13, 13, 51, 51), 5, 5);
        stroke(main, square);
        stroke(fine, openLine({{22, 22}, {42, 22}, {42, 42}, {22, 42}, {22, 31}, {35, 31}, {35, 42}}));
        break;
    }
    case GrowthLiteraryMotif::laurel: {
        stroke(fine, openLine({{29, 55}, {23, 47}}));
        stroke(fine, openLine({{35, 55}, {41, 47}}));
        QPainterPath book;
        book.moveTo(32, 22);
        book.quadTo(23, 16, 17, 20);
        book.lineTo(17, 43);
        book.quadTo(25, 40, 32, 47);
        book.quadTo(39, 40, 47, 43);
        book.lineTo(47, 20);
        book.quadTo(40, 16, 32, 22);
        // The outline is already back at the top of the spine, so this last line adds the spine
        // within the same stroke.
        book.lineTo(32, 47);
        stroke(main, book);
        QPainterPath leaves;
        // Three pairs of leaves, each 9 lower and 2 further in than the one before. The right side
        // mirrors the left about x = 32: with i = 2 the left leaf starts at (14, 45) and the right
        // one at (50, 45).
        for (int i = 0; i < 3; ++i) {
            const double x = 2.0 * i;
            const double y = 19.0 + 9.0 * i;
            leaves.moveTo(10 + x, y + 8);
            leaves.quadTo(2 + x, y - 2, 9 + x, y - 4);
            leaves.moveTo(54 - x, y + 8);
            leaves.quadTo(62 - x, y - 2, 55 - x, y - 4);
        }
        stroke(fine, leaves);
        break;
    }
    }
    painter.restore();
}

GrowthLiteraryEmblem::GrowthLiteraryEmblem(int level, double size, QWidget *parent)
    : QWidget(parent), _level(level), _size(size), _painter(growthMotifForLevel(level), onPrimaryContainer()) {
    setObjectName(QStringLiteral("growth-literary-emblem"));
    // Rounds up so that a fractional size still fits inside the widget's whole pixels.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _followTheme(); });
}

// Keeps the motif and takes the new colour. The comparison must come before the assignment, while
// the old painter is still there to compare with. The update is asked for in either case, since
// the disc and ring colours may have changed even if the motif's has not.
void GrowthLiteraryEmblem::_followTheme() {
    const GrowthLiteraryMotifPainter next(_painter.motif(), onPrimaryContainer());
    if (next.shouldRepaint(_painter)) _cacheValid = false;
    _painter = next;
    update();
}

QSize GrowthLiteraryEmblem::sizeHint() const { return size(); }

// A centred square of 60 percent of the emblem: a size of 25 gives a side of 15 at offset 5, and
// 29 gives 17.4 at 5.8.
QRectF GrowthLiteraryEmblem::motifRect() const {
    const double side = 0.6 * _size;
    const double offset = (_size - side) / 2.0;
    return QRectF(offset, offset, side, side);
}

void GrowthLiteraryEmblem::paintEvent(QPaintEvent *) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    QPainter painter(this);
    QColor fill = scheme.surface;
    fill.setAlphaF(0.72);
    QColor ring = scheme.primary;
    ring.setAlphaF(0.28);
    // The device painted on: a high-density image or screen gets an emblem of its own density.
    const double ratio = painter.paintEngine() && painter.paintEngine()->paintDevice()
                             ? painter.paintEngine()->paintDevice()->devicePixelRatioF()
                             : devicePixelRatioF();
    const QRectF target = motifRect();
    if (!_cacheValid || ratio != _cacheRatio) {
        // The picture is sized in device pixels, rounded up so the edge is not cut: 17.4 at ratio
        // 2 needs 35. With the ratio set on the pixmap before painting, the drawing below still
        // works in logical units.
        const QSize pixels(int(std::ceil(target.width() * ratio)), int(std::ceil(target.height() * ratio)));
        _motifCache = QPixmap(pixels);
        _motifCache.setDevicePixelRatio(ratio);
        _motifCache.fill(Qt::transparent);
        QPainter motif(&_motifCache);
        _painter.paint(motif, target.size());
        _cacheRatio = ratio;
        _cacheValid = true;
        // The finished emblem holds a copy of the motif, so a new motif makes it stale too.
        _emblemValid = false;
        ++_motifPaints;
    }
    // Repaints (a list scrolling, a hover nearby) copy one picture instead of drawing the
    // antialiased disc again.
    if (!_emblemValid || ratio != _emblemRatio || fill.rgba() != _emblemFill || ring.rgba() != _emblemRing) {
        const int side = int(std::ceil(_size));
        _emblemCache = QPixmap(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))));
        _emblemCache.setDevicePixelRatio(ratio);
        _emblemCache.fill(Qt::transparent);
        QPainter emblem(&_emblemCache);
        emblem.setRenderHint(QPainter::Antialiasing);
        emblem.setPen(QPen(ring, 1.0));
        emblem.setBrush(fill);
        // The half-pixel inset keeps the 1-wide ring inside the emblem: at size 25 the ellipse
        // runs from 0.5 to 24.5 and its stroke from 0 to 25.
        emblem.drawEllipse(QRectF(0.5, 0.5, _size - 1.0, _size - 1.0));
        // Goes on after the disc, which would otherwise tint the motif.
        emblem.drawPixmap(target.topLeft(), _motifCache);
        _emblemFill = fill.rgba();
        _emblemRing = ring.rgba();
        _emblemRatio = ratio;
        _emblemValid = true;
    }
    painter.drawPixmap(QPointF(0, 0), _emblemCache);
}

} // namespace inkvale
