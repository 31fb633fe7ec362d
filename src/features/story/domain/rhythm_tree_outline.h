#pragma once

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/chapter_numbering.h"
#include "shared/domain/app_exception.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// Levels of the outline, in this order; a stage is a major beat, a beat a minor one.
enum class RhythmTreeOutlineLevel { book, stage, beat, chapter, ancillary };

// book 0, stage and ancillary 1, beat 2, chapter 3.
int depthOf(RhythmTreeOutlineLevel level);
QString enumText(RhythmTreeOutlineLevel level);

// A payload number as every rhythm reader takes it: reals truncated toward zero, clamped to
// 64 bits. `number` must be a JSON number.
qint64 truncatedRhythmNumber(const Json &number);

// A payload value of the wrong JSON type for a key the outline reads: the stored tree is
// damaged and no outline is built from it.
class RhythmTreeOutlineDataError : public AppException {
public:
    explicit RhythmTreeOutlineDataError(QString message)
        : AppException(QStringLiteral("rhythm_outline_type_error"), std::move(message)) {}
};

// One node of the in-memory outline. Chapter ranges are storage numbers (sort order + 1),
// inclusive at both ends.
struct RhythmTreeOutlineNode {
    static constexpr QLatin1StringView placeholderBookId{"rhythm-placeholder-book-node"};

    StoryGraphNode node;
    std::optional<QString> blockId;
    RhythmTreeOutlineLevel level = RhythmTreeOutlineLevel::beat;
    QString title;
    QString summary;
    QString content;
    qint64 startChapter = 1;
    qint64 endChapter = 1;
    qint64 plannedWordCount = 0;
    qint64 order = 0;
    std::optional<QString> parentId;
    QList<RhythmTreeOutlineNode> children;
    // An id of the node's own when it does not stand for a graph node of its own.
    std::optional<QString> syntheticId;
    std::optional<QString> chapterId;
    std::optional<int> chapterNumber;
    std::optional<QString> summarySource;
    std::optional<ChapterNumbering> numbering;
    std::optional<QString> ancillaryKind;

    QString id() const { return syntheticId ? *syntheticId : node.id; }
    bool isPlaceholder() const { return id() == placeholderBookId; }
    bool hasChildren() const { return !children.isEmpty(); }

    // A stage with children spans its children; every other node its own range.
    qint64 displayStartChapter() const;
    qint64 displayEndChapter() const;
    // The range as the author sees it: display numbers when the numbering covers body
    // chapters in it, else the stored numbers; one number, or the two joined by "-".
    QString chapterRangeLabel() const;
    // This node with another summary and, when given, another title; children stay.
    RhythmTreeOutlineNode copyWith(const QString &newSummary, const std::optional<QString> &newTitle = std::nullopt) const;
};

// The outline of a work's rhythm tree, built from its stored rows. It never writes.
struct RhythmTreeOutline {
    RhythmTreeOutlineNode root;
    // Every node of the tree under its id, the book included.
    QHash<QString, RhythmTreeOutlineNode> nodesById;
    // The ids of nodesById in post-order: every node after its descendants, the root last.
    QStringList nodeIds;

    // Throws RhythmTreeOutlineDataError when a payload holds a mistyped value it reads.
    // An empty bundle gives the placeholder book node alone.
    static RhythmTreeOutline fromData(const QList<StoryBlock> &blocks, const StoryGraphBundle &bundle,
                                      const StoryWork &work, std::optional<ChapterNumbering> numbering = std::nullopt);
    // The outline with a node for each preface and appendix chapter that no stored
    // ancillary node covers (id "ancillary:<chapter id>"), or this outline when there is
    // none. Only `root` carries them among its children; the map's entry for the book stays
    // the stored book, and the new nodes come after every old entry.
    RhythmTreeOutline withDerivedAncillary(const QList<StoryChapter> &chapters) const;

    // ---- Queries (rhythm_tree_outline_queries.cpp); they never fail.
    qsizetype nodeCount() const { return nodesById.size(); }
    // The chain from the root down to the node; empty when no node has the id.
    QList<RhythmTreeOutlineNode> pathTo(const QString &nodeId) const;
    // Pre-order from the root; a node's children only when its depth is below the limit and
    // it is not collapsed. The root is always listed.
    QList<RhythmTreeOutlineNode> flatten(const QSet<QString> &collapsedIds, int depthLimit) const;
};

} // namespace inkvale
