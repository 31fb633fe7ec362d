/*
 * Runs the cash wallet repository against a fake back end and checks both directions: how answers
 * become values or failures, and what exactly is sent. The fixture seeds a demo user, points the
 * repository at the fake server and gives it a clock that the tests move by hand. A test either
 * lets the fake server answer from its seeded state or scripts replies for a method and path,
 * which later calls use up in order. Many failures are compared by their message text, which one
 * helper pulls out of the exception.
 */
#include "fake_back_end.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/wallet/data/inkvale_cash_repository.h"
#include "manual_clock.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <limits>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

class CashRepositoryTest : public ::testing::Test {
protected:
    // The order counts: the cash data is seeded from the accounts, and the writer can be looked up
    // once the accounts exist.
    void SetUp() override {
        backEnd.accounts().seedDemo();
        backEnd.cash().seedDemo(backEnd.accounts());
        // A fixed month keeps the once-a-month rule for withdrawals independent of the day the
        // tests run.
        backEnd.cash().month = QStringLiteral("2026-12");
        writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null writer.
        ASSERT_TRUE(writer);
        token = backEnd.accounts().issueTokens(writer->id).jwt;
    }
    std::shared_ptr<UserAuthFeatureConfig> config() {
        UserBackendAddresses addresses;
        // Both addresses lead to the fake server, so a call reaches it whichever of the two is
        // picked.
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
    }
    // Runs a call that is expected to fail and gives back its message. Other exception types than
    // AppException pass through and fail the test. If the call succeeds, the failure is recorded
    // and an empty text returned, so the caller's comparison normally fails as well. The status is
    // written on failure only.
    template <typename T> QString failureOf(QCoro::Task<T> task, std::optional<int> *status = nullptr) {
        try {
            blockingWait(std::move(task));
        } catch (const AppException &error) {
            if (status) *status = error.httpStatus();
            return error.message();
        }
        ADD_FAILURE() << "the call did not fail";
        return {};
    }
    // Scripts one reply, good for one fetchSummary call; a test calls it again before each fetch.
    void answerSummary(const QByteArray &body, int status = 200) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/cash/summary"), {Reply::text(status, body, "application/json")});
    }
    // Counts as well as content matter here: one entry per withdrawal that reached the server,
    // which is how a repeated send would show.
    QByteArrayList postedBodies() const {
        QByteArrayList bodies;
        for (const auto &request : backEnd.requests(QStringLiteral("POST"), QStringLiteral("/cash/withdraw"))) bodies << request.body;
        return bodies;
    }

    // Members are built in this order, before SetUp runs. The initializer of cash calls config(),
    // which asks backEnd for its address, and it also copies clock, so both must stay above cash.
    test::FakeBackEnd backEnd;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    InkvaleCashRepository cash{config(), [this] {
                                   InkvaleCashRepositoryOptions options;
                                   options.clock = clock;
                                   return options;
                               }()};
    // Points into the fake back end's own data: a change made through it alters how the server
    // answers the next call.
    test::FakeUser *writer = nullptr;
    QString token;
};

