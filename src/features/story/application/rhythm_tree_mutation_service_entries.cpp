/*
 * Lets the author add stages and beats and change their order among siblings. The create
 * operations read a record, refuse the kinds that cannot take the new node, and leave insertion
 * and re-fitting to _createNode. The overloads without an executor start from the repository's
 * database, while the others stay on the caller's executor, which is how addNode joins a creation
 * and its first edit in one transaction. Moving works differently: it computes the complete new
 * sibling order here and hands it to the repository in a single call.
 */
#include "features/story/application/rhythm_tree_mutation_service.h"

#include "data/database/app_database.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/domain/rhythm_tree_refusal.h"
#include "shared/domain/app_exception.h"

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView entryBookKind{"rhythm_book"};
constexpr QLatin1StringView entryMajorKind{"rhythm_major"};
constexpr QLatin1StringView entryMinorKind{"rhythm_minor"};

} // namespace

QCoro::Task<StoryGraphNode> RhythmTreeMutationService::createSiblingNode(QString nodeId) {
    const RhythmRecord record = co_await _getRecord(_repository->database(), nodeId);
    if (record.block.kind == entryBookKind) throw RhythmTreeRefusal(RhythmTreeRefusal::bookTakesNoSibling);
    co_return co_await _createNode(false, record);
}

QCoro::Task<StoryGraphNode> RhythmTreeMutationService::createChildNode(QString nodeId) {
    const RhythmRecord record = co_await _getRecord(_repository->database(), nodeId);
    if (record.block.kind == entryMinorKind) throw RhythmTreeRefusal(RhythmTreeRefusal::beatTakesNoChildren);
    co_return co_await _createNode(true, record);
}

QCoro::Task<StoryGraphNode> RhythmTreeMutationService::createSiblingNode(DatabaseExecutor &executor, QString nodeId) {
    // Reading through the caller's executor matters: the node may have been written moments
    // earlier in the same open transaction, as the book in addNode can be.
    const RhythmRecord record = co_await _getRecord(executor, nodeId);
    if (record.block.kind == entryBookKind) throw RhythmTreeRefusal(RhythmTreeRefusal::bookTakesNoSibling);
    co_return co_await _createNode(executor, false, record);
}

QCoro::Task<StoryGraphNode> RhythmTreeMutationService::createChildNode(DatabaseExecutor &executor, QString nodeId) {
    const RhythmRecord record = co_await _getRecord(executor, nodeId);
    if (record.block.kind == entryMinorKind) throw RhythmTreeRefusal(RhythmTreeRefusal::beatTakesNoChildren);
    co_return co_await _createNode(executor, true, record);
}

QCoro::Task<StoryGraphNode> RhythmTreeMutationService::addNode(QString graphId, QString anchorNodeId, bool asChild,
                                                                QString title, QString summary,
                                                                std::optional<qint64> startChapter,
                                                                std::optional<qint64> endChapter) {
    // The body captures the parameters by reference. They live in this coroutine's frame, which
    // stays suspended at the await below until the transaction ends, so the transaction must not
    // be started without awaiting it here.
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        QString parentId = anchorNodeId;
        // The placeholder id names no stored node, so it has to be exchanged for the real book's
        // id before either create call looks it up.
        if (parentId == RhythmTreeOutlineNode::placeholderBookId) {
            const StoryGraphNode book = co_await _repository->ensureRhythmBookNode(tx, graphId);
            parentId = book.id;
        }
        StoryGraphNode created;
        if (asChild) {
            created = co_await createChildNode(tx, parentId);
        } else {
            created = co_await createSiblingNode(tx, parentId);
        }
        // An empty optional tells updateNode that no content was given, so the new node keeps the
        // content it was created with.
        const std::optional<QString> keepContent;
        co_return co_await updateNode(tx, created.id, title, summary, keepContent, startChapter, endChapter);
    };
    co_return co_await _repository->database().transaction(body);
}

QCoro::Task<StoryGraphNode> RhythmTreeMutationService::moveSiblingToIndex(QString nodeId, qint64 index) {
    AppDatabase &db = _repository->database();
    const RhythmRecord record = co_await _getRecord(db, nodeId);
    if (record.block.kind == entryBookKind) throw RhythmTreeRefusal(RhythmTreeRefusal::bookUnmovable);
    const QList<RhythmRecord> records = co_await _listRecords(db, record.node.graphId);
    const std::optional<QString> parentBlockId = record.parentBlockId();
    // Both sibling listings are keyed by the parent's block id, so a record without one cannot be
    // placed among siblings.
    if (!parentBlockId) throw RhythmTreeRefusal(RhythmTreeRefusal::parentMissing);
    QList<RhythmRecord> siblings = record.block.kind == entryMajorKind ? _majorChildren(*parentBlockId, records)
                                                                   : _minorChildren(*parentBlockId, records);
    const auto found = std::find_if(siblings.cbegin(), siblings.cend(),
                                    [&nodeId](const RhythmRecord &sibling) { return sibling.node.id == nodeId; });
    // This check also guards the clamp below: a list that contains the node has at least one
    // entry, so the upper bound size - 1 is never below 0.
    if (found == siblings.cend()) throw RhythmTreeRefusal(RhythmTreeRefusal::nodeMissing);
    const qsizetype current = found - siblings.cbegin();
    // The index counts positions in the finished order. With siblings A, B, C, D, moving A to 2
    // gives B, C, A, D; an index of 9 clamps to 3 and a negative one to 0.
    const qsizetype target = qsizetype(std::clamp<qint64>(index, 0, siblings.size() - 1));
    if (target != current) {
        siblings.move(current, target);
        // The repository receives every sibling's block id in the new order, not just the moved
        // one.
        QStringList blockIds;
        for (const RhythmRecord &sibling : std::as_const(siblings)) blockIds << sibling.block.id;
        co_await _repository->reorderRhythmSiblings(record.node.graphId, blockIds, *parentBlockId);
    }
    // The record above was read before the reorder, so the row is fetched again.
    co_return co_await _getNode(db, nodeId);
}

} // namespace inkvale
