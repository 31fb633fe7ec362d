#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

struct AiWritingPreferencesChanges;

// The author's writing defaults.
struct AiWritingPreferences {
    static constexpr qint64 nextHintCount = 3;

    double expandRatio = 1.5;
    double condenseRatio = 0.6;
    QString polishMode = QStringLiteral("natural");
    qint64 continueChars = 500;
    QString continueFocus = QStringLiteral("auto");

    // Each value is kept only when it has its type and is one of the allowed values (an
    // integer ratio such as 2 counts as 2.0; a decimal 500.0 is no character count, and modes
    // compare case-sensitively); anything else gives the default. "nextHintCount" is not read.
    static AiWritingPreferences fromJson(const Json &object);
    Json toJson() const;
    // No validation.
    AiWritingPreferences copyWith(const AiWritingPreferencesChanges &changes) const;

    bool operator==(const AiWritingPreferences &) const = default;
};

struct AiWritingPreferencesChanges {
    std::optional<double> expandRatio{};
    std::optional<double> condenseRatio{};
    std::optional<QString> polishMode{};
    std::optional<qint64> continueChars{};
    std::optional<QString> continueFocus{};
};

} // namespace inkvale
