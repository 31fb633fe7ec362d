/*
 * Keeps one process per data folder and carries links between launches. claim() takes the folder's
 * lock and then listens on a local socket, or else sends its link as one line to the process
 * holding the lock. The listener checks that line, asks for activation and passes a link to
 * AppLinkSource, whose signal AppDeepLinkService relays. startClaiming() is useful only before
 * claim(), which waits for its result.
 */
#include "app/shell/app_deep_link_service.h"

#include "app/platform/app_paths.h"
#include "app/shell/data_folder_lock.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

namespace inkvale {

AppLinkSource *AppLinkSource::instance() {
    // Allocated once and never deleted, so it stays valid for objects that are still being
    // destroyed at exit.
    static AppLinkSource *source = new AppLinkSource;
    return source;
}

std::optional<QUrl> AppLinkSource::linkFromArguments(const QStringList &arguments) {
    // Starts at 1 because the first argument is the program's own name.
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

SingleInstanceChannel::SingleInstanceChannel(QString name, QString lockPath, QObject *parent)
    : QObject(parent), _name(std::move(name)), _lockPath(std::move(lockPath)) {}

namespace {
std::shared_ptr<DataFolderLock> takeDataFolderLock(const QString &path) { return DataFolderLock::take(path); }
} // namespace

SingleInstanceChannel::~SingleInstanceChannel() {
    // Let go at once: the worker's copy of the result may outlive this channel a little.
    if (_lockTaking) {
        // result() blocks until the worker is done, so destruction can wait for a lock attempt
        // still under way.
        if (const std::shared_ptr<DataFolderLock> lock = _lockTaking->result()) lock->release();
    }
}

QString SingleInstanceChannel::defaultName() {
    const QByteArray folder = AppPaths::applicationSupportDirectory().toUtf8();
    // The folder's hash gives each data folder its own channel name, and the user id keeps users
    // apart. Both launches must compute the same name to meet.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
    return QStringLiteral("inkvale-%1-%2").arg(::getuid()).arg(hash);
}

QString SingleInstanceChannel::defaultLockPath() {
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/inkvale.lock");
}

void SingleInstanceChannel::startClaiming() {
    if (_lock || _lockTaking) return;
    // The path is copied into the task, so the worker never touches this object.
    _lockTaking = QtConcurrent::run([path = _lockPath] { return takeDataFolderLock(path); });
}

SingleInstanceChannel::Claim SingleInstanceChannel::claim(const std::optional<QUrl> &link, int forwardTimeoutMs) {
    if (!_lock) {
        // Moved out of the field so that the attempt is used once; after a failed claim, a later
        // one tries the lock afresh.
        const std::optional<QFuture<std::shared_ptr<DataFolderLock>>> taking = std::exchange(_lockTaking, std::nullopt);
        _lock = taking ? taking->result() : takeDataFolderLock(_lockPath);
    }
    if (_lock) {
        _listen();
        return Claim::primary;
    }
    // The holder may have taken the lock a moment ago and not be listening yet, or may be
    // ending: then the kernel has let go of its lock and this launch takes it.
    QElapsedTimer waited;
    waited.start();
    while (true) {
        if (forwardToRunningInstance(link)) return Claim::forwarded;
        _lock = takeDataFolderLock(_lockPath);
        if (_lock) {
            _listen();
            return Claim::primary;
        }
        // Checked after both tries, so even a timeout of 0 makes one attempt to forward and one to
        // take the lock.
        if (waited.elapsed() >= forwardTimeoutMs) return Claim::unanswered;
        QThread::msleep(50);
    }
}

bool SingleInstanceChannel::forwardToRunningInstance(const std::optional<QUrl> &link, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    // Without a link only the newline is sent, which _take() reads as a request to bring the
    // window forward.
    const QByteArray message = (link ? link->toString(QUrl::FullyEncoded).toUtf8() : QByteArray()) + '\n';
    socket.write(message);
    // waitForBytesWritten() also returns false when nothing is left to write, so an empty buffer
    // counts as written.
    const bool written = socket.waitForBytesWritten(1000) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}

bool SingleInstanceChannel::_listen() {
    if (_server) return true;
    auto *server = new QLocalServer(this);
    // Limits the socket to the same user; it has to be set before listen() creates it.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(_name)) {
        QLocalServer::removeServer(_name);
        if (!server->listen(_name)) {
            delete server;
            return false;
        }
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Another process's input: one short line per connection, nothing more is read.
            socket->setReadBufferSize(maxMessageBytes + 1);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // readyRead can fire again after a line was taken or dropped; the property keeps
                // one connection to one message.
                if (socket->property("inkvaleTaken").toBool()) return;
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > maxMessageBytes) {
                        qWarning("inkvale: a message on the single-instance channel was too long; dropped");
                        socket->setProperty("inkvaleTaken", true);
                        socket->abort();
                    }
                    return;
                }
                socket->setProperty("inkvaleTaken", true);
                const QByteArray line = socket->readLine(maxMessageBytes + 2);
                socket->disconnectFromServer();
                _take(QString::fromUtf8(line).trimmed());
            });
        }
    });
    _server = server;
    return true;
}

void SingleInstanceChannel::_take(const QString &message) {
    if (message.isEmpty() || message == QLatin1String("reopen")) {
        emit activationRequested();
        return;
    }
    const QUrl url(message, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("inkvale") && scheme != QLatin1String("https"))) {
        qWarning("inkvale: ignored a message on the single-instance channel that is not an inkvale or https link");
        return;
    }
    // Activation is signalled before the link is delivered, and a rejected message causes neither.
    emit activationRequested();
    AppLinkSource::instance()->deliver(url);
}

AppDeepLinkService::AppDeepLinkService(AppLinkSource *source, QObject *parent) : QObject(parent), _source(source) {
    // The source may be null. It is held by a QPointer, so if it is destroyed later,
    // getInitialLink() returns nothing.
    if (_source) {
        connect(_source, &AppLinkSource::linkReceived, this, &AppDeepLinkService::uriReceived);
    }
}

QCoro::Task<std::optional<QUrl>> AppDeepLinkService::getInitialLink() {
    co_return _source ? _source->initialLink() : std::nullopt;
}

} // namespace inkvale
