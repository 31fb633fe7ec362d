/*
 * Maps addresses to pages and keeps those pages in one root stack plus one stack per tab branch. A
 * navigation resolves its address through matching and redirects, builds a page, changes a stack,
 * then refreshes the navigator widgets and emits the new location. The stacks hold the history
 * while each navigator view holds its own list of widgets to show, so _pushEntry() and
 * _removeEntry() change both together. The shell page with the branch navigators lies at the
 * bottom of the root navigator while _shellVisible is set. view(), startViewIn(), push() and
 * replace() first start the router at its initial location; go() and goBranch() start it without
 * that step.
 */
#include "app/navigation/app_router.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_location.h"
#include "app/navigation/app_pop_scope.h"
#include "app/navigation/app_route_observer.h"
#include "app/shell/keyboard_return.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"

#include <QApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {
// A widget that is not an AppRoutePage counts as opaque, so it hides what lies below it.
bool appRouterPageIsOpaque(const QWidget *page) {
    const auto *routePage = qobject_cast<const AppRoutePage *>(page);
    return !routePage || routePage->isOpaque();
}

// Compares segment by segment, with no partial or prefix match. A pattern with the segments "book"
// and ":id" matches "book", "7" and yields id = 7, but not "book" alone. The output is written
// only on a full match, so a failed try leaves it untouched.
bool appRouterMatch(const QString &pattern, const QStringList &segments, QHash<QString, QString> *parameters) {
    const QStringList parts = AppLocation::pathSegments(pattern);
    if (parts.size() != segments.size()) return false;
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const QString &segment = segments.at(i);
        if (part.startsWith(QLatin1Char(':'))) {
            // An empty segment does not fill a parameter, so page builders get no empty path value
            // from a match.
            if (segment.isEmpty()) return false;
            found.insert(part.mid(1), segment);
        } else if (part != segment) {
            return false;
        }
    }
    *parameters = found;
    return true;
}
} // namespace

AppNavigatorView::AppNavigatorView(AppRouter *router, QWidget *parent) : QWidget(parent), _router(router) {
    setObjectName(QStringLiteral("appNavigator"));
}

void AppNavigatorView::addPage(QWidget *page) { insertPage(_pages.size(), page); }

// Index 0 is the bottom. Out-of-range values are clamped: with two pages, -1 becomes 0 and 9
// becomes 2. A change of parent hides a widget, so the closing refresh() is what brings the page
// on screen.
void AppNavigatorView::insertPage(qsizetype index, QWidget *page) {
    page->setParent(this);
    page->setGeometry(rect());
    _pages.insert(std::clamp<qsizetype>(index, 0, _pages.size()), page);
    refresh();
}

// Asks the page list, not the widget tree: the shell page is a child of the root view even while
// it is not listed here.
bool AppNavigatorView::hasPage(const QWidget *page) const {
    for (const auto &candidate : _pages) {
        if (candidate == page) return true;
    }
    return false;
}

// Takes the page off the list but neither reparents nor deletes it. _removeEntry() schedules the
// deletion of route pages, while the shell page is kept to be inserted again later.
void AppNavigatorView::removePage(QWidget *page) {
    _pages.removeAll(page);
    // Called before hide(), while the page has not yet been taken off the screen.
    AppDesktopAuthModalPage::fadeOutOver(page, this);
    page->hide();
    refresh();
}

// Searches from the top for the first opaque page, hides the ones below it and shows the rest.
// With opaque, opaque, translucent, firstShown is 1: page 0 is hidden, 1 and 2 are shown. If no
// page is opaque, firstShown stays 0 and the whole list is shown.
void AppNavigatorView::refresh() {
    // Pages destroyed elsewhere leave null pointers behind; they must go before the loops below
    // dereference the entries.
    _pages.removeAll(nullptr);
    qsizetype firstShown = 0;
    for (qsizetype i = _pages.size() - 1; i >= 0; --i) {
        if (appRouterPageIsOpaque(_pages.at(i))) {
            firstShown = i;
            break;
        }
    }
    for (qsizetype i = 0; i < _pages.size(); ++i) {
        QWidget *page = _pages.at(i);
        if (i < firstShown) {
            page->hide();
        } else {
            page->setGeometry(rect());
            page->show();
            // Raising from the bottom up makes the widget stacking order equal to the list order.
            page->raise();
        }
    }
}

