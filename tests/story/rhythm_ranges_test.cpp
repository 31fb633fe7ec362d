/*
 * Pins how the stored chapter ranges of a book, stage and beat tree follow the chapters of a work.
 * The first two tests call the range arithmetic and the update plans directly. The others write a
 * tree from a compact text form, add chapters or call the repository's sync, then read the ranges
 * back as title and range strings. An append extends the last beat and its parents, an insert
 * shifts or grows ranges, and reconciliation widens parents to fit their beats. The fixture
 * remembers the last tree written, which is where tests get block and graph ids.
 */
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/rhythm_chapter_range_policy.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using R = RhythmChapterNumberRange;

TEST(RhythmChapterRangePolicyTest, RangeOperations) {
    struct Case {
        // Ranges include both ends, and an end one below the start means empty: 5-4 counts 4 - 5 +
        // 1 = 0 chapters.
        R range;
        qint64 n;
        R extended;
        R inserted;
    };
    const Case cases[] = {
        {{8, 10}, 11, {8, 11}, {8, 10}},  // after the range
        {{8, 10}, 9, {8, 10}, {8, 11}},   // inside: an insert grows it
        {{8, 10}, 8, {8, 10}, {9, 11}},   // at its start: an insert moves it
        {{8, 10}, 3, {8, 10}, {9, 11}},   // before it
        {{5, 4}, 7, {7, 7}, {5, 4}},      // empty: an append takes the number, an insert leaves it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.range.startChapter << "-" << c.range.endChapter << " n=" << c.n);
        // Extending never shrinks a range or moves a non-empty one's start: 8-10 stays 8-10 for
        // chapters 9, 8 and 3, and becomes 8-11 for chapter 11.
        EXPECT_EQ(c.range.extendEnd(c.n), c.extended);
        EXPECT_EQ(c.range.afterInsert(c.n), c.inserted);
    }
    EXPECT_EQ((R{3, 5}.shift()), (R{4, 6}));
    EXPECT_EQ((R{3, 5}.chapterCount()), 3);
    EXPECT_EQ((R{5, 4}.chapterCount()), 0);
}

TEST(RhythmChapterRangePolicyTest, PlansListOnlyChangedRangesBeatStageBook) {
    const RhythmBeatSlot last{QStringLiteral("b3"), 2, {8, 10}};
    const RhythmRangeOwner stage{QStringLiteral("s"), {1, 10}};
    // The book already reaches 12, so appending chapter 11 changes the beat and the stage but
    // leaves the book out of the plan.
    const RhythmRangeOwner book{QStringLiteral("k"), {1, 12}};
    const RhythmChapterRangePlan append = RhythmChapterRangePolicy::extendForAppend(book, last, stage, 11);
    EXPECT_EQ(append.rangeUpdates, (QList<RhythmBeatRangeUpdate>{{QStringLiteral("b3"), {8, 11}},
                                                                  {QStringLiteral("s"), {1, 11}}}));
    // Chapter 9 lies inside all three ranges, so there is nothing to write.
    EXPECT_TRUE(RhythmChapterRangePolicy::extendForAppend(book, last, stage, 9).rangeUpdates.isEmpty());
    // Missing owners are skipped rather than treated as an error, which leaves the beat as the
    // single update.
    EXPECT_EQ(RhythmChapterRangePolicy::extendForAppend(std::nullopt, last, std::nullopt, 11).rangeUpdates.size(), 1);

    const QList<RhythmBeatSlot> beats = {{QStringLiteral("b1"), 0, {1, 4}},
                                         {QStringLiteral("b2"), 1, {5, 8}},
                                         {QStringLiteral("b3"), 2, {9, 12}}};
    // Chapter 5 is the start of b2, so b2 moves to 6-9 instead of growing, and b3 moves to 10-13.
    // b1 ends at 4 and is not listed. The stage and book hold 5 inside their ranges, so they grow
    // to 1-13.
    const RhythmChapterRangePlan insert =
        RhythmChapterRangePolicy::shiftForInsert(beats, RhythmRangeOwner{QStringLiteral("k"), {1, 12}},
                                                 RhythmRangeOwner{QStringLiteral("s"), {1, 12}}, 5);
    // List equality is order-sensitive, so this also fixes the sequence: beats first, then stage,
    // then book.
    EXPECT_EQ(insert.rangeUpdates, (QList<RhythmBeatRangeUpdate>{{QStringLiteral("b2"), {6, 9}},
                                                                  {QStringLiteral("b3"), {10, 13}},
                                                                  {QStringLiteral("s"), {1, 13}},
                                                                  {QStringLiteral("k"), {1, 13}}}));
}

