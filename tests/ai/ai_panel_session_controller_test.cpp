// The AI panel session against the fake gateway on 127.0.0.1 and a real story database.
#include "ai_gateway_fixture.h"
#include "context_story_fixture.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_panel_session_controller.h"
#include "features/story/data/story_suggestion_draft.h"
#include "shared_kit_test_support.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Decodes a UTF-8 literal, so the Chinese story text, the scripted replies and the expected
// strings all pass through the same conversion.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Drives one controller at a time without any widgets. The callbacks handed over in the params
// write into the fields below, and the tests read those fields next to the controller's snapshot.
// Googletest builds a new fixture for each test, so the logs start empty and the story database is
// the test's own.
class AiPanelSessionTest : public AiGatewayFixture {
protected:
    void SetUp() override {
        // The resolver reads baseUrl when it is called, not when it is installed. That is why it
        // can be installed before the address is known, and why a test can clear the field later
        // to play an app without a gateway.
        AiPromptConfigStore::installBackendUrlResolver([this] { return baseUrl; });
        baseUrl = backEnd.baseUrl();
        workId = story.newWork(text("长夜"), text("一部关于守夜人的小说"));
        chapterId = story.addChapter(workId, text("第一章"), text("林舟推开门。\n\n雪落在他的肩上。"));
    }
    // The installed function holds this fixture's address, and it is registered statically, so it
    // must go before the fixture is destroyed.
    void TearDown() override { AiPromptConfigStore::installBackendUrlResolver(nullptr); }

    // Gives a full set of params that a test may still change before it passes them on. The
    // callbacks capture the fixture, so a controller built from them must not outlive it; the
    // tests keep their controllers in local variables.
    AiPanelSessionParams params(AiFunctionType type) {
        AiPanelSessionParams p;
        p.functionType = type;
        p.workId = workId;
        p.chapterId = chapterId;
        p.repository = story.repository;
        p.access = AiAccess([this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(token); });
        p.onBillingSettled = [this](const AiBillingResult &result) { billings.append(result); };
        p.onChapterAnalysisApplied = [this](QString work, QString chapter) -> QCoro::Task<> {
            appliedNotices << work + QStringLiteral("/") + chapter;
            co_return;
        };
        // Takes the place of the real suggestion mapper. It logs its arguments before it looks at
        // creatorError, so a refused call is logged too. Otherwise it stores the prepared drafts
        // in order, and the ids come back in that same order. A test that wants the real mapper
        // sets this member to {}.
        p.createSuggestions = [this](QString work, QString chapter, AiFunctionType type, QString output,
                                     QString prompt) -> QCoro::Task<SuggestionResult> {
            creatorCalls << QStringList{work, chapter, memberName(type), output, prompt};
            if (creatorError) co_return SuggestionResult{{}, creatorError};
            QStringList ids;
            // The wait blocks instead of using co_await, so this coroutine runs to its end without
            // suspending. A test that must act while suggestions are being created therefore
            // cannot use this callback.
            for (const StorySuggestionDraft &draft : drafts) ids << blockingWait(story.repository->createSuggestion(draft)).id;
            co_return SuggestionResult{ids, std::nullopt};
        };
        return p;
    }

    // Builds the controller and logs its phase on each changed signal, before the test can start
    // anything. A short phase such as generating can then be checked after it has passed.
    std::unique_ptr<AiPanelSessionController> session(AiPanelSessionParams p) {
        auto controller = std::make_unique<AiPanelSessionController>(std::move(p));
        // The lambda takes the raw pointer because the unique_ptr moves out to the caller, while
        // the object itself stays where it is. With the controller as the context object too, the
        // connection ends together with it.
        QObject::connect(controller.get(), &AiPanelSessionController::changed, controller.get(),
                         [this, c = controller.get()] { phases << c->snapshot().phase; });
        return controller;
    }

