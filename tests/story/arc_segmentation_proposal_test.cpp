/*
 * Drives the arc segmentation service over a book whose chapter cards are set up in the database,
 * then reads the stored suggestions back. The state of the outline tree decides the result: no
 * tree gives one suggestion for a whole first outline, a complete tree gives one suggestion per
 * closed arc it lacks, and a partial tree gives only a note. Expected payloads are mostly compared
 * as exact JSON text, so key order and number format count too.
 */
#include "outline_apply_test_support.h"
#include "rhythm_tree_fixture.h"

#include "features/ai/data/arc_segmentation_proposal_service.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Ten chapters with fresh cards; the only closing signal is chapter 5's (climax, goal
// resolved: 0.6), so the arcs are 1-5 (closed) and 6-10 (open).
class ArcSegmentationProposalTest : public ::testing::Test {
protected:
    // Chapter n sits at index n - 1 in the list, which the tests rely on when they pick chapters
    // by position.
    ArcSegmentationProposalTest() {
        chapters << s.chapter;
        for (int n = 2; n <= 10; ++n) chapters << s.addChapter(s.work.id, QStringLiteral("第%1章。").arg(n));
        for (int n = 1; n <= 10; ++n) {
            s.fx.exec(QStringLiteral("UPDATE story_chapters SET title = ? WHERE id = ?"),
                      {SqlValue(QStringLiteral("章%1").arg(n)), SqlValue(chapters[n - 1].id)});
            // Read again after the title update, so that the card is saved with the hash of the
            // row as it now stands.
            chapters[n - 1] = s.fx.chapter(chapters[n - 1].id);
            const bool closing = n == 5;
            blockingWait(s.repo->saveChapterCard(chapters[n - 1].id, *chapters[n - 1].contentHash,
                                                 closing ? QStringLiteral("climax") : QStringLiteral("escalation"), {},
                                                 closing ? Json{{"goalResolved", true}} : Json::object(), s.work.id));
        }
    }

    // No ids means the fixture's whole list. The call waits for the service to finish, so rows can
    // be read straight afterwards.
    ArcSegmentationProposalResult propose(QStringList ids = {}) {
        if (ids.isEmpty()) {
            for (const StoryChapter &chapter : std::as_const(chapters)) ids << chapter.id;
        }
        return blockingWait(service.propose(ids, false, {}, QStringLiteral("整书分析"), s.work.id));
    }

    Json payloadOf(const QString &id) { return json::parse(s.row(id).payloadJson); }

    // Has to stay above the service, whose initialiser reads s.fx.repository.
    SuggestionFixture s;
    QList<StoryChapter> chapters;
    ArcSegmentationProposalService service{s.fx.repository};
};

