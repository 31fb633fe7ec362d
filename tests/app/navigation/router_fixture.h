/*
 * Builds a small application runtime whose pages are plain labels, so routing can be driven
 * without real screens. standardModules() makes the route modules and ties the sign-in guard to
 * the caller's Session; bootstrap() hands modules and platform to a registry and blocks until
 * start-up is done; errorText() then reads what the router shows. A test that keeps the Session
 * pointer can change signedIn between navigations. Page builds are counted in builtPages, which
 * lives as long as the process and is not cleared here, so counts carry over from one test to the
 * next.
 */
#pragma once

#include "app/modular/app_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"

#include <QLabel>
#include <QUrl>

#include <functional>
#include <memory>

// A small application for router tests: modules with routes in every branch, a sign-in
// guard over a settable session, and guards that loop or chain.
namespace inkvale::routerfixture {

// Pages built so far, by route name.
inline QHash<QString, int> builtPages;

// Read by SignInGuard at each redirect through a shared pointer, so a change made after start-up
// counts from the next redirect on.
struct Session {
    bool signedIn = false;
};

struct Route {
    QString name;
    QString path;
};

class RouteModule : public AppModule {
public:
    RouteModule(QString id, int branch, QList<Route> routes, QList<std::shared_ptr<AppRouteGuard>> guards = {})
        : _id(std::move(id)), _branch(branch), _routes(std::move(routes)), _guards(std::move(guards)) {}

    // The third field is the path of the first route, so the order of the list matters: for the
    // library it is "/home". The empty check is needed because first() must not be called on an
    // empty QList.
    AppManifest manifest() const override { return {_id, _id, _routes.isEmpty() ? QString() : _routes.first().path, {}}; }
    int shellBranch() const override { return _branch; }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        QList<AppRouteSpec> specs;
        for (const Route &route : _routes) {
            // The builder captures nothing and takes the name from the state it is given, so it
            // can still run after the loop variable and the module's list are gone.
            specs << AppRouteSpec{route.name, route.path,
                                  [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
                                      // operator[] inserts 0 for a name not seen before, so the
                                      // first build counts as 1.
                                      ++builtPages[state.name];
                                      // The label gets no parent here; the caller of the builder
                                      // has to take ownership. Its text is the address and its
                                      // object name the route, so a test can tell both from the
                                      // widget.
                                      auto *label = new QLabel(state.uri);
                                      label->setObjectName(state.name);
                                      return label;
                                  }};
        }
        return specs;
    }
    QList<std::shared_ptr<AppRouteGuard>> buildRouteGuards() override { return _guards; }
    // Optional hook for a test's own services; it has to be set before start-up reaches
    // registerServices().
    std::function<void(AppServiceRegistry &)> onRegister;
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        if (onRegister) onRegister(registry);
        co_return;
    }

private:
    QString _id;
    int _branch;
    QList<Route> _routes;
    QList<std::shared_ptr<AppRouteGuard>> _guards;
};

// Sends signed-out users away from the protected paths to "/login?from=<address>".
class SignInGuard : public AppRouteGuard {
public:
    explicit SignInGuard(std::shared_ptr<Session> session) : _session(std::move(session)) {}
    std::optional<QString> redirect(AppServiceRegistry &, const QString &location, const AppRouterState &state) override {
        static const QStringList protectedPaths = {QStringLiteral("/user/security"), QStringLiteral("/calls"),
                                                   QStringLiteral("/reading-home")};
        // The match is exact: "/calls" is protected, "/calls/1" is not. The login address is not
        // in the list, so the guard does not redirect its own answer again.
        if (_session->signedIn || !protectedPaths.contains(location)) return std::nullopt;
        // Encoding keeps the query of the address inside the one "from" value: "/calls?a=1&b=2"
        // becomes "/login?from=%2Fcalls%3Fa%3D1%26b%3D2".
        return QStringLiteral("/login?from=") + QString::fromLatin1(QUrl::toPercentEncoding(state.uri));
    }

private:
    std::shared_ptr<Session> _session;
};

// Answers every location with itself: that counts as no answer.
class EchoGuard : public AppRouteGuard {
public:
    std::optional<QString> redirect(AppServiceRegistry &, const QString &location, const AppRouterState &) override {
        return location;
    }
};

