#pragma once

#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/rhythm_ai_child_batch.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class DatabaseExecutor;
class StoryRepository;

// The author's direct edits of a work's rhythm tree: stages and beats are created, changed
// and deleted, and after each change the ranges of the affected siblings are re-fitted, so
// the children of a parent follow one another by "order" (0..n-1), each covers at least one
// chapter, and together they cover the parent's range from its first chapter without gap
// or overlap.
//
// Every operation runs its reads, writes and re-fit in one database transaction and reads
// through it: a failure leaves the tree exactly as it was, and two edits of one tree run
// one after the other instead of interleaving at their awaits. The `_` operations taking an
// executor are the building blocks the tree's other editors use inside their own
// transactions.
//
// Refusals are RhythmTreeRefusals: their code names the reason, their message is the
// catalogue's text in the interface language and is shown to the author as it stands.
class RhythmTreeMutationService {
public:
    // A range starting too early to leave each earlier sibling its least chapters.
    static constexpr QLatin1StringView startLeavesNoRoom{"startLeavesNoRoom"};
    // A stage's range too short to give each of its beats a chapter.
    static constexpr QLatin1StringView rangeTooSmallForBeats{"rangeTooSmallForBeats"};

    using IdGenerator = std::function<QString()>;

    // Without a generator, fresh random UUIDs.
    explicit RhythmTreeMutationService(std::shared_ptr<StoryRepository> repository, IdGenerator newId = {});

    // One node of the tree as the service sees it: its graph node, its block (or, for a book
    // node without block, the reference block standing for the work) and the payload the
    // getters read (the block's, or the graph node's own for a reference book). Getters
    // truncate numbers, give the default when a key is missing or null, and fail on a value
    // of the wrong JSON type.
    struct RhythmRecord {
        StoryGraphNode node;
        StoryBlock block;
        Json payload = Json::object();

        // The node stands for the work: it has no block of its own.
        bool isReferenceBook() const { return !node.blockId.has_value(); }
        std::optional<QString> parentBlockId() const;
        QString level() const;
        qint64 startChapter() const;
        qint64 endChapter() const;
        qint64 chapterCount() const;
        qint64 wordsPerChapter() const;
        qint64 order() const;

        RhythmTreeChapterRange range() const { return {startChapter(), endChapter()}; }
    };

    // ---- Public operations
    // Sets the title, the summary (the block becomes "manual"), the content when given and,
    // for a stage or beat, the range when given; the siblings before and after share what
    // is left of the parent's range by their chapter counts, and edited stages re-fit their
    // beats. A book ignores the range; a book without block edits the work's title and
    // summary. The node row as it is afterwards.
    QCoro::Task<StoryGraphNode> updateNode(QString nodeId, QString title, QString summary,
                                           std::optional<QString> content = std::nullopt,
                                           std::optional<qint64> startChapter = std::nullopt,
                                           std::optional<qint64> endChapter = std::nullopt);
    QCoro::Task<StoryGraphNode> updateNode(DatabaseExecutor &executor, QString nodeId, QString title, QString summary,
                                           std::optional<QString> content = std::nullopt,
                                           std::optional<qint64> startChapter = std::nullopt,
                                           std::optional<qint64> endChapter = std::nullopt);
    // Removes the node (a stage with its beats), their blocks and every edge touching them,
    // then re-fits the remaining siblings. The book and the last stage or beat of a parent
    // are refused.
    QCoro::Task<> deleteNode(QString nodeId);

    // The ranges `count` new children of the node would get: its range split evenly.
    QCoro::Task<QList<RhythmChildRange>> previewChildRanges(int count, QString parentNodeId);
    // Creates the children of a node that has none, as AI plans, with the ranges of the
    // preview; all or nothing. The new graph node rows in the order of the children.
    QCoro::Task<QList<StoryGraphNode>> createChildrenBatch(QList<RhythmAiChildBatchCandidate> children,
                                                           QString parentNodeId);
    static QList<qint64> _resolveWeights(int count);

    // ---- Node entry points and sibling moves (rhythm_tree_mutation_service_entries.cpp)
    // A node of the same kind right after this one; the book is refused before any write.
    QCoro::Task<StoryGraphNode> createSiblingNode(QString nodeId);
    // A stage under the book or a beat under a stage, after the existing children; a beat
    // is refused before any write.
    QCoro::Task<StoryGraphNode> createChildNode(QString nodeId);
    // The same inside the caller's transaction, so a creation and its first edit stand or fall together.
    QCoro::Task<StoryGraphNode> createSiblingNode(DatabaseExecutor &executor, QString nodeId);
    QCoro::Task<StoryGraphNode> createChildNode(DatabaseExecutor &executor, QString nodeId);
    // A node right after the anchor (asChild false) or under it, with its title, summary and,
    // when given, range, in one transaction: a range the siblings refuse takes the new node
    // back with it. The placeholder book of an outline made without a book node makes the
    // book first, in the same transaction. The node row as it is afterwards.
    QCoro::Task<StoryGraphNode> addNode(QString graphId, QString anchorNodeId, bool asChild, QString title, QString summary,
                                        std::optional<qint64> startChapter = std::nullopt,
                                        std::optional<qint64> endChapter = std::nullopt);
    // Moves a stage or beat to the index (clamped) among its siblings, its chapters with it;
    // the index it already has writes nothing. The node row as stored afterwards.
    QCoro::Task<StoryGraphNode> moveSiblingToIndex(QString nodeId, qint64 index);

