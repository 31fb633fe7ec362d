#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace inkvale {

// The code of any failure of an AI call: the code of the AI exceptions ("unauthorized" for
// a missing sign-in), else the failure's text, trimmed and without a "Bad state: " prefix.
QString describeAnalysisError(std::exception_ptr error);
QString describeAnalysisError(const std::exception &error);

bool isAiInsufficientPointsError(const std::optional<QString> &code);

// The user's message for a code; for a code no message names, `unknownFallback` when given,
// else the general "request failed" message.
QString aiDisplayErrorMessage(const std::optional<QString> &code,
                              const std::optional<QString> &unknownFallback = std::nullopt);

} // namespace inkvale
