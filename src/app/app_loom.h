#pragma once

#include "app/modular/app_registry.h"
#include "features/settings/domain/app_settings_state.h"
#include "features/social_core/domain/user_session_state.h"

#include <QPointer>
#include <QStackedLayout>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace inkvale {

class AppAppearanceSync;
class AppRouter;
class AppSettingsRepository;
class InviteFirstLaunchController;

// The root view: a loading page while the runtime bootstraps, then the bootstrap error
// page or the routed application. It keeps the language and text scale in line with the
// settings and starts the one-shot start-up initialisers, each after the first frame of
// the routed application (the invitation attribution at once).
class AppLoom : public QWidget {
    Q_OBJECT
public:
    using RegistryFactory = std::function<AppRegistry()>;
    // Starts a one-shot timer owned by `owner`; deleting the returned object cancels it.
    using TimerFactory = std::function<QObject *(std::chrono::milliseconds delay, QObject *owner, std::function<void()> fire)>;

    static constexpr std::chrono::seconds updateCheckDelay{60};

    explicit AppLoom(RegistryFactory registryFactory = &buildDefaultAppRegistry, QWidget *parent = nullptr);
    AppLoom(RegistryFactory registryFactory, TimerFactory timerFactory, QWidget *parent = nullptr);
    ~AppLoom() override;

    enum class Phase { loading, failed, ready };
    Phase phase() const { return _phase; }
    std::optional<QString> bootstrapError() const { return _error; }
    std::shared_ptr<AppRuntime> runtime() const { return _runtime; }
    AppRouter *router() const;

    // Disposes the runtime (its services in reverse order); awaited when the app quits. A quit
    // during the start waits for the start to end first.
    QCoro::Task<> disposeRuntime();

    static QObject *startQtTimer(std::chrono::milliseconds delay, QObject *owner, std::function<void()> fire);

signals:
    void bootstrapFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _initRuntime();
    void _markNeedsBuild();
    void _build();
    void _showPage(QWidget *page);
    void _retranslate();

    void _afterFrame(std::function<void()> callback);
    void _requestFrame();
    void _runFrameCallbacks();

    AppSettingsState _settingsInEffect() const;
    UserSessionState _sessionValue() const;

    void _scheduleLaunchGateRelease();
    void _ensureSettingsInitialized();
    void _ensureUserSessionInitialized();
    void _ensureMessageUnreadInitialized();
    void _ensureDeepLinkInitialized();
    QCoro::Task<> _runDeepLinkInitialization();
    void _handleDeepLink(const QUrl &link);
    QCoro::Task<> _markInviteDeepLinkHandled();
    void _ensureInviteAttributionInitialized();
    QCoro::Task<> _setUpInviteAttribution();
    void _maybeRunInviteFirstLaunchAttribution(const UserSessionState &session);
    void _ensureAppUpdateCheckInitialized();
    QCoro::Task<> _initAppUpdateCheck();
    QCoro::Task<> _runAppUpdateCheck();
    void _syncMessageUnreadUser(const UserSessionState &session);
    void _syncLocalAuthorIdentity(const UserSessionState &session, const AppSettingsState &settings);
    void _syncLocaleWithSettings(const std::optional<QString> &requested);

    RegistryFactory _registryFactory;
    TimerFactory _timerFactory;
    Phase _phase = Phase::loading;
    std::optional<QString> _error;
    std::shared_ptr<AppRuntime> _runtime;
    std::shared_ptr<AppSettingsRepository> _settingsRepository;
    AppSettingsState _loadedSettings;

    AppAppearanceSync *_appearance = nullptr;
    QStackedLayout *_stack = nullptr;
    QPointer<QLabel> _errorText;
    QPointer<QWidget> _routedView;
    bool _buildScheduled = false;

    QList<std::function<void()>> _frameCallbacks;
    bool _frameRequested = false;

    // Once-only flags, each set before its work starts.
    bool _launchGateReleaseScheduled = false;
    bool _settingsInitScheduled = false;
    bool _settingsSeeded = false;
    bool _sessionInitScheduled = false;
    bool _unreadInitScheduled = false;
    bool _deepLinkInitScheduled = false;
    bool _inviteAttributionStarted = false;
    bool _updateCheckScheduled = false;
    bool _sessionWatched = false;

    std::optional<QString> _lastRequestedLocale;
    bool _followsDeviceLanguage = false;
    bool _unreadUserPassed = false;
    std::optional<QString> _unreadUserId;
    bool _authorSyncPending = false;
    QPointer<QObject> _updateTimer;
    std::shared_ptr<InviteFirstLaunchController> _inviteController;
};

} // namespace inkvale
