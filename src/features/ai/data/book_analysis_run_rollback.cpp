#include "features/ai/data/book_analysis_auto_adopter.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/ai/data/book_analysis_adoption_support.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/data/story_graph_bundle.h"
#include "features/story/data/story_repository.h"

namespace inkvale {

namespace {

using namespace adoption;

const QString rollbackSource = QStringLiteral("analysis_rollback");

bool rollbackIsBlockKind(const QString &kind) {
    static const QStringList kinds = {QStringLiteral("character"), QStringLiteral("event"),
                                      QStringLiteral("world"),     QStringLiteral("faction"),
                                      QStringLiteral("power"),     QStringLiteral("foreshadowing")};
    return kinds.contains(kind);
}

// Puts each node back to its sort order before the run while it still holds the one the run
// gave it; a node moved since, or gone, is left.
QCoro::Task<> rollbackSortOrders(StoryRepository &repository, DatabaseExecutor &executor, Json before, Json after) {
    if (!before.is_object() || !after.is_object()) co_return;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const auto written = after.find(it.key());
        if (!it.value().is_number_integer() || written == after.end() || !written->is_number_integer()) continue;
        const qint64 was = it.value().get<qint64>();
        const qint64 runValue = written->get<qint64>();
        if (was == runValue) continue;
        const SqlValue key(json::toQString(it.key()));
        const std::optional<StoryGraphNode> node = co_await repository.database().storyGraphNodes().findByKey(executor, key);
        if (!node || node->sortOrder != runValue) continue;
        co_await repository._updateGraphNode(executor, node->id, std::nullopt, std::nullopt, was);
    }
}

// Whether a "contains" edge leaves one of the block's nodes: a region still holding a faction.
QCoro::Task<bool> rollbackHoldsEntries(AppDatabase &database, DatabaseExecutor &executor, QString blockId) {
    const QList<StoryGraphNode> nodes = co_await database.storyGraphNodes().listByBlock(executor, blockId);
    for (const StoryGraphNode &node : nodes) {
        const QList<StoryGraphEdge> edges = co_await database.storyGraphEdges().listTouchingNode(executor, node.id);
        for (const StoryGraphEdge &edge : edges) {
            if (edge.fromNodeId == node.id && edge.edgeType == QLatin1String("contains")) co_return true;
        }
    }
    co_return false;
}

// Sets back the nodes an update rewrote with its block, each while it still shows the run's write.
QCoro::Task<> rollbackBlockNodes(StoryRepository &repository, DatabaseExecutor &executor, Json before, Json after) {
    if (!before.is_array() || !after.is_array()) co_return;
    for (const Json &was : before) {
        const QString id = text(was, "id");
        const Json *written = nullptr;
        for (const Json &candidate : after) {
            if (text(candidate, "id") == id) written = &candidate;
        }
        if (id.isEmpty() || !written) continue;
        const SqlValue key(id);
        const std::optional<StoryGraphNode> node = co_await repository.database().storyGraphNodes().findByKey(executor, key);
        if (!node || node->label != text(*written, "label") || node->payloadJson != text(*written, "payloadJson")) {
            continue;
        }
        if (node->label == text(was, "label") && node->payloadJson == text(was, "payloadJson")) continue;
        const Json payload = object(text(was, "payloadJson"));
        co_await repository._updateGraphNode(executor, id, text(was, "label"), payload, std::nullopt);
    }
}

// Whether a lane's or event's block still holds what the run wrote. By its stored text where
// the snapshot has it: undoing a later item on the same lane raises the block's revision
// without changing what the earlier item wrote. By the revision otherwise.
bool rollbackBlockAsWritten(const StoryBlock &block, const Json &after, const char *revisionKey,
                            const char *payloadKey, const char *summaryKey, const char *titleKey) {
    if (!after.contains(payloadKey)) return block.revision == integer(after, revisionKey);
    return block.payloadJson == text(after, payloadKey) && block.summary == text(after, summaryKey) &&
           (!titleKey || block.title == text(after, titleKey));
}

std::optional<QString> rollbackOptionalText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return json::toQString(found->get<std::string>());
}

} // namespace