// Cases in a loop share one database but each gets its own work, so ranges read by work id do not
// mix.
class RhythmRangeSyncTest : public ::testing::Test {
protected:
    // A work with `chapters` body chapters (then the extra kinds) and a tree.
    StoryWork workWith(int chapters, const QString &tree, const QList<PlumetChapterKind> &extra = {}) {
        const StoryWork work = fx.newWork();
        // The counter runs on through both loops, so the extra kinds always sort after the body
        // chapters.
        qint64 order = 0;
        for (int i = 0; i < chapters; ++i) fx.putChapter(work.id, PlumetChapterKind::chapter, order++);
        for (PlumetChapterKind kind : extra) fx.putChapter(work.id, kind, order++);
        // An empty tree text leaves the previous value of written in place, so ids read from it
        // belong to the last tree actually written here.
        if (!tree.isEmpty()) written = test::writeRhythmTree(*fx.repository, work.id, tree);
        return work;
    }
    StoryChapter add(const QString &workId, PlumetChapterKind kind = PlumetChapterKind::chapter) {
        return blockingWait(fx.repository->addChapter(StoryChapterDraft{QStringLiteral("New"), kind}, workId));
    }
    QStringList ranges(const QString &workId) { return test::storedRhythmRanges(*fx.repository, workId); }
    qint64 revision(const QString &workId, const QString &title) {
        return test::rhythmBlock(*fx.repository, workId, title).revision;
    }

    test::StoryFixture fx;
    test::RhythmTreeWritten written;
};

