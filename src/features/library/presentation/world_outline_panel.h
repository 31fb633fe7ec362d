#pragma once

#include "features/library/presentation/world_settings_outline.h"
#include "features/story/presentation/tree_outline_rows.h"
#include "features/story/presentation/tree_view_preferences.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QLabel;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class QTreeView;

namespace inkvale {

class TreeSelectionHolder;

// The world outline as a foldable list: a header with the entry count, then one row per node.
// A click selects, a double click (or Enter) reads, the arrows fold; the root cannot be folded.
class WorldOutlinePanel : public QWidget {
    Q_OBJECT
public:
    enum Role { idRole = Qt::UserRole + 1, levelRole, keyRole, secondLineRole };

    using Actions = TreeOutlineActions;

    WorldOutlinePanel(const WorldOutlineNode &root, qsizetype totalEntries, TreeSelectionHolder *focused,
                      const TreeIdSet &collapsed, Actions actions, QWidget *parent = nullptr);

    // Takes a rebuilt outline of the same shape (the same ids in the same places) in place, keeping
    // the rows, scroll and keyboard focus; false, changing nothing, when the shape differs.
    bool refresh(const WorldOutlineNode &root, qsizetype totalEntries, const TreeIdSet &collapsed);

    QTreeView *tree() const { return _tree; }
    QStandardItemModel *model() const { return _model; }
    QLabel *countLabel() const { return _count; }
    QModelIndex indexOf(const QString &id) const;
    std::optional<QString> focusedId() const;

    // 60, 56 or 48, plus 32 for every step of text scale above normal, at most three.
    static int rowHeightFor(WorldNodeLevel level, double textScale);
    // The panel's width less 22, within 180 .. 420.
    static int rowWidthFor(int available);
    // The muted line under a row's title; empty for none.
    static QString secondLine(const WorldOutlineNode &node, qsizetype totalEntries);
    static QString keyOf(const WorldOutlineNode &node);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _addRows(QStandardItem *parent, const WorldOutlineNode &node, qsizetype totalEntries);
    void _applyFolds(const QModelIndex &index, const TreeIdSet &collapsed);
    void _updateRows(QStandardItem *item, const WorldOutlineNode &node, qsizetype totalEntries);
    void _updateColumnWidth();

    QLabel *_count;
    QTreeView *_tree;
    QStandardItemModel *_model;
    QPointer<TreeSelectionHolder> _focused;
    Actions _actions;
    QTimer *_pendingClick;
    QString _pendingId;
    QHash<QString, QStandardItem *> _items;
    int _depth = 0;
};

// Paints a row: the highlight of the focused node, the title in its level's style and the muted
// second line, both on one line cut with an ellipsis.
class WorldOutlineRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    WorldOutlineRowDelegate(WorldOutlinePanel *panel);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    WorldOutlinePanel *_panel;
};

} // namespace inkvale
