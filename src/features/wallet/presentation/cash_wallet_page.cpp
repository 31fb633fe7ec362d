/*
 * Shows the cash wallet page and redraws it from member state: the loads write their results into
 * members and then call _render, which builds the content anew. refresh() opens a new generation
 * and starts three loads: the summary, the withdrawal history, and the first settlement and ledger
 * pages together. After its awaits each load compares its generation with the current one and
 * leaves without writing if a newer refresh has begun. loadMore and loadMoreSettlements work under
 * the current generation, so a refresh drops them as well.
 */
#include "features/wallet/presentation/cash_wallet_page.h"

#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/wallet/data/cash_repository.h"
#include "features/wallet/presentation/cash_withdraw_dialog.h"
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

constexpr auto cashPageSource = "CashWalletPage";

// Without a total, a full page is taken to mean that more follows, so a list ending exactly on a
// page boundary costs one empty load. With total 45 and size 20, page 2 gives 20 + 20 = 40 < 45,
// so more; page 3 with 5 items gives 45 < 45, so no more. The qint64 cast keeps the product from
// overflowing an int.
bool ledgerHasMoreAfter(const CashLedgerPage &page) {
    if (!page.total) return page.items.size() >= page.pageSize;
    return qint64(page.page - 1) * page.pageSize + page.items.size() < *page.total;
}

// A settlement page has a plain total that starts at 0, so there is no full-page guess as for the
// ledger.
bool settlementsHaveMoreAfter(const CashSettlementPage &page) {
    return qint64(page.page - 1) * page.pageSize + page.items.size() < page.total;
}

// `context` supplies the colours, as the ring has no parent yet. An `above` of 120 marks the ring
// that stands for the whole body and gets no bottom margin; other values, such as 8, apply above
// and below.
QWidget *progress(int size, int above, QWidget *context, const char *name) {
    auto *ring = new SharedProgressRing(size, SharedSchemeColors::of(context).primary);
    ring->setObjectName(QLatin1String(name));
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, above, 0, above == 120 ? 0 : above);
    row->addWidget(ring, 0, Qt::AlignCenter);
    return holder;
}

} // namespace

CashWalletPage::CashWalletPage(CashWalletPageInputs inputs, QWidget *parent)
    : SharedFeatureScaffold(720, parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("cash-wallet-page"));
    _refresh = addAction(QStringLiteral("cash-wallet-refresh"), QStringLiteral("restart"), [this] { detachTask(this, refresh(), cashPageSource); });
    connectRetranslate(this, [this] { _render(); });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _render(); });
    // A sign-in or sign-out changes what is shown, not what is loaded.
    if (_inputs.session) connect(_inputs.session.get(), &UserSessionController::stateChanged, this, [this] { _render(); });
    // On iOS nothing is loaded, so the page has to be drawn here. Elsewhere refresh() draws it,
    // with or without a token.
    if (_inputs.isIOS) _render();
    else detachTask(this, refresh(), cashPageSource);
}

CashWalletPage::~CashWalletPage() = default;

std::optional<QString> CashWalletPage::_jwt() const { return walletAccessToken(_inputs.session); }

UiTask<> CashWalletPage::refresh() {
    if (_inputs.isIOS) co_return;
    // Loads begun by an earlier refresh fail their generation check from here on.
    const quint64 generation = _generation.next();
    _loading = true;
    _ledgerError.reset();
    _failure.reset();
    const std::optional<QString> jwt = _jwt();
    // What this account's page showed stays until the new answers came (or did not): only
    // another account, or none, starts empty.
    if (!jwt || *jwt != _shownToken) {
        _ledgerPage = 1;
        _settlementPage = 1;
        _ledgerItems.clear();
        _settlementItems.clear();
        _ledgerHasMore = false;
        _settlementsHasMore = false;
        _settlementsTruncated = false;
        _summary.reset();
    }
    // Remembered for the comparison above at the next refresh. It compares token texts, so a new
    // token for the same account also starts with empty lists.
    _shownToken = jwt.value_or(QString());
    // Holds for the early return below; the loading path lowers the flag again before its tasks
    // start.
    _summaryDone = true;
    // A further page still under way belongs to the lists as they were; it is dropped.
    _loadingMoreLedger = false;
    _loadingMoreSettlements = false;
    if (!jwt || !_inputs.repository) {
        _loading = false;
        _historyDone = true;
        _history.clear();
        _render();
        co_return;
    }
    _summaryDone = false;
    // While this is false _mainBody draws a ring in place of the history, so entries left in
    // _history from before are not shown. Both flags are lowered before the tasks start, because
    // the tasks raise them when they finish.
    _historyDone = false;
    // Summary and history run detached, so neither waits for the other or for the ledger.
    detachTask(this, _loadSummary(*jwt, generation), cashPageSource);
    detachTask(this, _loadHistory(*jwt, generation), cashPageSource);
    _render();
    // Only this load is awaited: whoever awaits refresh() resumes when the ledger is settled,
    // though summary or history may still be under way.
    co_await _loadLedgerFirst(*jwt, generation);
}

