// One step of the summary ladder: the prompt, the fan-in, reading replies and the one retry,
// against the fake gateway on 127.0.0.1.
#include "ai_gateway_fixture.h"
#include "shared_kit_test_support.h"

#include "features/ai/data/rhythm_summary_composer.h"
#include "features/ai/domain/summary_ladder_prompt.h"
#include "features/story/domain/story_refusal.h"

#include <QFile>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The summary doubles as the id, so children with different summaries also have different ids.
SummaryChildInput composerChild(const QString &summary, const QString &turn = {}, QStringList threads = {},
                                QStringList changes = {}) {
    SummaryChildInput child;
    child.id = summary;
    child.summary = summary;
    child.turn = turn;
    child.openThreads = std::move(threads);
    child.entityChanges = std::move(changes);
    return child;
}

QList<SummaryChildInput> composerChildren(int count) {
    QList<SummaryChildInput> children;
    for (int n = 1; n <= count; ++n) children << composerChild(QStringLiteral("第%1章概要").arg(n));
    return children;
}

// One composer serves all the calls of a test, so its cost keeps adding up, and waits, callbacks
// and the request log have to be reset between cases.
class RhythmSummaryComposerTest : public AiGatewayFixture {
protected:
    // The injected sleeper only notes the delay it was asked for and returns at once. The retry
    // can be checked by its milliseconds without the test waiting.
    RhythmSummaryComposerTest()
        : composer(std::shared_ptr<AiService>(service()), [this](qint64 ms) -> QCoro::Task<> {
              waits << ms;
              co_return;
          }) {}

    // The callback counts what the composer reports as calls, to be compared with the requests
    // that reached the gateway. A failure is thrown from here; tests that want its code go through
    // failureOf.
    SummaryLadderGeneration generate(const QList<SummaryChildInput> &children, qint64 target = 400) {
        std::function<void()> count = [this] { ++callbacks; };
        return blockingWait(composer.generate(children, SummaryLadderLevel::beat, count, target, QStringLiteral("第一幕")));
    }
    void script(QList<LoopbackHttpServer::Reply> replies) {
        backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, std::move(replies));
    }
    // Message 0 is the system prompt and message 1 the user's text. Requests are numbered from the
    // last clearing of the log.
    QString userText(qsizetype index) {
        return json::toQString((*aiRequests(fakeai::jsonPath).at(index).json)["messages"][1]["content"].get<std::string>());
    }

    QList<qint64> waits;
    int callbacks = 0;
    RhythmSummaryComposer composer;
};

TEST(SummaryLadderPromptTest, PromptsMatchTheGoldenTexts) {
    const struct {
        const char *name;
        SummaryLadderLevel level;
        qint64 target;
        QString title;
        QList<SummaryChildInput> children;
    } cases[] = {
        {"beat", SummaryLadderLevel::beat, 400, QStringLiteral("第一幕"),
         {composerChild(QStringLiteral(" 林舟离开山村。 "), QStringLiteral(" 出走 "), {QStringLiteral("信物下落"), QStringLiteral("师父生死")},
                        {QStringLiteral("character·林舟：少年→游侠")}),
          composerChild(QStringLiteral("苏晚出场。"))}},
        {"stage", SummaryLadderLevel::stage, 150, QStringLiteral("上卷"), {composerChild(QStringLiteral("小节奏一概要"))}},
        {"book", SummaryLadderLevel::book, 1200, QStringLiteral("长夜"),
         {composerChild(QStringLiteral("上卷概要"), {}, {QStringLiteral("断桥之约")}), composerChild(QStringLiteral("下卷概要"))}},
    };
    // All three prompts go into one text under headings, so the order of the cases has to match
    // the order in the golden file.
    QString text;
    for (const auto &c : cases) {
        const SummaryLadderPrompt prompt = buildSummaryLadderPrompt(c.children, c.level, c.target, c.title);
        text += QStringLiteral("=== %1 system ===\n").arg(QLatin1String(c.name)) + prompt.system +
                QStringLiteral("\n=== %1 user ===\n").arg(QLatin1String(c.name)) + prompt.user + QLatin1Char('\n');
    }
    QFile golden(QStringLiteral(INKVALE_AI_GOLDEN_DIR "/summary_ladder_prompts.txt"));
    // Opened without text mode, so line endings are compared as they stand on disk.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(text, QString::fromUtf8(golden.readAll()));
}

