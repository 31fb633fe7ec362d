/*
 * Gathers story context for a chapter into blocks, one source at a time, and fits them into a
 * token budget. assembleWithReport runs the enabled sources in a fixed order, since later ones use
 * what earlier steps produced: the parsed chapter text feeds the relevance filter, and the blocks
 * gathered so far feed the world rule lookup. The blocks are then sorted by priority and cut to
 * the budget, and the labels of those left out are reported. The remaining methods build single
 * blocks, query story blocks or interpret their payloads.
 */
#include "features/ai/data/context_assembler.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_projections_table.h"
#include "features/ai/data/context_filter.h"
#include "features/ai/domain/mention_markers.h"
#include "features/ai/prompt/token_budget.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/world_graph.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

ContextBlock ContextAssembler::_empty(const QString &key) { return _failed(key, key); }

// A block without content, marked disabled and with a count of -1. It isn't required, so in
// analysis mode _isPlaceholder recognises it by its empty content and it is reported as dropped.
ContextBlock ContextAssembler::_failed(const QString &key, const QString &label) {
    ContextBlock block;
    block.key = key;
    block.label = label;
    block.priority = 50;
    block.required = false;
    block.enabled = false;
    block.count = -1;
    block.smartFiltered = false;
    return block;
}

// Text that doesn't parse, or parses to something other than an object, gives an empty object, so
// callers can look up keys without checking the type first.
Json ContextAssembler::_decodePayloadMap(const QString &text) {
    // The parse refuses deep nesting, and the value is moved out, never copied.
    std::optional<Json> value = json::tryParse(text);
    if (!value || !value->is_object()) return Json::object();
    return std::move(*value);
}

// Tells blocks that only say there is nothing from real content. The phrases count only in texts
// of up to 60 UTF-16 units: 暂无角色 is a placeholder, while a long passage that happens to contain 暂无
// is not. Required blocks never are.
bool ContextAssembler::_isPlaceholder(const ContextBlock &block) {
    if (block.required) return false;
    const QString content = TextRules::trim(block.content);
    if (content.isEmpty()) return true;
    if (content.size() > 60) return false;
    return content.contains(QStringLiteral("暂无")) || content.contains(QStringLiteral("没有可用")) ||
           content.contains(QStringLiteral("未配置"));
}

// Removes whole blocks, lowest priority first, until the sum fits. With a budget of 100, a
// required block of 60 and optional ones of 30 (priority 50) and 40 (priority 80), the sum is 130;
// dropping the 30 gives exactly 100 and the loop stops. Required blocks are never removed, so the
// result can still exceed the budget.
ContextBudgetCut ContextAssembler::_applyBudget(QList<ContextBlock> blocks, qint64 budget) {
    ContextBudgetCut cut;
    qint64 sum = 0;
    for (const ContextBlock &block : blocks) sum += block.tokens;
    if (budget >= sum) {
        cut.remaining = std::move(blocks);
        return cut;
    }
    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (!blocks[i].required) candidates << i;
    }
    // Among equal priorities the block gathered earlier goes first; the priority sort before
    // this kept gathering order, so the index order is that order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](qsizetype a, qsizetype b) { return blocks[a].priority < blocks[b].priority; });
    // Blocks are only marked here, because candidates holds indexes into the list, which must not
    // shift. The pass after the loop then keeps the survivors in their incoming order.
    QList<bool> gone(blocks.size(), false);
    for (const qsizetype index : candidates) {
        if (sum <= budget) break;
        gone[index] = true;
        cut.removed << blocks[index];
        sum -= blocks[index].tokens;
    }
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (!gone[i]) cut.remaining << std::move(blocks[i]);
    }
    return cut;
}

