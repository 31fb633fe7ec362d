/*
 * Checks the wallet's wording rules as plain function calls, then drives the wallet and ledger
 * pages through a router, with a fake back end answering their requests. The fixture registers the
 * services and collects the module's routes; a page test then signs in and prepares replies where
 * it needs them before calling open, because the page starts loading once it is there. Replies
 * arrive asynchronously, so the tests wait on conditions and find widgets by object name. Races
 * are staged by holding requests at the server and releasing them in reverse order, with reply
 * contents chosen so that the final state tells which one won.
 */
#include "app/app_background.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/navigation/app_route_page.h"
#include "app/platform/app_tasks.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/wallet/presentation/credit_ledger_page.h"
#include "features/wallet/presentation/wallet_page.h"
#include "features/wallet/presentation/wallet_page_model.h"
#include "features/wallet/presentation/wallet_page_widgets.h"
#include "features/wallet/wallet_app_module.h"
#include "shared/presentation/shared_feature_page.h"

#include "fake_back_end.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include "token_session.h"

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

using test::TokenSession;

// Builds entries whose ids are the prefix plus a running number, so "in" with a count of 2 gives
// in0 and in1. A test picks a different prefix for each reply and can then read from the ids which
// reply filled the list.
Json ledgerItems(int count, const QString &prefix, const char *type = "debit") {
    Json items = Json::array();
    for (int i = 0; i < count; ++i) {
        items.push_back({{"id", (prefix + QString::number(i)).toStdString()}, {"type", type}, {"amount", 2}, {"balanceAfter", 100 - i},
                         {"source", "ai_consume"}, {"createdAt", "2026-12-01T08:30:00Z"}});
    }
    return items;
}

// The wallet module's own routes in a real router over the fake back end, signed in unless a
// test says otherwise.
class WalletPagesTest : public ::testing::Test {
protected:
    // The order matters: the configuration, session and notifier go into the registry before the
    // module registers its own services there, and the routes are built last from the filled
    // registry. Both base addresses point at the fake back end, so a request reaches it whichever
    // of the two is picked.
    void SetUp() override {
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        registry->registerSingleton<UserAuthFeatureConfig>(
            std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English)));
        registry->registerSingleton<UserSessionController>(session);
        registry->registerSingleton<AiBillingSettlementNotifier>(billing);
        WalletAppModule module;
        blockingWait(module.registerServices(*registry));
        routes = module.buildRoutes(*registry);
    }
    // The host was built around the router's view, so it goes first and the router after it. Both
    // are gone before the services and the back end that the pages used.
    void TearDown() override {
        host.reset();
        router.reset();
    }
    // Puts a new router at the given location and shows it in a new host. Session state and
    // replies that the first load depends on have to be in place before this call. The routes are
    // converted anew from the stored specs, so the list from SetUp stays intact.
    AppRouter &open(const QString &location) {
        AppRouterConfig config;
        config.initialLocation = location;
        for (const AppRouteSpec &route : std::as_const(routes)) config.rootRoutes << route.toRouterRoute(registry, false);
        // The wallet module's routes are joined by a bare login page that just prints its address.
        // It gives the sign-in redirect somewhere to land without bringing in the login feature.
        config.rootRoutes << AppRouterRoute{QStringLiteral("user-login"), QStringLiteral("/login"), false,
                                            [](QWidget *, const AppRouterState &state) {
                                                return new AppRoutePage(state, new QLabel(state.uri));
                                            }};
        config.services = registry;
        // Drop the old host before the assignment below destroys the router whose view it holds.
        host.reset();
        router = std::make_unique<AppRouter>(std::move(config));
        host = std::make_unique<AppRootBackground>(router->view());
        host->resize(900, 900);
        host->show();
        return *router;
    }
    // Returns the first widget of that name and type that counts as visible, or null. It walks
    // from the widget up to the host, so a hidden ancestor rules the widget out too.
    template <typename T = QWidget> T *shown(const QString &name) const {
        for (T *widget : host->findChildren<T *>(name)) {
            bool visible = true;
            for (const QWidget *w = widget; w && w != host.get(); w = w->parentWidget()) {
                // Qt also marks a widget as hidden before its first show, so isHidden alone would
                // reject children that were just created. The second attribute is set when show or
                // hide was called on the widget itself, which leaves those that were hidden on
                // purpose.
                if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) visible = false;
            }
            // A dialog or popup can be a descendant of the host and still be a window of its own;
            // such widgets are not part of the page.
            if (visible && widget->window() == host.get()) return widget;
        }
        return nullptr;
    }
    // Null until the router has built the page, so the waits test the pointer before they ask for
    // its loading state. The same holds for ledger below.
    WalletPage *wallet() const { return host->findChild<WalletPage *>(); }
    CreditLedgerPage *ledger() const { return host->findChild<CreditLedgerPage *>(); }
    qsizetype count(const char *path) const { return backEnd.requests(QStringLiteral("GET"), QLatin1String(path)).size(); }
    // Joins title and subtitle as "title | subtitle", so one comparison covers the texts, their
    // number and their order. A tile without a subtitle ends in " | ".
    QStringList tileTexts(const QString &name) const {
        QStringList texts;
        for (auto *tile : host->findChildren<SharedFeatureActionTile *>(name)) {
            if (!shown<SharedFeatureActionTile>(name)) continue;
            texts << tile->titleLabel()->text() + QStringLiteral(" | ") +
                         (tile->subtitleLabel() ? tile->subtitleLabel()->text() : QString());
        }
        return texts;
    }
    QStringList ledgerIds() const {
        QStringList ids;
        for (const WalletLedgerItem &item : ledger()->items()) ids << item.id;
        return ids;
    }

    // Declared first and therefore destroyed last: members go in reverse order, so the host,
    // router and services are gone before the server they talk to.
    test::FakeBackEnd backEnd;
    std::shared_ptr<AppServiceRegistry> registry = std::make_shared<AppServiceRegistry>();
    // The registry holds this same object, so a test can sign in through it and the module's
    // services see the token.
    std::shared_ptr<TokenSession> session = std::make_shared<TokenSession>();
    // Shared with the registry as well; settling a result here plays the part of an AI call that
    // has just been billed.
    std::shared_ptr<AiBillingSettlementNotifier> billing = std::make_shared<AiBillingSettlementNotifier>();
    QList<AppRouteSpec> routes;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<AppRootBackground> host;
};

