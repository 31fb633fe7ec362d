#pragma once

#include <QColor>
#include <QIcon>
#include <QMargins>
#include <QWidget>

namespace inkvale {

// A box with a rounded, antialiased fill and a 1-pixel border, holding one layout.
class SharedRoundedBox : public QWidget {
    Q_OBJECT
public:
    explicit SharedRoundedBox(QWidget *parent = nullptr);

    void setLook(const QColor &fill, const QColor &border, qreal radius);
    QColor fill() const { return _fill; }
    QColor border() const { return _border; }
    // The border's width in logical pixels; 1 unless set.
    void setBorderWidth(qreal width);
    qreal borderWidth() const { return _borderWidth; }
    qreal radius() const { return _radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _fill;
    QColor _border;
    qreal _radius = 0;
    qreal _borderWidth = 1;
};

// The icon drawn in one colour, as the panels tint their icons.
QIcon sharedTintedIcon(const QIcon &icon, const QColor &color, int size);

} // namespace inkvale
