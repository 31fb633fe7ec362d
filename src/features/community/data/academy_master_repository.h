#pragma once

namespace inkvale {

// The academy-master programme.
class AcademyMasterRepository {
public:
    virtual ~AcademyMasterRepository() = default;
};

} // namespace inkvale
