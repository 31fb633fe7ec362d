/*
 * Seeds, edits, reorders and links the entries of a work's world graph, and mirrors faction and
 * power graphs into it as automatic entries. An entry is created as a block and a graph node
 * together; title and payload sit in both, so edits write both. The category is read from the
 * node's payload, and a faction's region is a "contains" edge pointing at it. Methods that take an
 * executor let a caller pass its open transaction, so seeding or syncing can be part of larger
 * work.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/world_entry_validation.h"
#include "features/story/domain/world_graph.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView storyWorldKind{"world"};
// Serves both as the kind of an entry's block and as the type of its node; updateWorldEntry checks
// the two separately.
constexpr QLatin1StringView storyWorldEntryType{"world_rule"};
// The edge runs from the region to the entry it holds, so a region is found by looking at edges
// into the entry.
constexpr QLatin1StringView storyWorldContains{"contains"};

QString storyWorldNoEntry() { return QStringLiteral("世界条目不存在。"); }

// Should a work have several world graphs, the order of the list decides which one counts. The
// result is a copy, and null means the work has no world graph yet.
std::optional<StoryGraph> storyWorldFirstGraph(const QList<StoryGraph> &graphs) {
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == storyWorldKind) return graph;
    }
    return std::nullopt;
}

// The region of an entry: the source of the first "contains" edge into it.
std::optional<QString> storyWorldRegionOf(const StoryGraphBundle &bundle, const QString &nodeId) {
    for (const StoryGraphEdge &edge : bundle.edges) {
        if (edge.edgeType == storyWorldContains && edge.toNodeId == nodeId) return edge.fromNodeId;
    }
    return std::nullopt;
}

// What a mirrored graph contributes to its automatic entry.
struct StoryWorldConstraintSpec {
    // Stored in the entry's payload as "constraintKind", and the only thing by which a later sync
    // finds its entry again. Changing the value would leave existing entries behind and create new
    // ones beside them.
    const char *kind;
    // This key and the next two name the payload fields for the mirrored graph's id, title and
    // node count.
    const char *idKey;
    const char *titleKey;
    const char *countKey;
    // Only nodes of this type are counted in the mirrored graph; its other nodes don't affect the
    // number shown.
    QLatin1StringView countedType;
    // Handed to worldConstraintEntryTitle along with the graph's own title. It is a view so that
    // the whole spec can be a compile-time constant.
    QStringView fallbackTitle;
    quint32 color;
    QString (*text)(const QString &title, qsizetype count);
};

QString storyWorldFactionText(const QString &title, qsizetype count) {
    return QStringLiteral("该模块同步展示势力图《") + title + QStringLiteral("》的组织格局，共 ") + QString::number(count) +
           QStringLiteral(" 个势力节点。请在势力图中维护地域、阵营与成员归属，世界观页仅承接模块联动结果。");
}

QString storyWorldPowerText(const QString &title, qsizetype count) {
    return QStringLiteral("该模块同步展示战力谱《") + title + QStringLiteral("》的阶段结构，共 ") + QString::number(count) +
           QStringLiteral(" 个战力节点。请在战力谱中维护等级、角色归属与阶段边界，世界观页仅承接模块联动结果。");
}

} // namespace

QCoro::Task<StoryGraph> StoryRepository::createWorldGraphSeed(QString workId, std::optional<QString> languageCode) {
    co_return co_await _createWorldGraphSeed(*_database, workId, languageCode);
}

QCoro::Task<StoryGraph> StoryRepository::_createWorldGraphSeed(DatabaseExecutor &executor, QString workId,
                                                               std::optional<QString> languageCode) {
    // An explicit language code wins. Otherwise the platform callback is asked, if one is set, and
    // with neither the code stays empty and the two template helpers choose from that.
    QString code;
    if (languageCode) {
        code = *languageCode;
    } else if (platformLanguageCode) {
        code = platformLanguageCode();
    }
    const bool english = worldRuleLanguageIsEnglish(code);
    const QList<WorldRuleTemplate> rules = worldRuleTemplatesForLanguage(code);
    // The body captures locals and parameters by reference. They live in this coroutine's frame,
    // which stays suspended until the transaction is done, so the body must not be kept or run
    // after that await.
    const StoryTransactionBody<StoryGraph> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraph> {
        // Called for its throw alone: the result is dropped, and nothing has been written yet when
        // the work turns out to be missing.
        co_await _workOrThrow(tx, workId);
        StoryGraphDraft draft;
        draft.workId = workId;
        draft.kind = storyWorldKind;
        if (english) {
            draft.title = QStringLiteral("World settings");
        } else {
            draft.title = QStringLiteral("世界观");
        }
        draft.payload = Json::object();
        draft.payload["schemaVersion"] = 1;
        // The number of templates used for seeding. The methods here that add entries later don't
        // write it again, so don't read it as the current number of entries.
        draft.payload["ruleCount"] = rules.size();
        const StoryGraph graph = co_await _createGraph(tx, draft);
        for (qsizetype i = 0; i < rules.size(); ++i) {
            const WorldRuleTemplate &rule = rules[i];
            Json payload = Json::object();
            payload["content"] = json::string(rule.content);
            payload["summary"] = json::string(rule.content);
            payload["category"] = "rule";
            payload["scope"] = "global";
            payload["enabled"] = true;
            payload["sourceType"] = "system";
            payload["color"] = 0xFFD4A574u;
            payload["templateId"] = json::string(rule.templateId);
            Json references = Json::array();
            for (const QString &work : rule.referenceWorks) references.push_back(json::string(work));
            payload["referenceWorks"] = references;

            // The source reference needs the new graph's id, which is why the graph is created
            // before its entries.
            const QStringList refs{QStringLiteral("graph:") + graph.id};
            const QString source = QStringLiteral("template");
            // The loop index becomes the sort order, so entries keep the order of the templates:
            // the first gets 0, the second 1. Note that the block's source type is "template"
            // while the payload's own "sourceType" says "system".
            co_await createWorldEntry(tx, workId, graph.id, rule.title, rule.content, payload, source, refs, i);
        }
        co_return graph;
    };
    co_return co_await executor.transaction(body);
}

QCoro::Task<StoryGraph> StoryRepository::_ensureAiWorldGraph(QString workId) {
    co_return co_await _ensureAiWorldGraph(*_database, workId);
}

// Returns the world graph, creating it if there is none. Lookup and seeding share one transaction,
// and an existing graph is returned as it is, even if it has no entries. Seeding from here passes
// no language, so the platform's is used.
QCoro::Task<StoryGraph> StoryRepository::_ensureAiWorldGraph(DatabaseExecutor &executor, QString workId) {
    const StoryTransactionBody<StoryGraph> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraph> {
        const QList<StoryGraph> graphs = co_await _database->storyGraphs().listByWork(tx, workId);
        if (const std::optional<StoryGraph> found = storyWorldFirstGraph(graphs)) co_return *found;
        co_return co_await _createWorldGraphSeed(tx, workId, std::nullopt);
    };
    co_return co_await executor.transaction(body);
}

// Shared by seeding, manual adding and the automatic sync. The content goes into the block's
// summary, and the payload is stored as given, so a caller that wants "content" in the payload
// must put it there. Title and content are not validated at this point. A caller that adds more
// writes, such as an edge, has to wrap them all in its own transaction.
QCoro::Task<StoryGraphNode> StoryRepository::createWorldEntry(DatabaseExecutor &executor, QString workId,
                                                               QString graphId, QString title, QString content,
                                                               Json payload, QString sourceType, QStringList sourceRefs,
                                                               qint64 sortOrder, std::optional<QString> chapterId) {
    StoryBlockDraft block;
    block.workId = workId;
    block.chapterId = chapterId;
    block.kind = storyWorldEntryType;
    block.title = title;
    block.summary = content;
    block.payload = payload;
    block.sourceType = sourceType;
    block.sourceRefs = sourceRefs;
    co_return co_await _createBlockWithNode(executor, block, graphId, sortOrder);
}

QCoro::Task<StoryGraphNode> StoryRepository::addWorldEntry(QString workId, QString graphId, QString title,
                                                           QString content, Json payload, qint64 sortOrder,
                                                           std::optional<QString> regionNodeId) {
    const QString source = QStringLiteral("manual");
    const QStringList refs{QStringLiteral("graph:") + graphId};
    // A missing region becomes an empty string, which below means that no edge is made.
    const QString regionId = TextRules::trim(regionNodeId.value_or(QString()));
    // Block, node and region link land together or not at all.
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        StoryGraphNode node =
            co_await createWorldEntry(tx, workId, graphId, title, content, payload, source, refs, sortOrder);
        // The new node's id is known only after the entry exists, so the edge comes second. The
        // comparison keeps a node from being linked to itself.
        if (!regionId.isEmpty() && regionId != node.id) {
            StoryGraphEdgeDraft edge;
            edge.graphId = graphId;
            edge.fromNodeId = regionId;
            edge.toNodeId = node.id;
            edge.edgeType = storyWorldContains;
            co_await createGraphEdge(tx, edge);
        }
        co_return node;
    };
    co_return co_await _database->transaction(body);
}

// A payload without a category is passed on as JSON null, so fromPayload also decides that case.
// The payload is decoded on each call, which matters in loops over a whole graph.
WorldEntryCategory StoryRepository::_worldCategoryOf(const StoryGraphNode &node) {
    const Json payload = StoryRepository::decodeObjectOrEmpty(node.payloadJson);
    const auto category = payload.find("category");
    return WorldEntryCategory::fromPayload(category == payload.end() ? Json(nullptr) : *category);
}

// Gives the place after the last entry of one category; gaps are not filled. Orders 0, 1 and 5
// give 6, and a category without entries gives 0. The optional tells "no entry" apart from real
// orders of zero or below: a single entry at -3 gives -2.
qint64 StoryRepository::_nextWorldSortOrder(const StoryGraphBundle &bundle, WorldEntryCategory category) {
    std::optional<qint64> largest;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType != storyWorldEntryType || _worldCategoryOf(node) != category) continue;
        if (!largest || node.sortOrder > *largest) largest = node.sortOrder;
    }
    return largest ? *largest + 1 : 0;
}

QCoro::Task<> StoryRepository::updateWorldEntry(QString nodeId, QString title, QString content, Json payload) {
    // Checked before the transaction opens, so refused text costs no database work.
    if (const auto refusal = worldEntryRefusal(title, content)) throw StoryRefusal::worldEntry(*refusal);
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(nodeId);
        const StoryGraphNode node = co_await _database->storyGraphNodes().getByKeyOrThrow(tx, key);
        // The id may belong to any kind of node, and a node can lack a block. Both are refused
        // here, before anything is written and before blockId is dereferenced.
        if (node.nodeType != storyWorldEntryType || !node.blockId) throw StoryRefusal(StoryRefusal::worldEntryNodeMissing);
        const std::optional<StoryBlock> block = co_await getBlock(tx, *node.blockId);
        if (!block || block->kind != storyWorldEntryType) throw StoryRefusal(StoryRefusal::worldEntryBlockMissing);
        // Block and node hold the same title and payload, so both are written in this transaction;
        // updating one alone would make them disagree. The content is passed separately to the
        // block only. The payload isn't filled from it, so the caller must supply a payload that
        // matches.
        co_await _updateBlockRecord(tx, block->id, payload, std::nullopt, content, title);
        co_await updateGraphNode(tx, nodeId, title, payload, std::nullopt);
    };
    co_await _database->transaction(body);
}

// Moves an entry within its group: the entries of the same category and, for factions, of the same
// region. The index counts positions in that sorted group, not in the whole graph. The group's
// existing sort orders are then dealt out again in the new sequence.
QCoro::Task<> StoryRepository::moveWorldEntryToIndex(QString nodeId, qint64 index) {
    // Read and rewritten in one transaction: a failure never leaves the group half-renumbered.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(nodeId);
        const std::optional<StoryGraphNode> node = co_await _database->storyGraphNodes().findByKey(tx, key);
        if (!node || node->nodeType != storyWorldEntryType) throw StateError(storyWorldNoEntry());
        const StoryGraphBundle bundle = co_await getGraphBundle(tx, node->graphId);
        const WorldEntryCategory category = _worldCategoryOf(*node);
        const bool byRegion = category == WorldEntryCategory::faction;
        const std::optional<QString> region = byRegion ? storyWorldRegionOf(bundle, nodeId) : std::nullopt;
        QList<StoryGraphNode> siblings;
        for (const StoryGraphNode &candidate : bundle.nodes) {
            if (candidate.nodeType != storyWorldEntryType || _worldCategoryOf(candidate) != category) continue;
            // Two missing regions compare as equal, so factions without a region form a group of
            // their own.
            if (byRegion && storyWorldRegionOf(bundle, candidate.id) != region) continue;
            siblings << candidate;
        }
        // Equal sort orders are settled by id, since std::sort promises no order for ties and the
        // positions must come out the same on each run.
        std::sort(siblings.begin(), siblings.end(), [](const StoryGraphNode &a, const StoryGraphNode &b) {
            return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.id < b.id;
        });
        // The moved entry passes the same filters as its siblings, so it is expected in the list.
        // That also keeps the list from being empty, which the upper bound of the clamp below
        // relies on.
        qsizetype from = 0;
        while (from < siblings.size() && siblings[from].id != nodeId) ++from;
        // An index out of range goes to the nearest end: with four siblings, -3 becomes 0 and 99
        // becomes 3. The explicit type is there because index and size may be different integer
        // types.
        const qsizetype target = std::clamp<qint64>(index, 0, siblings.size() - 1);
        if (from == target) co_return;
        // Collected before the move, while still ascending. If A, B and C hold 2, 5 and 9 and C
        // moves to index 0, then C gets 2, A gets 5 and B gets 9. Reusing the values leaves
        // entries outside the group untouched.
        QList<qint64> orders;
        for (const StoryGraphNode &sibling : siblings) orders << sibling.sortOrder;
        siblings.move(from, target);
        for (qsizetype i = 0; i < siblings.size(); ++i) {
            // Only a sort order is passed; title and payload are left out because a move doesn't
            // concern them.
            co_await updateGraphNode(tx, siblings[i].id, std::nullopt, std::nullopt, orders[i]);
        }
    };
    co_await _database->transaction(body);
}

QCoro::Task<> StoryRepository::setWorldFactionRegion(QString factionNodeId, QString graphId,
                                                     std::optional<QString> regionNodeId) {
    co_await _setWorldFactionRegion(*_database, factionNodeId, graphId, regionNodeId);
}

QCoro::Task<> StoryRepository::_setWorldFactionRegion(DatabaseExecutor &executor, QString factionNodeId,
                                                      QString graphId, std::optional<QString> regionNodeId) {
    // The ids come from screens and AI suggestions: both must name entries of this graph of
    // the right category, and only the faction's region edge is replaced.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue factionKey(factionNodeId);
        const std::optional<StoryGraphNode> faction = co_await _database->storyGraphNodes().findByKey(tx, factionKey);
        // Comparing the graph id matters because findByKey looks up by node id alone and would
        // also find a node of another graph.
        if (!faction || faction->graphId != graphId || faction->nodeType != storyWorldEntryType ||
            _worldCategoryOf(*faction) != WorldEntryCategory::faction) {
            throw StateError(storyWorldNoEntry());
        }
        // A missing or blank region is a valid request, meaning that the faction should belong to
        // no region.
        std::optional<QString> region;
        if (regionNodeId && !TextRules::isBlank(*regionNodeId)) region = TextRules::trim(*regionNodeId);
        if (region) {
            const SqlValue regionKey(*region);
            const std::optional<StoryGraphNode> regionNode =
                co_await _database->storyGraphNodes().findByKey(tx, regionKey);
            if (!regionNode || regionNode->graphId != graphId || regionNode->nodeType != storyWorldEntryType ||
                _worldCategoryOf(*regionNode) != WorldEntryCategory::region) {
                throw StateError(storyWorldNoEntry());
            }
        }
        // Old links go first, because storyWorldRegionOf takes the first edge it meets and a
        // leftover one could still decide the region. Both ids have been checked by now, and a
        // later failure rolls the removal back.
        co_await _deleteGraphEdgesInto(tx, graphId, factionNodeId, storyWorldContains);
        if (!region) co_return;
        StoryGraphEdgeDraft edge;
        edge.graphId = graphId;
        edge.fromNodeId = *region;
        edge.toNodeId = factionNodeId;
        edge.edgeType = storyWorldContains;
        co_await createGraphEdge(tx, edge);
    };
    co_await executor.transaction(body);
}

// The switches are kept in the world graph's own payload, not in its entries. A work without a
// world graph has the category off, and asking doesn't create the graph.
QCoro::Task<bool> StoryRepository::isWorldCategoryEnabled(QString key, QString workId) {
    const QList<StoryGraph> graphs = co_await listGraphs(workId);
    const std::optional<StoryGraph> world = storyWorldFirstGraph(graphs);
    if (!world) co_return false;
    co_return worldSpecialCategoryEnabled(StoryRepository::decodeObjectOrEmpty(world->payloadJson), key);
}

namespace {

// The values are matched to the fields by position, and the first four share a type, so swapping
// two of them still compiles but writes the wrong payload keys.
constexpr StoryWorldConstraintSpec storyWorldFactionConstraint{"faction",
                                            "factionGraphId",
                                            "factionGraphTitle",
                                            "factionCount",
                                            QLatin1StringView("faction_faction"),
                                            u"势力图",
                                            0xFF42A5F5u,
                                            storyWorldFactionText};
// Here the count is of "power_stage" nodes and is stored as "stageCount".
constexpr StoryWorldConstraintSpec storyWorldPowerConstraint{"power",
                                          "powerGraphId",
                                          "powerGraphTitle",
                                          "stageCount",
                                          QLatin1StringView("power_stage"),
                                          u"战力谱",
                                          0xFF7E57C2u,
                                          storyWorldPowerText};

} // namespace

// One automatic entry per mirrored kind, refreshed in place. The entry's title (and the title
// inside its text) is the graph's, cut to what an entry may hold, so a long or blank graph
// title never fails the caller's transaction; the payload keeps the graph's own title.
static QCoro::Task<> storyWorldSyncConstraint(StoryRepository &repository, DatabaseExecutor &executor,
                                              const StoryWorldConstraintSpec &spec, QString mirroredGraphId,
                                              QString workId) {
    // Opens no transaction itself. Its reads and writes hold together only when the caller passes
    // an executor that is already a transaction.
    AppDatabase &database = repository.database();
    const QList<StoryGraph> graphs = co_await database.storyGraphs().listByWork(executor, workId);
    const std::optional<StoryGraph> world = storyWorldFirstGraph(graphs);
    // Mirroring never creates a world graph; without one, or without the mirrored graph below, the
    // sync ends quietly with nothing written.
    if (!world) co_return;
    const QList<StoryGraphNode> worldNodes = co_await database.storyGraphNodes().listByGraph(executor, world->id);
    const SqlValue mirroredKey(mirroredGraphId);
    const std::optional<StoryGraph> mirrored = co_await database.storyGraphs().findByKey(executor, mirroredKey);
    if (!mirrored) co_return;

    // The match is by kind, not by graph id. Syncing a second graph of the same kind therefore
    // takes over the existing entry, its stored graph id included.
    std::optional<StoryGraphNode> existing;
    for (const StoryGraphNode &node : worldNodes) {
        const Json payload = StoryRepository::decodeObjectOrEmpty(node.payloadJson);
        const auto kind = payload.find("constraintKind");
        if (kind != payload.end() && *kind == spec.kind) {
            existing = node;
            break;
        }
    }
    const QList<StoryGraphNode> mirroredNodes = co_await database.storyGraphNodes().listByGraph(executor, mirroredGraphId);
    const qsizetype count = std::count_if(mirroredNodes.begin(), mirroredNodes.end(),
                                          [&](const StoryGraphNode &node) { return node.nodeType == spec.countedType; });
    const QString title = worldConstraintEntryTitle(mirrored->title, spec.fallbackTitle.toString());
    const QString text = spec.text(title, count);
    // Holds just the fields the sync owns. No category is among them, so for a new automatic entry
    // _worldCategoryOf passes null to fromPayload.
    Json written = Json::object();
    written["constraintKind"] = spec.kind;
    written[spec.idKey] = json::string(mirroredGraphId);
    written[spec.titleKey] = json::string(mirrored->title);
    written[spec.countKey] = count;
    written["content"] = json::string(text);
    written["summary"] = json::string(text);
    written["sourceType"] = "auto";
    written["color"] = spec.color;

    if (!existing) {
        const QStringList refs{QStringLiteral("graph:") + mirroredGraphId, QStringLiteral("graph:") + world->id};
        const QString source = QStringLiteral("auto");
        // The number of nodes of all types in the world graph serves as the sort order: with seven
        // nodes the new entry gets 7.
        co_await repository.createWorldEntry(executor, workId, world->id, title, text, written, source, refs,
                                              worldNodes.size());
        co_return;
    }
    // The sync's fields overwrite their old values, while other keys already in the payload, such
    // as a category, survive the refresh. No sort order is passed on, as a refresh is not a move.
    Json merged = StoryRepository::decodeObjectOrEmpty(existing->payloadJson);
    for (auto it = written.begin(); it != written.end(); ++it) merged[it.key()] = it.value();
    co_await repository.updateGraphNode(executor, existing->id, title, merged, std::nullopt);
    // A node without a block, or whose block is gone, still gets its refreshed title and payload;
    // only the block update is skipped.
    if (!existing->blockId) co_return;
    const std::optional<StoryBlock> block = co_await repository.getBlock(executor, *existing->blockId);
    if (!block) co_return;
    // The block receives the same merged payload and title as the node, so the two stay in step.
    co_await repository._updateBlockRecord(executor, block->id, merged, QStringLiteral("auto"), text, title);
}

// Runs on the caller's executor, so a change to the faction graph and its mirrored entry can be
// committed together.
QCoro::Task<> StoryRepository::_syncWorldFactionConstraint(DatabaseExecutor &executor, QString factionGraphId,
                                                           QString workId) {
    co_await storyWorldSyncConstraint(*this, executor, storyWorldFactionConstraint, factionGraphId, workId);
}

QCoro::Task<> StoryRepository::_syncWorldPowerConstraint(DatabaseExecutor &executor, QString powerGraphId,
                                                         QString workId) {
    co_await storyWorldSyncConstraint(*this, executor, storyWorldPowerConstraint, powerGraphId, workId);
}

} // namespace inkvale
