#pragma once

namespace inkvale {

// An academy's moderation queue and its decisions.
class ModerationRepository {
public:
    virtual ~ModerationRepository() = default;
};

} // namespace inkvale
