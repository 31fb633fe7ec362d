#pragma once

#include "data/database/story_blocks_table.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace inkvale {
class StoryRepository;
}

namespace inkvale::test {

// A rhythm tree written through the real repository from a few lines of text:
//
//   book 1-12 { stage 1-12 { beat 1-4; beat "Dawn" 5-8 = "summary"; beat 9-12 } }
//
// Each element is a level ("book", "stage", "beat", "ancillary"), an optional quoted title
// (default "Book", "Stage <n>", "Beat <n>", "Ancillary <n>"), a range, an optional quoted
// summary after "=", and its children in braces. Orders follow the text. Blocks carry the
// payload keys the tree stores; each has a graph node and its containment edge.
struct RhythmTreeWritten {
    QString graphId;
    // Block id and node id by title.
    QHash<QString, QString> blockIds;
    QHash<QString, QString> nodeIds;
};

RhythmTreeWritten writeRhythmTree(StoryRepository &repository, const QString &workId, const QString &text);

// "Title start-end" per rhythm block of the work as stored, in the order the text wrote them.
QStringList storedRhythmRanges(StoryRepository &repository, const QString &workId);

// The stored block with this title.
StoryBlock rhythmBlock(StoryRepository &repository, const QString &workId, const QString &title);

} // namespace inkvale::test
