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
    static constexpr QLatin1StringView networkTimeout{"network_timeout"};
    static constexpr QLatin1StringView networkUnavailable{"network_unavailable"};
    static constexpr QLatin1StringView authRequired{"auth_required"};
    static constexpr QLatin1StringView backendNotConfigured{"backend_not_configured"};
    static constexpr QLatin1StringView unauthorized{"unauthorized"};
    static constexpr QLatin1StringView forbidden{"forbidden"};
    static constexpr QLatin1StringView rateLimited{"rate_limited"};
    static constexpr QLatin1StringView serverError{"server_error"};
    static constexpr QLatin1StringView httpError{"http_error"};
    static constexpr QLatin1StringView malformedResponse{"malformed_response"};
    static constexpr QLatin1StringView storageQuotaExceeded{"storage_quota_exceeded"};
    // The answer passed the size cap of back-end answers and was aborted while it arrived.
    static constexpr QLatin1StringView responseTooLarge{"response_too_large"};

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
