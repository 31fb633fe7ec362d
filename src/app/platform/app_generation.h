#pragma once

#include <QtGlobal>

namespace inkvale {

// Which of a run of loads is the newest. A load takes the next generation when it starts and,
// after each wait, keeps its result only while it is still current; a newer load, another work
// or a sign-out makes every earlier one stale. Whether the owner still exists is not asked here:
// an owner-bound task (ui_task.h) never resumes without it.
//
//     const quint64 load = _loads.next();
//     const QList<Row> rows = co_await _store->list(workId);
//     if (!_loads.isCurrent(load)) co_return;
class AppGeneration {
public:
    quint64 next() { return ++_current; }
    // A newer intent without a load of its own: whatever is under way is stale.
    void invalidate() { ++_current; }
    bool isCurrent(quint64 generation) const { return generation == _current; }
    quint64 current() const { return _current; }

private:
    quint64 _current = 0;
};

} // namespace inkvale
