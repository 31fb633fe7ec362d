/*
 * Turns a session getter into an asynchronous token reader that yields the state's jwt, or
 * nothing.
 */
#include "features/ai/data/ai_access_token_reader.h"

namespace inkvale {

AiAccessTokenReader aiAccessTokenReaderFor(std::function<UserSessionState()> readSession) {
    return [readSession = std::move(readSession)]() -> QCoro::Task<std::optional<QString>> {
        co_return readSession().jwt;
    };
}

} // namespace inkvale
