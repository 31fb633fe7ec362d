/*
 * Stores analysis runs and the items they wrote, so that progress, results and undo data can be
 * read back later. Most methods turn domain records into JSON, add an id or the current time and
 * pass the work to the tables. Methods that also take an executor let a caller place the write
 * inside its own transaction. The snapshot functions give the state before a change its JSON form.
 * writeRecordedRhythmSummary joins these parts, changing a node summary and logging the change in
 * one transaction.
 */
#include "features/ai/data/whole_book_analysis_repository.h"

#include "features/story/domain/summary_sync.h"

#include "features/story/data/story_repository.h"

#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_chapters_table.h"

#include <QUuid>

namespace inkvale {

// A null clock or an empty generator is replaced by a default, so the other methods use both
// without checking. Passing them in makes times and ids predictable; the default id is a UUID
// without braces.
WholeBookAnalysisRepository::WholeBookAnalysisRepository(std::shared_ptr<AppDatabase> database,
                                                         std::shared_ptr<AppClock> clock, IdGenerator newId)
    : _database(std::move(database)), _clock(clock ? std::move(clock) : AppClock::system()),
      _newId(newId ? std::move(newId) : IdGenerator([] { return QUuid::createUuid().toString(QUuid::WithoutBraces); })) {}

// The clock counts microseconds and the tables get milliseconds; the integer division drops the
// rest, so 1,999 becomes 1.
qint64 WholeBookAnalysisRepository::_nowMs() const { return _clock->nowMicros() / 1000; }

QCoro::Task<AiAnalysisRun> WholeBookAnalysisRepository::createRun(WholeBookAnalysisPreflight preflight,
                                                                 QString workId) {
    const QString id = _newId();
    const Json preflightJson = preflight.toJson();
    const Json options = WholeBookAnalysisOptions{}.toJson();
    co_await _database->aiAnalysisRuns().createRun(*_database, id, workId, preflight.totalChapters, preflightJson,
                                                   options, _nowMs());
    // The run is read back from the database, so the caller receives the row as stored, not a copy
    // put together here.
    co_return co_await getRunOrThrow(id);
}

QCoro::Task<AiAnalysisRun> WholeBookAnalysisRepository::createNodeRun(QString level, QString nodeId, Json options,
                                                                     Json preflight, QString workId) {
    const QString id = _newId();
    // Options that are no object are replaced by an empty one, because the named keys below can
    // only be set on an object. The preflight gets the same treatment.
    Json stored = options.is_object() ? options : Json::object();
    // Written over the caller's keys of the same name.
    stored.erase("nodeId");
    stored.erase("level");
    stored["nodeId"] = json::string(nodeId);
    stored["level"] = json::string(level);
    const Json storedPreflight = preflight.is_object() ? preflight : Json::object();
    co_await _database->aiAnalysisRuns().createNodeRun(*_database, id, workId, storedPreflight, stored, _nowMs());
    co_return co_await getRunOrThrow(id);
}

QCoro::Task<AiAnalysisRun> WholeBookAnalysisRepository::getRunOrThrow(QString runId) {
    co_return co_await _database->aiAnalysisRuns().getRunOrThrow(*_database, runId);
}

QCoro::Task<> WholeBookAnalysisRepository::markStatus(QString runId, WholeBookAnalysisRunStatus status,
                                                      std::optional<QString> error,
                                                      std::optional<WholeBookAnalysisMetrics> metrics) {
    // The overload without an executor runs directly on the database; both share one body, so the
    // conversion to JSON stays the same inside and outside a transaction.
    co_await markStatus(*_database, runId, status, error, metrics);
}

QCoro::Task<> WholeBookAnalysisRepository::markStatus(DatabaseExecutor &executor, QString runId,
                                                      WholeBookAnalysisRunStatus status, std::optional<QString> error,
                                                      std::optional<WholeBookAnalysisMetrics> metrics) {
    // Missing metrics stay an empty optional instead of becoming an empty JSON object, so the
    // table can tell "not given" from "given but empty".
    std::optional<Json> metricsJson;
    if (metrics) metricsJson = metrics->toJson();
    const QString name = memberName(status);
    co_await _database->aiAnalysisRuns().markStatus(executor, runId, name, _nowMs(), error, metricsJson);
}

QCoro::Task<> WholeBookAnalysisRepository::updateProgress(QString runId, WholeBookAnalysisProgress progress,
                                                          qint64 completedChapters, qint64 failedChapters,
                                                          qint64 lastChapterSortOrder,
                                                          std::optional<QString> lastStateJson,
                                                          std::optional<WholeBookAnalysisMetrics> metrics) {
    const Json progressJson = progress.toJson();
    std::optional<Json> metricsJson;
    if (metrics) metricsJson = metrics->toJson();
    co_await _database->aiAnalysisRuns().updateProgress(*_database, runId, progressJson, completedChapters,
                                                        failedChapters, lastChapterSortOrder, lastStateJson,
                                                        metricsJson);
}

QCoro::Task<QString> WholeBookAnalysisRepository::addItem(QString runId, QString kind,
                                                          std::optional<QString> chapterId, QString action,
                                                          Json after, Json before, Json evidence,
                                                          std::optional<QString> suggestionId,
                                                          std::optional<QString> targetId) {
    co_return co_await addItem(*_database, runId, kind, chapterId, action, after, before, evidence, suggestionId,
                               targetId);
}

QCoro::Task<QString> WholeBookAnalysisRepository::addItem(DatabaseExecutor &executor, QString runId, QString kind,
                                                          std::optional<QString> chapterId, QString action,
                                                          Json after, Json before, Json evidence,
                                                          std::optional<QString> suggestionId,
                                                          std::optional<QString> targetId) {
    // The id is made before the insert so that it can be returned without another query.
    const QString id = _newId();
    co_await _database->aiAnalysisRunItems().addItem(executor, id, runId, kind, chapterId, action, after, _nowMs(),
                                                     before, evidence, suggestionId, targetId);
    co_return id;
}

QCoro::Task<qint64> WholeBookAnalysisRepository::pruneRolledBackSuggestions(QString workId) {
    // The retention period is subtracted from the current time to give the cutoff; only runs
    // rolled back before that moment are affected.
    const qint64 before = _nowMs() - rolledBackSuggestionRetentionMs;
    co_return co_await _database->storySuggestions().deleteSupersededOfRunsRolledBackBefore(*_database, workId, before);
}

QCoro::Task<QList<AiAnalysisRun>> WholeBookAnalysisRepository::listRuns(QString workId) {
    co_return co_await _database->aiAnalysisRuns().listRuns(*_database, workId);
}

QCoro::Task<QList<AiAnalysisRunItem>> WholeBookAnalysisRepository::listItems(QString runId) {
    co_return co_await listItems(*_database, runId);
}

QCoro::Task<QList<AiAnalysisRunItem>> WholeBookAnalysisRepository::listItems(DatabaseExecutor &executor,
                                                                           QString runId) {
    co_return co_await _database->aiAnalysisRunItems().listItems(executor, runId);
}

QCoro::Task<QList<AiAnalysisRunItem>> WholeBookAnalysisRepository::listReversibleItems(QString runId) {
    co_return co_await listReversibleItems(*_database, runId);
}

QCoro::Task<QList<AiAnalysisRunItem>> WholeBookAnalysisRepository::listReversibleItems(DatabaseExecutor &executor,
                                                                                     QString runId) {
    co_return co_await _database->aiAnalysisRunItems().listReversibleItems(executor, runId);
}

// Rebuilds the written counts from the stored items, so they do not depend on counters held in
// memory. Rows are counted, not distinct targets: one character with three update items adds 3.
QCoro::Task<WholeBookAnalysisMetrics> WholeBookAnalysisRepository::writtenCounts(QString runId) {
    const QString sql = QStringLiteral(
        "SELECT \"kind\", \"action\", COUNT(*) FROM \"ai_analysis_run_items\" WHERE \"run_id\" = ? AND "
        "\"action\" IN ('create', 'update') GROUP BY \"kind\", \"action\"");
    const SqlArgs args{SqlValue(runId)};
    const SqlRows rows = co_await _database->select(sql, args);
    WholeBookAnalysisMetrics counts;
    // Each row is one pair of kind and action, with columns in the order of the SELECT; changing
    // that order means changing the indexes here.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString kind = rows.at(i, 0).text();
        const bool created = rows.at(i, 1).text() == QLatin1String("create");
        const qint64 n = rows.at(i, 2).integer();
        // The conditional picks the field itself, and the sum is added to it. Characters and world
        // facts keep created and updated apart; the other kinds put both into one field, so 2
        // created and 3 updated relationships arrive as two rows and give 5. That is why the
        // values are added and not assigned. A kind not named here, such as node_summary, counts
        // nowhere.
        if (kind == QLatin1String("character")) (created ? counts.charactersCreated : counts.charactersUpdated) += n;
        else if (kind == QLatin1String("world")) (created ? counts.worldFactsCreated : counts.worldFactsUpdated) += n;
        else if (kind == QLatin1String("event")) counts.eventsCreated += n;
        else if (kind == QLatin1String("relationship")) counts.relationshipsChanged += n;
        else if (kind == QLatin1String("faction")) counts.factionsWritten += n;
        else if (kind == QLatin1String("power")) counts.powerStagesWritten += n;
        else if (kind == QLatin1String("foreshadowing")) counts.foreshadowingsWritten += n;
    }
    co_return counts;
}

