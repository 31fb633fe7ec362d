#pragma once

#include <QString>

namespace inkvale {

// The two texts of one summary request to the AI.
struct SummaryAiPrompt {
    QString system;
    QString user;

    bool operator==(const SummaryAiPrompt &) const = default;
};

} // namespace inkvale
