/*
 * Drives the dialogs that create child rhythms, plan missing chapters and summarise a node, from
 * opening to final result. A test writes a small tree, starts a flow detached, finds widgets by
 * object name and clicks them, then waits for the result before it checks messages, stored data
 * and recorded requests. A flow finishes only once its dialog is answered or refused, so each test
 * has to click through to an end. Object names and interface texts are therefore part of what is
 * tested. Two smaller tests cover cost formatting and the preview's buttons.
 */
#include "shared_kit_test_support.h"
#include "ladder_story_fixture.h"
#include "ai_flow_host.h"

#include "app/platform/platform_profile.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/rhythm_chapter_generation_flow.h"
#include "features/ai/presentation/rhythm_node_summary_flow.h"
#include "features/ai/presentation/rhythm_outline_generation_flow.h"
#include "features/story/data/story_repository.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace inkvale::test {
namespace {

// The three rhythm flows in a host window, against the fake back end and a rhythm tree on a
// real database file; driven through the widgets' names.
class RhythmFlowsTest : public LadderStoryTest, protected AiFlowHost {
protected:
    // Bases are built in the order listed, so the address is read after LadderStoryTest is built
    // and before AiFlowHost is. Keep that order.
    RhythmFlowsTest() : AiFlowHost(backEnd.baseUrl()) {}

    // The shared optional stays empty until the flow ends, which is what the tests wait for. In
    // **done the first star reaches the optional and the second the flow's answer: true when
    // children were created.
    std::shared_ptr<std::optional<bool>> outline(const RhythmTreeOutlineNode &node) {
        return startDetached(showRhythmOutlineGenerationFlow(context, AiAccess(reader()), {}, story.repository, work, node));
    }

    // Set by each test before it starts a flow, because outline() reads it.
    QString work;
};

TEST_F(RhythmFlowsTest, OutlineNodeRefusalsComeBeforeAnySetting) {
    work = newWork(6);
    // In this notation a node has a level, a title, a chapter range and, after the equals sign, an
    // optional summary; braces hold its children.
    writeTree(work, QStringLiteral("book 1-6 = \"全书\" { stage \"起\" 1-6 = \"开端\" { beat \"甲\" 1-6 = \"小节\" } }"));
    RhythmTreeOutlineNode blank = outlineNode(work, QStringLiteral("起"));
    // Two spaces, so a summary of blanks has to count as missing.
    blank.summary = QStringLiteral("  ");
    // Only this copy is altered; the stored tree keeps its ordinary book node.
    RhythmTreeOutlineNode placeholder = outlineNode(work, QStringLiteral("Book"));
    placeholder.syntheticId = RhythmTreeOutlineNode::placeholderBookId;
    // No address at all: a refusal must come before the settings are read.
    AiPromptConfigStore::installBackendUrlResolver({});
    const QList<std::pair<RhythmTreeOutlineNode, QString>> cases = {
        {outlineNode(work, QStringLiteral("甲")), QStringLiteral("A minor rhythm cannot have rhythm children")},
        {placeholder, QStringLiteral("This node cannot generate children")},
        {blank, QStringLiteral("Add this node summary first")},
    };
    for (const auto &[node, message] : cases) {
        auto done = outline(node);
        ASSERT_TRUE(waitUntil([&] { return done->has_value(); }));
        EXPECT_FALSE(**done);
        EXPECT_EQ(snack(), message);
    }
    // Checked once after the loop, so it covers all three refusals.
    EXPECT_TRUE(aiRequests(fakeai::jsonPath).isEmpty());
}

TEST_F(RhythmFlowsTest, MalformedChildAnswersEndWithTheFormatMessageAndNoReview) {
    work = newWork(6);
    writeTree(work, QStringLiteral("book 1-6 = \"全书\" { stage \"起\" 1-6 = \"开端\" }"));
    const RhythmTreeOutlineNode stage = outlineNode(work, QStringLiteral("起"));
    // Three lines of title, full-width bar and summary: the accepted shape for this stage, which
    // the answers below break in one way each.
    const QString good = QStringLiteral("甲｜一\n乙｜二\n丙｜三");
    // In order: a line too few, a blank line, a missing bar, a second bar, a repeated title, too
    // much text, and ASCII bars for full-width ones. The long answer pads the 11 characters of
    // good with 7990 more to reach 8001.
    const QStringList answers = {
        QStringLiteral("甲｜一\n乙｜二"),
        QStringLiteral("甲｜一\n\n乙｜二\n丙｜三"),
        QStringLiteral("甲｜一\n乙二\n丙｜三"),
        QStringLiteral("甲｜一\n乙｜二｜又\n丙｜三"),
        QStringLiteral("甲｜一\n甲｜二\n丙｜三"),
        good + QString(8001 - good.size(), QLatin1Char('x')),
        QStringLiteral("甲|一\n乙|二\n丙|三"),
    };
    for (const QString &answer : answers) {
        // Scripted anew in each round, since every round sends its own request.
        scriptSummaries({Json{{"summary", json::toStd(answer)}}});
        auto done = outline(stage);
        QPushButton *generate = waitFor(QStringLiteral("rhythm-generate-confirm"));
        ASSERT_TRUE(generate);
        // The button exists before it can be used, and click() on a disabled button does nothing;
        // without this wait the flow might never start generating.
        ASSERT_TRUE(waitUntil([&] { return generate->isEnabled(); }));
        generate->click();
        // The answer is cut to 20 characters in the failure text, or the long one would flood the
        // log.
        ASSERT_TRUE(waitUntil([&] { return done->has_value(); })) << answer.left(20).toStdString();
        EXPECT_EQ(snack(), QStringLiteral("AI returned an invalid format. Try again.")) << answer.left(20).toStdString();
        // A bad answer must end the flow outright, with no partial rows offered for review.
        EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("rhythm-generate-review")));
    }
}

