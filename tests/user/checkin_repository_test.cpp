/*
 * Checks how the check-in repository turns server answers into values or exceptions, using a fake
 * back end that replies from a script. Two table tests script one reply per case, make one call
 * for it and finally compare the number of requests with the number of cases, so an unasked repeat
 * would show. The third test moves a manual clock up to the time limit of a request that gets no
 * answer.
 */
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/user/data/user_checkin_repository.h"
#include "user_auth_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

class CheckinRepositoryTest : public test::UserAuthRepositoryFixture {
protected:
    // The options are built in place by a lambda that is called at once. It reads config and clock
    // from the base fixture, which is constructed before this member, and makes the repository's
    // time limits follow the manual clock.
    InkvaleCheckinRepository checkins{config, [this] {
                                          InkvaleCheckinRepositoryOptions options;
                                          options.clock = clock;
                                          return options;
                                      }()};
    const QString token = QStringLiteral("token-1");
};

// Rethrows the stored exception to get at its type, so the pointer must hold one. Anything other
// than an AppException escapes and fails the test. The two out parameters are optional and are
// written only when given: a 403 with a message reads "forbidden: UNAUTHORIZED region".
QString failureText(std::exception_ptr error, std::optional<int> *status = nullptr,
                    std::optional<int> *retryAfter = nullptr) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        if (status) *status = e.httpStatus();
        if (retryAfter) *retryAfter = e.retryAfterSeconds();
        return e.code() + QStringLiteral(": ") + e.message();
    }
}