    // The shortcut for tests that need no special params. It uses EXPECT because the fatal ASSERT
    // macros need a function that returns void.
    std::unique_ptr<AiPanelSessionController> ready(AiFunctionType type) {
        auto controller = session(params(type));
        blockingWait(controller->initialize());
        EXPECT_EQ(controller->snapshot().phase, AiSessionPhase::ready);
        return controller;
    }

    // Derives the target type from the target id. With an id the draft points at a block, as
    // draft(authorUpdate, kind, authorBlock) does; without one, as in draft(meta), it points at
    // the chapter itself.
    StorySuggestionDraft draft(const Json &payload, const QString &kind = QStringLiteral("ai_analyzeChapter"),
                               std::optional<QString> targetId = std::nullopt) {
        StorySuggestionDraft d;
        d.workId = workId;
        d.chapterId = chapterId;
        d.kind = kind;
        d.targetType = targetId ? QStringLiteral("block") : QStringLiteral("chapter");
        d.targetId = targetId;
        d.payload = payload;
        return d;
    }

    QString status(const QString &id) { return blockingWait(story.repository->getSuggestionOrThrow(id)).status; }

    // Saves the switch through a store of its own on the story's database, which the session
    // shares. The tests set it before they open the session it should affect.
    void setReview(bool on) {
        AiPromptConfigStore store(story.database);
        blockingWait(store.saveAiResultReviewEnabled(on));
    }

    // The condition for waits on a running reply. Waiting for generating to end, rather than for
    // reviewing to begin, also stops at once when the run fails, and the assertions that follow
    // can then show the error.
    static bool isNot(const AiPanelSessionController &c, AiSessionPhase phase) { return c.snapshot().phase != phase; }

    ContextStory story;
    QString baseUrl;
    QString workId;
    QString chapterId;
    // One entry for each changed signal, so the same phase may stand here several times in a row.
    QList<AiSessionPhase> phases;
    QList<QStringList> creatorCalls;
    // When set, the creator returns this error with no ids and stores nothing.
    std::optional<QString> creatorError;
    // What the creator stores on an accept. It is not emptied afterwards, so a test with several
    // accepts assigns the list anew when it wants other drafts.
    QList<StorySuggestionDraft> drafts;
    QStringList appliedNotices;
};

// Kept as bytes so that a test can cut it at a byte offset.
const QByteArray polishReply = QByteArray("【候选 1】\n她轻声说。\n【候选 2】\n她低声说。");

// ---- Writing functions

