/*
 * Runs the content of the desktop window: a bar of work tabs above a stack with the home page and
 * one page stack for each open work, kept in step with the router's location. A location comes in
 * through setCurrentLocation, goes to the tabs unless it is a sign-in modal, and _rebuild derives
 * the shown layer and the bar's state from it; moves go out through goToLocation. Opening and
 * switching works save the active work first and share _openWorkIntentRevision, so an older move
 * gives up when a newer one has started. Closing saves the open works with editor input held, then
 * hides the window or quits. Stored tabs are restored in the background, and none are written back
 * until that has finished.
 */
#include "app/desktop/desktop_workspace_shell.h"
#include "l10n/localization_runtime.h"

#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_bookshelf_home.h"
#include "app/desktop/desktop_save_recovery.h"
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_window_resize_grips.h"
#include "app/desktop/desktop_work_page_stack.h"
#include "app/desktop/desktop_work_route_cache.h"
#include "app/desktop/desktop_work_route_state.h"
#include "app/desktop/desktop_work_workspace_frame.h"
#include "app/desktop/desktop_workspace_commands.h"
#include "app/desktop/desktop_writing_mode_controller_impl.h"
#include "app/desktop/desktop_writing_mode_scope.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_location.h"
#include "app/navigation/app_route_observer.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_snack_bar.h"
#include "shared/domain/open_editor_registry.h"
#include "features/library/application/chapter_editor_repository.h"
#include "features/story/data/writing_session_store.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/retranslate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace inkvale {

namespace {
constexpr QLatin1StringView desktopShellSource{"desktop"};
// What waits for the first paint runs by then even when the window paints nothing (hidden
// at start, minimised).
constexpr int firstPaintFallbackMilliseconds = 2000;
// How long after the first paint the start is taken to have settled.
constexpr int workspaceShellStartSettledMilliseconds = 3000;

// The allocator keeps the pages of what the start built and let go of (pictures composed
// once, tables read and dropped) unless asked to give them back.
void workspaceShellReturnFreedHeap() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

// The frame's work settings: the edit-work dialog of the shell's commands.
QCoro::Task<bool> desktopShellEditWork(QPointer<DesktopWorkspaceShell> shell, QString workId) {
    // The frame keeps this as a callback, so the shell may be gone or without its commands when it
    // runs; that counts as "not saved".
    if (!shell || !shell->commands()) co_return false;
    co_return co_await shell->commands()->_openEditWorkDialog(workId);
}

QString chapterLocation(const QString &workId, const QString &chapterId) {
    return DesktopTabsController::workLocation(workId) + QStringLiteral("/chapter/") + AppLocation::encodeUriComponent(chapterId);
}

// The last chapter of kind chapter; none when the work has only prefaces, appendices and the like.
std::optional<PlumetChapter> lastRegularChapter(const QList<PlumetChapter> &chapters) {
    // Walks from the end, so the first match is the last one in reading order: for two chapters
    // followed by an appendix it is the second chapter.
    for (auto it = chapters.crbegin(); it != chapters.crend(); ++it) {
        if (it->kind == PlumetChapterKind::chapter) return *it;
    }
    return std::nullopt;
}

// Clears the flag on every way out, unless its owner is gone, and tells who waits for the turn.
class FlushingMark {
public:
    // The caller must have seen the flag clear before it makes a mark. The flag has to be a member
    // of the owner, since its address is used for as long as the owner lives.
    FlushingMark(QObject *owner, bool &flag, std::shared_ptr<DesktopSignalLatch> ended)
        : _owner(owner), _flag(&flag), _ended(std::move(ended)) {
        flag = true;
    }
    ~FlushingMark() {
        // The flush's frame can end after the shell was destroyed, and the flag went with the
        // shell; the guarded owner keeps this from writing to it.
        if (_owner) *_flag = false;
        // From the event loop: a waiter starts its own flush outside this one's unwinding.
        QMetaObject::invokeMethod(_ended.get(), &DesktopSignalLatch::fire, Qt::QueuedConnection);
    }

private:
    QPointer<QObject> _owner;
    bool *_flag;
    // Shared with the waiters. If the shell is gone and nobody waits, the latch dies with this
    // mark and Qt drops the queued call.
    std::shared_ptr<DesktopSignalLatch> _ended;
};
} // namespace

