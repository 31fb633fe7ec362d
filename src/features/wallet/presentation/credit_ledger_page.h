#pragma once

#include "features/wallet/domain/wallet_records.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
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
class CreditLedgerPage : public QWidget {
    Q_OBJECT
public:
    explicit CreditLedgerPage(CreditLedgerPageInputs inputs, QWidget *parent = nullptr);
    ~CreditLedgerPage() override;

    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();
    QCoro::Task<> selectDirection(WalletLedgerDirection direction);

    const QList<WalletLedgerItem> &items() const { return _items; }
    WalletLedgerDirection direction() const { return _direction; }
    bool isLoading() const { return _loading; }
    bool isLoadingMore() const { return _loadingMore; }
    bool hasMore() const { return _hasMore; }
    const std::optional<QString> &errorText() const { return _errorText; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QString> _token() const;
    QCoro::Task<> _loadFirst();
    void _render();
    QWidget *_itemTile(const WalletLedgerItem &item);

    CreditLedgerPageInputs _inputs;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // Raised by every first load, refresh and direction change: an older answer is dropped.
    quint64 _generation = 0;
    QList<WalletLedgerItem> _items;
    int _nextPage = 1;
    bool _loading = true;
    bool _loadingMore = false;
    bool _hasMore = false;
    std::optional<QString> _errorText;
    WalletLedgerDirection _direction = WalletLedgerDirection::all;

    QWidget *_back = nullptr;
    QLabel *_title = nullptr;
    QToolButton *_refresh = nullptr;
    QTabBar *_tabs = nullptr;
    QScrollArea *_scroll = nullptr;
};

} // namespace inkvale
