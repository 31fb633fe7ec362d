#pragma once

#include "features/ai/domain/chat_message.h"
#include "shared/data/json_support.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace inkvale {

// Token counts the gateway echoes; a record exists only when one count is present.
struct AiTokenUsage {
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    std::optional<qint64> reasoningTokens;

    // Nothing when `value` is no object or holds none of the three counts.
    static std::optional<AiTokenUsage> parse(const Json &value);

    bool operator==(const AiTokenUsage &) const = default;
};

// The billing echo of one call.
struct AiBillingResult {
    double billedUnits = 0;
    // The credit balance after the charge.
    std::optional<double> balance;

    // Nothing when `value` is no object.
    static std::optional<AiBillingResult> parse(const Json &value);

    bool operator==(const AiBillingResult &) const = default;
};

struct AiJsonResult {
    Json data = Json::object();
    std::optional<AiBillingResult> billing;
    std::optional<AiTokenUsage> usage;
};

// The callbacks of one streamed request. At most one of onDone and onError runs, and none
// after the request was cancelled.
struct StreamCallbacks {
    std::function<void(const QString &delta)> onChunk;
    std::function<void(const QString &fullText)> onDone;
    std::function<void(const QString &code)> onError;
};

// Cancellation of one streamed request; cancelled is final.
class CancelToken {
public:
    bool isCancelled() const { return _cancelled; }
    // The first call marks the token and runs the listeners registered so far, in order.
    void cancel();
    // Runs at once when the token is already cancelled.
    void onCancel(std::function<void()> listener);

private:
    bool _cancelled = false;
    std::vector<std::function<void()>> _listeners;
};

// Options of a JSON call beyond its messages.
struct AiJsonCallOptions {
    // Sent unchanged ("off" for chapter titles).
    std::optional<QString> reasoning;
    std::optional<qint64> maxOutputTokens;
    // The "Idempotency-Key" of a retried operation's first attempt; a fresh one without it.
    std::optional<QString> operationId;
};

// The text operations every AI caller holds.
class AiService {
public:
    virtual ~AiService() = default;

    virtual QCoro::Task<AiJsonResult> analyzeJsonWithOptions(QString action, QList<ChatMessage> messages,
                                                             QString qualityTier, double temperature,
                                                             AiJsonCallOptions options = {}) = 0;

    QCoro::Task<AiJsonResult> analyzeJson(QList<ChatMessage> messages, QString qualityTier,
                                          QString action = QStringLiteral("analyzeChapter"), double temperature = 0.3);

    // Starts the request in the background and returns its token before a byte is sent.
    virtual std::shared_ptr<CancelToken> startStream(QList<ChatMessage> messages, StreamCallbacks callbacks,
                                                     QString action = QStringLiteral("continueWriting"),
                                                     QString qualityTier = QStringLiteral("standard"),
                                                     double temperature = 0.8,
                                                     std::optional<QString> operationId = std::nullopt) = 0;
};

// The image operations of the cover designer.
class AiImageService {
public:
    virtual ~AiImageService() = default;

    // {"images": [candidate JSON, ...]}.
    virtual QCoro::Task<Json> generateCoverImages(QString qualityTier, Json request,
                                                  std::optional<QString> operationId = std::nullopt) = 0;
    // Nothing when the gateway has no such task or it holds no images.
    virtual QCoro::Task<std::optional<Json>> fetchCoverImagesByOperation(QString operationId) = 0;
};

// A fresh settlement operation id: "ivai-<µs since the epoch>-<sequence>", one sequence for
// the whole process that wraps from 999999 to 0. Callers that will retry one operation keep
// the id of the first attempt and pass it again.
QString newOperationId();

// Test seams of the operation ids: the microsecond clock and the last sequence number used.
void setAiOperationClockForTesting(std::function<qint64()> microsNow);
void setAiOperationSequenceForTesting(int lastSequence);

} // namespace inkvale
