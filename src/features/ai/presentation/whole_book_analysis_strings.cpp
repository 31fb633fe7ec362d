/*
 * Turns the counts, durations and costs of a whole-book analysis into display text. Each method
 * picks a message key, fills its named placeholders and hands both to aiFlowMessage; the two
 * methods for runner and preflight messages go through aiRunNoticeText instead. The methods keep
 * no state and do not depend on call order. Choices such as singular or plural, or leaving out an
 * empty part, are made here by switching keys, so a new variant needs both a key and a branch.
 */
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "features/ai/presentation/whole_book_analysis_flow.h"
#include "l10n/message_keys.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace inkvale {

// Fractions of a second are cut off, not rounded, and a negative duration counts as zero. For
// example, 125.9 seconds becomes 125, which gives 2 minutes and "05" seconds.
QString _formatDuration(std::chrono::microseconds duration) {
    const qint64 seconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    if (minutes > 0) {
        // The seconds go in as text because a plain number would lose its leading zero.
        const QString padded = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
        return aiFlowMessage(MessageKeys::aiWholeBookDurationMinutes, {{"minutes", minutes}, {"seconds", padded}});
    }
    return aiFlowMessage(MessageKeys::aiWholeBookDurationSeconds, {{"seconds", rest}});
}

// Samples one word count from each length band, so the samples must move if the bounds in
// quotaForWordCount do. The options are default-constructed, so settings chosen for a particular
// run do not show here.
QString _quotaRange() {
    const WholeBookAnalysisOptions options;
    // Just below the short bound, just above it, and just above the long one.
    const std::array<ChapterAnalysisQuota, 3> quotas = {
        options.quotaForWordCount(1499), options.quotaForWordCount(1501), options.quotaForWordCount(3001)};
    // Takes a pointer to member so that one lambda serves four caps. Sorting puts the smallest cap
    // first even if caps do not grow with chapter length: 12, 8 and 20 give "8–20", while three
    // equal caps of 5 give just "5".
    const auto range = [&](qint64 ChapterAnalysisQuota::*cap) {
        std::array<qint64, 3> values = {quotas[0].*cap, quotas[1].*cap, quotas[2].*cap};
        std::sort(values.begin(), values.end());
        if (values.front() == values.back()) return QString::number(values.front());
        return QStringLiteral("%1–%2").arg(values.front()).arg(values.back());
    };
    return aiFlowMessage(MessageKeys::aiWholeBookQuotaRange,
                         {{"cast", range(&ChapterAnalysisQuota::characters)},
                          {"events", range(&ChapterAnalysisQuota::events)},
                          {"relations", range(&ChapterAnalysisQuota::relationships)},
                          {"lore", range(&ChapterAnalysisQuota::worldFacts)}});
}

QString WholeBookStrings::costValue(double cost) const {
    return aiFlowMessage(MessageKeys::aiWholeBookCostValue, {{"cost", aiFlowTwoDecimals(cost)}});
}

// Beats and stages appear even at zero; the book and uncovered parts appear only when they apply.
// With 40 beats, 5 stages, a book and 1 uncovered, four parts are joined and the last uses the
// singular key.
QString WholeBookStrings::summaryLadderScopeValue(qint64 beats, bool hasBook, qint64 stages, qint64 uncovered) const {
    QStringList parts;
    parts << aiFlowMessage(MessageKeys::aiWholeBookScopeBeats, {{"count", beats}});
    parts << aiFlowMessage(MessageKeys::aiWholeBookScopeStages, {{"count", stages}});
    if (hasBook) parts << aiFlowMessage(MessageKeys::aiWholeBookScopeBook);
    if (uncovered > 0) {
        parts << aiFlowMessage(uncovered == 1 ? MessageKeys::aiWholeBookScopeUncoveredOne
                                              : MessageKeys::aiWholeBookScopeUncovered,
                               {{"count", uncovered}});
    }
    return parts.join(QStringLiteral(" · "));
}

// Only the fact count selects the singular message; zero facts take the plural one.
QString WholeBookStrings::progressCounts(qint64 completed, qint64 facts, qint64 failed, qint64 skipped) const {
    return aiFlowMessage(facts == 1 ? MessageKeys::aiWholeBookProgressCountsOne
                                    : MessageKeys::aiWholeBookProgressCounts,
                         {{"completed", completed}, {"skipped", skipped}, {"failed", failed}, {"facts", facts}});
}

