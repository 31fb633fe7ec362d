/*
 * Runs the consolidation service against a real outline and checks when neighbouring one-chapter
 * beats are merged and when a stage is cut in two. A test lays out chapters, cards and a tree with
 * build, saves stronger cards to place a signal, and calls proposeBeatMerges or proposeStageSplit.
 * It then compares counts and notes, the dumped outline and the stored suggestion rows. The card
 * and block helpers look things up in the lists that build fills, so build has to run before them.
 * Work the service may do alone ends as an applied row, and work that touches an author's beat
 * stays as a proposed one.
 */
#include "outline_apply_test_support.h"
#include "rhythm_tree_fixture.h"

#include "data/database/app_database.h"
#include "features/ai/data/rhythm_consolidation_service.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Chapters with bodies and fresh cards, each with the one-chapter beat an adopted analysis
// leaves under the scaffold stage.
struct ScaffoldWork {
    // Writes a work of count chapters under one book and one stage that both span 1 to count. The
    // fixture already owns chapter 1, so the loop adds chapters from 2 on.
    void build(int count, const QString &stageTitle = QStringLiteral("已写章节")) {
        chapters << s.chapter;
        for (int n = 2; n <= count; ++n) chapters << s.addChapter(s.work.id, QStringLiteral("第%1章。").arg(n));
        for (StoryChapter &chapter : chapters) {
            // Reads the stored row again, so that the content hash card() dereferences and saves
            // is the one in the database.
            chapter = s.fx.chapter(chapter.id);
            card(chapter, "escalation", Json::object());
        }
        QString text = QStringLiteral("book 1-%1 { stage \"%2\" 1-%1 {").arg(count).arg(stageTitle);
        // For count 3 the text becomes book 1-3 { stage "已写章节" 1-3 { beat 1-1; beat 2-2; beat 3-3;
        // } }. The beats get no title here, and the writer names them Beat 1, Beat 2 and so on,
        // which beatBlock relies on.
        for (int n = 1; n <= count; ++n) text += QStringLiteral(" beat %1-%1;").arg(n);
        tree = writeRhythmTree(*s.repo, s.work.id, text + QStringLiteral(" } }"));
        for (int n = 1; n <= count; ++n) {
            // Ties beat n to its chapter inside the payload. The list counts from 0 and the beats
            // from 1, hence n - 1.
            s.fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = json_set(payload_json, '$.sourceChapterId', ?) "
                                     "WHERE id = ?"),
                      {SqlValue(chapters.at(n - 1).id), SqlValue(beatBlock(n))});
        }
    }

    // Saving again for the same chapter replaces the escalation card from build, which is how
    // closeAt and actEndAt put a signal into a finished scaffold. The chapter must have a content
    // hash, since it is dereferenced unchecked.
    void card(const StoryChapter &chapter, const char *function, Json flags) {
        blockingWait(s.repo->saveChapterCard(chapter.id, *chapter.contentHash, QString::fromUtf8(function), {}, flags,
                                             s.work.id));
    }
    // Climax with the goal resolved: 0.6, enough to close an arc of three or more chapters.
    void closeAt(int number) { card(chapters.at(number - 1), "climax", Json{{"goalResolved", true}}); }
    // The same with a tension reset and a relationship turn: 0.82, an act end.
    void actEndAt(int number) {
        card(chapters.at(number - 1), "climax", Json{{"goalResolved", true}, {"tensionReset", true}, {"relationshipTurn", true}});
    }

    // Gives an empty string for a number that build did not write, and an update with that id
    // changes no beat.
    QString beatBlock(int number) const { return tree.blockIds.value(QStringLiteral("Beat %1").arg(number)); }
    // Hands the beat to the author. From then on the service may suggest a change to it but not
    // apply one by itself.
    void makeManual(int number) {
        s.fx.exec(QStringLiteral("UPDATE story_blocks SET source_type = 'manual' WHERE id = ?"), {SqlValue(beatBlock(number))});
    }
    // Stores a proposed suggestion, then overwrites its payload with the given text. The second
    // step bypasses any JSON writer, so blanks and key order reach the database exactly as the
    // test spells them.
    QString pending(const QString &payload) {
        SuggestionShape shape;
        shape.kind = RhythmConsolidationService::kind;
        shape.targetType = QStringLiteral("graph");
        shape.status = QStringLiteral("proposed");
        const QString id = s.suggest(Json::object(), shape);
        s.fx.exec(QStringLiteral("UPDATE story_suggestions SET payload_json = ? WHERE id = ?"), {SqlValue(payload), SqlValue(id)});
        return id;
    }
    QString dump() { return outlineDump(*s.repo, s.work.id); }

    SuggestionFixture s;
    QList<StoryChapter> chapters;
    RhythmTreeWritten tree;
    // Declared after s because members are built in this order and the service takes the fixture's
    // repository.
    RhythmConsolidationService service{s.fx.repository};
};

