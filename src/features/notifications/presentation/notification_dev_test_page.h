#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "app/modular/app_module.h"
#include "features/notifications/data/notification_repository.h"
#include "features/notifications/data/local_notification_service.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace inkvale {

class AppToastService;
class SharedProgressRing;

// What the test page shows: the permission and the back end's push configuration, or why the
// latter could not be read.
struct NotificationDebugSnapshot {
    NotificationPermissionStatus permission = NotificationPermissionStatus::unsupported;
    std::optional<NotificationBackendStatus> backendStatus;
    // Set exactly when there is no backend status.
    std::optional<QString> backendError;
};

// A development page at "/dev/notifications": the notification permission, the back end's
// push configuration and a local test notification. On this desktop it shows the fallbacks of
// a host without a native handler.
class NotificationDevTestPage : public QWidget {
    Q_OBJECT
public:
    static constexpr QLatin1StringView routeName{"notification-dev-test"};
    static constexpr QLatin1StringView routePath{"/dev/notifications"};

    NotificationDevTestPage(std::shared_ptr<LocalNotificationService> notifications,
                            std::shared_ptr<NotificationRepository> repository, std::shared_ptr<AppToastService> toasts,
                            QWidget *parent = nullptr);

    // The page's route; only builds with development pages register it.
    static std::optional<AppRouteSpec> routeSpec(bool developmentPages);

    bool isBusy() const { return _busy; }
    // Loads the snapshot again, as the retry button and every finished action do.
    void _refresh();

private:
    enum class LoadState { loading, failed, loaded };

    UiTask<> _loadSnapshot(quint64 generation);
    // The permission request and the local test, each followed by its toast; the busy flag is
    // cleared whatever happens.
    enum class Action { requestPermission, sendLocalTest };
    UiTask<> _runAction(Action action);
    void _render();
    void _updateBusy();
    void _back();
    QWidget *_buildContent();

    std::shared_ptr<LocalNotificationService> _notifications;
    std::shared_ptr<NotificationRepository> _repository;
    std::shared_ptr<AppToastService> _toasts;
    LoadState _loadState = LoadState::loading;
    NotificationDebugSnapshot _snapshot;
    QString _loadError;
    AppGeneration _generation;
    bool _busy = false;

    QLabel *_title = nullptr;
    QStackedWidget *_stack = nullptr;
    SharedProgressRing *_spinner = nullptr;
    QLabel *_errorText = nullptr;
    QPushButton *_retry = nullptr;
    QScrollArea *_scroll = nullptr;
    QPushButton *_requestButton = nullptr;
    QPushButton *_registerButton = nullptr;
    QPushButton *_localButton = nullptr;
};

} // namespace inkvale
