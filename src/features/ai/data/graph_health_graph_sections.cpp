/*
 * Judges the relationship graph and the world graph, the latter from three angles: rules,
 * progression stages, and regions with factions. The builders share one shape: walk the nodes,
 * count conditions, turn non-zero counts into findings and pass them to buildSection. The three
 * world builders start from worldEntries, which merges payloads and drops nodes it cannot decode.
 * Only buildWorldSection collects those dropped nodes; the other two report just the failures of
 * keys they read themselves.
 */
#include "features/ai/data/graph_health_sections.h"

#include "features/story/domain/world_graph.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace inkvale::graph_health {

namespace {

bool healthCoreTier(StoryCharacterRoleTier tier) {
    return tier == StoryCharacterRoleTier::lead || tier == StoryCharacterRoleTier::secondaryLead;
}

// The block's summary trimmed; empty for a node without a block among the graph's.
QString healthBlockSummary(const StoryGraphNode &node, const GraphInput &graph) {
    if (!node.blockId) return {};
    const auto block = graph.blocksById.constFind(*node.blockId);
    return block == graph.blocksById.constEnd() ? QString() : TextRules::trim(block->summary);
}

// A world entry with what the sections read of it; the category comes from the node's own
// payload.
struct WorldEntry {
    StoryGraphNode node;
    Json payload;
    WorldEntryCategory category;
};

// Every "world_rule" node of the graph that can be read, and the others in `unreadable`.
QList<WorldEntry> worldEntries(const GraphInput &world, UnreadableNodes *unreadable) {
    QList<WorldEntry> entries;
    // A missing graph gives an empty list, so the progression and faction builders need no check
    // of their own for it.
    if (!world.bundle) return entries;
    for (const StoryGraphNode &node : world.bundle->nodes) {
        if (node.nodeType != QLatin1String("world_rule")) continue;
        try {
            // The node's payload is decoded apart from the merged one, since after merging a
            // category stored on the block could not be told from the node's own.
            const Json own = decodePayload(node.payloadJson);
            const auto category = own.find("category");
            // Merging throws when the block's payload is damaged, so such a node is dropped even
            // if its own payload is fine. A missing category is passed on as a null value.
            WorldEntry entry{node, resolveNodePayload(node, world),
                             WorldEntryCategory::fromPayload(category == own.end() ? Json() : *category)};
            entries << std::move(entry);
        } catch (const UnreadableData &) {
            // With a null collector the node is skipped silently. That way a damaged node is not
            // charged 26 points again in the progression and faction sections.
            if (unreadable) unreadable->add(node);
        }
    }
    return entries;
}

} // namespace

