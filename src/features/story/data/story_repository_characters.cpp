/*
 * Stores, ranks, finds and deletes the characters of a work, which are kept as story blocks of
 * kind "character" with their details in a JSON payload. The lists and the name lookup share one
 * coroutine that selects the rows, decodes them, drops temporary and unreadable ones and sorts the
 * rest. Saving, promoting and batch saving all end in _saveCharacter, which accepts an open
 * transaction so that several steps can commit or fail together. Mention counts live inside the
 * payload; the recount keeps them up to date for one chapter, and deletion consults both them and
 * the chapter texts.
 */
#include "features/story/data/story_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/chapter_mention_service.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QFuture>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView characterKind{"character"};

QString characterNotOfWorkMessage() { return QStringLiteral("Not a character of this work."); }

// Keeps the row beside its decoded profile, because ranking needs updatedAt from the one and the
// tier and mention count from the other, and callers ask for either.
struct CharacterEntry {
    StoryBlock block;
    StoryCharacterProfile profile;
};

Json characterTextOrNull(const std::optional<QString> &text) { return text ? json::string(*text) : Json(nullptr); }

// The profile of a character block; a payload that is not JSON (or nests too deep) fails with
// an error naming the block.
StoryCharacterProfile characterProfileOf(const StoryBlock &block) {
    Json payload;
    try {
        payload = StoryRepository::_decodeObject(block.payloadJson);
    } catch (const AppException &error) {
        throw AppException(error.code(), QStringLiteral("Character block %1: payloadJson cannot be read: %2")
                                             .arg(block.id, error.message()));
    }
    return StoryCharacterProfile::fromBlock(block, payload);
}

// The result of one slice. Unreadable ids are carried back instead of being logged by the worker,
// so the caller reports them in one place once the slices are joined.
struct DecodedCharacters {
    QList<CharacterEntry> entries;
    QStringList unreadable;
};

// The readable, non-temporary characters among blocks [from, to). Pure: runs on any thread.
DecodedCharacters decodeCharacters(const QList<StoryBlock> &blocks, qsizetype from, qsizetype to) {
    DecodedCharacters decoded;
    decoded.entries.reserve(to - from);
    for (qsizetype k = from; k < to; ++k) {
        const StoryBlock &block = blocks.at(k);
        // Unlike characterProfileOf, this does not throw on a broken payload: one bad row costs
        // its own entry, not the whole list.
        const std::optional<Json> payload = json::tryParse(block.payloadJson);
        if (!payload) {
            decoded.unreadable << block.id;
            continue;
        }
        // fromBlock reads anything but an object as an empty one.
        StoryCharacterProfile profile = StoryCharacterProfile::fromBlock(block, *payload);
        if (profile.roleTier == StoryCharacterRoleTier::temporary) continue;
        decoded.entries.append(CharacterEntry{block, std::move(profile)});
    }
    return decoded;
}

// Below this many blocks the list is decoded in place; above it in parallel off the UI thread,
// since every picker, the "@" menu and the AI context read the whole list on each opening.
constexpr qsizetype characterParallelDecodeFrom = 256;

