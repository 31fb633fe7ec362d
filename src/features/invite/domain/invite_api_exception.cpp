/*
 * Builds the failures of invite calls and recognises them again by machine code. The factories
 * cover failures found on this side, and isFinalInviterRefusal asks inviteFailureHasCode about
 * each refusal code in turn.
 */
#include "features/invite/domain/invite_api_exception.h"

#include "features/social_core/domain/server_error_codes.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

namespace inkvale {

InviteApiException::InviteApiException(QString clientCode, QString message, std::optional<QString> serverError,
                                       std::optional<int> httpStatus)
    : AppException(std::move(clientCode), std::move(message), httpStatus), _serverError(std::move(serverError)) {}

// The code is passed twice, as client code and as server error. inviteFailureHasCode can thus
// recognise the failure by code although its text is translated; the other factories do the same.
InviteApiException InviteApiException::networkTimeout() {
    // Screens may show the text itself, so it follows the language.
    return InviteApiException(ServerErrorCodes::networkTimeout, appText(QString(MessageKeys::inviteNetworkTimeout)),
                              ServerErrorCodes::networkTimeout);
}

InviteApiException InviteApiException::networkUnavailable() {
    return InviteApiException(ServerErrorCodes::networkUnavailable, appText(QString(MessageKeys::inviteNetworkUnavailable)),
                              ServerErrorCodes::networkUnavailable);
}

InviteApiException InviteApiException::responseTooLarge() {
    return InviteApiException(ServerErrorCodes::responseTooLarge, ServerErrorCodes::responseTooLargeMessage(),
                              ServerErrorCodes::responseTooLarge);
}

InviteApiException InviteApiException::backendNotConfigured() {
    return InviteApiException(ServerErrorCodes::backendNotConfigured, ServerErrorCodes::backendNotConfiguredMessage(),
                              ServerErrorCodes::backendNotConfigured);
}

bool inviteFailureHasCode(std::exception_ptr error, const QString &code) {
    // Rethrowing a null exception_ptr is undefined behaviour, so null is answered first.
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const InviteApiException &failure) {
        if (failure.serverError() && failure.serverError()->compare(code, Qt::CaseInsensitive) == 0) return true;
        // Only the text is lower-cased, so `code` must be given in lower case to match here. It
        // may stand anywhere in the text: "Error: inviter_not_found" matches inviter_not_found.
        return failure.message().toLower().contains(code);
    } catch (...) {
        return describeException(std::current_exception()).toLower().contains(code);
    }
}

bool isFinalInviterRefusal(std::exception_ptr error) {
    for (const char *code : {"inviter_already_set", "inviter_not_found", "cannot_invite_self", "inviter_circular"}) {
        if (inviteFailureHasCode(error, QLatin1String(code))) return true;
    }
    return false;
}

} // namespace inkvale
