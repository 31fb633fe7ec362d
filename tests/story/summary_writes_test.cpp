/*
 * Checks the writes that follow a summary sync: approving or applying a prepared change, editing
 * or restoring a chapter summary, and filling an empty one from an analysis. Each test prepares a
 * change or an expectation from the stored state, may alter that state in between, and then checks
 * that the write goes through just when the state still matches. Refusals come as an exception
 * message or as false, and the tests read the rows again to see that nothing moved. The repository
 * runs on a hand-moved clock, so time stamps can be compared exactly.
 */
#include "shared_kit_test_support.h"
#include "manual_clock.h"
#include "data/database/story_blocks_table.h"
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_chapter_cards_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/story_content_hash.h"
#include "features/story/domain/summary_sync.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Waits for the write and gives back its refusal text, or a fixed marker when it went through.
// Tests compare with that marker to demand success, so an unexpected refusal shows its message in
// the output.
template <typename T>
QString writeFailureOf(QCoro::Task<T> task) {
    try {
        blockingWait(std::move(task));
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

// Two beats under one stage, chapters 1 to 2 with summaries, on a clock the test moves.
class SummaryWritesTest : public ::testing::Test {
protected:
    // The chapters must be there before the tree covers them. Beat 1 then holds just chapter 1
    // with the text "甲", and Beat 2 just chapter 2 with "乙".
    SummaryWritesTest() {
        for (int i = 0; i < 2; ++i) {
            const StoryChapter chapter = blockingWait(
                repository->addChapter(StoryChapterDraft{QStringLiteral("C%1").arg(i + 1), PlumetChapterKind::chapter},
                                       work.id));
            chapters << blockingWait(repository->updateChapterOutline(chapter.id, QStringLiteral("s%1").arg(i + 1),
                                                                      chapter.title))
                            .id;
        }
        tree = test::writeRhythmTree(*repository, work.id,
                                     QStringLiteral("book 1-2 { stage 1-2 = \"阶段\" { beat 1-1 = \"甲\"; beat 2-2 = \"乙\" } }"));
    }

    // Reads the block anew on each call, so a copy taken before a write can be compared with one
    // taken after it.
    StoryBlock beat(const QString &title) { return test::rhythmBlock(*repository, work.id, title); }
    // The snapshot holds the text and revision of this moment; a change built on it becomes stale
    // as soon as the target is written.
    SummaryTargetSnapshot target(const QString &id) {
        return blockingWait(repository->readSummaryTarget(tree.graphId, id, work.id));
    }
    // A change as a downward sync leaves it: waiting for the author.
    SummaryPreparedChange pending(const QString &id, const QString &text) {
        // No approval is passed, so the state is needsReview. The direction is the downward one
        // even when the target is a beat, since these tests need a waiting change and not a real
        // run.
        return prepareSummaryChange(SummarySyncDirection::fromRhythmToChapter, text, target(id));
    }
    QString approve(const SummaryPreparedChange &change) {
        return writeFailureOf(repository->approvePendingSummary(tree.graphId, change, work.id));
    }

    test::StoryFixture fx;
    // The clock comes before the repository that is built with it, and work before the tree that
    // is written into it. The repository shares database and store with fx, so fx.chapter sees
    // what it writes.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<StoryRepository> repository = std::make_shared<StoryRepository>(fx.database, fx.store, clock);
    StoryWork work = fx.newWork();
    QStringList chapters;
    test::RhythmTreeWritten tree;
};

TEST_F(SummaryWritesTest, ApprovalWritesOnlyWhatIsStillAsPrepared) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const StoryBlock before = beat(QStringLiteral("Beat 1"));
    const qint64 chapterRevision = fx.chapter(chapters.at(0)).revision;
    // Both changes are prepared before either is approved. The first write must not make the
    // second stale, as each is checked against its own block.
    const SummaryPreparedChange first = pending(before.id, QStringLiteral(" 甲新 "));
    const SummaryPreparedChange second = pending(beat(QStringLiteral("Beat 2")).id, QStringLiteral("乙新"));

    EXPECT_EQ(approve(first), QStringLiteral("<no failure>"));
    const StoryBlock after = beat(QStringLiteral("Beat 1"));
    EXPECT_EQ(after.summary, QStringLiteral("甲新"));
    // Approving a block raises its revision by one and leaves source type and payload alone.
    EXPECT_EQ(after.revision, before.revision + 1);
    EXPECT_EQ(after.sourceType, before.sourceType);
    EXPECT_EQ(after.payloadJson, before.payloadJson);
    // Approved again, the change is stale; another beat's change is not.
    EXPECT_EQ(approve(first), QStringLiteral("概要在等待确认期间已变化，请重新生成"));
    EXPECT_EQ(approve(second), QStringLiteral("<no failure>"));
    EXPECT_EQ(beat(QStringLiteral("Beat 2")).summary, QStringLiteral("乙新"));

    // A trailing space the author added makes a chapter's change stale.
    const SummaryPreparedChange chapterChange = pending(chapters.at(0), QStringLiteral("s1改"));
    // Summary writes leave a chapter's revision as it was, as the last check of this test shows,
    // so the revision cannot reveal this edit. The stored text has to be compared, and without
    // trimming: "s1" against "s1 " is a difference.
    blockingWait(repository->updateChapterOutline(chapters.at(0), QStringLiteral("s1 "), QStringLiteral("C1")));
    EXPECT_EQ(approve(chapterChange), QStringLiteral("概要在等待确认期间已变化，请重新生成"));
    // The same rule on the direct path: the revision is current and the author has approved, but
    // the expected old text "s1" lacks the stored space. This path refuses with its own message.
    EXPECT_EQ(writeFailureOf(repository->acceptChapterSummaryChange(
                  prepareSummaryChange(SummarySyncDirection::fromRhythmToChapter, QStringLiteral("s1改"),
                                       {chapters.at(0), "s1", fx.chapter(chapters.at(0)).revision, true}, true)
                      .proposal)),
              QStringLiteral("章节概要已变化，请重新检查后提交"));

    const SummaryPreparedChange fresh = pending(chapters.at(0), QStringLiteral("s1改"));
    EXPECT_EQ(approve(fresh), QStringLiteral("<no failure>"));
    const StoryChapter written = fx.chapter(chapters.at(0));
    EXPECT_EQ(written.summary, QStringLiteral("s1改"));
    EXPECT_EQ(written.summarySource, QStringLiteral("ai"));
    // Two summary writes later the chapter still has the revision read at the start.
    EXPECT_EQ(written.revision, chapterRevision);
}

TEST_F(SummaryWritesTest, RefusalsWriteNothing) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const StoryBlock block = beat(QStringLiteral("Beat 1"));
    const SummaryTargetSnapshot snapshot = target(block.id);
    // Same block and text in two states: ready through approval, and waiting without it. Each is
    // then given to the call meant for the other.
    const SummaryPreparedChange ready =
        prepareSummaryChange(SummarySyncDirection::fromChapterToRhythm, QStringLiteral("甲新"), snapshot, true);
    const SummaryPreparedChange waiting = pending(block.id, QStringLiteral("甲新"));
    EXPECT_EQ(approve(ready), QStringLiteral("该概要变更不需要确认"));
    // A ready change for a block is offered with the snapshot of a chapter; the ids differ, so it
    // is refused before any write.
    EXPECT_EQ(writeFailureOf(repository->applySummaryProposal(ready, target(chapters.at(0)))),
              QStringLiteral("概要目标与变更不一致"));
    EXPECT_EQ(writeFailureOf(repository->applySummaryProposal(waiting, snapshot)), QStringLiteral("概要尚未达到自动提交条件"));

    // Each variant below starts from this acceptable proposal and alters one field, so each
    // refusal has a single cause.
    SummaryChangeProposal proposal = ready.proposal;
    const auto accept = [&](const SummaryChangeProposal &p) {
        return writeFailureOf(repository->acceptRhythmSummaryChange(p, false, std::nullopt));
    };
    SummaryChangeProposal blank = proposal;
    blank.summary = QStringLiteral(" ");
    SummaryChangeProposal unapproved = proposal;
    unapproved.authorApproved = false;
    // A wrong revision and a wrong old text are separate checks with the same message. Here just
    // the number is off; in the next variant just one trailing space.
    SummaryChangeProposal stale = proposal;
    stale.baseRevision += 1;
    SummaryChangeProposal edited = proposal;
    edited.previousSummary += u' ';
    SummaryChangeProposal missing = proposal;
    missing.targetId = QStringLiteral("gone");
    EXPECT_EQ(accept(blank), QStringLiteral("概要不能为空"));
    EXPECT_EQ(accept(unapproved), QStringLiteral("跨层 AI 同步需要作者确认"));
    EXPECT_EQ(accept(stale), QStringLiteral("概要已被其他修改更新，请重新检查后提交"));
    EXPECT_EQ(accept(edited), QStringLiteral("概要已被其他修改更新，请重新检查后提交"));
    EXPECT_EQ(accept(missing), QStringLiteral("节奏节点不存在"));
    // Compares the whole block, so a refused call that had touched revision, source or payload
    // would show up as well.
    EXPECT_EQ(beat(QStringLiteral("Beat 1")), block);

    SummaryChangeProposal chapterBlank = pending(chapters.at(1), QStringLiteral("x")).proposal;
    chapterBlank.summary = QStringLiteral("\u3000");
    // Approval is granted here so that the blank text is the sole reason for the refusal.
    chapterBlank.authorApproved = true;
    EXPECT_EQ(writeFailureOf(repository->acceptChapterSummaryChange(chapterBlank)), QStringLiteral("概要不能为空"));
    EXPECT_EQ(fx.chapter(chapters.at(1)).summary, QStringLiteral("s2"));
}

