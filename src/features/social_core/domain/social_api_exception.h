#pragma once

#include "features/social_core/domain/server_error_codes.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace inkvale {

// The head of an HTTP answer: what building an error from it needs.
struct SocialHttpResponse {
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;

    // The first header of that name, compared without case.
    std::optional<QByteArray> header(const QByteArray &name) const;
};

// Every failure of a call to the maker's REST API. Two codes travel on it: the client's
// code (the AppException code, one of ServerErrorCodes, from `clientCode`) and the exception's
// own `code`, the machine code the server sent in "error" or one the client raised itself.
class SocialApiException : public AppException {
public:
    // Feature code throws it with only a message when an answer lacks an item it needs.
    explicit SocialApiException(QString message, std::optional<QString> code = std::nullopt,
                                std::optional<int> statusCode = std::nullopt, std::optional<int> retryAfter = std::nullopt);

    // The error of an answer outside 2xx and its decoded body.
    static SocialApiException fromResponse(const SocialHttpResponse &response, const Json &body);
    // "<actionLabel>需要先登录。", or "该操作需要先登录。" without a label; status 401.
    static SocialApiException authenticationRequired(const std::optional<QString> &actionLabel = std::nullopt);
    // The end of a labelled sign-in message, by which a screen recognises it.
    static QString signInRequiredSuffix();
    static SocialApiException networkTimeout();
    static SocialApiException networkUnavailable();
    // The answer passed the size cap of back-end answers.
    static SocialApiException responseTooLarge();
    // Raised before any traffic when the build has no usable server address.
    static SocialApiException backendNotConfigured();

    SocialApiException copyWith(QString message) const;

    // The server's machine code or the client's own; hides AppException::code on purpose,
    // which here is the client's code (`clientCode`).
    const std::optional<QString> &code() const { return _serverCode; }
    const QString &clientCode() const { return AppException::code(); }
    std::optional<int> statusCode() const { return httpStatus(); }
    std::optional<int> retryAfter() const { return retryAfterSeconds(); }

    // A time-out or an unreachable server: the failures a read may retry.
    bool isNetworkError() const;

    // "SocialApiException (401) [auth_required]该操作需要先登录。 retryAfter=5", trimmed.
    QString toString() const override;

private:
    SocialApiException(QString clientCode, QString message, std::optional<QString> code, std::optional<int> statusCode,
                       std::optional<int> retryAfter);
    static QString _clientCodeFor(const std::optional<QString> &code, std::optional<int> statusCode);

    std::optional<QString> _serverCode;
};

} // namespace inkvale
