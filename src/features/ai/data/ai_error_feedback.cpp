/*
 * Turns failures of AI calls into short codes, and codes into text for the user. Exceptions are
 * sorted by type: a gateway error brings its own code, while missing points and missing sign-in
 * have fixed ones. The other functions work on the code alone, to tell whether a run must stop,
 * whether the failure is a passing one, or which localized message to show.
 */
#include "features/ai/data/ai_error_feedback.h"

#include "features/ai/data/ai_exceptions.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QHash>
#include <QStringList>

namespace inkvale {

QString describeAnalysisError(const std::exception &error) {
    if (const auto *gateway = dynamic_cast<const AiGatewayException *>(&error)) return gateway->code();
    if (dynamic_cast<const AiInsufficientPointsException *>(&error)) return AiInsufficientPointsException::codeValue;
    if (dynamic_cast<const AiAuthRequiredException *>(&error)) return AiClientCodes::unauthorized;
    // Any other exception gives its description without the leading label: "Bad state: no rows"
    // becomes "no rows".
    QString text = describeException(error).trimmed();
    static const QString prefix = QStringLiteral("Bad state: ");
    if (text.startsWith(prefix)) text = text.mid(prefix.size());
    return text;
}

QString describeAnalysisError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describeAnalysisError(e);
    } catch (...) {
        // Reached by thrown values not derived from std::exception; their description is trimmed
        // but keeps any prefix.
        return describeException(error).trimmed();
    }
}

QString analysisAiErrorCode(std::exception_ptr error) {
    try {
        // A null pointer throws nothing and falls through to the general code at the end.
        if (error) std::rethrow_exception(error);
    } catch (const AiGatewayException &gateway) {
        return gateway.code();
    } catch (const AiInsufficientPointsException &) {
        return AiInsufficientPointsException::codeValue;
    } catch (const AiAuthRequiredException &) {
        return AiClientCodes::unauthorized;
    } catch (...) {
    }
    return QStringLiteral("ai_request_failed");
}

bool isWholeBookRunFatalError(std::exception_ptr error) {
    const QString code = analysisAiErrorCode(error);
    // Codes are compared, not types, so a gateway error carrying either code is fatal as well.
    return code == AiInsufficientPointsException::codeValue || code == AiClientCodes::unauthorized;
}

bool isTransientAnalysisAiCode(const QString &code) {
    static const QStringList transient = {
        QStringLiteral("upstream_error"),         QStringLiteral("upstream_timeout"),
        QStringLiteral("operation_in_progress"),  QStringLiteral("upstream_stream_interrupted"),
        QStringLiteral("ai_unavailable"),         QStringLiteral("ai_network_error"),
        QStringLiteral("upstream_empty_delivery"), QStringLiteral("ai_stream_missing_terminal")};
    // The match is exact, and the general "ai_request_failed" is not listed, so an unrecognized
    // exception does not count as transient.
    return transient.contains(code);
}

bool isAiInsufficientPointsError(const std::optional<QString> &code) {
    // An empty optional equals no code, so a missing code gives false.
    return code == AiInsufficientPointsException::codeValue;
}

QString aiDisplayErrorMessage(const std::optional<QString> &code, const std::optional<QString> &unknownFallback) {
    // Built once and holding message keys, not texts, so the wording is looked up again at each
    // call. Several codes may share a message: "network_timeout" and "upstream_timeout" both show
    // the timeout one.
    static const QHash<QString, QLatin1StringView> keys{
        {QStringLiteral("insufficient_credits"), MessageKeys::aiInsufficientPoints},
        {QStringLiteral("unauthorized"), MessageKeys::aiErrorUnauthorized},
        {QStringLiteral("ai_unavailable"), MessageKeys::aiErrorUnavailable},
        {QStringLiteral("upstream_error"), MessageKeys::aiErrorUpstream},
        {QStringLiteral("upstream_timeout"), MessageKeys::aiErrorTimeout},
        {QStringLiteral("upstream_rejected"), MessageKeys::aiErrorRejected},
        {QStringLiteral("operation_in_progress"), MessageKeys::aiErrorInProgress},
        {QStringLiteral("upstream_stream_interrupted"), MessageKeys::aiErrorUpstream},
        {QStringLiteral("upstream_empty_delivery"), MessageKeys::aiErrorEmptyDelivery},
        {QStringLiteral("ai_stream_missing_terminal"), MessageKeys::aiErrorStreamMissingTerminal},
        {QStringLiteral("billing_unavailable"), MessageKeys::aiErrorBillingUnavailable},
        {QStringLiteral("billing_settlement_failed"), MessageKeys::aiErrorBillingSettlementFailed},
        {QStringLiteral("invalid_action"), MessageKeys::aiErrorInvalidRequest},
        {QStringLiteral("invalid_quality_tier"), MessageKeys::aiErrorInvalidRequest},
        {QStringLiteral("invalid_action_result"), MessageKeys::aiErrorInvalidResult},
        // A missing server names the setting that fixes it, not the connection.
        {QStringLiteral("backend_not_configured"), MessageKeys::aiErrorBackendNotConfigured},
        {QStringLiteral("network_timeout"), MessageKeys::aiErrorTimeout},
        {aiPromptBudgetExceeded, MessageKeys::aiErrorPromptTooLong},
    };
    if (code) {
        const auto key = keys.constFind(*code);
        if (key != keys.constEnd()) return appText(QString(*key));
    }
    // Serves both a missing code and one absent from the table, such as "ai_network_error". The
    // caller's fallback goes first, even when it is an empty string; the general message appears
    // only when none was given.
    return unknownFallback.value_or(appText(QString(MessageKeys::aiErrorRequestFailed)));
}

} // namespace inkvale
