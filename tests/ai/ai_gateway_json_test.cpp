/*
 * Drives the JSON call of the gateway service against a scripted loopback server and checks both
 * ends: the request the server logged, and the result, exception or billing echo the caller got. A
 * test usually scripts the next reply, runs the call to its end with a blocking wait and then
 * reads the log. The clock and the sequence behind the operation keys are set through free
 * functions and shared by services, so tests that rely on exact keys set them first.
 */
#include "ai_gateway_fixture.h"
#include "features/social_core/domain/server_error_codes.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpServer>

#include <limits>

namespace inkvale::test {
namespace {

using Reply = LoopbackHttpServer::Reply;

class AiGatewayJsonTest : public AiGatewayFixture {};

TEST_F(AiGatewayJsonTest, SendsExactHeadersAndBodyAndReadsDataBillingAndUsage) {
    // Blanks around the stored token must not reach the header: the value expected below is built
    // from the trimmed token.
    token = QStringLiteral("  ") + token + QStringLiteral("\n");
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {fakeai::jsonOk(Json{{"candidates", Json::array()}})});
    auto ai = service();
    // The options are the reasoning mode, the output token limit and the idempotency key, in that
    // order. With no key given the service makes one itself, which the pattern below checks.
    const AiJsonResult result = blockingWait(ai->analyzeJsonWithOptions(
        QStringLiteral("generateChapterTitle"), sampleMessages, QStringLiteral("advanced"), 0.7,
        AiJsonCallOptions{QStringLiteral("off"), 1200, std::nullopt}));

    const FakeRequest request = backEnd.last(QStringLiteral("POST"), fakeai::jsonPath);
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token.trimmed().toUtf8());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ivai-\\d+-\\d+$"))
                    .match(QString::fromUtf8(request.header("Idempotency-Key").value_or("")))
                    .hasMatch());
    // Compared as text and not as parsed JSON, so the order of the fields and the unescaped UTF-8
    // are part of what is checked.
    EXPECT_EQ(request.body.toStdString(),
              R"({"messages":[{"role":"system","content":"你是编辑。"},{"role":"user","content":"续写：他推开门。"}],)"
              R"("action":"generateChapterTitle","qualityTier":"advanced","temperature":0.7,"reasoning":"off",)"
              R"("limits":{"maxOutputTokens":1200}})");
    EXPECT_EQ(result.data, Json({{"candidates", Json::array()}}));
    // The test hands the reply helper nothing but the data, so these billing and usage figures are
    // the helper's own.
    EXPECT_EQ(result.billing, (AiBillingResult{1.5, 98.5}));
    EXPECT_EQ(result.usage, (AiTokenUsage{812, 95, 0}));
    EXPECT_EQ(billings, QList<AiBillingResult>{(AiBillingResult{1.5, 98.5})});

    // The plain form: its defaults, no reasoning and no limits.
    blockingWait(ai->analyzeJson(sampleMessages, QStringLiteral("standard")));
    // This call goes through the same service but scripts no reply; the fake answers by itself and
    // only the request matters here.
    const Json body = *backEnd.last(QStringLiteral("POST"), fakeai::jsonPath).json;
    EXPECT_EQ(body["action"], "analyzeChapter");
    EXPECT_EQ(body["temperature"], 0.3);
    EXPECT_FALSE(body.contains("reasoning"));
    EXPECT_FALSE(body.contains("limits"));
}