TEST_F(ArcSegmentationProposalTest, WithoutATreeOneFirstOutlineOfTheWholeBook) {
    const ArcSegmentationProposalResult result = propose();
    // Both arcs are counted, the open one included: a first outline has to cover the whole book,
    // so 6-10 becomes a beat marked open even though skippedOpenArc is set.
    EXPECT_EQ(result.proposedArcs, 2);
    EXPECT_TRUE(result.skippedOpenArc);
    ASSERT_EQ(result.suggestionIds.size(), 1);
    const StorySuggestion row = s.row(result.suggestionIds[0]);
    EXPECT_EQ(row.kind, QStringLiteral("ai_arc_segmentation"));
    EXPECT_EQ(row.targetId, s.work.id);
    EXPECT_EQ(row.promptJson, QStringLiteral(R"({"prompt":"整书分析","subType":"rhythm_bootstrap"})"));
    const Json payload = payloadOf(row.id);
    EXPECT_EQ(payload["mode"], "rhythm_bootstrap_create");
    ASSERT_EQ(payload["stages"].size(), 1u);
    const Json &stage = payload["stages"][0];
    EXPECT_EQ(stage["title"], "第1阶段");
    EXPECT_EQ(stage["summary"], "从章1到章10");
    ASSERT_EQ(stage["beats"].size(), 2u);
    EXPECT_EQ(json::dump(stage["beats"][0]),
              QStringLiteral(R"({"title":"第1-5章","summary":"章1 → 章5；封弧依据：阶段目标已解决、章功能为高潮",)"
                             R"("startChapter":1,"endChapter":5,"chapterIds":["%1","%2","%3","%4","%5"],"boundaryScore":0.6,)"
                             R"("reasons":["阶段目标已解决","章功能为高潮"],"open":false})")
                  .arg(chapters[0].id, chapters[1].id, chapters[2].id, chapters[3].id, chapters[4].id));
    EXPECT_EQ(stage["beats"][1]["open"], true);
    EXPECT_EQ(stage["beats"][1]["summary"], "章6 → 章10；封弧依据：本段收束");
    // Compared as text to pin the zero score as a floating-point 0.0, which a numeric comparison
    // with 0 would not show.
    EXPECT_EQ(stage["beats"][1]["boundaryScore"].dump(), "0.0");
    // The payload records a content hash for each of the ten chapters, keyed by chapter id.
    EXPECT_EQ(payload["chapterHashes"].size(), 10u);
    EXPECT_EQ(payload["chapterHashes"][json::toStd(chapters[0].id)], json::string(*chapters[0].contentHash));

    // A pending first outline blocks another.
    const ArcSegmentationProposalResult again = propose();
    EXPECT_EQ(again, (ArcSegmentationProposalResult{0, {}, false, {QStringLiteral("已有待审核的首次大纲建议，请先处理或重新生成。")}}));
}

TEST_F(ArcSegmentationProposalTest, AMissingCardMakesTheBookIncompleteForAFirstOutline) {
    // Index 6 is chapter 7, the one named in the first note.
    s.fx.exec(QStringLiteral("DELETE FROM story_chapter_cards WHERE chapter_id = ?"), {SqlValue(chapters[6].id)});
    // The ids are out of order and include an unknown one, which produces no note. Four chapters
    // with cards remain, enough for the minimum of three, so it is the incomplete book that stops
    // the proposal.
    const ArcSegmentationProposalResult result = propose({chapters[6].id, QStringLiteral("elsewhere"), chapters[0].id,
                                                          chapters[1].id, chapters[2].id, chapters[3].id});
    EXPECT_EQ(result.notes, QStringList({"第7章缺少最新章卡，未参与分段", "首次构建需要全部章节的最新分析结果，暂不生成不完整的大纲。"}));
    EXPECT_TRUE(result.suggestionIds.isEmpty());
    // With two chapters the minimum is checked first, so this note stands alone although chapter 7
    // still has no card.
    EXPECT_EQ(propose({chapters[0].id, chapters[1].id}).notes,
              QStringList{QStringLiteral("可用章卡不足 3 章，未生成分段建议")});
}

TEST_F(ArcSegmentationProposalTest, WithATreeOneBeatPerClosedArcItDoesNotHoldYet) {
    // The one beat spans 1-10, so the closed arc 1-5 is not yet in the tree and gets proposed. Arc
    // 6-10 is open and is left out here, unlike in a first outline.
    writeRhythmTree(*s.repo, s.work.id, QStringLiteral("book 1-10 { stage 1-10 { beat 1-10 } }"));
    const ArcSegmentationProposalResult result = propose();
    EXPECT_EQ(result.proposedArcs, 1);
    EXPECT_TRUE(result.skippedOpenArc);
    ASSERT_EQ(result.suggestionIds.size(), 1);
    const StorySuggestion row = s.row(result.suggestionIds[0]);
    EXPECT_EQ(row.promptJson, QStringLiteral(R"({"prompt":"整书分析","subType":"arc_segmentation"})"));
    // A single arc's payload carries neither the open flag nor chapter hashes.
    EXPECT_EQ(row.payloadJson,
              QStringLiteral(R"({"mode":"arc_segment_create","title":"第1-5章","summary":"章1 → 章5；封弧依据：阶段目标已解决、章功能为高潮",)"
                             R"("startChapter":1,"endChapter":5,"chapterIds":["%1","%2","%3","%4","%5"],"boundaryScore":0.6,)"
                             R"("reasons":["阶段目标已解决","章功能为高潮"]})")
                  .arg(chapters[0].id, chapters[1].id, chapters[2].id, chapters[3].id, chapters[4].id));
}

