/*
 * Stores chapter outlines and reads outline data kept in story blocks. Summary writes end in the
 * updateChapterOutline overload that takes an executor. The public overload hands it the database,
 * while saveReviewedChapterOutlines hands it its own open transaction, so the review checks and
 * the writes belong to one unit. The range helpers turn a payload into a pair of chapter numbers,
 * or into nothing when the payload does not hold a usable one.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

QCoro::Task<StoryChapter> StoryRepository::updateChapterOutline(QString chapterId, QString summary, QString title,
                                                                QString summarySource) {
    co_return co_await updateChapterOutline(*_database, chapterId, summary, title, summarySource);
}

// Works on whatever executor it is given, so a caller that already holds a transaction must pass
// that one rather than the database. Both title and summary are written on each call; a caller
// changing one has to pass the current value of the other.
QCoro::Task<StoryChapter> StoryRepository::updateChapterOutline(DatabaseExecutor &executor, QString chapterId,
                                                                QString summary, QString title,
                                                                QString summarySource) {
    // Taken once, so the summary time, the chapter time and the refreshed work stats carry the
    // same moment.
    const qint64 now = _now();
    // The comparison with the stored summary runs in the transaction that writes, so a
    // summary written meanwhile is not mistaken for the old one.
    const StoryTransactionBody<StoryChapter> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<StoryChapter> {
        const StoryChapter chapter = co_await _chapterOrThrow(tx, chapterId);
        co_await _writableWorkOrThrow(tx, chapter.workId);
        StoryChaptersCompanion change;
        change.title = title;
        change.summary = summary;
        // A save that leaves the summary alone must not change who is recorded as its source. With
        // "A" stored from "ai", saving "A" with a new title keeps "ai" and the old summary time.
        // The comparison is exact, so an added space counts as a new summary.
        if (summary != chapter.summary) {
            change.summarySource = summarySource;
            change.summaryUpdatedAt = now;
        }
        change.updatedAt = now;
        const SqlValue key(chapterId);
        co_await _database->storyChapters().updateByKey(tx, change, key);
        co_await _refreshWorkStats(tx, chapter.workId, now);
        co_return co_await _chapterOrThrow(tx, chapterId);
    };
    co_return co_await executor.transaction(body);
}

std::optional<RhythmTreeChapterRange> StoryRepository::_rangeFromBlockPayload(const StoryBlock &block) {
    return _rangeFromPayloadObject(_decodeObject(block.payloadJson));
}

// Yields a range when both members are integers with 1 <= start <= end. Start 3 and end 7 give 3
// to 7, and 5 and 5 give a single chapter; 0 and 4, or 7 and 3, give nothing.
std::optional<RhythmTreeChapterRange> StoryRepository::_rangeFromPayloadObject(const Json &payload) {
    const auto start = payload.find("startChapter");
    const auto end = payload.find("endChapter");
    // JSON integers only: 3.0 is a real and does not count.
    if (start == payload.end() || end == payload.end() || !start->is_number_integer() || !end->is_number_integer()) {
        return std::nullopt;
    }
    // An unsigned value above INT64_MAX is capped before the cast. Without the cap
    // 18446744073709551615 would turn into -1 and be refused below, instead of standing for a very
    // large chapter number.
    const qint64 first = start->is_number_unsigned() ? qint64(std::min<quint64>(start->get<quint64>(), INT64_MAX))
                                                     : start->get<qint64>();
    const qint64 last =
        end->is_number_unsigned() ? qint64(std::min<quint64>(end->get<quint64>(), INT64_MAX)) : end->get<qint64>();
    if (first < 1 || last < first) return std::nullopt;
    return RhythmTreeChapterRange{first, last};
}

// The first book block with a non-blank summary wins, in the order the table lists them. The text
// comes back trimmed, and an empty string means that no block had one.
QCoro::Task<QString> StoryRepository::loadOutlineBookSummary(QString workId) {
    const QString kind = QStringLiteral("rhythm_book");
    const QList<StoryBlock> books = co_await _database->storyBlocks().listByWorkAndKind(*_database, workId, kind);
    for (const StoryBlock &book : books) {
        const QString summary = TextRules::trim(book.summary);
        if (!summary.isEmpty()) co_return summary;
    }
    co_return QString();
}

QCoro::Task<> StoryRepository::saveReviewedChapterOutlines(std::optional<StoryBlock> sourceBlock,
                                                           QList<StoryChapter> targets,
                                                           QHash<QString, QString> outlineByChapterId,
                                                           std::function<void()> checkCurrent) {
    // Checked and written in one transaction: nothing the author changed during the review is overwritten.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        // The callback returns nothing, so throwing is its way to stop the save. It runs before
        // the first read and write.
        if (checkCurrent) checkCurrent();
        if (sourceBlock) {
            const std::optional<StoryBlock> now = co_await getBlock(tx, sourceBlock->id);
            // A source block that has been deleted is refused just like one that was edited.
            if (!now || now->revision != sourceBlock->revision || now->updatedAt != sourceBlock->updatedAt ||
                now->payloadJson != sourceBlock->payloadJson || now->title != sourceBlock->title ||
                now->summary != sourceBlock->summary) {
                throw StoryRefusal(StoryRefusal::outlineChangedWhileReviewing);
            }
        }
        // All targets are checked before the first one is written, because a write changes the
        // very fields compared here.
        for (const StoryChapter &target : targets) {
            const StoryChapter now = co_await getChapterOrThrow(tx, target.id);
            // The last condition goes beyond equality: a target whose summary already had text is
            // refused even if nothing changed, so this path fills in blank summaries and does not
            // replace existing ones.
            const bool same = now.workId == target.workId && now.sortOrder == target.sortOrder &&
                              now.title == target.title && now.summary == target.summary &&
                              now.revision == target.revision && now.contentHash == target.contentHash &&
                              now.updatedAt == target.updatedAt && TextRules::isBlank(now.summary);
            if (!same) throw StoryRefusal(StoryRefusal::chapterChangedWhileReviewing);
        }
        const QString source = QStringLiteral("ai");
        for (const StoryChapter &target : targets) {
            const auto outline = outlineByChapterId.constFind(target.id);
            // A target without an outline is not written, yet it went through the check above, so
            // a change to it still refuses the whole save.
            if (outline == outlineByChapterId.constEnd()) continue;
            const QString summary = *outline;
            co_await updateChapterOutline(tx, target.id, summary, target.title, source);
        }
    };
    co_await _database->transaction(body);
}

} // namespace inkvale