// These rules need no page, router or server. The locale scope has to stay alive while texts are
// compared, because the wording follows the current language.
TEST(WalletViewTest, StatusCurrencyAndCapabilityTextsFollowTheirRules) {
    const test::LocaleScope english(QStringLiteral("en"));
    const auto balance = [](double value, bool overdraft) {
        WalletBalance made;
        made.balance = value;
        made.overdraftUsed = overdraft;
        return made;
    };
    // Zero already counts as used up and 0.01 is enough to be sufficient. The overdraft flag
    // outranks the amount: 500 with the flag set still reads as overdrawn.
    EXPECT_EQ(wallet_view::balanceStatus(balance(0, false)), QStringLiteral("Balance used up"));
    EXPECT_EQ(wallet_view::balanceStatus(balance(-3, false)), QStringLiteral("Balance used up"));
    EXPECT_EQ(wallet_view::balanceStatus(balance(0.01, false)), QStringLiteral("Balance is sufficient"));
    EXPECT_EQ(wallet_view::balanceStatus(balance(500, true)), QStringLiteral("Overdrawn"));
    // Known names of the currency all end up as the app's own word, whatever their case or
    // surrounding spaces. The list holds Chinese names, hence the UTF-8 conversion.
    for (const char *name : {" Points ", "积分", "砚点", "", "CREDITS"}) {
        EXPECT_EQ(wallet_view::displayCurrencyName(QString::fromUtf8(name)), QStringLiteral("credits")) << name;
    }
    // An unknown name comes back untouched, leading space included, so trimming serves the
    // comparison and not the result.
    EXPECT_EQ(wallet_view::displayCurrencyName(QStringLiteral(" Gold")), QStringLiteral(" Gold"));

    // The price is fixed at 2 and the label is derived from the id, which makes a fallback to the
    // label easy to recognise in the checks further down.
    const auto capability = [](const char *id, const char *mode, bool enabled, std::optional<int> limit) {
        CreditCapability made;
        made.id = QLatin1String(id);
        made.label = QStringLiteral("Label of ") + made.id;
        made.mode = QLatin1String(mode);
        made.enabled = enabled;
        made.unitPrice = 2;
        made.maxReserveUnits = limit;
        return made;
    };
    struct Row {
        CreditCapability capability;
        const char *description;
    };
    // The rows pin down which field decides. A limit of 20 is ignored for per_success but named
    // for metered_cost, with a singular form for 1. The image capability gets a second sentence
    // about images when metered, the chat one does not. An unknown mode falls back to a general
    // sentence, and a disabled capability reads as paused whatever its mode.
    const QList<Row> rows = {
        {capability("inkvale.ai.polish", "per_success", true, std::nullopt), "2 credits per successful use"},
        {capability("inkvale.ai.image", "per_success", true, 20), "2 credits per successful use"},
        {capability("inkvale.ai.image", "metered_cost", true, 20),
         "Charged by actual use, up to 20 credits per request. Charged per image generated."},
        {capability("inkvale.ai.image", "metered_cost", true, 1),
         "Charged by actual use, up to 1 credit per request. Charged per image generated."},
        {capability("inkvale.ai.chat", "metered_cost", true, std::nullopt), "Charged by actual use, with no limit per request."},
        {capability("inkvale.ai.chat", "subscription", true, std::nullopt), "Charged by the current service rules"},
        {capability("inkvale.ai.chat", "per_success", false, std::nullopt), "Paused for now"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(wallet_view::capabilityDescription(row.capability), QLatin1String(row.description)) << row.capability.mode.toStdString();
    }
    {
        // Two sentences run on without a space in Chinese.
        const test::LocaleScope chinese(QStringLiteral("zh"));
        EXPECT_EQ(wallet_view::capabilityDescription(capability("inkvale.ai.image", "metered_cost", true, 20)),
                  QStringLiteral("按实际用量计费，单次最多 20 积分。按生成的图片张数计费。"));
        // In Chinese the source and the direction are joined by a space, while the English title
        // in the next test uses a dot between them.
        WalletLedgerItem checkin;
        checkin.type = QStringLiteral("credit");
        checkin.source = QStringLiteral("checkin_reward");
        EXPECT_EQ(wallet_view::ledgerTitle(checkin), QStringLiteral("签到奖励 收入"));
    }
    // English applies again here, as the inner locale scope has ended. A label key found in the
    // catalogue wins over the label; an unknown key falls back to the label instead of showing the
    // raw key.
    CreditCapability keyed = capability("inkvale.ai.polish", "per_success", true, std::nullopt);
    keyed.labelKey = QStringLiteral("walletSourceRefund");
    EXPECT_EQ(wallet_view::capabilityTitle(keyed), QStringLiteral("Refund"));
    keyed.labelKey = QStringLiteral("noSuchCatalogueKey");
    EXPECT_EQ(wallet_view::capabilityTitle(keyed), QStringLiteral("Label of inkvale.ai.polish"));
    // Being enabled is not enough to be listed: the parser capability is filtered out by what it
    // is.
    EXPECT_TRUE(wallet_view::listedCapabilities({capability("inkvale.parser.chapter", "per_success", true, std::nullopt)}).isEmpty());
}

TEST(WalletViewTest, LedgerPagesAndEntriesReadAsTheServerMeantThem) {
    const auto page = [](int items, int number, std::optional<int> total) {
        WalletLedgerPage made;
        for (int i = 0; i < items; ++i) made.items << WalletLedgerItem{};
        made.page = number;
        made.total = total;
        return made;
    };
    // Without a total, a full page of 20 suggests there is more and 19 ends the list. With a total
    // of 45, page 1 leaves 25 to come, while the 5 entries of page 3 complete it: 20 + 20 + 5 =
    // 45.
    EXPECT_TRUE(wallet_view::ledgerHasMore(page(20, 1, std::nullopt)));
    EXPECT_FALSE(wallet_view::ledgerHasMore(page(19, 1, std::nullopt)));
    EXPECT_TRUE(wallet_view::ledgerHasMore(page(20, 1, 45)));
    EXPECT_FALSE(wallet_view::ledgerHasMore(page(5, 3, 45)));

    WalletLedgerItem checkin;
    checkin.type = QStringLiteral("credit");
    checkin.amount = 5;
    checkin.source = QStringLiteral("checkin_reward");
    checkin.noteCode = QStringLiteral("checkin_reward");
    // One parameter is a number and the other a string on purpose; both must fill their place in
    // the sentence, giving day 3 and a 5-day streak.
    checkin.noteParams = Json{{"day", 3}, {"streak", "5"}};
    checkin.note = QStringLiteral("签到奖励");
    // This entry has a source the app does not know and no note code, so its text depends on the
    // language. English names the raw source rather than show the Chinese note; Chinese shows that
    // note with the spaces trimmed.
    WalletLedgerItem promo;
    promo.type = QStringLiteral("debit");
    promo.amount = 1.5;
    promo.source = QStringLiteral("promo_bonus");
    promo.note = QStringLiteral(" 活动赠送 ");
    WalletLedgerItem release;
    release.type = QStringLiteral("release");
    release.source = QStringLiteral("ai_release");
    {
        const test::LocaleScope english(QStringLiteral("en"));
        EXPECT_EQ(wallet_view::ledgerTitle(checkin), QStringLiteral("Check-in reward · Income"));
        // The note code decides here, so the English sentence is built from the parameters and the
        // Chinese note sent along is passed over.
        EXPECT_EQ(wallet_view::ledgerNoteLine(checkin, QStringLiteral("en")), QStringLiteral("Daily check-in, day 3 (5-day streak)"));
        EXPECT_EQ(wallet_view::ledgerAmount(checkin), QStringLiteral("+5"));
        EXPECT_EQ(wallet_view::ledgerTitle(promo), QStringLiteral("promo_bonus · Expense"));
        EXPECT_EQ(wallet_view::ledgerNoteLine(promo, QStringLiteral("en")), QStringLiteral("Other source: promo_bonus"));
        // Amounts are stored without a sign, and the entry's type supplies it. Whole values are
        // written without decimals, fractions with two: 5 becomes +5 and 1.5 becomes -1.50.
        EXPECT_EQ(wallet_view::ledgerAmount(promo), QStringLiteral("-1.50"));
        // No amount was set on this entry, so the check stops at the sign: a release gives credits
        // back and counts as a plus.
        EXPECT_EQ(wallet_view::ledgerAmount(release).left(1), QStringLiteral("+"));
        EXPECT_EQ(wallet_view::ledgerNoteLine(release, QStringLiteral("en")), std::nullopt);
    }
    const test::LocaleScope chinese(QStringLiteral("zh"));
    EXPECT_EQ(wallet_view::ledgerNoteLine(promo, QStringLiteral("zh")), QStringLiteral("活动赠送"));
}

// The session is left without a token and no replies are prepared, because the page is expected to
// send no request.
TEST_F(WalletPagesTest, SignedOutTheWalletAsksNothingAndLeadsToSignIn) {
    const test::LocaleScope english(QStringLiteral("en"));
    open(QStringLiteral("/wallet"));
    ASSERT_TRUE(test::waitUntil([&] { return shown(QStringLiteral("wallet-sign-in")) != nullptr; }));
    EXPECT_FALSE(shown<QToolButton>(QStringLiteral("wallet-refresh")));
    shown<QPushButton>(QStringLiteral("wallet-sign-in"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return router->currentLocation().startsWith(QStringLiteral("/login")); }));
    // The page that was left travels along as a percent-encoded parameter, where %2F stands for
    // the slash.
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/login?from=%2Fwallet"));
    // Checked last, so that it covers both the wallet page and the way to the login route.
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(WalletPagesTest, TheWalletShowsItsFiguresAndFollowsEveryBilledCall) {
    const test::LocaleScope english(QStringLiteral("en"));
    session->signIn(QStringLiteral("token-1"));
    // The reserved amount comes as a string and the currency name with spaces, so reading the
    // reply has to cope with both. The currency shows up as "credits" in the tile checked below.
    const Json balance = {{"balance", 120}, {"totalIn", 300}, {"totalOut", 180}, {"monthSpent", 36}, {"reserved", "0.5"},
                          {"currencyName", " Points "}, {"overdraftUsed", false}};
    const Json capabilities = {{"items", Json::array({Json{{"id", "inkvale.ai.image"}, {"label", "Images"}, {"enabled", true},
                                                           {"mode", "metered_cost"}, {"maxReserveUnits", 20}},
                                                      Json{{"id", "inkvale.parser.chapter"}, {"label", "Parser"}, {"enabled", true}},
                                                      Json{{"id", "inkvale.ai.polish"}, {"label", "Polish"}, {"enabled", false}}})}};
    // A handler keeps answering for the whole test, however often the page refreshes. The replies
    // scripted further down take precedence over it, one request at a time.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/wallet/balance"), [&](test::FakeRequest &) { return Reply::json(200, balance); });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/credit/capabilities"),
                   [&](test::FakeRequest &) { return Reply::json(200, capabilities); });
    open(QStringLiteral("/wallet"));
    // Balance and capabilities come from separate requests, so the end of loading and the visible
    // section are both waited for.
    ASSERT_TRUE(test::waitUntil([&] { return wallet() && !wallet()->isLoading() && shown(QStringLiteral("wallet-capabilities")); }));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/wallet/balance")).bearer(), QStringLiteral("token-1"));
    EXPECT_EQ(shown<WalletMetricTile>(QStringLiteral("wallet-tile-balance"))->valueText(), QStringLiteral("120"));
    EXPECT_EQ(shown<WalletMetricTile>(QStringLiteral("wallet-tile-overdraft"))->valueText(), QStringLiteral("Not in use"));
    EXPECT_EQ(tileTexts(QStringLiteral("wallet-status")), QStringList{QStringLiteral("Balance status | Balance is sufficient")});
    EXPECT_EQ(tileTexts(QStringLiteral("wallet-reserved")), QStringList{QStringLiteral("Reserved for running tasks | credits")});
    // Three capabilities were sent and two are listed: the parser is left out although it is
    // enabled, while the disabled one stays and is shown as paused.
    EXPECT_EQ(tileTexts(QStringLiteral("wallet-capability")),
              (QStringList{QStringLiteral("Images | Charged by actual use, up to 20 credits per request. Charged per image generated."),
                           QStringLiteral("Polish | Paused for now")}));

    // Every echo of a billed call refreshes, equal ones too; a change without a value does not.
    const qsizetype before = count("/wallet/balance");
    // The bare signal is sent while nothing has been settled yet. Of the three events just the two
    // settlements count, so the target is before + 2 and not before + 3.
    emit billing->changed();
    billing->settle(AiBillingResult{2, 118});
    billing->settle(AiBillingResult{2, 118});
    ASSERT_TRUE(test::waitUntil([&] { return count("/wallet/balance") == before + 2 && !wallet()->isLoading(); }));
    EXPECT_EQ(count("/credit/capabilities"), before + 2);

    // Capabilities failing hide their section alone; a refused balance shows the failure.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/credit/capabilities"), {Reply::json(500, {{"error", "boom"}})});
    blockingWait(wallet()->refresh());
    ASSERT_TRUE(test::waitUntil([&] { return wallet()->capabilitiesFailed(); }));
    EXPECT_TRUE(shown(QStringLiteral("wallet-balance")));
    EXPECT_FALSE(shown(QStringLiteral("wallet-capabilities")));
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/balance"), {Reply::json(401, {{"error", "unauthorized"}})});
    blockingWait(wallet()->refresh());
    ASSERT_TRUE(test::waitUntil([&] { return shown(QStringLiteral("wallet-failed")) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("wallet-load-fail"))->text(), QStringLiteral("Something went wrong. Try again later."));

    // Two refreshes at once: the later one is shown even when the earlier answers last.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/balance"),
                   {Reply::json(200, {{"balance", 1}}), Reply::json(200, {{"balance", 2}})});
    // The server matches full paths, hence the base path in front. Held requests wait there until
    // they are released by index, in order of arrival.
    backEnd.server().setHeld(backEnd.basePath + QStringLiteral("/wallet/balance"), true);
    detachTask(wallet(), wallet()->refresh());
    detachTask(wallet(), wallet()->refresh());
    // Both requests must have arrived before one is released; otherwise index 1 might not exist
    // yet.
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    backEnd.server().release(1);
    ASSERT_TRUE(test::waitUntil([&] { return !wallet()->isLoading(); }));
    backEnd.server().release(0);
    // The late reply should change nothing, so there is no condition to wait for. A condition that
    // never holds runs the wait to its limit and gives a wrong overwrite time to happen.
    test::waitUntil([] { return false; }, 300);
    ASSERT_TRUE(wallet()->balance());
    // A balance of 1 would mean that the older refresh had replaced the newer one.
    EXPECT_EQ(wallet()->balance()->balance, 2);
    backEnd.server().setHeld(backEnd.basePath + QStringLiteral("/wallet/balance"), false);
}

