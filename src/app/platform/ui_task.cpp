/*
 * Ends owner-bound coroutines once their owner is gone and passes the outcome to whoever awaits
 * them. After a wait, control returns through resumeOrAbandon or the relay, which either resumes
 * the coroutine or abandons it with OwnerGone. Both a normal end and an abandoned one go through
 * finish, which wakes the awaiting coroutines and settles who frees the frame.
 */
#include "app/platform/ui_task.h"

#include <QLoggingCategory>

namespace inkvale {

namespace {
Q_LOGGING_CATEGORY(lcUiTask, "inkvale.tasks", QtInfoMsg)

QCoro::Task<> detachedUiTask(UiTask<> task, QString source, QString ownerName) {
    try {
        co_await std::move(task);
    } catch (const OwnerGone &) {
        noteOwnerGone(source, ownerName);
    } catch (...) {
        reportDetachedFailure(std::current_exception(), source);
    }
}
} // namespace

void noteOwnerGone(const QString &source, const QString &ownerName) {
    qCDebug(lcUiTask).noquote() << QStringLiteral("[%1] %2 went before its work ended").arg(source, ownerName);
}

QCoro::Task<> untilOwnerGone(UiTask<> task) {
    try {
        co_await std::move(task);
    } catch (const OwnerGone &) {
    }
}

void detachTask(const QObject *, UiTask<> task, const QString &source) {
    // Named by the task, never by the owner given here: work that already ran up to its first
    // wait may have deleted it.
    const char *className = task.ownerClassName();
    // The class name is null for an empty task or one without an owner.
    const QString ownerName = className ? QString::fromLatin1(className) : QStringLiteral("owner");
    detachedUiTask(std::move(task), source, ownerName);
}

namespace detail {

UiTaskPromiseBase::UiTaskPromiseBase(const QObject *owner) : _owner(owner) {
    if (owner) {
        _ownerClass = owner->metaObject()->className();
        _destroyedConnection = QObject::connect(owner, &QObject::destroyed, [this] { _ownerDestroyed = true; });
    }
}

// The connected lambda holds this promise's address, so the connection must not outlive it.
UiTaskPromiseBase::~UiTaskPromiseBase() { QObject::disconnect(_destroyedConnection); }

void UiTaskPromiseBase::finish(std::coroutine_handle<> self) noexcept {
    // Set before anyone resumes, so a task asked from there on already counts as ready.
    _finished = true;
    QObject::disconnect(_destroyedConnection);
    // Taken out first: an awaiting coroutine resumed here may end this task's object.
    const std::vector<std::coroutine_handle<>> awaiting = std::exchange(_awaiting, {});
    for (const std::coroutine_handle<> waiting : awaiting) waiting.resume();
    // The task object and this end each call release once; the first call gets false and leaves
    // the frame, the second gets true and frees it. The promise lives in that frame, so nothing
    // may touch it afterwards.
    if (release()) self.destroy();
}

void UiTaskPromiseBase::abandon(std::coroutine_handle<> self) noexcept {
    _error = std::make_exception_ptr(OwnerGone{});
    finish(self);
}

std::coroutine_handle<> UiTaskPromiseBase::resumeOrAbandon(std::coroutine_handle<> self) noexcept {
    if (ownerAlive()) return self;
    abandon(self);
    // abandon may have freed the frame of self, so there is nothing left to resume.
    return std::noop_coroutine();
}

UiTaskRelay uiTaskRelay(UiTaskPromiseBase *promise, std::coroutine_handle<> waiting) {
    if (promise->ownerAlive()) {
        // The resumed coroutine may run to its end and free its promise, so promise is not used
        // after this.
        waiting.resume();
    } else {
        promise->abandon(waiting);
    }
    co_return;
}

} // namespace detail

} // namespace inkvale