// A missing card is recorded as {"exists": false} alone, which keeps it distinct from a card whose
// fields are empty. An undo can then tell removing a card from restoring one.
Json WholeBookAnalysisRepository::chapterCardSnapshot(const std::optional<StoryChapterCard> &card) {
    Json out = Json::object();
    out["exists"] = card.has_value();
    if (!card) return out;
    out["workId"] = json::string(card->workId);
    out["functionKind"] = json::string(card->functionKind);
    out["signalsJson"] = json::string(card->signalsJson);
    out["openThreadsJson"] = json::string(card->openThreadsJson);
    out["contentHash"] = json::string(card->contentHash);
    out["updatedAt"] = card->updatedAt;
    return out;
}

// Replaces the nine written counts and leaves the other metrics, such as cost and model calls, as
// they were. The values are assigned, so taking the same counts twice does not double them. A new
// written count has to be added both here and in writtenCounts.
void WholeBookAnalysisRepository::takeWrittenCounts(WholeBookAnalysisMetrics &metrics,
                                                    const WholeBookAnalysisMetrics &counts) {
    metrics.charactersCreated = counts.charactersCreated;
    metrics.charactersUpdated = counts.charactersUpdated;
    metrics.eventsCreated = counts.eventsCreated;
    metrics.relationshipsChanged = counts.relationshipsChanged;
    metrics.worldFactsCreated = counts.worldFactsCreated;
    metrics.worldFactsUpdated = counts.worldFactsUpdated;
    metrics.factionsWritten = counts.factionsWritten;
    metrics.powerStagesWritten = counts.powerStagesWritten;
    metrics.foreshadowingsWritten = counts.foreshadowingsWritten;
}

