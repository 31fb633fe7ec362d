#include "app/app_appearance.h"
#include "app/modular/app_registry.h"
#include "app/theme_service.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/desktop_mobile_utility_navigator.h"
#include "app/shell/shell_services.h"
#include "features/message/domain/message_item.h"
#include "features/message/domain/message_route_resolver.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/wallet/data/cash_repository.h"
#include "features/wallet/data/wallet_repository.h"
#include "features/wallet/presentation/cash_wallet_page.h"
#include "features/wallet/presentation/cash_withdraw_dialog.h"
#include "features/wallet/presentation/wallet_page.h"
#include "features/wallet/wallet_app_module.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include "fake_back_end.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

// A session whose state the test dictates. Assigning the field changes it silently, while the
// setter also notifies listeners, and tests choose between the two on purpose.
class SettableSession final : public UserSessionController {
public:
    UserSessionState state() const override { return current; }
    bool startBackgroundRestore() override { return false; }
    // Refreshed tokens are ignored, so nothing but the test itself changes the session state.
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    void set(UserSessionState state) {
        current = std::move(state);
        // Emitted after the assignment, because a listener that reads the state in its slot must
        // see the new one.
        emit stateChanged();
    }
    UserSessionState current{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
};

// Eligibility is part of the identity here and is independent of the flag on the fake server's
// user. The token may be empty, as in the guard's restoring case.
UserSessionState signedIn(const QString &id, const QString &token, bool eligible) {
    UserIdentity identity;
    identity.kind = UserIdentityKind::authenticated;
    identity.id = id;
    identity.cashWalletEligible = eligible;
    return {UserSessionStatus::authenticated, identity, token, std::nullopt};
}

// The account side of the application as far as the wallet needs it: the back end's address,
// the session, the Mine page and sign-in.
class AccountStandIn final : public AppModule {
public:
    AccountStandIn(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<SettableSession> session)
        : _config(std::move(config)), _session(std::move(session)) {}
    AppManifest manifest() const override { return {QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("/mine"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        // A null configuration is simply not registered, which lets one test bootstrap the wallet
        // without it. The session is registered either way.
        if (_config) registry.registerSingleton<UserAuthFeatureConfig>(_config);
        registry.registerSingleton<UserSessionController>(_session);
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        // Each account page is just a label with its address, enough for tests that check where
        // the router ended up.
        const auto label = [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
            return new AppRoutePage(state, new QLabel(state.uri));
        };
        return {{QStringLiteral("mine"), QStringLiteral("/mine"), label},
                {QStringLiteral("user-login"), QStringLiteral("/login"), label},
                {QStringLiteral("growth-home"), QStringLiteral("/growth"), label}};
    }
    int shellBranch() const override { return 4; }

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<SettableSession> _session;
};

// Supplies the library module that the registry is given as its home, with an empty page and no
// services.
class HomeStandIn final : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("library"), QStringLiteral("Library"), QStringLiteral("/home"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &) override { co_return; }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        return {{QStringLiteral("library"), QStringLiteral("/home"),
                 [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * { return new AppRoutePage(state, new QLabel); }}};
    }
    int shellBranch() const override { return 2; }
};

// Exactly one of the two flags is set, so the non-iOS runs behave as Linux whatever machine the
// tests run on.
PlatformProfile platform(bool iOS) {
    PlatformProfile profile;
    profile.isIOS = iOS;
    profile.isLinux = !iOS;
    return profile;
}

AppRegistry walletApplication(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<SettableSession> session, bool iOS) {
    // The account module stands before the wallet, whose registration throws if the account
    // configuration is not there yet.
    AppRegistry registry({std::make_shared<HomeStandIn>(), std::make_shared<AccountStandIn>(std::move(config), std::move(session)),
                          std::make_shared<WalletAppModule>()},
                         QStringLiteral("library"));
    registry.allowEmptyShellBranches = true;
    // The flag lives in the lambda object, not in the coroutine's frame, and is read after the
    // first suspension. The registry holding this factory must therefore outlive the bootstrap,
    // which holds because callers wait for it to finish.
    registry.shellServicesFactory = [iOS]() -> QCoro::Task<ShellServiceBundle> {
        ShellServiceBundle bundle = co_await ShellServices::create();
        // Replaces the detected platform after the services are created, so the rest of the
        // application sees the chosen one.
        bundle.platformProfile = platform(iOS);
        co_return bundle;
    };
    return registry;
}

// The cash wallet in the desktop's utility navigator over the whole wallet module and the
// fake back end, signed in as the demo writer.
class CashWalletPageTest : public ::testing::Test {
protected:
    // Accounts are seeded first because the cash data is built on them. The month is fixed so that
    // requests made in the tests carry a known key, whatever the real date.
    void SetUp() override {
        backEnd.accounts().seedDemo();
        backEnd.cash().seedDemo(backEnd.accounts());
        backEnd.cash().month = QStringLiteral("2026-12");
        writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
        token = backEnd.accounts().issueTokens(writer->id).jwt;
        // Assigned without a signal, as nothing is listening before the application is opened.
        session->current = signedIn(writer->id, token, true);
    }
    void TearDown() override {
        // The widgets go first because they use the services that are disposed next. The runtime
        // is null in tests where no application was opened or the bootstrap failed.
        navigator.reset();
        if (runtime) blockingWait(runtime->services().dispose());
    }
    std::shared_ptr<UserAuthFeatureConfig> config() {
        UserBackendAddresses addresses;
        // Both addresses lead to the fake, so whichever one the configuration selects, requests
        // stay local.
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
    }
    // Bootstraps a new application and shows the given location. A test that opens twice resets
    // the navigator first, so that old widgets are gone before the runtime they use is replaced.
    // The returned router belongs to the navigator and dies with it.
    AppRouter &open(const QString &location, bool iOS = false) {
        AppRegistry registry = walletApplication(config(), session, iOS);
        runtime = blockingWait(registry.bootstrap());
        navigator = std::make_unique<DesktopMobileUtilityNavigator>(registry, runtime->servicesPointer(), location);
        navigator->resize(900, 1000);
        navigator->show();
        return *navigator->router();
    }
    // Null before the navigator exists and whenever another route is shown, so waiting conditions
    // have to test it first.
    CashWalletPage *page() const { return navigator ? navigator->findChild<CashWalletPage *>() : nullptr; }
    // True once a summary is there and neither the page nor the history is still loading; the
    // history has its own indicator and may finish later. Without a summary this stays false, so
    // the failed load is awaited by its failure card instead.
    bool settled() const {
        CashWalletPage *shown = page();
        return shown && !shown->isLoading() && shown->summary() && !shown->findChild<QWidget *>(QStringLiteral("cash-history-loading"));
    }
    qsizetype count(const QString &method, const char *path) const { return backEnd.requests(method, QLatin1String(path)).size(); }
    // Takes every label below the page, including hidden ones, so an amount that is merely hidden
    // still counts as shown. The page must exist.
    QStringList shownTexts() const {
        QStringList texts;
        for (const QLabel *label : page()->findChildren<QLabel *>()) {
            texts << label->text();
        }
        return texts;
    }
    template <typename T = QWidget> T *find(const QString &name) const { return page()->findChild<T *>(name); }
    QPushButton *button(const QString &name) const { return find<QPushButton>(name); }