bool BookAnalysisAutoAdopter::blocksEqual(const StoryBlock &block, const Json &snapshot) {
    return block.kind == text(snapshot, "kind") && block.title == text(snapshot, "title") &&
           block.summary == text(snapshot, "summary") && block.payloadJson == text(snapshot, "payloadJson");
}

QCoro::Task<RollbackReport> BookAnalysisAutoAdopter::rollbackRun(QString runId) {
    if (_repository->liveAnalysisRuns().isLive(runId)) {
        throw StateError(QStringLiteral("分析仍在进行，暂不能撤销。"));
    }
    RollbackReport report;
    const QList<AiAnalysisRunItem> items = co_await _runs->listReversibleItems(runId);
    for (const AiAnalysisRunItem &item : items) {
        std::exception_ptr failure;
        bool undone = false;
        try {
            undone = co_await _undoItem(item);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            AppDiagnostics::logError(failure, std::nullopt, rollbackSource);
            ++report.failed;
        } else if (undone) {
            ++report.rolledBack;
        } else {
            ++report.skipped;
        }
    }
    // Only after the last item: an interrupted rollback leaves the run to be rolled back again.
    co_await _runs->markStatus(runId, WholeBookAnalysisRunStatus::cancelled);
    co_return report;
}

QCoro::Task<bool> BookAnalysisAutoAdopter::_undoItem(const AiAnalysisRunItem &item) {
    const Json before = WholeBookAnalysisRepository::decodeJson(item.beforeJson);
    const Json after = WholeBookAnalysisRepository::decodeJson(item.afterJson);
    if (item.kind == QLatin1String("chapter_summary")) co_return co_await _undoChapterSummary(item, before, after);
    if (rollbackIsBlockKind(item.kind)) co_return co_await _undoBlock(item, before, after);
    if (item.kind == QLatin1String("relationship")) co_return co_await _undoRelationship(before, after);
    if (item.kind == QLatin1String("node_summary")) co_return co_await _undoNodeSummary(item, before, after);
    co_return false;
}

QCoro::Task<bool> BookAnalysisAutoAdopter::_undoChapterSummary(const AiAnalysisRunItem &item, Json before, Json after) {
    if (!item.chapterId) co_return false;
    const QString source = rollbackOptionalText(before, "summarySource").value_or(QStringLiteral("manual"));
    const QString summary = text(before, "summary");
    const std::optional<qint64> updatedAt = integer(before, "summaryUpdatedAt");
    // Compared and written in one transaction: a summary the author wrote since stays.
    const std::optional<QString> expected = text(after, "summary");
    const std::optional<QString> expectedSource = QStringLiteral("ai");
    co_return co_await _repository->restoreChapterSummary(*item.chapterId, source, summary, updatedAt, expected,
                                                          expectedSource);
}

QCoro::Task<bool> BookAnalysisAutoAdopter::_undoBlock(const AiAnalysisRunItem &item, Json before, Json after) {
    const QString targetId = TextRules::trim(item.targetId.value_or(QString()));
    if (targetId.isEmpty()) co_return false;
    const StoryTransactionBody<bool> body = [&](DatabaseTransaction &tx) -> QCoro::Task<bool> {
        const std::optional<StoryBlock> block = co_await _repository->_getBlock(tx, targetId);
        if (!block || !blocksEqual(*block, after)) co_return false;
        if (item.action == QLatin1String("create")) {
            const bool holds = co_await rollbackHoldsEntries(_repository->database(), tx, block->id);
            if (holds) co_return false;
            co_await _repository->deleteBlockCascade(tx, block->id);
            const Json beforeOrders = json::readObject(before, "ladderSortOrders");
            const Json afterOrders = json::readObject(after, "ladderSortOrders");
            co_await rollbackSortOrders(*_repository, tx, beforeOrders, afterOrders);
            co_return true;
        }
        const std::optional<Json> payload = object(text(before, "payloadJson"));
        co_await _repository->_updateBlockRecord(tx, block->id, payload, rollbackOptionalText(before, "sourceType"),
                                                 rollbackOptionalText(before, "summary"),
                                                 rollbackOptionalText(before, "title"));
        const Json beforeNodes = before.contains("graphNodes") ? before["graphNodes"] : Json::array();
        const Json afterNodes = after.contains("graphNodes") ? after["graphNodes"] : Json::array();
        co_await rollbackBlockNodes(*_repository, tx, beforeNodes, afterNodes);
        co_return true;
    };
    co_return co_await _repository->database().transaction(body);
}