TEST_F(ArcSegmentationProposalTest, AnExistingBeatSuppressesOnlyTheSameTitleAndRange) {
    struct Case {
        const char *tree;
        qint64 proposed;
    };
    // In the first case title and range both match, so arc 1-5 is dropped, and 6-10 is open
    // anyway: 0. In the second the title matches but the range is 1-50, so the arc is still
    // proposed: 1.
    const Case cases[] = {
        {"book 1-10 { stage 1-10 { beat \"第1-5章\" 1-5; beat 6-10 } }", 0},
        // 50 is not 5, though its text begins the same.
        {"book 1-50 { stage 1-50 { beat \"第1-5章\" 1-50 } }", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tree);
        // Clears the previous case's tree so that each case is judged against its own. Suggestions
        // are kept, but the first case creates none.
        s.fx.exec(QStringLiteral("DELETE FROM story_graph_edges"));
        s.fx.exec(QStringLiteral("DELETE FROM story_graph_nodes"));
        s.fx.exec(QStringLiteral("DELETE FROM story_graphs"));
        writeRhythmTree(*s.repo, s.work.id, QString::fromUtf8(c.tree));
        EXPECT_EQ(propose().proposedArcs, c.proposed);
    }
}

TEST_F(ArcSegmentationProposalTest, AnIncompleteTreeIsRefused) {
    // A book node without a stage or beat below it: neither a first outline nor single arcs are
    // produced, and skippedOpenArc stays false.
    writeRhythmTree(*s.repo, s.work.id, QStringLiteral("book 1-10"));
    const ArcSegmentationProposalResult result = propose();
    EXPECT_EQ(result, (ArcSegmentationProposalResult{
                          0, {}, false, {QStringLiteral("已有不完整故事大纲，需先由作者补齐书与大节奏结构，暂不生成无法落位的分段建议。")}}));
}

TEST_F(ArcSegmentationProposalTest, TheRaisedCapCutsOnlyEveryTwentyFourChapters) {
    QStringList ids;
    for (int n = 11; n <= 30; ++n) chapters << s.addChapter(s.work.id, QStringLiteral("第%1章。").arg(n));
    // Cards are saved again for the first ten chapters as well, which removes chapter 5's closing
    // signal. With no such signal left, the length cap alone cuts the arcs.
    for (int n = 1; n <= 30; ++n) {
        chapters[n - 1] = s.fx.chapter(chapters[n - 1].id);
        blockingWait(s.repo->saveChapterCard(chapters[n - 1].id, *chapters[n - 1].contentHash, QStringLiteral("escalation"),
                                             {}, Json::object(), s.work.id));
        ids << chapters[n - 1].id;
    }
    writeRhythmTree(*s.repo, s.work.id, QStringLiteral("book 1-30 { stage 1-30 { beat 1-30 } }"));
    // Called directly instead of through propose(), which fixes the second argument to false; that
    // argument selects the raised cap.
    const ArcSegmentationProposalResult standard = blockingWait(service.propose(ids, false, {}, QString(), s.work.id));
    EXPECT_EQ(standard.proposedArcs, 2);
    // The 30 chapters split into 1-24, closed by the cap, and 25-30, still open, hence one
    // proposal. Suggestions from the standard run don't block this one, as a pending first outline
    // would.
    const ArcSegmentationProposalResult raised = blockingWait(service.propose(ids, true, {}, QString(), s.work.id));
    // Stops the test here on any other count, because the next line indexes the first suggestion
    // id.
    ASSERT_EQ(raised.proposedArcs, 1);
    EXPECT_TRUE(s.row(raised.suggestionIds[0]).payloadJson.contains(QStringLiteral("达到单弧上限 24 章")));
}

} // namespace
