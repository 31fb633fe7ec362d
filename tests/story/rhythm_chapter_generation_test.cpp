/*
 * These tests cover generating chapter titles and summaries for a range of chapter slots, from the
 * prompt and the parsing of the answer to writing the result. The parser and prompt tests work on
 * plain values; the fixture tests use a database with body files. There, arrange writes chapters
 * and a rhythm tree, review loads the beat, its parent, its block and the slot plan into members,
 * choose turns slots into selections, and applied hands all of it to the service. Since those
 * members are not refreshed by later writes, a test can change the stored data after the review
 * and check that the outdated plan is refused. stored gives a before-and-after picture to show
 * that a refusal wrote nothing.
 */
#include "shared_kit_test_support.h"
#include "rhythm_tree_fixture.h"
#include "data/database/story_blocks_table.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "features/story/application/rhythm_chapter_generation_service.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/rhythm_chapter_generation.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using ChapterTargets = QList<RhythmChapterGenerationTarget>;

// Results and format errors share one string, so a table row needs a single expected value. Two
// candidates read as "5/旧题/五,6/新题/六".
QString parsedChapterPlan(const QString &text, const ChapterTargets &targets) {
    try {
        QStringList lines;
        for (const RhythmChapterGenerationCandidate &c : parseRhythmChapterGenerationCandidates(text, targets)) {
            lines << QString::number(c.number) + u'/' + c.title + u'/' + c.summary;
        }
        return lines.join(u',');
    } catch (const RhythmChapterGenerationFormatError &error) {
        return error.message();
    }
}

TEST(RhythmChapterGenerationParserTest, AcceptsExactlyOneLinePerSlot) {
    // Slot 5 has a title that the answer must repeat; slot 6 has none, so the answer supplies it.
    const ChapterTargets targets{{5, QStringLiteral(" 旧题 ")}, {6, std::nullopt}};
    // Title and summary sit exactly at their limits. Cases that add one more character must fail.
    const QString title80(80, u'题');
    const QString summary600(600, u'要');
    struct Case {
        QString text;
        ChapterTargets targets;
        QString expected;
    };
    // An empty field and a blank one fail differently: "5｜｜五" lacks a field, whereas "5｜ ｜五" has
    // one that is empty after trimming. Blank lines around the answer are dropped, but one between
    // two chapters counts as a line, giving 3 for 2 targets. In the long case 4 + 7997 = 8001
    // units are refused for total length before the summary's own limit is looked at.
    const Case cases[] = {
        {"5｜旧题｜五\n6｜新题｜六", targets, "5/旧题/五,6/新题/六"},
        // White space around lines, fields and the existing title is trimmed; CR before LF.
        {"\n 5 ｜ 旧题\u3000｜ 五 \r\n6｜新题｜六\r\n", targets, "5/旧题/五,6/新题/六"},
        {"5｜旧题｜五｜多\n6｜新题｜六", targets, "Each chapter needs number, title and summary"},
        {"5|旧题|五\n6|新题|六", targets, "Each chapter needs number, title and summary"},
        {"｜旧题｜五\n6｜新题｜六", targets, "Each chapter needs number, title and summary"},
        {"5｜｜五\n6｜新题｜六", targets, "Each chapter needs number, title and summary"},
        {"5｜旧题｜\n6｜新题｜六", targets, "Each chapter needs number, title and summary"},
        {"5｜旧题五\n6｜新题｜六", targets, "Each chapter needs number, title and summary"},
        {"6｜新题｜六\n5｜旧题｜五", targets, "Invalid chapter number, title or summary"},
        {"五｜旧题｜五\n6｜新题｜六", targets, "Invalid chapter number, title or summary"},
        {"5｜ ｜五\n6｜新题｜六", targets, "Invalid chapter number, title or summary"},
        {"6｜" + title80 + "｜" + summary600, {{6, std::nullopt}}, "6/" + title80 + "/" + summary600},
        {"6｜" + title80 + "题｜六", {{6, std::nullopt}}, "Invalid chapter number, title or summary"},
        {"6｜题｜" + summary600 + "要", {{6, std::nullopt}}, "Invalid chapter number, title or summary"},
        {"5｜旧题！｜五\n6｜新题｜六", targets, "Existing chapter title cannot be changed"},
        {"5｜旧题｜五\n6｜旧题｜六", targets, "Duplicate chapter title"},
        {"5｜旧题｜五", targets, "Generated chapter count does not match"},
        {"5｜旧题｜五\n\n6｜新题｜六", targets, "Generated chapter count does not match"},
        {" \n\u3000", targets, "Invalid chapter generation length"},
        {"6｜题｜" + QString(7997, u'要'), {{6, std::nullopt}}, "Invalid chapter generation length"},
        {"5｜旧题｜五", {}, "Invalid chapter generation target count"},
        {"1｜a｜b", ChapterTargets(6, {1, std::nullopt}), "Invalid chapter generation target count"},
    };
    for (const Case &c : cases) {
        // Some texts run to thousands of characters, so the trace shows just the first 30.
        SCOPED_TRACE(c.text.left(30).toStdString());
        EXPECT_EQ(parsedChapterPlan(c.text, c.targets), c.expected);
    }
}