// The work's stored, readable, non-temporary characters in ranking order.
QCoro::Task<QList<CharacterEntry>> rankedCharacters(AppDatabase &database, DatabaseExecutor &executor, QString workId) {
    const SqlArgs args{SqlValue(workId), SqlValue(characterKind)};
    const QString where = QStringLiteral("\"work_id\" = ? AND \"kind\" = ?");
    // Newest first, with the higher rowid first among equal times. The stable sort below keeps
    // this order for characters that its comparison finds equal.
    const QString order = QStringLiteral("\"updated_at\" DESC, \"rowid\" DESC");
    QList<StoryBlock> selected = co_await database.storyBlocks().selectWhere(executor, where, args, order);
    // Shared with the decoding threads, read-only.
    const auto blocks = std::make_shared<const QList<StoryBlock>>(std::move(selected));
    const qsizetype count = blocks->size();
    DecodedCharacters decoded;
    if (count < characterParallelDecodeFrom) {
        decoded = decodeCharacters(*blocks, 0, count);
    } else {
        // At least one part, so the divisions below never divide by zero, and at most eight. From
        // 256 blocks up, each slice therefore holds at least 32.
        const int parts = std::clamp(QThread::idealThreadCount(), 1, 8);
        QList<QFuture<DecodedCharacters>> futures;
        for (int part = 0; part < parts; ++part) {
            // Multiplying before dividing spreads the remainder and leaves no gap or overlap
            // between slices. 300 blocks in 8 parts end at 37, 75, 112, 150, 187, 225, 262 and
            // 300, so each slice has 37 or 38.
            const qsizetype from = count * part / parts;
            const qsizetype to = count * (part + 1) / parts;
            // The shared pointer is captured by value, so the list lives until the last slice is
            // done, even if this coroutine ends early because an awaited slice failed.
            futures << QtConcurrent::run([blocks, from, to] { return decodeCharacters(*blocks, from, to); });
        }
        decoded.entries.reserve(count);
        // Awaited in slice order, not in order of finishing, so that the joined list is still in
        // the order of the query.
        for (QFuture<DecodedCharacters> &future : futures) {
            DecodedCharacters part = co_await future;
            decoded.entries.append(std::move(part.entries));
            decoded.unreadable.append(part.unreadable);
        }
    }
    // Never the payload itself: it is the author's text.
    for (const QString &id : std::as_const(decoded.unreadable)) {
        AppDiagnostics::log(QStringLiteral("[story] unreadable character payload %1").arg(id));
    }
    std::stable_sort(decoded.entries.begin(), decoded.entries.end(), [](const CharacterEntry &a, const CharacterEntry &b) {
        return StoryRepository::_compareCharacterBlocks(a.block, a.profile, b.block, b.profile);
    });
    co_return decoded.entries;
}

// Whether a relationship lane of the work stands for the character.
QCoro::Task<bool> characterHasBondLane(DatabaseExecutor &executor, QString workId, QString characterBlockId) {
    const QString sql = QStringLiteral(
        "SELECT n.\"payload_json\" FROM \"story_graph_nodes\" AS n JOIN \"story_graphs\" AS g ON g.\"id\" = n.\"graph_id\" "
        "WHERE g.\"work_id\" = ? AND n.\"node_type\" IN (?, ?)");
    const SqlArgs args{SqlValue(workId), SqlValue(QStringLiteral("bond_protagonist")),
                       SqlValue(QStringLiteral("bond_character"))};
    const SqlRows rows = co_await executor.select(sql, args);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const std::optional<Json> payload = json::tryParse(rows.at(row, 0).text());
        // A lane whose payload cannot be read, or is not an object, names nobody and so does not
        // hold back a deletion.
        if (!payload || !payload->is_object()) continue;
        const auto named = payload->find("characterBlockId");
        if (named == payload->end() || !named->is_string()) continue;
        // Only the id from the payload is trimmed, so characterBlockId must arrive without
        // surrounding spaces; deletion passes the stored block's own id.
        if (TextRules::trim(json::toQString(named->get<std::string>())) == characterBlockId) co_return true;
    }
    co_return false;
}

} // namespace

