#pragma once

#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/world_graph.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace inkvale {

// The world card's two panes: the six entry categories with their counts on the left, the
// rules of the selected one on the right; a rule opens a read-only sheet with its text.
class WorldOutlinePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 38;
    static constexpr int boxHeight = 6 * rowHeight + 40;

    WorldOutlinePreview(QList<StoryGraphNode> nodes, QString emptyLabel, QWidget *parent = nullptr);

    // The selected category stays, also when it has no rule now.
    void setNodes(QList<StoryGraphNode> nodes);

    WorldEntryCategory selectedCategory() const { return _selectedCategory; }
    void _selectCategory(WorldEntryCategory category);

    // The "world_rule" nodes by sort order.
    QList<StoryGraphNode> _sortedRules() const;
    // The payload as an object; anything else an empty one.
    static Json _payloadOf(const StoryGraphNode &node);
    static WorldEntryCategory _categoryOf(const StoryGraphNode &node);
    // "content" when present and not null (even blank), else "summary"; as text, trimmed.
    static QString _ruleContent(const StoryGraphNode &node);
    static QString _categoryLabel(WorldEntryCategory category);
    // Opens the rule's sheet; ends when it closes.
    QCoro::Task<> _openRuleDetailSheet(StoryGraphNode node);

private:
    void _rebuild();
    QWidget *_buildCategoryRow(WorldEntryCategory category, int count);
    QWidget *_buildRuleRow(const StoryGraphNode &node);

    QList<StoryGraphNode> _nodes;
    QString _emptyLabel;
    WorldEntryCategory _selectedCategory = WorldEntryCategory::rule;
    QVBoxLayout *_column = nullptr;
    QPointer<QWidget> _content;
};

} // namespace inkvale
