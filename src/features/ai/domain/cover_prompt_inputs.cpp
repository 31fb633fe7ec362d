/*
 * Measures how much story text a work offers and whether its protagonist has a name beyond
 * surrounding whitespace.
 */
#include "features/ai/domain/cover_prompt_inputs.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

qint64 CoverPromptInputs::storyCharCount() const {
    return std::max<qint64>(wordCount, TextRules::trim(summary).toUcs4().size());
}

bool CoverPromptInputs::hasProtagonist() const { return !TextRules::trim(protagonistName).isEmpty(); }

} // namespace inkvale
