/*
 * Keeps the chapter ranges in a rhythm tree in line with the chapters of a work. The tree has
 * three levels, a book, its stages (majors) and their beats (minors), and each range sits in the
 * JSON payload of its block. A chapter change loads the tree, asks a policy for a plan, writes the
 * planned ranges and then derives stage spans from beats and the book span from stages. That order
 * matters, since each level is computed from the one below. A separate reconcile pass works over
 * all rhythm blocks of a work and can widen parents but not shrink them.
 */
#include "features/story/data/story_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/data/rhythm_tree_blocks.h"
#include "features/story/domain/rhythm_chapter_range_policy.h"
#include "features/story/domain/rhythm_range_allocation.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView rhythmTreeKind{"rhythm_tree"};

// "startChapter", "endChapter" and "chapterCount" always move together.
void putRange(Json &payload, const RhythmChapterNumberRange &range) {
    // The count is derived from the range at the moment of writing, so the three members cannot
    // disagree after this call.
    payload["startChapter"] = range.startChapter;
    payload["endChapter"] = range.endChapter;
    payload["chapterCount"] = range.chapterCount();
}

// The message carries the block id, its kind, the key and the JSON type found, enough to locate
// the bad row without a debugger.
[[noreturn]] void throwRhythmTypeError(const StoryBlock &block, const char *key, const Json &value) {
    throw RhythmTreeOutlineDataError(QStringLiteral("Rhythm block %1 (%2): \"%3\" must be a number, found %4")
                                         .arg(block.id, block.kind, QString::fromLatin1(key),
                                              QString::fromLatin1(value.type_name())));
}

// A number member truncated toward zero; none when absent or null, a data error naming the
// block and the key for any other type.
std::optional<qint64> rhythmNumber(const StoryBlock &block, const Json &payload, const char *key) {
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null()) return std::nullopt;
    if (it->is_number()) return truncatedRhythmNumber(*it);
    throwRhythmTypeError(block, key, *it);
}

// A missing start reads as 1 and a missing end reads as the start. An empty payload gives 1 to 1,
// a lone start of 4 gives 4 to 4, and a lone end of 5 gives 1 to 5.
RhythmChapterNumberRange rangeIn(const StoryBlock &block, const Json &payload) {
    const qint64 start = rhythmNumber(block, payload, "startChapter").value_or(1);
    return {start, rhythmNumber(block, payload, "endChapter").value_or(start)};
}

// A parent of the wrong JSON type counts as no parent, unlike the numbers above, where a wrong
// type throws. An empty string also means no parent.
std::optional<QString> parentIn(const Json &payload) {
    const auto it = payload.find("parentBlockId");
    if (it == payload.end() || !it->is_string()) return std::nullopt;
    const QString parent = json::toQString(it->get<std::string>());
    if (parent.isEmpty()) return std::nullopt;
    return parent;
}

// The range comes from the facts gathered while loading, not from decoding the payload again, so
// the owner matches the tree that the plan is made from.
std::optional<RhythmRangeOwner> ownerIn(const RhythmTreeBlocks &tree, const std::optional<StoryBlock> &block) {
    if (!block) return std::nullopt;
    return RhythmRangeOwner{block->id, tree.factsOf(*block).range};
}

} // namespace

// The error code is passed on unchanged, so code that tells failures apart by code still can; just
// the message gains the block id and kind.
Json StoryRepository::_decodeRhythmPayload(const StoryBlock &block) {
    try {
        return _decodeObject(block.payloadJson);
    } catch (const AppException &error) {
        // The stored row must be findable from the message alone.
        throw AppException(error.code(), QStringLiteral("Rhythm block %1 (%2): %3").arg(block.id, block.kind,
                                                                                         error.message()));
    }
}

// Reads on the database itself, outside any transaction. Code that is already in one uses the
// overload below with its own executor, so that it sees its own uncommitted writes.
QCoro::Task<std::optional<StoryGraph>> StoryRepository::findRhythmGraph(QString workId) {
    co_return co_await _findRhythmGraph(*_database, workId);
}

