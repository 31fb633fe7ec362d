/*
 * Builds the context for chapter title suggestions, asks the AI service for candidates and stores
 * usable ones as a proposed suggestion. prepare reads the chapter, its neighbours and its outline
 * position into prioritised context blocks plus a request; generate takes that draft, calls the
 * service at most twice, parses the replies and hands the winning raw text to the suggestion
 * service. Nothing is written until at least one candidate has parsed. The coordinator keeps no
 * state between the two calls, so all that generate knows of the chapter travels in the draft.
 */
#include "features/ai/data/chapter_title_generation_coordinator.h"

#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/ai/domain/ai_prompt_recipe_catalog.h"
#include "features/ai/prompt/token_budget.h"
#include "shared/domain/plumet_genre.h"
#include "features/story/data/story_chapter_draft.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/data/story_repository.h"
#include "shared/domain/text_rules.h"

#include <QLoggingCategory>
#include <QRegularExpression>

namespace inkvale {

namespace {

Q_LOGGING_CATEGORY(lcTitles, "inkvale.ai.titles")

const QString &chapterNumberClass() {
    // Matches a run of Chinese or Arabic numerals and the unit after it, without the leading 第,
    // which callers add along with their own anchor. It fits the 十二章 of 第十二章 and the 3回 of 第3回.
    static const QString digits = QStringLiteral("[一二三四五六七八九十百千万零〇两\\d]+[章节回]");
    return digits;
}

// The first N UTF-16 units and "..." when the text was longer.
QString cutWithEllipsis(const QString &text, qsizetype limit) {
    if (text.size() <= limit) return text;
    return TextRules::cutUtf16(text, limit) + QStringLiteral("...");
}

// Up to 1000 UTF-16 units pass unchanged. A longer body keeps its first 300 and last 700 units
// around an ellipsis line, so a body of 5000 units loses the 4000 in the middle and the ending
// gets the larger share.
QString bodyExcerpt(const QString &body) {
    if (body.size() <= 1000) return body;
    return TextRules::cutUtf16(body, 300) + QStringLiteral("\n……\n") + TextRules::cutUtf16Tail(body, 700);
}

ContextBlock titleBlock(QString key, QString label, int priority, QString content, qint64 loaded) {
    ContextBlock block;
    block.key = std::move(key);
    block.label = std::move(label);
    block.priority = priority;
    // The estimate has to be taken before the next line moves the content away.
    block.tokens = estimateTokens(content);
    block.content = std::move(content);
    block.loaded = loaded;
    return block;
}

// Collects the titles just before the chapter as style samples, at most five whatever count asks
// for. With position 7 and count 3 it reads indexes 4, 5 and 6. A position of 0 or -1 (first
// chapter, or not in the list) gives none.
QStringList previousTitlesOf(const QList<StoryChapter> &chapters, qsizetype position, qint64 count) {
    static const QRegularExpression prefix(TextRules::scriptPattern(QStringLiteral("^第") + chapterNumberClass() +
                                                                    QStringLiteral("\\s*")));
    QStringList titles;
    if (position < 1) return titles;
    const qsizetype from = std::max<qsizetype>(0, position - std::min<qint64>(count, 5));
    for (qsizetype i = from; i < position; ++i) {
        QString title = TextRules::trim(chapters.at(i).title);
        // The number is stripped so that samples show wording only: 第3章 雨夜 becomes 雨夜. A title
        // that was nothing but a number ends up empty and is skipped, so fewer titles than asked
        // for may come back.
        if (const QRegularExpressionMatch match = prefix.match(title); match.hasMatch())
            title = title.mid(match.capturedEnd(0));
        title = TextRules::trim(title);
        if (!title.isEmpty()) titles << title;
    }
    return titles;
}

struct ThemeContext {
    QString content;
    QString beatTitle;
};

// Describes the outline beat that covers the chapter, and returns nothing when no beat does.
// chapterNumber is the one-based place in the chapter list, the same numbering the beat ranges are
// compared with below.
std::optional<ThemeContext> themeContextOf(const RhythmHierarchy &hierarchy, const QList<StoryChapter> &chapters,
                                           qint64 chapterNumber) {
    const std::optional<RhythmTreeOutlineNode> beat = hierarchy.beatCovering(chapterNumber);
    if (!beat) return std::nullopt;
    const QString beatTitle = TextRules::trim(beat->title);
    const QString beatSummary = TextRules::trim(beat->summary);
    QStringList lines{QStringLiteral("%1（第%2-%3章）").arg(beatTitle).arg(beat->startChapter).arg(beat->endChapter)};
    if (!beatSummary.isEmpty()) lines << beatSummary;
    // A beat summary of 200 code points or more stands on its own. A shorter one is filled out
    // with the parent stage and then with summaries of the covered chapters.
    if (aiCodePointCount(beatSummary) < 200) {
        if (beat->parentId && hierarchy.outline) {
            const auto parent = hierarchy.outline->nodesById.constFind(*beat->parentId);
            if (parent != hierarchy.outline->nodesById.constEnd()) {
                const QString parentSummary = TextRules::trim(parent->summary);
                if (!parentSummary.isEmpty()) {
                    lines << QStringLiteral("上级阶段：%1（第%2-%3章）")
                                 .arg(TextRules::trim(parent->title))
                                 .arg(parent->displayStartChapter())
                                 .arg(parent->displayEndChapter());
                    lines << cutWithEllipsis(parentSummary, 200);
                }
            }
        }
        QStringList covered;
        // Stops after four chapters that have a summary; those without one don't use up a place.
        // For a beat over chapters 11 to 20, indexes 10 to 19 qualify.
        for (qsizetype i = 0; i < chapters.size() && covered.size() < 4; ++i) {
            const qint64 number = i + 1;
            if (number < beat->startChapter || number > beat->endChapter) continue;
            const QString summary = TextRules::trim(chapters.at(i).summary);
            if (summary.isEmpty()) continue;
            covered << QStringLiteral("第%1章：%2").arg(number).arg(cutWithEllipsis(summary, 80));
        }
        if (!covered.isEmpty()) lines << QStringLiteral("覆盖章节：") + covered.join(QStringLiteral("；"));
    }
    // The cut falls on the end of the text, so the order of the lines is their rank: the beat
    // survives first and chapter summaries go first. The beat title is returned apart from the
    // text and is not shortened.
    return ThemeContext{cutWithEllipsis(lines.join(QLatin1Char('\n')), 480), beatTitle};
}

} // namespace

// Parses the raw reply with the preferences of the request, so the candidates stored depend on
// both. The raw text is kept in the payload next to the parsed list.
std::optional<StorySuggestionDraft> ChapterTitleSuggestionService::buildDraft(const QString &rawText,
                                                                              const ChapterTitleGenerationRequest &request) {
    const QList<ChapterTitleCandidate> candidates = ChapterTitleCandidateParser::parse(rawText, request.preferences);
    if (candidates.isEmpty()) return std::nullopt;
    StorySuggestionDraft draft;
    draft.workId = request.workId;
    draft.chapterId = request.chapterId;
    draft.kind = QStringLiteral("ai_generateChapterTitle");
    draft.targetType = QStringLiteral("chapter");
    draft.targetId = request.chapterId;
    draft.prompt = request.toPromptJson();
    draft.status = QStringLiteral("proposed");
    Json list = Json::array();
    for (const ChapterTitleCandidate &candidate : candidates) list.push_back(candidate.toJson());
    Json payload = Json::object();
    payload["mode"] = "chapter_title_candidates";
    payload["originalTitle"] = json::toStd(request.originalTitle);
    payload["candidates"] = std::move(list);
    payload["preferences"] = request.preferences.toJson();
    payload["rawText"] = json::toStd(rawText);
    draft.payload = std::move(payload);
    return draft;
}

QCoro::Task<std::optional<QString>>
ChapterTitleSuggestionService::createProposedSuggestion(QString rawText, ChapterTitleGenerationRequest request) {
    std::optional<StorySuggestionDraft> draft = buildDraft(rawText, request);
    if (!draft) co_return std::nullopt;
    // The local copy keeps the repository alive while the coroutine is suspended, even if this
    // service is destroyed meanwhile.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const StorySuggestion stored = co_await repository->createSuggestion(std::move(*draft));
    co_return std::optional<QString>(stored.id);
}

// The parameter has been moved from by the time _suggestions is built, so it is built from the
// member _repository. That works because _repository is declared before _suggestions and is
// therefore initialised first.
ChapterTitleGenerationCoordinator::ChapterTitleGenerationCoordinator(std::shared_ptr<StoryRepository> repository,
                                                                     std::shared_ptr<AiPromptConfigStore> configStore,
                                                                     AiService &service)
    : _repository(std::move(repository)), _configStore(std::move(configStore)), _service(service),
      _suggestions(_repository) {}

// Reads everything the prompt needs and changes nothing in the repository. A failed read of the
// preferences, chapter, text, list or numbering ends the call; only the outline may fail without
// consequence.
QCoro::Task<ChapterTitleGenerationDraft> ChapterTitleGenerationCoordinator::prepare(QString chapterId, QString workId) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    const std::shared_ptr<AiPromptConfigStore> configStore = _configStore;
    const ChapterTitleGenerationPreferences preferences = co_await configStore->loadChapterTitlePreferences();
    const double temperature = AiPromptRecipeCatalog::defaultsFor(QStringLiteral("generateChapterTitle")).modelParams.temperature;

