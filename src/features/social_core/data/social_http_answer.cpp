/*
 * Turns a transport failure into the matching SocialApiException, and reduces a refusal's body and
 * header to one optional wait in seconds.
 */
#include "features/social_core/data/social_http_answer.h"

#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"

#include <limits>

namespace inkvale {

// Hands back the same reference it was given, so the result lives no longer than the argument.
const HttpAnswer &requireSocialAnswer(const HttpAnswer &answer) {
    switch (answer.failure) {
    case HttpAnswer::Failure::none: return answer;
    case HttpAnswer::Failure::tooLarge: throw SocialApiException::responseTooLarge();
    case HttpAnswer::Failure::timedOut: throw SocialApiException::networkTimeout();
    // These three share one exception, which does not tell them apart.
    case HttpAnswer::Failure::noAnswer:
    case HttpAnswer::Failure::refusedRedirect:
    case HttpAnswer::Failure::cancelled: break;
    }
    throw SocialApiException::networkUnavailable();
}

std::optional<int> socialRetryHint(const Json &body, const std::optional<QByteArray> &retryAfterHeader) {
    std::optional<qint64> seconds = socialjson::readInteger(body, "retryAfterSec");
    // The header counts only when the body holds no integer: a body of -5 gives no hint even
    // beside a header of 30.
    if (!seconds && retryAfterHeader) {
        bool ok = false;
        const qint64 value = retryAfterHeader->trimmed().toLongLong(&ok);
        if (ok) seconds = value;
    }
    if (!seconds || *seconds < 0 || *seconds > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*seconds);
}

} // namespace inkvale
