#pragma once

#include "data/database/story_chapters_table.h"
#include "features/story/domain/chapter_numbering.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <QHash>
#include <QList>
#include <QString>

class QWidget;

namespace inkvale {

// The workspace's text for a catalogue key, its "{name}" placeholders filled from `namedArgs`.
// Every text of the rhythm map, outline and panels is read here from the message tables.
QString rhythmWorkspaceText(const QWidget *context, const QString &key, const QHash<QString, QString> &namedArgs = {});

// The outline lists at most this many chapters that no beat covers.
inline constexpr int rhythmUnassignedChapterLimit = 50;
// The title of that group for `total` such chapters, naming the cut above the limit.
QString rhythmUnassignedChaptersTitle(const QWidget *context, qsizetype total);

// The work's chapters as the rhythm workspace holds them for its outline: the list as
// loaded, its body chapters, their numbering, and the chapter rows built under each beat
// (filled while the canvas is built, dropped whenever the chapters are loaded again).
struct RhythmOutlineChapters {
    static constexpr QLatin1StringView unassignedGroupId{"rhythm-unassigned-chapters"};

    QList<StoryChapter> chapters;
    QList<StoryChapter> bodyChapters;
    ChapterNumbering numbering;
    QHash<QString, QList<RhythmTreeOutlineNode>> chapterNodesByBeat;
    bool unassignedExpanded = false;

    // Takes a freshly loaded chapter list (in sort order).
    void _applyOutlineChapters(const QList<StoryChapter> &loaded);
    void toggleUnassignedChapters() { unassignedExpanded = !unassignedExpanded; }
};

} // namespace inkvale
