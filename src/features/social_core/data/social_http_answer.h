#pragma once

#include "shared/data/http_transport.h"

namespace inkvale {

// The back end's clients' reading of a failed exchange: "response_too_large",
// "network_timeout" or "network_unavailable" (SocialApiException). An answer with a status
// passes.
const HttpAnswer &requireSocialAnswer(const HttpAnswer &answer);

} // namespace inkvale
