// The outline refresh after an applied chapter analysis, with scripted outline services.
#include "context_story_fixture.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_panel_outline_refresher.h"
#include "l10n/localization_runtime.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Records messages in place of showing them. Texts and durations are appended together, so the
// same index in both lists belongs to one message.
class RecordedMessages final : public AiPanelOutlineMessages {
public:
    void show(const QString &text, std::chrono::milliseconds duration) override {
        shown << text;
        durations << duration.count();
    }
    void hideCurrent() override { ++hides; }
    QStringList shown;
    // In milliseconds: the 120'000 checked below is two minutes.
    QList<qint64> durations;
    int hides = 0;
};

// The first number counts merges already carried out, the second those still waiting for a
// decision; consolidation(2, 1) leads to a hint built from 2 and 1.
RhythmConsolidationResult consolidation(qint64 applied, qint64 proposed) {
    RhythmConsolidationResult result;
    result.appliedCount = applied;
    result.proposedCount = proposed;
    return result;
}

class AiPanelOutlineRefresherTest : public ::testing::Test {
protected:
    // The current localization and the backend resolver are set for the whole process and both
    // refer to this fixture, so the destructor has to take them back.
    AiPanelOutlineRefresherTest() : texts(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()) {
        blockingWait(texts.initialize(QStringLiteral("en")));
        LocalizationRuntime::setCurrent(&texts);
        // The lambda reads baseUrl when it is called, so a test can change the address after the
        // fixture is set up.
        AiPromptConfigStore::installBackendUrlResolver([this] { return baseUrl; });
    }
    // The body of a destructor runs before the members are destroyed, so the hooks are cleared
    // while texts and baseUrl still exist.
    ~AiPanelOutlineRefresherTest() override {
        AiPromptConfigStore::installBackendUrlResolver(nullptr);
        LocalizationRuntime::setCurrent(nullptr);
    }

    // Each scripted step writes its name to calls, then answers from the fixture's fields as they
    // stand at that moment. Tests set the fields beforehand and read the order of the steps from
    // calls.
    AiPanelOutlineServices services() {
        AiPanelOutlineServices s;
        s.proposeBeatMerges = [this](QString) -> QCoro::Task<RhythmConsolidationResult> {
            calls << QStringLiteral("merge");
            // The function is a coroutine, so the exception is kept in the task and surfaces where
            // the task is awaited.
            if (mergeFails) throw StateError(QStringLiteral("merge failed"));
            const RhythmConsolidationResult result = merges;
            co_return result;
        };
        s.proposeStageSplit = [this](QString) -> QCoro::Task<RhythmConsolidationResult> {
            calls << QStringLiteral("split");
            const RhythmConsolidationResult result = split;
            co_return result;
        };
        s.runForChangedChapter = [this](QString chapterId, QString, std::shared_ptr<BackendAiService> service)
            -> QCoro::Task<SummaryLadderOutcome> {
            // Written before the hold, so a test that sees this entry knows the run has begun and
            // will stay open until holdLadder is cleared. The chapter id tells parallel runs
            // apart.
            calls << QStringLiteral("ladder:") + chapterId;
            services_.append(service);
            while (holdLadder) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // Read after the hold, like outcome below, so a test may still change both while a run
            // is being held.
            if (ladderFails) throw StateError(QStringLiteral("ladder failed"));
            const SummaryLadderOutcome result = outcome;
            co_return result;
        };
        return s;
    }

    std::unique_ptr<AiPanelOutlineRefresher> refresher() {
        return std::make_unique<AiPanelOutlineRefresher>(
            story.repository, AiAccess([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }),
            AiBillingCallback{}, messages, services());
    }

    LocalizationRuntime texts;
    ContextStory story;
    std::shared_ptr<RecordedMessages> messages = std::make_shared<RecordedMessages>();
    // For the scripted runs it matters only that this is not blank: a blank address ends the
    // refresh before the ladder.
    QString baseUrl = QStringLiteral("http://127.0.0.1:9/api/inkvale");
    RhythmConsolidationResult merges;
    RhythmConsolidationResult split;
    SummaryLadderOutcome outcome;
    bool mergeFails = false;
    bool ladderFails = false;
    // While set, the scripted ladder sleeps in steps of 5 ms and does not end. A test must clear
    // it before waiting for the refresh, or that wait times out.
    bool holdLadder = false;
    QStringList calls;
    QList<std::shared_ptr<BackendAiService>> services_;
};