// Runs the sources one after another. Failures while reading the projection or the chapter text
// are absorbed here and cost only the context that depends on them; other exceptions that reach
// this method pass on to the caller.
QCoro::Task<AssembledContext> ContextAssembler::assembleWithReport(QString workId, QString chapterId,
                                                                   ContinuePromptConfig config, bool analysisMode) {
    // Only the rhythm source reads the projection; without one it adds no block at all.
    std::optional<Json> projection;
    try {
        const StoryProjection stored = co_await _repository->buildChapterProjection(chapterId);
        std::optional<Json> decoded = json::tryParse(stored.payloadJson);
        if (decoded && decoded->is_object()) projection = std::move(*decoded);
    } catch (const std::exception &) {
    }

    MentionMarkers markers;
    std::optional<QString> plainText;
    try {
        const std::optional<QString> markdown = co_await _repository->readChapterMarkdown(chapterId);
        markers = MentionMarkers::parse(markdown);
        plainText = markers.plainText;
    } catch (const std::exception &) {
        // Markers and plain text are reset together, so a failure halfway can't leave names or
        // tags from a text that is treated as absent.
        markers = MentionMarkers();
        plainText.reset();
    }

    ContextFilter filter(_repository);
    // Has to follow the marker parsing, since it works on the plain text. The characters it finds
    // are shared by the character, faction and power sources below.
    const FilteredContext relevant = co_await filter.filterChapterContext(workId, chapterId, plainText);

    // Five sources walk the chapter list; on a long book building it is the bulk of the work.
    const auto chapters = std::make_shared<ChapterListOnce>();
    chapters->workId = workId;

    QList<ContextBlock> gathered;
    if (config.workInfo.enabled) gathered << co_await _workInfo(workId);
    // The current chapter has no switch in the config and is gathered on each run.
    gathered << co_await _currentChapter(chapterId);
    if (config.currentChapterFulltext.enabled) {
        gathered << co_await _currentChapterFulltext(chapterId, config.currentChapterFulltext);
    }
    if (analysisMode) {
        gathered << co_await existingOutlineTargets(chapterId);
        gathered << co_await _unresolvedForeshadowing(workId);
    }
    if (config.chapterSummaries.enabled) {
        gathered << co_await _chapterSummaries(chapters, chapterId, config.chapterSummaries);
    }
    if (config.chapterFulltext.enabled) {
        gathered << co_await _chapterFulltext(chapters, chapterId, config.chapterFulltext);
    }
    if (config.prevChapterTail.enabled) gathered << co_await _prevChapterTail(chapters, chapterId);
    if (config.nextChapterSummary.enabled) gathered << co_await _nextChapterSummary(chapters, chapterId);
    if (config.chapterPrompt.enabled) gathered << co_await _chapterPrompt(chapterId, config.chapterPrompt);
    if (config.character.enabled) {
        gathered << co_await _characters(workId, relevant.characters, config.character, markers.names);
    }
    if (config.rhythm.enabled && projection) {
        // The projection is moved out here and must not be read after this point.
        gathered << co_await _rhythm(chapters, chapterId, std::move(*projection), config.rhythm,
                                     config.rhythmNeighbors.enabled);
    }
    if (config.bondEvent.enabled) gathered << co_await _bondForChapter(chapters, chapterId, config.bondEvent);
    // Factions and power stages need two consents: the switch in the config and the category flag
    // of the work.
    const Json flags = co_await _worldCategoryFlags(workId);
    if (config.faction.enabled && worldSpecialCategoryEnabled(flags, QStringLiteral("factionEnabled"))) {
        gathered << co_await _faction(workId, relevant.characters, config.faction);
    }
    if (config.powerStage.enabled && worldSpecialCategoryEnabled(flags, QStringLiteral("growthEnabled"))) {
        gathered << _power(relevant.characters, config.powerStage);
    }
    // Must come after the sources above, because the text gathered so far becomes the hint for
    // finding rules. Each block gives at most 500 characters and the joined hint at most 2400, so
    // one long chapter can't crowd out the rest: six blocks of 900 make 3005 with the spaces and
    // are cut to 2400.
    if (config.worldRule.enabled) {
        QStringList pieces;
        for (const ContextBlock &block : gathered) {
            if (!block.enabled || block.content.isEmpty() || block.key == QLatin1String("worldRule")) continue;
            pieces << truncateToChars(block.content, 500);
        }
        const QString hint = truncateToChars(pieces.join(QLatin1Char(' ')), 2400);
        gathered << co_await _worldRule(workId, chapterId, plainText, hint, config.worldRule, analysisMode,
                                        markers.tags);
    }
    if (config.writingNorms.enabled) gathered << co_await _writingNorms(workId, config.writingNorms);

    AssembledContext result;
    result.tokenBudget = config.tokenBudget;
    QList<ContextBlock> kept;
    for (ContextBlock &block : gathered) {
        // Placeholders are weeded out in analysis mode only; otherwise they stay among the blocks
        // and compete for the budget like the rest.
        if (analysisMode && _isPlaceholder(block)) {
            result.dropped << DroppedContextBlock{block.label};
        } else {
            kept << std::move(block);
        }
    }
    // The sort must be stable: blocks of equal priority keep their gathering order, which
    // _applyBudget relies on to break ties.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const ContextBlock &a, const ContextBlock &b) { return a.priority > b.priority; });
    // A budget of zero or less means no limit. Labels cut here follow those of the dropped
    // placeholders in the report.
    if (config.tokenBudget > 0) {
        ContextBudgetCut cut = _applyBudget(std::move(kept), config.tokenBudget);
        for (const ContextBlock &block : cut.removed) result.dropped << DroppedContextBlock{block.label};
        kept = std::move(cut.remaining);
    }
    // Summed after the cut, so the total covers only the blocks that are returned.
    for (const ContextBlock &block : kept) result.totalTokens += block.tokens;
    result.blocks = std::move(kept);
    co_return result;
}

