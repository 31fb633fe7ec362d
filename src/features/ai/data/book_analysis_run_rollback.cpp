/*
 * Undoes what one analysis run wrote to a story, item by item, from the before and after snapshots
 * stored with each item. rollbackRun opens one transaction, reads the run's reversible items and
 * hands each to _undoItem, which picks a routine by the item's kind. Apart from projections, which
 * are matched by id and time, the routines compare what is stored now with the after snapshot and
 * restore or delete only on a match, so later edits stay. Their outcomes fill the report and the
 * set of suggestions to spare. Only then are the run's other suggestions superseded and the run
 * marked as rolled back.
 */
#include "features/ai/data/book_analysis_auto_adopter.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/ai_analysis_runs_table.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_projections_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/book_analysis_adoption_support.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"

namespace inkvale {

namespace {

using namespace adoption;

// Passed to the error log with the exception of each item that could not be undone.
constexpr QLatin1StringView rollbackSource{"analysis_rollback"};

// These six kinds share one path, _undoBlock. A kind that is neither listed here nor tested by
// name in _undoItem ends there as Undo::nothing, so a new kind of block has to be added here to be
// undone at all.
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
        // A node counts only with an integer in both snapshots. Without the run's value there
        // would be nothing to tell a later move from the run's own.
        if (!it.value().is_number_integer() || written == after.end() || !written->is_number_integer()) continue;
        const qint64 was = it.value().get<qint64>();
        const qint64 runValue = written->get<qint64>();
        if (was == runValue) continue;
        const SqlValue key(json::toQString(it.key()));
        const std::optional<StoryGraphNode> node = co_await repository.database().storyGraphNodes().findByKey(executor, key);
        // With 3 before and 5 from the run, a node still at 5 goes back to 3, while one moved to 7
        // since stays at 7.
        if (!node || node->sortOrder != runValue) continue;
        co_await repository.updateGraphNode(executor, node->id, std::nullopt, std::nullopt, was);
    }
}

// Whether a "contains" edge leaves one of the block's nodes: a region still holding a faction.
QCoro::Task<bool> rollbackHoldsEntries(AppDatabase &database, DatabaseExecutor &executor, QString blockId) {
    const QList<StoryGraphNode> nodes = co_await database.storyGraphNodes().listByBlock(executor, blockId);
    for (const StoryGraphNode &node : nodes) {
        const QList<StoryGraphEdge> edges = co_await database.storyGraphEdges().listTouchingNode(executor, node.id);
        for (const StoryGraphEdge &edge : edges) {
            // Only outgoing edges count. The list also has edges that arrive at the node, and one
            // of those means that the block sits inside something else, which is no reason to keep
            // it.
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
            // The search doesn't stop at a hit, so of two entries with the same id the last one is
            // used.
            if (text(candidate, "id") == id) written = &candidate;
        }
        if (id.isEmpty() || !written) continue;
        const SqlValue key(id);
        const std::optional<StoryGraphNode> node = co_await repository.database().storyGraphNodes().findByKey(executor, key);
        // Label and payload are judged together: a node whose label alone was changed since keeps
        // the run's payload as well.
        if (!node || node->label != text(*written, "label") || node->payloadJson != text(*written, "payloadJson")) {
            continue;
        }
        // The node already looks as it did before the run, so no write is made for it.
        if (node->label == text(was, "label") && node->payloadJson == text(was, "payloadJson")) continue;
        const Json payload = object(text(was, "payloadJson"));
        co_await repository.updateGraphNode(executor, id, text(was, "label"), payload, std::nullopt);
    }
}

// Whether a lane's or event's block still holds what the run wrote. By its stored text where
// the snapshot has it: undoing a later item on the same lane raises the block's revision
// without changing what the earlier item wrote. By the revision otherwise.
bool rollbackBlockAsWritten(const StoryBlock &block, const Json &after, const char *revisionKey,
                            const char *payloadKey, const char *summaryKey, const char *titleKey) {
    // A snapshot without the payload text can be judged by revision alone, so any later write to
    // the block then counts as a change, even one made by undoing another item.
    if (!after.contains(payloadKey)) return block.revision == integer(after, revisionKey);
    // titleKey is null for a lane's block: its title is not compared, so a new title there doesn't
    // hold back the undo. An event's block passes a key and must match in all three texts.
    return block.payloadJson == text(after, payloadKey) && block.summary == text(after, summaryKey) &&
           (!titleKey || block.title == text(after, titleKey));
}

// A missing key, a null and a value that is no string all give nullopt, while an empty string is a
// value of its own. Callers use this to tell "not recorded" from "recorded as empty", and either
// pass the nullopt on or fall back to "manual".
std::optional<QString> rollbackOptionalText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return json::toQString(found->get<std::string>());
}

