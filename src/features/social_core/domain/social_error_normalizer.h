#pragma once

#include "features/social_core/domain/social_api_exception.h"

#include <exception>

namespace inkvale {

// What a screen shows of any caught failure of a server feature: a SocialApiException as it
// is, anything else as one whose message is that failure's text, without server code or status.
SocialApiException normalizeSocialError(std::exception_ptr error);

} // namespace inkvale