// The trailing space lets a caller append text directly.
QString WholeBookStrings::chapterWithIndex(qint64 number) const {
    return aiFlowMessage(MessageKeys::aiWholeBookChapterIndex, {{"number", number}}) + QLatin1Char(' ');
}

QStringList WholeBookStrings::resultSummary(const WholeBookAnalysisMetrics &m) const {
    // The total already includes the updated items: 3 created and 2 updated give a count of 5 with
    // 2 updated. Without updates, the bare number is returned.
    const auto withUpdated = [](qint64 total, qint64 updated) {
        if (updated < 1) return QString::number(total);
        return aiFlowMessage(MessageKeys::aiWholeBookUpdatedCount, {{"count", total}, {"updated", updated}});
    };
    const QString characters = withUpdated(m.charactersCreated + m.charactersUpdated, m.charactersUpdated);
    const QString world = withUpdated(m.worldFactsCreated + m.worldFactsUpdated, m.worldFactsUpdated);
    return {
        aiFlowMessage(MessageKeys::aiWholeBookResultChapters,
                      {{"analyzed", m.analyzedChapters}, {"skipped", m.skippedChapters}, {"failed", m.failedChapters}}),
        aiFlowMessage(MessageKeys::aiWholeBookResultFacts, {{"characters", characters},
                                                            {"events", m.eventsCreated},
                                                            {"relationships", m.relationshipsChanged},
                                                            {"world", world}})};
}

// Parameters are in a different order from the placeholders and share one type, so swapped
// arguments would compile unnoticed.
QString WholeBookStrings::summaryLadderLine(qint64 beats, qint64 blocked, qint64 book, qint64 skipped,
                                            qint64 stages) const {
    return aiFlowMessage(
        MessageKeys::aiWholeBookLadderLine,
        {{"beats", beats}, {"stages", stages}, {"book", book}, {"skipped", skipped}, {"blocked", blocked}});
}

// The "stages" placeholder holds power stages here, not the summary stages of summaryLadderLine.
QString WholeBookStrings::structureFactsLine(qint64 factions, qint64 powerStages) const {
    return aiFlowMessage(MessageKeys::aiWholeBookStructureFacts, {{"factions", factions}, {"stages", powerStages}});
}

QString WholeBookStrings::foreshadowingFactsLine(qint64 count) const {
    return aiFlowMessage(MessageKeys::aiWholeBookForeshadowingFacts, {{"count", count}});
}

QString WholeBookStrings::factsFailedLine(qint64 count) const {
    return aiFlowMessage(count == 1 ? MessageKeys::aiWholeBookFactsFailedOne : MessageKeys::aiWholeBookFactsFailed,
                         {{"count", count}});
}

QString WholeBookStrings::needsReviewLine(qint64 count) const {
    return aiFlowMessage(count == 1 ? MessageKeys::aiWholeBookNeedsReviewOne : MessageKeys::aiWholeBookNeedsReview,
                         {{"count", count}});
}

// Structure failures are mentioned only when segmentation is at least 1; the other three counts
// are shown even at zero.
QString WholeBookStrings::failuresByKindLine(qint64 chapter, qint64 fact, qint64 segmentation, qint64 summary) const {
    if (segmentation < 1) {
        return aiFlowMessage(MessageKeys::aiWholeBookFailuresByKind,
                             {{"chapters", chapter}, {"facts", fact}, {"summaries", summary}});
    }
    return aiFlowMessage(MessageKeys::aiWholeBookFailuresByKindStructure,
                         {{"chapters", chapter}, {"facts", fact}, {"summaries", summary}, {"structure", segmentation}});
}

// The count is shown as passed; nothing is subtracted for failures already listed.
QString WholeBookStrings::failuresOverflow(qint64 total) const {
    return aiFlowMessage(MessageKeys::aiWholeBookFailuresOverflow, {{"count", total}});
}

// The runner and the preflight write their messages in Chinese.
QString WholeBookStrings::progressMessage(const QString &message) const { return aiRunNoticeText(message); }

QString WholeBookStrings::warning(const QString &message) const { return aiRunNoticeText(message); }

} // namespace inkvale
