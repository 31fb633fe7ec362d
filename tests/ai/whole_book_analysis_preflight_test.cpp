#include "context_story_fixture.h"
#include "manual_clock.h"
#include "rhythm_tree_fixture.h"

#include "app/platform/app_tasks.h"
#include "data/database/ai_analysis_runs_table.h"
#include "features/ai/data/whole_book_analysis_preflight_service.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/data/story_suggestion_draft.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

const QString marker = wholeBookAnalysisPromptMarker() + QStringLiteral("\n整书增量分析：第1章；无前章摘要");

// A work on a real database whose chapters are laid out from one letter each:
//   f fresh (analysed with the current prompt), s stale (never analysed), o analysed with an
//   older prompt, b analysed but its summary blank, c analysed and then changed,
//   i too short, u without a body file's hash, n fresh but with a blank summary before it.
class PreflightBook {
public:
    PreflightBook() { work = story.newWork(QStringLiteral("长河")); }

    void lay(const QString &letters) {
        for (const QChar letter : letters) add(letter);
    }

    QString add(QChar letter) {
        const int n = ids.size() + 1;
        const QString title = QStringLiteral("章%1").arg(n);
        const QString body = letter == u'i' ? QStringLiteral("太短了。") : contextBody(QStringLiteral("第%1章开篇。").arg(n), 400);
        const QString summary = letter == u'b' ? QString() : QStringLiteral("第%1章概要。").arg(n);
        const QString id = story.addChapter(work, title, body, summary);
        ids << id;
        if (letter == u'f' || letter == u'b' || letter == u'c') analyse(id, marker);
        if (letter == u'o') analyse(id, QStringLiteral("旧版分析提示"));
        if (letter == u'c') blockingWait(story.repository->saveChapterMarkdown(id, body + QStringLiteral("新增一句。")));
        if (letter == u'u') {
            story.exec(QStringLiteral("UPDATE story_chapters SET content_hash = NULL WHERE id = ?"), {SqlValue(id)});
        }
        return id;
    }

    void analyse(const QString &chapterId, const QString &prompt) {
        StorySuggestionDraft draft;
        draft.workId = work;
        draft.chapterId = chapterId;
        draft.kind = QStringLiteral("ai_analyzeChapter");
        draft.targetType = QStringLiteral("chapter");
        draft.targetId = chapterId;
        draft.prompt = Json{{"prompt", json::toStd(prompt)}};
        draft.payload = Json{{"mode", "analysis"}};
        draft.sourceContentHash = story.contentHash(chapterId);
        blockingWait(story.repository->createSuggestion(draft));
    }

    WholeBookAnalysisPreflight build() { return blockingWait(service.build(work)); }

    // Ids of the chapters at these 1-based positions.
    QStringList at(std::initializer_list<int> positions) const {
        QStringList out;
        for (int p : positions) out << ids.at(p - 1);
        return out;
    }

    ContextStory story;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<WholeBookAnalysisRepository> runs =
        std::make_shared<WholeBookAnalysisRepository>(story.database, clock);
    WholeBookAnalysisPreflightService service{story.repository, runs};
    QString work;
    QStringList ids;
};

const QString bondMissing = QStringLiteral("缺少人物关系图：本次分析出的关系变化无法写入，建议先创建关系图。");
const QString factionsOff = QStringLiteral("势力分区未开启：本次不会写入势力，识别到的组织会进入待审建议。");
const QString growthOff = QStringLiteral("成长体系未开启：本次不会写入境界，识别到的境界会进入待审建议。");