// Inheriting the scaffold lets a test call build and closeAt directly, while a test with several
// cases can still make separate ScaffoldWork objects.
class RhythmConsolidationTest : public ::testing::Test, public ScaffoldWork {};

TEST_F(RhythmConsolidationTest, WithoutAnOutlineOnlyANote) {
    // build has not run, so the work has a chapter but no tree. Both calls answer with a note
    // instead of throwing.
    const RhythmConsolidationResult merges = blockingWait(service.proposeBeatMerges(s.work.id));
    EXPECT_EQ(merges, (RhythmConsolidationResult{0, 0, {}, {QStringLiteral("作品还没有正式大纲，暂不整合小节奏")}}));
    const RhythmConsolidationResult split = blockingWait(service.proposeStageSplit(s.work.id));
    EXPECT_EQ(split.notes, QStringList{QStringLiteral("作品还没有正式大纲，暂不拆分阶段")});
}

TEST_F(RhythmConsolidationTest, AClosedArcOfMachineMadeBeatsIsMergedAtOnce) {
    // Six beats with a closing card on chapter 3 give one finished arc, 1-3, and an open tail,
    // 4-6, that must stay as it is.
    build(6);
    closeAt(3);
    // A writer that puts blanks after the colons sets the flags all the same.
    s.fx.exec(QStringLiteral("UPDATE story_chapter_cards SET signals_json = '{ \"goalResolved\": true }' WHERE chapter_id = ?"),
              {SqlValue(chapters.at(2).id)});
    const RhythmConsolidationResult result = blockingWait(service.proposeBeatMerges(s.work.id));
    EXPECT_EQ(result.appliedCount, 1);
    EXPECT_EQ(result.proposedCount, 0);
    EXPECT_TRUE(result.suggestionIds.isEmpty());
    const QString merged = dump();
    EXPECT_TRUE(merged.contains(QStringLiteral("beat 第1-3章 1-3"))) << merged.toStdString();
    EXPECT_FALSE(merged.contains(QStringLiteral("beat Beat 1 "))) << merged.toStdString();
    EXPECT_TRUE(merged.contains(QStringLiteral("beat Beat 4 4-4"))) << merged.toStdString();
    const QList<StorySuggestion> rows = blockingWait(s.repo->listStorySuggestions(s.work.id));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].status, QStringLiteral("applied"));
    // A merge is filed under the book node, whereas a split is filed under the stage it cuts.
    EXPECT_EQ(rows[0].targetId, tree.nodeIds.value("Book"));
    // Compared as text, so the key order and the missing blanks count as much as the values. One
    // arg call with nine values fills all places in a single pass.
    EXPECT_EQ(rows[0].payloadJson,
              QStringLiteral(R"({"mode":"rhythm_beat_merge","title":"第1-3章","summary":"第1-3章的合并小节奏",)"
                             R"("startChapter":1,"endChapter":3,"chapterIds":["%1","%2","%3"],"beatBlockIds":["%4","%5","%6"],)"
                             R"("beatNodeIds":["%7","%8","%9"],"reasons":["阶段目标已解决","章功能为高潮",)"
                             R"("按本章节奏信号封弧（第1-3章，共 3 章）"],"autoApply":true})")
                  .arg(chapters[0].id, chapters[1].id, chapters[2].id, beatBlock(1), beatBlock(2), beatBlock(3),
                       tree.nodeIds.value("Beat 1"), tree.nodeIds.value("Beat 2"), tree.nodeIds.value("Beat 3")));
    EXPECT_EQ(rows[0].promptJson,
              QStringLiteral(R"({"prompt":"连载写作：按章分析的节奏信号把相邻的自动小节奏整合成真实剧情段","subType":"beat_merge"})"));

    // The merged beat is machine-made too, and no new arc has closed.
    const RhythmConsolidationResult again = blockingWait(service.proposeBeatMerges(s.work.id));
    // The 3 agrees with the one-chapter beats still open, 4, 5 and 6. The merged beat is not in
    // the count.
    EXPECT_EQ(again.notes, QStringList{QStringLiteral("自动小节奏 3 条，暂无已收束的剧情段可以合并（弧按章节节奏信号封口，"
                                                      "未收束的尾部保持一章一节奏）")});
}

