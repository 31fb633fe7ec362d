/*
 * Routes method calls between two sides of one process by channel name. A MethodChannel passes its
 * own name and side to the messenger, and send looks in the opposite side's table, so a call from
 * host reaches the handler set by application. Without a messenger or a handler the answer is
 * notImplemented.
 */
#include "app/platform/method_channel.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace inkvale {

void MethodChannelMessenger::setHandler(const QString &channel, Side side, MethodCallHandler handler) {
    auto &table = _handlers[static_cast<int>(side)];
    if (handler) {
        table.insert(channel, std::move(handler));
    } else {
        table.remove(channel);
    }
}

QCoro::Task<MethodResult> MethodChannelMessenger::send(const QString &channel, Side from, MethodCall call) {
    QPointer<MethodChannelMessenger> self(this);
    // Calls are answered asynchronously, never inside the caller's own stack.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) {
        co_return MethodResult::notImplemented();
    }
    const Side to = from == Side::host ? Side::application : Side::host;
    // Looked up after the wait, so a handler set or removed meanwhile counts. The copy stays in
    // this frame, so replacing the handler during the call does not destroy the one running.
    const auto handler = self->_handlers[static_cast<int>(to)].value(channel);
    if (!handler) {
        co_return MethodResult::notImplemented();
    }
    // Only a std::exception becomes an error result; anything else thrown goes on to whoever
    // awaits send.
    try {
        co_return co_await handler(call);
    } catch (const std::exception &error) {
        co_return MethodResult::error(QStringLiteral("error"), QString::fromUtf8(error.what()));
    }
}

MethodChannel::MethodChannel(QString name, MethodChannelMessenger *messenger, MethodChannelMessenger::Side side)
    : _name(std::move(name)), _messenger(messenger), _side(side) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
    if (_messenger) {
        _messenger->setHandler(_name, _side, std::move(handler));
    }
}

QCoro::Task<MethodResult> MethodChannel::invokeMethod(const QString &method, const QVariant &arguments) {
    if (!_messenger) {
        co_return MethodResult::notImplemented();
    }
    MethodCall call{method, arguments};
    co_return co_await _messenger->send(_name, _side, std::move(call));
}

} // namespace inkvale
