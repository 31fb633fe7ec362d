/*
 * Writes summaries to rhythm blocks and chapters, and refuses or skips the write when the stored
 * text is no longer what the caller based it on. An approved proposal goes from
 * approvePendingSummary through applySummaryProposal to the accept method for its kind of target,
 * which checks revision, old text and approval again inside its transaction. restoreChapterSummary
 * and fillMissingChapterSummaryFromAnalysis stand apart from proposals: they report a failed
 * condition by returning false. Overloads taking a DatabaseExecutor let a caller run the same work
 * on its own executor.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "features/story/domain/summary_sync.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// A change across levels that asks for the author's approval and lacks it.
bool summaryWriteLacksApproval(const SummaryChangeProposal &proposal) {
    // A proposal with direction none passes even if it asks for approval, because approval matters
    // only when a change moves between levels.
    return proposal.direction != SummarySyncDirection::none && proposal.requiresApproval && !proposal.authorApproved;
}

} // namespace

// Only a change waiting for review can be approved. It is prepared again from a fresh reading of
// the target with the approval flag set, and then applied like any other change.
QCoro::Task<> StoryRepository::approvePendingSummary(QString graphId, SummaryPreparedChange change, QString workId) {
    if (change.state != SummaryProposalState::needsReview) {
        throw StoryRefusal(StoryRefusal::summaryNeedsNoApproval);
    }
    const SummaryTargetSnapshot target = co_await readSummaryTarget(graphId, change.proposal.targetId, workId);
    // Time may have passed since the proposal was shown. If the target was at revision 4 then and
    // is at 5 now, the author approved a replacement for a text that no longer stands, so it is
    // refused.
    if (target.revision != change.proposal.baseRevision || target.summary != change.proposal.previousSummary) {
        throw StoryRefusal(StoryRefusal::summaryChangedWhileWaiting);
    }
    // The state that applySummaryProposal tests comes from this second preparation; the change
    // passed in is still marked as needing review and would be refused there.
    const SummaryPreparedChange approved =
        prepareSummaryChange(change.proposal.direction, change.proposal.summary, target, true);
    co_await applySummaryProposal(approved, target);
}

QCoro::Task<> StoryRepository::applySummaryProposal(SummaryPreparedChange change, SummaryTargetSnapshot target) {
    // The target decides which table is written while the proposal decides which row, so the two
    // must speak of the same id.
    if (change.proposal.targetId != target.id) throw StoryRefusal(StoryRefusal::summaryTargetMismatch);
    if (change.state != SummaryProposalState::ready) throw StoryRefusal(StoryRefusal::summaryNotReady);
    if (target.isChapter) {
        co_await acceptChapterSummaryChange(change.proposal);
    } else {
        // An empty patch leaves the payload out of the update, and false keeps the block from
        // being marked as written by AI.
        const std::optional<Json> noPatch;
        co_await acceptRhythmSummaryChange(change.proposal, false, noPatch);
    }
}

QCoro::Task<> StoryRepository::acceptRhythmSummaryChange(SummaryChangeProposal proposal, bool markAiSource,
                                                         std::optional<Json> payloadPatch) {
    // The body captures its surroundings by reference. That holds because the transaction is
    // awaited here, so the parameters outlive every step of the body.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        co_await acceptRhythmSummaryChange(tx, proposal, markAiSource, payloadPatch);
    };
    co_await _database->transaction(body);
}

// Checks and update share one transaction, so the block cannot pass the comparison and then change
// before it is written. The checks run in a fixed order: missing block, stale base, blank text,
// lacking approval. The returned block is the one read at the start, from before the update.
QCoro::Task<StoryBlock> StoryRepository::acceptRhythmSummaryChange(DatabaseExecutor &executor,
                                                                   SummaryChangeProposal proposal, bool markAiSource,
                                                                   std::optional<Json> payloadPatch) {
    const StoryTransactionBody<StoryBlock> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryBlock> {
        const std::optional<StoryBlock> block = co_await getBlock(tx, proposal.targetId);
        if (!block) throw StoryRefusal(StoryRefusal::rhythmNodeMissing);
        // Both the revision and the old text must match; either one differing means that someone
        // else wrote to the block after the proposal was made.
        if (block->revision != proposal.baseRevision || block->summary != proposal.previousSummary) {
            throw StoryRefusal(StoryRefusal::summaryChangedElsewhere);
        }
        // Trimming comes before the test for emptiness, so a summary of spaces alone is refused
        // too.
        const QString summary = TextRules::trim(proposal.summary);
        if (summary.isEmpty()) throw StoryRefusal(StoryRefusal::summaryBlank);
        if (summaryWriteLacksApproval(proposal)) throw StoryRefusal(StoryRefusal::summaryNeedsApproval);
        std::optional<Json> payload;
        if (payloadPatch) {
            Json merged = decodeObjectOrEmpty(block->payloadJson);
            const Json patch = _coerceObjectMap(*payloadPatch);
            // The merge covers the top level only. A stored {"a":1,"b":2} with the patch {"b":3}
            // gives {"a":1,"b":3}, and a nested object in the patch replaces the stored one as a
            // whole.
            for (const auto &[key, value] : patch.items()) merged[key] = value;
            payload = merged;
        }
        // Without the mark no source type is handed on, as opposed to handing on some other
        // source.
        const std::optional<QString> sourceType =
            markAiSource ? std::optional<QString>(QStringLiteral("ai")) : std::nullopt;
        const std::optional<QString> newSummary = summary;
        const std::optional<QString> sameTitle;
        co_await updateBlock(tx, block->id, payload, sourceType, newSummary, sameTitle);
        co_return *block;
    };
    co_return co_await executor.transaction(body);
}

// The chapter counterpart of acceptRhythmSummaryChange, with the same order of checks. It has no
// flag for the source: an accepted chapter summary is recorded as "ai".
QCoro::Task<> StoryRepository::acceptChapterSummaryChange(SummaryChangeProposal proposal) {
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const StoryChapter chapter = co_await _chapterOrThrow(tx, proposal.targetId);
        if (chapter.revision != proposal.baseRevision || chapter.summary != proposal.previousSummary) {
            throw StoryRefusal(StoryRefusal::chapterSummaryChanged);
        }
        const QString summary = TextRules::trim(proposal.summary);
        if (summary.isEmpty()) throw StoryRefusal(StoryRefusal::summaryBlank);
        if (summaryWriteLacksApproval(proposal)) throw StoryRefusal(StoryRefusal::summaryNeedsApproval);
        const QString source = QStringLiteral("ai");
        // The outline update takes a title as well, so the title just read is passed back to keep
        // it as it is.
        co_await updateChapterOutline(tx, chapter.id, summary, chapter.title, source);
    };
    co_await _database->transaction(body);
}

QCoro::Task<bool> StoryRepository::restoreChapterSummary(QString chapterId, QString summarySource, QString summary,
                                                         std::optional<qint64> summaryUpdatedAt,
                                                         std::optional<QString> expectedSummary,
                                                         std::optional<QString> expectedSummarySource) {
    co_return co_await restoreChapterSummary(*_database, chapterId, summarySource, summary, summaryUpdatedAt,
                                             expectedSummary, expectedSummarySource);
}

// Puts a given summary and its source back, for instance to undo a change. The text is stored as
// given, without trimming, and may be blank. A missing chapter throws, while an unmet expectation
// returns false and leaves the row alone.
QCoro::Task<bool> StoryRepository::restoreChapterSummary(DatabaseExecutor &executor, QString chapterId,
                                                         QString summarySource, QString summary,
                                                         std::optional<qint64> summaryUpdatedAt,
                                                         std::optional<QString> expectedSummary,
                                                         std::optional<QString> expectedSummarySource) {
    const qint64 now = _now();
    const StoryTransactionBody<bool> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<bool> {
        const StoryChapter chapter = co_await _chapterOrThrow(tx, chapterId);
        // Each expectation is optional and is tested only when given. With both left out, the
        // restore overwrites whatever is there.
        if (expectedSummary && chapter.summary != *expectedSummary) co_return false;
        if (expectedSummarySource && chapter.summarySource != *expectedSummarySource) co_return false;
        StoryChaptersCompanion change;
        change.summary = summary;
        change.summarySource = summarySource;
        // The summary's own time can be set back to the earlier value, while updatedAt takes the
        // present time because the row does change now.
        change.summaryUpdatedAt = summaryUpdatedAt.value_or(now);
        change.updatedAt = now;
        const SqlValue key(chapterId);
        co_await _database->storyChapters().updateByKey(tx, change, key);
        // The work id comes from the chapter row, since callers pass only the chapter id.
        co_await _refreshWorkStats(tx, chapter.workId, now);
        co_return true;
    };
    co_return co_await executor.transaction(body);
}

QCoro::Task<bool> StoryRepository::fillMissingChapterSummaryFromAnalysis(QString chapterId, QString functionKind,
                                                                         QStringList openThreads, Json arcSignals,
                                                                         QString sourceContentHash, QString summary) {
    co_return co_await fillMissingChapterSummaryFromAnalysis(*_database, chapterId, functionKind, openThreads,
                                                             arcSignals, sourceContentHash, summary);
}

// Stores an analysis summary only where the chapter has none and only if its body is still the one
// that was analysed. False means that nothing was written; true means that both the summary and
// the chapter card were saved.
QCoro::Task<bool> StoryRepository::fillMissingChapterSummaryFromAnalysis(DatabaseExecutor &executor, QString chapterId,
                                                                         QString functionKind, QStringList openThreads,
                                                                         Json arcSignals, QString sourceContentHash,
                                                                         QString summary) {
    const QString trimmed = TextRules::trim(summary);
    // An empty hash could not tie the analysis to any body, so it is turned away before the
    // chapter is read.
    if (trimmed.isEmpty() || sourceContentHash.isEmpty()) co_return false;
    const StoryChapterSourceSnapshot source = co_await readVerifiedChapterSource(executor, chapterId);
    // A chapter without a stored hash is read as having an empty one, which cannot equal the
    // non-empty hash required above.
    if (source.chapter.contentHash.value_or(QString()) != sourceContentHash ||
        !TextRules::isBlank(source.chapter.summary)) {
        co_return false;
    }

    const qint64 now = _now();
    const QString workId = source.chapter.workId;
    const StoryTransactionBody<bool> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<bool> {
        // The update repeats the conditions, so a summary or body written since the checks
        // above is never overwritten.
        StoryChaptersCompanion change;
        change.summary = trimmed;
        change.summarySource = QStringLiteral("ai");
        change.summaryUpdatedAt = now;
        change.updatedAt = now;
        const QString where = QStringLiteral("\"id\" = ? AND \"content_hash\" = ? AND \"summary\" = ''");
        // The arguments follow the order of the question marks: first the chapter id, then the
        // hash.
        const SqlArgs whereArgs{SqlValue(chapterId), SqlValue(sourceContentHash)};
        const qint64 changed = co_await _database->storyChapters().update(tx, change, where, whereArgs);
        // Zero rows means that the body or the summary changed in between. Returning here also
        // keeps a card of an outdated analysis from being saved.
        if (changed != 1) co_return false;
        const QString function = TextRules::trim(functionKind);
        // The card is saved in the same transaction as the summary, so readers do not see one
        // without the other.
        co_await saveChapterCard(tx, chapterId, sourceContentHash, function, openThreads, arcSignals, workId);
        co_await _refreshWorkStats(tx, workId, now);
        co_return true;
    };
    co_return co_await executor.transaction(body);
}

} // namespace inkvale
