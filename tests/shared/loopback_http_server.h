#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QTcpSocket>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

#include <functional>
#include <list>

namespace inkvale::test {

// A real HTTP server on 127.0.0.1 standing in for outside services. Answers come from
// handlers by exact path; answers to a held path wait until released, so a test can decide
// the order in which answers arrive.
class LoopbackHttpServer : public QAbstractHttpServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // Sent as the "Location" header when set (redirects).
        QByteArray location;
    };
    using Handler = std::function<Reply(const QHttpServerRequest &request)>;

    LoopbackHttpServer();

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
    void route(const QString &path, Handler handler) { _handlers.insert(path, std::move(handler)); }
    void setHeld(const QString &path, bool held);
    qsizetype heldCount() const { return qsizetype(_held.size()); }
    // Sends the held answer that came in at this position (0 is the oldest still held); an
    // answer whose client hung up is dropped.
    void release(qsizetype index);
    void releaseAll();

    // Every request seen, in order.
    const QList<QUrl> &requests() const { return _requests; }
    int count(const QString &path) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static void send(QHttpServerResponder &responder, const Reply &reply);

    quint16 _port = 0;
    QHash<QString, Handler> _handlers;
    QList<QString> _heldPaths;
    struct Held {
        QHttpServerResponder responder;
        Reply reply;
        // The client may hang up while its answer is held.
        QPointer<QTcpSocket> socket;
    };
    std::list<Held> _held;
    QList<QUrl> _requests;
};

// A PNG of one colour.
QByteArray solidPng(const QColor &color, int width = 8, int height = 8);

} // namespace inkvale::test
