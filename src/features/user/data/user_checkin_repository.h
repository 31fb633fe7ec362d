#pragma once

#include "shared/data/http_transport.h"
#include "app/platform/app_clock.h"
#include "features/social_core/data/api_path.h"
#include "features/user/domain/checkin_repository.h"

#include <memory>


namespace inkvale {

class UserAuthFeatureConfig;

struct InkvaleCheckinRepositoryOptions {
    std::shared_ptr<AppClock> clock = AppClock::system();
    // A request without a complete answer by then is given up ("network_timeout").
    qint64 timeoutMs = 15'000;
};

// The check-in endpoints of the back end. Nothing is retried or cached and no redirect is
// followed (it could carry the bearer token elsewhere).
//
// Failures are AppExceptions with the HTTP status and the client code of the status
// (ServerErrorCodes: "unauthorized", "rate_limited" with the server's retry hint, …): 401 reads
// "UNAUTHORIZED", any other answer outside 2xx the body's "message", else its "error", else
// "HTTP <status>"; a body that is not JSON is "malformed_response"; no answer in time
// "network_timeout", no connection "network_unavailable". A claim is sent at most once.
class InkvaleCheckinRepository final : public CheckinRepository {
public:
    explicit InkvaleCheckinRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                      InkvaleCheckinRepositoryOptions options = {});
    ~InkvaleCheckinRepository() override;

    QCoro::Task<std::optional<CheckinStatus>> fetchStatus(QString accessToken) override;
    QCoro::Task<CheckinClaimResult> claimToday(QString accessToken) override;

    static constexpr QLatin1StringView unauthorizedMessage{"UNAUTHORIZED"};

private:
    QCoro::Task<Json> _send(QByteArray verb, ApiPath path, QString accessToken);

    std::shared_ptr<UserAuthFeatureConfig> _config;
    InkvaleCheckinRepositoryOptions _options;
    HttpTransport _transport;
};

} // namespace inkvale
