#pragma once

#include "features/story/presentation/tree_edge_renderers.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The rhythm canvas draws with the canvas's own directions and edge styles.
using RhythmTreeOrientation = TreeOrientation;
using RhythmTreeEdgeStyle = TreeEdgeStyle;

// A set of node ids that remembers the order ids were added in: stored outline states list
// them in that order.
class TreeIdSet {
public:
    TreeIdSet() = default;
    TreeIdSet(std::initializer_list<QString> ids);

    bool contains(const QString &id) const { return _members.contains(id); }
    // Adds at the end; an id already present keeps its place.
    void insert(const QString &id);
    void remove(const QString &id);
    void clear();
    bool isEmpty() const { return _order.isEmpty(); }
    qsizetype size() const { return _order.size(); }
    const QStringList &values() const { return _order; }

    // Same ids, whatever their order.
    bool operator==(const TreeIdSet &other) const { return _members == other._members; }

private:
    QStringList _order;
    QSet<QString> _members;
};

// How the rhythm canvas is drawn, for every work alike. No orientation means none was chosen:
// the canvas and the settings then use right-down.
struct RhythmTreeViewPreferences {
    std::optional<RhythmTreeOrientation> orientation;
    RhythmTreeEdgeStyle edgeStyle = RhythmTreeEdgeStyle::curve;
    bool showSummary = false;
    bool singleExpandStage = true;

    // Each given field replaces the current one; an orientation cannot be unset this way.
    struct Changes {
        std::optional<RhythmTreeEdgeStyle> edgeStyle;
        std::optional<RhythmTreeOrientation> orientation;
        std::optional<bool> showSummary;
        std::optional<bool> singleExpandStage;
    };
    RhythmTreeViewPreferences copyWith(const Changes &changes) const;

    bool operator==(const RhythmTreeViewPreferences &) const = default;
};

// The same for the bond canvas, whose single expansion opens one relationship's events.
struct BondRelationshipViewPreferences {
    std::optional<TreeOrientation> orientation;
    TreeEdgeStyle edgeStyle = TreeEdgeStyle::curve;
    bool showSummary = false;
    bool singleExpandRelationship = true;

    struct Changes {
        std::optional<TreeEdgeStyle> edgeStyle;
        std::optional<TreeOrientation> orientation;
        std::optional<bool> showSummary;
        std::optional<bool> singleExpandRelationship;
    };
    BondRelationshipViewPreferences copyWith(const Changes &changes) const;

    bool operator==(const BondRelationshipViewPreferences &) const = default;
};

// What a workspace frame reads of either record.
struct TreeViewSettings {
    std::optional<TreeOrientation> orientation;
    TreeEdgeStyle edgeStyle = TreeEdgeStyle::curve;
    bool showSummary = false;
    bool singleExpand = true;

    TreeOrientation effectiveOrientation() const { return orientation.value_or(TreeOrientation::rightDown); }
    // The display settings a canvas is laid out with; single expansion is not among them.
    QString relayoutSignature() const;

    static TreeViewSettings of(const RhythmTreeViewPreferences &preferences);
    static TreeViewSettings of(const BondRelationshipViewPreferences &preferences);
    RhythmTreeViewPreferences toRhythm() const;
    BondRelationshipViewPreferences toBond() const;

    bool operator==(const TreeViewSettings &) const = default;
};

// Per graph: which nodes are folded, which is selected, whether the outline panel shows.
struct TreeOutlineState {
    TreeIdSet collapsed;
    std::optional<QString> selected;
    bool showPanel = true;

    bool operator==(const TreeOutlineState &other) const {
        return collapsed.values() == other.collapsed.values() && selected == other.selected &&
               showPanel == other.showPanel;
    }
};
using RhythmTreeOutlineState = TreeOutlineState;
using BondRelationshipOutlineState = TreeOutlineState;

} // namespace inkvale