TEST(RhythmChapterGenerationPromptTest, GoldenTextsAndCuts) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // Slot 6 has a title of one space, which counts as no title, so the prompt lists it as a new
    // chapter. The title of slot 5 is shown trimmed.
    const SummaryAiPrompt prompt =
        buildRhythmChapterGenerationPrompt(QStringLiteral("上一章：出发"), QStringLiteral("进城"), QStringLiteral("入城"),
                                           {{5, QStringLiteral(" 旧题 ")}, {6, QStringLiteral(" ")}});
    EXPECT_EQ(prompt.system,
              QStringLiteral("你是小说章节规划编辑。只输出JSON对象，summary是纯文本。summary必须严格为每个槽位一行“章号｜章节标题｜"
                             "章节概要”，不能有序号前缀、Markdown、空行或其它文字。每行只能有两个“｜”分隔符；章号必须与给定槽位"
                             "一致，顺序不能变。章节标题不超过80字，不要写“第X章：”前缀；概要不超过600字。已有章节的标题必须原样"
                             "返回，不得改写。章节规划是后续写作计划，不是已经发生的正文事实。"));
    EXPECT_EQ(prompt.user, QStringLiteral("选中的小节奏：入城\n已确认节奏概要：进城\n需要生成的章节槽位：\n"
                                          "5：已有章节《旧题》，只需生成概要，标题必须原样输出\n"
                                          "6：新章节（需要生成标题与概要）\n相关参考（仅供参考）：上一章：出发\n"
                                          "请严格输出 2 行，每行“章号｜标题｜概要”。"));

    // Cuts in UTF-16 units that never split a surrogate pair; a blank reference has no line.
    const QString name = QString(119, u'名') + QStringLiteral("\U0001F600");
    const SummaryAiPrompt cut = buildRhythmChapterGenerationPrompt(
        QString(3000, u'参'), QString(2500, u'概'), name, {{7, QString(90, u'题')}});
    // The other inputs shrink from 2500 to 2400 (summary), 90 to 80 (existing title) and 3000 to
    // 2000 (reference).
    EXPECT_EQ(cut.user, QStringLiteral("选中的小节奏：") + QString(119, u'名') + QStringLiteral("\n已确认节奏概要：") +
                            QString(2400, u'概') + QStringLiteral("\n需要生成的章节槽位：\n7：已有章节《") +
                            QString(80, u'题') + QStringLiteral("》，只需生成概要，标题必须原样输出\n相关参考（仅供参考）：") +
                            QString(2000, u'参') + QStringLiteral("\n请严格输出 1 行，每行“章号｜标题｜概要”。"));
    // Spaces and U+3000 alone make a blank reference; its label must disappear with it.
    const SummaryAiPrompt noReference =
        buildRhythmChapterGenerationPrompt(QStringLiteral(" \u3000 "), QStringLiteral("概"), QStringLiteral("名"), {{1, {}}});
    EXPECT_FALSE(noReference.user.contains(QStringLiteral("相关参考")));

    const auto refusal = [](const QString &name, const ChapterTargets &targets) -> QString {
        try {
            buildRhythmChapterGenerationPrompt({}, QStringLiteral("概"), name, targets);
        } catch (const AppException &error) {
            return error.message();
        }
        return {};
    };
    EXPECT_EQ(refusal(QStringLiteral(" "), {{1, {}}}), QStringLiteral("请先确定小节奏的名称与概要"));
    // This message covers more than the count: a repeated number and the number zero are refused
    // with it as well.
    const QString countMessage = QStringLiteral("每次只能为1到5个章节槽位生成规划");
    EXPECT_EQ(refusal(QStringLiteral("名"), {}), countMessage);
    EXPECT_EQ(refusal(QStringLiteral("名"), ChapterTargets{{1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, {6, {}}}), countMessage);
    EXPECT_EQ(refusal(QStringLiteral("名"), {{2, {}}, {2, {}}}), countMessage);
    EXPECT_EQ(refusal(QStringLiteral("名"), {{0, {}}}), countMessage);
}

