/*
 * Adds, edits and deletes nodes of a three-level tree, a book over stages over beats, and keeps
 * sibling chapter ranges fitted to their parent. Node and block are read together as a record
 * whose JSON payload holds range, word plan, order and parent block id. Writes run in a
 * transaction: the change is stored, siblings share out the parent's chapters again, and a changed
 * stage passes its range down to its beats. Passes that write several nodes share one record list
 * that mirrors what was stored, so later steps must read from it.
 */
#include "features/story/application/rhythm_tree_mutation_service.h"

#include "data/database/app_database.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/rhythm_node_insert.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/rhythm_range_allocation.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/domain/rhythm_tree_refusal.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {

using Record = RhythmTreeMutationService::RhythmRecord;

// Block kinds from the top of the tree down. Elsewhere here a rhythm_major is called a stage and a
// rhythm_minor a beat. The book kind also marks the nodes that may be listed without a block of
// their own.
constexpr QLatin1StringView bookKind{"rhythm_book"};
constexpr QLatin1StringView majorKind{"rhythm_major"};
constexpr QLatin1StringView minorKind{"rhythm_minor"};
// Stands in when a payload has no plannedWordsPerChapter or holds null there; a stored 0 counts as
// set and stays 0.
constexpr qint64 defaultWordsPerChapter = 2000;

// Stops at a field of the wrong JSON type, so a damaged payload is not mistaken for one that
// merely lacks the field. The values go into a single arg call, so a percent sign in the node id
// is not read as a placeholder.
[[noreturn]] void throwTypeError(const Record &record, const char *key, const char *expected, const Json &value) {
    throw RhythmTreeOutlineDataError(QStringLiteral("Rhythm node %1: \"%2\" must be %3, found %4")
                                         .arg(record.node.id, QString::fromLatin1(key), QString::fromLatin1(expected),
                                              QString::fromLatin1(value.type_name())));
}

// Missing and null both count as unset and give the fallback; anything else that is not a number
// throws. An order of null therefore reads as 0, while an order stored as the text "3" is an
// error.
qint64 numberOf(const Record &record, const char *key, qint64 fallback) {
    const auto it = record.payload.find(key);
    if (it == record.payload.end() || it->is_null()) return fallback;
    if (!it->is_number()) throwTypeError(record, key, "a number", *it);
    return truncatedRhythmNumber(*it);
}

// Keeps unset apart from empty: a missing or null field gives nullopt, an empty text is returned
// as a value. A caller's value_or therefore replaces the first but not the second.
std::optional<QString> textOf(const Record &record, const char *key) {
    const auto it = record.payload.find(key);
    if (it == record.payload.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throwTypeError(record, key, "a text", *it);
    return json::toQString(it->get<std::string>());
}

// Collects the direct children of one block by the parentBlockId in their payloads, not by graph
// edges, and returns copies, so the result stays as it was when the caller then changes the list.
// A record without a parent matches nothing, not even an empty parentBlockId.
QList<Record> childrenOfKind(const QString &kind, const QString &parentBlockId, const QList<Record> &records,
                             const std::optional<QString> &addedNodeId) {
    QList<Record> children;
    for (const Record &record : records) {
        if (record.block.kind == kind && record.parentBlockId() == parentBlockId) children << record;
    }
    // A node just added at a position takes it; the sibling that held it moves one down.
    std::stable_sort(children.begin(), children.end(), [&addedNodeId](const Record &a, const Record &b) {
        // With orders 0, 1, 2 and a new node stored at 1, the two nodes at 1 tie and the added one
        // goes first, giving old 0, new, old 1, old 2. Other ties keep their list order because
        // the sort is stable; without addedNodeId the new node's place would depend on where the
        // list had it.
        const qint64 orderA = a.order();
        const qint64 orderB = b.order();
        if (orderA != orderB) return orderA < orderB;
        return addedNodeId && a.node.id == *addedNodeId && b.node.id != *addedNodeId;
    });
    return children;
}

// The current lengths in list order, which the callers hand to the allocator as weights, so index
// i here must stay matched to index i of the same sibling list.
QList<qint64> chapterCounts(const QList<Record> &records) {
    QList<qint64> counts;
    counts.reserve(records.size());
    for (const Record &record : records) counts << record.chapterCount();
    return counts;
}

// The pointer leads into the given list, so it must not outlive the list or be relied on after the
// list is changed. Callers decide what a null result means.
const Record *findByBlockId(const QList<Record> &records, const QString &blockId) {
    for (const Record &record : records) {
        if (record.block.id == blockId) return &record;
    }
    return nullptr;
}

// Refuses a tree without a book, since stages take their chapters from it. The reference leads
// into the list; callers copy the record because they go on to change that list or to hold it
// across awaits.
const Record &firstBook(const QList<Record> &records) {
    for (const Record &record : records) {
        if (record.block.kind == bookKind) return record;
    }
    throw StoryRefusal(StoryRefusal::rhythmTreeWithoutBook);
}

qsizetype indexOfNode(const QList<Record> &records, const QString &nodeId) {
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].node.id == nodeId) return i;
    }
    return -1;
}

// The fewest chapters a node may cover: a stage one for each of its beats, anything else one.
qint64 leastChaptersOf(const Record &node, const QList<Record> &records) {
    // Beats cannot be shorter than one chapter, so a stage with three beats needs three chapters,
    // and one without beats still needs one. The beats are counted in the list passed in, so that
    // list has to contain a newly added beat already.
    if (node.block.kind != majorKind) return 1;
    qint64 beats = 0;
    for (const Record &record : records) {
        if (record.block.kind == minorKind && record.parentBlockId() == node.block.id) ++beats;
    }
    return std::max<qint64>(1, beats);
}

// The room a run of siblings needs as a whole. It is 0 for an empty run, so the first and last
// sibling meet no limit but the parent's own edge.
qint64 leastChaptersOf(const QList<Record> &nodes, const QList<Record> &records) {
    qint64 total = 0;
    for (const Record &node : nodes) total += leastChaptersOf(node, records);
    return total;
}

