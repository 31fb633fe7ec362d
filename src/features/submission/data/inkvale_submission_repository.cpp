#include "features/submission/data/inkvale_submission_repository.h"

#include <utility>

namespace inkvale {

InkvaleSubmissionRepository::InkvaleSubmissionRepository(std::shared_ptr<InkvaleSocialClient> client) : _client(std::move(client)) {}

} // namespace inkvale
