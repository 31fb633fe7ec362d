/*
 * Drives RhythmTreeMutationService against a database-backed story repository and checks the rows
 * that creating, editing and deleting rhythm nodes leave behind. A test writes a tree from a line
 * of text, turns titles into the ids of that tree, runs service tasks with blockingWait and reads
 * the stored blocks back as lines of title, range and order. Refusals and failures are checked by
 * comparing snapshots of four tables taken before and after. New ids come from a counter in the
 * fixture, so a test that names an id such as new-3 depends on how many ids earlier calls have
 * drawn.
 */
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/domain/rhythm_tree_refusal.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace inkvale;

namespace {

using Record = RhythmTreeMutationService::RhythmRecord;

// A part's share is the chapters left times its weight over the weights left, rounded to the
// nearest with halves going up. For 10 chapters and weights 5, 5, 1 the first part gets 10 * 5 /
// 11, so 5; the second gets 5 * 5 / 6, so 4; the last takes the 1 left. Because the division works
// on what is left, the rounding errors even out and the last range ends exactly at the total when
// there are chapters enough.
TEST(RhythmRangeAllocationTest, SplitsByWeightsFromWhatIsLeft) {
    struct Case {
        qint64 first;
        qint64 total;
        QList<qint64> weights;
        QString expected;
    };
    // Twelve chapters over five equal weights show the rounding moving back and forth: 12/5 gives
    // 2, 10/4 gives 3, 7/3 gives 2, 5/2 gives 3, and 2 remain.
    const Case cases[] = {
        {1, 10, {5, 5, 1}, QStringLiteral("1-5 6-9 10-10")},
        {1, 10, {1, 1, 1}, QStringLiteral("1-3 4-7 8-10")},
        {1, 12, {1, 1, 1, 1, 1}, QStringLiteral("1-2 3-5 6-7 8-10 11-12")},
        // Weights below 1 count as 1.
        {1, 10, {0, -2, 1}, QStringLiteral("1-3 4-7 8-10")},
        // Fewer chapters than parts: one each, past the total.
        {1, 3, {1, 1, 1, 1, 1}, QStringLiteral("1-1 2-2 3-3 4-4 5-5")},
        {21, 5, {1, 1, 1, 1, 1}, QStringLiteral("21-21 22-22 23-23 24-24 25-25")},
        {1, 10, {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // The service and the repository each have an allocator. Both are held to the same table,
        // so a change to the rounding in one must be made in the other too.
        for (const auto &ranges : {RhythmTreeMutationService::_allocateRanges(c.first, c.total, c.weights),
                                   StoryRepository::_allocateChapterRanges(c.first, c.total, c.weights)}) {
            QStringList parts;
            for (const RhythmTreeChapterRange &range : ranges) {
                parts << QStringLiteral("%1-%2").arg(range.startChapter).arg(range.endChapter);
            }
            // No weights give no ranges, so the joined text is empty as well.
            EXPECT_EQ(parts.join(u' '), c.expected);
        }
    }
}

TEST(RhythmRecordTest, GettersTakeDefaultsAndRefuseWrongTypes) {
    // Without a payload the getters describe a minor node on chapter 1 with 2000 words a chapter,
    // so a missing key is not an error.
    Record empty;
    EXPECT_EQ(empty.parentBlockId(), std::nullopt);
    EXPECT_EQ(empty.level(), QStringLiteral("minor"));
    EXPECT_EQ(empty.startChapter(), 1);
    EXPECT_EQ(empty.endChapter(), 1);
    EXPECT_EQ(empty.chapterCount(), 1);
    EXPECT_EQ(empty.wordsPerChapter(), 2000);
    EXPECT_EQ(empty.order(), 0);

    Record reals;
    // Fractions are cut off, not rounded: 4.9 reads as 4 and 2.5 as 2. The count uses the cut
    // start, 9 - 4 + 1 = 6.
    reals.payload = Json{{"startChapter", 4.9}, {"endChapter", 9}, {"order", 2.5}};
    EXPECT_EQ(reals.startChapter(), 4);
    EXPECT_EQ(reals.chapterCount(), 6);  // derived from the range when not stored
    EXPECT_EQ(reals.order(), 2);
    reals.payload["chapterCount"] = 3;  // a stored count wins
    EXPECT_EQ(reals.chapterCount(), 3);

    Record wrong;
    // A value that is present but of the wrong type throws instead of falling back to the default:
    // the text "3" is not read as a number, nor 7 as an id.
    wrong.payload = Json{{"startChapter", "3"}, {"parentBlockId", 7}};
    EXPECT_THROW(wrong.startChapter(), AppException);
    EXPECT_THROW(wrong.parentBlockId(), AppException);
}

// The kind sets the band and the order the place in it: a major node gets 1 + order, a minor one
// 1000 + order, and a book 0 whatever its order. That keeps the book before the stages and, below
// a thousand stages, the stages before the beats.
TEST(RhythmRecordTest, NodeSortOrderByKind) {
    EXPECT_EQ(RhythmTreeMutationService::_nodeSortOrder(QStringLiteral("rhythm_book"), 5), 0);
    EXPECT_EQ(RhythmTreeMutationService::_nodeSortOrder(QStringLiteral("rhythm_major"), 2), 3);
    EXPECT_EQ(RhythmTreeMutationService::_nodeSortOrder(QStringLiteral("rhythm_minor"), 2), 1002);
}

// The rows an operation may touch, to tell that a refused or failed one wrote nothing.
struct TreeRows {
    // Works belong here because editing a book node without a block changes the title, summary and
    // revision of the work row.
    SqlRows works, blocks, nodes, edges;
    bool operator==(const TreeRows &) const = default;
};

// Holds one work and a service that shares the repository of fx. The members are initialized in
// the order they are declared, so fx must stay above work and service, which are built from it.
class RhythmTreeMutationTest : public ::testing::Test {
protected:
    // The ids count up as new-1, new-2 and so on through the whole test. Creating a node draws
    // three, for block, node and edge in that order, so a second creation ends with edge new-6.
    RhythmTreeMutationTest() : service(fx.repository, [this] { return QStringLiteral("new-%1").arg(++idCount); }) {}

    // Replaces the ids of any tree written before. Titles passed to node() and block() are those
    // of the text, so they still find a row after the service has renamed it, and a title that is
    // not in the text gives an empty id.
    void write(const QString &text) { tree = test::writeRhythmTree(*fx.repository, work.id, text); }
    QString node(const QString &title) const { return tree.nodeIds.value(title); }
    QString block(const QString &title) const { return tree.blockIds.value(title); }

    // "Title start-end #order" of the children of a block, by order.
    QStringList children(const QString &parentBlockId) {
        QList<std::pair<qint64, QString>> rows;
        // This lists the blocks of the whole work, which may hold several trees when a test writes
        // more than one. Filtering by the parent's block id, not by title, keeps those trees
        // apart.
        const QList<StoryBlock> blocks = blockingWait(fx.db().storyBlocks().listByWork(fx.db(), work.id));
        for (const StoryBlock &b : blocks) {
            const Json payload = Json::parse(b.payloadJson.toStdString());
            // A block without this key counts as having an empty parent, so it is left out
            // whenever a real id is asked for.
            if (payload.value("parentBlockId", std::string()) != parentBlockId.toStdString()) continue;
            // A missing order shows as #-1 and a missing range as 0-0, so an incomplete payload
            // stands out in the compared text.
            const qint64 order = payload.value("order", qint64(-1));
            rows.append({order, QStringLiteral("%1 %2-%3 #%4")
                                    .arg(b.title)
                                    .arg(payload.value("startChapter", qint64(0)))
                                    .arg(payload.value("endChapter", qint64(0)))
                                    .arg(order)});
        }
        // Sorting by order alone and keeping ties in listing order means that duplicate orders
        // stay visible as repeated # numbers.
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList lines;
        for (const auto &row : rows) lines << row.second;
        return lines;
    }

    TreeRows rows() {
        const auto all = [this](const char *table) {
            // A table name can't be bound as a parameter, so it is put into the SQL text. The
            // fixed id order makes two snapshots equal when their rows are equal, in whatever
            // order they were written.
            const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table));
            return blockingWait(fx.db().select(sql));
        };
        return {all("story_works"), all("story_blocks"), all("story_graph_nodes"), all("story_graph_edges")};
    }

    Record record(const QString &nodeId) { return blockingWait(service._getRecord(fx.db(), nodeId)); }

    // The message of the state or argument error the task ends with; empty when it succeeds.
    template <typename T>
    static QString refusal(QCoro::Task<T> task) {
        // The handlers are tried from the top, so a RhythmTreeRefusal is reported by its code and
        // the two broader errors by their message. Other exceptions pass through and fail the
        // test.
        try {
            blockingWait(std::move(task));
        } catch (const RhythmTreeRefusal &refused) {
            return refused.code();
        } catch (const StateError &error) {
            return error.message();
        } catch (const ArgumentError &error) {
            return error.message();
        }
        return {};
    }

    // A graph whose book node has no block (it stands for the work) and one stage under it.
    QString writeBlocklessBook(qint64 first, qint64 last) {
        // Builds the graph by hand, since the text form gives each node a block. The book node is
        // the one node it starts with, and tree.nodeIds is not filled, so callers must use the
        // returned id instead of node("Book").
        StoryGraphDraft graph;
        graph.workId = work.id;
        graph.kind = QStringLiteral("rhythm_tree");
        graph.title = QStringLiteral("节奏树");
        tree.graphId = blockingWait(fx.repository->createGraph(graph)).id;
        StoryGraphNodesCompanion book =
            StoryGraphNodesCompanion::insert(QStringLiteral("book-node"), tree.graphId, QStringLiteral("rhythm_book"),
                                             QStringLiteral("Work"), 1, 1);
        book.blockId = ColumnValue<QString>::null();
        // With no block to hold them, the order and the chapter range live in the node's own
        // payload, and the record getters read them from there.
        book.payloadJson = json::dump(Json{{"order", 0}, {"startChapter", first}, {"endChapter", last}});
        book.sortOrder = qint64(0);
        blockingWait(fx.db().storyGraphNodes().insert(fx.db(), book));
        return QStringLiteral("book-node");
    }

    test::StoryFixture fx;
    StoryWork work = fx.newWork(QStringLiteral("Work"));
    int idCount = 0;
    RhythmTreeMutationService service;
    test::RhythmTreeWritten tree;
};

// ---- Reading the tree

TEST_F(RhythmTreeMutationTest, ReadingStandsABooklessBookForTheWorkAndSkipsNodesWithoutBlocks) {
    const QString bookNode = writeBlocklessBook(1, 10);
    fx.exec(QStringLiteral("UPDATE story_works SET summary = 'Plot' WHERE id = ?"), {SqlValue(work.id)});
    // Adds a node that lacks a block in one of two ways: a null block id, or an id that matches no
    // stored block. Listing skips both kinds, but _getRecord lets the first stand for the work and
    // refuses the second.
    const auto strayNode = [this](const char *id, const std::optional<QString> &blockId) {
        StoryGraphNodesCompanion row = StoryGraphNodesCompanion::insert(
            QString::fromLatin1(id), tree.graphId, QStringLiteral("rhythm_minor"), QStringLiteral("Stray"), 2, 2);
        row.blockId = blockId ? ColumnValue<QString>(*blockId) : ColumnValue<QString>::null();
        row.payloadJson = QStringLiteral("{}");
        row.sortOrder = qint64(1000);
        blockingWait(fx.db().storyGraphNodes().insert(fx.db(), row));
    };
    strayNode("no-block", std::nullopt);
    strayNode("block-gone", QStringLiteral("gone"));

    const QList<Record> records = blockingWait(service._listRecords(fx.db(), tree.graphId));
    // Three nodes are in the graph and one record comes back, so a caller can't take the number of
    // records for the number of nodes.
    ASSERT_EQ(records.size(), 1);
    const StoryBlock &book = records[0].block;
    EXPECT_EQ(book.id, bookNode);
    EXPECT_EQ(book.kind, QStringLiteral("rhythm_book"));
    EXPECT_EQ(book.title, QStringLiteral("Work"));
    EXPECT_EQ(book.summary, QStringLiteral("Plot"));
    EXPECT_EQ(book.sourceType, QStringLiteral("story_work"));
    // The book made from the work names the work and the graph as its source, where a created
    // block names the graph and its parent.
    EXPECT_EQ(book.sourceRefJson, QStringLiteral(R"(["work:%1","graph:%2"])").arg(work.id, tree.graphId));
    // The revision is the work's own, as there is no block row to count one.
    EXPECT_EQ(book.revision, fx.work(work.id).revision);
    EXPECT_EQ(records[0].endChapter(), 10);

    // Asked for by id, a node without block stands for the work whatever its type.
    EXPECT_EQ(record(QStringLiteral("no-block")).block.kind, QStringLiteral("rhythm_book"));
    EXPECT_EQ(refusal(service._getRecord(fx.db(), QStringLiteral("block-gone"))),
              RhythmTreeRefusal::nodeBlockMissing);
    // The node payload's own summary wins over the work's.
    fx.exec(QStringLiteral("UPDATE story_graph_nodes SET payload_json = '{\"summary\":\"Own\"}' WHERE id = ?"),
            {SqlValue(bookNode)});
    EXPECT_EQ(record(bookNode).block.summary, QStringLiteral("Own"));
}

// ---- Creating one node

TEST_F(RhythmTreeMutationTest, ANewBeatTakesItsShareAndStartsManual) {
    write(QStringLiteral("book 1-10 { stage 1-10 { beat 1-5; beat 6-10 } }"));
    // The first argument tells a child (true) from a sibling (false) of the record. The new beat
    // goes in with weight 1 beside the old lengths 5 and 5, so the ten chapters split 5, 4, 1 and
    // the new beat ends up last.
    const StoryGraphNode created = blockingWait(service._createNode(true, record(node("Stage 1"))));

    EXPECT_EQ(children(block("Stage 1")),
              (QStringList{"Beat 1 1-5 #0", "Beat 2 6-9 #1", QStringLiteral("新小节奏 10-10 #2")}));
    // The block draws its id before the node, so the node is new-2 although it is the returned
    // row.
    EXPECT_EQ(created.id, QStringLiteral("new-2"));
    EXPECT_EQ(created.blockId, QStringLiteral("new-1"));
    EXPECT_EQ(created.nodeType, QStringLiteral("rhythm_minor"));
    EXPECT_EQ(created.label, QStringLiteral("新小节奏"));
    // A beat of order 2 sorts at 1000 + 2.
    EXPECT_EQ(created.sortOrder, 1002);
    // The node payload holds no range or order; those stay in the block. The text is compared as a
    // whole, so the order of the keys counts too.
    EXPECT_EQ(created.payloadJson, QStringLiteral(R"({"source":"block","level":"minor"})"));

    const StoryBlock stored = *blockingWait(fx.repository->getBlock(QStringLiteral("new-1")));
    EXPECT_EQ(stored.summary, QString());
    EXPECT_EQ(stored.sourceType, QStringLiteral("manual"));
    EXPECT_EQ(stored.sourceRefJson, QStringLiteral(R"(["graph:%1","block:%2"])").arg(tree.graphId, block("Stage 1")));
    const Json payload = Json::parse(stored.payloadJson.toStdString());
    EXPECT_EQ(payload["graphId"], tree.graphId.toStdString());
    EXPECT_EQ(payload["level"], "minor");
    EXPECT_EQ(payload["plannedWordsPerChapter"], 2000);

    // The third id is the edge that ties the new node to its stage. The block's parent and this
    // edge record the same relation and have to agree.
    const StoryGraphEdge edge =
        blockingWait(fx.db().storyGraphEdges().getByKeyOrThrow(fx.db(), SqlValue(QStringLiteral("new-3"))));
    EXPECT_EQ(edge.fromNodeId, node("Stage 1"));
    EXPECT_EQ(edge.toNodeId, created.id);
    EXPECT_EQ(edge.edgeType, QStringLiteral("major_to_minor"));
    EXPECT_EQ(edge.payloadJson, QStringLiteral("{}"));
}

// A beat added to one stage re-fits that stage's beats only. A stage with no chapter to
// spare takes one from the nearest stage that has one, from its edge, where only the beat at
// that edge gets shorter; with none to spare the book grows and the stages after move along.
// No other beat is re-fitted.
TEST_F(RhythmTreeMutationTest, ABeatAddedToOneStageMovesOnlyThatStagesBeats) {
    const QString added = QStringLiteral("新小节奏");
    // In the full-stage cases Stage 1 has chapters 1-2 for two beats, so a third beat needs one
    // more. Stage 2 gives up its first chapter and becomes 4-30; Beat 3 shrinks from 3-10 to 4-10
    // and Beat 4 stays at 11-30. When the giving stage comes before, it loses its last chapter
    // instead, as Beat 2 going from 3-4 to 3-3 shows.
    const struct {
        const char *name;
        QString tree;
        bool asChild;
        const char *actedOn;
        // The stage that gets the new beat. It differs from actedOn when a sibling is added, where
        // the acted-on node is a beat.
        const char *grown;
        // Beats of the grown stage, then beats of the other one, then both stages joined with a
        // bar. In the last case the second stage moves as a block, from 3-4 to 4-5, and its beats
        // shift by one with it.
        QStringList own;
        QStringList other;
        QString stages;
    } cases[] = {
        {"a stage with room", QStringLiteral("book 1-30 { stage 1-10 { beat 1-5; beat 6-10 }; stage 11-30 { beat 11-13; beat 14-30 } }"),
         true, "Stage 1", "Stage 1", {"Beat 1 1-5 #0", "Beat 2 6-9 #1", added + " 10-10 #2"},
         {"Beat 3 11-13 #0", "Beat 4 14-30 #1"}, QStringLiteral("Stage 1 1-10 #0|Stage 2 11-30 #1")},
        {"a full stage before a long one",
         QStringLiteral("book 1-30 { stage 1-2 { beat 1-1; beat 2-2 }; stage 3-30 { beat 3-10; beat 11-30 } }"), true, "Stage 1",
         "Stage 1", {"Beat 1 1-1 #0", "Beat 2 2-2 #1", added + " 3-3 #2"}, {"Beat 3 4-10 #0", "Beat 4 11-30 #1"},
         QStringLiteral("Stage 1 1-3 #0|Stage 2 4-30 #1")},
        {"a sibling in a full stage",
         QStringLiteral("book 1-30 { stage 1-2 { beat 1-1; beat 2-2 }; stage 3-30 { beat 3-10; beat 11-30 } }"), false, "Beat 1",
         "Stage 1", {"Beat 1 1-1 #0", added + " 2-2 #1", "Beat 2 3-3 #2"}, {"Beat 3 4-10 #0", "Beat 4 11-30 #1"},
         QStringLiteral("Stage 1 1-3 #0|Stage 2 4-30 #1")},
        {"a full stage after a long one",
         QStringLiteral("book 1-6 { stage 1-4 { beat 1-2; beat 3-4 }; stage 5-6 { beat 5-5; beat 6-6 } }"), true, "Stage 2",
         "Stage 2", {"Beat 3 4-4 #0", "Beat 4 5-5 #1", added + " 6-6 #2"}, {"Beat 1 1-2 #0", "Beat 2 3-3 #1"},
         QStringLiteral("Stage 1 1-3 #0|Stage 2 4-6 #1")},
        {"no stage to spare a chapter",
         QStringLiteral("book 1-4 { stage 1-2 { beat 1-1; beat 2-2 }; stage 3-4 { beat 3-3; beat 4-4 } }"), true, "Stage 1",
         "Stage 1", {"Beat 1 1-1 #0", "Beat 2 2-2 #1", added + " 3-3 #2"}, {"Beat 3 4-4 #0", "Beat 4 5-5 #1"},
         QStringLiteral("Stage 1 1-3 #0|Stage 2 4-5 #1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Another tree goes into the same work for each case, so the ids below have to be looked
        // up after this call.
        write(c.tree);
        const QString grown = QString::fromLatin1(c.grown);
        const QString other = grown == QLatin1String("Stage 1") ? QStringLiteral("Stage 2") : QStringLiteral("Stage 1");
        blockingWait(service._createNode(c.asChild, record(node(QString::fromLatin1(c.actedOn)))));
        EXPECT_EQ(children(block(grown)), c.own);
        EXPECT_EQ(children(block(other)), c.other);
        EXPECT_EQ(children(block(QStringLiteral("Book"))).join(u'|'), c.stages);
    }
}

TEST_F(RhythmTreeMutationTest, ASiblingLandsRightAfterTheNodeActedOn) {
    write(QStringLiteral("book 1-12 { stage 1-12 { beat 1-4; beat 5-8; beat 9-12 } }"));
    blockingWait(service._createNode(false, record(node("Beat 1"))));
    // The split between the four beats is left open here. What counts is the place of the new
    // beat, the renumbered orders behind it and the last beat still ending at chapter 12.
    const QStringList beats = children(block("Stage 1"));
    ASSERT_EQ(beats.size(), 4);
    EXPECT_TRUE(beats[0].startsWith(QStringLiteral("Beat 1 ")));
    EXPECT_TRUE(beats[1].startsWith(QStringLiteral("新小节奏 ")));
    EXPECT_TRUE(beats[2].startsWith(QStringLiteral("Beat 2 ")));
    EXPECT_TRUE(beats[3].startsWith(QStringLiteral("Beat 3 ")));
    EXPECT_TRUE(beats[3].endsWith(QStringLiteral("-12 #3")));
}

TEST_F(RhythmTreeMutationTest, AStageUnderABooklessWorkPointsAtTheBookNode) {
    const QString bookNode = writeBlocklessBook(1, 10);
    const StoryGraphNode first = blockingWait(service._createNode(true, record(bookNode)));
    const StoryBlock stored = *blockingWait(fx.repository->getBlock(*first.blockId));
    EXPECT_EQ(stored.kind, QStringLiteral("rhythm_major"));
    EXPECT_EQ(stored.title, QStringLiteral("新大节奏"));
    // A parent without a block is named by its node, with the prefix graph_node where the other
    // stages and beats have block.
    EXPECT_EQ(stored.sourceRefJson, QStringLiteral(R"(["graph:%1","graph_node:book-node"])").arg(tree.graphId));
    // The stage stores the node id as its parent block id, so the same id works for children(). As
    // the first stage it takes the book's whole range.
    EXPECT_EQ(children(bookNode), (QStringList{QStringLiteral("新大节奏 1-10 #0")}));
    // A sibling of that stage finds its parent through the book node too.
    blockingWait(service._createNode(false, record(first.id)));
    // Weights 10 and 1 over ten chapters give 10 * 10 / 11, so 9, and the new stage gets the 1
    // left.
    EXPECT_EQ(children(bookNode), (QStringList{QStringLiteral("新大节奏 1-9 #0"), QStringLiteral("新大节奏 10-10 #1")}));
    // The sixth id is the second stage's edge: creating a stage draws three ids, so no beat is
    // created along with it.
    const StoryGraphEdge edge =
        blockingWait(fx.db().storyGraphEdges().getByKeyOrThrow(fx.db(), SqlValue(QStringLiteral("new-6"))));
    EXPECT_EQ(edge.fromNodeId, bookNode);
    EXPECT_EQ(edge.edgeType, QStringLiteral("book_to_major"));
}

TEST_F(RhythmTreeMutationTest, CreationRefusalsWriteNothing) {
    write(QStringLiteral("book 1-10 { stage 1-10 { beat 1-10 } }"));
    // Taken after the tree is written, so a difference can come from the refused calls alone.
    const TreeRows before = rows();
    EXPECT_EQ(refusal(service._createNode(true, record(node("Beat 1")))), RhythmTreeRefusal::beatTakesNoChildren);
    // A sibling needs a parent to hang under, and the book has none.
    EXPECT_EQ(refusal(service._createNode(false, record(node("Book")))), RhythmTreeRefusal::parentMissing);
    EXPECT_EQ(rows(), before);
}

// ---- Updating a node

TEST_F(RhythmTreeMutationTest, UpdateRefusalsWriteNothing) {
    write(QStringLiteral("book 1-10 { stage 1-10 { beat 1-3; beat 4-7; beat 8-10 }; ancillary 11-11 }"));
    const TreeRows before = rows();
    struct Case {
        // The title of the node to edit, in the words of the tree text.
        QString title;
        std::optional<qint64> start, end;
        QString message;
    };
    // Beat 2 can't start at 1, as Beat 1 before it needs a chapter, and Beat 1 can't end at 10, as
    // two beats follow it. The ancillary node is refused with no range given, so its kind is the
    // reason.
    const Case cases[] = {
        {QStringLiteral("Beat 2"), 6, 5, RhythmTreeRefusal::endBeforeStart},
        {QStringLiteral("Beat 2"), 1, 5, RhythmTreeMutationService::startLeavesNoRoom},
        {QStringLiteral("Beat 1"), 1, 10, RhythmTreeRefusal::endLeavesNoRoom},
        // Three beats need three chapters.
        {QStringLiteral("Stage 1"), 1, 2, RhythmTreeMutationService::rangeTooSmallForBeats},
        {QStringLiteral("Ancillary 1"), std::nullopt, std::nullopt, RhythmTreeRefusal::nodeMissing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(refusal(service.updateNode(node(c.title), QStringLiteral("T"), QStringLiteral("S"), std::nullopt,
                                             c.start, c.end)),
                  c.message);
        // Checked after each case, so a case that did write is caught before the next one runs on
        // a changed tree.
        EXPECT_EQ(rows(), before);
    }
    // The tightest range that still leaves one chapter to each neighbour passes.
    EXPECT_EQ(refusal(service.updateNode(node("Beat 2"), QStringLiteral("T"), QStringLiteral("S"), std::nullopt, 2, 9)),
              QString());
    // The cases above left the tree as written, so this edit starts from 1-3, 4-7 and 8-10. The
    // outer beats shrink to one chapter each, and the stage keeps its range 1-10.
    EXPECT_EQ(children(block("Stage 1")), (QStringList{"Beat 1 1-1 #0", "T 2-9 #1", "Beat 3 10-10 #2"}));
}

TEST_F(RhythmTreeMutationTest, AnEditedBeatPushesItsNeighbours) {
    write(QStringLiteral("book 1-10 { stage 1-10 { beat 1-3; beat 4-7; beat 8-10 } }"));
    // Narrowing 4-7 to 5-6 frees a chapter on either side. The neighbours grow into them, to 1-4
    // and 7-10, so the stage stays covered without gaps.
    const StoryGraphNode updated = blockingWait(service.updateNode(node("Beat 2"), QStringLiteral("Middle"),
                                                                   QStringLiteral("New summary"),
                                                                   QStringLiteral("Detail"), 5, 6));
    EXPECT_EQ(updated.label, QStringLiteral("Middle"));
    EXPECT_EQ(children(block("Stage 1")), (QStringList{"Beat 1 1-4 #0", "Middle 5-6 #1", "Beat 3 7-10 #2"}));
    // Looked up by the new title, because this reads the stored rows and not the ids kept from the
    // text.
    const StoryBlock middle = test::rhythmBlock(*fx.repository, work.id, QStringLiteral("Middle"));
    EXPECT_EQ(middle.summary, QStringLiteral("New summary"));
    // The edit turns the source from template to manual, which the detail status of a node later
    // reads as locked.
    EXPECT_EQ(middle.sourceType, QStringLiteral("manual"));
    EXPECT_EQ(middle.revision, 2);
    const Json payload = Json::parse(middle.payloadJson.toStdString());
    EXPECT_EQ(payload["content"], "Detail");
    EXPECT_EQ(payload["chapterCount"], 2);
    // Two chapters at 2000 words each. The stored count and word total have to follow the range,
    // since a stored count wins over the range when it is read.
    EXPECT_EQ(payload["plannedWordCount"], 4000);
    // Neighbours keep their summary and source, and only their range and revision move.
    const StoryBlock first = test::rhythmBlock(*fx.repository, work.id, QStringLiteral("Beat 1"));
    EXPECT_EQ(first.sourceType, QStringLiteral("template"));
    EXPECT_EQ(first.revision, 2);
}

TEST_F(RhythmTreeMutationTest, EditedStagesRefitTheirBeats) {
    write(QStringLiteral("book 1-10 { stage 1-10 { beat 1-5; beat 6-10 } }"));
    // The beats keep their weights of 5 and 5, so the six remaining chapters split 3 and 3.
    blockingWait(service.updateNode(node("Stage 1"), QStringLiteral("Stage 1"), QString(), std::nullopt, 1, 6));
    EXPECT_EQ(children(block("Stage 1")), (QStringList{"Beat 1 1-3 #0", "Beat 2 4-6 #1"}));
}

TEST_F(RhythmTreeMutationTest, AMiddleStageEditRefitsEveryStage) {
    write(QStringLiteral("book 1-30 { stage 1-10 { beat 1-5; beat 6-10 }; stage 11-20 { beat 11-20 };"
                         " stage 21-30 { beat 21-25; beat 26-30 } }"));
    // Stage 1 grows to 14 chapters and splits 7 and 7, Stage 2 passes all 11 to its single beat.
    // Stage 3 keeps 5 for two equal beats: 5 * 5 / 10 is 2.5, which rounds up to 3 and leaves 2.
    blockingWait(service.updateNode(node("Stage 2"), QStringLiteral("Stage 2"), QString(), std::nullopt, 15, 25));
    EXPECT_EQ(children(block("Book")), (QStringList{"Stage 1 1-14 #0", "Stage 2 15-25 #1", "Stage 3 26-30 #2"}));
    EXPECT_EQ(children(block("Stage 1")), (QStringList{"Beat 1 1-7 #0", "Beat 2 8-14 #1"}));
    EXPECT_EQ(children(block("Stage 2")), (QStringList{"Beat 3 15-25 #0"}));
    EXPECT_EQ(children(block("Stage 3")), (QStringList{"Beat 4 26-28 #0", "Beat 5 29-30 #1"}));
}

TEST_F(RhythmTreeMutationTest, ABooklessBookEditChangesTheWorkAndIgnoresARange) {
    const QString bookNode = writeBlocklessBook(1, 10);
    const qint64 revision = fx.work(work.id).revision;
    // The range 3-4 is passed on purpose: it is dropped without an error while the title and
    // summary go through.
    blockingWait(service.updateNode(bookNode, QStringLiteral("Renamed"), QStringLiteral("Plot"), std::nullopt, 3, 4));
    const StoryWork changed = fx.work(work.id);
    EXPECT_EQ(changed.title, QStringLiteral("Renamed"));
    EXPECT_EQ(changed.summary, QStringLiteral("Plot"));
    EXPECT_EQ(changed.revision, revision + 1);
    const StoryGraphNode stored = blockingWait(service._getNode(fx.db(), bookNode));
    EXPECT_EQ(stored.label, QStringLiteral("Renamed"));
    const Json payload = Json::parse(stored.payloadJson.toStdString());
    EXPECT_EQ(payload["startChapter"], 1);
    EXPECT_EQ(payload["endChapter"], 10);
    // The summary is stored in the node payload as well as in the work. The payload's copy wins on
    // reading, so an edit that changed the work alone would go on showing the old text.
    EXPECT_EQ(payload["summary"], "Plot");

    // The outline never blanks the work's title.
    const TreeRows before = rows();
    // The ideographic space U+3000 counts as blank too, not just the ASCII space.
    EXPECT_EQ(refusal(service.updateNode(bookNode, QStringLiteral(" \u3000"), QStringLiteral("Plot"))),
              RhythmTreeRefusal::workTitleBlank);
    EXPECT_EQ(rows(), before);
}

// ---- Deleting a node

TEST_F(RhythmTreeMutationTest, DeleteRefusalsWriteNothing) {
    write(QStringLiteral("book 1-10 { stage 1-10 { beat 1-10 } }"));
    const TreeRows before = rows();
    EXPECT_EQ(refusal(service.deleteNode(node("Book"))), RhythmTreeRefusal::bookNodeUndeletable);
    // A book keeps at least one stage and a stage at least one beat. The single stage is refused
    // although it still has a beat of its own.
    EXPECT_EQ(refusal(service.deleteNode(node("Stage 1"))), RhythmTreeRefusal::lastStage);
    EXPECT_EQ(refusal(service.deleteNode(node("Beat 1"))), RhythmTreeRefusal::lastBeat);
    EXPECT_EQ(rows(), before);
}

TEST_F(RhythmTreeMutationTest, DeletingABeatOrAStageRefitsWhatRemains) {
    write(QStringLiteral("book 1-30 { stage 1-10 { beat 1-10 }; stage 11-20 { beat 11-15; beat 16-20 };"
                         " stage 21-30 { beat 21-30 } }"));
    const qint64 edgesBefore = fx.rows(QStringLiteral("story_graph_edges"));
    // Beats are numbered through the whole text, so Beats 2 and 3 both belong to Stage 2. Beat 3
    // inherits the freed chapters and moves up to order 0.
    blockingWait(service.deleteNode(node("Beat 2")));
    EXPECT_EQ(children(block("Stage 2")), (QStringList{"Beat 3 11-20 #0"}));

    blockingWait(service.deleteNode(node("Stage 2")));
    // Beat 2 went with the first deletion, Beat 3 goes along with its stage.
    for (const QString &title : {QStringLiteral("Stage 2"), QStringLiteral("Beat 2"), QStringLiteral("Beat 3")}) {
        EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE id = ?"), {SqlValue(block(title))}), 0);
        EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes WHERE id = ?"), {SqlValue(node(title))}),
                  0);
    }
    // One edge for Beat 2, then two for the stage: the one from the book and the one to Beat 3.
    EXPECT_EQ(fx.rows(QStringLiteral("story_graph_edges")), edgesBefore - 3);
    // The two remaining stages weigh 10 each, so the 30 chapters split in halves and Stage 3
    // closes up to order 1.
    EXPECT_EQ(children(block("Book")), (QStringList{"Stage 1 1-15 #0", "Stage 3 16-30 #1"}));
    EXPECT_EQ(children(block("Stage 1")), (QStringList{"Beat 1 1-15 #0"}));
    EXPECT_EQ(children(block("Stage 3")), (QStringList{"Beat 4 16-30 #0"}));
    EXPECT_TRUE(test::findOrphans(fx.db()).isEmpty());
}

// ---- All or nothing, one after the other

TEST_F(RhythmTreeMutationTest, ARefitFailingPartWayLeavesEveryRowAsBefore) {
    write(QStringLiteral("book 1-30 { stage 1-10 { beat 1-5; beat 6-10 }; stage 11-20 { beat 11-20 };"
                         " stage 21-30 { beat 21-25; beat 26-30 } }"));
    const TreeRows before = rows();
    // The last beat is written last: every other row of the re-fit was written by then.
    fx.exec(QStringLiteral("CREATE TRIGGER fail_refit BEFORE UPDATE ON story_blocks WHEN OLD.id = '%1' "
                           "BEGIN SELECT RAISE(ABORT, 'refit failed'); END")
                .arg(block("Beat 5")));
    // ABORT undoes just the failing statement in SQLite. The rows written before it go back to
    // their old state only if the service runs the whole edit in one transaction, and that is what
    // the comparison below proves.
    EXPECT_THROW(blockingWait(service.updateNode(node("Stage 2"), QStringLiteral("Stage 2"), QString(), std::nullopt,
                                                 15, 25)),
                 AppException);
    EXPECT_THROW(blockingWait(service.deleteNode(node("Stage 1"))), AppException);
    // All three operations have to change Beat 5 or the trigger would not fire. Here the new beat
    // would shorten it from 26-30 to 26-29.
    EXPECT_THROW(blockingWait(service._createNode(true, record(node("Stage 3")))), AppException);
    EXPECT_EQ(rows(), before);
}

TEST_F(RhythmTreeMutationTest, TwoEditsStartedTogetherRunOneAfterTheOther) {
    write(QStringLiteral("book 1-10 { stage 1-10 { beat 1-5; beat 6-10 } }"));
    // Read once, before either creation. The second creation must count the beats again when its
    // turn comes, or both new beats would take order 2 and the range of the first would be lost.
    const Record stage = record(node("Stage 1"));
    QCoro::Task<StoryGraphNode> first = service._createNode(true, stage);
    QCoro::Task<StoryGraphNode> second = service._createNode(true, stage);
    // QCoro tasks start running when they are created, so all three are under way before the first
    // wait.
    QCoro::Task<StoryGraphNode> edit =
        service.updateNode(node("Beat 1"), QStringLiteral("Beat 1"), QString(), std::nullopt, 1, 4);
    blockingWait(std::move(first));
    blockingWait(std::move(second));
    blockingWait(std::move(edit));
    // As if run in turn: 1-5 6-9 10; then 1-5 6-8 9 10; then the first beat narrowed to 1-4.
    EXPECT_EQ(children(block("Stage 1")), (QStringList{"Beat 1 1-4 #0", "Beat 2 5-8 #1",
                                                       QStringLiteral("新小节奏 9-9 #2"), QStringLiteral("新小节奏 10-10 #3")}));
}

} // namespace
