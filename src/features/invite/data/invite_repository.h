#pragma once

#include "features/invite/domain/invite_records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// Invitations, attribution and rewards of the back end, registered by the invite module.
// Failures are InviteApiException; fetchRewardSummary, validateInviteCode and
// probeFirstLaunch never fail.
class InviteRepository {
public:
    virtual ~InviteRepository() = default;

    virtual QCoro::Task<InviteMeData> fetchInviteMe(QString accessToken) = 0;
    virtual QCoro::Task<std::optional<InviteRewardSummary>> fetchRewardSummary(QString accessToken) = 0;
    virtual QCoro::Task<InviteRewardProgressData> fetchRewardProgress(QString accessToken) = 0;
    virtual QCoro::Task<InviteRewardPolicy> fetchRewardPolicy() = 0;
    // The settlement status: "settled", "pending" or what the server says.
    virtual QCoro::Task<QString> retryInviteRewardSettlement(QString accessToken) = 0;
    virtual QCoro::Task<InviteMeData> setInviter(QString accessToken, QString identifier,
                                                 std::optional<QString> source = std::nullopt) = 0;
    virtual QCoro::Task<InviteCodeValidationResult> validateInviteCode(QString code) = 0;
    virtual QCoro::Task<InviteResolveData> resolveInvite(QString code) = 0;
    virtual QCoro::Task<InviteRelationsPageData> fetchInviteRelations(QString accessToken, int page) = 0;
    virtual QCoro::Task<CommunityShareCodeData> fetchCommunityShareCode(QString accessToken, QString communityId) = 0;
    // A candidate invite code for this device, or nothing.
    virtual QCoro::Task<std::optional<QString>> probeFirstLaunch(QString modelHint) = 0;
};

} // namespace inkvale