GraphHealthSectionReport buildBondSection(const GraphInput &bond, const QList<StoryCharacterProfile> &profiles) {
    const QString section = QStringLiteral("bond");
    if (!bond.bundle) {
        QList<GraphHealthFinding> findings{
            finding(GraphHealthSeverity::info, QStringLiteral("NoBondGraph"))};
        // Having no relationship graph is a mild matter: 80 - 3 gives 77.
        return buildSection(80, std::move(findings), QStringLiteral("NoBondGraph"), {}, section);
    }
    qint64 anchors = 0;
    QStringList columnIds;
    QSet<QString> characters;
    QHash<QString, qint64> eventsPerColumn;
    qint64 events = 0;
    qint64 unanchored = 0;
    qint64 stale = 0;
    qint64 thin = 0;
    UnreadableNodes unreadable;
    for (const StoryGraphNode &node : bond.bundle->nodes) {
        if (node.nodeType == QLatin1String("bond_protagonist")) {
            // Counted by type without decoding, so a damaged payload cannot make the anchor
            // disappear.
            ++anchors;
            continue;
        }
        const bool column = node.nodeType == QLatin1String("bond_character");
        if (!column && node.nodeType != QLatin1String("bond_event")) continue;
        try {
            const Json payload = resolveNodePayload(node, bond);
            if (column) {
                // Read before the column is recorded: if this throws, the column is left out of
                // the counts and goes to the unreadable nodes.
                const QString characterId = payloadText(payload, "characterBlockId");
                columnIds << node.id;
                // A column that names no character still counts as a column, but it cannot satisfy
                // the core character check below.
                if (!characterId.isEmpty()) characters.insert(characterId);
                continue;
            }
            // The reads for an event come before any counter changes. If one of them throws, the
            // event is left out whole instead of being half counted.
            const QString columnId = payloadText(payload, "characterGraphNodeId");
            const bool isUnanchored = payloadText(payload, "rhythmNodeId").isEmpty();
            const bool isStale = payloadText(payload, "rhythmPointStatus") == QLatin1String("invalid");
            // Either text is enough: an event with a blank description is not thin when its block
            // has a summary.
            const bool isThin = payloadText(payload, "description").isEmpty() && healthBlockSummary(node, bond).isEmpty();
            ++events;
            // An event without a column still counts as an event; it just fills no column.
            if (!columnId.isEmpty()) ++eventsPerColumn[columnId];
            if (isUnanchored) ++unanchored;
            if (isStale) ++stale;
            if (isThin) ++thin;
        } catch (const UnreadableData &) {
            unreadable.add(node);
        }
    }
    const qint64 columns = columnIds.size();
    qint64 emptyColumns = 0;
    // Done after the node loop because an event may come before its column in the node list. An
    // event that could not be read fills no column here.
    for (const QString &id : columnIds) {
        if (!eventsPerColumn.contains(id)) ++emptyColumns;
    }
    qint64 missingCore = 0;
    for (const StoryCharacterProfile &profile : profiles) {
        // Matches leads and secondary leads by character block id, the same id the columns carry
        // in their payload.
        if (healthCoreTier(profile.roleTier) && !characters.contains(profile.characterBlockId)) ++missingCore;
    }

    QList<GraphHealthFinding> findings;
    // Exactly one anchor is expected, so none and several are the same finding, told apart by the
    // number.
    if (anchors != 1) {
        findings << finding(GraphHealthSeverity::critical, QStringLiteral("BondAnchorInvalid"),
                            {{QStringLiteral("anchors"), healthValue(anchors)}});
    }
    if (columns == 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("NoBondColumns"));
    }
    if (emptyColumns > 0) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("EmptyBondColumns"),
                            {{QStringLiteral("emptyColumns"), healthValue(emptyColumns)}});
    }
    if (unanchored > 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("EventsUnanchored"),
                            {{QStringLiteral("unanchored"), healthValue(unanchored)}});
    }
    if (stale > 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("EventsStaleAnchors"),
                            {{QStringLiteral("stale"), healthValue(stale)}});
    }
    if (thin > 0) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("EventsThin"),
                            {{QStringLiteral("thin"), healthValue(thin)}});
    }
    // Without columns each core character would be missing, which the finding on absent columns
    // already says, so this one waits until a column exists.
    if (columns > 0 && missingCore > 0) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("CoreCharactersMissing"),
                            {{QStringLiteral("missingCore"), healthValue(missingCore)}});
    }
    unreadable.report(findings);
    return buildSection(100, std::move(findings),
                        QStringLiteral("Bond"),
                        {{QStringLiteral("anchors"), healthValue(anchors)},
                         {QStringLiteral("columns"), healthValue(columns)},
                         {QStringLiteral("events"), healthValue(events)}},
                        section);
}