TEST_F(AiPanelSessionTest, PolishRunsFromContextToAnAcceptedCandidateMarkedApplied) {
    // The cut at byte 24 falls between two characters: the marker line takes 14 bytes and its line
    // break 1, then three characters of 3 bytes each make 24. Both halves are valid UTF-8, and the
    // first candidate's sentence is split over two chunks, so the session has to join them before
    // it looks for candidates.
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath,
                   {fakeai::stream({fakeai::chunkLine(QString::fromUtf8(polishReply.left(24))),
                                    fakeai::chunkLine(QString::fromUtf8(polishReply.mid(24))), fakeai::doneLine()})});
    AiPanelSessionParams p = params(AiFunctionType::polish);
    p.inputTargets = {{AiPanelInputScope::selection, text("她说。"), {text("前文"), text("后文")}}};
    p.createSuggestions = {}; // the real suggestion mapper
    auto c = session(std::move(p));
    blockingWait(c->initialize());
    ASSERT_EQ(c->snapshot().phase, AiSessionPhase::ready);
    EXPECT_FALSE(c->snapshot().error.has_value());
    EXPECT_TRUE(c->snapshot().hasUsableContext());
    EXPECT_TRUE(c->snapshot().contextManifest.has_value());
    EXPECT_DOUBLE_EQ(c->snapshot().temperature, AiPromptRecipeCatalog::defaultTemperatureForFunction(AiFunctionType::polish));
    ASSERT_TRUE(c->writingOptions().has_value());
    EXPECT_EQ(c->selectedWritingSingleFocus(), std::optional<QString>(QStringLiteral("natural")));

    // The task of start ends while the reply may still be streaming, so the end of the run is
    // awaited separately through the phase.
    blockingWait(c->start(text("更口语")));
    ASSERT_TRUE(waitUntil([&] { return isNot(*c, AiSessionPhase::generating); }));
    const AiPanelSessionSnapshot &s = c->snapshot();
    ASSERT_EQ(s.phase, AiSessionPhase::reviewing) << s.error.value_or(QString()).toStdString();
    EXPECT_EQ(s.completedText, QString::fromUtf8(polishReply));
    EXPECT_EQ(s.streamingText, s.completedText);
    ASSERT_EQ(s.candidates.size(), 2);
    EXPECT_TRUE(s.qualityReview.has_value());
    ASSERT_TRUE(s.invocationDraft.has_value());
    EXPECT_EQ(s.invocationDraft->messages.size(), 2);
    // Generating is over by now, so only the log can show that the session passed through it.
    EXPECT_TRUE(phases.contains(AiSessionPhase::generating));
    EXPECT_EQ(aiRequests(fakeai::streamPath).size(), 1);

    c->selectCandidate(5); // outside: nothing
    EXPECT_EQ(c->snapshot().selectedCandidateIndex, 0);
    // Indexes count from 0, so 1 is the text under the second marker. The accepted text below must
    // be that sentence without its marker line.
    c->selectCandidate(1);
    const AiPanelAcceptResult result = blockingWait(c->accept());
    EXPECT_EQ(c->snapshot().phase, AiSessionPhase::applied);
    EXPECT_EQ(result.acceptedText, std::optional<QString>(text("她低声说。")));
    EXPECT_FALSE(result.requiresReview);
    ASSERT_EQ(result.suggestionIds.size(), 1);
    // The editor inserts the text; the inbox must not offer it a second time.
    const StorySuggestion stored = blockingWait(story.repository->getSuggestionOrThrow(result.suggestionIds.first()));
    EXPECT_EQ(stored.status, QStringLiteral("applied"));
    EXPECT_EQ(stored.kind, QStringLiteral("ai_polish"));
    const Json payload = StoryRepository::_decodeObject(stored.payloadJson);
    EXPECT_EQ(payload["applyMode"], "replace_markdown");
    EXPECT_EQ(payload["text"], "她低声说。");
    // The stored prompt is the author's own instruction as given to start, not the whole text sent
    // to the gateway.
    EXPECT_EQ(StoryRepository::_decodeObject(stored.promptJson)["prompt"], "更口语");

    // A second accept in applied returns the empty result.
    EXPECT_EQ(blockingWait(c->accept()), AiPanelAcceptResult{});
}

// Plays four ways in which a stream can end badly and expects the same state after each: back in
// ready, with the row's error code and with both texts empty.
TEST_F(AiPanelSessionTest, StreamRepliesOfOldRunsAndFailuresLeaveNothingBehind) {
    struct Case {
        const char *label;
        QList<QByteArray> pieces;
        QString expectedError;
    };
    // The first row sends half a sentence before the error, so text already shown has to be
    // cleared. In the third the stream ends properly but holds only blanks, which counts as an
    // empty delivery. In the fourth some text came but no done line, so the half sentence must not
    // pass for a finished answer.
    const QList<Case> cases = {
        {"error with code", {fakeai::chunkLine(text("半句")), fakeai::eventLine({{"type", "error"}, {"code", "insufficient_credits"}})},
         QStringLiteral("insufficient_credits")},
        {"error without code", {fakeai::eventLine({{"type", "error"}})}, QStringLiteral("ai_request_failed")},
        {"done of blanks", {fakeai::chunkLine(QStringLiteral("  \n ")), fakeai::doneLine()}, QStringLiteral("upstream_empty_delivery")},
        {"no done", {fakeai::chunkLine(text("半句"))}, QStringLiteral("upstream_stream_interrupted")},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.label);
        backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {fakeai::stream(entry.pieces)});
        // A new session for each row, so that an error left by the row before cannot satisfy the
        // checks.
        auto c = ready(AiFunctionType::continueWriting);
        blockingWait(c->start(QString()));
        ASSERT_TRUE(waitUntil([&] { return isNot(*c, AiSessionPhase::generating); }));
        EXPECT_EQ(c->snapshot().phase, AiSessionPhase::ready);
        EXPECT_EQ(c->snapshot().error, std::optional<QString>(entry.expectedError));
        EXPECT_TRUE(c->snapshot().streamingText.isEmpty());
        EXPECT_TRUE(c->snapshot().completedText.isEmpty());
    }
}