// Each chapter added through the repository moves the tree as the author expects.
TEST_F(RhythmRangeSyncTest, AddedChaptersMoveTheRanges) {
    using K = PlumetChapterKind;
    struct Case {
        const char *name;
        int chapters;
        QList<K> extra;
        QString tree;
        K added;
        QStringList expected;
    };
    // Untitled nodes get names such as "Book", "Stage 1" and "Beat 2", which the expected strings
    // use. A quoted title replaces the default.
    const QString threeBeats = QStringLiteral("book 1-12 { stage 1-12 { beat 1-4; beat 5-8; beat 9-12 } }");
    // The new chapter's number comes from its place in the work, not from the tree. With four
    // chapters it is 5, so the empty beat 9-8 becomes 5-5. With twelve body chapters and an
    // appendix it is 13, which falls inside 9-13 and grows it to 9-14. The loose beat has no stage
    // of its own, so Stage 2, the last one, is extended with it to 11.
    const QList<Case> cases = {
        {"append 11", 10, {}, "book 1-10 { stage 1-10 { beat 1-7; beat 8-10 } }", K::chapter,
         {"Book 1-11", "Stage 1 1-11", "Beat 1 1-7", "Beat 2 8-11"}},
        {"append 9 inside the last beat writes nothing", 8, {}, "book 1-10 { stage 1-10 { beat 1-7; beat 8-10 } }",
         K::chapter, {"Book 1-10", "Stage 1 1-10", "Beat 1 1-7", "Beat 2 8-10"}},
        {"an empty last beat takes the new chapter", 4, {}, "book 1-4 { stage 1-4 { beat 1-4; beat 9-8 } }",
         K::chapter, {"Book 1-5", "Stage 1 1-5", "Beat 1 1-4", "Beat 2 5-5"}},
        {"a beat whose parent is no stage extends the last stage", 10, {},
         "book 1-10 { stage 1-5 { beat 1-5 } stage 6-10 } beat \"Loose\" 6-10", K::chapter,
         {"Book 1-11", "Stage 1 1-5", "Beat 1 1-5", "Stage 2 6-11", "Loose 6-11"}},
        {"a body chapter before the appendix takes the insert path", 12, {K::appendix},
         "book 1-13 { stage 1-13 { beat 1-4; beat 5-8; beat 9-13 } }", K::chapter,
         {"Book 1-14", "Stage 1 1-14", "Beat 1 1-4", "Beat 2 5-8", "Beat 3 9-14"}},
        {"a preface changes nothing", 12, {}, threeBeats, K::preface,
         {"Book 1-12", "Stage 1 1-12", "Beat 1 1-4", "Beat 2 5-8", "Beat 3 9-12"}},
        {"an appendix changes nothing", 12, {}, threeBeats, K::appendix,
         {"Book 1-12", "Stage 1 1-12", "Beat 1 1-4", "Beat 2 5-8", "Beat 3 9-12"}},
        {"a tree without beats still moves on insert", 3, {K::appendix}, "book 1-4 { stage 1-4 }", K::chapter,
         {"Book 1-5", "Stage 1 1-5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StoryWork work = workWith(c.chapters, c.tree, c.extra);
        add(work.id, c.added);
        EXPECT_EQ(ranges(work.id), c.expected);
    }
}

TEST_F(RhythmRangeSyncTest, AnAppendWritesTheThreeKeysAndOneRevisionEach) {
    const StoryWork work = workWith(10, QStringLiteral("book 1-10 { stage 1-10 { beat 1-7; beat 8-10 } }"));
    // One baseline serves all three blocks, since the same tree write created them and nothing has
    // changed them since.
    const qint64 before = revision(work.id, QStringLiteral("Beat 2"));
    add(work.id);
    for (const QString &title : {QStringLiteral("Book"), QStringLiteral("Stage 1"), QStringLiteral("Beat 2")}) {
        EXPECT_EQ(revision(work.id, title), before + 1) << title.toStdString();
    }
    // Beat 1 ends before the new chapter and is not in the plan, so it must not be written, not
    // even with equal values.
    EXPECT_EQ(revision(work.id, QStringLiteral("Beat 1")), before);
    const Json beat = Json::parse(test::rhythmBlock(*fx.repository, work.id, QStringLiteral("Beat 2")).payloadJson.toStdString());
    // The count is stored next to the two ends and has to be rewritten with them: 8-11 holds 4
    // chapters.
    EXPECT_EQ(beat["chapterCount"], 4);
    EXPECT_EQ(beat["graphId"], json::toStd(written.graphId)); // keys the writer does not handle survive
    EXPECT_EQ(Json::parse(test::rhythmBlock(*fx.repository, work.id, QStringLiteral("Book")).payloadJson.toStdString())["chapterCount"], 11);
}

// Inserts through the repository's own sync (the chapter row is placed by the caller).
TEST_F(RhythmRangeSyncTest, InsertsShiftGrowAndLeaveChapterOneUncovered) {
    const QString tree = QStringLiteral("book 1-12 { stage 1-12 { beat 1-4; beat 5-8; beat 9-12 } }");
    struct Case {
        qint64 n;
        QStringList expected;
    };
    // At 5 the insert hits the start of Beat 2, which moves to 6-9 and leaves chapter 5 to no
    // beat. At 6 it falls inside Beat 2, which grows to 5-9. At 1 it hits the start of the book
    // and stage too, so every range moves or grows past it and nothing covers chapter 1.
    const Case cases[] = {
        {5, {"Book 1-13", "Stage 1 1-13", "Beat 1 1-4", "Beat 2 6-9", "Beat 3 10-13"}},
        {6, {"Book 1-13", "Stage 1 1-13", "Beat 1 1-4", "Beat 2 5-9", "Beat 3 10-13"}},
        {1, {"Book 2-13", "Stage 1 2-13", "Beat 1 2-5", "Beat 2 6-9", "Beat 3 10-13"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        // No chapter rows are needed, because this sync works from the given number and the stored
        // ranges.
        const StoryWork work = workWith(0, tree);
        blockingWait(fx.repository->syncRhythmRangeAfterChapterInsert(c.n, work.id));
        EXPECT_EQ(ranges(work.id), c.expected);
    }
}

// A write that fails halfway leaves every range as it was; the chapter itself is kept.
TEST_F(RhythmRangeSyncTest, AFailedSyncKeepsTheChapterAndEveryRange) {
    const StoryWork work = workWith(10, QStringLiteral("book 1-10 { stage 1-10 { beat 1-7; beat 8-10 } }"));
    const QStringList before = ranges(work.id);
    const QString stageId = written.blockIds.value(QStringLiteral("Stage 1"));
    // The update is made to fail at the stage, the middle of the beat, stage and book chain, so
    // unchanged ranges show that no partial result stays. The id is spliced into the text because
    // SQLite does not allow bound parameters inside a trigger.
    fx.exec(QStringLiteral("CREATE TRIGGER fail_stage BEFORE UPDATE ON story_blocks WHEN OLD.id = '%1' "
                           "BEGIN SELECT RAISE(ABORT, 'disk says no'); END")
                .arg(stageId));
    test::ConsoleCapture console;
    // Diagnostics must be reset and installed before the chapter is added, so that the sync
    // failure reaches the log file read below.
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());

    const StoryChapter added = add(work.id);
    // Sort order counts from 0 and chapter numbers from 1, so the eleventh chapter has sort order
    // 10 here and appears as chapter=11 in the log.
    EXPECT_EQ(added.sortOrder, 10);
    EXPECT_EQ(fx.work(work.id).chapterCount, 11);
    EXPECT_EQ(ranges(work.id), before);
    const QStringList logged = test::logMessages(*AppDiagnostics::logFilePath()).filter(QStringLiteral("[rhythm]"));
    ASSERT_EQ(logged.size(), 1);
    // The check stops at "code=", so the error code itself is left open.
    EXPECT_TRUE(logged.first().startsWith(
        QStringLiteral("[rhythm] range sync failed work=%1 chapter=11 code=").arg(work.id)))
        << logged.first().toStdString();

    // Inside a caller's transaction the same failure fails the whole transaction.
    const StoryTransactionBody<StoryChapter> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryChapter> {
        // The lambda is a coroutine that captures by reference, so body, fx and work must outlive
        // it. Blocking until the transaction ends ensures that.
        co_return co_await fx.repository->addChapter(tx, StoryChapterDraft{QStringLiteral("Inner"), PlumetChapterKind::chapter}, work.id);
    };
    EXPECT_ANY_THROW(blockingWait(fx.db().transaction(body)));
    // The count stays at 11: the first chapter was kept, while "Inner" was rolled back along with
    // its failed sync.
    EXPECT_EQ(fx.work(work.id).chapterCount, 11);
    EXPECT_EQ(ranges(work.id), before);
    AppDiagnostics::resetForTesting();
}

TEST_F(RhythmRangeSyncTest, AChapterAddedInsideATransactionSyncsThere) {
    const StoryWork work = workWith(10, QStringLiteral("book 1-10 { stage 1-10 { beat 1-7; beat 8-10 } }"));
    const StoryTransactionBody<StoryChapter> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryChapter> {
        co_return co_await fx.repository->addChapter(tx, StoryChapterDraft{QStringLiteral("Inner"), PlumetChapterKind::chapter}, work.id);
    };
    // The ranges are read once the transaction has finished, so they show what was committed.
    EXPECT_EQ(blockingWait(fx.db().transaction(body)).sortOrder, 10);
    EXPECT_EQ(ranges(work.id), (QStringList{"Book 1-11", "Stage 1 1-11", "Beat 1 1-7", "Beat 2 8-11"}));
}

TEST_F(RhythmRangeSyncTest, ChaptersImportedIntoAWorkMoveTheTreeAsSingleAddsWould) {
    const StoryWork work = workWith(12, QStringLiteral("book 1-13 { stage 1-13 { beat 1-4; beat 5-8; beat 9-13 } }"),
                                    {PlumetChapterKind::appendix});
    // Each import lands at the next number before the appendix, so the last beat goes from 9-13 to
    // 9-14, 9-15 and then 9-16.
    QList<StoryChapterImport> chapters;
    for (int i = 0; i < 3; ++i) chapters << StoryChapterImport{QStringLiteral("I%1").arg(i), QStringLiteral("text")};
    blockingWait(fx.repository->importChapters(work.id, chapters));
    // Chapters 13 to 15 went in before the appendix: each insert grows the beat that held it.
    EXPECT_EQ(ranges(work.id), (QStringList{"Book 1-16", "Stage 1 1-16", "Beat 1 1-4", "Beat 2 5-8", "Beat 3 9-16"}));
}

TEST_F(RhythmRangeSyncTest, FindRhythmGraphTakesTheEarliestTree) {
    const StoryWork work = workWith(4, QStringLiteral("book 1-4 { stage 1-4 { beat 1-4 } }"));
    EXPECT_EQ(blockingWait(fx.repository->findRhythmGraph(work.id))->id, written.graphId);
    const QString first = written.graphId;
    // The returned tree is dropped on purpose of the comparison: written still describes the first
    // one.
    test::writeRhythmTree(*fx.repository, work.id, QStringLiteral("book 1-4"));
    EXPECT_EQ(blockingWait(fx.repository->findRhythmGraph(work.id))->id, first);
    // A work without a tree gives an empty result, so callers have to test it before reading the
    // id.
    EXPECT_FALSE(blockingWait(fx.repository->findRhythmGraph(fx.newWork().id)));
}

TEST_F(RhythmRangeSyncTest, ReconciliationOnlyWidensParents) {
    struct Case {
        const char *name;
        QString tree;
        // The number of blocks reconciliation reports as changed. In the first case the stage and
        // the book both go from 1-10 to 1-12, which makes 2.
        int count;
        QStringList expected;
    };
    const Case cases[] = {
        {"stage and book widen to their beats", "book 1-10 { stage 1-10 { beat 1-6; beat 7-12 } }", 2,
         {"Book 1-12", "Stage 1 1-12", "Beat 1 1-6", "Beat 2 7-12"}},
        {"a wider stage stays", "book 1-20 { stage 1-20 { beat 1-6; beat 7-12 } }", 0,
         {"Book 1-20", "Stage 1 1-20", "Beat 1 1-6", "Beat 2 7-12"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StoryWork work = workWith(0, c.tree);
        EXPECT_EQ(blockingWait(fx.repository->reconcileRhythmRanges(work.id)), c.count);
        EXPECT_EQ(ranges(work.id), c.expected);
    }

    // A parent without a range is left alone; two trees of one work stay apart.
    const StoryWork work = workWith(0, QStringLiteral("book 1-4 { stage 1-4 { beat 1-9 } }"));
    const StoryBlock stage = test::rhythmBlock(*fx.repository, work.id, QStringLiteral("Stage 1"));
    Json payload = Json::parse(stage.payloadJson.toStdString());
    // Without its start the stage has no usable range and reads back as 0-4. Beat 1 reaches 9, yet
    // the book stays at 1-4, so widening does not jump over a stage without a range.
    payload.erase("startChapter");
    blockingWait(fx.repository->updateBlock(stage.id, payload));
    test::writeRhythmTree(*fx.repository, work.id, QStringLiteral("book \"Other\" 1-2 { stage \"S\" 1-2 { beat \"B\" 1-3 } }"));
    // Both changes are in the second tree: S and Other go from 1-2 to 1-3 to fit beat B.
    EXPECT_EQ(blockingWait(fx.repository->reconcileRhythmRanges(work.id)), 2);
    EXPECT_EQ(ranges(work.id), (QStringList{"Book 1-4", "Stage 1 0-4", "Beat 1 1-9", "Other 1-3", "S 1-3", "B 1-3"}));
    EXPECT_EQ(blockingWait(fx.repository->reconcileRhythmRanges(fx.newWork().id)), 0);
}

// One damaged row read both ways: the outline takes it as empty, the repository names it.
TEST_F(RhythmRangeSyncTest, ABrokenPayloadNamesItsBlock) {
    const StoryWork work = workWith(10, QStringLiteral("book 1-10 { stage 1-10 { beat 1-7; beat 8-10 } }"));
    const QString beatId = written.blockIds.value(QStringLiteral("Beat 2"));
    // Raw SQL puts in text that is not JSON, without going through the repository's own payload
    // writing.
    fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = 'not json' WHERE id = ?"), {SqlValue(beatId)});
    try {
        // The sync is called directly because addChapter outside a transaction logs a sync failure
        // and keeps the chapter, so no exception would arrive here.
        blockingWait(fx.repository->syncRhythmRangeAfterChapterAppend(11, work.id));
        // Reaching this line means nothing was thrown, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("json_invalid"));
        EXPECT_TRUE(error.message().contains(beatId)) << error.message().toStdString();
    }
    const StoryBlock beat = test::rhythmBlock(*fx.repository, work.id, QStringLiteral("Beat 2"));
    // Valid JSON with an unusable value gives no range instead of an exception. 3.0 is stored as a
    // floating-point number, and the reader does not accept it as a chapter number.
    EXPECT_FALSE(StoryRepository::_rangeFromBlockPayload(
                     StoryBlock{.payloadJson = QStringLiteral(R"({"startChapter":3.0,"endChapter":4})")})
                     .has_value());
    // Text that cannot be parsed is an error, unlike a payload that merely lacks a usable range.
    EXPECT_THROW(StoryRepository::_rangeFromBlockPayload(beat), AppException);
}

} // namespace
