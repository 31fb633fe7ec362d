/*
 * Sends one system and user message pair through the AI service and pulls the summary text out of
 * the JSON reply.
 */
#include "features/ai/data/summary_ai_relay.h"

#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

QCoro::Task<QString> SummaryAiRelay::generate(SummaryAiPrompt prompt) {
    const QList<ChatMessage> messages{{QStringLiteral("system"), prompt.system}, {QStringLiteral("user"), prompt.user}};
    const AiJsonResult result =
        co_await _service.analyzeJson(messages, QStringLiteral("standard"), QStringLiteral("summarizeChapter"));
    for (const char *key : {"summary", "text", "content"}) {
        const auto it = result.data.find(key);
        if (it == result.data.end()) continue;
        if (it->is_string()) {
            const QString summary = json::toQString(it->get<std::string>()).trimmed();
            if (!summary.isEmpty()) co_return summary;
        }
        // The search ends at the first key found, even when its value is unusable: {"summary":
        // null, "text": "x"} is refused, because null counts as present here.
        break;
    }
    throw StoryRefusal(StoryRefusal::aiSummaryFieldMissing);
}

} // namespace inkvale
