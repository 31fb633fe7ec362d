/*
 * Builds the application's frame from the services found in the registry, as one of two layouts
 * fixed at construction. On a desktop platform it fills a config with callbacks and optional
 * services, moves that into a workspace, then attaches the remaining hooks through the workspace's
 * commands and registers a closer for open works. Elsewhere it wraps the navigation shell in a
 * scope and floats a toolbar over it. Both layouts listen to the router: a location change runs
 * _refresh, which passes the location to the workspace or recomputes the toolbar, while a toolbar
 * tap travels back through _selectTab to the router.
 */
#include "app/shell/app_shell.h"

#include "features/community/data/community_repository.h"
#include "features/submission/data/submission_repository.h"
#include "features/submission/presentation/submission_routes.h"
#include "app/desktop/desktop_bookshelf_home.h"
#include "app/desktop/desktop_cover_actions.h"
#include "app/desktop/desktop_open_work_closer.h"
#include "app/desktop/desktop_work_route_cache.h"
#include "app/desktop/desktop_work_actions.h"
#include "app/desktop/desktop_workspace_commands.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_location.h"
#include "app/navigation/app_router.h"
#include "app/navigation/app_shell_tabs.h"
#include "app/platform/app_preferences.h"
#include "app/platform/platform_profile.h"
#include "app/platform/runtime_environment.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/desktop_mobile_utility_navigator.h"
#include "app/shell/shell_bottom_toolbar.h"
#include "app/shell/shell_chrome_scope.h"
#include "features/ai/presentation/ai_panel_launcher.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"
#include "features/library/presentation/library_new_work_page.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/stats_app_module.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/reader_app_module.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/application/app_update_notifier.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/story_graph_view_registry.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/domain/checkin_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The bookshelf home's services: new works open the new-work page, a work leaving the shelf
// first closes its tab through the closer the workspace registers.
DesktopBookshelfHomeInputs desktopHomeInputs(std::shared_ptr<StoryWorkspaceRepository> repository,
                                             std::shared_ptr<AppServiceRegistry> services, QPointer<AppRouter> router,
                                             std::function<void(const PlumetWork &)> openWork) {
    DesktopBookshelfHomeInputs inputs;
    inputs.repository = std::move(repository);
    inputs.openWork = std::move(openWork);
    // The router is held through a QPointer, so a callback that outlives it does nothing instead
    // of dereferencing a deleted object.
    inputs.newWork = [router] {
        if (router) router->push(QStringLiteral("/new-work/long-novel"));
    };
    inputs.newWorkInGenre = [router](PlumetGenre genre) {
        if (router) router->push(QStringLiteral("/new-work/") + toStorage(genre));
    };
    // Weak, so that this callback does not itself keep the registry alive; the registry is locked
    // again on each call.
    const std::weak_ptr<AppServiceRegistry> registry = services;
    // The coroutine may suspend at co_await, so what it needs afterwards must live in its own
    // frame: workId is taken by value, and the local closer pointer keeps the closer alive until
    // the reply arrives.
    inputs.closeOpenWork = [registry](QString workId) -> QCoro::Task<bool> {
        const std::shared_ptr<AppServiceRegistry> services = registry.lock();
        // With no registry or no registered closer there is no tab to close, so the answer is
        // true. The lookup happens per call, because the shell registers its closer only after the
        // workspace has been built.
        if (!services || !services->contains<LibraryOpenWorkCloser>()) co_return true;
        const std::shared_ptr<LibraryOpenWorkCloser> closer = services->get<LibraryOpenWorkCloser>();
        co_return co_await closer->closeOpenWork(workId);
    };
    // The home gets a stats repository in either case: the registered one, or a fresh instance
    // that is not put in the registry and so is shared with nobody else.
    inputs.stats = services->contains<StatsRepository>() ? services->get<StatsRepository>()
                                                         : std::make_shared<StatsRepository>();
    // Through the shared streak cache, so the home's figures cost no request per autosave.
    inputs.checkin = StatsAppModule::checkinFor(*services);
    // Session and settings are optional; when unregistered, the fields keep their default value.
    if (services->contains<UserSessionController>()) inputs.session = services->get<UserSessionController>();
    if (services->contains<AppSettingsNotifier>()) inputs.settings = services->get<AppSettingsNotifier>();
    inputs.router = router;
    inputs.reducedMotion = DesktopBookshelfHome::reducedMotionFromEnvironment();
    return inputs;
}

} // namespace

