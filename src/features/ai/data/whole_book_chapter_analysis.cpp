#include "features/ai/data/whole_book_analysis_runner.h"

#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "data/database/story_projections_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_exceptions.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/ai_service.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/context_assembler.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/domain/ai_prompt_recipe_catalog.h"
#include "features/ai/domain/auto_adopt_outcome.h"
#include "features/ai/prompt/prompt_budget_enforcer.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

bool isTransientAiError(std::exception_ptr error) {
    // "operation_in_progress" is among them: the gateway still runs the first attempt of this
    // operation id, and asking again later gets its answer without a second charge.
    if (isWholeBookRunFatalError(error)) return false;
    return isTransientAnalysisAiCode(analysisAiErrorCode(error));
}

QString WholeBookAnalysisRunner::chapterPromptNote(qint64 chapterNumber, const QString &previousSummary) {
    return wholeBookAnalysisPromptMarker() + QStringLiteral("\n整书增量分析：第") + QString::number(chapterNumber) +
           QStringLiteral("章；") +
           (TextRules::isBlank(previousSummary) ? QStringLiteral("无前章摘要") : QStringLiteral("已带前章摘要"));
}

QCoro::Task<WholeBookAnalysisRunner::ChapterWriteResult>
WholeBookAnalysisRunner::_analyzeChapterWithRetry(StoryChapter chapter, QString previousSummary, QString qualityTier,
                                                  AiAnalysisRun run, QString workId, const Counters &counters,
                                                  qint64 index, ProgressCallback onProgress) {
    // One operation for every attempt: a retry after a lost answer is not billed twice.
    const QString operationId = newOperationId();
    for (int retry = 0;; ++retry) {
        std::exception_ptr failure;
        try {
            ChapterWriteResult result =
                co_await _analyzeChapter(chapter, previousSummary, qualityTier, run, workId, operationId);
            co_return result;
        } catch (...) {
            failure = std::current_exception();
        }
        // An attempt cut off by the program's end is no failure of the chapter.
        if (_stopped) throw ChapterInterrupted();
        if (isWholeBookRunFatalError(failure) || _cancelled || _paused || !isTransientAiError(failure) ||
            retry >= maxRetries) {
            std::rethrow_exception(failure);
        }
        const qint64 waitMs = retryWaitsMs[retry];
        const QString message = QStringLiteral("第 %1 章失败（%2），%3/%4 次重试将于 %5s 后开始")
                                    .arg(index + 1)
                                    .arg(describeAnalysisError(failure))
                                    .arg(retry + 1)
                                    .arg(maxRetries)
                                    .arg(waitMs / 1000);
        if (onProgress) {
            onProgress(_progress(counters, WholeBookAnalysisPhase::chapterAnalysis, index, chapter.title, message));
        }
        co_await AppClock::sleep(_clock, waitMs);
        // The author may have paused or cancelled meanwhile: no further request is sent, and
        // the chapter is left for the resume rather than counted as failed.
        if (_cancelled || _paused) throw ChapterInterrupted();
    }
}