// Every amount and text of the summary, as the server may send it.
TEST_F(CashRepositoryTest, TheSummaryReadsEveryFieldLenientlyAndInFen) {
    // The check runs on the parsed summary. An ASSERT inside it leaves that one function only, and
    // the loop goes on with the next case.
    struct Case {
        const char *name;
        Json body;
        std::function<void(const CashSummary &)> check;
    };
    const QList<Case> cases = {
        {"empty body", Json::object(),
         [](const CashSummary &summary) {
             EXPECT_EQ(summary, CashSummary{});
             // 10000 fen, or 100 yuan, is the smallest withdrawal when the server names none.
             EXPECT_EQ(summary.withdraw.minAmountFen, 10000);
         }},
        {"amounts as text, real numbers and out of range",
         {{"balanceFen", "12.5"}, {"lockedFen", 1200.9}, {"monthShareFen", 1e30}, {"pendingShareFen", "99999999999999999999"},
          {"openRefundAdjustmentFen", std::numeric_limits<qint64>::min()}, {"lifetimeShareFen", "4200"}},
         [](const CashSummary &summary) {
             // The text "12.5" is no whole number and gives 0, while the JSON number 1200.9 is cut
             // to 1200. Both 1e30 and the twenty-digit text are beyond 64 bits (about 9.2e18) and
             // give 0 instead of wrapping or stopping at the limit.
             EXPECT_EQ(summary.balanceFen, 0);
             EXPECT_EQ(summary.lockedFen, 1200);
             EXPECT_EQ(summary.monthShareFen, 0);
             EXPECT_EQ(summary.pendingShareFen, 0);
             // The lowest 64-bit value is still in range and has to come through exactly.
             EXPECT_EQ(summary.openRefundAdjustmentFen, std::numeric_limits<qint64>::min());
             EXPECT_EQ(summary.lifetimeEarnedFen, 4200) << "the older key stands in";
         }},
        {"lifetime earned wins over the older key",
         {{"lifetimeEarnedFen", 7}, {"lifetimeShareFen", 9}},
         [](const CashSummary &summary) { EXPECT_EQ(summary.lifetimeEarnedFen, 7); }},
        {"role shares",
         {{"byRole", Json::array({Json{{"roleLabel", "  "}, {"role", "editor"}, {"amountFen", 5}},
                                  Json{{"roleLabel", ""}, {"communityName", "   "}}, Json("not a map"),
                                  Json{{"roleLabel", " 山长 "}, {"communityName", "青灯"}, {"amountFen", "12"}}})},
          {"attributionTruncated", "true"}},
         [](const CashSummary &summary) {
             // Four entries give two shares. The blank label falls back to the role "editor"; the
             // entry without label or role and the one that is no map are dropped. Neither makes
             // the summary fail.
             ASSERT_EQ(summary.byRole.size(), 2);
             EXPECT_EQ(summary.byRole[0], (CashRoleShare{std::nullopt, QStringLiteral("editor"), 5}));
             // The label keeps its outer spaces: blank is tested on the trimmed text, but the text
             // is stored as sent.
             EXPECT_EQ(summary.byRole[1], (CashRoleShare{QStringLiteral("青灯"), QStringLiteral(" 山长 "), 12}));
             EXPECT_FALSE(summary.attributionTruncated) << "only a JSON true";
         }},
        {"plan texts compared exactly",
         {{"withdraw", {{"blockedReason", "BELOW_MINIMUM"}, {"canSubmit", 1}, {"monthKey", "  "}, {"minAmountFen", "abc"},
                        {"currentMonthRequest", {{"status", "Pending"}, {"amountFen", 15000}, {"createdAt", "not a time"}}}}}},
         [](const CashSummary &summary) {
             // An upper-case reason matches nothing and reads as none. In the same plan the number
             // 1 is not a JSON true, a blank month is no month, and "abc" falls back to the
             // minimum of 10000.
             EXPECT_EQ(summary.withdraw.blockedReason, CashWithdrawBlockedReason::none);
             EXPECT_FALSE(summary.withdraw.canSubmit);
             EXPECT_FALSE(summary.withdraw.monthKey);
             EXPECT_EQ(summary.withdraw.minAmountFen, 10000);
             ASSERT_TRUE(summary.withdraw.currentMonthRequest);
             EXPECT_EQ(summary.withdraw.currentMonthRequest->status, CashWithdrawStatus::pending);
             // The time is kept as the server's text and not parsed, so a strange value is no
             // error.
             EXPECT_EQ(summary.withdraw.currentMonthRequest->createdAt, QStringLiteral("not a time"));
         }},
        {"a plan that is no map",
         {{"withdraw", "soon"}, {"byRole", {{"roleLabel", "x"}}}},
         [](const CashSummary &summary) {
             // A text in place of the plan and a map in place of the role list read as if they
             // were absent, and the rest of the summary still loads.
             EXPECT_EQ(summary.withdraw, CashWithdrawPlan{});
             EXPECT_TRUE(summary.byRole.isEmpty());
         }},
        {"a role list of 5,000",
         [] {
             // Built by a lambda that is called on the spot, because the table needs a finished
             // value.
             Json roles = Json::array();
             for (int i = 0; i < 5000; ++i) roles.push_back({{"role", "r" + std::to_string(i)}, {"amountFen", i}});
             return Json{{"byRole", roles}, {"withdraw", {{"blockedReason", "rejected_this_month"}, {"monthKey", "2025-xx"}}}};
         }(),
         [](const CashSummary &summary) {
             EXPECT_EQ(summary.byRole.size(), 5000);
             EXPECT_EQ(summary.withdraw.blockedReason, CashWithdrawBlockedReason::rejectedThisMonth);
             // The month key is not checked for its form either.
             EXPECT_EQ(summary.withdraw.monthKey, QStringLiteral("2025-xx"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerSummary(json::dump(c.body).toUtf8());
        const std::optional<CashSummary> summary = blockingWait(cash.fetchSummary(token));
        // Ends the whole test and not just this case, because the check below needs a value.
        ASSERT_TRUE(summary);
        c.check(*summary);
    }
}

TEST_F(CashRepositoryTest, HostileAndBrokenAnswersAreCleanFailures) {
    struct Case {
        const char *name;
        QByteArray body;
        int status;
        QString failure;
    };
    // The nested arrays are balanced, so it is their depth that is refused, with the same text as
    // broken JSON. The 20 MiB body is a valid JSON string and fails for its size. For an error
    // status the message comes first, then the error code, then "HTTP" with the status; a message
    // of two spaces still counts as one.
    const QList<Case> cases = {
        {"not JSON", "{oops", 200, QStringLiteral("The server's answer (HTTP 200) is not JSON.")},
        {"100,000 nested arrays", QByteArray(100000, '[') + QByteArray(100000, ']'), 200,
         QStringLiteral("The server's answer (HTTP 200) is not JSON.")},
        {"20 MiB", "\"" + QByteArray(20 * 1024 * 1024, 'x') + "\"", 200, ServerErrorCodes::responseTooLargeMessage()},
        {"a message that mentions the word", R"({"message":"UNAUTHORIZED region"})", 403, QStringLiteral("UNAUTHORIZED region")},
        {"the error code alone", R"({"error":"cash_wallet_not_eligible"})", 403, QStringLiteral("cash_wallet_not_eligible")},
        {"spaces count as a message", R"({"message":"  ","error":"x"})", 500, QStringLiteral("  ")},
        {"nothing but the status", "", 502, QStringLiteral("HTTP 502")},
        {"a request with a number for a note", R"({"withdraw":{"currentMonthRequest":{"reviewNote":5}}})", 200,
         QStringLiteral("Withdraw request field \"reviewNote\" must be text or null.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerSummary(c.body, c.status);
        EXPECT_EQ(failureOf(cash.fetchSummary(token)), c.failure);
    }
    // For the summary a 401 gives an empty result and no exception. The withdrawal history throws
    // on the same status, so callers have to treat the two differently.
    answerSummary(R"({"error":"whatever"})", 401);
    EXPECT_FALSE(blockingWait(cash.fetchSummary(token))) << "a refused token is no summary";
}

TEST_F(CashRepositoryTest, ListsNeedTheirItemsAndKeepTheServersOrder) {
    const auto script = [this](const char *path, QList<Reply> steps) { backEnd.script(QStringLiteral("GET"), QLatin1String(path), steps); };
    // Two replies for the two calls below: an empty body, then an array at the top level. Both end
    // in the same failure, since neither has an "items" list.
    script("/cash/ledger", {Reply::text(200, ""), Reply::text(200, "[1,2]", "application/json")});
    EXPECT_EQ(failureOf(cash.fetchLedger(token, 0)), QStringLiteral("Missing cash ledger items."));
    EXPECT_EQ(failureOf(cash.fetchLedger(token, -3)), QStringLiteral("Missing cash ledger items.")) << "an array is wrapped";
    script("/cash/settlements", {Reply::json(200, {{"items", Json::object()}})});
    EXPECT_EQ(failureOf(cash.fetchSettlements(token, 0)), QStringLiteral("Missing cash settlement items."));
    // One reply for each of the three history calls below, in this order.
    script("/cash/withdraw", {Reply::json(200, {{"items", "none"}}),
                              Reply::json(200, {{"items", Json::array({Json{{"id", "a"}, {"createdAt", Json::object()}}})}}),
                              Reply::json(401, Json::object())});
    EXPECT_EQ(failureOf(cash.fetchWithdrawHistory(token)), QStringLiteral("Missing withdraw history items."));
    // One bad field fails the whole list, where the summary would skip an entry of its role list
    // that it cannot read.
    EXPECT_EQ(failureOf(cash.fetchWithdrawHistory(token)), QStringLiteral("Withdraw request field \"createdAt\" must be text or null."));
    std::optional<int> status;
    // With an empty JSON object as the body the text is "UNAUTHORIZED", and the status is passed
    // on as well.
    EXPECT_EQ(failureOf(cash.fetchWithdrawHistory(token), &status), QStringLiteral("UNAUTHORIZED"));
    EXPECT_EQ(status, 401);

    script("/cash/ledger",
           {Reply::json(200, {{"items", Json::array({Json{{"amountFen", "-250"}, {"note", " "}, {"roleLabel", ""}},
                                                     Json{{"id", "b"}, {"type", "credit"}, {"source", "admin_adjust"}, {"createdAt", "2025-03-02"}}})},
                              {"total", "7"}})});
    const CashLedgerPage ledger = blockingWait(cash.fetchLedger(token, 0));
    // Page 0 was asked for and page 1 is reported, so a page below 1 is raised before it is used.
    EXPECT_EQ(ledger.page, 1) << "the page asked for when the answer names none";
    EXPECT_EQ(ledger.pageSize, 20);
    EXPECT_EQ(ledger.total, 7);
    ASSERT_EQ(ledger.items.size(), 2);
    // The first item has neither a type nor a source nor an id and is still accepted. A missing
    // type reads as a debit, so an entry without one is never shown as money received.
    EXPECT_EQ(ledger.items[0].type, QStringLiteral("debit"));
    EXPECT_EQ(ledger.items[0].source, QStringLiteral("unknown"));
    EXPECT_EQ(ledger.items[0].amountFen, -250);
    EXPECT_EQ(ledger.items[0].note, QStringLiteral(" ")) << "spaces count here";
    // An empty label is no label, although the note of one space above is kept.
    EXPECT_FALSE(ledger.items[0].roleLabel);
    EXPECT_TRUE(ledger.items[1].isCredit());

    script("/cash/settlements",
           {Reply::json(200, {{"items", Json::array({Json{{"kind", "refund_adjustment"}, {"remainingFen", 3}},
                                                     Json{{"kind", "REFUND_ADJUSTMENT"}, {"status", "partial"}}})},
                              {"truncated", true}, {"page", 2}})});
    const CashSettlementPage settlements = blockingWait(cash.fetchSettlements(token, 2));
    // The total is taken from the answer and not counted: two items arrive, but without a "total"
    // it is 0.
    EXPECT_EQ(settlements.total, 0);
    EXPECT_TRUE(settlements.truncated);
    ASSERT_EQ(settlements.items.size(), 2);
    EXPECT_EQ(settlements.items[0].kind, CashSettlementKind::refundAdjustment);
    EXPECT_EQ(settlements.items[0].remainingFen, 3);
    // An amount left out of a settlement stays absent, so it can be told apart from a real 0.
    EXPECT_FALSE(settlements.items[0].payableFen);
    // The kind is matched with its case, so the upper-case spelling falls back to a share.
    EXPECT_EQ(settlements.items[1].kind, CashSettlementKind::share);
    // A partly settled item still counts as pending.
    EXPECT_TRUE(settlements.items[1].isPending());
}

TEST_F(CashRepositoryTest, RequestsCarryTheTokenThePagesAndTheBodyInOrder) {
    blockingWait(cash.fetchLedger(token, 3));
    // Page 0 goes out as page=1, as the list of paths below shows.
    blockingWait(cash.fetchSettlements(token, 0));
    EXPECT_EQ(blockingWait(cash.fetchWithdrawHistory(token)).first().status, CashWithdrawStatus::rejected);
    QStringList paths;
    for (const auto &request : backEnd.requests()) {
        // Rebuilds method, path and query as one text, so a single comparison covers the calls,
        // their order and their page values.
        paths << request.method + QLatin1Char(' ') + request.apiPath + (request.url.hasQuery() ? QLatin1Char('?') + request.url.query() : QString());
        EXPECT_EQ(request.bearer(), token);
    }
    EXPECT_EQ(paths, QStringList({"GET /cash/ledger?page=3&pageSize=20", "GET /cash/settlements?page=1&pageSize=20", "GET /cash/withdraw"}));

    const QString longPayee(10000, QLatin1Char('p'));
    // A blank note is left out of the body altogether. The Chinese name is sent as plain UTF-8
    // rather than as escapes, and the bytes are compared, so the key order is fixed too.
    EXPECT_EQ(InkvaleCashRepository::withdrawBody(15000, QStringLiteral("张三 6222"), QStringLiteral("  ")),
              QByteArray(R"({"amountFen":15000,"payeeInfo":"张三 6222"})"));
    // The payee of 10,000 characters must arrive uncut, and the note " n " is trimmed to "n".
    const CashWithdrawRequest made = blockingWait(cash.submitWithdraw(token, 15000, longPayee, QStringLiteral(" n ")));
    EXPECT_EQ(made.status, CashWithdrawStatus::pending);
    EXPECT_EQ(made.amountFen, 15000);
    const test::FakeRequest posted = backEnd.last(QStringLiteral("POST"), QStringLiteral("/cash/withdraw"));
    EXPECT_EQ(posted.body, QByteArray(R"({"amountFen":15000,"payeeInfo":")") + longPayee.toUtf8() + R"(","taxNote":"n"})");
    EXPECT_EQ(posted.header("Content-Type"), QByteArray("application/json"));
    // The seeded account already has 1500 fen locked; the new request adds its 15000, which makes
    // 16500.
    EXPECT_EQ(backEnd.cash().account(writer->id).lockedFen, 1500 + 15000);
}

TEST_F(CashRepositoryTest, RefusedWithdrawalsNameTheirReason) {
    // Turns a refusal into its text and success into "accepted". Any other exception passes
    // through and fails the test, so a plain network error cannot be mistaken for a refusal.
    const auto reasonOf = [this](qint64 fen) -> QString {
        try {
            blockingWait(cash.submitWithdraw(token, fen, QStringLiteral("payee"), std::nullopt));
        } catch (const CashWithdrawSubmitException &error) {
            return error.toString();
        }
        return QStringLiteral("accepted");
    };
    // One fen below the minimum of 10000.
    EXPECT_EQ(reasonOf(9999), QStringLiteral("CashWithdrawSubmitException(amountBelowMinimum)"));
    EXPECT_EQ(reasonOf(26841), QStringLiteral("CashWithdrawSubmitException(insufficientBalance)"));
    // The order counts: this accepted request uses up the month, and for that reason the same call
    // is refused right after it.
    EXPECT_EQ(reasonOf(10000), QStringLiteral("accepted"));
    EXPECT_EQ(reasonOf(10000), QStringLiteral("CashWithdrawSubmitException(alreadyRequestedThisMonth)"));
    const QString path = QStringLiteral("/cash/withdraw");
    // Four replies for the next four calls. Scripted answers take the place of the fake server's
    // own, so its once-a-month refusal does not get in the way.
    backEnd.script(QStringLiteral("POST"), path,
                   {Reply::text(400, "", "application/json"), Reply::json(401, {{"error", "insufficient_balance"}}),
                    Reply::text(500, "<html>", "text/html"), Reply::json(200, {{"item", "made"}})});
    EXPECT_EQ(reasonOf(10000), QStringLiteral("CashWithdrawSubmitException(unknown)"));
    EXPECT_EQ(reasonOf(10000), QStringLiteral("CashWithdrawSubmitException(insufficientBalance)")) << "the code decides, 401 too";
    EXPECT_EQ(reasonOf(10000), QStringLiteral("CashWithdrawSubmitException(unknown)"));
    // A success status with a text where the request should be is still a failure: the caller gets
    // no made-up request.
    EXPECT_EQ(failureOf(cash.submitWithdraw(token, 10000, QStringLiteral("p"), std::nullopt)), QStringLiteral("Missing withdraw response item."));

    // Not eligible: the server refuses every cash call.
    writer->cashWalletEligible = false;
    // The ledger call shows the server's code as its message. That code is not one of the known
    // withdrawal reasons, so submitting reports unknown.
    EXPECT_EQ(failureOf(cash.fetchLedger(token, 1)), QStringLiteral("cash_wallet_not_eligible"));
    EXPECT_EQ(reasonOf(10000), QStringLiteral("CashWithdrawSubmitException(unknown)"));
}

TEST_F(CashRepositoryTest, AWithdrawalWhoseAnswerIsLostIsSentOnce) {
    // The fake server carries out the next withdrawal but drops its answer, so the client sees an
    // error for a request that was in fact made.
    backEnd.cash().dropNextWithdrawAnswer = true;
    const QString failure = failureOf(cash.submitWithdraw(token, 12000, QStringLiteral("payee"), std::nullopt));
    // A lost answer does not tell whether the money was requested, so it must not look like a
    // refusal with a reason.
    EXPECT_FALSE(failure.contains(QStringLiteral("CashWithdrawSubmitException"))) << failure.toStdString();
    EXPECT_EQ(postedBodies().size(), 1) << "never sent a second time by the network layer";
    // It exists on the server all the same.
    EXPECT_EQ(blockingWait(cash.fetchWithdrawHistory(token)).first().amountFen, 12000);

    // No answer at all: the time limit ends the wait.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/cash/withdraw"), {Reply::noAnswer()});
    // The coroutine below writes to these by reference, so they are declared before the task and
    // outlive it.
    QString code;
    bool done = false;
    // Kept in a named variable on purpose of lifetime: a coroutine lambda reaches its captures
    // through the closure object, and a temporary one would be gone once the body is suspended.
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await cash.submitWithdraw(token, 12000, QStringLiteral("payee"), std::nullopt);
        } catch (const AppException &error) {
            code = error.code();
        }
        // Reached after success or an AppException. With any other exception it stays false, and
        // the wait below runs out.
        done = true;
    };
    // A QCoro task starts running when it is created, so the request is on its way without an
    // await. blockingWait would not do here, as the test itself has to move the clock while the
    // call is pending.
    QCoro::Task<> task = run();
    // Two, because the withdrawal with the lost answer was the first. Waiting for the request to
    // arrive keeps the clock from moving before the call is under way.
    ASSERT_TRUE(test::waitUntil([&] { return postedBodies().size() == 2; }));
    // Moves the manual clock up to the time limit, so the test does not sit through the real wait.
    clock->advance(15'000);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(code, QStringLiteral("network_timeout"));
}

} // namespace