// Builds the window's parts in an order that later steps rely on: modes and layers, tabs, home,
// commands, then the first build. The slow work (modes, shortcuts, stored tabs) is started
// detached, so the constructor does not wait for it.
DesktopWorkspaceShell::DesktopWorkspaceShell(DesktopWorkspaceShellConfig config, QWidget *parent)
    : QWidget(parent), _config(std::move(config)), _workspaceStore(_config.workspacePreferences) {
    setObjectName(QStringLiteral("desktop-workspace-shell"));
    _flushEnded = std::make_shared<DesktopSignalLatch>();
    setAutoFillBackground(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _bar = new DesktopBookmarkBar(this);
    column->addWidget(_bar);
    // Immersion is never stored: every start begins outside it, with the defaults shown until
    // the stored modes are read.
    if (_config.writingModes) {
        _writingModes = _config.writingModes;
    } else {
        auto modes = std::make_shared<DesktopWritingModeControllerImpl>(_config.workspacePreferences, _config.clock);
        detachTask(modes->load(), desktopShellSource);
        _writingModes = std::move(modes);
        // Tells the destructor that the controller was made here, so that it may be cast to its
        // concrete type and disposed. One passed in through the config is left to its other
        // owners.
        _ownsWritingModes = true;
    }
    _layers = new QStackedWidget;
    _layers->setObjectName(QStringLiteral("desktop-workspace-body"));
    _writingModeScope = new DesktopWritingModeScope(_writingModes.get(), _layers, this);
    column->addWidget(_writingModeScope, 1);
    // Without a navigation shell the workspaces are the only layer, and _rebuild then chooses them
    // for any location.
    if (_config.navigationShell) _layers->addWidget(_config.navigationShell);
    _workspaces = new QStackedWidget(_layers);
    _workspaces->setObjectName(QStringLiteral("desktop-cached-workspaces"));
    _layers->addWidget(_workspaces);
    _emptyArea = new QWidget(_workspaces);
    _emptyArea->setFocusPolicy(Qt::NoFocus);
    _workspaces->addWidget(_emptyArea);
    // The page stack of each work is registered with this in _syncWorkScopes, so its pages reach
    // the app's route observer too.
    _forwarder = new RouteObserverForwarder(appRouteObserver(), this);

    // Start-up: the tabs first, so the location of a work opens its tab at once.
    _tabs = new DesktopTabsController(this);
    const bool authModal = isDesktopAuthModalLocation(_config.currentLocation);
    // A start on a sign-in modal has no workspace location of its own, so the home stands in as
    // what lies behind it.
    _lastWorkspaceLocation = authModal ? QStringLiteral("/home") : _config.currentLocation;
    if (!authModal) _tabs->observeLocation(_config.currentLocation);
    // Connected after the first location was observed: a change signalled by that call would run
    // _rebuild, which needs _commands, and those are created further down.
    connect(_tabs, &DesktopTabsController::changed, this, [this] {
        _persistWorkspace();
        _rebuild();
    });
    connect(_writingModes.get(), &DesktopWritingModeController::changed, this, &DesktopWorkspaceShell::_rebuild);

    // The home needs both the repository and a builder. Without one of them _homeScope stays null
    // and _rebuild falls back to a work or the empty area.
    if (_config.workspaceRepository && _config.homePageBuilder) {
        _homeScope = new QWidget(_workspaces);
        _homeScope->setObjectName(QStringLiteral("desktop-home-scope"));
        auto *homeLayout = new QVBoxLayout(_homeScope);
        homeLayout->setContentsMargins(0, 0, 0, 0);
        const QPointer<DesktopWorkspaceShell> self(this);
        _homePage = _config.homePageBuilder(_homeScope, [self](const PlumetWork &work) {
            if (self) detachTask(self->_openWork(work), desktopShellSource);
        });
        if (_homePage) homeLayout->addWidget(_homePage);
        _workspaces->addWidget(_homeScope);
    }

    connect(_bar, &DesktopBookmarkBar::homeRequested, this,
            [this] { detachTask(_navigateAway(QStringLiteral("/home")), desktopShellSource); });
    // The tab's location is asked for at the click, so the author returns to the place that tab
    // was last at.
    connect(_bar, &DesktopBookmarkBar::tabSelected, this,
            [this](const QString &workId) { detachTask(_navigateAway(_tabs->locationFor(workId)), desktopShellSource); });
    connect(_bar, &DesktopBookmarkBar::tabCloseRequested, this,
            [this](const QString &workId) { detachTask(_closeWork(workId), desktopShellSource); });
    connect(_bar, &DesktopBookmarkBar::minimizeRequested, this, &DesktopWorkspaceShell::_minimizeWindow);
    connect(_bar, &DesktopBookmarkBar::maximizeToggled, this, &DesktopWorkspaceShell::_toggleWindowMaximize);
    connect(_bar, &DesktopBookmarkBar::closeWindowRequested, this, &DesktopWorkspaceShell::_closeWindow);
    // Must exist before the first _rebuild, which asks the commands to describe the bar's work
    // actions.
    _commands = new DesktopWorkspaceCommands(this, PlatformProfile::current().isMacOS);
    detachTask(_commands, _commands->loadShortcutBindings(), desktopShellSource);
    _connectCommandBar();
    if (_config.workRouteCache) {
        connect(_config.workRouteCache.get(), &DesktopWorkRouteCache::changed, this, &DesktopWorkspaceShell::_rebuild);
    }
    if (_config.editorRegistry) {
        connect(_config.editorRegistry.get(), &OpenEditorRegistry::changes, this, &DesktopWorkspaceShell::_rebuild);
    }
    // This connection only logs. The saving belongs to the close and quit paths, which run before
    // the program is told to end.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &DesktopWorkspaceShell::_logUnsavedAtQuit);
    connectRetranslate(this, [this] { _rebuild(); });

    _grips = new DesktopWindowResizeGrips(this);
    // The window's close, move, resize and state changes, and Escape anywhere in the shell.
    qApp->installEventFilter(this);
    // The first build is called directly, as no signal has asked for one. With a navigation shell
    // and no location yet it returns at once, and setCurrentLocation builds later.
    _rebuild();

    // This timer runs even when the first paint came in time. The second run then finds no jobs,
    // because the first one took them.
    QTimer::singleShot(firstPaintFallbackMilliseconds, this, &DesktopWorkspaceShell::_finishFirstPaint);
    detachTask(_restoreWorkspace(), desktopShellSource);
    _installLifecycleChannel();
    // Jobs for the first paint run in the order they were added, so the dock's subscription, added
    // by _installLifecycleChannel, starts before this timer does.
    afterFirstPaint([self = QPointer<DesktopWorkspaceShell>(this)] {
        if (self) QTimer::singleShot(workspaceShellStartSettledMilliseconds, self, &workspaceShellReturnFreedHeap);
    });
    // The launch location went straight to the tabs above and not through _onNewLocation, where
    // titles are otherwise loaded, so its title is asked for here, one turn of the event loop
    // later.
    if (const auto workId = DesktopTabsController::workIdForLocation(_config.currentLocation); workId && !authModal) {
        const QPointer<DesktopWorkspaceShell> self(this);
        const QString id = *workId;
        QTimer::singleShot(0, this, [self, id] {
            if (self) detachTask(self->_loadTitle(id), desktopShellSource);
        });
    }
}

DesktopWorkspaceShell::~DesktopWorkspaceShell() {
    // A detached dock update may still share the channel, so the handler is taken off rather than
    // left to go with it.
    if (_lifecycleChannel) _lifecycleChannel->setMethodCallHandler(nullptr);
    // The cast holds because _ownsWritingModes is set just where the concrete controller was
    // created.
    if (_ownsWritingModes) static_cast<DesktopWritingModeControllerImpl *>(_writingModes.get())->dispose();
}

// Compares the path alone, so a query on the location does not change the answer. An empty
// location, before the router has spoken, is no modal.
bool DesktopWorkspaceShell::isDesktopAuthModalLocation(const QString &location) {
    if (location.isEmpty()) return false;
    const QString path = AppLocation::parse(location).path;
    const auto *end = std::end(desktopAuthModalPaths);
    return std::find(std::begin(desktopAuthModalPaths), end, path) != end;
}

bool DesktopWorkspaceShell::isUnderIntroduction() const {
    return AppLocation::parse(_config.currentLocation).path == QLatin1String("/onboarding");
}

// The location that the content follows. While a sign-in modal is up, the last location outside it
// is used, so the work or page behind the modal stays in place.
QString DesktopWorkspaceShell::workspaceLocation() const {
    return isDesktopAuthModalLocation(_config.currentLocation) ? _lastWorkspaceLocation : _config.currentLocation;
}

// Null for a work with no tab, and also once the stack itself was destroyed, as the map holds
// guarded pointers.
DesktopWorkPageStack *DesktopWorkspaceShell::workStack(const QString &workId) const {
    return _workStacks.value(workId).data();
}

DesktopWorkWorkspaceFrame *DesktopWorkspaceShell::workFrame(const QString &workId) const {
    return _workFrames.value(workId).data();
}

// The home, a work's scope or the empty area when the workspaces are in front, otherwise the
// navigation shell. _noteFirstPaint uses it to tell the content's paint from the bar's.
QWidget *DesktopWorkspaceShell::shownContent() const {
    QWidget *layer = _layers->currentWidget();
    return layer == _workspaces ? _workspaces->currentWidget() : layer;
}

// ---------------------------------------------------------------- locations

void DesktopWorkspaceShell::setCurrentLocation(const QString &location) {
    // An announcement of the same location refreshes the view but is no new intent: the revision
    // stays, and an opening that waits for its save goes on.
    if (location == _config.currentLocation) {
        _rebuild();
        return;
    }
    const bool launch = _config.currentLocation.isEmpty();
    _config.currentLocation = location;
    // A modal leaves the revision alone, so an opening under way survives it. Any other location
    // raises it: an _openWork that waits with revision 4 finds 5 and stops.
    if (!isDesktopAuthModalLocation(location)) {
        _lastWorkspaceLocation = location;
        ++_openWorkIntentRevision;
        _onNewLocation(location);
    }
    _rebuild();
    // The wish to reopen is taken out whether or not it is used. A launch that went elsewhere
    // therefore uses it up, and a later visit to the home does not reopen the work.
    const std::optional<QString> reopen = std::exchange(_launchReopenWorkId, std::nullopt);
    if (launch && reopen && AppLocation::parse(location).path == QLatin1String("/home") && _tabs->hasWork(*reopen)) {
        // Not while the router is still announcing this location.
        const QPointer<DesktopWorkspaceShell> self(this);
        const QString target = _tabs->locationFor(*reopen);
        QTimer::singleShot(0, this, [self, location, target] {
            if (self && self->_config.currentLocation == location) self->_navigate(target);
        });
    }
}

void DesktopWorkspaceShell::_onNewLocation(const QString &location) {
    _peripheralAction();
    const std::optional<QString> workId = DesktopTabsController::workIdForLocation(location);
    // Over the tab limit the new location is given up: its cached page is dropped, the author is
    // told, and the window returns to the active tab or, without one, to the home.
    if (workId && !_tabs->canOpenWork(*workId)) {
        if (_config.workRouteCache) _config.workRouteCache->remove(*workId);
        _showMessage(appText(QStringLiteral("desktopTooManyOpenWorks")));
        const std::optional<QString> active = _tabs->activeWorkId();
        const QString target = active ? _tabs->locationFor(*active) : QStringLiteral("/home");
        // Without this a fallback equal to the refused location would navigate to itself.
        if (target == location) return;
        // Not while the router is still announcing this location.
        const QPointer<DesktopWorkspaceShell> self(this);
        QTimer::singleShot(0, this, [self, location, target] {
            if (self && self->_config.currentLocation == location) self->_navigate(target);
        });
        return;
    }
    // Both lookups run detached, so the location change does not wait for the database. They are
    // asked for only when the tabs answer true for a work's location.
    if (_tabs->observeLocation(location) && workId) {
        detachTask(_loadTitle(*workId), desktopShellSource);
        detachTask(_openReadOnlyIfClosedToEditing(*workId, location), desktopShellSource);
    }
}

void DesktopWorkspaceShell::_navigate(const QString &location) {
    // Asks the router and changes nothing here: currentLocation is set in setCurrentLocation.
    // Without a callback the request is dropped.
    if (_config.goToLocation) _config.goToLocation(location);
}

void DesktopWorkspaceShell::_peripheralAction() { _writingModes->onPeripheralAction(); }

void DesktopWorkspaceShell::_showMessage(const QString &text) {
    AppSnackBar::show(this, text);
}

// ---------------------------------------------------------------- build

void DesktopWorkspaceShell::_rebuild() {
    // The router builds its frame before it has a location: nothing is laid out until the
    // location comes, so the first paint's layout is built once.
    if (_config.currentLocation.isEmpty() && _config.navigationShell) return;
    // Derives everything from the current state and keeps no progress of its own, so it can be
    // called after any change and as often as needed.
    const QString location = workspaceLocation();
    const DesktopWorkRouteState route = DesktopWorkRouteState::fromLocation(location);
    const bool atHome = AppLocation::parse(location).path == QLatin1String("/home");
    const bool showHome = atHome && _homeScope;
    const std::shared_ptr<DesktopWorkRouteCache> cache = _config.workRouteCache;
    // Going back to a lower page of a work drops the pages above it.
    if (cache && !route.workId.isEmpty() && _tabs->hasWork(route.workId)) {
        cache->activate(route.workId, AppLocation::parse(location).path);
    }
    // Comes before the choice below, which looks the scopes up: a tab opened a moment ago gets its
    // scope here.
    _syncWorkScopes();

    // First match wins: the home, the scope of the location's work, the first tab's scope, the
    // home as a fallback, then the empty area. The order matters for a location with no work: with
    // two tabs open the first tab's scope is made current, even if the navigation shell covers it.
    QWidget *shown = _emptyArea;
    if (showHome) {
        shown = _homeScope;
    } else if (QWidget *scope = _workScopes.value(route.workId)) {
        shown = scope;
    } else if (!_tabs->tabs().isEmpty()) {
        shown = _workScopes.value(_tabs->tabs().first().workId);
    } else if (_homeScope) {
        shown = _homeScope;
    }
    if (shown && _workspaces->currentWidget() != shown) _workspaces->setCurrentWidget(shown);
    // The navigation shell is shown just for locations that are neither a work nor a home this
    // shell can build. When no home page could be set up, "/home" therefore goes to the navigation
    // shell.
    const bool workspaces = !route.workId.isEmpty() || showHome || !_config.navigationShell;
    _layers->setCurrentWidget(workspaces ? static_cast<QWidget *>(_workspaces) : _config.navigationShell);

    DesktopBookmarkBarState state;
    state.tabs = _tabs->tabs();
    for (const DesktopWorkTab &tab : std::as_const(state.tabs)) {
        // Without a registry there are no editors to ask, so each tab shows as saved.
        state.saveStatuses.insert(tab.workId, _config.editorRegistry ? _config.editorRegistry->saveStatus(tab.workId)
                                                                     : OpenEditorSaveStatus::clean);
    }
    state.activeWorkId = _tabs->activeWorkId();
    state.homeActive = atHome;
    state.windowFullScreen = _windowFullScreen;
    _commands->describeWorkActions(state, route.workId, route.chapterId);
    // Many signals lead here, among them each change in the editor registry, so an unchanged state
    // is not set again. The work actions are filled in above so that they take part in the
    // comparison.
    if (!(state == _bar->state())) _bar->setState(state);
    _bar->setConcealed(_writingModes->isImmersive());
}

void DesktopWorkspaceShell::_syncWorkScopes() {
    const std::shared_ptr<DesktopWorkRouteCache> cache = _config.workRouteCache;
    QStringList open;
    for (const DesktopWorkTab &tab : _tabs->tabs()) open << tab.workId;
    // First pass: takes down the scopes of closed tabs, and also entries whose widget is already
    // gone, so that the second pass builds those afresh.
    for (auto it = _workScopes.begin(); it != _workScopes.end();) {
        if (open.contains(it.key()) && *it) {
            ++it;
            continue;
        }
        // The stack lets go of its pages before the scope that contains it is deleted. Taking it
        // out of the map first means that workStack no longer finds it.
        if (const auto stack = _workStacks.take(it.key())) stack->setPages({});
        _workFrames.remove(it.key());
        if (*it) {
            _workspaces->removeWidget(*it);
            (*it)->deleteLater();
        }
        it = _workScopes.erase(it);
    }
    for (const QString &workId : std::as_const(open)) {
        QPointer<QWidget> &scope = _workScopes[workId];
        // Built once per open tab and kept while the tab lives, so switching between works changes
        // the current widget and rebuilds nothing.
        if (!scope) {
            scope = new QWidget(_workspaces);
            scope->setObjectName(QStringLiteral("desktop-work-scope-") + workId);
            auto *layout = new QStackedLayout(scope);
            auto *placeholder = new QWidget(scope);
            placeholder->setObjectName(QStringLiteral("desktop-work-placeholder-") + workId);
            placeholder->setFocusPolicy(Qt::NoFocus);
            // The placeholder has to stay at index 0 and the frame or bare stack at index 1; the
            // choice of the current index below counts on these places.
            layout->addWidget(placeholder);
            auto *stack = new DesktopWorkPageStack(scope);
            stack->setObjectName(QStringLiteral("desktop-work-route-navigator-") + workId);
            _forwarder->observe(stack);
            // The frame loads its work through the repository. Without one the page stack stands
            // in the scope directly.
            if (_config.workspaceRepository) {
                auto *frame = new DesktopWorkWorkspaceFrame(_workFrameConfig(workId), stack, scope);
                layout->addWidget(frame);
                _workFrames.insert(workId, frame);
            } else {
                layout->addWidget(stack);
            }
            _workStacks.insert(workId, stack);
            _workspaces->addWidget(scope);
        }
        DesktopWorkPageStack *stack = _workStacks.value(workId);
        QList<QWidget *> pages;
        if (cache) {
            for (const DesktopWorkRouteEntry &entry : cache->entriesOf(workId)) {
                // An entry may have no page; it is left out, so the stack can hold fewer pages
                // than the cache has entries.
                if (entry.page) pages << entry.page;
            }
        }
        // Runs on each rebuild, so the pages are handed over only when the list differs.
        if (stack->pages() != pages) stack->setPages(pages);
        // The cast holds because each scope is created above with a QStackedLayout.
        auto *layout = static_cast<QStackedLayout *>(scope->layout());
        layout->setCurrentIndex(pages.isEmpty() ? 0 : 1);
        if (DesktopWorkWorkspaceFrame *frame = _workFrames.value(workId)) {
            const QList<DesktopWorkRouteEntry> entries = cache ? cache->entriesOf(workId) : QList<DesktopWorkRouteEntry>();
            // The last entry is the page on top. With a work's root below and a chapter above it,
            // the frame is told that chapter; with no entries the location is empty.
            const QString top = entries.isEmpty() ? QString() : entries.last().location;
            // Only the active work, at its bare location, before any chapter of it was shown.
            const DesktopWorkRouteState route = DesktopWorkRouteState::fromLocation(workspaceLocation());
            const bool autoOpen = route.workId == workId && route.isWorkRoot && cache && !cache->hasShownChapter(workId);
            frame->setRoute(DesktopWorkRouteState::fromLocation(top).chapterId, autoOpen);
        }
    }
}

// Fills in what a work's frame needs from the shell's config. Its callbacks hold a guarded
// pointer, so one that fires late does nothing.
DesktopWorkWorkspaceFrameConfig DesktopWorkspaceShell::_workFrameConfig(const QString &workId) {
    DesktopWorkWorkspaceFrameConfig frame;
    frame.workspaceRepository = _config.workspaceRepository;
    frame.workId = workId;
    const QPointer<DesktopWorkspaceShell> self(this);
    // A move from inside the frame goes straight to the router. The shell neither flushes the
    // editors for it nor counts an intent before the location arrives.
    frame.onNavigate = [self](const QString &location) {
        if (self) self->_navigate(location);
    };
    frame.writingModes = _writingModes.get();
    frame.editorRegistry = _config.editorRegistry;
    frame.graphViewRegistry = _config.graphViewRegistry;
    frame.clipboard = _config.clipboard;
    frame.settings = _config.settings;
    frame.session = _config.sessionController;
    frame.characterAvatars = _config.characterAvatars;
    frame.layoutPreferences = _config.workspacePreferences;
    frame.chapterColumnBuilder = _config.chapterColumnBuilder;
    frame.coverActionsFactory = _config.coverActionsFactory;
    frame.aiPanelLauncher = _config.aiPanelLauncher;
    frame.aiServices = _config.aiServices;
    frame.onOpenWorkSettings = [self, workId]() { return desktopShellEditWork(self, workId); };
    return frame;
}

// ---------------------------------------------------------------- restore and storing

QCoro::Task<> DesktopWorkspaceShell::_restoreWorkspace() {
    const QPointer<DesktopWorkspaceShell> self(this);
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    if (!repository) {
        _workspaceRestored = true;
        co_return;
    }
    // Remembered before the first wait, to tell afterwards whether the author moved while the tabs
    // were being read.
    const QString before = workspaceLocation();
    const std::optional<DesktopWorkspaceSnapshot> snapshot = co_await _workspaceStore.read();
    // Checked after each wait in this method: the shell may be destroyed while a read runs, and
    // its members are used directly afterwards.
    if (!self) co_return;

    std::optional<QString> storedActive;
    if (snapshot) {
        QList<DesktopWorkTab> restored;
        for (const DesktopWorkTab &tab : snapshot->tabs) {
            std::optional<PlumetWork> work;
            bool failed = false;
            // A read that throws costs this one tab and not the restore; the work is treated like
            // a missing one.
            try {
                work = co_await repository->getWork(tab.workId);
            } catch (...) {
                failed = true;
            }
            if (!self) co_return;
            // Missing, archived, trashed and sample works stay closed.
            if (failed || !desktopWorkCanOpenInTab(work) || work->isModelEssay) continue;
            QString location = tab.location;
            const DesktopWorkRouteState state = DesktopWorkRouteState::fromLocation(location);
            if (!state.chapterId.isEmpty()) {
                try {
                    const QList<PlumetChapter> chapters = co_await repository->listChapters(tab.workId);
                    const bool exists = std::any_of(chapters.begin(), chapters.end(),
                                                    [&](const PlumetChapter &c) { return c.id == state.chapterId; });
                    // The stored chapter may have been deleted since. If c5 is gone and the work
                    // now holds c1, c2 and an appendix, the tab opens at c2; with no regular
                    // chapter it opens at the work's own location.
                    if (!exists) {
                        const std::optional<PlumetChapter> last = lastRegularChapter(chapters);
                        location = last ? chapterLocation(tab.workId, last->id) : DesktopTabsController::workLocation(tab.workId);
                    }
                } catch (...) {
                    // The stored location stays.
                }
                if (!self) co_return;
            }
            // The title comes from the work just read, so one renamed since the snapshot shows its
            // present name.
            restored.append({tab.workId, work->title, location});
        }
        // The router may announce its first location only while the snapshot is read: that is
        // where the launch went, not a move away from it.
        const bool moved = !before.isEmpty() && workspaceLocation() != before;
        // If the author moved during the read, the tab active now stays active; otherwise the
        // stored one is taken. An empty location before the read means that the router had not
        // spoken yet, which does not count as a move.
        _tabs->restore(restored, moved ? _tabs->activeWorkId() : snapshot->activeWorkId, moved);
        storedActive = snapshot->activeWorkId;
    }

    const QString now = workspaceLocation();
    const std::optional<QString> workId = DesktopTabsController::workIdForLocation(now);
    if (now.isEmpty() && storedActive && _tabs->hasWork(*storedActive)) {
        // The launch location is not known yet: the reopening waits for it.
        _launchReopenWorkId = storedActive;
    } else if (!workId && !isDesktopAuthModalLocation(_config.currentLocation) &&
        AppLocation::parse(now).path == QLatin1String("/home") && (now == before || before.isEmpty()) && storedActive &&
        _tabs->hasWork(*storedActive)) {
        // The last active work reopens at launch.
        _navigate(_tabs->locationFor(*storedActive));
    } else if (workId) {
        // The restore has replaced the list of tabs, so the work shown now is observed again to
        // have its tab.
        _tabs->observeLocation(now);
    }
    // Drops cached pages of works that ended up without a tab, for instance one whose stored tab
    // was not restored.
    if (_config.workRouteCache) {
        QSet<QString> open;
        for (const DesktopWorkTab &tab : _tabs->tabs()) open.insert(tab.workId);
        _config.workRouteCache->retainOnly(open);
    }
    // Set before the writes below, since _persistWorkspace returns while this is false. That also
    // keeps the tabs' changes during the restore from replacing the stored list with a partial
    // one.
    _workspaceRestored = true;
    // The write syncs the preferences file on this thread: a start that changed nothing of what
    // was stored writes nothing, and the first empty workspace is stored after the first paint.
    const DesktopWorkspaceSnapshot current{_tabs->tabs(), _tabs->activeWorkId()};
    if (!snapshot && current == DesktopWorkspaceSnapshot{}) {
        afterFirstPaint([self] {
            if (self) self->_persistWorkspace();
        });
    } else if (!snapshot || current != *snapshot) {
        _persistWorkspace();
    }
}

void DesktopWorkspaceShell::_persistWorkspace() {
    // The tabs' changed signal leads here, also before the restore has ended. Writing then would
    // overwrite the stored tabs before they were read.
    if (!_workspaceRestored || !_config.workspaceRepository) return;
    detachTask(_workspaceStore.write({_tabs->tabs(), _tabs->activeWorkId()}), desktopShellSource);
}

QCoro::Task<> DesktopWorkspaceShell::_loadTitle(QString workId) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    // One read per work at a time. The id is taken out again after a failure too, so a later call
    // can try once more; until then the tab keeps the title it has.
    if (!repository || _titleLoads.contains(workId)) co_return;
    const QPointer<DesktopWorkspaceShell> self(this);
    _titleLoads.insert(workId);
    std::optional<PlumetWork> work;
    try {
        work = co_await repository->getWork(workId);
    } catch (...) {
        work.reset();
    }
    if (!self) co_return;
    self->_titleLoads.remove(workId);
    if (work) self->_tabs->setTitle(workId, work->title);
}