QList<qint64> leastChaptersEach(const QList<Record> &nodes, const QList<Record> &records) {
    QList<qint64> least;
    least.reserve(nodes.size());
    for (const Record &node : nodes) least << leastChaptersOf(node, records);
    return least;
}

// Stores two prefixed references as a JSON array of texts, for example ["graph:g1","block:b1"].
// The order matters to whoever reads it: the container or work comes first.
QString sourceRefs(const QString &first, const QString &second) {
    return json::dump(Json::array({json::toStd(first), json::toStd(second)}));
}

} // namespace

// ---- Records

std::optional<QString> Record::parentBlockId() const {
    // An empty text is treated like no parent at all, so callers need just one test for a node
    // without a parent.
    std::optional<QString> parent = textOf(*this, "parentBlockId");
    if (parent && parent->isEmpty()) return std::nullopt;
    return parent;
}

// A record with no level is taken to be a beat.
QString Record::level() const { return textOf(*this, "level").value_or(QStringLiteral("minor")); }

qint64 Record::startChapter() const { return numberOf(*this, "startChapter", 1); }

qint64 Record::endChapter() const { return numberOf(*this, "endChapter", 1); }

// A stored chapterCount wins over the range, even if the two disagree. Without one the inclusive
// range decides: chapters 3 to 7 give 7 - 3 + 1 = 5, and a payload with neither bound gives 1.
qint64 Record::chapterCount() const {
    const auto it = payload.find("chapterCount");
    if (it == payload.end() || it->is_null()) return endChapter() - startChapter() + 1;
    return numberOf(*this, "chapterCount", 0);
}

qint64 Record::wordsPerChapter() const { return numberOf(*this, "plannedWordsPerChapter", defaultWordsPerChapter); }

qint64 Record::order() const { return numberOf(*this, "order", 0); }

// ---- Service

RhythmTreeMutationService::RhythmTreeMutationService(std::shared_ptr<StoryRepository> repository, IdGenerator newId)
    : _repository(std::move(repository)), _newId(newId ? std::move(newId) : IdGenerator(&StoryRepository::newId)) {}

// Puts the book first, then the stages, then the beats in one flat order: stage 0 becomes 1 and
// stage 4 becomes 5, while beat 0 becomes 1000. Stages stay ahead of beats as long as a stage's
// order is below 999. Beats of different stages can share a number, as it comes from their order
// within the stage.
qint64 RhythmTreeMutationService::_nodeSortOrder(const QString &kind, qint64 order) {
    if (kind == bookKind) return 0;
    if (kind == majorKind) return order + 1;
    return order + 1000;
}

// Equal shares, for children that have no lengths yet: a count of 3 gives 1, 1, 1. A negative
// count gives an empty list, since a list cannot be built with a negative size.
QList<qint64> RhythmTreeMutationService::_resolveWeights(int count) { return QList<qint64>(std::max(count, 0), 1); }

QList<Record> RhythmTreeMutationService::_majorChildren(const QString &parentBlockId, const QList<Record> &records,
                                                        const std::optional<QString> &addedNodeId) {
    return childrenOfKind(majorKind, parentBlockId, records, addedNodeId);
}

QList<Record> RhythmTreeMutationService::_minorChildren(const QString &parentBlockId, const QList<Record> &records,
                                                        const std::optional<QString> &addedNodeId) {
    return childrenOfKind(minorKind, parentBlockId, records, addedNodeId);
}

// Refuses both a node that names no parent and one whose parent is not among the records, so the
// caller can rely on having a range to check against.
RhythmTreeChapterRange RhythmTreeMutationService::_parentRange(const Record &record, const QList<Record> &records) {
    const std::optional<QString> parentId = record.parentBlockId();
    const Record *parent = parentId ? findByBlockId(records, *parentId) : nullptr;
    if (!parent) throw StoryRefusal(StoryRefusal::parentRhythmMissing);
    return parent->range();
}

// Keeps the other fields of the payload and sets the five that depend on each other together, so
// they cannot drift apart. Both ends count: chapters 3 to 7 at 2000 words give a chapterCount of 5
// and a plannedWordCount of 10000.
Json RhythmTreeMutationService::_copyPayload(const Json &payload, const RhythmTreeChapterRange &range,
                                             qint64 wordsPerChapter) {
    Json copy = payload;
    const qint64 count = range.endChapter - range.startChapter + 1;
    copy["startChapter"] = range.startChapter;
    copy["endChapter"] = range.endChapter;
    copy["chapterCount"] = count;
    copy["plannedWordsPerChapter"] = wordsPerChapter;
    copy["plannedWordCount"] = count * wordsPerChapter;
    return copy;
}

QList<RhythmTreeChapterRange> RhythmTreeMutationService::_allocateRanges(qint64 firstChapter, qint64 chapterTotal,
                                                                         const QList<qint64> &weights) {
    return allocateRhythmChapterRanges(firstChapter, chapterTotal, weights);
}

Json RhythmTreeMutationService::_decode(const QString &text) { return StoryRepository::_decodeObject(text); }

// ---- Reading the tree

QCoro::Task<StoryGraphNode> RhythmTreeMutationService::_getNode(DatabaseExecutor &executor, QString nodeId) {
    co_return co_await _repository->getGraphNodeOrThrow(executor, nodeId);
}

// A book node without a block gets one made up in memory from the work, so the rest of the service
// can treat it like any other record. Nothing is stored here. Its block id is the node's own id,
// and that is the id under which its stages must name it as their parent.
QCoro::Task<StoryBlock> RhythmTreeMutationService::_buildReferenceBookBlock(DatabaseExecutor &executor,
                                                                            StoryGraphNode node, QString workId) {
    const StoryWork work = co_await _repository->getWorkOrThrow(executor, workId);
    Record nodeRecord{node, {}, _decode(node.payloadJson)};
    // A summary stored on the node goes before the work's, even when it is empty; the work's
    // summary fills in when the field is missing or null.
    const QString summary = textOf(nodeRecord, "summary").value_or(work.summary);
    Json payload = nodeRecord.payload;
    payload["summary"] = json::toStd(summary);

    StoryBlock block;
    block.id = node.id;
    block.workId = work.id;
    block.kind = bookKind;
    block.title = work.title;
    block.summary = summary;
    block.payloadJson = json::dump(payload);
    block.sourceType = QStringLiteral("story_work");
    block.sourceRefJson = sourceRefs(QStringLiteral("work:") + work.id, QStringLiteral("graph:") + node.graphId);
    // The revision is the work's, not the node's. _writeRecord adds one to it when it saves the
    // book, so the number has to come from the same work that is written.
    block.revision = work.revision;
    block.createdAt = node.createdAt;
    // The block is put together from two sources, so the later of their two change times is the
    // one that holds for it.
    block.updatedAt = std::max(node.updatedAt, work.updatedAt);
    co_return block;
}

