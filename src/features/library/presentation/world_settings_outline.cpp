#include "features/library/presentation/world_settings_outline.h"

#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace inkvale::WorldSettingsOutline {

namespace {

void sortEntries(Entries &entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; });
}

QString jsonText(const Json &value) {
    if (value.is_string()) return json::toQString(value.get<std::string>());
    return json::dump(value);
}

WorldOutlineNode leaf(const StoryGraphNode &node, WorldEntryCategory category, const QString &content) {
    WorldOutlineNode entry;
    entry.id = node.id;
    entry.title = node.label;
    entry.level = WorldNodeLevel::entry;
    entry.category = category;
    entry.node = node;
    entry.content = content;
    return entry;
}

QString contentOf(const Json &payload) {
    for (const char *key : {"content", "summary"}) {
        const auto found = payload.find(key);
        if (found != payload.end() && !found->is_null()) return TextRules::trim(jsonText(*found));
    }
    return {};
}

WorldEntryCategory categoryIn(const Json &payload) {
    const auto found = payload.find("category");
    return found == payload.end() ? WorldEntryCategory(WorldEntryCategory::rule) : WorldEntryCategory::fromPayload(*found);
}

// The entries sorted into the outline's lists, each payload parsed once: a large world has
// thousands and a parse is most of the cost.
struct Reading {
    std::array<Entries, 5> groups;
    QHash<QString, Entries> byRegion;
    Entries unassigned;
    QHash<QString, QString> content;
};

Reading readEntries(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges, bool withContent) {
    Reading reading;
    Entries factions;
    QHash<QString, qsizetype> factionIndex;
    for (const StoryGraphNode &node : nodes) {
        if (!_isEntry(node)) continue;
        const Json payload = _payloadOf(node);
        const WorldEntryCategory category = categoryIn(payload);
        if (withContent) reading.content.insert(node.id, contentOf(payload));
        if (category == WorldEntryCategory::faction) {
            if (!factionIndex.contains(node.id)) factionIndex.insert(node.id, factions.size());
            factions.append(node);
            continue;
        }
        reading.groups[std::size_t(static_cast<WorldEntryCategory::Value>(category))].append(node);
    }
    QSet<QString> contained;
    for (const StoryGraphEdge &edge : edges) {
        if (edge.edgeType != containsEdgeType) continue;
        contained.insert(edge.toNodeId);
        const auto found = factionIndex.constFind(edge.toNodeId);
        if (found != factionIndex.constEnd()) reading.byRegion[edge.fromNodeId].append(factions[*found]);
    }
    for (const StoryGraphNode &node : std::as_const(factions)) {
        if (!contained.contains(node.id)) reading.unassigned.append(node);
    }
    for (Entries &group : reading.groups) sortEntries(group);
    for (Entries &list : reading.byRegion) sortEntries(list);
    sortEntries(reading.unassigned);
    return reading;
}

} // namespace

bool _isEntry(const StoryGraphNode &node) { return node.nodeType == entryNodeType; }

Json _payloadOf(const StoryGraphNode &node) {
    if (node.payloadJson.isEmpty() || node.payloadJson.size() > payloadCharacterLimit) return Json::object();
    std::optional<Json> parsed = json::tryParse(node.payloadJson);
    if (!parsed || !parsed->is_object()) return Json::object();
    return std::move(*parsed);
}

WorldEntryCategory _categoryOf(const StoryGraphNode &node) { return categoryIn(_payloadOf(node)); }

QString _entryContent(const StoryGraphNode &node) { return contentOf(_payloadOf(node)); }

std::array<Entries, 5> _groupedEntries(const QList<StoryGraphNode> &nodes) { return readEntries(nodes, {}, false).groups; }

QHash<QString, Entries> _factionsByRegion(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges) {
    return readEntries(nodes, edges, false).byRegion;
}

Entries _unassignedFactions(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges) {
    return readEntries(nodes, edges, false).unassigned;
}

namespace {

qsizetype countOf(const Reading &reading) {
    qsizetype total = 0;
    for (const Entries &group : reading.groups) total += group.size();
    for (const Entries &list : reading.byRegion) total += list.size();
    return total + reading.unassigned.size();
}

} // namespace

qsizetype _totalEntryCount(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges) {
    return countOf(readEntries(nodes, edges, false));
}