TEST_F(AiGatewayJsonTest, FailedRepliesRaiseTheirCodes) {
    enum class Kind { gateway, insufficient, malformed, text };
    // One scripted reply with the exception type, the code and the number of billing echoes it
    // must lead to.
    struct Case {
        const char *name;
        Reply reply;
        Kind kind;
        QString code;
        int billingEchoes = 0;
    };
    // The target is on the same server, so a client that followed it would leave a second request
    // in the log counted below.
    Reply redirect = Reply::text(302, "");
    redirect.headers = {{"Location", "/api/inkvale/elsewhere"}};
    // A code in the reply wins over the fallback, even an empty one, and "insufficient_credits"
    // selects the points exception under status 200 as well as 402. Only the boolean true counts
    // as ok; the text "true" fails. In the last case data is an array, so the call fails, yet the
    // billing that came with it is still reported once.
    const QList<Case> cases{
        {"402 without code", Reply::text(402, ""), Kind::insufficient, QStringLiteral("insufficient_credits")},
        {"500 with code", Reply::json(500, Json{{"code", "upstream_timeout"}}), Kind::gateway,
         QStringLiteral("upstream_timeout")},
        {"503 HTML", Reply::text(503, "<html>busy</html>", "text/html"), Kind::gateway,
         QStringLiteral("ai_request_failed")},
        {"empty code kept", Reply::json(400, Json{{"code", ""}}), Kind::gateway, QString()},
        {"ok false", Reply::json(200, Json{{"ok", false}}), Kind::gateway, QStringLiteral("ai_request_failed")},
        {"ok as text", Reply::json(200, Json{{"ok", "true"}, {"data", Json::object()}}), Kind::gateway,
         QStringLiteral("ai_request_failed")},
        {"not ok with code", Reply::json(200, Json{{"ok", false}, {"code", "insufficient_credits"}}),
         Kind::insufficient, QStringLiteral("insufficient_credits")},
        {"200 not JSON", Reply::text(200, "Service temporarily unavailable"), Kind::malformed,
         QStringLiteral("malformed_response")},
        {"redirect not followed", redirect, Kind::gateway, QStringLiteral("ai_request_failed")},
        {"200 not UTF-8", Reply::text(200, "{\"ok\":true,\"data\":{\"text\":\"caf\xE9\"}}", "application/json"),
         Kind::text, QStringLiteral("invalid_utf8")},
        {"data not an object", Reply::json(200, Json{{"ok", true}, {"data", Json::array({1})}, {"billing", {{"billedUnits", 1}}}}),
         Kind::gateway, QStringLiteral("ai_request_failed"), 1},
    };
    auto ai = service();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The billing list and the request log are shared by the cases, so both are emptied here;
        // otherwise the counts at the end of the loop would add up.
        billings.clear();
        backEnd.clearLog();
        backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {c.reply});
        const auto error = failureOf(ai->analyzeJson(sampleMessages, QStringLiteral("standard")));
        EXPECT_EQ(failureCode(error), c.code);
        switch (c.kind) {
        case Kind::gateway: EXPECT_TRUE(failureIs<AiGatewayException>(error)); break;
        case Kind::insufficient: EXPECT_TRUE(failureIs<AiInsufficientPointsException>(error)); break;
        case Kind::malformed: EXPECT_TRUE(failureIs<MalformedResponseError>(error)); break;
        // Broken UTF-8 still arrives as an AppException, since its code could be read above, but
        // not as an answer of the gateway.
        case Kind::text: EXPECT_FALSE(failureIs<AiGatewayException>(error)); break;
        }
        EXPECT_EQ(billings.size(), c.billingEchoes);
        EXPECT_EQ(backEnd.requests().size(), 1) << "one request, no redirect followed";
    }
}

TEST_F(AiGatewayJsonTest, NothingIsSentWithoutATokenOrAUsableBaseUrl) {
    // With the sequence at 41 the next key ends in 42. Had the two blank tokens below used up a
    // key each, the check after the loop would see 44.
    setAiOperationSequenceForTesting(41);
    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        token = blank;
        // The service is a temporary of this expression. It lives until failureOf has finished
        // waiting, so the task never runs on a destroyed service.
        const auto error = failureOf(service()->analyzeJson(sampleMessages, QStringLiteral("standard")));
        EXPECT_TRUE(failureIs<AiAuthRequiredException>(error));
    }
    EXPECT_TRUE(newOperationId().endsWith(QStringLiteral("-42"))) << "a refused call uses no key";

    const QString plainHttp = QStringLiteral("http://127.0.0.2:%1/api/inkvale").arg(backEnd.port());
    for (const QString &base : {QString(), QStringLiteral("  "), plainHttp, QStringLiteral("ftp://127.0.0.1/x")}) {
        const auto error = failureOf(service({}, base)->analyzeJson(sampleMessages, QStringLiteral("standard")));
        EXPECT_EQ(failureCode(error), ServerErrorCodes::backendNotConfigured) << base.toStdString();
    }
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(AiGatewayJsonTest, TransportFailuresRaiseTheClientNetworkCodes) {
    struct Case {
        const char *name;
        Reply reply;
        QString code;
    };
    const QList<Case> cases{
        {"hung reply", Reply::noAnswer(), ServerErrorCodes::networkTimeout},
        {"reply over the limit", Reply::json(200, Json{{"ok", true}, {"data", {{"text", std::string(5000, 'x')}}}}),
         QStringLiteral("ai_response_too_large")},
    };
    // The hung reply is given up after 300 ms without data. The other reply carries 5000
    // characters of text, which alone exceed the cap of 4096 bytes whatever the JSON around them
    // adds.
    BackendAiServiceOptions options;
    options.idleTimeoutMs = 300;
    options.maxTextReplyBytes = 4096;
    auto ai = service(options);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {c.reply});
        const auto error = failureOf(ai->analyzeJson(sampleMessages, QStringLiteral("standard")));
        EXPECT_EQ(failureCode(error), c.code);
        // Fails when a case other than the oversized one is raised as a gateway exception: a
        // timeout is no answer from the gateway and must stay distinguishable from one.
        EXPECT_FALSE(failureIs<AiGatewayException>(error) && c.code != QLatin1String("ai_response_too_large"));
    }

    // Nothing listens there.
    quint16 closedPort = 0;
    {
        // The system picks a free port for the probe, and leaving the block closes it again. The
        // port number is therefore valid, but a connection to it is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        closedPort = probe.serverPort();
    }
    const auto refused = failureOf(service({}, QStringLiteral("http://127.0.0.1:%1/api").arg(closedPort))
                                       ->analyzeJson(sampleMessages, QStringLiteral("standard")));
    EXPECT_EQ(failureCode(refused), ServerErrorCodes::networkUnavailable);
}

