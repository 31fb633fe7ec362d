#include "features/ai/data/rhythm_node_analysis_preflight_service.h"

#include "features/ai/data/rhythm_summary_composer.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/chapter_numbering.h"
#include "features/story/domain/rhythm_node_detail_status.h"
#include "shared/domain/text_rules.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

QString preflightTrimmedText(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) return {};
    return TextRules::trim(json::toQString(found->get<std::string>()));
}

QStringList preflightThreads(const Json &payload) {
    const auto found = payload.find("arcOpenThreads");
    return found == payload.end() ? QStringList() : RhythmSummaryComposer::_stringList(*found);
}

QStringList preflightCardThreads(const QString &text) {
    const std::optional<Json> parsed = json::tryParse(text);
    return parsed ? RhythmSummaryComposer::_stringList(*parsed) : QStringList();
}

} // namespace

RhythmNodeAnalysisLevel rhythmNodeAnalysisLevelOf(const RhythmTreeOutlineNode &node) {
    if (node.level == RhythmTreeOutlineLevel::book) return RhythmNodeAnalysisLevel::book;
    if (node.level == RhythmTreeOutlineLevel::stage) return RhythmNodeAnalysisLevel::stage;
    return RhythmNodeAnalysisLevel::beat;
}

RhythmNodeAnalysisPreflightService::RhythmNodeAnalysisPreflightService(std::shared_ptr<StoryRepository> repository,
                                                                       std::shared_ptr<WholeBookAnalysisRepository> runs,
                                                                       std::shared_ptr<RhythmHierarchyReader> reader)
    : _repository(std::move(repository)), _runs(std::move(runs)), _reader(std::move(reader)) {
    if (!_reader) _reader = std::make_shared<RhythmHierarchyReader>(_repository);
}

std::optional<SummaryLadderLevel> RhythmNodeAnalysisPreflightService::_ladderLevelOf(const RhythmTreeOutlineNode &node) {
    switch (node.level) {
    case RhythmTreeOutlineLevel::book: return SummaryLadderLevel::book;
    case RhythmTreeOutlineLevel::stage: return SummaryLadderLevel::stage;
    case RhythmTreeOutlineLevel::beat:
    case RhythmTreeOutlineLevel::chapter: return SummaryLadderLevel::beat;
    case RhythmTreeOutlineLevel::ancillary: return std::nullopt;
    }
    return std::nullopt;
}

QList<StoryChapter> RhythmNodeAnalysisPreflightService::_chaptersInRange(const RhythmHierarchy &hierarchy,
                                                                        const RhythmTreeOutlineNode &node) {
    QList<StoryChapter> chapters;
    for (const StoryChapter &chapter : hierarchy.chapters) {
        const qint64 number = chapter.sortOrder + 1;
        if (number >= node.startChapter && number <= node.endChapter) chapters << chapter;
    }
    return chapters;
}

SummaryChildInput RhythmNodeAnalysisPreflightService::_chapterInput(const RhythmHierarchy &hierarchy,
                                                                   const StoryChapter &chapter) {
    SummaryChildInput input;
    input.id = chapter.id;
    input.summary = chapter.summary;
    input.summaryFingerprint = chapter.contentHash.value_or(QString()) + QLatin1Char('#') + QString::number(chapter.revision);
    const auto card = hierarchy.chapterCards.constFind(chapter.id);
    if (card != hierarchy.chapterCards.constEnd() &&
        card->contentHash == TextRules::trim(chapter.contentHash.value_or(QString()))) {
        input.turn = card->functionKind;
        input.openThreads = preflightCardThreads(card->openThreadsJson);
    }
    return input;
}

