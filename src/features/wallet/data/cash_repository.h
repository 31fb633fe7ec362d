#pragma once

#include "features/wallet/domain/cash_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// The cash earnings of the signed-in account; every call takes the session's access token,
// never blank. Amounts are fen.
class CashRepository {
public:
    virtual ~CashRepository() = default;

    // Nothing when the server refuses the token (status 401).
    virtual QCoro::Task<std::optional<CashSummary>> fetchSummary(QString jwt) = 0;
    // In the server's order.
    virtual QCoro::Task<QList<CashWithdrawRequest>> fetchWithdrawHistory(QString jwt) = 0;
    // Pages of 20 counted from 1; a page of 0 or less asks for the first.
    virtual QCoro::Task<CashLedgerPage> fetchLedger(QString jwt, int page) = 0;
    virtual QCoro::Task<CashSettlementPage> fetchSettlements(QString jwt, int page) = 0;
    // Sent once and never repeated. A refusal raises CashWithdrawSubmitException; any other
    // failure means the outcome is not known.
    virtual QCoro::Task<CashWithdrawRequest> submitWithdraw(QString jwt, qint64 amountFen, QString payeeInfo,
                                                            std::optional<QString> taxNote) = 0;
};

} // namespace inkvale
