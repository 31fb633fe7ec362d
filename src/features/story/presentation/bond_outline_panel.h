#pragma once

#include "features/story/domain/bond_relationship_outline.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class TreeWorkspaceFrame;

// One row of the outline panel: the node's title, its second line and, for a lane with events,
// the arrow that folds it.
class BondOutlineRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int leadingWidth = 40;
    static constexpr int leadingHeight = 36;

    BondOutlineRow(const BondOutlineNode &node, QString secondLine, bool expanded, bool selected, int depth,
                   QSize size, QWidget *parent);

    const QString &nodeId() const { return _nodeId; }
    // The fold arrow, or null for the protagonist and nodes without children.
    QToolButton *arrow() const { return _arrow; }
    QString secondLine() const { return _secondLine; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);

    // The row's height for a level at a text scale.
    static int heightFor(BondOutlineLevel level, double textScale);
    // The row's width in a panel of the given width.
    static int widthFor(int available);

    std::function<void()> onPress;
    std::function<void()> onDoubleClick;
    std::function<void()> onToggle;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString _nodeId;
    BondOutlineLevel _level;
    QString _title;
    QString _secondLine;
    bool _selected;
    int _depth;
    QToolButton *_arrow = nullptr;
};

// The text view of the relationship outline: a header with the lane count, then one row per
// visible node, depth first. Press selects, a double click reads, the arrow folds a lane.
class BondOutlinePanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &)> select;
        std::function<void(const QString &)> open;
        std::function<void(const QString &, bool expanded)> toggle;
    };

    BondOutlinePanel(BondRelationshipOutline outline, TreeWorkspaceFrame *workspace, Actions actions,
                     QWidget *parent = nullptr);

    QLabel *countLabel() const { return _count; }
    QList<BondOutlineRow *> rows() const;
    BondOutlineRow *row(const QString &nodeId) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuildRows();
    // Repaints only the rows that gained or lost the selection.
    void _followSelection();

    BondRelationshipOutline _outline;
    QPointer<TreeWorkspaceFrame> _workspace;
    Actions _actions;
    QLabel *_count;
    QScrollArea *_scroll;
    QWidget *_rowsHost = nullptr;
    QHash<QString, BondOutlineRow *> _rowsById;
    std::optional<QString> _shownSelection;
    int _builtWidth = -1;
};

} // namespace inkvale
