#pragma once

#include "app/app_loom.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <utility>

namespace inkvale::test {

// The root view's one-shot timers, fired only when the test says so. Deleting a timer's
// handle (its owner went) cancels it.
struct ManualLoomTimers {
    struct Pending {
        std::chrono::milliseconds delay;
        QPointer<QObject> handle;
        std::function<void()> fire;
    };
    QList<Pending> pending;

    AppLoom::TimerFactory factory() {
        return [this](std::chrono::milliseconds delay, QObject *owner, std::function<void()> fire) -> QObject * {
            auto *handle = new QObject(owner);
            pending.append({delay, handle, std::move(fire)});
            return handle;
        };
    }
    // Moves time on by `by`: fires the live timers that fall due.
    void advance(std::chrono::milliseconds by) {
        const QList<Pending> due = std::exchange(pending, {});
        for (const Pending &timer : due) {
            if (!timer.handle) continue;
            if (timer.delay <= by) {
                timer.fire();
            } else {
                pending.append({timer.delay - by, timer.handle, timer.fire});
            }
        }
    }
    // Fires every live timer; false when there was none.
    bool fireAll() {
        bool live = false;
        for (const Pending &timer : pending) live |= bool(timer.handle);
        advance(std::chrono::milliseconds::max());
        return live;
    }
};

} // namespace inkvale::test