// Chapters 1 to 5 with body files (chapter 4 summarised, 5 not) under a beat of the given
// range; the flow's view of it is loaded as it would be before the review.
class RhythmChapterGenerationTest : public ::testing::Test {
protected:
    // The arrangement in a new work.
    void arrangeAgain(const QString &range) {
        // The same fixture and database serve the new work, so a test can run several arrangements
        // without disturbing one another.
        work = fx.newWork();
        // arrange appends to ids. Without the clear, ids.at(4) would still point at a chapter of
        // the earlier work.
        ids.clear();
        arrange(range);
    }

    void arrange(const QString &range) {
        for (int i = 1; i <= 5; ++i) {
            const StoryChapter chapter = blockingWait(fx.repository->addChapter(
                StoryChapterDraft{QStringLiteral("C%1").arg(i), PlumetChapterKind::chapter}, work.id));
            // Chapter 5 is left without a summary, which makes it the one existing chapter whose
            // slot can be filled.
            if (i != 5) {
                blockingWait(fx.repository->updateChapterOutline(chapter.id, QStringLiteral("s%1").arg(i), chapter.title));
            }
            ids << chapter.id;
        }
        // The first beat takes chapters 1-3 and both beats lie in a stage of 1-10, so the tested
        // beat can start at 4 and reach past the last existing chapter.
        tree = test::writeRhythmTree(*fx.repository, work.id,
                                     QStringLiteral("book 1-10 { stage 1-10 { beat 1-3 = \"起\"; beat \"入城\" %1 = \"进城\" } }")
                                         .arg(range));
        // Comes last, as it reads the chapters and the tree written above.
        review();
    }

    // What the flow holds when the author starts reviewing.
    void review() {
        // All of this is read once into members. Later writes do not reach them, which is how the
        // tests get a review that is out of date; calling review again would hide the change.
        const QList<StoryBlock> blocks = blockingWait(fx.repository->listGraphBlocks(tree.graphId));
        const StoryGraphBundle bundle = blockingWait(fx.repository->getGraphBundle(tree.graphId));
        const RhythmTreeOutline outline = RhythmTreeOutline::fromData(blocks, bundle, fx.work(work.id));
        beat = outline.nodesById.value(tree.nodeIds.value(QStringLiteral("入城")));
        parent = outline.nodesById.value(tree.nodeIds.value(QStringLiteral("Stage 1")));
        // The block is kept whole with its revision, so the service can tell whether the beat was
        // edited in the meantime.
        beatBlock = *blockingWait(fx.repository->getBlock(tree.blockIds.value(QStringLiteral("入城"))));
        QList<RhythmChapterSnapshot> snapshots;
        for (const StoryChapter &chapter : blockingWait(fx.repository->listChapters(work.id))) {
            // Snapshots and sibling ranges come from the service's own helpers, so the plan
            // follows the service's rules and not a copy of them in the test.
            snapshots << RhythmChapterGenerationService::_toSnapshot(chapter);
        }
        plan = buildRhythmChapterSlotPlan(snapshots, beat.startChapter, beat.endChapter,
                                          {parent.startChapter, parent.endChapter},
                                          RhythmChapterGenerationService::_siblingRanges(beat, parent));
    }

