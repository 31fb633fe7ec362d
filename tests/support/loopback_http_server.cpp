/*
 * Serves scripted HTTP answers on the loopback interface and records what clients sent. A request
 * is logged first, then matched to a path handler or else to the dispatcher, and the resulting
 * Reply goes to respond, which sends it at once, later, in pieces, on release or not at all. The
 * log entry has to exist before respond runs, because respond takes the path for its hang-up
 * records from the last entry. Plain answers go through the Qt responder, while answers in pieces
 * are written to the socket directly.
 */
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
    // The content type is left out here, so it keeps the member default of application/json.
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

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::streamed(QList<QByteArray> pieces, int delayMs,
                                                              QByteArray contentType) {
    Reply reply;
    reply.contentType = std::move(contentType);
    // The first piece waits too: three pieces with a delay of 50 leave about 50, 100 and 150 ms
    // after the request. With no pieces, parts stays empty and respond sends an ordinary answer
    // with an empty body.
    for (QByteArray &piece : pieces) reply.parts.append(Part{std::move(piece), delayMs});
    return reply;
}

// listen returns 0 when it cannot bind, and port() then reports 0.
LoopbackHttpServer::LoopbackHttpServer(quint16 port) { _port = listen(QHostAddress::LocalHost, port); }

void LoopbackHttpServer::setHeld(const QString &path, bool held) {
    // Removing first keeps a path in the list at most once, so a single setHeld(path, false)
    // undoes repeated holds. Answers already held stay held until released.
    _heldPaths.removeAll(path);
    if (held) _heldPaths.append(path);
}

void LoopbackHttpServer::release(qsizetype index) {
    if (index < 0 || index >= qsizetype(_held.size())) return;
    auto it = std::next(_held.begin(), index);
    if (it->socket && it->socket->state() == QAbstractSocket::ConnectedState) {
        if (it->reply.outcome == Reply::Outcome::reset) {
            it->socket->abort();
        } else {
            send(it->responder, it->reply);
        }
    }
    // The entry goes even when its client has left, and later ones move down: after release(1) of
    // three, the former position 2 is position 1.
    _held.erase(it);
}

void LoopbackHttpServer::releaseAll() {
    while (!_held.empty()) release(0);
}

void LoopbackHttpServer::clearLog() {
    _requests.clear();
    _log.clear();
    _hangUps.clear();
}

int LoopbackHttpServer::count(const QString &path) const {
    int total = 0;
    // QUrl::path() is decoded by default, unlike the path in the log: a request for /a%20b counts
    // under "/a b". Handlers and held paths are matched in the decoded form too.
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
        // With exceptions off, a body that is no JSON parses to a discarded value, which is turned
        // back into an unset field. A body of "null" stays set, as a JSON null.
        entry.json = Json::parse(entry.body.toStdString(), nullptr, false);
        if (entry.json->is_discarded()) entry.json.reset();
    }
    return entry;
}

bool LoopbackHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    _requests.append(request.url());
    _log.append(record(request));
    const QString path = request.url().path();
    // Read before the handler runs, so a setHeld call made inside the handler counts only from the
    // next request.
    const bool held = _heldPaths.contains(path);
    if (const auto handler = _handlers.constFind(path); handler != _handlers.constEnd()) {
        respond(makeResponder(request, socket), socket, (*handler)(request), held);
        return true;
    }
    if (!_dispatcher) return false;
    const std::optional<Reply> reply = _dispatcher(_log.constLast());
    // Returning false makes Qt call missingHandler, which sends the 404. The request is already in
    // the log by then.
    if (!reply) return false;
    respond(makeResponder(request, socket), socket, *reply, held);
    return true;
}

void LoopbackHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, Reply{404, "missing", "text/plain"});
}