std::optional<SummaryChildInput> RhythmNodeAnalysisPreflightService::_nodeInput(const RhythmHierarchy &hierarchy,
                                                                               const RhythmTreeOutlineNode &child) {
    const auto block = hierarchy.blocksByNodeId.constFind(child.id());
    if (block == hierarchy.blocksByNodeId.constEnd()) return std::nullopt;
    const Json payload = WholeBookAnalysisRepository::decodeJson(block->payloadJson);
    SummaryChildInput input;
    input.id = child.id();
    input.summary = child.summary;
    const auto stored = payload.find("summaryFingerprint");
    if (stored != payload.end() && stored->is_string()) {
        input.summaryFingerprint = json::toQString(stored->get<std::string>());
    }
    input.openThreads = preflightThreads(payload);
    return input;
}

std::optional<QString> RhythmNodeAnalysisPreflightService::_computeNodeFingerprint(const RhythmHierarchy &hierarchy,
                                                                                  const RhythmTreeOutlineNode &node) {
    const std::optional<SummaryLadderLevel> level = _ladderLevelOf(node);
    if (!level) return std::nullopt;
    QList<SummaryChildInput> inputs;
    if (*level == SummaryLadderLevel::beat) {
        const QList<StoryChapter> chapters = _chaptersInRange(hierarchy, node);
        if (chapters.isEmpty()) return std::nullopt;
        for (const StoryChapter &chapter : chapters) inputs << _chapterInput(hierarchy, chapter);
    } else {
        for (const RhythmTreeOutlineNode &listed : node.children) {
            const RhythmTreeOutlineNode child =
                hierarchy.outline ? hierarchy.outline->nodesById.value(listed.id(), listed) : listed;
            const std::optional<SummaryChildInput> input = _nodeInput(hierarchy, child);
            if (!input) return std::nullopt;
            inputs << *input;
        }
    }
    return computeSummaryFingerprint(inputs, *level, effectiveSummaryTarget(inputs, summaryLevelSpecFor(*level)));
}

RhythmNodeAnalysisPreflightService::ResolvedNode
RhythmNodeAnalysisPreflightService::_resolveNode(const RhythmHierarchy &hierarchy, const RhythmTreeOutlineNode &node) {
    ResolvedNode resolved;
    const auto block = hierarchy.blocksByNodeId.constFind(node.id());
    if (node.isPlaceholder() || block == hierarchy.blocksByNodeId.constEnd()) return resolved;
    const Json payload = WholeBookAnalysisRepository::decodeJson(block->payloadJson);
    resolved.summaryOrigin = preflightTrimmedText(payload, "summaryOrigin");
    resolved.storedFingerprint = preflightTrimmedText(payload, "summaryFingerprint");
    resolved.isManual = block->sourceType == QLatin1String("manual") || resolved.summaryOrigin == QLatin1String("manual");
    const std::optional<QString> fingerprint = _computeNodeFingerprint(hierarchy, node);
    resolved.isDerivedStale =
        !resolved.storedFingerprint.isEmpty() && fingerprint && *fingerprint != resolved.storedFingerprint;
    const std::optional<QString> source = block->sourceType;
    const std::optional<QString> stored = resolved.storedFingerprint;
    const std::optional<QString> origin = resolved.summaryOrigin;
    resolved.status = resolveRhythmNodeDetailStatus(node, source, stored, origin, resolved.isDerivedStale).status;
    return resolved;
}

RhythmNodeAnalysisNodeState RhythmNodeAnalysisPreflightService::resolveNodeState(const RhythmHierarchy &hierarchy,
                                                                                const RhythmTreeOutlineNode &node) {
    const ResolvedNode resolved = _resolveNode(hierarchy, node);
    return {resolved.status, resolved.isManual};
}