WorldOutlineNode _buildOutline(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges,
                               qsizetype *totalEntryCount) {
    const Reading reading = readEntries(nodes, edges, true);
    if (totalEntryCount) *totalEntryCount = countOf(reading);
    const std::array<Entries, 5> &groups = reading.groups;
    const QHash<QString, Entries> &byRegion = reading.byRegion;
    const Entries &unassigned = reading.unassigned;
    const auto leafOf = [&](const StoryGraphNode &node, WorldEntryCategory category) {
        return leaf(node, category, reading.content.value(node.id));
    };
    WorldOutlineNode root;
    root.id = rootId;
    root.title = worldWorkspaceText(QStringLiteral("creativeWorld"));
    root.level = WorldNodeLevel::root;
    for (std::size_t i = 0; i < outlineCategories.size(); ++i) {
        const WorldEntryCategory category = outlineCategories[i];
        WorldOutlineNode node;
        node.id = categoryIdPrefix + category.name();
        node.title = worldCategoryLabel(category);
        node.level = WorldNodeLevel::category;
        node.category = category;
        node.children.reserve(groups[i].size() + 1);
        for (const StoryGraphNode &entry : groups[i]) {
            WorldOutlineNode child = leafOf(entry, category);
            if (category == WorldEntryCategory::region) {
                const auto found = byRegion.constFind(entry.id);
                if (found != byRegion.constEnd()) {
                    child.children.reserve(found->size());
                    for (const StoryGraphNode &faction : *found) {
                        child.children.append(leafOf(faction, WorldEntryCategory::faction));
                    }
                }
            }
            node.children.append(std::move(child));
        }
        if (category == WorldEntryCategory::region && !unassigned.isEmpty()) {
            WorldOutlineNode group;
            group.id = unassignedGroupId;
            group.title = worldWorkspaceText(QStringLiteral("worldWorkspaceUnassignedRegion"));
            group.level = WorldNodeLevel::entry;
            group.category = WorldEntryCategory::region;
            group.isUnassignedGroup = true;
            for (const StoryGraphNode &faction : unassigned) group.children.append(leafOf(faction, WorldEntryCategory::faction));
            node.children.append(std::move(group));
        }
        root.children.append(std::move(node));
    }
    return root;
}

const WorldOutlineNode *_findNode(const WorldOutlineNode &root, const QString &id) {
    if (root.id == id) return &root;
    for (const WorldOutlineNode &child : root.children) {
        if (const WorldOutlineNode *found = _findNode(child, id)) return found;
    }
    return nullptr;
}

QList<WorldOutlineNode> _pathWithin(const WorldOutlineNode &root, const QString &id) {
    QList<const WorldOutlineNode *> chain;
    const std::function<bool(const WorldOutlineNode &)> walk = [&](const WorldOutlineNode &node) {
        chain.append(&node);
        if (node.id == id) return true;
        for (const WorldOutlineNode &child : node.children) {
            if (walk(child)) return true;
        }
        chain.removeLast();
        return false;
    };
    QList<WorldOutlineNode> path;
    if (!walk(root)) return path;
    for (const WorldOutlineNode *node : chain) {
        WorldOutlineNode step = *node;
        // The reader needs titles and counts along the path, not whole subtrees.
        if (step.id != id) step.children.clear();
        path.append(std::move(step));
    }
    return path;
}

QString _collectionSummary(const WorldOutlineNode &node) {
    if (node.level == WorldNodeLevel::root) {
        qsizetype entries = 0;
        for (const WorldOutlineNode &child : node.children) entries += child.entryCount();
        QStringList lines{worldSummarySentence(node.entryCount(), entries)};
        if (!node.children.isEmpty()) {
            lines.append(QString());
            for (const WorldOutlineNode &child : node.children) {
                lines.append(child.title + QStringLiteral(" · ") + QString::number(child.entryCount()));
            }
        }
        return lines.join(QLatin1Char('\n'));
    }
    if (node.isUnassignedGroup) return worldWorkspaceText(QStringLiteral("worldWorkspaceUnassignedRegionHint"));
    if (node.children.isEmpty()) return worldWorkspaceText(QStringLiteral("worldWorkspaceNoEntries"));
    QStringList lines;
    for (const WorldOutlineNode &child : node.children) lines.append(QStringLiteral("· ") + child.title);
    return lines.join(QLatin1Char('\n'));
}

QString nodeSignature(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges) {
    QStringList parts;
    parts.reserve(nodes.size());
    for (const StoryGraphNode &node : nodes) {
        parts.append(node.id + QLatin1Char(':') + node.label + QLatin1Char(':') + QString::number(node.sortOrder));
    }
    QStringList links;
    for (const StoryGraphEdge &edge : edges) {
        if (edge.edgeType == containsEdgeType) links.append(edge.fromNodeId + QLatin1Char('>') + edge.toNodeId);
    }
    return parts.join(QLatin1Char('|')) + QLatin1Char('#') + links.join(QLatin1Char('|'));
}

std::optional<StoryGraphNode> _regionParentOf(const StoryGraphNode &organization, const QList<StoryGraphNode> &nodes,
                                              const QList<StoryGraphEdge> &edges) {
    for (const StoryGraphEdge &edge : edges) {
        if (edge.edgeType != containsEdgeType || edge.toNodeId != organization.id) continue;
        for (const StoryGraphNode &node : nodes) {
            if (node.id == edge.fromNodeId) return node;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace inkvale::WorldSettingsOutline