QCoro::Task<Record> RhythmTreeMutationService::_getRecord(DatabaseExecutor &executor, QString nodeId) {
    const StoryGraphNode node = co_await _getNode(executor, nodeId);
    // Without a block the payload comes from the node itself; with one it comes from the block,
    // and the node's own payload is left out of the record.
    if (!node.blockId) {
        const StoryGraph graph = co_await _repository->getGraphOrThrow(executor, node.graphId);
        const StoryBlock block = co_await _buildReferenceBookBlock(executor, node, graph.workId);
        co_return Record{node, block, _decode(node.payloadJson)};
    }
    const std::optional<StoryBlock> block = co_await _repository->getBlock(executor, *node.blockId);
    if (!block) throw RhythmTreeRefusal(RhythmTreeRefusal::nodeBlockMissing);
    co_return Record{node, *block, _decode(block->payloadJson)};
}

// Reads the whole graph in one go and joins nodes to blocks in memory. Unlike _getRecord, it
// passes over a node whose block is not found instead of refusing, so one such node does not stop
// work on the rest of the tree.
QCoro::Task<QList<Record>> RhythmTreeMutationService::_listRecords(DatabaseExecutor &executor, QString graphId) {
    const StoryGraphBundle bundle = co_await _repository->getGraphBundle(executor, graphId);
    const QList<StoryBlock> blocks = co_await _repository->listGraphBlocks(executor, graphId);
    // The hash points into blocks, so blocks must stay alive and unchanged until the loop is over.
    // Both live in the coroutine's frame and so survive the awaits in between.
    QHash<QString, const StoryBlock *> blockById;
    for (const StoryBlock &block : blocks) blockById.insert(block.id, &block);
    QList<Record> records;
    records.reserve(bundle.nodes.size());
    for (const StoryGraphNode &node : bundle.nodes) {
        if (!node.blockId) {
            // A node with neither a block nor the book type is not part of the tree and would have
            // nothing to build a record from.
            if (node.nodeType != bookKind) continue;
            const StoryBlock block = co_await _buildReferenceBookBlock(executor, node, bundle.graph.workId);
            records << Record{node, block, _decode(node.payloadJson)};
            continue;
        }
        const StoryBlock *block = blockById.value(*node.blockId);
        if (!block) continue;
        records << Record{node, *block, _decode(block->payloadJson)};
    }
    co_return records;
}

// ---- Writing

QCoro::Task<> RhythmTreeMutationService::_writeRecord(DatabaseExecutor &executor, Record record, qint64 order,
                                                      Json payload, std::optional<QString> title,
                                                      std::optional<QString> summary) {
    // The order argument overrides whatever the payload holds, so callers may pass a payload
    // copied from elsewhere without fixing its order first.
    payload["order"] = order;
    const QString newTitle = title.value_or(record.block.title);
    const QString newSummary = summary.value_or(record.block.summary);
    // The label in the graph follows a new title, but a write without a title keeps the old label,
    // which may differ from the block's title.
    const QString label = title.value_or(record.node.label);

    // A reference book has no block row to update: its title and summary belong to the work, so
    // both are saved there along with the node. The write ends here, without reaching the block
    // path below.
    if (record.isReferenceBook() && record.block.kind == bookKind) {
        // The work editor never stores a blank title; neither does the outline.
        if (title && TextRules::isBlank(*title)) throw RhythmTreeRefusal(RhythmTreeRefusal::workTitleBlank);
        payload["summary"] = json::toStd(newSummary);
        co_await _repository->writeRhythmWorkBookNode(executor, record.block.workId, newTitle, newSummary,
                                                      record.block.revision + 1, record.node.id, label, payload);
        co_return;
    }

    std::optional<QString> sourceType;
    // Giving a summary marks the block as written by hand. The re-fitting passes give none, so
    // moving chapters about does not change where a node's text is said to come from.
    if (summary) sourceType = QStringLiteral("manual");
    const auto level = payload.find("level");
    const QString nodeLevel = level != payload.end() && level->is_string() ? json::toQString(level->get<std::string>())
                                                                           : record.level();
    // For a node with a block, the node's payload is written anew with just these two fields; the
    // range and the rest live in the block's payload.
    const Json nodePayload{{"source", "block"}, {"level", json::toStd(nodeLevel)}};
    co_await _repository->writeRhythmBlockNode(executor, record.block.id, newTitle, newSummary, payload, sourceType,
                                               record.block.revision + 1, record.node.id, label, nodePayload,
                                               _nodeSortOrder(record.block.kind, order));
}

// ---- Re-fitting

QCoro::Task<> RhythmTreeMutationService::_writeListed(DatabaseExecutor &executor, QList<Record> &records,
                                                      Record record, qint64 order, Json payload) {
    // The record is taken by value because the loop below changes the list it may have come from.
    // The database write goes first, so the list takes on the new state when the write has gone
    // through.
    co_await _writeRecord(executor, record, order, payload);
    payload["order"] = order;
    for (Record &listed : records) {
        if (listed.node.id != record.node.id) continue;
        // Mirrors the payload with the order _writeRecord also set, and the new revision. A later
        // write that takes this record from the list again then counts on from the stored
        // revision, and a re-fit below it sees the new range.
        listed.payload = payload;
        listed.block.payloadJson = json::dump(payload);
        listed.block.revision = record.block.revision + 1;
    }
}

