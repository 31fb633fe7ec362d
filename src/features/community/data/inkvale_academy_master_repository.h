#pragma once

#include "features/community/data/academy_master_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// Over the shared back-end client.
class InkvaleAcademyMasterRepository final : public AcademyMasterRepository {
public:
    explicit InkvaleAcademyMasterRepository(std::shared_ptr<InkvaleSocialClient> client);

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
