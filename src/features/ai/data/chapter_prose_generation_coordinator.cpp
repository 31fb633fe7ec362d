/*
 * Carries a chapter's prose from context to saved text in separate steps. prepare gathers the
 * context, names and a hash of the current body into a draft; start builds the prompt from that
 * draft and streams through the runner; evaluate checks the generated text against it; apply
 * merges the text into the chapter. The draft ties the steps together, and its hash lets apply
 * refuse when the body has changed since prepare. The coordinator itself keeps only its
 * dependencies.
 */
#include "features/ai/data/chapter_prose_generation_coordinator.h"

#include "data/database/story_works_table.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/context_assembler.h"
#include "features/ai/domain/chapter_title_generation.h"
#include "shared/domain/open_editor_registry.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/chapter_draft_write.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/domain/story_content_hash.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Replaces the entry where it stands or appends a new one, so existing sources keep their order
// and a key is not added twice.
void setSource(ContextSourceMap &sources, const QString &key, ContextBlockConfig config) {
    for (auto &source : sources)
        if (source.first == key) {
            source.second = config;
            return;
        }
    sources.append({key, config});
}

} // namespace

BackendChapterProseDraftRunner::BackendChapterProseDraftRunner(std::shared_ptr<BackendAiService> service,
                                                               QString qualityTier)
    : _service(std::move(service)), _qualityTier(std::move(qualityTier)) {}

BackendChapterProseDraftRunner::~BackendChapterProseDraftRunner() { dispose(); }

// The returned token is what cancel takes to stop this stream.
std::shared_ptr<CancelToken> BackendChapterProseDraftRunner::start(StreamCallbacks callbacks,
                                                                   ChapterProsePrompt prompt) {
    const QList<ChatMessage> messages{{QStringLiteral("system"), prompt.system}, {QStringLiteral("user"), prompt.user}};
    return _service->startStream(messages, std::move(callbacks), QStringLiteral("writeChapter"), _qualityTier, 0.9);
}

void BackendChapterProseDraftRunner::cancel(const std::shared_ptr<CancelToken> &token) {
    // Null is accepted, so cancelling before a stream exists does nothing.
    if (token) token->cancel();
}

void BackendChapterProseDraftRunner::dispose() {
    if (_service) _service->dispose();
}

// Works on a copy, so the stored recipe is left as it was. The three profiles treat it
// differently: one keeps it, one replaces its sources and one overrides chosen entries.
AiAssistContextRecipe chapterProseRecipeFor(ChapterProseMaterialProfile profile, const AiAssistContextRecipe &base) {
    AiAssistContextRecipe recipe = base;
    switch (profile) {
    case ChapterProseMaterialProfile::withRhythm:
        break;
    case ChapterProseMaterialProfile::summaryOnly:
        // Assigned rather than merged, so sources the author switched on in the stored recipe do
        // not get in.
        recipe.contentSources = {{QStringLiteral("workInfo"), {true, 1, false}},
                                 {QStringLiteral("currentChapter"), {true, 1, false}},
                                 {QStringLiteral("userInput"), {true, 1, false}}};
        recipe.graphSources = {{QStringLiteral("character"), {true, 6, true}}};
        break;
    case ChapterProseMaterialProfile::fullContext:
        // Overrides the listed keys only; another source in the base recipe keeps its own
        // settings.
        for (const char *key : {"workInfo", "currentChapter", "prevChapterTail", "nextChapterSummary",
                                "chapterSummaries", "userInput"})
            setSource(recipe.contentSources, QString::fromLatin1(key), {true, 1, false});
        setSource(recipe.graphSources, QStringLiteral("chapterPrompt"), {true, 1, false});
        setSource(recipe.graphSources, QStringLiteral("character"), {true, 12, true});
        setSource(recipe.graphSources, QStringLiteral("rhythm"), {true, 4, true});
        setSource(recipe.graphSources, QStringLiteral("bondEvent"), {true, 8, true});
        setSource(recipe.graphSources, QStringLiteral("faction"), {true, 5, true});
        setSource(recipe.graphSources, QStringLiteral("powerStage"), {true, 5, true});
        setSource(recipe.graphSources, QStringLiteral("worldRule"), {true, 10, false});
        break;
    }
    return recipe;
}