TEST_F(AiPanelOutlineRefresherTest, ASecondNoticeForTheSameChapterDoesNothingWhileAnotherChapterRuns) {
    holdLadder = true;
    auto r = refresher();
    // Starts the refresh without waiting for it; the returned flag turns true when it ends.
    auto first = startDetached(r->onChapterAnalysisApplied(QStringLiteral("w"), QStringLiteral("a")));
    ASSERT_TRUE(waitUntil([&] { return calls.contains(QStringLiteral("ladder:a")); }));
    EXPECT_TRUE(r->isRefreshing(QStringLiteral("a")));
    // The same chapter returns at once.
    EXPECT_NO_THROW(blockingWait(r->onChapterAnalysisApplied(QStringLiteral("w"), QStringLiteral("a"))));
    // The ladder for this chapter is still held, so the second call could not have returned had it
    // joined that run. The count of 1 shows that it did not start another either.
    EXPECT_EQ(calls.count(QStringLiteral("ladder:a")), 1);
    // The guard works per chapter: b reaches its own ladder while a is still held.
    auto other = startDetached(r->onChapterAnalysisApplied(QStringLiteral("w"), QStringLiteral("b")));
    ASSERT_TRUE(waitUntil([&] { return calls.contains(QStringLiteral("ladder:b")); }));
    holdLadder = false;
    ASSERT_TRUE(waitUntil([&] { return *first && *other; }));
    EXPECT_FALSE(r->isRefreshing(QStringLiteral("a")));
    EXPECT_EQ(messages->durations.first(), 120'000); // the summarizing message
}

TEST_F(AiPanelOutlineRefresherTest, TheOutcomeDecidesTheMessageAndTheHintFollowsIt) {
    struct Case {
        const char *label;
        RhythmConsolidationResult merges;
        RhythmConsolidationResult split;
        bool mergeFails;
        SummaryLadderOutcome outcome;
        QStringList calls;
        QString message;
    };
    // Two beat summaries and one book summary add up to the 3 expected in the "updated" message.
    SummaryLadderOutcome written;
    written.beatSummariesWritten = 2;
    written.bookSummaryWritten = 1;
    // Keeps the written counts and adds a note, so this row tests precedence: one blocked node
    // outweighs both.
    SummaryLadderOutcome blocked = written;
    blocked.nodesBlocked = 1;
    blocked.notes = {QStringLiteral("尚未建立正式大纲")};
    // Nothing written and nothing blocked, just the note, which has to lead to the "no outline"
    // message.
    SummaryLadderOutcome noOutline;
    noOutline.notes = {QStringLiteral("作品尚未建立正式大纲，跳过")};
    const QString hint = AiPanelOutlineRefresher::consolidationHint(2, 1);
    EXPECT_EQ(hint, appText(QStringLiteral("i18nAiPanelMerged"), {{QStringLiteral("count"), QStringLiteral("2")}}) +
                        appText(QStringLiteral("i18nAiPanelMergePending"), {{QStringLiteral("count"), QStringLiteral("1")}}));
    EXPECT_TRUE(hint.contains(QStringLiteral("2")) && hint.contains(QStringLiteral("1")));
    // The split runs only if the merge step succeeds and leaves nothing pending. With (2, 1) it is
    // skipped, so the scripted (5, 5) must not reach the hint; with (0, 0) it runs and its (1, 0)
    // becomes the hint. A failing merge empties the hint and skips the split, yet the ladder still
    // runs.
    const QList<Case> cases = {
        {"merged and pending: no split", consolidation(2, 1), consolidation(5, 5), false, written,
         {"merge", "ladder:c"},
         appText(QStringLiteral("i18nAiPanelUpdated"), {{QStringLiteral("count"), QStringLiteral("3")}, {QStringLiteral("hint"), hint}})},
        {"nothing pending: split too", consolidation(0, 0), consolidation(1, 0), false, SummaryLadderOutcome{},
         {"merge", "split", "ladder:c"},
         appText(QStringLiteral("i18nAiPanelNoUpdate"),
                 {{QStringLiteral("hint"), AiPanelOutlineRefresher::consolidationHint(1, 0)}})},
        {"consolidation fails: empty hint", consolidation(2, 0), consolidation(0, 0), true, SummaryLadderOutcome{},
         {"merge", "ladder:c"}, appText(QStringLiteral("i18nAiPanelNoUpdate"), {{QStringLiteral("hint"), QString()}})},
        {"blocked wins over the note", consolidation(0, 0), consolidation(0, 0), false, blocked,
         {"merge", "split", "ladder:c"}, appText(QStringLiteral("i18nAiPanelPartialFailed"))},
        {"no outline", consolidation(0, 0), consolidation(0, 0), false, noOutline,
         {"merge", "split", "ladder:c"}, appText(QStringLiteral("i18nAiPanelNoOutline"))},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.label);
        // The recorders belong to the fixture and are shared by all rows, so they are emptied
        // before each one.
        calls.clear();
        messages->shown.clear();
        merges = entry.merges;
        split = entry.split;
        mergeFails = entry.mergeFails;
        outcome = entry.outcome;
        auto r = refresher();
        blockingWait(r->onChapterAnalysisApplied(QStringLiteral("w"), QStringLiteral("c")));
        EXPECT_EQ(calls, entry.calls);
        // Comparing the whole list pins exactly two messages, the progress text first and the
        // result second.
        EXPECT_EQ(messages->shown, (QStringList{appText(QStringLiteral("i18nAiPanelSummarizing")), entry.message}));
    }
}

