#pragma once

#include "shared/presentation/shared_rounded_box.h"

#include <QGraphicsEffect>
#include <QTimer>

namespace inkvale {

// A rounded box that answers taps and long presses with an ink wash over its fill. Given a
// focus policy, Enter and Space tap it too, and it is outlined while it has the keyboard. A
// right click or the Menu key does what a long press does, so the desktop has its way in.
class SharedInkBox : public SharedRoundedBox {
    Q_OBJECT
public:
    explicit SharedInkBox(QWidget *parent = nullptr);

    void setTappable(bool tappable);
    void setLongPressable(bool longPressable);
    bool isTappable() const { return _tappable; }
    // The card shadow: the shadow colour at alpha 0.05, 4 pixels down, blur radius 10.
    void setShadow(bool shadow);

signals:
    void tapped();
    void longPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool _tappable = false;
    bool _longPressable = false;
    // The screen reader's press was given by setTappable, not by the card's own class.
    bool _exposedByTap = false;
    bool _pressed = false;
    bool _hovered = false;
    bool _longPressFired = false;
    QTimer _longPress;
};

// Clips a widget and its children to a rounded rectangle, antialiased, with its own radius
// for each corner.
class SharedRoundedClipEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit SharedRoundedClipEffect(qreal radius, QObject *parent = nullptr);
    void setRadii(qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft);

    static QPainterPath outline(const QSizeF &size, qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft);

protected:
    void draw(QPainter *painter) override;

private:
    qreal _topLeft, _topRight, _bottomRight, _bottomLeft;
};

} // namespace inkvale
