/*
 * Works out what a whole-book analysis would do, without calling the model. build loads the work,
 * its chapters, their analysis statuses and the outline, marks each chapter fresh or stale, widens
 * the stale ones by the continuity window and sorts the result into lists. The call, time and cost
 * estimates come from those lists and from the figures of the latest completed run. The warnings
 * read the filled lists, so they are made after them.
 */
#include "features/ai/data/whole_book_analysis_preflight_service.h"

#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_works_table.h"
#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/domain/book_region_window_planner.h"
#include "features/story/data/story_repository.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <cmath>
#include <vector>

namespace inkvale {

WholeBookAnalysisPreflightService::WholeBookAnalysisPreflightService(std::shared_ptr<StoryRepository> repository,
                                                                     std::shared_ptr<WholeBookAnalysisRepository> runs)
    : _repository(std::move(repository)), _runs(std::move(runs)) {}

QCoro::Task<QHash<QString, QString>>
WholeBookAnalysisPreflightService::_loadPromptMarkers(QList<ChapterAnalysisStatusSnapshot> snapshots) {
    QHash<QString, QString> markers;
    QStringList ids;
    QSet<QString> seen;
    for (const ChapterAnalysisStatusSnapshot &snapshot : snapshots) {
        // Several snapshots may name the same suggestion; the set keeps each id from being queried
        // twice, and the list keeps the order of first sight.
        if (!snapshot.matchedSuggestionId || seen.contains(*snapshot.matchedSuggestionId)) continue;
        seen.insert(*snapshot.matchedSuggestionId);
        ids << *snapshot.matchedSuggestionId;
    }
    if (ids.isEmpty()) co_return markers;
    AppDatabase &database = _repository->database();
    const QString idColumn = QStringLiteral("id");
    const QList<StorySuggestion> rows = co_await database.storySuggestions().selectWhereIn(database, idColumn, ids);
    // An id without a stored row gets no entry, and isFresh counts a missing entry as stale.
    for (const StorySuggestion &row : rows) markers.insert(row.id, row.promptJson);
    co_return markers;
}

qint64 WholeBookAnalysisPreflightService::_regionWindowCount(const QList<StoryChapter> &chapters) {
    QList<BookRegionChapter> input;
    input.reserve(chapters.size());
    // Seven characters repeated 30 times give the planner 210 characters for a chapter without a
    // summary, so such a chapter still takes up room in the count.
    const QString placeholder = blankSummaryPlaceholder().repeated(blankSummaryRepeats);
    for (const StoryChapter &chapter : chapters) {
        const QString summary = TextRules::isBlank(chapter.summary) ? placeholder : chapter.summary;
        input.append(BookRegionChapter{chapter.id, chapter.sortOrder + 1, summary});
    }
    try {
        return BookRegionWindowPlanner::plan(input).size();
    } catch (...) {
        // A window the planner cannot form still costs calls: one per 20 chapters.
        const qint64 count = chapters.size();
        // Division rounded up: 40 chapters give 59 / 20 = 2 windows, 41 give 60 / 20 = 3.
        return (count + regionWindowChapters - 1) / regionWindowChapters;
    }
}

namespace {

// A chapter is fresh only if every test here passes. The last one looks at the prompt stored with
// the matched suggestion, so a chapter whose status is analyzed still turns stale when that prompt
// is no longer the current one.
bool isFresh(const StoryChapter &chapter, const std::optional<ChapterAnalysisStatusSnapshot> &snapshot,
             const QHash<QString, QString> &markers) {
    if (!snapshot || snapshot->state != ChapterAnalysisState::analyzed) return false;
    if (TextRules::isBlank(chapter.contentHash.value_or(QString()))) return false;
    if (TextRules::isBlank(chapter.summary)) return false;
    if (!snapshot->matchedSuggestionId) return false;
    const auto marker = markers.constFind(*snapshot->matchedSuggestionId);
    if (marker == markers.constEnd()) return false;
    return isCurrentWholeBookAnalysisPrompt(*marker);
}

} // namespace

// Reads the chapter lists and the total from the preflight, so build must fill those first; the
// graph count and the two switches are passed in because the preflight does not carry them.
QStringList WholeBookAnalysisPreflightService::_warnings(const WholeBookAnalysisPreflight &preflight,
                                                         qint64 bondGraphs, bool factionEnabled, bool growthEnabled) {
    const WholeBookAnalysisOptions options;
    QStringList warnings;
    if (preflight.totalChapters > options.maxChapters) {
        warnings << QStringLiteral("当前 %1 章，超过单本建议上限 %2 章；可继续，但建议开新书。")
                        .arg(preflight.totalChapters)
                        .arg(options.maxChapters);
    }
    if (!preflight.unreadableChapterIds.isEmpty()) {
        warnings << QString::number(preflight.unreadableChapterIds.size()) +
                        QStringLiteral(" 章正文不可读或缺少 hash，本次会跳过。");
    }
    if (!preflight.insufficientChapterIds.isEmpty()) {
        warnings << QString::number(preflight.insufficientChapterIds.size()) +
                        QStringLiteral(" 章字数不足 100，本次不分析。");
    }
    if (!preflight.missingPreviousSummaryChapterIds.isEmpty()) {
        warnings << QString::number(preflight.missingPreviousSummaryChapterIds.size()) +
                        QStringLiteral(" 章缺少前章摘要，将降级为正文末尾片段。");
    }
    if (!preflight.continuityChapterIds.isEmpty()) {
        warnings << QString::number(preflight.continuityChapterIds.size()) +
                        QStringLiteral(" 章因连续性窗口被一并重跑。");
    }
    if (preflight.toAnalyzeChapterIds.isEmpty() && preflight.totalChapters > 0) {
        warnings << QStringLiteral("所有章节都已是最新，本次没有需要分析的章节。");
    }
    // Exactly one relationship graph gives no warning: with none there is nowhere to write
    // changes, and with several the target is ambiguous.
    if (bondGraphs == 0) {
        warnings << QStringLiteral("缺少人物关系图：本次分析出的关系变化无法写入，建议先创建关系图。");
    } else if (bondGraphs > 1) {
        warnings << QStringLiteral("存在 %1 个人物关系图：关系变化无法确定落点，将保留为待审建议。").arg(bondGraphs);
    }
    if (!factionEnabled) {
        warnings << QStringLiteral("势力分区未开启：本次不会写入势力，识别到的组织会进入待审建议。");
    }
    if (!growthEnabled) {
        warnings << QStringLiteral("成长体系未开启：本次不会写入境界，识别到的境界会进入待审建议。");
    }
    return warnings;
}

QCoro::Task<WholeBookAnalysisPreflight> WholeBookAnalysisPreflightService::build(QString workId) {
    const StoryWork work = co_await _repository->getWorkOrThrow(workId);
    const QList<StoryChapter> chapters = co_await _repository->listChapters(workId);
    QStringList chapterIds;
    chapterIds.reserve(chapters.size());
    for (const StoryChapter &chapter : chapters) chapterIds << chapter.id;
    const QHash<QString, ChapterAnalysisStatusSnapshot> statuses =
        co_await _repository->getChapterAnalysisStatuses(chapterIds);
    const QList<ChapterAnalysisStatusSnapshot> snapshots = statuses.values();
    const QHash<QString, QString> markers = co_await _loadPromptMarkers(snapshots);

    RhythmHierarchyReader reader(_repository);
    const RhythmHierarchy hierarchy = co_await reader.load(workId);
    const QList<StoryGraph> graphs = co_await _repository->listGraphs(workId);
    qint64 bondGraphs = 0;
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("bond")) ++bondGraphs;
    }
    const QString factionKey = QStringLiteral("factionEnabled");
    const QString growthKey = QStringLiteral("growthEnabled");
    const bool factionEnabled = co_await _repository->isWorldCategoryEnabled(factionKey, workId);
    const bool growthEnabled = co_await _repository->isWorldCategoryEnabled(growthKey, workId);

    const qsizetype count = chapters.size();
    // fresh and selected run parallel to chapters by index. The order from listChapters therefore
    // decides which chapters count as following or previous below.
    std::vector<bool> fresh(count, false);
    qint64 staleCount = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const auto status = statuses.constFind(chapters.at(i).id);
        // A chapter missing from the status map becomes an empty optional, which isFresh reports
        // as stale.
        const std::optional<ChapterAnalysisStatusSnapshot> snapshot =
            status == statuses.constEnd() ? std::nullopt : std::optional<ChapterAnalysisStatusSnapshot>(*status);
        fresh[i] = isFresh(chapters.at(i), snapshot, markers);
        if (!fresh[i]) ++staleCount;
    }

    WholeBookAnalysisPreflight preflight;
    preflight.workId = work.id;
    preflight.workTitle = work.title;
    preflight.totalChapters = count;

    const qint64 window = WholeBookAnalysisOptions().continuityWindow;
    std::vector<bool> selected(count, false);
    // Only stale chapters open a window; one pulled in by continuity does not extend it. With a
    // window of 2 and chapter index 1 the only stale one of six, indexes 1, 2 and 3 are selected,
    // and 2 and 3 are listed as continuity chapters.
    for (qsizetype i = 0; i < count; ++i) {
        if (fresh[i]) continue;
        selected[i] = true;
        for (qsizetype j = i + 1; j < count && j <= i + window; ++j) {
            // Overlapping windows meet the same chapter again; skipping it here keeps its id from
            // being listed twice.
            if (selected[j]) continue;
            selected[j] = true;
            // A stale chapter inside the window is selected too but not listed, since it needs the
            // analysis on its own account.
            if (fresh[j]) preflight.continuityChapterIds << chapters.at(j).id;
        }
    }

    // Each chapter lands in exactly one of the skipped, unreadable, insufficient and to-analyze
    // lists, and the first matching test wins. The continuity list is separate and may name
    // chapters from any list but the skipped one.
    for (qsizetype i = 0; i < count; ++i) {
        const StoryChapter &chapter = chapters.at(i);
        if (!selected[i]) {
            preflight.skippedChapterIds << chapter.id;
        } else if (TextRules::isBlank(chapter.contentPath.value_or(QString())) ||
                   TextRules::isBlank(chapter.contentHash.value_or(QString()))) {
            preflight.unreadableChapterIds << chapter.id;
        } else if (chapter.wordCount < minimumWords) {
            preflight.insufficientChapterIds << chapter.id;
        } else {
            preflight.toAnalyzeChapterIds << chapter.id;
            // Only the first eight titles are kept for display, while the id list above stays
            // complete. sortOrder counts from zero, so 0 is shown as chapter 1.
            if (preflight.toAnalyzeChapterTitles.size() < titleLines) {
                preflight.toAnalyzeChapterTitles << QStringLiteral("第%1章 ").arg(chapter.sortOrder + 1) + chapter.title;
            }
            // The first chapter has no predecessor and is never reported. For the others the
            // stored summary of the chapter just before in the list counts, whether or not that
            // chapter is selected too.
            if (i > 0 && TextRules::isBlank(chapters.at(i - 1).summary)) {
                preflight.missingPreviousSummaryChapterIds << chapter.id;
            }
        }
    }

    const std::optional<AiAnalysisRun> previous = co_await _runs->latestCompletedRun(workId);
    const WholeBookAnalysisMetrics metrics =
        previous ? WholeBookAnalysisMetrics::fromJson(WholeBookAnalysisRepository::decodeJson(previous->metricsJson))
                 : WholeBookAnalysisMetrics{};

    // Region windows are planned only for a work without an outline and with at least 20 chapters;
    // otherwise they add no calls.
    const qint64 regionWindows =
        !hierarchy.outline && count >= regionWindowChapters ? _regionWindowCount(chapters) : 0;

    // Time and cost are averaged per model call; when the earlier run recorded none, its analyzed
    // chapters serve as the divisor instead.
    const qint64 basis = metrics.modelCalls >= 1 ? metrics.modelCalls : metrics.analyzedChapters;
    // Without any earlier figure a call is taken as 15 seconds. Otherwise the elapsed count is
    // divided by 1000 and by the basis: 600,000,000 over 30 calls gives 20,000 ms per call.
    const qint64 perCallMs =
        basis < 1 ? 15'000 : std::llround(static_cast<double>(metrics.elapsed.count()) / 1000.0 / basis);
    // One call for each beat, stage, book node, chapter to analyze and region window: 12 beats, 3
    // stages, a book and 40 chapters without region windows give 56.
    preflight.estimatedCalls = hierarchy.beatCount() + hierarchy.stageCount() + (hierarchy.hasBook() ? 1 : 0) +
                               preflight.toAnalyzeChapterIds.size() + regionWindows;
    preflight.estimatedDuration = std::chrono::milliseconds(perCallMs * preflight.estimatedCalls);
    const double previousCost = metrics.cost.toDouble();
    // The cost estimate is set only when the earlier run has a positive cost. A cost of 5 over 50
    // calls makes 0.1 per call, so 56 calls are put at 5.6.
    if (basis > 0 && previousCost > 0) {
        preflight.estimatedCost = AiNumber(previousCost / static_cast<double>(basis) * preflight.estimatedCalls);
    }

    preflight.warnings = _warnings(preflight, bondGraphs, factionEnabled, growthEnabled);
    const std::optional<AiAnalysisRun> resumable = co_await _runs->latestResumableRun(workId);
    if (resumable) preflight.resumableRunId = resumable->id;
    // Counts the fresh chapters, including those that will be run again only for continuity.
    preflight.analyzedChapterCount = count - staleCount;
    preflight.rhythmBeatCount = hierarchy.beatCount();
    preflight.rhythmStageCount = hierarchy.stageCount();
    preflight.hasRhythmBook = hierarchy.hasBook();
    preflight.uncoveredChapterCount = hierarchy.uncoveredChapterIds.size();
    co_return preflight;
}

} // namespace inkvale
