#pragma once

#include "data/database/story_chapters_table.h"
#include "features/story/domain/chapter_numbering.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <QHash>
#include <QList>
#include <QString>

namespace inkvale {

// Which beat owns each body chapter: the first beat, walking the outline in pre-order, whose
// range holds the chapter's storage number. Worked out once per build of the map.
struct RhythmChapterOwners {
    // Indexes into the body chapters, in list order, by owning beat id.
    QHash<QString, QList<int>> byBeat;
    // Indexes of the body chapters no beat covers, by sort order.
    QList<int> unassigned;

    static RhythmChapterOwners compute(const RhythmTreeOutlineNode &book, const QList<StoryChapter> &bodyChapters);
    int chapterCountOfBeat(const QString &beatId) const { return int(byBeat.value(beatId).size()); }
};

// The chapter as a node of the outline under its parent (the owning beat, or the book for an
// unassigned chapter). A blank title shows its number instead.
RhythmTreeOutlineNode rhythmChapterOutlineNode(const StoryChapter &chapter, const RhythmTreeOutlineNode &parent,
                                               const ChapterNumbering &numbering);

// The chapter nodes of one beat, in list order.
QList<RhythmTreeOutlineNode> rhythmChaptersOfBeat(const RhythmChapterOwners &owners, const RhythmTreeOutlineNode &beat,
                                                  const QList<StoryChapter> &bodyChapters,
                                                  const ChapterNumbering &numbering);

// The first `limit` unassigned chapters as nodes under the book.
QList<RhythmTreeOutlineNode> rhythmUnassignedChapterNodes(const RhythmChapterOwners &owners,
                                                          const RhythmTreeOutlineNode &book,
                                                          const QList<StoryChapter> &bodyChapters,
                                                          const ChapterNumbering &numbering, int limit);

// The group node gathering the unassigned chapters, with its chapter nodes as children.
RhythmTreeOutlineNode rhythmUnassignedGroupNode(const RhythmTreeOutlineNode &book, const QString &title,
                                                QList<RhythmTreeOutlineNode> chapterNodes);

} // namespace inkvale
