#include "features/ai/data/rhythm_consolidation_service.h"

#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/chapter_arc_signal_reader.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_suggestion_draft.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace inkvale {

namespace {

constexpr QLatin1StringView consolidationProposed{"proposed"};
constexpr QLatin1StringView consolidationManual{"manual"};

QString consolidationSpan(qint64 first, qint64 last) {
    return QStringLiteral("第%1-%2章").arg(first).arg(last);
}

Json consolidationTexts(const QStringList &texts) {
    Json list = Json::array();
    for (const QString &text : texts) list.push_back(json::string(text));
    return list;
}

// A top-level integer member; none for anything else.
std::optional<qint64> consolidationInteger(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_number_integer()) return std::nullopt;
    return found->is_number_unsigned() ? qint64(std::min<quint64>(found->get<quint64>(), INT64_MAX))
                                       : found->get<qint64>();
}

QString consolidationMode(const Json &payload) { return json::readString(payload, "mode"); }

StorySuggestionDraft consolidationDraft(const QString &workId, const QString &targetId, const char *prompt,
                                        const char *subType, Json payload) {
    StorySuggestionDraft draft;
    draft.workId = workId;
    draft.kind = RhythmConsolidationService::kind;
    draft.targetType = QStringLiteral("graph");
    draft.targetId = targetId;
    draft.prompt = Json::object();
    draft.prompt["prompt"] = prompt;
    draft.prompt["subType"] = subType;
    draft.payload = std::move(payload);
    return draft;
}

StorySuggestionDraft mergeDraft(const QString &workId, const QString &bookNodeId, const ScaffoldBeatMerge &merge,
                                bool autoApply) {
    QStringList chapterIds;
    QStringList blockIds;
    QStringList nodeIds;
    for (const ScaffoldBeat &beat : merge.beats) {
        chapterIds << beat.sourceChapterId;
        blockIds << beat.blockId;
        nodeIds << beat.nodeId;
    }
    Json payload = Json::object();
    payload["mode"] = json::toStd(RhythmConsolidationService::mergeMode);
    payload["title"] = json::string(merge.title());
    payload["summary"] = json::string(merge.seedSummary());
    payload["startChapter"] = merge.beats.first().chapterNumber;
    payload["endChapter"] = merge.beats.last().chapterNumber;
    payload["chapterIds"] = consolidationTexts(chapterIds);
    payload["beatBlockIds"] = consolidationTexts(blockIds);
    payload["beatNodeIds"] = consolidationTexts(nodeIds);
    payload["reasons"] = consolidationTexts(merge.reasons);
    payload["autoApply"] = autoApply;
    return consolidationDraft(workId, bookNodeId, "连载写作：按章分析的节奏信号把相邻的自动小节奏整合成真实剧情段",
                              "beat_merge", std::move(payload));
}

StorySuggestionDraft splitDraft(const QString &workId, const RhythmTreeOutlineNode &stage, const StoryBlock &stageBlock,
                                const StageSplitPlan &plan, bool autoApply) {
    const qint64 first = plan.movingBeats.first().startChapter;
    const qint64 last = plan.movingBeats.last().endChapter;
    QStringList keepIds;
    for (const StageBeatRef &beat : plan.keepBeats) keepIds << beat.nodeId;
    Json payload = Json::object();
    payload["mode"] = json::toStd(RhythmConsolidationService::splitMode);
    payload["title"] = json::string(plan.title);
    payload["summary"] = json::string(consolidationSpan(first, last) + QStringLiteral("：从原阶段拆出的新阶段。"));
    payload["startChapter"] = first;
    payload["endChapter"] = last;
    payload["stageBlockId"] = json::string(stageBlock.id);
    payload["stageNodeId"] = json::string(stage.id());
    payload["movingBeatBlockIds"] = consolidationTexts(plan.movingBlockIds());
    payload["movingBeatNodeIds"] = consolidationTexts(plan.movingNodeIds());
    payload["keepBeatNodeIds"] = consolidationTexts(keepIds);
    payload["reasons"] = consolidationTexts(plan.reasons);
    payload["autoApply"] = autoApply;
    return consolidationDraft(workId, stage.id(), "连载写作：一个阶段堆积超过 5 条小节奏时拆出新阶段", "stage_split",
                              std::move(payload));
}

