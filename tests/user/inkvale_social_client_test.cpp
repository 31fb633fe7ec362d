/*
 * Runs the social API client against a scripted back end and checks its URLs, retries, error
 * mapping, token use, byte caps and the token refresh that parallel calls share. Calls start as
 * detached coroutines that leave their outcome in a shared result, and the fixture's drive loop
 * moves a controllable clock forward whenever the client waits on it, so pauses and time limits
 * cost no real time. Answers are scripted before the call that needs them, and the request log is
 * cleared wherever sign-in traffic or an earlier row would spoil a count. Expected failures are
 * unpacked into SocialApiException and compared field by field.
 */
#include "features/social_core/domain/server_error_codes.h"
#include "session_fixture.h"
#include "shared_kit_test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

// Outcome of one call, shared between the coroutine that fills it and the test that polls it. Once
// done is set, either value or error is filled, not both.
struct CallResult {
    bool done = false;
    std::optional<Json> value;
    std::exception_ptr error;
};

// Both arguments are taken by value because the coroutine outlives the statement that starts it.
// Callers drop the returned task; a QCoro task starts at once and keeps running without its
// handle, and the shared pointer in its frame keeps the result alive even if the test stops
// waiting.
QCoro::Task<> collect(QCoro::Task<Json> task, std::shared_ptr<CallResult> result) {
    try {
        result->value = co_await std::move(task);
    } catch (...) {
        // Kept here because the task has been dropped by its caller, so an exception that escaped
        // would reach nobody.
        result->error = std::current_exception();
    }
    // Set last, so that a poller which sees it can read the value or the error straight away.
    result->done = true;
}

// The client's failure, rethrown as what it must be.
SocialApiException socialFailure(const CallResult &result) {
    EXPECT_TRUE(result.error) << "the call did not fail";
    try {
        // rethrow_exception must not be given a null pointer, so a call that did not fail skips it
        // and falls through to the return at the end.
        if (result.error) std::rethrow_exception(result.error);
    } catch (const SocialApiException &error) {
        return error;
    } catch (const std::exception &other) {
        ADD_FAILURE() << "not a SocialApiException: " << other.what();
    }
    // Reached only after a failure has been recorded above; the caller's comparisons still get an
    // object to read.
    return SocialApiException(QStringLiteral("none"));
}

class InkvaleSocialClientTest : public test::SessionFixture {
protected:
    // The time limit of one request, in virtual milliseconds. A pending delay below it is taken
    // for a retry pause, so the 300 and 600 expected below have to stay under this value.
    static constexpr qint64 timeoutMs = 15000;

    // Runs a call in virtual time: each retry pause is recorded and waited out on the clock, and
    // when `hangs`, each request the server leaves unanswered is given its full time limit.
    std::shared_ptr<CallResult> drive(QCoro::Task<Json> task, QList<qint64> *pauses = nullptr, bool hangs = false) {
        auto result = std::make_shared<CallResult>();
        collect(std::move(task), result);
        // Counts the unanswered requests whose time limit has been run out. With one request
        // logged, 1 > 0 lets the loop advance 15000 once; then 1 > 1 is false, and another round
        // needs a new request in the log. The log therefore has to be empty before a call that
        // hangs.
        int hangsServed = 0;
        // A delay at or above the time limit does not count as a pause, so a request that is
        // merely under way is left to be answered instead of being timed out.
        const auto pausePending = [this] { return clock->nextDelay() && *clock->nextDelay() < timeoutMs; };
        while (!result->done) {
            const bool moved = test::waitUntil([&] {
                return result->done || pausePending() || (hangs && backEnd.requests().size() > hangsServed);
            });
            // A call that makes no progress ends the loop with a recorded failure rather than
            // keeping the test running forever.
            if (!moved) {
                ADD_FAILURE() << "the call neither finished nor waited on the clock";
                break;
            }
            // Checked before the clock is touched, since the call may have finished while some
            // other delay is still pending.
            if (result->done) break;
            if (pausePending()) {
                // The same number is recorded and waited out, so the list of pauses shows exactly
                // what the client asked for and the clock goes no further than that.
                const qint64 pause = *clock->nextDelay();
                if (pauses) *pauses << pause;
                clock->advance(pause);
            } else {
                ++hangsServed;
                clock->advance(timeoutMs);
            }
        }
        return result;
    }

