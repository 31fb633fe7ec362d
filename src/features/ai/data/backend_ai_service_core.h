#pragma once

// Shared by the text and image calls of BackendAiService; not for other callers.

#include "features/ai/data/backend_ai_service.h"
#include "shared/data/http_transport.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

namespace inkvale {

struct BackendAiService::Core {
    QString baseUrl;
    // The base URL when it may be used: https, or plain http on the loopback address.
    std::optional<QString> usableBaseUrl;
    AiAccessTokenReader accessTokenReader;
    AiBillingCallback onBillingSettled;
    BackendAiServiceOptions options;
    // Gone once the service is disposed.
    std::unique_ptr<HttpTransport> transport;

    // Throws "backend_not_configured" when the base URL may not be used.
    QUrl url(const QString &path) const;
    // The trimmed token; AiAuthRequiredException when there is none.
    QCoro::Task<QString> requireToken();
    // The renewed token after a 401, or nothing.
    QCoro::Task<std::optional<QString>> renewToken();
    // The renewed token was refused too.
    QCoro::Task<> endRefusedSession(QString renewedToken);
    void settleBilling(const Json &billing) const;
    QNetworkReply *send(const QByteArray &verb, const QUrl &url, const QList<std::pair<QByteArray, QByteArray>> &headers,
                        const QByteArray &body);
};

// Lets the reply go once its request is over. The reply may already be gone with the HTTP
// client of a service disposed meanwhile.
struct AiReplyRelease {
    void operator()(QNetworkReply *) const {
        if (reply) reply->deleteLater();
    }
    QPointer<QNetworkReply> reply;
};
using AiOwnedReply = std::unique_ptr<QNetworkReply, AiReplyRelease>;
inline AiOwnedReply aiOwnReply(QNetworkReply *reply) { return AiOwnedReply(reply, AiReplyRelease{reply}); }

// One non-streamed exchange, read whole.
struct AiExchange {
    enum class Failure { none, timedOut, tooLarge, transport };
    Failure failure = Failure::none;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

struct AiExchangeLimits {
    // No byte for this long ends the exchange; 0: no such limit.
    qint64 idleMs = 0;
    // The whole exchange; 0: no such limit.
    qint64 totalMs = 0;
    qint64 maxBytes = 0;
};

QCoro::Task<AiExchange> aiExchange(std::shared_ptr<BackendAiService::Core> core, QByteArray verb, QUrl url,
                                   QList<std::pair<QByteArray, QByteArray>> headers, QByteArray body,
                                   AiExchangeLimits limits);

// The headers every request carries; the key only on POSTs.
QList<std::pair<QByteArray, QByteArray>> aiRequestHeaders(const QByteArray &accept, const QString &token,
                                                          const std::optional<QString> &operationId);

// The body text in the charset its type names; without one UTF-8 for JSON, else Latin-1.
// Text that is malformed in its charset raises ("invalid_utf8" for UTF-8).
QString aiDecodeReplyText(const QByteArray &body, const QByteArray &contentType);
// The code of a reply with a status other than 200.
QString aiFailedReplyCode(int status, const QString &bodyText);
// The transport failures of a finished exchange as the client's network codes; the
// too-large reply as "ai_response_too_large".
[[noreturn]] void aiThrowExchangeFailure(const AiExchange &exchange);

// One line per request in the prompt log, off by default.
void aiLogPromptRequest(const QString &endpoint, const Json &body);

} // namespace inkvale
