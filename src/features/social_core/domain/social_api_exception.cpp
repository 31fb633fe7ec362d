/*
 * Builds the exception that carries a failed call's two codes, message, status and retry hint. An
 * answer from the server enters through fromResponse, while failures the client finds itself come
 * from the named factories, which put the same value in both codes. The factories, copyWith and
 * fromResponse pass the client code explicitly; the public constructor derives it from the status
 * and code.
 */
#include "features/social_core/domain/social_api_exception.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

#include <limits>

namespace inkvale {

std::optional<QByteArray> SocialHttpResponse::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

SocialApiException::SocialApiException(QString message, std::optional<QString> code, std::optional<int> statusCode,
                                       std::optional<int> retryAfter)
    : SocialApiException(_clientCodeFor(code, statusCode), std::move(message), std::move(code), statusCode, retryAfter) {}

SocialApiException::SocialApiException(QString clientCode, QString message, std::optional<QString> code,
                                       std::optional<int> statusCode, std::optional<int> retryAfter)
    : AppException(std::move(clientCode), std::move(message), statusCode, retryAfter), _serverCode(std::move(code)) {}

QString SocialApiException::_clientCodeFor(const std::optional<QString> &code, std::optional<int> statusCode) {
    // A status decides before the code does. A 401 whose code is "auth_required" keeps that code,
    // and a 401 with another code becomes "unauthorized".
    if (statusCode) {
        if (*statusCode == 401 && code == ServerErrorCodes::authRequired) return ServerErrorCodes::authRequired;
        return ServerErrorCodes::forStatus(*statusCode);
    }
    // Without a status, just the transport codes pass through. Another code, or none, gives
    // "malformed_response" as the client code.
    if (code && ServerErrorCodes::isTransportCode(*code)) return *code;
    // Without an answer status the client raised it over an answer it could not use.
    return ServerErrorCodes::malformedResponse;
}

namespace {
// Drops a count that does not fit an int instead of letting the cast change it. A negative count
// that fits is passed on.
std::optional<int> socialRetryHint(std::optional<qint64> seconds) {
    if (!seconds || *seconds < std::numeric_limits<int>::min() || *seconds > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*seconds);
}

// Only a plain integer counts; an HTTP-date or any other text gives no hint.
std::optional<qint64> socialRetryAfterHeader(const std::optional<QByteArray> &header) {
    if (!header) return std::nullopt;
    bool ok = false;
    // The whole text has to be a decimal number: " 120 " gives 120, while "120 s" and an empty
    // header give none.
    const qint64 seconds = TextRules::trim(QString::fromLatin1(*header)).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(seconds) : std::nullopt;
}
} // namespace

// The client code follows the status alone. A 401 whose body says "auth_required" therefore
// carries "unauthorized" as its client code and keeps the server's word in code().
SocialApiException SocialApiException::fromResponse(const SocialHttpResponse &response, const Json &body) {
    std::optional<QString> code = socialjson::readText(body, "error");
    // Falls back from the server's message to its error code, then to the status, as in "HTTP
    // 502".
    QString message = socialjson::readText(body, "message")
                          .value_or(code.value_or(QStringLiteral("HTTP ") + QString::number(response.statusCode)));
    std::optional<qint64> retry = socialjson::readInteger(body, "retryAfterSec");
    // The header is read only when the body has no integer. A body value of 3000000000 still
    // blocks it, and socialRetryHint then drops that value as too large for an int.
    if (!retry) retry = socialRetryAfterHeader(response.header("retry-after"));
    return SocialApiException(ServerErrorCodes::forStatus(response.statusCode), std::move(message), std::move(code),
                              response.statusCode, socialRetryHint(retry));
}

QString SocialApiException::signInRequiredSuffix() { return QStringLiteral("需要先登录。"); }

SocialApiException SocialApiException::authenticationRequired(const std::optional<QString> &actionLabel) {
    // A label of blanks counts as none, so the message never starts with empty space before the
    // suffix.
    const QString message = actionLabel && !TextRules::isBlank(*actionLabel)
                                ? *actionLabel + signInRequiredSuffix()
                                : QStringLiteral("该操作需要先登录。");
    // The 401 is set here by the client, so code that tests the status treats this like a server's
    // refusal.
    return SocialApiException(ServerErrorCodes::authRequired, message, ServerErrorCodes::authRequired, 401, std::nullopt);
}

SocialApiException SocialApiException::networkTimeout() {
    // No status is set, because no answer came. The code is passed twice since isNetworkError
    // looks at code(), not at the client code.
    return SocialApiException(ServerErrorCodes::networkTimeout, QStringLiteral("请求超时，请检查网络后重试。"),
                              ServerErrorCodes::networkTimeout, std::nullopt, std::nullopt);
}

SocialApiException SocialApiException::networkUnavailable() {
    return SocialApiException(ServerErrorCodes::networkUnavailable, QStringLiteral("网络不可用，请检查连接后重试。"),
                              ServerErrorCodes::networkUnavailable, std::nullopt, std::nullopt);
}

SocialApiException SocialApiException::responseTooLarge() {
    return SocialApiException(ServerErrorCodes::responseTooLarge, ServerErrorCodes::responseTooLargeMessage(),
                              ServerErrorCodes::responseTooLarge, std::nullopt, std::nullopt);
}

SocialApiException SocialApiException::backendNotConfigured() {
    return SocialApiException(ServerErrorCodes::backendNotConfigured, ServerErrorCodes::backendNotConfiguredMessage(),
                              ServerErrorCodes::backendNotConfigured, std::nullopt, std::nullopt);
}

SocialApiException SocialApiException::copyWith(QString message) const {
    // Passes the existing client code on. Deriving it again could change it: a 401 from
    // fromResponse with "auth_required" would turn from "unauthorized" into "auth_required".
    return SocialApiException(clientCode(), std::move(message), _serverCode, statusCode(), retryAfter());
}

bool SocialApiException::isNetworkError() const {
    // An exception without a code compares unequal to both, so a message-only one is not a network
    // error.
    return _serverCode == ServerErrorCodes::networkTimeout || _serverCode == ServerErrorCodes::networkUnavailable;
}

QString SocialApiException::toString() const {
    QString text = QStringLiteral("SocialApiException");
    if (const auto status = statusCode()) text += QStringLiteral(" (") + QString::number(*status) + QLatin1Char(')');
    text += QLatin1Char(' ');
    // No space follows the bracket; the one before it also separates the message when there is no
    // code.
    if (_serverCode) text += QLatin1Char('[') + *_serverCode + QLatin1Char(']');
    text += message();
    if (const auto retry = retryAfter()) text += QStringLiteral(" retryAfter=") + QString::number(*retry);
    // Removes the space left at the end when there is neither code, message nor hint.
    return TextRules::trim(text);
}

} // namespace inkvale