void AppNavigatorView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    for (const auto &page : _pages) {
        // Hidden pages are resized too. The null check is needed because a page may have been
        // destroyed since the last refresh().
        if (page) page->setGeometry(rect());
    }
}

// Navigators are added in branch order, so the index in the stacked widget is the branch number.
// navigator() and AppRouter::_setActiveBranch() rely on this.
AppNavigationShell::AppNavigationShell(AppRouter *router, int branchCount, QWidget *parent)
    : QStackedWidget(parent), _router(router) {
    setObjectName(QStringLiteral("appNavigationShell"));
    for (int i = 0; i < branchCount; ++i) {
        auto *navigator = new AppNavigatorView(router, this);
        navigator->setObjectName(QStringLiteral("appBranchNavigator%1").arg(i));
        addWidget(navigator);
    }
}

// Null for an index outside the stack, since widget() returns null there.
AppNavigatorView *AppNavigationShell::navigator(int branch) const {
    return qobject_cast<AppNavigatorView *>(widget(branch));
}

// Goes through the router instead of setting the index here, so that the active branch, the root
// pages and the reported location change along with it.
void AppNavigationShell::goBranch(int branch) {
    if (_router) _router->goBranch(branch);
}

// Creates the view without a parent and navigates nowhere yet; the shell and the first page wait
// for the start.
AppRouter::AppRouter(AppRouterConfig config, QObject *parent) : QObject(parent), _config(std::move(config)) {
    _view = new AppNavigatorView(this);
    _view->setObjectName(QStringLiteral("appRouterView"));
    // Not the debug label: that is an id, and a screen reader would read it out.
    AppNavigatorView *view = _view;
    connectRetranslate(view, [view] { view->setAccessibleName(appText(QString(MessageKeys::appMainContentLabel))); });
    // One empty stack per configured branch, so a branch number taken from a matched route is a
    // valid index from the beginning.
    _branchPages.resize(_config.branches.size());
}

// A view that was put into a parent belongs to that parent. Only one that was never embedded is
// deleted here, and the QPointer is null if it is already gone.
AppRouter::~AppRouter() {
    if (_view && !_view->parent()) delete _view;
}

QWidget *AppRouter::view() {
    _ensureStarted();
    return _view;
}

QWidget *AppRouter::startViewIn(QLayout *layout) {
    layout->addWidget(_view);
    _ensureStarted();
    const QWidget *host = layout->parentWidget();
    // A host that is not visible yet shows the view together with itself later.
    if (host && host->isVisible()) _view->show();
    return _view;
}

// Starts with the widget itself and climbs through its parents. Branch navigators and the root
// view carry the same router, so it does not matter which is met first; a null context gives null.
AppRouter *AppRouter::of(const QWidget *context) {
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (const auto *navigator = qobject_cast<const AppNavigatorView *>(widget)) return navigator->router();
    }
    return nullptr;
}

AppRouter *AppRouter::ofWindow(const QWidget *context) {
    if (AppRouter *nearest = of(context)) return nearest;
    const QWidget *window = context ? context->window() : nullptr;
    if (!window) return nullptr;
    for (const AppNavigatorView *navigator : window->findChildren<AppNavigatorView *>()) {
        AppRouter *router = navigator->router();
        // The last condition picks the outermost view: a branch navigator has its own router's
        // root view above it, so of() finds a router there and it is skipped.
        if (router && router->branchCount() > 0 && !of(navigator->parentWidget())) return router;
    }
    return nullptr;
}

// Does nothing on a second call or for a router without branches. In the latter case _shellPage
// stays null, which go() uses to decide whether a shell can lie under a root page.
void AppRouter::_ensureShell() {
    if (_navigationShell || _config.branches.isEmpty()) return;
    AppRouterState state;
    state.name = QStringLiteral("shell");
    state.pageKey = QStringLiteral("shell");
    // The page and its shell are built inside the view, where they stay: with the application's
    // style sheet each move into another parent restyles every widget under the one moved.
    auto *shellPage = new AppRoutePage(state, nullptr, true, _view);
    shellPage->setObjectName(QStringLiteral("appShellPage"));
    // As a child of the view it would otherwise appear with it; _refreshViews() lists and shows it
    // once _shellVisible is set.
    shellPage->hide();
    _shellPage = shellPage;
    _navigationShell = new AppNavigationShell(this, _config.branches.size(), shellPage);
    QWidget *frame = _config.shellBuilder ? _config.shellBuilder(_navigationShell) : _navigationShell.data();
    shellPage->setContent(frame);
}

