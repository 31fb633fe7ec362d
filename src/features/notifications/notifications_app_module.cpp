/*
 * Registers the notification services and the development test page with the application.
 * registerServices builds the channel and the repository from services named in requiredServices,
 * and the page's route later takes the finished services from the registry.
 */
#include "features/notifications/notifications_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/app_host.h"
#include "features/notifications/data/local_notification_service.h"
#include "features/notifications/data/notification_repository.h"
#include "features/notifications/presentation/notification_dev_test_page.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/user/presentation/user_backend_debug_page.h"

namespace inkvale {

NotificationsAppModule::NotificationsAppModule(bool developmentPages) : _developmentPages(developmentPages) {}

bool NotificationsAppModule::includedDevelopmentPages() { return UserBackendDebugPage::includedInBuild(); }

AppManifest NotificationsAppModule::manifest() const {
    return {QStringLiteral("notifications"), QStringLiteral("Notifications"), QStringLiteral("/dev/notifications"),
            QStringLiteral("Native local notifications with iOS remote push probes.")};
}

// registerServices fetches both of these from the registry, so the two lists have to change
// together.
QList<AppServiceNeed> NotificationsAppModule::requiredServices() const {
    return {AppServiceNeed::of<UserAuthFeatureConfig>(),
            AppServiceNeed::of<UserSessionController>()};
}

QCoro::Task<> NotificationsAppModule::registerServices(AppServiceRegistry &registry) {
    // The channel isn't registered itself; the local notification service holds it and keeps it
    // alive.
    auto channel = std::make_shared<NotificationPlatformChannel>(AppHost::messenger());
    registry.registerSingleton<LocalNotificationService>(std::make_shared<LocalNotificationService>(channel));
    auto repository = std::make_shared<NotificationRepository>(registry.get<UserAuthFeatureConfig>(),
                                                               registry.get<UserSessionController>());
    // The disposer closes the repository instead of relying on its destruction: a page may still
    // hold a shared pointer, and its next load then fails with the "client is closed" error.
    registry.registerSingleton<NotificationRepository>(
        repository, std::function<QCoro::Task<>(std::shared_ptr<NotificationRepository>)>(
                        [](std::shared_ptr<NotificationRepository> push) -> QCoro::Task<> {
                            push->close();
                            // Nothing is awaited here; co_return is what makes the lambda a
                            // coroutine and so lets it return a task.
                            co_return;
                        }));
    co_return;
}

// Without development pages the list is empty, while the services above are registered all the
// same.
QList<AppRouteSpec> NotificationsAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    // Like the account debug page, the test page exists only in builds with development pages.
    if (std::optional<AppRouteSpec> page = NotificationDevTestPage::routeSpec(_developmentPages)) routes << *page;
    return routes;
}

} // namespace inkvale
