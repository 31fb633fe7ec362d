#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/data/rhythm_tree_blocks.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace inkvale {

namespace {

using ChapterSlot = RhythmChapterRangePolicy::RhythmChapterSlot;

const QString reorderMinorKind = QStringLiteral("rhythm_minor");

// After a move every chapter keeps a number of its own, prefaces stay in front of the body
// and appendices behind it; anything else means the move handed out a number that belonged
// to a chapter it did not move.
void requireDistinctChapterNumbers(const QList<ChapterSlot> &chapters) {
    QSet<qint64> seen;
    qint64 lastPreface = std::numeric_limits<qint64>::min();
    qint64 firstBody = std::numeric_limits<qint64>::max();
    qint64 lastBody = std::numeric_limits<qint64>::min();
    qint64 firstAppendix = std::numeric_limits<qint64>::max();
    bool clash = false;
    for (const ChapterSlot &chapter : chapters) {
        if (seen.contains(chapter.number)) clash = true;
        seen.insert(chapter.number);
        if (chapter.kind == QLatin1String("preface")) {
            lastPreface = std::max(lastPreface, chapter.number);
        } else if (chapter.kind == QLatin1String("appendix")) {
            firstAppendix = std::min(firstAppendix, chapter.number);
        } else if (chapter.kind == QLatin1String("chapter")) {
            firstBody = std::min(firstBody, chapter.number);
            lastBody = std::max(lastBody, chapter.number);
        }
    }
    const bool hasBody = lastBody != std::numeric_limits<qint64>::min();
    if (clash || (hasBody && (firstBody < lastPreface || lastBody > firstAppendix))) {
        throw StateError(QStringLiteral("移动会造成章节编号冲突，已取消。"));
    }
}

std::optional<QString> reorderNonEmptyText(const Json &payload, const char *key) {
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_string()) return std::nullopt;
    const QString text = json::toQString(it->get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

RhythmChapterNumberRange reorderPayloadRange(const Json &payload) {
    const auto number = [&payload](const char *key) -> std::optional<qint64> {
        const auto it = payload.find(key);
        if (it == payload.end() || !it->is_number()) return std::nullopt;
        return truncatedRhythmNumber(*it);
    };
    const qint64 start = number("startChapter").value_or(1);
    return {start, number("endChapter").value_or(start)};
}

} // namespace

QCoro::Task<QList<ChapterSlot>> StoryRepository::listBodyChapterSlots(QString workId) {
    co_return co_await listBodyChapterSlots(*_database, workId);
}

QCoro::Task<QList<ChapterSlot>> StoryRepository::listBodyChapterSlots(DatabaseExecutor &executor, QString workId) {
    const QList<StoryChapter> chapters = co_await _database->storyChapters().listByWork(executor, workId);
    QList<ChapterSlot> result;
    result.reserve(chapters.size());
    for (const StoryChapter &chapter : chapters) result << ChapterSlot{chapter.id, chapter.kind, chapter.sortOrder + 1};
    co_return result;
}

QList<StoryBlock> StoryRepository::_minorBlocksOf(const RhythmTreeBlocks &tree, const QString &parentBlockId) {
    QList<StoryBlock> beats;
    for (const StoryBlock &beat : tree.minors) {
        const std::optional<QString> parent = tree.factsOf(beat).parent;
        if (parent && *parent == parentBlockId) beats << beat;
    }
    std::stable_sort(beats.begin(), beats.end(), [&tree](const StoryBlock &a, const StoryBlock &b) {
        return tree.factsOf(a).order < tree.factsOf(b).order;
    });
    return beats;
}

QCoro::Task<> StoryRepository::_writeRhythmOrder(DatabaseExecutor &executor, QString blockId, qint64 order) {
    const SqlValue key(blockId);
    const std::optional<StoryBlock> block = co_await _database->storyBlocks().findByKey(executor, key);
    if (!block) co_return;
    Json payload = _decodeRhythmPayload(*block);
    payload["order"] = order;
    StoryBlocksCompanion change;
    change.payloadJson = json::dump(payload);
    change.revision = block->revision + 1;
    change.updatedAt = _now();
    co_await _database->storyBlocks().updateByKey(executor, change, key);
}

QCoro::Task<> StoryRepository::reorderRhythmSiblings(QString graphId, QStringList orderedBlockIds,
                                                     QString parentBlockId) {
    // Reads, renumbering, ranges, orders and the derived spans in one transaction: the
    // move lands whole or not at all.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue graphKey(graphId);
        const StoryGraph graph = co_await _database->storyGraphs().getByKeyOrThrow(tx, graphKey);
        const RhythmTreeBlocks tree = co_await _rhythmBlocks(tx, graphId);
        const QList<ChapterSlot> chapters = co_await listBodyChapterSlots(tx, graph.workId);

        QSet<QString> stageIds;
        for (const StoryBlock &stage : tree.majors) stageIds.insert(stage.id);
        const bool stageMode = std::any_of(orderedBlockIds.cbegin(), orderedBlockIds.cend(),
                                           [&stageIds](const QString &id) { return stageIds.contains(id); });

        const QList<StoryBlock> siblings = stageMode ? tree.majors : _minorBlocksOf(tree, parentBlockId);
        QList<StoryBlock> sequence;
        QSet<QString> placed;
        for (const QString &id : orderedBlockIds) {
            if (placed.contains(id)) continue;
            for (const StoryBlock &sibling : siblings) {
                if (sibling.id != id) continue;
                sequence << sibling;
                placed.insert(id);
                break;
            }
        }
        for (const StoryBlock &sibling : siblings) {
            if (!placed.contains(sibling.id)) sequence << sibling;
        }

        QList<StoryBlock> leaves;
        if (stageMode) {
            for (const StoryBlock &stage : std::as_const(sequence)) leaves << _minorBlocksOf(tree, stage.id);
        } else {
            leaves = sequence;
        }
        if (leaves.isEmpty()) co_return;

        QList<RhythmBeatSlot> beatSlots;
        beatSlots.reserve(leaves.size());
        for (const StoryBlock &leaf : std::as_const(leaves)) {
            const RhythmTreeBlocks::Facts facts = tree.factsOf(leaf);
            beatSlots << RhythmBeatSlot{leaf.id, facts.order, facts.range, {}};
        }
        beatSlots = RhythmChapterRangePolicy::assignChapters(beatSlots, chapters);
        QHash<QString, qint64> numbers;
        numbers.reserve(chapters.size());
        for (const ChapterSlot &chapter : chapters) numbers.insert(chapter.chapterId, chapter.number);

        std::optional<RhythmChapterNumberRange> parentRange;
        if (stageMode) {
            if (tree.book) parentRange = tree.factsOf(*tree.book).range;
        } else if (!tree.majors.isEmpty()) {
            parentRange = tree.factsOf(tree.majors.first()).range;
            for (const StoryBlock &stage : tree.majors) {
                if (stage.id == parentBlockId) parentRange = tree.factsOf(stage).range;
            }
        }
        const RhythmChapterRangePlan plan = RhythmChapterRangePolicy::redistribute(numbers, parentRange, beatSlots);

        const qint64 now = _now();
        if (!plan.chapterUpdates.isEmpty()) {
            QList<SqlStatement> statements;
            statements.reserve(plan.chapterUpdates.size());
            const QString sql =
                QStringLiteral("UPDATE \"story_chapters\" SET \"sort_order\" = ?, \"updated_at\" = ? WHERE \"id\" = ?");
            const TableUpdates updates{TableUpdate::updated(QStringLiteral("story_chapters"))};
            for (const RhythmChapterNumberUpdate &update : plan.chapterUpdates) {
                statements << SqlStatement{sql, {SqlValue(update.number - 1), SqlValue(now), SqlValue(update.chapterId)},
                                           updates};
            }
            co_await tx.batch(statements);
        }
        for (const RhythmBeatRangeUpdate &update : plan.rangeUpdates) {
            co_await _writeRhythmRange(tx, update.blockId, update.range);
        }
        if (stageMode) {
            // Only stages are renumbered here: an id of another kind in the list keeps its order.
            for (qsizetype i = 0; i < orderedBlockIds.size(); ++i) {
                if (stageIds.contains(orderedBlockIds[i])) co_await _writeRhythmOrder(tx, orderedBlockIds[i], i);
            }
        } else {
            for (qsizetype i = 0; i < leaves.size(); ++i) co_await _writeRhythmOrder(tx, leaves[i].id, i);
        }
        if (!plan.chapterUpdates.isEmpty()) requireDistinctChapterNumbers(co_await listBodyChapterSlots(tx, graph.workId));
        co_await _recomputeDerivedRhythmRanges(tx, graphId);
    };
    co_await _database->transaction(body);
}