void AppRouter::_ensureStarted() {
    if (_started) return;
    // Set before anything is built, so a builder that calls view() gets the view back instead of
    // starting the router a second time.
    _started = true;
    _ensureShell();
    // Marks the navigation to the initial location, the only time _buildPage() may put a deferred
    // page in place. A router started by a direct go() builds its page at once.
    _starting = true;
    go(_config.initialLocation);
    _starting = false;
}

// The branch stacks are enough, since _buildPage() defers only pages that belong to a branch.
void AppRouter::buildDeferredPages() {
    for (const QList<Entry> &stack : std::as_const(_branchPages)) {
        for (const Entry &entry : stack) {
            if (auto *page = qobject_cast<AppDeferredRoutePage *>(entry.page.data())) page->ensureBuilt();
        }
    }
}

// Branch routes are tried before root routes, each in configured order, and the first match wins.
// Without a match the route is null and the branch -1, but the state still carries the address and
// its query for redirects and the error page. The route pointer refers into _config and is valid
// as long as that is.
AppRouterState AppRouter::_stateFor(const QString &location, const AppRouterRoute **route, int *branch) const {
    const AppLocation parsed = AppLocation::parse(location);
    AppRouterState state;
    state.uri = parsed.toString();
    state.path = parsed.path;
    state.queryItems = parsed.queryItems();
    for (const auto &[key, value] : state.queryItems) state.queryParameters.insert(key, value);
    *route = nullptr;
    *branch = -1;

    const QStringList segments = AppLocation::pathSegments(parsed.path);
    const bool absolute = parsed.path.startsWith(QLatin1Char('/'));
    auto tryRoute = [&](const AppRouterRoute &candidate, int index) {
        QHash<QString, QString> parameters;
        // A path without a leading slash matches no route, even if its segments would fit a
        // pattern.
        if (!absolute || !appRouterMatch(candidate.path, segments, &parameters)) return false;
        *route = &candidate;
        *branch = candidate.onRootNavigator ? -1 : index;
        state.matchedLocation = parsed.path;
        state.fullPath = candidate.path;
        state.name = candidate.name;
        state.pathParameters = parameters;
        return true;
    };
    for (int b = 0; b < _config.branches.size(); ++b) {
        for (const AppRouterRoute &candidate : _config.branches.at(b)) {
            if (tryRoute(candidate, b)) return state;
        }
    }
    for (const AppRouterRoute &candidate : _config.rootRoutes) {
        if (tryRoute(candidate, -1)) return state;
    }
    return state;
}

// Matches the address, asks the redirect, and repeats with the new address until the redirect
// returns nothing or the same address. With a limit of 5, five redirects are followed and the
// sixth ends in the error page: A and B redirecting to each other give B, A, B, A, B, then an
// error that carries A, the address asked for.
AppRouter::Resolution AppRouter::_resolve(const QString &requested) const {
    QString current = requested;
    int redirects = 0;
    while (true) {
        Resolution resolution;
        resolution.state = _stateFor(current, &resolution.route, &resolution.branch);
        std::optional<QString> next;
        if (_config.redirect) {
            try {
                // Asked even when no route matched, so a redirect can still lead an unknown
                // address to a page.
                next = _config.redirect(resolution.state);
            } catch (...) {
                AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("router"));
                Resolution failed;
                failed.state = _stateFor(requested, &failed.route, &failed.branch);
                // Callers treat a null route as the error page on the root navigator, whatever the
                // branch field says.
                failed.route = nullptr;
                return failed;
            }
        }
        if (!next || *next == current) return resolution;
        // A chain that keeps redirecting (a loop) ends on the error page of the address asked for.
        if (++redirects > _config.redirectLimit) {
            Resolution failed;
            failed.state = _stateFor(requested, &failed.route, &failed.branch);
            failed.route = nullptr;
            failed.branch = -1;
            return failed;
        }
        current = *next;
    }
}

