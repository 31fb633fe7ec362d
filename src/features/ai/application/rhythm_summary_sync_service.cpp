/*
 * Has the model propose new summaries for a story graph and drops a proposal whose source moved
 * while it was being written. The service reads the source snapshot once and wraps it in a
 * callback, which goes to the repository with the ids and the intent. Running that callback for a
 * target checks the source, gathers the prompt text, calls the relay and checks the source again
 * before the text is returned.
 */
#include "features/ai/application/rhythm_summary_sync_service.h"

#include "features/ai/data/summary_ai_relay.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Takes its arguments by value: a coroutine's reference parameters could dangle once it has
// suspended.
QCoro::Task<> rhythmSummarySyncVerifySource(std::shared_ptr<StoryRepository> repository, SummaryTargetSnapshot source,
                                            QString sourceId, QString graphId, QString workId) {
    const SummaryTargetSnapshot now = co_await repository->readSummaryTarget(graphId, sourceId, workId);
    // Either difference is enough: a summary edited under an unchanged revision throws, and so
    // does a new revision with the same text.
    if (now.revision != source.revision || now.summary != source.summary) {
        throw StoryRefusal(StoryRefusal::sourceSummaryChanged);
    }
}

// One AI proposal for a target, with the source checked before and after the call.
QCoro::Task<QString> rhythmSummarySyncGenerate(std::shared_ptr<StoryRepository> repository, SummaryAiRelay *relay,
                                               SummaryTargetSnapshot source, QString sourceId,
                                               SummaryTargetSnapshot target, QString graphId,
                                               SummaryPropagationIntent intent, QString workId) {
    co_await rhythmSummarySyncVerifySource(repository, source, sourceId, graphId, workId);
    QString sourceText = source.summary;
    // Only the upward intent takes its text from the target's children; the others send the held
    // source summary.
    if (intent == SummaryPropagationIntent::summarizeUpward) {
        sourceText = co_await repository->readSummaryChildrenContext(graphId, target.id, workId);
    }
    const SummaryAiPrompt prompt = buildSummaryGenerationPrompt(enumText(intent), sourceText, target);
    const QString text = co_await relay->generate(prompt);
    // Throwing here, before the return, keeps text written from an outdated source from reaching
    // the repository.
    co_await rhythmSummarySyncVerifySource(repository, source, sourceId, graphId, workId);
    co_return text;
}

} // namespace

RhythmSummarySyncService::RhythmSummarySyncService(std::shared_ptr<StoryRepository> repository)
    : _repository(std::move(repository)) {}

QCoro::Task<SummaryBatchResult> RhythmSummarySyncService::synchronize(QString sourceId, QString graphId,
                                                                      SummaryPropagationIntent intent,
                                                                      SummaryAiRelay &relay, QString workId) {
    // Held locally so that the waits below do not depend on this service staying alive.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const SummaryTargetSnapshot source = co_await repository->readSummaryTarget(graphId, sourceId, workId);
    if (TextRules::isBlank(source.summary)) throw StoryRefusal(StoryRefusal::sourceSummaryBlank);
    SummaryAiRelay *relayPointer = &relay;
    const SummaryGenerate generate = [repository, relayPointer, source, sourceId, graphId, intent,
                                      workId](SummaryTargetSnapshot target) {
        // The captures are copied into the coroutine's own parameters, so the running task does
        // not lean on the lambda object.
        return rhythmSummarySyncGenerate(repository, relayPointer, source, sourceId, target, graphId, intent, workId);
    };
    co_return co_await repository->synchronizeSummaries(sourceId, generate, graphId, intent, workId);
}

} // namespace inkvale