TEST_F(WalletPagesTest, TheLedgerPagesOnAndKeepsToTheSelectedDirection) {
    const test::LocaleScope english(QStringLiteral("en"));
    session->signIn(QStringLiteral("token-1"));
    // A full page without a total: the page has to assume there is more, which brings up the
    // button this test needs.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"),
                   {Reply::json(200, {{"items", ledgerItems(20, QStringLiteral("a"))}, {"page", 1}, {"pageSize", 20}})});
    open(QStringLiteral("/wallet/ledger"));
    ASSERT_TRUE(test::waitUntil([&] { return ledger() && !ledger()->isLoading(); }));
    ASSERT_EQ(ledger()->items().size(), 20);
    auto *more = shown<QPushButton>(QStringLiteral("credit-ledger-load-more"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->accessibleName(), QStringLiteral("Load more"));

    // Pressed twice: page 2 is asked once. It fails: the entries and the button stay.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"), {Reply::json(500, {{"error", "boom"}})});
    detachTask(ledger(), ledger()->loadMore());
    detachTask(ledger(), ledger()->loadMore());
    ASSERT_TRUE(test::waitUntil([&] { return !ledger()->isLoadingMore(); }));
    const auto pages = backEnd.requests(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"));
    // The first load and a single request for page 2. A third entry would mean that the second
    // press was not ignored while the first was running.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.last().queryValues(QStringLiteral("page")).value(0), QStringLiteral("2"));
    EXPECT_EQ(ledger()->items().size(), 20);
    ASSERT_TRUE(test::waitUntil([&] { return shown(QStringLiteral("credit-ledger-load-more")) != nullptr; }));
    QStringList snacks;
    for (QLabel *label : host->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) snacks << label->text();
    EXPECT_TRUE(snacks.contains(QStringLiteral("Something went wrong. Try again later.")));

    // "Expense" held, "income" answered, then "expense" released: income stays.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"),
                   {Reply::json(200, {{"items", ledgerItems(3, QStringLiteral("out"))}, {"total", 3}}),
                    Reply::json(200, {{"items", ledgerItems(2, QStringLiteral("in"), "credit")}, {"total", 2}})});
    backEnd.server().setHeld(backEnd.basePath + QStringLiteral("/wallet/ledger"), true);
    auto *tabs = shown<QTabBar>(QStringLiteral("credit-ledger-tabs"));
    ASSERT_TRUE(tabs);
    // The tabs stand for all, income and expense at indexes 0, 1 and 2. Switching empties the list
    // and starts loading at once, before a reply comes, so entries of the old direction never
    // stand under the new tab.
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(ledger()->items().isEmpty());
    EXPECT_TRUE(ledger()->isLoading());
    // Waiting here fixes the order of arrival: expense is held at index 0 and takes the first
    // scripted reply, income follows at index 1.
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    const auto asked = backEnd.requests(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"));
    EXPECT_EQ(asked.at(asked.size() - 2).queryValues(QStringLiteral("direction")).value(0), QStringLiteral("expense"));
    EXPECT_EQ(asked.last().queryValues(QStringLiteral("direction")).value(0), QStringLiteral("income"));
    backEnd.server().release(1);
    ASSERT_TRUE(test::waitUntil([&] { return !ledger()->isLoading(); }));
    backEnd.server().release(0);
    test::waitUntil([] { return false; }, 300);
    // Ids beginning with "out" would show that the late expense reply had replaced the selected
    // direction.
    EXPECT_EQ(ledgerIds(), (QStringList{QStringLiteral("in0"), QStringLiteral("in1")}));
    // The total of 2 equals the entries loaded, so paging ends here.
    EXPECT_FALSE(ledger()->hasMore());
    backEnd.server().setHeld(backEnd.basePath + QStringLiteral("/wallet/ledger"), false);

    // Back to all: page 1 without a direction. A first page failing shows the failure above
    // the empty row.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"), {Reply::json(500, {{"error", "boom"}})});
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(test::waitUntil([&] { return !ledger()->isLoading(); }));
    // The parameter is left out altogether for all entries rather than sent with a special value.
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/wallet/ledger")).last().queryValues(QStringLiteral("direction")).isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return shown(QStringLiteral("credit-ledger-error")) != nullptr; }));
    EXPECT_TRUE(shown(QStringLiteral("credit-ledger-empty")));
}

TEST_F(WalletPagesTest, ALoadMoreHeldAcrossARefreshAddsNothing) {
    const test::LocaleScope english(QStringLiteral("en"));
    session->signIn(QStringLiteral("token-1"));
    // With 20 of 45 entries loaded there is a next page, so loadMore has something to ask for.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"),
                   {Reply::json(200, {{"items", ledgerItems(20, QStringLiteral("a"))}, {"total", 45}})});
    open(QStringLiteral("/wallet/ledger"));
    ASSERT_TRUE(test::waitUntil([&] { return ledger() && !ledger()->isLoading() && ledger()->hasMore(); }));
    // Replies are listed in order of arrival: the held loadMore is to get the "old" entries and
    // the refresh the "b" ones.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"),
                   {Reply::json(200, {{"items", ledgerItems(20, QStringLiteral("old"))}, {"page", 2}, {"total", 45}}),
                    Reply::json(200, {{"items", ledgerItems(20, QStringLiteral("b"))}, {"total", 45}})});
    backEnd.server().setHeld(backEnd.basePath + QStringLiteral("/wallet/ledger"), true);
    detachTask(ledger(), ledger()->loadMore());
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    detachTask(ledger(), ledger()->refresh());
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    // The refresh is answered first, so the page 2 reply comes back to a list that it no longer
    // belongs to.
    backEnd.server().release(1);
    ASSERT_TRUE(test::waitUntil([&] { return !ledger()->isLoading(); }));
    backEnd.server().release(0);
    test::waitUntil([] { return false; }, 300);
    // Lift the hold before the blocking loadMore below, which would otherwise wait for a reply
    // that nobody releases.
    backEnd.server().setHeld(backEnd.basePath + QStringLiteral("/wallet/ledger"), false);
    // Appending the stale page would give 40 entries; a replaced list keeps 20 and starts with b0.
    ASSERT_EQ(ledger()->items().size(), 20);
    EXPECT_EQ(ledger()->items().first().id, QStringLiteral("b0"));
    // The dropped request must also clear its loading mark, since loadMore does nothing while one
    // is set and paging would stop for good.
    EXPECT_FALSE(ledger()->isLoadingMore());
    // The next page asked is the second of the new list.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"),
                   {Reply::json(200, {{"items", ledgerItems(20, QStringLiteral("c"))}, {"page", 2}, {"total", 45}})});
    blockingWait(ledger()->loadMore());
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/wallet/ledger")).last().queryValues(QStringLiteral("page")).value(0),
              QStringLiteral("2"));
    // The 20 entries of the refreshed list plus 20 new ones. Asking for page 2 shows that the
    // dropped reply did not move the page counter on.
    EXPECT_EQ(ledger()->items().size(), 40);
}

} // namespace