AppRoutePage *AppRouter::_buildPage(const Resolution &resolution, QWidget *context) {
    AppRouterState state = resolution.state;
    // The counter makes each key different, as in "error#3", so two visits to one route do not
    // share a key.
    state.pageKey = (resolution.route ? resolution.route->name : QStringLiteral("error")) + QLatin1Char('#') +
                    QString::number(++_pageCounter);
    if (_starting && resolution.route && resolution.branch >= 0 && _config.startPageCovered &&
        _config.startPageCovered(state)) {
        // The builder may run long after this call. The captured resolution points into this
        // router's config, so it may be used only while the router lives; otherwise an empty page
        // is returned. The captured state keeps the page key made above.
        const QPointer<AppRouter> self(this);
        // Built inside the page that stands for it, on the navigator: the host is the context.
        return new AppDeferredRoutePage(state, [self, resolution, state](QWidget *host) -> AppRoutePage * {
            if (!self) return new AppRoutePage(state, nullptr, true);
            return self->_buildPage(resolution, state, host);
        });
    }
    return _buildPage(resolution, state, context);
}

// Ends in the error page in three cases: no route matched, the builder returned null, or it threw.
// The result is therefore never null, and callers use it without a check.
AppRoutePage *AppRouter::_buildPage(const Resolution &resolution, const AppRouterState &pageState, QWidget *context) {
    AppRouterState state = pageState;
    if (resolution.route && resolution.route->pageBuilder) {
        try {
            if (AppRoutePage *page = resolution.route->pageBuilder(context, state)) return page;
        } catch (...) {
            // A page that cannot be built (a service it needs is missing) shows the error page.
            AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("router"));
        }
    }
    QWidget *content = _config.errorPageBuilder ? _config.errorPageBuilder(context, state) : new AppRouteErrorPage(state.uri);
    // With the route's name left in, replace() with the same address would take the error page for
    // the route's own page and keep it instead of building anew.
    state.name.clear();
    return new AppRoutePage(state, content, true);
}

// Falls back to the root view when there is no shell.
QWidget *AppRouter::_navigatorFor(int branch) const {
    if (branch >= 0 && _navigationShell) return _navigationShell->navigator(branch);
    return _view;
}

// A non-negative branch must be within _branchPages; there is no range check here.
QList<AppRouter::Entry> &AppRouter::_stackFor(int branch) { return branch >= 0 ? _branchPages[branch] : _rootPages; }

// Root pages lie above the shell, so while there is one, that stack is the current one. Null means
// that no root page exists and no branch is active yet.
const QList<AppRouter::Entry> *AppRouter::_topStack() const {
    if (!_rootPages.isEmpty()) return &_rootPages;
    if (_activeBranch >= 0 && _activeBranch < _branchPages.size()) return &_branchPages.at(_activeBranch);
    return nullptr;
}

// Keeps the shown navigator in step with _activeBranch; -1 leaves the shell at the branch it
// shows.
void AppRouter::_setActiveBranch(int branch) {
    _activeBranch = branch;
    if (_navigationShell && branch >= 0) _navigationShell->setCurrentIndex(branch);
}

// The page below is noted before the append, since afterwards last() is the new page. For the
// first root page over a visible shell, that is the shell page.
void AppRouter::_pushEntry(int branch, Entry entry) {
    QList<Entry> &stack = _stackFor(branch);
    QWidget *previous = nullptr;
    if (!stack.isEmpty()) {
        previous = stack.last().page;
    } else if (branch < 0 && _shellVisible) {
        previous = _shellPage;
    }
    QWidget *page = entry.page;
    stack.append(std::move(entry));
    auto *navigator = qobject_cast<AppNavigatorView *>(_navigatorFor(branch));
    navigator->addPage(page);
    // Emitted once the page is on its navigator, so listeners see it with its parent set.
    emit pageAdded(page);
    if (_config.observer) {
        emit _config.observer->didPush(page, previous);
        if (previous) emit _config.observer->covered(previous);
    }
}

