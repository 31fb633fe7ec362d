/*
 * Declares a scroll area that shows a story graph's power stages as a ladder, and the widget for
 * one stage of it. The view holds one set of params, with the graph bundle, the selection and the
 * node callbacks, beside the stage widgets it lists. A stage knows its zero-based position and the
 * number of stages, and works out its number and the two halves of its rail from these alone.
 */
#pragma once

#include "features/library/presentation/design_graph_components.h"
#include "features/story/domain/story_graph_bundle.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace inkvale {

using DesignGraphNodeAction = std::function<void(const StoryGraphNode &)>;

struct DesignPowerGraphViewParams {
    StoryGraphBundle bundle;
    // Empty when no node is selected.
    std::optional<QString> selectedNodeId;
    DesignGraphNodeAction onSelectNode;
    DesignGraphNodeAction onEditNode;
    DesignGraphNodeAction onDeleteNode;
};

// One stage of the ladder: a rail with its number on the left, a card with its name, power and
// characters on the right.
class DesignPowerTimelineItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int characterNamesShown = 4;

    DesignPowerTimelineItem(int position, int count, const StoryGraphNode &node, bool selected,
                            const DesignPowerGraphViewParams &params, QWidget *parent = nullptr);

    const StoryGraphNode &node() const { return _node; }
    int number() const { return _position + 1; }
    bool hasLineAbove() const { return _position > 0; }
    // Position counts from zero. Of three stages, position 0 is number 1 with a line below only,
    // and position 2 is number 3 with a line above only; a single stage has neither.
    bool hasLineBelow() const { return _position < _count - 1; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    qint64 powerValue() const { return _powerValue; }
    // The filled share of the bar, 0 to 1.
    double barFraction() const;
    QString powerText() const;
    QString charactersText() const;
    DesignGraphMenuButton *menuButton() const { return _menu; }
    DesignGraphCard *card() const { return _card; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _restyle();

    int _position;
    int _count;
    StoryGraphNode _node;
    bool _selected;
    qint64 _powerValue = 0;
    QStringList _characterNames;
    DesignGraphNodeAction _onTap;
    DesignGraphCard *_card;
    DesignGraphMenuButton *_menu = nullptr;
    QLabel *_power;
    QWidget *_bar;
    QLabel *_characters;
};

// The power stages of a graph as a numbered vertical ladder, by sort order.
class DesignPowerGraphView : public QScrollArea {
    Q_OBJECT
public:
    explicit DesignPowerGraphView(DesignPowerGraphViewParams params, QWidget *parent = nullptr);

    void setParams(DesignPowerGraphViewParams params);
    void setSelectedNodeId(const std::optional<QString> &id);
    const DesignPowerGraphViewParams &params() const { return _params; }

    QList<DesignPowerTimelineItem *> items() const { return _items; }
    DesignGraphSectionHeader *header() const { return _header; }
    DesignGraphEmptyCard *emptyCard() const { return _empty; }

private:
    void _rebuild();

    DesignPowerGraphViewParams _params;
    QList<DesignPowerTimelineItem *> _items;
    // These two turn null when their widget is deleted, so header() and emptyCard() can answer
    // null. The pointers in _items have no such guard.
    QPointer<DesignGraphSectionHeader> _header;
    QPointer<DesignGraphEmptyCard> _empty;
};

} // namespace inkvale
