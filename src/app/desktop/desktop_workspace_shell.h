#pragma once

#include "app/desktop/desktop_chapter_column.h"
#include "app/desktop/desktop_cover_actions.h"
#include "app/desktop/desktop_exit_coordinator.h"
#include "app/desktop/desktop_utility_panel.h"
#include "app/desktop/desktop_workspace_store.h"
#include "app/platform/method_channel.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/story/domain/plumet_work.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace inkvale {

class AiPanelLauncher;
class AppClipboardService;
class AppNavigationShell;
class AppPreferences;
class OpenEditorRegistry;
class DesktopBookmarkBar;
class DesktopTabsController;
struct DesktopWorkTab;
class DesktopWorkspaceCommands;
class DesktopSignalLatch;
class DesktopWindowResizeGrips;
class DesktopWorkPageStack;
class DesktopWorkRouteCache;
class DesktopWorkWorkspaceFrame;
struct DesktopWorkWorkspaceFrameConfig;
class AppClock;
class DesktopWritingModeController;
class DesktopWritingModeScope;
class StoryGraphViewRegistry;
class AppSettingsNotifier;
class CharacterAvatarRepository;
template <typename Record>
class StoryListWatch;
class StoryWorkspaceRepository;
class UserSessionController;
class RouteObserverForwarder;

// What the app shell hands the desktop workspace; every service is absent unless registered.
struct DesktopWorkspaceShellConfig {
    QString currentLocation; // path and query
    std::function<void(const QString &)> goToLocation;
    AppNavigationShell *navigationShell = nullptr;
    std::shared_ptr<StoryWorkspaceRepository> workspaceRepository; // no home, restore or storing without it
    std::shared_ptr<OpenEditorRegistry> editorRegistry;     // every flush goes through it
    std::shared_ptr<DesktopWorkRouteCache> workRouteCache;
    std::shared_ptr<UserSessionController> sessionController;
    std::shared_ptr<StoryGraphViewRegistry> graphViewRegistry;
    std::shared_ptr<AppClipboardService> clipboard; // the system clipboard when absent
    // Avatars of the work frames' character forms.
    std::shared_ptr<CharacterAvatarRepository> characterAvatars;
    // The application settings, for the work frames' editor settings panel.
    std::shared_ptr<AppSettingsNotifier> settings;
    // Where the open tabs are kept; the application's store when absent.
    std::shared_ptr<AppPreferences> workspacePreferences;
    // The writing modes; the shell's own, stored with the workspace preferences, when absent.
    std::shared_ptr<DesktopWritingModeController> writingModes;
    // Times the writing modes' typing rule; the system clock when absent.
    std::shared_ptr<AppClock> clock;
    // Pushes a location; the pushed page's result is not awaited.
    std::function<void(const QString &)> openLocation;
    // The content of a utility dialog.
    std::function<QWidget *(DesktopUtilityPanel)> utilityPanelBuilder;
    // The home page (the works list) given the open-work action, built inside the given parent
    // where it stays; none without a repository.
    std::function<QWidget *(QWidget *parent, std::function<void(const PlumetWork &)>)> homePageBuilder;
    // Ends the process; the application's quit when absent.
    std::function<void()> quitApplication;
    // The chapter column of each work frame; a plain chapter list when absent.
    DesktopChapterColumnBuilder chapterColumnBuilder;
    // The work frames' cover actions; the coordinator on the frame's repository alone when absent.
    DesktopCoverActionsFactory coverActionsFactory;
    std::shared_ptr<AiPanelLauncher> aiPanelLauncher;
    // Sign-in and billing for the outline's own AI calls.
    AiSheetServices aiServices;
};

// The content of the desktop window: the top bar with the home tab and up to three open works,
// and below it the home, one kept-alive page stack per open work, or any other page of the
// router. Every move away from a work first brings its editors to a saved state; closing the
// window or quitting flushes every open work first.
class DesktopWorkspaceShell : public QWidget {
    Q_OBJECT
public:
    static constexpr QLatin1StringView desktopAuthModalPaths[] = {
        QLatin1StringView("/login"), QLatin1StringView("/user/login"), QLatin1StringView("/user/register"),
        QLatin1StringView("/user/forgot-password"), QLatin1StringView("/user/dev-auth-entry")};

