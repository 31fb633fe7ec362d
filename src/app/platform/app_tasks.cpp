#include "app/platform/app_tasks.h"
#include "app/platform/app_await_destroyed.h"
#include "app/platform/ui_task.h"

#include "app/diagnostics/app_diagnostics.h"

namespace inkvale {

void reportDetachedFailure(std::exception_ptr error, const QString &source) {
    AppDiagnostics::logError(error, std::nullopt, source);
    AppDiagnostics::debugConsole(QStringLiteral("[") + source + QStringLiteral("] unhandled failure: ") +
                                 describeException(error));
}

namespace {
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
