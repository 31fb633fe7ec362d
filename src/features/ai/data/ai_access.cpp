/*
 * Decides whether an AI use may start and builds the client that carries it out. A request says
 * which settings to read and which checks apply; opening it reads them in turn, then fills the
 * grant with either a refusal or a service. The session is reached through a weak pointer by three
 * callbacks, one reading the token, one renewing a refused one and one ending the session, and the
 * service receives all three.
 */
#include "features/ai/data/ai_access.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "features/ai/data/ai_access_token_reader.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/story/data/story_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

AiAccessTokenReader aiAccessTokenReaderFor(std::function<UserSessionState()> readSession) {
    return [readSession = std::move(readSession)]() -> QCoro::Task<std::optional<QString>> {
        // A session without a jwt yields an empty optional, which opening an access turns into an
        // empty token.
        co_return readSession().jwt;
    };
}

AiAccessRequest AiAccessRequest::forStory(const std::shared_ptr<StoryRepository> &story,
                                          AiBillingCallback onBillingSettled) {
    AiAccessRequest request;
    // Without a story the database and clock stay null, while the billing callback is still set.
    if (story) {
        request.database = story->sharedDatabase();
        request.clock = story->clock();
    }
    request.onBillingSettled = std::move(onBillingSettled);
    return request;
}

AiAccessRequest AiAccessRequest::unchecked() const {
    AiAccessRequest request = *this;
    // Each refusal test starts with one of these three flags, so clearing them leads straight to
    // the branch that builds the service. The copy leaves the caller's request unchanged.
    request.checkEnabled = false;
    request.checkAddress = false;
    request.checkSignedIn = false;
    request.readQualityTier = false;
    return request;
}

AiAccess::AiAccess(AiAccessTokenReader tokenReader, BackendAiServiceOptions serviceOptions)
    : _tokenReader(std::move(tokenReader)), _serviceOptions(std::move(serviceOptions)) {}

AiAccess AiAccess::forSession(std::weak_ptr<UserSessionController> session) {
    AiAccessTokenReader reader = aiAccessTokenReaderFor([session] {
        // The weak capture lets the session be destroyed while an access still exists; a default
        // state then stands in for it.
        const std::shared_ptr<UserSessionController> current = session.lock();
        return current ? current->state() : UserSessionState();
    });
    BackendAiServiceOptions options;
    // A token the gateway refuses is renewed once, or the session ends: the account then
    // reads signed out everywhere, not only in the screen's message.
    options.refreshToken = [session]() -> QCoro::Task<std::optional<QString>> {
        // The strong pointer lives in the coroutine frame and keeps the session alive through the
        // renewal.
        const std::shared_ptr<UserSessionController> current = session.lock();
        if (!current) co_return std::nullopt;
        const std::optional<QString> refused = current->state().jwt;
        // With no jwt there is nothing to renew, so the caller gets no token.
        if (!refused) co_return std::nullopt;
        co_return co_await current->renewRefusedToken(*refused);
    };
    options.endRefusedSession = [session](QString refusedToken) -> QCoro::Task<> {
        const std::shared_ptr<UserSessionController> current = session.lock();
        if (current) co_await current->endRefusedSession(std::move(refusedToken));
    };
    return AiAccess(std::move(reader), std::move(options));
}

AiAccess AiAccess::of(AppServiceRegistry &registry) {
    // A registered access wins and is returned as a copy, so the session lookup below is only the
    // fallback.
    if (registry.contains<AiAccess>()) return *registry.get<AiAccess>();
    std::weak_ptr<UserSessionController> session;
    if (registry.contains<UserSessionController>()) session = registry.get<UserSessionController>();
    return forSession(session);
}

std::shared_ptr<AiPromptConfigStore> AiAccess::settings(std::shared_ptr<AppDatabase> database,
                                                        std::shared_ptr<AppClock> clock) {
    return std::make_shared<AiPromptConfigStore>(std::move(database), std::move(clock));
}

std::shared_ptr<AiPromptConfigStore> AiAccess::settingsOf(const std::shared_ptr<StoryRepository> &story) {
    return settings(story->sharedDatabase(), story->clock());
}

AiAccess AiAccess::withServiceOptions(BackendAiServiceOptions options) const {
    // The options are replaced whole, not merged: the renewal and session-ending callbacks set for
    // a session are gone unless the new options carry them.
    return AiAccess(_tokenReader, std::move(options));
}

QCoro::Task<AiAccessGrant> AiAccess::open(AiAccessRequest request) const {
    // Copied before the first wait: the caller's access may be gone by its end.
    const AiAccessTokenReader reader = _tokenReader;
    const BackendAiServiceOptions options = _serviceOptions;
    AiAccessGrant grant;
    grant.config = settings(request.database, request.clock);
    const std::shared_ptr<AiPromptConfigStore> config = grant.config;
    grant.baseUrl = co_await config->loadBackendUrl();
    // A skipped read keeps the grant's default, so enabled stays true and the tier stays
    // "standard".
    if (request.checkEnabled) grant.enabled = co_await config->loadAiEnabled();
    if (request.readQualityTier) grant.qualityTier = co_await config->loadQualityTier();
    // A default-built access has no reader; the token then stays empty and the sign-in check below
    // refuses it.
    if (request.checkSignedIn && reader) {
        const std::optional<QString> token = co_await reader();
        // A token of spaces only becomes empty here and counts as signed out.
        if (token) grant.token = TextRules::trim(*token);
    }
    // The first match wins: with the switch off and no address set, the refusal is "ai_disabled",
    // not "backend_not_configured".
    if (request.checkEnabled && !grant.enabled) {
        grant.refusal = AiAccessRefusal::aiDisabled;
    } else if (request.checkAddress && TextRules::isBlank(grant.baseUrl)) {
        grant.refusal = AiAccessRefusal::backendNotConfigured;
    } else if (request.checkSignedIn && grant.token.isEmpty()) {
        grant.refusal = AiAccessRefusal::authRequired;
    } else {
        // The service is given the reader rather than the token just read, so later requests can
        // pick up a renewed one.
        grant.service = std::make_shared<BackendAiService>(grant.baseUrl, reader, std::move(request.onBillingSettled),
                                                           options);
    }
    co_return grant;
}

} // namespace inkvale