    // Members are destroyed in reverse order, so the back end, declared first, outlives the
    // session, the runtime and the navigator that talk to it.
    test::FakeBackEnd backEnd;
    std::shared_ptr<SettableSession> session = std::make_shared<SettableSession>();
    std::shared_ptr<AppRuntime> runtime;
    std::unique_ptr<DesktopMobileUtilityNavigator> navigator;
    // Points at the user kept by the fake accounts, so changing its eligibility changes what the
    // server answers and leaves the session alone.
    test::FakeUser *writer = nullptr;
    QString token;
    const test::LocaleScope english{QStringLiteral("en")};
};

bool showsMoney(const QStringList &texts) {
    for (const QString &text : texts) {
        if (text.contains(QStringLiteral("¥")) && !text.contains(QStringLiteral("minimum withdrawal"))) return true;
    }
    return false;
}

TEST_F(CashWalletPageTest, TheGuardKeepsBothWalletsForSignedInAndTheCashWalletForEligibleAccounts) {
    AppRouter &router = open(QStringLiteral("/mine"));
    struct Case {
        const char *name;
        UserSessionState state;
        const char *location;
        const char *expected;
    };
    const UserSessionState anonymous{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
    // Has an identity that is eligible but a status of bootstrapping and an empty token, so it
    // shows that the guard does not go by the identity alone.
    UserSessionState restoring = signedIn(writer->id, QString(), true);
    restoring.status = UserSessionStatus::bootstrapping;
    // Signed-out visitors are sent to sign-in with the full location encoded in one parameter, so
    // /wallet/ledger?x=1 keeps its query as %3Fx%3D1. An account without eligibility is sent to
    // the ordinary wallet, and routes of other modules pass untouched.
    const QList<Case> cases = {
        {"signed out", anonymous, "/wallet", "/login?from=%2Fwallet"},
        {"signed out, query kept", anonymous, "/wallet/ledger?x=1", "/login?from=%2Fwallet%2Fledger%3Fx%3D1"},
        {"signed out cash", anonymous, "/cash-wallet", "/login?from=%2Fcash-wallet"},
        {"restoring", restoring, "/wallet", "/login?from=%2Fwallet"},
        {"not eligible", signedIn(writer->id, token, false), "/cash-wallet", "/wallet"},
        {"eligible", signedIn(writer->id, token, true), "/cash-wallet", "/cash-wallet"},
        {"not ours", anonymous, "/growth", "/growth"},
        {"not ours either", anonymous, "/mine", "/mine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Changed without a signal, so the redirect has to come from the guard reading the session
        // at navigation time.
        session->current = c.state;
        // Returns to a route the guard leaves alone, so each push starts from the same place and
        // not from the previous case's result.
        router.go(QStringLiteral("/mine"));
        router.push(QLatin1String(c.location));
        EXPECT_EQ(router.currentLocation(), QLatin1String(c.expected));
    }
}

TEST(WalletModuleTest, ResolverSettingsAndTheOrderOfRegistration) {
    AppServiceRegistry bare;
    WalletAppModule module;
    try {
        blockingWait(module.registerServices(bare));
        // Reached just when registration did not throw. This records a failure and throws nothing,
        // so the handler below does not swallow it.
        ADD_FAILURE() << "registered without the account configuration";
    } catch (const StateError &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Service not registered: "))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("UserAuthFeatureConfig")));
    }
    // The resolver comes first, before anything that needs the account side.
    const auto resolvers = bare.getAll<MessageRouteResolver>();
    ASSERT_EQ(resolvers.size(), 1u);
    // Neither repository may be left behind by the failed registration.
    EXPECT_FALSE(bare.contains<WalletRepository>() || bare.contains<CashRepository>());
    EXPECT_EQ(resolvers.front()->routeNames(), QStringList({"wallet-home"}));
    const std::pair<MessageEvent, bool> events[] = {
        {MessageEvent::walletFeedbackReward, true}, {MessageEvent::walletCreditGranted, true}, {MessageEvent::message, false}};
    for (const auto &[event, resolved] : events) {
        MessageItem message;
        message.event = event;
        const std::optional<MessageRouteTarget> target = resolvers.front()->resolve(message);
        EXPECT_EQ(target.has_value(), resolved);
        if (target) {
            // The extra parentheses keep the commas inside the braces from being read as
            // separators of macro arguments.
            EXPECT_EQ(*target, (MessageRouteTarget{QStringLiteral("wallet-home"), {}, {}}));
        }
    }

    for (const bool iOS : {true, false}) {
        SCOPED_TRACE(iOS);
        AppServiceRegistry registry;
        // Nothing but the platform is registered, so this also shows that building the settings
        // entries needs neither the session nor the repositories.
        registry.registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(platform(iOS)));
        const QList<AppSettingsContribution> sections = module.buildSettingsContributions(registry);
        ASSERT_EQ(sections.size(), 1);
        EXPECT_EQ(sections[0].id, QStringLiteral("wallet"));
        EXPECT_EQ(sections[0].order, 210);
        EXPECT_EQ(sections[0].group, AppSettingsGroup::modules);
        QStringList items;
        // Joins id and route into one string, so a single list comparison covers the number of
        // items, their order and their targets.
        for (const AppSettingsContributionItem &item : sections[0].items) items << item.id + QLatin1Char(' ') + item.routeName.value_or(QString());
        // On iOS the cash wallet entry is left out, while the ordinary wallet stays on both
        // platforms.
        EXPECT_EQ(items, iOS ? QStringList({"wallet.home wallet-home"})
                             : QStringList({"wallet.home wallet-home", "cash-wallet.home cash-wallet-home"}));
    }
}

TEST_F(CashWalletPageTest, WithoutTheAccountConfigurationTheBootstrapStopsAtTheWallet) {
    AppRegistry registry = walletApplication(nullptr, session, false);
    try {
        blockingWait(registry.bootstrap());
        ADD_FAILURE() << "the bootstrap went on";
    } catch (const StateError &error) {
        // The prefix names the failing module, and the original message follows it, so both the
        // place and the cause must survive the wrapping.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Bootstrap failed at module:wallet: Service not registered: ")))
            << error.message().toStdString();
    }
}

TEST_F(CashWalletPageTest, IOSAndAccountsWithoutEarningsNeverSeeAmounts) {
    // The session is eligible and the server would answer, so the platform alone accounts for the
    // missing amounts.
    open(QStringLiteral("/cash-wallet"), true);
    ASSERT_TRUE(page());
    EXPECT_TRUE(find(QStringLiteral("cash-wallet-ios")));
    EXPECT_TRUE(backEnd.requests().isEmpty()) << "nothing is loaded on iOS";
    navigator.reset();

    // The server says no even where the session said yes: the failure card, no amounts.
    writer->cashWalletEligible = false;
    open(QStringLiteral("/cash-wallet"));
    // Waits for the failure card by name, since a page that got no summary does not count as
    // settled.
    ASSERT_TRUE(test::waitUntil([&] { return page() && !page()->isLoading() && find(QStringLiteral("cash-wallet-failed")); }));
    EXPECT_FALSE(showsMoney(shownTexts()));

    // The session's eligibility goes: the lock card, no amounts, nothing reloaded.
    writer->cashWalletEligible = true;
    blockingWait(page()->refresh());
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // Establishes that amounts are visible once the server agrees; otherwise their absence in the
    // next step would prove nothing.
    EXPECT_TRUE(showsMoney(shownTexts()));
    const qsizetype asked = backEnd.requests().size();
    // Sent with the signal, and the checks follow without waiting, so the page has to switch to
    // the lock card within the notification.
    session->set(signedIn(writer->id, token, false));
    EXPECT_TRUE(find(QStringLiteral("cash-wallet-not-eligible")));
    EXPECT_FALSE(showsMoney(shownTexts()));

    // Signed out while shown: the sign-in card leads to sign-in and back here.
    session->set({UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_TRUE(button(QStringLiteral("cash-wallet-sign-in")));
    // The count was taken before both session changes, so neither losing eligibility nor signing
    // out may cause a request.
    EXPECT_EQ(backEnd.requests().size(), asked);
    button(QStringLiteral("cash-wallet-sign-in"))->click();
    EXPECT_EQ(navigator->router()->currentLocation(), QStringLiteral("/login?from=%2Fcash-wallet"));
}

TEST_F(CashWalletPageTest, TheListsLoadInOrderPageOnAndFilterWithoutAsking) {
    // The ledger is filled up to 39 entries, which makes one full page of 20 and a last one of 19.
    // The added entries are withdrawals, so the share filter later has something to leave out.
    test::FakeCashAccount &cash = backEnd.cash().account(writer->id);
    while (cash.ledger.size() < 39) cash.ledger << Json{{"id", "extra-" + std::to_string(cash.ledger.size())}, {"source", "withdraw"}};
    // Without a total the page has to judge by the length of the last answer whether more is to
    // come.
    backEnd.cash().omitLedgerTotal = true;
    open(QStringLiteral("/cash-wallet"));
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    QStringList order;
    for (const auto &request : backEnd.requests()) order << request.apiPath;
    // Just the order of these two is fixed; the summary and the withdrawal list may come at any
    // point among the four requests.
    EXPECT_LT(order.indexOf(QStringLiteral("/cash/settlements")), order.indexOf(QStringLiteral("/cash/ledger")));
    EXPECT_EQ(order.size(), 4);
    EXPECT_TRUE(order.contains(QStringLiteral("/cash/summary")) && order.contains(QStringLiteral("/cash/withdraw")));

    // 45 settlements: 20, 40, then 45 and no more.
    EXPECT_EQ(page()->settlementItems().size(), 20);
    // Each round checks that more is promised before clicking. The button is looked up again each
    // time, because the page may have rebuilt it after the previous answer.
    for (const int expected : {40, 45}) {
        EXPECT_TRUE(page()->settlementsHasMore());
        button(QStringLiteral("cash-settlements-load-more"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return page()->settlementItems().size() == expected; }));
    }
    EXPECT_FALSE(page()->settlementsHasMore());
    EXPECT_FALSE(button(QStringLiteral("cash-settlements-load-more")));

    // A ledger without totals: a full page means more, 19 means the end.
    EXPECT_EQ(page()->ledgerItems().size(), 20);
    EXPECT_TRUE(page()->ledgerHasMore());
    button(QStringLiteral("cash-ledger-load-more"))->click();
    // The attached text is worked out only if the wait fails; it then lists the requests with
    // their queries and the number of items reached.
    ASSERT_TRUE(test::waitUntil([&] { return page()->ledgerItems().size() == 39; })) << [&] {
        QStringList seen;
        for (const auto &request : backEnd.requests()) seen << request.apiPath + "?" + request.url.query();
        return seen.join(" ").toStdString() + " items " + std::to_string(page()->ledgerItems().size());
    }();
    EXPECT_FALSE(page()->ledgerHasMore());

    // Taken after the last page arrived, so any request caused by switching filters would change
    // the count.
    const qsizetype asked = backEnd.requests().size();
    button(QStringLiteral("cash-ledger-filter-1"))->click();
    EXPECT_EQ(page()->filter(), CashLedgerFilter::share);
    const qsizetype shares = page()->findChildren<QWidget *>(QStringLiteral("cash-ledger-item")).size();
    EXPECT_GT(shares, 0);
    EXPECT_LT(shares, 39);
    button(QStringLiteral("cash-ledger-filter-0"))->click();
    // Going back to all shows the 39 entries again, so filtering hides loaded entries and does not
    // discard them.
    EXPECT_EQ(page()->findChildren<QWidget *>(QStringLiteral("cash-ledger-item")).size(), 39);
    EXPECT_EQ(backEnd.requests().size(), asked) << "filters never ask the server";
    EXPECT_TRUE(find(QStringLiteral("cash-roles")));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("cash-balance"))->text() == QStringLiteral("¥268.40"));
}

TEST_F(CashWalletPageTest, ARefreshDuringAHeldLoadMoreDropsTheOldPage) {
    open(QStringLiteral("/cash-wallet"));
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // The server holds requests by full path, so the base path has to be put in front.
    const QString ledgerPath = test::FakeBackEnd::basePath + QStringLiteral("/cash/ledger");
    backEnd.server().setHeld(ledgerPath, true);
    // Starts the request for the second page, which stays unanswered while the refresh begins.
    button(QStringLiteral("cash-ledger-load-more"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(page()->loadingMoreLedger());
    QTest::keyClick(page(), Qt::Key_F5);
    // The second held request is the refresh asking for the first page again, so old and new
    // requests are now both open.
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    EXPECT_FALSE(page()->loadingMoreLedger()) << "the new list is not loading more";
    // Answers the older request first, so the outdated page arrives while the new list is still
    // waiting. Released the other way round, this order would go untested.
    backEnd.server().release(0);
    // The hold is lifted before the rest is released, so requests made from here on are answered
    // at once.
    backEnd.server().setHeld(ledgerPath, false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // Gives a late answer the chance to be handled before the list is counted; 40 items here would
    // mean the old page had been appended.
    QCoreApplication::processEvents();
    EXPECT_EQ(page()->ledgerItems().size(), 20) << "the old second page never joins the new first one";
    EXPECT_EQ(page()->ledgerItems().first().id, QStringLiteral("cl-30"));
    EXPECT_FALSE(page()->loadingMoreLedger());
}

class CashWithdrawTest : public CashWalletPageTest {
protected:
    // Null when no sheet is open, which is how the tests notice that the dialog has closed. Looked
    // up afresh on each call, so no pointer to a closed frame is kept.
    AppSheetFrame *frame() const { return AppSheetFrame::topmostIn(navigator.get()); }
    CashWithdrawDialog *dialog() const { return frame() ? frame()->findChild<CashWithdrawDialog *>() : nullptr; }
    // Opens the page on first use and reuses it afterwards, so it can be called once per case. A
    // failed assertion in here ends just this helper and not the test that called it.
    void openDialog() {
        if (!page()) {
            open(QStringLiteral("/cash-wallet"));
            ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
        }
        // A disabled button ignores the click, so the page must currently allow a withdrawal or
        // the wait below runs out.
        button(QStringLiteral("cash-overview-withdraw"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    }
    // Writes all three fields each time; leaving out the note clears whatever an earlier call put
    // there.
    void fill(const QString &amount, const QString &payee, const QString &note = {}) {
        dialog()->findChild<QLineEdit *>(QStringLiteral("cash-withdraw-amount"))->setText(amount);
        dialog()->findChild<QLineEdit *>(QStringLiteral("cash-withdraw-payee"))->setText(payee);
        dialog()->findChild<QLineEdit *>(QStringLiteral("cash-withdraw-note"))->setText(note);
    }
    QList<test::FakeRequest> posts() const { return backEnd.requests(QStringLiteral("POST"), QStringLiteral("/cash/withdraw")); }
    // Undoes a request the fake accepted, so the next case starts from the same month.
    void forgetRequests() {
        test::FakeCashAccount &cash = backEnd.cash().account(writer->id);
        // Requests of the fixed month are taken from the front of the list until another month is
        // met. Each one moves its amount back, so a request for 10000 fen raises the balance and
        // lowers the locked sum by 10000.
        while (!cash.requests.isEmpty() && cash.requests.first().monthKey == QStringLiteral("2026-12")) {
            cash.balanceFen += cash.requests.first().amountFen;
            cash.lockedFen -= cash.requests.first().amountFen;
            cash.requests.removeFirst();
        }
        // The page still shows the month as used, so it has to reload before the withdraw button
        // works again.
        blockingWait(page()->refresh());
        ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    }
};

TEST_F(CashWithdrawTest, AmountsAreCheckedInIntegersBeforeAnythingIsSent) {
    const QString below = QStringLiteral("The minimum withdrawal is ¥100.");
    struct Case {
        QString amount;
        std::optional<qint64> sent;
    };
    // Amounts are trimmed and rounded to fen before the minimum applies: " 99.999 " becomes 10000
    // and passes, 99.994 becomes 9999 and does not. Signs, exponents, thousands separators,
    // full-width digits and 14 digits are refused too, with the same message as an amount that is
    // too small.
    const QList<Case> cases = {
        {"100", 10000}, {" 99.999 ", 10000}, {"99.994", std::nullopt}, {"1.005", std::nullopt}, {".5", std::nullopt},
        {"0", std::nullopt}, {"-5", std::nullopt}, {"+5", std::nullopt}, {"1e3", std::nullopt}, {"NaN", std::nullopt},
        {"1,000", std::nullopt}, {"１００", std::nullopt}, {"12345678901234", std::nullopt}, {"", std::nullopt}, {"150.5", 15050},
    };
    // In binary floating point 1.005 lies slightly below its written value and times 100 would
    // round to 100; working on the digits gives 101.
    EXPECT_EQ(parseYuanAmountFen(QStringLiteral("1.005")), 101);
    // Thirteen digits before the point are still accepted, one fewer than the refused amount in
    // the table.
    EXPECT_EQ(parseYuanAmountFen(QStringLiteral("1234567890123")), 123456789012300);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        openDialog();
        fill(c.amount, QStringLiteral("张三 6222"));
        const qsizetype before = posts().size();
        dialog()->submit();
        if (!c.sent) {
            // Read straight after submitting, without waiting, so the refusal has to come from the
            // dialog's own check. The unchanged count then confirms that nothing was posted.
            EXPECT_EQ(dialog()->errorText(), below);
            EXPECT_EQ(posts().size(), before);
            frame()->reject();
            ASSERT_TRUE(test::waitUntil([&] { return !frame(); }));
            continue;
        }
        ASSERT_TRUE(test::waitUntil([&] { return !frame(); }));
        ASSERT_EQ(posts().size(), before + 1);
        // The body carries fen as a whole number, so 150.5 must arrive as 15050.
        EXPECT_EQ(posts().last().json->at("amountFen").get<qint64>(), *c.sent);
        ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
        // A month allows one request, so the accepted one is undone or the next case could not
        // open the dialog.
        forgetRequests();
    }
    // A valid amount without a payee names the payee field; a blank note sends none, a padded
    // one is trimmed.
    openDialog();
    fill(QStringLiteral("100"), QStringLiteral("   "));
    dialog()->submit();
    EXPECT_EQ(dialog()->errorText(), QStringLiteral("Payee details (name and account)"));
    // Uses the same dialog again after the payee error, so a local refusal must leave it ready for
    // another submit.
    fill(QStringLiteral("100"), QStringLiteral(" payee "), QStringLiteral("  "));
    dialog()->submit();
    ASSERT_TRUE(test::waitUntil([&] { return !frame(); }));
    // Comparing the whole body shows that a blank note leaves its key out entirely, where a check
    // of single values would miss an empty one.
    EXPECT_EQ(posts().last().body, QByteArray(R"({"amountFen":10000,"payeeInfo":"payee"})"));
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    forgetRequests();
    openDialog();
    fill(QStringLiteral("100"), QStringLiteral("payee"), QStringLiteral(" note "));
    dialog()->submit();
    ASSERT_TRUE(test::waitUntil([&] { return !frame(); }));
    EXPECT_EQ(posts().last().text("taxNote"), QStringLiteral("note"));
}

TEST_F(CashWithdrawTest, RefusalsKeepTheDialogAndASuccessReloadsThePage) {
    openDialog();
    EXPECT_EQ(dialog()->findChild<QLineEdit *>(QStringLiteral("cash-withdraw-amount"))->text(), QStringLiteral("100"));
    // The two scripted answers are used up in order by the first two refusals. An unknown server
    // error turns into the general message, so its code is not shown to the user.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/cash/withdraw"),
                   {Reply::json(400, {{"error", "amount_below_minimum"}}), Reply::json(500, {{"error", "boom"}})});
    struct Case {
        QString amount;
        QString error;
    };
    const QList<Case> refusals = {
        {"100", "The minimum withdrawal is ¥100."},
        {"100", "Something went wrong. Try again later."},
        {"3000", "The amount is more than your withdrawable balance."},
    };
    // All three rounds go through one dialog, so every refusal must end the sending state and
    // leave the fields usable for the next.
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.amount.toStdString());
        fill(c.amount, QStringLiteral("payee"));
        dialog()->submit();
        ASSERT_TRUE(test::waitUntil([&] { return !dialog()->isSubmitting(); }));
        EXPECT_EQ(dialog()->errorText(), c.error);
        EXPECT_TRUE(frame()) << "the author may correct and try again";
    }
    // Counted just before the successful submit, so the wait below can require exactly one further
    // summary request.
    const qsizetype summaries = count(QStringLiteral("GET"), "/cash/summary");
    fill(QStringLiteral("150"), QStringLiteral("payee"));
    dialog()->submit();
    ASSERT_TRUE(test::waitUntil([&] { return !frame(); }));
    ASSERT_TRUE(test::waitUntil([&] { return settled() && count(QStringLiteral("GET"), "/cash/summary") == summaries + 1; }));
    auto *chip = find<CashStatusChip>(QStringLiteral("cash-status-chip"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->status(), CashWithdrawStatus::pending);
    EXPECT_FALSE(button(QStringLiteral("cash-overview-withdraw"))->isEnabled()) << "one a month";

    // The month's request exists; a second try through a crafted plan is refused by the server.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/cash/summary"),
                   {Reply::json(200, Json{{"balanceFen", 20000}, {"withdraw", {{"canSubmit", true}}}})});
    blockingWait(page()->refresh());
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    openDialog();
    fill(QStringLiteral("100"), QStringLiteral("payee"));
    dialog()->submit();
    ASSERT_TRUE(test::waitUntil([&] { return !dialog()->isSubmitting(); }));
    EXPECT_EQ(dialog()->errorText(), QStringLiteral("You've already requested a withdrawal this month."));
    // Cancel gives nothing and reloads nothing; the payee is gone with the dialog.
    QPointer<QLineEdit> payee = dialog()->findChild<QLineEdit *>(QStringLiteral("cash-withdraw-payee"));
    const qsizetype asked = backEnd.requests().size();
    dialog()->findChild<QPushButton *>(QStringLiteral("cash-withdraw-cancel"))->click();
    EXPECT_TRUE(!payee || payee->text().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !frame(); }));
    // Lets queued work run first, so a reload started late by the closing dialog would still be
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(backEnd.requests().size(), asked);
}

TEST_F(CashWithdrawTest, AnUnansweredWithdrawalClosesWithANoticeAndIsNeverSentTwice) {
    openDialog();
    // While it is being sent nothing closes the dialog.
    const QString postPath = test::FakeBackEnd::basePath + QStringLiteral("/cash/withdraw");
    // Keeps the post unanswered, so the sending state lasts long enough to be examined.
    backEnd.server().setHeld(postPath, true);
    fill(QStringLiteral("120"), QStringLiteral("payee"));
    dialog()->submit();
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(dialog()->isSubmitting());
    EXPECT_TRUE(dialog()->findChild<QWidget *>(QStringLiteral("cash-withdraw-spinner"))->isVisibleTo(dialog()));
    EXPECT_FALSE(dialog()->findChild<QPushButton *>(QStringLiteral("cash-withdraw-cancel"))->isEnabled());
    QTest::keyClick(frame(), Qt::Key_Escape);
    // The point near the frame's corner lies on the barrier outside the dialog, where a click
    // would otherwise dismiss the sheet.
    QTest::mouseClick(frame(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(frame() && dialog()) << "Escape and the barrier do nothing while sending";
    backEnd.server().setHeld(postPath, false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return !frame(); }));
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // The held request was accepted in the end, so it is removed before the second half makes its
    // own.
    forgetRequests();
    blockingWait(page()->refresh());
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));

    // The answer is lost: the dialog closes, the page says so and shows the request.
    backEnd.cash().dropNextWithdrawAnswer = true;
    const qsizetype before = posts().size();
    openDialog();
    fill(QStringLiteral("150"), QStringLiteral("payee"));
    dialog()->submit();
    ASSERT_TRUE(test::waitUntil([&] { return !frame(); }));
    ASSERT_TRUE(test::waitUntil([&] { return settled() && find(QStringLiteral("cash-withdraw-outcome-unknown")); }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("cash-withdraw-outcome-unknown"))->text(),
              QStringLiteral("We could not confirm the withdrawal. Check its status below before trying again."));
    // Exactly one post shows that the lost answer led to no automatic retry, which could have
    // asked for the money twice. The pending chip below comes from the reload and tells the author
    // what really happened.
    EXPECT_EQ(posts().size(), before + 1);
    ASSERT_TRUE(find<CashStatusChip>(QStringLiteral("cash-status-chip")));
    EXPECT_EQ(find<CashStatusChip>(QStringLiteral("cash-status-chip"))->status(), CashWithdrawStatus::pending);
}

} // namespace