// A character's mention counts follow its chapters as they are saved, not the run: a count
// moved since is no edit of the author's, and an undo leaves it as it now stands.
const char *const mentionCountKeys[] = {"mentionCount", "chapterMentionCounts"};

// Read in two places that must agree: blocksEqual ignores the counts for this kind, and _undoBlock
// carries the current ones over. If only the first did so, a block with newer counts would pass as
// unchanged and then get its old counts back.
bool rollbackCountsMentions(const QString &kind) { return kind == QLatin1String("character"); }

// Works on its own copy, so the caller's payload keeps its counts. The payload must be an object,
// as erasing by key throws on other JSON values; blocksEqual checks this before it calls.
Json rollbackWithoutMentionCounts(Json payload) {
    for (const char *key : mentionCountKeys) payload.erase(key);
    return payload;
}

} // namespace

// Asked with the after snapshot to learn whether a block was edited since the run, and with the
// before snapshot to learn whether it was set back already. For a character, payloads that differ
// only in a mentionCount of 3 against 9 are equal; a different title or summary never is. The
// source type is not compared.
bool BookAnalysisAutoAdopter::blocksEqual(const StoryBlock &block, const Json &snapshot) {
    if (block.kind != text(snapshot, "kind") || block.title != text(snapshot, "title") ||
        block.summary != text(snapshot, "summary")) {
        return false;
    }
    const QString written = text(snapshot, "payloadJson");
    // For kinds other than character this is the whole payload test, so even a change of spacing
    // in the stored text makes the block count as edited.
    if (block.payloadJson == written) return true;
    if (!rollbackCountsMentions(block.kind)) return false;
    const std::optional<Json> now = json::tryParse(block.payloadJson);
    const std::optional<Json> then = json::tryParse(written);
    // A payload that can't be read as an object can't be compared without its counts. It counts as
    // different, which leads the callers to leave the block alone.
    if (!now || !then || !now->is_object() || !then->is_object()) return false;
    return rollbackWithoutMentionCounts(*now) == rollbackWithoutMentionCounts(*then);
}

// Throws StateError for a live run before the transaction opens. A failure inside one item is
// logged and counted in the report instead of thrown, so callers must look at failed to learn of
// it. Errors outside an item's undo, such as in listing the items or superseding suggestions, do
// leave the transaction body.
QCoro::Task<RollbackReport> BookAnalysisAutoAdopter::rollbackRun(QString runId) {
    if (_repository->liveAnalysisRuns().isLive(runId)) {
        throw StateError(QStringLiteral("分析仍在进行，暂不能撤销。"));
    }
    // Shared because the body captures by value: its copy of the pointer and the one read after
    // the transaction lead to the same report.
    auto report = std::make_shared<RollbackReport>();
    // One transaction for the whole run: killed half-way, a rollback has not happened at all,
    // and the run's record never disagrees with the story. Each item has a savepoint of its
    // own, so one that fails leaves nothing half undone and the others still go.
    const StoryTransactionBody<> body = [this, runId, report](DatabaseTransaction &tx) -> QCoro::Task<> {
        // The order of this list matters. Where two items wrote the same row, the earlier one's
        // after snapshot matches again only once the later one has been undone.
        const QList<AiAnalysisRunItem> items = co_await _runs->listReversibleItems(tx, runId);
        // Rolled back before, the run's writes are gone or were kept then: what is left now is
        // nothing the author kept from this rollback.
        const AiAnalysisRun run = co_await _repository->database().aiAnalysisRuns().getRunOrThrow(tx, runId);
        // Has to be read before markStatus at the end of the body, which sets this very status.
        const bool again = run.status == memberName(WholeBookAnalysisRunStatus::rolledBack);
        // Holds the suggestions of failed items as well as kept ones, since in both cases the
        // change they proposed is still in the story.
        QSet<QString> keptSuggestions;
        // Several items of one entry the author changed are one entry kept.
        QSet<QString> keptTargets;
        for (const AiAnalysisRunItem &item : items) {
            // The same name serves for every item. Both paths below release it before the next
            // round, so savepoints don't pile up.
            co_await tx.execute(QStringLiteral("SAVEPOINT run_rollback_item"));
            // The exception is carried out of the handler because co_await is not allowed inside a
            // catch block, and going back to the savepoint has to be awaited.
            std::exception_ptr failure;
            Undo outcome = Undo::nothing;
            try {
                outcome = co_await _undoItem(tx, item);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // ROLLBACK TO takes back the item's writes but leaves the savepoint itself open,
                // so it still has to be released.
                co_await tx.execute(QStringLiteral("ROLLBACK TO run_rollback_item"));
                co_await tx.execute(QStringLiteral("RELEASE run_rollback_item"));
                AppDiagnostics::logError(failure, std::nullopt, rollbackSource);
                ++report->failed;
                if (item.suggestionId) keptSuggestions.insert(*item.suggestionId);
                continue;
            }
            co_await tx.execute(QStringLiteral("RELEASE run_rollback_item"));
            // skipped counts items, both kept ones and those with nothing to undo, while kept
            // counts distinct targets. Three kept items on one character add 3 to skipped and 1 to
            // kept.
            switch (outcome) {
            case Undo::undone: ++report->rolledBack; break;
            case Undo::kept:
                ++report->skipped;
                // The kind is part of the key so that equal ids of different kinds stay apart. An
                // item without a target is known by its chapter, and without that by its own id,
                // so it counts for itself. On a repeated rollback nothing is added and kept is
                // reported as 0.
                if (!again) keptTargets.insert(item.kind + QLatin1Char(':') + item.targetId.value_or(item.chapterId.value_or(item.id)));
                if (item.suggestionId) keptSuggestions.insert(*item.suggestionId);
                break;
            case Undo::nothing: ++report->skipped; break;
            }
        }
        report->kept = keptTargets.size();
        // Must follow the loop, as the set of suggestions to spare is complete only after the last
        // item.
        co_await _supersedeRunSuggestions(tx, runId, keptSuggestions);
        co_await _runs->markStatus(tx, runId, WholeBookAnalysisRunStatus::rolledBack);
    };
    co_await _repository->database().transaction(body);
    co_return *report;
}

