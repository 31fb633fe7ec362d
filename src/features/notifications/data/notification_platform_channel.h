#pragma once

#include "app/platform/method_channel.h"
#include "shared/domain/app_exception.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

enum class NotificationPermissionStatus { notDetermined, authorized, denied, unsupported };

// An operation the platform does not offer.
class UnsupportedOperationError : public AppException {
public:
    explicit UnsupportedOperationError(QString message)
        : AppException(QStringLiteral("unsupported_operation"), std::move(message)) {}
};

// The native notifications over the method channel "inkvale/notifications". The desktop host
// installs no handler, so each call has its answer for that case: unsupported, false, and a
// notification that fails with "Native notifications are not available.". Any other native
// error reaches the caller.
class NotificationPlatformChannel {
public:
    static constexpr QLatin1StringView channelName{"inkvale/notifications"};
    static constexpr QLatin1StringView notAvailableMessage{"Native notifications are not available."};

    // Without a messenger (no host) every call finds no handler.
    explicit NotificationPlatformChannel(MethodChannelMessenger *messenger);

    QCoro::Task<NotificationPermissionStatus> getAuthorizationStatus();
    QCoro::Task<bool> requestAuthorization();
    QCoro::Task<> showLocalNotification(QString title, QString body);

private:
    std::shared_ptr<MethodChannel> _channel;
};

} // namespace inkvale
