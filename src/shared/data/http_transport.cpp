#include "shared/data/http_transport.h"

#include "shared/data/one_shot_body_device.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QThreadStorage>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <functional>

namespace inkvale {

namespace {

// Reads a reply while it arrives: at most one byte past the cap of its status, and the time
// since a byte last moved in either direction.
struct HttpReplyWatch {
    QPointer<QNetworkReply> reply;
    qint64 successCap = 0;
    qint64 errorCap = 0;
    bool stopOn404 = false;
    QByteArray body;
    int status = 0;
    bool statusKnown = false;
    bool exceeded = false;
    bool stopped404 = false;
    bool timedOut = false;
    bool refusedRedirect = false;
    bool cancelled = false;
    qint64 lastActivityMs = 0;

    qint64 cap() const { return !statusKnown || (status >= 200 && status <= 299) ? successCap : errorCap; }
    void abort() {
        if (reply && !reply->isFinished()) reply->abort();
    }
    void exceed() {
        exceeded = true;
        body = QByteArray();
        abort();
    }
    void readStatus() {
        if (statusKnown || !reply) return;
        const QVariant value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!value.isValid()) return;
        statusKnown = true;
        status = value.toInt();
        if (stopOn404 && status == 404) {
            stopped404 = true;
            abort();
            return;
        }
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > cap()) exceed();
    }
    void read() {
        readStatus();
        if (exceeded || stopped404 || !reply || !reply->isOpen()) return;
        // Never more than one byte past the cap is taken from the reply's buffer, and never
        // more than it holds: a read sized by the cap would allocate the cap each time.
        body += reply->read(std::min(cap() + 1 - body.size(), reply->bytesAvailable()));
        if (body.size() > cap()) exceed();
    }
};

struct HttpReplyRelease {
    void operator()(QPointer<QNetworkReply> *kept) const {
        if (*kept) (*kept)->deleteLater();
        delete kept;
    }
};

QNetworkAccessManager *makeThreadNetwork() {
    auto *network = new QNetworkAccessManager;
    // On the main thread it goes with the application, before Qt's own teardown.
    if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread()) {
        network->setParent(app);
    }
    return network;
}

} // namespace

std::optional<QByteArray> HttpAnswer::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

HttpTransport::HttpTransport(std::shared_ptr<AppClock> clock)
    : _clock(clock ? std::move(clock) : AppClock::system()), _replies(std::make_unique<QObject>()) {}

HttpTransport::~HttpTransport() {
    // An abort emits the reply's finished at once, and the task it resumes may end this
    // transport before the abort has returned: a finished reply goes once control is back in
    // the event loop. One still under way goes now, unheard.
    if (!_replies) return;
    for (QNetworkReply *reply : _replies->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly)) {
        if (!reply->isFinished()) continue;
        reply->setParent(nullptr);
        reply->deleteLater();
    }
}

QNetworkAccessManager &HttpTransport::network() {
    // A main-thread manager is owned by the application; one of another thread by the thread.
    static thread_local QPointer<QNetworkAccessManager> owned;
    static QThreadStorage<QNetworkAccessManager *> offMain;
    if (owned) return *owned;
    owned = makeThreadNetwork();
    if (!owned->parent()) offMain.setLocalData(owned.data());
    return *owned;
}

void HttpTransport::disposeLater(std::unique_ptr<HttpTransport> transport) {
    if (!transport) return;
    transport->abortAll();
    transport->_replies.release()->deleteLater();
}

void HttpTransport::abortAll() {
    // An abort resumes its task at once, which may end other requests of this transport.
    QList<QPointer<QNetworkReply>> replies;
    for (QNetworkReply *reply : _replies->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly)) replies.append(reply);
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply && !reply->isFinished()) reply->abort();
    }
}

QNetworkReply *HttpTransport::start(const QByteArray &verb, QNetworkRequest request, const QByteArray &body) {
    if (!request.attribute(QNetworkRequest::RedirectPolicyAttribute).isValid()) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    QNetworkAccessManager &manager = network();
    // A body is sent at most once: the network layer would repeat it on a dropped connection.
    QNetworkReply *reply = nullptr;
    if (!body.isEmpty()) {
        reply = sendOnce(manager, request, verb, body);
    } else if (verb == "GET") {
        // The network layer follows an allowed redirect only for its own verbs.
        reply = manager.get(request);
    } else {
        reply = manager.sendCustomRequest(request, verb, body);
    }
    reply->setParent(_replies.get());
    return reply;
}

