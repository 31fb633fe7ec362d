/*
 * Loads the credit balance and the capability list for the current session and draws them as a
 * column of cards. refresh() raises the generation, starts both requests and lets each one write
 * its answer into the members only while that generation is still the newest. _render() then
 * builds the whole content anew from those members, so state changes first and drawing follows.
 * The section builders only read the state, and those that use the balance rely on _render()
 * having checked that there is one. Language changes, theme changes, billed AI calls and F5 all
 * lead back into this same path.
 */
#include "features/wallet/presentation/wallet_page.h"

#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/wallet/data/wallet_repository.h"
#include "shared/domain/credit_format.h"
#include "features/wallet/presentation/wallet_page_model.h"
#include "features/wallet/presentation/wallet_page_widgets.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr auto walletPageSource = "WalletPage";

} // namespace

// The action button has to exist before anything renders, because _render() labels and toggles
// _refresh without a null check. The first refresh comes last, once the page is connected to
// everything that may redraw it.
WalletPage::WalletPage(WalletPageInputs inputs, QWidget *parent) : SharedFeatureScaffold(720, parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("wallet-page"));
    _refresh = addAction(QStringLiteral("wallet-refresh"), QStringLiteral("restart"), [this] { detachTask(this, refresh(), walletPageSource); });
    walletFollowBilling(this, _inputs.billing, [this] { detachTask(this, refresh(), walletPageSource); });
    connectRetranslate(this, [this] { _render(); });
    // Icon pixmaps and label tints are fixed when the widgets are built, so a new theme needs a
    // full rebuild and not just a repaint.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _render(); });
    detachTask(this, refresh(), walletPageSource);
}

WalletPage::~WalletPage() = default;

