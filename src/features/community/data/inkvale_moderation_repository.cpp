#include "features/community/data/inkvale_moderation_repository.h"

#include <utility>

namespace inkvale {

InkvaleModerationRepository::InkvaleModerationRepository(std::shared_ptr<InkvaleSocialClient> client) : _client(std::move(client)) {}

} // namespace inkvale