    // For calls that are expected to succeed. A failure is reported with its text and gives a
    // default Json, so the caller never dereferences an empty optional.
    Json value(QCoro::Task<Json> task) {
        const auto result = drive(std::move(task));
        if (result->error) {
            ADD_FAILURE() << describeException(result->error).toStdString();
            return Json();
        }
        return *result->value;
    }

    // Shares the fixture's clock with drive(). On a clock of its own, the client's pauses could be
    // neither seen nor skipped by that loop.
    InkvaleSocialClient client{config, session, tokens, InkvaleSocialClientOptions{clock}};
};

TEST_F(InkvaleSocialClientTest, UrlsJoinUnderTheBasePathWithTheCallersQuery) {
    const QString base = backEnd.baseUrl();
    EXPECT_EQ(client.buildUrl(QStringLiteral("x")).toString(), base + QStringLiteral("/x"));
    EXPECT_EQ(client.buildUrl(QStringLiteral("/x")).toString(), base + QStringLiteral("/x"));
    // A run of slashes counts as one, both at the start and inside the path.
    EXPECT_EQ(client.buildUrl(QStringLiteral("//items//7")).toString(), base + QStringLiteral("/items/7"));
    // Six entries go in and four come out, in the same order. The null value is left out, and so
    // is the blank one, which holds only a space and an ideographic space; " two words " has other
    // characters and keeps its outer spaces.
    const SocialQuery query = {{QStringLiteral("q"), QStringLiteral(" two words ")},
                               {QStringLiteral("none"), QVariant()},
                               {QStringLiteral("blank"), QStringLiteral(" \u3000")},
                               {QStringLiteral("page"), 2},
                               {QStringLiteral("mine"), true},
                               {QStringLiteral("tag"), QStringLiteral("a&b=c")}};
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/items"), {Reply::json(200, Json::object())});
    value(client.getJson(QStringLiteral("/items"), query));
    const test::FakeRequest sent = backEnd.last(QStringLiteral("GET"), QStringLiteral("/items"));
    // Compared in decoded form: a&b=c arriving whole shows that & and = were escaped and not read
    // as separators. The number and the boolean travel as the texts 2 and true.
    const QList<std::pair<QString, QString>> expected = {{QStringLiteral("q"), QStringLiteral(" two words ")},
                                                         {QStringLiteral("page"), QStringLiteral("2")},
                                                         {QStringLiteral("mine"), QStringLiteral("true")},
                                                         {QStringLiteral("tag"), QStringLiteral("a&b=c")}};
    EXPECT_EQ(sent.queryItems, expected);
}

