/*
 * Applies suggestions that reshape an outline: merging beats of a stage, splitting a stage in two,
 * and building the first outline from a whole-book proposal. The first fixture writes a tree,
 * turns its titles into ids for the payload, applies the stored suggestion and compares the dump
 * or the refusal. The second derives from it, reusing dump and expectRefused, and adds five
 * chapters with cards, because a first outline is checked against the chapters' ids, order, hashes
 * and analysis. Most tests run in Chinese, so refusals there are compared as the text a reader
 * would see.
 */
#include "shared_kit_test_support.h"
#include "outline_apply_test_support.h"
#include "rhythm_tree_fixture.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_graph_bundle.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

class OutlineShapeApplyTest : public ::testing::Test {
protected:
    QString propose(Json payload, const char *kind = "ai_rhythm_consolidation") {
        SuggestionShape shape;
        shape.kind = QString::fromUtf8(kind);
        shape.targetType = QStringLiteral("graph");
        return s.suggest(payload, shape);
    }

    // Looks up each title among the tree's node ids, or its block ids when blocks is true. A title
    // the tree does not know is passed on as the id itself, which is how "gone-node" and "missing"
    // get into a payload as ids that match nothing.
    Json ids(const RhythmTreeWritten &tree, QStringList titles, bool blocks = false) {
        Json list = Json::array();
        for (const QString &title : titles) {
            const QString id = (blocks ? tree.blockIds : tree.nodeIds).value(title, title);
            list.push_back(json::string(id));
        }
        return list;
    }

    Json merge(const RhythmTreeWritten &tree, QStringList titles, qint64 start, qint64 end) {
        // The blank summary calls for a generated one. The chapterIds list mixes usable ids with a
        // blank and a number, which must be dropped: only c3 and c5 are expected in the merged
        // beat.
        return Json{{"mode", "rhythm_beat_merge"}, {"title", "合并后"},      {"summary", " "},
                    {"startChapter", start},       {"endChapter", end},       {"beatNodeIds", ids(tree, titles)},
                    {"beatBlockIds", ids(tree, titles, true)}, {"chapterIds", {"c3", " ", 4, "c5"}}};
    }

    // The source is fixed to Stage 1 and no summary is given. A test that needs another stage id
    // or title overwrites that key in the returned payload.
    Json split(const RhythmTreeWritten &tree, QStringList moving, QStringList keeping) {
        return Json{{"mode", "rhythm_stage_split"},
                    {"title", "新阶段"},
                    {"stageNodeId", json::toStd(tree.nodeIds.value("Stage 1"))},
                    {"movingBeatNodeIds", ids(tree, moving)},
                    {"keepBeatNodeIds", ids(tree, keeping)}};
    }

    QString dump() { return outlineDump(*s.repo, s.work.id); }

    void expectRefused(const QString &id, const QString &message) {
        // Must run after the suggestion is stored, as its row is part of the dump. Comparing whole
        // tables also catches a refusal that comes after some rows were already written.
        const QString before = storyTables(s.fx.db());
        EXPECT_EQ(s.apply(id), message);
        EXPECT_EQ(storyTables(s.fx.db()), before);
        EXPECT_EQ(s.row(id).status, QStringLiteral("accepted"));
    }

    void clearOutlines() {
        for (const char *table : {"story_graphs", "story_graph_nodes", "story_graph_edges", "story_blocks"}) {
            s.fx.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        }
    }

    SuggestionFixture s;
};