QCoro::Task<std::optional<AiAnalysisRun>> WholeBookAnalysisRepository::latestResumableRun(QString workId) {
    co_return co_await _database->aiAnalysisRuns().latestResumableRun(*_database, workId);
}

QCoro::Task<std::optional<AiAnalysisRun>> WholeBookAnalysisRepository::latestCompletedRun(QString workId) {
    co_return co_await _database->aiAnalysisRuns().latestCompletedRun(*_database, workId);
}

Json WholeBookAnalysisRepository::decodeJson(const QString &text) { return jsonObjectColumn(text); }

Json WholeBookAnalysisRepository::chapterSummarySnapshot(const StoryChapter &chapter) {
    Json out = Json::object();
    out["summary"] = json::string(chapter.summary);
    out["summarySource"] = json::string(chapter.summarySource);
    // A chapter without a summary time gets an explicit null, so the key is present in every
    // snapshot.
    out["summaryUpdatedAt"] = chapter.summaryUpdatedAt ? Json(*chapter.summaryUpdatedAt) : Json(nullptr);
    return out;
}

// Describes a summary written by the AI: it carries no author approval, asks for none and starts
// no synchronisation in either direction. baseRevision and previousSummary say which state of the
// block the new text was made from.
SummaryChangeProposal aiRhythmSummaryProposal(const QString &blockId, qint64 baseRevision, const QString &previousSummary,
                                              const QString &summary) {
    SummaryChangeProposal proposal;
    proposal.targetId = blockId;
    proposal.baseRevision = baseRevision;
    proposal.summary = summary;
    proposal.origin = SummaryChangeOrigin::ai;
    proposal.direction = SummarySyncDirection::none;
    proposal.authorApproved = false;
    proposal.requiresApproval = false;
    proposal.previousSummary = previousSummary;
    return proposal;
}

