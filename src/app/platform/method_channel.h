#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inkvale {

// The answer to a method call: a value, an error, or "not implemented" when the other side
// has no handler for the method (or none at all yet).
struct MethodResult {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;

    static MethodResult success(QVariant value = {}) { return {Kind::success, std::move(value), {}, {}}; }
    static MethodResult error(QString code, QString message = {}) {
        return {Kind::error, {}, std::move(code), std::move(message)};
    }
    static MethodResult notImplemented() { return {}; }

    bool isSuccess() const { return kind == Kind::success; }
    bool operator==(const MethodResult &) const = default;
};

struct MethodCall {
    QString method;
    QVariant arguments;
};

using MethodCallHandler = std::function<QCoro::Task<MethodResult>(const MethodCall &)>;

// The engine's messenger: carries method calls between the host program and the
// application, both living in this process. Each channel name has one handler per side.
class MethodChannelMessenger : public QObject {
    Q_OBJECT
public:
    enum class Side { host, application };

    explicit MethodChannelMessenger(QObject *parent = nullptr) : QObject(parent) {}

    void setHandler(const QString &channel, Side side, MethodCallHandler handler);
    // Delivers the call to the other side's handler on a later turn of the event loop.
    QCoro::Task<MethodResult> send(const QString &channel, Side from, MethodCall call);

private:
    QHash<QString, MethodCallHandler> _handlers[2];
};

// One side's end of a named channel.
class MethodChannel {
public:
    MethodChannel(QString name, MethodChannelMessenger *messenger, MethodChannelMessenger::Side side);

    const QString &name() const { return _name; }
    void setMethodCallHandler(MethodCallHandler handler);
    QCoro::Task<MethodResult> invokeMethod(const QString &method, const QVariant &arguments = {});

private:
    QString _name;
    QPointer<MethodChannelMessenger> _messenger;
    MethodChannelMessenger::Side _side;
};

} // namespace inkvale
