/*
 * Checks how rhythm tree templates turn into stored planning values, a graph, blocks, nodes and
 * edges. The first test reads the in-memory template table on its own; the others share a fixture
 * that holds one work and calls the repository against its database. A test there may set the
 * work's planning columns through raw SQL, then seeds a graph and reads the result back as
 * objects, range strings or whole tables. Planning columns must be set before seeding, because
 * seeding resolves the chapter count from them and writes the result back to the work.
 */
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/rhythm_tree_templates.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Returns the keys in the order the parsed object yields them. The expected list it is compared
// with is not alphabetical, so the comparison holds only while Json keeps insertion order; a
// key-sorting JSON type would break it.
QStringList keysOf(const QString &payloadJson) {
    QStringList keys;
    const Json payload = Json::parse(payloadJson.toStdString());
    for (const auto &item : payload.items()) keys << QString::fromStdString(item.key());
    return keys;
}

TEST(RhythmTreeTemplatesTest, TableAndLookup) {
    // One expected table entry. The minimum is the smallest chapter count the template can be laid
    // out in: each beat needs a chapter, and so does a stage without beats. For infinite-dungeon
    // that is 7 beats plus 2 beatless stages, giving 9.
    struct Row {
        const char *id;
        const char *name;
        RhythmTreeAxis axis;
        int stages;
        int beats;
        qint64 minimum;
    };
    // Rows stand in the same order as the real table, because the loop pairs them by index.
    // Adding, removing or moving a template means changing this list and both literal 12s.
    const Row rows[] = {
        {"territory-xianxia", "地域升级：凡土到星海", RhythmTreeAxis::territory, 4, 16, 16},
        {"coastal-investigation", "悬疑调查：档案与制度对抗", RhythmTreeAxis::plot, 2, 5, 5},
        {"infinite-dungeon", "副本轮回", RhythmTreeAxis::rule, 4, 7, 9},
        {"homestead-management", "家园建设", RhythmTreeAxis::rule, 4, 7, 9},
        {"esports-season", "赛季进阶", RhythmTreeAxis::growth, 4, 7, 9},
        {"apocalypse-survival", "末世生存", RhythmTreeAxis::plot, 4, 7, 9},
        {"awakening-modern", "觉醒进阶", RhythmTreeAxis::growth, 4, 7, 9},
        {"rule-sequence", "规则序列：副本法则", RhythmTreeAxis::rule, 4, 16, 16},
        {"faction-power", "势力博弈：群雄棋局", RhythmTreeAxis::faction, 4, 16, 16},
        {"plot-expedition", "情节推进：悬疑探险", RhythmTreeAxis::plot, 4, 16, 16},
        {"rank-palace", "职位晋升：后宫位份", RhythmTreeAxis::rank, 4, 16, 16},
        {"growth-cultivation", "成长升级：境界阶梯", RhythmTreeAxis::growth, 4, 16, 16},
    };
    const QList<RhythmTreeTemplate> &table = rhythmTreeTemplates();
    // Fatal on purpose: the loop below indexes the table up to 11, so a shorter table must stop
    // the test here.
    ASSERT_EQ(table.size(), 12);
    for (int i = 0; i < 12; ++i) {
        const Row &row = rows[i];
        // Has to stay a reference, since the lookup check further down compares addresses and a
        // copy would never match.
        const RhythmTreeTemplate &t = table[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(t.templateId, QString::fromLatin1(row.id));
        // Names hold Chinese text and need UTF-8 decoding, while the ids are plain ASCII and get
        // by with Latin-1.
        EXPECT_EQ(t.displayName, QString::fromUtf8(row.name));
        EXPECT_EQ(t.axis, row.axis);
        EXPECT_EQ(t.stages.size(), row.stages);
        int beats = 0;
        qint64 stageWeights = 0;
        for (const RhythmMajorTemplate &stage : t.stages) {
            beats += stage.beats.size();
            stageWeights += stage.chapterWeight;
            qint64 beatWeights = 0;
            for (const RhythmMinorTemplate &beat : stage.beats) beatWeights += beat.chapterWeight;
            // In the long templates a stage's beats add up to its share of the book.
            if (row.beats == 16) {
                EXPECT_EQ(beatWeights, stage.chapterWeight) << stage.name.toStdString();
            }
        }
        EXPECT_EQ(beats, row.beats);
        // Stage weights are percentages of the book in the 16-beat templates, hence the total of
        // 100. Shorter templates are exempt from both weight checks.
        if (row.beats == 16) {
            EXPECT_EQ(stageWeights, 100);
        }
        EXPECT_EQ(rhythmTemplateMinimumChapters(t), row.minimum);
        // Comparing addresses shows that the lookup hands back the table's own entry and not
        // merely an equal one.
        EXPECT_EQ(&findRhythmTreeTemplateOrDefault(t.templateId), &t);
    }
    EXPECT_EQ(rhythmTreeAxisKey(RhythmTreeAxis::faction), QStringLiteral("faction"));
    // Matching is exact: a change of case or a trailing space already counts as unknown and yields
    // the territory-xianxia entry instead of an error.
    for (const QString &unknown : {QString(), QStringLiteral("Territory-Xianxia"), QStringLiteral("rank-palace ")}) {
        EXPECT_EQ(findRhythmTreeTemplateOrDefault(unknown).templateId, QStringLiteral("territory-xianxia"));
    }
    // Index 1 is coastal-investigation, the one template here with two stages, so this reads the
    // second beat of its closing stage as a sample of the stored texts.
    const RhythmMinorTemplate &last = table[1].stages[1].beats[1];
    EXPECT_EQ(last.name, QStringLiteral("证据归位"));
    EXPECT_EQ(last.summary, QStringLiteral("证据链合拢并公开，冲突收束到制度层面的选择与余波。"));
}

// Gives each test a fresh fixture and one new work, plus helpers to set planning values, seed a
// graph and take snapshots for comparison.
class RhythmTreeSeedTest : public ::testing::Test {
protected:
    // Overwrites all three planning columns at once, so nothing from an earlier seed survives. The
    // statement leaves the revision column alone, which lets tests attribute a revision change to
    // the seeding.
    void plan(std::optional<qint64> words, std::optional<qint64> perChapter, std::optional<qint64> chapters) {
        // An empty optional is bound as a default SqlValue and not as 0, so a case can tell an
        // absent value from a zero one.
        const auto value = [](const std::optional<qint64> &v) { return v ? SqlValue(*v) : SqlValue(); };
        fx.exec(QStringLiteral("UPDATE story_works SET planned_word_count = ?, planned_words_per_chapter = ?, "
                               "planned_chapter_count = ? WHERE id = ?"),
                {value(words), value(perChapter), value(chapters), SqlValue(work.id)});
    }
    // Blocks until the repository call has finished; an exception from it surfaces here, which the
    // failure test relies on. Without a request, the chapter count comes from the work's planning
    // values or the defaults.
    StoryGraph seed(const QString &templateId, std::optional<qint64> request = std::nullopt) {
        return blockingWait(fx.repository->createRhythmGraphSeed(templateId, work.id, request));
    }
    QStringList ranges() { return test::storedRhythmRanges(*fx.repository, work.id); }
    // Snapshots full rows of the five tables that seeding concerns. Ordering by rowid makes two
    // snapshots comparable with ==, and selecting every column means that even a changed revision
    // or planning value shows up as a difference.
    QList<SqlRows> allRows() {
        QList<SqlRows> out;
        for (const char *table : {"story_works", "story_graphs", "story_blocks", "story_graph_nodes", "story_graph_edges"}) {
            // A table name cannot be bound as an SQL parameter, so it is put into the text; the
            // names come only from the fixed list above.
            out << blockingWait(fx.db().select(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table))));
        }
        return out;
    }

    // Must be declared before the work: members are initialized in declaration order, and the
    // work's initializer calls the fixture.
    test::StoryFixture fx;
    StoryWork work = fx.newWork(QStringLiteral("长夜"));
};