// The flag only selects the report: going back emits didPop and uncovered, clearing or replacing
// emits didRemove. An entry whose widget is already gone leaves the stack without a report.
void AppRouter::_removeEntry(int branch, bool popped) {
    QList<Entry> &stack = _stackFor(branch);
    if (stack.isEmpty()) return;
    const Entry entry = stack.takeLast();
    QWidget *below = nullptr;
    if (!stack.isEmpty()) {
        below = stack.last().page;
    } else if (branch < 0 && _shellVisible) {
        below = _shellPage;
    }
    if (entry.page) {
        auto *navigator = qobject_cast<AppNavigatorView *>(_navigatorFor(branch));
        navigator->removePage(entry.page);
    }
    if (_config.observer && entry.page) {
        if (popped) {
            emit _config.observer->didPop(entry.page, below);
            if (below) emit _config.observer->uncovered(below);
        } else {
            emit _config.observer->didRemove(entry.page, below);
        }
    }
    // Deleted later, because the navigation may have been started from a handler inside this very
    // page.
    if (entry.page) entry.page->deleteLater();
}

void AppRouter::_clearRootPages() {
    while (!_rootPages.isEmpty()) _removeEntry(-1, false);
}

// Brings the root view in line with _shellVisible. Index 0 puts the shell page beneath the root
// pages that may already be there, and the hasPage() checks keep it from being listed twice.
void AppRouter::_refreshViews() {
    if (_shellPage) {
        if (_shellVisible && !_view->hasPage(_shellPage)) {
            _view->insertPage(0, _shellPage);
        } else if (!_shellVisible && _view->hasPage(_shellPage)) {
            _view->removePage(_shellPage);
        }
    }
    _view->refresh();
}

void AppRouter::go(const QString &location) {
    // Counts as the start, so a later view() does not navigate to the initial location over this
    // one.
    if (!_started) {
        _started = true;
        _ensureShell();
    }
    const Resolution resolution = _resolve(location);
    const int branch = resolution.route ? resolution.branch : -1;
    // Built before the stacks are touched, so the page builder still sees the previous history.
    AppRoutePage *page = _buildPage(resolution, _navigatorFor(branch));
    Entry entry{page->state(), page};

    _clearRootPages();
    if (!resolution.route) {
        // An address that leads nowhere replaces the whole view with the error page; the
        // branches keep their pages underneath.
        _shellVisible = false;
        _refreshViews();
        _pushEntry(-1, std::move(entry));
    } else if (branch < 0) {
        // The shell stays in place under a root page; a router without branches has none to show.
        _shellVisible = _shellPage != nullptr;
        _refreshViews();
        _pushEntry(-1, std::move(entry));
    } else {
        // Replaces the target branch's stack only. With a root dialog over branch 1 holding A and
        // B, going to C in branch 1 removes the dialog, B and A and leaves C; other branches keep
        // their pages.
        _shellVisible = true;
        _refreshViews();
        while (!_branchPages[branch].isEmpty()) _removeEntry(branch, false);
        _setActiveBranch(branch);
        _pushEntry(branch, std::move(entry));
    }
    _refreshViews();
    _notifyLocation();
}

void AppRouter::push(const QString &location) {
    _ensureStarted();
    const Resolution resolution = _resolve(location);
    const int branch = resolution.route ? resolution.branch : -1;
    // The control that opened the page takes the keyboard again when the page is popped.
    QWidget *focus = QApplication::focusWidget();
    AppRoutePage *page = _buildPage(resolution, _navigatorFor(branch));
    Entry entry{page->state(), page};
    // Noted only for a widget in the router's own window, since pop() gives the keyboard back
    // within that window.
    if (focus && _view && focus->window() == _view->window()) {
        entry.opener = focus;
        entry.openerPath = keyboardPathOf(focus);
    }

    // An address without a route is pushed here as well. Unlike go(), this leaves the shell
    // visible, so going back from the error page returns to it.
    if (branch < 0 || _config.branches.isEmpty()) {
        _pushEntry(-1, std::move(entry));
    } else {
        // The shell is hidden after go() led to the error page. The root pages must go first, or
        // they would cover the branch page being pushed.
        if (!_shellVisible) {
            _clearRootPages();
            _shellVisible = true;
            _refreshViews();
        }
        // A route of another branch switches to that branch and is pushed there; popping
        // it returns to the branch it was opened from.
        if (branch != _activeBranch) {
            // Pushing a page of branch 2 while branch 0 is active stores 0, and pop() switches
            // back to it. If no branch was active the value stays -1 and no switch follows.
            entry.returnBranch = _activeBranch;
            _setActiveBranch(branch);
        }
        _pushEntry(branch, std::move(entry));
    }
    _refreshViews();
    _notifyLocation();
}

