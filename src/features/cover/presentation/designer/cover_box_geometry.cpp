/*
 * Works out where a box lands when it is dragged, resized by a corner, scaled or turned, as plain
 * arithmetic on its arguments with no state kept between calls. Moving and resizing split the
 * rectangle into its horizontal and vertical axis, limit the two separately and put the result
 * together again. Resizing sets the wanted size first, then the minimum, then the bounds, and last
 * restores the aspect ratio, because a later step may undo an earlier one.
 */
#include "features/cover/presentation/designer/cover_box_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inkvale {

QString coverBoxCornerName(CoverBoxCorner corner) {
    switch (corner) {
    case CoverBoxCorner::topLeft:
        return QStringLiteral("topLeft");
    case CoverBoxCorner::topRight:
        return QStringLiteral("topRight");
    case CoverBoxCorner::bottomLeft:
        return QStringLiteral("bottomLeft");
    case CoverBoxCorner::bottomRight:
        break;
    }
    return QStringLiteral("bottomRight");
}

QPointF coverBoxCornerPoint(const QRectF &box, CoverBoxCorner corner) {
    switch (corner) {
    case CoverBoxCorner::topLeft:
        return box.topLeft();
    case CoverBoxCorner::topRight:
        return box.topRight();
    case CoverBoxCorner::bottomLeft:
        return box.bottomLeft();
    case CoverBoxCorner::bottomRight:
        break;
    }
    return box.bottomRight();
}

QRectF coverScaledRect(const QRectF &rect, qreal factor) {
    return {rect.left() * factor, rect.top() * factor, rect.width() * factor, rect.height() * factor};
}

namespace {

// One axis of a box: where it starts, how long it is, kept within [low, high].
qreal clampStart(qreal start, qreal length, qreal low, qreal high) {
    // A box of 30 in [0, 100] may start between 0 and 70. One of 120 gives last = -20, so the
    // limits swap to keep std::clamp's lower one first.
    const qreal last = high - length;
    return last >= low ? std::clamp(start, low, last) : std::clamp(start, last, low);
}

struct Span {
    qreal from;
    qreal to;
    qreal length() const { return to - from; }
};

// Sets a span's length about its anchor: the fixed edge, or the middle when both move.
Span withLength(Span span, qreal length, bool movesFrom, bool aboutCentre) {
    // Takes a new length and rebuilds the span from what must stay put: 10 to 50 set to 60 gives 0
    // to 60 about the middle, -10 to 50 when the start moves, and 10 to 70 otherwise.
    if (aboutCentre) {
        const qreal middle = (span.from + span.to) / 2;
        return {middle - length / 2, middle + length / 2};
    }
    if (movesFrom) return {span.to - length, span.to};
    return {span.from, span.from + length};
}

Span clampSpan(Span span, qreal low, qreal high, bool movesFrom, bool aboutCentre) {
    if (aboutCentre) {
        // Both edges move about the middle: the nearer bound limits both.
        const qreal middle = (span.from + span.to) / 2;
        // With 10 to 50 and a high bound of 40, the middle is 30 and half shrinks from 20 to 10,
        // giving 20 to 40.
        const qreal half = std::min({span.length() / 2, middle - low, high - middle});
        return half > 0 ? Span{middle - half, middle + half} : span;
    }
    // Just the dragged edge is cut back; the anchored one stays where it was.
    if (movesFrom) span.from = std::max(span.from, low);
    else span.to = std::min(span.to, high);
    return span;
}

} // namespace

QRectF coverMovedBox(const QRectF &start, QPointF delta, const QRectF &bounds) {
    const qreal x = clampStart(start.left() + delta.x(), start.width(), bounds.left(), bounds.right());
    const qreal y = clampStart(start.top() + delta.y(), start.height(), bounds.top(), bounds.bottom());
    return {x, y, start.width(), start.height()};
}

QRectF coverResizedBox(const QRectF &start, CoverBoxCorner corner, QPointF delta, const CoverBoxResize &rules) {
    const bool movesLeft = corner == CoverBoxCorner::topLeft || corner == CoverBoxCorner::bottomLeft;
    const bool movesTop = corner == CoverBoxCorner::topLeft || corner == CoverBoxCorner::topRight;
    // An infinite or NaN travel counts as no travel on that axis.
    const qreal dx = std::isfinite(delta.x()) ? delta.x() : 0;
    const qreal dy = std::isfinite(delta.y()) ? delta.y() : 0;
    Span h{start.left(), start.right()};
    Span v{start.top(), start.bottom()};
    // Dragging outward grows the box: a left corner moving left, a right one moving right.
    const qreal growX = movesLeft ? -dx : dx;
    const qreal growY = movesTop ? -dy : dy;
    // About the centre both edges move by the pointer's travel, so the length changes by twice as
    // much.
    qreal width = start.width() + growX * (rules.aboutCentre ? 2 : 1);
    qreal height = start.height() + growY * (rules.aboutCentre ? 2 : 1);
    if (rules.keepAspect && start.width() > 0 && start.height() > 0) {
        const qreal aspect = start.width() / start.height();
        // The axis with the larger relative change leads: 200 by 100 dragged by (50, 10) compares
        // 0.25 with 0.1, so the width becomes 250 and the height follows as 125.
        if (std::abs(growX) / start.width() >= std::abs(growY) / start.height()) height = width / aspect;
        else width = height * aspect;
        // One factor lifts both sides: 22 by 11 against a minimum of 44 by 32 needs 2 and about
        // 2.91, and the larger gives 64 by 32. The 1e-9 keeps the divisors above zero.
        const qreal scale = std::max({1.0, rules.minimum.width() / std::max(width, 1e-9),
                                      rules.minimum.height() / std::max(height, 1e-9)});
        width *= scale;
        height *= scale;
    }
    width = std::max(width, rules.minimum.width());
    height = std::max(height, rules.minimum.height());
    h = withLength(h, width, movesLeft, rules.aboutCentre);
    v = withLength(v, height, movesTop, rules.aboutCentre);
    // Empty bounds, as in a default CoverBoxResize, mean no limit.
    if (!rules.bounds.isEmpty()) {
        h = clampSpan(h, rules.bounds.left(), rules.bounds.right(), movesLeft, rules.aboutCentre);
        v = clampSpan(v, rules.bounds.top(), rules.bounds.bottom(), movesTop, rules.aboutCentre);
        if (rules.keepAspect && start.width() > 0 && start.height() > 0) {
            // A bound cut one side: the other follows, so the shape stays.
            const qreal aspect = start.width() / start.height();
            // If 250 by 125 was cut to a width of 220, the smaller of 220 and 125 * 2 wins and the
            // height becomes 110.
            const qreal fitWidth = std::min(h.length(), v.length() * aspect);
            h = withLength(h, fitWidth, movesLeft, rules.aboutCentre);
            v = withLength(v, fitWidth / aspect, movesTop, rules.aboutCentre);
        }
    }
    return QRectF(QPointF(h.from, v.from), QPointF(h.to, v.to));
}

qreal coverPointerDegrees(QPointF centre, QPointF pointer) {
    // atan2 measures from the right, clockwise because y grows downward; adding 90 moves zero to
    // the top. A pointer up and to the left at equal distances gives -135 + 90 = -45.
    return std::atan2(pointer.y() - centre.y(), pointer.x() - centre.x()) * 180.0 / std::numbers::pi + 90.0;
}

} // namespace inkvale