    RhythmChapterGenerationSelection choose(qint64 number, const QString &title, const QString &summary) const {
        // The slot is copied out of the plan, so later changes to plan leave a selection as it
        // was.
        for (const RhythmChapterSlot &slot : plan.chapterSlots) {
            if (slot.number == number) return {slot, {number, title, summary}};
        }
        // A number that the plan does not hold gets a made-up slot, missing and without a chapter,
        // so a test can still offer it to the service.
        return {{number, RhythmChapterSlotStatus::missing, std::nullopt}, {number, title, summary}};
    }

    QString applied(const QList<RhythmChapterGenerationSelection> &selections, QString *counts = nullptr) {
        RhythmChapterGenerationService service(fx.repository);
        try {
            // The reviewed members are passed as they stand, stale or not. An empty result means
            // that the write went through.
            const RhythmChapterGenerationResult result =
                blockingWait(service.apply(beat, plan, parent, selections, beatBlock, work.id));
            // Set on success only; after a refusal the caller's string is untouched.
            if (counts) *counts = QStringLiteral("created %1 filled %2").arg(result.createdCount).arg(result.filledCount);
            return {};
        } catch (const RhythmChapterGenerationException &error) {
            return error.message();
        }
    }

    // Everything a write could touch: chapter rows, rhythm blocks and body files.
    QStringList stored() {
        QStringList lines;
        for (const StoryChapter &c : blockingWait(fx.repository->listChapters(work.id))) {
            // updatedAt is part of the line, so even a write that puts back the same text can show
            // up.
            lines << QStringLiteral("%1 %2 %3 [%4] %5 %6")
                         .arg(c.sortOrder)
                         .arg(c.id, c.title, c.summary, c.summarySource)
                         .arg(c.updatedAt);
        }
        lines << test::storedRhythmRanges(*fx.repository, work.id);
        lines << QString::number(beatBlock.revision) << fx.chapterFiles(work.id);
        return lines;
    }

    // fx must be declared before work, because members are initialized in this order and work is
    // created through it.
    test::StoryFixture fx;
    StoryWork work = fx.newWork();
    QStringList ids;
    test::RhythmTreeWritten tree;
    RhythmTreeOutlineNode beat;
    RhythmTreeOutlineNode parent;
    StoryBlock beatBlock;
    RhythmChapterSlotPlan plan;
};

TEST_F(RhythmChapterGenerationTest, FillsTheEmptySummaryAndCreatesTheMissingChapter) {
    // In this range chapter 4 is complete, 5 lacks a summary and 6 does not exist, so there is one
    // slot to fill and one to create.
    arrange(QStringLiteral("4-6"));
    ASSERT_TRUE(plan.canGenerate());
    QString counts;
    // The selections are given in reverse order, and each summary must still reach its own
    // chapter. " C5 " is accepted as the existing title once trimmed.
    EXPECT_EQ(applied({choose(6, QStringLiteral("第六"), QStringLiteral(" 六的概要 ")),
                       choose(5, QStringLiteral(" C5 "), QStringLiteral("五的概要"))},
                      &counts),
              QString());
    EXPECT_EQ(counts, QStringLiteral("created 1 filled 1"));

    const QList<StoryChapter> chapters = blockingWait(fx.repository->listChapters(work.id));
    ASSERT_EQ(chapters.size(), 6);
    // The stored title stays "C5", without the spaces of the selection.
    EXPECT_EQ(chapters.at(4).title, QStringLiteral("C5"));
    EXPECT_EQ(chapters.at(4).summary, QStringLiteral("五的概要"));
    EXPECT_EQ(chapters.at(4).summarySource, QStringLiteral("ai"));
    EXPECT_EQ(chapters.at(5).title, QStringLiteral("第六"));
    // The summary is stored as given, spaces included; trimming serves only to test for blanks.
    EXPECT_EQ(chapters.at(5).summary, QStringLiteral(" 六的概要 "));
    EXPECT_EQ(chapters.at(5).summarySource, QStringLiteral("ai"));
    EXPECT_EQ(chapters.at(5).status, QStringLiteral("draft"));
    // A created chapter gets its body file along with its row.
    EXPECT_TRUE(fx.chapterFiles(work.id).contains(chapters.at(5).id + QStringLiteral(".md")));
    // Chapter 6 already lies inside 4-6, so creating it moves no range.
    EXPECT_EQ(test::storedRhythmRanges(*fx.repository, work.id),
              QStringList({"Book 1-10", "Stage 1 1-10", "Beat 1 1-3", "入城 4-6"}));
}