QCoro::Task<bool> BookAnalysisAutoAdopter::_undoRelationship(Json before, Json after) {
    const bool laneCreated = isTrue(after, "laneCreated");
    const QString laneId = laneCreated ? text(after, "id") : text(before, "id");
    if (laneId.isEmpty()) co_return false;
    const QString eventId = text(after, "eventNodeId");
    const bool eventExisted = !eventId.isEmpty() && eventId == text(before, "eventNodeId");
    // An item that changed nothing has nothing to undo, however often it is rolled back.
    if (!laneCreated && text(before, "payloadJson") == text(after, "payloadJson") &&
        (eventId.isEmpty() || (eventExisted && text(before, "eventLabel") == text(after, "eventLabel") &&
                               text(before, "eventPayloadJson") == text(after, "eventPayloadJson")))) {
        co_return false;
    }
    AppDatabase &database = _repository->database();
    const StoryTransactionBody<bool> body = [&](DatabaseTransaction &tx) -> QCoro::Task<bool> {
        // Undone only while the lane and its event still show what the run wrote.
        const SqlValue laneKey(laneId);
        const std::optional<StoryGraphNode> lane = co_await database.storyGraphNodes().findByKey(tx, laneKey);
        if (!lane || lane->payloadJson != text(after, "payloadJson")) co_return false;
        if (after.contains("laneBlockRevision")) {
            std::optional<StoryBlock> laneBlock;
            if (lane->blockId) laneBlock = co_await _repository->_getBlock(tx, *lane->blockId);
            if (!laneBlock || !rollbackBlockAsWritten(*laneBlock, after, "laneBlockRevision", "laneBlockPayloadJson",
                                                      "laneBlockSummary", nullptr)) {
                co_return false;
            }
        }
        std::optional<StoryGraphNode> event;
        if (!eventId.isEmpty()) {
            const SqlValue eventKey(eventId);
            event = co_await database.storyGraphNodes().findByKey(tx, eventKey);
            if (!event || event->label != text(after, "eventLabel") ||
                event->payloadJson != text(after, "eventPayloadJson")) {
                co_return false;
            }
            if (after.contains("eventBlockRevision")) {
                std::optional<StoryBlock> eventBlock;
                if (event->blockId) eventBlock = co_await _repository->_getBlock(tx, *event->blockId);
                if (!eventBlock || !rollbackBlockAsWritten(*eventBlock, after, "eventBlockRevision",
                                                           "eventBlockPayloadJson", "eventBlockSummary",
                                                           "eventBlockTitle")) {
                    co_return false;
                }
            }
        }
        if (laneCreated) {
            // A lane holding an event this run did not write is the author's now.
            const StoryGraphBundle bundle = co_await _repository->getGraphBundle(tx, lane->graphId);
            for (const StoryGraphNode &node : bundle.nodes) {
                if (node.nodeType == eventType && node.id != eventId &&
                    text(object(node.payloadJson), "characterGraphNodeId") == laneId) {
                    co_return false;
                }
            }
        }

        if (event && eventExisted) {
            const Json payload = object(text(before, "eventPayloadJson"));
            co_await _repository->_updateGraphNode(tx, event->id, text(before, "eventLabel"), payload, std::nullopt);
            if (event->blockId && before.contains("eventBlockPayloadJson")) {
                const std::optional<Json> blockPayload = object(text(before, "eventBlockPayloadJson"));
                co_await _repository->_updateBlockRecord(tx, *event->blockId, blockPayload, std::nullopt,
                                                         rollbackOptionalText(before, "eventBlockSummary"),
                                                         rollbackOptionalText(before, "eventBlockTitle"));
            }
        } else if (event) {
            co_await _repository->_deleteGraphNode(tx, event->id);
        }
        if (laneCreated) {
            co_await _repository->_deleteGraphNode(tx, laneId);
            co_await _undoCreatedProtagonist(tx, lane->graphId, after);
            co_return true;
        }
        const Json lanePayload = object(text(before, "payloadJson"));
        co_await _repository->_updateGraphNode(tx, laneId, rollbackOptionalText(before, "label"), lanePayload,
                                               std::nullopt);
        if (lane->blockId && before.contains("laneBlockPayloadJson")) {
            const std::optional<Json> blockPayload = object(text(before, "laneBlockPayloadJson"));
            co_await _repository->_updateBlockRecord(tx, *lane->blockId, blockPayload, std::nullopt,
                                                     rollbackOptionalText(before, "laneBlockSummary"), std::nullopt);
        }
        const Json beforeOrders = json::readObject(before, "eventSortOrders");
        const Json afterOrders = json::readObject(after, "eventSortOrders");
        co_await rollbackSortOrders(*_repository, tx, beforeOrders, afterOrders);
        co_return true;
    };
    co_return co_await database.transaction(body);
}