// The token is taken by value because the coroutine outlives the caller's local copy. The
// shared_ptr taken first keeps the repository alive across the await.
UiTask<> CashWalletPage::_loadSummary(QString jwt, quint64 generation) {
    const std::shared_ptr<CashRepository> repository = _inputs.repository;
    std::optional<CashSummary> summary;
    std::exception_ptr failure;
    try {
        summary = co_await repository->fetchSummary(jwt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!_generation.isCurrent(generation)) co_return;
    const std::optional<QString> unreachable = ServerErrorCodes::reachMessage(failure);
    if (unreachable) _failure = unreachable;
    // Three outcomes: a success stores the new summary; a failure with a reach message keeps an
    // older summary, drawn with _failure above it; any other failure clears the summary, so
    // _mainBody shows the retry card.
    if (!unreachable || !_summary) _summary = summary;
    _summaryDone = true;
    _render();
}

UiTask<> CashWalletPage::_loadHistory(QString jwt, quint64 generation) {
    const std::shared_ptr<CashRepository> repository = _inputs.repository;
    QList<CashWithdrawRequest> history;
    try {
        history = co_await repository->fetchWithdrawHistory(jwt);
    } catch (...) {
        // A failed history load ends as an empty list without a message and leaves the rest of the
        // page as it is.
        history.clear();
    }
    if (!_generation.isCurrent(generation)) co_return;
    _history = history;
    _historyDone = true;
    _render();
}

// Fetches the first pages of both lists one after the other and stores them only if both came. If
// the ledger fails after the settlements arrived, the settlements are discarded too, so the lists
// on screen come from the same refresh.
UiTask<> CashWalletPage::_loadLedgerFirst(QString jwt, quint64 generation) {
    const std::shared_ptr<CashRepository> repository = _inputs.repository;
    std::optional<CashSettlementPage> settlements;
    std::optional<CashLedgerPage> ledger;
    std::exception_ptr failure;
    try {
        settlements = co_await repository->fetchSettlements(jwt, 1);
        ledger = co_await repository->fetchLedger(jwt, 1);
    } catch (...) {
        ledger.reset();
        failure = std::current_exception();
    }
    if (!_generation.isCurrent(generation)) co_return;
    // Cleared only by the current load; an overtaken one leaves the flag to the refresh that
    // replaced it.
    _loading = false;
    if (!settlements || !ledger) {
        const std::optional<QString> unreachable = ServerErrorCodes::reachMessage(failure);
        if (unreachable) _failure = unreachable;
        // _ledgerError is set for every failure here, _failure only when there is a reach message.
        // The items already shown are kept.
        _ledgerError = unreachable.value_or(appText(MessageKeys::walletLoadFail));
        _render();
        co_return;
    }
    _settlementItems = settlements->items;
    // The page to ask for next, not the last one loaded; _ledgerPage is used the same way.
    _settlementPage = 2;
    _settlementsHasMore = settlementsHaveMoreAfter(*settlements);
    _settlementsTruncated = settlements->truncated;
    _ledgerItems = ledger->items;
    _ledgerPage = 2;
    _ledgerHasMore = ledgerHasMoreAfter(*ledger);
    _ledgerError.reset();
    _render();
}

UiTask<> CashWalletPage::loadMore() {
    // One further page at a time, and none while the first page is loading, since that result
    // replaces the list this one would be appended to.
    if (_loadingMoreLedger || _loading || !_ledgerHasMore) co_return;
    const std::optional<QString> jwt = _jwt();
    if (!jwt || !_inputs.repository) co_return;
    // Uses current(), not next(): loading a further page must not cancel a summary or history load
    // still under way.
    const quint64 generation = _generation.current();
    const std::shared_ptr<CashRepository> repository = _inputs.repository;
    const int page = _ledgerPage;
    _loadingMoreLedger = true;
    _render();
    std::optional<CashLedgerPage> loaded;
    try {
        loaded = co_await repository->fetchLedger(*jwt, page);
    } catch (...) {
        loaded.reset();
    }
    // Leaves _loadingMoreLedger alone on purpose: the refresh that made this load stale has
    // already cleared it, and by now it may belong to a newer load.
    if (!_generation.isCurrent(generation)) co_return;
    if (loaded) {
        _ledgerItems.append(loaded->items);
        // Advanced only on success, so after a failure the next call asks for the same page again.
        ++_ledgerPage;
        _ledgerHasMore = ledgerHasMoreAfter(*loaded);
    } else {
        AppSnackBar::show(this, appText(MessageKeys::walletLoadFail));
    }
    _loadingMoreLedger = false;
    _render();
}

// Works like loadMore but with its own flag and page number, so both lists can load a further page
// at the same time.
UiTask<> CashWalletPage::loadMoreSettlements() {
    if (_loadingMoreSettlements || _loading || !_settlementsHasMore) co_return;
    const std::optional<QString> jwt = _jwt();
    if (!jwt || !_inputs.repository) co_return;
    const quint64 generation = _generation.current();
    const std::shared_ptr<CashRepository> repository = _inputs.repository;
    const int page = _settlementPage;
    _loadingMoreSettlements = true;
    _render();
    std::optional<CashSettlementPage> loaded;
    try {
        loaded = co_await repository->fetchSettlements(*jwt, page);
    } catch (...) {
        loaded.reset();
    }
    if (!_generation.isCurrent(generation)) co_return;
    if (loaded) {
        _settlementItems.append(loaded->items);
        ++_settlementPage;
        _settlementsHasMore = settlementsHaveMoreAfter(*loaded);
        // Stays set once any page reported a cut list, even if later pages do not; the next
        // successful first load assigns it afresh.
        _settlementsTruncated = _settlementsTruncated || loaded->truncated;
    } else {
        AppSnackBar::show(this, appText(MessageKeys::walletLoadFail));
    }
    _loadingMoreSettlements = false;
    _render();
}

// Changes only what is shown: the ledger section receives all loaded items with the filter, and
// loadMore fetches its pages regardless of it. A refresh keeps the choice.
void CashWalletPage::selectFilter(CashLedgerFilter filter) {
    _ledgerFilter = filter;
    _render();
}

UiTask<> CashWalletPage::openWithdrawDialog() {
    const std::optional<QString> jwt = _jwt();
    if (!jwt || !_inputs.repository) co_return;
    const std::shared_ptr<CashRepository> repository = _inputs.repository;
    const QString token = *jwt;
    const CashWithdrawDialogResult result = co_await CashWithdrawDialog::show(this, repository, token);
    // Cancelling leaves everything as it was, including an earlier unknown-outcome notice. Any
    // other result sets or clears that notice, and refresh() does not touch it.
    if (result == CashWithdrawDialogResult::cancelled) co_return;
    // Unknown: the reload shows whether the request exists before anyone tries again.
    _outcomeUnknown = result == CashWithdrawDialogResult::unknown;
    co_await refresh();
}

void CashWalletPage::keyPressEvent(QKeyEvent *event) {
    // Off iOS and with a token, F5 is consumed here; in other cases it goes on to the base
    // handler.
    if (event->key() == Qt::Key_F5 && !_inputs.isIOS && _jwt()) {
        detachTask(this, refresh(), cashPageSource);
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget *CashWalletPage::_messageCard(const QString &name, const QString &icon, const QString &text) {
    auto *tile = new SharedFeatureActionTile(walletIcon(icon, this), text, {}, nullptr, {});
    tile->titleLabel()->setWordWrap(true);
    auto *card = new SharedFeatureSectionCard(appText(MessageKeys::cashWalletPageTitle), nullptr, {tile});
    card->setObjectName(name);
    return card;
}

void CashWalletPage::_render() {
    setTitle(appText(MessageKeys::cashWalletPageTitle));
    setActionLabel(_refresh, appText(MessageKeys::walletRefresh));
    const std::optional<UserSessionState> state =
        _inputs.session ? std::optional<UserSessionState>(_inputs.session->state()) : std::nullopt;
    const bool signedIn = state && state->isAuthenticated();
    // A signed-in session whose identity is absent counts as not eligible.
    const bool eligible = state && state->identity && state->identity->cashWalletEligible;
    // True in exactly the case where the chain below reaches _mainBody, so the refresh action
    // shows only beside the full body. A change to the order or conditions of that chain has to be
    // made here too.
    const bool main = !_inputs.isIOS && !(signedIn && !eligible) && _jwt().has_value();
    _refresh->setVisible(main);

    QList<QWidget *> sections;
    if (_inputs.isIOS) {
        sections << _messageCard(QStringLiteral("cash-wallet-ios"), QStringLiteral("info"), appText(MessageKeys::cashWalletNotAvailableOnIOS));
    } else if (signedIn && !eligible) {
        sections << _messageCard(QStringLiteral("cash-wallet-not-eligible"), QStringLiteral("lock"), appText(MessageKeys::cashWalletNotEligible));
    } else if (!_jwt()) {
        sections << walletSignInCard(this, appText(MessageKeys::cashWalletPageTitle), QStringLiteral("cash-wallet"),
                                     QStringLiteral("/cash-wallet"));
    } else {
        sections << _mainBody();
    }
    setContent(walletSections(sections));
}

QWidget *CashWalletPage::_mainBody() {
    // `error` changes only the colour of the text; both uses offer the same retry, a full refresh.
    const auto retryCard = [this](const QString &text, bool error) {
        auto *label = walletLabel(text, "bodyMedium");
        label->setObjectName(QStringLiteral("cash-wallet-failure-text"));
        walletTint(label, error ? walletErrorColor() : SharedSchemeColors::of(this).onSurfaceVariant);
        auto *retry = new QPushButton(appText(MessageKeys::walletRetry));
        retry->setObjectName(QStringLiteral("cash-wallet-retry"));
        retry->setAccessibleName(retry->text());
        retry->setProperty("appButton", QStringLiteral("filled"));
        retry->setCursor(Qt::PointingHandCursor);
        sharedBindLineIcon(retry, QStringLiteral("restart"), [retry] { return SharedSchemeColors::of(retry).onPrimary; }, 18);
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, refresh(), cashPageSource); });
        auto *card = new SharedFeatureSectionCard(appText(MessageKeys::cashWalletPageTitle), nullptr, {label, retry});
        card->setObjectName(QStringLiteral("cash-wallet-failed"));
        return card;
    };
    // All four early returns need _summary to be empty. Once a summary is there the body stays up
    // during a reload and after a failed one that kept it.
    if (_loading && !_summaryDone && !_summary) return progress(32, 120, this, "cash-wallet-loading");
    // The ledger can fail while the summary is still loading: the retry card then shows at once,
    // and gives way to the body if the summary arrives.
    if (_ledgerError && _ledgerItems.isEmpty() && !_summary) return retryCard(*_ledgerError, true);
    // The first lists are in but the summary is not, so the ring stays.
    if (!_summaryDone && !_summary) return progress(32, 120, this, "cash-wallet-loading");
    if (!_summary) return retryCard(_failure.value_or(appText(MessageKeys::walletLoadFail)), false);

    // Valid for this call only, as a later load may reassign _summary. The callbacks made below
    // capture `this`, not the reference.
    const CashSummary &summary = *_summary;
    const auto withdraw = [this] { detachTask(this, openWithdrawDialog(), cashPageSource); };
    QList<QWidget *> sections;
    if (_failure) {
        // What is shown is the last the server gave; the author is told why it is not new.
        auto *notice = walletLabel(*_failure, "bodyMedium");
        notice->setObjectName(QStringLiteral("cash-wallet-failure-text"));
        sections << notice;
    }
    if (_outcomeUnknown) {
        auto *notice = walletLabel(appText(MessageKeys::cashWithdrawOutcomeUnknown), "bodyMedium");
        notice->setObjectName(QStringLiteral("cash-withdraw-outcome-unknown"));
        walletTint(notice, cashToneColor(CashTone::orange));
        auto *card = new SharedFeatureSectionCard(appText(MessageKeys::cashWithdrawSectionTitleStatus), nullptr, {notice});
        card->setObjectName(QStringLiteral("cash-withdraw-outcome-notice"));
        sections << card;
    }
    // The overview gets an empty callback unless the server allows a request; the status section
    // further down is handed the callback either way.
    sections << new CashOverviewSection(summary, summary.withdraw.canSubmit ? std::function<void()>(withdraw) : nullptr);
    if (!summary.byRole.isEmpty()) sections << new CashRoleSection(summary);
    // This section and the ledger are drawn with whatever items are loaded, even none, and do not
    // wait for their load.
    sections << new CashSettlementSection(_settlementItems, _settlementsHasMore, _loadingMoreSettlements, _settlementsTruncated,
                                          [this] { detachTask(this, loadMoreSettlements(), cashPageSource); });
    sections << new CashLedgerSection(
        _ledgerItems, _ledgerFilter, [this](CashLedgerFilter filter) { selectFilter(filter); }, _ledgerHasMore, _loadingMoreLedger,
        [this] { detachTask(this, loadMore(), cashPageSource); });
    sections << new CashWithdrawStatusSection(summary, withdraw);
    // The history alone waits for its own load, with a small ring in its place until _historyDone
    // is raised.
    if (!_historyDone) sections << progress(16, 8, this, "cash-history-loading");
    else sections << new CashWithdrawHistorySection(_history, summary.withdraw.currentMonthRequest);
    return walletSections(sections);
}

} // namespace inkvale
