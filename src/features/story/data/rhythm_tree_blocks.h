#pragma once

#include "data/database/story_blocks_table.h"
#include "features/story/domain/rhythm_chapter_range_policy.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// The blocks of one rhythm tree as the range writers read them: the book, the stages by
// their order, and the beats in tree order (by their stage's order, then their own), so the
// last beat is the last beat of the last stage.
struct RhythmTreeBlocks {
    // What the range writers read of a payload, decoded once per block: a tree of hundreds
    // of beats is read on every chapter add.
    struct Facts {
        qint64 order = 0;
        std::optional<QString> parent;
        RhythmChapterNumberRange range;
    };

    std::optional<StoryBlock> book;
    QList<StoryBlock> majors;
    QList<StoryBlock> minors;
    QHash<QString, Facts> facts;

    Facts factsOf(const StoryBlock &block) const { return facts.value(block.id); }
};

} // namespace inkvale
