#include "app/shell/app_deep_link_service.h"

#include "app/platform/app_paths.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace inkvale {

AppLinkSource *AppLinkSource::instance() {
    static AppLinkSource *source = new AppLinkSource;
    return source;
}

std::optional<QUrl> AppLinkSource::linkFromArguments(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("inkvale") || scheme == QLatin1String("https") ||
                              scheme == QLatin1String("http"))) {
            return url;
        }
    }
    return std::nullopt;
}

SingleInstanceChannel::SingleInstanceChannel(QString name, QObject *parent) : QObject(parent), _name(std::move(name)) {}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::defaultName() {
    const QByteArray folder = AppPaths::applicationSupportDirectory().toUtf8();
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
    return QStringLiteral("inkvale-%1-%2").arg(::getuid()).arg(hash);
}

bool SingleInstanceChannel::forwardToRunningInstance(const std::optional<QUrl> &link) {
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(500)) {
        return false;
    }
    const QByteArray message = (link ? link->toString(QUrl::FullyEncoded).toUtf8() : QByteArray()) + '\n';
    socket.write(message);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstanceChannel::listen() {
    if (_server) return true;
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(_name)) {
        // A socket left behind by a crashed run: nobody answered it, so take it over.
        QLocalServer::removeServer(_name);
        if (!server->listen(_name)) {
            delete server;
            return false;
        }
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine()) {
                    const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                    emit activationRequested();
                    if (line.isEmpty()) continue;
                    const QUrl url(line, QUrl::StrictMode);
                    if (url.isValid()) AppLinkSource::instance()->deliver(url);
                }
            });
        }
    });
    _server = server;
    return true;
}

AppDeepLinkService::AppDeepLinkService(AppLinkSource *source, QObject *parent) : QObject(parent), _source(source) {
    if (_source) {
        connect(_source, &AppLinkSource::linkReceived, this, &AppDeepLinkService::uriReceived);
    }
}

QCoro::Task<std::optional<QUrl>> AppDeepLinkService::getInitialLink() {
    co_return _source ? _source->initialLink() : std::nullopt;
}

} // namespace inkvale