TEST_F(OutlineShapeApplyTest, MergeReplacesTheBeatsOfOneStage) {
    const RhythmTreeWritten tree = writeRhythmTree(
        *s.repo, s.work.id, QStringLiteral("book 1-10 { stage 1-10 { beat 1-2; beat 3-3; beat 4-4; beat 5-5; beat 6-10 } }"));
    SuggestionShape aimed;
    // This second suggestion points at Beat 3, one of the beats about to be merged. It has to
    // disappear together with its target, which the count of 0 near the end checks.
    aimed.targetId = tree.nodeIds.value("Beat 3");
    aimed.status = QStringLiteral("proposed");
    const QString aimedId = s.suggest(Json{{"mode", "block_patch"}}, aimed);
    // The three beats 3-3, 4-4 and 5-5 add up to the range 3-5. The unknown id between them does
    // not stop the merge.
    Json payload = merge(tree, {"Beat 2", "Beat 3", "gone-node", "Beat 4"}, 3, 5);
    const QString id = propose(payload);
    ASSERT_EQ(s.apply(id), QString());

    // The merged beat is added as the last node, so it is printed after Beat 5 although its
    // chapters come earlier. The dump follows node order, not chapter order.
    EXPECT_EQ(dump(), QStringLiteral("book Book 1-10 { stage Stage 1 1-10 { beat Beat 1 1-2; beat Beat 5 6-10; "
                                     "beat 合并后 3-5 } }"));
    const StoryBlock merged = rhythmBlock(*s.repo, s.work.id, "合并后");
    EXPECT_EQ(merged.summary, QStringLiteral("第3-5章的合并小节奏"));
    // consolidatedFrom keeps the block ids in the order of the proposal, including the one that
    // matched nothing, so the record shows what was asked for even though the merged blocks
    // themselves are deleted.
    EXPECT_EQ(merged.payloadJson,
              QStringLiteral(R"({"level":"minor","graphId":"%1","parentBlockId":"%2","startChapter":3,"endChapter":5,)"
                             R"("consolidatedFrom":["%3","%4","gone-node","%5"],"consolidatedChapterIds":["c3","c5"]})")
                  .arg(tree.graphId, tree.blockIds.value("Stage 1"), tree.blockIds.value("Beat 2"),
                       tree.blockIds.value("Beat 3"), tree.blockIds.value("Beat 4")));
    EXPECT_EQ(merged.sourceRefJson, QStringLiteral(R"(["suggestion:%1"])").arg(id));
    EXPECT_EQ(s.fx.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE id IN (?, ?, ?)"),
                         {SqlValue(tree.blockIds.value("Beat 2")), SqlValue(tree.blockIds.value("Beat 3")),
                          SqlValue(tree.blockIds.value("Beat 4"))}),
              0);
    EXPECT_EQ(s.fx.count(QStringLiteral("SELECT COUNT(*) FROM story_suggestions WHERE id = ?"), {SqlValue(aimedId)}), 0);
    EXPECT_TRUE(findOrphans(s.fx.db()).isEmpty()) << findOrphans(s.fx.db()).join('\n').toStdString();
}

TEST_F(OutlineShapeApplyTest, MergeRefusesWhatIsNotBeatsOfOneStageAndDeletesNothing) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const RhythmTreeWritten tree = writeRhythmTree(
        *s.repo, s.work.id,
        QStringLiteral("book 1-10 { stage 1-6 { beat 1-2; beat 3-3; beat 4-4 }; stage 7-10 { beat 5-7; beat 8-10 } }"));
    // Supplies a node id from another graph, and the graph row is then deleted so that the work
    // has one outline again. The id is still refused as not being a beat of the stage, while an id
    // found nowhere, like "gone-node" in the merge test, is passed over.
    const RhythmTreeWritten other = writeRhythmTree(*s.repo, s.work.id, QStringLiteral("stage \"Elsewhere\" 1-3"));
    s.fx.exec(QStringLiteral("DELETE FROM story_graphs WHERE id = ?"), {SqlValue(other.graphId)});
    const QString notBeats = QStringLiteral("被合并的节点不是同一大节奏下的小节奏，请刷新大纲后重试。");
    const QString twoStages = QStringLiteral("被合并的小节奏不在同一个大节奏下，请先调整大纲层级。");
    struct Case {
        QStringList titles;
        qint64 start;
        qint64 end;
        QString message;
    };
    // Beats are numbered through the whole tree, so Beat 4 is the 5-7 one under Stage 2. That
    // makes Beat 3 with Beat 4 a pair from two stages. It also means that merging Beat 2 and Beat
    // 3 into 3-5 runs into Beat 4 at chapter 5, so the overlap check looks beyond the stage being
    // merged. An empty list and the reversed range 4-3 both count as an incomplete proposal.
    const Case cases[] = {
        {{"Beat 2", "Beat 3", "Stage 2"}, 3, 4, notBeats},
        {{"Beat 2", "Book", "Beat 3"}, 3, 4, notBeats},
        {{"Beat 2", "Beat 3", other.nodeIds.value("Elsewhere")}, 3, 4, notBeats},
        {{"Beat 3", "Beat 4"}, 3, 4, twoStages},
        // What a second apply of an applied merge meets: its beats are gone.
        {{"gone-1", "gone-2"}, 3, 4, twoStages},
        {{"Beat 2", "Beat 3"}, 3, 5,
         QStringLiteral("合并范围内还有其它小节奏「Beat 4」（第5-7章），请先审核大纲区间。")},
        {{}, 3, 4, QStringLiteral("小节奏合并建议缺少标题、章节范围或被合并节点。")},
        {{"Beat 2"}, 4, 3, QStringLiteral("小节奏合并建议缺少标题、章节范围或被合并节点。")},
    };
    // One tree serves every case, since a refused merge leaves it as it was.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.titles.join(',').toStdString());
        expectRefused(propose(merge(tree, c.titles, c.start, c.end)), c.message);
    }
    // A second graph makes the outline ambiguous, so even a pair of beats that belongs together is
    // refused.
    writeRhythmTree(*s.repo, s.work.id, QStringLiteral("book 1-3"));
    expectRefused(propose(merge(tree, {"Beat 2", "Beat 3"}, 3, 4)),
                  QStringLiteral("需要唯一的故事大纲才能合并小节奏，请先整理节奏树。"));
}