TEST_F(RhythmChapterGenerationTest, RefusalsBeforeTheWriteChangeNothing) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // Chapter 5 can be filled, and 6 to 8 are missing.
    arrange(QStringLiteral("4-8"));
    const QStringList before = stored();
    const auto five = [&](const QString &title, const QString &summary) { return choose(5, title, summary); };
    // The slot says 6 and the candidate 7, so the two halves of the selection contradict each
    // other.
    RhythmChapterGenerationSelection renumbered = choose(6, QStringLiteral("六"), QStringLiteral("六"));
    renumbered.candidate.number = 7;
    RhythmChapterGenerationSelection restated = five(QStringLiteral("C5"), QStringLiteral("五"));
    // Slot 5 is passed off as missing although the plan knows its chapter; a selection must agree
    // with the plan's own slot.
    restated.slot.status = RhythmChapterSlotStatus::missing;
    struct Case {
        QList<RhythmChapterGenerationSelection> selections;
        QString expected;
    };
    // Six copies of one selection are also duplicates, but the count is checked first, so its
    // message is expected.
    const QList<RhythmChapterGenerationSelection> six(6, five(QStringLiteral("C5"), QStringLiteral("五")));
    // Chapter 4 already has a summary and so cannot be chosen. The last case takes 6 and 8 and
    // leaves out 7, which would open a gap among the new chapters.
    const Case cases[] = {
        {{}, "每次只能写入 1 到 5 章"},
        {six, "每次只能写入 1 到 5 章"},
        {{choose(4, QStringLiteral("C4"), QStringLiteral("四"))}, "章节选择已变化，请重新生成"},
        {{renumbered}, "章节选择已变化，请重新生成"},
        {{restated}, "章节选择已变化，请重新生成"},
        {{five(QStringLiteral("C5"), QStringLiteral("五")), five(QStringLiteral("C5"), QStringLiteral("五"))},
         "章节选择已变化，请重新生成"},
        {{five(QStringLiteral("C5"), QStringLiteral("\u3000"))}, "章节标题和概要不能为空"},
        {{five(QStringLiteral("C5"), QString(601, u'五'))}, "章节标题最多 80 字，概要最多 600 字"},
        {{choose(6, QString(81, u'六'), QStringLiteral("六"))}, "章节标题最多 80 字，概要最多 600 字"},
        {{five(QStringLiteral("C5 改"), QStringLiteral("五"))}, "已有章节不能改写标题"},
        {{choose(6, QStringLiteral("六"), QStringLiteral("六")), choose(8, QStringLiteral("八"), QStringLiteral("八"))},
         "缺失章节需要按顺序生成"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(applied(c.selections), c.expected);
    }
    // One comparison after the loop is enough: the cases share an arrangement, and a trace left by
    // one of them would still be there.
    EXPECT_EQ(stored(), before);
}

