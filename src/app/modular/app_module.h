#pragma once

#include "app/navigation/app_router_state.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

class QWidget;

namespace inkvale {

class AppLocalizations;
class AppServiceRegistry;
struct AppRouterRoute;

struct AppManifest {
    QString id;          // the bootstrap step of the module is "module:" + id
    QString name;        // descriptive only
    QString homeRoute;
    QString description; // descriptive only
};

struct AppRouteSpec {
    using Builder = std::function<QWidget *(QWidget *context, AppServiceRegistry &registry, const AppRouterState &state)>;

    QString name;  // unique across all modules
    QString path;  // ":name" segments are parameters
    Builder builder;

    // The router's form of the route. With the root navigator (the application's router)
    // the desktop sign-in pages become a dialog above every branch; without it (the
    // utility navigator) every page is ordinary.
    AppRouterRoute toRouterRoute(const std::shared_ptr<AppServiceRegistry> &registry, bool withRootNavigator) const;
};

class AppRouteGuard {
public:
    virtual ~AppRouteGuard() = default;
    // The address to go to instead, or nothing to let the navigation pass. `location` is
    // the requested path without query.
    virtual std::optional<QString> redirect(AppServiceRegistry &registry, const QString &location,
                                            const AppRouterState &state) = 0;
};

enum class AppSettingsGroup { account, workspace, desktop, modules };

struct AppSettingsContributionItem {
    QString id;
    std::function<QString(const AppLocalizations &)> titleBuilder;
    std::function<QString(const AppLocalizations &)> subtitleBuilder;
    QString icon;
    std::optional<QString> routeName;
};

struct AppSettingsContribution {
    QString id;
    std::function<QString(const AppLocalizations &)> titleBuilder;
    QList<AppSettingsContributionItem> items;
    AppSettingsGroup group = AppSettingsGroup::modules;
    int order = 0;
};

struct AccountSecurityContributionItem {
    QString id;
    std::function<QString(const AppLocalizations &)> titleBuilder;
    std::function<QString(const AppLocalizations &)> subtitleBuilder;
    QString routeName;
    QString icon;
    int order = 0;
};

// The settings sections of all modules, in module order (the settings page sorts them).
struct AppSettingsContributionRegistry {
    QList<AppSettingsContribution> contributions;
};

struct AppRouteGuardRegistry {
    QList<std::shared_ptr<AppRouteGuard>> guards;

    // The first guard's answer that leads elsewhere than `location`, in registration order;
    // nothing when the registry holds no guards or none redirects.
    static std::optional<QString> redirect(AppServiceRegistry &services, const QString &location,
                                           const AppRouterState &state);
};

struct AccountSecurityContributionRegistry {
    QList<AccountSecurityContributionItem> items;
    // Sorted by order, ascending; equal orders keep their registration order.
    QList<AccountSecurityContributionItem> orderedItems() const;
};

// A service that a module takes from the registry in its step and cannot do without; what
// a module can do without it tests with contains instead.
struct AppServiceNeed {
    const std::type_info *type = nullptr;

    template <typename T>
    static AppServiceNeed of() {
        return {&typeid(T)};
    }
};

// One feature module: what it needs, registers, routes and contributes. Every contribution
// defaults to none.
class AppModule {
public:
    virtual ~AppModule() = default;

    virtual AppManifest manifest() const = 0;
    // The tab branch (0 to 4) that receives the module's routes.
    virtual int shellBranch() const = 0;
    // The services of other modules (or of the shell) this module's step gets. The bootstrap
    // runs a module only once all of them are registered, and fails naming the module and
    // the service when no module registers one.
    virtual QList<AppServiceNeed> requiredServices() const;

    // Work that must be done before the module's services can exist and whose length grows
    // with the user's data (opening the local database: unpacking the seed archive on a
    // first start, upgrading an older file). The bootstrap awaits it right before
    // registerServices, under the same step name but without the step limit, so a slow
    // first start does not fail the start.
    virtual QCoro::Task<> prepareServices(AppServiceRegistry &registry);
    virtual QCoro::Task<> registerServices(AppServiceRegistry &registry);
    virtual QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry);
    virtual QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry);
    virtual QList<std::shared_ptr<AppRouteGuard>> buildRouteGuards();
    virtual QList<AccountSecurityContributionItem> buildAccountSecurityContributions(AppServiceRegistry &registry);
};

} // namespace inkvale
