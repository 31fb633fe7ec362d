#pragma once

#include "shared/domain/app_exception.h"

#include <QString>

#include <optional>

namespace inkvale {

// A failure of the account back end, or of a sign-in step the client runs itself. Its
// AppException code is the client's code (`clientCode`); `code` is the server's machine code
// ("code", else "error") or one the client set.
class UserAuthError : public AppException {
public:
    explicit UserAuthError(QString message, std::optional<QString> code = std::nullopt,
                           std::optional<int> statusCode = std::nullopt, std::optional<QString> messageKey = std::nullopt,
                           std::optional<int> retryAfter = std::nullopt);

    // Hides AppException::code on purpose; see the class comment.
    const std::optional<QString> &code() const { return _serverCode; }
    const QString &clientCode() const { return AppException::code(); }
    // A catalogue key for errors the client raises itself.
    const std::optional<QString> &messageKey() const { return _messageKey; }
    std::optional<int> statusCode() const { return httpStatus(); }
    // Seconds the server asked to wait ("retryAfterSec", else the "retry-after" header).
    std::optional<int> retryAfter() const { return retryAfterSeconds(); }

    // The server refused a stored token: 401, 403, or one of the token codes. Only then may
    // the stored refresh token be thrown away.
    bool isTokenRejected() const;

    // The catalogue text of the message key, else the localized copy of the code, else the message.
    QString toString() const override;

private:
    std::optional<QString> _serverCode;
    std::optional<QString> _messageKey;
};

// The catalogue key of the user-facing text of a server code, or nothing for other codes.
std::optional<QString> localizedUserAuthErrorCopyKey(const std::optional<QString> &code);
// That key's text in the current language, or nothing.
std::optional<QString> localizedUserAuthErrorCopy(const std::optional<QString> &code);

} // namespace inkvale