TEST_F(AiPanelSessionTest, ACancelledOrOlderStreamChangesNothing) {
    // Cancel after the first chunk: the rest arrives and is dropped.
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath,
                   {fakeai::stream({fakeai::chunkLine(text("第一段")), fakeai::chunkLine(text("第二段")), fakeai::doneLine()}, 150)});
    auto c = ready(AiFunctionType::continueWriting);
    blockingWait(c->start(QString()));
    // The cancel has to meet a stream that has already shown something; before the first chunk
    // there would be no text to clear.
    ASSERT_TRUE(waitUntil([&] { return !c->snapshot().streamingText.isEmpty(); }));
    c->cancelGeneration();
    // A copy, not a reference: the comparison after the wait needs the state as it was right after
    // the cancel.
    const AiPanelSessionSnapshot cancelled = c->snapshot();
    EXPECT_EQ(cancelled.phase, AiSessionPhase::ready);
    EXPECT_TRUE(cancelled.streamingText.isEmpty());
    // The three pieces, sent 150 ms apart, are out after 450 ms at the latest, so 500 ms lets the
    // whole remainder arrive.
    QTest::qWait(500);
    // Compares the whole snapshot, so a late chunk that changed only the phase, the error or the
    // review would show as well.
    EXPECT_EQ(c->snapshot(), cancelled);

    // A new start after the cancel runs to its end.
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath,
                   {fakeai::stream({fakeai::chunkLine(text("新的回答")), fakeai::doneLine()})});
    blockingWait(c->start(text("二")));
    ASSERT_TRUE(waitUntil([&] { return c->snapshot().phase == AiSessionPhase::reviewing; }));
    EXPECT_EQ(c->snapshot().completedText, text("新的回答"));
}

// The server accepts the request and sends nothing, so only the client's own timer can end the
// run. The idle limit is cut to 300 ms and the wait allows 5 seconds, which leaves room on a slow
// machine.
TEST_F(AiPanelSessionTest, ASilentStreamEndsWithTheClientsIdleTimeOut) {
    FakeBackEnd::Reply silent;
    silent.outcome = FakeBackEnd::Reply::Outcome::noAnswer;
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {silent});
    AiPanelSessionParams p = params(AiFunctionType::continueWriting);
    BackendAiServiceOptions options;
    options.idleTimeoutMs = 300;
    // withServiceOptions returns a changed access, so the result has to be assigned back before
    // the params move into the session.
    p.access = p.access.withServiceOptions(options);
    auto c = session(std::move(p));
    blockingWait(c->initialize());
    blockingWait(c->start(QString()));
    ASSERT_TRUE(waitUntil([&] { return isNot(*c, AiSessionPhase::generating); }, 5000));
    EXPECT_EQ(c->snapshot().phase, AiSessionPhase::ready);
    EXPECT_EQ(c->snapshot().error, std::optional<QString>(QStringLiteral("ai_network_error")));
}

