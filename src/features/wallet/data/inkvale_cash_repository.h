#pragma once

#include "app/platform/app_clock.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/data/plain_api_client.h"
#include "features/wallet/data/cash_repository.h"
#include "shared/data/json_support.h"

#include <memory>

namespace inkvale {

class UserAuthFeatureConfig;

struct InkvaleCashRepositoryOptions {
    std::shared_ptr<AppClock> clock = AppClock::system();
    // A request without a complete answer by then is given up ("network_timeout").
    qint64 timeoutMs = 15'000;
};

// The cash endpoints of the back end over a plain client of its own: nothing retried or
// cached, no redirect followed, answers read under the size cap and the JSON nesting limit.
//
// Read failures are AppExceptions with the HTTP status: 401 reads "UNAUTHORIZED", any other
// answer outside 2xx the body's "message", else its "error", else "HTTP <status>"; an answer
// without its list names what is missing ("Missing cash ledger items."). A refused submit
// raises CashWithdrawSubmitException; a submit without an answer (time limit, a dropped
// connection) or with an unreadable one fails otherwise, and its outcome is unknown.
class InkvaleCashRepository final : public CashRepository {
public:
    explicit InkvaleCashRepository(std::shared_ptr<UserAuthFeatureConfig> config, InkvaleCashRepositoryOptions options = {});
    ~InkvaleCashRepository() override;

    QCoro::Task<std::optional<CashSummary>> fetchSummary(QString jwt) override;
    QCoro::Task<QList<CashWithdrawRequest>> fetchWithdrawHistory(QString jwt) override;
    QCoro::Task<CashLedgerPage> fetchLedger(QString jwt, int page) override;
    QCoro::Task<CashSettlementPage> fetchSettlements(QString jwt, int page) override;
    QCoro::Task<CashWithdrawRequest> submitWithdraw(QString jwt, qint64 amountFen, QString payeeInfo,
                                                    std::optional<QString> taxNote) override;

    // The compact body of a withdrawal: amount, payee, then the trimmed note when not blank.
    static QByteArray withdrawBody(qint64 amountFen, const QString &payeeInfo, const std::optional<QString> &taxNote);

private:
    QCoro::Task<Json> _get(ApiPath path, QString jwt);

    std::shared_ptr<UserAuthFeatureConfig> _config;
    PlainApiClient _client;
};

} // namespace inkvale