// "/loop-a" and "/loop-b" send to each other; "/hopN" goes to "/hop<N+1>" and "/hop5" home.
class ChainGuard : public AppRouteGuard {
public:
    std::optional<QString> redirect(AppServiceRegistry &, const QString &location, const AppRouterState &) override {
        // The guard remembers no visited locations, so ending this loop is up to the router.
        if (location == QLatin1String("/loop-a")) return QStringLiteral("/loop-b");
        if (location == QLatin1String("/loop-b")) return QStringLiteral("/loop-a");
        // Has to come before the prefix test below, which would turn "/hop5" into "/hop6" and
        // never end the chain.
        if (location == QLatin1String("/hop5")) return QStringLiteral("/home");
        if (location.startsWith(QLatin1String("/hop"))) {
            // mid(4) is the text after "/hop", so "/hop1" needs five redirects to reach "/home".
            // Text that is no number reads as 0: "/hop" alone goes to "/hop1".
            return QStringLiteral("/hop%1").arg(location.mid(4).toInt() + 1);
        }
        return std::nullopt;
    }
};

inline PlatformProfile linuxDesktop() {
    PlatformProfile profile;
    profile.isLinux = true;
    return profile;
}

inline PlatformProfile androidPhone() {
    PlatformProfile profile;
    profile.isAndroid = true;
    return profile;
}

// Replaces only the platform profile of the normal bundle. The platform is captured in the lambda,
// not in the coroutine frame, so the factory object must stay alive until its task has finished.
inline AppRegistry::ShellServicesFactory shellFor(PlatformProfile platform) {
    return [platform]() -> QCoro::Task<ShellServiceBundle> {
        ShellServiceBundle bundle = co_await ShellServices::create();
        bundle.platformProfile = platform;
        co_return bundle;
    };
}

// One module per branch, the library being the home module.
inline QList<std::shared_ptr<AppModule>> standardModules(const std::shared_ptr<Session> &session) {
    // EchoGuard stands first, so the other two get their turn only if the router passes over an
    // echoed location.
    const QList<std::shared_ptr<AppRouteGuard>> guards = {std::make_shared<EchoGuard>(),
                                                          std::make_shared<SignInGuard>(session),
                                                          std::make_shared<ChainGuard>()};
    // List order and branch numbers differ (2, 1, 0, 3, 4), so an index must not be taken for a
    // branch. Only the library carries the guards, although the protected paths belong to the
    // reading, calls and user modules.
    return {
        std::make_shared<RouteModule>(QStringLiteral("library"), 2,
                                      QList<Route>{{QStringLiteral("library"), QStringLiteral("/home")},
                                                   {QStringLiteral("library-work"), QStringLiteral("/library/work/:workId")},
                                                   {QStringLiteral("library-chapter"),
                                                    QStringLiteral("/library/work/:workId/chapter/:chapterId")},
                                                   {QStringLiteral("settings"), QStringLiteral("/settings")}},
                                      guards),
        std::make_shared<RouteModule>(QStringLiteral("community"), 1,
                                      QList<Route>{{QStringLiteral("community-home"), QStringLiteral("/community-home")},
                                                   {QStringLiteral("community-detail"), QStringLiteral("/community/:id")}}),
        std::make_shared<RouteModule>(QStringLiteral("reading"), 0,
                                      QList<Route>{{QStringLiteral("reading-home"), QStringLiteral("/reading-home")}}),
        std::make_shared<RouteModule>(QStringLiteral("calls"), 3,
                                      QList<Route>{{QStringLiteral("calls"), QStringLiteral("/calls")}}),
        std::make_shared<RouteModule>(
            QStringLiteral("user"), 4,
            QList<Route>{{QStringLiteral("mine"), QStringLiteral("/mine")},
                         {QStringLiteral("user-login"), QStringLiteral("/user/login")},
                         {QStringLiteral("login"), QStringLiteral("/login")},
                         {QStringLiteral("user-security"), QStringLiteral("/user/security")},
                         {QStringLiteral("invite-entry"), QStringLiteral("/invite/entry")},
                         {QStringLiteral("legacy-direct-upgrade"), QStringLiteral("/migration/legacy/direct-upgrade")},
                         {QStringLiteral("writing-handoff-wait"), QStringLiteral("/writing-handoff/:token")}}),
    };
}

inline std::shared_ptr<AppRuntime> bootstrap(QList<std::shared_ptr<AppModule>> modules,
                                             PlatformProfile platform = linuxDesktop()) {
    // The home module is fixed to "library", so a test's own list should hold a module with that
    // id.
    AppRegistry registry(std::move(modules), QStringLiteral("library"));
    registry.shellServicesFactory = shellFor(platform);
    // The wait ends before the local registry, and the factory it holds, are destroyed.
    return blockingWait(registry.bootstrap());
}

// The text of the error page the router shows, or nothing.
inline std::optional<QString> errorText(AppRouter &router) {
    // findChild() searches below the page and not the page itself; no current page also gives
    // nothing.
    QWidget *page = router.currentPage();
    auto *error = page ? page->findChild<AppRouteErrorPage *>() : nullptr;
    if (!error) return std::nullopt;
    return error->text();
}

} // namespace inkvale::routerfixture