namespace {

// The page as the author sees it in both looks and both languages (pictures when
// INKVALE_SCREENSHOT_DIR is set); every text is the catalogue's, in the page's language.
TEST_F(CashWalletPageTest, ThePageReadsInBothLooksAndLanguages) {
    backEnd.cash().account(writer->id).settlementsTruncated = true;
    for (const char *language : {"en", "zh"}) {
        const test::LocaleScope scope{QLatin1String(language)};
        // Removes the page built for the previous language, so all its texts are created again
        // under the new scope.
        navigator.reset();
        open(QStringLiteral("/cash-wallet"));
        ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
        // Tall enough for the ledger's month groups and the withdrawal sections.
        navigator->resize(900, 2400);
        for (const char *preset : {"warm_paper", "night_voyage"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            // The look is applied to the page already open, so the second preset also tests a
            // change of theme on live widgets.
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
            // Nested layouts settle over a few passes.
            for (int pass = 0; pass < 5; ++pass) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
            // Takes the first label inside the overview section, which has to be its title.
            const QString title = find<QWidget>(QStringLiteral("cash-overview"))->findChild<QLabel *>()->text();
            EXPECT_EQ(title, language == std::string("en") ? QStringLiteral("Overview") : QStringLiteral("收益概览"));
            for (const QString &text : shownTexts()) {
                // A text starting with this prefix would be a message key shown in place of its
                // translation.
                EXPECT_FALSE(text.startsWith(QStringLiteral("cash"))) << text.toStdString();
                // Seeded names and payee data are Chinese in either language, so texts containing
                // these words are exempt. Any other Chinese character on the English page counts
                // as an untranslated text.
                if (language == std::string("en") && !text.contains(QStringLiteral("书院")) && !text.contains(QStringLiteral("山长")) &&
                    !text.contains(QStringLiteral("收款"))) {
                    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")))) << text.toStdString();
                }
            }
            test::screenshot(*navigator, QStringLiteral("cash-wallet-%1-%2").arg(QLatin1String(preset), QLatin1String(language)));
            button(QStringLiteral("cash-overview-withdraw"))->click();
            ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(navigator.get()) != nullptr; }));
            test::screenshot(*navigator, QStringLiteral("cash-withdraw-%1-%2").arg(QLatin1String(preset), QLatin1String(language)));
            // Closed before the next look is applied, otherwise the lookup would find the old
            // sheet and the picture would show the wrong one.
            AppSheetFrame::topmostIn(navigator.get())->reject();
            ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(navigator.get()) == nullptr; }));
        }
    }
    // The theme service is shared by the whole process, so the default look is put back for the
    // tests that follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
