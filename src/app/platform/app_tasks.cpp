/*
 * Runs plain tasks that nobody awaits and turns their failures into log entries. detachTask hands
 * the task to guarded, whose catch blocks stop the exception there; reportDetachedFailure then
 * chooses between a console note and an error entry, using the flag kept by setAppShuttingDown.
 * Separately, awaitDestroyed turns an object's destroyed signal into something a coroutine can
 * await.
 */
#include "app/platform/app_tasks.h"
#include "app/platform/app_await_destroyed.h"
#include "app/platform/ui_task.h"

#include "app/diagnostics/app_diagnostics.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

namespace {
bool shuttingDown = false;

// An exception_ptr cannot be asked its type, so it is rethrown and caught here; it must not be
// null.
bool closedDatabase(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &failure) {
        return failure.code() == QLatin1String("database_closed");
    } catch (...) {
        return false;
    }
}
} // namespace

void setAppShuttingDown(bool value) { shuttingDown = value; }

void reportDetachedFailure(std::exception_ptr error, const QString &source) {
    // Both must hold: a closed database outside a shutdown is still logged as an error.
    if (shuttingDown && closedDatabase(error)) {
        AppDiagnostics::debugConsole(QStringLiteral("[") + source + QStringLiteral("] ended by the quit: the database closed"));
        return;
    }
    AppDiagnostics::logError(error, std::nullopt, source);
    AppDiagnostics::debugConsole(QStringLiteral("[") + source + QStringLiteral("] unhandled failure: ") +
                                 describeException(error));
}

namespace {
// Takes source by value, as this frame may outlive the caller's string.
QCoro::Task<> guarded(QCoro::Task<> task, QString source) {
    try {
        co_await std::move(task);
    } catch (const OwnerGone &) {
        // Work that awaited a page's work ends with it; nothing failed.
        noteOwnerGone(source, QStringLiteral("an awaited owner"));
    } catch (...) {
        reportDetachedFailure(std::current_exception(), source);
    }
}
} // namespace

void detachTask(QCoro::Task<> task, const QString &source) { guarded(std::move(task), source); }

QCoro::Task<> awaitDestroyed(QObject *object) {
    if (!object) co_return;
    // A relay that lives in this frame carries the signal past the object's end.
    detail::TaskRaceSignal relay;
    QObject::connect(object, &QObject::destroyed, &relay, &detail::TaskRaceSignal::finished);
    co_await qCoro(&relay, &detail::TaskRaceSignal::finished);
}

} // namespace inkvale
