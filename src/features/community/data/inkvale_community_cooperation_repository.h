#pragma once

#include "features/community/data/community_cooperation_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// Over the shared back-end client; no state, every call one request.
class InkvaleCommunityCooperationRepository final : public CommunityCooperationRepository {
public:
    explicit InkvaleCommunityCooperationRepository(std::shared_ptr<InkvaleSocialClient> client);

    QCoro::Task<CommunityCooperationData> fetchCooperationPage(QString inviteCode) override;
    QCoro::Task<CommunityPromotionSummary> fetchPromotionSummary(QString communityId) override;
    QCoro::Task<> recordPromotionEvent(QString inviteCode, QString eventType) override;

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