// A work in the archive or the trash is shown on its own page, which says so, never in an
// editor.
QCoro::Task<> DesktopWorkspaceShell::_openReadOnlyIfClosedToEditing(QString workId, QString location) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    // Without a chapter the location is already the work's own page, and there is nowhere to
    // redirect to.
    if (!repository || DesktopWorkRouteState::fromLocation(location).chapterId.isEmpty()) co_return;
    const QPointer<DesktopWorkspaceShell> self(this);
    std::optional<PlumetWork> work;
    try {
        work = co_await repository->getWork(workId);
    } catch (...) {
        co_return;
    }
    // Redirects only if the author is still at the location that was asked about. A work that was
    // not found is left where it is.
    if (!self || !work || desktopWorkCanOpenInTab(work) || self->_config.currentLocation != location) co_return;
    self->_navigate(DesktopTabsController::workLocation(workId));
}

// ---------------------------------------------------------------- navigation

QCoro::Task<> DesktopWorkspaceShell::_openWork(PlumetWork work, std::optional<quint64> intentRevision) {
    const QPointer<DesktopWorkspaceShell> self(this);
    const QString workId = work.id;
    // Asked before the save, so a full tab bar is reported without disturbing the open editors.
    if (!_tabs->canOpenWork(workId)) {
        _showMessage(appText(QStringLiteral("desktopTooManyOpenWorks")));
        co_return;
    }
    // A caller that already waited under its own number passes it in; otherwise this opening
    // becomes the newest intent and ends older ones.
    const quint64 revision = intentRevision ? *intentRevision : ++_openWorkIntentRevision;
    const bool flushed = co_await _flushCurrentWork();
    if (!flushed || !self || revision != self->_openWorkIntentRevision) co_return;

    // A work that has a tab goes back to where that tab stands, with no look at its chapters. If
    // it is already there, nothing is announced.
    if (_tabs->hasWork(workId)) {
        const QString target = _tabs->locationFor(workId);
        if (_config.currentLocation != target) {
            _peripheralAction();
            _navigate(target);
        }
        co_return;
    }

    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    if (repository) {
        std::optional<QString> target;
        bool stale = false;
        try {
            // Read again because the work passed in comes from an earlier list and may have been
            // archived or trashed since.
            const std::optional<PlumetWork> current = co_await repository->getWork(workId);
            // Worked out anew after each successful read. The shell is tested first, so the
            // counter is not read from a shell that is gone.
            stale = !self || revision != self->_openWorkIntentRevision;
            // Archived and trashed works open on their own page, read-only.
            const bool editable = !current || desktopWorkCanOpenInTab(current);
            if (!stale && editable) {
                const QList<PlumetChapter> chapters = co_await repository->listChapters(workId);
                stale = !self || revision != self->_openWorkIntentRevision;
                if (!stale && !chapters.isEmpty()) {
                    const std::optional<WritingSession> session = co_await WritingSessionStore::read(workId);
                    stale = !self || revision != self->_openWorkIntentRevision;
                    std::optional<PlumetChapter> chapter;
                    for (const PlumetChapter &candidate : chapters) {
                        // The chapter of the last writing session is preferred if it still exists.
                        // With a preface p1, chapters c1 and c2 and an appendix a1, a session at
                        // c1 opens c1, a session at a deleted chapter opens c2, and a work holding
                        // p1 alone opens p1.
                        if (session && candidate.id == session->chapterId) chapter = candidate;
                    }
                    if (!chapter) chapter = lastRegularChapter(chapters);
                    if (!chapter) chapter = chapters.last();
                    target = chapterLocation(workId, chapter->id);
                }
            }
        } catch (...) {
            // Falls back to the work's own location.
            target.reset();
        }
        // A read that throws leaves stale at its last value, so the shell is asked for again here
        // and the revision once more before the fallback below.
        if (stale || !self) co_return;
        if (target) {
            _peripheralAction();
            _navigate(*target);
            co_return;
        }
    }
    if (!self || revision != _openWorkIntentRevision) co_return;
    _peripheralAction();
    _navigate(DesktopTabsController::workLocation(workId));
}

