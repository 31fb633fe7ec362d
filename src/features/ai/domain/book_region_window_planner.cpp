/*
 * Packs chapter summaries greedily into windows in one pass over a sorted copy. Each chapter is
 * checked first, then either joins the open window or closes it and starts the next. The running
 * character and token totals belong to the open window and must be reset with it.
 */
#include "features/ai/domain/book_region_window_planner.h"

#include "features/ai/prompt/token_budget.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>

namespace inkvale {

QList<BookRegionWindow> BookRegionWindowPlanner::plan(const QList<BookRegionChapter> &chapters) {
    QList<BookRegionChapter> sorted = chapters;
    std::stable_sort(sorted.begin(), sorted.end(), [](const BookRegionChapter &a, const BookRegionChapter &b) {
        return a.chapterNumber < b.chapterNumber;
    });

    QList<BookRegionWindow> windows;
    BookRegionWindow open;
    qint64 openChars = 0;
    qint64 openTokens = 0;
    QSet<QString> seenIds;
    std::optional<qint64> previousNumber;
    for (const BookRegionChapter &chapter : sorted) {
        // The first chapter may have any number from 1, later ones must follow directly: 5, 6
        // passes, while 5, 7 and 5, 5 are refused.
        if (seenIds.contains(chapter.chapterId) || chapter.chapterNumber < 1 ||
            (previousNumber && chapter.chapterNumber != *previousNumber + 1)) {
            throw StoryRefusal(StoryRefusal::regionChaptersNotContiguous);
        }
        seenIds.insert(chapter.chapterId);
        previousNumber = chapter.chapterNumber;

        const QString summary = TextRules::trim(chapter.summary);
        const QString number = QString::number(chapter.chapterNumber);
        if (summary.isEmpty()) throw StoryRefusal(StoryRefusal::regionChapterWithoutSummary, {{QStringLiteral("number"), number}});
        const qint64 chars = summary.size();
        const qint64 tokens = estimateTokens(summary);
        // Needed because the split test below is skipped for an empty window, which would
        // otherwise accept an oversized summary.
        if (chars > maxCharsPerWindow || tokens > maxTokensPerWindow) {
            throw StoryRefusal(StoryRefusal::regionChapterSummaryTooLong, {{QStringLiteral("number"), number}});
        }

        // Limits are inclusive: with 4,900 characters open, a summary of 100 stays and one of 101
        // starts a new window, provided the other two limits hold.
        if (!open.chapters.isEmpty() &&
            (open.chapters.size() >= maxChaptersPerWindow || openChars + chars > maxCharsPerWindow ||
             openTokens + tokens > maxTokensPerWindow)) {
            windows.append(open);
            open = BookRegionWindow();
            openChars = 0;
            openTokens = 0;
        }
        open.chapters.append(BookRegionChapter{chapter.chapterId, chapter.chapterNumber, summary});
        openChars += chars;
        openTokens += tokens;
    }
    // The last window is still open when the loop ends; empty input leaves nothing open and
    // returns an empty list.
    if (!open.chapters.isEmpty()) windows.append(open);
    return windows;
}

} // namespace inkvale
