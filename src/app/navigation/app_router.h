#pragma once

#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppRouteObserver;
class AppRouter;
class AppServiceRegistry;

// One route as the router knows it: a name, a path pattern (":name" segments are
// parameters) and how its page is built.
struct AppRouterRoute {
    QString name;
    QString path;
    // The page goes on the router's own navigator, above the tab branches (the desktop
    // sign-in dialog), instead of on its branch.
    bool onRootNavigator = false;
    // Builds the page of one navigation; `context` is the navigator the page will live in.
    std::function<AppRoutePage *(QWidget *context, const AppRouterState &state)> pageBuilder;
};

// Shows one navigator's pages: each fills the view; the topmost opaque page and the
// pages above it are visible.
class AppNavigatorView : public QWidget {
    Q_OBJECT
public:
    explicit AppNavigatorView(AppRouter *router, QWidget *parent = nullptr);

    AppRouter *router() const { return _router; }
    void addPage(QWidget *page);
    void insertPage(qsizetype index, QWidget *page);
    void removePage(QWidget *page);
    bool hasPage(const QWidget *page) const;
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<AppRouter> _router;
    QList<QPointer<QWidget>> _pages;
};

// The branch container of a router with tab branches: every branch keeps its own page
// stack alive, and the active one is shown.
class AppNavigationShell : public QStackedWidget {
    Q_OBJECT
public:
    AppNavigationShell(AppRouter *router, int branchCount, QWidget *parent = nullptr);

    AppRouter *router() const { return _router; }
    int currentIndex() const { return QStackedWidget::currentIndex(); }
    AppNavigatorView *navigator(int branch) const;
    // Shows the branch as it was left (its root location when it has no page yet).
    void goBranch(int branch);

private:
    QPointer<AppRouter> _router;
};

struct AppRouterConfig {
    // The routes of each tab branch; no branches makes a router with one page stack.
    QList<QList<AppRouterRoute>> branches;
    // Where a branch without pages starts when it is switched to.
    QList<QString> branchRootLocations;
    // Routes of the router's own navigator (all routes when there are no branches).
    QList<AppRouterRoute> rootRoutes;
    QString initialLocation = QStringLiteral("/");
    // Asked on every navigation; an address to go to instead, or nothing.
    std::function<std::optional<QString>(const AppRouterState &state)> redirect;
    // The page for an address that matches no route.
    std::function<QWidget *(QWidget *context, const AppRouterState &state)> errorPageBuilder;
    // Whether the page of the first location is under a cover at start (the desktop's bookshelf
    // home over its branch page): it is then built when first shown or by buildDeferredPages().
    std::function<bool(const AppRouterState &state)> startPageCovered;
    // The frame around the branch container (none: the container alone).
    std::function<QWidget *(AppNavigationShell *shell)> shellBuilder;
    AppRouteObserver *observer = nullptr;
    int redirectLimit = 5;
    QString debugLabel;
    // The registry the routes were built over; pages reach application state through it.
    std::weak_ptr<AppServiceRegistry> services;
};

// Our router: maps addresses (path and query) to pages. go() replaces what a navigator
// shows, push() adds a page, pop() goes back. With tab branches, each branch keeps its
// own page stack and the router's own navigator holds the branch container with the
// root-level pages above it.
class AppRouter : public QObject {
    Q_OBJECT
public:
    explicit AppRouter(AppRouterConfig config, QObject *parent = nullptr);
    ~AppRouter() override;

    // The widget that shows the router. The router navigates to its initial location the
    // first time it is asked for it. Whoever embeds it owns it.
    QWidget *view();
    // The same view, added to `layout` before the first pages are built in it: a tree moved
    // into a styled window is restyled widget by widget, so pages built in place are styled
    // once. Shown at once when the layout's widget is visible.
    QWidget *startViewIn(QLayout *layout);

    void go(const QString &location);
    void goNamed(const QString &name, const QHash<QString, QString> &pathParameters = {},
                 const QList<std::pair<QString, QString>> &queryParameters = {});
    void push(const QString &location);
    void pushNamed(const QString &name, const QHash<QString, QString> &pathParameters = {},
                   const QList<std::pair<QString, QString>> &queryParameters = {});
    // Puts the address in place of the current one without a history entry. When it names
    // the route of the current page, that page stays and only its address changes; otherwise
    // a page for it takes the current page's place.
    void replace(const QString &location);
    void replaceNamed(const QString &name, const QHash<QString, QString> &pathParameters = {},
                      const QList<std::pair<QString, QString>> &queryParameters = {});
    bool canPop() const;
    void pop();
    // Goes back unless the top page's pop scope refuses; true when a page was popped.
    bool maybePop();

    // The address of a named route; a StateError for an unknown name or a missing parameter.
    QString namedLocation(const QString &name, const QHash<QString, QString> &pathParameters = {},
                          const QList<std::pair<QString, QString>> &queryParameters = {}) const;

    QString currentLocation() const;
    AppRouterState currentState() const;
    QWidget *currentPage() const;
    // The active tab branch; -1 for a router without branches.
    int activeBranch() const { return _activeBranch; }
    int branchCount() const { return _config.branches.size(); }
    void goBranch(int branch);
    AppNavigationShell *navigationShell() const { return _navigationShell; }
    // Builds every page still waiting to be shown (the covered first page).
    void buildDeferredPages();

    // The locations of each navigator's pages, bottom first.
    QStringList branchStack(int branch) const;
    QStringList rootStack() const;

    // The registry the routes were built over, while it lives.
    std::shared_ptr<AppServiceRegistry> services() const { return _config.services.lock(); }

    // The nearest router above the widget, or none.
    static AppRouter *of(const QWidget *context);
    // The nearest router above the widget, else its window's own (the outermost one with tab
    // branches): a sheet or dialog over the window lies outside every page.
    static AppRouter *ofWindow(const QWidget *context);

signals:
    void locationChanged(const QString &location);
    void pageAdded(QWidget *page);

private:
    struct Entry {
        AppRouterState state;
        QPointer<QWidget> page;
        int returnBranch = -1; // the branch a cross-branch push came from
        // Where the keyboard was when the page was pushed, and the way back to it.
        QPointer<QWidget> opener;
        QList<QPointer<QWidget>> openerPath;
    };
    struct Resolution {
        AppRouterState state;
        const AppRouterRoute *route = nullptr; // none: the error page
        int branch = -1;                       // -1: the router's own navigator
    };

    void _ensureStarted();
    void _ensureShell();
    Resolution _resolve(const QString &requested) const;
    AppRouterState _stateFor(const QString &location, const AppRouterRoute **route, int *branch) const;
    AppRoutePage *_buildPage(const Resolution &resolution, QWidget *context);
    AppRoutePage *_buildPage(const Resolution &resolution, const AppRouterState &state, QWidget *context);
    QWidget *_navigatorFor(int branch) const;
    QList<Entry> &_stackFor(int branch);
    const QList<Entry> *_topStack() const;
    void _setActiveBranch(int branch);
    void _clearRootPages();
    void _pushEntry(int branch, Entry entry);
    void _removeEntry(int branch, bool popped);
    void _refreshViews();
    void _notifyLocation();

    AppRouterConfig _config;
    QPointer<AppNavigatorView> _view;
    QPointer<AppNavigationShell> _navigationShell;
    QPointer<QWidget> _shellPage;
    bool _shellVisible = false;
    bool _started = false;
    bool _starting = false;
    int _activeBranch = -1;
    QList<Entry> _rootPages;
    QList<QList<Entry>> _branchPages;
    quint64 _pageCounter = 0;
};

} // namespace inkvale
