#pragma once

#include "features/wallet/domain/wallet_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// The credit wallet of the signed-in account; every call takes the session's access token.
class WalletRepository {
public:
    virtual ~WalletRepository() = default;

    // Nothing when the server refuses the token (status 401).
    virtual QCoro::Task<std::optional<WalletBalance>> fetchBalance(QString accessToken) = 0;
    // Pages of 20; a page of 0 or less asks for the first.
    virtual QCoro::Task<WalletLedgerPage> fetchLedger(QString accessToken, WalletLedgerDirection direction, int page = 1) = 0;
    virtual QCoro::Task<QList<CreditCapability>> fetchCreditCapabilities(QString accessToken) = 0;
};

} // namespace inkvale
