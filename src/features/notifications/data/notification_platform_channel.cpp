/*
 * Turns calls on native notifications into typed results. Each method names a platform method,
 * awaits its answer on the shared channel and sorts it in the same order: a missing handler first,
 * then a native error, and the value last. Native errors leave through one helper as a
 * "platform_error" exception.
 */
#include "features/notifications/data/notification_platform_channel.h"

#include <QVariantMap>

namespace inkvale {

namespace {

// A native error as the caller sees it.
[[noreturn]] void notificationChannelFailed(const MethodResult &result) {
    // Code "E1" with message "no access" gives "E1: no access"; either one alone stands without
    // the separator, and with neither the text is "platform error".
    QString text = result.errorCode;
    if (!result.errorMessage.isEmpty()) text = text.isEmpty() ? result.errorMessage : text + QStringLiteral(": ") + result.errorMessage;
    throw AppException(QStringLiteral("platform_error"), text.isEmpty() ? QStringLiteral("platform error") : text);
}

} // namespace

NotificationPlatformChannel::NotificationPlatformChannel(MethodChannelMessenger *messenger)
    : _channel(std::make_shared<MethodChannel>(channelName, messenger, MethodChannelMessenger::Side::application)) {}

QCoro::Task<NotificationPermissionStatus> NotificationPlatformChannel::getAuthorizationStatus() {
    // The local copy keeps the channel alive while the call is pending, even if this object is
    // destroyed meanwhile; no member is read after the await.
    const std::shared_ptr<MethodChannel> channel = _channel;
    const QString method = QStringLiteral("getAuthorizationStatus");
    const MethodResult result = co_await channel->invokeMethod(method);
    if (result.kind == MethodResult::Kind::notImplemented) co_return NotificationPermissionStatus::unsupported;
    if (result.kind == MethodResult::Kind::error) notificationChannelFailed(result);
    // An answer of another type, such as null or a number, counts as unsupported, just like an
    // unknown word below.
    if (result.value.typeId() != QMetaType::QString) co_return NotificationPermissionStatus::unsupported;
    const QString text = result.value.toString();
    if (text == QLatin1String("notDetermined")) co_return NotificationPermissionStatus::notDetermined;
    if (text == QLatin1String("authorized")) co_return NotificationPermissionStatus::authorized;
    if (text == QLatin1String("denied")) co_return NotificationPermissionStatus::denied;
    co_return NotificationPermissionStatus::unsupported;
}

QCoro::Task<bool> NotificationPlatformChannel::requestAuthorization() {
    const std::shared_ptr<MethodChannel> channel = _channel;
    const QString method = QStringLiteral("requestAuthorization");
    const MethodResult result = co_await channel->invokeMethod(method);
    if (result.kind == MethodResult::Kind::notImplemented) co_return false;
    if (result.kind == MethodResult::Kind::error) notificationChannelFailed(result);
    // The type is checked first because QVariant would also convert: the string "true" must not
    // count as a grant.
    co_return result.value.typeId() == QMetaType::Bool && result.value.toBool();
}

QCoro::Task<> NotificationPlatformChannel::showLocalNotification(QString title, QString body) {
    const std::shared_ptr<MethodChannel> channel = _channel;
    const QString method = QStringLiteral("showLocalNotification");
    const QVariant arguments = QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}};
    const MethodResult result = co_await channel->invokeMethod(method, arguments);
    if (result.kind == MethodResult::Kind::notImplemented) throw UnsupportedOperationError(notAvailableMessage);
    if (result.kind == MethodResult::Kind::error) notificationChannelFailed(result);
}

} // namespace inkvale