TEST_F(OutlineShapeApplyTest, SplitMovesTheChosenBeatsUnderANewStage) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const RhythmTreeWritten tree = writeRhythmTree(
        *s.repo, s.work.id,
        QStringLiteral("book 1-20 { stage 1-20 { beat 1-5; beat 6-10; beat 11-15; beat 16-20; beat \"Loose\" 0-0 } }"));
    // Leaves the Loose beat with an end but no start, which the dump prints as null-3.
    s.fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = '{\"endChapter\":3}' WHERE id = ?"),
              {SqlValue(tree.blockIds.value("Loose"))});
    const qint64 movedRevision = rhythmBlock(*s.repo, s.work.id, "Beat 3").revision;
    // Loose is listed among the beats to move but has no full range, so it stays behind in Stage 1
    // while the others go. The unknown id in the keep list has no effect.
    const Json payload = split(tree, {"Beat 3", "Loose", "Beat 4"}, {"Beat 1", "Beat 2", "gone"});
    ASSERT_EQ(s.apply(propose(payload)), QString());

    // Both ranges are worked out from the beats: 11-15 and 16-20 give the new stage 11-20, and
    // Stage 1 shrinks from 1-20 to 1-10 to match Beat 1 and Beat 2. Loose, without a start, does
    // not count.
    EXPECT_EQ(dump(), QStringLiteral("book Book 1-20 { stage Stage 1 1-10 { beat Beat 1 1-5; beat Beat 2 6-10; "
                                     "beat Loose null-3 }; stage 新阶段 11-20 { beat Beat 3 11-15; beat Beat 4 16-20 } }"));
    const StoryBlock stage = rhythmBlock(*s.repo, s.work.id, "新阶段");
    EXPECT_EQ(stage.summary, QStringLiteral("第11-20章：拆出的新阶段。"));
    // The new stage hangs under the same book as the one it was split from, so its parentBlockId
    // is the book's block.
    EXPECT_EQ(stage.payloadJson, QStringLiteral(R"({"level":"major","graphId":"%1","parentBlockId":"%2",)"
                                                R"("startChapter":11,"endChapter":20,"autoScaffold":true})")
                                     .arg(tree.graphId, tree.blockIds.value("Book")));
    // A move changes the beat's own payload as well as the edges. Its parentBlockId must name the
    // new stage, and the revision goes up by exactly one.
    const StoryBlock moved = rhythmBlock(*s.repo, s.work.id, "Beat 3");
    EXPECT_EQ(moved.revision, movedRevision + 1);
    EXPECT_TRUE(moved.payloadJson.contains(QStringLiteral("\"parentBlockId\":\"%1\"").arg(stage.id)));

    // Applied again (a second proposal of the same split), it finds the beats gone.
    expectRefused(propose(payload), QStringLiteral("被划出的小节奏已不在源大节奏下，请刷新大纲后重试。"));
}

