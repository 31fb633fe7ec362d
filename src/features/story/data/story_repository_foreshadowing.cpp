/*
 * Stores foreshadowing entries as story blocks of one kind and lists them per work. Both list
 * overloads and the duplicate search inside creation share one query helper and differ only in the
 * executor they hand it. Creation returns a matching block when there is one and otherwise builds
 * an entry, turns it into a block draft and inserts it. Saving maps an entry onto the general
 * block update, keyed by the entry's id.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_block_draft.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

const QString &storyForeshadowingKind() {
    static const QString kind = QStringLiteral("foreshadowing");
    return kind;
}

QCoro::Task<QList<StoryBlock>> storyForeshadowingList(AppDatabase *database, DatabaseExecutor *executor,
                                                      QString workId) {
    const QString where = QStringLiteral("\"work_id\" = ? AND \"kind\" = ?");
    const SqlArgs args{SqlValue(workId), SqlValue(storyForeshadowingKind())};
    // Newest first; the row id settles blocks with the same creation time, so their order does not
    // change between reads.
    const QString orderBy = QStringLiteral("\"created_at\" DESC, \"rowid\" DESC");
    co_return co_await database->storyBlocks().selectWhere(*executor, where, args, orderBy);
}

} // namespace

QCoro::Task<QList<StoryBlock>> StoryRepository::listForeshadowingBlocks(QString workId) {
    co_return co_await storyForeshadowingList(_database.get(), _database.get(), workId);
}

QCoro::Task<QList<StoryBlock>> StoryRepository::listForeshadowingBlocks(DatabaseExecutor &executor, QString workId) {
    co_return co_await storyForeshadowingList(_database.get(), &executor, workId);
}

QCoro::Task<StoryBlock> StoryRepository::createForeshadowingBlock(ForeshadowingDraft draft) {
    // The trimmed text is what gets checked, compared and stored, so a description of spaces alone
    // is refused before a transaction is opened.
    const QString description = TextRules::trim(draft.description);
    if (description.isEmpty()) throw StoryRefusal(StoryRefusal::foreshadowingBlank);

    AppDatabase *database = _database.get();
    // The search and the insert run in one transaction: two imports of one annotation at
    // the same time still make one block.
    const StoryTransactionBody<StoryBlock> body = [&, database](DatabaseTransaction &tx) -> QCoro::Task<StoryBlock> {
        const QList<StoryBlock> blocks = co_await storyForeshadowingList(database, &tx, draft.workId);
        for (const StoryBlock &block : blocks) {
            // The stored summary is trimmed as well, because saveForeshadowingEntry passes a
            // summary on as it stands: a saved "rain " still matches a new "rain".
            if (TextRules::trim(block.summary) != description) continue;
            // A payload that is not JSON fails the creation, as the reader of the row would.
            const Json payload = _decodeObject(block.payloadJson);
            const auto plantValue = payload.find("plant");
            const std::optional<ForeshadowingAnchor> plant =
                ForeshadowingAnchor::fromJson(plantValue == payload.end() ? Json(nullptr) : *plantValue);
            // Equal text alone is no duplicate; the planting place must match too. The same words
            // at offset 40 and at offset 90 of one chapter make two blocks, and a block without a
            // readable plant matches nothing.
            if (plant && plant->chapterId == draft.plant.chapterId && plant->startOffset == draft.plant.startOffset) {
                co_return StoryBlock(block);
            }
        }

        ForeshadowingEntry entry;
        entry.workId = draft.workId;
        entry.title = draft.resolvedTitle();
        entry.summary = description;
        entry.status = ForeshadowingStatus::planted;
        entry.importance = ForeshadowingImportance::sub;
        entry.origin = QStringLiteral("annotation");
        entry.plant = draft.plant;

        StoryBlockDraft blockDraft;
        blockDraft.workId = draft.workId;
        blockDraft.kind = storyForeshadowingKind();
        blockDraft.title = entry.title;
        blockDraft.summary = entry.summary;
        blockDraft.payload = entry.toPayload();
        blockDraft.sourceType = QStringLiteral("manual");
        blockDraft.sourceRefs = QStringList{QStringLiteral("chapter:") + draft.plant.chapterId};
        co_return co_await _createBlock(tx, blockDraft);
    };
    co_return co_await _database->transaction(body);
}

QCoro::Task<> StoryRepository::saveForeshadowingEntry(ForeshadowingEntry entry) {
    // The payload is rebuilt from the whole entry, so a caller must pass a complete entry and not
    // only the changed fields.
    const std::optional<Json> payload = entry.toPayload();
    const std::optional<QString> noSourceType;
    const std::optional<QString> summary = entry.summary;
    const std::optional<QString> title = entry.title;
    co_await updateBlock(entry.id, payload, noSourceType, summary, title);
}

} // namespace inkvale
