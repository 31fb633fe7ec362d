#pragma once

#include "features/ai/data/ai_service.h"
#include "features/story/domain/summary_ai_prompt.h"

namespace inkvale {

// One summary request on a gateway client.
class SummaryAiRelay {
public:
    explicit SummaryAiRelay(AiService &service) : _service(service) {}

    // The trimmed first of "summary", "text" and "content" present in the reply's data; a
    // StateError when that one is no text or blank.
    QCoro::Task<QString> generate(SummaryAiPrompt prompt);

private:
    AiService &_service;
};

} // namespace inkvale
