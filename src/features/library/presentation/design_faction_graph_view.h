/*
 * Presents a faction bundle in a scroll area, with a card for a faction. A caller hands the view
 * one DesignFactionGraphViewParams holding the bundle, the selected id and the actions;
 * setParams() takes a whole new set, while setSelectedNodeId() changes the selection alone. A card
 * keeps its own copy of the node and works out its text rectangles for a given width, so its
 * height depends on the width that the layout offers.
 */
#pragma once

#include "features/library/presentation/design_power_graph_view.h"
#include "features/story/domain/faction_graph.h"

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QScrollArea>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QToolButton;

namespace inkvale {

class DesignGraphCountBadge;
class DesignGraphEmptyCard;
class DesignGraphSectionHeader;

struct DesignFactionGraphViewParams {
    StoryGraphBundle bundle;
    std::optional<QString> selectedNodeId;
    // A DesignGraphNodeAction is called with the node and may be empty, so code that calls one has
    // to test it first, as DesignPowerTimelineItem does.
    DesignGraphNodeAction onSelectNode;
    DesignGraphNodeAction onEditNode;
    DesignGraphNodeAction onDeleteNode;
    DesignGraphNodeAction onEditRegion;
    DesignGraphNodeAction onDeleteRegion;
    DesignGraphNodeAction onAddFaction;
};

// One faction's card: name, description and its alignment, characters and influence badges, all
// painted; only the menu button is a child widget, so thousands of cards build quickly.
class DesignFactionListItem : public DesignGraphCard {
    Q_OBJECT
public:
    // Left, top, right, bottom. At the preferred width of 480 this leaves 480 - 14 - 10 = 456
    // pixels between the side margins.
    static constexpr QMargins contentMargins{14, 10, 10, 12};
    static constexpr int spacing = 6;
    static constexpr int preferredWidth = 480;

    DesignFactionListItem(const StoryGraphNode &node, bool selected, const DesignFactionGraphViewParams &params,
                          QWidget *parent = nullptr);
    ~DesignFactionListItem() override;

    const StoryGraphNode &node() const { return _node; }
    FactionAlignment alignment() const { return _alignment; }
    QColor alignmentColor() const;
    qint64 influence() const { return _influence; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    // What the card is drawn with now.
    QColor backgroundColor() const;
    QColor borderColor() const;
    QList<DesignGraphBadge> badges() const { return _badges; }
    QString description() const { return _description; }
    DesignGraphMenuButton *menuButton() const;

    // Layouts consult heightForWidth() only when this is true; otherwise the card would get its
    // height from sizeHint() whatever its width, and wrapped text could be cut off.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Sections {
        QRect title;
        QRect description;
        QList<QRect> badges;
        int height = 0;
    };
    Sections _sections(int width) const;
    const Sections &_sectionsAt(int width) const;
    void _restyle();

    // Held by value, so the card does not depend on the bundle it came from; the reference from
    // node() is valid as long as the card lives.
    StoryGraphNode _node;
    bool _selected;
    FactionAlignment _alignment = FactionAlignment::neutral;
    qint64 _influence = 50;
    DesignGraphNodeAction _onTap;
    std::unique_ptr<DesignGraphCardTitle> _title;
    QString _description;
    QFont _descriptionFont;
    QList<DesignGraphBadge> _badges;
    // -1 is the "not measured yet" value that wrappedHeight() looks for in its advance argument. A
    // width kept here holds for one text and one font.
    mutable int _descriptionAdvance = -1;
    // Sections together with the width they belong to; mutable so that const measuring can fill
    // it.
    mutable std::optional<std::pair<int, Sections>> _measured;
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
    // These lists hold plain pointers and do not own the widgets.
    QList<DesignGraphSectionHeader *> _headers;
    QList<DesignFactionListItem *> _factions;
    QList<DesignGraphEmptyCard *> _emptyCards;
};

} // namespace inkvale