// Verb and the server's answers → requests sent, retry pauses and what the caller gets.
TEST_F(InkvaleSocialClientTest, RetriesReadsOnlyAndReportsEveryFailureWithACode) {
    // The body has neither a hint nor a message, so the 12 must be read from the header and the
    // message made from the status, which gives HTTP 429.
    Reply hinted = Reply::json(429, Json::object());
    hinted.headers = {{"retry-after", "12"}};
    const Reply ok = Reply::json(200, {{"ok", true}});
    const struct {
        const char *label;
        QString verb;
        // Handed out in order, one for each request. Rows with dropped connections list more than
        // the client's own tries, such as 8 for three, so that resends by the network layer do not
        // run past the script.
        QList<Reply> answers;
        // Nothing: at least three (the network layer may resend a dropped request itself).
        std::optional<int> requests;
        // Virtual waits before the second and the third try: 300, then twice that. An empty list
        // also proves that no retry was scheduled.
        QList<qint64> pauses;
        // Set for a row that must succeed. The failure fields after it are then not looked at,
        // because the loop goes on to the next row.
        std::optional<Json> body;
        QString clientCode;
        std::optional<int> status;
        // In seconds. It can come from the body, even as the text "30", or from the response
        // header.
        std::optional<int> retryAfter;
        // Compared only when it is given; the POST 503 row leaves the wording open.
        QString message;
        // Lets drive() run the time limit out. Without it, a request that gets no answer would end
        // in that loop's "neither finished" failure.
        bool hangs = false;
    } cases[] = {
        {"503, 503, 200", "GET", {Reply::json(503, {}), Reply::json(503, {}), ok}, 3, {300, 600}, Json{{"ok", true}}},
        {"three 503s",
         "GET",
         {Reply::json(503, {}), Reply::json(503, {}), Reply::json(503, {{"error", "busy"}, {"message", "Try later"}})},
         3,
         {300, 600},
         std::nullopt,
         ServerErrorCodes::serverError,
         503,
         std::nullopt,
         "Try later"},
        {"404", "GET", {Reply::json(404, {{"error", "not_found"}})}, 1, {}, std::nullopt, ServerErrorCodes::httpError, 404,
         std::nullopt, "not_found"},
        {"POST without an answer", "POST", {Reply::noAnswer()}, 1, {}, std::nullopt, ServerErrorCodes::networkTimeout,
         std::nullopt, std::nullopt, "请求超时，请检查网络后重试。", true},
        {"POST 503", "POST", {Reply::json(503, {})}, 1, {}, std::nullopt, ServerErrorCodes::serverError, 503},
        // A write is not sent a second time when its connection drops.
        {"POST dropped", "POST", QList<Reply>(4, Reply::reset()), 1, {}, std::nullopt, ServerErrorCodes::networkUnavailable,
         std::nullopt, std::nullopt, "网络不可用，请检查连接后重试。"},
        {"three resets", "GET", QList<Reply>(8, Reply::reset()), std::nullopt, {300, 600}, std::nullopt,
         ServerErrorCodes::networkUnavailable, std::nullopt, std::nullopt, "网络不可用，请检查连接后重试。"},
        {"429 with retryAfterSec", "GET", {Reply::json(429, {{"error", "slow_down"}, {"retryAfterSec", "30"}})}, 1, {},
         std::nullopt, ServerErrorCodes::rateLimited, 429, 30, "slow_down"},
        {"429 with a retry-after header", "GET", {hinted}, 1, {}, std::nullopt, ServerErrorCodes::rateLimited, 429, 12,
         "HTTP 429"},
        {"HTML 502", "GET", QList<Reply>(3, Reply::text(502, "<html>Bad gateway</html>", "text/html")), 3, {300, 600},
         std::nullopt, ServerErrorCodes::serverError, 502, std::nullopt, "HTTP 502"},
        {"2xx HTML", "GET", {Reply::text(200, "<html>portal</html>", "text/html")}, 1, {}, std::nullopt,
         ServerErrorCodes::malformedResponse, std::nullopt, std::nullopt, ServerErrorCodes::malformedResponseMessage()},
        {"empty 2xx", "GET", {Reply::text(200, "")}, 1, {}, Json::object()},
        {"[1, 2]", "GET", {Reply::json(200, Json::array({1, 2}))}, 1, {}, Json{{"raw", Json::array({1, 2})}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Nothing of the previous row may remain: drive() compares the size of the log with a
        // counter that starts at 0, and leftover answers would be served to this row.
        backEnd.clearLog();
        backEnd.clearScripts();
        backEnd.script(c.verb, QStringLiteral("/x"), c.answers);
        QList<qint64> pauses;
        // The false lifts the POST's need for a session. This test never signs in, so the write
        // would otherwise fail with authRequired before anything was sent.
        const auto result = drive(c.verb == QLatin1String("GET")
                                      ? client.getJson(QStringLiteral("/x"))
                                      : client.postJson(QStringLiteral("/x"), Json{{"a", 1}}, false),
                                  &pauses, c.hangs);
        const qsizetype sent = backEnd.requests(c.verb, QStringLiteral("/x")).size();
        if (c.requests) {
            EXPECT_EQ(sent, *c.requests);
        } else {
            EXPECT_GE(sent, 3);
        }
        EXPECT_EQ(pauses, c.pauses);
        if (c.body) {
            // ASSERT and not EXPECT, because the next line dereferences the value.
            ASSERT_TRUE(result->value) << describeException(result->error).toStdString();
            EXPECT_EQ(*result->value, *c.body);
            continue;
        }
        const SocialApiException error = socialFailure(*result);
        EXPECT_EQ(error.clientCode(), c.clientCode);
        // Absence is compared too: a timeout, a dropped connection and a 200 with an HTML body
        // must carry no status, while an HTML 502 must still report 502.
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(error.retryAfter(), c.retryAfter);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST_F(InkvaleSocialClientTest, SignedOutWritesFailBeforeSendingAndReadsGoWithoutAToken) {
    // Each entry starts its call only when invoked, so the calls run one at a time. The GET
    // belongs here because its third argument demands a session, which makes a read fail just as a
    // write does.
    const std::function<QCoro::Task<Json>()> writes[] = {
        [&] { return client.putJson(QStringLiteral("/x"), Json::object()); },
        [&] { return client.patchJson(QStringLiteral("/x"), Json::object()); },
        [&] { return client.deleteJson(QStringLiteral("/x")); },
        [&] { return client.postJson(QStringLiteral("/x"), Json::object()); },
        [&] { return client.getJson(QStringLiteral("/x"), {}, true); },
    };
    for (const auto &write : writes) {
        const SocialApiException error = socialFailure(*drive(write()));
        EXPECT_EQ(error.clientCode(), ServerErrorCodes::authRequired);
        EXPECT_EQ(error.statusCode(), 401);
        EXPECT_EQ(error.message(), QStringLiteral("该操作需要先登录。"));
    }
    // The 401 above was made by the client itself, as no request reached the server.
    EXPECT_TRUE(backEnd.requests().isEmpty());
    try {
        // Throws directly, with no task to wait for. The action passed in is put before the fixed
        // ending, where the calls above used a general wording.
        client.requireAuthenticatedWrite(QStringLiteral("发帖"));
        ADD_FAILURE() << "signed out passed the check";
    } catch (const SocialApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("发帖需要先登录。"));
    }

    // The id has to stay one path segment: "a/b c" goes out as a%2Fb%20c. With a bare slash it
    // would become two segments and miss this route.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/a%2Fb%20c/policy-snapshot"),
                   {Reply::json(200, {{"joinMode", "open"}})});
    const CommunityPolicySnapshot policy = blockingWait(client.fetchCommunityPolicySnapshot(QStringLiteral("a/b c")));
    EXPECT_EQ(policy, CommunityPolicySnapshot::fromJson(Json{{"joinMode", "open"}}));
    const test::FakeRequest read = backEnd.last(QStringLiteral("GET"), QStringLiteral("/community/a%2Fb%20c/policy-snapshot"));
    // There is no token to send, and a GET without a body has no content type to declare.
    EXPECT_FALSE(read.header("Authorization"));
    EXPECT_FALSE(read.header("Content-Type"));
}

TEST_F(InkvaleSocialClientTest, SignedInCallsCarryTheTokenAndJsonBodies) {
    signInWriter();
    backEnd.script(QStringLiteral("PATCH"), QStringLiteral("/x"), {Reply::json(200, {{"done", true}})});
    // The path has no leading slash and still reaches /x. The extra parentheses around the
    // expected value keep the comma inside its braces from splitting the macro's arguments.
    EXPECT_EQ(value(client.patchJson(QStringLiteral("x"), Json{{"title", "林"}, {"n", 1}})), (Json{{"done", true}}));
    const test::FakeRequest sent = backEnd.last(QStringLiteral("PATCH"), QStringLiteral("/x"));
    EXPECT_EQ(sent.bearer(), session->state().jwt);
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    // Compared as bytes: title must stay in front of n, in the order written above, and 林 must go
    // out as plain UTF-8 and not as an escape.
    EXPECT_EQ(sent.body, QByteArray(R"({"title":"林","n":1})"));

    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/actor-context"),
                   {Reply::json(200, {{"actor", {{"userId", "u-1001"}, {"isElder", true}}}})});
    const ActorContext actor = blockingWait(client.fetchActorContext());
    EXPECT_EQ(actor.userId, QStringLiteral("u-1001"));
    EXPECT_TRUE(actor.isElder);

    // Three answers serve two downloads. The first download takes the 503 and gets the bytes on
    // its retry; the second gets the 404, which is final.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/files/a.bin"),
                   {Reply::json(503, {}), Reply::text(200, QByteArray("\x00\x01raw", 5), "application/octet-stream"),
                    Reply::json(404, {{"error", "gone"}})});
    QList<qint64> pauses;
    auto bytes = std::make_shared<QByteArray>();
    // drive() takes a task of Json, so the bytes leave through the shared buffer and an empty
    // object is returned in their place. The lambda is itself a coroutine that reads its captures
    // after resuming, so it has to outlive the tasks it makes.
    const auto download = [&]() -> QCoro::Task<Json> {
        *bytes = co_await client.getBytes(QStringLiteral("/files/a.bin"));
        co_return Json::object();
    };
    value(download());
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(*bytes, QByteArray("\x00\x01raw", 5));
    EXPECT_EQ(socialFailure(*drive(download(), &pauses)).statusCode(), 404);

    client.close();
    // The session is still signed in, so the refusal comes from the closed client. It is a
    // StateError and not the exception type of a failed request.
    EXPECT_THROW(blockingWait(client.getJson(QStringLiteral("/x"))), StateError);
}

