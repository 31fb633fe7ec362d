#pragma once

#include "features/submission/data/submission_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// Over the shared back-end client.
class InkvaleSubmissionRepository final : public SubmissionRepository {
public:
    explicit InkvaleSubmissionRepository(std::shared_ptr<InkvaleSocialClient> client);

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
