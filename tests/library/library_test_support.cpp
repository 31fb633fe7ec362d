/*
 * Builds small runtimes for the library tests, shows their router in a window and finds the page a
 * test should look at. That page comes from the work route cache when it holds one for the current
 * work, and otherwise from the router.
 */
#include "library_test_support.h"

#include "app/desktop/desktop_work_route_cache.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "features/library/library_app_module.h"

#include <QVBoxLayout>

namespace inkvale::test {

std::shared_ptr<AppRuntime> bootstrapModules(QList<std::shared_ptr<AppModule>> modules) {
    AppRegistry registry(std::move(modules), QStringLiteral("library"));
    // Has to be set before bootstrap(), as a few modules alone need not fill the branches of the
    // shell.
    registry.allowEmptyShellBranches = true;
    return blockingWait(registry.bootstrap());
}

std::shared_ptr<AppRuntime> bootstrapLibrary() { return bootstrapModules({std::make_shared<LibraryAppModule>()}); }

void showRouter(QWidget &window, AppRuntime &runtime, const QSize &size) {
    window.resize(size);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the view to the layout makes it a child of the window, which then deletes it.
    layout->addWidget(runtime.router()->view());
    window.show();
}

QWidget *currentRoutePage(AppRuntime &runtime) {
    AppRouter *router = runtime.router();
    const QString workId = router->currentState().pathParameters.value(QStringLiteral("workId"));
    // Only the work's own pages live in the cache; other routes naming a work (the reader) do not.
    const bool cached = router->currentState().path.startsWith(QLatin1String("/library/work/"));
    if (cached && !workId.isEmpty() && runtime.services().contains<DesktopWorkRouteCache>()) {
        const auto entries = runtime.services().get<DesktopWorkRouteCache>()->entriesOf(workId);
        // The last entry is the top page. An entry without a page falls through to the router's
        // own.
        if (!entries.isEmpty() && entries.last().page) return entries.last().page;
    }
    return router->currentPage();
}

} // namespace inkvale::test
