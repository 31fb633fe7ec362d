/*
 * Shows the credit ledger as a paged list with tabs for all, income and expense. Tab changes,
 * refreshes and billing callbacks clear the list and go through _loadFirst(), while loadMore()
 * appends the following page. Each step changes the fields first and then calls _render(), which
 * rebuilds the content from them. A generation number, advanced by each first load, lets an answer
 * that comes back late be recognised and dropped.
 */
#include "features/wallet/presentation/credit_ledger_page.h"

#include "app/platform/platform_profile.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/wallet/data/wallet_repository.h"
#include "shared/domain/credit_format.h"
#include "features/wallet/presentation/wallet_page_model.h"
#include "features/wallet/presentation/wallet_page_widgets.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/ledger_timestamp.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr auto ledgerPageSource = "CreditLedgerPage";

// Tab order is all, income, expense. Any other index, including the -1 QTabBar uses for no current
// tab, falls back to all. _render() holds the reverse mapping, so a change of order has to be made
// in both places.
WalletLedgerDirection directionOfTab(int index) {
    if (index == 1) return WalletLedgerDirection::income;
    if (index == 2) return WalletLedgerDirection::expense;
    return WalletLedgerDirection::all;
}

} // namespace

CreditLedgerPage::CreditLedgerPage(CreditLedgerPageInputs inputs, QWidget *parent)
    : SharedFeatureScaffold(720, parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("credit-ledger-page"));
    _refresh = addAction(QStringLiteral("credit-ledger-refresh"), QStringLiteral("restart"),
                         [this] { detachTask(this, refresh(), ledgerPageSource); });
    _tabs = new QTabBar;
    _tabs->setObjectName(QStringLiteral("credit-ledger-tabs"));
    _tabs->setDrawBase(false);
    _tabs->setExpanding(false);
    // The tabs start without text; _render() fills in the labels, which lets a language change
    // replace them.
    for (int i = 0; i < 3; ++i) _tabs->addTab(QString());
    // Connected only after the tabs exist: QTabBar makes the first added tab current and signals
    // it, which would otherwise reach selectDirection() during construction.
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) {
        detachTask(this, selectDirection(directionOfTab(index)), ledgerPageSource);
    });
    addBarRow(_tabs);
    walletFollowBilling(this, _inputs.billing, [this] { detachTask(this, refresh(), ledgerPageSource); });
    connectRetranslate(this, [this] { _render(); });
    // Colours are read while the sections are being built, so a theme change needs a rebuild, not
    // just a repaint.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _render(); });
    // After the first frame, as the page is shown.
    QTimer::singleShot(0, this, [this] { detachTask(this, _loadFirst(), ledgerPageSource); });
}

CreditLedgerPage::~CreditLedgerPage() = default;

UiTask<> CreditLedgerPage::_loadFirst() {
    // Taken before the token check, so even a run that ends there invalidates the answers still on
    // their way.
    const quint64 generation = _generation.next();
    // A load-more of the list this replaces is dropped when it answers.
    _loadingMore = false;
    const std::optional<QString> token = walletAccessToken(_inputs.session);
    // Without a token or repository there is nothing to fetch. Loading ends here too, as the page
    // would otherwise stay on its ring.
    if (!token || !_inputs.repository) {
        _loading = false;
        _errorText.reset();
        _render();
        co_return;
    }
    // The shared pointer is copied so that the repository lives until the answer arrives, even if
    // the inputs change.
    const std::shared_ptr<WalletRepository> repository = _inputs.repository;
    const WalletLedgerDirection direction = _direction;
    std::optional<WalletLedgerPage> page;
    try {
        page = co_await repository->fetchLedger(*token, direction, 1);
    } catch (...) {
        page.reset();
    }
    // A newer first load has taken over, for example after a quick switch from income to expense.
    // Returning without touching any field leaves _loading and the list to that load.
    if (!_generation.isCurrent(generation)) co_return;
    _loading = false;
    if (page) {
        // The first page replaces the list instead of being appended, and the next one to ask for
        // is then page 2.
        _items = page->items;
        _nextPage = 2;
        _hasMore = wallet_view::ledgerHasMore(*page);
        _errorText.reset();
    } else {
        // Paging fields stay as they were; refresh() and selectDirection() have already emptied
        // the list and switched _hasMore off, so no load-more button appears beside the error.
        _errorText = appText(MessageKeys::walletLoadFail);
    }
    _render();
}