    const StoryChapter chapter = co_await repository->getChapterOrThrow(chapterId);
    const std::optional<QString> markdown = co_await repository->readChapterMarkdown(chapterId);
    const QString body = TextRules::trim(markdown.value_or(QString()));
    const QList<StoryChapter> chapters = co_await repository->listChapters(workId);
    // Stays -1 when the chapter is not in the list of this work. The theme and the previous titles
    // are then left out, and the rest of the draft is still built.
    qsizetype position = -1;
    for (qsizetype i = 0; i < chapters.size(); ++i)
        if (chapters.at(i).id == chapter.id) {
            position = i;
            break;
        }
    const ChapterNumberingSettings numbering = co_await repository->getChapterNumberingSettings(workId);

    const QString title = TextRules::trim(chapter.title);
    const QString summary = TextRules::trim(chapter.summary);
    QString prefix;
    // A number typed into the title is remembered only when the work doesn't number automatically
    // and this is an ordinary chapter. 第12章 雨夜 yields 第12章, which travels in the draft apart from
    // the title.
    if (!numbering.autoNumbering && plumetChapterKindFromStorage(chapter.kind) == PlumetChapterKind::chapter) {
        static const QRegularExpression pattern(QStringLiteral("^第") + chapterNumberClass());
        if (const QRegularExpressionMatch match = pattern.match(title); match.hasMatch()) prefix = match.captured(0);
    }

