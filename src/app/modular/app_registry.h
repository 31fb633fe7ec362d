#pragma once

#include "app/modular/app_module.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_tasks.h"
#include "app/shell/shell_services.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace inkvale {

class AppRegistry;
class AppRouter;

// What a successful bootstrap leaves: the filled service registry and the router.
class AppRuntime {
public:
    AppRuntime(std::shared_ptr<AppServiceRegistry> services, std::shared_ptr<AppRouter> router)
        : _services(std::move(services)), _router(std::move(router)) {}

    AppServiceRegistry &services() const { return *_services; }
    std::shared_ptr<AppServiceRegistry> servicesPointer() const { return _services; }
    AppRouter *router() const { return _router.get(); }

    // Disposes the services; the router is not disposed.
    QCoro::Task<> dispose();

    // The router over every module's routes: five tab branches, the desktop sign-in pages
    // above them, the redirect chain and the error page. Its own checks fail with state
    // errors that the bootstrap passes on unchanged.
    static std::shared_ptr<AppRouter> _buildRouter(const AppRegistry &modules,
                                                   const std::shared_ptr<AppServiceRegistry> &services);

private:
    std::shared_ptr<AppServiceRegistry> _services;
    std::shared_ptr<AppRouter> _router;
};

// The ordered feature modules and the bootstrap that turns them into a runtime.
class AppRegistry {
public:
    using ShellServicesFactory = std::function<QCoro::Task<ShellServiceBundle>()>;

    AppRegistry(QList<std::shared_ptr<AppModule>> modules, QString homeModuleId);

    const QList<std::shared_ptr<AppModule>> &modules() const { return _modules; }
    const QString &homeModuleId() const { return _homeModuleId; }

    // The first module whose id is the home module id; a StateError when there is none.
    std::shared_ptr<AppModule> homeModule() const;

    // Every step that may wait on the platform or storage is bounded by this limit (a
    // module's preparation is not; see AppModule::prepareServices).
    std::chrono::milliseconds stepLimit = std::chrono::seconds(15);
    // A tab branch without routes fails the router's build unless this is set; its
    // locations then show the router's error page.
    bool allowEmptyShellBranches = false;
    ShellServicesFactory shellServicesFactory = &ShellServices::create;

    QCoro::Task<std::shared_ptr<AppRuntime>> bootstrap();

    template <typename T>
    QCoro::Task<T> _awaitBootstrapStep(QCoro::Task<T> operation, QString stepName, bool bounded = true) {
        try {
            if constexpr (std::is_void_v<T>) {
                if (bounded) {
                    co_await withTimeout(std::move(operation), stepLimit);
                } else {
                    co_await std::move(operation);
                }
            } else {
                if (bounded) {
                    co_return co_await withTimeout(std::move(operation), stepLimit);
                }
                co_return co_await std::move(operation);
            }
        } catch (const TimeoutException &timeout) {
            throw StateError(QStringLiteral("Bootstrap timeout at ") + stepName + QStringLiteral(": ") +
                             timeout.toString());
        } catch (const std::exception &error) {
            throw StateError(QStringLiteral("Bootstrap failed at ") + stepName + QStringLiteral(": ") +
                             describeException(error));
        }
    }

private:
    QList<std::shared_ptr<AppModule>> _modules;
    QString _homeModuleId;
};

// The eighteen feature modules in their fixed order; the home module is "library".
AppRegistry buildDefaultAppRegistry();

// Can hold back the first frame until the application releases it. Nothing holds it in
// this application, so release returns at once.
class LaunchGate {
public:
    static void release();
};

} // namespace inkvale