// Fetches page _nextPage of the current direction. It does nothing while another load runs or when
// the last page said there is no more, so repeated clicks cannot fetch the same page twice.
UiTask<> CreditLedgerPage::loadMore() {
    if (_loadingMore || _loading || !_hasMore) co_return;
    const std::optional<QString> token = walletAccessToken(_inputs.session);
    if (!token || !_inputs.repository) co_return;
    // Reads the current generation without advancing it: loading more belongs to the list on
    // screen and must not invalidate it, yet a refresh started meanwhile makes this answer stale.
    const quint64 generation = _generation.current();
    const std::shared_ptr<WalletRepository> repository = _inputs.repository;
    _loadingMore = true;
    _render();
    std::optional<WalletLedgerPage> page;
    try {
        page = co_await repository->fetchLedger(*token, _direction, _nextPage);
    } catch (...) {
        page.reset();
    }
    // The flag is left alone on this path. _loadFirst() has already lowered it, and a load-more of
    // the new list may have raised it again.
    if (!_generation.isCurrent(generation)) co_return;
    if (page) {
        _items.append(page->items);
        // Advances only on success. After page 2 arrives the next request is for page 3; if page 2
        // fails, the number stays 2 and _hasMore stays true, so the button returns and retries the
        // same page.
        ++_nextPage;
        _hasMore = wallet_view::ledgerHasMore(*page);
    } else {
        // A failure here is reported in passing, which keeps the rows already loaded; _errorText
        // is reserved for a failed first load.
        AppSnackBar::show(this, appText(MessageKeys::walletLoadFail));
    }
    _loadingMore = false;
    _render();
}

// Empties the list and renders once before loading, so the ring replaces the old rows at once.
// Overlapping calls are harmless to the list, as only the latest generation may fill it.
UiTask<> CreditLedgerPage::refresh() {
    _loading = true;
    _errorText.reset();
    _nextPage = 1;
    _items.clear();
    _hasMore = false;
    _render();
    co_await _loadFirst();
}

UiTask<> CreditLedgerPage::selectDirection(WalletLedgerDirection direction) {
    // Choosing the direction already shown keeps the loaded pages instead of starting again from
    // page 1.
    if (direction == _direction) co_return;
    _direction = direction;
    // Rows of the old direction must go before the new load, or a failure would leave them
    // standing under the wrong tab.
    _items.clear();
    _nextPage = 1;
    _hasMore = false;
    _loading = true;
    _render();
    co_await _loadFirst();
}