QCoro::Task<> DesktopWorkspaceShell::_navigateAway(QString location) {
    // Asking for the location already shown is no move: it saves nothing and leaves other openings
    // running.
    if (_config.currentLocation == location) co_return;
    const QPointer<DesktopWorkspaceShell> self(this);
    const quint64 revision = ++_openWorkIntentRevision;
    const bool flushed = co_await _flushCurrentWork();
    if (!flushed || !self || revision != self->_openWorkIntentRevision) co_return;
    _peripheralAction();
    // The router may have reached the target while the save ran; it is not sent there twice.
    if (_config.currentLocation != location) _navigate(location);
}

// Saves the active work before a move. True means the caller may leave. False covers a flush
// already running, an author who chose to stay, a failed save and a location or active tab that
// changed meanwhile. With no active work there is nothing to save and the answer is true.
QCoro::Task<bool> DesktopWorkspaceShell::_flushCurrentWork() {
    // Does not wait: a second click during a save is dropped. Callers that have to get their turn
    // use _flushCurrentWorkInTurn.
    if (_flushingCurrentWork) co_return false;
    const QPointer<DesktopWorkspaceShell> self(this);
    // Taken after the check above, so a refused call does not clear the flag of the flush that is
    // running. It is cleared on each way out, also when this coroutine is left by an exception.
    const FlushingMark mark(this, _flushingCurrentWork, _flushEnded);
    const std::optional<QString> active = _tabs->activeWorkId();
    const QString location = _config.currentLocation;
    bool failed = false;
    try {
        if (active) {
            const bool leave =
                co_await flushDesktopEditorOrRecover(this, _config.editorRegistry, *active, _config.clipboard);
            if (!leave) co_return false;
        }
    } catch (...) {
        failed = true;
    }
    if (!self) co_return false;
    // The answer holds for the work and place it was asked for. If either changed during the wait,
    // the move is cancelled, even though the save succeeded.
    const bool same = _tabs->activeWorkId() == active && _config.currentLocation == location;
    if (failed) {
        // The message is held back when the author is already elsewhere, since it speaks of a
        // switch that was cancelled.
        if (same) {
            _showMessage(appText(QStringLiteral("desktopChapterUnsavedSwitchCancelled")));
        }
        co_return false;
    }
    co_return same;
}