// Refreshes may overlap, for instance F5 during a billing refresh. Each takes a new generation
// first, so an earlier one that is still waiting finds itself outdated and leaves the members
// alone.
UiTask<> WalletPage::refresh() {
    const quint64 generation = _generation.next();
    _loading = true;
    const std::optional<QString> token = walletAccessToken(_inputs.session);
    // Signed out there is nothing to ask for. The generation was already raised above, so an
    // answer still on its way for the former session cannot bring its balance back.
    if (!token || !_inputs.repository) {
        _balance.reset();
        // An empty list, not an absent one: absent means a request is under way and would draw the
        // progress ring.
        _capabilities = QList<CreditCapability>();
        _capabilitiesFailed = false;
        _loading = false;
        _render();
        co_return;
    }
    _capabilities.reset();
    _capabilitiesFailed = false;
    // Drawn before the wait. A balance from an earlier read stays visible, and the ring takes its
    // place only when there is none.
    _render();
    // Both requests at once; the balance ends the loading.
    detachTask(this, _loadCapabilities(*token, generation), walletPageSource);
    // The local copy keeps the repository alive for as long as this coroutine is suspended in the
    // request.
    const std::shared_ptr<WalletRepository> repository = _inputs.repository;
    std::optional<WalletBalance> balance;
    std::exception_ptr failure;
    try {
        balance = co_await repository->fetchBalance(*token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing after the wait may touch the members before this check, or a slow old answer would
    // overwrite a newer one.
    if (!_generation.isCurrent(generation)) co_return;
    // The server out of reach or failing: the balance shown stays, and the page says why it is
    // not new. Any other failure (a refusal) leaves no balance to show.
    _failure = ServerErrorCodes::reachMessage(failure);
    // After an exception the local balance is empty, so assigning it clears the page. Example:
    // account A's balance is shown, the session changes to B and the server is out of reach.
    // _failure is set, but the tokens differ, so A's figures are removed. With the same token they
    // would stay, under the notice.
    if (!_failure || _balanceToken != *token) _balance = balance;
    // Set only after the comparison above, which needs the token of the previous answer.
    _balanceToken = *token;
    _loading = false;
    _render();
}

// The token is taken by value because this task runs detached: refresh() may finish and destroy
// its own copy while the request here is still waiting.
UiTask<> WalletPage::_loadCapabilities(QString token, quint64 generation) {
    const std::shared_ptr<WalletRepository> repository = _inputs.repository;
    std::optional<QList<CreditCapability>> capabilities;
    try {
        capabilities = co_await repository->fetchCreditCapabilities(token);
    } catch (...) {
        capabilities.reset();
    }
    if (!_generation.isCurrent(generation)) co_return;
    // A failure also ends the loading state, with an empty list. _capabilitiesFailed is what tells
    // it apart from a server that lists nothing.
    _capabilities = capabilities.value_or(QList<CreditCapability>());
    _capabilitiesFailed = !capabilities;
    // While the balance is still loading, the last _render() in refresh() will show these
    // capabilities too. If the balance came first, that render is already over and this one is
    // needed.
    if (!_loading) _render();
}

// Without a usable token F5 is treated like any other key and goes to the default handler, which
// lets it travel on to the parent widget.
void WalletPage::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F5 && walletAccessToken(_inputs.session)) {
        detachTask(this, refresh(), walletPageSource);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Every call creates new section widgets, so no pointer to a tile or card may be kept between
// calls. _refresh is the exception, as it belongs to the action bar and not to the content. The
// branches go from signed out, to loading with nothing to show, to failed, to a balance; the
// section builders that read *_balance are reached only in the last one.
void WalletPage::_render() {
    setTitle(appText(MessageKeys::walletPageTitle));
    setActionLabel(_refresh, appText(MessageKeys::walletRefresh));
    const bool signedIn = walletAccessToken(_inputs.session).has_value();
    _refresh->setVisible(signedIn);

    QList<QWidget *> sections;
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    if (!signedIn) {
        sections << walletSignInCard(this, appText(MessageKeys::walletPageTitle), QStringLiteral("wallet"), QStringLiteral("/wallet"));
    } else if (_loading && !_balance) {
        auto *ring = new SharedProgressRing(32, colors.primary);
        ring->setObjectName(QStringLiteral("wallet-loading"));
        auto *centre = new QWidget;
        auto *row = new QHBoxLayout(centre);
        row->setContentsMargins(0, 120, 0, 0);
        row->addWidget(ring, 0, Qt::AlignCenter);
        sections << centre;
    } else if (!_balance) {
        // _failure holds a text when the server was out of reach or failing; a refusal has none
        // and gets the general message.
        auto *text = walletLabel(_failure.value_or(appText(MessageKeys::walletLoadFail)), "bodyMedium");
        text->setObjectName(QStringLiteral("wallet-load-fail"));
        auto *card = new SharedFeatureSectionCard(appText(MessageKeys::walletPageTitle), nullptr, {text});
        card->setObjectName(QStringLiteral("wallet-failed"));
        sections << card;
    } else {
        // A balance together with a failure means that the figures are from an earlier read, so
        // the reason stands above them.
        if (_failure) {
            auto *notice = walletLabel(*_failure, "bodyMedium");
            notice->setObjectName(QStringLiteral("wallet-load-fail"));
            sections << notice;
        }
        sections << _balanceSection() << _usageSection();
        // Null means that there is nothing to list. It must not enter the list, since
        // walletSections() adds each entry to a layout.
        if (QWidget *capabilities = _capabilitiesSection()) sections << capabilities;
        sections << _ledgerSection();
    }
    setContent(walletSections(sections));
}

// Needs a present _balance, which is dereferenced without a check.
QWidget *WalletPage::_balanceSection() {
    const WalletBalance &balance = *_balance;
    const QString currency = wallet_view::displayCurrencyName(balance.currencyName);
    auto *status = new SharedFeatureActionTile(
        walletIcon(balance.overdraftUsed ? QStringLiteral("warning") : QStringLiteral("verified"), this),
        appText(MessageKeys::walletStatusLabel), wallet_view::balanceStatus(balance), nullptr, {});
    status->setObjectName(QStringLiteral("wallet-status"));
    const QColor error = walletErrorColor();
    auto *grid = new QWidget;
    auto *rows = new QVBoxLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    const QList<QWidget *> tiles = {
        new WalletMetricTile(QStringLiteral("wallet"), appText(MessageKeys::walletBalance), formatCredits(balance.balance), currency),
        new WalletMetricTile(QStringLiteral("trendingDown"), appText(MessageKeys::walletTotalIn), formatCredits(balance.totalIn), currency),
        new WalletMetricTile(QStringLiteral("trendingUp"), appText(MessageKeys::walletTotalOut), formatCredits(balance.totalOut), currency),
        new WalletMetricTile(balance.overdraftUsed ? QStringLiteral("warning") : QStringLiteral("verified"),
                             appText(MessageKeys::walletOverdraftUsed),
                             appText(balance.overdraftUsed ? MessageKeys::walletEnabled : MessageKeys::walletDisabled), {},
                             balance.overdraftUsed ? std::optional<QColor>(error) : std::nullopt),
    };
    const char *names[] = {"wallet-tile-balance", "wallet-tile-in", "wallet-tile-out", "wallet-tile-overdraft"};
    // Lays the tiles out two by two: i = 0 takes tiles 0 and 1, i = 2 takes tiles 2 and 3. names
    // runs parallel to tiles, so a new or moved tile needs the same change there and in the loop
    // bound.
    for (int i = 0; i < 4; i += 2) {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(10);
        for (int j = i; j < i + 2; ++j) {
            tiles[j]->setObjectName(QLatin1String(names[j]));
            pair->addWidget(tiles[j], 1);
        }
        rows->addLayout(pair);
    }
    auto *card = new SharedFeatureSectionCard(appText(MessageKeys::walletBalance), nullptr, {status, grid});
    card->setObjectName(QStringLiteral("wallet-balance"));
    return card;
}

// Like _balanceSection(), this needs a present _balance.
QWidget *WalletPage::_usageSection() {
    const WalletBalance &balance = *_balance;
    const QString currency = wallet_view::displayCurrencyName(balance.currencyName);
    QList<QWidget *> rows;
    auto *spent = new SharedFeatureActionTile(
        walletIcon(QStringLiteral("history"), this), appText(MessageKeys::walletMonthSpent), appText(MessageKeys::walletMonthSpentHint),
        walletFigure(formatCredits(balance.monthSpent) + QLatin1Char(' ') + currency, std::nullopt), {});
    spent->setObjectName(QStringLiteral("wallet-month-spent"));
    rows << spent;
    // The held credits get a row only while some are held; at 0 the card has the month's spending
    // alone.
    if (balance.reserved > 0) {
        // A theme without a valid tertiary colour passes no colour on, and the figure keeps the
        // label's own.
        const QColor tertiary = ThemeService::instance()->theme().scheme.tertiary;
        auto *reserved = new SharedFeatureActionTile(
            walletIcon(QStringLiteral("lockClock"), this), appText(MessageKeys::walletReserved), currency,
            walletFigure(formatCredits(balance.reserved), tertiary.isValid() ? std::optional<QColor>(tertiary) : std::nullopt), {});
        reserved->setObjectName(QStringLiteral("wallet-reserved"));
        rows << reserved;
    }
    auto *card = new SharedFeatureSectionCard(appText(MessageKeys::walletUsageTitle), nullptr, rows);
    card->setObjectName(QStringLiteral("wallet-usage"));
    return card;
}

// Returns null when the request failed or nothing is left to list, a ring while the answer is
// awaited, and otherwise one row for each listed capability.
QWidget *WalletPage::_capabilitiesSection() {
    if (_capabilitiesFailed) return nullptr;
    QList<QWidget *> rows;
    if (!_capabilities) {
        auto *ring = new SharedProgressRing(24, SharedSchemeColors::of(this).primary);
        ring->setObjectName(QStringLiteral("wallet-capabilities-loading"));
        rows << ring;
    } else {
        const QList<CreditCapability> listed = wallet_view::listedCapabilities(*_capabilities);
        if (listed.isEmpty()) return nullptr;
        for (const CreditCapability &capability : listed) {
            auto *row = new SharedFeatureActionTile(
                walletIcon(capability.enabled ? QStringLiteral("redeem") : QStringLiteral("pause"), this),
                wallet_view::capabilityTitle(capability), wallet_view::capabilityDescription(capability), nullptr, {});
            row->setObjectName(QStringLiteral("wallet-capability"));
            // All rows share one object name, so the id is what tells them apart.
            row->setProperty("capabilityId", capability.id);
            rows << row;
        }
    }
    auto *card = new SharedFeatureSectionCard(appText(MessageKeys::walletCreditRulesTitle), nullptr, rows);
    card->setObjectName(QStringLiteral("wallet-capabilities"));
    return card;
}

QWidget *WalletPage::_ledgerSection() {
    auto *open = new SharedFeatureActionTile(
        walletIcon(QStringLiteral("receipt"), this), appText(MessageKeys::walletOpenLedger), appText(MessageKeys::walletLedgerSubtitle),
        walletIcon(QStringLiteral("chevronRight"), this), [this] {
            // The router is looked up at the click, not when the tile is built; without one the
            // click does nothing.
            if (AppRouter *router = AppRouter::of(this)) router->pushNamed(QStringLiteral("wallet-ledger"));
        });
    open->setObjectName(QStringLiteral("wallet-open-ledger"));
    auto *card = new SharedFeatureSectionCard(appText(MessageKeys::walletLedgerTitle), nullptr, {open});
    card->setObjectName(QStringLiteral("wallet-ledger-entry"));
    return card;
}

} // namespace inkvale