TEST_F(SummaryWritesTest, LadderWritesMergeThePayloadPatchAndMarkTheSource) {
    const StoryBlock block = beat(QStringLiteral("Beat 2"));
    // prepareSummaryChange sets requiresApproval even for direction none. Clearing it lets the
    // proposal through without the author, where the unapproved one in the test above was refused.
    SummaryChangeProposal proposal =
        prepareSummaryChange(SummarySyncDirection::none, QStringLiteral("乙归纳"), target(block.id)).proposal;
    proposal.requiresApproval = false;
    // Here the second argument is true and the block ends with source type "ai", whereas an
    // approval keeps the type it had.
    blockingWait(repository->acceptRhythmSummaryChange(
        proposal, true, Json{{"summaryOrigin", "aiDerived"}, {"startChapter", 2}, {"summaryWordCount", 3}}));
    const StoryBlock after = beat(QStringLiteral("Beat 2"));
    EXPECT_EQ(after.sourceType, QStringLiteral("ai"));
    EXPECT_EQ(after.revision, block.revision + 1);
    // The expectation starts from the old payload and adds two keys, so fields missing from the
    // patch must survive. startChapter is not added, because the beat already begins at chapter 2.
    // Comparing parsed objects keeps the text layout of the JSON out of it.
    Json expected = StoryRepository::_decodeObject(block.payloadJson);
    expected["summaryOrigin"] = "aiDerived";
    expected["summaryWordCount"] = 3;
    EXPECT_EQ(StoryRepository::_decodeObject(after.payloadJson), expected);
}