Json recordedRhythmSummaryAfter(const QString &summary, const QString &fingerprint, const QString &runId) {
    Json after = Json::object();
    after["summary"] = json::string(summary);
    after["fingerprint"] = json::string(fingerprint);
    after["runId"] = json::string(runId);
    // The length is counted in UTF-16 units, not in words separated by spaces: a common Chinese
    // character counts 1, and "two words" counts 9.
    after["wordCount"] = qint64(summary.size());
    return after;
}

// Accepts the summary and adds the run item in the same transaction, so a summary is not stored
// without the record needed to undo it, nor a record without its summary. The patch is used twice:
// it goes into the accepted change, and its keys decide which old payload values are saved.
QCoro::Task<> writeRecordedRhythmSummary(StoryRepository &story, WholeBookAnalysisRepository &runs,
                                         SummaryChangeProposal proposal, Json patch, QString runId, QString levelName,
                                         QString title, Json after) {
    StoryRepository *repository = &story;
    WholeBookAnalysisRepository *items = &runs;
    // The body is a coroutine that reaches its captures through this function object, and those
    // refer to parameters of the surrounding coroutine. Both must stay alive until the transaction
    // has finished, which the named local and the co_await below ensure.
    const StoryTransactionBody<> write = [&, repository, items](DatabaseTransaction &tx) -> QCoro::Task<> {
        const std::optional<Json> patchArg = patch;
        // The before record is built from the block returned here, so it depends on that being the
        // state ahead of the change.
        const StoryBlock was = co_await repository->acceptRhythmSummaryChange(tx, proposal, true, patchArg);
        const Json wasPayload = WholeBookAnalysisRepository::decodeJson(was.payloadJson);
        Json payloadBefore = Json::object();
        Json payloadAbsent = Json::array();
        // Splits the patched keys by whether the old payload had them, since an undo must restore
        // some and remove others. With the patch {"a": 1, "b": 2} and the old payload {"a": 0,
        // "c": 9}, payloadBefore is {"a": 0} and payloadAbsent is ["b"]; c is left out because the
        // patch does not touch it.
        for (auto it = patch.begin(); it != patch.end(); ++it) {
            const auto had = wasPayload.find(it.key());
            if (had != wasPayload.end()) {
                payloadBefore[it.key()] = *had;
            } else {
                payloadAbsent.push_back(it.key());
            }
        }
        Json before = Json::object();
        before["summary"] = json::string(was.summary);
        before["sourceType"] = json::string(was.sourceType);
        before["level"] = json::string(levelName);
        before["title"] = json::string(title);
        before["payloadBefore"] = payloadBefore;
        before["payloadAbsent"] = payloadAbsent;
        // This optional holds a null text, while noSuggestion below holds no value at all; the two
        // reach addItem as different arguments.
        const std::optional<QString> noChapter = QString();
        const std::optional<QString> targetId = was.id;
        const QString action = QStringLiteral("update");
        const QString kind = QStringLiteral("node_summary");
        const Json noEvidence = Json::object();
        const std::optional<QString> noSuggestion;
        // Uses the overload that takes tx; the one without an executor would write through the
        // database itself and not through this transaction.
        co_await items->addItem(tx, runId, kind, noChapter, action, after, before, noEvidence, noSuggestion, targetId);
    };
    co_await story.database().transaction(write);
}

} // namespace inkvale