QCoro::Task<> RhythmTreeMutationService::_refitMinors(DatabaseExecutor &executor, QList<Record> &records,
                                                      QString parentBlockId, std::optional<QString> addedNodeId) {
    // Points into records and is read just before the first write; the writes below change that
    // list, so do not use it inside the loop.
    const Record *parent = findByBlockId(records, parentBlockId);
    if (!parent) throw StoryRefusal(StoryRefusal::rhythmNodeMissing);
    const QList<Record> beats = _minorChildren(parentBlockId, records, addedNodeId);
    // The beats' present lengths serve as weights, so the parent's chapters are shared out again
    // from where they stood. The parent's range must already be up to date in records at this
    // point.
    const QList<RhythmTreeChapterRange> ranges =
        _allocateRanges(parent->startChapter(), parent->chapterCount(), chapterCounts(beats));
    for (qsizetype i = 0; i < beats.size(); ++i) {
        const Record &beat = beats[i];
        const Json payload = _copyPayload(beat.payload, ranges[i], beat.wordsPerChapter());
        // Orders are written as 0, 1, 2 and so on, which closes gaps left by a deletion and
        // settles the tie that a newly inserted beat brought in.
        const qint64 order = i;
        co_await _writeListed(executor, records, beat, order, payload);
    }
}

QCoro::Task<> RhythmTreeMutationService::_rebalanceMinors(DatabaseExecutor &executor, QString graphId,
                                                          QString parentBlockId, std::optional<QString> addedNodeId) {
    // Listed afresh, so ranges written just before are what is split.
    QList<Record> records = co_await _listRecords(executor, graphId);
    const Record *parent = findByBlockId(records, parentBlockId);
    // Adding a fourth beat to a stage of three chapters makes its least 4 against a count of 3, so
    // room has to be found before the split; otherwise there would be fewer chapters than beats.
    // The parent pointer is not used after this call, which changes the list.
    if (parent && parent->block.kind == majorKind && parent->chapterCount() < leastChaptersOf(*parent, records)) {
        co_await _makeRoomForBeats(executor, records, parentBlockId, addedNodeId);
    }
    co_await _refitMinors(executor, records, parentBlockId, addedNodeId);
}

// Widens one stage to a chapter for each of its beats, taking chapters from its neighbours first
// and lengthening the book when they cannot give enough. It leaves the widened stage's own beats
// alone, so a call to _refitMinors for that stage has to follow.
QCoro::Task<> RhythmTreeMutationService::_makeRoomForBeats(DatabaseExecutor &executor, QList<Record> &records,
                                                           QString stageBlockId, std::optional<QString> addedNodeId) {
    const Record book = firstBook(records);
    const QList<Record> stages = _majorChildren(book.block.id, records, addedNodeId);
    qsizetype at = -1;
    for (qsizetype i = 0; i < stages.size(); ++i) {
        if (stages[i].block.id == stageBlockId) at = i;
    }
    // The parent is not a stage of this book, so there are no neighbours to take from and nothing
    // is changed.
    if (at < 0) co_return;
    QList<qint64> counts = chapterCounts(stages);
    const QList<qint64> least = leastChaptersEach(stages, records);
    qint64 need = least[at] - counts[at];
    // Given up at a stage's edge next to the full one: later stages give from their start,
    // earlier ones from their end, the nearest first. `given` is what each gives.
    QList<qint64> given(stages.size(), 0);
    // Moves spare chapters from stage j to the full one. With lengths 5, 3, 3, least lengths 2, 5,
    // 2 and the middle stage full, need is 2: the last stage gives 1, then the first gives 1,
    // ending at 4, 5, 2. A stage already at or under its least length gives nothing.
    const auto take = [&](qsizetype j) {
        const qint64 spare = std::min(need, counts[j] - least[j]);
        if (spare <= 0) return;
        given[j] = spare;
        counts[j] -= spare;
        counts[at] += spare;
        need -= spare;
    };
    for (qsizetype j = at + 1; j < stages.size() && need > 0; ++j) take(j);
    for (qsizetype j = at - 1; j >= 0 && need > 0; --j) take(j);
    // No stage has a chapter to spare: the book grows at its end.
    counts[at] += std::max<qint64>(0, need);
    // The stages are laid end to end from the book's first chapter. With a start of 1, lengths 4,
    // 5, 2 sum to 11, so end is 11 and the ranges become 1 to 4, 5 to 9 and 10 to 11. The book is
    // widened when end passes its last chapter and is not shortened here.
    qint64 start = book.startChapter();
    qint64 end = start - 1;
    for (const qint64 count : counts) end += count;
    if (end > book.endChapter()) {
        const RhythmTreeChapterRange grown{book.startChapter(), end};
        co_await _writeListed(executor, records, book, book.order(), _copyPayload(book.payload, grown, book.wordsPerChapter()));
    }
    for (qsizetype i = 0; i < stages.size(); ++i) {
        const Record &stage = stages[i];
        const RhythmTreeChapterRange range{start, start + counts[i] - 1};
        start += counts[i];
        // A stage that neither moved nor changed length is skipped together with its beats, which
        // saves writes and revisions.
        if (range == stage.range()) continue;
        co_await _writeListed(executor, records, stage, stage.order(), _copyPayload(stage.payload, range, stage.wordsPerChapter()));
        // The full stage's own beats are re-fitted next, over its new range.
        if (i == at) continue;
        // The stage's beats keep their lengths; the chapters it gave come off the beats at
        // the edge it gave them from, each keeping one at least.
        const QList<Record> beats = _minorChildren(stage.block.id, records);
        if (beats.isEmpty()) continue;
        QList<qint64> lengths = chapterCounts(beats);
        // This is 0 for a stage that was merely pushed along, for instance when a stage further on
        // gave the chapter. Its beats then keep their lengths and just shift.
        qint64 cut = given[i];
        for (qsizetype k = 0; cut > 0 && k < lengths.size(); ++k) {
            // A later stage lost chapters at its start, so its first beats pay first; an earlier
            // one lost them at its end, so its last beats do. Take a later stage going from 5 to 9
            // to 6 to 9 with beat lengths 1, 2, 2: the first beat has nothing to give, the second
            // gives one, leaving 1, 1, 2.
            const qsizetype beat = i > at ? k : lengths.size() - 1 - k;
            const qint64 off = std::min(cut, lengths[beat] - 1);
            lengths[beat] -= off;
            cut -= off;
        }
        qint64 from = range.startChapter;
        for (qsizetype k = 0; k < beats.size(); ++k) {
            // The last beat runs to the stage's end whatever its length says, so rounding or old
            // gaps leave no chapter uncovered, and it keeps at least one chapter. In the example
            // above the beats become 6 to 6, 7 to 7 and 8 to 9, and the last one needs no write.
            const qint64 to = k + 1 == beats.size() ? std::max(from, range.endChapter) : from + lengths[k] - 1;
            const RhythmTreeChapterRange beatRange{from, to};
            if (!(beatRange == beats[k].range())) {
                co_await _writeListed(executor, records, beats[k], beats[k].order(),
                                      _copyPayload(beats[k].payload, beatRange, beats[k].wordsPerChapter()));
            }
            from = to + 1;
        }
    }
}