QCoro::Task<> BookAnalysisAutoAdopter::_undoCreatedProtagonist(DatabaseExecutor &tx, QString graphId, Json after) {
    const QString protagonistId = text(after, "protagonistCreated");
    if (protagonistId.isEmpty()) co_return;
    // Kept once the author changed it or gave it another lane.
    const StoryGraphBundle bundle = co_await _repository->getGraphBundle(tx, graphId);
    bool found = false;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.id != protagonistId) continue;
        if (node.payloadJson != text(after, "protagonistPayloadJson")) co_return;
        found = true;
    }
    if (!found) co_return;
    for (const StoryGraphEdge &edge : bundle.edges) {
        if (edge.fromNodeId == protagonistId || edge.toNodeId == protagonistId) co_return;
    }
    co_await _repository->_deleteGraphNode(tx, protagonistId);
}

QCoro::Task<bool> BookAnalysisAutoAdopter::_undoNodeSummary(const AiAnalysisRunItem &item, Json before, Json after) {
    const QString targetId = TextRules::trim(item.targetId.value_or(QString()));
    if (targetId.isEmpty()) co_return false;
    const StoryTransactionBody<bool> body = [&](DatabaseTransaction &tx) -> QCoro::Task<bool> {
        const std::optional<StoryBlock> block = co_await _repository->_getBlock(tx, targetId);
        if (!block) co_return false;
        if (TextRules::trim(block->summary) != trimmed(after, "summary") ||
            block->sourceType != QLatin1String("ai")) {
            co_return false;
        }
        Json payload = object(block->payloadJson);
        const auto had = before.find("payloadBefore");
        const auto lacked = before.find("payloadAbsent");
        if ((had != before.end() && had->is_object()) || (lacked != before.end() && lacked->is_array())) {
            // Exactly the keys the writer patched: the ladder's own keys would otherwise make an
            // old summary read as fresh.
            if (had != before.end() && had->is_object()) {
                for (auto it = had->begin(); it != had->end(); ++it) payload[it.key()] = it.value();
            }
            if (lacked != before.end() && lacked->is_array()) {
                for (const Json &key : *lacked) {
                    if (key.is_string()) payload.erase(key.get<std::string>());
                }
            }
        } else {
            for (const char *key : {"summaryFingerprint", "summaryRunId", "summaryWordCount", "summaryLevel"}) {
                payload.erase(key);
            }
        }
        const std::optional<Json> written = payload;
        const std::optional<QString> source =
            rollbackOptionalText(before, "sourceType").value_or(QStringLiteral("manual"));
        const std::optional<QString> summary = text(before, "summary");
        co_await _repository->_updateBlockRecord(tx, block->id, written, source, summary, std::nullopt);
        co_return true;
    };
    co_return co_await _repository->database().transaction(body);
}

} // namespace inkvale
