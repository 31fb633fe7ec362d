#pragma once

#include <QColor>
#include <QToolButton>
#include <QWidget>

#include <functional>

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

// The list-or-grid switch of a page's bar: the glyph of the mode it switches to (the list glyph
// while the grid shows) in the secondary colour. Its accessible name and tooltip come from the
// page, asked again on every language change; a page may name the button without a tooltip.
class SharedViewModeButton : public QToolButton {
    Q_OBJECT
public:
    struct Texts {
        // The accessible name for the current mode.
        std::function<QString(bool grid)> name;
        bool showsTooltip = true;
    };

    SharedViewModeButton(bool grid, Texts texts, QWidget *parent = nullptr);

    bool grid() const { return _grid; }
    void setGrid(bool grid);

private:
    void _refresh();

    bool _grid;
    Texts _texts;
};

} // namespace inkvale
