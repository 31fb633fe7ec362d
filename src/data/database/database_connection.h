#pragma once

#include "data/database/database_worker.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppDatabase;
class AppServiceRegistry;

// The database file in the application-support folder.
inline constexpr const char *appDatabaseFileName = "app_loom.sqlite";

// Resolves the application-support folder, installs the seed archive there when this is
// the first start, prints "[seed] bundled seed installed=<true|false>" to the debug
// console, and returns a background connection to "app_loom.sqlite" in that folder. The
// file is opened, and its schema checked, at the first statement.
QCoro::Task<std::unique_ptr<DatabaseWorker>> openDatabaseExecutor();

// A new database object over a new background connection (see openDatabaseExecutor).
// Callers share the one registered in the service registry.
QCoro::Task<std::shared_ptr<AppDatabase>> openAppDatabase();

// The AppDatabase of the registry; when none is registered yet, opens one (seed first),
// runs its schema check at once (so a file this version cannot use stops the start with
// its error) and registers it with a disposer that closes it. Used by the library and
// settings modules: whichever runs first opens it, the other reuses it.
QCoro::Task<std::shared_ptr<AppDatabase>> obtainRegisteredAppDatabase(AppServiceRegistry &registry);

// Starts, in the background, what obtainRegisteredAppDatabase does before registering (seed
// install, open, schema check) for the current application-support folder, so it runs while
// the window is being built. The next obtainRegisteredAppDatabase for that folder takes the
// result over, errors included; nothing is written before the schema check has finished,
// since every statement waits behind it on the database's one connection.
void startOpeningAppDatabase();

// Closes a database that startOpeningAppDatabase opened and nobody took over.
QCoro::Task<> closeUntakenAppDatabase();

} // namespace inkvale
