/*
 * Follows streamed gateway calls from scripted server bytes to the callbacks, and tests the line
 * reader on its own at the end. Starting a stream returns at once, so a probe collects the chunks,
 * finished texts and error codes while the test runs the event loop until an ending arrives or a
 * time limit passes. Many tests then let the loop run on, to catch a callback that comes too late.
 * The rule behind them is that a stream ends once, with its full text or with one error code, and
 * that a cancelled one reports nothing more.
 */
#include "ai_gateway_fixture.h"
#include "features/ai/data/ai_stream_line_reader.h"

namespace inkvale::test {
namespace {

using Reply = LoopbackHttpServer::Reply;

// What one streamed request reported.
struct StreamProbe {
    QStringList chunks;
    QStringList done;
    QStringList errors;
    // Runs inside the chunk callback, after the chunk was recorded, so a test can cancel the
    // stream or dispose of the service from there.
    std::function<void()> afterChunk;

    // The callbacks hold the address of this probe, so it must stay alive and in place until the
    // stream has ended or was cancelled.
    StreamCallbacks callbacks() {
        return StreamCallbacks{[this](const QString &delta) {
                                   chunks << delta;
                                   if (afterChunk) afterChunk();
                               },
                               [this](const QString &text) { done << text; },
                               [this](const QString &code) { errors << code; }};
    }
    // A list that is not empty counts, even if the text in it is empty: a stream without chunks
    // still finishes with an empty text.
    bool ended() const { return !done.isEmpty() || !errors.isEmpty(); }
};

// Lets the event loop run a while, for requests that must stay silent.
void settle() { waitUntil([] { return false; }, 300); }

class AiGatewayStreamTest : public AiGatewayFixture {
protected:
    // The probe is returned only after the stream has ended and the loop has run on, so no
    // callback refers to it any more when it leaves this function.
    StreamProbe run(BackendAiService &ai, const Reply &reply) {
        backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {reply});
        StreamProbe probe;
        ai.startStream(sampleMessages, probe.callbacks());
        EXPECT_TRUE(waitUntil([&] { return probe.ended(); }));
        // A second ending or a chunk after the ending would still be recorded during this time and
        // fail the comparison in the caller.
        settle();
        return probe;
    }
};

TEST_F(AiGatewayStreamTest, ScenariosEndInExactlyOneWay) {
    const QByteArray zh = QStringLiteral("中文").toUtf8();
    const QByteArray splitLine = fakeai::chunkLine(QStringLiteral("中文"));
    // The cut falls one byte into the first character, which takes three bytes in UTF-8, so
    // neither read holds it whole.
    const qsizetype cut = splitLine.indexOf(zh) + 1;
    struct Case {
        const char *name;
        Reply reply;
        // A chunk that ends in the first half of a surrogate pair is delivered without it; the
        // half is held back and joined with the next chunk. If no second half follows, U+FFFD is
        // delivered as a chunk of its own before the end. A second half standing alone becomes
        // U+FFFD in place, while the noncharacter U+FFFF is kept.
        QStringList chunks;
        QStringList done;
        QStringList errors;
        // Billing is echoed only for a stream that completes: the partial ending carries a billing
        // object too, but expects no echo.
        int billingEchoes = 0;
    };
    // The part is counted from 0, so a reset after part 0 lets "A" through and loses "B".
    auto withReset = [](Reply reply, int part) {
        reply.resetAfterPart = part;
        return reply;
    };
    // A line counts as data only with the space after the colon, so "X" is dropped. Comments,
    // event names, "[DONE]" and content that is no text are skipped without ending the stream; the
    // billing echo of the later done line shows that reading went on. Without a done event, or
    // with a partial one, the stream counts as interrupted. An error event ends it at once, so
    // "late" is not delivered. A final line lacking its line break is still read.
    const QList<Case> cases{
        {"complete", fakeai::stream({fakeai::chunkLine("他推开门，"), fakeai::chunkLine("屋里一片漆黑。"), fakeai::doneLine()}),
         {"他推开门，", "屋里一片漆黑。"}, {"他推开门，屋里一片漆黑。"}, {}, 1},
        {"data: without space, comments, [DONE]",
         fakeai::stream({"data:{\"type\":\"chunk\",\"content\":\"X\"}\n: ping\nevent: chunk\n\n",
                         fakeai::chunkLine("A") + "data: [DONE]\n", "data: {\"type\":\"chunk\",\"content\":7}\n" + fakeai::doneLine()}),
         {"A"}, {"A"}, {}, 1},
        {"empty and missing content",
         fakeai::stream({"data: {\"type\":\"chunk\",\"content\":\"\"}\ndata: {\"type\":\"chunk\"}\n", fakeai::doneLine()}),
         {}, {""}, {}, 1},
        {"done partial",
         fakeai::stream({fakeai::chunkLine("A"),
                         fakeai::eventLine(Json{{"type", "done"}, {"deliveryStatus", "partial"}, {"billing", {{"billedUnits", 1}}}})}),
         {"A"}, {}, {"upstream_stream_interrupted"}},
        {"end without done", fakeai::stream({fakeai::chunkLine("A"), fakeai::chunkLine("B")}), {"A", "B"}, {},
         {"upstream_stream_interrupted"}},
        {"error with code",
         fakeai::stream({fakeai::eventLine(Json{{"type", "error"}, {"code", "upstream_timeout"}}), fakeai::chunkLine("late")}),
         {}, {}, {"upstream_timeout"}},
        {"error without code", fakeai::stream({fakeai::eventLine(Json{{"type", "error"}})}), {}, {}, {"ai_request_failed"}},
        {"reset mid-stream", withReset(fakeai::stream({fakeai::chunkLine("A"), fakeai::chunkLine("B")}, 50), 0), {"A"}, {},
         {"ai_network_error"}},
        {"invalid UTF-8", fakeai::stream({"data: {\"type\":\"chunk\",\"content\":\"\xff\xfe\"}\n", fakeai::doneLine()}), {},
         {}, {"ai_network_error"}},
        {"UTF-8 split across reads", fakeai::stream({splitLine.left(cut), splitLine.mid(cut), fakeai::doneLine()}, 30),
         {"中文"}, {"中文"}, {}, 1},
        {"CR and CRLF across reads",
         fakeai::stream({fakeai::chunkLine("A").chopped(1) + "\r", "\n" + fakeai::chunkLine("B").chopped(1) + "\r",
                         fakeai::chunkLine("C").chopped(1) + "\r\n", fakeai::doneLine()},
                        30),
         {"A", "B", "C"}, {"ABC"}, {}, 1},
        {"last line unterminated", fakeai::stream({fakeai::chunkLine("A"), fakeai::doneLine().chopped(1)}), {"A"}, {"A"}, {}, 1},
        {"surrogate pair split across events",
         fakeai::stream({R"(data: {"type":"chunk","content":"他笑了\ud83d"})" "\n",
                         R"(data: {"type":"chunk","content":"\uDE00走了"})" "\n", fakeai::doneLine()}),
         {"他笑了", "😀走了"}, {"他笑了😀走了"}, {}, 1},
        {"first half left alone at the end",
         fakeai::stream({R"(data: {"type":"chunk","content":"走\ud83d"})" "\n", fakeai::doneLine()}),
         {"走", "\uFFFD"}, {"走\uFFFD"}, {}, 1},
        {"lone second half, a noncharacter and a whole pair in one event",
         fakeai::stream({R"(data: {"type":"chunk","content":"a\ude00b\uffffc\ud83d\ude00"})" "\n", fakeai::doneLine()}),
         {"a\uFFFDb\uFFFFc😀"}, {"a\uFFFDb\uFFFFc😀"}, {}, 1},
        {"500 with code", Reply::json(500, Json{{"code", "upstream_timeout"}}), {}, {}, {"upstream_timeout"}},
        {"402 without code", Reply::text(402, ""), {}, {}, {"insufficient_credits"}},
    };
    // One service runs all the cases in turn, so a failed stream must leave nothing behind that
    // changes the next one.
    auto ai = service();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        billings.clear();
        const StreamProbe probe = run(*ai, c.reply);
        EXPECT_EQ(probe.chunks, c.chunks);
        EXPECT_EQ(probe.done, c.done);
        EXPECT_EQ(probe.errors, c.errors);
        EXPECT_EQ(billings.size(), c.billingEchoes);
    }
}