TEST_F(InkvaleSocialClientTest, ByteAnswersPastTheirCapAreAbortedAsTheyArrive) {
    const QByteArray octets = "application/octet-stream";
    const struct {
        const char *name;
        qsizetype size;
        // Nothing means that the call leaves the argument out and the client's default applies,
        // which must let 16 MiB through and stop 17 MiB.
        std::optional<qint64> cap;
        // A cap is inclusive: 1000 bytes pass under a cap of 1000, and 1001 do not.
        bool accepted;
    } rows[] = {
        {"17 MiB under the default cap", 17 * 1024 * 1024, std::nullopt, false},
        {"16 MiB under the default cap", 16 * 1024 * 1024, std::nullopt, true},
        {"1,001 bytes under a cap of 1,000", 1001, 1000, false},
        {"1,000 bytes under a cap of 1,000", 1000, 1000, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/files/p.bin"), {Reply::text(200, QByteArray(row.size, 'p'), octets)});
        // New for each row, so the check for emptiness after a refusal cannot see bytes from an
        // earlier row.
        auto bytes = std::make_shared<QByteArray>();
        const auto download = [&]() -> QCoro::Task<Json> {
            // Statements, not a conditional: the compiler mishandles co_await in both arms of one.
            if (row.cap) {
                *bytes = co_await client.getBytes(QStringLiteral("/files/p.bin"), false, *row.cap);
            } else {
                *bytes = co_await client.getBytes(QStringLiteral("/files/p.bin"));
            }
            co_return Json::object();
        };
        const auto result = drive(download());
        if (row.accepted) {
            EXPECT_FALSE(result->error) << describeException(result->error).toStdString();
            EXPECT_EQ(bytes->size(), row.size);
        } else {
            EXPECT_EQ(socialFailure(*result).code(), ServerErrorCodes::responseTooLarge);
            // The await threw before the assignment, so no partial data reaches the caller.
            EXPECT_TRUE(bytes->isEmpty());
        }
        // Not retried: one request each.
        EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/files/p.bin")).size(), 1);
        backEnd.clearLog();
    }
}

TEST_F(InkvaleSocialClientTest, ParallelUnauthorizedReadsShareOneRefreshAndRepeatOnce) {
    signInWriter();
    const QString oldToken = *session->state().jwt;
    // Answers by the token a request carries and not from a list, because the order in which the
    // parallel reads and their repeats arrive is not fixed. Echoing the token shows which one each
    // repeat used.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/items"), [&](test::FakeRequest &request) {
        return request.bearer() == oldToken ? test::FakeBackEnd::unauthorized()
                                            : test::FakeBackEnd::json({{"token", json::toStd(*request.bearer())}});
    });
    // Takes the sign-in requests out of the counts below.
    backEnd.clearLog();
    QList<std::shared_ptr<CallResult>> results;
    for (int i = 0; i < 5; ++i) {
        results << std::make_shared<CallResult>();
        // Started without waiting for the one before, so that the five calls overlap.
        collect(client.getJson(QStringLiteral("/items"), {}, true), results.last());
    }
    ASSERT_TRUE(test::waitUntil([&] { return std::all_of(results.begin(), results.end(), [](auto &r) { return r->done; }); }));
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).size(), 1);
    // Five refused reads and one repeat of each: 5 + 5 = 10.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/items")).size(), 10);
    const QString newToken = *session->state().jwt;
    EXPECT_NE(newToken, oldToken);
    EXPECT_EQ(session->state().status, UserSessionStatus::authenticated);
    for (const auto &result : results) {
        ASSERT_TRUE(result->value) << describeException(result->error).toStdString();
        EXPECT_EQ((*result->value)["token"], json::toStd(newToken));
    }
}

