/*
 * Stores suggestions and moves them between proposed, accepted and rejected, the states that
 * decide whether applySuggestion will act on them. Each checked move reads the status and writes
 * the new one in a single transaction. Accepting also compares the source chapter's hash under
 * that chapter's lock, so a suggestion made from older text isn't accepted. Payload edits are
 * merged into the stored object and leave the status alone.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/data/story_suggestion_draft.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

namespace {

// These texts are stored in the row, and the apply step compares against the same accepted text,
// so a change here must be made there too.
constexpr QLatin1StringView storySuggestionsProposed{"proposed"};
constexpr QLatin1StringView storySuggestionsAccepted{"accepted"};
constexpr QLatin1StringView storySuggestionsRejected{"rejected"};

StateError storySuggestionsStatusRefused() {
    return StoryRefusal(StoryRefusal::suggestionStatusRefused);
}

} // namespace

// Uses the database itself as executor; the other overload lets a caller create the suggestion
// inside its own transaction.
QCoro::Task<StorySuggestion> StoryRepository::createSuggestion(StorySuggestionDraft draft) {
    co_return co_await createSuggestion(*_database, draft);
}

QCoro::Task<StorySuggestion> StoryRepository::createSuggestion(DatabaseExecutor &executor, StorySuggestionDraft draft) {
    const qint64 now = _now();
    const QString id = newId();
    // Every new suggestion starts as a proposal; the draft's status is not read.
    StorySuggestionsCompanion change =
        StorySuggestionsCompanion::insert(id, draft.workId, draft.kind, draft.targetType, now, now);
    change.chapterId = draft.chapterId;
    change.targetId = draft.targetId;
    change.status = QString(storySuggestionsProposed);
    change.promptJson = json::dump(draft.prompt);
    change.payloadJson = json::dump(draft.payload);
    // This is the hash that _assertSuggestionSourceCurrent later compares with the chapter. If it
    // is blank, the suggestion isn't bound to its source and is never judged stale.
    change.contextHash = draft.sourceContentHash;
    change.appliedAt = ColumnValue<qint64>::null();
    co_await _database->storySuggestions().insert(executor, change);
    const SqlValue key(id);
    // Returns the row as stored, not a copy put together from the draft.
    co_return co_await _database->storySuggestions().getByKeyOrThrow(executor, key);
}

QCoro::Task<StorySuggestion> StoryRepository::getSuggestionOrThrow(QString suggestionId) {
    co_return co_await getSuggestionOrThrow(*_database, suggestionId);
}

QCoro::Task<StorySuggestion> StoryRepository::getSuggestionOrThrow(DatabaseExecutor &executor, QString suggestionId) {
    const SqlValue key(suggestionId);
    co_return co_await _database->storySuggestions().getByKeyOrThrow(executor, key);
}

QCoro::Task<QList<StorySuggestion>> StoryRepository::listStorySuggestions(QString workId) {
    co_return co_await _database->storySuggestions().listByWork(*_database, workId);
}

// Moves a row to the given status if its current one is in allowedFrom, and refuses otherwise.
// Moving to the status it already has is refused too, unless the list contains it.
QCoro::Task<> StoryRepository::_updateSuggestionStatus(QString status, QString suggestionId, QStringList allowedFrom) {
    // Checked and written in one transaction, so two moves of one row never both pass.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(suggestionId);
        const std::optional<StorySuggestion> row = co_await _database->storySuggestions().findByKey(tx, key);
        // A missing row is ignored here, whereas acceptSuggestion throws for it.
        if (!row) co_return;
        if (!allowedFrom.contains(row->status)) throw storySuggestionsStatusRefused();
        co_await _database->storySuggestions().setStatus(tx, suggestionId, status, _now());
    };
    co_await _database->transaction(body);
}

// Accepts a proposed or previously rejected suggestion. A second accept is refused, since accepted
// isn't among the starting states.
QCoro::Task<> StoryRepository::acceptSuggestion(QString suggestionId) {
    const StorySuggestion first = co_await getSuggestionOrThrow(suggestionId);
    const std::function<QCoro::Task<>()> action = [this, suggestionId]() -> QCoro::Task<> {
        const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
            // Read again under the lock: the row's status may have moved while this waited.
            const StorySuggestion row = co_await getSuggestionOrThrow(tx, suggestionId);
            if (row.status != storySuggestionsProposed && row.status != storySuggestionsRejected) {
                throw storySuggestionsStatusRefused();
            }
            // Checked in the same transaction as the status change and, for source-bound rows,
            // under the chapter lock, so the text can't change between the two.
            co_await _assertSuggestionSourceCurrent(tx, row);
            co_await _database->storySuggestions().setStatus(tx, suggestionId, storySuggestionsAccepted, _now());
        };
        co_await _database->transaction(body);
    };
    // The first read serves only to choose the lock; the action reads the row again.
    co_await _withSuggestionSourceLock(first, action);
}

QCoro::Task<> StoryRepository::rejectSuggestion(QString suggestionId) {
    // An accepted suggestion can still be rejected as long as it hasn't been applied.
    const QStringList allowedFrom{storySuggestionsProposed, storySuggestionsAccepted};
    co_await _updateSuggestionStatus(storySuggestionsRejected, suggestionId, allowedFrom);
}

QCoro::Task<> StoryRepository::revertSuggestionToProposed(QString suggestionId) {
    const QStringList allowedFrom{storySuggestionsAccepted};
    co_await _updateSuggestionStatus(storySuggestionsProposed, suggestionId, allowedFrom);
}

// No status is checked here. applySuggestion reaches the same table call after its own checks.
QCoro::Task<> StoryRepository::markSuggestionApplied(QString suggestionId) {
    co_await _database->storySuggestions().markApplied(*_database, suggestionId, _now());
}

QCoro::Task<qint64> StoryRepository::repairStuckAcceptedSuggestions(QString workId) {
    co_return co_await _database->storySuggestions().revertStuckAcceptances(*_database, workId, _now());
}

// Merges the patch into the stored payload and returns the updated row. Read and write share a
// transaction, so two patches to different keys don't overwrite each other.
QCoro::Task<StorySuggestion> StoryRepository::updateSuggestionPayload(QString suggestionId, Json patch) {
    const StoryTransactionBody<StorySuggestion> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StorySuggestion> {
        const StorySuggestion row = co_await getSuggestionOrThrow(tx, suggestionId);
        Json payload = _decodeObject(row.payloadJson);
        const Json changes = _coerceObjectMap(patch);
        // Merges the top level only: {"mode":"block_patch","title":"A"} with {"title":"B"} keeps
        // the mode and replaces the title. A nested object is replaced whole, and a null is stored
        // as null and doesn't remove the key. A changed mode can alter which chapter must be
        // locked, which applySuggestion checks again once it holds the lock.
        for (auto it = changes.begin(); it != changes.end(); ++it) payload[it.key()] = it.value();
        co_await _database->storySuggestions().updatePayload(tx, suggestionId, json::dump(payload), _now());
        co_return co_await getSuggestionOrThrow(tx, suggestionId);
    };
    co_return co_await _database->transaction(body);
}

} // namespace inkvale