TEST_F(OutlineShapeApplyTest, SplitRefusals) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const RhythmTreeWritten tree = writeRhythmTree(
        *s.repo, s.work.id, QStringLiteral("book 1-20 { stage 1-20 { beat 1-5; beat \"Open\" 0-0 }; stage 21-30 { beat 21-30 } }"));
    // With an empty payload Open has no chapter range at all. A split that moves nothing else has
    // no range to give the new stage.
    s.fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = '{}' WHERE id = ?"), {SqlValue(tree.blockIds.value("Open"))});
    struct Case {
        Json payload;
        const char *message;
    };
    Json noStage = split(tree, {"Beat 1"}, {});
    noStage["stageNodeId"] = "missing";
    // This payload is a valid split and stays out of the table below. It is refused only after the
    // edge from book to stage has been deleted at the end.
    Json bookless = split(tree, {"Beat 1"}, {});
    Json untitled = split(tree, {"Beat 1"}, {});
    untitled["title"] = "  ";
    // Beat 2 exists but belongs to Stage 2, so it gets the message for beats that left the source
    // stage, while the id "missing" gets the one for beats that do not exist. One bad id is enough
    // to refuse the split, even next to the valid Beat 1.
    const Case cases[] = {
        {split(tree, {"Open"}, {"Beat 1"}), "被划出的小节奏都缺少章节范围，无法拆出新大节奏。"},
        {split(tree, {"Beat 1", "Beat 2"}, {}), "被划出的小节奏已不在源大节奏下，请刷新大纲后重试。"},
        {split(tree, {"Beat 1", "missing"}, {}), "被划出的小节奏不存在，请刷新大纲后重试。"},
        {noStage, "源大节奏不存在，请刷新大纲后重试。"},
        {untitled, "大节奏拆分建议缺少标题、源大节奏或被划出的小节奏。"},
        {split(tree, {}, {"Beat 1"}), "大节奏拆分建议缺少标题、源大节奏或被划出的小节奏。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        expectRefused(propose(c.payload), QString::fromUtf8(c.message));
    }
    s.fx.exec(QStringLiteral("DELETE FROM story_graph_edges WHERE edge_type = 'book_to_major'"));
    expectRefused(propose(bookless), QStringLiteral("源大节奏没有上级书节点，无法确定新大节奏的位置。"));
}

// The chapters list holds chapter n at index n - 1, as it was read in SetUp. It is not refreshed
// when a test edits a chapter later, so the hashes in it stay those of the original text.
class OutlineBootstrapTest : public OutlineShapeApplyTest {
protected:
    // Five chapters with bodies and fresh cards.
    void SetUp() override {
        chapters << s.chapter;
        for (int n = 2; n <= 5; ++n) chapters << s.addChapter(s.work.id, QStringLiteral("第%1章。").arg(n));
        for (StoryChapter &chapter : chapters) {
            // Read again from the database so that the card, and later the proposal, use the hash
            // that is actually stored.
            chapter = s.fx.chapter(chapter.id);
            card(chapter);
        }
    }

    // A card counts as fresh while its hash equals the chapter's. Calling this again for a chapter
    // replaces an outdated card.
    void card(const StoryChapter &chapter) {
        blockingWait(s.repo->saveChapterCard(chapter.id, *chapter.contentHash, QStringLiteral("推进"), {},
                                             Json::object(), s.work.id));
    }

    // Start and end are chapter numbers counted from 1, and the ids of all chapters in the range
    // are listed to match. Without a title the beat is named after its range on apply, such as
    // 第4-5章.
    Json beat(qint64 start, qint64 end, std::optional<const char *> title = std::nullopt) {
        Json ids = Json::array();
        for (qint64 n = start; n <= end; ++n) ids.push_back(json::string(chapters.value(n - 1).id));
        Json result{{"startChapter", start}, {"endChapter", end}, {"chapterIds", ids}};
        if (title) result["title"] = *title;
        return result;
    }

