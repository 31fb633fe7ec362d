#pragma once

#include "app/platform/app_tasks.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace inkvale {

// Work of a page, sheet or other widget that waits: a coroutine bound to its owner. After every
// wait it looks whether the owner is still there; once the owner is gone (deleted, or being
// deleted) nothing of the coroutine runs any more, neither the next statement nor a catch block:
// its locals are destroyed and whoever awaits it gets `OwnerGone`. So a member coroutine never
// checks by hand whether `this` survived a wait.
//
//     UiTask<> CloudSpacePage::reload() {           // the owner is the page itself
//         const auto rows = co_await _inputs.states->listForAccount(account);
//         _rows = rows;                             // runs only while the page exists
//         _render();
//     }
//     connect(button, &QPushButton::clicked, this, [this] { detachTask(this, reload(), source); });
//
// The owner is the first QObject the coroutine is given: the object of a member coroutine, else
// the first parameter that is a QObject (pointer, reference or QPointer). A coroutine lambda
// takes its owner as a parameter instead of capturing `this`:
//
//     detachTask(this, [](CloudSpacePage *page, QString id) -> UiTask<> { ... }(this, id), source);
//
// A local whose destructor touches the owner (a scope guard resetting a flag) would run on a
// gone owner: keep such clean-up in statements. Data and application code that owns no widget
// keeps plain `QCoro::Task`s. UI thread only.
template <typename T = void>
class UiTask;

// What awaiting an owner-bound task gives once its owner is gone. Not an `std::exception`, so a
// handler for failures does not take it for one.
struct OwnerGone {};

// Starts owner-bound work without waiting. A task whose owner went ends quietly (one debug line
// in the "inkvale.tasks" category); any other failure is logged with its source, as for every
// detached task. `owner` says at the call whose work it is; it is never read, as the work ran up to
// its first wait before this is called and may have deleted it.
void detachTask(const QObject *owner, UiTask<> task, const QString &source = QStringLiteral("platform"));
// Awaits owner-bound work from plain work (a sheet's callback typed `QCoro::Task`): a failure
// comes through, an owner gone meanwhile ends it quietly.
QCoro::Task<> untilOwnerGone(UiTask<> task);
// The one debug line of work that ended because its owner went.
void noteOwnerGone(const QString &source, const QString &ownerName);

namespace detail {

template <typename A>
struct IsQPointer : std::false_type {};
template <typename A>
struct IsQPointer<QPointer<A>> : std::true_type {};

template <typename A>
constexpr bool isUiTaskOwner() {
    using Bare = std::remove_cvref_t<A>;
    if constexpr (std::is_pointer_v<Bare>) {
        return std::is_base_of_v<QObject, std::remove_cv_t<std::remove_pointer_t<Bare>>>;
    } else {
        return IsQPointer<Bare>::value || std::is_base_of_v<QObject, Bare>;
    }
}

template <typename A>
const QObject *uiTaskOwnerPointer(A &arg) {
    using Bare = std::remove_cvref_t<A>;
    if constexpr (std::is_pointer_v<Bare>) {
        return arg;
    } else if constexpr (IsQPointer<Bare>::value) {
        return arg.data();
    } else {
        return &arg;
    }
}

// The first owner among the coroutine's arguments; later ones are not looked at (they may be
// pointers to types this file never sees complete).
template <typename First, typename... Rest>
const QObject *findUiTaskOwner(First &first, Rest &...rest) {
    if constexpr (isUiTaskOwner<First>()) {
        return uiTaskOwnerPointer(first);
    } else {
        static_assert(sizeof...(Rest) > 0, "An owner-bound task needs an owner: make it a member coroutine of a "
                                           "QObject, or give it the owner as its first QObject parameter.");
        return findUiTaskOwner(rest...);
    }
}

class UiTaskPromiseBase {
public:
    explicit UiTaskPromiseBase(const QObject *owner);
    ~UiTaskPromiseBase();
    UiTaskPromiseBase(const UiTaskPromiseBase &) = delete;
    UiTaskPromiseBase &operator=(const UiTaskPromiseBase &) = delete;

    // Gone once deleted, and already while being deleted: a widget's children go after it told
    // the world it is going, and one of them may resume the work.
    bool ownerAlive() const { return _owner && !_ownerDestroyed; }
    // The owner's class, read when the work began: the owner may be gone by the time it is asked.
    const char *ownerClassName() const { return _ownerClass; }
    bool finished() const { return _finished; }
    void addAwaiting(std::coroutine_handle<> awaiting) { _awaiting.push_back(awaiting); }

