#pragma once

#include "features/community/data/community_cooperation_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// Over the shared back-end client.
class InkvaleCommunityCooperationRepository final : public CommunityCooperationRepository {
public:
    explicit InkvaleCommunityCooperationRepository(std::shared_ptr<InkvaleSocialClient> client);

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