TEST_F(AiPanelSessionTest, RewriteMergesTheAuthorsRetryIntoTheLastInstruction) {
    // The two replies are used up in order: the first answers start, the second answers rewrite.
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath,
                   {fakeai::stream({fakeai::chunkLine(text("第一稿")), fakeai::doneLine()}),
                    fakeai::stream({fakeai::chunkLine(text("第二稿")), fakeai::doneLine()})});
    auto c = ready(AiFunctionType::continueWriting);
    blockingWait(c->start(text("写雪夜")));
    ASSERT_TRUE(waitUntil([&] { return c->snapshot().phase == AiSessionPhase::reviewing; }));
    // A one-word draft is too short: the review asks for a retry with its own hint.
    ASSERT_TRUE(c->snapshot().qualityReview && c->snapshot().qualityReview->retryHint);
    // Copied before the rewrite, because the second run brings a review of its own and the check
    // below needs the hint of the first.
    const QString hint = *c->snapshot().qualityReview->retryHint;
    blockingWait(c->rewrite(text("  更紧凑  ")));
    ASSERT_TRUE(c->snapshot().invocationDraft.has_value());
    const QString user = c->snapshot().invocationDraft->messages.last().content;
    // The expected order is the first instruction, then the review's hint, then the author's
    // words, each retry part under the same lead-in. The blanks around the author's words are
    // trimmed: "  更紧凑  " arrives as "更紧凑".
    const QString merged = text("写雪夜\n\n请结合上一次结果的问题重试：") + hint + text("\n\n请结合上一次结果的问题重试：更紧凑");
    EXPECT_TRUE(user.contains(merged)) << user.toStdString();
    ASSERT_TRUE(waitUntil([&] { return c->snapshot().phase == AiSessionPhase::reviewing; }));
    // Both runs end in reviewing, so it is this text that tells the second from the first.
    EXPECT_EQ(c->snapshot().completedText, text("第二稿"));
}

TEST_F(AiPanelSessionTest, LoadingAndStartFailuresKeepTheSessionUsable) {
    // The load error is compared with its English wording, so the language is set for the whole
    // test.
    const test::LocaleScope english(QStringLiteral("en"));
    // A missing chapter fails the relationship source: ready with no blocks; it may start only
    // with a selected text.
    const QString bond = story.addGraph(workId, QStringLiteral("bond"));
    story.addNode(bond, QStringLiteral("bond_character"), text("甲—乙"), Json::object(), 0);
    AiPanelSessionParams missing = params(AiFunctionType::continueWriting);
    missing.chapterId = QStringLiteral("no-such-chapter");
    auto c = session(missing);
    blockingWait(c->initialize());
    EXPECT_EQ(c->snapshot().phase, AiSessionPhase::ready);
    EXPECT_TRUE(c->snapshot().blocks.isEmpty());
    // Only the beginning is compared; the cause of the failure follows it.
    EXPECT_TRUE(c->snapshot().error.value_or(QString()).startsWith(QStringLiteral("Couldn't load the context: ")));
    EXPECT_FALSE(c->canStart());
    // The first session received a copy of the params, so this change reaches only the second one.
    missing.selectedText = text("她说。");
    auto withText = session(missing);
    blockingWait(withText->initialize());
    EXPECT_TRUE(withText->canStart());

    // No gateway address: told at once, and start sends nothing.
    baseUrl.clear();
    auto offline = ready(AiFunctionType::continueWriting);
    EXPECT_EQ(offline->snapshot().error, std::optional<QString>(QStringLiteral("backend_not_configured")));
    // The context comes from the local database, so its blocks are there even when no gateway is
    // configured.
    EXPECT_FALSE(offline->snapshot().blocks.isEmpty());
    blockingWait(offline->start(QString()));
    ASSERT_TRUE(waitUntil([&] { return isNot(*offline, AiSessionPhase::generating); }));
    EXPECT_EQ(offline->snapshot().error, std::optional<QString>(QStringLiteral("backend_not_configured")));
    EXPECT_TRUE(aiRequests(fakeai::streamPath).isEmpty());
    baseUrl = backEnd.baseUrl();

    // A budget below the prompt refuses the start; 0 means no limit.
    AiPromptConfigStore store(story.database);
    // Loads the whole map, changes one recipe and saves the map back, so the recipes of the other
    // functions stay as they were. The session is opened only after the save, so it finds the new
    // budget of 5 tokens.
    AiAssistRecipeMap recipes = blockingWait(store.loadAssistRecipes());
    AiAssistContextRecipe recipe = recipes.find(QStringLiteral("continueWriting")).value();
    recipe.tokenBudget = 5;
    recipes.put(recipe);
    blockingWait(store.saveAssistRecipes(recipes));
    auto tight = ready(AiFunctionType::continueWriting);
    blockingWait(tight->start(QString()));
    EXPECT_EQ(tight->snapshot().phase, AiSessionPhase::ready);
    EXPECT_EQ(tight->snapshot().error, std::optional<QString>(AiPanelSessionController::budgetExceeded));
    // Counts the requests of the whole test: the session without an address sent nothing either.
    EXPECT_TRUE(aiRequests(fakeai::streamPath).isEmpty());
}

