#pragma once

#include "features/ai/data/book_graph_curation_planner.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace inkvale {

class StoryRepository;

// Proposed suggestions updating the existing character and world-rule blocks that earlier
// AI suggestions made, for the plan's `updateExisting` entries that still plan that way
// against the current data. A block gets no second proposal while one waits, and an update
// (same key) is never proposed twice, whatever became of the first. The proposals are
// decided first and then written in one transaction: all of them or, on a failure, none.
// The new ids, in plan order.
QCoro::Task<QStringList> proposeBookGraphUpdates(QList<BookGraphPlanEntry> entries, StoryRepository &repository,
                                                 QString workId);

// Whether the stored prompt and payload are those of a well-formed book-graph update.
bool isBookGraphAutoApplySuggestion(const QString &payloadJson, const QString &promptJson);

// Accepts and applies, without the author, the given proposals whose entity the plan found
// stable across the book. A proposal that fails goes back to "proposed" and the rest go on;
// an id naming no suggestion fails the call. How many were applied.
QCoro::Task<int> autoApplyStableBookGraphUpdates(QList<BookGraphPlanEntry> entries, StoryRepository &repository,
                                                 QStringList suggestionIds);
// The same with the accept and apply of one proposal left to `apply`: a run records each
// change through it, so undoing the run undoes the change.
using BookGraphUpdateApply = std::function<QCoro::Task<>(QString suggestionId)>;
QCoro::Task<int> autoApplyStableBookGraphUpdates(QList<BookGraphPlanEntry> entries, StoryRepository &repository,
                                                 QStringList suggestionIds, BookGraphUpdateApply apply);

} // namespace inkvale