// Splits the book's chapters among its stages and takes every stage's beats along. The records are
// listed afresh, so an insert or deletion made just before in the same transaction is counted.
QCoro::Task<> RhythmTreeMutationService::_rebalanceMajors(DatabaseExecutor &executor, QString graphId,
                                                          std::optional<QString> addedNodeId) {
    QList<Record> records = co_await _listRecords(executor, graphId);
    const Record book = firstBook(records);
    const QList<Record> stages = _majorChildren(book.block.id, records, addedNodeId);
    // Each stage keeps a chapter for each of its beats; when the book is too short for that,
    // it grows at its end, so no stage or beat ever lies outside it.
    const QList<RhythmTreeChapterRange> ranges = allocateRhythmChapterRangesWithMinimums(
        book.startChapter(), book.chapterCount(), chapterCounts(stages), leastChaptersEach(stages, records));
    // The allocator may run past the book's end to honour the least lengths. The book is then
    // widened before the stages are written, so that they lie within it.
    if (!ranges.isEmpty() && ranges.last().endChapter > book.endChapter()) {
        const RhythmTreeChapterRange grown{book.startChapter(), ranges.last().endChapter};
        co_await _writeListed(executor, records, book, book.order(), _copyPayload(book.payload, grown, book.wordsPerChapter()));
    }
    for (qsizetype i = 0; i < stages.size(); ++i) {
        const Record &stage = stages[i];
        const Json payload = _copyPayload(stage.payload, ranges[i], stage.wordsPerChapter());
        const qint64 order = i;
        // The stage has to be written before its beats are re-fitted, because _refitMinors reads
        // the stage's range from records, which this call updates. An addedNodeId naming a stage
        // matches no beat and so does not affect their order.
        co_await _writeListed(executor, records, stage, order, payload);
        const QString stageBlockId = stage.block.id;
        co_await _refitMinors(executor, records, stageBlockId, addedNodeId);
    }
}

// ---- Creating one node

QCoro::Task<StoryGraphNode> RhythmTreeMutationService::_createNode(bool asChild, Record record) {
    const QString nodeId = record.node.id;
    // The body refers to this coroutine's locals. That holds because the transaction is awaited
    // before the coroutine ends; handing the body on without awaiting it would leave those
    // references dangling.
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        // The record as it stands now, not as the caller last saw it.
        const Record fresh = co_await _getRecord(tx, nodeId);
        co_return co_await _createNode(tx, asChild, fresh);
    };
    co_return co_await _repository->database().transaction(body);
}

// Places the new node either as the last child of the record or directly after it among its
// siblings, stores it with a provisional range of one chapter, and leaves the real range to the
// rebalance in the same transaction.
QCoro::Task<StoryGraphNode> RhythmTreeMutationService::_createNode(DatabaseExecutor &executor, bool asChild,
                                                                   Record record) {
    const QString graphId = record.node.graphId;
    const QList<Record> records = co_await _listRecords(executor, graphId);
    const StoryGraph graph = co_await _repository->getGraphOrThrow(executor, graphId);
    const Record book = firstBook(records);

    QString kind;
    // A sibling has the record's own kind, a child the next kind down. Beats are the lowest level
    // and are refused as parents.
    if (!asChild) {
        kind = record.block.kind;
    } else if (record.block.kind == bookKind) {
        kind = majorKind;
    } else if (record.block.kind == majorKind) {
        kind = minorKind;
    } else {
        throw RhythmTreeRefusal(RhythmTreeRefusal::beatTakesNoChildren);
    }
    const std::optional<QString> parentBlockId =
        asChild ? std::optional<QString>(record.block.id) : record.parentBlockId();
    if (!parentBlockId) throw RhythmTreeRefusal(RhythmTreeRefusal::parentMissing);
    // A reference book has no stored block, so its source reference names the graph node; other
    // parents are named by their block.
    const QString parentRef = asChild && record.isReferenceBook() ? QStringLiteral("graph_node:") + *parentBlockId
                                                                  : QStringLiteral("block:") + *parentBlockId;
    const bool stage = kind == majorKind;
    const QList<Record> siblings =
        stage ? _majorChildren(*parentBlockId, records) : _minorChildren(*parentBlockId, records);
    // A child goes to the end, a sibling to the place after the record. Next to the sibling at
    // index 0 the position is 1, which the old sibling at 1 also holds; passing the new id to the
    // rebalance breaks that tie in the new node's favour.
    const qint64 position = asChild ? siblings.size() : indexOfNode(siblings, record.node.id) + 1;
    // Picks a place to start from: the last child when adding below a node that has some,
    // otherwise the record itself.
    const Record &anchor = !asChild || siblings.isEmpty() ? record : siblings.last();
    const qint64 anchorStart = anchor.startChapter();
    const qint64 wordsPerChapter = book.wordsPerChapter();

    // Edges join nodes while parentBlockId names a block, so the parent's node id has to be looked
    // up, except when the record is the book and thus the parent itself.
    QString fromNodeId = record.node.id;
    if (!(asChild && record.block.kind == bookKind)) {
        const Record *parent = findByBlockId(records, *parentBlockId);
        if (!parent) throw StoryRefusal(StoryRefusal::rhythmNodeMissing);
        fromNodeId = parent->node.id;
    }

    const QString title = stage ? QStringLiteral("新大节奏") : QStringLiteral("新小节奏");
    const QString level = stage ? QStringLiteral("major") : QStringLiteral("minor");
    const QString blockId = _newId();
    const QString nodeId = _newId();
    const QString edgeId = _newId();
    // One chapter at the anchor's start is a placeholder for the range, but its chapterCount of 1
    // matters: the rebalance takes it as the new node's weight against the siblings' present
    // lengths.
    const Json payload{{"level", json::toStd(level)},
                       {"graphId", json::toStd(graphId)},
                       {"parentBlockId", json::toStd(*parentBlockId)},
                       {"startChapter", anchorStart},
                       {"endChapter", anchorStart},
                       {"chapterCount", 1},
                       {"plannedWordCount", wordsPerChapter},
                       {"plannedWordsPerChapter", wordsPerChapter},
                       {"order", position}};
    RhythmNodeInsert insert;
    insert.workId = graph.workId;
    insert.graphId = graphId;
    insert.kind = kind;
    insert.blockId = blockId;
    insert.nodeId = nodeId;
    insert.edgeId = edgeId;
    insert.title = title;
    insert.sourceType = QStringLiteral("manual");
    insert.sourceRefJson = sourceRefs(QStringLiteral("graph:") + graphId, parentRef);
    insert.blockPayload = payload;
    insert.nodePayload = Json{{"source", "block"}, {"level", json::toStd(level)}};
    insert.sortOrder = _nodeSortOrder(kind, position);
    insert.fromNodeId = fromNodeId;
    insert.edgeType = stage ? QStringLiteral("book_to_major") : QStringLiteral("major_to_minor");
    insert.createdAt = _repository->clock()->nowMs();

    const QString parentId = *parentBlockId;
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        co_await _repository->insertRhythmNode(tx, insert);
        // The id goes along so that the new node wins the tie at its position, and the node is
        // read again at the end because the rebalance rewrites it after the insert.
        const std::optional<QString> added = nodeId;
        if (stage) {
            co_await _rebalanceMajors(tx, graphId, added);
        } else {
            co_await _rebalanceMinors(tx, graphId, parentId, added);
        }
        co_return co_await _getNode(tx, nodeId);
    };
    co_return co_await executor.transaction(body);
}

