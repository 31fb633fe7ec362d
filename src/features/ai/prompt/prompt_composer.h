#pragma once

#include "features/ai/domain/chat_message.h"
#include "features/ai/domain/ai_expand_request.h"
#include "features/ai/domain/ai_function_type.h"
#include "features/ai/domain/ai_panel_input.h"
#include "features/ai/domain/ai_writing_request_options.h"
#include "features/ai/domain/context_block.h"
#include "features/ai/domain/prompt_language.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// What the author brings to one request besides the story context.
struct PromptRequestInputs {
    // Written trimmed; a blank request adds nothing.
    QString userInput;
    std::optional<QString> selectedText;
    std::optional<AiSelectionLocalContext> localContext;
    std::optional<AiExpandRequest> expandRequest;
    std::optional<AiWritingRequestOptions> writingOptions;
    // The chapter's language: a writing prompt for a chapter in English is written in English
    // and names it; an analysis prompt stays in Chinese and names it in a line of its own.
    PromptLanguage language = PromptLanguage::chinese;
};

// Turns a request's context blocks, its function and the author's inputs into the system and
// user messages sent to the gateway. The one place where the prompt text of the writing and
// analysis functions is made. Stateless; compose reads only its arguments and the function's
// built-in recipe.
class PromptComposer {
public:
    virtual ~PromptComposer() = default;

    // Exactly [system, user]. Only enabled blocks with content count; "worldRule" and
    // "writingNorms" blocks reach only the system message (and only when asked for), and
    // "userInput" blocks are never written.
    virtual QList<ChatMessage> compose(const QList<ContextBlock> &blocks, bool includeWorldRules, AiFunctionType function,
                                       const PromptRequestInputs &inputs = {}, bool includeWritingNorms = false) const;

    // The blocks as a request in `language` sends them: for a chapter in English the built-in
    // writing rules name its language. What a context preview shows is built from these.
    static QList<ContextBlock> blocksAsSent(QList<ContextBlock> blocks, PromptLanguage language);
    // The language of a request's chapter: what the action works on and what surrounds it,
    // then the chapter's own text among the blocks.
    static PromptLanguage chapterLanguageOf(const QList<ContextBlock> &blocks, const PromptRequestInputs &inputs);
};

} // namespace inkvale
