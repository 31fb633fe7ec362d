#pragma once

#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/library/presentation/world_workspace_texts.h"
#include "features/story/domain/world_graph.h"
#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace inkvale {

// One node of the world outline: the world, a category, an entry, or the group of
// organizations without a region.
struct WorldOutlineNode {
    QString id;
    QString title;
    WorldNodeLevel level = WorldNodeLevel::entry;
    std::optional<WorldEntryCategory> category;
    std::optional<StoryGraphNode> node;
    // The entry text of `node` (`_entryContent`), read once with the outline.
    QString content;
    QList<WorldOutlineNode> children;
    bool isUnassignedGroup = false;

    qsizetype entryCount() const { return children.size(); }
};

// The world graph's entries read as one tree: the world, its five categories in order, their
// entries, and under every region the organizations it contains.
namespace WorldSettingsOutline {

inline constexpr QLatin1StringView rootId{"world-root"};
inline constexpr QLatin1StringView categoryIdPrefix{"world-category-"};
inline constexpr QLatin1StringView unassignedGroupId{"world-region-unassigned"};
inline constexpr QLatin1StringView entryNodeType{"world_rule"};
inline constexpr QLatin1StringView containsEdgeType{"contains"};
// Payloads come from imports and AI answers; an entry never needs more than this.
inline constexpr qsizetype payloadCharacterLimit = 256 * 1024;
// The categories with a node of their own, in order; organizations hang under regions.
inline constexpr std::array<WorldEntryCategory::Value, 5> outlineCategories = {
    WorldEntryCategory::rule, WorldEntryCategory::region, WorldEntryCategory::item, WorldEntryCategory::technique,
    WorldEntryCategory::growth};

using Entries = QList<StoryGraphNode>;

Json _payloadOf(const StoryGraphNode &node);
WorldEntryCategory _categoryOf(const StoryGraphNode &node);
QString _entryContent(const StoryGraphNode &node);
bool _isEntry(const StoryGraphNode &node);

// One sorted list per outline category, in outlineCategories order.
std::array<Entries, 5> _groupedEntries(const QList<StoryGraphNode> &nodes);
// Per source id of a "contains" edge, the organizations it reaches, sorted.
QHash<QString, Entries> _factionsByRegion(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges);
// Organizations no "contains" edge reaches, sorted.
Entries _unassignedFactions(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges);
qsizetype _totalEntryCount(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges);

// With `totalEntryCount`, also `_totalEntryCount`: each payload is read once for both.
WorldOutlineNode _buildOutline(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges,
                               qsizetype *totalEntryCount = nullptr);
// Depth first, parent before children; null when no node has the id.
const WorldOutlineNode *_findNode(const WorldOutlineNode &root, const QString &id);
// The nodes from the root down to the node of the id, both included; empty when not found.
QList<WorldOutlineNode> _pathWithin(const WorldOutlineNode &root, const QString &id);
// What the reader shows for a node without an entry of its own.
QString _collectionSummary(const WorldOutlineNode &node);

// Ids, titles, sort orders and "contains" edges: what changes the map's layout.
QString nodeSignature(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges);
// The region of an organization: the source of its first "contains" edge, when that node exists.
std::optional<StoryGraphNode> _regionParentOf(const StoryGraphNode &organization, const QList<StoryGraphNode> &nodes,
                                              const QList<StoryGraphEdge> &edges);

} // namespace WorldSettingsOutline

} // namespace inkvale
