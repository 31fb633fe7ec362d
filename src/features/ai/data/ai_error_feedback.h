#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace inkvale {

// The code of any failure of an AI call: the code of the AI exceptions ("unauthorized" for
// a missing sign-in), else the failure's text, trimmed and without a "Bad state: " prefix.
QString describeAnalysisError(std::exception_ptr error);
QString describeAnalysisError(const std::exception &error);

// What a start reports when even the required context and the request exceed the budget.
inline constexpr QLatin1StringView aiPromptBudgetExceeded{
    "Prompt exceeds the configured token budget even after optional context trimming."};

bool isAiInsufficientPointsError(const std::optional<QString> &code);

// The code a long run classifies an AI failure by: the gateway's code, "insufficient_credits",
// "unauthorized", or "ai_request_failed" for any other failure.
QString analysisAiErrorCode(std::exception_ptr error);
// Missing credits or sign-in: a long run ends on these instead of failing one step.
bool isWholeBookRunFatalError(std::exception_ptr error);
// The eight gateway codes a long run retries.
bool isTransientAnalysisAiCode(const QString &code);

// The user's message for a code; for a code no message names, `unknownFallback` when given,
// else the general "request failed" message.
QString aiDisplayErrorMessage(const std::optional<QString> &code,
                              const std::optional<QString> &unknownFallback = std::nullopt);

} // namespace inkvale