    Json proposal(Json stages) {
        // Records the text version of every chapter in the list, so a proposal is tied to the
        // texts known when it was made.
        Json hashes = Json::object();
        for (const StoryChapter &chapter : std::as_const(chapters)) {
            hashes[json::toStd(chapter.id)] = json::string(*chapter.contentHash);
        }
        return Json{{"mode", "rhythm_bootstrap_create"}, {"title", "全书"}, {"stages", stages}, {"chapterHashes", hashes}};
    }

    Json standard() {
        // The first stage has a blank title and the second has none, and both get a numbered name
        // on apply. Json::array keeps the lone beat a list of one, because braces around a single
        // Json value can be read as a copy of it.
        return proposal(Json{{{"title", " "}, {"summary", "开端"}, {"beats", {beat(1, 2, " 相遇 "), beat(3, 3, "分离")}}},
                             {{"beats", Json::array({beat(4, 5)})}}});
    }

    // Hides the base method so that the tests below send the kind used for a first outline.
    QString propose(Json payload) { return OutlineShapeApplyTest::propose(payload, "ai_arc_segmentation"); }

    QList<StoryChapter> chapters;
};

TEST_F(OutlineBootstrapTest, BuildsTheWholeFirstOutline) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const QString id = propose(standard());
    ASSERT_EQ(s.apply(id), QString());
    // Ranges are built from the bottom up: beats 1-2 and 3-3 give a stage of 1-3, and the two
    // stages give a book of 1-5. The book is named after the work and the graph has a fixed title,
    // so the proposal's own title 全书 appears in neither.
    EXPECT_EQ(dump(), QStringLiteral("book Work 1-5 { stage 第1阶段 1-3 { beat 相遇 1-2; beat 分离 3-3 }; "
                                     "stage 第2阶段 4-5 { beat 第4-5章 4-5 } }"));
    const QList<StoryGraph> graphs = blockingWait(s.repo->listGraphs(s.work.id));
    ASSERT_EQ(graphs.size(), 1);
    EXPECT_EQ(graphs[0].title, QStringLiteral("故事大纲"));
    EXPECT_EQ(graphs[0].payloadJson, QStringLiteral(R"({"schemaVersion":1,"origin":"accepted_bootstrap"})"));
    const StoryBlock book = rhythmBlock(*s.repo, s.work.id, "Work");
    const StoryBlock stage = rhythmBlock(*s.repo, s.work.id, "第1阶段");
    const StoryBlock beat = rhythmBlock(*s.repo, s.work.id, "分离");
    EXPECT_EQ(book.summary, QStringLiteral("根据章节分析建立的全书大纲"));
    EXPECT_EQ(book.payloadJson,
              QStringLiteral(R"({"graphId":"%1","level":"book","startChapter":1,"endChapter":5,"order":0})").arg(graphs[0].id));
    EXPECT_EQ(stage.summary, QStringLiteral("开端"));
    // The order is counted within the stage from 0, so the second beat of the first stage has 1.
    EXPECT_EQ(beat.payloadJson, QStringLiteral(R"({"graphId":"%1","level":"minor","startChapter":3,"endChapter":3,)"
                                               R"("order":1,"parentBlockId":"%2"})")
                                    .arg(graphs[0].id, stage.id));
    EXPECT_EQ(beat.sourceRefJson, QStringLiteral(R"(["suggestion:%1"])").arg(id));
    EXPECT_EQ(beat.sourceType, QStringLiteral("accepted_suggestion"));
    const StoryGraphBundle bundle = blockingWait(s.repo->getGraphBundle(graphs[0].id));
    // The dump above has already shown that a node with this label exists, so the loop cannot pass
    // by finding nothing.
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.label != QStringLiteral("分离")) continue;
        EXPECT_EQ(node.sortOrder, 1);
        EXPECT_EQ(node.payloadJson, QStringLiteral(R"({"source":"block","startChapter":3,"endChapter":3})"));
    }

    // A second proposal meets the outline the first one built.
    expectRefused(propose(standard()), QStringLiteral("作品已有正式大纲，不能应用首次建树建议。"));
}

