/*
 * Turns a failed calls request into text for the user; a caught exception is normalized first and
 * then takes the same path as a ready error.
 */
#include "features/call_for_works/presentation/call_error_message.h"

#include "features/call_for_works/data/call_repository.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

QString callErrorMessage(const SocialApiException &error) {
    // A message of white space alone counts as none, so it does not reach communityFailureText.
    if (TextRules::isBlank(error.message())) return appText(MessageKeys::callRetryTitle);
    return communityFailureText(error);
}

QString callErrorMessage(const CallRepository &repository, std::exception_ptr error) {
    return callErrorMessage(repository.normalizeError(std::move(error)));
}

} // namespace inkvale
