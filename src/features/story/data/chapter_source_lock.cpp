#include "features/story/data/chapter_source_lock.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace inkvale {

bool ChapterSourceMutex::Acquire::await_ready() noexcept {
    if (_mutex->_held) return false;
    _mutex->_held = true;
    return true;
}

void ChapterSourceMutex::Acquire::await_suspend(std::coroutine_handle<> waiter) { _mutex->_waiters.push_back(waiter); }

ChapterSourceLockHold ChapterSourceMutex::Acquire::await_resume() noexcept {
    // Either taken in await_ready or handed over by the releasing holder.
    return ChapterSourceLockHold(_mutex);
}

void ChapterSourceMutex::_release() {
    if (_waiters.empty()) {
        _held = false;
        return;
    }
    // The lock passes straight to the next waiter (it stays held), so a caller arriving
    // before that waiter resumes still queues behind it.
    const std::coroutine_handle<> next = _waiters.front();
    _waiters.pop_front();
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        next.resume(); // no event loop to hand over through (process exit)
        return;
    }
    QMetaObject::invokeMethod(
        application, [next] { next.resume(); }, Qt::QueuedConnection);
}

ChapterSourceLockHold &ChapterSourceLockHold::operator=(ChapterSourceLockHold &&other) noexcept {
    if (this != &other) {
        release();
        _mutex = std::move(other._mutex);
    }
    return *this;
}

void ChapterSourceLockHold::release() {
    if (_mutex) {
        std::shared_ptr<ChapterSourceMutex> mutex = std::move(_mutex);
        _mutex.reset();
        mutex->_release();
    }
}

} // namespace inkvale
