#pragma once

#include <QWidget>

#include <functional>

class QPainter;

namespace inkvale {

// A layer that paints whatever its painter draws and lets the mouse through: veils, shades
// and text laid over pictures inside the cards.
class SharedPaintedLayer : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &painter, const QRectF &box)>;

    explicit SharedPaintedLayer(Painter painter, QWidget *parent = nullptr);

    void setPainter(Painter painter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Painter _painter;
};

// Keeps every listed child the size of its parent.
class SharedStackFill : public QObject {
    Q_OBJECT
public:
    // Children added later are filled too; the filter lives as long as the parent.
    static void install(QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace inkvale