QCoro::Task<> BookAnalysisAutoAdopter::_supersedeRunSuggestions(DatabaseExecutor &tx, QString runId,
                                                                QSet<QString> kept) {
    // The run's suggestions: those its items name, those its proposals list, and those whose
    // prompt carries the run (written before an item could name them).
    QStringList ids;
    // The list keeps the ids in the order found and the set answers whether one is known, so a
    // suggestion named by several sources is handled once.
    QSet<QString> seen;
    const auto add = [&ids, &seen](const QString &id) {
        if (id.isEmpty() || seen.contains(id)) return;
        seen.insert(id);
        ids << id;
    };
    // Reads all listed items of the run and not just the reversible ones the loop went through, so
    // that suggestions named only by other items are found too.
    const QList<AiAnalysisRunItem> items = co_await _runs->listItems(tx, runId);
    for (const AiAnalysisRunItem &item : items) {
        add(item.suggestionId.value_or(QString()));
        const Json after = WholeBookAnalysisRepository::decodeJson(item.afterJson);
        const auto listed = after.find("suggestionIds");
        if (listed == after.end() || !listed->is_array()) continue;
        for (const Json &id : *listed) {
            if (id.is_string()) add(json::toQString(id.get<std::string>()));
        }
    }
    AppDatabase &database = _repository->database();
    QString pattern = runId;
    // The backslash must be doubled first, or those put in front of % and _ would be doubled in
    // turn. The id run_1 becomes run\_1; left as it is, its underscore would match any character
    // and run_1 would also find runA1.
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    const AiAnalysisRun run = co_await database.aiAnalysisRuns().getRunOrThrow(tx, runId);
    const QString where = QStringLiteral("\"work_id\" = ? AND \"prompt_json\" LIKE ? ESCAPE '\\'");
    // The quotes around the id keep run1 from matching run12. The pattern has no space after the
    // colon, so it relies on prompts being stored as compact JSON.
    const SqlArgs args{SqlValue(run.workId),
                       SqlValue(QStringLiteral("%\"analysisRunId\":\"") + pattern + QStringLiteral("\"%"))};
    const QList<StorySuggestion> carried = co_await database.storySuggestions().selectWhere(tx, where, args);
    for (const StorySuggestion &row : carried) add(row.id);

    // Turns microseconds into milliseconds, dropping the rest: 5250900 becomes 5250. Taken once,
    // so all suggestions superseded here carry the same time.
    const qint64 now = _repository->clock()->nowMicros() / 1000;
    for (const QString &id : std::as_const(ids)) {
        // An adopted change the author has edited since is kept, and so is its suggestion.
        if (kept.contains(id)) continue;
        const SqlValue key(id);
        const std::optional<StorySuggestion> row = co_await database.storySuggestions().findByKey(tx, key);
        // A suggestion superseded earlier keeps the time it got then, so another rollback doesn't
        // stamp it anew.
        if (!row || row->status == QLatin1String("superseded")) continue;
        co_await database.storySuggestions().setStatus(tx, id, QStringLiteral("superseded"), now);
    }
}