QCoro::Task<bool> DesktopWorkspaceShell::_flushCurrentWorkInTurn() {
    const QPointer<DesktopWorkspaceShell> self(this);
    // A loop, because the signal wakes all who wait: of two waiters the first to resume starts its
    // own flush, and the second finds the flag set again and waits for the next signal.
    while (self && self->_flushingCurrentWork) {
        // Shared: the running flush tells it even when the shell goes meanwhile.
        const std::shared_ptr<DesktopSignalLatch> ended = self->_flushEnded;
        co_await qCoro(ended.get(), &DesktopSignalLatch::fired);
    }
    if (!self) co_return false;
    co_return co_await self->_flushCurrentWork();
}

QCoro::Task<> DesktopWorkspaceShell::_closeWork(QString workId) {
    const QPointer<DesktopWorkspaceShell> self(this);
    // The active work goes through _flushCurrentWork, which also cancels when the author moves
    // during the save. A background work is saved on its own, so it does not depend on the shown
    // location.
    if (_tabs->activeWorkId() == workId) {
        const bool flushed = co_await _flushCurrentWork();
        if (!flushed) co_return;
    } else if (_config.editorRegistry) {
        // A background work gets the same time limit and rescue as the shown one.
        bool saved = false;
        try {
            saved = co_await flushDesktopEditorOrRecover(this, _config.editorRegistry, workId, _config.clipboard);
        } catch (...) {
            saved = false;
        }
        if (!self) co_return;
        if (!saved) {
            _showMessage(appText(QStringLiteral("desktopWorkUnsavedCloseCancelled")));
            co_return;
        }
        // The author may have switched to this tab while it was being saved in the background, and
        // may have typed in it. It is then flushed once more as the active work.
        if (_tabs->activeWorkId() == workId) {
            const bool flushed = co_await _flushCurrentWork();
            if (!flushed) co_return;
        }
    }
    if (!self) co_return;
    // The tab and its cached pages go after the saves have succeeded, so a cancelled close leaves
    // both as they were. Navigation follows only when the tabs name a next location.
    const std::optional<QString> next = _tabs->close(workId);
    if (_config.workRouteCache) _config.workRouteCache->remove(workId);
    if (next) {
        _peripheralAction();
        _navigate(*next);
    }
}