    explicit DesktopWorkspaceShell(DesktopWorkspaceShellConfig config, QWidget *parent = nullptr);
    ~DesktopWorkspaceShell() override;

    const DesktopWorkspaceShellConfig &config() const { return _config; }
    // The router's new location.
    void setCurrentLocation(const QString &location);

    DesktopTabsController *tabs() const { return _tabs; }
    DesktopWritingModeController *writingModes() const { return _writingModes.get(); }
    DesktopBookmarkBar *bar() const { return _bar; }
    bool workspaceRestored() const { return _workspaceRestored; }
    // The location the workspace shows: the router's, or the last one under an auth dialog.
    QString workspaceLocation() const;
    // The stack shown for the work, or none.
    DesktopWorkPageStack *workStack(const QString &workId) const;
    // The frame around the work's stack, or none (no repository, or the work is not open).
    DesktopWorkWorkspaceFrame *workFrame(const QString &workId) const;
    // The child of the body shown now (a work's scope, the home, or the router's pages).
    QWidget *shownContent() const;
    QWidget *homePage() const { return _homePage; }
    bool windowFullScreen() const { return _windowFullScreen; }
    // The shortcuts, the palette and the dialogs of the workspace.
    DesktopWorkspaceCommands *commands() const { return _commands; }
    // Raised by every navigation intent and every new location.
    quint64 openWorkIntentRevision() const { return _openWorkIntentRevision; }
    // Whether the window has painted what the shell first shows: the home with its works, or
    // another page of the shell.
    bool firstPaintDone() const { return _firstPaintDone; }
    // Runs the job once the first paint is done (at once when it is), so the first frame does
    // not wait for what it does not show. A window that paints nothing runs them a moment later.
    void afterFirstPaint(std::function<void()> job);

    // Where the window's place and size are kept; nothing is stored without one.
    void setWindowPreferences(std::shared_ptr<AppPreferences> preferences) { _windowPreferences = std::move(preferences); }
    // With a tray icon a closed window hides and the process lives on; without one, closing
    // quits once every open work is saved. The host's word when never set.
    void setHasTrayIcon(bool hasTray) { _hasTrayIcon = hasTray; }
    void setQuitApplication(std::function<void()> quit) { _config.quitApplication = std::move(quit); }
    static bool isDesktopAuthModalLocation(const QString &location);
    // The first-run introduction is shown: the workspace's shortcuts, palette and utility
    // dialogs wait until it is done.
    bool isUnderIntroduction() const;

    // Navigation members (each a single intent; later intents make earlier ones stop).
    QCoro::Task<> _openWork(PlumetWork work, std::optional<quint64> intentRevision = std::nullopt);
    QCoro::Task<> _navigateAway(QString location);
    QCoro::Task<> _closeWork(QString workId);
    // Saves the work's editors and drops the chapter's page from the work's tab (showing the
    // page below it when it was on top); the tab and its other pages stay. False, with a
    // message, when the edits could not be saved.
    QCoro::Task<bool> _closeChapter(QString workId, QString chapterId);
    QCoro::Task<bool> _flushCurrentWork();
    // The same for what the author pressed (the reader, a hand-off): asked for while another
    // flush runs, it waits for that one to end and then flushes, instead of being turned away.
    QCoro::Task<bool> _flushCurrentWorkInTurn();
    // The flush of every open work before the window closes or the process quits.
    QCoro::Task<bool> _flushOpenWorkEditors();
    // The same with the editors' input held from its start (`_holdEditorInput`), again while
    // a work is left unsaved (a few times at most). A failed flush gives the input back; after
    // a successful one the caller decides when.
    QCoro::Task<bool> _flushOpenWorkEditorsForExit();
    static constexpr int exitFlushPasses = 3;
    QCoro::Task<> _handleNativeWindowClose();
    QCoro::Task<> _restoreWorkspace();

    // The lifecycle channel with the host: its calls, and the dock menu of recent works.
    static constexpr QLatin1StringView lifecycleChannelName{"com.inkvale/desktop_lifecycle"};
    QCoro::Task<MethodResult> _handleMacLifecycleCall(MethodCall call);
    void _startMacDockRecentWorks();
    void _publishMacDockMenu(const QList<PlumetWork> &works);
    QCoro::Task<> _openFromTray();
    QCoro::Task<> _openNewWorkFromTray();
    QCoro::Task<> _openTrayWork(QString workId);
    QCoro::Task<> _restoreFromTray();