// Pieces come before held, and held before delayMs: an answer in pieces starts even on a held
// path, and a held answer goes out on release without its delay.
void LoopbackHttpServer::respond(QHttpServerResponder responder, QTcpSocket *socket, const Reply &reply, bool held) {
    switch (reply.outcome) {
    case Reply::Outcome::noAnswer:
        // Nothing else holds this flag, so it stays false and any disconnect counts as a hang-up.
        _watchHangUp(socket, _log.constLast().path, std::make_shared<bool>(false));
        _silent.push_back(std::move(responder));
        return;
    case Reply::Outcome::reset:
        // A held reset drops the connection when released.
        if (held) {
            _held.push_back(Held{std::move(responder), reply, QPointer<QTcpSocket>(socket)});
        } else {
            socket->abort();
        }
        return;
    case Reply::Outcome::answer: break;
    }
    if (!reply.parts.isEmpty()) {
        _sendParts(socket, _log.constLast().path, reply);
    } else if (held) {
        _held.push_back(Held{std::move(responder), reply, QPointer<QTcpSocket>(socket)});
    } else if (reply.delayMs > 0) {
        // The responder is move-only; behind a shared pointer the lambda stays copyable.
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

// Adds the path to the hang-ups if the socket disconnects while the flag is false. Code that ends
// an answer itself must set the flag before closing, or its own close would be recorded as the
// client's.
void LoopbackHttpServer::_watchHangUp(QTcpSocket *socket, const QString &path, std::shared_ptr<bool> complete) {
    connect(socket, &QTcpSocket::disconnected, this, [this, path, complete] {
        if (!*complete) _hangUps.append(path);
    });
}

void LoopbackHttpServer::_sendParts(QTcpSocket *socket, const QString &path, const Reply &reply) {
    // Written by hand: the responder would send the whole body at once.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Reply\r\nContent-Type: " + reply.contentType +
                      "\r\n";
    for (const auto &[key, value] : reply.headers) head += key + ": " + value + "\r\n";
    // Chunked, so a reset before the end is a lost connection, not the end of the body.
    if (reply.declaredLength) {
        // With 1000 declared and 10 bytes sent, the client still expects 990 when the connection
        // closes.
        head += "Content-Length: " + QByteArray::number(*reply.declaredLength) + "\r\nConnection: close\r\n\r\n";
    } else {
        head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    }
    socket->write(head);
    auto complete = std::make_shared<bool>(false);
    _watchHangUp(socket, path, complete);
    QPointer<QTcpSocket> guarded(socket);
    // The function holds only a weak pointer to itself, since a shared one would form a cycle that
    // never frees it.
    auto next = std::make_shared<std::function<void(int)>>();
    *next = [this, guarded, reply, complete, weakNext = std::weak_ptr<std::function<void(int)>>(next)](int index) {
        if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) return;
        const QByteArray &bytes = reply.parts[index].bytes;
        if (reply.declaredLength) {
            guarded->write(bytes);
        } else if (!bytes.isEmpty()) {
            // The chunk size is in hex: 26 bytes go out after "1a". An empty piece is skipped
            // because a chunk of size zero would end the body.
            guarded->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        }
        // Flushing hands this piece to the system now instead of leaving it in Qt's buffer to join
        // the next one.
        guarded->flush();
        if (reply.resetAfterPart == index) {
            // A moment later, so the piece reaches the client before the reset does.
            QTimer::singleShot(30, this, [guarded, complete] {
                *complete = true;
                if (guarded) guarded->abort();
            });
            return;
        }
        if (index + 1 < reply.parts.size()) {
            const auto self = weakNext.lock();
            if (!self) return;
            QTimer::singleShot(reply.parts[index + 1].delayMs, this, [self, index] { (*self)(index + 1); });
            return;
        }
        // The flag stays false here, so the client's later disconnect is recorded although every
        // piece was written.
        if (reply.holdOpenAfterParts) return;
        *complete = true;
        if (!reply.declaredLength) guarded->write("0\r\n\r\n");
        // Closes after the buffered bytes are written, where abort would discard them.
        guarded->disconnectFromHost();
    };
    // The chain keeps itself alive until its last piece.
    auto keeper = next;
    // Relies on parts not being empty, which respond checks before calling.
    QTimer::singleShot(reply.parts[0].delayMs, this, [keeper] { (*keeper)(0); });
    _partChains.push_back(std::move(next));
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
        // A close by the server is the normal end and is left to the disconnected signal. Other
        // errors, such as a refused connection, may never bring that signal, so they end the wait
        // here.
        if (error != QAbstractSocket::RemoteHostClosedError) done = true;
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // After ten seconds the wait ends and whatever has arrived is parsed.
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    received += socket.readAll();
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    // In "HTTP/1.1 404 Reply" the code sits at positions 9 to 11. With nothing received, the
    // conversion fails and the status is 0.
    answer.status = received.mid(9, 3).toInt();
    // The body is not unframed, so a chunked answer keeps its size lines.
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