// Builds the whole payload from the draft alone. An update replaces the stored payload with this
// one, so a new profile field must be added here as well, or the next save drops it.
Json StoryRepository::_buildCharacterPayload(const StoryCharacterDraft &draft) {
    Json payload = Json::object();
    payload["roleTier"] = json::string(storageValue(draft.roleTier));
    // The text is mapped to a known gender and back, so a recognised one is stored in its standard
    // form and anything else becomes null.
    const std::optional<StoryCharacterGender> gender = storyCharacterGenderFromValue(draft.gender);
    payload["gender"] = gender ? json::string(genderText(*gender)) : Json(nullptr);
    payload["avatarUri"] = characterTextOrNull(draft.avatarUri);
    payload["story"] = characterTextOrNull(draft.story);
    Json aliases = Json::array();
    for (const QString &alias : draft.aliases) aliases.push_back(json::string(alias));
    payload["aliases"] = std::move(aliases);
    Json tags = Json::array();
    for (const QString &tag : normalizeStoryCharacterTags(draft.tags)) tags.push_back(json::string(tag));
    payload["tags"] = std::move(tags);
    payload["mentionCount"] = draft.mentionCount;
    Json counts = Json::object();
    for (auto it = draft.chapterMentionCounts.cbegin(); it != draft.chapterMentionCounts.cend(); ++it) {
        counts[json::toStd(it.key())] = it.value();
    }
    payload["chapterMentionCounts"] = std::move(counts);
    payload["promotedFromTemporary"] = draft.promotedFromTemporary;
    payload["powerStageNodeId"] = characterTextOrNull(draft.powerStageNodeId);
    payload["powerStageName"] = characterTextOrNull(draft.powerStageName);
    return payload;
}

// Lower tier value first, then more mentions, then the later update. Within one tier, 12 mentions
// come before 3 whatever the dates; with 12 each, the more recently updated leads. Full ties
// return false both ways, as the sort requires.
bool StoryRepository::_compareCharacterBlocks(const StoryBlock &left, const StoryCharacterProfile &leftProfile,
                                              const StoryBlock &right, const StoryCharacterProfile &rightProfile) {
    if (leftProfile.roleTier != rightProfile.roleTier) return leftProfile.roleTier < rightProfile.roleTier;
    if (leftProfile.mentionCount != rightProfile.mentionCount) {
        return leftProfile.mentionCount > rightProfile.mentionCount;
    }
    return left.updatedAt > right.updatedAt;
}

QCoro::Task<StoryBlock> StoryRepository::saveCharacter(StoryCharacterDraft draft, QString workId) {
    co_return co_await _saveCharacter(*_database, std::move(draft), std::move(workId));
}

// Creates a block when the draft names none, otherwise updates the one it names. The executor may
// be the database or a transaction that is already open, which is how promotion and batch saving
// include this write in their own.
QCoro::Task<StoryBlock> StoryRepository::_saveCharacter(DatabaseExecutor &executor, StoryCharacterDraft draft,
                                                        QString workId) {
    // Refused before any database work here. Promotion to a tier that is not formal ends here too,
    // and in a batch the exception undoes the drafts saved before it.
    if (!draft.isFormalRole()) {
        throw StoryRefusal(StoryRefusal::temporaryCharacterNotStored);
    }
    const Json payload = _buildCharacterPayload(draft);
    const QString summary = draft.summary.value_or(QString());
    if (!draft.characterBlockId) {
        StoryBlockDraft created;
        created.workId = workId;
        created.kind = characterKind;
        // The chapter is taken from the draft only on creation; the update below does not set it.
        created.chapterId = draft.chapterId;
        created.title = draft.characterName;
        created.summary = summary;
        created.payload = payload;
        created.sourceType = draft.sourceType;
        co_return co_await _createBlock(executor, created);
    }
    const QString blockId = *draft.characterBlockId;
    const qint64 now = _now();
    // Checked where it is written: a stale id or a suggestion's target must never turn a beat,
    // a world entry or another work's character into this one.
    const StoryTransactionBody<StoryBlock> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<StoryBlock> {
        const SqlValue key(blockId);
        const StoryBlock stored = co_await _database->storyBlocks().getByKeyOrThrow(tx, key);
        if (stored.kind != characterKind || stored.workId != workId) throw StateError(characterNotOfWorkMessage());
        StoryBlocksCompanion change;
        change.title = draft.characterName;
        change.summary = summary;
        change.payloadJson = json::dump(payload);
        change.sourceType = draft.sourceType;
        // The revision was read in this same transaction, so the step is exactly one from the
        // stored value: 4 becomes 5.
        change.revision = stored.revision + 1;
        change.updatedAt = now;
        co_await _database->storyBlocks().updateByKey(tx, change, key);
        co_return co_await _database->storyBlocks().getByKeyOrThrow(tx, key);
    };
    // The body reads its captures through the lambda object, and most of them refer to this
    // coroutine's own variables. Both must stay alive until the transaction has ended, which
    // awaiting it here ensures.
    co_return co_await executor.transaction(body);
}