RhythmConsolidationResult consolidationNote(const char *note) {
    RhythmConsolidationResult result;
    result.notes << QString::fromUtf8(note);
    return result;
}

} // namespace

Json RhythmConsolidationService::_decode(const QString &payloadText) {
    const std::optional<Json> decoded = json::tryParse(payloadText);
    return decoded && decoded->is_object() ? *decoded : Json::object();
}

bool RhythmConsolidationService::_isAiOwnedBeat(const StoryBlock &block) {
    if (block.sourceType == consolidationManual) return false;
    const Json payload = _decode(block.payloadJson);
    if (payload.contains("arcBoundaryScore")) return false;
    const auto source = payload.find("sourceChapterId");
    if (source != payload.end() && source->is_string() &&
        !TextRules::isBlank(json::toQString(source->get<std::string>()))) {
        return true;
    }
    const auto merged = payload.find("consolidatedFrom");
    return merged != payload.end() && merged->is_array();
}

bool RhythmConsolidationService::_isAiOwnedStage(const StoryBlock &block) {
    if (block.sourceType == consolidationManual) return false;
    if (TextRules::trim(block.title) == scaffoldStageTitle()) return true;
    const Json payload = _decode(block.payloadJson);
    const auto scaffold = payload.find("autoScaffold");
    return scaffold != payload.end() && scaffold->is_boolean() && scaffold->get<bool>();
}

bool RhythmConsolidationService::_allBeatsAreAiOwned(const RhythmHierarchy &hierarchy, const QStringList &nodeIds,
                                                     const std::optional<StoryBlock> &stageBlock) {
    if (nodeIds.isEmpty()) return false;
    if (stageBlock && !_isAiOwnedStage(*stageBlock)) return false;
    return std::all_of(nodeIds.begin(), nodeIds.end(), [&](const QString &id) {
        const auto block = hierarchy.blocksByNodeId.constFind(id);
        return block != hierarchy.blocksByNodeId.constEnd() && _isAiOwnedBeat(*block);
    });
}

QCoro::Task<> RhythmConsolidationService::_requireMachineMadeNodes(StoryRepository &repository,
                                                                   DatabaseExecutor &executor,
                                                                   const StorySuggestion &suggestion) {
    const Json payload = _decode(suggestion.payloadJson);
    const bool split = consolidationMode(payload) == splitMode;
    const QStringList beatIds = json::readStringList(payload, split ? "movingBeatBlockIds" : "beatBlockIds");
    bool owned = !beatIds.isEmpty();
    if (owned && split) {
        const QString stageId = json::readString(payload, "stageBlockId");
        const std::optional<StoryBlock> stage = co_await repository.getBlock(executor, stageId);
        owned = stage && _isAiOwnedStage(*stage);
    }
    for (const QString &id : beatIds) {
        if (!owned) break;
        const std::optional<StoryBlock> beat = co_await repository.getBlock(executor, id);
        owned = beat && _isAiOwnedBeat(*beat);
    }
    if (!owned) throw StateError(QStringLiteral("大纲节点已被作者修改，自动整合已转为待审建议。"));
}

