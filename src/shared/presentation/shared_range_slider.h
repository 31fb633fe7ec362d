#pragma once

#include <QAbstractSlider>
#include <QColor>
#include <QWidget>

namespace inkvale {

// One handle of a SharedRangeSlider: a slider of its own to the keyboard and to screen
// readers, drawn as a round thumb showing its number.
class SharedRangeSliderThumb : public QAbstractSlider {
    Q_OBJECT
public:
    explicit SharedRangeSliderThumb(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

// Two handles on one whole-number track. Every move reports a pair with
// minimum <= low <= high <= maximum: a start handle taken past the end brings the end along
// as far as the limit allows, and an end handle taken below the start stops at the start.
// Positions round to whole numbers, halves away from zero. Each handle takes focus and moves
// a step with the arrow keys; callers name the handles for screen readers.
class SharedRangeSlider : public QWidget {
    Q_OBJECT
public:
    SharedRangeSlider(int minimum, int maximum, int low, int high, QWidget *parent = nullptr);

    int low() const { return _low; }
    int high() const { return _high; }
    SharedRangeSliderThumb *startThumb() const { return _start; }
    SharedRangeSliderThumb *endThumb() const { return _end; }
    void setAccentColor(const QColor &color);
    // An inert slider keeps its values and focus but ignores pointer and keys (while a save runs).
    void setInert(bool inert);
    bool isInert() const { return _inert; }

    // Where a drag left a handle (a track position, not yet rounded); reports the pair.
    void moveStartTo(double position);
    void moveEndTo(double position);

    QSize sizeHint() const override { return {240, 36}; }

signals:
    void rangeChanged(int low, int high);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class SharedRangeSliderThumb;
    double _positionAt(int x) const;
    int _xOf(int value) const;
    void _report(int low, int high);
    void _place();

    int _minimum;
    int _maximum;
    int _low;
    int _high;
    QColor _accent;
    bool _inert = false;
    SharedRangeSliderThumb *_start = nullptr;
    SharedRangeSliderThumb *_end = nullptr;
};

} // namespace inkvale