QCoro::Task<StoryBlock> StoryRepository::promoteCharacter(QString characterBlockId, StoryCharacterRoleTier roleTier) {
    const StoryTransactionBody<StoryBlock> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryBlock> {
        const SqlValue key(characterBlockId);
        const StoryBlock stored = co_await _database->storyBlocks().getByKeyOrThrow(tx, key);
        if (stored.kind != characterKind) throw StateError(characterNotOfWorkMessage());
        // An unreadable payload stops the promotion here. Going on would overwrite the stored text
        // with a payload built from nothing.
        const StoryCharacterProfile profile = characterProfileOf(stored);
        StoryCharacterDraftOverrides overrides;
        overrides.sourceType = QStringLiteral("manual");
        StoryCharacterDraft draft = profile.toDraft(overrides);
        draft.roleTier = roleTier;
        draft.promotedFromTemporary = true;
        // Passing tx keeps the read above and this write in one transaction. The caller gives no
        // work id, so the one in the profile is used.
        co_return co_await _saveCharacter(tx, draft, profile.workId);
    };
    co_return co_await _database->transaction(body);
}

QCoro::Task<std::optional<StoryBlock>> StoryRepository::findCharacterByName(QString name, QString workId) {
    co_return co_await findCharacterByName(*_database, name, workId);
}

// Compares trimmed titles with case respected and does not look at aliases. If several characters
// share a name, the highest ranked one is returned; temporary and unreadable ones are not found.
QCoro::Task<std::optional<StoryBlock>> StoryRepository::findCharacterByName(DatabaseExecutor &executor, QString name,
                                                                            QString workId) {
    const QString wanted = TextRules::trim(name);
    const QList<CharacterEntry> entries = co_await rankedCharacters(*_database, executor, workId);
    for (const CharacterEntry &entry : entries) {
        if (TextRules::trim(entry.block.title) == wanted) co_return entry.block;
    }
    co_return std::nullopt;
}

QCoro::Task<QList<StoryBlock>> StoryRepository::listCharacterBlocks(QString workId) {
    co_return co_await listCharacterBlocks(*_database, workId);
}

// Every payload is decoded although only the blocks are returned, since both the ranking and the
// removal of temporary characters depend on the profile.
QCoro::Task<QList<StoryBlock>> StoryRepository::listCharacterBlocks(DatabaseExecutor &executor, QString workId) {
    const QList<CharacterEntry> entries = co_await rankedCharacters(*_database, executor, workId);
    QList<StoryBlock> blocks;
    blocks.reserve(entries.size());
    for (const CharacterEntry &entry : entries) blocks.append(entry.block);
    co_return blocks;
}

QCoro::Task<QList<StoryCharacterProfile>> StoryRepository::listCharacterProfiles(QString workId) {
    const QList<CharacterEntry> entries = co_await rankedCharacters(*_database, *_database, workId);
    QList<StoryCharacterProfile> profiles;
    profiles.reserve(entries.size());
    for (const CharacterEntry &entry : entries) profiles.append(entry.profile);
    co_return profiles;
}

QCoro::Task<QList<StoryCharacterProfile>> StoryRepository::listCharacterProfilesForScope(StoryCharacterReferenceScope scope,
                                                                                         QString workId) {
    co_return co_await _listCharacterProfilesForScope(*_database, scope, workId);
}

// Filters after ranking, so the order is kept. Temporary characters are already gone by then,
// whatever the scope.
QCoro::Task<QList<StoryCharacterProfile>>
StoryRepository::_listCharacterProfilesForScope(DatabaseExecutor &executor, StoryCharacterReferenceScope scope,
                                                QString workId) {
    const QList<CharacterEntry> entries = co_await rankedCharacters(*_database, executor, workId);
    QList<StoryCharacterProfile> profiles;
    for (const CharacterEntry &entry : entries) {
        if (storyCharacterMatchesScope(entry.profile.roleTier, scope)) profiles.append(entry.profile);
    }
    co_return profiles;
}