    // The coroutine `self` of this promise ended (returned, failed or was abandoned): resumes
    // whoever awaits it and frees the frame if its task object is gone too.
    void finish(std::coroutine_handle<> self) noexcept;
    // Ends the coroutine at a wait because its owner is gone.
    void abandon(std::coroutine_handle<> self) noexcept;
    // Resumes the coroutine after a wait, or abandons it when the owner went meanwhile.
    std::coroutine_handle<> resumeOrAbandon(std::coroutine_handle<> self) noexcept;
    // The task object lets go of the frame; true when the coroutine already ended, so the
    // caller frees it (otherwise the end does).
    bool release() noexcept { return std::exchange(_released, true); }

    void unhandled_exception() noexcept { _error = std::current_exception(); }

    struct InitialAwaiter {
        UiTaskPromiseBase *promise;
        // An owner already gone never starts the body.
        bool await_ready() const noexcept { return promise->ownerAlive(); }
        void await_suspend(std::coroutine_handle<> self) const noexcept { promise->abandon(self); }
        void await_resume() const noexcept {}
    };
    InitialAwaiter initial_suspend() noexcept { return {this}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        void await_suspend(std::coroutine_handle<Promise> self) const noexcept {
            self.promise().finish(self);
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

protected:
    void rethrowFailure() const {
        if (_error) std::rethrow_exception(_error);
    }

private:
    QPointer<const QObject> _owner;
    const char *_ownerClass = nullptr;
    QMetaObject::Connection _destroyedConnection;
    bool _ownerDestroyed = false;
    bool _finished = false;
    bool _released = false;
    std::exception_ptr _error;
    std::vector<std::coroutine_handle<>> _awaiting;
};

// The one frame between a wait and the coroutine waiting: what the awaited operation resumes.
// It lets the coroutine go on only while its owner exists.
struct UiTaskRelay {
    struct promise_type {
        UiTaskRelay get_return_object() noexcept {
            return UiTaskRelay{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};
UiTaskRelay uiTaskRelay(UiTaskPromiseBase *promise, std::coroutine_handle<> waiting);

// What QCoro awaits for a value that is no awaitable itself (a QTimer, a QNetworkReply, a QFuture).
template <typename A>
decltype(auto) uiTaskAwaitable(A &&value) {
    if constexpr (QCoro::Awaitable<std::remove_cvref_t<A>>) {
        return std::forward<A>(value);
    } else {
        return QCoro::detail::awaiter_type_t<std::remove_cvref_t<A>>{value};
    }
}

template <typename A>
decltype(auto) uiTaskAwaiterOf(A &&awaitable) {
    if constexpr (QCoro::detail::has_member_operator_coawait<A>) {
        return std::forward<A>(awaitable).operator co_await();
    } else if constexpr (QCoro::detail::has_nonmember_operator_coawait<A>) {
        return operator co_await(std::forward<A>(awaitable));
    } else {
        return static_cast<std::remove_reference_t<A> &>(awaitable);
    }
}

// Every wait of an owner-bound coroutine: the awaited operation resumes the relay, not the
// coroutine. Built in place in the frame, so its awaiter may point into the awaitable.
template <typename Stored>
class UiTaskOwnerCheck {
public:
    template <typename A>
    UiTaskOwnerCheck(UiTaskPromiseBase &promise, A &&awaitable)
        : _promise(promise), _awaitable(std::forward<A>(awaitable)),
          _awaiter(uiTaskAwaiterOf(std::forward<Stored>(_awaitable))) {}
    UiTaskOwnerCheck(const UiTaskOwnerCheck &) = delete;
    UiTaskOwnerCheck &operator=(const UiTaskOwnerCheck &) = delete;

    bool await_ready() const noexcept { return false; }

    std::coroutine_handle<> await_suspend(std::coroutine_handle<> waiting) {
        if (_awaiter.await_ready()) return _promise.resumeOrAbandon(waiting);
        UiTaskPromiseBase &promise = _promise;
        const UiTaskRelay relay = uiTaskRelay(&promise, waiting);
        using Suspended = decltype(_awaiter.await_suspend(relay.handle));
        // Once the relay is handed over it may already have run and freed this frame.
        if constexpr (std::is_void_v<Suspended>) {
            _awaiter.await_suspend(relay.handle);
            return std::noop_coroutine();
        } else if constexpr (std::is_same_v<Suspended, bool>) {
            if (_awaiter.await_suspend(relay.handle)) return std::noop_coroutine();
            relay.handle.destroy();
            return promise.resumeOrAbandon(waiting);
        } else {
            return _awaiter.await_suspend(relay.handle);
        }
    }

    decltype(auto) await_resume() { return _awaiter.await_resume(); }

private:
    using Awaiter = decltype(uiTaskAwaiterOf(std::declval<Stored &&>()));

    UiTaskPromiseBase &_promise;
    Stored _awaitable;
    Awaiter _awaiter;
};

template <typename T>
class UiTaskPromise;

template <typename T>
class UiTaskPromiseValue : public UiTaskPromiseBase {
public:
    using UiTaskPromiseBase::UiTaskPromiseBase;
    void return_value(T &&value) { _value.emplace(std::move(value)); }
    void return_value(const T &value) { _value.emplace(value); }
    template <typename U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, T> && std::is_constructible_v<T, U &&>)
    void return_value(U &&value) {
        _value.emplace(std::forward<U>(value));
    }
    T result() {
        rethrowFailure();
        return std::move(*_value);
    }

private:
    std::optional<T> _value;
};

template <>
class UiTaskPromiseValue<void> : public UiTaskPromiseBase {
public:
    using UiTaskPromiseBase::UiTaskPromiseBase;
    void return_void() noexcept {}
    void result() { rethrowFailure(); }
};

template <typename T>
class UiTaskPromise final : public UiTaskPromiseValue<T> {
public:
    template <typename... Args>
    explicit UiTaskPromise(Args &...args) : UiTaskPromiseValue<T>(findUiTaskOwner(args...)) {}

    UiTask<T> get_return_object() noexcept;

    // A temporary awaitable moves into the wait, so it lives as long as the wait does.
    template <typename A>
    auto await_transform(A &&value) {
        using Awaitable = decltype(uiTaskAwaitable(std::forward<A>(value)));
        using Stored = std::conditional_t<std::is_lvalue_reference_v<Awaitable>, Awaitable,
                                          std::remove_cvref_t<Awaitable>>;
        return UiTaskOwnerCheck<Stored>(*this, uiTaskAwaitable(std::forward<A>(value)));
    }
};

} // namespace detail

template <typename T>
class UiTask {
public:
    using promise_type = detail::UiTaskPromise<T>;
    using value_type = T;

    UiTask() noexcept = default;
    explicit UiTask(std::coroutine_handle<promise_type> coroutine) noexcept : _coroutine(coroutine) {}
    UiTask(const UiTask &) = delete;
    UiTask &operator=(const UiTask &) = delete;
    UiTask(UiTask &&other) noexcept : _coroutine(std::exchange(other._coroutine, {})) {}
    UiTask &operator=(UiTask &&other) noexcept {
        if (this != &other) {
            _release();
            _coroutine = std::exchange(other._coroutine, {});
        }
        return *this;
    }
    // The work runs on without its task object, as a QCoro task does.
    ~UiTask() { _release(); }

    bool isReady() const { return !_coroutine || _coroutine.promise().finished(); }
    const char *ownerClassName() const { return _coroutine ? _coroutine.promise().ownerClassName() : nullptr; }

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::coroutine_handle<promise_type> coroutine;
            bool await_ready() const noexcept { return !coroutine || coroutine.promise().finished(); }
            void await_suspend(std::coroutine_handle<> awaiting) const { coroutine.promise().addAwaiting(awaiting); }
            T await_resume() const { return coroutine.promise().result(); }
        };
        return Awaiter{_coroutine};
    }

private:
    void _release() noexcept {
        if (_coroutine && _coroutine.promise().release()) _coroutine.destroy();
        _coroutine = {};
    }

    std::coroutine_handle<promise_type> _coroutine;
};

template <typename T>
UiTask<T> detail::UiTaskPromise<T>::get_return_object() noexcept {
    return UiTask<T>{std::coroutine_handle<UiTaskPromise>::from_promise(*this)};
}

// Awaits plain work that takes something for `owner` (a stored file, an opened service). When the
// owner went meanwhile, `release` gives it back: the owner's own work ends at this wait and no
// longer can. `release` takes the value and returns nothing or a task.
template <typename T, typename Release>
QCoro::Task<T> heldFor(const QObject *owner, QCoro::Task<T> taking, Release release) {
    const QPointer<const QObject> watched(owner);
    T value = co_await std::move(taking);
    if (!watched) {
        if constexpr (std::is_void_v<decltype(release(value))>) {
            release(value);
        } else {
            co_await release(value);
        }
    }
    co_return value;
}

namespace detail {
template <typename T>
QCoro::Task<T> awaitUiTask(UiTask<T> task) {
    co_return co_await std::move(task);
}
} // namespace detail

// For process exit and tests, as for plain tasks: a gone owner comes back as `OwnerGone`.
template <typename T>
T blockingWait(UiTask<T> task) {
    return blockingWait(detail::awaitUiTask(std::move(task)));
}

} // namespace inkvale
