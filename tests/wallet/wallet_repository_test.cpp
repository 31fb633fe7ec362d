/*
 * Runs the wallet repository against a scripted back end and checks both the requests sent and the
 * records or AppExceptions that come back. Each case queues replies for a method and path, and
 * successive calls use them in order, so moving a call changes which reply it meets. Most calls
 * are awaited to the end on the spot; the stalled one runs detached while the test moves a manual
 * clock. The closing case obtains the repository through the service registry instead of building
 * it directly.
 */
#include "fake_back_end.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/wallet/data/inkvale_wallet_repository.h"
#include "manual_clock.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

// GoogleTest builds a new fixture for each case, so scripts, recorded requests and clock time do
// not carry over.
class WalletRepositoryTest : public ::testing::Test {
protected:
    std::shared_ptr<UserAuthFeatureConfig> config() {
        UserBackendAddresses addresses;
        // Both addresses lead to the fake back end, so requests land there whichever of the two is
        // chosen.
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
    }
    // Runs a call that should fail and joins code and message, so one comparison checks both. The
    // status is written only when an AppException is caught; other exception types pass through
    // and fail the case.
    template <typename T> QString failureOf(QCoro::Task<T> task, std::optional<int> *status = nullptr) {
        try {
            blockingWait(std::move(task));
        } catch (const AppException &error) {
            if (status) *status = error.httpStatus();
            return error.code() + QStringLiteral(": ") + error.message();
        }
        ADD_FAILURE() << "the call did not fail";
        return {};
    }

    test::FakeBackEnd backEnd;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    // Members are initialised in declaration order, and this initialiser reads backEnd through
    // config() and also clock. Both must stay declared above it.
    InkvaleWalletRepository wallet{config(), [this] {
                                       InkvaleWalletRepositoryOptions options;
                                       options.clock = clock;
                                       return options;
                                   }()};
    const QString token = QStringLiteral("token-1");
    QString timedOut;

    // The detached call reports through timedOut, which stays empty while the call is pending. As
    // a member coroutine it reaches the token and the result through this, so the fixture must
    // outlive it.
    QCoro::Task<> recordCapabilityFailure() {
        try {
            co_await wallet.fetchCreditCapabilities(token);
        } catch (const AppException &error) {
            timedOut = error.code();
        }
    }
};

TEST_F(WalletRepositoryTest, TheBalanceIsReadAndOnlyA401IsAbsent) {
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/balance"),
                   {Reply::text(200, ""), Reply::json(200, {{"balance", "12.5"}, {"currencyName", "Credits"}}),
                    Reply::json(401, {{"error", "whatever"}}), Reply::json(403, {{"message", "UNAUTHORIZED region"}}),
                    Reply::json(500, {{"error", "boom"}}), Reply::text(200, "not json")});
    // An empty 200 body gives a default balance, which is not the same as the absent balance a 401
    // gives further down.
    EXPECT_EQ(blockingWait(wallet.fetchBalance(token)), WalletBalance{});
    const auto read = blockingWait(wallet.fetchBalance(token));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->balance, 12.5);
    EXPECT_EQ(read->currencyName, QStringLiteral("Credits"));
    EXPECT_EQ(blockingWait(wallet.fetchBalance(token)), std::nullopt);
    std::optional<int> status;
    // The text contains UNAUTHORIZED but the status is 403, so the call must throw. Absence is
    // decided by the status, not by the wording.
    EXPECT_EQ(failureOf(wallet.fetchBalance(token), &status), QStringLiteral("forbidden: UNAUTHORIZED region"));
    EXPECT_EQ(status, 403);
    EXPECT_EQ(failureOf(wallet.fetchBalance(token)), QStringLiteral("server_error: boom"));
    EXPECT_TRUE(failureOf(wallet.fetchBalance(token)).startsWith(QStringLiteral("malformed_response")));
    const test::FakeRequest request = backEnd.last(QStringLiteral("GET"), QStringLiteral("/wallet/balance"));
    EXPECT_EQ(request.bearer(), token);
}