QCoro::Task<std::optional<StoryCharacterProfile>> StoryRepository::getCharacterProfile(QString blockId) {
    co_return co_await getCharacterProfile(*_database, blockId);
}

// Differs from the lists in two ways: a temporary character is returned too, and an unreadable
// payload throws instead of being skipped. A missing block or one of another kind gives nullopt.
QCoro::Task<std::optional<StoryCharacterProfile>> StoryRepository::getCharacterProfile(DatabaseExecutor &executor,
                                                                                       QString blockId) {
    const std::optional<StoryBlock> block = co_await getBlock(executor, blockId);
    if (!block || block->kind != characterKind) co_return std::nullopt;
    co_return characterProfileOf(*block);
}

// The result follows the order of blockIds, not the ranking. Ids that match no formal character of
// the work are left out, and repeated ids give repeated profiles: for "c2", "c9", "c2", where only
// "c2" is known, it holds that profile twice.
QCoro::Task<QList<StoryCharacterProfile>> StoryRepository::listCharacterProfilesByIds(QStringList blockIds,
                                                                                      QString workId) {
    QStringList wanted;
    for (const QString &id : blockIds) {
        const QString trimmed = TextRules::trim(id);
        if (!trimmed.isEmpty()) wanted << trimmed;
    }
    QList<StoryCharacterProfile> profiles;
    if (wanted.isEmpty()) co_return profiles;
    const QList<StoryCharacterProfile> formal =
        co_await listCharacterProfilesForScope(StoryCharacterReferenceScope::formal, workId);
    QHash<QString, qsizetype> indexOf;
    for (qsizetype k = 0; k < formal.size(); ++k) indexOf.insert(formal.at(k).characterBlockId, k);
    for (const QString &id : std::as_const(wanted)) {
        const auto found = indexOf.constFind(id);
        if (found != indexOf.constEnd()) profiles.append(formal.at(*found));
    }
    co_return profiles;
}

// Reads the chapters one by one and stops at the first that names the character. A chapter without
// readable content counts as not naming it.
QCoro::Task<bool> StoryRepository::_isCharacterMentionedInChapters(QString workId, QString name, QStringList aliases) {
    const QList<StoryChapter> chapters = co_await listChapters(workId);
    for (const StoryChapter &chapter : chapters) {
        const ChapterContentFormat format = _resolveChapterContentFormatForMarkdownRead(chapter);
        const QString documentId = ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
        const std::optional<QString> body = co_await _documentStore->readChapterContent(documentId, chapter.workId, format);
        if (body && ChapterMentionService::countNamed(*body, name, aliases) > 0) co_return true;
    }
    co_return false;
}

