#pragma once

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "features/story/domain/rhythm_chapter_generation.h"
#include "features/story/domain/rhythm_chapter_slot_plan.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class StoryRepository;

// Writes the chapter titles and summaries the author chose for a beat's slots: empty
// summaries of existing chapters are filled, missing chapters are created at the end of the
// body, all in one transaction that first checks that neither the beat, nor the slot layout,
// nor a reviewed chapter moved since the review. Any refusal leaves the work as it was.
// Built for each use; keeps no state between calls.
class RhythmChapterGenerationService {
public:
    explicit RhythmChapterGenerationService(std::shared_ptr<StoryRepository> repository);

    // Fails with a RhythmChapterGenerationException whose message is shown as it is.
    QCoro::Task<RhythmChapterGenerationResult> apply(RhythmTreeOutlineNode beat, RhythmChapterSlotPlan reviewedPlan,
                                                     RhythmTreeOutlineNode parent,
                                                     QList<RhythmChapterGenerationSelection> selections,
                                                     StoryBlock beatBlock, QString workId);

    // The selections against the reviewed plan, before anything is written; StateErrors.
    static void _assertSelectionsValid(const RhythmChapterSlotPlan &reviewedPlan,
                                       const QList<RhythmChapterGenerationSelection> &selections);
    // The ranges of the parent's other beats.
    static QList<RhythmChapterRange> _siblingRanges(const RhythmTreeOutlineNode &beat,
                                                    const RhythmTreeOutlineNode &parent);
    static RhythmChapterSnapshot _toSnapshot(const StoryChapter &chapter);

private:
    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale
