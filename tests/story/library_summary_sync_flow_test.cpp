/*
 * Tests the summary sync from the runner, through the results, review and impact sheets, up to the
 * outline page that offers to check the level above. World supplies a real story repository with a
 * fixed outline and a fake back end that records requests, so the tests can compare request counts
 * as well as stored text. Where a test is about the page, the body's confirm and sheet callbacks
 * are replaced by recorders, and the flow runs without a person answering. Localization, the
 * backend address resolver and the theme are process-wide, so fixtures or tests set them and put
 * them back.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/domain/chat_message.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/library/presentation/library_graph_page.h"
#include "features/library/presentation/library_summary_sync_runner.h"
#include "features/library/presentation/library_summary_sync_sheets.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/tree_graph_view.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_wrapped_text.h"
#include "rhythm_tree_fixture.h"
#include "story_workspace_test_support.h"
#include "shared_kit_test_support.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace library_summary_sync_flow_test {

// Gives queued events and short timers a bounded time to run. It suits checks with no condition to
// wait for, such as proving that no further notice turns up; where a condition exists, waitUntil
// is used instead.
void drain() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

// English texts for the lifetime of the object. The runtime is built before the constructor body
// runs, although it is declared last, and the destructor withdraws the global pointer before the
// runtime goes.
struct Texts {
    Texts() {
        blockingWait(runtime.initialize(QStringLiteral("en")));
        blockingWait(runtime.setLocale(QStringLiteral("en")));
        LocalizationRuntime::setCurrent(&runtime);
    }
    ~Texts() { LocalizationRuntime::setCurrent(nullptr); }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// Twelve titled chapters under a summarised outline, a signed-in account on the fake AI
// gateway, and the gateway's address where the settings look for it.
struct World {
    // The order of these fields matters, as they are initialised from top to bottom: the
    // repository and work need the fixture, the chapters need the work, and the outline's ranges
    // need the chapters. The window is last, so it is destroyed first, while the repository and
    // back end still exist.
    Texts texts;
    WorkspaceFixture fx;
    std::shared_ptr<StoryRepository> repo = fx.ws().sharedStoryRepository();
    QString workId = fx.createWork(QStringLiteral("Lantern")).id;
    QStringList chapters = [this] {
        QStringList ids;
        // The titles count from 1 and the index passed to putChapter from 0, so "C1" with summary
        // "s1" is put at 0. The ids are kept in the same order: chapters[0] is chapter 1.
        for (int i = 1; i <= 12; ++i) {
            const StoryChapter chapter = fx.putChapter(workId, PlumetChapterKind::chapter, i - 1);
            fx.exec(QStringLiteral("UPDATE story_chapters SET title = ?, summary = ? WHERE id = ?"),
                    {SqlValue(QStringLiteral("C%1").arg(i)), SqlValue(QStringLiteral("s%1").arg(i)), SqlValue(chapter.id)});
            ids << chapter.id;
        }
        return ids;
    }();
    // The request counts in the tests come from this shape: one book, two stages, four beats, and
    // beats of 3, 3, 4 and 2 chapters that together cover 1 to 12. Changing a range here changes
    // those expected numbers.
    RhythmTreeWritten tree = writeRhythmTree(
        *repo, workId,
        QStringLiteral("book 1-12 = \"the whole\" { stage \"S1\" 1-6 = \"first half\" { beat \"B1\" 1-3 = \"leaving\"; "
                       "beat \"B2\" 4-6 = \"arriving\" }; stage \"S2\" 7-12 = \"second half\" { beat \"B3\" 7-10 = \"fire\"; "
                       "beat \"B4\" 11-12 = \"bridge\" } }"));
    FakeBackEnd backEnd;
    QString token;
    QWidget window;

    World() {
        CanvasViewController::animationsEnabled = false;
        backEnd.accounts().seedDemo();
        token = backEnd.accounts().issueTokens(backEnd.accounts().users.first().id).jwt;
        const QString url = backEnd.baseUrl();
        // The resolver is static and so outlives this object unless removed. It holds a copy of
        // the address, and the destructor uninstalls it so that later tests do not resolve to this
        // back end.
        AiPromptConfigStore::installBackendUrlResolver([url] { return url; });
        // Constructing the layout with the window as parent installs it and hands over ownership;
        // the page tests reach it through window.layout().
        new QVBoxLayout(&window);
        window.resize(1200, 800);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~World() { AiPromptConfigStore::installBackendUrlResolver(nullptr); }

    // Looks up a node id by outline title. Node ids and block ids are separate: a sync run starts
    // from a node id, while its proposals name block ids. A title that is not in the outline gives
    // an empty string.
    QString node(const QString &title) const { return tree.nodeIds.value(title); }
    // The reader keeps a pointer to this World and reads the token when it is called, so it must
    // not be called after the World is gone.
    AiAccessTokenReader tokenReader() {
        return [this]() -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> copy = token;
            co_return copy;
        };
    }
    // Parameters for a run against this World's outline and gateway. Passing false switches off
    // only the AI flag; the access and repository stay usable, so a failure can be put down to the
    // flag.
    SummarySyncRunnerParams runner(bool aiEnabled = true) {
        SummarySyncRunnerParams p;
        p.repository = repo;
        p.database = fx.database;
        p.graphId = tree.graphId;
        p.workId = workId;
        p.aiEnabled = aiEnabled;
        p.access = AiAccess(tokenReader());
        return p;
    }
    // A running total for the whole life of the World, not per run. Tests either add to the
    // earlier count or save it before the step they measure.
    qsizetype aiCalls() const { return backEnd.requests(QStringLiteral("POST"), fakeai::jsonPath).size(); }
    // Text of the passing notice, or an empty string when none is shown. Only direct children of
    // the window are searched, so a label nested in a sheet or page cannot match.
    QString snack() {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QString();
    }
};

// Runs the task to its end and hands back what it threw, or null when it succeeded. The exception
// is kept instead of rethrown so that a test can go on to check its message and the request count.
std::exception_ptr failureOf(QCoro::Task<SummaryBatchResult> task) {
    try {
        blockingWait(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Keeps the order of the pending changes, so comparing with a list also checks order and catches
// extra entries.
QStringList pendingIds(const SummaryBatchResult &result) {
    QStringList ids;
    for (const SummaryPreparedChange &change : result.pendingChanges) ids << change.proposal.targetId;
    return ids;
}

// ---------------------------------------------------------------- the runner

TEST(SummarySyncRunnerTest, OneRequestUpwardOnePerDescendantDownwardAndTheClientAlwaysClosed) {
    World w;
    QList<std::shared_ptr<BackendAiService>> built;
    SummarySyncRunnerParams params = w.runner();
    // Holding a shared pointer to each service keeps it alive after its run, so the test can still
    // ask whether it was closed.
    params.onServiceBuilt = [&built](std::shared_ptr<BackendAiService> service) { built << service; };
    // Tells a closed client from a failing one by sending a request through it. The call has to
    // fail and the gateway's count has to stand still; an error that came back from the server
    // would raise the count and give false.
    const auto isClosed = [&w](const std::shared_ptr<BackendAiService> &service) {
        const qsizetype before = w.aiCalls();
        bool failed = false;
        try {
            const QList<ChatMessage> messages{{QStringLiteral("user"), QStringLiteral("hi")}};
            blockingWait(service->analyzeJsonWithOptions(QStringLiteral("summarizeChapter"), messages,
                                                         QStringLiteral("standard"), 0.3));
        } catch (...) {
            failed = true;
        }
        return failed && w.aiCalls() == before;
    };

    // Upward from a beat: only its stage, never the book in the same run.
    SummaryBatchResult up = blockingWait(runRhythmSummarySync(params, w.node("B1"), SummaryPropagationIntent::summarizeUpward));
    EXPECT_EQ(w.aiCalls(), 1);
    // The run started from B1's node id, but the proposal is identified by the block id of S1.
    EXPECT_EQ(pendingIds(up), QStringList{w.tree.blockIds.value("S1")});
    EXPECT_TRUE(up.pendingChanges.first().proposal.summary.startsWith(QStringLiteral("（同步后）")));
    ASSERT_EQ(built.size(), 1);
    EXPECT_TRUE(isClosed(built.last()));

    // Downward from a stage: its two beats and six chapters.
    SummaryBatchResult down =
        blockingWait(runRhythmSummarySync(params, w.node("S2"), SummaryPropagationIntent::reviseDownward));
    // The first term is the earlier upward run, since the count is cumulative. S2 has beats B3 and
    // B4 and chapters 7 to 12, so going down makes 2 + 6 = 8 requests.
    EXPECT_EQ(w.aiCalls(), 1 + 8);
    EXPECT_EQ(down.pendingChanges.size(), 8);

    // An answer equal to the stored summary is no change.
    w.backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {fakeai::jsonOk(Json{{"summary", " first half "}})});
    // B2 lies under S1, whose stored summary is "first half". The scripted answer has a space at
    // each end and still counts as unchanged, so surrounding blanks do not make a new proposal.
    SummaryBatchResult same = blockingWait(runRhythmSummarySync(params, w.node("B2"), SummaryPropagationIntent::summarizeUpward));
    EXPECT_EQ(same.unchangedTargetIds.size(), 1);
    EXPECT_TRUE(same.pendingChanges.isEmpty());

    // A failing run still closes its client.
    w.fx.exec(QStringLiteral("UPDATE story_blocks SET summary = '' WHERE id = ?"), {SqlValue(w.tree.blockIds.value("B4"))});
    // With B4's summary blanked, an upward run from it fails, but only after its client has been
    // built. The count saved here shows that this run added exactly one service, so built.last()
    // below belongs to it and not to an earlier run.
    const qsizetype builtBefore = built.size();
    EXPECT_TRUE(failureOf(runRhythmSummarySync(params, w.node("B4"), SummaryPropagationIntent::summarizeUpward)));
    ASSERT_EQ(built.size(), builtBefore + 1);
    EXPECT_TRUE(isClosed(built.last()));
}

// Checks two conditions that stop a run early, the AI switch and the backend address. The request
// count is read once at the end, because one zero covers both attempts.
TEST(SummarySyncRunnerTest, AiOffAndNoServerFailBeforeAnyRequest) {
    World w;
    const std::exception_ptr off =
        failureOf(runRhythmSummarySync(w.runner(false), w.node("B1"), SummaryPropagationIntent::summarizeUpward));
    EXPECT_EQ(summaryFlowErrorText(off), QStringLiteral("AI is turned off. Turn it on in Settings first."));

    // Replaces the resolver World installed with one that knows no address. AI is left on in the
    // next run, so the error comes from the address and not from the switch. World's destructor
    // clears this resolver too.
    AiPromptConfigStore::installBackendUrlResolver([] { return QString(); });
    const std::exception_ptr none =
        failureOf(runRhythmSummarySync(w.runner(), w.node("B1"), SummaryPropagationIntent::summarizeUpward));
    ASSERT_TRUE(none);
    EXPECT_EQ(summaryFlowErrorText(none), aiDisplayErrorMessage(QStringLiteral("backend_not_configured")));
    EXPECT_EQ(w.aiCalls(), 0);
}

// ---------------------------------------------------------------- results and review

struct ResultsRun {
    std::shared_ptr<bool> done;
    QStringList offered;
};

// Builds a proposal that is waiting for a decision, with texts made from the id: "p1" gives "old
// p1" and "new p1".
SummaryPreparedChange pending(const QString &id) {
    SummaryPreparedChange change;
    change.proposal.targetId = id;
    change.proposal.summary = QStringLiteral("new ") + id;
    change.proposal.previousSummary = QStringLiteral("old ") + id;
    change.state = SummaryProposalState::needsReview;
    return change;
}

// Runs the results sheet through a table of decisions and both ways of closing it. The applied,
// unchanged and failed entries are the same in each case; only the pending rows differ, and just
// the accepted ones may be offered.
TEST(SummarySyncResultsSheetTest, AcceptedTargetsAreOfferedAfterClosingInAcceptanceOrder) {
    Texts texts;
    QWidget window;
    window.resize(1000, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SummaryBatchResult result;
    result.appliedTargetIds = {QStringLiteral("a")};
    result.unchangedTargetIds = {QStringLiteral("u")};
    result.errorsByTarget.insert(QStringLiteral("f"), QStringLiteral("来源概要已变化，请重新生成建议"));

    // The two ways out of the sheet: its own close button, or the frame being rejected as when it
    // is dragged away. Accepted targets must be offered after either.
    enum class Close { button, drag };
    // accept lists the rows in the order they are clicked, and offered is the expected result. The
    // last case clicks p3 before p1, so it fails if the offers follow the order of the rows
    // instead.
    const struct Case {
        const char *name;
        QStringList pendingTargets;
        QStringList accept;
        bool keepAll;
        Close close;
        QStringList offered;
    } cases[] = {
        {"one pending, accepted", {"p1"}, {"p1"}, false, Close::button, {"p1"}},
        {"accept one of three, keep the rest", {"p1", "p2", "p3"}, {"p2"}, true, Close::button, {"p2"}},
        {"keep all", {"p1", "p2"}, {}, true, Close::button, {}},
        {"two accepted then dragged away", {"p1", "p2", "p3"}, {"p3", "p1"}, false, Close::drag, {"p3", "p1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SummaryBatchResult shown = result;
        for (const QString &id : c.pendingTargets) shown.pendingChanges << pending(id);
        QStringList offered;
        QStringList reviewed;
        SummarySyncResultsOptions options;
        options.names = {{QStringLiteral("p1"), QStringLiteral("Chapter 1 · Dawn")}, {QStringLiteral("a"), QStringLiteral("Act one")}};
        // Stands in for the review sheet and accepts at once, noting which target was asked about.
        // Its captures are references to locals of this pass, which stay valid because the pass
        // waits for the sheet to finish.
        options.review = [&reviewed](QWidget *, SummaryPreparedChange change) -> QCoro::Task<bool> {
            reviewed << change.proposal.targetId;
            co_return true;
        };
        const std::function<QCoro::Task<>(QString)> offer = [&offered](QString id) -> QCoro::Task<> {
            offered << id;
            co_return;
        };
        const auto done = startDetached(showSummarySyncResultsSheet(&window, QStringLiteral("g"), offer, nullptr, shown,
                                                                    QStringLiteral("w"), options));
        ASSERT_TRUE(waitUntil([&] { return window.findChild<SummarySyncResultsView *>() != nullptr; }));
        auto *view = window.findChild<SummarySyncResultsView *>();
        const QString counts = view->countsText();
        // Only the review count depends on the case: with p1, p2 and p3 pending the line reads "To
        // review 3".
        EXPECT_EQ(counts, QStringLiteral("Updated 1 · Unchanged 1 · To review %1 · Failed 1").arg(c.pendingTargets.size()));
        // Keeping all is offered from two pending rows up, so the case with a single row must have
        // no such button.
        EXPECT_EQ(view->keepAllButton() != nullptr, c.pendingTargets.size() >= 2);
        if (QPushButton *row = view->pendingRow(QStringLiteral("p1"))) {
            EXPECT_TRUE(row->accessibleName().startsWith(QStringLiteral("Chapter 1 · Dawn")));
        }
        for (const QString &id : c.accept) {
            QTest::mouseClick(view->pendingRow(id), Qt::LeftButton);
            // A row is disabled once its review has answered true. Waiting for that before the
            // next click keeps the acceptances in the order of the list.
            ASSERT_TRUE(waitUntil([&] { return !view->pendingRow(id)->isEnabled(); }));
        }
        // Safe to dereference only because the cases with keepAll set have two or three pending
        // rows, which is when the button exists.
        if (c.keepAll) QTest::mouseClick(view->keepAllButton(), Qt::LeftButton);
        drain();
        for (const QString &id : c.pendingTargets) {
            // Neither an accepted nor a kept row opens its review again.
            EXPECT_EQ(view->pendingRow(id)->isEnabled(), !c.keepAll && !c.accept.contains(id));
        }
        // The counts line describes the batch as it arrived, so accepting or keeping rows leaves
        // it alone. The next check shows that keeping all asks for no review.
        EXPECT_EQ(view->countsText(), counts);
        EXPECT_EQ(reviewed, c.accept);
        if (c.close == Close::button) {
            QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("summary-sync-close")), Qt::LeftButton);
        } else {
            // Rejecting the frame goes round the sheet's close button, so the offers have to come
            // from the sheet's ending and not from the button's handler.
            AppSheetFrame::topmostIn(&window)->reject();
        }
        ASSERT_TRUE(waitUntil([&] { return *done; }));
        EXPECT_EQ(offered, c.offered);
        drain();
    }
}

// Takes S1 through four proposals in turn: one equal to the stored text, one overtaken by an edit,
// one kept away and one accepted. They share a World, so each starts from the summary the step
// before left behind.
TEST(SummaryChangeReviewSheetTest, OnlyAChangeStillCurrentIsWritten) {
    World w;
    const QString graphId = w.tree.graphId;
    // Reads S1 afresh on each call, so a proposal carries the summary stored at that moment as its
    // previous text. Calling it before or after an edit decides whether the proposal is stale or
    // current.
    const auto prepared = [&](const QString &suggestion) {
        const SummaryTargetSnapshot target = blockingWait(w.repo->readSummaryTarget(graphId, w.node("S1"), w.workId));
        return prepareSummaryChange(SummarySyncDirection::fromChapterToRhythm, suggestion, target);
    };
    // Opens the review sheet, checks that it shows the proposal's previous summary, presses the
    // named button and returns the sheet's answer. The draining at the end lets the sheet leave,
    // so the next call does not find this one's buttons.
    const auto review = [&](SummaryPreparedChange change, const char *button) {
        const auto answer = startDetached(showSummaryChangeReviewSheet(&w.window, graphId, change, w.repo, w.workId));
        EXPECT_TRUE(waitUntil([&] { return w.window.findChild<QPushButton *>(QLatin1String(button)) != nullptr; }));
        auto *current = w.window.findChild<QLabel *>(QStringLiteral("summary-review-current"));
        EXPECT_EQ(current ? current->text() : QString(), change.proposal.previousSummary);
        QTest::mouseClick(w.window.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return answer->has_value(); }));
        drain();
        return answer->value_or(false);
    };

    // S1 still holds "first half" from the outline, so this suggestion changes nothing and is not
    // open for review.
    SummaryPreparedChange same = prepared(QStringLiteral("first half"));
    ASSERT_EQ(same.state, SummaryProposalState::unchanged);
    try {
        blockingWait(showSummaryChangeReviewSheet(&w.window, graphId, same, w.repo, w.workId));
        // Reached only if no exception was thrown, so a sheet that opens for an unchanged proposal
        // fails the test. The check after the block makes sure the refusal left no sheet behind.
        ADD_FAILURE() << "an unchanged proposal was reviewed";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Only a summary waiting for confirmation can be reviewed."));
    }
    EXPECT_EQ(AppSheetFrame::topmostIn(&w.window), nullptr);

    // Prepared before the edit on purpose: the proposal remembers "first half" while the
    // repository moves on to "edited meanwhile". That mismatch is what makes accepting it answer
    // false and show the error notice.
    const SummaryPreparedChange stale = prepared(QStringLiteral("a newer half"));
    RhythmTreeMutationService service(w.repo);
    blockingWait(service.updateNode(w.node("S1"), QStringLiteral("S1"), QStringLiteral("edited meanwhile")));
    EXPECT_FALSE(review(stale, "summary-review-accept"));
    EXPECT_EQ(w.snack(), QStringLiteral("Couldn't update the summary: The summary changed while waiting for confirmation; generate it again."));

    // Keeping the old summary also answers false, so the caller sees true only for an accepted
    // change. The proposal after it is prepared anew and is therefore current.
    EXPECT_FALSE(review(prepared(QStringLiteral("kept away")), "summary-review-keep"));
    EXPECT_TRUE(review(prepared(QStringLiteral("the newest half")), "summary-review-accept"));
    EXPECT_EQ(w.snack(), QStringLiteral("Summary updated"));
    // Reads the block back from the repository, since the notice alone would not prove that the
    // text was stored.
    EXPECT_EQ(rhythmBlock(*w.repo, w.workId, QStringLiteral("S1")).summary, QStringLiteral("the newest half"));
}

// ---------------------------------------------------------------- the page's climb

TEST(SummarySyncPageTest, TheOfferGoesWithThePageThatMadeIt) {
    World w;
    LibraryGraphPageHooks hooks;
    hooks.aiEnabled = []() -> QCoro::Task<bool> { co_return true; };
    // The window is the parent, but the test deletes the page itself further down; the widget's
    // destructor takes it off its parent, so it is not deleted twice.
    auto *page = new LibraryGraphPage(w.fx.workspace, std::make_shared<StoryGraphViewRegistry>(), w.workId, w.tree.graphId,
                                      true, QStringLiteral("Story outline"), {}, hooks, &w.window);
    w.window.layout()->addWidget(page);
    // The body is filled asynchronously. Offers and body callbacks are touched only after startup
    // has settled and the rhythm view is the one shown.
    ASSERT_TRUE(waitUntil([&] { return page->startupSettled() && page->body()->shown() == LibraryGraphDetailBody::Shown::rhythm; }));
    int asked = 0;
    // Counts any question put to the user. It has to stay at zero to the end, because offers that
    // leave with their page must not act as if they had been pressed.
    page->body()->confirm = [&asked](QWidget *, SharedConfirmSheet) -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    // Another part of the window has a notice of its own waiting behind the page's.
    QWidget elsewhere(&w.window);
    blockingWait(page->_offerChapterAncestorReview(w.node("B1")));
    blockingWait(page->_offerChapterAncestorReview(w.node("B3")));
    AppSnackBar::showPersistent(&elsewhere, QStringLiteral("Other notice"), QStringLiteral("Go"), [] {}, &elsewhere);
    // Two offers from the page and one foreign notice. The offers for B1 and B3 concern different
    // stages, and the second does not replace the first.
    ASSERT_EQ(AppSnackBar::persistentTexts(&w.window).size(), 3);

    // The panel closes: the frame deletes its page, and the offers leave with it unanswered.
    delete page;
    ASSERT_TRUE(waitUntil([&] { return AppSnackBar::persistentTexts(&w.window).size() == 1; }))
        << AppSnackBar::persistentTexts(&w.window).join(" | ").toStdString();
    EXPECT_EQ(AppSnackBar::persistentTexts(&w.window), QStringList{QStringLiteral("Other notice")});
    // The foreign notice was last in the queue. With the page's offers gone it has to be the one
    // on screen, not merely still listed.
    auto *text = w.window.findChild<QLabel *>(QStringLiteral("appPersistentSnackBarText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Other notice"));
    EXPECT_TRUE(text->isVisible());
    // Uses the same widget pair the notice was shown with, which is how this notice is picked out
    // for dismissal.
    AppSnackBar::dismissPersistent(&elsewhere, &elsewhere);
    drain();
    EXPECT_TRUE(AppSnackBar::persistentTexts(&w.window).isEmpty());
    EXPECT_EQ(asked, 0);
}

TEST(SummarySyncPageTest, TheOfferClimbsOneLevelAtATimeAndEndsAtTheBook) {
    World w;
    LibraryGraphPageHooks hooks;
    hooks.aiEnabled = []() -> QCoro::Task<bool> { co_return true; };
    const AiAccessTokenReader reader = w.tokenReader();
    // Hands the page its AI access. The closure holds a copy of the reader, but that reader still
    // points at World, which is declared first and so outlives the calls.
    hooks.aiServices = [reader] {
        AiSheetServices services;
        services.access = AiAccess(reader);
        return services;
    };
    auto *page = new LibraryGraphPage(w.fx.workspace, std::make_shared<StoryGraphViewRegistry>(), w.workId, w.tree.graphId,
                                      false, std::nullopt, {}, hooks, &w.window);
    w.window.layout()->addWidget(page);
    ASSERT_TRUE(waitUntil([&] { return page->startupSettled() && page->body()->shown() == LibraryGraphDetailBody::Shown::rhythm; }));
    LibraryGraphDetailBody *body = page->body();
    // The page must have been given a sync runner; the steps below press offers that lead to it.
    ASSERT_TRUE(body->params().runSummarySync);
    QStringList confirmations;
    // Agrees to each confirmation and keeps its text, so the announced number of requests can be
    // read afterwards.
    body->confirm = [&confirmations](QWidget *, SharedConfirmSheet sheet) -> QCoro::Task<bool> {
        confirmations << sheet.body;
        co_return true;
    };
    QList<SummaryBatchResult> shown;
    QList<QHash<QString, QString>> names;
    // Records the batch in place of the results sheet and returns at once. It accepts nothing, so
    // no further offer can come from the results themselves.
    body->summaryResultsSheet = [&](QWidget *, SummaryBatchResult result, QHash<QString, QString> named) -> QCoro::Task<> {
        shown << result;
        names << named;
        co_return;
    };

    // A beat's change offers the stage; acting on the offer asks once, then proposes it.
    blockingWait(page->_offerChapterAncestorReview(w.node("B1")));
    EXPECT_EQ(AppSnackBar::persistentTexts(&w.window), QStringList{"Summary saved. Check whether the level above still fits?"});
    // A second offer, this time for the level above S1, which is the book. It joins the first one
    // instead of replacing it.
    blockingWait(page->_offerChapterAncestorReview(w.node("S1")));
    EXPECT_EQ(AppSnackBar::persistentTexts(&w.window).size(), 2);
    auto *action = w.window.findChild<QPushButton *>(QStringLiteral("appPersistentSnackBarAction"));
    ASSERT_TRUE(action);
    QTest::mouseClick(action, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
    // The proposal is for S1, which shows that the button pressed belonged to the offer made for
    // B1, the earlier of the two.
    EXPECT_EQ(pendingIds(shown[0]), QStringList{w.tree.blockIds.value("S1")});
    EXPECT_TRUE(confirmations.last().contains(QStringLiteral("This makes 1 AI request.")));
    // What remains is the offer made for S1. Its close button drops it without starting a run, so
    // the next result to arrive is the second one.
    EXPECT_EQ(AppSnackBar::persistentTexts(&w.window).size(), 1);
    QTest::mouseClick(w.window.findChild<QToolButton *>(QStringLiteral("appPersistentSnackBarClose")), Qt::LeftButton);
    drain();
    EXPECT_TRUE(AppSnackBar::persistentTexts(&w.window).isEmpty());

    // A change accepted in the results comes back by its block id and climbs the same way.
    blockingWait(page->_offerChapterAncestorReview(w.tree.blockIds.value("B2")));
    ASSERT_EQ(AppSnackBar::persistentTexts(&w.window).size(), 1);
    // The button is looked up again because the earlier pointer may belong to a notice that has
    // since gone.
    action = w.window.findChild<QPushButton *>(QStringLiteral("appPersistentSnackBarAction"));
    ASSERT_TRUE(action);
    QTest::mouseClick(action, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }));
    // B2 shares its stage with B1, so the block id leads to the same S1 proposal a node id would.
    EXPECT_EQ(pendingIds(shown[1]), QStringList{w.tree.blockIds.value("S1")});
    drain();
    EXPECT_TRUE(AppSnackBar::persistentTexts(&w.window).isEmpty()) << AppSnackBar::persistentTexts(&w.window).join(" | ").toStdString();

    // The book has nothing above it: no offer.
    blockingWait(page->_offerChapterAncestorReview(w.node("Book")));
    EXPECT_TRUE(AppSnackBar::persistentTexts(&w.window).isEmpty());

    // Downward from the book: the confirmation counts every request before any is made.
    const qsizetype calls = w.aiCalls();
    confirmations.clear();
    // Refuses from here on, so the count in the confirmation can be checked while the gateway
    // stays untouched.
    body->confirm = [&confirmations](QWidget *, SharedConfirmSheet sheet) -> QCoro::Task<bool> {
        confirmations << sheet.body;
        co_return false;
    };
    blockingWait(body->_confirmAndSyncSummary(w.node("Book"), SummaryPropagationIntent::reviseDownward));
    ASSERT_EQ(confirmations.size(), 1);
    // Everything below the book is counted: 2 stages, 4 beats and 12 chapters make 18.
    EXPECT_TRUE(confirmations[0].contains(QStringLiteral("This makes 18 AI requests."))) << confirmations[0].toStdString();
    EXPECT_EQ(w.aiCalls(), calls);

    // The impact of a beat names its levels and chapters, never their ids.
    std::optional<SummaryImpactPlan> plan;
    QHash<QString, QString> impactNames;
    bool offeredSync = false;
    // Captures what the page would show and answers with no direction, as if the sheet had been
    // closed, so no sync follows.
    body->summaryImpactSheet = [&](QWidget *, SummaryImpactPlan p, QHash<QString, QString> n,
                                   bool canSync) -> QCoro::Task<std::optional<SummaryPropagationIntent>> {
        plan = p;
        impactNames = n;
        offeredSync = canSync;
        co_return std::nullopt;
    };
    blockingWait(body->_showSummaryImpact(w.node("B1")));
    ASSERT_TRUE(plan);
    // Ancestors are listed from the nearest level outward, as node ids. Descendants of a beat are
    // its chapters, and B1 spans 1 to 3, hence the first three ids.
    EXPECT_EQ(plan->ancestorIds, (QStringList{w.node("S1"), w.node("Book")}));
    EXPECT_EQ(plan->descendantIds, (QStringList{w.chapters[0], w.chapters[1], w.chapters[2]}));
    EXPECT_TRUE(offeredSync);
    QStringList named;
    for (const QString &id : plan->ancestorIds + plan->descendantIds) named << summaryTargetName(impactNames, id);
    // Levels appear under their bare titles, while chapters get their number in front: the chapter
    // titled C1 becomes "Chapter 1 · C1".
    EXPECT_EQ(named, (QStringList{"S1", "Book", "Chapter 1 · C1", "Chapter 2 · C2", "Chapter 3 · C3"}));
}

TEST(SummaryImpactSheetTest, SyncButtonsOnlyWithARunnerAndSomethingOnThatSide) {
    Texts texts;
    QWidget window;
    window.resize(1000, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A button is expected when syncing is possible and its side has ids. The book has nothing
    // above and loses the upward button; with AI off both are gone although both sides are filled.
    const struct {
        const char *name;
        QStringList ancestors;
        QStringList descendants;
        bool canSync;
        bool upward;
        bool downward;
    } cases[] = {
        {"the book", {}, {"s1", "c1"}, true, false, true},
        {"a beat", {"s1", "book"}, {"c1"}, true, true, true},
        {"AI off", {"s1", "book"}, {"c1"}, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // c1 is left out so that the fallback shows: an id without a name is displayed as the id
        // itself.
        const QHash<QString, QString> names{{"s1", "Act one"}, {"book", "Lantern"}};
        const auto answer =
            startDetached(showSummaryImpactSheet(&window, SummaryImpactPlan{c.ancestors, c.descendants}, names, c.canSync));
        ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&window) != nullptr; }));
        drain();
        auto *up = window.findChild<QPushButton *>(QStringLiteral("summary-impact-upward"));
        EXPECT_EQ(up != nullptr, c.upward);
        EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("summary-impact-downward")) != nullptr, c.downward);
        auto *path = window.findChild<QLabel *>(QStringLiteral("summary-impact-ancestors"));
        // With no ancestors the label's text counts as empty, whether the label is missing or
        // blank. Otherwise the names are joined from the nearest level outward.
        EXPECT_EQ(path ? path->text() : QString(), c.ancestors.isEmpty() ? QString() : QStringLiteral("Act one → Lantern"));
        auto *below = window.findChild<SharedWrappedText *>(QStringLiteral("summary-impact-descendants"));
        ASSERT_TRUE(below);
        EXPECT_EQ(below->text(), c.descendants.size() == 2 ? QStringLiteral("Act one\nc1") : QStringLiteral("c1"));
        // One row per level or chapter below, however wide the sheet.
        EXPECT_EQ(below->linesAt(2000).size(), c.descendants.size());
        // Blanks in the case name become hyphens, so "a beat" is saved as "summary-impact-a-beat".
        test::screenshot(window, QStringLiteral("summary-impact-") + QString::fromLatin1(c.name).replace(' ', '-'));
        EXPECT_EQ(below->accessibleName(), below->text());
        if (up) {
            QTest::mouseClick(up, Qt::LeftButton);
            // The answer is an optional inside an optional. The outer one is filled when the sheet
            // has finished; the inner one holds the chosen direction, or nothing when the sheet
            // was just closed.
            ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
            EXPECT_EQ(**answer, SummaryPropagationIntent::summarizeUpward);
        } else {
            QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("summary-impact-close")), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
            EXPECT_EQ(**answer, std::nullopt);
        }
        drain();
    }
}

// In both theme families the sync buttons are tonal (the second weight of action, not the
// platform's grey button) and the sheet's content lies on the sheet's own surface.
TEST(SummaryImpactSheetTest, TonalButtonsOnTheSheetsSurface) {
    Texts texts;
    // Allows a difference of 3 in each colour channel, so slight rounding in rendering passes
    // while a different theme colour does not.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        SCOPED_TRACE(preset);
        // Applied before the window is created, so its widgets are built under the preset being
        // tested. The scheme is read after this call for the same reason.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        ASSERT_TRUE(scheme.secondaryContainer.isValid());
        QWidget window;
        window.resize(1000, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto answer = startDetached(showSummaryImpactSheet(&window, SummaryImpactPlan{{"s1"}, {"c1"}}, {}, true));
        ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&window) != nullptr; }));
        drain();
        auto *up = window.findChild<QPushButton *>(QStringLiteral("summary-impact-upward"));
        auto *content = window.findChild<QWidget *>(QStringLiteral("summary-impact"));
        ASSERT_TRUE(up && content);
        const QImage shot = window.grab().toImage();
        // Samples an eighth of the way across at mid height, to hit the button's fill and not its
        // centred label or its border. A button of 160 by 40 is read at (20, 20). The coordinates
        // match the image as long as the device pixel ratio is 1.
        const QColor button = shot.pixelColor(up->mapTo(&window, QPoint(up->width() / 8, up->height() / 2)));
        EXPECT_TRUE(near(button, scheme.secondaryContainer)) << button.name().toStdString();
        // Inside the content at its right edge (no text there) and just outside it, on the panel.
        const QPoint inside = content->mapTo(&window, QPoint(content->width() - 4, 4));
        // The first point is 4 pixels inside the content's right edge and this one 12 further
        // right, so 8 pixels outside it. Equal colours mean the content paints no background of
        // its own over the sheet.
        const QColor panel = shot.pixelColor(inside + QPoint(12, 0));
        EXPECT_TRUE(near(shot.pixelColor(inside), panel)) << shot.pixelColor(inside).name().toStdString() << " on "
                                                           << panel.name().toStdString();
        AppSheetFrame::topmostIn(&window)->reject();
        // The window is local to this pass, so the sheet's coroutine has to end before the window
        // is destroyed.
        ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
        drain();
    }
    // Puts the shared theme back for the tests that follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

// The node reader's AI actions reach the rhythm flows only while AI is on, and the switch is
// read again at each press.
TEST(SummarySyncPageTest, TheReaderGetsTheRhythmFlowsOnlyWhileAiIsOn) {
    // Each pass builds its own World and page, because which flows the page hands out depends on
    // the state of the switch at startup.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        World w;
        // The value is shared between the test and the hook, so flipping it later reaches the page
        // without a new hook.
        auto switchOn = std::make_shared<bool>(on);
        LibraryGraphPageHooks hooks;
        hooks.aiEnabled = [switchOn]() -> QCoro::Task<bool> { co_return *switchOn; };
        auto *page = new LibraryGraphPage(w.fx.workspace, std::make_shared<StoryGraphViewRegistry>(), w.workId,
                                          w.tree.graphId, false, std::nullopt, {}, hooks, &w.window);
        w.window.layout()->addWidget(page);
        ASSERT_TRUE(waitUntil([&] { return page->startupSettled() && page->body()->shown() == LibraryGraphDetailBody::Shown::rhythm; }));
        const LibraryGraphDetailBodyParams &params = page->body()->params();
        // An empty function stands for a flow that is not available, so converting to bool shows
        // whether the page passed it on.
        EXPECT_EQ(bool(params.runRhythmNodeSummary), on);
        EXPECT_EQ(bool(params.runRhythmGenerateChildren), on);
        EXPECT_EQ(bool(params.runRhythmGenerateChapters), on);
        // The switch reader has to be there even when AI is off, unlike the flows above.
        ASSERT_TRUE(params.aiEnabled);
        *switchOn = !on;
        // The switch was flipped after the page had settled. Getting the new value shows that the
        // reader asks the hook again and does not return what was read at startup.
        EXPECT_EQ(blockingWait(params.aiEnabled()), !on);
    }
}

} // namespace library_summary_sync_flow_test
