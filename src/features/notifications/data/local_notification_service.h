#pragma once

#include "features/notifications/data/notification_platform_channel.h"

#include <memory>

namespace inkvale {

// What the rest of the application asks of native notifications, one to one over the channel.
class LocalNotificationService {
public:
    explicit LocalNotificationService(std::shared_ptr<NotificationPlatformChannel> channel) : _channel(std::move(channel)) {}

    QCoro::Task<NotificationPermissionStatus> loadPermissionStatus() { return _channel->getAuthorizationStatus(); }
    QCoro::Task<bool> requestPermission() { return _channel->requestAuthorization(); }
    QCoro::Task<> showTestNotification(QString title, QString body) {
        return _channel->showLocalNotification(std::move(title), std::move(body));
    }

private:
    std::shared_ptr<NotificationPlatformChannel> _channel;
};

} // namespace inkvale