void AppRouter::replace(const QString &location) {
    _ensureStarted();
    QList<Entry> *stack = const_cast<QList<Entry> *>(_topStack());
    // With no current page there is nothing to replace, so this is a plain go().
    if (!stack || stack->isEmpty()) {
        go(location);
        return;
    }
    const Resolution resolution = _resolve(location);
    Entry &top = stack->last();
    const int topBranch = stack == &_rootPages ? -1 : _activeBranch;
    const int branch = resolution.route ? resolution.branch : -1;
    // The same route in the same stack, such as a change of parameter or query, keeps the widget.
    // The old page key is carried over because it is still the same page, and the observer hears
    // nothing.
    if (resolution.route && resolution.route->name == top.state.name && branch == topBranch) {
        AppRouterState state = resolution.state;
        state.pageKey = top.state.pageKey;
        top.state = state;
        if (auto *page = qobject_cast<AppRoutePage *>(top.page.data())) page->setState(state);
        _notifyLocation();
        return;
    }
    // Another route: its page takes the top page's place in the same stack.
    const int returnBranch = top.returnBranch;
    // Ends the life of the reference `top`, which is why returnBranch was copied first.
    _removeEntry(topBranch, false);
    AppRoutePage *page = _buildPage(resolution, _navigatorFor(topBranch));
    // Carrying the return branch over lets going back from the new page still lead to the branch
    // the old one was opened from.
    Entry entry{page->state(), page, returnBranch};
    _pushEntry(topBranch, std::move(entry));
    _refreshViews();
    _notifyLocation();
}

void AppRouter::replaceNamed(const QString &name, const QHash<QString, QString> &pathParameters,
                             const QList<std::pair<QString, QString>> &queryParameters) {
    replace(namedLocation(name, pathParameters, queryParameters));
}

// The last page of a router without branches stays. With branches, a single root page can be
// popped if the shell is visible below it, and a single branch page can be popped if it was pushed
// from another branch.
bool AppRouter::canPop() const {
    if (_config.branches.isEmpty()) return _rootPages.size() > 1;
    if (!_rootPages.isEmpty()) return _shellVisible || _rootPages.size() > 1;
    if (_activeBranch < 0) return false;
    const QList<Entry> &stack = _branchPages.at(_activeBranch);
    return stack.size() > 1 || (!stack.isEmpty() && stack.last().returnBranch >= 0);
}

void AppRouter::pop() {
    if (!canPop()) return;
    // The popped page's keyboard goes back to its opener (or the nearest survivor on its way).
    const QList<Entry> *top = _topStack();
    const Entry popped = top && !top->isEmpty() ? top->last() : Entry{};
    QWidget *focus = QApplication::focusWidget();
    // Worked out before the removal, because hiding the page moves the focus away. No focus widget
    // at all also counts as the page having had the keyboard.
    const bool hadKeyboard = popped.page && (!focus || focus == popped.page || popped.page->isAncestorOf(focus));
    if (_config.branches.isEmpty() || !_rootPages.isEmpty()) {
        _removeEntry(-1, true);
    } else {
        // Read before _removeEntry() takes the entry that holds it.
        const int returnBranch = _branchPages.at(_activeBranch).last().returnBranch;
        _removeEntry(_activeBranch, true);
        if (returnBranch >= 0) _setActiveBranch(returnBranch);
    }
    _refreshViews();
    _notifyLocation();
    // Once the page below is on screen again (a shell may show it only for the new location).
    if (hadKeyboard && !popped.openerPath.isEmpty() && _view) {
        const QPointer<QWidget> window = _view->window();
        // Queued, so it runs after the current event has been handled. The call is dropped if the
        // router is destroyed before then, and the QPointer covers a window that has closed.
        QMetaObject::invokeMethod(this, [window, opener = popped.opener, path = popped.openerPath] {
            if (window) giveKeyboardBack(window, opener, path);
        }, Qt::QueuedConnection);
    }
}

