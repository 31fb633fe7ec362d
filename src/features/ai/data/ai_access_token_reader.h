#pragma once

#include "features/ai/data/backend_ai_service.h"
#include "features/social_core/domain/user_session_state.h"

#include <functional>

namespace inkvale {

// The token reader every AI caller passes to its service: it reads the session anew at each
// request, so a sign-in or a renewed token between requests takes effect at once.
AiAccessTokenReader aiAccessTokenReaderFor(std::function<UserSessionState()> readSession);

} // namespace inkvale
