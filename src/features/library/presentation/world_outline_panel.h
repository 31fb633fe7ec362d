#pragma once

#include "features/library/presentation/world_settings_outline.h"
#include "features/story/presentation/tree_outline_rows.h"
#include "features/story/presentation/tree_view_preferences.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace inkvale {

class TreeSelectionHolder;

// A row of the world outline: a node's title in its level's style and its muted second line,
// indented by depth, with the fold arrow in front of a node with children (never the root).
class WorldOutlineRow : public TreeOutlineRow {
    Q_OBJECT
public:
    static constexpr int indent = 20;

    // `rowKey`: the node id, or for a node shown again (a faction under two regions) the id
    // with its place, so that every row keeps its own widget.
    WorldOutlineRow(QString rowKey, const WorldOutlineNode &node, QString secondLine, int depth, bool expanded,
                    bool selected, QSize size, const ArrowStyle &arrowStyle, QWidget *parent);
    void setContent(const WorldOutlineNode &node, QString secondLine, int depth, bool expanded, bool selected,
                    QSize size, const ArrowStyle &arrowStyle);

    // The node the row stands for.
    const QString &entryId() const { return _entryId; }
    WorldNodeLevel level() const { return _level; }
    const QString &title() const { return _title; }
    int depth() const { return _depth; }

    // Besides the shared keys: Space selects, Home and End go to the first and last row, Left
    // on a row that does not fold goes to its parent and Right on an open row to its first child.
    std::function<void()> onSelect;
    std::function<void(bool last)> onMoveToEnd;
    std::function<void()> onMoveToParent;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void _arrowClicked() override;

private:
    QString _entryId;
    WorldNodeLevel _level = WorldNodeLevel::entry;
    QString _title;
    int _depth = 0;
};

// The world outline as a foldable list: a header with the entry count, then one row per node
// shown. A click selects, a double click (or Enter) reads, the arrows fold; the root cannot be
// folded.
class WorldOutlinePanel : public TreeOutlinePanel {
    Q_OBJECT
public:
    using Actions = TreeOutlineActions;

    WorldOutlinePanel(const WorldOutlineNode &root, qsizetype totalEntries, TreeSelectionHolder *focused,
                      const TreeIdSet &collapsed, Actions actions, QWidget *parent = nullptr);

    // Takes a rebuilt outline of the same shape (the same ids in the same places) in place, keeping
    // the rows, scroll and keyboard focus; false, changing nothing, when the shape differs.
    bool refresh(const WorldOutlineNode &root, qsizetype totalEntries, const TreeIdSet &collapsed);

    QList<WorldOutlineRow *> rows() const { return typedRows<WorldOutlineRow>(); }
    WorldOutlineRow *row(const QString &nodeId) const { return static_cast<WorldOutlineRow *>(rowsHost()->row(nodeId)); }
    std::optional<QString> focusedId() const { return shownSelection(); }

    // 60, 56 or 48, plus 32 for every step of text scale above normal, at most three.
    static int rowHeightFor(WorldNodeLevel level, double textScale);
    // The panel's width less 22, within 180 .. 420.
    static int rowWidthFor(int available);
    // The muted line under a row's title; empty for none.
    static QString secondLine(const WorldOutlineNode &node, qsizetype totalEntries);
    static QString keyOf(const WorldOutlineNode &node);

protected:
    void _fillRows(int width) override;
    int _rowWidth() const override;

private:
    void _bind(WorldOutlineRow *row, const QString &id, const QString &key, bool root);
    void _moveFocus(const QString &fromId, int step);
    void _focusRow(const QString &id);

    WorldOutlineNode _root;
    qsizetype _totalEntries = 0;
    TreeIdSet _collapsed;
    QString _shape;
    Actions _actions;
    QTimer *_pendingClick;
    QString _pendingId;
    // The parent row of every row, for Left on a row.
    QHash<QString, QString> _parents;
};

} // namespace inkvale