TEST_F(AiGatewayStreamTest, SendsTheStreamRequestAndReturnsTheTokenBeforeAnyByte) {
    auto ai = service();
    StreamProbe probe;
    // The arguments after the callbacks are the action, the quality tier and the temperature, as
    // the body below shows.
    const auto cancel = ai->startStream(sampleMessages, probe.callbacks(), QStringLiteral("expandText"),
                                        QStringLiteral("advanced"), 0.9);
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->isCancelled());
    // The event loop has not run since the call, so nothing is sent yet and no callback can fire
    // before the caller holds the cancel token.
    EXPECT_TRUE(backEnd.requests().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return probe.ended(); }));
    EXPECT_EQ(probe.done, QStringList{QStringLiteral("他推开门，屋里一片漆黑。")});
    const FakeRequest request = backEnd.last(QStringLiteral("POST"), fakeai::streamPath);
    EXPECT_EQ(request.header("Accept"), QByteArray("text/event-stream"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_TRUE(request.header("Idempotency-Key"));
    EXPECT_EQ(request.body.toStdString(),
              R"({"messages":[{"role":"system","content":"你是编辑。"},{"role":"user","content":"续写：他推开门。"}],)"
              R"("action":"expandText","qualityTier":"advanced","temperature":0.9})");
}

TEST_F(AiGatewayStreamTest, MissingSignInOrServerIsReportedWithoutTraffic) {
    token = QStringLiteral(" ");
    StreamProbe unsigned_;
    // The service is a temporary and is destroyed at the end of this statement. The error must
    // still reach the probe, and as "unauthorized", not as the network error of a disposed
    // service.
    service()->startStream(sampleMessages, unsigned_.callbacks());
    ASSERT_TRUE(waitUntil([&] { return unsigned_.ended(); }));
    EXPECT_EQ(unsigned_.errors, QStringList{QStringLiteral("unauthorized")});

    StreamProbe unconfigured;
    // Plain HTTP to a host outside the loopback range is not accepted as a base URL, so the call
    // fails before any connection is tried.
    service({}, QStringLiteral("http://example.org/api"))->startStream(sampleMessages, unconfigured.callbacks());
    ASSERT_TRUE(waitUntil([&] { return unconfigured.ended(); }));
    EXPECT_EQ(unconfigured.errors, QStringList{QStringLiteral("backend_not_configured")});
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(AiGatewayStreamTest, ARefusedTokenIsRenewedBeforeAnyEvent) {
    BackendAiServiceOptions options;
    options.refreshToken = renewal();
    auto ai = service(options);
    expireToken();
    StreamProbe probe;
    ai->startStream(sampleMessages, probe.callbacks());
    ASSERT_TRUE(waitUntil([&] { return probe.ended(); }));
    EXPECT_EQ(probe.done.size(), 1);
    EXPECT_EQ(renewals, 1);
    const auto sent = aiRequests(fakeai::streamPath);
    ASSERT_EQ(sent.size(), 2);
    // The repeated request keeps its key, so the server can recognise both attempts as one
    // operation.
    EXPECT_EQ(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));

    // Refused again after the renewal: the session of that token ends before the refusal is told.
    QStringList ended;
    // The first service took the options by value, so this hook belongs only to the service built
    // below.
    options.endRefusedSession = [&ended](QString refused) -> QCoro::Task<> {
        ended << refused;
        co_return;
    };
    backEnd.accounts().accessTokensExpired = true;
    StreamProbe refused;
    auto renewedAndRefused = service(options);
    renewedAndRefused->startStream(sampleMessages, refused.callbacks());
    ASSERT_TRUE(waitUntil([&] { return refused.ended(); }));
    EXPECT_EQ(refused.errors, QStringList{QStringLiteral("unauthorized")});
    // The session that ends is that of the renewed token, which the member holds by now, and not
    // that of the token sent first.
    EXPECT_EQ(ended, QStringList{token});
}

TEST_F(AiGatewayStreamTest, ACancelAbortsTheConnectionAndSilencesTheRequest) {
    auto ai = service();
    // The server keeps the connection open after the last part, so a hang-up seen below can only
    // come from the client.
    Reply held = fakeai::stream({fakeai::chunkLine("A"), fakeai::chunkLine("B")}, 20);
    held.holdOpenAfterParts = true;

    // At once: nothing at all is reported.
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {held});
    StreamProbe atOnce;
    // The cancel comes before the event loop has run once, so neither a chunk nor an ending may
    // follow.
    ai->startStream(sampleMessages, atOnce.callbacks())->cancel();
    settle();
    EXPECT_TRUE(atOnce.chunks.isEmpty());
    EXPECT_FALSE(atOnce.ended());

    // Between chunks: the first chunk only, and the server sees the client hang up.
    backEnd.clearLog();
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {held});
    StreamProbe between;
    // Declared before the stream starts because the chunk hook refers to it. It is filled in time,
    // since no callback runs inside startStream itself.
    std::shared_ptr<CancelToken> cancel;
    between.afterChunk = [&] { cancel->cancel(); };
    cancel = ai->startStream(sampleMessages, between.callbacks());
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().hangUps().contains(backEnd.basePath + fakeai::streamPath); }));
    settle();
    EXPECT_EQ(between.chunks, QStringList{QStringLiteral("A")});
    EXPECT_FALSE(between.ended());
}