    // ---- Shared operations
    // 0 for the book, order + 1 for a stage, order + 1000 for a beat or anything else.
    static qint64 _nodeSortOrder(const QString &kind, qint64 order);
    // Fails when the node row is missing.
    QCoro::Task<StoryGraphNode> _getNode(DatabaseExecutor &executor, QString nodeId);
    // The record of one node; a node without block id gets the reference book block.
    QCoro::Task<RhythmRecord> _getRecord(DatabaseExecutor &executor, QString nodeId);
    // The graph's records in node order; block-less nodes only when they are books, nodes
    // whose block is gone are skipped.
    QCoro::Task<QList<RhythmRecord>> _listRecords(DatabaseExecutor &executor, QString graphId);
    // The stages (beats) under the parent block by order; equal orders keep their listing
    // order, except that `addedNodeId`, a node just created, comes first among them.
    static QList<RhythmRecord> _majorChildren(const QString &parentBlockId, const QList<RhythmRecord> &records,
                                              const std::optional<QString> &addedNodeId = std::nullopt);
    static QList<RhythmRecord> _minorChildren(const QString &parentBlockId, const QList<RhythmRecord> &records,
                                              const std::optional<QString> &addedNodeId = std::nullopt);
    // The range of the record's parent; fails when the parent is not among the records.
    static RhythmTreeChapterRange _parentRange(const RhythmRecord &record, const QList<RhythmRecord> &records);
    // A copy with the range, its chapter count and the planned words.
    static Json _copyPayload(const Json &payload, const RhythmTreeChapterRange &range, qint64 wordsPerChapter);
    static QList<RhythmTreeChapterRange> _allocateRanges(qint64 firstChapter, qint64 chapterTotal,
                                                         const QList<qint64> &weights);
    // An object's members; any other JSON an empty map; text that is not JSON fails.
    static Json _decode(const QString &text);
    // Writes one record with this order and payload (and title and summary when given): the
    // block row and its graph node, or, for a book without block, the work row and the node.
    // A blank work title is refused before anything is written.
    QCoro::Task<> _writeRecord(DatabaseExecutor &executor, RhythmRecord record, qint64 order, Json payload,
                               std::optional<QString> title = std::nullopt,
                               std::optional<QString> summary = std::nullopt);
    // Adds a child of the record (a stage under the book, a beat under a stage) after its
    // last child, or a sibling right after it, then re-fits; the new node row. The first
    // form re-reads the record in its own transaction.
    QCoro::Task<StoryGraphNode> _createNode(bool asChild, RhythmRecord record);
    QCoro::Task<StoryGraphNode> _createNode(DatabaseExecutor &executor, bool asChild, RhythmRecord record);
    // Re-fits the beats of one stage over the stage's range by their chapter counts.
    QCoro::Task<> _rebalanceMinors(DatabaseExecutor &executor, QString graphId, QString parentBlockId,
                                   std::optional<QString> addedNodeId = std::nullopt);
    // Re-fits the stages over the book's range, then each stage's beats.
    QCoro::Task<> _rebalanceMajors(DatabaseExecutor &executor, QString graphId,
                                   std::optional<QString> addedNodeId = std::nullopt);
    // The block that stands for the work behind a book node without block; never stored.
    QCoro::Task<StoryBlock> _buildReferenceBookBlock(DatabaseExecutor &executor, StoryGraphNode node, QString workId);

private:
    // _rebalanceMinors over a listing made in this transaction, which it keeps current: a
    // whole-tree re-fit lists the tree once instead of once per stage.
    QCoro::Task<> _refitMinors(DatabaseExecutor &executor, QList<RhythmRecord> &records, QString parentBlockId,
                               std::optional<QString> addedNodeId);
    // A stage with fewer chapters than beats takes what it lacks from the nearest stages
    // that can spare it (from their edge next to it, only the beats at that edge shortening)
    // and, when none can, from a longer book; every other beat keeps its chapters.
    QCoro::Task<> _makeRoomForBeats(DatabaseExecutor &executor, QList<RhythmRecord> &records, QString stageBlockId,
                                    std::optional<QString> addedNodeId);
    // _writeRecord, then the listing's copy of the record as it now stands.
    QCoro::Task<> _writeListed(DatabaseExecutor &executor, QList<RhythmRecord> &records, RhythmRecord record,
                               qint64 order, Json payload);

    std::shared_ptr<StoryRepository> _repository;
    IdGenerator _newId;
};

} // namespace inkvale
