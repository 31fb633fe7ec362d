#pragma once

#include "shared/data/http_transport.h"
#include "shared/data/json_support.h"

#include <QByteArray>

#include <optional>

namespace inkvale {

// The back end's clients' reading of a failed exchange: "response_too_large",
// "network_timeout" or "network_unavailable" (SocialApiException). An answer with a status
// passes.
const HttpAnswer &requireSocialAnswer(const HttpAnswer &answer);

// The seconds to wait that a refusal names: the body's "retryAfterSec", else the Retry-After
// header; none when neither holds a count that fits.
std::optional<int> socialRetryHint(const Json &body, const std::optional<QByteArray> &retryAfterHeader);

} // namespace inkvale
