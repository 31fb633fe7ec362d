#pragma once

#include "features/ai/data/backend_ai_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AiPromptConfigStore;
class AppClock;
class AppDatabase;
class AppServiceRegistry;
class StoryRepository;
class UserSessionController;

// Why an AI use may not start; each caller shows these as it always has.
namespace AiAccessRefusal {
inline constexpr QLatin1StringView aiDisabled{"ai_disabled"};
inline constexpr QLatin1StringView backendNotConfigured{"backend_not_configured"};
inline constexpr QLatin1StringView authRequired{"auth_required"};
} // namespace AiAccessRefusal

// One AI use: where its settings live and where its billing echoes go.
struct AiAccessRequest {
    // The settings rows; the story's own database for a story screen.
    std::shared_ptr<AppDatabase> database;
    // The clock the settings writes are stamped with; the system clock when not given.
    std::shared_ptr<AppClock> clock;
    AiBillingCallback onBillingSettled;
    // The refusals this use gives before any request. A check left out still hands out the
    // service: its calls then fail as the client fails them (no address, no token), which
    // the screens that report at the call rely on.
    bool checkEnabled = true;
    bool checkAddress = true;
    bool checkSignedIn = true;
    // A use that reads the tier at each call (the panel) need not have it read here.
    bool readQualityTier = true;

    // Over the story's database and clock.
    static AiAccessRequest forStory(const std::shared_ptr<StoryRepository> &story, AiBillingCallback onBillingSettled = {});
    // This request with every check and the tier read left to the call: the service is
    // always handed out.
    AiAccessRequest unchecked() const;
};

// What `AiAccess::open` read, and the service for this one use unless it was refused.
struct AiAccessGrant {
    std::shared_ptr<AiPromptConfigStore> config;
    // As stored; only read when the switch is checked.
    bool enabled = true;
    // Trimmed; "" when none is set.
    QString baseUrl;
    // "standard" unless read as "advanced".
    QString qualityTier = QStringLiteral("standard");
    // The trimmed token as read; only read when the sign-in is checked.
    QString token;
    // Built for this use alone; its owner disposes of it when the use ends.
    std::shared_ptr<BackendAiService> service;
    // One of `AiAccessRefusal`, "" when granted.
    QString refusal;

    bool granted() const { return service != nullptr; }
};

// Disposes of a granted service when the use's scope ends, on every path out of it.
class AiServiceDisposal {
public:
    explicit AiServiceDisposal(std::shared_ptr<BackendAiService> service) : _service(std::move(service)) {}
    ~AiServiceDisposal() {
        if (_service) _service->dispose();
    }
    AiServiceDisposal(const AiServiceDisposal &) = delete;
    AiServiceDisposal &operator=(const AiServiceDisposal &) = delete;

private:
    std::shared_ptr<BackendAiService> _service;
};

// The one way into the AI: reads the switch, the address, the tier and the sign-in, and
// builds the per-use gateway client with the session's token reader, the caller's billing
// callback and the application's client options. The user module registers it.
class AiAccess {
public:
    // Signed out: every use that checks the sign-in is refused.
    AiAccess() = default;
    explicit AiAccess(AiAccessTokenReader tokenReader, BackendAiServiceOptions serviceOptions = {});

    // Over a session: the token is read anew for each request, and a token the gateway
    // refuses is renewed once or ends the session.
    static AiAccess forSession(std::weak_ptr<UserSessionController> session);
    // The registered one; without it, one over the registry's session (signed out without one).
    static AiAccess of(AppServiceRegistry &registry);

    // The settings store alone, for screens that read or edit settings without calling the model.
    static std::shared_ptr<AiPromptConfigStore> settings(std::shared_ptr<AppDatabase> database,
                                                         std::shared_ptr<AppClock> clock = nullptr);
    static std::shared_ptr<AiPromptConfigStore> settingsOf(const std::shared_ptr<StoryRepository> &story);

    const AiAccessTokenReader &tokenReader() const { return _tokenReader; }
    const BackendAiServiceOptions &serviceOptions() const { return _serviceOptions; }
    // The same access with other client options (a test's shorter time-outs).
    AiAccess withServiceOptions(BackendAiServiceOptions options) const;

    // Reads the address, the switch, the tier and then the token (each only when asked for),
    // and refuses in that order of importance: "ai_disabled", "backend_not_configured", "auth_required". Database
    // failures pass on.
    QCoro::Task<AiAccessGrant> open(AiAccessRequest request) const;

private:
    AiAccessTokenReader _tokenReader;
    BackendAiServiceOptions _serviceOptions;
};

} // namespace inkvale
