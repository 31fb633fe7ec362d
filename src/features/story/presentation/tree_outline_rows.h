#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <functional>

class QLabel;
class QPainter;
class QScrollArea;
class QToolButton;

namespace inkvale {

class TreeSelectionHolder;

// What an outline panel's rows ask of their workspace: select a node, read it, fold or unfold
// it, and (the outline's chapter rows) open a chapter.
struct TreeOutlineActions {
    std::function<void(const QString &nodeId)> select;
    std::function<void(const QString &nodeId)> open;
    std::function<void(const QString &nodeId, bool expanded)> toggle;
    std::function<void(const QString &chapterId)> openChapter;
};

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

    // A click and a double click; Enter; the arrow, Left or Right; Up and Down.
    std::function<void()> onPress;
    std::function<void()> onDoubleClick;
    std::function<void()> onOpen;
    std::function<void(bool expand)> onToggle;
    std::function<void(int step)> onMoveFocus;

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
    // Gives the row its role, states and actions for a screen reader.
    void _expose();
    // Right unfolds, Left folds, Up and Down move, Enter opens.
    void keyPressEvent(QKeyEvent *event) override;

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

// The outline beside a tree map, one panel for every map: a header with the glyph, the title
// and a count, over a list of rows, one per node shown, which keep their widgets across rebuilds
// and show the map's selection. A kind says how its header reads and which rows it has.
class TreeOutlinePanel : public QWidget {
    Q_OBJECT
public:
    // How the header and the list look.
    struct Look {
        // Round the whole panel, and round the header.
        QMargins margins;
        int spacing = 0;
        QMargins headerMargins;
        // The style's spacing when negative.
        int headerSpacing = -1;
        int glyphSide = 16;
        QFont titleFont;
        QFont countFont;
        QColor countColor;
        // Whether the list lets the panel's surface show through.
        bool transparentList = false;
        // The picture before the title, when not the tree glyph; names for the title and list.
        QPixmap glyph;
        QString titleObjectName;
        QString listObjectName;
    };

    QLabel *countLabel() const { return _count; }
    // Brings the rows in line with the outline, the folds and the selection.
    void refreshRows();

protected:
    TreeOutlinePanel(const QString &objectName, const QString &title, const QString &countObjectName, const Look &look,
                     QWidget *parent);

    // Follows a selection by redrawing the two rows that change; `queued` lets the event that
    // selected finish first.
    void followSelection(TreeSelectionHolder *selection, bool queued);
    TreeOutlineRowColumn *rowsHost() const { return _rowsHost; }
    QScrollArea *scroll() const { return _scroll; }
    // The rows of the current outline from the top, through rowsHost()->rowFor, at this width.
    virtual void _fillRows(int width) = 0;
    // The width the rows take now.
    virtual int _rowWidth() const = 0;
    // After the rows were placed and the ones not handed out removed.
    virtual void _rowsPlaced() {}
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The selection the rows show when they are built.
    std::optional<QString> shownSelection() const;
    // Runs a fold once the click or key that asked for it has finished: it rebuilds the rows.
    void foldLater(std::function<void()> fold);
    template <typename Row>
    QList<Row *> typedRows() const {
        QList<Row *> list;
        list.reserve(_rowsHost->rows().size());
        for (TreeOutlineRow *row : _rowsHost->rows()) list << static_cast<Row *>(row);
        return list;
    }

private:
    void _followSelection();

    QLabel *_count;
    QScrollArea *_scroll;
    TreeOutlineRowColumn *_rowsHost;
    QPointer<TreeSelectionHolder> _selection;
    std::optional<QString> _shownSelection;
    int _builtWidth = -1;
};

} // namespace inkvale
