#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QPainter;
class QScrollArea;
class QToolButton;

namespace inkvale {

// The fold arrow of an outline row (pointing down when unfolded), drawn on a `side` square.
QIcon treeOutlineArrowIcon(bool expanded, const QColor &color, int side, qreal stroke);
// The small tree glyph in front of an outline panel's title.
QPixmap treeOutlineGlyph(const QColor &color, int side);

// What the rows of the tree outlines share: the node they stand for, the selection they show,
// a second line and the fold arrow. A row is updated in place when the outline changes, so a
// panel keeps its widgets (and the keyboard its row) across rebuilds.
class TreeOutlineRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int leadingWidth = 40;
    static constexpr int leadingHeight = 36;

    TreeOutlineRow(QString nodeId, QWidget *parent);

    const QString &nodeId() const { return _nodeId; }
    // The fold arrow, or null while the row has nothing to fold.
    QToolButton *arrow() const { return _arrow; }
    const QString &secondLine() const { return _secondLine; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    bool isExpanded() const { return _expanded; }

    // The row's width in a panel of the given width.
    static int widthFor(int available);
    // A level's base height grown with the text scale.
    static int scaledHeight(int base, double textScale);

    // How the fold arrow looks; a panel makes it once per rebuild for all its rows.
    struct ArrowStyle {
        int iconSide = 22;
        qreal stroke = 2;
        QColor color;
        QString expandTip;
        QString collapseTip;
    };

protected:
    // Shows, updates or removes the arrow; only a changed fold redraws its icon.
    void _setArrow(bool shown, bool expanded, const ArrowStyle &style, const QRect &geometry);
    void _setSecondLine(QString line) { _secondLine = std::move(line); }
    // The rounded fill behind a selected row.
    void _paintSelection(QPainter &painter, const QColor &fill) const;
    virtual void _arrowClicked() = 0;

    bool _expanded = false;

private:
    QString _nodeId;
    QString _secondLine;
    bool _selected = false;
    QToolButton *_arrow = nullptr;
    QColor _arrowColor;
};

// The column of rows inside an outline panel's scroll area. Each rebuild hands out the rows
// it had by node id and creates only the missing ones; rows are placed by hand, one under the
// other, since a layout over a thousand rows costs more than the rows themselves.
class TreeOutlineRowColumn : public QWidget {
    Q_OBJECT
public:
    explicit TreeOutlineRowColumn(QWidget *parent = nullptr);

    void beginRows();
    // The row kept for `nodeId`, or a new one from `make`; either is placed next.
    template <typename Row, typename Make>
    Row *rowFor(const QString &nodeId, Make make) {
        Row *row = qobject_cast<Row *>(_previous.take(nodeId));
        if (!row) row = make(this);
        _place(row);
        return row;
    }
    // Removes the rows not handed out and sizes the column.
    void finishRows(int width);

    const QList<TreeOutlineRow *> &rows() const { return _order; }
    TreeOutlineRow *row(const QString &nodeId) const { return _byId.value(nodeId); }

    // Shows the rows within a screen of the band from `top` to `bottom` and hides the rest
    // (and the focused row stays shown): hidden rows are neither painted nor walked when a
    // shown one repaints, so a long outline costs what its visible part costs.
    void showBand(int top, int bottom);
    // Keeps the band on what the scroll area shows as it scrolls and resizes.
    void followViewport(QScrollArea *scroll);

private:
    void _place(TreeOutlineRow *row);

    QHash<QString, TreeOutlineRow *> _byId;
    QHash<QString, TreeOutlineRow *> _previous;
    QList<TreeOutlineRow *> _order;
    int _nextY = 0;
    int _bandTop = 0;
    int _bandBottom = 0;
};

} // namespace inkvale
