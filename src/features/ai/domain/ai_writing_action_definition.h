#pragma once

#include "features/ai/domain/ai_function_type.h"
#include "features/ai/domain/ai_panel_input.h"

#include <QList>
#include <QStringList>

namespace inkvale {

// Whether an action rewrites a range or writes at the caret.
enum class AiWritingSourceMode { rewriteRange, caret };
// How the editor writes an accepted result back.
enum class AiWritingApplyMode { replaceRange, insertParagraph, insertInline };
enum class AiWritingResultMode { singleText, lineCandidates };
// Compared by position.
enum class AiWritingLengthKind { ratio, approximateChars, unchanged, fixedCandidates };
// Which wording set the panel's result view uses.
enum class AiWritingResultCopy { standard, expand };

// What an editor writing action offers and how its result is written back.
struct AiWritingActionSpec {
    AiFunctionType function = AiFunctionType::continueWriting;
    AiWritingSourceMode sourceMode = AiWritingSourceMode::caret;
    AiWritingApplyMode applyMode = AiWritingApplyMode::insertParagraph;
    AiWritingResultMode resultMode = AiWritingResultMode::singleText;
    QList<AiPanelInputScope> scopes;
    AiWritingLengthKind lengthKind = AiWritingLengthKind::unchanged;
    double defaultLengthValue = 1;
    QList<double> lengthPresets;
    bool offersFocus = false;
    bool offersRetryPresets = false;
    QStringList retryPresetIds;
    AiWritingResultCopy resultCopy = AiWritingResultCopy::standard;
    // Ratios are labelled as percentages (60%) instead of multiples (1.5×).
    bool ratioAsPercent = false;
    // The focus is one choice out of singleFocusIds.
    bool singleFocus = false;
    QStringList singleFocusIds;

    // The definition of one of the five writing functions; an ArgumentError naming "type" for the
    // analysis functions.
    static const AiWritingActionSpec &forAction(AiFunctionType type);

    bool operator==(const AiWritingActionSpec &) const = default;
};

} // namespace inkvale