TEST_F(RhythmConsolidationTest, ABeatTheAuthorTakesOverBeforeTheApplyStaysUnchangedAndPending) {
    build(6);
    closeAt(3);
    const QString before = dump();
    // The hook runs after the merge has been decided and before it is applied, so beat 2 changes
    // hands in that gap. The statement and its arguments are locals of the coroutine and therefore
    // outlive the wait.
    service.beforeAutoApply = [this](StorySuggestion) -> QCoro::Task<> {
        const TableUpdates updates;
        const QString sql = QStringLiteral("UPDATE story_blocks SET source_type = 'manual' WHERE id = ?");
        const SqlArgs args{SqlValue(beatBlock(2))};
        co_await s.fx.database->execute(sql, args, updates);
    };
    const RhythmConsolidationResult result = blockingWait(service.proposeBeatMerges(s.work.id));
    EXPECT_EQ(result.appliedCount, 0);
    EXPECT_EQ(result.proposedCount, 1);
    ASSERT_EQ(result.suggestionIds.size(), 1);
    EXPECT_EQ(result.notes, QStringList{QStringLiteral("第1-3章自动合并失败：大纲节点已被作者修改，自动整合已转为待审建议。")});
    // One beat taken over stops the whole merge. Beats 1 and 3 are not merged or altered without
    // it.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(s.row(result.suggestionIds[0]).status, QStringLiteral("proposed"));
}

TEST_F(RhythmConsolidationTest, APendingMergeOfTheSameRangeSuppressesANewOne) {
    build(6);
    closeAt(3);
    // Decoded, not searched: 30 is not 3, and blanks do not matter.
    pending(QStringLiteral(R"({"mode":"rhythm_beat_merge","startChapter":1,"endChapter":30})"));
    pending(QStringLiteral(R"({"mode": "rhythm_beat_merge", "startChapter": 1, "endChapter": 3})"));
    const RhythmConsolidationResult result = blockingWait(service.proposeBeatMerges(s.work.id));
    EXPECT_EQ(result, (RhythmConsolidationResult{0, 0, {}, {QStringLiteral("第1-3章已有待审合并建议")}}));
}

TEST_F(RhythmConsolidationTest, AnUnresolvedArcMergesOnlyAtTheCap) {
    // All thirteen cards are plain escalation, so no signal ends the arc. It is cut by length at
    // chapter 12, and chapter 13 is left with its own beat.
    build(13);
    const RhythmConsolidationResult result = blockingWait(service.proposeBeatMerges(s.work.id));
    EXPECT_EQ(result.appliedCount, 1);
    const QList<StorySuggestion> rows = blockingWait(s.repo->listStorySuggestions(s.work.id));
    ASSERT_EQ(rows.size(), 1);
    // The comma after 12 pins the whole number, so 120 would not match.
    EXPECT_TRUE(rows[0].payloadJson.contains(QStringLiteral("\"endChapter\":12,")));
    EXPECT_TRUE(rows[0].payloadJson.contains(QStringLiteral("达到单弧上限 12 章")));
    EXPECT_TRUE(dump().contains(QStringLiteral("beat Beat 13 13-13")));
}

TEST_F(RhythmConsolidationTest, AFullScaffoldStageSplitsAtOnceAfterTwoBeatsWithoutSignals) {
    // The blanks around the title show that it still counts as the scaffold stage when padded.
    build(8, QStringLiteral(" 已写章节 "));
    const RhythmConsolidationResult result = blockingWait(service.proposeStageSplit(s.work.id));
    EXPECT_EQ(result.appliedCount, 1);
    EXPECT_EQ(result.notes, QStringList({"阶段已堆积 8 条小节奏但无明确幕末信号，按最强切点兜底拆分", "把第3章及之后划入新阶段"}));
    const QString outline = dump();
    // The old stage shrinks to 1-2 while the new one takes 3-8, so the two ranges meet without
    // overlapping.
    EXPECT_TRUE(outline.contains(QStringLiteral("1-2 { beat Beat 1 1-1; beat Beat 2 2-2 }"))) << outline.toStdString();
    EXPECT_TRUE(outline.contains(QStringLiteral("stage 第3-8章 3-8 { beat Beat 3 3-3; beat Beat 4 4-4; beat Beat 5 5-5; "
                                                "beat Beat 6 6-6; beat Beat 7 7-7; beat Beat 8 8-8 }")))
        << outline.toStdString();
}