TEST_F(RhythmFlowsTest, OutlineReviewKeepsSomeAndRangesFollowTheKeptCount) {
    work = newWork(6);
    writeTree(work, QStringLiteral("book 1-6 = \"全书\" { stage \"起\" 1-6 = \"开端\" }"));
    const RhythmTreeOutlineNode stage = outlineNode(work, QStringLiteral("起"));
    // No answer is scripted here, so the fake back end's own reply fills the review rows.
    auto done = outline(stage);
    QPushButton *generate = waitFor(QStringLiteral("rhythm-generate-confirm"));
    ASSERT_TRUE(generate);
    ASSERT_TRUE(waitUntil([&] { return generate->isEnabled(); }));
    generate->click();
    QPushButton *apply = waitFor(QStringLiteral("rhythm-generate-review-apply"));
    ASSERT_TRUE(apply);
    // Two equal titles among the selected are refused; a deselected row is not checked.
    auto *title1 = window.findChild<QPlainTextEdit *>(QStringLiteral("rhythm-generate-title-1"));
    auto *title0 = window.findChild<QPlainTextEdit *>(QStringLiteral("rhythm-generate-title-0"));
    ASSERT_TRUE(title0 && title1);
    // Rows 0 and 1 now share a title while both are selected, so the first apply has to be refused
    // and leave the review open.
    title1->setPlainText(title0->toPlainText());
    apply->click();
    auto *error = window.findChild<QLabel *>(QStringLiteral("rhythm-generate-review-error"));
    EXPECT_EQ(error->text(), QStringLiteral("Titles must differ"));
    // Row 1 keeps its duplicate title; taking it out of the selection is enough for the second
    // apply to pass.
    window.findChild<QCheckBox *>(QStringLiteral("rhythm-generate-select-1"))->setChecked(false);
    apply->click();
    QPushButton *create = waitFor(QStringLiteral("rhythm-generate-final-create"));
    ASSERT_TRUE(create);
    // Line names count from 0, so this is the second of the two kept rhythms.
    auto *second = window.findChild<QLabel *>(QStringLiteral("rhythm-generate-final-line-1"));
    ASSERT_TRUE(second);
    // Ranges are worked out after the selection: 6 chapters over 2 kept rows give 1–3 and 4–6.
    // Ranges fixed for three rows would show a different span here.
    EXPECT_TRUE(second->text().endsWith(QStringLiteral("Chapters 4–6"))) << second->text().toStdString();
    create->click();
    ASSERT_TRUE(waitUntil([&] { return done->has_value(); }));
    EXPECT_TRUE(**done);
    EXPECT_EQ(snack(), QStringLiteral("2 child rhythms created"));
    // Read again from the database, because stage is a snapshot taken before the children existed.
    EXPECT_EQ(outlineNode(work, QStringLiteral("起")).children.size(), 2);
}