TEST_F(RhythmSummaryComposerTest, FanInSummarisesGroupsOfTenFirst) {
    // Ten children still fit into one request. Eleven make groups of 10 and 1 and a closing
    // request, 3 calls in all; 25 make 10, 10 and 5 and so 4 calls.
    const struct {
        int children;
        qint64 target;
        int calls;
        // The target the group requests ask for, and how many summaries the last request lists.
        qint64 chunkTarget;
        int finalChildren;
    } cases[] = {
        {10, 400, 1, 0, 10},
        {11, 400, 3, 240, 2},
        {25, 400, 4, 240, 3},
        {12, 150, 3, 120, 2},
    };
    for (const auto &c : cases) {
        backEnd.clearLog();
        callbacks = 0;
        const SummaryLadderGeneration generation = generate(composerChildren(c.children), c.target);
        EXPECT_FALSE(generation.summary.isEmpty());
        EXPECT_EQ(callbacks, c.calls) << c.children;
        ASSERT_EQ(aiRequests(fakeai::jsonPath).size(), c.calls) << c.children;
        // The closing request goes out last and lists one summary per group, which its opening
        // words count.
        const QString last = userText(c.calls - 1);
        EXPECT_TRUE(last.startsWith(QStringLiteral("请把下面 %1 段").arg(c.finalChildren))) << c.children;
        // A single request has no groups, so there is neither a group target nor anything carried
        // up to look for.
        if (c.chunkTarget == 0) continue;
        const QList<FakeRequest> sent = aiRequests(fakeai::jsonPath);
        const Json &first = *sent.first().json;
        EXPECT_TRUE(json::toQString(first["messages"][0]["content"].get<std::string>())
                        .contains(QStringLiteral("目标约 %1 字").arg(c.chunkTarget)))
            << c.children;
        // A group's threads are carried up, its turn is not.
        EXPECT_TRUE(last.contains(QStringLiteral("   未收线：被调包的信物落在谁手里；断桥那头等着他们的是什么人"))) << c.children;
        // A turn would stand in brackets before the summary, so this opening bracket with the name
        // would give it away.
        EXPECT_FALSE(last.contains(QStringLiteral("[林舟"))) << c.children;
    }
    // No children, no call.
    backEnd.clearLog();
    // The result equals a default value, so a caller cannot tell it from an empty generation
    // except by having passed no children.
    EXPECT_EQ(generate({}), SummaryLadderGeneration{});
    EXPECT_TRUE(aiRequests(fakeai::jsonPath).isEmpty());
}

TEST_F(RhythmSummaryComposerTest, RepliesAreReadByPresence) {
    // The message compared at the end of the test is the Chinese one, so the language is set for
    // the whole test.
    const LocaleScope chinese(QStringLiteral("zh"));
    const QString missing = QStringLiteral("AI 摘要响应缺少有效 summary 字段");
    // The first field present decides, in the order summary, text, content. Null counts as absent
    // and falls through, while a blank or a number is present, so a good text beside it does not
    // help.
    const struct {
        const char *reply;
        QString summary;
        QString turn;
        // At most three changes are kept, after blanks and nulls are dropped: from 甲, a blank,
        // null, 乙, 丙 and 丁 remain 甲, 乙 and 丙. A plain string where openThreads should be a list
        // gives an empty list, whereas a turn that is a number fails the reply.
        QStringList changes;
        // The failure's code; empty for a good reply.
        QString error;
    } cases[] = {
        {R"({"text":" 只有正文 "})", QStringLiteral("只有正文"), {}, {}, {}},
        {R"({"summary":" ","text":"正文"})", {}, {}, {}, StoryRefusal::aiSummaryFieldMissing},
        {R"({"summary":null,"text":null,"content":"内容"})", QStringLiteral("内容"), {}, {}, {}},
        {R"({"summary":7})", {}, {}, {}, StoryRefusal::aiSummaryFieldMissing},
        {R"({"summary":"好","turn":3})", {}, {}, {}, QStringLiteral("format_error")},
        {R"({"summary":"好","turn":null,"entityChanges":["甲"," ",null,"乙","丙","丁"],"openThreads":"线"})",
         QStringLiteral("好"), {}, {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}, {}},
        {R"({"summary":"好","turn":" 转折 "})", QStringLiteral("好"), QStringLiteral("转折"), {}, {}},
    };
    for (const auto &c : cases) {
        backEnd.clearLog();
        // The cost adds up over calls, so without this reset the second case would no longer see
        // 1.5.
        composer.cost = AiNumber();
        script({fakeai::jsonOk(aiJson(c.reply))});
        std::function<void()> none;
        // Good and bad replies take the same way here, so billing and the number of requests are
        // checked for both.
        const std::exception_ptr failure =
            failureOf(composer.generate({composerChild(QStringLiteral("概要"))}, SummaryLadderLevel::beat, none, 400,
                                        QStringLiteral("幕")));
        // Billed before the reply was read, and never retried.
        EXPECT_EQ(composer.cost, AiNumber(1.5)) << c.reply;
        EXPECT_EQ(aiRequests(fakeai::jsonPath).size(), 1) << c.reply;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(failureCode(failure), c.error) << c.reply;
            continue;
        }
        ASSERT_FALSE(failure) << c.reply;
        // The first reply is used up, and failureOf returns no generation, so a good reply is
        // queued again to read its fields.
        script({fakeai::jsonOk(aiJson(c.reply))});
        const SummaryLadderGeneration generation = generate({composerChild(QStringLiteral("概要"))});
        EXPECT_EQ(generation.summary, c.summary) << c.reply;
        EXPECT_EQ(generation.turn, c.turn) << c.reply;
        EXPECT_EQ(generation.entityChanges, c.changes) << c.reply;
        EXPECT_TRUE(generation.openThreads.isEmpty()) << c.reply;
    }
    script({fakeai::jsonOk(aiJson(R"({"summary":""})"))});
    try {
        generate({composerChild(QStringLiteral("概要"))});
        ADD_FAILURE() << "a blank summary was accepted";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), missing);
    }
}

