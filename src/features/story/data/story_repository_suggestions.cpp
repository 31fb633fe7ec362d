#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/data/story_suggestion_draft.h"

namespace inkvale {

QCoro::Task<StorySuggestion> StoryRepository::createSuggestion(StorySuggestionDraft draft) {
    const qint64 now = _now();
    const QString id = _newId();
    // Every new suggestion starts as a proposal; the draft's status is not read.
    StorySuggestionsCompanion change =
        StorySuggestionsCompanion::insert(id, draft.workId, draft.kind, draft.targetType, now, now);
    change.chapterId = draft.chapterId;
    change.targetId = draft.targetId;
    change.status = QStringLiteral("proposed");
    change.promptJson = json::dump(draft.prompt);
    change.payloadJson = json::dump(draft.payload);
    change.contextHash = draft.sourceContentHash;
    change.appliedAt = ColumnValue<qint64>::null();
    co_await _database->storySuggestions().insert(*_database, change);
    const SqlValue key(id);
    co_return co_await _database->storySuggestions().getByKeyOrThrow(*_database, key);
}

} // namespace inkvale
