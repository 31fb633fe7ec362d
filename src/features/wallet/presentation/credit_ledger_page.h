#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/wallet/domain/wallet_records.h"

#include "shared/presentation/shared_feature_scaffold.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QTabBar;
class QToolButton;

namespace inkvale {

class AiBillingSettlementNotifier;
class UserSessionController;
class WalletRepository;

struct CreditLedgerPageInputs {
    std::shared_ptr<WalletRepository> repository;
    std::shared_ptr<UserSessionController> session;
    // Each billed AI call refreshes the list.
    std::shared_ptr<AiBillingSettlementNotifier> billing;
};

// Every credit in and out, 20 at a time in server order, filtered by direction.
class CreditLedgerPage : public SharedFeatureScaffold {
    Q_OBJECT
public:
    explicit CreditLedgerPage(CreditLedgerPageInputs inputs, QWidget *parent = nullptr);
    ~CreditLedgerPage() override;

    UiTask<> refresh();
    UiTask<> loadMore();
    UiTask<> selectDirection(WalletLedgerDirection direction);

    const QList<WalletLedgerItem> &items() const { return _items; }
    WalletLedgerDirection direction() const { return _direction; }
    bool isLoading() const { return _loading; }
    bool isLoadingMore() const { return _loadingMore; }
    bool hasMore() const { return _hasMore; }
    const std::optional<QString> &errorText() const { return _errorText; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    UiTask<> _loadFirst();
    void _render();
    QWidget *_itemTile(const WalletLedgerItem &item);

    CreditLedgerPageInputs _inputs;
    // Raised by every first load, refresh and direction change: an older answer is dropped.
    AppGeneration _generation;
    QList<WalletLedgerItem> _items;
    int _nextPage = 1;
    bool _loading = true;
    bool _loadingMore = false;
    bool _hasMore = false;
    std::optional<QString> _errorText;
    WalletLedgerDirection _direction = WalletLedgerDirection::all;

    QToolButton *_refresh = nullptr;
    QTabBar *_tabs = nullptr;
};

} // namespace inkvale