TEST_F(AiGatewayJsonTest, ReplyTextIsDecodedInItsCharset) {
    // The byte E9 is "é" in ISO-8859-1 but is no valid UTF-8 before a quote. Plain text without a
    // charset and JSON that names one must both read it as Latin-1, whereas JSON without a charset
    // fails on the same byte in the failure cases above.
    const QByteArray latin1 = R"({"ok":true,"data":{"text":"caf)" + QByteArray("\xE9") + R"("}})";
    auto ai = service();
    for (const QByteArray &type : {QByteArray("text/plain"), QByteArray("application/json; charset=ISO-8859-1")}) {
        backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {Reply::text(200, latin1, type)});
        const AiJsonResult result = blockingWait(ai->analyzeJson(sampleMessages, QStringLiteral("standard")));
        EXPECT_EQ(result.data["text"], "caf\u00e9") << type.toStdString();
    }
}

TEST_F(AiGatewayJsonTest, ARefusedTokenIsRenewedOnceAndTheRequestRepeatedWithTheSameKey) {
    BackendAiServiceOptions options;
    options.refreshToken = renewal();
    QStringList ended;
    // The hook records which token's session is ended, so the test can tell the renewed token from
    // the stale one.
    options.endRefusedSession = [&ended](QString refused) -> QCoro::Task<> {
        ended << refused;
        co_return;
    };
    auto ai = service(options);
    expireToken();
    // Copied before the call, because the renewal overwrites the member while the request is under
    // way.
    const QString stale = token;
    const AiJsonResult result = blockingWait(ai->analyzeJson(sampleMessages, QStringLiteral("standard")));
    EXPECT_TRUE(ended.isEmpty()) << "a renewal the gateway takes ends nothing";
    EXPECT_EQ(result.data["action"], "analyzeChapter");
    const auto sent = aiRequests(fakeai::jsonPath);
    ASSERT_EQ(sent.size(), 2);
    // The first attempt carries the stale token and the second the renewed one. The key stays the
    // same, which marks both as one operation for the server.
    EXPECT_EQ(sent[0].bearer(), stale);
    EXPECT_EQ(sent[1].bearer(), token);
    EXPECT_EQ(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));

    // A renewal the gateway refuses again, and one that fails: "unauthorized", no third try.
    backEnd.accounts().accessTokensExpired = true;
    backEnd.clearLog();
    // Even a freshly issued token is refused now, so the call renews once, repeats once and then
    // gives up. By the check below, the token member holds the renewed token, and that is the
    // session which must have ended.
    EXPECT_EQ(failureCode(failureOf(ai->analyzeJson(sampleMessages, QStringLiteral("standard")))),
              QStringLiteral("unauthorized"));
    EXPECT_EQ(aiRequests(fakeai::jsonPath).size(), 2);
    // The session of the refused renewal ends, as one the account refuses.
    EXPECT_EQ(ended, QStringList{token});

    BackendAiServiceOptions failing;
    // An empty result means there is no new token to repeat the request with, so a single request
    // is sent and the refusal is raised.
    failing.refreshToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    backEnd.clearLog();
    EXPECT_EQ(failureCode(failureOf(service(failing)->analyzeJson(sampleMessages, QStringLiteral("standard")))),
              QStringLiteral("unauthorized"));
    EXPECT_EQ(aiRequests(fakeai::jsonPath).size(), 1);
}