TEST_F(RhythmTreeSeedTest, DefaultTemplateOnAnUnplannedWork) {
    const StoryGraph graph = seed(QStringLiteral("territory-xianxia"));

    const StoryWork after = fx.work(work.id);
    // With nothing planned, the defaults apply and are saved: 500000 words at 2000 per chapter
    // give 250 chapters. Three columns change, yet the revision rises by just one.
    EXPECT_EQ(after.plannedWordCount, 500000);
    EXPECT_EQ(after.plannedWordsPerChapter, 2000);
    EXPECT_EQ(after.plannedChapterCount, 250);
    EXPECT_EQ(after.revision, work.revision + 1);

    EXPECT_EQ(graph.kind, QStringLiteral("rhythm_tree"));
    EXPECT_EQ(graph.title, QStringLiteral("节奏树"));
    EXPECT_EQ(graph.status, QStringLiteral("draft"));
    // Compared as text, so key order and number formatting are part of the expectation, not only
    // the values.
    EXPECT_EQ(graph.payloadJson, QStringLiteral("{\"schemaVersion\":1,\"templateId\":\"territory-xianxia\",\"axis\":"
                                                "\"territory\",\"plannedWordCount\":500000,\"plannedWordsPerChapter\":"
                                                "2000,\"plannedChapterCount\":250,\"layoutVersion\":1}"));

    // Blocks in creation order: book, then each stage followed by its beats.
    EXPECT_EQ(ranges(), (QStringList{
                            "长夜 1-250",        "乡土起势 1-45",    "泥巴村 1-10",     "县城风波 11-20",
                            "宗门试炼 21-33",    "边境危机 34-45",   "王朝江湖 46-105", "凤舞城 46-58",
                            "鬼影派 59-70",      "王都大比 71-88",   "旧案反噬 89-105", "九州争鸣 106-175",
                            "南荒秘境 106-120",  "北境盟约 121-135", "中州问鼎 136-155", "古战场回声 156-175",
                            "星海终局 176-250",  "天外来客 176-193", "银河裂隙 194-210", "众生赌局 211-230",
                            "归途新章 231-250",
                        }));

    const StoryBlock book = test::rhythmBlock(*fx.repository, work.id, QStringLiteral("长夜"));
    const StoryBlock stage = test::rhythmBlock(*fx.repository, work.id, QStringLiteral("王朝江湖"));
    const StoryBlock beat = test::rhythmBlock(*fx.repository, work.id, QStringLiteral("鬼影派"));
    EXPECT_EQ(book.summary, QStringLiteral("全书节奏根节点"));
    EXPECT_EQ(book.sourceType, QStringLiteral("template"));
    EXPECT_EQ(book.sourceRefJson, QStringLiteral("[\"graph:%1\",\"template:territory-xianxia\"]").arg(graph.id));
    // The book is the root, so its payload has no parentBlockId, unlike the stage and beat
    // payloads below.
    EXPECT_EQ(keysOf(book.payloadJson),
              (QStringList{"level", "graphId", "templateId", "axis", "startChapter", "endChapter", "chapterCount",
                           "plannedWordCount", "plannedWordsPerChapter", "order"}));
    // Ranges include both ends: 46 to 105 is 105 - 46 + 1 = 60 chapters, and 60 x 2000 gives
    // 120000 words. The order is zero-based, so 1 marks the second stage.
    EXPECT_EQ(stage.payloadJson,
              QStringLiteral("{\"level\":\"major\",\"graphId\":\"%1\",\"parentBlockId\":\"%2\",\"templateId\":"
                             "\"territory-xianxia\",\"axis\":\"territory\",\"startChapter\":46,\"endChapter\":105,"
                             "\"chapterCount\":60,\"plannedWordCount\":120000,\"plannedWordsPerChapter\":2000,"
                             "\"order\":1}")
                  .arg(graph.id, book.id));
    EXPECT_EQ(stage.summary, QStringLiteral("势力变多，主角从个人求生进入组织与名望竞争。"));
    EXPECT_EQ(stage.sourceRefJson,
              QStringLiteral("[\"graph:%1\",\"template:territory-xianxia\",\"block:%2\"]").arg(graph.id, book.id));
    // The beat's order restarts within its stage and its parent is the stage, not the book.
    // Chapters 59 to 70 are 12, hence 24000 words.
    EXPECT_EQ(beat.payloadJson,
              QStringLiteral("{\"level\":\"minor\",\"graphId\":\"%1\",\"parentBlockId\":\"%2\",\"templateId\":"
                             "\"territory-xianxia\",\"axis\":\"territory\",\"startChapter\":59,\"endChapter\":70,"
                             "\"chapterCount\":12,\"plannedWordCount\":24000,\"plannedWordsPerChapter\":2000,"
                             "\"order\":1}")
                  .arg(graph.id, stage.id));
    EXPECT_EQ(beat.sourceRefJson,
              QStringLiteral("[\"graph:%1\",\"template:territory-xianxia\",\"block:%2\"]").arg(graph.id, stage.id));

    // Nodes by sort order, each with its block's title and the edge from its parent.
    const StoryGraphBundle bundle = blockingWait(fx.repository->getGraphBundle(graph.id));
    QStringList nodes;
    QHash<QString, QString> labelById;
    for (const StoryGraphNode &node : bundle.nodes) {
        nodes << QStringLiteral("%1 %2 %3").arg(node.sortOrder).arg(node.nodeType, node.label);
        labelById.insert(node.id, node.label);
    }
    // One book, four stages and sixteen beats make 21 nodes; each node except the book has one
    // incoming edge, which gives the 20 edges checked below.
    ASSERT_EQ(nodes.size(), 21);
    EXPECT_EQ(nodes.mid(0, 3), (QStringList{"0 rhythm_book 长夜", "1 rhythm_major 乡土起势", "2 rhythm_major 王朝江湖"}));
    // Beats sort at 100 times the stage's one-based number plus their zero-based place in it: the
    // first beat of stage 2 is 200, the fourth of stage 4 is 403. Sorting by this number therefore
    // lists the book, then all stages, then the beats, unlike the creation order of the blocks.
    EXPECT_EQ(nodes.mid(5, 5), (QStringList{"100 rhythm_minor 泥巴村", "101 rhythm_minor 县城风波",
                                            "102 rhythm_minor 宗门试炼", "103 rhythm_minor 边境危机",
                                            "200 rhythm_minor 凤舞城"}));
    EXPECT_EQ(nodes.last(), QStringLiteral("403 rhythm_minor 归途新章"));
    EXPECT_EQ(bundle.nodes.first().payloadJson, QStringLiteral("{\"source\":\"block\",\"level\":\"book\"}"));
    ASSERT_EQ(bundle.edges.size(), 20);
    // Edges in creation order: a stage's edge comes before those of its beats.
    const auto edgeText = [&](int i) {
        // An id missing from the hash yields an empty label, so an edge to a node outside the
        // bundle would fail the text comparison.
        const StoryGraphEdge &edge = bundle.edges[i];
        return QStringLiteral("%1 %2>%3").arg(edge.edgeType, labelById.value(edge.fromNodeId), labelById.value(edge.toNodeId));
    };
    EXPECT_EQ(edgeText(0), QStringLiteral("book_to_major 长夜>乡土起势"));
    EXPECT_EQ(edgeText(1), QStringLiteral("major_to_minor 乡土起势>泥巴村"));
    // Index 5 follows the first stage's own edge and those of its four beats.
    EXPECT_EQ(edgeText(5), QStringLiteral("book_to_major 长夜>王朝江湖"));
    EXPECT_EQ(bundle.edges.first().label, QString());
}