    // The outline is optional context: a failed load is logged, hierarchy stays empty and
    // preparation goes on without a theme.
    std::optional<RhythmHierarchy> hierarchy;
    try {
        RhythmHierarchyReader reader(repository);
        hierarchy = co_await reader.load(workId);
    } catch (const std::exception &error) {
        qCInfo(lcTitles) << "No outline for the title context:" << describeException(error);
    }

    QList<ContextBlock> blocks;
    // This block is present even for an unnamed chapter; the placeholder text then goes in with a
    // loaded count of 0.
    blocks << titleBlock(QStringLiteral("originalTitle"), QStringLiteral("当前标题"), 100,
                         title.isEmpty() ? QStringLiteral("（当前章节尚未命名）") : title, title.isEmpty() ? 0 : 1);
    if (!summary.isEmpty())
        blocks << titleBlock(QStringLiteral("chapterSummary"), QStringLiteral("本章概要"), 95, summary, 1);
    QString bodyContent;
    const qint64 summaryChars = aiCodePointCount(summary);
    // With summaryFirst the body is left out once the summary reaches 120 code points: at 119 an
    // excerpt is added, at 120 it isn't. The other strategies include any body that isn't empty.
    if (!body.isEmpty()
        && (preferences.bodyStrategy != ChapterTitleBodyStrategy::summaryFirst || summaryChars < 120)) {
        const bool whole = preferences.bodyStrategy == ChapterTitleBodyStrategy::fulltext;
        // Even the full text strategy is capped, at 4200 UTF-16 units plus the ellipsis.
        bodyContent = whole ? cutWithEllipsis(body, 4200) : bodyExcerpt(body);
        blocks << titleBlock(QStringLiteral("currentChapterFulltext"),
                             whole ? QStringLiteral("章节正文") : QStringLiteral("章节正文摘录"), 92, bodyContent, 1);
    }
    std::optional<ThemeContext> theme;
    // Worked out even when the theme block is switched off, because the beat title also goes into
    // the request further down.
    if (hierarchy && position >= 0) theme = themeContextOf(*hierarchy, chapters, position + 1);
    if (preferences.includeThemeSummary && theme)
        blocks << titleBlock(QStringLiteral("rhythm"), QStringLiteral("所属上级主题"), 90, theme->content, 1);
    const QStringList previous = preferences.includePreviousTitles
                                     ? previousTitlesOf(chapters, position, preferences.previousTitleCount)
                                     : QStringList();
    if (!previous.isEmpty())
        blocks << titleBlock(QStringLiteral("previousChapterTitles"), QStringLiteral("参考标题样式"), 88,
                             previous.join(QStringLiteral(" / ")), previous.size());

