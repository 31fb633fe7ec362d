/*
 * Condenses the summaries of child nodes into one through the AI service. A short list goes out in
 * a single prompt; a longer one is first reduced group by group, and the partial summaries then
 * become the children of the final prompt. Each prompt passes through _callModel, which allows one
 * second attempt, and _attempt, which adds the billed units to the shared cost before _readReply
 * checks the answer. Failures leave as exceptions, so a returned generation for a non-empty list
 * holds a checked summary.
 */
#include "features/ai/data/rhythm_summary_composer.h"

#include "app/platform/app_clock.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_service.h"
#include "features/ai/domain/chat_message.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <cmath>

namespace inkvale {

namespace {

constexpr qsizetype fanInLimit = 10;
constexpr qint64 minChunkTarget = 120;

// The first of "summary", "text", "content" that is present and not null; presence decides,
// so a blank "summary" is not rescued by a good "text".
const Json *replySummaryValue(const Json &data) {
    for (const char *key : {"summary", "text", "content"}) {
        const auto found = data.find(key);
        if (found != data.end() && !found->is_null()) return &*found;
    }
    return nullptr;
}

// Elements that are no strings are kept as their JSON text, so 3 becomes "3"; null becomes the
// empty text, which _stringList drops.
QString jsonText(const Json &value) {
    if (value.is_string()) return json::toQString(value.get<std::string>());
    if (value.is_null()) return {};
    return json::dump(value);
}

} // namespace

RhythmSummaryComposer::RhythmSummaryComposer(std::shared_ptr<AiService> ai, Sleeper sleeper)
    : _ai(std::move(ai)), _sleep(std::move(sleeper)) {
    if (!_sleep) {
        _sleep = [](qint64 ms) -> QCoro::Task<> { co_await AppClock::sleep(AppClock::system(), ms); };
    }
}

QStringList RhythmSummaryComposer::_stringList(const Json &value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const Json &element : value) {
        const QString text = TextRules::trim(jsonText(element));
        if (text.isEmpty()) continue;
        out << text;
        // The limit counts kept texts, not elements read: ["", "a", null, "b", "c", "d"] gives a,
        // b and c.
        if (out.size() == keptListItems) break;
    }
    return out;
}

bool RhythmSummaryComposer::_isTransientAiError(std::exception_ptr error) {
    return isTransientAnalysisAiCode(analysisAiErrorCode(error));
}

SummaryLadderGeneration RhythmSummaryComposer::_readReply(const Json &data) {
    SummaryLadderGeneration generation;
    const Json *summary = data.is_object() ? replySummaryValue(data) : nullptr;
    // Data that is no object arrives here as a null pointer and gets the same refusal, so the
    // lookups below run on an object.
    if (!summary || !summary->is_string() || TextRules::isBlank(json::toQString(summary->get<std::string>()))) {
        throw StoryRefusal(StoryRefusal::aiSummaryFieldMissing);
    }
    generation.summary = TextRules::trim(json::toQString(summary->get<std::string>()));
    const auto turn = data.find("turn");
    if (turn != data.end() && !turn->is_null()) {
        if (!turn->is_string()) throw AppException(QStringLiteral("format_error"), QStringLiteral("The summary reply's turn is not a text."));
        generation.turn = TextRules::trim(json::toQString(turn->get<std::string>()));
    }
    // An absent list is passed as JSON null, which _stringList turns into an empty list; only the
    // summary is required.
    generation.openThreads = _stringList(data.contains("openThreads") ? data["openThreads"] : Json());
    generation.entityChanges = _stringList(data.contains("entityChanges") ? data["entityChanges"] : Json());
    return generation;
}

QCoro::Task<SummaryLadderGeneration> RhythmSummaryComposer::generate(QList<SummaryChildInput> children,
                                                                     SummaryLadderLevel level,
                                                                     std::function<void()> beforeCall,
                                                                     qint64 targetChars, QString title) {
    if (children.isEmpty()) co_return SummaryLadderGeneration{};
    if (children.size() > fanInLimit) {
        // Partial summaries aim at 60 percent of the final length but at no less than 120: a
        // target of 500 gives 300, while 150 would give 90 and is raised to 120.
        const qint64 chunkTarget = std::max<qint64>(minChunkTarget, std::llround(double(targetChars) * 0.6));
        QList<SummaryChildInput> chunks;
        const QList<QList<SummaryChildInput>> groups = chunkForFanIn(children);
        for (const QList<SummaryChildInput> &group : groups) {
            if (beforeCall) beforeCall();
            const SummaryLadderPrompt prompt = buildSummaryLadderPrompt(group, level, chunkTarget, title);
            const SummaryLadderGeneration part = co_await _callModel(prompt);
            if (TextRules::isBlank(part.summary)) continue;
            SummaryChildInput chunk;
            // Only the summary and the open threads of a part reach the final prompt; its turn and
            // entity changes are left behind.
            chunk.id = QStringLiteral("chunk-") + QString::number(chunks.size());
            chunk.summary = TextRules::trim(part.summary);
            chunk.openThreads = part.openThreads;
            chunks << chunk;
        }
        if (chunks.isEmpty()) co_return SummaryLadderGeneration{};
        children = chunks;
    }
    if (beforeCall) beforeCall();
    const SummaryLadderPrompt prompt = buildSummaryLadderPrompt(children, level, targetChars, title);
    co_return co_await _callModel(prompt);
}

QCoro::Task<SummaryLadderGeneration> RhythmSummaryComposer::_callModel(SummaryLadderPrompt prompt) {
    // C++ forbids co_await inside a catch handler, so the exception is kept here and the wait and
    // second attempt happen after the handler has ended.
    std::exception_ptr failure;
    try {
        co_return co_await _attempt(prompt);
    } catch (...) {
        failure = std::current_exception();
    }
    // Errors that are not transient go to the caller at once and unchanged. The second attempt
    // below has no handler, so its failure ends the call.
    if (!_isTransientAiError(failure)) std::rethrow_exception(failure);
    co_await _sleep(retryDelayMs);
    co_return co_await _attempt(prompt);
}

QCoro::Task<SummaryLadderGeneration> RhythmSummaryComposer::_attempt(SummaryLadderPrompt prompt) {
    const QList<ChatMessage> messages = {{QStringLiteral("system"), prompt.system},
                                         {QStringLiteral("user"), prompt.user}};
    const QString action = QStringLiteral("summarizeChapter");
    const QString tier = QStringLiteral("standard");
    const AiJsonResult result = co_await _ai->analyzeJsonWithOptions(action, messages, tier, 0.3);
    // Counted before the reply is read: an unusable answer was still billed.
    if (result.billing) cost += AiNumber(result.billing->billedUnits);
    co_return _readReply(result.data);
}

} // namespace inkvale
