#pragma once

#include "features/ai/domain/ai_function_type.h"
#include "features/ai/domain/ai_panel_input.h"

#include <QStringList>

#include <optional>
#include <variant>

namespace inkvale {

// The four length intents of a writing request.
struct AiWritingRatioIntent {
    double ratio = 1;
    bool operator==(const AiWritingRatioIntent &) const = default;
};
struct AiWritingApproximateCharsIntent {
    qint64 chars = 0;
    bool operator==(const AiWritingApproximateCharsIntent &) const = default;
};
struct AiWritingUnchangedIntent {
    bool operator==(const AiWritingUnchangedIntent &) const = default;
};
struct AiWritingCandidateCountIntent {
    qint64 count = 0;
    bool operator==(const AiWritingCandidateCountIntent &) const = default;
};
using AiWritingLengthIntent = std::variant<AiWritingRatioIntent, AiWritingApproximateCharsIntent,
                                           AiWritingUnchangedIntent, AiWritingCandidateCountIntent>;

struct AiWritingRequestOptionsChanges;

// The options of one writing request.
struct AiWritingRequestOptions {
    AiFunctionType function = AiFunctionType::continueWriting;
    // None for caret actions.
    std::optional<AiPanelInputScope> scope;
    AiWritingLengthIntent length = AiWritingUnchangedIntent{};
    QStringList focusIds;
    // Kept for the panel, never rendered: the author's instruction reaches the prompt as the
    // composer's user input.
    QString customInstruction;

    // The value replaces the action's default length only when it is one of its presets.
    // ArgumentError for the analysis functions.
    static AiWritingRequestOptions defaultsFor(AiFunctionType function, std::optional<double> preferredValue,
                                               std::optional<AiPanelInputScope> scope);
    // The function never changes.
    AiWritingRequestOptions copyWith(const AiWritingRequestOptionsChanges &changes) const;

    bool operator==(const AiWritingRequestOptions &) const = default;
};

// Arguments of copyWith; a field left out keeps its value.
struct AiWritingRequestOptionsChanges {
    std::optional<AiPanelInputScope> scope{};
    std::optional<AiWritingLengthIntent> length{};
    std::optional<QStringList> focusIds{};
    std::optional<QString> customInstruction{};
};

} // namespace inkvale
