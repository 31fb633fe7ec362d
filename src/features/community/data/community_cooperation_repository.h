#pragma once

namespace inkvale {

// An academy's cooperation link, its results and revenue terms.
class CommunityCooperationRepository {
public:
    virtual ~CommunityCooperationRepository() = default;
};

} // namespace inkvale
