#pragma once

#include "features/ai/data/ai_access.h"
#include "features/story/domain/rhythm_ai_child_batch.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class RhythmTreeMutationService;
class StoryRepository;

// Asks the AI for the children of a book node or a major beat: the author picks a count
// while seeing the chapter ranges, reviews the proposals and confirms the final list before
// anything is written. True when children were created; the opener reloads either way.
QCoro::Task<bool> showRhythmOutlineGenerationFlow(QWidget *context, AiAccess access,
                                                  AiBillingCallback onBillingSettled,
                                                  std::shared_ptr<StoryRepository> repository, QString workId,
                                                  RhythmTreeOutlineNode node);

// The count sheet: the chosen count, or nothing.
QCoro::Task<std::optional<int>> _showRhythmOutlineConfigSheet(QWidget *context,
                                                              std::shared_ptr<RhythmTreeMutationService> mutations,
                                                              RhythmTreeOutlineNode node);
// The review sheet: the kept candidates with trimmed texts (never empty), or nothing.
QCoro::Task<std::optional<QList<RhythmAiChildBatchCandidate>>>
_showRhythmOutlineReviewSheet(QWidget *context, QList<RhythmAiChildBatchCandidate> candidates);

} // namespace inkvale