TEST_F(RhythmFlowsTest, ChapterPlansAreWrittenOnlyAfterConfirmation) {
    work = newWork(2);
    // The beat spans chapters 1 to 4 and the work has 2, so chapters 3 and 4 are the missing ones.
    writeTree(work, QStringLiteral("book 1-4 = \"全书\" { stage \"起\" 1-4 = \"开端\" { beat \"甲\" 1-4 = \"林舟入城\" } }"));
    const RhythmTreeOutlineNode beat = outlineNode(work, QStringLiteral("甲"));
    const RhythmTreeOutlineNode stage = outlineNode(work, QStringLiteral("起"));
    auto done = startDetached(showRhythmChapterGenerationFlow(context, AiAccess(reader()), {}, story.repository, work, beat, stage));
    QPushButton *generate = waitFor(QStringLiteral("rhythm-chapter-generate"));
    ASSERT_TRUE(generate);
    // Two missing slots: the chips run to 2 and 2 is chosen.
    EXPECT_TRUE(window.findChild<QPushButton *>(QStringLiteral("rhythm-chapter-count-2"))->isChecked());
    // findChild returns null for an unknown name, so this proves that no chip for 3 was built.
    EXPECT_FALSE(window.findChild<QPushButton *>(QStringLiteral("rhythm-chapter-count-3")));
    generate->click();
    QPushButton *apply = waitFor(QStringLiteral("rhythm-chapter-review-apply"));
    ASSERT_TRUE(apply);
    // Missing chapters are taken in order.
    window.findChild<QCheckBox *>(QStringLiteral("rhythm-chapter-select-0"))->setChecked(false);
    // Only the later of the two missing chapters is selected now, which would leave a gap at
    // chapter 3.
    apply->click();
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("rhythm-chapter-review-error"))->text(),
              QStringLiteral("Missing chapters must be generated in order"));
    window.findChild<QCheckBox *>(QStringLiteral("rhythm-chapter-select-0"))->setChecked(true);
    apply->click();
    QPushButton *write = waitFor(QStringLiteral("rhythm-chapter-final-write"));
    ASSERT_TRUE(write);
    // The count is still 2 with the final dialog open: generating and reviewing have stored no
    // chapter.
    EXPECT_EQ(blockingWait(story.repository->listChapters(work)).size(), 2);
    write->click();
    ASSERT_TRUE(waitUntil([&] { return done->has_value(); }));
    EXPECT_TRUE(**done);
    // The 2 existing chapters plus the 2 confirmed ones.
    EXPECT_EQ(blockingWait(story.repository->listChapters(work)).size(), 4);
}