TEST_F(SummaryWritesTest, OutlineKeepsSourceAndTimeWhileTheSummaryStays) {
    const StoryChapter before = fx.chapter(chapters.at(0));
    // Moves the clock so that a kept time stamp and a new one cannot be equal by chance.
    clock->advance(5000);
    // The old summary is passed again together with the source "ai". As the text does not change,
    // the source is ignored and the summary keeps its time; just the title and updatedAt move.
    // Otherwise a mere rename would mark an author's text as written by the AI.
    const StoryChapter renamed =
        blockingWait(repository->updateChapterOutline(before.id, before.summary, QStringLiteral("新名"), QStringLiteral("ai")));
    EXPECT_EQ(renamed.title, QStringLiteral("新名"));
    EXPECT_EQ(renamed.summarySource, before.summarySource);
    EXPECT_EQ(renamed.summaryUpdatedAt, before.summaryUpdatedAt);
    EXPECT_EQ(renamed.updatedAt, clock->nowMs());
    EXPECT_EQ(renamed.revision, before.revision);

    // With a different text the given source and the current time are taken over.
    const StoryChapter changed =
        blockingWait(repository->updateChapterOutline(before.id, QStringLiteral("新概要"), QStringLiteral("新名"), QStringLiteral("ai")));
    EXPECT_EQ(changed.summarySource, QStringLiteral("ai"));
    EXPECT_EQ(changed.summaryUpdatedAt, clock->nowMs());
}