// ---- Analysis functions

TEST_F(AiPanelSessionTest, AnOlderAnalysisArrivingLastChangesNothingAndDisposeIsQuiet) {
    // The server keeps each answer back until the test releases it, which lets the test choose the
    // order of arrival.
    backEnd.server().setHeld(backEnd.basePath + fakeai::jsonPath, true);
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath,
                   {fakeai::jsonOk(Json{{"chapter", {{"summary", "旧"}}}}), fakeai::jsonOk(Json{{"chapter", {{"summary", "新"}}}})});
    auto c = ready(AiFunctionType::analyzeChapter);
    // Runs detached because the task of an analysis waits for its reply, and that reply is held. A
    // blocking wait here would not come back.
    auto first = startDetached(c->start(QString()));
    // The first request must have reached the server before the second is sent. Replies are handed
    // out in order of arrival, so this ties 旧 to the older run and 新 to the newer one.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    c->cancelGeneration();
    auto second = startDetached(c->start(QString()));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    // Index 1 is the newer request. Its answer comes first, and the older one at index 0 follows
    // only after the result is on show.
    backEnd.server().release(1);
    ASSERT_TRUE(waitUntil([&] { return c->snapshot().phase == AiSessionPhase::reviewing; }));
    EXPECT_TRUE(c->snapshot().completedText.contains(text("新")));
    const AiPanelSessionSnapshot shown = c->snapshot();
    backEnd.server().release(0);
    ASSERT_TRUE(waitUntil([&] { return *first; }));
    EXPECT_EQ(c->snapshot(), shown);
    EXPECT_EQ(billings.size(), 2); // the older reply's charge still reaches the wallet

    // Destroyed while a call is on its way: the completion touches nothing.
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {fakeai::jsonOk(Json{{"chapter", {{"summary", "晚"}}}})});
    c->cancelGeneration();
    auto late = startDetached(c->start(QString()));
    // Both earlier answers have been released, so the one held now belongs to the new run.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // The controller is gone before the answer is let through, so the pending coroutine resumes
    // without its owner and still has to finish.
    c->dispose();
    c.reset();
    backEnd.server().releaseAll();
    EXPECT_TRUE(waitUntil([&] { return *late; }));
}

TEST_F(AiPanelSessionTest, SummarizeGivesIndentedJsonAndTheFixedReview) {
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {fakeai::jsonOk(Json{{"summary", "雪夜"}})});
    auto c = ready(AiFunctionType::summarize);
    blockingWait(c->start(QString()));
    ASSERT_TRUE(waitUntil([&] { return c->snapshot().phase == AiSessionPhase::reviewing; }));
    // The gateway's JSON is laid out anew with an indent of two spaces, and this text is also what
    // accept returns.
    EXPECT_EQ(c->snapshot().completedText, QStringLiteral("{\n  \"summary\": \"雪夜\"\n}"));
    ASSERT_TRUE(c->snapshot().qualityReview.has_value());
    EXPECT_EQ(c->snapshot().qualityReview->summary, AiPanelSessionController::analysisReviewSummary());
    const QList<FakeRequest> sent = aiRequests(fakeai::jsonPath);
    ASSERT_EQ(sent.size(), 1);
    ASSERT_TRUE(sent.first().json.has_value());
    EXPECT_EQ((*sent.first().json)["action"], "summarizeChapter");

    drafts = {draft(Json{{"mode", "analysis"}, {"rawText", "x"}}, QStringLiteral("ai_summarize"))};
    const AiPanelAcceptResult result = blockingWait(c->accept());
    EXPECT_EQ(result.acceptedText, std::optional<QString>(c->snapshot().completedText));
    EXPECT_FALSE(result.requiresReview);
}