RhythmNodeAnalysisChildStatus RhythmNodeAnalysisPreflightService::_childStatus(const RhythmHierarchy &hierarchy,
                                                                              const RhythmTreeOutlineNode &node) {
    using C = RhythmNodeAnalysisChildStatus;
    switch (_resolveNode(hierarchy, node).status) {
    case RhythmNodeDetailStatus::derivedFresh:
    case RhythmNodeDetailStatus::manualLocked: return C::ready;
    case RhythmNodeDetailStatus::derivedStale: return C::stale;
    case RhythmNodeDetailStatus::planned: return C::planned;
    case RhythmNodeDetailStatus::missing: return C::missing;
    case RhythmNodeDetailStatus::blocked: return C::blocked;
    }
    return C::blocked;
}

RhythmNodeAnalysisChildStatus RhythmNodeAnalysisPreflightService::_chapterChildStatus(const QString &summary,
                                                                                     ChapterAnalysisState state) {
    if (TextRules::isBlank(summary)) return RhythmNodeAnalysisChildStatus::missing;
    if (state == ChapterAnalysisState::stale) return RhythmNodeAnalysisChildStatus::stale;
    if (state == ChapterAnalysisState::analyzing) return RhythmNodeAnalysisChildStatus::blocked;
    return RhythmNodeAnalysisChildStatus::ready;
}

bool RhythmNodeAnalysisPreflightService::_collectCompletionPlan(const RhythmHierarchy &hierarchy,
                                                                const RhythmTreeOutlineNode &node,
                                                                QList<RhythmTreeOutlineNode> &plan,
                                                                QSet<QString> &visited, QStringList &errors) {
    if (visited.contains(node.id())) {
        errors << QStringLiteral("cycle: ") + node.id();
        return false;
    }
    visited.insert(node.id());
    if (!hierarchy.blocksByNodeId.contains(node.id())) {
        errors << QStringLiteral("missing block: ") + node.id();
        return false;
    }
    if (rhythmNodeAnalysisLevelOf(node) == RhythmNodeAnalysisLevel::beat) {
        const QList<StoryChapter> chapters = _chaptersInRange(hierarchy, node);
        const qint64 length = node.endChapter - node.startChapter + 1;
        bool usable = !chapters.isEmpty() && chapters.size() == length;
        for (const StoryChapter &chapter : chapters) usable = usable && !TextRules::isBlank(chapter.summary);
        if (!usable) {
            errors << QStringLiteral("beat without usable chapters: ") + node.id();
            return false;
        }
        plan << node;
        return true;
    }
    if (node.children.isEmpty()) {
        errors << QStringLiteral("no children: ") + node.id();
        return false;
    }
    for (const RhythmTreeOutlineNode &listed : node.children) {
        const RhythmTreeOutlineNode child =
            hierarchy.outline ? hierarchy.outline->nodesById.value(listed.id(), listed) : listed;
        const RhythmNodeAnalysisChildStatus status = _childStatus(hierarchy, child);
        if (status != RhythmNodeAnalysisChildStatus::blocked && status != RhythmNodeAnalysisChildStatus::missing &&
            status != RhythmNodeAnalysisChildStatus::stale) {
            continue;
        }
        if (!_collectCompletionPlan(hierarchy, child, plan, visited, errors)) return false;
    }
    plan << node;
    return true;
}

qint64 RhythmNodeAnalysisPreflightService::_sourceChildCount(const RhythmTreeOutlineNode &node) {
    if (rhythmNodeAnalysisLevelOf(node) == RhythmNodeAnalysisLevel::beat) {
        return std::max<qint64>(0, node.endChapter - node.startChapter + 1);
    }
    return node.children.size();
}

qint64 RhythmNodeAnalysisPreflightService::callsForChildren(qint64 children) {
    if (children <= 0) return 0;
    if (children <= 10) return 1;
    return (children + 9) / 10 + 1;
}