TEST_F(WalletRepositoryTest, LedgerPagesAskForTheirPageAndDirectionAndReadTheirCounts) {
    // The bare 7 among the first reply's items is not an object and is skipped, so three entries
    // give two items.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"),
                   {Reply::json(200, {{"items", Json::array({Json{{"id", "l1"}, {"type", "credit"}}, 7, Json{{"id", "l2"}}})}}),
                    Reply::json(200, {{"items", Json::array()}, {"page", 3}, {"pageSize", "10"}, {"total", 41}}),
                    Reply::json(200, {{"page", 1}}), Reply::json(200, {{"items", Json::array({Json{{"type", "debit"}}})}}),
                    Reply::json(401, Json::object())});
    // Page 0 is sent as page 1. The reply carries no counts, so page 1 and size 20 stand in, while
    // total stays empty instead of becoming 0.
    const WalletLedgerPage first = blockingWait(wallet.fetchLedger(token, WalletLedgerDirection::all, 0));
    ASSERT_EQ(first.items.size(), 2);
    EXPECT_EQ(first.items.at(0).id, QStringLiteral("l1"));
    EXPECT_TRUE(first.items.at(0).isCredit());
    EXPECT_EQ(first.page, 1);
    EXPECT_EQ(first.pageSize, 20);
    EXPECT_EQ(first.total, std::nullopt);
    const WalletLedgerPage third = blockingWait(wallet.fetchLedger(token, WalletLedgerDirection::income, 3));
    EXPECT_EQ(third.page, 3);
    // The size in the reply wins over the requested one: 20 was asked for, and the text "10" is
    // read as 10.
    EXPECT_EQ(third.pageSize, 10);
    EXPECT_EQ(third.total, 41);
    // A reply without an items list is an error, whereas the empty list before it was a valid
    // page.
    EXPECT_EQ(failureOf(wallet.fetchLedger(token, WalletLedgerDirection::expense, -2)),
              QStringLiteral("bad_state: Missing wallet ledger items."));
    // An object without an id fails the whole page, unlike a non-object entry, which is merely
    // dropped.
    EXPECT_EQ(failureOf(wallet.fetchLedger(token, WalletLedgerDirection::all, 1)),
              QStringLiteral("bad_state: Missing wallet ledger id."));
    // The ledger throws on a 401, where fetchBalance returns nothing.
    EXPECT_EQ(failureOf(wallet.fetchLedger(token, WalletLedgerDirection::all, 1)), QStringLiteral("unauthorized: UNAUTHORIZED"));

    const auto requests = backEnd.requests(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"));
    ASSERT_EQ(requests.size(), 5);
    // The direction parameter is left out for all, and pages 0 and -2 both go out as 1.
    EXPECT_EQ(requests.at(0).url.query(), QStringLiteral("page=1&pageSize=20"));
    EXPECT_EQ(requests.at(1).url.query(), QStringLiteral("page=3&pageSize=20&direction=income"));
    EXPECT_EQ(requests.at(2).url.query(), QStringLiteral("page=1&pageSize=20&direction=expense"));
}

TEST_F(WalletRepositoryTest, CapabilitiesAreListedInOrderAndAStalledAnswerTimesOut) {
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/credit/capabilities"),
                   {Reply::json(200, {{"items", Json::array({Json{{"id", "inkvale.ai.image"}, {"unitPrice", 2.9}}, "x",
                                                             Json{{"id", "inkvale.parser.chapter"}, {"enabled", true}}})}}),
                    Reply::json(200, {{"items", "nope"}}), Reply::noAnswer()});
    const QList<CreditCapability> capabilities = blockingWait(wallet.fetchCreditCapabilities(token));
    ASSERT_EQ(capabilities.size(), 2);
    EXPECT_EQ(capabilities.at(0).unitPrice, 2);
    EXPECT_TRUE(capabilities.at(1).enabled);
    // A text value under items is refused, not treated as an empty list.
    EXPECT_EQ(failureOf(wallet.fetchCreditCapabilities(token)), QStringLiteral("bad_state: Missing credit capability items."));

    // Waiting here would block for good, because the reply never comes and the clock moves only
    // when the test advances it.
    const auto stalled = test::startDetached(recordCapabilityFailure());
    // Two earlier calls are already recorded, so a count of 3 means the stalled request has
    // arrived. The clock must not move before that.
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/credit/capabilities")).size() == 3; }));
    clock->advance(14'999);
    // The condition is never true, so this only gives a timeout that fires too early the chance to
    // show itself before the check below.
    test::waitUntil([] { return false; }, 30);
    EXPECT_EQ(timedOut, QString());
    // 14,999 plus 1 makes 15,000, the exact point at which the call must give up.
    clock->advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return !timedOut.isEmpty(); }));
    EXPECT_EQ(timedOut, QStringLiteral("network_timeout"));
}

} // namespace

#include "app/modular/app_service_registry.h"
#include "features/wallet/wallet_app_module.h"

namespace {

TEST_F(WalletRepositoryTest, TheModuleRegistersTheRepositoryOverTheAccountConfiguration) {
    WalletAppModule module;
    AppServiceRegistry bare;
    // Registration needs the UserAuthFeatureConfig to be present already, and an empty registry
    // makes it throw StateError.
    EXPECT_THROW(blockingWait(module.registerServices(bare)), StateError) << "the account side comes first";

    AppServiceRegistry registry;
    registry.registerSingleton<UserAuthFeatureConfig>(config());
    blockingWait(module.registerServices(registry));
    ASSERT_TRUE(registry.contains<WalletRepository>());
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/balance"), {Reply::json(200, {{"balance", 3}})});
    // The scripted 3 can only arrive if the registered repository uses the address from the
    // registered configuration.
    EXPECT_EQ(blockingWait(registry.get<WalletRepository>()->fetchBalance(token))->balance, 3);
}

} // namespace