// The navigation shell must not be null, since the body dereferences it at once. The services
// argument has been moved from by the time the body runs, so everything below reads _services
// instead.
AppShell::AppShell(AppNavigationShell *navigationShell, std::shared_ptr<AppServiceRegistry> services,
                   AppRegistry modules, QWidget *parent)
    : QWidget(parent), _navigationShell(navigationShell), _services(std::move(services)), _modules(std::move(modules)) {
    setObjectName(QStringLiteral("appShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must exist when the shell is constructed: the desktop branch reads its location and the
    // connect at the end uses it as sender.
    AppRouter *router = navigationShell->router();

    // The frame follows the platform, never the window width.
    const PlatformProfile platform =
        _services->contains<PlatformProfile>() ? *_services->get<PlatformProfile>() : PlatformProfile::current();
    // Set once and read by _refresh to choose its branch, so it has to agree with the widgets
    // built below: _workspace exists only when it is true, _toolbar only when it is false.
    _desktop = platform.isDesktopPlatform();
    if (_desktop) {
        DesktopWorkspaceShellConfig config;
        // A starting value only; later changes reach the workspace through _refresh.
        config.currentLocation = router->currentLocation();
        // Uses the router's go, whereas openLocation further down uses push; the two callbacks are
        // not interchangeable.
        config.goToLocation = [router = QPointer<AppRouter>(router)](const QString &location) {
            if (router) router->go(location);
        };
        config.navigationShell = navigationShell;
        config.workspacePreferences = AppPreferences::of(*_services);
        // Without a story repository the config gets neither the repository nor a home page
        // builder. The same check later guards the work page, reader and submit hooks.
        if (_services->contains<StoryWorkspaceRepository>()) {
            config.workspaceRepository = _services->get<StoryWorkspaceRepository>();
            // The builder runs later, possibly after this constructor has returned, so it owns
            // shared copies of the repository and the registry and only watches the router.
            config.homePageBuilder = [repository = config.workspaceRepository, services = _services,
                                      router = QPointer<AppRouter>(router)](
                                         QWidget *parent, std::function<void(const PlumetWork &)> openWork) -> QWidget * {
                return new DesktopBookshelfHome(desktopHomeInputs(repository, services, router, std::move(openWork)),
                                                parent);
            };
        }
        if (_services->contains<OpenEditorRegistry>()) {
            config.editorRegistry = _services->get<OpenEditorRegistry>();
        }
        if (_services->contains<DesktopWorkRouteCache>()) config.workRouteCache = _services->get<DesktopWorkRouteCache>();
        if (_services->contains<UserSessionController>()) {
            config.sessionController = _services->get<UserSessionController>();
        }
        if (_services->contains<StoryGraphViewRegistry>()) {
            config.graphViewRegistry = _services->get<StoryGraphViewRegistry>();
        }
        if (_services->contains<AppClipboardService>()) config.clipboard = _services->get<AppClipboardService>();
        if (_services->contains<AppSettingsNotifier>()) config.settings = _services->get<AppSettingsNotifier>();
        if (_services->contains<CharacterAvatarRepository>()) {
            config.characterAvatars = _services->get<CharacterAvatarRepository>();
        }
        config.openLocation = [router = QPointer<AppRouter>(router)](const QString &location) {
            if (router) router->push(location);
        };
        // Captures the shell itself, because buildUtilityPanel reads _modules and _services. The
        // workspace that receives the callback sits under this shell in the widget tree, through
        // _scope.
        config.utilityPanelBuilder = [this](DesktopUtilityPanel panel) { return buildUtilityPanel(panel); };
        config.coverActionsFactory = desktopCoverActionsFactory(CoverActionServices::fromRegistry(*_services));
        if (_services->contains<AiPanelLauncher>()) config.aiPanelLauncher = _services->get<AiPanelLauncher>();
        config.aiServices = AiSheetServices::fromRegistry(*_services);
        // The workspace is built inside its scope, where it stays (a move would restyle it all).
        _scope = new ShellChromeScope(0, nullptr, this);
        // The config is moved away here, so its fields must all be filled in before this line.
        // Hooks added afterwards go through commands() or a setter on the workspace.
        _workspace = new DesktopWorkspaceShell(std::move(config), _scope);
        _scope->layout()->addWidget(_workspace);
        if (_services->contains<StoryWorkspaceRepository>()) {
            _workspace->commands()->setWorkPageBuilder(
                [services = _services](PlumetGenre genre, std::optional<QString> workId,
                                       std::function<void(const QString &)> onDone,
                                       std::function<void()> onClose) -> QWidget * {
                    return buildDesktopWorkPage(*services, genre, std::move(workId), std::move(onDone), std::move(onClose));
                });
        }
        // The sync action backs the work up on the engine before a hand-off.
        if (_services->contains<CloudBackupCoordinator>() && _services->contains<CloudBackupStateStore>() &&
            _services->contains<CloudBackupRemoteRepository>()) {
            // Coordinator, state store and remote repository are required together; with any of
            // them unregistered no handoff services are set. The handoff repository alone is
            // optional and stays unset when unregistered.
            DesktopHandoffServices handoff;
            handoff.backupCoordinator =
                std::make_shared<DesktopCoordinatorHandoffBackup>(_services->get<CloudBackupCoordinator>());
            handoff.backupStateStore = _services->get<CloudBackupStateStore>();
            handoff.backupRemoteRepository = _services->get<CloudBackupRemoteRepository>();
            if (_services->contains<WritingHandoffRepository>()) {
                handoff.handoffRepository = _services->get<WritingHandoffRepository>();
            }
            _workspace->commands()->setHandoffServices(std::move(handoff));
        }
        // The top bar's reader preview: the work's chapter as pages, closed by its back button.
        if (_services->contains<StoryWorkspaceRepository>() && _services->contains<ReaderLocalStateRepository>()) {
            // The two get calls inside rely on the check made here at setup. The content source is
            // created on each call, so a preview picks up the interface language current when it
            // opens, not the one at startup.
            _workspace->commands()->setReaderBuilder(
                [services = _services](QString workId, QString chapterId, std::function<void()> close) -> QWidget * {
                    ReaderPageInputs inputs;
                    inputs.contentSource = std::make_shared<StoryReaderContentSource>(
                        services->get<StoryWorkspaceRepository>(), AppLanguage::currentLanguageCode());
                    inputs.stateRepository = services->get<ReaderLocalStateRepository>();
                    inputs.workId = workId;
                    inputs.chapterId = chapterId;
                    inputs.onClose = std::move(close);
                    return ReaderAppModule::buildReaderPage(*services, std::move(inputs));
                });
        }
        // The top bar's publish: the submit page in a dialog, closed by a success.
        if (_services->contains<StoryWorkspaceRepository>() && _services->contains<SubmissionRepository>() &&
            _services->contains<CommunityRepository>()) {
            _workspace->commands()->setSubmitBuilder([services = _services](QString workId, std::function<void()> close) {
                return buildEmbeddedSubmitWorkPage(*services, std::move(workId), std::move(close));
            });
        }
        // A work leaving the library closes its tab first.
        _services->registerSingleton<LibraryOpenWorkCloser>(std::make_shared<DesktopOpenWorkCloser>(_workspace));
        // The window's place and size are kept for the next launch, never by a test run.
        if (!RuntimeEnvironment::isTestHarness()) _workspace->setWindowPreferences(AppPreferences::of(*_services));
        // The router's page under the home is built once the home is on screen.
        _workspace->afterFirstPaint([router = QPointer<AppRouter>(router)] {
            if (router) router->buildDeferredPages();
        });
        layout->addWidget(_scope);
    } else {
        // Here the scope receives the navigation shell directly, unlike the desktop branch, which
        // passes null and puts the workspace into the scope's layout.
        _scope = new ShellChromeScope(0, navigationShell, this);
        layout->addWidget(_scope);
        std::shared_ptr<MessageUnreadNotifier> unread;
        if (_services->contains<MessageUnreadNotifier>()) unread = _services->get<MessageUnreadNotifier>();
        std::shared_ptr<AppUpdateNotifier> update;
        if (_services->contains<AppUpdateNotifier>()) update = _services->get<AppUpdateNotifier>();
        // A child of the shell that is deliberately left out of the layout: it overlaps the scope,
        // so its position comes from _placeToolbar and its stacking from raise() in _refresh.
        // Either notifier may be null here.
        _toolbar = new ShellBottomToolbar(unread, update, this);
        connect(_toolbar, &ShellBottomToolbar::tabSelected, this, &AppShell::_selectTab);
    }
    // Connected last, since _refresh uses _scope and _toolbar without a null check when the frame
    // is not the desktop one.
    connect(router, &AppRouter::locationChanged, this, &AppShell::_refresh);
    // Tab labels are plain strings copied into the toolbar, so a language change has to rebuild
    // them.
    connectRetranslate(this, [this] { _refresh(); });
}

// The new-work form, or a work's settings, inside a desktop dialog: its close button closes
// the dialog instead of leaving the page.
QWidget *AppShell::buildDesktopWorkPage(AppServiceRegistry &registry, PlumetGenre genre, std::optional<QString> workId,
                                        std::function<void(const QString &)> onDone, std::function<void()> onClose) {
    // Created without a parent; the caller has to place it in a widget tree or delete it.
    auto *page = new LibraryNewWorkPage(LibraryNewWorkPage::Services::fromRegistry(registry), genre, std::move(workId), std::move(onDone), true);
    // Found by object name. If the page renames the button, the lookup returns null and the close
    // button silently keeps the page's own behaviour.
    if (auto *close = page->findChild<QToolButton *>(QStringLiteral("new-work-desktop-close"))) {
        // Drops all connections from this button's clicked signal to the page, whichever slot they
        // use. It must come before the connect below, which also has the page as its receiver and
        // would be removed with them.
        QObject::disconnect(close, &QToolButton::clicked, page, nullptr);
        QObject::connect(close, &QToolButton::clicked, page, [onClose] {
            if (onClose) onClose();
        });
    }
    return page;
}

QString AppShell::utilityInitialLocation(DesktopUtilityPanel panel) {
    switch (panel) {
    case DesktopUtilityPanel::user:
        return QStringLiteral("/mine");
    case DesktopUtilityPanel::settings:
        return QStringLiteral("/settings");
    case DesktopUtilityPanel::academy:
        return QStringLiteral("/community-home");
    }
    // Reached only by a value outside the enumerators. With no default case in the switch, the
    // compiler can warn when a new panel is added without a location.
    return QStringLiteral("/mine");
}

QWidget *AppShell::buildUtilityPanel(DesktopUtilityPanel panel) const {
    // Built without a parent, so ownership passes to the caller. The navigator starts at the
    // panel's own location and is not given the window's router.
    auto *navigator = new DesktopMobileUtilityNavigator(_modules, _services, utilityInitialLocation(panel));
    navigator->setObjectName(QStringLiteral("desktop-mobile-route-stack-") + desktopUtilityPanelName(panel));
    return navigator;
}

void AppShell::_refresh() {
    if (!_navigationShell) return;
    AppRouter *router = _navigationShell->router();
    if (_desktop) {
        // The desktop frame has no toolbar, so mirroring the location is all there is to do, and
        // the return keeps the code below away from a null _toolbar.
        if (_workspace && router) _workspace->setCurrentLocation(router->currentLocation());
        return;
    }
    const QString path = router ? AppLocation::parse(router->currentLocation()).path : QString();
    // Holds branch numbers that index into tabs(), not consecutive positions; the code below
    // converts between the two.
    const QList<int> &visible = AppShellTabs::visibleShellTabIndexes();
    const QList<AppShellTab> &rows = AppShellTabs::tabs();
    bool onTabRoot = false;
    // An exact match against the roots of the visible tabs, so a page nested below a root does not
    // count as one and hides the toolbar.
    for (int branch : visible) onTabRoot = onTabRoot || rows.at(branch).rootLocation == path;
    const int active = _navigationShell->currentIndex();
    // Turns the active branch into its place on the toolbar. With visible branches 0, 2 and 3,
    // active branch 2 gives position 1, while active branch 1 is not found and gives -1.
    const int position = int(visible.indexOf(active));
    // Both conditions are needed: the path can be a tab root while the active branch is hidden,
    // and setTabs would then receive -1.
    const bool showToolbar = onTabRoot && position >= 0;

    // No system inset at the bottom of a window here: the overlap is the toolbar itself.
    _scope->setBottomOverlap(showToolbar ? ShellBottomToolbar::height : 0);
    _toolbar->setVisible(showToolbar);
    if (showToolbar) {
        const auto l10n = AppLocalizations::of(this);
        QList<ShellToolbarTab> tabs;
        for (int branch : visible) {
            const AppShellTab &row = rows.at(branch);
            // The condition groups as (branch == active && row.selectedIcon), so the optional is
            // dereferenced only when it holds a value; an active tab without a selected icon keeps
            // the normal one.
            const AppShellTabIcon icon = branch == active && row.selectedIcon ? *row.selectedIcon : row.icon;
            // The icon name is passed on only for shell assets, otherwise it is left empty. The
            // label is likewise empty when no localizations are found.
            tabs << ShellToolbarTab{branch, icon.shellAsset ? icon.name : QString(), l10n ? row.label(*l10n) : QString(),
                                    row.isMine};
        }
        // Takes the position within the visible tabs, not the branch number; each tab carries its
        // branch itself.
        _toolbar->setTabs(tabs, position);
        _placeToolbar();
        // The toolbar and the scope are siblings that overlap, so the toolbar has to be on top to
        // be seen and clicked.
        _toolbar->raise();
    }
}

// The reverse of the mapping in _refresh: with visible branches 0, 2 and 3, position 1 selects
// branch 2. The toolbar's highlight is not touched here; it follows from _refresh when the router
// reports a new location.
void AppShell::_selectTab(int position) {
    const QList<int> &visible = AppShellTabs::visibleShellTabIndexes();
    // The range check comes before at(), which requires a valid index. The navigation shell may
    // already be gone, as the QPointer only watches it.
    if (position < 0 || position >= visible.size() || !_navigationShell) return;
    const int branch = visible.at(position);
    if (branch == _navigationShell->currentIndex()) {
        // The active tab stays where it is.
        _navigationShell->goBranch(branch);
    } else if (AppRouter *router = _navigationShell->router()) {
        // Another tab is opened at its root location through the router, not by switching the
        // branch directly.
        router->go(AppShellTabs::tabs().at(branch).rootLocation);
    }
}

void AppShell::_placeToolbar() {
    // Pins the bar to the lower edge at full width: in a shell 800 pixels high, a 60-pixel bar
    // would start at y = 740. On the desktop frame _toolbar is null and nothing happens.
    if (_toolbar) _toolbar->setGeometry(0, height() - ShellBottomToolbar::height, width(), ShellBottomToolbar::height);
}

void AppShell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // No layout manages the toolbar, so each resize has to move it. This also runs while it is
    // hidden, which keeps its geometry current.
    _placeToolbar();
}

} // namespace inkvale