// A scope that refuses is told so with false and the page stays. If there is nothing to go back
// to, the scope is not called.
bool AppRouter::maybePop() {
    QPointer<QWidget> page = currentPage();
    QPointer<AppPopScope> scope = page ? page->findChild<AppPopScope *>() : nullptr;
    if (scope && !scope->canPopNow()) {
        scope->onPopInvoked(false);
        return false;
    }
    if (!canPop()) return false;
    pop();
    // Still reachable after pop(), which only schedules the page for deletion; the QPointer covers
    // a scope that went away sooner.
    if (scope) scope->onPopInvoked(true);
    return true;
}

// A branch that has pages is shown with its stack unchanged, after the root pages above the shell
// are removed. An empty one goes through go(), redirects included, or stays as it is if no root
// location is configured for it.
void AppRouter::goBranch(int branch) {
    if (branch < 0 || branch >= _branchPages.size()) return;
    if (!_started) {
        _started = true;
        _ensureShell();
    }
    if (_branchPages.at(branch).isEmpty()) {
        if (branch < _config.branchRootLocations.size()) go(_config.branchRootLocations.at(branch));
        return;
    }
    _clearRootPages();
    _shellVisible = true;
    _setActiveBranch(branch);
    _refreshViews();
    _notifyLocation();
}

// Fills the pattern from the parameters: segments "book" and ":id" with id = 7 give /book/7.
// Parameters the pattern does not name are ignored. If a name occurs more than once the last one
// found is used, with root routes searched after the branches.
QString AppRouter::namedLocation(const QString &name, const QHash<QString, QString> &pathParameters,
                                 const QList<std::pair<QString, QString>> &queryParameters) const {
    const AppRouterRoute *found = nullptr;
    for (const auto &branch : _config.branches) {
        for (const auto &route : branch) {
            if (route.name == name) found = &route;
        }
    }
    for (const auto &route : _config.rootRoutes) {
        if (route.name == name) found = &route;
    }
    if (!found) throw StateError(QStringLiteral("No route named \"%1\"").arg(name));
    QStringList parts;
    for (const QString &part : AppLocation::pathSegments(found->path)) {
        if (part.startsWith(QLatin1Char(':'))) {
            const QString key = part.mid(1);
            if (!pathParameters.contains(key)) {
                throw StateError(QStringLiteral("Missing path parameter \"%1\" for route \"%2\"").arg(key, name));
            }
            // Each segment is encoded on its own before joining, so the slashes added below are
            // not encoded with it.
            parts << AppLocation::encodePathSegment(pathParameters.value(key));
        } else {
            parts << AppLocation::encodePathSegment(part);
        }
    }
    AppLocation location;
    location.path = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    location.query = AppLocation::encodeQuery(queryParameters);
    return location.toString();
}

// An unknown name or missing parameter throws before go() is reached, so the stacks are unchanged
// then.
void AppRouter::goNamed(const QString &name, const QHash<QString, QString> &pathParameters,
                        const QList<std::pair<QString, QString>> &queryParameters) {
    go(namedLocation(name, pathParameters, queryParameters));
}

void AppRouter::pushNamed(const QString &name, const QHash<QString, QString> &pathParameters,
                          const QList<std::pair<QString, QString>> &queryParameters) {
    push(namedLocation(name, pathParameters, queryParameters));
}

// Null with an empty stack, and also when the top entry's widget has been destroyed;
// currentState() still reports that entry's address.
QWidget *AppRouter::currentPage() const {
    const QList<Entry> *stack = _topStack();
    return stack && !stack->isEmpty() ? stack->last().page.data() : nullptr;
}

AppRouterState AppRouter::currentState() const {
    const QList<Entry> *stack = _topStack();
    return stack && !stack->isEmpty() ? stack->last().state : AppRouterState{};
}

QString AppRouter::currentLocation() const { return currentState().uri; }

// An index outside the branches, including -1 for the root navigator, gives an empty list.
QStringList AppRouter::branchStack(int branch) const {
    QStringList locations;
    if (branch < 0 || branch >= _branchPages.size()) return locations;
    for (const Entry &entry : _branchPages.at(branch)) locations << entry.state.uri;
    return locations;
}

QStringList AppRouter::rootStack() const {
    QStringList locations;
    for (const Entry &entry : _rootPages) locations << entry.state.uri;
    return locations;
}

// Called after the stacks and views have been updated, so listeners can query the router. It emits
// even if the address is the same as before.
void AppRouter::_notifyLocation() {
    emit locationChanged(currentLocation());
}

} // namespace inkvale