TEST_F(RhythmConsolidationTest, ASplitMovingAManualBeatStaysPendingAndBlocksTheNext) {
    // The act end on chapter 2 puts the cut after beat 2. Beats 3 to 5 would move, and the manual
    // beat 4 is among them, so the split waits for the author.
    build(5);
    actEndAt(2);
    makeManual(4);
    const RhythmConsolidationResult result = blockingWait(service.proposeStageSplit(s.work.id));
    EXPECT_EQ(result.appliedCount, 0);
    ASSERT_EQ(result.suggestionIds.size(), 1);
    const StorySuggestion row = s.row(result.suggestionIds[0]);
    EXPECT_EQ(row.status, QStringLiteral("proposed"));
    EXPECT_EQ(row.targetId, tree.nodeIds.value("已写章节"));
    // There are ten values and one arg call takes nine. The second call fills the lowest place
    // left, which is %10, read as place ten and not as %1 followed by a 0.
    EXPECT_EQ(row.payloadJson,
              QStringLiteral(R"({"mode":"rhythm_stage_split","title":"第3-5章","summary":"第3-5章：从原阶段拆出的新阶段。",)"
                             R"("startChapter":3,"endChapter":5,"stageBlockId":"%1","stageNodeId":"%2",)"
                             R"("movingBeatBlockIds":["%3","%4","%5"],"movingBeatNodeIds":["%6","%7","%8"],)"
                             R"("keepBeatNodeIds":["%9","%10"],"reasons":["「Beat 2」结尾出现幕末信号（强度 0.82）：阶段目标已解决、章功能为高潮、张力重置、关系转折",)"
                             R"("把第3章及之后划入新阶段"],"autoApply":false})")
                  .arg(tree.blockIds.value("已写章节"), tree.nodeIds.value("已写章节"), beatBlock(3), beatBlock(4),
                       beatBlock(5), tree.nodeIds.value("Beat 3"), tree.nodeIds.value("Beat 4"),
                       tree.nodeIds.value("Beat 5"), tree.nodeIds.value("Beat 1"))
                  .arg(tree.nodeIds.value("Beat 2")));
    EXPECT_EQ(blockingWait(service.proposeStageSplit(s.work.id)).notes,
              QStringList{QStringLiteral("已有待审的大纲整合建议，先处理后才会再提新建议")});
}

TEST_F(RhythmConsolidationTest, SplitRulesByBeatCount) {
    struct Case {
        int beats;
        // The chapter that gets the 0.6 card, or 0 for no signal at all.
        int closeAt;
        bool splits;
    };
    // Best cut 0.6 is below 0.7: only eight beats or more split without a strong signal.
    const Case cases[] = {{3, 0, false}, {4, 2, false}, {7, 3, false}, {4, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.beats);
        // A new work for every row, so that no tree or pending suggestion from an earlier row can
        // influence the next.
        ScaffoldWork fresh;
        fresh.build(c.beats);
        if (c.closeAt) fresh.closeAt(c.closeAt);
        const RhythmConsolidationResult result = blockingWait(fresh.service.proposeStageSplit(fresh.s.work.id));
        EXPECT_EQ(result.appliedCount + result.proposedCount, c.splits ? 1 : 0);
    }
    // Four beats are enough once the signal is strong: 0.82 after beat 2 passes the 0.7 limit, and
    // 3-4 becomes the new stage.
    build(4);
    actEndAt(2);
    const RhythmConsolidationResult strong = blockingWait(service.proposeStageSplit(s.work.id));
    EXPECT_EQ(strong.appliedCount, 1);
    EXPECT_TRUE(dump().contains(QStringLiteral("stage 第3-4章 3-4")));
}

TEST_F(RhythmConsolidationTest, AStageWithAnotherTitleIsNeverSplit) {
    // Nine beats would be enough for a split without signals, so the title alone holds it back.
    // The result is the default one, without even a note.
    build(9, QStringLiteral("第一卷"));
    EXPECT_EQ(blockingWait(service.proposeStageSplit(s.work.id)), RhythmConsolidationResult());
}

} // namespace
