#include "data/database/database_connection.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_paths.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/bundled_seed_installer.h"

#include <QDir>

namespace inkvale {

namespace {
QCoro::Task<> closeRegisteredAppDatabase(std::shared_ptr<AppDatabase> database) { co_await database->close(); }
} // namespace

QCoro::Task<std::unique_ptr<DatabaseWorker>> openDatabaseExecutor() {
    const QString folder = AppPaths::applicationSupportDirectory();
    if (folder.isEmpty()) {
        throw AppException(QStringLiteral("app_support_directory_unavailable"),
                           QStringLiteral("The application-support folder cannot be resolved."));
    }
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
    std::shared_ptr<AppDatabase> database = co_await openAppDatabase();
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
    if (registry.contains<AppDatabase>()) {
        // Registered by someone else while this one was opening: keep theirs.
        co_await database->close();
        co_return registry.get<AppDatabase>();
    }
    registry.registerSingleton<AppDatabase>(database, &closeRegisteredAppDatabase);
    co_return database;
}

} // namespace inkvale
