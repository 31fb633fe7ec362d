/*
 * Checks how a rhythm tree (a book holding stages, stages holding beats) is renumbered when
 * siblings trade places or one beat's chapter range is redrawn. The first test calls the range
 * policy directly, without a database. The others write a tree from a short text notation into a
 * new database, call the mutation service or the repository, then read the stored blocks, chapters
 * and graph nodes back. Ranges belong to the outline alone, so the tests also compare the chapter
 * listing or whole table rows from before and after a call. Within a test the tree has to be
 * written before titles are looked up, because the lookups read the result of the latest write.
 */
#include "shared_kit_test_support.h"
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/domain/rhythm_tree_refusal.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/rhythm_chapter_range_policy.h"

#include <gtest/gtest.h>

#include <memory>

using namespace inkvale;

namespace {

using Policy = RhythmChapterRangePolicy;
using R = RhythmChapterNumberRange;

// The policy keeps only the width of each range and the order of the list. For "swapped", R{4, 5}
// is two wide and lands on 1-2, then R{1, 3} is three wide and starts right behind it at 3, giving
// 3-5.
TEST(RhythmChapterRangePolicyMoveTest, SiblingsAreLaidEndToEndKeepingTheirSpans) {
    const struct {
        const char *name;
        // Where the first sibling starts. It is a separate input because the ranges arrive in
        // their new order, so the first one in the list need not hold the lowest chapter.
        qint64 first;
        QList<R> ranges;
        QList<R> laid;
    } cases[] = {
        {"swapped", 1, {R{4, 5}, R{1, 3}}, {R{1, 2}, R{3, 5}}},
        {"from the parent's first chapter", 11, {R{16, 20}, R{11, 15}}, {R{11, 15}, R{16, 20}}},
        {"an empty range takes one chapter", 1, {R{3, 2}, R{1, 2}}, {R{1, 1}, R{2, 3}}},
        {"nothing to lay", 1, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Policy::laySiblingsInSequence(c.first, c.ranges), c.laid);
    }
}

class RhythmSiblingReorderTest : public ::testing::Test {
protected:
    // Gives a test that writes only one tree a ready database, so that just the table tests have
    // to call fresh() themselves.
    RhythmSiblingReorderTest() { fresh(); }

    // A new database, work and service: table cases each start from their own tree.
    void fresh() {
        // The old service was built on the old fixture's repository, so it is dropped before that
        // fixture is replaced.
        service.reset();
        fixture = std::make_unique<test::StoryFixture>();
        work = fx().newWork();
        service = std::make_unique<RhythmTreeMutationService>(fx().repository);
    }
    test::StoryFixture &fx() { return *fixture; }

    // One character per storage place: c body chapter, p preface, a appendix, - a gap.
    void chapters(const QString &layout) {
        // The index is the storage place, which counts from zero, while tree ranges count from
        // one. "cc---c" stores chapters at places 0, 1 and 5, which a tree addresses as chapters
        // 1, 2 and 6.
        for (qsizetype i = 0; i < layout.size(); ++i) {
            const QChar c = layout[i];
            // A gap still uses up its place: the index moves on although no chapter is stored.
            if (c == u'-') continue;
            const PlumetChapterKind kind = c == u'p'   ? PlumetChapterKind::preface
                                           : c == u'a' ? PlumetChapterKind::appendix
                                                       : PlumetChapterKind::chapter;
            fx().putChapter(work.id, kind, i);
        }
    }
    // Keeps the ids the writer hands back. Each call replaces the former set, so ids from an
    // earlier tree can no longer be looked up by title.
    void write(const QString &text) { tree = test::writeRhythmTree(*fx().repository, work.id, text); }
    // A title that was not written gives an empty id rather than an error, so a misspelt title
    // shows up later as a refusal or a mismatch.
    QString node(const QString &title) const { return tree.nodeIds.value(title); }
    QString block(const QString &title) const { return tree.blockIds.value(title); }