void CreditLedgerPage::keyPressEvent(QKeyEvent *event) {
    // F5 refreshes only when signed in, matching the enabled state of the refresh button;
    // otherwise the key goes on to the default handling.
    if (event->key() == Qt::Key_F5 && walletAccessToken(_inputs.session)) {
        detachTask(this, refresh(), ledgerPageSource);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Builds the whole content anew from the fields and starts no loading itself, so it can be called
// in any state, including between two steps of a load.
void CreditLedgerPage::_render() {
    setTitle(appText(MessageKeys::walletLedgerTitle));
    setActionLabel(_refresh, appText(MessageKeys::walletRefresh));
    const bool signedIn = walletAccessToken(_inputs.session).has_value();
    _refresh->setEnabled(signedIn);
    const QStringList tabTexts = {appText(MessageKeys::walletLedgerFilterAll), appText(MessageKeys::walletDirectionCredit),
                                  appText(MessageKeys::walletDirectionDebit)};
    for (int i = 0; i < 3; ++i) {
        _tabs->setTabText(i, tabTexts.at(i));
        _tabs->setTabToolTip(i, tabTexts.at(i));
    }
    _tabs->setAccessibleName(appText(MessageKeys::walletLedgerTitle));
    // The direction field decides which tab is current: expense gives 2, income 1 and everything
    // else 0.
    const int wanted = _direction == WalletLedgerDirection::income ? 1 : _direction == WalletLedgerDirection::expense ? 2 : 0;
    if (_tabs->currentIndex() != wanted) {
        // Moving the tab to match the field is not a user's choice, so currentChanged is held back
        // and no selection task starts from a render.
        const QSignalBlocker quiet(_tabs);
        _tabs->setCurrentIndex(wanted);
    }

    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QList<QWidget *> sections;
    // Being signed out comes before loading, so the prompt shows whatever _loading says.
    if (!signedIn) {
        auto *text = walletLabel(appText(MessageKeys::walletPleaseLogin), "bodySmall");
        walletTint(text, colors.onSurfaceVariant);
        auto *card = new SharedFeatureSectionCard(appText(MessageKeys::walletLedgerTitle), nullptr, {text});
        card->setObjectName(QStringLiteral("credit-ledger-sign-in-prompt"));
        sections << card;
    } else if (_loading) {
        auto *ring = new SharedProgressRing(32, colors.primary);
        ring->setObjectName(QStringLiteral("credit-ledger-loading"));
        auto *centre = new QWidget;
        auto *row = new QHBoxLayout(centre);
        row->setContentsMargins(0, 120, 0, 0);
        row->addWidget(ring, 0, Qt::AlignCenter);
        sections << centre;
    } else {
        QList<QWidget *> rows;
        // The error becomes the first row of the card instead of replacing it, so the card keeps
        // its place and title.
        if (_errorText) {
            auto *error = walletLabel(*_errorText, "bodyMedium");
            error->setObjectName(QStringLiteral("credit-ledger-error"));
            QFont font = error->font();
            font.setPixelSize(13);
            error->setFont(font);
            walletTint(error, walletErrorColor());
            rows << error;
        }
        if (_items.isEmpty()) {
            auto *empty = new SharedFeatureActionTile(walletIcon(QStringLiteral("receipt"), this), appText(MessageKeys::walletNoRecord),
                                                      appText(MessageKeys::walletLedgerEmptyHint), nullptr, {});
            empty->setObjectName(QStringLiteral("credit-ledger-empty"));
            rows << empty;
        }
        for (const WalletLedgerItem &item : std::as_const(_items)) rows << _itemTile(item);
        auto *card = new SharedFeatureSectionCard(appText(MessageKeys::walletLedgerTitle), nullptr, rows);
        card->setObjectName(QStringLiteral("credit-ledger-list"));
        sections << card;
        // Reached only when signed in and not loading, so the load-more control never appears
        // under the large ring. The button and the small ring take turns in the same position.
        if (_hasMore) {
            if (_loadingMore) {
                auto *ring = new SharedProgressRing(24, colors.primary);
                ring->setObjectName(QStringLiteral("credit-ledger-loading-more"));
                auto *centre = new QWidget;
                auto *row = new QHBoxLayout(centre);
                row->setContentsMargins(0, 0, 0, 0);
                row->addWidget(ring, 0, Qt::AlignCenter);
                sections << centre;
            } else {
                auto *more = new QPushButton(appText(MessageKeys::walletLoadMore));
                more->setObjectName(QStringLiteral("credit-ledger-load-more"));
                more->setAccessibleName(more->text());
                more->setProperty("appButton", QStringLiteral("tonal"));
                more->setCursor(Qt::PointingHandCursor);
                connect(more, &QPushButton::clicked, this, [this] { detachTask(this, loadMore(), ledgerPageSource); });
                auto *holder = new QWidget;
                auto *centre = new QHBoxLayout(holder);
                centre->setContentsMargins(0, 0, 0, 0);
                centre->addStretch(1);
                centre->addWidget(more);
                centre->addStretch(1);
                sections << holder;
            }
        }
    }
    setContent(walletSections(sections));
}

// Builds one row: icon, title and text lines, with the amount above the resulting balance on the
// right. Credit or debit decides both the icon and the colour it shares with the amount.
QWidget *CreditLedgerPage::_itemTile(const WalletLedgerItem &item) {
    const bool credit = item.isCredit();
    const QColor tone = credit ? walletSuccessColor() : walletErrorColor();
    QStringList lines;
    // The note line is optional: an item with one gets two lines, note then time, and an item
    // without one gets only the time.
    if (const std::optional<QString> note = wallet_view::ledgerNoteLine(item, AppLanguage::currentLanguageCode())) lines << *note;
    lines << appText(MessageKeys::walletLedgerCreatedAt) + QStringLiteral(": ") + formatLedgerTimestamp(item.createdAt);
    auto *figures = new QWidget;
    auto *column = new QVBoxLayout(figures);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    const QString amount = wallet_view::ledgerAmount(item);
    auto *value = walletFigure(amount, tone);
    value->setObjectName(QStringLiteral("credit-ledger-amount"));
    column->addWidget(value, 0, Qt::AlignRight);
    auto *after = walletLabel(formatCredits(item.balanceAfter), "bodySmall");
    // Wrapping is turned off so the balance stays on one line in the narrow column.
    after->setWordWrap(false);
    after->setObjectName(QStringLiteral("credit-ledger-balance-after"));
    column->addWidget(after, 0, Qt::AlignRight);
    const QString title = wallet_view::ledgerTitle(item);
    auto *tile = new SharedFeatureActionTile(walletIcon(credit ? QStringLiteral("addCircle") : QStringLiteral("remove"), this, tone),
                                             title, lines.join(QLatin1Char('\n')), figures, {});
    tile->setObjectName(QStringLiteral("credit-ledger-item"));
    tile->setProperty("ledgerId", item.id);
    // Title and amount are joined into one accessible name, since on screen the amount sits in a
    // separate label.
    tile->setAccessibleName(title + QStringLiteral(" ") + amount);
    return tile;
}

} // namespace inkvale