ChapterProseGenerationCoordinator::ChapterProseGenerationCoordinator(Dependencies dependencies)
    : _deps(std::move(dependencies)) {
    // Fills in the default only when the caller supplied no source, so a replacement can be
    // injected.
    if (!_deps.contextSource) {
        // The closure captures the repository instead of this, so copies of the dependencies do
        // not rely on the coordinator's lifetime.
        const std::shared_ptr<StoryRepository> repository = _deps.repository;
        _deps.contextSource = [repository](QString workId, QString chapterId,
                                           ContinuePromptConfig config) -> QCoro::Task<ChapterProseContext> {
            ContextAssembler assembler(repository);
            const AssembledContext assembled = co_await assembler.assembleWithReport(workId, chapterId, config);
            co_return ChapterProseContext{assembled.blocks, assembled.totalTokens, assembled.tokenBudget,
                                          assembled.dropped.size()};
        };
    }
}

QCoro::Task<ChapterProseGenerationDraft>
ChapterProseGenerationCoordinator::prepare(QString chapterId, QString workId,
                                           std::optional<ChapterProseGenerationPreferences> preferences) {
    // The copy lives in the coroutine's frame and keeps the repository, the config store and the
    // context closure alive across each co_await, even if the coordinator is destroyed meanwhile.
    const Dependencies deps = _deps;
    const StoryWork work = co_await deps.repository->getWorkOrThrow(workId);
    const StoryChapter chapter = co_await deps.repository->getChapterOrThrow(chapterId);
    const QList<StoryChapter> chapters = co_await deps.repository->listChapters(workId);
    // Stays -1 when the chapter is not in the work's list; the draft then gets chapter number 1
    // and no next summary.
    qsizetype position = -1;
    for (qsizetype i = 0; i < chapters.size(); ++i)
        if (chapters.at(i).id == chapter.id) {
            position = i;
            break;
        }

    ChapterProseGenerationPreferences chosen;
    if (preferences) chosen = *preferences;
    else chosen.targetChars = snapChapterProseTarget(work.plannedWordsPerChapter.value_or(2000));

    const AiAssistRecipeMap stored = co_await deps.configStore->loadAssistRecipes();
    const QString action = QStringLiteral("writeChapter");
    // A recipe stored for this action wins over the built-in defaults, and the material profile is
    // then applied on top of either.
    const AiAssistContextRecipe base = stored.find(action).value_or(AiAssistContextRecipe::defaultsFor(action));
    const ContinuePromptConfig config = chapterProseRecipeFor(chosen.materialProfile, base).toPromptConfig();
    const ChapterProseContext context = co_await deps.contextSource(workId, chapterId, config);

    const QString summary = TextRules::trim(chapter.summary);
    QString nextSummary;
    // The last chapter has no successor, so its next summary stays empty.
    if (position >= 0 && position + 1 < chapters.size()) nextSummary = TextRules::trim(chapters.at(position + 1).summary);
    const std::optional<QString> body = co_await deps.repository->readChapterMarkdown(chapterId);
    const QList<StoryCharacterProfile> profiles = co_await deps.repository->listCharacterProfiles(workId);
    QStringList names;
    for (const StoryCharacterProfile &profile : profiles) {
        const QString name = TextRules::trim(profile.characterName);
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    // A second pass, so character names come before aliases. With profiles A (alias B) and B, the
    // list is A, B: the alias is already there as a name and is not repeated.
    for (const StoryCharacterProfile &profile : profiles)
        for (const QString &alias : profile.aliases) {
            const QString trimmed = TextRules::trim(alias);
            if (!trimmed.isEmpty() && !names.contains(trimmed)) names << trimmed;
        }

    ChapterProseGenerationDraft draft;
    draft.workId = workId;
    draft.chapterId = chapterId;
    draft.chapterTitle = chapter.title;
    draft.chapterNumber = position >= 0 ? position + 1 : 1;
    draft.contextBlocks = context.blocks;
    draft.totalTokens = context.totalTokens;
    draft.tokenBudget = context.tokenBudget;
    draft.droppedBlockCount = context.droppedBlockCount;
    draft.preferences = chosen;
    // Counted on the trimmed summary, so padding cannot help it reach the minimum that start
    // requires.
    draft.preflight = ChapterProsePreflight{aiCodePointCount(summary)};
    draft.chapterSummary = summary;
    draft.nextChapterSummary = nextSummary;
    draft.knownNames = names;
    draft.existingChars = aiCodePointCount(TextRules::trim(body.value_or(QString())));
    // Hashes the body untrimmed, exactly as apply does; trimming on one side only would make
    // unchanged chapters look edited. A chapter without a body hashes as empty text in both
    // places.
    draft.existingContentHash = storyContentHash(body.value_or(QString()));
    co_return draft;
}

QCoro::Task<std::shared_ptr<CancelToken>>
ChapterProseGenerationCoordinator::start(ChapterProseGenerationDraft draft, std::function<void(const QString &)> onChunk,
                                         std::function<void(const QString &)> onDone,
                                         std::function<void(const QString &)> onError, QString instruction) {
    // Refused before the prompt is built and the runner is called: 49 is too short, 50 goes
    // through.
    if (draft.preflight.summaryChars < 50) {
        throw StoryRefusal(StoryRefusal::proseSummaryTooShort, {{QStringLiteral("count"), QStringLiteral("50")}});
    }
    const ChapterProsePrompt prompt = buildChapterProsePrompt(draft.contextBlocks, draft.preferences, instruction);
    StreamCallbacks callbacks{std::move(onChunk), std::move(onDone), std::move(onError)};
    co_return _deps.runner->start(std::move(callbacks), prompt);
}

// Judges the text against the summaries, names and target stored in the draft, so edits made after
// prepare do not affect the result.
ChapterProseChecks ChapterProseGenerationCoordinator::evaluate(const ChapterProseGenerationDraft &draft,
                                                               const QString &text) const {
    return ChapterProseChecks::evaluate(draft.chapterSummary, draft.knownNames, draft.nextChapterSummary,
                                        draft.preferences.targetChars, text);
}

// Once the body has changed, the draft's hash no longer matches, so a further apply needs a new
// prepare.
QCoro::Task<> ChapterProseGenerationCoordinator::apply(ChapterProseGenerationDraft draft, ChapterDraftWriteMode mode,
                                                       QString text) {
    const QString normalized = normalizeChapterDraftText(text);
    // Text that normalizes to nothing is refused before waiting on editors or touching the
    // chapter, so an empty result cannot replace existing prose.
    if (normalized.isEmpty()) throw StoryRefusal(StoryRefusal::proseGeneratedEmpty);
    const Dependencies deps = _deps;
    // An open editor's unsaved words reach the file first, so the hash check below sees them.
    if (deps.editors) co_await deps.editors->waitForQuiescence(draft.workId);
    const std::shared_ptr<StoryRepository> repository = deps.repository;
    const QString chapterId = draft.chapterId;
    const QString expectedHash = draft.existingContentHash;
    // Kept in a named local because a coroutine lambda reads its captures from the closure, which
    // therefore has to live until the awaited call below finishes. The captures are by value.
    const std::function<QCoro::Task<>()> write = [repository, chapterId, expectedHash, normalized,
                                                  mode]() -> QCoro::Task<> {
        const std::optional<QString> body = co_await repository->readChapterMarkdown(chapterId);
        const QString current = body.value_or(QString());
        // Reading, comparing and saving share one callback under the chapter's lock; comparing
        // before taking it would let another write slip in between the check and the save.
        if (storyContentHash(current) != expectedHash) throw StateError(chapterProseBodyMovedMessage());
        // Trimmed only for the merge, after the comparison has used the exact body.
        const QString merged = mergeChapterDraft(normalized, TextRules::trim(current), mode);
        // The variant without locking, since the lock is already held here.
        co_await repository->_saveChapterMarkdownUnlocked(chapterId, merged, merged);
    };
    co_await repository->withChapterSourceLock(chapterId, write);
}

// Does nothing without a runner, whereas start needs one.
void ChapterProseGenerationCoordinator::cancel(const std::shared_ptr<CancelToken> &token) {
    if (_deps.runner) _deps.runner->cancel(token);
}

} // namespace inkvale
