#pragma once

#include "app/platform/app_clock.h"

#include <map>
#include <memory>
#include <optional>

namespace inkvale::test {

// A clock that moves only when the test says so. Timers fire inside `advance`, in the order
// of their due times (equal times in the order they were scheduled), each with the clock
// set to its due time; timers scheduled while firing fire in the same call when due.
class ManualClock : public AppClock {
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000);

    qint64 nowMs() const override { return _state->now + _state->wallOffset; }
    qint64 monotonicMs() const override { return _state->monotonic; }
    std::unique_ptr<AppTimerHandle> schedule(qint64 delayMs, std::function<void()> fire) override;

    // Moves the clock forward by `ms`, firing every timer that falls due.
    void advance(qint64 ms);
    // Sets the wall clock back or forward, as a daylight-saving change or a clock correction
    // does; the monotonic reading and pending timers stay where they are.
    void shiftWallClock(qint64 ms) { _state->wallOffset += ms; }
    // Fires what is due now (timers of delay 0) without moving the clock.
    void runDue() { advance(0); }
    int pendingTimers() const { return static_cast<int>(_state->timers.size()); }
    // The delay until the next timer, if any.
    std::optional<qint64> nextDelay() const;

    struct State {
        qint64 now = 0;
        qint64 monotonic = 0;
        qint64 wallOffset = 0;
        quint64 nextId = 0;
        // Keyed by (due, id) so iteration is firing order.
        std::map<std::pair<qint64, quint64>, std::function<void()>> timers;
    };

private:
    std::shared_ptr<State> _state;
};

} // namespace inkvale::test
