#pragma once

namespace inkvale {

// Invitations, attribution and rewards of the back end, registered by the invite module.
class InviteRepository {
public:
    virtual ~InviteRepository() = default;
};

} // namespace inkvale
