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
    // The network layer may finish a reply whose connection dropped mid-body, after a pause, as
    // if the body were whole; a body that ends short of the length its head declared did not
    // arrive. A body the layer decoded has no length of its own to hold to.
    bool endedShortOfDeclaredLength(const QByteArray &verb) const {
        if (!reply || verb == "HEAD" || status == 204 || status == 304) return false;
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (!encoding.isEmpty() && encoding != "identity") return false;
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        return known && body.size() != length;
    }
};

struct HttpReplyRelease {
    void operator()(QPointer<QNetworkReply> *kept) const {
        if (*kept) (*kept)->deleteLater();
        delete kept;
    }
};

using RedirectRule = std::function<bool(const QUrl &from, const QUrl &to)>;

bool sameOrigin(const QUrl &from, const QUrl &to) {
    const auto port = [](const QUrl &url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); };
    return from.scheme() == to.scheme() && from.host() == to.host() && port(from) == port(to);
}

// The redirects an exchange follows: those its own rule allows, else those of the policy its
// request names; none by default.
RedirectRule followedRedirects(HttpExchange &exchange) {
    if (exchange.allowRedirect) {
        return [allow = std::move(exchange.allowRedirect)](const QUrl &, const QUrl &to) { return allow(to); };
    }
    const QVariant policy = exchange.request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    if (!policy.isValid()) return {};
    switch (policy.toInt()) {
    case QNetworkRequest::NoLessSafeRedirectPolicy:
        return [](const QUrl &from, const QUrl &to) {
            return !(from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http"));
        };
    case QNetworkRequest::SameOriginRedirectPolicy: return sameOrigin;
    default: return {};
    }
}

// Where a redirect answer points; an empty address for one that points nowhere a request can go.
std::optional<QUrl> redirectTarget(const QNetworkReply &reply, int status) {
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::nullopt;
    const QByteArray location = reply.rawHeader("Location");
    if (location.isEmpty()) return std::nullopt;
    const QUrl target = reply.url().resolved(QUrl::fromEncoded(location));
    if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))) {
        return QUrl();
    }
    return target;
}

// The request of the next hop: a 303, and a 301 or 302 after a POST, become a GET without the
// body; a credential goes only to the origin it was given for.
void nextHop(HttpExchange &exchange, int status, const QUrl &target) {
    const QUrl from = exchange.request.url();
    exchange.request.setUrl(target);
    const bool toGet =
        exchange.verb != "HEAD" && (status == 303 || ((status == 301 || status == 302) && exchange.verb == "POST"));
    if (toGet) {
        exchange.verb = QByteArrayLiteral("GET");
        exchange.body.clear();
        exchange.request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        exchange.request.setHeader(QNetworkRequest::ContentLengthHeader, QVariant());
    }
    if (!sameOrigin(from, target)) exchange.request.setRawHeader("Authorization", QByteArray());
}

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
    // Redirects are followed here, each hop a reply of its own: a reply that follows one
    // itself may take the late head of the hop before for the next one's, its status and
    // headers merged into the answer's.
    const RedirectRule allow = followedRedirects(exchange);
    exchange.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    int hopsLeft = exchange.request.maximumRedirectsAllowed();
    bool tooManyRedirects = false;
    const auto watch = std::make_shared<HttpReplyWatch>();
    watch->successCap = exchange.maxBytes;
    watch->errorCap = exchange.errorMaxBytes.value_or(exchange.maxBytes);
    watch->stopOn404 = exchange.stopOn404;
    const std::shared_ptr<AppClock> clock = _clock;
    const auto moved = [watch, clock] { watch->lastActivityMs = clock->monotonicMs(); };
    // The reply may already be gone with its transport when this frame ends.
    std::unique_ptr<QPointer<QNetworkReply>, HttpReplyRelease> owned;
    QNetworkReply *reply = nullptr;
    const auto startHop = [&] {
        reply = start(exchange.verb, exchange.request, exchange.body);
        owned.reset(new QPointer<QNetworkReply>(reply));
        watch->reply = reply;
        watch->statusKnown = false;
        watch->status = 0;
        watch->body.clear();
        watch->lastActivityMs = clock->monotonicMs();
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
    };
    startHop();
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
    for (;;) {
        if (!reply->isFinished()) co_await reply;
        watch->read();
        if (watch->exceeded || watch->timedOut || watch->cancelled || watch->stopped404) break;
        watch->readStatus();
        if (!allow || !watch->statusKnown) break;
        const std::optional<QUrl> target = redirectTarget(*reply, watch->status);
        if (!target) break;
        if (hopsLeft <= 0) {
            tooManyRedirects = true;
            break;
        }
        if (target->isEmpty() || !allow(exchange.request.url(), *target)) {
            watch->refusedRedirect = true;
            break;
        }
        --hopsLeft;
        nextHop(exchange, watch->status, *target);
        startHop();
    }
    total.reset();
    idle->reset();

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
    } else if (tooManyRedirects) {
        answer.failure = HttpAnswer::Failure::noAnswer;
        answer.error = QNetworkReply::TooManyRedirectsError;
        answer.errorString = QStringLiteral("too many redirects");
    } else if (watch->exceeded) {
        answer.failure = HttpAnswer::Failure::tooLarge;
    } else if (watch->timedOut) {
        answer.failure = HttpAnswer::Failure::timedOut;
    } else if (!watch->statusKnown || (answer.isSuccess() && answer.error != QNetworkReply::NoError)) {
        // A success whose body broke off (a dropped connection, a body that would not
        // decompress) is no answer: what arrived is not the whole record or file.
        answer.failure = HttpAnswer::Failure::noAnswer;
    } else if (answer.isSuccess() && watch->endedShortOfDeclaredLength(exchange.verb)) {
        answer.failure = HttpAnswer::Failure::noAnswer;
        answer.error = QNetworkReply::RemoteHostClosedError;
        answer.errorString = QStringLiteral("the connection closed before the end of the body");
    } else {
        answer.body = std::move(watch->body);
    }
    co_return answer;
}

} // namespace inkvale