// Decodes both snapshots and passes them by kind to the routine that knows their keys. An unknown
// kind changes nothing and is reported as nothing, not as an error.
QCoro::Task<BookAnalysisAutoAdopter::Undo> BookAnalysisAutoAdopter::_undoItem(DatabaseExecutor &tx,
                                                                              const AiAnalysisRunItem &item) {
    const Json before = WholeBookAnalysisRepository::decodeJson(item.beforeJson);
    const Json after = WholeBookAnalysisRepository::decodeJson(item.afterJson);
    if (item.kind == QLatin1String("chapter_summary")) co_return co_await _undoChapterSummary(tx, item, before, after);
    if (rollbackIsBlockKind(item.kind)) co_return co_await _undoBlock(tx, item, before, after);
    if (item.kind == QLatin1String("relationship")) co_return co_await _undoRelationship(tx, before, after);
    if (item.kind == QLatin1String("node_summary")) co_return co_await _undoNodeSummary(tx, item, before, after);
    if (item.kind == QLatin1String("world_graph")) co_return co_await _undoWorldGraph(tx, after);
    if (item.kind == QLatin1String("chapter_card")) {
        // The result is nothing even when the card was put back, so such an item counts as skipped
        // and does not spare its suggestion. Projections are treated alike.
        co_await _undoChapterCard(tx, item.chapterId.value_or(QString()), before, after);
        co_return Undo::nothing;
    }
    if (item.kind == QLatin1String("projection")) {
        co_await _undoProjections(tx, item, before);
        co_return Undo::nothing;
    }
    co_return Undo::nothing;
}

QCoro::Task<BookAnalysisAutoAdopter::Undo> BookAnalysisAutoAdopter::_undoChapterSummary(DatabaseExecutor &tx,
                                                                                        const AiAnalysisRunItem &item,
                                                                                        Json before, Json after) {
    if (!item.chapterId) co_return Undo::nothing;
    // A snapshot that names no source is read as a summary written by hand.
    const QString source = rollbackOptionalText(before, "summarySource").value_or(QStringLiteral("manual"));
    const QString summary = text(before, "summary");
    const std::optional<qint64> updatedAt = integer(before, "summaryUpdatedAt");
    // Compared and written in one transaction: a summary the author wrote since stays.
    const std::optional<QString> expected = text(after, "summary");
    const std::optional<QString> expectedSource = QStringLiteral("ai");
    // The expected text and the source "ai" go along so that the restore can test the stored
    // summary against what the run wrote. A false result has two possible causes, told apart
    // below.
    const bool restored = co_await _repository->restoreChapterSummary(tx, *item.chapterId, source, summary, updatedAt,
                                                                      expected, expectedSource);
    if (!restored) {
        // Already as before (an earlier rollback of this run): nothing of the author's is kept.
        const StoryChapter chapter = co_await _repository->getChapterOrThrow(tx, *item.chapterId);
        // Both text and source must match the before snapshot to count as already undone. A
        // chapter with the old text but another source is reported as kept.
        co_return chapter.summary == summary && chapter.summarySource == source ? Undo::nothing : Undo::kept;
    }
    const auto stamp = before.find("summaryUpdatedAt");
    // Only an explicit null clears the time. For null and for a missing key alike updatedAt is
    // empty, so the restore above can't tell them apart; a missing key says nothing about the time
    // and leads to no extra write.
    if (stamp != before.end() && stamp->is_null()) {
        // A summary never written before has no time of writing either.
        StoryChaptersCompanion change;
        change.summaryUpdatedAt = ColumnValue<qint64>::null();
        const SqlValue key(*item.chapterId);
        co_await _repository->database().storyChapters().updateByKey(tx, change, key);
    }
    // The card the same apply rewrote goes back with the summary.
    if (before.contains("card") && after.contains("card")) {
        // The card makes its own comparison. If it was rewritten since, it stays while the summary
        // still goes back, and the item counts as undone either way.
        co_await _undoChapterCard(tx, *item.chapterId, before["card"], after["card"]);
    }
    co_return Undo::undone;
}

QCoro::Task<> BookAnalysisAutoAdopter::_undoChapterCard(DatabaseExecutor &tx, QString chapterId, Json before,
                                                        Json after) {
    if (chapterId.isEmpty() || !before.is_object() || !after.is_object()) co_return;
    AppDatabase &database = _repository->database();
    const SqlValue key(chapterId);
    // The row is brought into snapshot form so that the whole card is compared at once. A field
    // added to chapterCardSnapshot would make older snapshots, which lack it, unequal, and their
    // cards would then be left in place.
    const Json current = WholeBookAnalysisRepository::chapterCardSnapshot(
        co_await database.storyChapterCards().findByKey(tx, key));
    // Rewritten since (a later analysis or a new text): that card stands.
    if (current != after) co_return;
    // The chapter had no card before the run, so the row is removed instead of being filled with
    // empty values.
    if (!isTrue(before, "exists")) {
        co_await database.storyChapterCards().deleteByKey(tx, key);
        co_return;
    }
    // Carries the card's earlier time of update, not the present one, with 0 where the snapshot
    // has none.
    StoryChapterCardsCompanion change =
        StoryChapterCardsCompanion::insert(chapterId, text(before, "workId"), integer(before, "updatedAt").value_or(0));
    change.functionKind = text(before, "functionKind");
    change.signalsJson = text(before, "signalsJson");
    change.openThreadsJson = text(before, "openThreadsJson");
    change.contentHash = text(before, "contentHash");
    co_await database.storyChapterCards().upsert(tx, change);
}

