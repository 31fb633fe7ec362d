#pragma once

#include <memory>

namespace inkvale {

// Holds a coordinator's busy flag for one operation and clears it however the operation
// ends. The flag is shared, so a guard never writes into a coordinator that is gone.
class LegacyBusyGuard {
public:
    explicit LegacyBusyGuard(std::shared_ptr<bool> busy) : _busy(std::move(busy)) { *_busy = true; }
    ~LegacyBusyGuard() { *_busy = false; }
    LegacyBusyGuard(const LegacyBusyGuard &) = delete;
    LegacyBusyGuard &operator=(const LegacyBusyGuard &) = delete;

private:
    std::shared_ptr<bool> _busy;
};

} // namespace inkvale
