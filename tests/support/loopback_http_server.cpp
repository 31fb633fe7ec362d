#include "loopback_http_server.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMetaEnum>
#include <QTimer>
#include <QUrlQuery>

namespace inkvale::test {

std::optional<QByteArray> HttpRequestRecord::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

QStringList HttpRequestRecord::queryValues(const QString &key) const {
    QStringList values;
    for (const auto &[name, value] : queryItems) {
        if (name == key) values << value;
    }
    return values;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::json(int status, const Json &body) {
    return Reply{status, QByteArray::fromStdString(body.dump())};
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::text(int status, QByteArray body, QByteArray contentType) {
    return Reply{status, std::move(body), std::move(contentType)};
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::noAnswer() {
    Reply reply;
    reply.outcome = Outcome::noAnswer;
    return reply;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::reset() {
    Reply reply;
    reply.outcome = Outcome::reset;
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer(quint16 port) { _port = listen(QHostAddress::LocalHost, port); }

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

void LoopbackHttpServer::clearLog() {
    _requests.clear();
    _log.clear();
}

int LoopbackHttpServer::count(const QString &path) const {
    int total = 0;
    for (const QUrl &url : _requests) total += url.path() == path ? 1 : 0;
    return total;
}

HttpRequestRecord LoopbackHttpServer::record(const QHttpServerRequest &request) {
    HttpRequestRecord entry;
    entry.method =
        QString::fromLatin1(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()))).toUpper();
    entry.url = request.url();
    entry.path = request.url().path(QUrl::FullyEncoded);
    for (const auto &[key, value] : QUrlQuery(request.url()).queryItems(QUrl::FullyDecoded))
        entry.queryItems.append({key, value});
    entry.headers = request.headers();
    entry.body = request.body();
    if (!entry.body.isEmpty()) {
        entry.json = Json::parse(entry.body.toStdString(), nullptr, false);
        if (entry.json->is_discarded()) entry.json.reset();
    }
    return entry;
}

bool LoopbackHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    _requests.append(request.url());
    _log.append(record(request));
    const QString path = request.url().path();
    const bool held = _heldPaths.contains(path);
    if (const auto handler = _handlers.constFind(path); handler != _handlers.constEnd()) {
        respond(makeResponder(request, socket), socket, (*handler)(request), held);
        return true;
    }
    if (!_dispatcher) return false;
    const std::optional<Reply> reply = _dispatcher(_log.constLast());
    if (!reply) return false;
    respond(makeResponder(request, socket), socket, *reply, held);
    return true;
}

void LoopbackHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, Reply{404, "missing", "text/plain"});
}

void LoopbackHttpServer::respond(QHttpServerResponder responder, QTcpSocket *socket, const Reply &reply, bool held) {
    switch (reply.outcome) {
    case Reply::Outcome::noAnswer: _silent.push_back(std::move(responder)); return;
    case Reply::Outcome::reset: socket->abort(); return;
    case Reply::Outcome::answer: break;
    }
    if (held) {
        _held.push_back(Held{std::move(responder), reply, QPointer<QTcpSocket>(socket)});
    } else if (reply.delayMs > 0) {
        auto later = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.delayMs, this, [later, guarded, reply] {
            if (guarded && guarded->state() == QAbstractSocket::ConnectedState) send(*later, reply);
        });
    } else {
        send(responder, reply);
    }
}

void LoopbackHttpServer::send(QHttpServerResponder &responder, const Reply &reply) {
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader(QByteArrayLiteral("Content-Type"), reply.contentType);
    for (const auto &[key, value] : reply.headers) responder.writeHeader(key, value);
    responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

RawHttpAnswer sendRawHttp(quint16 port, const QByteArray &request) {
    QTcpSocket socket;
    RawHttpAnswer answer;
    QByteArray received;
    bool done = false;
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { done = true; });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::ConnectionRefusedError) answer.refused = true;
        if (error != QAbstractSocket::RemoteHostClosedError) done = true;
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    received += socket.readAll();
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    answer.status = received.mid(9, 3).toInt();
    answer.body = headEnd < 0 ? QByteArray() : received.mid(headEnd + 4);
    return answer;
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