TEST_F(OutlineBootstrapTest, RefusesAProposalTheChaptersNoLongerMatch) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // Stored before the edit, so it carries the old hash of chapter 2. The same holds for the
    // other proposals kept in variables: each must exist before the change that outdates it.
    const QString edited = propose(standard());
    s.save(chapters[1].id, QStringLiteral("改过的第二章。"));
    expectRefused(edited, QStringLiteral("正文发生变化，请重新生成首次大纲建议。"));
    // Putting the old text back makes the chapter match the hashes in the chapters list again,
    // which the proposals that follow rely on.
    s.save(chapters[1].id, QStringLiteral("第2章。"));

    const QString stale = propose(standard());
    // The text of chapter 4 is unchanged here and only its card is out of date, which is refused
    // separately from an edited text. The card is saved anew afterwards so that it does not
    // interfere with the next cases.
    s.fx.exec(QStringLiteral("UPDATE story_chapter_cards SET content_hash = 'old' WHERE chapter_id = ?"),
              {SqlValue(chapters[3].id)});
    expectRefused(stale, QStringLiteral("章节分析已过期，请重新生成首次大纲建议。"));
    card(chapters[3]);

    // Beats 1-2 and 4-5 leave out chapter 3 in the middle. In the next case, 1-2 and 3-4 are
    // continuous but stop before chapter 5, which has a different message.
    const QString gap = propose(proposal(Json::array({Json{{"beats", {beat(1, 2), beat(4, 5)}}}})));
    expectRefused(gap, QStringLiteral("首次大纲的章节必须连续且完整覆盖正文。"));
    const QString shortOne = propose(proposal(Json::array({Json{{"beats", {beat(1, 2), beat(3, 4)}}}})));
    expectRefused(shortOne, QStringLiteral("首次大纲未覆盖全部章节。"));
    Json wrongCount = beat(1, 5);
    // The range still says 1-5 but just four ids remain, so range and ids no longer describe the
    // same chapters.
    wrongCount["chapterIds"].erase(0);
    expectRefused(propose(proposal(Json::array({Json{{"beats", Json::array({wrongCount})}}}))), QStringLiteral("首次大纲的章节身份已经变化。"));
    expectRefused(propose(proposal(Json::array({Json{{"beats", Json::array()}}}))), QStringLiteral("大节奏必须包含小节奏。"));
    expectRefused(propose(proposal(Json::array({"stage"}))), QStringLiteral("大节奏结构无效。"));
    expectRefused(propose(proposal(Json::array({Json{{"beats", Json::array({7})}}}))), QStringLiteral("小节奏结构无效。"));
    expectRefused(propose(proposal(Json::array())), QStringLiteral("首次建树建议缺少有效的章节或大节奏。"));
    Json missingHash = standard();
    // Every chapter needs its recorded hash; dropping the one for chapter 1 is enough to refuse an
    // otherwise complete proposal.
    missingHash["chapterHashes"].erase(json::toStd(chapters[0].id));
    expectRefused(propose(missingHash), QStringLiteral("首次大纲缺少完整的正文来源版本。"));

    // A chapter appended since the proposal is not covered; one inserted in the middle moves
    // every later chapter's number.
    const QString appended = propose(standard());
    const QString inserted = propose(standard());
    const StoryChapter sixth = s.addChapter(s.work.id, QStringLiteral("第6章。"));
    expectRefused(appended, QStringLiteral("首次大纲未覆盖全部章节。"));
    // Removes the sixth chapter so that the second proposal meets an insertion alone, not an
    // uncovered chapter at the end as well.
    s.fx.exec(QStringLiteral("DELETE FROM story_chapters WHERE id = ?"), {SqlValue(sixth.id)});
    // Moves the chapters at orders 2, 3 and 4 up by one and frees order 2 for the new one. Chapter
    // number 3 is then a different chapter from the one the proposal lists there, so the changed
    // order is reported.
    s.fx.exec(QStringLiteral("UPDATE story_chapters SET sort_order = sort_order + 1 WHERE work_id = ? AND sort_order >= 2"),
              {SqlValue(s.work.id)});
    s.fx.putChapter(s.work.id, PlumetChapterKind::chapter, 2);
    expectRefused(inserted, QStringLiteral("正文顺序已改变，请重新生成大纲建议。"));
}

} // namespace
