/*
 * Turns failures of community calls into one text for the screen. The overload for any exception
 * picks out server calls and passes them to the detailed one, which tests the most specific causes
 * first and falls back to the message as it came. The load variant lets through the texts for a
 * missing connection or server and replaces the rest with the retry text.
 */
#include "features/community/presentation/community_failure_text.h"

#include "features/forum/data/forum_repository.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Any locale other than "en" counts as Chinese, and so does having no runtime at all.
bool communityFailureScreenIsChinese() {
    const LocalizationRuntime *runtime = LocalizationRuntime::current();
    return !runtime || runtime->currentLocale() != QLatin1String("en");
}

} // namespace

QString communityFailureText(const SocialApiException &error) {
    const QString message = TextRules::trim(error.message());
    // A refusal for the rate names its wait in the screen's language, whatever the server wrote.
    if (error.statusCode() == 429 || error.code() == ServerErrorCodes::rateLimited) {
        // A wait of 1 takes the singular text and 30 the other one with "30" filled in. Without a
        // positive wait the checks below decide.
        if (const std::optional<int> wait = error.retryAfter(); wait && *wait > 0) {
            return appText(*wait == 1 ? MessageKeys::callDetailRateLimitedOne : MessageKeys::callDetailRateLimited,
                           {{QStringLiteral("seconds"), QString::number(*wait)}});
        }
    }
    // An answer without a message carries only its code: the author is never shown that.
    const bool bare = message.isEmpty() || (error.code() && message == *error.code()) ||
                      (error.statusCode() && message == QStringLiteral("HTTP %1").arg(*error.statusCode()));
    // "HTTP 502" with status 502 is bare and gives the retry text; the same form with status 403
    // gives the forbidden text.
    if (bare) {
        if (error.statusCode() == 403) return appText(MessageKeys::communityActionForbidden);
        return appText(MessageKeys::communityRetryTitle);
    }
    // Past this point the screen is English, so the comparisons below only translate messages the
    // client is known to raise.
    if (communityFailureScreenIsChinese()) return message;
    // Raised by the client itself without an answer: these texts are the client's, not the server's.
    const bool transport = !error.statusCode();
    // The code may stand in the client code or be the message itself, so both are compared.
    if (transport && (error.clientCode() == ServerErrorCodes::networkTimeout || message == ServerErrorCodes::networkTimeout)) {
        return appText(MessageKeys::inviteNetworkTimeout);
    }
    if (transport &&
        (error.clientCode() == ServerErrorCodes::networkUnavailable || message == ServerErrorCodes::networkUnavailable)) {
        return appText(MessageKeys::inviteNetworkUnavailable);
    }
    // The forum repository's own refusals, raised without an answer.
    if (transport && !error.code()) {
        if (message == ForumRepository::articleIdMissingMessage()) return appText(MessageKeys::communityForumArticleIdMissing);
        if (message == ForumRepository::articleInvalidMessage()) return appText(MessageKeys::communityForumArticleInvalid);
        if (message == ForumRepository::announcementFailedMessage()) return appText(MessageKeys::communityPlatformAnnouncementFailed);
        // The client's own words about an answer it could not use ("Missing paged items: items").
        if (error.clientCode() == ServerErrorCodes::malformedResponse) return ServerErrorCodes::malformedResponseMessage();
    }
    // The ending is tested as well as the code, so a server's own wording for the same code stays
    // as it came.
    if (error.code() == ServerErrorCodes::authRequired && message.endsWith(SocialApiException::signInRequiredSuffix())) {
        return appText(MessageKeys::communityAuthRequired);
    }
    return message;
}

QString communityFailureText(const std::exception &error) {
    if (const auto *social = dynamic_cast<const SocialApiException *>(&error)) return communityFailureText(*social);
    // Tested before the message is used, so the detail of an unusable answer is not shown.
    if (const auto *own = dynamic_cast<const AppException *>(&error); own && own->code() == ServerErrorCodes::malformedResponse) {
        return ServerErrorCodes::malformedResponseMessage();
    }
    if (const auto *own = dynamic_cast<const AppException *>(&error); own && !TextRules::isBlank(own->message())) {
        return own->message();
    }
    return appText(MessageKeys::communityRetryTitle);
}

QString communityLoadFailureText(const std::exception &error) {
    const auto *social = dynamic_cast<const SocialApiException *>(&error);
    // An answer with status 500 fails this test even if it has a message, and the load then shows
    // the retry text.
    if (social && !social->statusCode() &&
        (ServerErrorCodes::isConnectionFailure(social->clientCode()) ||
         social->clientCode() == ServerErrorCodes::backendNotConfigured)) {
        return communityFailureText(*social);
    }
    return appText(MessageKeys::communityRetryTitle);
}

} // namespace inkvale
