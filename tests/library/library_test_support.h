#pragma once

#include "app/modular/app_registry.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace inkvale::test {

// The runtime of these modules alone (library the home module), in the current data root.
std::shared_ptr<AppRuntime> bootstrapModules(QList<std::shared_ptr<AppModule>> modules);
// The library module's runtime with its real database, chapter and cover files.
std::shared_ptr<AppRuntime> bootstrapLibrary();
// Puts the runtime's router into the window, fills it with it and shows it.
void showRouter(QWidget &window, AppRuntime &runtime, const QSize &size);

} // namespace inkvale::test