// Saves a work's editors and takes the page of one chapter off its stack. True means the caller
// may go on, including when the chapter has no page; false means that the save failed, the author
// stayed or the shell is gone.
QCoro::Task<bool> DesktopWorkspaceShell::_closeChapter(QString workId, QString chapterId) {
    const std::shared_ptr<DesktopWorkRouteCache> cache = _config.workRouteCache;
    if (!cache || chapterId.isEmpty()) co_return true;
    // Gives a copy of the entry, so it stays usable after the cache has removed its own.
    const auto pageOfChapter = [&]() -> std::optional<DesktopWorkRouteEntry> {
        for (const DesktopWorkRouteEntry &entry : cache->entriesOf(workId)) {
            if (DesktopWorkRouteState::fromLocation(entry.location).chapterId == chapterId) return entry;
        }
        return std::nullopt;
    };
    if (!pageOfChapter()) co_return true;
    const QPointer<DesktopWorkspaceShell> self(this);
    bool saved = false;
    try {
        saved = co_await flushDesktopEditorOrRecover(this, _config.editorRegistry, workId, _config.clipboard);
    } catch (...) {
        saved = false;
    }
    if (!self) co_return false;
    if (!saved) {
        _showMessage(appText(QStringLiteral("desktopChapterUnsavedDeleteCancelled")));
        co_return false;
    }
    // Looked up again: the stack may have changed while the editors were saved.
    const std::optional<DesktopWorkRouteEntry> page = pageOfChapter();
    if (!page) co_return true;
    const QList<DesktopWorkRouteEntry> before = cache->entriesOf(workId);
    // Has to be worked out before the removal, while the chapter can still be seen at the top of
    // the stack.
    const bool wasShown = _tabs->activeWorkId() == workId && !before.isEmpty() && before.last().path == page->path;
    cache->removePath(workId, page->path);
    if (wasShown) {
        // Shows the page that is now on top. With the work's root, c1 and c2 stacked, closing c2
        // leads to c1, while closing c1 under c2 moves nowhere.
        const QList<DesktopWorkRouteEntry> after = cache->entriesOf(workId);
        _navigate(after.isEmpty() ? DesktopTabsController::workLocation(workId) : after.last().location);
    }
    co_return true;
}

// ---------------------------------------------------------------- close and quit

namespace {

QCoro::Task<> keepRescuedDraft(std::function<QCoro::Task<>(QString)> keep, std::shared_ptr<QSet<QString>> rescued,
                               QString workId, QString draft) {
    // Marked before the wait, so the author's choice counts even if keeping the draft fails. The
    // mark is also made when there is no keeper, as for a tab without a chapter.
    rescued->insert(workId);
    if (keep) co_await keep(std::move(draft));
}

// The keeper runs only when the author leaves with the draft of a work that could not be
// saved: it remembers that work, then keeps the draft as before.
std::function<QCoro::Task<>(QString)> rescuedDraftKeeper(std::function<QCoro::Task<>(QString)> keep,
                                                         std::shared_ptr<QSet<QString>> rescued, QString workId) {
    // The closure is no coroutine itself: it hands copies to one that takes them by value, so the
    // task does not depend on this closure staying alive.
    return [keep = std::move(keep), rescued = std::move(rescued), workId = std::move(workId)](QString draft) {
        return keepRescuedDraft(keep, rescued, workId, std::move(draft));
    };
}

} // namespace

// Runs the saving passes over the open tabs through the exit coordinator. False means that a work
// stayed unsaved or a step threw, and the author has been told; a shell that is gone has nothing
// left to save and counts as true.
QCoro::Task<bool> DesktopWorkspaceShell::_flushOpenWorkEditors() {
    const QPointer<DesktopWorkspaceShell> self(this);
    // Named: a closure that is a temporary of an awaited expression is destroyed twice by GCC 12.
    std::function<QCoro::Task<bool>()> action = [self]() -> QCoro::Task<bool> {
        if (!self) co_return true;
        const std::shared_ptr<OpenEditorRegistry> registry = self->_config.editorRegistry;
        const std::shared_ptr<AppClipboardService> clipboard = self->_config.clipboard;
        bool saved = true;
        try {
            // A work changed again after its flush (a failed save's retry, an AI result) gets
            // another pass; the last pass is whatever it leaves.
            for (int pass = 0; pass < exitFlushPasses && saved && self; ++pass) {
                if (registry) {
                    for (const DesktopWorkTab &tab : self->_tabs->tabs()) {
                        // The author already chose to leave with this work's draft: asking
                        // again on the next pass would never let the window go.
                        if (self->_rescuedAtExit->contains(tab.workId)) continue;
                        // One hung editor must not block closing forever: each work gets the
                        // same limit and rescue as a switch, and a rescued draft is also kept
                        // beside its chapter.
                        std::function<QCoro::Task<>(QString)> keepDraft =
                            rescuedDraftKeeper(self->_recoveryDraftKeeper(tab), self->_rescuedAtExit, tab.workId);
                        // A refused or failed save ends the pass and, through saved, the passes
                        // after it. The works before it in the tab order stay saved.
                        saved = co_await flushDesktopEditorOrRecover(self, registry, tab.workId, clipboard,
                                                                     std::move(keepDraft));
                        if (!saved || !self) break;
                    }
                }
                // The list of tabs is written by detached tasks; waiting for them here means that
                // an exit does not overtake the last one.
                if (saved && self) co_await self->_workspaceStore._waitForPendingWrites();
                if (!self || self->_openWorksClean()) break;
            }
        } catch (...) {
            saved = false;
        }
        if (!saved && self) {
            self->_showMessage(appText(QStringLiteral("desktopAWorkUnsavedCloseCancelled")));
        }
        co_return saved;
    };
    const bool saved = co_await _exitCoordinator.flush(std::move(action));
    co_return saved;
}

