/*
 * Works out which summaries of a rhythm tree a changed summary touches, and reads the texts needed
 * to bring them in line. previewRhythmSummaryImpact flattens the graph, its blocks and the work's
 * chapters into a list of child-to-parent links for planSummaryImpact. synchronizeSummaries turns
 * that plan into a batch, whose targets are read through readSummaryTarget.
 * readSummaryChildrenContext collects the summaries directly below one node. Parent links are
 * stored in block payloads as block ids while the plan speaks of node ids, so the code translates
 * between the two.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/summary_sync.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {

// The three levels from the top down: stages hang under a book and beats under a stage. Chapters
// come below the beats, but they are joined by chapter range and not by a payload link.
constexpr QLatin1StringView summarySyncBookKind{"rhythm_book"};
constexpr QLatin1StringView summarySyncStageKind{"rhythm_major"};
constexpr QLatin1StringView summarySyncBeatKind{"rhythm_minor"};

// Both the work and the graph kind must match. A graph id alone proves neither, so the methods
// here call this before they use a bundle's nodes.
void summarySyncRequireTreeOfWork(const StoryGraphBundle &bundle, const QString &workId) {
    if (bundle.graph.workId != workId || bundle.graph.kind != QLatin1String("rhythm_tree")) {
        throw StoryRefusal(StoryRefusal::rhythmTreeOfOtherWork);
    }
}

// A missing key and a value that is not a string both count as having no parent.
std::optional<QString> summarySyncParentBlockId(const Json &payload) {
    const auto it = payload.find("parentBlockId");
    if (it == payload.end() || !it->is_string()) return std::nullopt;
    return json::toQString(it->get<std::string>());
}

// The blocks the bundle's nodes name that belong to the work, read in one query.
QCoro::Task<QHash<QString, StoryBlock>> summarySyncWorkBlocks(AppDatabase *database, StoryGraphBundle bundle, QString workId) {
    QStringList ids;
    QSet<QString> seen;
    for (const StoryGraphNode &node : bundle.nodes) {
        // Several nodes may name the same block; the set keeps each id once in the query while the
        // list keeps the order of the nodes.
        if (node.blockId && !seen.contains(*node.blockId)) {
            seen.insert(*node.blockId);
            ids << *node.blockId;
        }
    }
    QHash<QString, StoryBlock> blocks;
    // With no ids there is nothing to look up, so the query is skipped.
    if (ids.isEmpty()) co_return blocks;
    const QList<StoryBlock> rows = co_await database->storyBlocks().listByIds(*database, ids);
    for (const StoryBlock &block : rows) {
        // Blocks of another work are dropped without an error. Callers then find no entry for them
        // and leave their nodes out.
        if (block.workId == workId) blocks.insert(block.id, block);
    }
    co_return blocks;
}

} // namespace

// Both ends of the range count: a block covering 3 to 5 contains chapters 3, 4 and 5. A block
// without a readable range contains none.
bool StoryRepository::_blockContainsChapterNumber(const StoryBlock &block, qint64 chapterNumber) {
    const std::optional<RhythmTreeChapterRange> range = _rangeFromBlockPayload(block);
    return range && range->startChapter <= chapterNumber && chapterNumber <= range->endChapter;
}

// Builds one dependency entry per rhythm node and per chapter, then lets planSummaryImpact work
// out what sourceId affects. Nothing is written.
QCoro::Task<SummaryImpactPlan> StoryRepository::previewRhythmSummaryImpact(QString sourceId, QString graphId,
                                                                           QString workId) {
    const StoryGraphBundle bundle = co_await getGraphBundle(graphId);
    summarySyncRequireTreeOfWork(bundle, workId);
    const QHash<QString, StoryBlock> blocks = co_await summarySyncWorkBlocks(_database.get(), bundle, workId);

    // Block id -> node id, for the nodes whose block was kept; each payload decoded once.
    QHash<QString, QString> nodeOfBlock;
    // This map has to be complete before the next loop, because a child may come before its parent
    // in the bundle. When two nodes share a block, the later one stands for it.
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.blockId && blocks.contains(*node.blockId)) nodeOfBlock.insert(*node.blockId, node.id);
    }
    QList<SummaryDependencyNode> nodes;
    struct Beat {
        QString nodeId;
        RhythmTreeChapterRange range;
    };
    QList<Beat> beats;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (!node.blockId || !blocks.contains(*node.blockId)) continue;
        if (node.nodeType != summarySyncBookKind && node.nodeType != summarySyncStageKind && node.nodeType != summarySyncBeatKind) {
            continue;
        }
        const StoryBlock &block = blocks[*node.blockId];
        const Json payload = _decodeObject(block.payloadJson);
        SummaryDependencyNode dependency{node.id, std::nullopt};
        // The payload names the parent's block and the plan needs the parent's node. A parent
        // block that no kept node carries leaves the entry without a parent.
        if (const std::optional<QString> parentBlock = summarySyncParentBlockId(payload)) {
            const auto parent = nodeOfBlock.constFind(*parentBlock);
            if (parent != nodeOfBlock.constEnd()) dependency.parentId = *parent;
        }
        nodes << dependency;
        if (node.nodeType == summarySyncBeatKind) {
            // A beat without a readable range still takes part as a node, but no chapter can be
            // attached to it.
            if (const std::optional<RhythmTreeChapterRange> range = _rangeFromPayloadObject(payload)) {
                beats.append({node.id, *range});
            }
        }
    }

    const QList<StoryChapter> chapters = co_await listChapters(workId);
    for (const StoryChapter &chapter : chapters) {
        // sortOrder counts from 0 and ranges count from 1, so the chapter with sortOrder 5 is
        // chapter 6 and falls in a beat covering 6 to 10.
        const qint64 number = chapter.sortOrder + 1;
        std::optional<QString> beatId;
        for (const Beat &beat : beats) {
            if (beat.range.startChapter > number || number > beat.range.endChapter) continue;
            // The loop runs on after the first match to catch overlaps. With beats 1 to 5 and 5 to
            // 9, chapter 5 matches both and the whole preview is refused, since a chapter can have
            // only one parent.
            if (beatId) throw StoryRefusal(StoryRefusal::chapterInSeveralMinorRhythms,
                                           {{QStringLiteral("chapter"), chapter.id}});
            beatId = beat.nodeId;
        }
        // A chapter that no beat covers is still listed, with no parent.
        nodes << SummaryDependencyNode{chapter.id, beatId};
    }
    co_return planSummaryImpact(sourceId, nodes);
}

QCoro::Task<SummaryBatchResult> StoryRepository::synchronizeSummaries(
    QString sourceId, std::function<QCoro::Task<QString>(SummaryTargetSnapshot)> generate, QString graphId,
    SummaryPropagationIntent intent, QString workId) {
    const SummaryImpactPlan plan = co_await previewRhythmSummaryImpact(sourceId, graphId, workId);
    const SummarySyncBatch batch = prepareSummarySync(SummarySyncRequest{plan, intent});
    // The reader captures its ids by value and returns the task of readSummaryTarget, so each call
    // reads the target as it stands at that moment and not as it was when the plan was made.
    const SummaryTargetRead read = [this, graphId, workId](QString targetId) {
        return readSummaryTarget(graphId, targetId, workId);
    };
    co_return co_await executeSummaryBatch(batch, generate, read);
}

// Accepts a chapter id, a node id or a block id. Chapters are tried first; a chapter of another
// work is not accepted and the search goes on in the graph.
QCoro::Task<SummaryTargetSnapshot> StoryRepository::readSummaryTarget(QString graphId, QString targetId,
                                                                      QString workId) {
    const SqlValue chapterKey(targetId);
    const std::optional<StoryChapter> chapter = co_await _database->storyChapters().findByKey(*_database, chapterKey);
    if (chapter && chapter->workId == workId) {
        co_return SummaryTargetSnapshot{chapter->id, chapter->summary, chapter->revision, true};
    }
    const StoryGraphBundle bundle = co_await getGraphBundle(graphId);
    summarySyncRequireTreeOfWork(bundle, workId);
    std::optional<QString> blockId;
    for (const StoryGraphNode &node : bundle.nodes) {
        // The first node that matches by either id is taken. The snapshot returned below carries
        // the block's id even when the caller passed a node id.
        if (node.blockId && (node.id == targetId || *node.blockId == targetId)) {
            blockId = node.blockId;
            break;
        }
    }
    if (!blockId) throw StoryRefusal(StoryRefusal::syncTargetMissing);
    const std::optional<StoryBlock> block = co_await getBlock(*blockId);
    // The graph belongs to the work, but a node may still name a block that is gone or belongs to
    // another work, so the block is checked by itself.
    if (!block || block->workId != workId) throw StoryRefusal(StoryRefusal::syncTargetMissing);
    co_return SummaryTargetSnapshot{block->id, block->summary, block->revision, false};
}

QCoro::Task<QString> StoryRepository::readSummaryChildrenContext(QString graphId, QString targetId, QString workId) {
    const StoryGraphBundle bundle = co_await getGraphBundle(graphId);
    summarySyncRequireTreeOfWork(bundle, workId);
    QList<StoryGraphNode> matches;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.id == targetId || (node.blockId && *node.blockId == targetId)) matches << node;
    }
    // Exactly one node must match. Two nodes sharing the block would leave it open whose children
    // are meant, so that is refused just like no match.
    if (matches.size() != 1 || !matches.first().blockId) throw StoryRefusal(StoryRefusal::parentRhythmMissing);
    const StoryGraphNode target = matches.first();

    QStringList lines;
    if (target.nodeType == summarySyncBeatKind) {
        const std::optional<StoryBlock> block = co_await getBlock(*target.blockId);
        if (!block) throw StoryRefusal(StoryRefusal::minorRhythmRecordMissing);
        if (const std::optional<RhythmTreeChapterRange> range = _rangeFromBlockPayload(*block)) {
            const QList<StoryChapter> chapters = co_await listChapters(workId);
            for (const StoryChapter &chapter : chapters) {
                const qint64 number = chapter.sortOrder + 1;
                if (number < range->startChapter || number > range->endChapter) continue;
                // One blank chapter summary refuses the whole request, so the caller never gets a
                // context with a silent gap. The title tells the author which chapter to fill.
                if (TextRules::isBlank(chapter.summary)) {
                    throw StoryRefusal(StoryRefusal::chapterSummaryBlank, {{QStringLiteral("title"), chapter.title}});
                }
                lines << QStringLiteral("第") + QString::number(number) + QStringLiteral("章 ") + chapter.title +
                             QStringLiteral("：") + chapter.summary;
            }
        }
    } else if (target.nodeType == summarySyncBookKind || target.nodeType == summarySyncStageKind) {
        const QString childKind = target.nodeType == summarySyncBookKind ? summarySyncStageKind : summarySyncBeatKind;
        QList<StoryGraphNode> children;
        for (const StoryGraphNode &node : bundle.nodes) {
            if (node.nodeType == childKind && node.blockId) children << node;
        }
        std::stable_sort(children.begin(), children.end(), [](const StoryGraphNode &a, const StoryGraphNode &b) {
            return a.sortOrder < b.sortOrder;
        });
        // summarySyncWorkBlocks looks only at the nodes of a bundle, so one holding just the
        // children is enough and keeps the query to their blocks.
        StoryGraphBundle childBundle;
        childBundle.nodes = children;
        const QHash<QString, StoryBlock> blocks = co_await summarySyncWorkBlocks(_database.get(), childBundle, workId);
        for (const StoryGraphNode &child : children) {
            const auto found = blocks.constFind(*child.blockId);
            if (found == blocks.constEnd()) continue;
            // target.blockId was checked above to hold a value, so a child without a parent link
            // can never compare equal here.
            if (summarySyncParentBlockId(_decodeObject(found->payloadJson)) != target.blockId) continue;
            if (TextRules::isBlank(found->summary)) {
                throw StoryRefusal(StoryRefusal::childSummaryBlank, {{QStringLiteral("title"), found->title}});
            }
            lines << found->title + QStringLiteral("：") + found->summary;
        }
    }
    // Reached with no lines when a beat has no range or no chapters in it, when no child links to
    // the target, or when the node is of another kind.
    if (lines.isEmpty()) throw StoryRefusal(StoryRefusal::noChildSummaries);
    // A literal backslash and "n", not a line break: the children text has always been sent so.
    co_return lines.join(QStringLiteral("\\n"));
}

} // namespace inkvale