RhythmNodeAnalysisPreflight RhythmNodeAnalysisPreflightService::_blockedPreflight(
    const QString &hardBlock, const QString &nodeId, const QString &workId, const QString &graphId,
    const QString &blockId, RhythmNodeAnalysisLevel level, const QString &title) {
    RhythmNodeAnalysisPreflight preflight;
    preflight.workId = workId;
    preflight.graphId = graphId;
    preflight.nodeId = nodeId;
    preflight.blockId = blockId;
    preflight.level = level;
    preflight.title = title;
    preflight.targetStatus = {RhythmNodeDetailStatus::blocked};
    preflight.hardBlocks = {hardBlock};
    return preflight;
}

QCoro::Task<QList<RhythmNodeAnalysisChild>> RhythmNodeAnalysisPreflightService::_buildChildren(
    const RhythmHierarchy &hierarchy, const RhythmTreeOutlineNode &node, RhythmNodeAnalysisLevel level,
    QStringList &warnings) {
    QList<RhythmNodeAnalysisChild> children;
    if (level != RhythmNodeAnalysisLevel::beat) {
        for (const RhythmTreeOutlineNode &listed : node.children) {
            const RhythmTreeOutlineNode child =
                hierarchy.outline ? hierarchy.outline->nodesById.value(listed.id(), listed) : listed;
            RhythmNodeAnalysisChild entry;
            entry.id = child.id();
            entry.title = child.title;
            entry.status = _childStatus(hierarchy, child);
            children << entry;
        }
        co_return children;
    }

    QList<ChapterNumberingRow> rows;
    QHash<qint64, StoryChapter> byNumber;
    for (const StoryChapter &chapter : hierarchy.chapters) {
        rows << ChapterNumberingRow{chapter.id, int(chapter.sortOrder), chapter.kind};
        byNumber.insert(chapter.sortOrder + 1, chapter);
    }
    const ChapterNumbering numbering = ChapterNumbering::fromRows(rows);
    QStringList presentIds;
    QList<qint64> missingNumbers;
    for (qint64 number = node.startChapter; number <= node.endChapter; ++number) {
        if (byNumber.contains(number)) {
            presentIds << byNumber.value(number).id;
        } else {
            missingNumbers << number;
        }
    }
    const QHash<QString, ChapterAnalysisStatusSnapshot> statuses =
        co_await _repository->getChapterAnalysisStatuses(presentIds);

    for (const qint64 number : std::as_const(missingNumbers)) {
        RhythmNodeAnalysisChild entry;
        entry.id = QStringLiteral("missing-chapter-") + QString::number(number);
        entry.title = QStringLiteral("第") + QString::number(number) + QStringLiteral("章（缺失）");
        entry.status = RhythmNodeAnalysisChildStatus::blocked;
        entry.chapterNumber = number;
        children << entry;
    }
    qint64 unanalyzed = 0;
    qint64 insufficient = 0;
    for (qint64 number = node.startChapter; number <= node.endChapter; ++number) {
        if (!byNumber.contains(number)) continue;
        const StoryChapter chapter = byNumber.value(number);
        const ChapterAnalysisState state =
            statuses.contains(chapter.id) ? statuses.value(chapter.id).state : ChapterAnalysisState::unanalyzed;
        if (state == ChapterAnalysisState::unanalyzed) ++unanalyzed;
        if (state == ChapterAnalysisState::insufficient) ++insufficient;
        const int display = numbering.displayNumberOfStorage(int(number));
        const qint64 shown = display >= 1 ? display : number;
        RhythmNodeAnalysisChild entry;
        entry.id = chapter.id;
        entry.title = QStringLiteral("第") + QString::number(shown) + QStringLiteral("章 ") + chapter.title;
        entry.status = _chapterChildStatus(chapter.summary, state);
        entry.chapterNumber = shown;
        children << entry;
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const RhythmNodeAnalysisChild &a, const RhythmNodeAnalysisChild &b) {
                         return a.chapterNumber.value_or(0) < b.chapterNumber.value_or(0);
                     });
    if (unanalyzed > 0) warnings << QStringLiteral("有 %1 章尚未做完整分析，本次只使用已有章节概要").arg(unanalyzed);
    if (insufficient > 0) warnings << QStringLiteral("有 %1 章字数不足，本次只使用已有章节概要").arg(insufficient);
    co_return children;
}