// Works without an after snapshot. Rows the chapter had before are known by id from the before
// snapshot, and new ones are recognised by being absent there and generated late enough. Only the
// kind chapter_context is looked at.
QCoro::Task<> BookAnalysisAutoAdopter::_undoProjections(DatabaseExecutor &tx, const AiAnalysisRunItem &item,
                                                        Json before) {
    if (!item.chapterId || item.chapterId->isEmpty()) co_return;
    AppDatabase &database = _repository->database();
    // Keyed by id, so of two snapshot rows with the same id the later one is kept.
    QHash<QString, Json> was;
    const auto rows = before.find("rows");
    if (rows != before.end() && rows->is_array()) {
        for (const Json &row : *rows) {
            if (row.is_object()) was.insert(text(row, "id"), row);
        }
    }
    const QString where = QStringLiteral("\"chapter_id\" = ? AND \"kind\" = 'chapter_context'");
    const SqlArgs args{SqlValue(*item.chapterId)};
    const QList<StoryProjection> current = co_await database.storyProjections().selectWhere(tx, where, args);
    // With since at 100, an unknown row generated at 100 or 140 is deleted and one from 90 stays.
    // Snapshots that don't record the moment use the time the item was created.
    const qint64 since = integer(before, "since").value_or(item.createdAt);
    QSet<QString> present;
    for (const StoryProjection &row : current) {
        // A row listed in the snapshot and still stored counts as present and is left as it is; it
        // is not rewritten from the snapshot.
        present.insert(row.id);
        // What the analysis stored from the moment it announced itself; older rows predate it.
        if (!was.contains(row.id) && row.generatedAt >= since) {
            const SqlValue key(row.id);
            co_await database.storyProjections().deleteByKey(tx, key);
        }
    }
    for (auto it = was.cbegin(); it != was.cend(); ++it) {
        // Only rows that have vanished are put back. Inserting one that is still there would clash
        // with its key.
        if (it.key().isEmpty() || present.contains(it.key())) continue;
        const Json &row = it.value();
        StoryProjectionsCompanion change =
            StoryProjectionsCompanion::insert(it.key(), text(row, "workId"), text(row, "kind"), text(row, "inputHash"),
                                              integer(row, "generatedAt").value_or(0));
        change.chapterId = *item.chapterId;
        change.payloadJson = text(row, "payloadJson");
        // No recorded expiry is written as NULL, since 0 would be a real time, long past.
        const std::optional<qint64> expires = integer(row, "expiresAt");
        change.expiresAt = expires ? ColumnValue<qint64>(*expires) : ColumnValue<qint64>::null();
        co_await database.storyProjections().insert(tx, change);
    }
}

// Takes no before snapshot, because the only undo for a graph the run made is to delete it. All
// comparisons come before the first deletion, so a result of kept leaves the graph whole.
QCoro::Task<BookAnalysisAutoAdopter::Undo> BookAnalysisAutoAdopter::_undoWorldGraph(DatabaseExecutor &tx, Json after) {
    const QString graphId = text(after, "id");
    if (graphId.isEmpty()) co_return Undo::nothing;
    AppDatabase &database = _repository->database();
    const SqlValue key(graphId);
    const std::optional<StoryGraph> graph = co_await database.storyGraphs().findByKey(tx, key);
    if (!graph) co_return Undo::nothing;
    if (graph->title != text(after, "title") || graph->payloadJson != text(after, "payloadJson")) co_return Undo::kept;
    const StoryGraphBundle bundle = co_await _repository->getGraphBundle(tx, graphId);
    // Only the graph as the run made it goes: an entry or a link the author added keeps it.
    if (!bundle.edges.isEmpty()) co_return Undo::kept;
    QHash<QString, Json> seeds;
    const auto nodes = after.find("nodes");
    if (nodes != after.end() && nodes->is_array()) {
        for (const Json &node : *nodes) seeds.insert(text(node, "id"), node);
    }
    for (const StoryGraphNode &node : bundle.nodes) {
        // Every node present must be one of the run's and unchanged. The check goes from stored
        // nodes to seeds and not the other way, so a seeded node deleted since does not keep the
        // graph.
        const auto seed = seeds.constFind(node.id);
        if (seed == seeds.constEnd() || node.label != text(*seed, "label") || node.payloadJson != text(*seed, "payloadJson")) {
            co_return Undo::kept;
        }
        if (!node.blockId) continue;
        const std::optional<StoryBlock> block = co_await _repository->getBlock(tx, *node.blockId);
        const Json snapshot = (*seed).contains("block") ? (*seed)["block"] : Json::object();
        // A block that is already gone is no obstacle; one that exists must equal the snapshot
        // taken with its node.
        if (block && !blocksEqual(*block, snapshot)) co_return Undo::kept;
    }
    // A node with a block is removed by way of that block, as deleting the node alone would not
    // name the block. The graph's own row goes last, after its nodes.
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.blockId) {
            co_await _repository->deleteBlockCascade(tx, *node.blockId);
        } else {
            co_await _repository->deleteGraphNode(tx, node.id);
        }
    }
    co_await database.storyGraphs().deleteByKey(tx, key);
    co_return Undo::undone;
}

