#include "features/ai/data/rhythm_hierarchy_reader.h"

#include "data/database/story_graphs_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"

namespace inkvale {

namespace {

bool holds(const RhythmTreeOutlineNode &beat, qint64 number) {
    return beat.startChapter <= number && number <= beat.endChapter;
}

// The outline's beats in its node order.
QList<const RhythmTreeOutlineNode *> beatsOf(const RhythmTreeOutline &outline) {
    QList<const RhythmTreeOutlineNode *> beats;
    for (const QString &id : outline.nodeIds) {
        const auto node = outline.nodesById.constFind(id);
        if (node != outline.nodesById.constEnd() && node->level == RhythmTreeOutlineLevel::beat) beats << &*node;
    }
    return beats;
}

QStringList bodyChapterIds(const QList<StoryChapter> &chapters) {
    QStringList ids;
    for (const StoryChapter &chapter : chapters) {
        if (chapter.kind == QLatin1String("chapter")) ids << chapter.id;
    }
    return ids;
}

} // namespace

bool RhythmHierarchy::hasBook() const {
    if (!outline) return false;
    for (const RhythmTreeOutlineNode &node : outline->nodesById) {
        if (node.level == RhythmTreeOutlineLevel::book && !node.isPlaceholder()) return true;
    }
    return false;
}

int RhythmHierarchy::_countLevel(RhythmTreeOutlineLevel level) const {
    if (!outline) return 0;
    int count = 0;
    for (const RhythmTreeOutlineNode &node : outline->nodesById) {
        if (node.level == level) ++count;
    }
    return count;
}

std::optional<RhythmTreeOutlineNode> RhythmHierarchy::beatCovering(qint64 chapterNumber) const {
    if (!outline) return std::nullopt;
    for (const RhythmTreeOutlineNode *beat : beatsOf(*outline)) {
        if (holds(*beat, chapterNumber)) return *beat;
    }
    return std::nullopt;
}

QCoro::Task<RhythmHierarchy> RhythmHierarchyReader::load(QString workId) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    const StoryWork work = co_await repository->getWorkOrThrow(workId);
    RhythmHierarchy hierarchy;
    hierarchy.chapters = co_await repository->listChapters(workId);
    const QList<StoryGraph> graphs = co_await repository->listGraphs(workId);
    QList<StoryGraph> trees;
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("rhythm_tree")) trees << graph;
    }
    if (trees.isEmpty()) {
        hierarchy.uncoveredChapterIds = bodyChapterIds(hierarchy.chapters);
        hierarchy.warnings << QStringLiteral("作品还没有节奏树，逐级摘要已跳过");
        co_return hierarchy;
    }

    const QList<StoryChapterCard> cards = co_await repository->listChapterCards(workId);
    if (trees.size() > 1) {
        hierarchy.warnings << QStringLiteral("存在 %1 个节奏树，已使用最早创建的一个").arg(trees.size());
    }
    const StoryGraph &tree = trees.first();
    const StoryGraphBundle bundle = co_await repository->getGraphBundle(tree.id);
    const QList<StoryBlock> blocks = co_await repository->listGraphBlocks(tree.id);

    QList<ChapterNumberingRow> rows;
    rows.reserve(hierarchy.chapters.size());
    for (const StoryChapter &chapter : hierarchy.chapters) {
        rows << ChapterNumberingRow{chapter.id, int(chapter.sortOrder), chapter.kind};
    }
    const RhythmTreeOutline outline =
        RhythmTreeOutline::fromData(blocks, bundle, work, ChapterNumbering::fromRows(rows))
            .withDerivedAncillary(hierarchy.chapters);

    QHash<QString, const StoryBlock *> blocksById;
    for (const StoryBlock &block : blocks) blocksById.insert(block.id, &block);
    for (const QString &id : outline.nodeIds) {
        const RhythmTreeOutlineNode &node = outline.nodesById[id];
        const StoryBlock *block = node.blockId ? blocksById.value(*node.blockId) : nullptr;
        if (block) {
            hierarchy.blocksByNodeId.insert(id, *block);
        } else {
            hierarchy.warnings << QStringLiteral("「%1」缺少摘要载体，已跳过").arg(node.title);
        }
    }

    const QList<const RhythmTreeOutlineNode *> beats = beatsOf(outline);
    for (qsizetype a = 0; a < beats.size(); ++a) {
        for (qsizetype b = a + 1; b < beats.size(); ++b) {
            if (beats[a]->startChapter <= beats[b]->endChapter && beats[b]->startChapter <= beats[a]->endChapter) {
                hierarchy.warnings
                    << QStringLiteral("小节奏「%1」与「%2」章节范围重叠").arg(beats[a]->title, beats[b]->title);
            }
        }
    }
    for (const StoryChapter &chapter : std::as_const(hierarchy.chapters)) {
        if (chapter.kind != QLatin1String("chapter")) continue;
        const qint64 number = chapter.sortOrder + 1;
        const auto covering = std::count_if(beats.begin(), beats.end(),
                                            [number](const RhythmTreeOutlineNode *beat) { return holds(*beat, number); });
        if (covering != 1) hierarchy.uncoveredChapterIds << chapter.id;
    }
    for (const StoryChapterCard &card : cards) hierarchy.chapterCards.insert(card.chapterId, card);
    hierarchy.graphId = tree.id;
    hierarchy.outline = outline;
    co_return hierarchy;
}

} // namespace inkvale
