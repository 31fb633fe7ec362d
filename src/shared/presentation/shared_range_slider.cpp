/*
 * Keeps two handles on one track and turns drags, track presses, wheel and keys into an ordered
 * pair of whole numbers. Each of these ends in moveStartTo or moveEndTo, which round and clamp,
 * then hand the pair to _report to store, show and announce. The handles are child sliders that
 * find their owner through parentWidget and read its private state, both to draw themselves and to
 * refuse input while it is inert.
 */
#include "shared/presentation/shared_range_slider.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {
// Also sets the track's inset: it starts and ends half a thumb from the widget's edges, so a
// handle at either limit stays inside.
constexpr int thumbSize = 28;
} // namespace

SharedRangeSliderThumb::SharedRangeSliderThumb(QWidget *parent) : QAbstractSlider(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(thumbSize, thumbSize);
    setCursor(Qt::PointingHandCursor);
    setOrientation(Qt::Horizontal);
}

void SharedRangeSliderThumb::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    auto *owner = qobject_cast<SharedRangeSlider *>(parentWidget());
    const QColor accent = owner && owner->_accent.isValid() ? owner->_accent : palette().color(QPalette::Highlight);
    if (owner && owner->_inert) painter.setOpacity(0.5);
    painter.setPen(hasFocus() ? QPen(palette().color(QPalette::Text), 2) : Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    painter.setPen(palette().color(QPalette::HighlightedText));
    QFont font = painter.font();
    font.setBold(true);
    const QString number = QString::number(value());
    // Three and four digits (long books) get a smaller size so the number stays inside the circle.
    const int room = width() - 8;
    // The room is 28 - 8 = 20 pixels. If the number is too wide even at size 8, it is drawn at 8
    // all the same.
    for (int size = 12; size >= 8; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(number) <= room) break;
    }
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, number);
}

void SharedRangeSliderThumb::keyPressEvent(QKeyEvent *event) {
    auto *owner = qobject_cast<SharedRangeSlider *>(parentWidget());
    if (owner && owner->_inert) {
        // Tab still leaves the handle; nothing else moves it.
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) QAbstractSlider::keyPressEvent(event);
        else event->accept();
        return;
    }
    QAbstractSlider::keyPressEvent(event);
}

// Takes the focus but moves nothing. Accepting the press keeps it from reaching the slider below,
// which would treat it as a press on the track.
void SharedRangeSliderThumb::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void SharedRangeSliderThumb::wheelEvent(QWheelEvent *event) {
    auto *owner = qobject_cast<SharedRangeSlider *>(parentWidget());
    if (owner && owner->_inert) {
        // Accepted, so the wheel stops here instead of going on to the parent.
        event->accept();
        return;
    }
    QAbstractSlider::wheelEvent(event);
}

void SharedRangeSliderThumb::mouseMoveEvent(QMouseEvent *event) {
    auto *owner = qobject_cast<SharedRangeSlider *>(parentWidget());
    if (!owner || owner->_inert) return;
    // The handle moves under the pointer during a drag, so the position is taken in the owner's
    // coordinates, which stay put.
    const double position = owner->_positionAt(mapToParent(event->position().toPoint()).x());
    if (this == owner->_start) owner->moveStartTo(position);
    else owner->moveEndTo(position);
}

SharedRangeSlider::SharedRangeSlider(int minimum, int maximum, int low, int high, QWidget *parent)
    : QWidget(parent), _minimum(minimum), _maximum(std::max(minimum, maximum)) {
    // The low end is settled first because the high end is clamped against it. With a range of 1
    // to 10, low 12 and high 3 both become 10.
    _low = std::clamp(low, _minimum, _maximum);
    _high = std::clamp(high, _low, _maximum);
    setMinimumHeight(thumbSize + 8);
    _start = new SharedRangeSliderThumb(this);
    _end = new SharedRangeSliderThumb(this);
    // The range comes before the values, which would otherwise be cut to the slider's default
    // range.
    for (SharedRangeSliderThumb *thumb : {_start, _end}) thumb->setRange(_minimum, _maximum);
    // Set before the signals are connected, so building the slider reports no move.
    _start->setValue(_low);
    _end->setValue(_high);
    // The keyboard moves a handle a whole step; the pair goes through the same limits as a drag.
    connect(_start, &QAbstractSlider::valueChanged, this, [this](int value) {
        if (value != _low) moveStartTo(value);
    });
    connect(_end, &QAbstractSlider::valueChanged, this, [this](int value) {
        if (value != _high) moveEndTo(value);
    });
}