    // Window controls of the bar.
    void _minimizeWindow();
    void _toggleWindowMaximize();
    void _closeWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _onNewLocation(const QString &location);
    void _rebuild();
    void _syncWorkScopes();
    DesktopWorkWorkspaceFrameConfig _workFrameConfig(const QString &workId);
    void _persistWorkspace();
    QCoro::Task<> _loadTitle(QString workId);
    QCoro::Task<> _openReadOnlyIfClosedToEditing(QString workId, QString location);
    QCoro::Task<> _performNativeExit();
    // Every book analysis of this process stops where it stands and is recorded as paused.
    QCoro::Task<> _stopAnalysesForExit();
    void _navigate(const QString &location);
    void _peripheralAction();
    void _showMessage(const QString &text);
    void _watchWindow();
    void _onWindowStateChange(Qt::WindowStates previous);
    void _persistNativeWindowPosition();
    void _persistNativeWindowBounds();
    void _logUnsavedAtQuit();
    // While the program closes or quits the open editors take no input (counted: a close and
    // a quit may overlap). A release after the window went waits for the keys already sent
    // to be refused; a hold parked after a successful quit ends when the window is shown or
    // activated again, should the program still be running.
    void _holdEditorInput();
    void _releaseEditorInput();
    void _releaseEditorInputAfterPendingEvents();
    void _parkEditorInputHold();
    // Dirty works the author left with their draft during this close or quit count as done.
    bool _openWorksClean() const;
    std::shared_ptr<QSet<QString>> _rescuedAtExit = std::make_shared<QSet<QString>>();
    int _editorInputHolds = 0;
    int _parkedEditorInputHolds = 0;
    std::function<QCoro::Task<>(QString)> _recoveryDraftKeeper(const DesktopWorkTab &tab) const;
    void _installLifecycleChannel();
    void _connectCommandBar();
    void _followLanguageForDock();
    bool _hasTray() const;
    void _noteFirstPaint(QObject *painted);
    void _finishFirstPaint();

    DesktopWorkspaceShellConfig _config;
    DesktopTabsController *_tabs = nullptr;
    std::shared_ptr<DesktopWritingModeController> _writingModes;
    bool _ownsWritingModes = false;
    DesktopWritingModeScope *_writingModeScope = nullptr;
    DesktopWorkspaceStore _workspaceStore;
    DesktopExitCoordinator _exitCoordinator;
    QString _lastWorkspaceLocation;
    bool _workspaceRestored = false;
    // The work the restore reopens once the router names the launch location.
    std::optional<QString> _launchReopenWorkId;
    QSet<QString> _titleLoads;
    bool _flushingCurrentWork = false;
    // Fired (from the event loop) each time a flush of the shown work ends.
    std::shared_ptr<DesktopSignalLatch> _flushEnded;
    quint64 _openWorkIntentRevision = 0;
    bool _windowFullScreen = false;

    DesktopBookmarkBar *_bar = nullptr;
    DesktopWorkspaceCommands *_commands = nullptr;
    QStackedWidget *_layers = nullptr;     // the router's pages or the workspaces
    QStackedWidget *_workspaces = nullptr; // one scope per open work, then the home
    QWidget *_emptyArea = nullptr;
    QWidget *_homeScope = nullptr;
    QPointer<QWidget> _homePage;
    QHash<QString, QPointer<QWidget>> _workScopes;
    QHash<QString, QPointer<DesktopWorkPageStack>> _workStacks;
    QHash<QString, QPointer<DesktopWorkWorkspaceFrame>> _workFrames;
    RouteObserverForwarder *_forwarder = nullptr;
    DesktopWindowResizeGrips *_grips = nullptr;

    QPointer<QWidget> _window;
    std::shared_ptr<AppPreferences> _windowPreferences;
    std::optional<bool> _hasTrayIcon;

    std::shared_ptr<MethodChannel> _lifecycleChannel; // none without a host
    std::unique_ptr<StoryListWatch<PlumetWork>> _recentWorksSubscription;
    std::optional<QList<PlumetWork>> _recentWorks;
    bool _useEnglishLabels = false;

    bool _firstPaintDone = false;
    QList<std::function<void()>> _afterFirstPaintJobs;
};

} // namespace inkvale
