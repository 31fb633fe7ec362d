#pragma once

#include "features/migration/domain/legacy_import_plan.h"
#include "features/migration/domain/legacy_rhythm_plan.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace inkvale {

class DatabaseTransaction;

// What one work's rhythm tree is made of: its regular chapters measured and its stages.
// Pure and heavy (every body is measured), so it is made before the import's transaction.
struct LegacyRhythmTreePlan {
    std::vector<LegacyRhythmChapterInput> chapters;
    std::vector<LegacyRhythmStagePlan> stages;
};
LegacyRhythmTreePlan planLegacyRhythmTree(const LegacyWorkImportPlan &work);

// Writes the volumes of one imported legacy work as its rhythm tree (book, prefaces and
// appendices, major and minor beats) inside the import's transaction, right after the
// work's own rows. Nothing is written when the work has no volume structure or already has
// a rhythm tree. `nowMs` is read once.
QCoro::Task<> writeLegacyRhythmTree(DatabaseTransaction &transaction, const LegacyWorkImportPlan &work,
                                    LegacyRhythmTreePlan plan, std::function<qint64()> nowMs);

} // namespace inkvale