TEST_F(SummaryWritesTest, RestoreOnlyOverTheTextItExpects) {
    const QString id = chapters.at(0);
    blockingWait(repository->updateChapterOutline(id, QStringLiteral("AI 的"), QStringLiteral("C1"), QStringLiteral("ai")));
    clock->advance(1000);
    // The first argument is the time to restore; the other two are the text and source that must
    // still be stored. An empty optional switches its check off.
    const auto restore = [&](std::optional<qint64> time, std::optional<QString> summary, std::optional<QString> source) {
        return blockingWait(repository->restoreChapterSummary(id, QStringLiteral("manual"), QStringLiteral("原来的"), time,
                                                              summary, source));
    };
    // The author wrote since, or the source differs: nothing is restored.
    blockingWait(repository->updateChapterOutline(id, QStringLiteral("作者的"), QStringLiteral("C1")));
    EXPECT_FALSE(restore(123, QStringLiteral("AI 的"), QStringLiteral("ai")));
    EXPECT_EQ(fx.chapter(id).summary, QStringLiteral("作者的"));
    // The text matches this time and just the source is wrong, so both expectations must hold.
    EXPECT_FALSE(restore(123, QStringLiteral("作者的"), QStringLiteral("ai")));
    EXPECT_EQ(fx.chapter(id).summary, QStringLiteral("作者的"));

    EXPECT_TRUE(restore(123, QStringLiteral("作者的"), QStringLiteral("manual")));
    StoryChapter restored = fx.chapter(id);
    EXPECT_EQ(restored.summary, QStringLiteral("原来的"));
    // The summary gets back the time handed in, 123, while the chapter itself counts as changed
    // now.
    EXPECT_EQ(restored.summaryUpdatedAt, 123);
    EXPECT_EQ(restored.updatedAt, clock->nowMs());

    // Without expectations it restores whatever is there; without a time, now.
    clock->advance(1000);
    EXPECT_TRUE(restore(std::nullopt, std::nullopt, std::nullopt));
    restored = fx.chapter(id);
    EXPECT_EQ(restored.summarySource, QStringLiteral("manual"));
    EXPECT_EQ(restored.summaryUpdatedAt, clock->nowMs());
}

TEST_F(SummaryWritesTest, AnalysisFillsOnlyAnEmptySummaryOfTheAnalysedText) {
    const StoryChapter chapter = blockingWait(
        repository->addChapter(StoryChapterDraft{QStringLiteral("C3"), PlumetChapterKind::chapter}, work.id));
    // The analysis is tied to a text by its content hash, so the chapter needs a saved body first.
    blockingWait(repository->saveChapterMarkdown(chapter.id, QStringLiteral("他推开门。")));
    const QString hash = *fx.chapter(chapter.id).contentHash;
    const auto fill = [&](const QString &summary, const QString &sourceHash) {
        return blockingWait(repository->fillMissingChapterSummaryFromAnalysis(
            chapter.id, QStringLiteral(" setup "), {QStringLiteral("门后是谁")}, Json{{"turn", "open"}}, sourceHash,
            summary));
    };
    // Three reasons to do nothing: a blank summary, no source hash, and the hash of another text.
    // The last one guards against an analysis that finished after the chapter was rewritten. None
    // of them may leave a card behind.
    EXPECT_FALSE(fill(QStringLiteral(" \n"), hash));
    EXPECT_FALSE(fill(QStringLiteral("概要"), QString()));
    EXPECT_FALSE(fill(QStringLiteral("概要"), storyContentHash(QStringLiteral("别的正文"))));
    EXPECT_FALSE(blockingWait(repository->getChapterCard(chapter.id)));

    // Summary and card are stored together. The padded inputs " 推门 " and " setup " are trimmed,
    // and the open thread is kept as a JSON array.
    EXPECT_TRUE(fill(QStringLiteral(" 推门 "), hash));
    const StoryChapter filled = fx.chapter(chapter.id);
    EXPECT_EQ(filled.summary, QStringLiteral("推门"));
    EXPECT_EQ(filled.summarySource, QStringLiteral("ai"));
    EXPECT_EQ(filled.summaryUpdatedAt, clock->nowMs());
    const std::optional<StoryChapterCard> card = blockingWait(repository->getChapterCard(chapter.id));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->contentHash, hash);
    EXPECT_EQ(card->functionKind, QStringLiteral("setup"));
    EXPECT_EQ(card->openThreadsJson, QStringLiteral("[\"门后是谁\"]"));
    // The hash still fits, but the chapter has a summary by now, so a repeated analysis cannot
    // replace it.
    EXPECT_FALSE(fill(QStringLiteral("再来"), hash));
    EXPECT_EQ(fx.chapter(chapter.id).summary, QStringLiteral("推门"));

    // A summary of white space passes the first look but not the guarded update: no card.
    const StoryChapter spaced = blockingWait(
        repository->addChapter(StoryChapterDraft{QStringLiteral("C4"), PlumetChapterKind::chapter}, work.id));
    blockingWait(repository->updateChapterOutline(spaced.id, QStringLiteral("  "), spaced.title));
    // The hash is the chapter's own and the new text is valid, which leaves the two stored spaces
    // as the sole obstacle. They must survive unchanged.
    EXPECT_FALSE(blockingWait(repository->fillMissingChapterSummaryFromAnalysis(
        spaced.id, QStringLiteral("x"), {}, Json::object(), *fx.chapter(spaced.id).contentHash, QStringLiteral("概要"))));
    EXPECT_EQ(fx.chapter(spaced.id).summary, QStringLiteral("  "));
    EXPECT_FALSE(blockingWait(repository->getChapterCard(spaced.id)));
}

} // namespace
