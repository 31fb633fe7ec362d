#pragma once

#include "app/platform/app_clock.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace inkvale {

// The largest answer read from the maker's back end: far above any record it sends.
inline constexpr qint64 backendAnswerMaxBytes = 16 * 1024 * 1024;

// One request as the transport sends it.
struct HttpExchange {
    QByteArray verb = QByteArrayLiteral("GET");
    // Redirects are not followed unless the request names a policy of its own: a redirect
    // could carry a bearer token to another host, so the 3xx comes back as the answer.
    QNetworkRequest request;
    QByteArray body;
    // The cap of a 2xx answer, checked against the length the head announces and again while
    // the body streams.
    qint64 maxBytes = backendAnswerMaxBytes;
    // The cap of any other answer (an error body); unset, the same as a 2xx one.
    std::optional<qint64> errorMaxBytes;
    // The request gives up after this long in all, and after `idleTimeoutMs` without a byte
    // moving either way (a large upload or download may take longer in all); 0: no such limit.
    qint64 timeoutMs = 30'000;
    qint64 idleTimeoutMs = 0;
    // A 404 means "no such record": its body is never read and the reply is given up at once,
    // so a server that keeps sending cannot hold the request open.
    bool stopOn404 = false;
    // Set, redirects up to the request's maximum are followed where it allows the target
    // ("refusedRedirect" otherwise); unset, the request's own policy holds (none by default).
    std::function<bool(const QUrl &target)> allowRedirect;
    // Called once the request is out with a function that ends it as "cancelled"; the function
    // may be kept and called at any time, and does nothing once the exchange has ended.
    std::function<void(std::function<void()> cancel)> onStart;
};

// How the exchange ended. A failure leaves no body; the head, when one arrived, stays.
struct HttpAnswer {
    enum class Failure { none, timedOut, tooLarge, noAnswer, refusedRedirect, cancelled };

    Failure failure = Failure::none;
    // 0 when no status arrived.
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray contentType;
    QByteArray body;
    // The network layer's reading of the connection, and its words for a failed one. A
    // connection that broke after a success's head is no answer, its status kept; after
    // another status's head it leaves what had arrived.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;

    bool isSuccess() const { return status >= 200 && status <= 299; }
    // A header by its name, in any case.
    std::optional<QByteArray> header(const QByteArray &name) const;
};

// The one HTTP layer under every client of a server. Each client owns one transport; the
// transports of a thread share that thread's one network manager. Replies under way go with
// their transport: a task awaiting one then never resumes, as with a closed application.
// A finished reply outlives it until the event loop runs again, as it may still be returning
// from the abort that ended it.
class HttpTransport {
public:
    explicit HttpTransport(std::shared_ptr<AppClock> clock = AppClock::system());
    ~HttpTransport();

    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    // Sends `exchange` and collects its answer under the caps and the time limit. A request
    // with a body reaches the server at most once (see OneShotBodyDevice).
    QCoro::Task<HttpAnswer> send(HttpExchange exchange);

    // Starts a request on the shared network manager whose reply this transport owns (goes
    // with it, and `abortAll` ends it), for a client that reads the reply itself (a stream, a
    // picture). The caller still deletes the reply when done.
    QNetworkReply *start(const QByteArray &verb, QNetworkRequest request, const QByteArray &body = {});

    // Requests under way end as failed connections; their tasks resume with that.
    void abortAll();

    // Ends the transport from inside a callback of one of its requests: they are aborted, and
    // their replies stay until the code above that callback has let go of them.
    static void disposeLater(std::unique_ptr<HttpTransport> transport);

    const std::shared_ptr<AppClock> &clock() const { return _clock; }

    // The thread's one network manager, made on first use and gone with the application (or
    // with the thread, off the main one).
    static QNetworkAccessManager &network();

private:
    std::shared_ptr<AppClock> _clock;
    // Parent of the replies under way.
    std::unique_ptr<QObject> _replies;
};

} // namespace inkvale
