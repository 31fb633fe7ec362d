/*
 * Reads token counts and billing figures out of JSON leniently, runs the cancellation listeners of
 * a stream and makes operation ids. A field that is missing or no number becomes an absent value
 * instead of an error. The ids take their clock and sequence from one process-wide source, which
 * the two test setters change in place.
 */
#include "features/ai/data/ai_service.h"

#include "app/platform/app_clock.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace inkvale {

namespace {

// Fractions are cut toward zero: 12.9 gives 12 and -0.5 gives 0.
std::optional<qint64> truncatedCount(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    // Counts past the 64-bit range are clamped, never wrapped to a negative number.
    if (it->is_number_unsigned()) {
        // Unsigned values are handled first, because is_number_integer() is true for them as well
        // and a plain read as qint64 could wrap.
        const auto count = it->get<quint64>();
        return count > quint64(largest) ? largest : qint64(count);
    }
    if (it->is_number_integer()) return it->get<qint64>();
    const double value = std::trunc(it->get<double>());
    // A NaN or an infinity has no integer value, and casting it would be undefined behaviour.
    if (!std::isfinite(value)) return std::nullopt;
    // 2^63 is exact as a double; anything from there up no longer fits.
    if (value >= 9223372036854775808.0) return largest;
    // The test is strict because -2^63 itself still fits.
    if (value < -9223372036854775808.0) return smallest;
    return static_cast<qint64>(value);
}

std::optional<double> billingNumber(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The application's clock, the one the story's writes are stamped with.
qint64 systemMicros() { return AppClock::system()->nowMicros(); }

struct OperationIdSource {
    std::function<qint64()> micros = systemMicros;
    // Touched only on the UI thread.
    int sequence = 0;
};

OperationIdSource &operationIdSource() {
    static OperationIdSource source;
    return source;
}

} // namespace

std::optional<AiTokenUsage> AiTokenUsage::parse(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    AiTokenUsage usage{truncatedCount(value, "promptTokens"), truncatedCount(value, "completionTokens"),
                       truncatedCount(value, "reasoningTokens")};
    if (!usage.promptTokens && !usage.completionTokens && !usage.reasoningTokens) return std::nullopt;
    return usage;
}

std::optional<AiBillingResult> AiBillingResult::parse(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    // An empty object still gives a record, with 0 units and no balance.
    return AiBillingResult{billingNumber(value, "billedUnits").value_or(0), billingNumber(value, "balance")};
}

void CancelToken::cancel() {
    if (_cancelled) return;
    _cancelled = true;
    // The list is moved out first, so a listener that registers another one cannot change the
    // vector being walked; the new one runs at once, as the token is already marked.
    const auto listeners = std::move(_listeners);
    _listeners.clear();
    for (const auto &listener : listeners) listener();
}

void CancelToken::onCancel(std::function<void()> listener) {
    if (_cancelled) {
        listener();
        return;
    }
    _listeners.push_back(std::move(listener));
}

QCoro::Task<AiJsonResult> AiService::analyzeJson(QList<ChatMessage> messages, QString qualityTier, QString action,
                                                 double temperature) {
    co_return co_await analyzeJsonWithOptions(std::move(action), std::move(messages), std::move(qualityTier),
                                              temperature);
}

QString newOperationId() {
    OperationIdSource &source = operationIdSource();
    // The sequence tells apart ids made within the same microsecond.
    source.sequence = (source.sequence + 1) % 1'000'000;
    return QStringLiteral("ivai-%1-%2").arg(source.micros()).arg(source.sequence);
}

void setAiOperationClockForTesting(std::function<qint64()> microsNow) {
    // An empty function brings the system clock back.
    operationIdSource().micros = microsNow ? std::move(microsNow) : std::function<qint64()>(systemMicros);
}

// The next id uses the number after this one: 41 gives 42, and 999999 gives 0.
void setAiOperationSequenceForTesting(int lastSequence) { operationIdSource().sequence = lastSequence; }

} // namespace inkvale
