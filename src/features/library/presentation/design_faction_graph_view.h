#pragma once

#include "features/library/presentation/design_power_graph_view.h"
#include "features/story/domain/faction_graph.h"

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QString>

#include <optional>

class QLabel;
class QToolButton;

namespace inkvale {

class DesignGraphCountBadge;
class DesignGraphEmptyCard;
class DesignGraphSectionHeader;

struct DesignFactionGraphViewParams {
    StoryGraphBundle bundle;
    std::optional<QString> selectedNodeId;
    DesignGraphNodeAction onSelectNode;
    DesignGraphNodeAction onEditNode;
    DesignGraphNodeAction onDeleteNode;
    DesignGraphNodeAction onEditRegion;
    DesignGraphNodeAction onDeleteRegion;
    DesignGraphNodeAction onAddFaction;
};

// One faction's card: name, description and its alignment, characters and influence badges.
class DesignFactionListItem : public QFrame {
    Q_OBJECT
public:
    DesignFactionListItem(const StoryGraphNode &node, bool selected, const DesignFactionGraphViewParams &params,
                          QWidget *parent = nullptr);

    const StoryGraphNode &node() const { return _node; }
    FactionAlignment alignment() const { return _alignment; }
    QColor alignmentColor() const;
    qint64 influence() const { return _influence; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    // What the card is drawn with now.
    QColor backgroundColor() const;
    QColor borderColor() const;
    QList<DesignGraphCountBadge *> badges() const { return _badges; }
    QLabel *descriptionLabel() const { return _description; }
    QToolButton *menuButton() const { return _menu; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _restyle();

    StoryGraphNode _node;
    bool _selected;
    FactionAlignment _alignment = FactionAlignment::neutral;
    qint64 _influence = 50;
    DesignGraphNodeAction _onTap;
    QLabel *_description = nullptr;
    QToolButton *_menu = nullptr;
    QList<DesignGraphCountBadge *> _badges;
};

// The regions of a faction graph, each with the cards of the factions it contains.
class DesignFactionGraphView : public QScrollArea {
    Q_OBJECT
public:
    explicit DesignFactionGraphView(DesignFactionGraphViewParams params, QWidget *parent = nullptr);

    // Region node id -> the faction nodes it contains, by sort order.
    static QHash<QString, QList<StoryGraphNode>> _buildRegionFactionMap(const StoryGraphBundle &bundle);

    void setParams(DesignFactionGraphViewParams params);
    void setSelectedNodeId(const std::optional<QString> &id);
    const DesignFactionGraphViewParams &params() const { return _params; }

    QList<DesignGraphSectionHeader *> regionHeaders() const { return _headers; }
    QList<DesignFactionListItem *> factionItems() const { return _factions; }
    QList<DesignGraphEmptyCard *> emptyCards() const { return _emptyCards; }

private:
    void _rebuild();

    DesignFactionGraphViewParams _params;
    QList<DesignGraphSectionHeader *> _headers;
    QList<DesignFactionListItem *> _factions;
    QList<DesignGraphEmptyCard *> _emptyCards;
};

} // namespace inkvale
