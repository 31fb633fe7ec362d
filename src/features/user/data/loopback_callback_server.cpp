#include "features/user/data/loopback_callback_server.h"

#include "shared/domain/app_exception.h"

#include <QTcpSocket>

namespace inkvale {

namespace {
QByteArray loopbackReason(int status) {
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 400: return QByteArrayLiteral("Bad Request");
    default: return QByteArrayLiteral("Status");
    }
}

// The request line and headers; nothing when they do not form a request.
std::optional<LoopbackRequest> loopbackParseHead(const QByteArray &head) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/")) return std::nullopt;
    LoopbackRequest request;
    request.method = QString::fromLatin1(requestLine.at(0));
    request.url = QUrl::fromEncoded(requestLine.at(1), QUrl::TolerantMode);
    bool hostSeen = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        if (!hostSeen && line.left(colon).trimmed().compare("host", Qt::CaseInsensitive) == 0) {
            request.host = QString::fromLatin1(line.mid(colon + 1).trimmed());
            hostSeen = true;
        }
    }
    return request;
}
} // namespace

LoopbackCallbackServer::LoopbackCallbackServer(Handler handler, QObject *parent)
    : QObject(parent), _handler(std::move(handler)) {
    connect(&_server, &QTcpServer::newConnection, this, &LoopbackCallbackServer::_accept);
}

LoopbackCallbackServer::~LoopbackCallbackServer() { close(); }

quint16 LoopbackCallbackServer::listen() {
    if (!_server.listen(QHostAddress::LocalHost, 0)) {
        throw AppException(QStringLiteral("loopback_bind_failed"),
                           QStringLiteral("Cannot listen on 127.0.0.1: ") + _server.errorString());
    }
    return _server.serverPort();
}

void LoopbackCallbackServer::close() {
    _server.close();
    const QList<QTcpSocket *> unanswered = _pending.keys();
    _pending.clear();
    for (QTcpSocket *socket : unanswered) {
        socket->abort();
        socket->deleteLater();
    }
}

void LoopbackCallbackServer::_accept() {
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        _pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (_pending.remove(socket)) socket->deleteLater();
        });
    }
}

void LoopbackCallbackServer::_read(QTcpSocket *socket) {
    const auto it = _pending.find(socket);
    if (it == _pending.end()) return;
    it->append(socket->readAll());
    const qsizetype end = it->indexOf("\r\n\r\n");
    if (end < 0) {
        if (it->size() > maxRequestHeadBytes) _answer(socket, {400, "text/plain", "Invalid OAuth response."});
        return;
    }
    const auto request = loopbackParseHead(it->left(end));
    if (!request) {
        _answer(socket, {400, "text/plain", "Invalid OAuth response."});
        return;
    }
    _answer(socket, _handler(*request));
}

void LoopbackCallbackServer::_answer(QTcpSocket *socket, const LoopbackResponse &response) {
    if (!_pending.remove(socket)) return;
    disconnect(socket, nullptr, this, nullptr);
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + loopbackReason(response.status) + "\r\n";
    bytes += "Content-Type: " + response.contentType + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    bytes += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    bytes += response.body;
    // The answered connection outlives the server: it goes once its answer has been sent.
    socket->setParent(nullptr);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(bytes);
    socket->disconnectFromHost();
}

} // namespace inkvale
