#pragma once

#include "data/database/story_blocks_table.h"

#include <QList>

#include <optional>

namespace inkvale {

// The blocks of one rhythm tree as the range writers read them: the book, the stages by
// their order, and the beats in tree order (by their stage's order, then their own), so the
// last beat is the last beat of the last stage.
struct RhythmTreeBlocks {
    std::optional<StoryBlock> book;
    QList<StoryBlock> majors;
    QList<StoryBlock> minors;
};

} // namespace inkvale
