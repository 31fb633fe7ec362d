#pragma once

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;

// One snapshot of a work's rhythm tree as every outline analysis starts from it: the tree
// in use, its outline (with derived preface and appendix nodes), the block carrying each
// node's summary, the chapters and their cards, and what is wrong with the tree. Chapter
// numbers are storage numbers (sort order + 1).
struct RhythmHierarchy {
    std::optional<QString> graphId;
    std::optional<RhythmTreeOutline> outline;
    // Every kind, by sort order.
    QList<StoryChapter> chapters;
    QHash<QString, StoryChapterCard> chapterCards;
    // Outline node id -> the block carrying its summary; only nodes whose block was found.
    QHash<QString, StoryBlock> blocksByNodeId;
    // Body chapters covered by no beat or by more than one, in chapter order.
    QStringList uncoveredChapterIds;
    // In the order they arose: several trees, missing summary carriers, overlapping beats.
    QStringList warnings;

    // An outline whose book is a stored node, not the placeholder.
    bool hasBook() const;
    int stageCount() const { return _countLevel(RhythmTreeOutlineLevel::stage); }
    int beatCount() const { return _countLevel(RhythmTreeOutlineLevel::beat); }
    // The first beat in the outline's node order whose range holds the number.
    std::optional<RhythmTreeOutlineNode> beatCovering(qint64 chapterNumber) const;

    int _countLevel(RhythmTreeOutlineLevel level) const;
};

// Reads that snapshot afresh on each load, one read per kind of row; never writes and never
// fails on an imperfect tree (it says what it could not use in the warnings).
class RhythmHierarchyReader {
public:
    explicit RhythmHierarchyReader(std::shared_ptr<StoryRepository> repository) : _repository(std::move(repository)) {}

    // Fails only when the work is missing or a read or the outline's build fails.
    QCoro::Task<RhythmHierarchy> load(QString workId);

private:
    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale
