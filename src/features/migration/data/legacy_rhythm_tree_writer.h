#pragma once

#include "features/migration/domain/legacy_import_plan.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace inkvale {

class DatabaseTransaction;

// Writes the volumes of one imported legacy work as its rhythm tree (book, prefaces and
// appendices, major and minor beats) inside the import's transaction, right after the
// work's own rows. Nothing is written when the work has no volume structure or already has
// a rhythm tree. `nowMs` is read once.
QCoro::Task<> writeLegacyRhythmTree(DatabaseTransaction &transaction, const LegacyWorkImportPlan &work,
                                    std::function<qint64()> nowMs);

} // namespace inkvale
