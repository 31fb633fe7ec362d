#include "features/model_essay/data/model_essay_design_graphs.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_character_profile.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHash>

namespace inkvale {

namespace {

constexpr QLatin1StringView modelEssaySource{"model_essay"};
constexpr quint32 protagonistColor = 0xFF5B8DEFu;

Json stringArray(const QStringList &values) {
    Json out = Json::array();
    for (const QString &value : values) out.push_back(json::string(value));
    return out;
}

QString categoryOf(const Json &payload) {
    const auto found = payload.find("category");
    if (found != payload.end() && found->is_string()) return json::toQString(found->get<std::string>());
    return QStringLiteral("rule");
}

// The world entries of one category in a bundle, with their decoded payloads.
struct WorldEntries {
    QList<std::pair<StoryGraphNode, Json>> nodes;

    QList<const StoryGraphNode *> ofCategory(const QString &category) const {
        QList<const StoryGraphNode *> out;
        for (const auto &[node, payload] : nodes) {
            if (node.nodeType == QLatin1String("world_rule") && categoryOf(payload) == category) out.append(&node);
        }
        return out;
    }
    qint64 nextOrder(const QString &category) const {
        std::optional<qint64> largest;
        for (const StoryGraphNode *node : ofCategory(category)) {
            if (!largest || node->sortOrder > *largest) largest = node->sortOrder;
        }
        return largest ? *largest + 1 : 0;
    }
};

WorldEntries readEntries(const StoryGraphBundle &bundle) {
    WorldEntries entries;
    for (const StoryGraphNode &node : bundle.nodes) {
        entries.nodes.append({node, ModelEssayDesignGraphs::readPayload(node.payloadJson)});
    }
    return entries;
}

QString errorCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &exception) {
        return exception.code();
    } catch (const std::exception &) {
        return QStringLiteral("unknown");
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

QStringList refs(const QString &first, const QString &second = {}) {
    QStringList out{first};
    if (!second.isEmpty()) out.append(second);
    return out;
}

Json sourcePayload(const char *level) { return Json{{"source", "block"}, {"level", level}}; }

Json rangePayload(const char *level, qint64 start, qint64 end, qint64 order) {
    return Json{{"level", level}, {"startChapter", start}, {"endChapter", end}, {"chapterCount", end - start + 1}, {"order", order}};
}

StoryGraphEdgeDraft edgeDraft(const QString &graphId, const QString &from, const QString &to, const QString &type,
                              const QString &label) {
    StoryGraphEdgeDraft draft;
    draft.graphId = graphId;
    draft.fromNodeId = from;
    draft.toNodeId = to;
    draft.edgeType = type;
    draft.label = label;
    return draft;
}

StoryGraphNodeDraft nodeDraft(const QString &graphId, const QString &blockId, const QString &type, const QString &label,
                              const Json &payload, qint64 sortOrder) {
    StoryGraphNodeDraft draft;
    draft.graphId = graphId;
    draft.blockId = blockId;
    draft.nodeType = type;
    draft.label = label;
    draft.payload = payload;
    draft.sortOrder = sortOrder;
    return draft;
}

} // namespace

ModelEssayDesignGraphs::ModelEssayDesignGraphs(std::shared_ptr<StoryRepository> storyRepository)
    : _storyRepository(std::move(storyRepository)) {}

Json ModelEssayDesignGraphs::readPayload(const QString &text) {
    if (TextRules::isBlank(text)) return Json::object();
    const Json value = json::parse(text);
    return value.is_object() ? value : Json::object();
}

QCoro::Task<> ModelEssayDesignGraphs::repair(const ModelEssayAnalysisSeed *seed, std::optional<ModelEssayGraphs> graphs,
                                             QString workId) {
    if (!seed && !graphs) co_return;
    std::exception_ptr failure;
    try {
        co_await _repair(seed, std::move(graphs), workId);
    } catch (...) {
        failure = std::current_exception();
    }
    // What was made before the stop stays; the next run adds what is still missing.
    if (failure) AppDiagnostics::log(QStringLiteral("[model_essay] design graphs stopped: %1").arg(errorCode(failure)));
}

QCoro::Task<> ModelEssayDesignGraphs::_repair(const ModelEssayAnalysisSeed *seed, std::optional<ModelEssayGraphs> graphs,
                                              QString workId) {
    QSet<QString> kinds;
    const QList<StoryGraph> present = co_await _storyRepository->listGraphs(workId);
    for (const StoryGraph &graph : present) kinds.insert(graph.kind);
    if (seed) {
        co_await _seedPath(*seed, kinds, workId);
        co_return;
    }
    co_await _templatePath(*graphs, kinds, workId);
}

QCoro::Task<> ModelEssayDesignGraphs::_templatePath(ModelEssayGraphs graphs, QSet<QString> kinds, QString workId) {
    StoryRepository &repository = *_storyRepository;
    if (!kinds.contains(QStringLiteral("rhythm_tree")) && graphs.rhythmTree && graphs.rhythmTree->templateId) {
        co_await repository.createRhythmGraphSeed(*graphs.rhythmTree->templateId, workId);
        kinds.insert(QStringLiteral("rhythm_tree"));
    }
    if (!kinds.contains(QStringLiteral("power")) && graphs.power && graphs.power->templateId) {
        co_await repository.createPowerGraphSeed(graphs.power->templateId, workId);
        kinds.insert(QStringLiteral("power"));
    }
    if (!kinds.contains(QStringLiteral("faction")) && graphs.faction && graphs.faction->templateId) {
        co_await repository.createFactionGraphSeed(graphs.faction->templateId, workId);
        kinds.insert(QStringLiteral("faction"));
    }
    if (!kinds.contains(QStringLiteral("world")) && graphs.world) {
        co_await repository.createWorldGraphSeed(workId);
        kinds.insert(QStringLiteral("world"));
    }
    if (!kinds.contains(QStringLiteral("bond")) && graphs.bond && graphs.bond->templateId &&
        kinds.contains(QStringLiteral("rhythm_tree"))) {
        co_await repository.createBondGraphSeed(workId, graphs.bond->templateId);
    }
}

QCoro::Task<> ModelEssayDesignGraphs::_seedPath(const ModelEssayAnalysisSeed &seed, QSet<QString> kinds, QString workId) {
    if (!kinds.contains(QStringLiteral("rhythm_tree"))) {
        co_await _createRhythmTree(seed, workId);
        kinds.insert(QStringLiteral("rhythm_tree"));
    }
    std::optional<QString> worldGraphId;
    if (kinds.contains(QStringLiteral("world"))) {
        const QList<StoryGraph> present = co_await _storyRepository->listGraphs(workId);
        for (const StoryGraph &graph : present) {
            if (graph.kind == QLatin1String("world")) {
                worldGraphId = graph.id;
                break;
            }
        }
    } else {
        worldGraphId = co_await _createWorldGraph(seed, workId);
    }
    kinds.insert(QStringLiteral("world"));
    if (worldGraphId) {
        co_await _addGrowthStages(seed, *worldGraphId, workId);
        co_await _addRegionsAndFactions(seed, *worldGraphId, workId);
    }
    if (!kinds.contains(QStringLiteral("bond")) && kinds.contains(QStringLiteral("rhythm_tree"))) {
        co_await _createGrowthGraph(seed, workId);
    }
}

QCoro::Task<StoryGraphNode> ModelEssayDesignGraphs::_createBlockAndNode(QString workId, QString graphId, QString kind,
                                                                 QString title, QString summary, Json blockPayload,
                                                                 QStringList sourceRefs, Json nodePayload,
                                                                 qint64 sortOrder) {
    StoryBlockDraft block;
    block.workId = workId;
    block.kind = kind;
    block.title = title;
    block.summary = summary;
    block.payload = std::move(blockPayload);
    block.sourceType = modelEssaySource;
    block.sourceRefs = std::move(sourceRefs);
    const StoryBlock created = co_await _storyRepository->createBlock(block);
    co_return co_await _storyRepository->createGraphNode(nodeDraft(graphId, created.id, kind, title, std::move(nodePayload), sortOrder));
}

QCoro::Task<> ModelEssayDesignGraphs::_createRhythmTree(const ModelEssayAnalysisSeed &seed, QString workId) {
    StoryRepository &repository = *_storyRepository;
    const ModelEssayAnalysisLabels &labels = ModelEssayAnalysisLabels::forWorkId(workId);
    const qint64 chapterCount = seed.chapterOutlines.size();
    const StoryWork work = co_await repository.getWorkOrThrow(workId);

    StoryGraphDraft graphDraft;
    graphDraft.workId = workId;
    graphDraft.kind = QStringLiteral("rhythm_tree");
    graphDraft.title = labels.rhythmTitle;
    graphDraft.payload["schemaVersion"] = 1;
    graphDraft.payload["sourceType"] = "model_essay";
    graphDraft.payload["plannedChapterCount"] = chapterCount;
    const StoryGraph graph = co_await repository.createGraph(graphDraft);

    const Json bookPayload = rangePayload("book", 1, chapterCount, 0);
    const StoryGraphNode bookNodeRow = co_await _createBlockAndNode(workId, graph.id, QStringLiteral("rhythm_book"), work.title,
                                                          labels.rhythmSummary, bookPayload, QStringList(),
                                                          sourcePayload("book"), 0);
    const QString bookNode = bookNodeRow.id;
    for (qsizetype i = 0; i < seed.rhythmMajors.size(); ++i) {
        const ModelEssayRhythmMajorSeed &major = seed.rhythmMajors[i];
        StoryBlockDraft majorBlock;
        majorBlock.workId = workId;
        majorBlock.kind = QStringLiteral("rhythm_major");
        majorBlock.title = major.title;
        majorBlock.summary = major.summary;
        majorBlock.payload = rangePayload("major", major.startChapter, major.endChapter, i);
        majorBlock.sourceType = modelEssaySource;
        const StoryBlock majorCreated = co_await repository.createBlock(majorBlock);
        const StoryGraphNode majorNode = co_await repository.createGraphNode(nodeDraft(graph.id, majorCreated.id, QStringLiteral("rhythm_major"), major.title,
             sourcePayload("major"), qint64(i + 1)));
        co_await repository.createGraphEdge(edgeDraft(graph.id, bookNode, majorNode.id, QStringLiteral("book_to_major"), QString()));
        for (qsizetype j = 0; j < major.minors.size(); ++j) {
            const ModelEssayRhythmMinorSeed &minor = major.minors[j];
            Json minorPayload = rangePayload("minor", minor.startChapter, minor.endChapter, j);
            minorPayload["parentBlockId"] = json::toStd(majorCreated.id);
            const StoryGraphNode minorNodeRow = co_await _createBlockAndNode(
                workId, graph.id, QStringLiteral("rhythm_minor"), minor.title, minor.summary, minorPayload, QStringList(),
                sourcePayload("minor"), qint64((i + 1) * 100 + j));
            const QString minorNode = minorNodeRow.id;
            co_await repository.createGraphEdge(edgeDraft(graph.id, majorNode.id, minorNode, QStringLiteral("major_to_minor"), QString()));
        }
    }
}

QCoro::Task<QString> ModelEssayDesignGraphs::_createWorldGraph(const ModelEssayAnalysisSeed &seed, QString workId) {
    const ModelEssayAnalysisLabels &labels = ModelEssayAnalysisLabels::forWorkId(workId);
    StoryGraphDraft graphDraft;
    graphDraft.workId = workId;
    graphDraft.kind = QStringLiteral("world");
    graphDraft.title = labels.worldTitle;
    graphDraft.payload = [&] { return Json{{"schemaVersion", 1},
                              {"ruleCount", seed.worldRules.size()},
                              {"growthEnabled", true},
                              {"factionEnabled", true},
                              {"sourceType", "model_essay"}}; }();
    const StoryGraph graph = co_await _storyRepository->createGraph(graphDraft);
    for (qsizetype i = 0; i < seed.worldRules.size(); ++i) {
        const ModelEssayWorldRuleSeed &rule = seed.worldRules[i];
        const Json payload = [&] { return Json{{"content", json::toStd(rule.content)}, {"summary", json::toStd(rule.content)},
                           {"category", "rule"},  {"scope", "global"},
                           {"enabled", true},     {"sourceType", "ai"},
                           {"tags", Json::array()}}; }();
        co_await _createBlockAndNode(workId, graph.id, QStringLiteral("world_rule"), rule.title, rule.content, payload,
                                     refs(QStringLiteral("graph:") + graph.id), payload, i);
    }
    co_return graph.id;
}

QCoro::Task<> ModelEssayDesignGraphs::_markNodeSource(QString nodeId, std::optional<QString> blockId, Json nodePayload) {
    if (!blockId) co_return;
    const std::optional<StoryBlock> block = co_await _storyRepository->getBlock(*blockId);
    if (!block) co_return;
    Json merged = readPayload(block->payloadJson);
    for (auto it = nodePayload.begin(); it != nodePayload.end(); ++it) merged[it.key()] = it.value();
    merged["sourceType"] = "model_essay";
    co_await _storyRepository->updateBlock(*blockId, merged, modelEssaySource);
    co_await _storyRepository->updateGraphNode(nodeId, std::nullopt, merged);
}

QCoro::Task<> ModelEssayDesignGraphs::_addGrowthStages(const ModelEssayAnalysisSeed &seed, QString worldGraphId,
                                                       QString workId) {
    if (seed.powerStages.isEmpty()) co_return;
    const StoryGraphBundle bundle = co_await _storyRepository->getGraphBundle(worldGraphId);
    const WorldEntries entries = readEntries(bundle);
    QSet<QString> existing;
    for (const StoryGraphNode *node : entries.ofCategory(QStringLiteral("growth"))) existing.insert(TextRules::trim(node->label));
    qint64 order = entries.nextOrder(QStringLiteral("growth"));
    for (const ModelEssayPowerStageSeed &stage : seed.powerStages) {
        const QString title = TextRules::trim(stage.title);
        if (existing.contains(title)) continue;
        existing.insert(title);
        const Json payload = [&] { return Json{{"category", "growth"},
                           {"enabled", true},
                           {"content", json::toStd(stage.summary)},
                           {"summary", json::toStd(stage.summary)},
                           {"powerValue", stage.powerValue},
                           {"characterCount", stage.characterNames.size()},
                           {"characterNames", stringArray(stage.characterNames)},
                           {"sourceType", "model_essay"}}; }();
        const QStringList sourceRefs = refs(QStringLiteral("graph:") + worldGraphId);
        const StoryGraphNode node = co_await _createBlockAndNode(workId, worldGraphId, QStringLiteral("world_rule"), stage.title,
                                                               stage.summary, payload, sourceRefs, payload, order++);
        co_await _markNodeSource(node.id, node.blockId, payload);
    }
}

QCoro::Task<> ModelEssayDesignGraphs::_addRegionsAndFactions(const ModelEssayAnalysisSeed &seed, QString worldGraphId,
                                                             QString workId) {
    if (seed.factionRegions.isEmpty()) co_return;
    const StoryGraphBundle bundle = co_await _storyRepository->getGraphBundle(worldGraphId);
    const WorldEntries entries = readEntries(bundle);
    QHash<QString, QString> regions;
    for (const StoryGraphNode *node : entries.ofCategory(QStringLiteral("region"))) {
        regions.insert(TextRules::trim(node->label), node->id);
    }
    QSet<QString> factionTitles;
    for (const StoryGraphNode *node : entries.ofCategory(QStringLiteral("faction"))) {
        factionTitles.insert(TextRules::trim(node->label));
    }
    qint64 regionOrder = entries.nextOrder(QStringLiteral("region"));
    qint64 factionOrder = entries.nextOrder(QStringLiteral("faction"));
    const QString graphRef = QStringLiteral("graph:") + worldGraphId;
    for (const ModelEssayFactionRegionSeed &region : seed.factionRegions) {
        const QString regionName = TextRules::trim(region.name);
        QString regionNodeId = regions.value(regionName);
        if (regionNodeId.isEmpty()) {
            const Json payload = [&] { return Json{{"category", "region"},
                               {"enabled", true},
                               {"content", json::toStd(region.summary)},
                               {"summary", json::toStd(region.summary)},
                               {"sourceType", "model_essay"}}; }();
            const QStringList sourceRefs = QStringList{graphRef};
            const StoryGraphNode node = co_await _createBlockAndNode(workId, worldGraphId, QStringLiteral("world_rule"), region.name,
                                                                   region.summary, payload, sourceRefs, payload, regionOrder++);
            regionNodeId = node.id;
            regions.insert(regionName, regionNodeId);
            co_await _markNodeSource(node.id, node.blockId, payload);
        }
        for (const ModelEssayFactionSeed &faction : region.factions) {
            const QString factionName = TextRules::trim(faction.name);
            if (factionTitles.contains(factionName)) continue;
            factionTitles.insert(factionName);
            const Json payload = [&] { return Json{{"category", "faction"},
                               {"enabled", true},
                               {"content", json::toStd(faction.summary)},
                               {"summary", json::toStd(faction.summary)},
                               {"alignment", json::toStd(factionAlignmentStoredText(faction.alignment))},
                               {"influence", faction.influence},
                               {"characterIds", Json::array()},
                               {"characterNames", Json::array()},
                               {"characterCount", 0},
                               {"sourceType", "model_essay"}}; }();
            const QStringList sourceRefs = QStringList{graphRef, QStringLiteral("graph_node:") + regionNodeId};
            const StoryGraphNode node = co_await _createBlockAndNode(workId, worldGraphId, QStringLiteral("world_rule"), faction.name,
                                                                   faction.summary, payload, sourceRefs, payload, factionOrder++);
            co_await _storyRepository->setWorldFactionRegion(node.id, worldGraphId, regionNodeId);
            co_await _markNodeSource(node.id, node.blockId, payload);
        }
    }
}

QCoro::Task<> ModelEssayDesignGraphs::_createGrowthGraph(const ModelEssayAnalysisSeed &seed, QString workId) {
    StoryRepository &repository = *_storyRepository;
    const ModelEssayAnalysisLabels &labels = ModelEssayAnalysisLabels::forWorkId(workId);
    std::optional<StoryGraph> rhythm;
    const QList<StoryGraph> present = co_await repository.listGraphs(workId);
    for (const StoryGraph &graph : present) {
        if (graph.kind == QLatin1String("rhythm_tree")) {
            rhythm = graph;
            break;
        }
    }
    if (!rhythm) co_return;
    const QList<StoryCharacterProfile> profiles = co_await repository.listCharacterProfiles(workId);
    if (profiles.isEmpty()) co_return;
    StoryCharacterProfile protagonist = profiles.first();
    for (const StoryCharacterProfile &profile : profiles) {
        if (profile.roleTier == StoryCharacterRoleTier::lead) {
            protagonist = profile;
            break;
        }
    }
    QHash<QString, QString> minorNodes;
    const StoryGraphBundle rhythmBundle = co_await repository.getGraphBundle(rhythm->id);
    for (const StoryGraphNode &node : rhythmBundle.nodes) {
        if (node.nodeType == QLatin1String("rhythm_minor")) minorNodes.insert(node.label, node.id);
    }

    StoryGraphDraft graphDraft;
    graphDraft.workId = workId;
    graphDraft.kind = QStringLiteral("bond");
    graphDraft.title = labels.growthTitle;
    graphDraft.payload = [&] { return Json{{"schemaVersion", 1},
                              {"axis", "growth"},
                              {"protagonistName", json::toStd(protagonist.characterName)},
                              {"rhythmGraphId", json::toStd(rhythm->id)}}; }();
    const StoryGraph graph = co_await repository.createGraph(graphDraft);
    const QString graphRef = QStringLiteral("graph:") + graph.id;

    const Json protagonistPayload = [&] { return Json{{"characterName", json::toStd(protagonist.characterName)},
                                  {"color", protagonistColor},
                                  {"role", "protagonist"},
                                  {"roleTier", json::toStd(storageValue(protagonist.roleTier))},
                                  {"characterBlockId", json::toStd(protagonist.characterBlockId)},
                                  {"summary", json::toStd(protagonist.summary)},
                                  {"mentionCount", protagonist.mentionCount}}; }();
    const StoryGraphNode protagonistNodeRow = co_await _createBlockAndNode(
        workId, graph.id, QStringLiteral("bond_protagonist"), protagonist.characterName,
        QStringLiteral("人物关系主角：") + protagonist.characterName, protagonistPayload,
        refs(graphRef, QStringLiteral("character:") + protagonist.characterBlockId), protagonistPayload, 0);
    const QString protagonistNode = protagonistNodeRow.id;
    co_await repository.createRawGraphNode(graph.id, labels.timelineTitle);

    for (qsizetype i = 0; i < seed.growthCharacters.size(); ++i) {
        const ModelEssayGrowthCharacterSeed &character = seed.growthCharacters[i];
        const std::optional<StoryBlock> block = co_await repository.findCharacterByName(character.characterName, workId);
        if (!block) continue;
        const StoryCharacterProfile profile = StoryCharacterProfile::fromBlock(*block, readPayload(block->payloadJson));
        const Json characterPayload = [&] { return Json{{"characterName", json::toStd(profile.characterName)},
                                    {"color", character.color},
                                    {"role", json::toStd(character.role)},
                                    {"roleTier", json::toStd(storageValue(profile.roleTier))},
                                    {"characterBlockId", json::toStd(profile.characterBlockId)},
                                    {"summary", json::toStd(profile.summary)},
                                    {"mentionCount", profile.mentionCount}}; }();
        const StoryGraphNode characterNodeRow = co_await _createBlockAndNode(
            workId, graph.id, QStringLiteral("bond_character"), character.characterName,
            character.role + QStringLiteral("：") + profile.summary, characterPayload,
            refs(graphRef, QStringLiteral("character:") + block->id), characterPayload, qint64(i + 2));
        const QString characterNode = characterNodeRow.id;
        co_await repository.createGraphEdge(edgeDraft(graph.id, protagonistNode, characterNode, QStringLiteral("has_character"), character.role));
        for (qsizetype j = 0; j < character.events.size(); ++j) {
            const ModelEssayGrowthEventSeed &event = character.events[j];
            const QString rhythmNode = minorNodes.value(event.rhythmPoint);
            const Json eventPayload = [&] { return Json{{"characterGraphNodeId", json::toStd(characterNode)},
                                    {"characterName", json::toStd(character.characterName)},
                                    {"characterBlockId", json::toStd(block->id)},
                                    {"color", character.color},
                                    {"rhythmPoint", json::toStd(event.rhythmPoint)},
                                    {"rhythmNodeId", rhythmNode.isEmpty() ? Json(nullptr) : json::string(rhythmNode)},
                                    {"rhythmGraphId", json::toStd(rhythm->id)},
                                    {"location", json::toStd(event.location)},
                                    {"chapterRange", json::toStd(event.chapterRange)},
                                    {"description", json::toStd(event.summary)},
                                    {"summary", json::toStd(event.summary)}}; }();
            const StoryGraphNode eventNodeRow = co_await _createBlockAndNode(
                workId, graph.id, QStringLiteral("bond_event"), event.title, event.summary, eventPayload,
                refs(QStringLiteral("character:") + block->id, QStringLiteral("bond_character:") + characterNode),
                eventPayload, qint64((i + 1) * 100 + j));
            const QString eventNode = eventNodeRow.id;
            co_await repository.createGraphEdge(edgeDraft(graph.id, characterNode, eventNode, QStringLiteral("has_event"), QString()));
        }
    }
}

} // namespace inkvale