GraphHealthSectionReport buildWorldSection(const GraphInput &world) {
    const QString section = QStringLiteral("world");
    if (!world.bundle) {
        QList<GraphHealthFinding> findings{
            finding(GraphHealthSeverity::info, QStringLiteral("NoWorldGraph"))};
        // A missing world graph costs little: 82 - 3 gives 79.
        return buildSection(82, std::move(findings), QStringLiteral("NoWorldGraph"), {}, section);
    }
    UnreadableNodes unreadable;
    qint64 formal = 0;
    qint64 synced = 0;
    qint64 incomplete = 0;
    qint64 authored = 0;
    // The list is built in full before the first pass of the loop. Nodes that fail there are added
    // first, so the label shown in the finding comes from them even if an earlier node fails
    // inside the loop. Categories are not looked at, so regions, factions and growth stages count
    // here too.
    for (const WorldEntry &entry : worldEntries(world, &unreadable)) {
        try {
            // An entry with a constraint kind is counted as synced and nothing more: it is not
            // checked for completeness and does not add to the formal rules.
            if (!payloadText(entry.payload, "constraintKind").isEmpty()) {
                ++synced;
                continue;
            }
            // Stricter than the thin test for events: a formal rule needs both content and a block
            // summary, and lacking one makes it incomplete.
            const bool isIncomplete =
                payloadText(entry.payload, "content").isEmpty() || healthBlockSummary(entry.node, world).isEmpty();
            QString sourceType;
            const auto stored = entry.payload.find("sourceType");
            // A non-null payload value wins over the block's own field, even when it is blank. The
            // block is consulted when the key is missing or null.
            if (stored != entry.payload.end() && !stored->is_null()) {
                sourceType = payloadText(entry.payload, "sourceType");
            } else if (entry.node.blockId && world.blocksById.contains(*entry.node.blockId)) {
                sourceType = TextRules::trim(world.blocksById.value(*entry.node.blockId).sourceType);
            }
            // The counters move after the last read that can throw, so a rule that fails is in
            // none of them.
            ++formal;
            if (isIncomplete) ++incomplete;
            if (sourceType == QLatin1String("user") || sourceType == QLatin1String("ai")) ++authored;
        } catch (const UnreadableData &) {
            unreadable.add(entry.node);
        }
    }

    QList<GraphHealthFinding> findings;
    if (formal == 0) {
        findings << finding(GraphHealthSeverity::critical, QStringLiteral("NoWorldRules"));
    } else if (formal < 3) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("FewWorldRules"),
                            {{QStringLiteral("formal"), healthValue(formal)}});
    }
    if (incomplete > 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("IncompleteWorldRules"),
                            {{QStringLiteral("incomplete"), healthValue(incomplete)}});
    }
    // The comparison is strict, so three formal and three synced rules raise nothing. With no
    // formal rule the critical finding stands alone.
    if (formal > 0 && formal < synced) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("SyncedRulesDominate"));
    }
    if (formal > 0 && authored == 0) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("FewAuthorRules"));
    }
    unreadable.report(findings);
    return buildSection(100, std::move(findings),
                        QStringLiteral("World"),
                        {{QStringLiteral("formal"), healthValue(formal)}, {QStringLiteral("synced"), healthValue(synced)}},
                        section);
}

GraphHealthSectionReport buildPowerSection(const GraphInput &world) {
    const QString section = QStringLiteral("power");
    QList<WorldEntry> stages;
    for (const WorldEntry &entry : worldEntries(world, nullptr)) {
        if (entry.category == WorldEntryCategory::growth) stages << entry;
    }
    // The checks below compare neighbours, so the stages must be in sort order first. Stages with
    // an equal order keep their place from the graph.
    std::stable_sort(stages.begin(), stages.end(),
                     [](const WorldEntry &a, const WorldEntry &b) { return a.node.sortOrder < b.node.sortOrder; });
    UnreadableNodes unreadable;
    // Starts below zero, so a first stage with a value of 0 or more is neither a duplicate nor a
    // decrease.
    qint64 previous = -1;
    qint64 duplicates = 0;
    qint64 decreases = 0;
    qint64 duplicateNames = 0;
    qint64 count = 0;
    QSet<QString> names;
    for (const WorldEntry &stage : stages) {
        std::optional<qint64> value;
        try {
            value = payloadNumber(stage.payload, "powerValue");
        } catch (const UnreadableData &) {
            unreadable.add(stage.node);
            continue;
        }
        // Unreadable stages have left the loop by now, so this can be smaller than the number of
        // stages.
        ++count;
        // A stage without a value leaves previous as it was, so its neighbours are compared across
        // it: 10, none, 5 is one decrease.
        if (value) {
            if (*value == previous) ++duplicates;
            if (*value < previous) ++decreases;
            // Follows the latest value, not the highest. In 10, 20, 20, 15, 30 there is one
            // duplicate and one decrease; 30 is then compared with 15. A value that returns later,
            // as in 10, 20, 10, is a decrease and not a duplicate.
            previous = *value;
        }
        const QString name = TextRules::trim(stage.node.label);
        if (!name.isEmpty()) {
            // Counts the repeats beyond the first, so three stages of one name give 2. Names are
            // compared trimmed and with case.
            if (names.contains(name)) ++duplicateNames;
            names.insert(name);
        }
    }
    QList<GraphHealthFinding> findings;
    // Tests the stages found, not those read. If stages exist but none could be read, the section
    // goes on to report too few stages and the unreadable ones. A missing world graph ends here as
    // well, with 85 - 3 = 82.
    if (stages.isEmpty()) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("NoProgression"));
        return buildSection(85, std::move(findings), QStringLiteral("NoStages"), {}, section);
    }
    if (count < 4) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("FewStages"),
                            {{QStringLiteral("count"), healthValue(count)}});
    }
    if (decreases > 0) {
        findings << finding(GraphHealthSeverity::critical, QStringLiteral("PowerOutOfOrder"),
                            {{QStringLiteral("decreases"), healthValue(decreases)}});
    }
    if (duplicates > 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("DuplicatePowerValues"),
                            {{QStringLiteral("duplicates"), healthValue(duplicates)}});
    }
    if (duplicateNames > 0) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("DuplicateStageNames"),
                            {{QStringLiteral("duplicateNames"), healthValue(duplicateNames)}});
    }
    unreadable.report(findings);
    return buildSection(100, std::move(findings), QStringLiteral("Power"),
                        {{QStringLiteral("count"), healthValue(count)}}, section);
}