    // "T<original place>@<sort order>" by sort order.
    QStringList chapterOrder() {
        // Pairs each title with its current sort order, so both a moved chapter and a changed
        // listing order alter the result.
        QStringList out;
        for (const StoryChapter &chapter : blockingWait(fx().repository->listChapters(work.id))) {
            out << QStringLiteral("%1@%2").arg(chapter.title).arg(chapter.sortOrder);
        }
        return out;
    }
    // "Title start-end #order" in the order the fixture wrote the blocks.
    QStringList blocks() {
        QStringList out;
        for (const StoryBlock &b : blockingWait(fx().db().storyBlocks().listByWork(fx().db(), work.id))) {
            // Range and order live in the block's JSON payload and not in columns. The fallbacks 0
            // and -1 lie outside the values these trees use, so a missing key stands out in a
            // comparison.
            const Json payload = Json::parse(b.payloadJson.toStdString());
            out << QStringLiteral("%1 %2-%3 #%4")
                       .arg(b.title)
                       .arg(payload.value("startChapter", qint64(0)))
                       .arg(payload.value("endChapter", qint64(0)))
                       .arg(payload.value("order", qint64(-1)));
        }
        return out;
    }
    // Takes every column of the three tables a move could touch. Sorting by id keeps the snapshot
    // independent of sort orders, so two snapshots differ only when stored data differs.
    QList<SqlRows> rows() {
        QList<SqlRows> out;
        for (const char *table : {"story_chapters", "story_blocks", "story_graph_nodes"}) {
            out << blockingWait(fx().db().select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table))));
        }
        return out;
    }
    // Turns the outcome of a call into one comparable string: the code of a tree refusal, the
    // message of a state error, or an empty string when the call went through. Another kind of
    // exception passes on and fails the test.
    template <typename T>
    static QString refusal(QCoro::Task<T> task) {
        try {
            blockingWait(std::move(task));
        } catch (const RhythmTreeRefusal &refused) {
            return refused.code();
        } catch (const StateError &error) {
            return error.message();
        }
        return {};
    }

    std::unique_ptr<test::StoryFixture> fixture;
    StoryWork work;
    std::unique_ptr<RhythmTreeMutationService> service;
    test::RhythmTreeWritten tree;
};

// Both stages are four chapters wide. With B in front, B takes 1-4 and its beats shift down by
// four, while A takes 5-8 and its beats shift up by four. The beats keep their order numbers
// inside their stage, and only the two stages trade theirs.
TEST_F(RhythmSiblingReorderTest, AStageTakesItsBeatsToTheFrontAndTheChaptersStay) {
    chapters(QStringLiteral("cccccccc"));
    write(QStringLiteral(R"(book 1-8 { stage "A" 1-4 { beat "A1" 1-2; beat "A2" 3-4 };
                                      stage "B" 5-8 { beat "B1" 5-6; beat "B2" 7-8 } })"));
    const QStringList written = chapterOrder();
    const StoryGraphNode moved = blockingWait(service->moveSiblingToIndex(node("B"), 0));
    // The call returns the node that was moved, not the parent or the sibling it displaced.
    EXPECT_EQ(moved.id, node("B"));
    EXPECT_EQ(chapterOrder(), written);
    EXPECT_EQ(blocks(), (QStringList{"Book 1-8 #0", "A 5-8 #1", "A1 5-6 #0", "A2 7-8 #1", "B 1-4 #0", "B1 1-2 #0",
                                     "B2 3-4 #1"}));
}

