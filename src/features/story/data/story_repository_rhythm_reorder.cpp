/*
 * Rearranges an existing rhythm outline: it moves stages or beats among their siblings, or resizes
 * one beat at the expense of its neighbours. Both operations load the tree inside a transaction,
 * let the range policy work out new ranges, write them to the block payloads and finish by
 * deriving stage and book spans. A throw on the way therefore undoes the whole change. Chapters
 * themselves are not renumbered; they can be listed as slots with their present numbers.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"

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

constexpr QLatin1StringView reorderMinorKind{"rhythm_minor"};

// Absent, of another JSON type and empty all give none, so callers have one case to test for a
// missing id.
std::optional<QString> reorderNonEmptyText(const Json &payload, const char *key) {
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_string()) return std::nullopt;
    const QString text = json::toQString(it->get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Uses the same defaults as the tree loader, start 1 and end equal to start, but a member that is
// not a number falls back to the default here and does not throw.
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

// Sort orders are turned into chapter numbers by adding one, so sort order 0 is chapter 1.
QCoro::Task<QList<ChapterSlot>> StoryRepository::listBodyChapterSlots(DatabaseExecutor &executor, QString workId) {
    const QList<StoryChapter> chapters = co_await _database->storyChapters().listByWork(executor, workId);
    QList<ChapterSlot> result;
    result.reserve(chapters.size());
    for (const StoryChapter &chapter : chapters) result << ChapterSlot{chapter.id, chapter.kind, chapter.sortOrder + 1};
    co_return result;
}

// Takes beats that name this block as parent, lowest order first. Beats with equal order keep the
// sequence they have in the tree, so repeated calls on the same tree agree.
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

// Rereads the row before changing it, so a range written earlier in the same transaction survives.
// A block that got both a new range and a new order therefore goes up by two revisions.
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

// Handles stages and beats in one routine. The new sequence is laid out from the lowest chapter
// the siblings now start at, so the group begins where it began before.
QCoro::Task<> StoryRepository::reorderRhythmSiblings(QString graphId, QStringList orderedBlockIds,
                                                     QString parentBlockId) {
    // Ranges, orders and the derived spans in one transaction: the move lands whole or not at
    // all. Chapters keep their numbers: the outline is rearranged around what is written.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        // The result is not needed; the call is there to throw on an unknown graph before anything
        // is written.
        const SqlValue graphKey(graphId);
        co_await _database->storyGraphs().getByKeyOrThrow(tx, graphKey);
        const RhythmTreeBlocks tree = co_await _rhythmBlocks(tx, graphId);

        QSet<QString> stageIds;
        for (const StoryBlock &stage : tree.majors) stageIds.insert(stage.id);
        // A single stage id in the list is enough to select stage mode, and parentBlockId then
        // plays no part.
        const bool stageMode = std::any_of(orderedBlockIds.cbegin(), orderedBlockIds.cend(),
                                           [&stageIds](const QString &id) { return stageIds.contains(id); });

        const QList<StoryBlock> siblings = stageMode ? tree.majors : _minorBlocksOf(tree, parentBlockId);
        QList<StoryBlock> sequence;
        QSet<QString> placed;
        for (const QString &id : orderedBlockIds) {
            // A repeated id counts at its first position, and an id that matches no sibling adds
            // nothing to the sequence.
            if (placed.contains(id)) continue;
            for (const StoryBlock &sibling : siblings) {
                if (sibling.id != id) continue;
                sequence << sibling;
                placed.insert(id);
                break;
            }
        }
        // Siblings missing from the list follow in their present order, so none loses its range.
        // With siblings A, B and C and a list of just C, the sequence is C, A, B.
        for (const StoryBlock &sibling : siblings) {
            if (!placed.contains(sibling.id)) sequence << sibling;
        }
        if (sequence.isEmpty()) co_return;

        QList<RhythmChapterNumberRange> current;
        // The sequence is not empty at this point, so the start value is replaced by a real
        // chapter number in the loop.
        qint64 first = std::numeric_limits<qint64>::max();
        for (const StoryBlock &sibling : std::as_const(sequence)) {
            current << tree.factsOf(sibling).range;
            first = std::min(first, current.last().startChapter);
        }
        // The result is read by position against the current ranges, so entry i must belong to
        // sequence entry i.
        const QList<RhythmChapterNumberRange> laid = RhythmChapterRangePolicy::laySiblingsInSequence(first, current);
        for (qsizetype i = 0; i < sequence.size(); ++i) {
            if (laid[i] != current[i]) co_await _writeRhythmRange(tx, sequence[i].id, laid[i]);
            if (!stageMode) continue;
            // A stage's beats move with it, each keeping its span.
            const qint64 shift = laid[i].startChapter - current[i].startChapter;
            if (shift == 0) continue;
            // If a stage moves from 5 to 8 to a start of 1, the shift is -4, and its beat at 6 to
            // 8 becomes 2 to 4. The beats are read from the tree loaded at the start, so the shift
            // is applied to the old ranges.
            for (const StoryBlock &beat : _minorBlocksOf(tree, sequence[i].id)) {
                const RhythmChapterNumberRange range = tree.factsOf(beat).range;
                co_await _writeRhythmRange(tx, beat.id, {range.startChapter + shift, range.endChapter + shift});
            }
        }
        if (stageMode) {
            // Only stages are renumbered here: an id of another kind in the list keeps its order.
            for (qsizetype i = 0; i < orderedBlockIds.size(); ++i) {
                // The order is the position in the list as passed, so ids of other kinds in
                // between leave gaps: with stage, beat, stage, the stages get 0 and 2.
                if (stageIds.contains(orderedBlockIds[i])) co_await _writeRhythmOrder(tx, orderedBlockIds[i], i);
            }
        } else {
            // Beats are numbered from the completed sequence, from 0 without gaps, including
            // siblings that the list left out.
            for (qsizetype i = 0; i < sequence.size(); ++i) co_await _writeRhythmOrder(tx, sequence[i].id, i);
        }
        // No tree is passed on purpose: the one loaded above still holds the old ranges, so the
        // recompute has to read the rows just written.
        co_await _recomputeDerivedRhythmRanges(tx, graphId);
    };
    co_await _database->transaction(body);
}

// Sets one beat to a new range and lets its siblings give way or fill in. The beat, its tree and
// its parent are checked in turn, and each check that fails throws its own refusal, before the
// first write.
QCoro::Task<> StoryRepository::rebalanceRhythmBeatChapterRange(QString beatBlockId, qint64 startChapter,
                                                               qint64 endChapter) {
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(beatBlockId);
        const std::optional<StoryBlock> beat = co_await _database->storyBlocks().findByKey(tx, key);
        if (!beat || beat->kind != reorderMinorKind) throw StoryRefusal(StoryRefusal::reorderMinorMissing);
        const Json payload = _decodeRhythmPayload(*beat);
        // The graph id in the payload comes first; a beat without one is traced through the first
        // graph node that points at it.
        std::optional<QString> graphId = reorderNonEmptyText(payload, "graphId");
        if (!graphId) {
            const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByBlock(tx, beat->id);
            if (!nodes.isEmpty()) graphId = nodes.first().graphId;
        }
        if (!graphId) throw StoryRefusal(StoryRefusal::reorderMinorWithoutTree);
        const std::optional<QString> parentId = reorderNonEmptyText(payload, "parentBlockId");
        if (!parentId) throw StoryRefusal(StoryRefusal::reorderMinorWithoutParent);
        const SqlValue parentKey(*parentId);
        const std::optional<StoryBlock> parent = co_await _database->storyBlocks().findByKey(tx, parentKey);
        if (!parent) throw StoryRefusal(StoryRefusal::reorderParentMissing);

        auto tree = std::make_shared<RhythmTreeBlocks>(co_await _rhythmBlocks(tx, *graphId));
        const QList<StoryBlock> siblings = _minorBlocksOf(*tree, *parentId);
        // Empty when the tree holds no beat under this parent, which can include the beat itself
        // if it has no node in this graph.
        if (siblings.isEmpty()) throw StoryRefusal(StoryRefusal::reorderNoSiblings);
        QList<RhythmBeatSlot> beatSlots;
        for (const StoryBlock &sibling : siblings) {
            const RhythmTreeBlocks::Facts facts = tree->factsOf(sibling);
            beatSlots << RhythmBeatSlot{sibling.id, facts.order, facts.range};
        }
        // The end chapter is the first argument and the start the fourth. The parent's range is
        // read from its own payload, since the parent was fetched by id and need not be part of
        // the loaded tree.
        const RhythmChapterRangePlan plan = RhythmChapterRangePolicy::absorbSiblings(
            endChapter, reorderPayloadRange(_decodeRhythmPayload(*parent)), beatSlots, startChapter, beatBlockId);
        // The derived stage and book spans are written in the same transaction.
        co_await _applyRhythmRangePlan(tx, *graphId, plan, tree);
    };
    co_await _database->transaction(body);
}

} // namespace inkvale
