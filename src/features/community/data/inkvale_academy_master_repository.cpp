#include "features/community/data/inkvale_academy_master_repository.h"

#include <utility>

namespace inkvale {

InkvaleAcademyMasterRepository::InkvaleAcademyMasterRepository(std::shared_ptr<InkvaleSocialClient> client) : _client(std::move(client)) {}

} // namespace inkvale
