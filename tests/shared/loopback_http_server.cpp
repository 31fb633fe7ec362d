#include "loopback_http_server.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

namespace inkvale::test {

LoopbackHttpServer::LoopbackHttpServer() { _port = listen(QHostAddress::LocalHost, 0); }

void LoopbackHttpServer::setHeld(const QString &path, bool held) {
    _heldPaths.removeAll(path);
    if (held) _heldPaths.append(path);
}

void LoopbackHttpServer::release(qsizetype index) {
    if (index < 0 || index >= qsizetype(_held.size())) return;
    auto it = std::next(_held.begin(), index);
    if (it->socket && it->socket->state() == QAbstractSocket::ConnectedState) send(it->responder, it->reply);
    _held.erase(it);
}

void LoopbackHttpServer::releaseAll() {
    while (!_held.empty()) release(0);
}

int LoopbackHttpServer::count(const QString &path) const {
    int total = 0;
    for (const QUrl &url : _requests) total += url.path() == path ? 1 : 0;
    return total;
}

bool LoopbackHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    _requests.append(request.url());
    const QString path = request.url().path();
    const auto handler = _handlers.constFind(path);
    if (handler == _handlers.constEnd()) return false;
    const Reply reply = (*handler)(request);
    QHttpServerResponder responder = makeResponder(request, socket);
    if (_heldPaths.contains(path)) {
        _held.push_back(Held{std::move(responder), reply, QPointer<QTcpSocket>(socket)});
    } else {
        send(responder, reply);
    }
    return true;
}

void LoopbackHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, Reply{404, "missing", "text/plain"});
}

void LoopbackHttpServer::send(QHttpServerResponder &responder, const Reply &reply) {
    const auto status = QHttpServerResponder::StatusCode(reply.status);
    if (!reply.location.isEmpty()) {
        responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Location", reply.location}}, status);
        return;
    }
    responder.write(reply.body, reply.contentType, status);
}

QByteArray solidPng(const QColor &color, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace inkvale::test
