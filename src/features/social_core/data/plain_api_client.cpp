/*
 * Sends one request for a service and hands back its status and body. send fills an exchange with
 * the limits fixed at construction, asks mayCarryToken whether the bearer token may be attached,
 * then awaits the transport. An HTTP error status is returned rather than thrown, so callers must
 * check it.
 */
#include "features/social_core/data/plain_api_client.h"

#include "features/social_core/data/social_http_answer.h"

#include <QHostAddress>

#include <algorithm>

namespace inkvale {

PlainApiClient::PlainApiClient(std::shared_ptr<AppClock> clock, qint64 timeoutMs, qint64 maxAnswerBytes)
    : _timeoutMs(timeoutMs), _maxAnswerBytes(maxAnswerBytes), _transport(std::move(clock)) {}

PlainApiClient::~PlainApiClient() = default;

bool PlainApiClient::mayCarryToken(const QUrl &url) {
    if (url.scheme() == QLatin1String("https")) return true;
    // The name localhost is not an address literal, so over plain http it gets no token; only the
    // two loopback addresses compared here do.
    const QHostAddress host(url.host());
    return host == QHostAddress(QHostAddress::LocalHost) || host == QHostAddress(QHostAddress::LocalHostIPv6);
}

QCoro::Task<PlainApiClient::Answer> PlainApiClient::send(QByteArray verb, QUrl url, QByteArray payload,
                                                         QByteArray contentType, std::optional<QString> bearerToken) {
    HttpExchange exchange;
    exchange.verb = std::move(verb);
    exchange.request = QNetworkRequest(url);
    if (!contentType.isEmpty()) exchange.request.setRawHeader("Content-Type", contentType);
    if (bearerToken && !bearerToken->isEmpty() && mayCarryToken(url)) {
        exchange.request.setRawHeader("Authorization", "Bearer " + bearerToken->toUtf8());
    }
    exchange.body = std::move(payload);
    exchange.timeoutMs = _timeoutMs;
    exchange.maxBytes = _maxAnswerBytes;
    // An error page is read only for its code: the back end's own cap is plenty.
    exchange.errorMaxBytes = std::min(_maxAnswerBytes, backendAnswerMaxBytes);
    HttpAnswer answer = requireSocialAnswer(co_await _transport.send(std::move(exchange)));
    co_return Answer{answer.status, std::move(answer.body)};
}

} // namespace inkvale
