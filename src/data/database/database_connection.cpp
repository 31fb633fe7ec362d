/*
 * Opens the application database and hands one shared instance to the service registry. The
 * opening can be started ahead of need: startOpeningAppDatabase puts a future into a single slot,
 * and obtainRegisteredAppDatabase takes it from there or opens the file itself. On both paths the
 * seed is installed first, then the worker is made with the schema migrator, then the schema is
 * checked. An early opening that nobody takes is closed by closeUntakenAppDatabase.
 */
#include "data/database/database_connection.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_paths.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/bundled_seed_installer.h"
#include "data/database/workspace_restore_recovery.h"

#include "app/platform/app_tasks.h"

#include <QDir>
#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <optional>

namespace inkvale {

namespace {
// Holding the pointer by value keeps the database alive until its close has finished.
QCoro::Task<> closeRegisteredAppDatabase(std::shared_ptr<AppDatabase> database) { co_await database->close(); }

// Carries either a database or the exception that prevented it, so a failed opening still travels
// through the future as an ordinary result.
struct OpenedAppDatabase {
    std::shared_ptr<AppDatabase> database;
    std::exception_ptr failure;
};

// The seed installed when needed, the file opened and its schema checked; closed again when
// the check fails.
QCoro::Task<std::shared_ptr<AppDatabase>> openCheckedAppDatabase() {
    std::shared_ptr<AppDatabase> database = co_await openAppDatabase();
    // co_await is not allowed inside a catch handler, so the exception is kept here and the close
    // happens after the handler.
    std::exception_ptr failure;
    try {
        co_await database->ensureOpen();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await database->close();
        std::rethrow_exception(failure);
    }
    co_return database;
}

struct EarlyAppDatabase {
    QString folder;
    QFuture<OpenedAppDatabase> opened;
};

std::optional<EarlyAppDatabase> &earlyAppDatabase() {
    static std::optional<EarlyAppDatabase> early;
    return early;
}

// Catches everything, because the promise must be finished on failure too; otherwise whoever
// awaits the future would wait for ever.
QCoro::Task<> openEarlyAppDatabase(std::shared_ptr<QPromise<OpenedAppDatabase>> promise) {
    OpenedAppDatabase opened;
    try {
        opened.database = co_await openCheckedAppDatabase();
    } catch (...) {
        opened.failure = std::current_exception();
    }
    promise->addResult(opened);
    promise->finish();
}

QCoro::Task<> closeEarlyAppDatabase(QFuture<OpenedAppDatabase> opened) {
    const OpenedAppDatabase result = co_await opened;
    if (result.database) co_await result.database->close();
}

// The early open of this folder, taken over by the caller; one of another folder is closed.
std::optional<QFuture<OpenedAppDatabase>> takeEarlyAppDatabase(const QString &folder) {
    // Empties the slot before anything is awaited, so one opening cannot be handed to two callers.
    std::optional<EarlyAppDatabase> early = std::exchange(earlyAppDatabase(), std::nullopt);
    if (!early) return std::nullopt;
    if (early->folder != folder) {
        // Detached, so the caller need not wait for the other folder's database to open and close.
        detachTask(closeEarlyAppDatabase(early->opened), QStringLiteral("database"));
        return std::nullopt;
    }
    return early->opened;
}
} // namespace

QCoro::Task<std::unique_ptr<DatabaseWorker>> openDatabaseExecutor() {
    const QString folder = AppPaths::applicationSupportDirectory();
    if (folder.isEmpty()) {
        throw AppException(QStringLiteral("app_support_directory_unavailable"),
                           QStringLiteral("The application-support folder cannot be resolved."));
    }
    // Must come before the worker exists: once a database file is there, the seed installer no
    // longer sees a first start.
    const bool installed = co_await installBundledSeedIfNeeded(folder);
    AppDiagnostics::debugConsole(QStringLiteral("[seed] bundled seed installed=") +
                                 (installed ? QStringLiteral("true") : QStringLiteral("false")));
    const QString path = QDir(folder).filePath(QString::fromLatin1(appDatabaseFileName));
    co_return std::make_unique<DatabaseWorker>(path, &AppSchemaMigrator::ensureSchema);
}

QCoro::Task<std::shared_ptr<AppDatabase>> openAppDatabase() {
    std::unique_ptr<DatabaseWorker> connection = co_await openDatabaseExecutor();
    co_return std::make_shared<AppDatabase>(std::move(connection));
}

QCoro::Task<std::shared_ptr<AppDatabase>> obtainRegisteredAppDatabase(AppServiceRegistry &registry) {
    if (registry.contains<AppDatabase>()) {
        co_return registry.get<AppDatabase>();
    }
    std::shared_ptr<AppDatabase> database;
    if (std::optional<QFuture<OpenedAppDatabase>> early = takeEarlyAppDatabase(AppPaths::applicationSupportDirectory())) {
        const OpenedAppDatabase opened = co_await *early;
        // The slot is empty by now, so a later call makes a fresh attempt instead of meeting this
        // failure again.
        if (opened.failure) std::rethrow_exception(opened.failure);
        database = opened.database;
    } else {
        database = co_await openCheckedAppDatabase();
    }
    // The registry is asked again after each wait, since other code can run and register a
    // database while this coroutine is suspended.
    if (registry.contains<AppDatabase>()) {
        // Registered by someone else while this one was opening: keep theirs.
        co_await database->close();
        co_return registry.get<AppDatabase>();
    }
    // Before anything reads the workspace: a restore stopped between its commit and its
    // folder swap is finished, one stopped before its commit is undone.
    co_await completeInterruptedWorksRestore(*database, AppPaths::applicationSupportDirectory());
    if (registry.contains<AppDatabase>()) {
        co_await database->close();
        co_return registry.get<AppDatabase>();
    }
    registry.registerSingleton<AppDatabase>(database, &closeRegisteredAppDatabase);
    co_return database;
}

void startOpeningAppDatabase() {
    const QString folder = AppPaths::applicationSupportDirectory();
    // A second call while an early opening is still in the slot does nothing.
    if (folder.isEmpty() || earlyAppDatabase()) return;
    auto promise = std::make_shared<QPromise<OpenedAppDatabase>>();
    promise->start();
    // The slot is filled before the task starts, because the task begins to run as soon as it is
    // called.
    earlyAppDatabase() = EarlyAppDatabase{folder, promise->future()};
    detachTask(openEarlyAppDatabase(promise), QStringLiteral("database"));
}

QCoro::Task<> closeUntakenAppDatabase() {
    std::optional<EarlyAppDatabase> early = std::exchange(earlyAppDatabase(), std::nullopt);
    // Waits for an opening still in progress, then closes it; a failed one has no database to
    // close.
    if (early) co_await closeEarlyAppDatabase(early->opened);
}

} // namespace inkvale