GraphHealthSectionReport buildFactionSection(const GraphInput &world) {
    const QString section = QStringLiteral("faction");
    QList<WorldEntry> regions;
    QList<WorldEntry> factions;
    for (const WorldEntry &entry : worldEntries(world, nullptr)) {
        if (entry.category == WorldEntryCategory::region) regions << entry;
        if (entry.category == WorldEntryCategory::faction) factions << entry;
    }
    // Besides giving the section its mild result of 82, this return guards the bundle access
    // below: an entry in either list can only come from a graph that exists.
    if (regions.isEmpty() && factions.isEmpty()) {
        QList<GraphHealthFinding> findings{
            finding(GraphHealthSeverity::info, QStringLiteral("NoFactionLayout"))};
        return buildSection(85, std::move(findings), QStringLiteral("NoFactionLayout"), {}, section);
    }
    QSet<QString> parents;
    QSet<QString> children;
    qint64 edges = 0;
    for (const StoryGraphEdge &edge : world.bundle->edges) {
        // The types of the nodes at the two ends are not checked. A region is filled by any
        // outgoing edge of this type, and a faction is placed by any incoming one.
        if (edge.edgeType != QLatin1String("contains")) continue;
        // Counts edges, while the two sets hold distinct node ids, so a repeated edge raises the
        // number in the summary but changes no check.
        ++edges;
        parents.insert(edge.fromNodeId);
        children.insert(edge.toNodeId);
    }
    UnreadableNodes unreadable;
    qint64 factionCount = 0;
    qint64 unassigned = 0;
    qint64 thin = 0;
    for (const WorldEntry &faction : factions) {
        bool isThin = false;
        try {
            // Content is the one key read here, and it is read before the counters so that a
            // faction that fails is not also called unassigned or thin.
            isThin = payloadText(faction.payload, "content").isEmpty();
        } catch (const UnreadableData &) {
            unreadable.add(faction.node);
            continue;
        }
        ++factionCount;
        if (!children.contains(faction.node.id)) ++unassigned;
        if (isThin) ++thin;
    }
    qint64 emptyRegions = 0;
    // Regions are judged by their edges alone, so no payload key is read and nothing here can
    // throw.
    for (const WorldEntry &region : regions) {
        if (!parents.contains(region.node.id)) ++emptyRegions;
    }

    QList<GraphHealthFinding> findings;
    // Reached only when there are factions, because the case with neither has returned above.
    if (regions.isEmpty()) {
        findings << finding(GraphHealthSeverity::critical, QStringLiteral("NoRegions"));
    }
    // When factions were found but could not be read, the unreadable finding speaks for them;
    // calling them absent would be untrue.
    if (factionCount == 0 && unreadable.isEmpty()) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("NoFactions"));
    }
    if (unassigned > 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("FactionsWithoutRegion"),
                            {{QStringLiteral("unassigned"), healthValue(unassigned)}});
    }
    if (emptyRegions > 0) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("EmptyRegions"),
                            {{QStringLiteral("emptyRegions"), healthValue(emptyRegions)}});
    }
    if (thin > 0) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("ThinFactions"),
                            {{QStringLiteral("thin"), healthValue(thin)}});
    }
    unreadable.report(findings);
    return buildSection(100, std::move(findings),
                        QStringLiteral("Faction"),
                        {{QStringLiteral("regions"), healthValue(qint64(regions.size()))},
                         {QStringLiteral("factions"), healthValue(factionCount)},
                         {QStringLiteral("edges"), healthValue(edges)}},
                        section);
}

} // namespace inkvale::graph_health
