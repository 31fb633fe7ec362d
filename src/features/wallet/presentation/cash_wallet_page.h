#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/wallet/domain/cash_records.h"
#include "features/wallet/presentation/cash_wallet_sections.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QToolButton;

namespace inkvale {

class CashRepository;
class UserSessionController;

struct CashWalletPageInputs {
    std::shared_ptr<CashRepository> repository;
    std::shared_ptr<UserSessionController> session;
    // Cash earnings are not offered there: nothing is loaded.
    bool isIOS = false;
};

// The author's cash earnings: balance and totals, shares by role, settlements, the money
// ledger, this month's withdrawal and the earlier ones, and the withdraw dialog. The two long
// lists load page by page; an answer for a list that a refresh has replaced is dropped.
class CashWalletPage : public SharedFeatureScaffold {
    Q_OBJECT
public:
    explicit CashWalletPage(CashWalletPageInputs inputs, QWidget *parent = nullptr);
    ~CashWalletPage() override;

    // Reloads everything: the summary and the history alongside the first settlement page,
    // then the first ledger page.
    UiTask<> refresh();
    UiTask<> loadMore();
    UiTask<> loadMoreSettlements();
    UiTask<> openWithdrawDialog();
    void selectFilter(CashLedgerFilter filter);

    bool isLoading() const { return _loading; }
    const QList<CashLedgerItem> &ledgerItems() const { return _ledgerItems; }
    const QList<CashSettlementItem> &settlementItems() const { return _settlementItems; }
    bool ledgerHasMore() const { return _ledgerHasMore; }
    bool settlementsHasMore() const { return _settlementsHasMore; }
    bool loadingMoreLedger() const { return _loadingMoreLedger; }
    CashLedgerFilter filter() const { return _ledgerFilter; }
    const std::optional<CashSummary> &summary() const { return _summary; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    UiTask<> _loadLedgerFirst(QString jwt, quint64 generation);
    UiTask<> _loadSummary(QString jwt, quint64 generation);
    UiTask<> _loadHistory(QString jwt, quint64 generation);
    std::optional<QString> _jwt() const;
    void _render();
    QWidget *_mainBody();
    QWidget *_messageCard(const QString &name, const QString &icon, const QString &text);

    CashWalletPageInputs _inputs;
    // One per refresh: every answer carries the one it was asked under.
    AppGeneration _generation;

    bool _summaryDone = true;
    std::optional<CashSummary> _summary;
    bool _historyDone = false;
    QList<CashWithdrawRequest> _history;
    QList<CashLedgerItem> _ledgerItems;
    QList<CashSettlementItem> _settlementItems;
    int _ledgerPage = 1;
    int _settlementPage = 1;
    bool _loading = true;
    bool _loadingMoreLedger = false;
    bool _loadingMoreSettlements = false;
    bool _ledgerHasMore = false;
    bool _settlementsHasMore = false;
    bool _settlementsTruncated = false;
    std::optional<QString> _ledgerError;
    // The server out of reach or failing on the last load: what is shown is older.
    std::optional<QString> _failure;
    // Whose figures are shown: another account's are never kept.
    QString _shownToken;
    CashLedgerFilter _ledgerFilter = CashLedgerFilter::all;
    // Shown after a withdrawal whose answer never came.
    bool _outcomeUnknown = false;

    QToolButton *_refresh = nullptr;
};

} // namespace inkvale
