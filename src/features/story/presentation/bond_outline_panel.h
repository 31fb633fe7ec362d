#pragma once

#include "features/story/domain/bond_relationship_outline.h"
#include "features/story/presentation/tree_outline_rows.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

class TreeWorkspace;

// One row of the outline panel: the node's title, its second line and, for a lane with events,
// the arrow that folds it.
class BondOutlineRow : public TreeOutlineRow {
    Q_OBJECT
public:
    BondOutlineRow(const BondOutlineNode &node, QString secondLine, bool expanded, bool selected, int depth,
                   QSize size, const ArrowStyle &arrowStyle, QWidget *parent);

    // The same node after a rebuild: only what changed is redone.
    void setContent(const BondOutlineNode &node, QString secondLine, bool expanded, bool selected, int depth,
                    QSize size, const ArrowStyle &arrowStyle);

    // The row's height for a level at a text scale.
    static int heightFor(BondOutlineLevel level, double textScale);

    // The fold arrow was pressed.
    std::function<void()> onArrow;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void _arrowClicked() override;

private:
    BondOutlineLevel _level;
    QString _title;
    int _depth = 0;
};

// The text view of the relationship outline: a header with the lane count, then one row per
// visible node, depth first. Press selects, a double click reads, the arrow folds a lane.
class BondOutlinePanel : public TreeOutlinePanel {
    Q_OBJECT
public:
    using Actions = TreeOutlineActions;

    BondOutlinePanel(BondRelationshipOutline outline, TreeWorkspace *workspace, Actions actions,
                     QWidget *parent = nullptr);

    QList<BondOutlineRow *> rows() const { return typedRows<BondOutlineRow>(); }
    BondOutlineRow *row(const QString &nodeId) const { return static_cast<BondOutlineRow *>(rowsHost()->row(nodeId)); }
    // Shows another outline (the workspace rebuilt it), keeping the rows of nodes still in it.
    void setOutline(BondRelationshipOutline outline);

protected:
    void _fillRows(int width) override;
    int _rowWidth() const override;

private:
    void _showCount();

    BondRelationshipOutline _outline;
    QPointer<TreeWorkspace> _workspace;
    Actions _actions;
};

} // namespace inkvale
