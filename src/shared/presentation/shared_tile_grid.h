#pragma once

#include <QList>
#include <QWidget>

namespace inkvale {

// Tiles in a fixed number of columns with one gap both ways, each of one aspect ratio
// (width / height); as tall as its rows, so it sits in a scrolling column.
class SharedTileGrid : public QWidget {
public:
    SharedTileGrid(int columns, int gap, double aspect, QWidget *parent = nullptr);

    // Taken over; earlier tiles are deleted.
    void setTiles(const QList<QWidget *> &tiles);
    const QList<QWidget *> &tiles() const { return _tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _arrange();

    int _columns;
    int _gap;
    double _aspect;
    QList<QWidget *> _tiles;
};

} // namespace inkvale