// A created block is deleted and an updated one is written back, each only while it equals the
// after snapshot. An updated block that no longer exists counts as kept, since its removal came
// after the run.
QCoro::Task<BookAnalysisAutoAdopter::Undo> BookAnalysisAutoAdopter::_undoBlock(DatabaseExecutor &executor,
                                                                               const AiAnalysisRunItem &item,
                                                                               Json before, Json after) {
    const QString targetId = TextRules::trim(item.targetId.value_or(QString()));
    if (targetId.isEmpty()) co_return Undo::nothing;
    // The body captures this coroutine's parameters and locals by reference, so the transaction
    // must be awaited within this call and the body must not be stored for later. The same holds
    // for the relationship and node summary routines.
    const StoryTransactionBody<Undo> body = [&](DatabaseTransaction &tx) -> QCoro::Task<Undo> {
        const std::optional<StoryBlock> block = co_await _repository->getBlock(tx, targetId);
        // A block the run created and that is gone already leaves nothing to undo.
        if (!block) co_return item.action == QLatin1String("create") ? Undo::nothing : Undo::kept;
        // Three cases: equal to after, the undo goes on; equal to before, there is nothing left to
        // do; equal to neither, the block was edited and stays. A created block has no earlier
        // state, so for it any difference means kept.
        if (!blocksEqual(*block, after)) {
            // Set back by an earlier rollback of this run: nothing of the author's is kept.
            const bool asBefore = item.action != QLatin1String("create") && blocksEqual(*block, before);
            co_return asBefore ? Undo::nothing : Undo::kept;
        }
        if (item.action == QLatin1String("create")) {
            // The block itself is unchanged here, but deleting it would take the container away
            // from entries placed in it.
            const bool holds = co_await rollbackHoldsEntries(_repository->database(), tx, block->id);
            if (holds) co_return Undo::kept;
            co_await _repository->deleteBlockCascade(tx, block->id);
            // Adding the block may have moved its neighbours on the ladder. Their old places are
            // restored after it is deleted, each by the rule of rollbackSortOrders.
            const Json beforeOrders = json::readObject(before, "ladderSortOrders");
            const Json afterOrders = json::readObject(after, "ladderSortOrders");
            co_await rollbackSortOrders(*_repository, tx, beforeOrders, afterOrders);
            co_return Undo::undone;
        }
        std::optional<Json> payload = object(text(before, "payloadJson"));
        if (payload && rollbackCountsMentions(block->kind)) {
            const Json current = object(block->payloadJson);
            // With a count of 4 before the run and 9 stored now, the restored payload carries 9. A
            // count the block doesn't have now is left as the old payload gives it.
            for (const char *key : mentionCountKeys) {
                if (const auto found = current.find(key); found != current.end()) (*payload)[key] = *found;
            }
        }
        co_await _repository->_updateBlockRecord(tx, block->id, payload, rollbackOptionalText(before, "sourceType"),
                                                 rollbackOptionalText(before, "summary"),
                                                 rollbackOptionalText(before, "title"));
        // A snapshot without nodes yields an empty array and so no node changes. Each node is
        // judged on its own, and one edited since stays without altering the result for the block.
        const Json beforeNodes = before.contains("graphNodes") ? before["graphNodes"] : Json::array();
        const Json afterNodes = after.contains("graphNodes") ? after["graphNodes"] : Json::array();
        co_await rollbackBlockNodes(*_repository, tx, beforeNodes, afterNodes);
        co_return Undo::undone;
    };
    co_return co_await executor.transaction(body);
}

