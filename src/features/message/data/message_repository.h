#pragma once

namespace inkvale {

// The message center of the back end, registered by the message module.
class MessageRepository {
public:
    virtual ~MessageRepository() = default;
};

} // namespace inkvale