TEST_F(RhythmSiblingReorderTest, BeatMoves) {
    // One row holds the chapter layout, the tree text, the title of the moved beat, the index it
    // is sent to and the blocks expected afterwards. Blocks are listed in the order they were
    // written, so a move shows in the numbers and not in the line order.
    struct Case {
        const char *name;
        const char *layout;
        const char *tree;
        const char *moved;
        qint64 index;
        QStringList blocks;
    };
    // Widths travel with the beats. In the empty beat case E is three wide and becomes 1-3, X is
    // two wide and follows at 4-5, and Y stays at 6-6. In the last case Z takes 1-1, X with its
    // 248 chapters takes 2-249 and Y ends at 250, although just six chapters are stored.
    const Case cases[] = {
        {"three and two chapters swapped", "ccccc", R"(book 1-5 { stage "S" 1-5 { beat "X" 1-3; beat "Y" 4-5 } })", "Y",
         0, {"Book 1-5 #0", "S 1-5 #0", "X 3-5 #1", "Y 1-2 #0"}},
        {"an empty beat keeps its span at its new place", "cc---c",
         R"(book 1-6 { stage "S" 1-6 { beat "X" 1-2; beat "E" 3-5; beat "Y" 6-6 } })", "E", 0,
         {"Book 1-6 #0", "S 1-6 #0", "X 4-5 #1", "E 1-3 #0", "Y 6-6 #2"}},
        {"prefaces and appendices stay", "pcccca", R"(book 2-5 { stage "S" 2-5 { beat "X" 2-3; beat "Y" 4-5 } })", "Y",
         -1, {"Book 2-5 #0", "S 2-5 #0", "X 4-5 #1", "Y 2-3 #0"}},
        {"an index past the end", "ccc", R"(book 1-3 { stage "S" 1-3 { beat "X" 1-1; beat "Y" 2-2; beat "Z" 3-3 } })",
         "X", 99, {"Book 1-3 #0", "S 1-3 #0", "X 3-3 #2", "Y 1-1 #0", "Z 2-2 #1"}},
        {"a beat holding a preface's number", "pcccc", R"(book 1-5 { stage "S" 1-5 { beat "A" 1-1; beat "B" 2-5 } })",
         "B", 0, {"Book 1-5 #0", "S 1-5 #0", "A 5-5 #1", "B 1-4 #0"}},
        {"a tree planned past what is written", "cccccc",
         R"(book 1-250 { stage "S" 1-250 { beat "X" 1-248; beat "Y" 249-249; beat "Z" 250-250 } })", "Z", 0,
         {"Book 1-250 #0", "S 1-250 #0", "X 2-249 #1", "Y 250-250 #2", "Z 1-1 #0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Titles such as "X" and "S" recur from case to case, so each case gets its own work
        // before chapters and tree are written.
        fresh();
        chapters(QString::fromLatin1(c.layout));
        write(QString::fromUtf8(c.tree));
        const QStringList written = chapterOrder();
        // The index is the wanted place among the siblings. Values outside the list are pulled to
        // the nearest end: -1 puts Y first, and 99 puts X last of three.
        blockingWait(service->moveSiblingToIndex(node(QString::fromLatin1(c.moved)), c.index));
        // A move rearranges the outline; the chapters stay where they were written.
        EXPECT_EQ(chapterOrder(), written);
        EXPECT_EQ(blocks(), c.blocks);
    }
}

// A move whose target, once pulled into range, equals the current place must leave the rows as
// they are. For X, -5 becomes 0; for Y, 99 becomes 1; S is an only child, so 3 becomes 0 as well.
TEST_F(RhythmSiblingReorderTest, MovesThatWriteNothing) {
    chapters(QStringLiteral("cccc"));
    write(QStringLiteral(R"(book 1-4 { stage "S" 1-4 { beat "X" 1-2; beat "Y" 3-4 } })"));
    const QList<SqlRows> before = rows();
    // Even a move that changes nothing returns the node it was asked about.
    EXPECT_EQ(blockingWait(service->moveSiblingToIndex(node("X"), 0)).id, node("X"));
    blockingWait(service->moveSiblingToIndex(node("X"), -5));
    blockingWait(service->moveSiblingToIndex(node("Y"), 99));
    blockingWait(service->moveSiblingToIndex(node("S"), 3));
    EXPECT_EQ(rows(), before);

    // Stages without a beat move all the same.
    fresh();
    // No chapters are stored here, so the new ranges come from the stages' own widths: Q takes 1-2
    // and P follows at 3-4.
    write(QStringLiteral(R"(book 1-4 { stage "P" 1-2; stage "Q" 3-4 })"));
    blockingWait(service->moveSiblingToIndex(node("Q"), 0));
    EXPECT_EQ(blocks(), (QStringList{"Book 1-4 #0", "P 3-4 #1", "Q 1-2 #0"}));
}

TEST_F(RhythmSiblingReorderTest, Refusals) {
    write(QStringLiteral(R"(book 1-4 { stage "S" 1-4 { beat "X" 1-2; beat "Y" 3-4 }; ancillary "Front" 1-1 })"));
    // Cuts Y's link to its stage in the stored payload, leaving a beat whose siblings cannot be
    // found.
    fx().exec(QStringLiteral("UPDATE story_blocks SET payload_json = json_remove(payload_json, '$.parentBlockId') "
                           "WHERE id = ?"),
            {SqlValue(block("Y"))});
    // Taken after the link was cut, so the comparison at the end covers the refused moves alone.
    const QList<SqlRows> before = rows();
    EXPECT_EQ(refusal(service->moveSiblingToIndex(node("Book"), 1)), RhythmTreeRefusal::bookUnmovable);
    EXPECT_EQ(refusal(service->moveSiblingToIndex(node("Y"), 0)), RhythmTreeRefusal::parentMissing);
    // An ancillary entry is turned away with the same code as a node that does not exist.
    EXPECT_EQ(refusal(service->moveSiblingToIndex(node("Front"), 0)), RhythmTreeRefusal::nodeMissing);
    EXPECT_EQ(rows(), before);
}

TEST_F(RhythmSiblingReorderTest, AFailurePartWayRollsEverythingBack) {
    chapters(QStringLiteral("cccccccc"));
    write(QStringLiteral(R"(book 1-8 { stage "A" 1-4 { beat "A1" 1-2; beat "A2" 3-4 };
                                      stage "B" 5-8 { beat "B1" 5-6; beat "B2" 7-8 } })"));
    const QList<SqlRows> before = rows();
    // Stage A's range is written after B's and before the orders.
    fx().exec(QStringLiteral("CREATE TRIGGER fail_span BEFORE UPDATE ON story_blocks WHEN OLD.id = '%1' "
                             "AND json_extract(NEW.payload_json, '$.startChapter') = 5 "
                             "BEGIN SELECT RAISE(ABORT, 'span failed'); END")
                  .arg(block("A")));
    // The trigger waits for stage A to receive its new start: with B at 1-4 in front, A begins at
    // 5. By then B's range has been written, so equal rows afterwards show that the earlier write
    // was undone too.
    EXPECT_THROW(blockingWait(service->moveSiblingToIndex(node("B"), 0)), AppException);
    EXPECT_EQ(rows(), before);
}

// Redrawing one beat moves only the edges it shares with its neighbours. Y set to 5-25 makes X end
// at 4 and Z start at 26, while X still starts at 1 and Z still ends at 30.
TEST_F(RhythmSiblingReorderTest, RebalanceOneBeat) {
    struct Case {
        const char *name;
        const char *beat;
        qint64 start, end;
        QStringList expected;
    };
    const QString text = QStringLiteral(R"(book 1-30 { stage "S" 1-30 { beat "X" 1-10; beat "Y" 11-20; beat "Z" 21-30 } })");
    // The request is first fitted to the stage, 1-30. A start of -4 becomes 1 and an end of 99
    // becomes 30; an end below the start, as in 15 to 12, is raised to the start and leaves a
    // single chapter.
    const Case cases[] = {
        {"middle beat grows both ways", "Y", 5, 25, {"X 1-4", "Y 5-25", "Z 26-30"}},
        {"wider than the stage is clamped", "X", -4, 15, {"X 1-15", "Y 16-20", "Z 21-30"}},
        {"past the stage's end", "Z", 25, 99, {"X 1-10", "Y 11-24", "Z 25-30"}},
        {"an end before the start becomes the start", "Y", 15, 12, {"X 1-14", "Y 15-15", "Z 16-30"}},
        {"first beat has no previous", "X", 1, 5, {"X 1-5", "Y 6-20", "Z 21-30"}},
        {"last beat has no next", "Z", 28, 30, {"X 1-10", "Y 11-27", "Z 28-30"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        write(text);
        blockingWait(fx().repository->rebalanceRhythmBeatChapterRange(block(QString::fromLatin1(c.beat)), c.start, c.end));
        // Skips the first two entries, the book and the stage, and compares the three beats.
        EXPECT_EQ(test::storedRhythmRanges(*fx().repository, work.id).mid(2), c.expected);
    }
}

TEST_F(RhythmSiblingReorderTest, RebalanceRefusalsAndNoOps) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    write(QStringLiteral(R"(book 1-30 { stage "S" 1-30 { beat "X" 1-10; beat "Y" 11-20; beat "Z" 21-30 } })"));
    // Stores a beat directly through the repository, without a tree node, so that its payload can
    // lack or misstate the links a written tree would have.
    const auto strayBeat = [this](Json payload) {
        StoryBlockDraft draft;
        draft.workId = work.id;
        draft.kind = QStringLiteral("rhythm_minor");
        draft.title = QStringLiteral("Stray");
        draft.payload = std::move(payload);
        return blockingWait(fx().repository->createBlock(draft)).id;
    };
    const std::string graph = tree.graphId.toStdString();
    const std::string stage = block("S").toStdString();
    // Each stray breaks one link only. This one has a stage but no graph, the next a graph but no
    // stage, and the third names a stage that is not there, so each refusal can be traced to a
    // single cause.
    const QString unlinked = strayBeat(Json{{"parentBlockId", stage}});
    const QString orphan = strayBeat(Json{{"graphId", graph}});
    const QString lostParent = strayBeat(Json{{"graphId", graph}, {"parentBlockId", "gone"}});
    // Its graph is one where no beat hangs under its stage.
    const QString elsewhere = strayBeat(Json{{"graphId", "other-graph"}, {"parentBlockId", stage}});
    // The strays are already stored at this point, so they are part of both snapshots.
    const QList<SqlRows> before = rows();
    const auto rebalance = [this](const QString &id, qint64 start, qint64 end) {
        return refusal(fx().repository->rebalanceRhythmBeatChapterRange(id, start, end));
    };
    // A stage's block gives the same message as an unknown id, because the call accepts beats
    // only.
    EXPECT_EQ(rebalance(block("S"), 1, 5), QStringLiteral("未找到目标小节奏"));
    EXPECT_EQ(rebalance(QStringLiteral("missing"), 1, 5), QStringLiteral("未找到目标小节奏"));
    EXPECT_EQ(rebalance(unlinked, 1, 5), QStringLiteral("当前小节奏未关联图谱"));
    EXPECT_EQ(rebalance(orphan, 1, 5), QStringLiteral("当前小节奏缺少父级信息"));
    EXPECT_EQ(rebalance(lostParent, 1, 5), QStringLiteral("未找到所属大节奏"));
    EXPECT_EQ(rebalance(elsewhere, 1, 5), QStringLiteral("未找到可调整的小节奏"));
    // A neighbour left without a chapter, the next or the previous one.
    EXPECT_EQ(rebalance(block("X"), 1, 20), QStringLiteral("相邻小节奏至少需要保留 1 章"));
    // Starting Y at 1 would make X end at 0. In the line before, ending X at 20 would push Y's
    // start to 21, past its own end at 20.
    EXPECT_EQ(rebalance(block("Y"), 1, 12), QStringLiteral("相邻小节奏至少需要保留 1 章"));
    // The range Y already has is accepted, so there is no refusal text, and the rows stay equal to
    // the snapshot.
    EXPECT_EQ(rebalance(block("Y"), 11, 20), QString());
    EXPECT_EQ(rows(), before);
}

} // namespace
