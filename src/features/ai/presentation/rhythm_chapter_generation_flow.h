#pragma once

#include "data/database/story_chapters_table.h"
#include "features/ai/data/ai_access.h"
#include "features/story/domain/rhythm_chapter_generation.h"
#include "features/story/domain/rhythm_chapter_slot_plan.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class StoryRepository;

// Asks the AI for the chapter plans of a minor beat: titles and summaries for the slots of
// its range that still need one, reviewed and confirmed before one atomic write. True only
// when a chapter was created or filled.
QCoro::Task<bool> showRhythmChapterGenerationFlow(QWidget *context, AiAccess access,
                                                  AiBillingCallback onBillingSettled,
                                                  std::shared_ptr<StoryRepository> repository, QString workId,
                                                  RhythmTreeOutlineNode beat, RhythmTreeOutlineNode parent);

RhythmChapterSlotPlan _buildPlan(const RhythmTreeOutlineNode &beat, const QList<StoryChapter> &chapters,
                                 const RhythmTreeOutlineNode &parent);
QString _buildAdjacentContext(const RhythmTreeOutlineNode &beat, const QList<StoryChapter> &chapters,
                              const RhythmTreeOutlineNode &parent);
QString _blockMessage(const RhythmChapterSlotPlan &plan);

QCoro::Task<std::optional<QList<RhythmChapterSlot>>> _showRhythmChapterConfigSheet(QWidget *context,
                                                                                   RhythmTreeOutlineNode beat,
                                                                                   RhythmChapterSlotPlan plan);
QCoro::Task<std::optional<QList<RhythmChapterGenerationSelection>>>
_showRhythmChapterReviewSheet(QWidget *context, QList<RhythmChapterGenerationCandidate> candidates,
                              QList<qint64> targetNumbers, QList<RhythmChapterSlot> slotList);

} // namespace inkvale
