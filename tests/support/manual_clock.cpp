/*
 * Keeps callbacks in a map ordered by due time and runs them only when time is moved by hand.
 * Destroying the handle that schedule returns erases its callback. Handles refer to the shared
 * state weakly, so one may outlive the clock.
 */
#include "manual_clock.h"

namespace inkvale::test {

namespace {

class ManualTimerHandle final : public AppTimerHandle {
public:
    ManualTimerHandle(std::weak_ptr<ManualClock::State> state, std::pair<qint64, quint64> key)
        : _state(std::move(state)), _key(key) {}
    ~ManualTimerHandle() override {
        if (const auto state = _state.lock()) state->timers.erase(_key);
    }

private:
    std::weak_ptr<ManualClock::State> _state;
    std::pair<qint64, quint64> _key;
};

} // namespace

ManualClock::ManualClock(qint64 startMs) : _state(std::make_shared<State>()) { _state->now = startMs; }

std::unique_ptr<AppTimerHandle> ManualClock::schedule(qint64 delayMs, std::function<void()> fire) {
    const std::pair<qint64, quint64> key{_state->now + std::max<qint64>(0, delayMs), _state->nextId++};
    _state->timers.emplace(key, std::move(fire));
    return std::make_unique<ManualTimerHandle>(_state, key);
}

void ManualClock::advance(qint64 ms) {
    // With the clock at 0 and timers due at 5 and 20, advance(10) fires the first at 5 and stops
    // at 10, and nextDelay then gives 10.
    const qint64 target = _state->now + std::max<qint64>(0, ms);
    // Keeps the state alive should a timer destroy the clock's owner.
    const std::shared_ptr<State> state = _state;
    while (!state->timers.empty() && state->timers.begin()->first.first <= target) {
        auto first = state->timers.begin();
        const qint64 due = std::max(state->now, first->first.first);
        state->monotonic += due - state->now;
        state->now = due;
        std::function<void()> fire = std::move(first->second);
        // Erased before the call, so the callback may destroy its own handle, whose erase then
        // finds nothing.
        state->timers.erase(first);
        fire();
    }
    state->monotonic += target - state->now;
    state->now = target;
}

std::optional<qint64> ManualClock::nextDelay() const {
    if (_state->timers.empty()) return std::nullopt;
    return _state->timers.begin()->first.first - _state->now;
}

} // namespace inkvale::test
