#pragma once

#include "features/ai/domain/ai_writing_request_options.h"
#include "features/ai/domain/prompt_language.h"

#include <QString>

#include <optional>

namespace inkvale {

// Turns the options of a writing request into the prompt paragraph of its parameters.
class AiWritingRequestParameterRenderer {
public:
    // sourceLength: UTF-16 units of the selected text, 0 without one. Lines joined with line
    // feeds, no trailing one.
    static QString render(const AiWritingRequestOptions &options, qint64 sourceLength);
    // The same paragraph for a prompt in that language; Chinese is `render` itself.
    static QString renderIn(PromptLanguage language, const AiWritingRequestOptions &options, qint64 sourceLength);
    // The continuation's target of the options, in characters, when they set one.
    static std::optional<qint64> continuationChars(const AiWritingRequestOptions &options);
};

} // namespace inkvale