TEST_F(RhythmFlowsTest, BlankBeatTitleSendsNoRequest) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    work = newWork(2);
    writeTree(work, QStringLiteral("book 1-4 = \"全书\" { stage \"起\" 1-4 = \"开端\" { beat \"甲\" 1-4 = \"林舟入城\" } }"));
    RhythmTreeOutlineNode beat = outlineNode(work, QStringLiteral("甲"));
    // Blanked in the copy handed to the flow, not in the database, so the check must look at the
    // node it was given.
    beat.title = QString();
    const RhythmTreeOutlineNode stage = outlineNode(work, QStringLiteral("起"));
    auto done = startDetached(showRhythmChapterGenerationFlow(context, AiAccess(reader()), {}, story.repository, work, beat, stage));
    // The dialog still offers generation for an untitled beat; the refusal comes after the click.
    waitFor(QStringLiteral("rhythm-chapter-generate"))->click();
    QPushButton *close = waitFor(QStringLiteral("rhythm-chapter-error-close"));
    ASSERT_TRUE(close);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("rhythm-chapter-error-text"))->text(),
              QStringLiteral("请先确定小节奏的名称与概要"));
    // The refusal is shown inside the dialog, and the flow returns false once it is closed.
    close->click();
    ASSERT_TRUE(waitUntil([&] { return done->has_value(); }));
    EXPECT_FALSE(**done);
    EXPECT_TRUE(aiRequests(fakeai::jsonPath).isEmpty());
}

TEST(RhythmNodeSummaryFormatTest, CostsReadZeroOrTwoDecimals) {
    // Zero prints bare, while a whole number such as 12 still gets both decimals.
    EXPECT_EQ(_formatCost(0), QStringLiteral("0"));
    EXPECT_EQ(_formatCost(0.5), QStringLiteral("0.50"));
    EXPECT_EQ(_formatCost(0.35), QStringLiteral("0.35"));
    EXPECT_EQ(_formatCost(12), QStringLiteral("12.00"));
}

// Which start buttons the preview offers, from its five inputs.
TEST_F(RhythmFlowsTest, PreflightButtonsFollowTheOverwriteSwitch) {
    struct Case {
        bool direct, afterOverride, complete, manual, switchOn;
        bool startShown, completeShown;
    };
    // The rows fit this rule: start shows when the node can run directly, or when it could after
    // an override, is manual and the switch is on. Complete shows when descendants can be
    // completed and the node is either not manual or switched to overwrite. Rows 4 and 5 differ in
    // the switch alone and go from no button to both.
    const QList<Case> cases = {
        {true, false, false, false, false, true, false},
        {false, false, true, false, false, false, true},
        {false, false, false, false, false, false, false},
        {false, true, true, true, false, false, false},
        {false, true, true, true, true, true, true},
        {false, false, true, true, true, false, true},
    };
    for (const Case &c : cases) {
        RhythmNodeAnalysisPreflight preflight;
        preflight.title = QStringLiteral("起");
        preflight.canRunDirectly = c.direct;
        preflight.canRunDirectlyAfterManualOverride = c.afterOverride;
        preflight.canCompleteDescendants = c.complete;
        preflight.targetIsManual = c.manual;
        auto answer = startDetached(_showRhythmNodePreflightSheet(context, preflight));
        QPushButton *cancel = waitFor(QStringLiteral("rhythm-summary-cancel"));
        ASSERT_TRUE(cancel);
        // Touched only where a row asks for it, and those rows all have a manual target.
        if (c.switchOn) window.findChild<QCheckBox *>(QStringLiteral("rhythm-summary-overwrite"))->setChecked(true);
        const bool neither = !c.startShown && !c.completeShown;
        // Both buttons and the hint are looked up by name in every row, so they must exist even
        // when hidden. isVisible() also needs every parent to be shown.
        EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("rhythm-summary-start"))->isVisible(), c.startShown);
        EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("rhythm-summary-complete"))->isVisible(), c.completeShown);
        // The hint stands in for the buttons: it shows exactly when neither of them does.
        EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("rhythm-summary-resolve"))->isVisible(), neither);
        cancel->click();
        ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
        // The outer optional says the sheet has closed, the inner one that no choice was made.
        EXPECT_FALSE(answer->value().has_value());
    }
}

