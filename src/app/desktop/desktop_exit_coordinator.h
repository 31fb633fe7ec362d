#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

namespace inkvale {

// One close of the window and one flush of the open works at a time: a request that comes
// while one runs waits for it and shares its result; once it has finished, the next request
// starts anew.
// One run of the coordinator, awaited by every request that shares it.
class DesktopExitRun : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool value = false;
    std::exception_ptr error;
signals:
    void finished();
};

class DesktopExitCoordinator {
public:
    using Run = DesktopExitRun;

    QCoro::Task<> close(std::function<QCoro::Task<>()> action);
    QCoro::Task<bool> flush(std::function<QCoro::Task<bool>()> action);

    bool isClosing() const { return bool(*_pendingClose); }
    bool isFlushing() const { return bool(*_pendingFlush); }

private:
    using Slot = std::shared_ptr<std::shared_ptr<Run>>;
    static std::shared_ptr<Run> _start(const Slot &slot, std::function<QCoro::Task<bool>()> action);
    static QCoro::Task<bool> _await(std::shared_ptr<Run> run);

    Slot _pendingClose = std::make_shared<std::shared_ptr<Run>>();
    Slot _pendingFlush = std::make_shared<std::shared_ptr<Run>>();
};

} // namespace inkvale