// ---- Public operations

QCoro::Task<StoryGraphNode> RhythmTreeMutationService::updateNode(QString nodeId, QString title, QString summary,
                                                                  std::optional<QString> content,
                                                                  std::optional<qint64> startChapter,
                                                                  std::optional<qint64> endChapter) {
    co_return co_await updateNode(_repository->database(), nodeId, title, summary, content, startChapter, endChapter);
}

// Changes the text and range of one node and refits its siblings on both sides. The executor may
// be a transaction the caller already holds; the overload above passes the database itself.
QCoro::Task<StoryGraphNode> RhythmTreeMutationService::updateNode(DatabaseExecutor &executor, QString nodeId,
                                                                  QString title, QString summary,
                                                                  std::optional<QString> content,
                                                                  std::optional<qint64> startChapter,
                                                                  std::optional<qint64> endChapter) {
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        // Read inside the transaction, so the checks and the revision rest on what is stored now.
        const Record record = co_await _getRecord(tx, nodeId);
        Json payload = record.payload;
        if (content) payload["content"] = json::toStd(*content);
        const std::optional<QString> newTitle = title;
        const std::optional<QString> newSummary = summary;
        // The book's range is not edited here: startChapter and endChapter are ignored for it, and
        // just the title, summary and content are saved.
        if (record.block.kind == bookKind) {
            co_await _writeRecord(tx, record, record.order(), payload, newTitle, newSummary);
            co_return co_await _getNode(tx, nodeId);
        }

        QList<Record> records = co_await _listRecords(tx, record.node.graphId);
        // This refuses a node without a known parent, so the empty fallback for parentBlockId
        // below is not reached.
        const RhythmTreeChapterRange parent = _parentRange(record, records);
        const QString parentBlockId = record.parentBlockId().value_or(QString());
        const bool stage = record.block.kind == majorKind;
        const QList<Record> siblings =
            stage ? _majorChildren(parentBlockId, records) : _minorChildren(parentBlockId, records);
        const qsizetype k = indexOfNode(siblings, nodeId);
        if (k < 0) throw RhythmTreeRefusal(RhythmTreeRefusal::nodeMissing);
        // Either end may be left out and then keeps its present value, so moving one edge does not
        // need the other.
        const qint64 s = startChapter.value_or(record.startChapter());
        const qint64 e = endChapter.value_or(record.endChapter());
        const QList<Record> earlier = siblings.mid(0, k);
        const QList<Record> later = siblings.mid(k + 1);
        // A stage keeps a chapter for each of its beats, so its neighbours need that much room.
        if (e < s) throw RhythmTreeRefusal(RhythmTreeRefusal::endBeforeStart);
        // In a book of chapters 1 to 20, with one earlier stage of three beats and one later stage
        // of four, the start may be no lower than 1 + 3 = 4 and the end no higher than 20 - 4 =
        // 16. For beats each sibling counts as one chapter.
        if (s < parent.startChapter + leastChaptersOf(earlier, records)) {
            throw RhythmTreeRefusal(startLeavesNoRoom);
        }
        if (e > parent.endChapter - leastChaptersOf(later, records)) {
            throw RhythmTreeRefusal(RhythmTreeRefusal::endLeavesNoRoom);
        }
        if (e - s + 1 < leastChaptersOf(record, records)) {
            throw RhythmTreeRefusal(rangeTooSmallForBeats);
        }

        // Earlier siblings share the chapters before the new start, later ones those after the new
        // end. With a parent of 1 to 20 and a new range of 6 to 12, that is 5 chapters from 1 and
        // 8 chapters from 13. Both splits are worked out before the first write.
        const QList<RhythmTreeChapterRange> before =
            allocateRhythmChapterRangesWithMinimums(parent.startChapter, s - parent.startChapter, chapterCounts(earlier),
                                                    leastChaptersEach(earlier, records));
        const QList<RhythmTreeChapterRange> after = allocateRhythmChapterRangesWithMinimums(
            e + 1, parent.endChapter - e, chapterCounts(later), leastChaptersEach(later, records));
        const std::optional<QString> noneAdded;
        for (qsizetype i = 0; i < earlier.size(); ++i) {
            const Record &sibling = earlier[i];
            const Json siblingPayload = _copyPayload(sibling.payload, before[i], sibling.wordsPerChapter());
            // The sibling keeps its order, as an edited range does not move nodes among each
            // other. A stage's beats follow at once, since they must fit its new range.
            co_await _writeListed(tx, records, sibling, sibling.order(), siblingPayload);
            const QString siblingBlockId = sibling.block.id;
            if (stage) co_await _refitMinors(tx, records, siblingBlockId, noneAdded);
        }
        const Json nodePayload = _copyPayload(payload, RhythmTreeChapterRange{s, e}, record.wordsPerChapter());
        // Written with _writeRecord because a title and summary go along, which _writeListed does
        // not take. That call leaves the list untouched, so the loop below copies the payload in;
        // without it the beats would be re-fitted to the old range.
        co_await _writeRecord(tx, record, record.order(), nodePayload, newTitle, newSummary);
        for (Record &listed : records) {
            if (listed.node.id == record.node.id) listed.payload = nodePayload;
        }
        const QString blockId = record.block.id;
        if (stage) co_await _refitMinors(tx, records, blockId, noneAdded);
        for (qsizetype i = 0; i < later.size(); ++i) {
            const Record &sibling = later[i];
            const Json siblingPayload = _copyPayload(sibling.payload, after[i], sibling.wordsPerChapter());
            co_await _writeListed(tx, records, sibling, sibling.order(), siblingPayload);
            const QString siblingBlockId = sibling.block.id;
            if (stage) co_await _refitMinors(tx, records, siblingBlockId, noneAdded);
        }
        co_return co_await _getNode(tx, nodeId);
    };
    co_return co_await executor.transaction(body);
}