TEST_F(RhythmSummaryComposerTest, OnlyTransientGatewayCodesAreRetriedOnceAfterTwoSeconds) {
    const auto failing = [](int status, const char *code) {
        return LoopbackHttpServer::Reply::json(status, Json{{"ok", false}, {"code", code}});
    };
    // Two codes with status 503 are repeated after 2000 ms; 402 and 400 fail at once. If the
    // second attempt fails too, its code reaches the caller, as there is no third.
    const struct {
        QList<LoopbackHttpServer::Reply> replies;
        QString error;
        int requests;
        QList<qint64> waits;
    } cases[] = {
        {{failing(503, "upstream_timeout"), failing(503, "upstream_timeout")}, QStringLiteral("upstream_timeout"), 2, {2000}},
        {{failing(402, "insufficient_credits")}, QStringLiteral("insufficient_credits"), 1, {}},
        {{failing(400, "upstream_rejected")}, QStringLiteral("upstream_rejected"), 1, {}},
        {{failing(503, "operation_in_progress"), fakeai::jsonOk(Json{{"summary", "第二次"}})}, {}, 2, {2000}},
    };
    for (const auto &c : cases) {
        backEnd.clearLog();
        waits.clear();
        script(c.replies);
        std::function<void()> none;
        const std::exception_ptr failure = failureOf(
            composer.generate({composerChild(QStringLiteral("概要"))}, SummaryLadderLevel::beat, none, 400, QStringLiteral("幕")));
        // No exception stands for the empty code, which is how the last case expresses its success
        // on the second attempt.
        EXPECT_EQ(failure ? failureCode(failure) : QString(), c.error);
        EXPECT_EQ(waits, c.waits) << c.error.toStdString();
        const QList<FakeRequest> requests = aiRequests(fakeai::jsonPath);
        ASSERT_EQ(requests.size(), c.requests) << c.error.toStdString();
        if (requests.size() == 2) {
            // With the same key the gateway could take the second request for a repeat of the
            // first, so each attempt has to bring its own.
            EXPECT_NE(requests[0].header("Idempotency-Key"), requests[1].header("Idempotency-Key"));
        }
    }
    // The log was cleared at the start of each case, so this reads the repeated request of the
    // last one. It must be as complete as a first attempt.
    const QList<FakeRequest> sent = aiRequests(fakeai::jsonPath);
    const Json &body = *sent.last().json;
    EXPECT_EQ(body["action"], "summarizeChapter");
    EXPECT_EQ(body["qualityTier"], "standard");
    EXPECT_EQ(body["temperature"], 0.3);
    EXPECT_FALSE(body.contains("limits"));
    // A StateError comes from the program itself and carries no gateway code, so trying again is
    // not considered.
    EXPECT_EQ(RhythmSummaryComposer::_isTransientAiError(std::make_exception_ptr(StateError(QStringLiteral("x")))), false);
}

} // namespace
