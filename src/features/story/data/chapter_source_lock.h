#pragma once

#include <coroutine>
#include <deque>
#include <memory>

namespace inkvale {

class ChapterSourceLockHold;

// The lock of one chapter's source: holders run one at a time, in the order they asked.
// Not re-entrant. A holder that fails releases it like one that succeeds. Lives on the UI
// thread; the next waiter is resumed from the event loop, never inside the releasing
// holder's own frame.
class ChapterSourceMutex : public std::enable_shared_from_this<ChapterSourceMutex> {
public:
    class Acquire {
    public:
        explicit Acquire(std::shared_ptr<ChapterSourceMutex> mutex) : _mutex(std::move(mutex)) {}
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        ChapterSourceLockHold await_resume() noexcept;

    private:
        std::shared_ptr<ChapterSourceMutex> _mutex;
    };

    // co_await it for a hold; the lock is released when the hold is destroyed. The place in
    // the queue is taken when the awaiting starts.
    Acquire lock() { return Acquire(shared_from_this()); }

    bool isLocked() const { return _held; }
    std::size_t waiting() const { return _waiters.size(); }

private:
    friend class ChapterSourceLockHold;
    void _release();

    bool _held = false;
    std::deque<std::coroutine_handle<>> _waiters;
};

// Ownership of a chapter's lock; releases it when destroyed.
class ChapterSourceLockHold {
public:
    ChapterSourceLockHold() = default;
    explicit ChapterSourceLockHold(std::shared_ptr<ChapterSourceMutex> mutex) : _mutex(std::move(mutex)) {}
    ChapterSourceLockHold(ChapterSourceLockHold &&other) noexcept : _mutex(std::move(other._mutex)) {}
    ChapterSourceLockHold &operator=(ChapterSourceLockHold &&other) noexcept;
    ChapterSourceLockHold(const ChapterSourceLockHold &) = delete;
    ChapterSourceLockHold &operator=(const ChapterSourceLockHold &) = delete;
    ~ChapterSourceLockHold() { release(); }

    void release();

private:
    std::shared_ptr<ChapterSourceMutex> _mutex;
};

} // namespace inkvale