TEST_F(CheckinRepositoryTest, StatusAnswersAreReadOrRefused) {
    // The amounts come as a number, as text and as a fraction, and the first case expects 5, 3 and
    // 8: text is parsed and the fraction is dropped. In the same way a reward of 12.7 becomes 12.
    const Json detail = {{"baseReward", 5}, {"streakReward", "3"}, {"totalReward", 8.9}};
    const struct {
        const char *label;
        Reply answer;
        std::optional<CheckinStatus> status;
        // "code: message" when the call fails.
        QString failure;
    } cases[] = {
        {"full", Reply::json(200, {{"checkedIn", true}, {"canClaim", true}, {"streakDays", "4"}, {"reward", 12.7},
                                   {"rewardDetail", detail}, {"lastCheckinAt", "2026-12-15T08:00:00Z"}}),
         CheckinStatus{true, true, 4, 12, {5, 3, 8}, QStringLiteral("2026-12-15T08:00:00Z")}},
        {"only the JSON true counts", Reply::json(200, {{"checkedIn", "true"}, {"canClaim", 1}, {"rewardDetail", Json::object()}}),
         CheckinStatus{}},
        {"empty detail and empty time", Reply::json(200, {{"rewardDetail", Json::object()}, {"lastCheckinAt", ""}}),
         CheckinStatus{false, false, 0, 0, {}, QString()}},
        {"time as a number", Reply::json(200, {{"rewardDetail", Json::object()}, {"lastCheckinAt", 123}}), CheckinStatus{}},
        {"no detail", Reply::json(200, {{"checkedIn", true}}), std::nullopt, "state_error: Expected map in \"rewardDetail\"."},
        {"empty body", Reply::text(200, ""), std::nullopt, "state_error: Expected map in \"rewardDetail\"."},
        {"401", Reply::json(401, {{"error", "unauthorized"}}), std::nullopt},
        {"other refusal mentioning the word", Reply::json(403, {{"message", "UNAUTHORIZED region"}}), std::nullopt,
         "forbidden: UNAUTHORIZED region"},
        {"error without message", Reply::json(500, {{"error", "boom"}, {"message", ""}}), std::nullopt, "server_error: boom"},
        {"bare status", Reply::text(502, "<html>bad gateway</html>", "text/html"), std::nullopt, "server_error: HTTP 502"},
        {"redirect not followed", [] {
             // The target differs from the server under test, so the expected "HTTP 302" shows
             // that the redirect answer itself was judged.
             Reply reply = Reply::text(302, "");
             reply.headers = {{"Location", "http://127.0.0.1:1/elsewhere"}};
             return reply;
         }(), std::nullopt, "http_error: HTTP 302"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/checkin/status"), {c.answer});
        if (c.failure.isEmpty()) {
            // For the status call a 401 is no exception but an empty result. The 403 case has the
            // word UNAUTHORIZED in its message and must still fail, so the word alone may not
            // count as a 401.
            const bool refused = QString::fromLatin1(c.label) == QLatin1String("401");
            EXPECT_EQ(run(checkins.fetchStatus(token)), refused ? std::nullopt : c.status);
        } else {
            EXPECT_EQ(failureText(failure(checkins.fetchStatus(token))), c.failure);
        }
    }
    const test::FakeRequest request = backEnd.last(QStringLiteral("GET"), QStringLiteral("/checkin/status"));
    EXPECT_EQ(request.bearer(), token);
    // One request per case, the 500 and 502 answers included: a server error does not make the
    // status call try again.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/checkin/status")).size(), qsizetype(std::size(cases)));
}

// Here a 401 is thrown, unlike in the status call, and it carries the text UNAUTHORIZED instead of
// the server's "token expired".
TEST_F(CheckinRepositoryTest, ClaimsSendAnEmptyObjectAndPassEveryFailureOn) {
    const struct {
        const char *label;
        Reply answer;
        // Set for a claim that succeeds; an empty value sends the case down the failure branch.
        // The balance inside is optional too: "88.5" is read as 88.5, while "n/a" leaves it empty
        // without failing the claim.
        std::optional<CheckinClaimResult> result;
        QString failure;
        std::optional<int> status;
        // Seconds to wait, taken from retryAfterSec in the body or from the retry-after header. It
        // stays empty for the other failures, just as the status does when the connection drops.
        std::optional<int> retryAfter;
    } cases[] = {
        {"paid", Reply::json(200, {{"ok", true}, {"reward", {{"totalReward", 7}}}, {"balanceAfter", 95}}),
         CheckinClaimResult{true, {0, 0, 7}, 95.0}},
        {"balance as text", Reply::json(200, {{"ok", true}, {"reward", Json::object()}, {"balanceAfter", "88.5"}}),
         CheckinClaimResult{true, {}, 88.5}},
        {"unreadable balance, ok not true", Reply::json(200, {{"ok", "true"}, {"reward", Json::object()}, {"balanceAfter", "n/a"}}),
         CheckinClaimResult{false, {}, std::nullopt}},
        {"no reward", Reply::json(200, {{"ok", true}}), std::nullopt, "state_error: Expected map in \"reward\"."},
        {"401", Reply::json(401, {{"message", "token expired"}}), std::nullopt, "unauthorized: UNAUTHORIZED", 401},
        {"already claimed", Reply::json(409, {{"message", "already checked in"}}), std::nullopt,
         "http_error: already checked in", 409},
        {"too soon", Reply::json(429, {{"message", "slow down"}, {"retryAfterSec", "30"}}), std::nullopt,
         "rate_limited: slow down", 429, 30},
        {"too soon, hint in the header", [] {
             // The body is an empty object, so the message falls back to "HTTP 429" and the wait
             // of 12 seconds can only come from the header.
             Reply reply = Reply::json(429, Json::object());
             reply.headers = {{"retry-after", "12"}};
             return reply;
         }(), std::nullopt, "rate_limited: HTTP 429", 429, 12},
        // A claim must not be paid twice: the network layer may not send it again by itself.
        {"connection dropped", Reply::reset(), std::nullopt, "network_unavailable: 网络不可用，请检查连接后重试。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/checkin/claim"), {c.answer});
        if (c.result) {
            EXPECT_EQ(run(checkins.claimToday(token)), *c.result);
        } else {
            // Declared anew for each case, so a value from the case before cannot satisfy the
            // checks.
            std::optional<int> status;
            std::optional<int> retryAfter;
            EXPECT_EQ(failureText(failure(checkins.claimToday(token)), &status, &retryAfter), c.failure);
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(retryAfter, c.retryAfter);
        }
    }
    // Each claim reached the server once.
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/checkin/claim")).size(), qsizetype(std::size(cases)));
    const test::FakeRequest request = backEnd.last(QStringLiteral("POST"), QStringLiteral("/checkin/claim"));
    // The claim takes no arguments besides the token, yet its body is an empty JSON object and not
    // an empty string.
    EXPECT_EQ(request.body, QByteArray("{}"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.bearer(), token);
}

TEST_F(CheckinRepositoryTest, AHungAnswerIsGivenUpAfterFifteenSecondsWithoutRetry) {
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/checkin/status"), {Reply::noAnswer()});
    auto task = checkins.fetchStatus(token);
    // The clock may move only once the request is under way; time advanced earlier might not count
    // towards its limit.
    ASSERT_TRUE(test::waitUntil([&] { return !backEnd.requests(QStringLiteral("GET"), QStringLiteral("/checkin/status")).isEmpty(); }));
    clock->advance(14999);
    // Gives a continuation woken by the clock the chance to run; without it the task could look
    // unfinished merely because nothing had been processed. The single millisecond after this
    // brings the total to 15000.
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock->advance(1);
    try {
        run(std::move(task));
        ADD_FAILURE() << "the hung request succeeded";
    } catch (const SocialApiException &error) {
        EXPECT_EQ(error.clientCode(), ServerErrorCodes::networkTimeout);
    }
    // Counted after the time-out, so a second attempt started by it would be seen.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/checkin/status")).size(), 1);
}

} // namespace