TEST_F(AiGatewayStreamTest, StalledOrOversizedStreamsAreGivenUp) {
    BackendAiServiceOptions options;
    options.idleTimeoutMs = 300;
    auto ai = service(options);
    // The server falls silent after one chunk but does not close, so only the idle limit of 300 ms
    // can end the stream. The chunk already delivered stays delivered.
    Reply stalled = fakeai::stream({fakeai::chunkLine("A")});
    stalled.holdOpenAfterParts = true;
    const StreamProbe stall = run(*ai, stalled);
    EXPECT_EQ(stall.chunks, QStringList{QStringLiteral("A")});
    EXPECT_EQ(stall.errors, QStringList{QStringLiteral("ai_network_error")});

    // Two chunks fit under the limit of 2,000,000 units, also while the second is still arriving.
    const QString half(999'000, QLatin1Char('a'));
    // The two halves make 1,998,000 units. The 5000 of the third chunk would bring the sum to
    // 2,003,000, so that chunk is not delivered and the stream ends in an error without a finished
    // text.
    const StreamProbe large = run(*service(), fakeai::stream({fakeai::chunkLine(half), fakeai::chunkLine(half),
                                                              fakeai::chunkLine(QString(5000, QLatin1Char('b'))),
                                                              fakeai::doneLine()}));
    EXPECT_EQ(large.chunks.size(), 2);
    EXPECT_EQ(large.errors, QStringList{QStringLiteral("ai_response_too_large")});
    EXPECT_TRUE(large.done.isEmpty());
}

// The body of a refused stream is outside input too: it is read through the same cap, whether
// it keeps arriving or comes in one piece, and a code past the cap is never read.
TEST_F(AiGatewayStreamTest, TheErrorBodyOfARefusedStreamIsReadThroughTheCap) {
    BackendAiServiceOptions options;
    options.maxTextReplyBytes = 4096;
    options.idleTimeoutMs = 3000;
    auto ai = service(options);
    // The code stands at the very start, within the cap of 4096 bytes, and the padding takes the
    // body past 8000. A reader that parsed a shortened body, or searched it for the code, would
    // report the wrong error.
    const QByteArray body = R"({"code":"upstream_timeout","pad":")" + QByteArray(8000, 'x') + R"("})";
    // The first part of 3000 bytes stays below the cap, which is passed only while the second
    // arrives. As the connection is then held open, the reader must give up without waiting for
    // the end of the body.
    Reply endless = Reply::streamed({body.left(3000), body.mid(3000)}, 0, "application/json");
    endless.status = 503;
    endless.holdOpenAfterParts = true;
    const struct {
        const char *name;
        Reply reply;
    } cases[] = {{"arriving", endless}, {"in one piece", Reply::text(503, body, "application/json")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StreamProbe probe = run(*ai, c.reply);
        EXPECT_EQ(probe.errors, QStringList{QStringLiteral("ai_response_too_large")});
    }
    // Under the cap the code is read.
    const StreamProbe small = run(*ai, Reply::json(503, Json{{"code", "upstream_timeout"}}));
    EXPECT_EQ(small.errors, QStringList{QStringLiteral("upstream_timeout")});
}

// A line that never ends is held whole until the limit, counted with the text delivered.
TEST_F(AiGatewayStreamTest, ALineWithoutEndCountsTowardTheLimit) {
    BackendAiServiceOptions options;
    options.maxStreamTextUnits = 4000;
    // Without the limit the stream would only end when it went quiet.
    options.idleTimeoutMs = 3000;
    auto ai = service(options);
    Reply endless = fakeai::stream({fakeai::chunkLine(QString(1000, QLatin1Char('a'))), ": " + QByteArray(2000, 'x'),
                                    QByteArray(2000, 'x')});
    endless.holdOpenAfterParts = true;
    const StreamProbe probe = run(*ai, endless);
    EXPECT_EQ(probe.chunks.size(), 1);
    EXPECT_EQ(probe.errors, QStringList{QStringLiteral("ai_response_too_large")});
    // The client closes the connection itself, since the server would have held it open.
    EXPECT_TRUE(backEnd.server().hangUps().contains(backEnd.basePath + fakeai::streamPath));
}

// Owners dispose of the service when its use ends, which may be inside its own callback.
TEST_F(AiGatewayStreamTest, TheServiceMayBeDisposedInsideItsOwnCallbacks) {
    // Each entry reaches a different callback path: a normal end, an error event, a dropped
    // connection, and a chunk with more data still to come.
    const QList<std::pair<const char *, Reply>> endings{
        {"done", fakeai::stream({fakeai::chunkLine("A"), fakeai::doneLine()})},
        {"error event", fakeai::stream({fakeai::chunkLine("A"), fakeai::eventLine(Json{{"type", "error"}})})},
        {"lost connection", [] {
             Reply reply = fakeai::stream({fakeai::chunkLine("A"), fakeai::chunkLine("B")}, 50);
             reply.resetAfterPart = 0;
             return reply;
         }()},
        {"chunk", fakeai::stream({fakeai::chunkLine("A"), fakeai::chunkLine("B"), fakeai::doneLine()}, 50)},
    };
    for (const auto &[name, reply] : endings) {
        SCOPED_TRACE(name);
        std::unique_ptr<BackendAiService> ai = service();
        backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {reply});
        StreamProbe probe;
        const bool onChunk = QByteArray(name) == "chunk";
        // Resetting the pointer destroys the service while its own code is still on the call
        // stack, so that code must not touch the service after a callback returns.
        probe.afterChunk = [&] {
            if (onChunk) ai.reset();
        };
        StreamCallbacks callbacks = probe.callbacks();
        // The recording callback is copied into the new one before the member is replaced; calling
        // the member from here would call this lambda again. It records first, then the service
        // goes.
        callbacks.onDone = [&, inner = callbacks.onDone](const QString &text) {
            inner(text);
            ai.reset();
        };
        callbacks.onError = [&, inner = callbacks.onError](const QString &code) {
            inner(code);
            ai.reset();
        };
        ai->startStream(sampleMessages, callbacks);
        // A null pointer shows that the callback under test has run and destroyed the service.
        ASSERT_TRUE(waitUntil([&] { return !ai; }));
        settle();
        EXPECT_EQ(probe.chunks, QStringList{QStringLiteral("A")});
        // Disposing inside the chunk callback does not silence the stream as a cancel does: "B" is
        // not delivered, but one ending still follows. The pointer is already null then, so the
        // second reset does nothing.
        EXPECT_EQ(probe.done.size() + probe.errors.size(), 1);
    }
}

TEST(AiStreamLineReader, SplitsLinesAndDecodesAcrossReads) {
    AiStreamLineReader reader;
    QStringList lines;
    const QByteArray zh = QStringLiteral("中").toUtf8();
    // A CR at the end of one read and the LF at the start of the next make one line break, so no
    // empty line follows "a". The two CRs after "b" are two breaks and give an empty line. The
    // character after "c" is split after its first byte, and "tail" has no break, so it comes out
    // when the reader is finished.
    for (const QByteArray &piece : {QByteArray("a\r"), QByteArray("\nb\r\r"), QByteArray("c") + zh.left(1), zh.mid(1) + "\n",
                                    QByteArray("tail")})
        lines += reader.feed(piece);
    lines += reader.finish();
    EXPECT_EQ(lines, (QStringList{"a", "b", "", "c中", "tail"}));

    AiStreamLineReader truncated;
    // Two of the three bytes are no error yet, because the third could still come with the next
    // read. Only finishing proves the character incomplete.
    truncated.feed(zh.left(2));
    EXPECT_THROW(truncated.finish(), AppException);
    AiStreamLineReader invalid;
    // C3 opens a sequence of two bytes and 28 cannot continue it, so no later read could repair
    // this and the feed itself throws.
    EXPECT_THROW(invalid.feed("ok\xC3\x28"), AppException);
}

} // namespace
} // namespace inkvale::test