    ChapterTitleGenerationDraft draft;
    draft.request.workId = workId;
    draft.request.chapterId = chapterId;
    draft.request.originalTitle = title;
    draft.request.chapterSummary = summary;
    draft.request.chapterExcerpt = bodyContent;
    draft.request.previousTitles = previous;
    if (theme) draft.request.rhythmNodeTitle = theme->beatTitle;
    draft.request.preferences = preferences;
    draft.contextBlocks = blocks;
    draft.temperature = temperature;
    // Counts the whole trimmed body, not the excerpt, so the length check in generate doesn't
    // depend on the body strategy.
    draft.preflight = ChapterTitlePreflight{summaryChars, aiCodePointCount(body)};
    draft.chapterNumberPrefix = prefix;
    co_return draft;
}

// The preferences passed here govern the prompt, the parsing and the stored request. The context
// blocks stay as prepare gathered them.
QCoro::Task<ChapterTitleGenerationRunResult>
ChapterTitleGenerationCoordinator::generate(ChapterTitleGenerationDraft draft,
                                            ChapterTitleGenerationPreferences preferences, QString hint) {
    if (!draft.preflight.canGenerate())
        throw ChapterTitleFormatError(QStringLiteral("Chapter context is too short to generate a title."));
    const ChapterTitleGenerationRequest request = draft.request.copyWith(preferences);
    const QList<ChatMessage> messages = buildChapterTitlePrompt(draft.contextBlocks, preferences, hint);
    AiJsonCallOptions options;
    options.reasoning = QStringLiteral("off");
    const QString action = QStringLiteral("generateChapterTitle");
    const QString tier = QStringLiteral("standard");

    const AiJsonResult first = co_await _service.analyzeJsonWithOptions(action, messages, tier, draft.temperature, options);
    QString rawText = json::dump(first.data);
    QList<ChapterTitleCandidate> candidates = ChapterTitleCandidateParser::parse(rawText, preferences);
    // Fewer than four usable titles earns one more call with the same messages, and there is no
    // third. After 3 titles, a second reply with 3 or more replaces the first, while one with 2 is
    // ignored.
    if (candidates.size() < 4) {
        const AiJsonResult second =
            co_await _service.analyzeJsonWithOptions(action, messages, tier, draft.temperature, options);
        const QString secondText = json::dump(second.data);
        QList<ChapterTitleCandidate> secondCandidates = ChapterTitleCandidateParser::parse(secondText, preferences);
        // A worse second answer must not throw away usable titles already paid for.
        if (secondCandidates.size() >= candidates.size()) {
            // Text and candidates must change together: the suggestion service parses rawText
            // again, and the stored titles have to match the ones returned.
            rawText = secondText;
            candidates = std::move(secondCandidates);
        }
    }
    if (candidates.isEmpty()) throw ChapterTitleFormatError(QStringLiteral("AI returned no usable title candidates."));
    // The copy lives in this coroutine's frame, so the service object and its repository outlast
    // the wait even if the coordinator doesn't.
    ChapterTitleSuggestionService suggestions = _suggestions;
    const std::optional<QString> suggestionId = co_await suggestions.createProposedSuggestion(rawText, request);
    co_return ChapterTitleGenerationRunResult{candidates, suggestionId};
}

} // namespace inkvale
