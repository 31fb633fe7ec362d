/*
 * Stores one card per chapter, holding its function, open threads and signals, and keeps two
 * generations of chapter facts inside the card's signals JSON. Both save routes end in
 * `storyCardsWrite`, which alone decides which facts stay current, become previous or are dropped.
 * That decision rests on the content hash: the same hash means the same text, and a different one
 * moves the facts along. Reads compare hashes too, so facts taken from another text are returned
 * as nothing instead of as current.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// These two keys are reserved inside the signals object: values a caller supplies under them are
// discarded on write.
constexpr const char *storyCardsCurrentFactsKey = "_chapterFactsV1";
constexpr const char *storyCardsPreviousFactsKey = "_previousChapterFactsV1";

// A member that is present and not null.
std::optional<Json> storyCardsStoredValue(const Json &signalMap, const char *key) {
    const auto found = signalMap.find(key);
    if (found == signalMap.end() || found->is_null()) return std::nullopt;
    return *found;
}

// Unlike `storyCardsStoredValue`, this treats only a missing key as absent; a stored null is
// passed on to `fromJson`.
std::optional<ChapterFactSnapshot> storyCardsSnapshotAt(const Json &signalMap, const char *key) {
    const auto found = signalMap.find(key);
    if (found == signalMap.end()) return std::nullopt;
    return ChapterFactSnapshot::fromJson(*found);
}

// Reads the existing card and writes the new one on `executor`: inside a transaction the
// pair cannot interleave with another save of the same card.
QCoro::Task<> storyCardsWrite(AppDatabase *database, DatabaseExecutor *executor, QString chapterId,
                              QString contentHash, QString functionKind, QStringList openThreads, Json signalMap,
                              QString workId, std::optional<ChapterFactSnapshot> factSnapshot, qint64 now) {
    const SqlValue key(chapterId);
    const std::optional<StoryChapterCard> existing = co_await database->storyChapterCards().findByKey(*executor, key);

    Json signalCopy = StoryRepository::_coerceObjectMap(signalMap);
    // Start without either generation, then rebuild both from the stored card and `factSnapshot`.
    // A caller may therefore pass back a map it read from the card without bringing old facts to
    // life again.
    signalCopy.erase(storyCardsCurrentFactsKey);
    signalCopy.erase(storyCardsPreviousFactsKey);
    if (existing) {
        const Json stored = StoryRepository::_decodeObject(existing->signalsJson);
        const std::optional<Json> current = storyCardsStoredValue(stored, storyCardsCurrentFactsKey);
        // Example: the card has hash A with facts F1. Saving hash B with F2 gives current F2,
        // previous F1. Saving B again without facts keeps both. Saving C without facts leaves
        // previous F2 and no current, and a further save under D without facts leaves neither.
        if (existing->contentHash == contentHash) {
            if (const auto previous = storyCardsStoredValue(stored, storyCardsPreviousFactsKey)) {
                signalCopy[storyCardsPreviousFactsKey] = *previous;
            }
            if (!factSnapshot && current) signalCopy[storyCardsCurrentFactsKey] = *current;
        } else if (current) {
            // The text changed: the current facts become the previous ones, older ones go.
            signalCopy[storyCardsPreviousFactsKey] = *current;
        }
    }
    // Done last, so that a new snapshot becomes the current one whichever branch ran above.
    if (factSnapshot) signalCopy[storyCardsCurrentFactsKey] = factSnapshot->toJson();

    Json threadList = Json::array();
    for (const QString &thread : openThreads) threadList.push_back(json::string(thread));

    StoryChapterCardsCompanion change = StoryChapterCardsCompanion::insert(chapterId, workId, now);
    change.functionKind = functionKind;
    change.signalsJson = json::dump(signalCopy);
    change.openThreadsJson = json::dump(threadList);
    change.contentHash = contentHash;
    co_await database->storyChapterCards().upsert(*executor, change);
}

} // namespace

QCoro::Task<> StoryRepository::saveChapterCard(QString chapterId, QString contentHash, QString functionKind,
                                               QStringList openThreads, Json signalMap, QString workId,
                                               std::optional<ChapterFactSnapshot> factSnapshot) {
    co_await saveChapterCard(*_database, chapterId, contentHash, functionKind, openThreads, signalMap, workId,
                             factSnapshot);
}

QCoro::Task<> StoryRepository::saveChapterCard(DatabaseExecutor &executor, QString chapterId, QString contentHash,
                                               QString functionKind, QStringList openThreads, Json signalMap,
                                               QString workId, std::optional<ChapterFactSnapshot> factSnapshot) {
    // Facts must belong to this chapter and to the text being saved. The check runs before the
    // transaction opens, so a mismatch writes nothing; a save without facts skips it.
    if (factSnapshot && (factSnapshot->chapterId != chapterId || !factSnapshot->isFreshFor(contentHash))) {
        throw StateError(QStringLiteral("Chapter facts do not match the target card."));
    }
    AppDatabase *database = _database.get();
    // This lambda is not a coroutine: it returns the task of `storyCardsWrite`, whose by-value
    // parameters hold their own copies of the captured arguments.
    const StoryTransactionBody<> body = [&, database](DatabaseTransaction &tx) -> QCoro::Task<> {
        return storyCardsWrite(database, &tx, chapterId, contentHash, functionKind, openThreads, signalMap, workId,
                               factSnapshot, _now());
    };
    co_await executor.transaction(body);
}

QCoro::Task<std::optional<StoryChapterCard>> StoryRepository::getChapterCard(QString chapterId) {
    const SqlValue key(chapterId);
    co_return co_await _database->storyChapterCards().findByKey(*_database, key);
}

// Only the hash passed in is trimmed, so " h1 " matches a stored "h1". A missing hash counts as
// empty and matches only a card whose stored hash is empty too.
bool StoryRepository::chapterCardIsFresh(const std::optional<StoryChapterCard> &card,
                                         const std::optional<QString> &contentHash) {
    if (!card) return false;
    return card->contentHash == TextRules::trim(contentHash.value_or(QString()));
}

QCoro::Task<QList<StoryChapterCard>> StoryRepository::listChapterCards(QString workId) {
    co_return co_await _database->storyChapterCards().listByWork(*_database, workId);
}

QCoro::Task<std::optional<ChapterFactSnapshot>> StoryRepository::getFreshChapterFactSnapshot(QString chapterId) {
    co_return co_await getFreshChapterFactSnapshot(*_database, chapterId);
}

// A missing chapter throws, whereas a missing or stale card gives an empty result.
QCoro::Task<std::optional<ChapterFactSnapshot>> StoryRepository::getFreshChapterFactSnapshot(DatabaseExecutor &executor,
                                                                                             QString chapterId) {
    const StoryChapter chapter = co_await _chapterOrThrow(executor, chapterId);
    const SqlValue cardKey(chapterId);
    const std::optional<StoryChapterCard> card = co_await _database->storyChapterCards().findByKey(executor, cardKey);
    co_return freshChapterFactSnapshotFromCard(chapter, card);
}

std::optional<ChapterFactSnapshot> StoryRepository::freshChapterFactSnapshotFromCard(
    const StoryChapter &chapter, const std::optional<StoryChapterCard> &card) {
    // This also covers the missing card, so `card` can be dereferenced below.
    if (!chapterCardIsFresh(card, chapter.contentHash)) return std::nullopt;
    const Json stored = _decodeObject(card->signalsJson);
    std::optional<ChapterFactSnapshot> snapshot = storyCardsSnapshotAt(stored, storyCardsCurrentFactsKey);
    // The card being fresh is not enough: the snapshot carries its own chapter id and source hash,
    // and both must agree with the chapter.
    if (!snapshot || snapshot->chapterId != chapter.id || !snapshot->isFreshFor(chapter.contentHash)) {
        return std::nullopt;
    }
    return snapshot;
}

QCoro::Task<std::optional<ChapterFactSnapshot>> StoryRepository::getPreviousChapterFactSnapshot(QString chapterId) {
    const std::optional<StoryChapterCard> card = co_await getChapterCard(chapterId);
    if (!card) co_return std::nullopt;
    const Json stored = _decodeObject(card->signalsJson);
    std::optional<ChapterFactSnapshot> snapshot = storyCardsSnapshotAt(stored, storyCardsPreviousFactsKey);
    // Compared with the card's hash, not the chapter's, as no chapter is read here. A snapshot
    // with the same hash as the card describes the card's own text and so is not a previous one.
    if (!snapshot || snapshot->chapterId != chapterId || snapshot->sourceHash == card->contentHash) {
        co_return std::nullopt;
    }
    co_return snapshot;
}

QCoro::Task<> StoryRepository::saveChapterFactSnapshot(ChapterFactSnapshot snapshot) {
    co_await saveChapterFactSnapshot(*_database, snapshot);
}

QCoro::Task<> StoryRepository::saveChapterFactSnapshot(DatabaseExecutor &executor, ChapterFactSnapshot snapshot) {
    AppDatabase *database = _database.get();
    // The chapter check, the card read and the card write happen in one transaction, so a
    // save of the chapter text cannot slip in between.
    const StoryTransactionBody<> body = [this, database, snapshot](DatabaseTransaction &tx) -> QCoro::Task<> {
        const StoryChapter chapter = co_await _chapterOrThrow(tx, snapshot.chapterId);
        // Checked against the chapter as read in this transaction, so facts worked out from a text
        // that has since changed are refused and the card stays as it was.
        if (!snapshot.isFreshFor(chapter.contentHash)) {
            throw StateError(QStringLiteral("Cannot persist facts from an outdated chapter."));
        }
        const SqlValue key(chapter.id);
        const std::optional<StoryChapterCard> card = co_await database->storyChapterCards().findByKey(tx, key);
        // Function, threads and signals are carried over only if the card describes the same text.
        // Otherwise they are reset to empty, since they were drawn from another version.
        const bool matches = card && card->contentHash == snapshot.sourceHash;
        QString functionKind;
        QStringList openThreads;
        Json signalMap = Json::object();
        if (matches) {
            functionKind = card->functionKind;
            openThreads = _stringList(json::parse(card->openThreadsJson));
            signalMap = _decodeObject(card->signalsJson);
        }
        // The stored card is read again in here, so its current facts still move to previous even
        // when `matches` is false and `signalMap` is empty.
        co_await storyCardsWrite(database, &tx, chapter.id, snapshot.sourceHash, functionKind, openThreads, signalMap,
                                 chapter.workId, snapshot, _now());
    };
    co_await executor.transaction(body);
}

} // namespace inkvale