// A refresh that cannot give a new token leaves the caller with its first 401.
TEST_F(InkvaleSocialClientTest, RefreshThatFailsKeepsOrEndsTheSessionByWhatTheServerSaid) {
    // The expired message is compared literally, so the language is fixed for the whole test.
    test::LocaleScope english(QStringLiteral("en"));
    const QString expired = QStringLiteral("Your sign-in has expired. Please sign in again.");
    const struct {
        const char *label;
        bool clearStoredToken;
        // An empty list leaves the route to the back end's own behaviour: the last row scripts no
        // refresh answer and still ends with a rotated token.
        QList<Reply> refresh;
        // In the last row the refresh itself works and its new refresh token is stored, yet the
        // failing profile read still leaves the caller with the 401.
        QList<Reply> me;
        int refreshRequests;
        // "kept", "cleared" or "rotated".
        QString storedToken;
        QString statusAfter;
    } cases[] = {
        {"no stored token", true, {}, {}, 0, "cleared", "authenticated"},
        {"refresh refused", false, {Reply::json(401, {{"error", "invalid_refresh_token"}})}, {}, 1, "cleared",
         "anonymous: " + expired},
        {"refresh without jwt", false, {Reply::json(200, {{"refreshToken", "r-new"}})}, {}, 1, "kept", "authenticated"},
        {"server error on refresh", false, {Reply::text(503, "<html>down</html>", "text/html")}, {}, 1, "kept",
         "authenticated"},
        {"/user/me fails", false, {}, {Reply::json(500, {})}, 1, "rotated", "authenticated"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Repeated for every row, since an earlier one may have ended the session or changed the
        // stored token.
        signInWriter();
        const QString stored = *storedRefreshToken();
        // Only the stored refresh token goes. The session keeps its access token, so the read is
        // still sent and refused before the client finds nothing to refresh with.
        if (c.clearStoredToken) run(tokens->clearRefreshToken());
        backEnd.clearLog();
        backEnd.clearScripts();
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/items"), {test::FakeBackEnd::unauthorized()});
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), c.refresh);
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/user/me"), c.me);
        // Created after signing in, so that it collects only what the read below brings about.
        test::PublishedStates published(*session);

        const SocialApiException error = socialFailure(*drive(client.getJson(QStringLiteral("/items"), {}, true)));
        EXPECT_EQ(error.statusCode(), 401);
        EXPECT_EQ(error.clientCode(), ServerErrorCodes::unauthorized);
        EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/items")).size(), 1);
        EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).size(), c.refreshRequests);
        const std::optional<QString> after = storedRefreshToken();
        if (c.storedToken == QLatin1String("cleared")) {
            EXPECT_FALSE(after);
        } else if (c.storedToken == QLatin1String("kept")) {
            EXPECT_EQ(after, stored);
        } else {
            EXPECT_TRUE(after && *after != stored);
        }
        const QStringList names = published.names();
        // When nothing was published, the signed-in state was never left, so it counts as
        // authenticated. The check also keeps last() from being called on an empty list.
        EXPECT_EQ(names.isEmpty() ? QStringLiteral("authenticated") : names.last(), c.statusAfter);
    }
}