// The event filter has already refused the window's own close. What hides the window or ends the
// program is _performNativeExit, run through the exit coordinator.
QCoro::Task<> DesktopWorkspaceShell::_handleNativeWindowClose() {
    const QPointer<DesktopWorkspaceShell> self(this);
    std::function<QCoro::Task<>()> action = [self]() -> QCoro::Task<> {
        if (self) co_await self->_performNativeExit();
    };
    co_await _exitCoordinator.close(std::move(action));
}

bool DesktopWorkspaceShell::_openWorksClean() const {
    if (!_config.editorRegistry) return true;
    for (const DesktopWorkTab &tab : _tabs->tabs()) {
        // A work whose draft was rescued still has unsaved changes. It is passed over because the
        // author agreed to leave it so; otherwise the passes would keep coming back to it.
        if (_rescuedAtExit->contains(tab.workId)) continue;
        if (_config.editorRegistry->saveStatus(tab.workId) != OpenEditorSaveStatus::clean) return false;
    }
    return true;
}

// On true the input hold taken here is still in place, and the caller must release or park it. On
// false and on an exception it is released before returning, so the editors can be used again.
QCoro::Task<bool> DesktopWorkspaceShell::_flushOpenWorkEditorsForExit() {
    const QPointer<DesktopWorkspaceShell> self(this);
    // A choice to leave with a draft lasts for one exit. After a cancelled close the next one asks
    // again.
    _rescuedAtExit->clear();
    // A key the editors took while their last save ran could be refused while a later one
    // was taken: from here on they take none, and every key typed before is saved.
    _holdEditorInput();
    bool saved = true;
    try {
        // A save that ends in a failure's retry, or text changed by other means (an AI
        // result), can leave a work unsaved after a pass: it gets another.
        for (int round = 0; round < exitFlushPasses && saved && self; ++round) {
            saved = co_await _flushOpenWorkEditors();
            if (!saved || !self || self->_openWorksClean()) break;
        }
    } catch (...) {
        if (self) self->_releaseEditorInput();
        throw;
    }
    // With the shell gone there is no hold left to release, and the answer is false, so no quit is
    // allowed on the strength of it.
    if (!self) co_return false;
    if (!saved) self->_releaseEditorInput();
    co_return saved;
}

QCoro::Task<> DesktopWorkspaceShell::_stopAnalysesForExit() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    if (!repository) co_return;
    co_await repository->storyRepository().liveAnalysisRuns().stopAllForExit();
}

// Ends a window close in one of three ways: the window stays because a save failed, it hides while
// a tray icon can bring it back, or the program quits. An exception in any step leads to a message
// and no exit.
QCoro::Task<> DesktopWorkspaceShell::_performNativeExit() {
    const QPointer<DesktopWorkspaceShell> self(this);
    bool failed = false;
    try {
        // Without a tray the close quits: a book analysis under way is paused where it stands,
        // to be continued at the next start, rather than waited for.
        if (!_hasTray()) co_await _stopAnalysesForExit();
        if (!self) co_return;
        const bool saved = co_await self->_flushOpenWorkEditorsForExit();
        // The flush has already given the message and released the input here.
        if (!saved || !self) co_return;
        try {
            if (self->_hasTray()) {
                if (self->_window) self->_window->hide();
                // The editors come back with the window, from the tray.
                self->_releaseEditorInputAfterPendingEvents();
            } else {
                // The program ends: the editors take no more keys.
                self->_parkEditorInputHold();
                if (self->_config.quitApplication) {
                    // Without a tray icon a hidden window could come back only by starting again.
                    self->_config.quitApplication();
                } else {
                    QCoreApplication::quit();
                }
            }
        } catch (...) {
            // The hold from the flush would otherwise outlive the failed exit and leave a visible
            // window whose editors take no keys.
            self->_releaseEditorInput();
            throw;
        }
    } catch (...) {
        failed = true;
    }
    if (failed && self) {
        self->_showMessage(appText(QStringLiteral("desktopUnableToCloseTheWindowPlease")));
    }
}

void DesktopWorkspaceShell::_holdEditorInput() {
    // Holds are counted, and only the first and the last reach the registry. With two exits
    // overlapping the count is 2; the first release brings it to 1 and the editors stay held until
    // the second.
    if (_editorInputHolds++ == 0 && _config.editorRegistry) _config.editorRegistry->setInputHeld(true);
}

void DesktopWorkspaceShell::_releaseEditorInput() {
    // A release without a hold is ignored, so the count cannot fall below zero.
    if (_editorInputHolds == 0) return;
    if (--_editorInputHolds == 0 && _config.editorRegistry) _config.editorRegistry->setInputHeld(false);
}

void DesktopWorkspaceShell::_releaseEditorInputAfterPendingEvents() {
    // Queued, so that events already waiting when the window was hidden still meet held editors.
    QMetaObject::invokeMethod(this, [this] { _releaseEditorInput(); }, Qt::QueuedConnection);
}

// Notes that a hold is left in place by an exit that was allowed. The hold itself stays in
// _editorInputHolds; the event filter releases it when the window is shown or activated again.
void DesktopWorkspaceShell::_parkEditorInputHold() { ++_parkedEditorInputHolds; }

std::function<QCoro::Task<>(QString)> DesktopWorkspaceShell::_recoveryDraftKeeper(const DesktopWorkTab &tab) const {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    const QString chapterId = DesktopWorkRouteState::fromLocation(tab.location).chapterId;
    // Without a chapter there is nothing to keep the draft beside. The empty function is a valid
    // answer, which keepRescuedDraft tests for.
    if (!repository || chapterId.isEmpty()) return {};
    // This closure is a coroutine that uses its captures, so whoever calls it must keep it alive
    // until the task has ended. keepRescuedDraft does so by holding it as a parameter in its own
    // frame.
    return [repository, chapterId, workId = tab.workId](QString draft) -> QCoro::Task<> {
        ChapterEditorRepository chapters(repository);
        co_await chapters.writeRecoveryDraft(chapterId, workId, draft);
    };
}