TEST_F(AiGatewayJsonTest, OperationIdsShareOneSequenceThatWrapsAndARetryKeepsItsKey) {
    // A key is made of the clock value and the sequence number. With the clock held still, keys
    // differ by the number alone: from 999,998 it goes to 999999, wraps to 0, and the two calls
    // below get 1 and 2 although each uses a service of its own.
    setAiOperationClockForTesting([] { return qint64(1'700'000'000'123'456); });
    setAiOperationSequenceForTesting(999'998);
    EXPECT_EQ(newOperationId(), QStringLiteral("ivai-1700000000123456-999999"));
    EXPECT_EQ(newOperationId(), QStringLiteral("ivai-1700000000123456-0"));
    blockingWait(service()->analyzeJson(sampleMessages, QStringLiteral("standard")));
    blockingWait(service()->analyzeJson(sampleMessages, QStringLiteral("standard")));
    const auto sent = aiRequests(fakeai::jsonPath);
    EXPECT_EQ(sent[0].header("Idempotency-Key"), QByteArray("ivai-1700000000123456-1"));
    EXPECT_EQ(sent[1].header("Idempotency-Key"), QByteArray("ivai-1700000000123456-2"));

    // The caller retrying one operation passes the key of its first attempt.
    const QString first = QString::fromUtf8(*sent[0].header("Idempotency-Key"));
    // A key passed in the options is sent unchanged in place of a generated one.
    blockingWait(service()->analyzeJsonWithOptions(QStringLiteral("analyzeChapter"), sampleMessages,
                                                     QStringLiteral("standard"), 0.3, {std::nullopt, std::nullopt, first}));
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), fakeai::jsonPath).header("Idempotency-Key"), first.toUtf8());
    // The fixed clock was not set on a service but through a free function, so it would outlast
    // this test if it were left in place.
    setAiOperationClockForTesting({});
}

TEST_F(AiGatewayJsonTest, DisposingEndsRunningRequestsAndRefusesNewOnes) {
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {Reply::noAnswer()});
    auto ai = service();
    // The task is kept and not awaited. Waiting for the logged request makes sure the call is
    // really running when the service is disposed of.
    auto running = ai->analyzeJson(sampleMessages, QStringLiteral("standard"));
    ASSERT_TRUE(waitUntil([&] { return !aiRequests(fakeai::jsonPath).isEmpty(); }));
    // The stream sends one chunk and stays open, so nothing but the disposal can end it here.
    Reply held = fakeai::stream({fakeai::chunkLine("A")});
    held.holdOpenAfterParts = true;
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {held});
    QStringList streamErrors;
    ai->startStream(sampleMessages, StreamCallbacks{{}, {}, [&](const QString &code) { streamErrors << code; }});
    ASSERT_TRUE(waitUntil([&] { return !aiRequests(fakeai::streamPath).isEmpty(); }));

    // Both running requests must end at once, each in its own way: the JSON task raises the
    // network code when awaited, and the stream reports an error through its callback. The service
    // object still exists afterwards, so new calls are answered with the same codes.
    ai->dispose();
    EXPECT_EQ(failureCode(failureOf(std::move(running))), ServerErrorCodes::networkUnavailable);
    EXPECT_TRUE(waitUntil([&] { return !streamErrors.isEmpty(); }));
    EXPECT_EQ(streamErrors, QStringList{QStringLiteral("ai_network_error")});
    EXPECT_EQ(failureCode(failureOf(ai->analyzeJson(sampleMessages, QStringLiteral("standard")))),
              ServerErrorCodes::networkUnavailable);
    QStringList lateErrors;
    ai->startStream(sampleMessages, StreamCallbacks{{}, {}, [&](const QString &code) { lateErrors << code; }});
    EXPECT_TRUE(waitUntil([&] { return !lateErrors.isEmpty(); }));
    EXPECT_EQ(lateErrors, QStringList{QStringLiteral("ai_network_error")});
    // Still one request of each kind: the calls made after the disposal were refused without
    // reaching the server.
    EXPECT_EQ(aiRequests(fakeai::jsonPath).size(), 1);
    EXPECT_EQ(aiRequests(fakeai::streamPath).size(), 1);
}