// Lists the outline nodes the model may refer to, with the ids and revision of each. Only
// rhythm_minor nodes linked to a block qualify.
QCoro::Task<ContextBlock> ContextAssembler::existingOutlineTargets(QString chapterId) {
    const QList<StoryGraphNode> nodes = co_await _repository->listGraphNodesForChapter(chapterId);
    QStringList lines;
    int taken = 0;
    for (const StoryGraphNode &node : nodes) {
        if (taken >= 12) break;
        if (node.nodeType != QLatin1String("rhythm_minor") || !node.blockId) continue;
        // Counted before the block is fetched, so a node whose block is gone still uses one of the
        // twelve places and the list can be shorter.
        ++taken;
        const std::optional<StoryBlock> block = co_await _repository->getBlock(*node.blockId);
        if (!block) continue;
        lines << QStringLiteral("- nodeId: %1; blockId: %2; revision: %3; title: %4; currentSummary: %5")
                     .arg(node.id, block->id, QString::number(block->revision), node.label, block->summary);
    }
    ContextBlock result;
    result.key = QStringLiteral("outlineTargets");
    result.label = QStringLiteral("已关联大纲节点");
    result.priority = 100;
    // Required keeps this block through both the placeholder filter and the budget cut, so the
    // instruction not to invent node ids reaches the model even when there are no nodes.
    result.required = true;
    result.count = -1;
    const QString content =
        lines.isEmpty()
            ? QStringLiteral("【已存在的关联大纲节点】无。不要虚构 nodeId；若需要新增大纲，请只提供文字建议。")
            : QStringLiteral("【已存在的关联大纲节点】\n") + lines.join(QLatin1Char('\n')) +
                  QStringLiteral("\n仅在本章正文证据确实要求修订节点时使用对应 nodeId 输出 outlineUpdates；不要按预期剧情覆盖正文。");
    co_return result.withContent(content, estimateTokens(content), lines.size());
}

// Adds one bound parameter per kind after the work id: two kinds give IN (?, ?) with three
// arguments. The order of args must follow the order of the question marks.
QCoro::Task<QList<StoryBlock>> ContextAssembler::_blocksOfKinds(QString workId, QStringList kinds) {
    QString where = QStringLiteral("\"work_id\" = ? AND \"kind\" IN (");
    SqlArgs args{SqlValue(workId)};
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        where += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
        args << SqlValue(kinds[i]);
    }
    where += QLatin1Char(')');
    AppDatabase &database = _repository->database();
    // Rows created at the same time are ordered by rowid, which keeps the result order repeatable.
    co_return co_await database.storyBlocks().selectWhere(database, where, args,
                                                          QStringLiteral("\"created_at\", \"rowid\""));
}

// The mere presence of templateId is enough, whatever its value. Otherwise ruleType must be the
// string writing; its type is tested first because get would throw on a number or null.
bool ContextAssembler::_isWritingNorm(const StoryBlock &block) {
    const Json payload = _decodePayloadMap(block.payloadJson);
    if (payload.contains("templateId")) return true;
    const auto ruleType = payload.find("ruleType");
    return ruleType != payload.end() && ruleType->is_string() && ruleType->get<std::string>() == "writing";
}

WorldEntryCategory ContextAssembler::_worldCategoryOf(const Json &payload) {
    const auto category = payload.find("category");
    // A payload without a category is passed on as a null Json, so fromPayload decides that case
    // too.
    return WorldEntryCategory::fromPayload(category == payload.end() ? Json() : *category);
}

} // namespace inkvale