QCoro::Task<> StoryRepository::rebalanceRhythmBeatChapterRange(QString beatBlockId, qint64 startChapter,
                                                               qint64 endChapter) {
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(beatBlockId);
        const std::optional<StoryBlock> beat = co_await _database->storyBlocks().findByKey(tx, key);
        if (!beat || beat->kind != reorderMinorKind) throw StateError(QStringLiteral("未找到目标小节奏"));
        const Json payload = _decodeRhythmPayload(*beat);
        std::optional<QString> graphId = reorderNonEmptyText(payload, "graphId");
        if (!graphId) {
            const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByBlock(tx, beat->id);
            if (!nodes.isEmpty()) graphId = nodes.first().graphId;
        }
        if (!graphId) throw StateError(QStringLiteral("当前小节奏未关联图谱"));
        const std::optional<QString> parentId = reorderNonEmptyText(payload, "parentBlockId");
        if (!parentId) throw StateError(QStringLiteral("当前小节奏缺少父级信息"));
        const SqlValue parentKey(*parentId);
        const std::optional<StoryBlock> parent = co_await _database->storyBlocks().findByKey(tx, parentKey);
        if (!parent) throw StateError(QStringLiteral("未找到所属大节奏"));

        auto tree = std::make_shared<RhythmTreeBlocks>(co_await _rhythmBlocks(tx, *graphId));
        const QList<StoryBlock> siblings = _minorBlocksOf(*tree, *parentId);
        if (siblings.isEmpty()) throw StateError(QStringLiteral("未找到可调整的小节奏"));
        QList<RhythmBeatSlot> beatSlots;
        for (const StoryBlock &sibling : siblings) {
            const RhythmTreeBlocks::Facts facts = tree->factsOf(sibling);
            beatSlots << RhythmBeatSlot{sibling.id, facts.order, facts.range, {}};
        }
        const RhythmChapterRangePlan plan = RhythmChapterRangePolicy::absorbSiblings(
            endChapter, reorderPayloadRange(_decodeRhythmPayload(*parent)), beatSlots, startChapter, beatBlockId);
        // The derived stage and book spans are written in the same transaction.
        co_await _applyRhythmRangePlan(tx, *graphId, plan, tree);
    };
    co_await _database->transaction(body);
}

} // namespace inkvale