TEST(AiBillingAndUsage, EchoesAreReadTolerantly) {
    EXPECT_FALSE(AiBillingResult::parse(Json("charged")));
    // A missing billed amount counts as 0, while a missing balance stays empty. Unknown fields
    // such as "mode" are ignored, but a value that is no object gives no result at all.
    EXPECT_EQ(AiBillingResult::parse(Json{{"balance", 7}, {"mode", "x"}}), (AiBillingResult{0, 7.0}));
    EXPECT_EQ(AiBillingResult::parse(Json::object()), (AiBillingResult{0, std::nullopt}));
    // Fractions are cut off, 12.7 to 12, and a number sent as text counts as absent. When not a
    // single count can be read there is no usage at all, as the next check shows.
    EXPECT_EQ(AiTokenUsage::parse(Json{{"promptTokens", 12.7}, {"completionTokens", "9"}}),
              (AiTokenUsage{12, std::nullopt, std::nullopt}));
    EXPECT_FALSE(AiTokenUsage::parse(Json::object()));
    // Counts past 64 bits are clamped, never wrapped to a negative number.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // The first number is the largest unsigned 64-bit value and would turn into -1 in a plain cast
    // to a signed one. The other two do not fit 64 bits in any form. All three must end at the
    // signed maximum.
    EXPECT_EQ(AiTokenUsage::parse(Json::parse(R"({"promptTokens": 18446744073709551615,
        "completionTokens": 1e30, "reasoningTokens": 99999999999999999999})")),
              (AiTokenUsage{most, most, most}));
    EXPECT_EQ(AiTokenUsage::parse(Json{{"promptTokens", -1e30}}),
              (AiTokenUsage{std::numeric_limits<qint64>::min(), std::nullopt, std::nullopt}));
    EXPECT_FALSE(AiTokenUsage::parse(Json::array()));
}

TEST_F(AiGatewayJsonTest, AFailingBillingListenerNeverFailsTheCall) {
    // Built by hand, because the helper of the fixture installs a listener that records and does
    // not throw.
    auto ai = std::make_unique<BackendAiService>(
        backEnd.baseUrl(), [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(token); },
        [](const AiBillingResult &) { throw std::runtime_error("wallet gone"); });
    EXPECT_EQ(blockingWait(ai->analyzeJson(sampleMessages, QStringLiteral("standard"))).billing,
              (AiBillingResult{1.5, 98.5}));
}

// Tokens and the author's text reach no log line, unless the prompt category is switched on,
// and then only the text, one line per request.
TEST_F(AiGatewayJsonTest, NoTokenOrPromptTextReachesTheLog) {
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything and
    // needs a static list. The list is cleared because it outlives the test body.
    static QStringList captured;
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { captured << message; });
    const QList<ChatMessage> marked{{QStringLiteral("user"), QStringLiteral("PROMPT-MARKER-7")}};
    auto ai = service();
    blockingWait(ai->analyzeJson(marked, QStringLiteral("standard")));
    // The marker text goes through three paths before the log is checked: a successful call, a
    // failed one and a stream.
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {Reply::json(500, Json{{"code", "upstream_error"}})});
    const auto error = failureOf(ai->analyzeJson(marked, QStringLiteral("standard")));
    bool ended = false;
    ai->startStream(marked, StreamCallbacks{{}, [&](const QString &) { ended = true; }, [&](const QString &) { ended = true; }});
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    for (const QString &line : captured) {
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("PROMPT-MARKER-7"))) << line.toStdString();
    }
    // The description of an exception often ends up in a log or on screen, so it must not carry
    // the prompt either.
    EXPECT_FALSE(describeException(error).contains(QStringLiteral("PROMPT-MARKER-7")));

    QLoggingCategory::setFilterRules(QStringLiteral("inkvale.ai.prompt.debug=true"));
    captured.clear();
    blockingWait(ai->analyzeJson(marked, QStringLiteral("standard")));
    QLoggingCategory::setFilterRules(QString());
    // The handler is set for the whole process and is put back before the assertion below, because
    // a failed ASSERT_EQ leaves the test at once.
    qInstallMessageHandler(previous);
    const QStringList prompts = captured.filter(QStringLiteral("PROMPT-MARKER-7"));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_FALSE(prompts[0].contains(token));
}

} // namespace
} // namespace inkvale::test
