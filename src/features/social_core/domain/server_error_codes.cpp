/*
 * Sorts failed calls into the client's codes and those codes into texts for the screen. A status
 * first becomes a code through forStatus, and reachMessage then picks a text for it or none, so
 * 503 becomes "server_error" and shows the server-failed text, while 404 becomes "http_error" and
 * gets none.
 */
#include "features/social_core/domain/server_error_codes.h"

#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

namespace inkvale {

QString ServerErrorCodes::forStatus(int status) {
    if (status >= 200 && status <= 299) return malformedResponse;
    if (status == 401) return unauthorized;
    if (status == 403) return forbidden;
    if (status == 429) return rateLimited;
    if (status >= 500 && status <= 599) return serverError;
    return httpError;
}

// Wider than isConnectionFailure: a required sign-in, an unconfigured server and an oversized
// answer count here, but get no text from reachMessage.
bool ServerErrorCodes::isTransportCode(const QString &code) {
    return code == networkTimeout || code == networkUnavailable || code == authRequired || code == backendNotConfigured ||
           code == responseTooLarge;
}

QString ServerErrorCodes::backendNotConfiguredMessage() {
    return appText(MessageKeys::serverNotConfigured);
}

QString ServerErrorCodes::responseTooLargeMessage() { return appText(QStringLiteral("serverAnswerTooLarge")); }

QString ServerErrorCodes::malformedResponseMessage() { return appText(QStringLiteral("serverAnswerUnreadable")); }

bool ServerErrorCodes::isConnectionFailure(const QString &code) {
    // "timeout": a wait the caller bounded itself ran out before the server answered.
    return code == networkUnavailable || code == networkTimeout || code == QLatin1String("timeout");
}

std::optional<QString> ServerErrorCodes::reachMessage(const QString &code) {
    if (isConnectionFailure(code)) return appText(MessageKeys::serverUnreachable);
    if (code == serverError) return appText(MessageKeys::serverFailed);
    return std::nullopt;
}

std::optional<QString> ServerErrorCodes::reachMessage(const std::exception_ptr &failure) {
    // Rethrowing a null exception_ptr is undefined, so an empty one leaves first.
    if (!failure) return std::nullopt;
    // Rethrowing is the way to reach the type of a captured exception. One that is not an
    // AppException is swallowed and gives no text.
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &error) {
        // The client's code; a social call's server code travels apart from it.
        return reachMessage(error.AppException::code());
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace inkvale