QCoro::Task<WholeBookAnalysisRunner::ChapterWriteResult>
WholeBookAnalysisRunner::_analyzeChapter(StoryChapter chapter, QString previousSummary, QString qualityTier,
                                         AiAnalysisRun run, QString workId, QString operationId) {
    const StoryChapter before = co_await _repository->getChapterOrThrow(chapter.id);
    const QString note = chapterPromptNote(before.sortOrder + 1, TextRules::trim(previousSummary));

    // An analysis of this very text that is kept would make the answer worthless: its
    // suggestions are taken up again, or the chapter fails before anything is billed.
    const std::optional<QStringList> reused = co_await _reusableAnalysis(before, workId);
    SuggestionResult mapped;
    AiJsonResult answer;
    if (reused) {
        mapped.suggestionIds = *reused;
    } else {
        const QString action = analyzeAction;
        const ContinuePromptConfig config = co_await _promptConfig->loadPromptConfigForAction(action);
        co_await _recordProjectionIntent(run.id, chapter.id);
        ContextAssembler assembler(_repository);
        const AssembledContext assembled = co_await assembler.assembleWithReport(workId, chapter.id, config, true);
        // The prompt names the chapter's language, so what it writes into the story is in it.
        PromptRequestInputs inputs;
        inputs.language = PromptComposer::chapterLanguageOf(assembled.blocks, inputs);
        const PromptBudgetResult kept = PromptBudgetEnforcer().enforce(assembled.blocks, config.tokenBudget,
                                                                       AiFunctionType::analyzeChapter, inputs, &_composer);
        const QList<ChatMessage> messages = _composer.compose(kept.blocks, true, AiFunctionType::analyzeChapter, inputs);

        AiJsonCallOptions options;
        options.operationId = operationId;
        // A limit of 0 would be read as "no output" by a gateway that honours it: leave it out.
        if (analysisOutputTokenLimit > 0) options.maxOutputTokens = analysisOutputTokenLimit;
        const double temperature = AiPromptRecipeCatalog::defaultTemperatureForFunctionName(action);
        answer = co_await _ai->analyzeJsonWithOptions(action, messages, qualityTier, temperature, options);

        const QString output = json::dump(answer.data);
        const std::optional<QString> runId = run.id;
        mapped = co_await _mapper.createProposedSuggestions(workId, chapter.id, AiFunctionType::analyzeChapter,
                                                           output, note, runId);
        if (mapped.errorMessage) throw StateError(*mapped.errorMessage);
    }

    const AutoAdoptOutcome outcome = co_await _adopter->adopt(chapter, run.id, mapped.suggestionIds);

    const StoryChapter after = co_await _repository->getChapterOrThrow(chapter.id);
    const bool summaryChanged = after.summary != before.summary || after.summarySource != before.summarySource;
    // A summary the mapper filled carries its item already, written with the change.
    if (summaryChanged && !mapped.chapterSummaryRecorded) {
        const Json afterJson = WholeBookAnalysisRepository::chapterSummarySnapshot(after);
        const Json beforeJson = WholeBookAnalysisRepository::chapterSummarySnapshot(before);
        const QString kind = QStringLiteral("chapter_summary");
        const QString update = QStringLiteral("update");
        co_await _runs->addItem(run.id, kind, chapter.id, update, afterJson, beforeJson);
    }

    ChapterWriteResult result;
    result.charactersCreated = outcome.charactersCreated;
    result.charactersUpdated = outcome.charactersUpdated;
    result.eventsCreated = outcome.eventsCreated;
    result.relationshipsChanged = outcome.relationshipsChanged;
    result.worldFactsCreated = outcome.worldFactsCreated;
    result.worldFactsUpdated = outcome.worldFactsUpdated;
    result.factionsWritten = outcome.factionsWritten;
    result.powerStagesWritten = outcome.powerStagesWritten;
    result.foreshadowingsWritten = outcome.foreshadowingsWritten;
    result.quotaSkipped = outcome.quotaSkipped;
    result.duplicatesSkipped = outcome.duplicatesSkipped;
    result.factsFailed = outcome.failed;
    result.needsReview = outcome.needsReview;
    result.chapterFactsAdded = outcome.chapterFactsAdded;
    result.chapterFactsChanged = outcome.chapterFactsChanged;
    result.chapterFactsRemoved = outcome.chapterFactsRemoved;
    result.unchangedGraphSkipped = outcome.unchangedGraphSkipped;
    result.identityConflicts = outcome.identityConflicts;
    for (const AutoAdoptFailure &failure : outcome.failures) {
        result.failures.append(WholeBookAnalysisFailure{chapter.title + QStringLiteral(" · ") + failure.label(),
                                                        failure.message, WholeBookAnalysisFailureKind::fact});
    }
    if (answer.billing) result.cost = AiNumber(answer.billing->billedUnits);
    if (answer.usage) {
        result.inputTokens = answer.usage->promptTokens.value_or(0);
        result.outputTokens = answer.usage->completionTokens.value_or(0);
    }
    co_return result;
}

QCoro::Task<std::optional<QStringList>> WholeBookAnalysisRunner::_reusableAnalysis(StoryChapter chapter,
                                                                                  QString workId) {
    const QString hash = TextRules::trim(chapter.contentHash.value_or(QString()));
    if (hash.isEmpty()) co_return std::nullopt;
    AppDatabase &database = _repository->database();
    const QList<StorySuggestion> existing =
        co_await database.storySuggestions().listForChapterText(database, workId, chapter.id, hash);
    if (existing.isEmpty()) co_return std::nullopt;
    const bool wholeBook = std::any_of(existing.cbegin(), existing.cend(), [](const StorySuggestion &row) {
        return isCurrentWholeBookAnalysisPrompt(row.promptJson);
    });
    // The mapper would refuse the answer with the same words.
    if (!wholeBook) throw StoryRefusal(StoryRefusal::chapterAnalysisExists);
    QStringList ids;
    for (const StorySuggestion &row : existing) {
        if (!isCurrentWholeBookAnalysisPrompt(row.promptJson)) continue;
        if (row.status == QLatin1String("proposed") || row.status == QLatin1String("accepted")) ids << row.id;
    }
    co_return ids;
}

QCoro::Task<> WholeBookAnalysisRunner::_recordProjectionIntent(QString runId, QString chapterId) {
    // Written before the context is assembled, which stores a projection of the chapter and
    // prunes older ones: the rollback puts the chapter's projections back to these rows.
    AppDatabase &database = _repository->database();
    const QString where = QStringLiteral("\"chapter_id\" = ? AND \"kind\" = 'chapter_context'");
    const SqlArgs args{SqlValue(chapterId)};
    const QList<StoryProjection> rows = co_await database.storyProjections().selectWhere(database, where, args);
    Json kept = Json::array();
    for (const StoryProjection &row : rows) kept.push_back(row.toJson());
    Json before = Json::object();
    before["rows"] = std::move(kept);
    // On the clock the projections are stamped with.
    before["since"] = _repository->clock()->nowMicros() / 1000;
    const QString kind = QStringLiteral("projection");
    const QString action = QStringLiteral("update");
    co_await _runs->addItem(runId, kind, chapterId, action, Json::object(), before);
}

} // namespace inkvale
