#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace inkvale {

// A small spinning ring that shows work in progress.
class SharedProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit SharedProgressRing(int size = 16, QColor color = QColor(), QWidget *parent = nullptr);

    void setColor(const QColor &color);
    // The ring's width; by default an eighth of the size, at least 1.5.
    void setStrokeWidth(double width);
    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _size;
    QColor _color;
    double _stroke = 0;
    int _angle = 0;
    QTimer _timer;
};

} // namespace inkvale
