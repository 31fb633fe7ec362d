#include "features/social_core/data/social_http_answer.h"

#include "features/social_core/domain/social_api_exception.h"

namespace inkvale {

const HttpAnswer &requireSocialAnswer(const HttpAnswer &answer) {
    switch (answer.failure) {
    case HttpAnswer::Failure::none: return answer;
    case HttpAnswer::Failure::tooLarge: throw SocialApiException::responseTooLarge();
    case HttpAnswer::Failure::timedOut: throw SocialApiException::networkTimeout();
    case HttpAnswer::Failure::noAnswer: break;
    }
    throw SocialApiException::networkUnavailable();
}

} // namespace inkvale
