#pragma once

#include "features/ai/domain/ai_writing_request_options.h"

#include <QString>

namespace inkvale {

// Turns the options of a writing request into the prompt paragraph of its parameters.
class AiWritingRequestParameterRenderer {
public:
    // sourceLength: UTF-16 units of the selected text, 0 without one. Lines joined with line
    // feeds, no trailing one.
    static QString render(const AiWritingRequestOptions &options, qint64 sourceLength);
};

} // namespace inkvale