TEST_F(RhythmFlowsTest, NodeSummaryUndoReportsAndMarksTheWorkspaceChanged) {
    work = newWork(3);
    // Stage and beat have no summary here, so what the flow writes can be told from what was
    // there.
    writeTree(work, QStringLiteral("book 1-3 = \"全书\" { stage \"起\" 1-3 { beat \"甲\" 1-3 } }"));
    const RhythmTreeOutlineNode beat = outlineNode(work, QStringLiteral("甲"));
    auto done = startDetached(showRhythmNodeSummaryFlow(context, AiAccess(reader()), {}, story.repository, work, beat));
    QPushButton *start = waitFor(QStringLiteral("rhythm-summary-start"));
    ASSERT_TRUE(start);
    start->click();
    QPushButton *undo = waitFor(QStringLiteral("rhythm-summary-result-undo"));
    ASSERT_TRUE(undo);
    // Only the start is compared, up to the comma after the call count; the rest of the line is
    // left open.
    EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("rhythm-summary-result-counts"))->text().startsWith(
        QStringLiteral("1 written, 0 skipped, 0 failed; 1 call, ")));
    undo->click();
    ASSERT_TRUE(waitUntil([&] { return done->has_value(); }));
    // After an undo there is no summary to hand back, yet changed stays true, because the work was
    // written to and then rolled back.
    EXPECT_FALSE((*done)->summary.has_value());
    EXPECT_TRUE((*done)->changed);
    EXPECT_TRUE(snack().startsWith(QStringLiteral("1 item rolled back"))) << snack().toStdString();
    EXPECT_TRUE(block(work, QStringLiteral("甲")).summary.isEmpty());
}

// The preview's warnings come from the preflight in Chinese; an English screen reads them in English.
TEST_F(RhythmFlowsTest, NodeSummaryPreviewWarningsFollowTheInterfaceLanguage) {
    work = newWork(3);
    writeTree(work, QStringLiteral("book 1-3 = \"全书\" { stage \"起\" 1-3 { beat \"甲\" 1-3 } }"));
    const RhythmTreeOutlineNode beat = outlineNode(work, QStringLiteral("甲"));
    const QList<std::pair<QString, QString>> languages = {
        {QStringLiteral("en"), QStringLiteral("• Chapters too short: 3; only their existing chapter summaries are used")},
        {QStringLiteral("zh"), QStringLiteral("• 有 3 章字数不足，本次只使用已有章节概要")},
    };
    for (const auto &[language, line] : languages) {
        // Set before the flow is started, so that the preview is built in this round's language.
        AppLanguage::setOverride(QLocale(language));
        auto done = startDetached(showRhythmNodeSummaryFlow(context, AiAccess(reader()), {}, story.repository, work, beat));
        QPushButton *cancel = waitFor(QStringLiteral("rhythm-summary-cancel"));
        ASSERT_TRUE(cancel);
        auto *warnings = window.findChild<QWidget *>(QStringLiteral("rhythm-summary-warnings"));
        ASSERT_TRUE(warnings);
        QStringList lines;
        // Each warning is a label of its own below the container, so the line is looked for among
        // all of them.
        for (const QLabel *label : warnings->findChildren<QLabel *>()) lines << label->text();
        EXPECT_TRUE(lines.contains(line)) << lines.join(QLatin1Char('|')).toStdString();
        if (language == QLatin1String("en")) {
            EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("rhythm-summary-estimate"))->text(),
                      QStringLiteral("Estimated 1 model call"));
        }
        // Closes this round's dialog and ends its flow before the next round looks for widgets of
        // the same names.
        cancel->click();
        ASSERT_TRUE(waitUntil([&] { return done->has_value(); }));
    }
}