QList<ScaffoldBeat> RhythmConsolidationService::_collectAutoBeats(const RhythmTreeOutline &outline,
                                                                  const RhythmHierarchy &hierarchy) {
    QList<RhythmTreeOutlineNode> nodes;
    for (const QString &id : outline.nodeIds) {
        const RhythmTreeOutlineNode &node = outline.nodesById[id];
        if (node.level == RhythmTreeOutlineLevel::beat) nodes << node;
    }
    std::stable_sort(nodes.begin(), nodes.end(), [](const RhythmTreeOutlineNode &a, const RhythmTreeOutlineNode &b) {
        return a.startChapter != b.startChapter ? a.startChapter < b.startChapter : a.order < b.order;
    });
    QList<ScaffoldBeat> beats;
    for (const RhythmTreeOutlineNode &node : nodes) {
        const auto block = hierarchy.blocksByNodeId.constFind(node.id());
        if (block == hierarchy.blocksByNodeId.constEnd()) continue;
        if (block->sourceType == consolidationManual || node.startChapter != node.endChapter) continue;
        const Json payload = _decode(block->payloadJson);
        // A source chapter that is not a text is damage the caller must hear about.
        const QString sourceChapterId = TextRules::trim(json::strictString(payload, "sourceChapterId"));
        if (sourceChapterId.isEmpty()) continue;
        if (payload.contains("arcBoundaryScore") || payload.contains("consolidatedFrom")) continue;
        beats << ScaffoldBeat{block->id, node.id(), sourceChapterId, int(node.startChapter), block->title,
                              block->summary};
    }
    return beats;
}

QCoro::Task<std::optional<QString>> RhythmConsolidationService::_autoApply(StorySuggestion suggestion) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    StoryRepository *const store = repository.get();
    StorySuggestionApplyHooks hooks;
    hooks.beforeHandler = [store](DatabaseExecutor &executor, const StorySuggestion &row) {
        return _requireMachineMadeNodes(*store, executor, row);
    };
    std::optional<QString> failure;
    try {
        if (beforeAutoApply) co_await beforeAutoApply(suggestion);
        co_await repository->acceptSuggestion(suggestion.id);
        co_await repository->applySuggestion(suggestion.id, hooks);
    } catch (...) {
        failure = describeAnalysisError(std::current_exception());
    }
    if (failure) {
        // Left accepted, it would wait for an apply nobody starts; the author reviews it.
        try {
            co_await repository->revertSuggestionToProposed(suggestion.id);
        } catch (...) {
        }
    }
    co_return failure;
}

QCoro::Task<RhythmConsolidationResult> RhythmConsolidationService::proposeBeatMerges(QString workId) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    const RhythmHierarchy hierarchy = co_await _reader.load(workId);
    if (!hierarchy.outline) co_return consolidationNote("作品还没有正式大纲，暂不整合小节奏");
    const QList<ScaffoldBeat> beats = _collectAutoBeats(*hierarchy.outline, hierarchy);
    if (beats.isEmpty()) co_return RhythmConsolidationResult();

    const QHash<int, ChapterArcSignal> signalsByNumber = co_await collectChapterArcSignals(*repository, workId);
    const QList<ScaffoldBeatMerge> merges = planScaffoldBeatMerges(beats, signalsByNumber);
    if (merges.isEmpty()) {
        RhythmConsolidationResult result;
        result.notes << QStringLiteral("自动小节奏 %1 条，暂无已收束的剧情段可以合并（弧按章节节奏信号封口，未收束的尾部保持一章一节奏）")
                            .arg(beats.size());
        co_return result;
    }

    const QList<StorySuggestion> suggestions = co_await repository->listStorySuggestions(workId);
    QSet<std::pair<qint64, qint64>> pendingRanges;
    for (const StorySuggestion &suggestion : suggestions) {
        if (suggestion.status != consolidationProposed) continue;
        const Json payload = _decode(suggestion.payloadJson);
        if (consolidationMode(payload) != mergeMode) continue;
        const std::optional<qint64> start = consolidationInteger(payload, "startChapter");
        const std::optional<qint64> end = consolidationInteger(payload, "endChapter");
        if (start && end) pendingRanges.insert({*start, *end});
    }

    RhythmConsolidationResult result;
    result.notes = hierarchy.warnings;
    const QString bookNodeId = hierarchy.outline->root.id();
    for (const ScaffoldBeatMerge &merge : merges) {
        const qint64 first = merge.beats.first().chapterNumber;
        const qint64 last = merge.beats.last().chapterNumber;
        if (pendingRanges.contains({first, last})) {
            result.notes << consolidationSpan(first, last) + QStringLiteral("已有待审合并建议");
            continue;
        }
        QStringList nodeIds;
        for (const ScaffoldBeat &beat : merge.beats) nodeIds << beat.nodeId;
        const bool autoApply = _allBeatsAreAiOwned(hierarchy, nodeIds);
        const StorySuggestionDraft draft = mergeDraft(workId, bookNodeId, merge, autoApply);
        const StorySuggestion created = co_await repository->createSuggestion(draft);
        if (autoApply) {
            const std::optional<QString> failure = co_await _autoApply(created);
            if (!failure) {
                ++result.appliedCount;
                continue;
            }
            result.notes << consolidationSpan(first, last) + QStringLiteral("自动合并失败：") + *failure;
        }
        result.suggestionIds << created.id;
    }
    result.proposedCount = result.suggestionIds.size();
    co_return result;
}