TEST_F(RhythmChapterGenerationTest, ChangesDuringTheReviewAreRefusedInsideTheWrite) {
    // Each change happens in another window after the review started, each in a work of its own.
    struct Case {
        QString expected;
        // Receives chapter 5 as stored just before the change, so that its id and title can be
        // passed on.
        std::function<void(const StoryChapter &five)> change;
    };
    const Case cases[] = {
        {"小节奏在审阅期间已变化，请重新生成",
         [&](const StoryChapter &) {
             // An edit of the beat's text is enough, even though its range and the slots stay the
             // same.
             blockingWait(fx.repository->updateBlock(beatBlock.id, std::nullopt, std::nullopt, QStringLiteral("改")));
         }},
        {"章节槽位已变化，请重新打开生成流程",
         [&](const StoryChapter &five) {
             // Chapter 5 now has a summary, so its slot is no longer open to be filled.
             blockingWait(fx.repository->updateChapterOutline(five.id, QStringLiteral("别处写的"), five.title));
         }},
        {"章节在审阅期间已变化，请重新生成",
         [&](const StoryChapter &five) { blockingWait(fx.repository->renameChapter(five.id, QStringLiteral("C5 新"))); }},
        // Chapter 4 deleted: a hole before chapter 5 blocks the fresh plan.
        {"章节槽位已变化，请重新打开生成流程",
         [&](const StoryChapter &) { blockingWait(fx.repository->deleteChapter(ids.at(3))); }},
        {"章节槽位已变化，请重新打开生成流程",
         [&](const StoryChapter &) {
             // The added chapter takes number 6, which the reviewed plan holds as missing.
             blockingWait(fx.repository->addChapter(StoryChapterDraft{QStringLiteral("抢先"), PlumetChapterKind::chapter},
                                                    work.id));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        arrangeAgain(QStringLiteral("4-8"));
        // Built before the change, as the author's choices would be. Chapter 5 and the first
        // missing number are both chosen, so each change meets a plan that was valid until then.
        const QList<RhythmChapterGenerationSelection> selections{choose(5, QStringLiteral("C5"), QStringLiteral("五")),
                                                                 choose(6, QStringLiteral("六"), QStringLiteral("六"))};
        // ids counts from zero, so index 4 is chapter 5.
        c.change(fx.chapter(ids.at(4)));
        // Taken after the change, so that the other window's write is not mistaken for one by
        // apply.
        const QStringList before = stored();
        EXPECT_EQ(applied(selections), c.expected);
        EXPECT_EQ(stored(), before);
    }

    // A reviewed plan that never saw the chapter now in slot 5.
    arrangeAgain(QStringLiteral("4-8"));
    const QList<RhythmChapterGenerationSelection> selections{choose(5, QStringLiteral("C5"), QStringLiteral("五"))};
    for (RhythmChapterSlot &slot : plan.chapterSlots) {
        // Only the plan's copy gets another id, after choose has copied the slot. Number and state
        // still agree, so the id alone gives the mismatch away.
        if (slot.chapter) slot.chapter->id += QStringLiteral("-old");
    }
    const QStringList before = stored();
    EXPECT_EQ(applied(selections), QStringLiteral("章节已变化，请重新生成"));
    EXPECT_EQ(stored(), before);
}

TEST_F(RhythmChapterGenerationTest, AWrongNumberOrAFailingWriteRollsBackRowsAndFiles) {
    arrange(QStringLiteral("4-8"));
    const QStringList before = stored();
    // Slots 7 and 8 while 6 is missing: the first new chapter would be number 6.
    EXPECT_EQ(applied({choose(5, QStringLiteral("C5"), QStringLiteral("五")), choose(7, QStringLiteral("七"), QStringLiteral("七")),
                       choose(8, QStringLiteral("八"), QStringLiteral("八"))}),
              QStringLiteral("章节编号已变化，请重新打开生成流程"));
    EXPECT_EQ(stored(), before);

    // The last write of the transaction fails: the filled summary and the new rows go too.
    fx.exec(QStringLiteral("CREATE TRIGGER refuse_last BEFORE UPDATE OF summary ON story_chapters "
                           "WHEN NEW.summary = '七的概要' BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    // The trigger fires on the exact summary given to chapter 7. Chapters 5 and 6 come first with
    // other summaries, so there is work to undo when it strikes.
    const QString failure = applied({choose(5, QStringLiteral("C5"), QStringLiteral("五")), choose(6, QStringLiteral("六"), QStringLiteral("六")),
                                     choose(7, QStringLiteral("七"), QStringLiteral("七的概要"))});
    // The message has a fixed opening followed by the database's own text, so both parts are
    // checked separately.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("章节写入失败："))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("disk says no"))) << failure.toStdString();
    // The picture includes the list of body files, so files made for the new chapters must be gone
    // as well as their rows.
    EXPECT_EQ(stored(), before);
}

} // namespace
