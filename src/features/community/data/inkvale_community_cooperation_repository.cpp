#include "features/community/data/inkvale_community_cooperation_repository.h"

#include <utility>

namespace inkvale {

InkvaleCommunityCooperationRepository::InkvaleCommunityCooperationRepository(std::shared_ptr<InkvaleSocialClient> client) : _client(std::move(client)) {}

} // namespace inkvale