TEST(WholeBookAnalysisPreflightTest, FreshnessContinuityAndTheClassesInTheirOrder) {
    // Stale: 1 (never analysed), 4 (too short), 6 (no hash), 8 (older prompt), 9 (blank
    // summary), 10 (changed since). Their windows reach 15; 16 and 17 stay fresh and skipped.
    PreflightBook book;
    book.lay(QStringLiteral("sffifufobcfffffff"));
    const WholeBookAnalysisPreflight p = book.build();

    EXPECT_EQ(p.workTitle, QStringLiteral("长河"));
    EXPECT_EQ(p.totalChapters, 17);
    EXPECT_EQ(p.toAnalyzeChapterIds, book.at({1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(p.skippedChapterIds, book.at({16, 17}));
    // Fresh chapters in the order a window first reached them.
    EXPECT_EQ(p.continuityChapterIds, book.at({2, 3, 5, 7, 11, 12, 13, 14, 15}));
    EXPECT_EQ(p.insufficientChapterIds, book.at({4}));
    EXPECT_EQ(p.unreadableChapterIds, book.at({6}));
    // Only chapter 10 follows a blank summary (9's).
    EXPECT_EQ(p.missingPreviousSummaryChapterIds, book.at({10}));
    EXPECT_EQ(p.toAnalyzeChapterTitles.size(), 8);
    EXPECT_EQ(p.toAnalyzeChapterTitles.first(), QStringLiteral("第1章 章1"));
    EXPECT_EQ(p.toAnalyzeChapterTitles.last(), QStringLiteral("第10章 章10"));
    EXPECT_EQ(p.analyzedChapterCount, 17 - 6);
    EXPECT_EQ(p.warnings, (QStringList{QStringLiteral("1 章正文不可读或缺少 hash，本次会跳过。"),
                                       QStringLiteral("1 章字数不足 100，本次不分析。"),
                                       QStringLiteral("1 章缺少前章摘要，将降级为正文末尾片段。"),
                                       QStringLiteral("9 章因连续性窗口被一并重跑。"), bondMissing, factionsOff,
                                       growthOff}));
    // Without a completed run: 15 s a call, no cost; no tree but fewer than 20 chapters.
    EXPECT_EQ(p.estimatedCalls, 13);
    EXPECT_EQ(p.estimatedDuration, std::chrono::seconds(15 * 13));
    EXPECT_FALSE(p.estimatedCost);
    EXPECT_FALSE(p.resumableRunId);
}

TEST(WholeBookAnalysisPreflightTest, AnEmptyWorkAndAnUpToDateWork) {
    PreflightBook empty;
    const WholeBookAnalysisPreflight none = empty.build();
    EXPECT_TRUE(none.toAnalyzeChapterIds.isEmpty());
    EXPECT_TRUE(none.skippedChapterIds.isEmpty());
    EXPECT_EQ(none.warnings, (QStringList{bondMissing, factionsOff, growthOff}));

    // A blank first summary makes the second chapter miss its previous one, never the first.
    PreflightBook blankFirst;
    blankFirst.lay(QStringLiteral("bs"));
    EXPECT_EQ(blankFirst.build().missingPreviousSummaryChapterIds, blankFirst.at({2}));

    PreflightBook current;
    current.lay(QStringLiteral("fff"));
    EXPECT_EQ(current.build().warnings.first(), QStringLiteral("所有章节都已是最新，本次没有需要分析的章节。"));
    EXPECT_THROW(blockingWait(current.service.build(QStringLiteral("missing"))), StateError);
}

TEST(WholeBookAnalysisPreflightTest, RelationshipGraphsDecideTheirWarning) {
    const struct {
        int graphs;
        QStringList expected;
    } cases[] = {
        {0, {bondMissing}},
        {1, {}},
        {2, {QStringLiteral("存在 2 个人物关系图：关系变化无法确定落点，将保留为待审建议。")}},
    };
    for (const auto &c : cases) {
        PreflightBook book;
        book.lay(QStringLiteral("s"));
        for (int i = 0; i < c.graphs; ++i) book.story.addGraph(book.work, QStringLiteral("bond"));
        QStringList expected = c.expected;
        expected << factionsOff << growthOff;
        EXPECT_EQ(book.build().warnings, expected) << c.graphs;
    }
}

TEST(WholeBookAnalysisPreflightTest, TheChapterLimitWarnsOnlyAboveAThousand) {
    for (const qint64 total : {qint64(1000), qint64(1001)}) {
        WholeBookAnalysisPreflight p;
        p.totalChapters = total;
        p.toAnalyzeChapterIds = {QStringLiteral("x")};
        const QStringList warnings = WholeBookAnalysisPreflightService::_warnings(p, 1, true, true);
        EXPECT_EQ(warnings.isEmpty(), total == 1000) << total;
        if (total == 1001) {
            EXPECT_EQ(warnings, QStringList{QStringLiteral("当前 1001 章，超过单本建议上限 1000 章；可继续，但建议开新书。")});
        }
    }
}

TEST(WholeBookAnalysisPreflightTest, RegionWindowsTreeCountsAndTheLastRun) {
    // 25 chapters without a tree: the planner's windows are counted, a blank summary stands in
    // as 210 characters; one summary longer than a window allows falls back to one per 20.
    PreflightBook book;
    book.lay(QString(25, u's'));
    EXPECT_EQ(book.build().estimatedCalls, 25 + 2);
    // Windows of at most 20 chapters; a blank summary stands in as 210 characters, so 25 blank
    // ones still fit two windows; summaries of 1,000 characters fit five to a window, and one
    // longer than a window allows makes the planning fail: one window per 20 chapters then.
    const auto chaptersWith = [](int count, const QString &summary) {
        QList<StoryChapter> list;
        for (int i = 0; i < count; ++i) {
            StoryChapter c;
            c.id = QStringLiteral("c%1").arg(i);
            c.sortOrder = i;
            c.summary = summary;
            list << c;
        }
        return list;
    };
    EXPECT_EQ(WholeBookAnalysisPreflightService::_regionWindowCount(chaptersWith(25, QStringLiteral("概要。"))), 2);
    EXPECT_EQ(WholeBookAnalysisPreflightService::_regionWindowCount(chaptersWith(25, QString())), 2);
    QList<StoryChapter> long25 = chaptersWith(25, QString(1000, u'长'));
    EXPECT_EQ(WholeBookAnalysisPreflightService::_regionWindowCount(long25), 5);
    long25[3].summary = QString(6000, u'长');
    EXPECT_EQ(WholeBookAnalysisPreflightService::_regionWindowCount(long25), 2);

    // With a tree: no region windows, its nodes are estimated; the last completed run gives
    // the time and cost per call; a running run is the resumable one.
    writeRhythmTree(*book.story.repository, book.work,
                    QStringLiteral("book 1-25 { stage 1-25 { beat 1-10; beat 11-20 } }"));
    WholeBookAnalysisMetrics last;
    last.modelCalls = 3;
    last.analyzedChapters = 9;
    last.elapsed = std::chrono::seconds(10);
    last.cost = AiNumber(8);
    const AiAnalysisRun done = blockingWait(book.runs->createRun(WholeBookAnalysisPreflight{}, book.work));
    blockingWait(book.runs->markStatus(done.id, WholeBookAnalysisRunStatus::completed, std::nullopt, last));
    const AiAnalysisRun open = blockingWait(book.runs->createRun(WholeBookAnalysisPreflight{}, book.work));

    const WholeBookAnalysisPreflight p = book.build();
    EXPECT_EQ(p.rhythmBeatCount, 2);
    EXPECT_EQ(p.rhythmStageCount, 1);
    EXPECT_TRUE(p.hasRhythmBook);
    EXPECT_EQ(p.uncoveredChapterCount, 5);
    EXPECT_EQ(p.estimatedCalls, 2 + 1 + 1 + 25);
    // 10 s over 3 calls rounds to 3,333 ms a call.
    EXPECT_EQ(p.estimatedDuration, std::chrono::milliseconds(3333 * 29));
    ASSERT_TRUE(p.estimatedCost);
    EXPECT_DOUBLE_EQ(p.estimatedCost->toDouble(), 8.0 / 3 * 29);
    EXPECT_EQ(p.resumableRunId, open.id);
}

TEST(WholeBookAnalysisPreflightTest, PromptMarkersOfManyChaptersAreReadInChunks) {
    PreflightBook book;
    book.lay(QStringLiteral("f"));
    // 1,200 analyses of that chapter's text, written in one statement.
    book.story.exec(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                        "INSERT INTO story_suggestions (id, work_id, chapter_id, kind, target_type, prompt_json, "
                        "context_hash, created_at, updated_at) SELECT 'bulk-' || i, ?, ?, 'ai_analyzeChapter', "
                        "'chapter', '{\"prompt\":\"' || ? || '\"}', ?, 1, 1 FROM n"),
                    {SqlValue(book.work), SqlValue(book.ids.first()), SqlValue(wholeBookAnalysisPromptMarker()),
                     SqlValue(book.story.contentHash(book.ids.first()))});
    QList<ChapterAnalysisStatusSnapshot> snapshots;
    for (int i = 1; i <= 1200; ++i) {
        ChapterAnalysisStatusSnapshot s;
        s.state = ChapterAnalysisState::analyzed;
        s.matchedSuggestionId = QStringLiteral("bulk-%1").arg(i);
        snapshots << s;
    }
    const quint64 before = book.story.database->executedStatementCount();
    const QHash<QString, QString> markers = blockingWait(book.service._loadPromptMarkers(snapshots));
    EXPECT_EQ(book.story.database->executedStatementCount() - before, 3u);
    EXPECT_EQ(markers.size(), 1200);
    EXPECT_TRUE(isCurrentWholeBookAnalysisPrompt(markers.value(QStringLiteral("bulk-700"))));
}

} // namespace