// The panel goes while its accept still creates the suggestions, with the real mapper: the
// accept ends quietly and touches nothing of the controller that is gone.
TEST_F(AiPanelSessionTest, DisposingTheControllerWhileItsSuggestionsAreCreatedIsQuiet) {
    // The first round only disposes the controller, the second also destroys it. The two end
    // differently, as the last checks of the loop show.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "disposed");
        backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {fakeai::jsonOk(Json{{"chapter", {{"summary", "雪夜"}}}})});
        AiPanelSessionParams p = params(AiFunctionType::analyzeChapter);
        // The real mapper has to wait for its work, which leaves a moment to dispose the
        // controller in between. The fixture's creator finishes in one go and would leave none.
        p.createSuggestions = {};
        auto c = session(std::move(p));
        blockingWait(c->initialize());
        blockingWait(c->start(QString()));
        ASSERT_TRUE(waitUntil([&] { return c->snapshot().phase == AiSessionPhase::reviewing; }));
        auto result = std::make_shared<std::optional<AiPanelAcceptResult>>();
        auto gone = std::make_shared<bool>(false);
        // Task, result and flag are passed as parameters, not captured. A coroutine keeps its
        // parameters in its own frame, while captures live in the lambda object, which is gone at
        // the end of this statement although the coroutine still runs.
        auto accepting = startDetached([](UiTask<AiPanelAcceptResult> task, std::shared_ptr<std::optional<AiPanelAcceptResult>> out,
                                          std::shared_ptr<bool> gone) -> QCoro::Task<> {
            try {
                *out = co_await std::move(task);
            } catch (const OwnerGone &) {
                *gone = true;
            }
        }(c->accept(), result, gone));
        // If the accept were already finished here, the dispose below would interrupt nothing and
        // the test would prove nothing.
        EXPECT_FALSE(*accepting) << "the suggestions were created without waiting";
        c->dispose();
        if (destroy) c.reset();
        ASSERT_TRUE(waitUntil([&] { return *accepting; }));
        // Destroyed, the accept ends with its controller; disposed, it answers that nothing was made.
        EXPECT_EQ(*gone, destroy);
        ASSERT_EQ(result->has_value(), !destroy);
        if (!destroy) EXPECT_TRUE((*result)->suggestionIds.isEmpty());
    }
}

