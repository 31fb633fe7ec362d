#pragma once

#include "shared/domain/app_exception.h"

#include <QString>

#include <exception>
#include <optional>

namespace inkvale {

// A failed invite call. Its text is what the call reports (the server's "message", else its
// "error", else "HTTP <status>", or a "Missing ..." text); the server's machine code travels
// separately, so a refusal that comes with a human message is still recognised.
class InviteApiException : public AppException {
public:
    InviteApiException(QString clientCode, QString message, std::optional<QString> serverError = std::nullopt,
                       std::optional<int> httpStatus = std::nullopt);

    // The answer's "error" member, when the server sent one.
    const std::optional<QString> &serverError() const { return _serverError; }

    static InviteApiException networkTimeout();
    static InviteApiException networkUnavailable();
    static InviteApiException responseTooLarge();
    static InviteApiException backendNotConfigured();

private:
    std::optional<QString> _serverError;
};

// The server's refusals of an inviter binding that no later attempt can change.
bool isFinalInviterRefusal(std::exception_ptr error);
// True when the failure carries `code`: the server's machine code first, then the failure's
// text, lower-cased.
bool inviteFailureHasCode(std::exception_ptr error, const QString &code);

} // namespace inkvale
