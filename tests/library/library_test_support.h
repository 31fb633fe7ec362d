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
// The page shown for the router's current location: the router's own page, or on desktop
// the top page the work route cache keeps for the current work.
QWidget *currentRoutePage(AppRuntime &runtime);
template <typename Page>
Page *currentRoutePageOf(AppRuntime &runtime) {
    QWidget *page = currentRoutePage(runtime);
    if (!page) return nullptr;
    if (auto *direct = qobject_cast<Page *>(page)) return direct;
    return page->findChild<Page *>();
}

} // namespace inkvale::test