TEST_F(InkvaleSocialClientTest, AHungRefreshEndsInTimeAndTheNextOneStartsAfresh) {
    signInWriter();
    // Three refusals: the first try of each call and the repeat of the one that joins the refresh.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/items"),
                   QList<Reply>(3, test::FakeBackEnd::unauthorized()));
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), {Reply::noAnswer()});
    backEnd.clearLog();

    auto first = std::make_shared<CallResult>();
    collect(client.getJson(QStringLiteral("/items"), {}, true), first);
    auto second = std::make_shared<CallResult>();
    collect(client.getJson(QStringLiteral("/items"), {}, true), second);
    // The clock may move only once the refresh is under way; before that its time limit would not
    // be running.
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).size() == 1; }));
    // One millisecond short of the 15000 limit. The call has to survive this step and end with the
    // next one.
    clock->advance(14999);
    // Gives a timeout that fires too early the chance to show before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(first->done);
    clock->advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return first->done && second->done; }));
    // Both waited on the one refresh and got a 401: the one that started it its first answer, the
    // one that joined it the answer to its repeat, as the session still counts as signed in.
    EXPECT_EQ(socialFailure(*first).statusCode(), 401);
    EXPECT_EQ(socialFailure(*second).statusCode(), 401);
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).size(), 1);
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/items")).size(), 3);
    EXPECT_TRUE(session->isAuthenticated());

    backEnd.clearLog();
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/items"),
                   {test::FakeBackEnd::unauthorized(), Reply::json(200, {{"ok", true}})});
    // The refresh that hung must not remain as the one to join: this read starts another, which
    // works, and its repeat gets the 200.
    EXPECT_EQ(value(client.getJson(QStringLiteral("/items"), {}, true)), (Json{{"ok", true}}));
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).size(), 1);
}

} // namespace
