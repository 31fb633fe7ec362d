#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_block_draft.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

QCoro::Task<StoryChapter> StoryRepository::updateChapterOutline(QString chapterId, QString summary, QString title,
                                                                QString summarySource) {
    co_return co_await updateChapterOutline(*_database, chapterId, summary, title, summarySource);
}

QCoro::Task<StoryChapter> StoryRepository::updateChapterOutline(DatabaseExecutor &executor, QString chapterId,
                                                                QString summary, QString title,
                                                                QString summarySource) {
    const qint64 now = _now();
    // The comparison with the stored summary runs in the transaction that writes, so a
    // summary written meanwhile is not mistaken for the old one.
    const StoryTransactionBody<StoryChapter> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<StoryChapter> {
        const StoryChapter chapter = co_await _chapterOrThrow(tx, chapterId);
        co_await _writableWorkOrThrow(tx, chapter.workId);
        StoryChaptersCompanion change;
        change.title = title;
        change.summary = summary;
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

std::optional<RhythmTreeChapterRange> StoryRepository::_rangeFromPayloadObject(const Json &payload) {
    const auto start = payload.find("startChapter");
    const auto end = payload.find("endChapter");
    // JSON integers only: 3.0 is a real and does not count.
    if (start == payload.end() || end == payload.end() || !start->is_number_integer() || !end->is_number_integer()) {
        return std::nullopt;
    }
    const qint64 first = start->is_number_unsigned() ? qint64(std::min<quint64>(start->get<quint64>(), INT64_MAX))
                                                     : start->get<qint64>();
    const qint64 last =
        end->is_number_unsigned() ? qint64(std::min<quint64>(end->get<quint64>(), INT64_MAX)) : end->get<qint64>();
    if (first < 1 || last < first) return std::nullopt;
    return RhythmTreeChapterRange{first, last};
}

QCoro::Task<QString> StoryRepository::loadOutlineBookSummary(QString workId) {
    const QString kind = QStringLiteral("rhythm_book");
    const QList<StoryBlock> books = co_await _database->storyBlocks().listByWorkAndKind(*_database, workId, kind);
    for (const StoryBlock &book : books) {
        const QString summary = TextRules::trim(book.summary);
        if (!summary.isEmpty()) co_return summary;
    }
    co_return QString();
}

} // namespace inkvale