QCoro::Task<std::optional<AiNumber>> RhythmNodeAnalysisPreflightService::_estimateCost(QString workId, qint64 calls) {
    if (calls <= 0) co_return std::nullopt;
    const std::optional<AiAnalysisRun> run = co_await _runs->latestCompletedRun(workId);
    if (!run) co_return std::nullopt;
    const WholeBookAnalysisMetrics metrics =
        WholeBookAnalysisMetrics::fromJson(WholeBookAnalysisRepository::decodeJson(run->metricsJson));
    const qint64 units = metrics.analyzedChapters + metrics.beatSummariesWritten + metrics.stageSummariesWritten +
                         metrics.bookSummaryWritten;
    const double cost = metrics.cost.toDouble();
    if (units <= 0 || cost <= 0) co_return std::nullopt;
    co_return AiNumber(std::round(cost / double(units) * double(calls) * 100.0) / 100.0);
}

QCoro::Task<RhythmNodeAnalysisPreflight> RhythmNodeAnalysisPreflightService::build(QString nodeId, QString workId,
                                                                                   bool allowManualOverwrite) {
    const RhythmHierarchy hierarchy = co_await _reader->load(workId);
    if (!hierarchy.outline || !hierarchy.outline->nodesById.contains(nodeId)) {
        co_return _blockedPreflight(QStringLiteral("节奏树不存在或节点已删除"), nodeId, workId, QString(), QString(),
                                    RhythmNodeAnalysisLevel::book, QString());
    }
    const RhythmTreeOutlineNode node = hierarchy.outline->nodesById.value(nodeId);
    const RhythmNodeAnalysisLevel level = rhythmNodeAnalysisLevelOf(node);
    const QString graphId = hierarchy.graphId.value_or(QString());
    if (node.isPlaceholder() || !hierarchy.blocksByNodeId.contains(node.id())) {
        co_return _blockedPreflight(QStringLiteral("占位节点或缺少概要载体，无法总结"), nodeId, workId, graphId,
                                    node.blockId.value_or(QString()), level, node.title);
    }
    const StoryBlock block = hierarchy.blocksByNodeId.value(node.id());
    const ResolvedNode resolved = _resolveNode(hierarchy, node);

    RhythmNodeAnalysisPreflight preflight;
    preflight.workId = workId;
    preflight.graphId = graphId;
    preflight.nodeId = node.id();
    preflight.blockId = block.id;
    preflight.level = level;
    preflight.title = node.title;
    preflight.targetStatus = {resolved.status};
    preflight.targetIsManual = resolved.isManual;
    // Overlapping beats are listed as blocks, but only listed: no flag below depends on them.
    for (const QString &warning : hierarchy.warnings) {
        if (warning.contains(QStringLiteral("重叠"))) {
            preflight.hardBlocks << warning;
        } else {
            preflight.warnings << warning;
        }
    }
    if (!hierarchy.uncoveredChapterIds.isEmpty()) {
        preflight.warnings << QStringLiteral("%1 章未被任何小节奏覆盖").arg(hierarchy.uncoveredChapterIds.size());
    }

    preflight.children = co_await _buildChildren(hierarchy, node, level, preflight.warnings);
    if (preflight.children.isEmpty()) preflight.hardBlocks << QStringLiteral("没有可用的下级内容，无法向上总结");
    if (resolved.isManual && allowManualOverwrite) preflight.warnings << QStringLiteral("本次会用 AI 总结覆盖人工概要");
    bool runnable = !preflight.children.isEmpty();

    QList<RhythmTreeOutlineNode> plan;
    if (level == RhythmNodeAnalysisLevel::beat) {
        const qint64 missing = preflight.countChildren(RhythmNodeAnalysisChildStatus::missing);
        const qint64 blocked = preflight.countChildren(RhythmNodeAnalysisChildStatus::blocked);
        const qint64 stale = preflight.countChildren(RhythmNodeAnalysisChildStatus::stale);
        if (missing > 0) preflight.hardBlocks << QStringLiteral("范围内有 %1 章缺少概要，请先补齐章节概要").arg(missing);
        if (blocked > 0) preflight.hardBlocks << QStringLiteral("范围内有 %1 章缺失或正在分析，请先处理").arg(blocked);
        if (stale > 0) preflight.hardBlocks << QStringLiteral("范围内有 %1 章的概要已过期，请先重新分析章节").arg(stale);
        runnable = runnable && missing == 0 && blocked == 0 && stale == 0;
    } else if (runnable) {
        QStringList errors;
        bool needing = false;
        for (const RhythmNodeAnalysisChild &entry : std::as_const(preflight.children)) {
            if (entry.status != RhythmNodeAnalysisChildStatus::missing &&
                entry.status != RhythmNodeAnalysisChildStatus::blocked) {
                continue;
            }
            needing = true;
            QSet<QString> visited;
            const RhythmTreeOutlineNode child = hierarchy.outline->nodesById.value(entry.id);
            if (!_collectCompletionPlan(hierarchy, child, plan, visited, errors)) {
                preflight.hardBlocks << QStringLiteral("下级「") + entry.title + QStringLiteral("」缺少可用素材，无法先补齐");
            }
        }
        QList<RhythmTreeOutlineNode> unique;
        QSet<QString> seen;
        for (const RhythmTreeOutlineNode &planned : std::as_const(plan)) {
            if (seen.contains(planned.id())) continue;
            seen.insert(planned.id());
            unique << planned;
        }
        plan = unique;
        if (needing) {
            preflight.canCompleteDescendants = !plan.isEmpty() && errors.isEmpty();
            if (preflight.canCompleteDescendants) {
                preflight.warnings << QStringLiteral("将先总结 %1 个下级，再总结当前节点").arg(plan.size());
            }
            runnable = false;
        }
        const qint64 stale = preflight.countChildren(RhythmNodeAnalysisChildStatus::stale);
        const qint64 planned = preflight.countChildren(RhythmNodeAnalysisChildStatus::planned);
        if (stale > 0) preflight.warnings << QStringLiteral("有 %1 个下级的概要已过期，本次结果可能基于旧概要").arg(stale);
        if (planned > 0) preflight.warnings << QStringLiteral("有 %1 个下级是计划概要，尚未由下级总结").arg(planned);
    }

    preflight.canRunDirectlyAfterManualOverride = runnable;
    preflight.canRunDirectly = runnable;
    if (resolved.isManual && !allowManualOverwrite) {
        preflight.hardBlocks << QStringLiteral("当前概要是人工撰写，AI 默认不覆盖；如需覆盖请显式开启");
        preflight.canRunDirectly = false;
    }
    if (!preflight.canRunDirectly && !preflight.canCompleteDescendants && preflight.hardBlocks.isEmpty()) {
        preflight.hardBlocks << QStringLiteral("当前节点暂时无法总结");
    }

    const qint64 ownCalls = callsForChildren(preflight.children.size());
    if (preflight.canRunDirectly) {
        preflight.estimatedCalls = ownCalls;
    } else if (preflight.canCompleteDescendants) {
        preflight.estimatedCalls = ownCalls;
        for (const RhythmTreeOutlineNode &planned : std::as_const(plan)) {
            preflight.estimatedCalls += callsForChildren(_sourceChildCount(planned));
        }
    }
    preflight.estimatedCost = co_await _estimateCost(workId, preflight.estimatedCalls);
    for (const RhythmTreeOutlineNode &planned : std::as_const(plan)) preflight.completePlanTitles << planned.title;
    co_return preflight;
}

} // namespace inkvale
