#pragma once

#include "app/platform/app_clock.h"
#include "features/invite/data/invite_repository.h"
#include "features/invite/domain/invite_session.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/data/plain_api_client.h"

#include <QByteArray>

#include <memory>

namespace inkvale {

// The invite calls over a plain HTTP client of its own: one request per call, no retry, no
// token refresh. Every request is given up after the time limit ("network_timeout"); the
// bearer token goes only to https or loopback servers, and redirects are not followed.
class InkvaleInviteRepository final : public InviteRepository {
public:
    static constexpr qint64 defaultTimeoutMs = PlainApiClient::defaultTimeoutMs;
    static constexpr int relationsPageSize = 20;

    explicit InkvaleInviteRepository(std::shared_ptr<InviteAuthConfig> config,
                                     std::shared_ptr<AppClock> clock = AppClock::system(),
                                     qint64 timeoutMs = defaultTimeoutMs);
    ~InkvaleInviteRepository() override;

    QCoro::Task<InviteMeData> fetchInviteMe(QString accessToken) override;
    QCoro::Task<std::optional<InviteRewardSummary>> fetchRewardSummary(QString accessToken) override;
    QCoro::Task<InviteRewardProgressData> fetchRewardProgress(QString accessToken) override;
    QCoro::Task<InviteRewardPolicy> fetchRewardPolicy() override;
    QCoro::Task<QString> retryInviteRewardSettlement(QString accessToken) override;
    QCoro::Task<InviteMeData> setInviter(QString accessToken, QString identifier,
                                         std::optional<QString> source = std::nullopt) override;
    QCoro::Task<InviteCodeValidationResult> validateInviteCode(QString code) override;
    QCoro::Task<InviteResolveData> resolveInvite(QString code) override;
    QCoro::Task<InviteRelationsPageData> fetchInviteRelations(QString accessToken, int page) override;
    QCoro::Task<CommunityShareCodeData> fetchCommunityShareCode(QString accessToken, QString communityId) override;
    QCoro::Task<std::optional<QString>> probeFirstLaunch(QString modelHint) override;

    // Strict decoding of an answer: an empty body is {}, a JSON value that is not an object
    // comes as {"raw": value}, a body that is not JSON fails with the parser's error, and a
    // status outside 2xx fails with "message", else "error", else "HTTP <status>".
    static Json decodeStrict(int status, const QByteArray &body);

private:
    struct RawAnswer {
        int status = 0;
        QByteArray body;
    };
    QCoro::Task<RawAnswer> _send(QByteArray verb, ApiPath path, std::optional<Json> body,
                                 std::optional<QString> token);
    QCoro::Task<Json> _sendStrict(QByteArray verb, ApiPath path, std::optional<Json> body,
                                  std::optional<QString> token);

    std::shared_ptr<InviteAuthConfig> _config;
    PlainApiClient _client;
};

} // namespace inkvale