QCoro::Task<RhythmConsolidationResult> RhythmConsolidationService::proposeStageSplit(QString workId) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    const RhythmHierarchy hierarchy = co_await _reader.load(workId);
    if (!hierarchy.outline) co_return consolidationNote("作品还没有正式大纲，暂不拆分阶段");
    const QList<StorySuggestion> suggestions = co_await repository->listStorySuggestions(workId);
    for (const StorySuggestion &suggestion : suggestions) {
        if (suggestion.status != consolidationProposed) continue;
        const QString mode = consolidationMode(_decode(suggestion.payloadJson));
        if (mode == mergeMode || mode == splitMode) co_return consolidationNote("已有待审的大纲整合建议，先处理后才会再提新建议");
    }
    QList<RhythmTreeOutlineNode> stages;
    for (const QString &id : hierarchy.outline->nodeIds) {
        const RhythmTreeOutlineNode &node = hierarchy.outline->nodesById[id];
        if (node.level == RhythmTreeOutlineLevel::stage && TextRules::trim(node.title) == scaffoldStageTitle()) {
            stages << node;
        }
    }
    if (stages.isEmpty()) co_return RhythmConsolidationResult();

    const QHash<int, ChapterArcSignal> signalsByNumber = co_await collectChapterArcSignals(*repository, workId);
    RhythmConsolidationResult result;
    result.notes = hierarchy.warnings;
    for (const RhythmTreeOutlineNode &stage : stages) {
        const auto stageBlock = hierarchy.blocksByNodeId.constFind(stage.id());
        if (stageBlock == hierarchy.blocksByNodeId.constEnd()) continue;
        QList<StageBeatRef> beats;
        for (const RhythmTreeOutlineNode &child : stage.children) {
            if (child.level != RhythmTreeOutlineLevel::beat) continue;
            const auto block = hierarchy.blocksByNodeId.constFind(child.id());
            if (block == hierarchy.blocksByNodeId.constEnd()) continue;
            StageBeatRef beat{block->id, child.id(), int(child.startChapter), int(child.endChapter), block->title};
            const auto signal = signalsByNumber.constFind(int(child.endChapter));
            if (signal != signalsByNumber.constEnd()) {
                const ArcBoundaryScore boundary = ArcSegmentationPolicy::scoreBoundary(*signal);
                beat.boundaryScore = boundary.score;
                beat.boundaryReasons = boundary.reasons;
            }
            beats << beat;
        }
        const std::optional<StageSplitPlan> plan = planAutoStageSplit(beats);
        if (!plan) continue;
        const bool autoApply = _allBeatsAreAiOwned(hierarchy, plan->movingNodeIds(), *stageBlock);
        const StorySuggestionDraft draft = splitDraft(workId, stage, *stageBlock, *plan, autoApply);
        const StorySuggestion created = co_await repository->createSuggestion(draft);
        if (autoApply) {
            const std::optional<QString> failure = co_await _autoApply(created);
            if (!failure) {
                ++result.appliedCount;
                result.notes << plan->reasons;
                continue;
            }
            result.notes << QStringLiteral("阶段拆分自动落库失败：") + *failure;
        }
        result.suggestionIds << created.id;
        result.notes << plan->reasons;
    }
    result.proposedCount = result.suggestionIds.size();
    co_return result;
}

} // namespace inkvale
