#pragma once

#include "data/database/story_blocks_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/plumet_chapter.h"
#include "features/story/domain/story_graph_bundle.h"
#include "data/database/story_work_source_types.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace inkvale {

// One row of the chapter tree: the work ("book"), a major beat ("stage"), a minor beat
// ("beat"), a folder made by the tree ("group") or a chapter of any kind ("chapter").
struct DesktopTreeNode {
    QString id; // unique in one tree; also the key of its expansion state
    QString title;
    QString kind;
    QString subtitle; // empty for none
    std::optional<QString> chapterId;  // chapter nodes only
    std::optional<int> chapterNumber;  // body chapters only
    std::optional<qint64> wordCount;   // chapter nodes only
    QList<DesktopTreeNode> children;

    bool isExpandable() const { return !children.isEmpty(); }

    // Written out: a defaulted one would need this type complete to compare `children`.
    bool operator==(const DesktopTreeNode &other) const;
};

struct DesktopVisibleTreeRow {
    DesktopTreeNode node;
    int depth = 0;

    bool operator==(const DesktopVisibleTreeRow &) const = default;
};

enum class DesktopChapterTreeView { chapters, outline };

// "DesktopChapterTreeView.chapters" / "DesktopChapterTreeView.outline".
QString enumText(DesktopChapterTreeView view);

// One load of a work's outline, as the chapter tree panel reads it.
struct DesktopOutlineData {
    StoryWork work;
    std::optional<QString> rhythmGraphId; // the work's first "rhythm_tree" graph
    std::optional<StoryGraphBundle> bundle;
    QList<StoryBlock> blocks;
    bool loadFailed = false;

    // Browsed, never changed, in the tree: a sample work shipped with the application, and an
    // archived or trashed work until it is restored.
    bool isReadOnly() const {
        return work.sourceType == StoryWorkSourceTypes::modelEssay || work.status == StoryWorkStatuses::archived ||
               work.status == StoryWorkStatuses::trash;
    }
};

// The plain chapter list: every chapter a top-level node, by sort order (equal orders by
// id, ascending in both directions).
QList<DesktopTreeNode> buildDesktopChapterListNodes(const QList<PlumetChapter> &chapters, bool descending);

// The story outline: one book node holding the prefaces, the stages with their beats and
// chapters, the beats without a stage, the chapters outside every beat and the appendices.
// Without a usable outline: prefaces, one "Chapters" group and appendices. `chapters` come
// in sort order.
QList<DesktopTreeNode> _buildTree(const QString &workId, const QList<PlumetChapter> &chapters,
                                  const DesktopOutlineData &data);

// The visible rows, in pre-order: children of a collapsed node are hidden unless
// `expandAll` is set.
QList<DesktopVisibleTreeRow> flattenDesktopTree(const QList<DesktopTreeNode> &nodes, const QSet<QString> &collapsedIds,
                                                bool expandAll);

// Keeps the nodes whose title or subtitle contains the query (trimmed, any case) and the
// ancestors of such nodes; a blank query keeps everything.
QList<DesktopTreeNode> filterDesktopTree(const QList<DesktopTreeNode> &nodes, const QString &query);

// The two lists hold the same rows, whatever their order and repetitions.
template <typename Row>
bool desktopGraphSnapshotMatches(const QList<Row> &previous, const QList<Row> &next) {
    return QSet<Row>(previous.begin(), previous.end()) == QSet<Row>(next.begin(), next.end());
}

} // namespace inkvale