// Leaves a trace for quits that did not pass through the saving exit, and for works left with a
// rescued draft. It runs as the program ends and saves nothing.
void DesktopWorkspaceShell::_logUnsavedAtQuit() {
    if (!_config.editorRegistry) return;
    for (const DesktopWorkTab &tab : _tabs->tabs()) {
        if (_config.editorRegistry->saveStatus(tab.workId) == OpenEditorSaveStatus::clean) continue;
        AppDiagnostics::logErrorText(QStringLiteral("quitting with unsaved changes in work %1").arg(tab.workId),
                                     QStringLiteral("DesktopWorkspaceShell"), std::nullopt, desktopShellSource);
    }
}

// ---------------------------------------------------------------- window

void DesktopWorkspaceShell::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The enclosing window may not exist when the shell is constructed, so it is looked up at each
    // show.
    _watchWindow();
}

void DesktopWorkspaceShell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _grips->place();
}

void DesktopWorkspaceShell::_watchWindow() {
    QWidget *top = window();
    // Nothing to do for the window already watched. A shell that is itself the top-level window is
    // not watched either, so the filter's window cases do not apply to it.
    if (top == _window || top == this) return;
    _window = top;
    // Read from the window, since it may have started maximised, before any state change could
    // reach the filter.
    _windowFullScreen = top->isMaximized() || top->isFullScreen();
    _grips->setEnabled(!_windowFullScreen);
    _rebuild();
}

// Installed on the application, so it sees the events of all widgets and sorts them quickly. It
// swallows two things, the window's close and an Escape that ends immersion, and lets the rest
// pass.
bool DesktopWorkspaceShell::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _window && _window) {
        switch (event->type()) {
        case QEvent::Close:
            // Nothing closes directly: every open work is saved first.
            event->ignore();
            // The event must be answered now, while saving takes several turns of the loop. The
            // close is therefore refused and the real exit runs detached.
            detachTask(_handleNativeWindowClose(), desktopShellSource);
            return true;
        case QEvent::Show:
        case QEvent::WindowActivate:
            // A quit that was allowed but did not end the program: the editors take keys again.
            for (; _parkedEditorInputHolds > 0; --_parkedEditorInputHolds) _releaseEditorInput();
            break;
        case QEvent::Move:
            _persistNativeWindowPosition();
            break;
        case QEvent::Resize:
            _persistNativeWindowBounds();
            break;
        case QEvent::WindowStateChange:
            _onWindowStateChange(static_cast<QWindowStateChangeEvent *>(event)->oldState());
            break;
        default:
            break;
        }
        return false;
    }
    // Paints are looked at only until the first one that counts, as this runs for each widget's
    // events.
    if (!_firstPaintDone && event->type() == QEvent::Paint) _noteFirstPaint(watched);
    // Escape ends immersion wherever the focus is in the shell.
    if (event->type() == QEvent::KeyPress && _writingModes->isImmersive() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Escape in a dialog or another window is left to that window, because isAncestorOf covers
        // widgets of the shell's own window only. The filter swallows the key, so the focused
        // editor does not see it.
        if (widget && (widget == this || isAncestorOf(widget))) {
            _writingModes->exitImmersive(QStringLiteral("escape"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopWorkspaceShell::afterFirstPaint(std::function<void()> job) {
    // The flag is set at the paint, two turns of the loop before the waiting jobs run. A job added
    // in between runs at once, ahead of them.
    if (_firstPaintDone) {
        job();
        return;
    }
    _afterFirstPaintJobs << std::move(job);
}

void DesktopWorkspaceShell::_noteFirstPaint(QObject *painted) {
    auto *widget = qobject_cast<QWidget *>(painted);
    QWidget *shown = shownContent();
    // A paint of the bar does not count; it has to be the shown content or something inside it.
    if (!widget || !shown || (widget != shown && !shown->isAncestorOf(widget))) return;
    // The home counts once it shows the works.
    if (shown == _homeScope) {
        const auto *home = qobject_cast<const DesktopBookshelfHome *>(_homePage.data());
        if (home && !home->works()) return;
    }
    // Set now, not when the jobs run, so that the following paints do not schedule them again.
    _firstPaintDone = true;
    // Two turns of the loop: behind the paint under way, then behind what came in meanwhile
    // (the author's first key or click goes first).
    const QPointer<DesktopWorkspaceShell> self(this);
    QTimer::singleShot(0, this, [self] {
        QTimer::singleShot(0, self, [self] {
            if (self) self->_finishFirstPaint();
        });
    });
}

void DesktopWorkspaceShell::_finishFirstPaint() {
    _firstPaintDone = true;
    // Reached from the paint and from the fallback timer. The list is emptied before the jobs run,
    // so none runs twice, and a job that adds another has it run at once.
    const QList<std::function<void()>> jobs = std::exchange(_afterFirstPaintJobs, {});
    for (const auto &job : jobs) job();
}

void DesktopWorkspaceShell::_onWindowStateChange(Qt::WindowStates previous) {
    // The event carries the old state and the window already has the new one; comparing both shows
    // what changed.
    const Qt::WindowStates now = _window->windowState();
    const bool wasMaximized = previous & Qt::WindowMaximized;
    const bool isMaximized = now & Qt::WindowMaximized;
    // Written only when the maximised state itself changed, so minimising or going full screen
    // writes nothing here.
    if (isMaximized != wasMaximized && _windowPreferences) {
        _windowPreferences->setValue(QStringLiteral("desktop.window.maximized.v1"), isMaximized);
        _windowPreferences->sync();
    }
    // The resize of a restore may arrive while the window still counts as maximised, and is then
    // not stored; the normal size is stored here instead.
    if (wasMaximized && !isMaximized) _persistNativeWindowBounds();
    _windowFullScreen = now & (Qt::WindowMaximized | Qt::WindowFullScreen);
    _grips->setEnabled(!_windowFullScreen);
    _rebuild();
}

void DesktopWorkspaceShell::_persistNativeWindowPosition() {
    // A maximised or full-screen window keeps the last normal position in the preferences, so that
    // it can be restored to it.
    if (!_windowPreferences || !_window || (_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    _windowPreferences->setValue(QStringLiteral("desktop.window.x.v1"), double(_window->x()));
    _windowPreferences->setValue(QStringLiteral("desktop.window.y.v1"), double(_window->y()));
}

void DesktopWorkspaceShell::_persistNativeWindowBounds() {
    if (!_windowPreferences || !_window || (_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    const QSize size = _window->size();
    // A size with either side too small is dropped whole: 1000 by 599 stores nothing, 900 by 600
    // is stored.
    if (size.width() < 900 || size.height() < 600) return;
    _windowPreferences->setValue(QStringLiteral("desktop.window.width.v1"), double(size.width()));
    _windowPreferences->setValue(QStringLiteral("desktop.window.height.v1"), double(size.height()));
}

void DesktopWorkspaceShell::_minimizeWindow() {
    if (_window) _window->showMinimized();
}

// Maximises and restores; a full-screen window is restored.
void DesktopWorkspaceShell::_toggleWindowMaximize() {
    if (!_window) return;
    if (_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        _window->showNormal();
    } else {
        _window->showMaximized();
    }
    // The bar is updated at once from the state just asked for. The window's own state change
    // passes through _onWindowStateChange and sets the same flag from what really happened.
    _windowFullScreen = _window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    _rebuild();
}

void DesktopWorkspaceShell::_closeWindow() {
    // Sends the window a close event, which the event filter turns into the saving exit, so the
    // bar's button and the system's close take the same path.
    if (_window) _window->close();
}

} // namespace inkvale
