#include "features/social_core/data/plain_api_client.h"

#include "features/social_core/domain/social_api_exception.h"
#include "shared/data/capped_reply_body.h"
#include "shared/data/one_shot_body_device.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

namespace inkvale {

PlainApiClient::PlainApiClient(std::shared_ptr<AppClock> clock, qint64 timeoutMs)
    : _clock(std::move(clock)), _timeoutMs(timeoutMs), _network(std::make_unique<QNetworkAccessManager>()) {}

PlainApiClient::~PlainApiClient() = default;

bool PlainApiClient::mayCarryToken(const QUrl &url) {
    if (url.scheme() == QLatin1String("https")) return true;
    const QHostAddress host(url.host());
    return host == QHostAddress(QHostAddress::LocalHost) || host == QHostAddress(QHostAddress::LocalHostIPv6);
}

QCoro::Task<PlainApiClient::Answer> PlainApiClient::send(QByteArray verb, QUrl url, QByteArray payload,
                                                         QByteArray contentType, std::optional<QString> bearerToken) {
    QNetworkRequest request(url);
    // A redirect could carry the token elsewhere; the 3xx answer comes back instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!contentType.isEmpty()) request.setRawHeader("Content-Type", contentType);
    if (bearerToken && !bearerToken->isEmpty() && mayCarryToken(url)) {
        request.setRawHeader("Authorization", "Bearer " + bearerToken->toUtf8());
    }
    // A body is sent at most once: the network layer would repeat it on a dropped connection.
    QNetworkReply *reply =
        payload.isEmpty() ? _network->sendCustomRequest(request, verb, payload) : sendOnce(*_network, request, verb, payload);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    CappedReplyBody answer(reply);
    bool timedOut = false;
    {
        const std::unique_ptr<AppTimerHandle> limit = _clock->schedule(_timeoutMs, [guard = QPointer<QNetworkReply>(reply), &timedOut] {
            timedOut = true;
            // The reply goes with its network manager when the application closes first.
            if (guard) guard->abort();
        });
        co_await reply;
    }
    if (answer.exceeded()) throw SocialApiException::responseTooLarge();
    if (timedOut) throw SocialApiException::networkTimeout();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw SocialApiException::networkUnavailable();
    QByteArray bytes = answer.take();
    if (answer.exceeded()) throw SocialApiException::responseTooLarge();
    co_return Answer{status.toInt(), std::move(bytes)};
}

} // namespace inkvale