TEST_F(RhythmTreeSeedTest, PlannedChapterCounts) {
    // One mix of planning values and request, with the chapter count that seeding should settle
    // on. Empty braces stand for an absent value.
    struct Case {
        const char *name;
        const char *templateId;
        std::optional<qint64> words, perChapter, planned, request;
        qint64 expected;
    };
    // A positive request beats the planned 40, while 0 or -3 falls back to it. Derivation rounds
    // up: 100001 words at 1000 per chapter need 101 chapters. The result is then kept between the
    // template's minimum and 100000, so 3 becomes 16 and 250000 becomes 100000. Zero planning
    // values act like absent ones and lead to the default 250.
    const Case cases[] = {
        {"request wins", "territory-xianxia", {}, {}, 40, 30, 30},
        {"request 0 ignored", "territory-xianxia", {}, {}, 40, 0, 40},
        {"request -3 ignored", "territory-xianxia", {}, {}, 40, -3, 40},
        {"derived from words", "territory-xianxia", 100001, 1000, {}, {}, 101},
        {"raised to the beats", "territory-xianxia", {}, {}, 3, {}, 16},
        {"coastal minimum", "coastal-investigation", {}, {}, {}, 1, 5},
        {"two beatless stages", "infinite-dungeon", {}, {}, {}, 7, 9},
        {"clamped", "territory-xianxia", {}, {}, {}, 250000, 100000},
        {"zero planning values", "territory-xianxia", 0, 0, 0, {}, 250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round because the previous seed stored its count in the work. Without it,
        // the 40 left by the third case would hide the count derived from words in the fourth.
        plan(c.words, c.perChapter, c.planned);
        const StoryWork before = fx.work(work.id);
        const StoryGraph graph = seed(QString::fromLatin1(c.templateId), c.request);
        const StoryWork after = fx.work(work.id);
        EXPECT_EQ(after.plannedChapterCount, c.expected);
        EXPECT_EQ(after.revision, before.revision + 1);
        // The graph payload must carry the same resolved count as the work, not the raw request.
        EXPECT_EQ(Json::parse(graph.payloadJson.toStdString())["plannedChapterCount"].get<qint64>(), c.expected);
    }
}

TEST_F(RhythmTreeSeedTest, SmallCountsKeepEveryBeatInsideItsStage) {
    seed(QStringLiteral("territory-xianxia"), 16);
    const QStringList defaults = ranges();
    // Sixteen chapters for sixteen beats leave exactly one each. Weight alone would not do: the
    // first stage takes 45 of 250 chapters by default, or 18%, which is under 3 of 16 and too few
    // for its four beats.
    EXPECT_EQ(defaults.mid(1, 6), (QStringList{"乡土起势 1-4", "泥巴村 1-1", "县城风波 2-2", "宗门试炼 3-3",
                                               "边境危机 4-4", "王朝江湖 5-8"}));
    EXPECT_EQ(defaults.last(), QStringLiteral("归途新章 16-16"));

    test::StoryFixture other;
    const StoryWork dungeon = other.newWork(QStringLiteral("D"));
    const StoryGraph graph = blockingWait(other.repository->createRhythmGraphSeed(QStringLiteral("infinite-dungeon"),
                                                                                  dungeon.id, 7));
    // The request of 7 is raised to 9, since the last two stages have no beats but still take one
    // chapter each, 8 and 9.
    EXPECT_EQ(test::storedRhythmRanges(*other.repository, dungeon.id),
              (QStringList{"D 1-9", "新手副本 1-5", "轮回降临 1-1", "新手引导 2-2", "首次通关 3-3", "能力强化 4-4",
                           "组队匹配 5-5", "团队磨合 6-7", "团队首战 6-6", "背叛与信任 7-7", "公会时代 8-8",
                           "真相线 9-9"}));
    // A stage without beats is one block, one node and one edge.
    const StoryGraphBundle bundle = blockingWait(other.repository->getGraphBundle(graph.id));
    EXPECT_EQ(bundle.nodes.size(), 12);
    EXPECT_EQ(bundle.edges.size(), 11);
}

TEST_F(RhythmTreeSeedTest, UnknownTemplateSeedsTheDefault) {
    const StoryGraph graph = seed(QStringLiteral("no-such-template"));
    // The payload records the template actually used, not the unknown id that was asked for.
    EXPECT_EQ(Json::parse(graph.payloadJson.toStdString())["templateId"], "territory-xianxia");
    EXPECT_EQ(ranges().size(), 21);
}

TEST_F(RhythmTreeSeedTest, AFailedInsertLeavesNothingPlanningValuesIncluded) {
    // Fires when the graph already has four nodes, so the fifth insert fails midway through
    // seeding. In SQLite, ABORT undoes only the failing statement; earlier writes vanish only if
    // seeding runs in one transaction that is rolled back.
    fx.exec(QStringLiteral("CREATE TRIGGER fail_fifth_node BEFORE INSERT ON story_graph_nodes "
                           "WHEN (SELECT COUNT(*) FROM story_graph_nodes WHERE graph_id = NEW.graph_id) = 4 "
                           "BEGIN SELECT RAISE(ABORT, 'node failed'); END"));
    // Taken after the trigger is created and before seeding. It includes story_works, so planning
    // values or a revision bump left behind would be noticed.
    const QList<SqlRows> before = allRows();
    EXPECT_THROW(seed(QStringLiteral("territory-xianxia")), AppException);
    EXPECT_EQ(allRows(), before);
}

TEST_F(RhythmTreeSeedTest, AnUnknownWorkFailsBeforeAnyWrite) {
    // Both creation paths must reject an unknown work, and the equal snapshots show that neither
    // leaves a row behind, such as a graph without a work.
    const QList<SqlRows> before = allRows();
    EXPECT_ANY_THROW(blockingWait(fx.repository->createRhythmGraphSeed(QString(), QStringLiteral("missing"))));
    EXPECT_ANY_THROW(blockingWait(fx.repository->createEmptyRhythmGraph(QStringLiteral("missing"))));
    EXPECT_EQ(allRows(), before);
}

TEST_F(RhythmTreeSeedTest, EmptyTreeIsTheBookAlone) {
    // 90000 words at 4000 per chapter make 22.5, rounded up to 23 chapters. The stored word total
    // stays 90000 and is not recomputed as 23 x 4000.
    plan(90000, 4000, {});
    const StoryGraph graph = blockingWait(fx.repository->createEmptyRhythmGraph(work.id));
    EXPECT_EQ(graph.payloadJson, QStringLiteral("{\"schemaVersion\":1,\"origin\":\"empty\",\"layoutVersion\":1,"
                                                "\"plannedWordCount\":90000,\"plannedWordsPerChapter\":4000,"
                                                "\"plannedChapterCount\":23}"));
    EXPECT_EQ(fx.work(work.id).plannedChapterCount, 23);
    EXPECT_EQ(fx.work(work.id).revision, work.revision + 1);
    const StoryBlock book = test::rhythmBlock(*fx.repository, work.id, QStringLiteral("长夜"));
    // Without a template, the source type is user and the references name only the graph;
    // templateId and axis are absent from the payloads too.
    EXPECT_EQ(book.sourceType, QStringLiteral("user"));
    EXPECT_EQ(book.sourceRefJson, QStringLiteral("[\"graph:%1\"]").arg(graph.id));
    EXPECT_EQ(book.payloadJson, QStringLiteral("{\"level\":\"book\",\"graphId\":\"%1\",\"startChapter\":1,"
                                               "\"endChapter\":23,\"chapterCount\":23,\"plannedWordCount\":90000,"
                                               "\"plannedWordsPerChapter\":4000,\"order\":0}")
                                    .arg(graph.id));
    const StoryGraphBundle bundle = blockingWait(fx.repository->getGraphBundle(graph.id));
    ASSERT_EQ(bundle.nodes.size(), 1);
    EXPECT_EQ(bundle.nodes.first().nodeType, QStringLiteral("rhythm_book"));
    EXPECT_EQ(bundle.nodes.first().blockId, book.id);
    EXPECT_TRUE(bundle.edges.isEmpty());
    // An empty tree's book gets the same summary as a template's, and the outline reads it back
    // through the work id.
    EXPECT_EQ(blockingWait(fx.repository->loadOutlineBookSummary(work.id)), QStringLiteral("全书节奏根节点"));
}

} // namespace
