#pragma once

#include "shared/data/json_support.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>

namespace inkvale::test {

// One request as the server saw it.
struct HttpRequestRecord {
    QString method;
    QUrl url;
    // As it came over the wire: percent-encoded.
    QString path;
    // Decoded, in order, repeats kept.
    QList<std::pair<QString, QString>> queryItems;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The body when it is JSON.
    std::optional<Json> json;

    // The first header of that name, compared without case.
    std::optional<QByteArray> header(const QByteArray &name) const;
    QStringList queryValues(const QString &key) const;
};

// A real HTTP server on 127.0.0.1 standing in for outside services. Answers come from
// handlers by exact path, else from the dispatcher; answers to a held path wait until
// released, so a test can decide the order in which answers arrive.
class LoopbackHttpServer : public QAbstractHttpServer {
public:
    struct Reply {
        enum class Outcome {
            answer,
            // The request is never answered; the connection stays open until the server goes.
            noAnswer,
            // The connection is dropped without an answer.
            reset,
        };

        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers = {};
        // The answer leaves this long after the request came in.
        int delayMs = 0;
        Outcome outcome = Outcome::answer;

        // A body sent in pieces (one chunk each), each after its delay counted from the previous
        // piece; the server ends the body and closes after the last piece.
        struct Part {
            QByteArray bytes;
            int delayMs = 0;
        };
        QList<Part> parts;
        // The connection is reset right after the piece at this position.
        std::optional<int> resetAfterPart;
        // The connection stays open after the last piece until the client hangs up.
        bool holdOpenAfterParts = false;
        // Set, the head announces this many body bytes and the pieces go out unframed: a server
        // that declares a body far larger than it sends, or sends more than it declared.
        std::optional<qint64> declaredLength;

        static Reply json(int status, const Json &body);
        static Reply text(int status, QByteArray body, QByteArray contentType = "text/plain");
        static Reply noAnswer();
        static Reply reset();
        // A 200 body in pieces, `delayMs` apart.
        static Reply streamed(QList<QByteArray> pieces, int delayMs = 0,
                              QByteArray contentType = "text/event-stream");
    };
    using Handler = std::function<Reply(const QHttpServerRequest &request)>;
    // Answers what no path handler takes; nothing means 404.
    using Dispatcher = std::function<std::optional<Reply>(const HttpRequestRecord &request)>;

    // Port 0 lets the system pick a free one.
    explicit LoopbackHttpServer(quint16 port = 0);

    quint16 port() const { return _port; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
    void route(const QString &path, Handler handler) { _handlers.insert(path, std::move(handler)); }
    void setDispatcher(Dispatcher dispatcher) { _dispatcher = std::move(dispatcher); }
    void setHeld(const QString &path, bool held);
    qsizetype heldCount() const { return qsizetype(_held.size()); }
    // Sends the held answer that came in at this position (0 is the oldest still held), or
    // drops the connection for a held reset; an answer whose client hung up is dropped.
    void release(qsizetype index);
    void releaseAll();

    // Every request seen, in order.
    const QList<QUrl> &requests() const { return _requests; }
    const QList<HttpRequestRecord> &log() const { return _log; }
    void clearLog();
    int count(const QString &path) const;
    // Paths of requests whose client hung up before the answer was complete, in order: a
    // streamed body still being sent or held open, or a request never answered.
    const QStringList &hangUps() const { return _hangUps; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static HttpRequestRecord record(const QHttpServerRequest &request);
    void respond(QHttpServerResponder responder, QTcpSocket *socket, const Reply &reply, bool held);
    static void send(QHttpServerResponder &responder, const Reply &reply);
    void _sendParts(QTcpSocket *socket, const QString &path, const Reply &reply);
    void _watchHangUp(QTcpSocket *socket, const QString &path, std::shared_ptr<bool> complete);

    quint16 _port = 0;
    QHash<QString, Handler> _handlers;
    Dispatcher _dispatcher;
    QList<QString> _heldPaths;
    struct Held {
        QHttpServerResponder responder;
        Reply reply;
        // The client may hang up while its answer is held.
        QPointer<QTcpSocket> socket;
    };
    std::list<Held> _held;
    // Requests that are never answered keep their responder here.
    std::list<QHttpServerResponder> _silent;
    QList<QUrl> _requests;
    QList<HttpRequestRecord> _log;
    QStringList _hangUps;
    // Streamed answers still being written.
    std::list<std::shared_ptr<std::function<void(int)>>> _partChains;
};

// An answer read off a raw socket; `refused` when nothing listens on the port.
struct RawHttpAnswer {
    int status = 0;
    QByteArray body;
    bool refused = false;
};

// Sends the bytes as they are to 127.0.0.1 (so a test can write any method, target or Host
// header) and reads until the server closes the connection, running the event loop meanwhile.
RawHttpAnswer sendRawHttp(quint16 port, const QByteArray &request);

// A PNG of one colour.
QByteArray solidPng(const QColor &color, int width = 8, int height = 8);

} // namespace inkvale::test