// One item covers a lane and, where there is one, an event on it, and both are undone or neither.
// Each may have been created or rewritten by the run, which decides between deleting and
// restoring. All checks stand before the first write, so kept means untouched.
QCoro::Task<BookAnalysisAutoAdopter::Undo> BookAnalysisAutoAdopter::_undoRelationship(DatabaseExecutor &executor,
                                                                                      Json before, Json after) {
    const bool laneCreated = isTrue(after, "laneCreated");
    // A lane the run created has no earlier state to take an id from, so its id comes from the
    // after snapshot.
    const QString laneId = laneCreated ? text(after, "id") : text(before, "id");
    if (laneId.isEmpty()) co_return Undo::nothing;
    const QString eventId = text(after, "eventNodeId");
    // The same id in both snapshots means that the event was rewritten and can be restored. An id
    // found only in after means that the run created the event, and undoing then deletes it.
    const bool eventExisted = !eventId.isEmpty() && eventId == text(before, "eventNodeId");
    // An item that changed nothing has nothing to undo, however often it is rolled back.
    if (!laneCreated && text(before, "payloadJson") == text(after, "payloadJson") &&
        (eventId.isEmpty() || (eventExisted && text(before, "eventLabel") == text(after, "eventLabel") &&
                               text(before, "eventPayloadJson") == text(after, "eventPayloadJson")))) {
        co_return Undo::nothing;
    }
    AppDatabase &database = _repository->database();
    const StoryTransactionBody<Undo> body = [&](DatabaseTransaction &tx) -> QCoro::Task<Undo> {
        // Undone only while the lane and its event still show what the run wrote.
        const SqlValue laneKey(laneId);
        const std::optional<StoryGraphNode> lane = co_await database.storyGraphNodes().findByKey(tx, laneKey);
        // A created lane that is gone is undone already. A lane from before the run was removed by
        // someone else, and that removal stands.
        if (!lane) co_return laneCreated ? Undo::nothing : Undo::kept;
        if (lane->payloadJson != text(after, "payloadJson")) {
            const bool asBefore = !laneCreated && lane->payloadJson == text(before, "payloadJson");
            co_return asBefore ? Undo::nothing : Undo::kept;
        }
        // Only snapshots that recorded the lane's block are held to this check. For those the
        // block must still exist, so a lane that has lost its block is kept.
        if (after.contains("laneBlockRevision")) {
            std::optional<StoryBlock> laneBlock;
            if (lane->blockId) laneBlock = co_await _repository->getBlock(tx, *lane->blockId);
            if (!laneBlock || !rollbackBlockAsWritten(*laneBlock, after, "laneBlockRevision", "laneBlockPayloadJson",
                                                      "laneBlockSummary", nullptr)) {
                co_return Undo::kept;
            }
        }
        std::optional<StoryGraphNode> event;
        if (!eventId.isEmpty()) {
            const SqlValue eventKey(eventId);
            event = co_await database.storyGraphNodes().findByKey(tx, eventKey);
            // A missing or changed event holds back the whole item, the lane included, even if the
            // lane itself still matches.
            if (!event || event->label != text(after, "eventLabel") ||
                event->payloadJson != text(after, "eventPayloadJson")) {
                co_return Undo::kept;
            }
            if (after.contains("eventBlockRevision")) {
                std::optional<StoryBlock> eventBlock;
                if (event->blockId) eventBlock = co_await _repository->getBlock(tx, *event->blockId);
                if (!eventBlock || !rollbackBlockAsWritten(*eventBlock, after, "eventBlockRevision",
                                                           "eventBlockPayloadJson", "eventBlockSummary",
                                                           "eventBlockTitle")) {
                    co_return Undo::kept;
                }
            }
        }
        if (laneCreated) {
            // A lane holding an event this run did not write is the author's now.
            const StoryGraphBundle bundle = co_await _repository->getGraphBundle(tx, lane->graphId);
            for (const StoryGraphNode &node : bundle.nodes) {
                // An event names its lane inside its payload and not by an edge, so each event's
                // payload has to be read. Only this item's own event is excepted: events that
                // other items put on the lane must be gone before the lane can be deleted.
                if (node.nodeType == eventType && node.id != eventId &&
                    text(object(node.payloadJson), "characterGraphNodeId") == laneId) {
                    co_return Undo::kept;
                }
            }
        }

        // Writing starts here. The event is dealt with before its lane, by restoring it if it
        // existed and deleting it otherwise.
        if (event && eventExisted) {
            const Json payload = object(text(before, "eventPayloadJson"));
            co_await _repository->updateGraphNode(tx, event->id, text(before, "eventLabel"), payload, std::nullopt);
            // The event's text is held by the node and by its block, so both are set back. Without
            // a recorded block payload only the node is.
            if (event->blockId && before.contains("eventBlockPayloadJson")) {
                const std::optional<Json> blockPayload = object(text(before, "eventBlockPayloadJson"));
                co_await _repository->_updateBlockRecord(tx, *event->blockId, blockPayload, std::nullopt,
                                                         rollbackOptionalText(before, "eventBlockSummary"),
                                                         rollbackOptionalText(before, "eventBlockTitle"));
            }
        } else if (event) {
            co_await _repository->deleteGraphNode(tx, event->id);
        }
        if (laneCreated) {
            co_await _repository->deleteGraphNode(tx, laneId);
            // Comes after the lane is deleted, because the protagonist is kept as long as any edge
            // touches it and the graph is read afresh for that test.
            co_await _undoCreatedProtagonist(tx, lane->graphId, after);
            co_return Undo::undone;
        }
        const Json lanePayload = object(text(before, "payloadJson"));
        co_await _repository->updateGraphNode(tx, laneId, rollbackOptionalText(before, "label"), lanePayload,
                                               std::nullopt);
        if (lane->blockId && before.contains("laneBlockPayloadJson")) {
            const std::optional<Json> blockPayload = object(text(before, "laneBlockPayloadJson"));
            co_await _repository->_updateBlockRecord(tx, *lane->blockId, blockPayload, std::nullopt,
                                                     rollbackOptionalText(before, "laneBlockSummary"), std::nullopt);
        }
        // Placing an event may have shifted others on the lane. Those still at the run's position
        // go back, those moved since stay.
        const Json beforeOrders = json::readObject(before, "eventSortOrders");
        const Json afterOrders = json::readObject(after, "eventSortOrders");
        co_await rollbackSortOrders(*_repository, tx, beforeOrders, afterOrders);
        co_return Undo::undone;
    };
    co_return co_await executor.transaction(body);
}

