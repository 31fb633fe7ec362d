#pragma once

#include "shared/domain/app_exception.h"

#include <QString>

#include <exception>
#include <optional>

namespace inkvale {

// The client's own codes for a failed server call. Every client of the maker's back end
// raises its failures with one of these as the AppException code, so screens can map a
// failure without knowing which client raised it; the server's machine code (its "error"
// or "code" member) travels separately on the exception.
struct ServerErrorCodes {
    static inline const QString networkTimeout = QStringLiteral("network_timeout");
    static inline const QString networkUnavailable = QStringLiteral("network_unavailable");
    static inline const QString authRequired = QStringLiteral("auth_required");
    static inline const QString backendNotConfigured = QStringLiteral("backend_not_configured");
    static inline const QString unauthorized = QStringLiteral("unauthorized");
    static inline const QString forbidden = QStringLiteral("forbidden");
    static inline const QString rateLimited = QStringLiteral("rate_limited");
    static inline const QString serverError = QStringLiteral("server_error");
    static inline const QString httpError = QStringLiteral("http_error");
    static inline const QString malformedResponse = QStringLiteral("malformed_response");
    static inline const QString storageQuotaExceeded = QStringLiteral("storage_quota_exceeded");
    // The answer passed the size cap of back-end answers and was aborted while it arrived.
    static inline const QString responseTooLarge = QStringLiteral("response_too_large");

    // The code of an answer outside 2xx: 401, 403, 429 and 5xx have their own, every other
    // status (3xx included) is "http_error". A 2xx status can only fail by its body.
    static QString forStatus(int status);
    // Codes the client raises without an answer from the server.
    static bool isTransportCode(const QString &code);

    // "No server is configured." in the current language.
    static QString backendNotConfiguredMessage();
    // The text of "response_too_large" in the current language.
    static QString responseTooLargeMessage();
    // The text of "malformed_response" in the current language.
    static QString malformedResponseMessage();
    // What a server-backed page says when a call did not get through: one text for a
    // connection that failed or timed out, one for a server error (5xx); none for any other
    // code (a refusal the page explains in its own words).
    static std::optional<QString> reachMessage(const QString &code);
    // A connection that failed or timed out before any answer.
    static bool isConnectionFailure(const QString &code);
    // The same for a failure caught as it was thrown.
    static std::optional<QString> reachMessage(const std::exception_ptr &failure);
};

// A server answer that is not JSON or lacks a member the caller needs. Its text is the message.
class MalformedResponseError : public AppException {
public:
    explicit MalformedResponseError(QString message)
        : AppException(ServerErrorCodes::malformedResponse, std::move(message)) {}
};

} // namespace inkvale