// Removes a beat, or a stage with all its beats, and shares the parent's chapters out among those
// that remain. The book itself is refused, and so is the last stage of a book or the last beat of
// a stage.
QCoro::Task<> RhythmTreeMutationService::deleteNode(QString nodeId) {
    AppDatabase &db = _repository->database();
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const Record record = co_await _getRecord(tx, nodeId);
        if (record.block.kind == bookKind) throw RhythmTreeRefusal(RhythmTreeRefusal::bookNodeUndeletable);
        const QString graphId = record.node.graphId;
        const QList<Record> records = co_await _listRecords(tx, graphId);
        const std::optional<QString> parentBlockId = record.parentBlockId();
        const bool stage = record.block.kind == majorKind;
        const bool beat = record.block.kind == minorKind;
        if (stage && (!parentBlockId || _majorChildren(*parentBlockId, records).size() <= 1)) {
            throw RhythmTreeRefusal(RhythmTreeRefusal::lastStage);
        }
        if (beat && (!parentBlockId || _minorChildren(*parentBlockId, records).size() <= 1)) {
            throw RhythmTreeRefusal(RhythmTreeRefusal::lastBeat);
        }

        // Nodes and blocks are gathered as two lists so that one call removes them together. For a
        // stage its beats are included, as they would otherwise name a parent that is gone.
        QStringList nodeIds{record.node.id};
        QStringList blockIds{record.block.id};
        if (stage) {
            for (const Record &child : records) {
                if (child.block.kind == minorKind && child.parentBlockId() == record.block.id) {
                    nodeIds << child.node.id;
                    blockIds << child.block.id;
                }
            }
        }
        co_await _repository->deleteRhythmNodes(tx, graphId, nodeIds, blockIds);

        // The rebalance lists the graph again, which it must, since records here still holds what
        // was just deleted. The parent keeps its range.
        if (stage) {
            co_await _rebalanceMajors(tx, graphId);
        } else if (beat && parentBlockId) {
            const QString parentId = *parentBlockId;
            co_await _rebalanceMinors(tx, graphId, parentId);
        }
    };
    co_await db.transaction(body);
}

// ---- Batch creation of children

QCoro::Task<QList<RhythmChildRange>> RhythmTreeMutationService::previewChildRanges(int count, QString parentNodeId) {
    if (count < 1 || count > rhythmAiChildBatchMaxCount) {
        throw RhythmTreeRefusal(RhythmTreeRefusal::childCount);
    }
    AppDatabase &db = _repository->database();
    const Record parent = co_await _getRecord(db, parentNodeId);
    if (parent.block.kind == minorKind) throw RhythmTreeRefusal(RhythmTreeRefusal::beatTakesNoChildren);
    const QList<Record> records = co_await _listRecords(db, parent.node.graphId);
    const bool stages = parent.block.kind == bookKind;
    const QList<Record> existing =
        stages ? _majorChildren(parent.block.id, records) : _minorChildren(parent.block.id, records);
    if (!existing.isEmpty()) throw RhythmTreeRefusal(RhythmTreeRefusal::childrenExist);
    const qint64 chapters = parent.chapterCount();
    // Each child needs a chapter of its own, so four children under a parent of three chapters are
    // refused; the count in the refusal is the number of chapters there are.
    if (chapters < count) {
        throw RhythmTreeRefusal(RhythmTreeRefusal::tooFewChapters, {{QStringLiteral("count"), QString::number(chapters)}});
    }
    QList<RhythmChildRange> ranges;
    // No child has a length yet, so the weights are equal: three children weigh 1, 1, 1.
    const QList<RhythmTreeChapterRange> split = _allocateRanges(parent.startChapter(), chapters, _resolveWeights(count));
    for (const RhythmTreeChapterRange &range : split) {
        ranges << RhythmChildRange{range.startChapter, range.endChapter};
    }
    co_return ranges;
}