// Removes the protagonist node the run added along with the lane, if the after snapshot names one.
// It stays if its payload differs or if an edge still leads to or from it, and it may be gone
// already without harm.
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
    co_await _repository->deleteGraphNode(tx, protagonistId);
}

// Undoes only the summary, its source and the payload keys that came with it. The target is a
// block, and changes made since to the rest of its payload are carried through.
QCoro::Task<BookAnalysisAutoAdopter::Undo> BookAnalysisAutoAdopter::_undoNodeSummary(DatabaseExecutor &executor,
                                                                                     const AiAnalysisRunItem &item,
                                                                                     Json before, Json after) {
    const QString targetId = TextRules::trim(item.targetId.value_or(QString()));
    if (targetId.isEmpty()) co_return Undo::nothing;
    const StoryTransactionBody<Undo> body = [&](DatabaseTransaction &tx) -> QCoro::Task<Undo> {
        const std::optional<StoryBlock> block = co_await _repository->getBlock(tx, targetId);
        if (!block) co_return Undo::kept;
        // Text is compared without outer spaces, so stray blanks are no edit. The source must
        // still be "ai": the same text under another source is no longer taken for the run's.
        if (TextRules::trim(block->summary) != trimmed(after, "summary") ||
            block->sourceType != QLatin1String("ai")) {
            const bool asBefore = TextRules::trim(block->summary) == trimmed(before, "summary") &&
                                  block->sourceType == rollbackOptionalText(before, "sourceType").value_or(QStringLiteral("manual"));
            co_return asBefore ? Undo::nothing : Undo::kept;
        }
        // Starts from the payload as stored now, not from an old copy, which is what keeps later
        // changes to other keys.
        Json payload = object(block->payloadJson);
        const auto had = before.find("payloadBefore");
        const auto lacked = before.find("payloadAbsent");
        // payloadBefore holds old values and payloadAbsent names keys that did not exist. With
        // {"summaryLevel": 2} and ["summaryRunId"], a payload of level 5, a run id and a note ends
        // as level 2 and the note.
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
            // The snapshot recorded neither list, so the old values are unknown and the four
            // summary keys are dropped.
            for (const char *key : {"summaryFingerprint", "summaryRunId", "summaryWordCount", "summaryLevel"}) {
                payload.erase(key);
            }
        }
        const std::optional<Json> written = payload;
        const std::optional<QString> source =
            rollbackOptionalText(before, "sourceType").value_or(QStringLiteral("manual"));
        // Holds a value even when the old summary was empty, so that the empty text is passed on
        // as a value to write. A nullopt would mean that no summary was given.
        const std::optional<QString> summary = text(before, "summary");
        co_await _repository->_updateBlockRecord(tx, block->id, written, source, summary, std::nullopt);
        co_return Undo::undone;
    };
    co_return co_await executor.transaction(body);
}

} // namespace inkvale
