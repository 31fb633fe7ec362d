/*
 * Applies suggestions that add one beat to a work's outline and checks the result as dump text, as
 * exact stored JSON, or as a refusal message. beatSuggestion builds the kind tied to one chapter
 * and its content hash, and arcSuggestion the kind that carries a chapter range. Both store a
 * suggestion and return its id, which a test then passes to s.apply; an empty result means
 * success. The two kinds follow different rules: a chapter beat may create the book and stage it
 * lacks, while an arc segment needs them in place.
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

class OutlineBeatApplyTest : public ::testing::Test {
protected:
    // Chapter n of the work (its first chapter is the fixture's), with a body.
    StoryChapter chapterNumber(qint64 n) {
        // Fills the orders between the fixture's chapter at 0 and the new one, so the added
        // chapter lands at n - 1. For n = 7 the loop puts orders 1 to 5 and the new chapter gets
        // 6. This holds only while the work has no other chapters, which is why a test that calls
        // it repeatedly must delete the earlier ones.
        for (qint64 order = 1; order < n - 1; ++order) s.fx.putChapter(s.work.id, PlumetChapterKind::chapter, order);
        const StoryChapter added = s.addChapter(s.work.id, QStringLiteral("第%1章的正文。").arg(n));
        EXPECT_EQ(added.sortOrder, n - 1);
        return added;
    }

    QString beatSuggestion(const StoryChapter &chapter, const QString &title,
                           std::optional<QString> sourceVersion = std::nullopt) {
        // The shape carries the chapter's current hash, and the evidence repeats it unless
        // sourceVersion is given. Passing another value makes only the evidence stale, while the
        // suggestion itself stays bound to the present text. The spaces around the summary are
        // there to be trimmed on apply.
        const SuggestionShape shape = s.boundTo(chapter);
        Json payload{{"mode", "outline_beat_create"},
                     {"title", json::toStd(title)},
                     {"summary", "  一个转折。 "},
                     {"evidence",
                      {{"sourceId", json::toStd(chapter.id)},
                       {"sourceVersion", json::toStd(sourceVersion.value_or(*shape.contextHash))},
                       {"quote", "原文"}}}};
        return s.suggest(payload, shape);
    }

    QString arcSuggestion(Json extra) {
        Json payload{{"mode", "arc_segment_create"}, {"title", "弧段"}, {"summary", "概要"}};
        // Keys in extra replace the defaults, so a caller can pass its own title as well as add a
        // range, score or reasons.
        for (auto it = extra.begin(); it != extra.end(); ++it) payload[it.key()] = it.value();
        SuggestionShape shape;
        shape.kind = QStringLiteral("ai_arc_segmentation");
        shape.targetType = QStringLiteral("graph");
        return s.suggest(payload, shape);
    }

    QString dump() { return outlineDump(*s.repo, s.work.id); }

    // Applies and expects the refusal, with nothing written and the suggestion still accepted.
    void expectRefused(const QString &id, const QString &message) {
        // The suggestion must already be stored when this snapshot is taken, because
        // story_suggestions is one of the dumped tables. Callers create it while building the id
        // argument, before the body runs.
        const QString before = storyTables(s.fx.db());
        EXPECT_EQ(s.apply(id), message);
        EXPECT_EQ(storyTables(s.fx.db()), before);
        EXPECT_EQ(s.row(id).status, QStringLiteral("accepted"));
    }

    SuggestionFixture s;
};

// Starts from a work with no outline, so applying one beat for chapter 7 has to create the graph,
// a book, a stage and the beat. The new book and stage span 1-7, from the first chapter on, while
// the beat covers only 7-7. The title " 夜袭 " is stored without its spaces.
TEST_F(OutlineBeatApplyTest, FirstBeatOfAWorkBuildsTheOutlineWithItsRows) {
    const StoryChapter chapter = chapterNumber(7);
    const QString id = beatSuggestion(chapter, QStringLiteral(" 夜袭 "));
    ASSERT_EQ(s.apply(id), QString());

    EXPECT_EQ(dump(), QStringLiteral("book Work 1-7 { stage 已写章节 1-7 { beat 夜袭 7-7 } }"));
    EXPECT_EQ(s.row(id).status, QStringLiteral("applied"));
    const QList<StoryGraph> graphs = blockingWait(s.repo->listGraphs(s.work.id));
    ASSERT_EQ(graphs.size(), 1);
    EXPECT_EQ(graphs[0].title, QStringLiteral("故事大纲"));
    EXPECT_EQ(graphs[0].payloadJson, QStringLiteral("{}"));
    const StoryGraphBundle bundle = blockingWait(s.repo->getGraphBundle(graphs[0].id));
    ASSERT_EQ(bundle.nodes.size(), 3);

    QHash<QString, StoryBlock> blocks;
    QHash<QString, StoryGraphNode> nodes;
    // Keying by node type loses nothing here, since the three nodes are one book, one stage and
    // one beat.
    for (const StoryGraphNode &node : bundle.nodes) {
        nodes.insert(node.nodeType, node);
        blocks.insert(node.nodeType, *blockingWait(s.repo->getBlock(*node.blockId)));
    }
    const QString g = graphs[0].id;
    const StoryBlock book = blocks.value("rhythm_book");
    const StoryBlock stage = blocks.value("rhythm_major");
    const StoryBlock beat = blocks.value("rhythm_minor");
    EXPECT_EQ(book.summary, QStringLiteral("作品故事大纲"));
    // Payloads are compared as whole strings, so the order of the keys is part of what is checked,
    // not just their values.
    EXPECT_EQ(book.payloadJson, QStringLiteral(R"({"level":"book","graphId":"%1","startChapter":1,"endChapter":7})").arg(g));
    EXPECT_EQ(book.sourceRefJson, QStringLiteral("[]"));
    EXPECT_EQ(book.sourceType, QStringLiteral("accepted_suggestion"));
    EXPECT_FALSE(book.sourceHash.has_value());
    EXPECT_EQ(stage.summary, QStringLiteral("从现有正文整理出的剧情阶段"));
    EXPECT_EQ(stage.payloadJson,
              QStringLiteral(R"({"level":"major","graphId":"%1","parentBlockId":"%2","startChapter":1,"endChapter":7})")
                  .arg(g, book.id));
    EXPECT_EQ(beat.title, QStringLiteral("夜袭"));
    EXPECT_EQ(beat.summary, QStringLiteral("一个转折。"));
    // Only the beat is tied to a chapter: it takes the chapter's id and content hash, and its
    // source references name both the chapter and the suggestion. The book, by contrast, has no
    // source hash and an empty reference list.
    EXPECT_EQ(beat.chapterId, chapter.id);
    EXPECT_EQ(beat.sourceHash, chapter.contentHash);
    EXPECT_EQ(beat.payloadJson,
              QStringLiteral(R"({"level":"minor","graphId":"%1","parentBlockId":"%2","startChapter":7,"endChapter":7,)"
                             R"("sourceChapterId":"%3","evidence":{"sourceId":"%3","sourceVersion":"%4","quote":"原文"}})")
                  .arg(g, stage.id, chapter.id, *chapter.contentHash));
    EXPECT_EQ(beat.sourceRefJson, QStringLiteral(R"(["chapter:%1","suggestion:%2"])").arg(chapter.id, id));
    const StoryGraphNode beatNode = nodes.value("rhythm_minor");
    EXPECT_EQ(beatNode.sortOrder, 0);
    EXPECT_EQ(nodes.value("rhythm_major").sortOrder, 1);
    EXPECT_EQ(beatNode.payloadJson,
              QStringLiteral(R"({"chapterId":"%1","sourceChapterId":"%1","sourceContentHash":"%2","source":"block",)"
                             R"("level":"minor"})")
                  .arg(chapter.id, *chapter.contentHash));
}

TEST_F(OutlineBeatApplyTest, PlacesTheBeatInTheOutlineThereIs) {
    struct Case {
        const char *tree;
        qint64 chapter;
        const char *expected;
    };
    // In the first case chapter 9 lies outside 1-5, but there is no other stage to choose, so both
    // ranges grow to 1-9. In the second, 15 falls inside 11-20 alone and no range changes. In the
    // third, the new book takes the range 1-3, and Stage 2 is printed as a second root because no
    // edge leads to it.
    const Case cases[] = {
        // One stage takes the beat whatever its range; book and stage widen to hold it.
        {"book 1-5 { stage 1-5 { beat 1-5 } }", 9,
         "book Book 1-9 { stage Stage 1 1-9 { beat Beat 1 1-5; beat 新节拍 9-9 } }"},
        {"book 1-20 { stage 1-10; stage 11-20 }", 15,
         "book Book 1-20 { stage Stage 1 1-10; stage Stage 2 11-20 { beat 新节拍 15-15 } }"},
        // Without a book node, a new one is linked to the chosen stage only.
        {"stage 1-10; stage 11-20", 3, "book Work 1-3 { stage Stage 1 1-10 { beat 新节拍 3-3 } }; stage Stage 2 11-20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tree);
        // The cases share one database, so each round clears the outline tables and the added
        // chapters. The chapter at order 0 stays, as chapterNumber counts from it.
        s.fx.exec(QStringLiteral("DELETE FROM story_graphs"));
        s.fx.exec(QStringLiteral("DELETE FROM story_graph_nodes"));
        s.fx.exec(QStringLiteral("DELETE FROM story_graph_edges"));
        s.fx.exec(QStringLiteral("DELETE FROM story_blocks"));
        s.fx.exec(QStringLiteral("DELETE FROM story_chapters WHERE sort_order > 0"));
        const StoryChapter chapter = chapterNumber(c.chapter);
        writeRhythmTree(*s.repo, s.work.id, QString::fromUtf8(c.tree));
        ASSERT_EQ(s.apply(beatSuggestion(chapter, QStringLiteral("新节拍"))), QString());
        EXPECT_EQ(dump(), QString::fromUtf8(c.expected));
    }
}

// The book 1-9 already holds chapter 9 and keeps its revision. The stage grows from 3-5 to 3-9 and
// goes up by one. Its chapterCount still reads 3, the length of the old range, because extending
// touches endChapter and leaves the other keys alone.
TEST_F(OutlineBeatApplyTest, ExtendingARangeRaisesTheRevisionOnlyWhenItWrites) {
    const StoryChapter chapter = chapterNumber(9);
    writeRhythmTree(*s.repo, s.work.id, QStringLiteral("book 1-9 { stage 3-5 { beat 3-5 } }"));
    const qint64 bookRevision = rhythmBlock(*s.repo, s.work.id, "Book").revision;
    const qint64 stageRevision = rhythmBlock(*s.repo, s.work.id, "Stage 1").revision;
    ASSERT_EQ(s.apply(beatSuggestion(chapter, QStringLiteral("新节拍"))), QString());
    EXPECT_EQ(rhythmBlock(*s.repo, s.work.id, "Book").revision, bookRevision);
    const StoryBlock stage = rhythmBlock(*s.repo, s.work.id, "Stage 1");
    EXPECT_EQ(stage.revision, stageRevision + 1);
    // Every other key stays where it was.
    EXPECT_TRUE(stage.payloadJson.contains(QStringLiteral(R"("order":0,"startChapter":3,"endChapter":9,"chapterCount":3)")))
        << stage.payloadJson.toStdString();
}

TEST_F(OutlineBeatApplyTest, RefusalsWriteNothing) {
    const StoryChapter chapter = chapterNumber(25);
    struct Case {
        const char *tree;
        std::optional<QString> sourceVersion;
        const char *message;
    };
    // Chapter 25 is in neither stage of the first case and in both stages of the second, and
    // either way no single stage can be chosen. The third has two books in one graph. The fourth
    // has a fitting outline but evidence with an outdated hash. The messages are compared as keys
    // here, since this test sets no interface language.
    const Case cases[] = {
        {"book 1-20 { stage 1-10; stage 11-20 }", std::nullopt, "storyRefusal.chapterOutsideOneMajor"},
        {"book 1-30 { stage 1-26; stage 20-30 }", std::nullopt, "storyRefusal.chapterOutsideOneMajor"},
        {"book 1-30 { stage 1-30 }; book 1-30", std::nullopt, "storyRefusal.segmentNeedsOneOutline"},
        {"book 1-30 { stage 1-30 }", QStringLiteral("old-hash"), "storyRefusal.minorRhythmNeedsChapter"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tree);
        // Without this the tree of the previous round would count as a second outline and change
        // the reason for the refusal.
        s.fx.exec(QStringLiteral("DELETE FROM story_graphs"));
        writeRhythmTree(*s.repo, s.work.id, QString::fromUtf8(c.tree));
        expectRefused(beatSuggestion(chapter, QStringLiteral("新节拍"), c.sourceVersion), QString::fromUtf8(c.message));
    }
    // The tree of the last round is still there, so this one makes two outlines, and the beat is
    // refused although each of them could hold chapter 25.
    writeRhythmTree(*s.repo, s.work.id, QStringLiteral("book 1-30 { stage 1-30 }"));
    expectRefused(beatSuggestion(chapter, QStringLiteral("新节拍")),
                  QStringLiteral("storyRefusal.segmentNeedsOneOutline"));
    const SuggestionShape shape = s.boundTo(chapter);
    // A title of spaces counts as missing and gets the same message as stale evidence.
    expectRefused(s.suggest(Json{{"mode", "outline_beat_create"},
                                 {"title", " "},
                                 {"summary", "x"},
                                 {"evidence", {{"sourceId", json::toStd(chapter.id)},
                                               {"sourceVersion", json::toStd(*shape.contextHash)}}}},
                            shape),
                  QStringLiteral("storyRefusal.minorRhythmNeedsChapter"));
}

TEST_F(OutlineBeatApplyTest, ADuplicateBeatRollsBackTheScaffoldMadeBeforeTheCheck) {
    const StoryChapter chapter = chapterNumber(3);
    // No book yet: the first apply makes one, so a refused second one would leave a second.
    writeRhythmTree(*s.repo, s.work.id, QStringLiteral("stage 1-10"));
    ASSERT_EQ(s.apply(beatSuggestion(chapter, QStringLiteral("夜袭"))), QString());
    // Taking the book away again forces the second apply to make a new one before it meets the
    // duplicate. The table comparison in expectRefused then proves that this book was rolled back
    // with the rest. The leading space in " 夜袭" shows that titles are compared after trimming.
    s.fx.exec(QStringLiteral("DELETE FROM story_graph_nodes WHERE node_type = 'rhythm_book'"));
    expectRefused(beatSuggestion(chapter, QStringLiteral(" 夜袭")),
                  QStringLiteral("storyRefusal.segmentExists"));

    // The applied one cannot be taken back into the inbox and applied again.
    const QString again = beatSuggestion(chapter, QStringLiteral("另一拍"));
    // A different title for the same chapter is not a duplicate, so chapter 3 ends up with two
    // beats. This apply also makes the missing book, and the final dump shows just one.
    ASSERT_EQ(s.apply(again), QString());
    EXPECT_EQ(failureOf(s.repo->acceptSuggestion(again)), QStringLiteral("storyRefusal.suggestionStatusRefused"));
    EXPECT_EQ(dump(), QStringLiteral("book Work 1-3 { stage Stage 1 1-10 { beat 夜袭 3-3; beat 另一拍 3-3 } }"));
}

TEST_F(OutlineBeatApplyTest, ArcSegmentLandsInTheOneStageHoldingIt) {
    const RhythmTreeWritten tree =
        writeRhythmTree(*s.repo, s.work.id, QStringLiteral("book 1-20 { stage 1-10 { beat 1-4 }; stage 11-20 }"));
    // A fractional chapter number is cut down, not rounded: 5.9 becomes 5. The range 5-8 then fits
    // inside Stage 1 and does not touch the beat at 1-4.
    const QString id = arcSuggestion(Json{{"startChapter", 5.9}, {"endChapter", 8}});
    ASSERT_EQ(s.apply(id), QString());
    EXPECT_EQ(dump(), QStringLiteral("book Book 1-20 { stage Stage 1 1-10 { beat Beat 1 1-4; beat 弧段 5-8 }; "
                                     "stage Stage 2 11-20 }"));
    const StoryBlock beat = rhythmBlock(*s.repo, s.work.id, "弧段");
    // A proposal without a score or reasons still stores both keys, as null and an empty list. The
    // beat has no chapterId, because it stands for a range and not for one source chapter.
    EXPECT_EQ(beat.payloadJson, QStringLiteral(R"({"level":"minor","graphId":"%1","parentBlockId":"%2",)"
                                               R"("startChapter":5,"endChapter":8,"arcBoundaryScore":null,"arcReasons":[]})")
                                    .arg(tree.graphId, tree.blockIds.value("Stage 1")));
    EXPECT_EQ(beat.sourceRefJson, QStringLiteral(R"(["suggestion:%1"])").arg(id));
    EXPECT_FALSE(beat.chapterId.has_value());
    const StoryGraphBundle bundle = blockingWait(s.repo->getGraphBundle(tree.graphId));
    EXPECT_EQ(bundle.nodes.constLast().label, QStringLiteral("弧段"));
    // The tree had four nodes before, a book, two stages and a beat, so the new one comes last
    // with order 4, although its stage is not the last.
    EXPECT_EQ(bundle.nodes.constLast().sortOrder, 4);
    EXPECT_EQ(bundle.nodes.constLast().payloadJson,
              QStringLiteral(R"({"source":"block","level":"minor","startChapter":5,"endChapter":8})"));

    // Its score and reasons go over unchanged.
    ASSERT_EQ(s.apply(arcSuggestion(Json{{"title", "第二段"}, {"startChapter", 12}, {"endChapter", 13},
                                         {"boundaryScore", 0.75}, {"reasons", {"转场"}}})),
              QString());
    EXPECT_TRUE(rhythmBlock(*s.repo, s.work.id, "第二段")
                    .payloadJson.endsWith(QStringLiteral(R"("arcBoundaryScore":0.75,"arcReasons":["转场"]})")));
}

TEST_F(OutlineBeatApplyTest, ArcSegmentRefusals) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    struct Case {
        const char *tree;
        Json payload;
        const char *message;
    };
    // Ranges include both ends, so 5-8 and 8-10 overlap on chapter 8. An identical range gets its
    // own message instead of the overlap one. A range of 5-8 fits neither 1-6 nor 7-12, and it is
    // not cut to fit. A stage without a book is refused here, where a chapter beat would have had
    // the book made for it.
    const Case cases[] = {
        {"book 1-12 { stage 1-12 { beat 8-10 } }", Json{{"startChapter", 5}, {"endChapter", 8}},
         "分段与已有小节奏范围重叠，请先审核边界。"},
        {"book 1-12 { stage 1-12 { beat 5-8 } }", Json{{"startChapter", 5}, {"endChapter", 8}},
         "该章节范围的小节奏已存在。"},
        {"book 1-12 { stage 1-6; stage 7-12 }", Json{{"startChapter", 5}, {"endChapter", 8}},
         "分段范围未落在唯一的大节奏内，请审核大纲区间。"},
        {"book 1-12 { stage 1-12 }; book 1-12", Json{{"startChapter", 5}, {"endChapter", 8}},
         "需要唯一的书节点及可定位的大节奏才能落位小节奏。"},
        {"stage 1-12", Json{{"startChapter", 5}, {"endChapter", 8}}, "需要唯一的书节点及可定位的大节奏才能落位小节奏。"},
        {"book 1-12 { stage 1-12 }", Json{{"startChapter", 6}, {"endChapter", 5}}, "分段建议缺少有效的标题、概要与章节范围。"},
        {"book 1-12 { stage 1-12 }", Json{{"endChapter", 5}}, "分段建议缺少有效的标题、概要与章节范围。"},
        {"", Json{{"startChapter", 5}, {"endChapter", 8}}, "需要唯一的故事大纲才能落位小节奏，请先整理节奏树。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tree);
        s.fx.exec(QStringLiteral("DELETE FROM story_graphs"));
        // A case without tree text writes no outline, so the arc segment has no graph to go into.
        if (*c.tree) writeRhythmTree(*s.repo, s.work.id, QString::fromUtf8(c.tree));
        expectRefused(arcSuggestion(c.payload), QString::fromUtf8(c.message));
    }
    // The same proposal a second time finds its own beat.
    s.fx.exec(QStringLiteral("DELETE FROM story_graphs"));
    writeRhythmTree(*s.repo, s.work.id, QStringLiteral("book 1-12 { stage 1-12 }"));
    // The second suggestion is a new row with the same range, so it is the beat written by the
    // first that stops it, not the status of the suggestion.
    ASSERT_EQ(s.apply(arcSuggestion(Json{{"startChapter", 5}, {"endChapter", 8}})), QString());
    expectRefused(arcSuggestion(Json{{"startChapter", 5}, {"endChapter", 8}}), QStringLiteral("该章节范围的小节奏已存在。"));
}

} // namespace
