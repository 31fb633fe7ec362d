#include "app/platform/app_tasks.h"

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
    } catch (...) {
        reportDetachedFailure(std::current_exception(), source);
    }
}
} // namespace

void detachTask(QCoro::Task<> task, const QString &source) { guarded(std::move(task), source); }

} // namespace inkvale
