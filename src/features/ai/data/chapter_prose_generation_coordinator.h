#pragma once

#include "features/ai/data/backend_ai_service.h"
#include "features/ai/domain/ai_assist_context_recipe.h"
#include "features/ai/domain/chapter_prose_generation.h"
#include "features/story/domain/story_enumerations.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AiPromptConfigStore;
class OpenEditorQuiescence;
class StoryRepository;

// What the coordinator needs of a streaming writer.
class ChapterProseDraftRunner {
public:
    virtual ~ChapterProseDraftRunner() = default;
    virtual std::shared_ptr<CancelToken> start(StreamCallbacks callbacks, ChapterProsePrompt prompt) = 0;
    virtual void cancel(const std::shared_ptr<CancelToken> &token) = 0;
    virtual void dispose() = 0;
};

// Streams drafts through the gateway client it is handed for this one use, disposed with
// the runner.
class BackendChapterProseDraftRunner : public ChapterProseDraftRunner {
public:
    BackendChapterProseDraftRunner(std::shared_ptr<BackendAiService> service, QString qualityTier);
    ~BackendChapterProseDraftRunner() override;

    std::shared_ptr<CancelToken> start(StreamCallbacks callbacks, ChapterProsePrompt prompt) override;
    void cancel(const std::shared_ptr<CancelToken> &token) override;
    void dispose() override;

private:
    std::shared_ptr<BackendAiService> _service;
    QString _qualityTier;
};

// The refusal of apply when the body moved since prepare read it.
inline QString chapterProseBodyMovedMessage() { return QStringLiteral("正文已在别处修改，请重新准备后再写入"); }

// The context kept for a draft, as the assembler reports it.
struct ChapterProseContext {
    QList<ContextBlock> blocks;
    qint64 totalTokens = 0;
    qint64 tokenBudget = 0;
    qint64 droppedBlockCount = 0;
};

using ChapterProseContextSource =
    std::function<QCoro::Task<ChapterProseContext>(QString workId, QString chapterId, ContinuePromptConfig config)>;

// The recipe of a material profile over the base recipe of "writeChapter".
AiAssistContextRecipe chapterProseRecipeFor(ChapterProseMaterialProfile profile, const AiAssistContextRecipe &base);

// Writes a whole chapter from its summary. Holds no state of its own; the runner belongs to
// the caller.
class ChapterProseGenerationCoordinator {
public:
    struct Dependencies {
        std::shared_ptr<StoryRepository> repository;
        std::shared_ptr<AiPromptConfigStore> configStore;
        ChapterProseDraftRunner *runner = nullptr;
        // The story context around the chapter; the context assembler when not given.
        ChapterProseContextSource contextSource;
        // Flushes the work's open editors before a draft is written; none when no editor
        // can be open.
        std::shared_ptr<OpenEditorQuiescence> editors;
    };

    explicit ChapterProseGenerationCoordinator(Dependencies dependencies);

    QCoro::Task<ChapterProseGenerationDraft>
    prepare(QString chapterId, QString workId,
            std::optional<ChapterProseGenerationPreferences> preferences = std::nullopt);
    // A StateError before any request when the summary is too short or there is no material.
    QCoro::Task<std::shared_ptr<CancelToken>> start(ChapterProseGenerationDraft draft,
                                                    std::function<void(const QString &)> onChunk,
                                                    std::function<void(const QString &)> onDone,
                                                    std::function<void(const QString &)> onError,
                                                    QString instruction);
    ChapterProseChecks evaluate(const ChapterProseGenerationDraft &draft, const QString &text) const;
    // Writes nothing when the draft is empty or the body changed since prepare read it.
    QCoro::Task<> apply(ChapterProseGenerationDraft draft, ChapterDraftWriteMode mode, QString text);
    void cancel(const std::shared_ptr<CancelToken> &token);

private:
    Dependencies _deps;
};

} // namespace inkvale