QCoro::Task<HttpAnswer> HttpTransport::send(HttpExchange exchange) {
    if (exchange.allowRedirect) {
        exchange.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    QNetworkReply *reply = start(exchange.verb, std::move(exchange.request), exchange.body);
    // The reply may already be gone with its transport when this frame ends.
    const std::unique_ptr<QPointer<QNetworkReply>, HttpReplyRelease> owned(new QPointer<QNetworkReply>(reply));
    const auto watch = std::make_shared<HttpReplyWatch>();
    watch->reply = reply;
    watch->successCap = exchange.maxBytes;
    watch->errorCap = exchange.errorMaxBytes.value_or(exchange.maxBytes);
    watch->stopOn404 = exchange.stopOn404;
    const std::shared_ptr<AppClock> clock = _clock;
    watch->lastActivityMs = clock->monotonicMs();
    const auto moved = [watch, clock] { watch->lastActivityMs = clock->monotonicMs(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [watch, moved] {
        moved();
        watch->readStatus();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [watch, moved] {
        moved();
        watch->read();
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, moved);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, moved);
    // A redirect that is followed starts the answer again: its head and body are the next hop's.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [watch, allow = exchange.allowRedirect](const QUrl &target) {
        if (!watch->reply) return;
        watch->statusKnown = false;
        watch->status = 0;
        watch->body.clear();
        if (!allow) return;
        if (allow(target)) {
            emit watch->reply->redirectAllowed();
        } else {
            watch->refusedRedirect = true;
            watch->abort();
        }
    });
    if (exchange.onStart) {
        const std::weak_ptr<HttpReplyWatch> weak = watch;
        exchange.onStart([weak] {
            const auto live = weak.lock();
            if (!live || !live->reply || live->reply->isFinished()) return;
            live->cancelled = true;
            live->abort();
        });
    }
    const auto giveUp = [watch] {
        watch->timedOut = true;
        watch->abort();
    };
    std::unique_ptr<AppTimerHandle> total;
    if (exchange.timeoutMs > 0) total = clock->schedule(exchange.timeoutMs, giveUp);
    // One timer that looks again when the limit since the last movement would have passed.
    // Its callbacks hold the check weakly, so nothing outlives this frame.
    const auto check = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> weakCheck = check;
    const auto idle = std::make_shared<std::unique_ptr<AppTimerHandle>>();
    const auto rearm = [clock, idle, weakCheck](qint64 delayMs) {
        *idle = clock->schedule(delayMs, [weakCheck] {
            if (const auto next = weakCheck.lock()) (*next)();
        });
    };
    const qint64 idleLimit = exchange.idleTimeoutMs;
    *check = [watch, clock, idleLimit, rearm, giveUp] {
        const qint64 quiet = clock->monotonicMs() - watch->lastActivityMs;
        if (quiet >= idleLimit) return giveUp();
        rearm(idleLimit - quiet);
    };
    if (idleLimit > 0) rearm(idleLimit);
    if (!reply->isFinished()) co_await reply;
    total.reset();
    idle->reset();
    watch->read();
    if (!watch->exceeded && !watch->timedOut && !watch->cancelled && !watch->refusedRedirect) watch->readStatus();

    HttpAnswer answer;
    answer.status = watch->status;
    answer.error = reply->error();
    answer.errorString = reply->errorString();
    // The head stays with a failure too: a caller may tell a refused length from a long body.
    if (watch->statusKnown) {
        for (const auto &[name, value] : reply->rawHeaderPairs()) answer.headers.append({name, value});
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    }
    if (watch->stopped404) co_return answer;
    if (watch->cancelled) {
        answer.failure = HttpAnswer::Failure::cancelled;
    } else if (watch->refusedRedirect) {
        answer.failure = HttpAnswer::Failure::refusedRedirect;
    } else if (watch->exceeded) {
        answer.failure = HttpAnswer::Failure::tooLarge;
    } else if (watch->timedOut) {
        answer.failure = HttpAnswer::Failure::timedOut;
    } else if (!watch->statusKnown) {
        answer.failure = HttpAnswer::Failure::noAnswer;
    } else {
        answer.body = std::move(watch->body);
    }
    co_return answer;
}

} // namespace inkvale