TEST_F(AiPanelSessionTest, AcceptingAnAnalysisWithReviewOffAppliesOnlyWhatMayGoUnreviewed) {
    // A block written by the author by hand. The third draft wants to rewrite it.
    const QString authorBlock = story.addBlock(workId, QStringLiteral("foreshadowing"), text("旧剑"), text("作者写的伏笔"),
                                               Json::object(), QStringLiteral("manual"));
    // Gives the chapter a summary of the author's own, so that the chapter_meta draft would
    // overwrite something.
    blockingWait(story.repository->updateChapterOutline(chapterId, text("作者的概要"), text("第一章")));
    const Json applies = {{"mode", "block_create"}, {"blockKind", "foreshadowing"}, {"title", "门"}, {"summary", "门后的脚步声"}};
    const Json worldRule = {{"mode", "block_create"}, {"blockKind", "world_rule"}, {"worldCategory", "rule"},
                            {"title", "夜禁"}, {"summary", "夜里不许出门"}, {"analysisImportance", "low"}};
    const Json authorUpdate = {{"mode", "block_update"}, {"blockKind", "foreshadowing"}, {"summary", "改写"}};
    const Json meta = {{"mode", "chapter_meta"}, {"summary", "AI 的概要"}, {"function", "推进"}};
    const Json failing = {{"mode", "block_update"}, {"blockKind", "foreshadowing"}, {"summary", "x"}};
    // The order matters, because the statuses further down are compared by position: a new block,
    // a world rule, an update of the author's block, the chapter summary, an update of a block
    // that does not exist, and one more new block.
    drafts = {draft(applies), draft(worldRule), draft(authorUpdate, QStringLiteral("ai_analyzeChapter"), authorBlock),
              draft(meta), draft(failing, QStringLiteral("ai_analyzeChapter"), QStringLiteral("gone")), draft(applies)};
    // Gives the last draft its own summary, so it is no copy of the first. It stands behind the
    // failing draft to show that one failure does not stop the rest.
    drafts.last().payload["summary"] = "窗外的影子";

    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {fakeai::jsonOk(Json{{"chapter", {{"summary", "雪夜"}}}})});
    setReview(false);
    auto c = ready(AiFunctionType::analyzeChapter);
    blockingWait(c->start(QString()));
    ASSERT_TRUE(waitUntil([&] { return c->snapshot().phase == AiSessionPhase::reviewing; }));
    const AiPanelAcceptResult result = blockingWait(c->accept());
    EXPECT_EQ(c->snapshot().phase, AiSessionPhase::applied);
    ASSERT_EQ(result.suggestionIds.size(), 6);
    EXPECT_FALSE(result.acceptedText.has_value());
    EXPECT_FALSE(result.requiresReview);
    QStringList statuses;
    for (const QString &id : result.suggestionIds) statuses << status(id);
    // The two new foreshadowing blocks are applied. The world rule stays proposed despite its low
    // importance, and so do the two drafts that would change the author's own text. The update of
    // the missing block ends as accepted: agreed to, but not applied.
    EXPECT_EQ(statuses, (QStringList{"applied", "proposed", "proposed", "proposed", "accepted", "applied"}));
    // Two drafts were applied, yet the caller is told once for the chapter.
    EXPECT_EQ(appliedNotices, QStringList{workId + QStringLiteral("/") + chapterId});

    // With review on nothing is applied and the review is asked for.
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {fakeai::jsonOk(Json{{"chapter", {{"summary", "雪夜"}}}})});
    setReview(true);
    drafts = {draft(Json{{"mode", "block_create"}, {"blockKind", "foreshadowing"}, {"title", "灯"}, {"summary", "熄灭的灯"}})};
    auto reviewed = ready(AiFunctionType::analyzeChapter);
    blockingWait(reviewed->start(QString()));
    ASSERT_TRUE(waitUntil([&] { return reviewed->snapshot().phase == AiSessionPhase::reviewing; }));
    const AiPanelAcceptResult asked = blockingWait(reviewed->accept());
    EXPECT_TRUE(asked.requiresReview);
    EXPECT_EQ(status(asked.suggestionIds.first()), QStringLiteral("proposed"));
    // Still the single notice from the first part: an accept that only asks for a review reports
    // nothing as applied.
    EXPECT_EQ(appliedNotices.size(), 1);

    // A mapper error returns to reviewing with it.
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {fakeai::jsonOk(Json{{"chapter", {{"summary", "雪夜"}}}})});
    creatorError = text("章节正文已更新，请重新分析。");
    auto refused = ready(AiFunctionType::analyzeChapter);
    blockingWait(refused->start(QString()));
    ASSERT_TRUE(waitUntil([&] { return refused->snapshot().phase == AiSessionPhase::reviewing; }));
    // The refusal arrives as an empty result and not as an exception. The session stays in
    // reviewing and carries the mapper's message as its error.
    EXPECT_EQ(blockingWait(refused->accept()), AiPanelAcceptResult{});
    EXPECT_EQ(refused->snapshot().phase, AiSessionPhase::reviewing);
    EXPECT_EQ(refused->snapshot().error, creatorError);
}

} // namespace