// A cancel while the only node is being summarised closes the dialog at once, but the node is
// finished and reported as if nothing had been pressed.
TEST_F(RhythmFlowsTest, CancelDuringTheLastNodeStillEndsInTheResult) {
    work = newWork(3);
    writeTree(work, QStringLiteral("book 1-3 = \"全书\" { stage \"起\" 1-3 { beat \"甲\" 1-3 } }"));
    const RhythmTreeOutlineNode beat = outlineNode(work, QStringLiteral("甲"));
    // Holds the answer back long enough for the cancel click to land while the node is still being
    // summarised.
    backEnd.ai().analysisDelayMs = 400;
    auto done = startDetached(showRhythmNodeSummaryFlow(context, AiAccess(reader()), {}, story.repository, work, beat));
    QPushButton *start = waitFor(QStringLiteral("rhythm-summary-start"));
    ASSERT_TRUE(start);
    // Counted before the start click, so that the wait below notices this run's own request.
    const qsizetype before = backEnd.requests(QStringLiteral("POST"), fakeai::jsonPath).size();
    start->click();
    // A QPointer turns null if the dialog is deleted during the wait, which lets the second
    // assertion report a run that ended too early instead of using a dangling pointer.
    const QPointer<QPushButton> cancel = waitFor(QStringLiteral("rhythm-summary-progress-cancel"));
    ASSERT_TRUE(cancel);
    // The request must have reached the back end first; an earlier cancel would not test a node
    // already under way.
    ASSERT_TRUE(waitUntil([&] { return backEnd.requests(QStringLiteral("POST"), fakeai::jsonPath).size() > before; }));
    ASSERT_TRUE(cancel) << "the node was answered before it could be cancelled";
    cancel->click();
    QCoreApplication::processEvents();
    // Gone or merely hidden both count as closed, since a closed dialog may be deleted later.
    EXPECT_FALSE(window.findChild<QPushButton *>(QStringLiteral("rhythm-summary-progress-cancel")) &&
                 window.findChild<QPushButton *>(QStringLiteral("rhythm-summary-progress-cancel"))->isVisible());
    QPushButton *finish = waitFor(QStringLiteral("rhythm-summary-result-done"));
    ASSERT_TRUE(finish);
    EXPECT_NE(snack(), QStringLiteral("Summary cancelled"));
    finish->click();
    ASSERT_TRUE(waitUntil([&] { return done->has_value(); }));
    ASSERT_TRUE((*done)->summary.has_value());
    EXPECT_TRUE((*done)->changed);
    // The flow hands back the same text that it stored for the beat.
    EXPECT_EQ(*(*done)->summary, block(work, QStringLiteral("甲")).summary);
    EXPECT_FALSE(block(work, QStringLiteral("甲")).summary.isEmpty());
}

// The launcher goes while the first of two nodes is summarised: the run stops before the
// second and the flow reports nothing, so no gone page is asked to reload.
TEST_F(RhythmFlowsTest, ASummaryWhoseLauncherWentStopsAndReportsNothing) {
    work = newWork(3);
    writeTree(work, QStringLiteral("book 1-3 = \"全书\" { stage \"起\" 1-3 { beat \"甲\" 1-3 } }"));
    // The stage and its one beat are the two nodes of this run, and the beat is summarised first.
    const RhythmTreeOutlineNode stage = outlineNode(work, QStringLiteral("起"));
    backEnd.ai().analysisDelayMs = 300;
    auto done = startDetached(showRhythmNodeSummaryFlow(context, AiAccess(reader()), {}, story.repository, work, stage));
    QPushButton *complete = waitFor(QStringLiteral("rhythm-summary-complete"));
    ASSERT_TRUE(complete);
    const qsizetype before = ladderRequests();
    complete->click();
    // Exactly one new request means the first node is under way and the second has not been sent.
    ASSERT_TRUE(waitUntil([&] { return ladderRequests() == before + 1; }));
    // Destroys the widget the flow was launched from while its request is still open; the pointer
    // is cleared at once because it no longer refers to anything.
    delete context;
    context = nullptr;
    // A longer limit, as the flow ends only after the delayed first answer has come in.
    ASSERT_TRUE(waitUntil([&] { return done->has_value(); }, 10000));
    EXPECT_FALSE((*done)->changed);
    EXPECT_FALSE((*done)->summary.has_value());
    // The stage was never sent to the back end, and the next line confirms that it has no stored
    // summary.
    EXPECT_EQ(ladderRequests(), before + 1);
    EXPECT_TRUE(block(work, QStringLiteral("起")).summary.isEmpty());
}

} // namespace
} // namespace inkvale::test