TEST_F(AiPanelOutlineRefresherTest, NoBackendFailuresAndAClosedSheet) {
    // No gateway address: one message, no summary run.
    baseUrl = QStringLiteral("  ");
    // The consolidation comes before the check of the address, so its one merge still appears in
    // the hint of the "no backend" message.
    merges = consolidation(1, 0);
    // The temporary refresher lives until the end of the full expression, and so for as long as
    // blockingWait runs.
    blockingWait(refresher()->onChapterAnalysisApplied(QStringLiteral("w"), QStringLiteral("c")));
    EXPECT_EQ(messages->shown, QStringList{appText(QStringLiteral("i18nAiPanelNoBackend"),
                                                   {{QStringLiteral("hint"), AiPanelOutlineRefresher::consolidationHint(1, 0)}})});
    EXPECT_FALSE(calls.contains(QStringLiteral("ladder:c")));

    // A failing summary run: the retry message, the failure passed on, the client disposed.
    baseUrl = QStringLiteral("http://127.0.0.1:9/api/inkvale");
    messages->shown.clear();
    ladderFails = true;
    auto r = refresher();
    EXPECT_THROW(blockingWait(r->onChapterAnalysisApplied(QStringLiteral("w"), QStringLiteral("c"))), StateError);
    EXPECT_EQ(messages->shown.last(), appText(QStringLiteral("i18nAiPanelRetryFailed")));
    // A failure has to release the chapter as well; otherwise later notices for it would be turned
    // away as already running.
    EXPECT_FALSE(r->isRefreshing(QStringLiteral("c")));
    ladderFails = false;

    // The sheet goes while the summary runs: the refresh ends, showing nothing more.
    holdLadder = true;
    // A recorder of its own keeps this part apart from the messages above and lets the test give
    // up its share.
    auto sink = std::make_shared<RecordedMessages>();
    auto closing = std::make_unique<AiPanelOutlineRefresher>(
        story.repository, AiAccess([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }),
        AiBillingCallback{}, sink, services());
    auto done = startDetached(closing->onChapterAnalysisApplied(QStringLiteral("w"), QStringLiteral("d")));
    ASSERT_TRUE(waitUntil([&] { return calls.contains(QStringLiteral("ladder:d")); }));
    // Copied now, because the recorder is out of reach once the test lets go of it. The one entry
    // is the progress message.
    const QStringList before = sink->shown;
    sink.reset();
    // The order matters: the refresher goes while the ladder is held, and only then is the ladder
    // released, so the refresh resumes with its owner gone and still has to end.
    closing.reset();
    holdLadder = false;
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(before.size(), 1);
}

} // namespace

namespace {

TEST_F(AiPanelOutlineRefresherTest, WithoutAFollowUpTheRealLadderRunsUnderARunOfItsOwn) {
    const QString work = story.newWork(QStringLiteral("无大纲"));
    const QString chapter = story.addChapter(work, QStringLiteral("第1章"), QStringLiteral("正文。"), QStringLiteral("概要"));
    AiPanelOutlineServices s = services();
    // An empty function makes the refresher use the real ladder, while merge and split stay
    // scripted.
    s.runForChangedChapter = nullptr;
    AiPanelOutlineRefresher real(story.repository,
                                 AiAccess([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }),
                                 AiBillingCallback{}, messages, s);
    blockingWait(real.onChapterAnalysisApplied(work, chapter));
    EXPECT_EQ(messages->shown.last(), appText(QStringLiteral("i18nAiPanelNoOutline")));
    // A work without an outline is skipped, not failed: the ladder still leaves exactly one
    // node_summary run for this work, marked completed.
    EXPECT_EQ(story.count(QStringLiteral("SELECT COUNT(*) FROM ai_analysis_runs WHERE work_id = ? AND mode = 'node_summary' "
                                         "AND status = 'completed'"),
                          {SqlValue(work)}),
              1);
}

} // namespace
