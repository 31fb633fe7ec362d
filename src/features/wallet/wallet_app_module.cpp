/*
 * Connects the credit and cash wallets to the application's registry, router and settings.
 * registerServices puts the repositories into the registry, and the route builders fetch them from
 * it when a page is made, so registration has to come before the first page. The session and the
 * billing notifier are looked up as optional, and a page gets null for one that is not registered.
 * The settings entries reach the pages by route name, while the guard judges the location text and
 * sends signed-out users to sign-in.
 */
#include "features/wallet/wallet_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/platform_profile.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/message/domain/message_route_resolver.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/social_core/presentation/user_sign_in_routing.h"
#include "features/wallet/application/wallet_message_route_resolver.h"
#include "features/wallet/data/inkvale_cash_repository.h"
#include "features/wallet/data/inkvale_wallet_repository.h"
#include "features/wallet/presentation/cash_wallet_page.h"
#include "features/wallet/presentation/credit_ledger_page.h"
#include "features/wallet/presentation/wallet_page.h"
#include "l10n/app_localizations.h"

namespace inkvale {

namespace {

// Answers with the location to go to instead, or nothing when the location is not a wallet's or
// may be opened. The sign-in checks come before the eligibility check, because eligibility is read
// from the signed-in identity.
class WalletRouteGuard final : public AppRouteGuard {
public:
    std::optional<QString> redirect(AppServiceRegistry &registry, const QString &location, const AppRouterState &state) override {
        // Both tests are on prefixes, so "/wallet/ledger" is guarded along with "/wallet".
        // "/cash-wallet" does not begin with "/wallet" and needs its own test.
        const bool cash = location.startsWith(QLatin1String("/cash-wallet"));
        if (!cash && !location.startsWith(QLatin1String("/wallet"))) return std::nullopt;
        // With no session controller registered, the user counts as signed out. The test also has
        // to stand before the get below.
        if (!registry.contains<UserSessionController>()) return UserSignInRouting::signInRedirect(state.uri);
        // Also while the session is still being restored: the wallets never show a guess.
        const UserSessionState session = registry.get<UserSessionController>()->state();
        if (!session.isAuthenticated()) return UserSignInRouting::signInRedirect(state.uri);
        // A missing identity counts as not eligible. The redirect does not loop: an ineligible
        // account at "/cash-wallet" is sent to "/wallet", where `cash` is false and this guard
        // lets a signed-in session through.
        if (cash && !(session.identity && session.identity->cashWalletEligible)) return QStringLiteral("/wallet");
        return std::nullopt;
    }
};

std::shared_ptr<UserSessionController> sessionOf(AppServiceRegistry &services) {
    return services.contains<UserSessionController>() ? services.get<UserSessionController>() : nullptr;
}

std::shared_ptr<AiBillingSettlementNotifier> billingOf(AppServiceRegistry &services) {
    return services.contains<AiBillingSettlementNotifier>() ? services.get<AiBillingSettlementNotifier>() : nullptr;
}

} // namespace

AppManifest WalletAppModule::manifest() const {
    return {QStringLiteral("wallet"), QStringLiteral("Wallet"), QStringLiteral("/wallet"),
            QStringLiteral("Points balance and credit wallet.")};
}

// Names the service that registerServices fetches at once; the two must change together.
QList<AppServiceNeed> WalletAppModule::requiredServices() const {
    return {AppServiceNeed::of<UserAuthFeatureConfig>()};
}

QCoro::Task<> WalletAppModule::registerServices(AppServiceRegistry &registry) {
    registry.registerContribution<MessageRouteResolver>(std::make_shared<WalletMessageRouteResolver>());
    // The account side must come first: asked for now, its absence fails the start here.
    const std::shared_ptr<UserAuthFeatureConfig> config = registry.get<UserAuthFeatureConfig>();
    // Both factories hold the same configuration by shared pointer, so it lives at least as long
    // as they do and both repositories work from one object.
    registry.registerLazySingleton<WalletRepository>(
        [config](AppServiceRegistry &) { return std::make_shared<InkvaleWalletRepository>(config); });
    registry.registerLazySingleton<CashRepository>(
        [config](AppServiceRegistry &) { return std::make_shared<InkvaleCashRepository>(config); });
    co_return;
}

// The builders use the registry handed to them at each call, not the one given here. They pass the
// page no parent, so the caller must take ownership of it.
QList<AppRouteSpec> WalletAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteSpec{QStringLiteral("wallet-home"), QStringLiteral("/wallet"),
                           [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                               WalletPageInputs inputs;
                               inputs.repository = services.get<WalletRepository>();
                               inputs.session = sessionOf(services);
                               inputs.billing = billingOf(services);
                               return new WalletPage(std::move(inputs));
                           }};
    routes << AppRouteSpec{QStringLiteral("wallet-ledger"), QStringLiteral("/wallet/ledger"),
                           [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                               CreditLedgerPageInputs inputs;
                               inputs.repository = services.get<WalletRepository>();
                               inputs.session = sessionOf(services);
                               inputs.billing = billingOf(services);
                               return new CreditLedgerPage(std::move(inputs));
                           }};
    routes << AppRouteSpec{QStringLiteral("cash-wallet-home"), QStringLiteral("/cash-wallet"),
                           [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                               CashWalletPageInputs inputs;
                               inputs.repository = services.get<CashRepository>();
                               inputs.session = sessionOf(services);
                               inputs.isIOS = services.contains<PlatformProfile>() ? services.get<PlatformProfile>()->isIOS
                                                                                   : PlatformProfile::current().isIOS;
                               return new CashWalletPage(std::move(inputs));
                           }};
    return routes;
}

QList<AppSettingsContribution> WalletAppModule::buildSettingsContributions(AppServiceRegistry &registry) {
    const bool iOS = registry.get<PlatformProfile>()->isIOS;
    AppSettingsContribution section;
    section.id = QStringLiteral("wallet");
    // The title functions read from the catalogue passed at each call, so no text is fixed in one
    // language here.
    section.titleBuilder = [](const AppLocalizations &l10n) { return l10n.walletSettingsSection(); };
    section.group = AppSettingsGroup::modules;
    section.order = 210;

    AppSettingsContributionItem wallet;
    wallet.id = QStringLiteral("wallet.home");
    wallet.icon = QStringLiteral("toll_outlined");
    // Must equal the name of the route in buildRoutes; the compiler does not check the match.
    wallet.routeName = QStringLiteral("wallet-home");
    wallet.titleBuilder = [](const AppLocalizations &l10n) { return l10n.walletSettingsTitle(); };
    wallet.subtitleBuilder = [](const AppLocalizations &l10n) { return l10n.walletSettingsDescription(); };
    section.items << wallet;

    // On iOS the section holds the credit wallet alone. The cash route is still built there, and
    // the guard does not look at the platform.
    if (!iOS) {
        AppSettingsContributionItem cash;
        cash.id = QStringLiteral("cash-wallet.home");
        cash.icon = QStringLiteral("account_balance_wallet_outlined");
        cash.routeName = QStringLiteral("cash-wallet-home");
        cash.titleBuilder = [](const AppLocalizations &l10n) { return l10n.cashWalletPageTitle(); };
        cash.subtitleBuilder = [](const AppLocalizations &l10n) { return l10n.cashWalletSettingsDescription(); };
        section.items << cash;
    }
    return {section};
}

QList<std::shared_ptr<AppRouteGuard>> WalletAppModule::buildRouteGuards() { return {std::make_shared<WalletRouteGuard>()}; }

} // namespace inkvale
