#pragma once

#include <QColor>
#include <QWidget>

namespace inkvale {

enum class SharedViewModeGlyph { grid, list };

// The list/grid glyph drawn on a 20-unit grid with 1.8-pixel round strokes. Screens that
// switch between a list and a grid show the glyph of the mode the button switches to.
class SharedViewModeIcon : public QWidget {
    Q_OBJECT
public:
    SharedViewModeIcon(SharedViewModeGlyph glyph, QColor color, int size = 20, QWidget *parent = nullptr);

    SharedViewModeGlyph glyph() const { return _glyph; }
    void setGlyph(SharedViewModeGlyph glyph);
    void setColor(const QColor &color);

    static void paintGlyph(QPainter &painter, SharedViewModeGlyph glyph, const QColor &color, const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SharedViewModeGlyph _glyph;
    QColor _color;
};

} // namespace inkvale
