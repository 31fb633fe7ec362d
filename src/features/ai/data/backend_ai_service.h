#pragma once

#include "app/platform/app_clock.h"
#include "features/ai/data/ai_service.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

// Returns the bearer token of the signed-in user, read anew for each request, or nothing.
using AiAccessTokenReader = std::function<QCoro::Task<std::optional<QString>>()>;
// Renews the session after the gateway refused its token: the new token, or nothing when
// the renewal failed.
using AiTokenRefresher = std::function<QCoro::Task<std::optional<QString>>()>;
// Ends the session whose renewed token the gateway refused again (given that token), unless
// the session has moved on to another one meanwhile.
using AiRefusedSessionEnder = std::function<QCoro::Task<>(QString refusedToken)>;
using AiBillingCallback = std::function<void(const AiBillingResult &)>;

struct BackendAiServiceOptions {
    // The real clock when not given.
    std::shared_ptr<AppClock> clock;
    // Called once on a 401; the request is then repeated once with the same key.
    AiTokenRefresher refreshToken;
    // Called when the repeat is refused too: a sign-in the gateway does not take ends here as
    // one the account refuses does, so no screen goes on showing the author signed in.
    AiRefusedSessionEnder endRefusedSession;
    // A text call that receives no byte for this long is given up.
    qint64 idleTimeoutMs = 120'000;
    // Whole-exchange limits of the two image calls.
    qint64 imageGenerateTimeoutMs = 300'000;
    qint64 imageTaskTimeoutMs = 30'000;
    qsizetype maxStreamTextUnits = 2'000'000;
    qint64 maxTextReplyBytes = 8 * 1024 * 1024;
    qint64 maxImageReplyBytes = 64 * 1024 * 1024;
};

// The one client of the AI gateway, built for one use and disposed when that use ends. It
// owns its HTTP client. Requests follow no redirect, and go only to an https base URL or
// plain http on the loopback address; otherwise they fail before any traffic with
// "backend_not_configured".
class BackendAiService : public AiService, public AiImageService {
public:
    BackendAiService(QString baseUrl, AiAccessTokenReader accessTokenReader, AiBillingCallback onBillingSettled = {},
                     BackendAiServiceOptions options = {});
    ~BackendAiService() override;

    BackendAiService(const BackendAiService &) = delete;
    BackendAiService &operator=(const BackendAiService &) = delete;

    const QString &baseUrl() const;

    QCoro::Task<AiJsonResult> analyzeJsonWithOptions(QString action, QList<ChatMessage> messages, QString qualityTier,
                                                     double temperature, AiJsonCallOptions options = {}) override;
    std::shared_ptr<CancelToken> startStream(QList<ChatMessage> messages, StreamCallbacks callbacks,
                                             QString action = QStringLiteral("continueWriting"),
                                             QString qualityTier = QStringLiteral("standard"), double temperature = 0.8,
                                             std::optional<QString> operationId = std::nullopt) override;

    QCoro::Task<Json> generateCoverImages(QString qualityTier, Json request,
                                          std::optional<QString> operationId = std::nullopt) override;
    QCoro::Task<std::optional<Json>> fetchCoverImagesByOperation(QString operationId) override;

    // Closes the HTTP client; requests still running end as network failures.
    void dispose();

    struct Core;

private:
    std::shared_ptr<Core> _core;
};

} // namespace inkvale
