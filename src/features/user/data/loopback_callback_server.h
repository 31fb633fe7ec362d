#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

namespace inkvale {

// One request to the loopback server: what the sign-in needs of it.
struct LoopbackRequest {
    QString method;
    // The request target as sent, parsed.
    QUrl url;
    // The "Host" header, or the empty text when there is none.
    QString host;
};

struct LoopbackResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

// A small HTTP server on 127.0.0.1 that answers each request through a handler and closes the
// connection. It reads only the request line and the headers, and never more than a few
// kilobytes of them.
class LoopbackCallbackServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<LoopbackResponse(const LoopbackRequest &request)>;

    static constexpr qsizetype maxRequestHeadBytes = 16 * 1024;

    explicit LoopbackCallbackServer(Handler handler, QObject *parent = nullptr);
    ~LoopbackCallbackServer() override;

    // Binds 127.0.0.1 on a port the system picks and returns it; throws an AppException
    // "loopback_bind_failed" when that is refused.
    quint16 listen();
    quint16 port() const { return _server.serverPort(); }
    bool isListening() const { return _server.isListening(); }

    // Stops listening at once and drops every connection that has no answer yet. Answers
    // already written still reach their browser.
    void close();

private:
    void _accept();
    void _read(QTcpSocket *socket);
    void _answer(QTcpSocket *socket, const LoopbackResponse &response);

    QTcpServer _server;
    Handler _handler;
    QHash<QTcpSocket *, QByteArray> _pending;
};

} // namespace inkvale
