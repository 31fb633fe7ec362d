/*
 * Supplies the fixed definition of each editor writing action: forAction picks a helper by type,
 * and the helper returns a reference to its own static spec. Expand, condense and polish rewrite a
 * range and share the same scopes, while continueWriting and nextHint work at the caret and leave
 * scopes empty. The preset and focus lists also decide which stored values
 * AiWritingPreferences::fromJson accepts, so removing an entry makes a saved choice fall back to
 * its default.
 */
#include "features/ai/domain/ai_writing_action_definition.h"

#include "shared/domain/app_exception.h"

namespace inkvale {

namespace {
using Scope = AiPanelInputScope;

// Built on first use, not when the library loads: a start that opens no editor action pays nothing.
QList<AiPanelInputScope> rewriteScopes() { return {Scope::selection, Scope::paragraph, Scope::chapter}; }

const AiWritingActionSpec &expandSpec() {
    // Designated initializers must follow the declaration order in the struct, and members not
    // named keep their defaults. Here that leaves ratioAsPercent and singleFocus false and
    // singleFocusIds empty.
    static const AiWritingActionSpec spec{
        .function = AiFunctionType::expand,
        .sourceMode = AiWritingSourceMode::rewriteRange,
        .applyMode = AiWritingApplyMode::replaceRange,
        .resultMode = AiWritingResultMode::singleText,
        .scopes = rewriteScopes(),
        .lengthKind = AiWritingLengthKind::ratio,
        .defaultLengthValue = 1.5,
        .lengthPresets = {1.2, 1.5, 2, 2.5, 3},
        .offersFocus = true,
        .offersRetryPresets = true,
        .retryPresetIds = {QStringLiteral("delicate"), QStringLiteral("action"), QStringLiteral("psychology"),
                           QStringLiteral("dialogue"), QStringLiteral("visual")},
        .resultCopy = AiWritingResultCopy::expand,
    };
    return spec;
}

const AiWritingActionSpec &condenseSpec() {
    // Presets below 1 shorten the text: 0.6 keeps about 60 of 100 characters and is labelled 60%.
    static const AiWritingActionSpec spec{
        .function = AiFunctionType::condense,
        .sourceMode = AiWritingSourceMode::rewriteRange,
        .applyMode = AiWritingApplyMode::replaceRange,
        .resultMode = AiWritingResultMode::singleText,
        .scopes = rewriteScopes(),
        .lengthKind = AiWritingLengthKind::ratio,
        .defaultLengthValue = 0.6,
        .lengthPresets = {0.8, 0.6, 0.4, 0.2},
        .offersFocus = false,
        .offersRetryPresets = true,
        .retryPresetIds = {QStringLiteral("shorter"), QStringLiteral("dialogue"), QStringLiteral("action"),
                           QStringLiteral("emotion")},
        .resultCopy = AiWritingResultCopy::standard,
        .ratioAsPercent = true,
    };
    return spec;
}

// Feeds both the retry presets and the focus choices of polish, which keeps the two lists
// identical. The same ids are the accepted values of polishMode.
QStringList polishModeIds() {
    return {QStringLiteral("natural"), QStringLiteral("concise"), QStringLiteral("vivid"), QStringLiteral("emotional")};
}

const AiWritingActionSpec &polishSpec() {
    // Length is not a choice here, so the single preset 1 equals the default and stands for the
    // source length.
    static const AiWritingActionSpec spec{
        .function = AiFunctionType::polish,
        .sourceMode = AiWritingSourceMode::rewriteRange,
        .applyMode = AiWritingApplyMode::replaceRange,
        .resultMode = AiWritingResultMode::singleText,
        .scopes = rewriteScopes(),
        .lengthKind = AiWritingLengthKind::unchanged,
        .defaultLengthValue = 1,
        .lengthPresets = {1},
        .offersFocus = true,
        .offersRetryPresets = true,
        .retryPresetIds = polishModeIds(),
        .resultCopy = AiWritingResultCopy::standard,
        .singleFocus = true,
        .singleFocusIds = polishModeIds(),
    };
    return spec;
}

const AiWritingActionSpec &continueWritingSpec() {
    // These lengths are character counts, not ratios, as lengthKind tells; code that reads
    // defaultLengthValue has to look at lengthKind first. No retry ids are set, in line with
    // offersRetryPresets being false.
    static const AiWritingActionSpec spec{
        .function = AiFunctionType::continueWriting,
        .sourceMode = AiWritingSourceMode::caret,
        .applyMode = AiWritingApplyMode::insertParagraph,
        .resultMode = AiWritingResultMode::singleText,
        .lengthKind = AiWritingLengthKind::approximateChars,
        .defaultLengthValue = 500,
        .lengthPresets = {300, 500, 800},
        .offersFocus = true,
        .offersRetryPresets = false,
        .resultCopy = AiWritingResultCopy::standard,
        .singleFocus = true,
        .singleFocusIds = {QStringLiteral("auto"), QStringLiteral("plot"), QStringLiteral("dialogue"),
                           QStringLiteral("atmosphere")},
    };
    return spec;
}

const AiWritingActionSpec &nextHintSpec() {
    // The length value 3 is a number of candidates. It matches candidateCount 3 and the three
    // lines asked for in the nextHint recipe, so these have to change together.
    static const AiWritingActionSpec spec{
        .function = AiFunctionType::nextHint,
        .sourceMode = AiWritingSourceMode::caret,
        .applyMode = AiWritingApplyMode::insertInline,
        .resultMode = AiWritingResultMode::lineCandidates,
        .lengthKind = AiWritingLengthKind::fixedCandidates,
        .defaultLengthValue = 3,
        .lengthPresets = {3},
        .offersFocus = false,
        .offersRetryPresets = false,
        .resultCopy = AiWritingResultCopy::standard,
    };
    return spec;
}
} // namespace

// The reference points to a static object, so callers may keep it without copying.
const AiWritingActionSpec &AiWritingActionSpec::forAction(AiFunctionType type) {
    switch (type) {
    case AiFunctionType::expand: return expandSpec();
    case AiFunctionType::condense: return condenseSpec();
    case AiFunctionType::polish: return polishSpec();
    case AiFunctionType::continueWriting: return continueWritingSpec();
    case AiFunctionType::nextHint: return nextHintSpec();
    // Listed by name instead of under a default, so compilers can warn when a new function is not
    // handled.
    case AiFunctionType::analyzeChapter:
    case AiFunctionType::summarize:
        break;
    }
    // Placed after the switch so that a value outside the enumerators throws too.
    // isWritingFunction is true for exactly the five enumerators that have a spec, so callers can
    // test with it first.
    throw ArgumentError(QStringLiteral("type"), enumText(type),
                        QStringLiteral("Only editor writing actions have an AiWritingActionSpec."));
}

} // namespace inkvale