void SharedRangeSlider::setAccentColor(const QColor &color) {
    _accent = color;
    update();
    _start->update();
    _end->update();
}

void SharedRangeSlider::setInert(bool inert) {
    if (_inert == inert) return;
    _inert = inert;
    update();
    _start->update();
    _end->update();
}

// The end handle gives way to the start. With a range of 1 to 10 and the pair 3 and 5, a position
// of 7.5 rounds to 8 and reports 8 and 8.
void SharedRangeSlider::moveStartTo(double position) {
    if (_inert) return;
    const int low = std::clamp(static_cast<int>(std::lround(position)), _minimum, _maximum);
    _report(low, std::clamp(std::max(_high, low), low, _maximum));
}

// The start handle does not give way: with the start on 3, a position of 1.2 rounds to 1, is
// clamped, and reports the end as 3.
void SharedRangeSlider::moveEndTo(double position) {
    if (_inert) return;
    const int low = std::clamp(_low, _minimum, _maximum);
    _report(low, std::clamp(static_cast<int>(std::lround(position)), low, _maximum));
}

void SharedRangeSlider::_report(int low, int high) {
    _low = low;
    _high = high;
    // With both handles' signals blocked, setting their values cannot come back through
    // valueChanged as another move.
    const QSignalBlocker startBlocker(_start);
    const QSignalBlocker endBlocker(_end);
    _start->setValue(low);
    _end->setValue(high);
    _place();
    update();
    // Sent last, when values and handles already agree, and also when the pair is the same as
    // before.
    emit rangeChanged(low, high);
}

// Takes x as the centre of a handle. At width 240 the span is 212, so x = 120 gives (120 - 14) /
// 212 = 0.5, which is 5 on a range of 0 to 10. The minimum span of 1 avoids a division by zero in
// a narrow widget.
double SharedRangeSlider::_positionAt(int x) const {
    const int span = std::max(1, width() - thumbSize);
    const double fraction = std::clamp((x - thumbSize / 2.0) / span, 0.0, 1.0);
    return _minimum + fraction * (_maximum - _minimum);
}

// The inverse of _positionAt, except that it returns a handle's left edge; paintEvent adds half a
// thumb to reach the centre. A range with equal limits puts everything at 0.
int SharedRangeSlider::_xOf(int value) const {
    const int span = std::max(1, width() - thumbSize);
    const double fraction = _maximum == _minimum ? 0.0 : double(value - _minimum) / (_maximum - _minimum);
    return static_cast<int>(std::lround(fraction * span));
}

void SharedRangeSlider::_place() {
    const int y = (height() - thumbSize) / 2;
    _start->move(_xOf(_low), y);
    _end->move(_xOf(_high), y);
    // The end handle stays reachable when both stand on the same number.
    _end->raise();
}

// The constructor places nothing; the resize event Qt sends before the first show does it.
void SharedRangeSlider::resizeEvent(QResizeEvent *) { _place(); }

void SharedRangeSlider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_inert) painter.setOpacity(0.5);
    const QColor accent = _accent.isValid() ? _accent : palette().color(QPalette::Highlight);
    const int y = height() / 2;
    const int left = thumbSize / 2;
    const int right = width() - thumbSize / 2;
    painter.setPen(Qt::NoPen);
    QColor track = accent;
    track.setAlphaF(0.25);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(left, y - 2, right - left, 4), 2, 2);
    painter.setBrush(accent);
    painter.drawRoundedRect(QRectF(left + _xOf(_low), y - 2, _xOf(_high) - _xOf(_low), 4), 2, 2);
    // Stops are drawn only while they stay apart; a long stage would blur into a line.
    if (_maximum > _minimum && (right - left) / (_maximum - _minimum) >= 6) {
        // At width 240, a range of 0 to 10 leaves 212 / 10 = 21 pixels a step and gets stops; 0 to
        // 40 leaves 5 and gets none.
        for (int value = _minimum; value <= _maximum; ++value) {
            painter.drawEllipse(QPointF(left + _xOf(value), y), 1.5, 1.5);
        }
    }
}

void SharedRangeSlider::mousePressEvent(QMouseEvent *event) {
    if (_inert) return;
    // A press on the track takes the nearer handle there.
    const double position = _positionAt(event->position().toPoint().x());
    // A tie goes to the start handle unless the press lies beyond the end. With both on 5, a press
    // at 8 moves the end and a press at 2 moves the start.
    if (std::abs(position - _low) <= std::abs(position - _high) && position <= _high) moveStartTo(position);
    else moveEndTo(position);
}

} // namespace inkvale