// Recounts one chapter for every character of the work against the text passed in, which the
// caller chooses. Rows are read directly rather than through rankedCharacters, so temporary
// characters are counted too. No transaction is opened here; the updates commit together only if
// the executor is one.
QCoro::Task<> StoryRepository::_recountChapterMentions(DatabaseExecutor &executor, QString workId, QString chapterId,
                                                       QString text) {
    const SqlArgs args{SqlValue(workId), SqlValue(characterKind)};
    const QList<StoryBlock> blocks =
        co_await _database->storyBlocks().selectWhere(executor, QStringLiteral("\"work_id\" = ? AND \"kind\" = ?"), args);
    const std::string key = json::toStd(chapterId);
    for (const StoryBlock &block : blocks) {
        std::optional<Json> payload = json::tryParse(block.payloadJson);
        // An unreadable payload is left for its owner to repair.
        if (!payload || !payload->is_object()) continue;
        const StoryCharacterProfile profile = StoryCharacterProfile::fromBlock(block, *payload);
        const qint64 now = ChapterMentionService::countNamed(text, profile.characterName, profile.aliases);
        const bool listed = profile.chapterMentionCounts.contains(chapterId);
        // An unlisted chapter counts as 0, so its first count is added to the total in full. With
        // a total of 10, going from 3 to 5 in this chapter gives 12, and going from 3 to 0 gives
        // 7.
        const qint64 was = profile.chapterMentionCounts.value(chapterId, 0);
        // Equal numbers are not enough to skip the write. A chapter listed with a count of 0 has
        // now and was both 0, yet goes on so that its entry is erased; left in place, it would
        // make deletion refuse the character.
        if (now == was && listed == (now > 0)) continue;
        // The stored JSON is patched, not rebuilt, so its other keys survive. A missing key
        // appears here as null, which the next line turns into an object.
        Json &counts = (*payload)["chapterMentionCounts"];
        if (!counts.is_object()) counts = Json::object();
        if (now > 0) {
            counts[key] = now;
        } else {
            counts.erase(key);
        }
        // By the difference: a total brought by an import without chapter entries stays whole.
        (*payload)["mentionCount"] = std::max<qint64>(0, profile.mentionCount - was + now);
        // Neither revision nor updatedAt is set, so a recount does not pass for an edit or lift
        // the character among others with equal mentions.
        StoryBlocksCompanion change;
        change.payloadJson = json::dump(*payload);
        const SqlValue blockKey(block.id);
        co_await _database->storyBlocks().updateByKey(executor, change, blockKey);
    }
}

// Checks in two stages: the chapter texts before the transaction, then the stored counts and
// relationship lanes inside it, together with the delete. A block that does not exist is no error.
QCoro::Task<> StoryRepository::deleteCharacter(QString characterBlockId) {
    // The stored counts are only as current as whoever last wrote them; the chapters are read
    // as they stand now, before the delete, so a name the author put in since still counts.
    {
        const std::optional<StoryBlock> stored = co_await getBlock(characterBlockId);
        const std::optional<StoryCharacterProfile> profile =
            stored && stored->kind == characterKind ? std::optional(characterProfileOf(*stored)) : std::nullopt;
        if (profile && co_await _isCharacterMentionedInChapters(stored->workId, profile->characterName, profile->aliases)) {
            throw StoryRefusal(StoryRefusal::characterStillMentioned);
        }
    }
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(characterBlockId);
        // Looked up again, because the block may have changed or gone while the chapters were
        // being read.
        const std::optional<StoryBlock> stored = co_await _database->storyBlocks().findByKey(tx, key);
        if (!stored) co_return;
        if (stored->kind != characterKind) throw StateError(characterNotOfWorkMessage());
        const StoryCharacterProfile profile = characterProfileOf(*stored);
        // Either sign of a mention is enough: a total without chapter entries, or a chapter entry
        // without a total.
        if (profile.mentionCount >= 1 || !profile.chapterMentionCounts.isEmpty()) {
            throw StoryRefusal(StoryRefusal::characterStillMentioned);
        }
        // A lane without its character would point at nothing.
        if (co_await characterHasBondLane(tx, stored->workId, stored->id)) {
            throw StoryRefusal(StoryRefusal::characterInRelationshipGraph);
        }
        co_await _database->storyBlocks().deleteByKey(tx, key);
    };
    co_await _database->transaction(body);
}

QCoro::Task<QList<StoryBlock>> StoryRepository::batchSaveCharacters(QList<StoryCharacterDraft> drafts, QString workId) {
    // All or nothing: a second attempt after a failure must not save the first drafts twice.
    const StoryTransactionBody<QList<StoryBlock>> body = [&](DatabaseTransaction &tx) -> QCoro::Task<QList<StoryBlock>> {
        QList<StoryBlock> saved;
        saved.reserve(drafts.size());
        for (const StoryCharacterDraft &draft : std::as_const(drafts)) {
            // Each save joins this transaction through tx, and the blocks come back in the order
            // of the drafts.
            saved.append(co_await _saveCharacter(tx, draft, workId));
        }
        co_return saved;
    };
    co_return co_await _database->transaction(body);
}

} // namespace inkvale
