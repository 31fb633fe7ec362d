/*
 * Builds the options of a writing request from the action's spec and derives changed copies of
 * them. defaultsFor settles one number from the spec's presets and default, then wraps it in the
 * length intent that the spec's kind calls for. Focus ids and the custom instruction stay empty
 * there; copyWith can fill them later.
 */
#include "features/ai/domain/ai_writing_request_options.h"

#include "features/ai/domain/ai_writing_action_definition.h"

namespace inkvale {

AiWritingRequestOptions AiWritingRequestOptions::defaultsFor(AiFunctionType function,
                                                             std::optional<double> preferredValue,
                                                             std::optional<AiPanelInputScope> scope) {
    const AiWritingActionSpec &spec = AiWritingActionSpec::forAction(function);
    // Presets are matched by equality, so a number merely close to one falls back to the default,
    // as a missing one does.
    const double value = preferredValue && spec.lengthPresets.contains(*preferredValue) ? *preferredValue
                                                                                         : spec.defaultLengthValue;
    AiWritingRequestOptions options;
    options.function = function;
    options.scope = scope;
    switch (spec.lengthKind) {
    case AiWritingLengthKind::ratio: options.length = AiWritingRatioIntent{value}; break;
    case AiWritingLengthKind::approximateChars:
        options.length = AiWritingApproximateCharsIntent{static_cast<qint64>(value)};
        break;
    case AiWritingLengthKind::unchanged: options.length = AiWritingUnchangedIntent{}; break;
    case AiWritingLengthKind::fixedCandidates:
        options.length = AiWritingCandidateCountIntent{static_cast<qint64>(value)};
        break;
    }
    return options;
}

AiWritingRequestOptions AiWritingRequestOptions::copyWith(const AiWritingRequestOptionsChanges &changes) const {
    AiWritingRequestOptions copy = *this;
    // An empty optional means "keep", so a scope once set can't be cleared here; an empty list or
    // string is a value and does clear its field.
    if (changes.scope) copy.scope = changes.scope;
    if (changes.length) copy.length = *changes.length;
    if (changes.focusIds) copy.focusIds = *changes.focusIds;
    if (changes.customInstruction) copy.customInstruction = *changes.customInstruction;
    return copy;
}

} // namespace inkvale