QCoro::Task<QList<StoryGraphNode>> RhythmTreeMutationService::createChildrenBatch(
    QList<RhythmAiChildBatchCandidate> children, QString parentNodeId) {
    if (children.isEmpty() || children.size() > rhythmAiChildBatchMaxCount) {
        throw RhythmTreeRefusal(RhythmTreeRefusal::childCount);
    }
    // The texts are checked as a whole before the database is touched. Titles are compared after
    // trimming, so two that differ just in outer spaces count as the same, while a difference in
    // case keeps them apart.
    QSet<QString> titles;
    for (qsizetype i = 0; i < children.size(); ++i) {
        const QString title = TextRules::trim(children[i].title);
        if (title.isEmpty() || TextRules::isBlank(children[i].summary)) {
            throw RhythmTreeRefusal(RhythmTreeRefusal::childFieldsBlank);
        }
        if (titles.contains(title)) {
            throw RhythmTreeRefusal(RhythmTreeRefusal::childTitlesRepeat);
        }
        titles.insert(title);
    }

    AppDatabase &db = _repository->database();
    const Record parent = co_await _getRecord(db, parentNodeId);
    if (parent.block.kind == minorKind) throw RhythmTreeRefusal(RhythmTreeRefusal::beatTakesNoChildren);
    const QString graphId = parent.node.graphId;
    const QList<Record> records = co_await _listRecords(db, graphId);
    const StoryGraph graph = co_await _repository->getGraphOrThrow(db, graphId);
    const Record book = firstBook(records);
    const bool stages = parent.block.kind == bookKind;
    // Used twice, on the list read before the transaction and on the one read inside it, so that
    // both checks ask the same question.
    const auto childrenOf = [&parent, stages](const QList<Record> &listed) {
        return stages ? _majorChildren(parent.block.id, listed) : _minorChildren(parent.block.id, listed);
    };
    if (!childrenOf(records).isEmpty()) throw RhythmTreeRefusal(RhythmTreeRefusal::childrenExist);
    const qint64 chapters = parent.chapterCount();
    if (chapters < children.size()) {
        throw RhythmTreeRefusal(RhythmTreeRefusal::tooFewChapters, {{QStringLiteral("count"), QString::number(chapters)}});
    }
    const QList<RhythmTreeChapterRange> ranges =
        _allocateRanges(parent.startChapter(), chapters, _resolveWeights(int(children.size())));
    // Read once, so all children of a batch carry the same creation and summary time.
    const qint64 now = _repository->clock()->nowMs();
    const qint64 wordsPerChapter = book.wordsPerChapter();

    const QString kind = stages ? majorKind : minorKind;
    const QString level = stages ? QStringLiteral("major") : QStringLiteral("minor");
    const QString summaryLevel = stages ? QStringLiteral("stage") : QStringLiteral("beat");
    const QString edgeType = stages ? QStringLiteral("book_to_major") : QStringLiteral("major_to_minor");
    const StoryTransactionBody<QList<StoryGraphNode>> body =
        [&](DatabaseTransaction &tx) -> QCoro::Task<QList<StoryGraphNode>> {
        // Another batch or a single creation may have added children since the checks.
        const QList<Record> current = co_await _listRecords(tx, graphId);
        if (!childrenOf(current).isEmpty()) throw RhythmTreeRefusal(RhythmTreeRefusal::childrenExist);
        QStringList nodeIds;
        for (qsizetype i = 0; i < children.size(); ++i) {
            const QString title = TextRules::trim(children[i].title);
            const QString summary = TextRules::trim(children[i].summary);
            const RhythmTreeChapterRange &range = ranges[i];
            const qint64 count = range.endChapter - range.startChapter + 1;
            // Index i ties together the candidate, its range and its order, so the children keep
            // the sequence in which they were given. A range of 4 to 6 at 2000 words stores a
            // chapterCount of 3 and a plannedWordCount of 6000.
            const Json payload{{"level", json::toStd(level)},
                               {"graphId", json::toStd(graphId)},
                               {"parentBlockId", json::toStd(parent.block.id)},
                               {"startChapter", range.startChapter},
                               {"endChapter", range.endChapter},
                               {"chapterCount", count},
                               {"plannedWordsPerChapter", wordsPerChapter},
                               {"plannedWordCount", count * wordsPerChapter},
                               {"order", i},
                               {"summaryOrigin", "aiPlan"},
                               {"summaryLevel", json::toStd(summaryLevel)},
                               {"summaryUpdatedAt", now}};
            RhythmNodeInsert insert;
            insert.workId = graph.workId;
            insert.graphId = graphId;
            insert.kind = kind;
            insert.blockId = _newId();
            insert.nodeId = _newId();
            insert.edgeId = _newId();
            insert.title = title;
            insert.summary = summary;
            insert.sourceType = QStringLiteral("ai");
            insert.sourceRefJson =
                sourceRefs(QStringLiteral("graph:") + graphId, QStringLiteral("block:") + parent.block.id);
            insert.blockPayload = payload;
            insert.nodePayload = Json{{"source", "block"}, {"level", json::toStd(level)}, {"summaryOrigin", "aiPlan"}};
            insert.sortOrder = _nodeSortOrder(kind, i);
            insert.fromNodeId = parent.node.id;
            insert.edgeType = edgeType;
            insert.createdAt = now;
            const QString nodeId = insert.nodeId;
            co_await _repository->insertRhythmNode(tx, insert);
            nodeIds << nodeId;
        }
        // The rebalance reads the parent again, so the stored ranges end up fitted to it as it
        // stands inside the transaction. No added id is passed, because the children were given
        // distinct orders and cannot tie.
        if (stages) {
            co_await _rebalanceMajors(tx, graphId);
        } else {
            const QString parentBlockId = parent.block.id;
            co_await _rebalanceMinors(tx, graphId, parentBlockId);
        }
        QList<StoryGraphNode> created;
        // Read back after the rebalance, so the caller gets the nodes as finally stored, in the
        // order of the candidates.
        for (const QString &nodeId : nodeIds) created << co_await _getNode(tx, nodeId);
        co_return created;
    };
    co_return co_await db.transaction(body);
}

} // namespace inkvale
