#pragma once

#include "app/modular/app_module.h"

#include <QList>

#include <memory>

namespace inkvale {

// The feature modules in bootstrap order; order decides services, routes, guards and
// contributions everywhere.
QList<std::shared_ptr<AppModule>> defaultAppModules();

} // namespace inkvale
