#pragma once

#include "app/platform/app_clock.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/data/plain_api_client.h"
#include "features/wallet/data/wallet_answer.h"
#include "features/wallet/data/wallet_repository.h"
#include "shared/data/json_support.h"

#include <memory>

namespace inkvale {

class UserAuthFeatureConfig;

struct InkvaleWalletRepositoryOptions {
    std::shared_ptr<AppClock> clock = AppClock::system();
    // A request without a complete answer by then is given up ("network_timeout").
    qint64 timeoutMs = 15'000;
};

// The wallet endpoints of the back end. Nothing is retried or cached and no redirect is
// followed (it could carry the bearer token elsewhere); the base URL must be https, or http
// to the loopback.
//
// Failures are AppExceptions with the HTTP status: 401 reads "UNAUTHORIZED", any other answer
// outside 2xx the body's "message", else its "error", else "HTTP <status>"; a body that is
// not JSON is "malformed_response", an answer whose shape cannot be read names what is
// missing; no answer in time "network_timeout", no connection "network_unavailable".
class InkvaleWalletRepository final : public WalletRepository {
public:
    explicit InkvaleWalletRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                     InkvaleWalletRepositoryOptions options = {});
    ~InkvaleWalletRepository() override;

    QCoro::Task<std::optional<WalletBalance>> fetchBalance(QString accessToken) override;
    QCoro::Task<WalletLedgerPage> fetchLedger(QString accessToken, WalletLedgerDirection direction, int page = 1) override;
    QCoro::Task<QList<CreditCapability>> fetchCreditCapabilities(QString accessToken) override;

    static constexpr QLatin1StringView unauthorizedMessage = walletUnauthorizedMessage;

private:
    QCoro::Task<Json> _get(ApiPath path, QString accessToken);

    std::shared_ptr<UserAuthFeatureConfig> _config;
    PlainApiClient _client;
};

} // namespace inkvale
