#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/wallet/domain/wallet_records.h"

#include "shared/presentation/shared_feature_scaffold.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QToolButton;

namespace inkvale {

class AiBillingSettlementNotifier;
class UserSessionController;
class WalletRepository;

struct WalletPageInputs {
    std::shared_ptr<WalletRepository> repository;
    std::shared_ptr<UserSessionController> session;
    // Each billed AI call refreshes the page.
    std::shared_ptr<AiBillingSettlementNotifier> billing;
};

// The credit balance and its health, this month's spending, what is held for running AI
// actions, how each AI capability is charged, and the way to the ledger.
class WalletPage : public SharedFeatureScaffold {
    Q_OBJECT
public:
    explicit WalletPage(WalletPageInputs inputs, QWidget *parent = nullptr);
    ~WalletPage() override;

    // Asks for the balance and the capabilities at once; the page shows the newest refresh.
    UiTask<> refresh();

    bool isLoading() const { return _loading; }
    const std::optional<WalletBalance> &balance() const { return _balance; }
    bool capabilitiesFailed() const { return _capabilitiesFailed; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    UiTask<> _loadCapabilities(QString token, quint64 generation);
    void _render();
    QWidget *_balanceSection();
    QWidget *_usageSection();
    QWidget *_capabilitiesSection();
    QWidget *_ledgerSection();

    WalletPageInputs _inputs;
    AppGeneration _generation;
    bool _loading = true;
    std::optional<WalletBalance> _balance;
    // Why the last read got no answer: the server out of reach or failing.
    std::optional<QString> _failure;
    // Whose balance is shown: another account's is never kept.
    QString _balanceToken;
    // Absent while the capability request is under way.
    std::optional<QList<CreditCapability>> _capabilities;
    bool _capabilitiesFailed = false;

    QToolButton *_refresh = nullptr;
};

} // namespace inkvale