QCoro::Task<std::optional<StoryGraph>> StoryRepository::_findRhythmGraph(DatabaseExecutor &executor, QString workId) {
    co_return co_await _database->storyGraphs().firstOfKind(executor, workId, rhythmTreeKind);
}

// Goes from nodes to blocks, so a block with no node in this graph is not returned. Nodes without
// a block are skipped, and a block shared by two nodes is requested once.
QCoro::Task<QList<StoryBlock>> StoryRepository::_listGraphBlocks(DatabaseExecutor &executor, QString graphId) {
    const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByGraph(executor, graphId);
    QStringList blockIds;
    QSet<QString> seen;
    for (const StoryGraphNode &node : nodes) {
        if (node.blockId && !seen.contains(*node.blockId)) {
            seen.insert(*node.blockId);
            blockIds << *node.blockId;
        }
    }
    // With no ids there is nothing to look up, so the block query is not run with an empty list.
    if (blockIds.isEmpty()) co_return QList<StoryBlock>();
    co_return co_await _database->storyBlocks().listByIds(executor, blockIds);
}

// Loads the tree in two passes: first it sorts blocks by kind and records order, parent and range
// for each, then it puts stages and beats in reading order. The append path relies on that result,
// because it takes the last list entry as the end of the outline. One malformed payload makes the
// whole load throw.
QCoro::Task<RhythmTreeBlocks> StoryRepository::_rhythmBlocks(DatabaseExecutor &executor, QString graphId) {
    const QList<StoryBlock> blocks = co_await _listGraphBlocks(executor, graphId);
    RhythmTreeBlocks tree;
    for (const StoryBlock &block : blocks) {
        const bool book = block.kind == QLatin1String("rhythm_book");
        const bool major = block.kind == QLatin1String("rhythm_major");
        const bool minor = block.kind == QLatin1String("rhythm_minor");
        if (!book && !major && !minor) continue;
        const Json payload = _decodeRhythmPayload(block);
        // Facts are stored for each block before any sorting, since the sorting below reads them.
        // A missing order counts as 0.
        tree.facts.insert(block.id, {rhythmNumber(block, payload, "order").value_or(0), parentIn(payload),
                                     rangeIn(block, payload)});
        if (book) {
            tree.book = block;
        } else if (major) {
            tree.majors << block;
        } else {
            tree.minors << block;
        }
    }
    // Remembers each stage's order by id, so that beats can be sorted by their stage without a
    // search per beat.
    QHash<QString, qint64> stageOrder;
    QList<std::pair<qint64, StoryBlock>> majors;
    for (const StoryBlock &major : tree.majors) {
        const qint64 order = tree.factsOf(major).order;
        stageOrder.insert(major.id, order);
        majors.append({order, major});
    }
    // The sort is stable, so stages with equal order keep the sequence in which the database
    // listed them.
    std::stable_sort(majors.begin(), majors.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    tree.majors.clear();
    for (const auto &[order, major] : majors) tree.majors << major;

    // Beats in tree order: by their stage's order, then their own.
    QList<std::tuple<qint64, qint64, StoryBlock>> minors;
    // A beat with no parent, or with a parent that is not a stage of this tree, is sorted as if
    // its stage had order 0.
    for (const StoryBlock &minor : tree.minors) {
        const RhythmTreeBlocks::Facts facts = tree.factsOf(minor);
        minors.append({facts.parent ? stageOrder.value(*facts.parent, 0) : 0, facts.order, minor});
    }
    // With stage A at 0 and B at 1, beats b1 (B, 0), a2 (A, 1) and a1 (A, 0) get the keys (1, 0),
    // (0, 1) and (0, 0), and come out as a1, a2, b1.
    std::stable_sort(minors.begin(), minors.end(), [](const auto &a, const auto &b) {
        if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
        return std::get<1>(a) < std::get<1>(b);
    });
    tree.minors.clear();
    for (const auto &entry : minors) tree.minors << std::get<2>(entry);
    co_return tree;
}

// An append can extend the end of the outline but moves no later chapter, hence the false flag.
QCoro::Task<> StoryRepository::syncRhythmRangeAfterChapterAppend(qint64 chapterNumber, QString workId) {
    co_await _syncRhythmRanges(workId, chapterNumber, 1, false);
}

// An insert pushes the chapters behind it up by one, so existing ranges may have to shift, which
// the true flag selects.
QCoro::Task<> StoryRepository::syncRhythmRangeAfterChapterInsert(qint64 chapterNumber, QString workId) {
    co_await _syncRhythmRanges(workId, chapterNumber, 1, true);
}

// The check for a tree runs before the transaction to stay cheap; the steps inside look the graph
// up again, so a tree removed in between is simply skipped.
QCoro::Task<> StoryRepository::_syncRhythmRanges(QString workId, qint64 firstNumber, qint64 count, bool insertsBefore) {
    // Most works have no tree: that is told without taking the write lock.
    if (count < 1 || !co_await findRhythmGraph(workId)) co_return;
    const StoryTransactionBody<> body = [this, workId, firstNumber, count,
                                         insertsBefore](DatabaseTransaction &tx) -> QCoro::Task<> {
        if (!insertsBefore) {
            // Appends only ever extend the last ranges: the last number does what each would.
            co_await _syncRhythmRangeAfterChapterAppend(tx, firstNumber + count - 1, workId);
            co_return;
        }
        // Inserts are replayed one at a time, because each step reloads the tree as the step
        // before left it. Two chapters inserted at 5 run as an insert at 5 and then one at 6.
        for (qint64 i = 0; i < count; ++i) co_await _syncRhythmRangeAfterChapterInsert(tx, firstNumber + i, workId);
    };
    co_await _database->transaction(body);
}

// Just the last beat in tree order can grow here, together with the stage and book that own it. A
// work without a tree, or a tree without beats, is left as it is.
QCoro::Task<> StoryRepository::_syncRhythmRangeAfterChapterAppend(DatabaseExecutor &executor, qint64 chapterNumber,
                                                                  QString workId) {
    const std::optional<StoryGraph> graph = co_await _findRhythmGraph(executor, workId);
    if (!graph) co_return;
    // The tree is held by a shared pointer because the plan step updates its facts in place and
    // hands the same object on to the recompute.
    auto tree = std::make_shared<RhythmTreeBlocks>(co_await _rhythmBlocks(executor, graph->id));
    if (tree->minors.isEmpty()) co_return;
    const StoryBlock &lastBeat = tree->minors.last();
    const RhythmTreeBlocks::Facts beat = tree->factsOf(lastBeat);
    std::optional<StoryBlock> stage;
    if (beat.parent) {
        for (const StoryBlock &major : tree->majors) {
            if (major.id == *beat.parent) stage = major;
        }
    }
    // A last beat with no parent, or with one that is not among the stages, falls back to the last
    // stage in order. With no stages at all the policy gets none.
    if (!stage && !tree->majors.isEmpty()) stage = tree->majors.last();
    const RhythmBeatSlot slot{lastBeat.id, beat.order, beat.range};
    const RhythmChapterRangePlan plan =
        RhythmChapterRangePolicy::extendForAppend(ownerIn(*tree, tree->book), slot, ownerIn(*tree, stage), chapterNumber);
    co_await _applyRhythmRangePlan(executor, graph->id, plan, tree);
}

// In contrast to the append path, all beats go to the policy, since an insert in the middle can
// move any beat behind it. The book and the last stage are passed as owners.
QCoro::Task<> StoryRepository::_syncRhythmRangeAfterChapterInsert(DatabaseExecutor &executor, qint64 chapterNumber,
                                                                  QString workId) {
    const std::optional<StoryGraph> graph = co_await _findRhythmGraph(executor, workId);
    if (!graph) co_return;
    auto tree = std::make_shared<RhythmTreeBlocks>(co_await _rhythmBlocks(executor, graph->id));
    QList<RhythmBeatSlot> beatSlots;
    for (const StoryBlock &beat : tree->minors) {
        const RhythmTreeBlocks::Facts facts = tree->factsOf(beat);
        beatSlots << RhythmBeatSlot{beat.id, facts.order, facts.range};
    }
    // The stages are already sorted by order, so the last entry is the final stage of the outline.
    const std::optional<StoryBlock> lastStage =
        tree->majors.isEmpty() ? std::nullopt : std::optional<StoryBlock>(tree->majors.last());
    const RhythmChapterRangePlan plan =
        RhythmChapterRangePolicy::shiftForInsert(beatSlots, ownerIn(*tree, tree->book), ownerIn(*tree, lastStage),
                                                                             chapterNumber);
    co_await _applyRhythmRangePlan(executor, graph->id, plan, tree);
}

// Writes a plan and then brings stages and book in line with it. Passing the tree that the plan
// was made from spares a second load; without it the recompute reads the tree itself. A passed
// tree is changed in memory, so its facts hold the new ranges afterwards.
QCoro::Task<> StoryRepository::_applyRhythmRangePlan(DatabaseExecutor &executor, QString graphId,
                                                     RhythmChapterRangePlan plan, std::shared_ptr<RhythmTreeBlocks> read) {
    // An empty plan also skips the recompute, so spans that were already out of step are not
    // touched by it.
    if (plan.rangeUpdates.isEmpty()) co_return;
    if (read) {
        // The tree as it stands once the plan is written.
        for (const RhythmBeatRangeUpdate &update : plan.rangeUpdates) {
            // A planned block that is not in the loaded tree is skipped in memory, but its row is
            // still written below.
            const auto it = read->facts.find(update.blockId);
            if (it != read->facts.end()) it->range = update.range;
        }
    }
    // The plan and the spans derived from it land together or not at all.
    const StoryTransactionBody<> body = [this, graphId, plan, read](DatabaseTransaction &tx) -> QCoro::Task<> {
        for (const RhythmBeatRangeUpdate &update : plan.rangeUpdates) {
            co_await _writeRhythmRange(tx, update.blockId, update.range);
        }
        // Must follow the range writes: when no tree was passed, the recompute reads the beats
        // back from these rows.
        co_await _recomputeDerivedRhythmRanges(tx, graphId, read);
    };
    co_await executor.transaction(body);
}

// Reads the row afresh and changes just the range members, so other payload data, including an
// order written a moment before in the same transaction, is kept. A block that no longer exists is
// ignored.
QCoro::Task<> StoryRepository::_writeRhythmRange(DatabaseExecutor &executor, QString blockId,
                                                 RhythmChapterNumberRange range) {
    const SqlValue key(blockId);
    const std::optional<StoryBlock> block = co_await _database->storyBlocks().findByKey(executor, key);
    if (!block) co_return;
    Json payload = _decodeRhythmPayload(*block);
    putRange(payload, range);
    StoryBlocksCompanion change;
    change.payloadJson = json::dump(payload);
    // Each write counts as one revision, so callers compare ranges first where they want to avoid
    // a needless step.
    change.revision = block->revision + 1;
    change.updatedAt = _now();
    co_await _database->storyBlocks().updateByKey(executor, change, key);
}

// Works from the bottom up. Spans are computed anew from the children and can shrink as well as
// grow. The given tree must already hold the current beat ranges, as it is trusted over the
// database.
QCoro::Task<> StoryRepository::_recomputeDerivedRhythmRanges(DatabaseExecutor &executor, QString graphId,
                                                             std::shared_ptr<const RhythmTreeBlocks> read) {
    if (!read) read = std::make_shared<const RhythmTreeBlocks>(co_await _rhythmBlocks(executor, graphId));
    const RhythmTreeBlocks &tree = *read;
    // Takes the smallest start and the largest end of the non-empty ranges, so 1 to 3 and 6 to 8
    // give 1 to 8 with the gap included. With no usable range there is no span, which callers read
    // as leaving the stored value.
    const auto span = [](const QList<RhythmChapterNumberRange> &ranges) -> std::optional<RhythmChapterNumberRange> {
        std::optional<RhythmChapterNumberRange> result;
        for (const RhythmChapterNumberRange &range : ranges) {
            if (range.isEmpty()) continue;
            if (!result) {
                result = range;
            } else {
                result->startChapter = std::min(result->startChapter, range.startChapter);
                result->endChapter = std::max(result->endChapter, range.endChapter);
            }
        }
        return result;
    };
    QHash<QString, QList<RhythmChapterNumberRange>> beatsByStage;
    for (const StoryBlock &beat : tree.minors) {
        const RhythmTreeBlocks::Facts facts = tree.factsOf(beat);
        // Beats without a parent belong to no stage and so do not affect the stage or book spans.
        if (facts.parent) beatsByStage[*facts.parent] << facts.range;
    }
    QList<RhythmChapterNumberRange> stageRanges;
    for (const StoryBlock &stage : tree.majors) {
        const QList<RhythmChapterNumberRange> beats = beatsByStage.value(stage.id);
        const RhythmChapterNumberRange stored = tree.factsOf(stage).range;
        // A stage without beats, or with nothing but empty ones, keeps its stored range; that
        // range still counts towards the book.
        const std::optional<RhythmChapterNumberRange> derived = beats.isEmpty() ? std::nullopt : span(beats);
        if (derived && *derived != stored) co_await _writeRhythmRange(executor, stage.id, *derived);
        // The tree is read-only here, so the new stage span is collected on the side. Taking the
        // stage facts for the book instead would use the old values.
        stageRanges << derived.value_or(stored);
    }
    if (!tree.book) co_return;
    const std::optional<RhythmChapterNumberRange> bookSpan = span(stageRanges);
    if (bookSpan && *bookSpan != tree.factsOf(*tree.book).range) {
        co_await _writeRhythmRange(executor, tree.book->id, *bookSpan);
    }
}

// Returns how many blocks were rewritten. It looks at all rhythm blocks of the work, not just
// those with a node in the graph, and it lets a parent keep a range wider than its children. If
// parents already cover their children, it writes nothing and returns 0.
QCoro::Task<int> StoryRepository::reconcileRhythmRanges(QString workId) {
    const QList<StoryGraph> graphs = co_await _database->storyGraphs().listByWork(*_database, workId);
    if (std::none_of(graphs.begin(), graphs.end(), [](const StoryGraph &graph) { return graph.kind == rhythmTreeKind; })) {
        co_return 0;
    }
    const QList<StoryBlock> blocks = co_await _database->storyBlocks().listByWork(*_database, workId);
    // Working starts equal to stored and is then widened; the difference decides what gets
    // written. The block pointer refers into the list loaded above, which must stay alive and
    // unchanged while members are in use.
    struct Member {
        const StoryBlock *block;
        QString level;
        RhythmChapterNumberRange stored;
        RhythmChapterNumberRange working;
        QString parent;
        Json payload;
    };
    QList<Member> members;
    QHash<QString, qsizetype> indexById;
    for (const StoryBlock &block : blocks) {
        if (block.kind != QLatin1String("rhythm_book") && block.kind != QLatin1String("rhythm_major") &&
            block.kind != QLatin1String("rhythm_minor")) {
            continue;
        }
        const Json payload = _decodeRhythmPayload(block);
        const std::optional<qint64> start = rhythmNumber(block, payload, "startChapter");
        const std::optional<qint64> end = rhythmNumber(block, payload, "endChapter");
        // Both ends must be present. Otherwise the block takes no part, neither as a parent to
        // widen nor as a child, where the tree loader would fill in defaults.
        if (!start || !end) continue;
        // A level given in the payload takes precedence over the block's kind; the kind is used
        // just when that text is blank.
        QString level = TextRules::trim(json::readString(payload, "level"));
        if (level.isEmpty()) {
            level = block.kind == QLatin1String("rhythm_book")    ? QStringLiteral("book")
                    : block.kind == QLatin1String("rhythm_major") ? QStringLiteral("major")
                                                                  : QStringLiteral("minor");
        }
        const RhythmChapterNumberRange range{*start, *end};
        // The index is taken before the append, so it is the position the new member is about to
        // get.
        indexById.insert(block.id, members.size());
        members.append({&block, level, range, range, TextRules::trim(json::readString(payload, "parentBlockId")), payload});
    }
    // Stretches each parent to cover its children at one level. A parent at 1 to 5 with a child at
    // 4 to 9 becomes 1 to 9. Children without a known parent are passed over.
    const auto widen = [&](const QString &level) {
        for (const Member &child : std::as_const(members)) {
            if (child.level != level || child.parent.isEmpty()) continue;
            const auto parent = indexById.constFind(child.parent);
            if (parent == indexById.constEnd()) continue;
            RhythmChapterNumberRange &range = members[*parent].working;
            range.startChapter = std::min(range.startChapter, child.working.startChapter);
            range.endChapter = std::max(range.endChapter, child.working.endChapter);
        }
    };
    // Beats must be handled before stages. With a beat at 9 to 12, its stage at 5 to 8 becomes 5
    // to 12, and the second call then takes a book at 1 to 8 up to 12. In reverse order the book
    // would miss that growth.
    widen(QStringLiteral("minor"));
    widen(QStringLiteral("major"));
    int written = 0;
    for (const Member &member : std::as_const(members)) {
        // Beat ranges are the source for the spans and are not rewritten here. Parents that did
        // not change are skipped as well, so a second run finds nothing to write.
        if (member.level == QLatin1String("minor") || member.working == member.stored) continue;
        Json payload = member.payload;
        putRange(payload, member.working);
        co_await _updateBlockRecord(member.block->id, payload, std::nullopt, std::nullopt, std::nullopt);
        ++written;
    }
    co_return written;
}

// Used where chapters have been added already. Any standard exception from the sync ends here as a
// log entry, so the caller sees success either way and cannot tell whether the ranges moved.
QCoro::Task<> StoryRepository::_syncRhythmRangesAfterAdd(QString workId, qint64 firstNumber, qint64 count,
                                                         bool insertsBefore) {
    try {
        co_await _syncRhythmRanges(workId, firstNumber, count, insertsBefore);
    } catch (const std::exception &error) {
        // The chapters are stored; a damaged outline must not turn that into a failure the
        // author would retry into a duplicate. The next append or range edit covers them.
        const auto *app = dynamic_cast<const AppException *>(&error);
        // The log holds the work id, the first chapter number and the error code, but not the
        // message. Exceptions that are not an AppException are logged as unknown.
        AppDiagnostics::log(QStringLiteral("[rhythm] range sync failed work=%1 chapter=%2 code=%3")
                                .arg(workId)
                                .arg(firstNumber)
                                .arg(app ? app->code() : QStringLiteral("unknown")));
    }
}

// Holds no logic of its own; how the chapters are split by weight is decided in the allocation
// function.
QList<RhythmTreeChapterRange> StoryRepository::_allocateChapterRanges(qint64 firstChapter, qint64 chapterTotal,
                                                                      const QList<qint64> &weights) {
    return allocateRhythmChapterRanges(firstChapter, chapterTotal, weights);
}

} // namespace inkvale
