#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace inkvale {

class DatabaseExecutor;
class DatabaseTransaction;
struct StorySuggestion;

// Work a caller adds to an apply (snapshots, run items, re-checks). It runs inside the apply's
// transaction, on its executor, with the suggestion as re-read there.
using StorySuggestionApplyHook =
    std::function<QCoro::Task<>(DatabaseExecutor &executor, const StorySuggestion &suggestion)>;

// `beforeHandler` runs after the status and source checks, just before the mode's handler;
// `afterHandler` after the handler, before the "applied" mark. A hook that throws rolls the
// whole apply back, a chapter body it wrote included.
struct StorySuggestionApplyHooks {
    StorySuggestionApplyHook beforeHandler;
    StorySuggestionApplyHook afterHandler;
};

// A chapter body file replaced inside an apply and what it held before (none: there was no
// file), so a rollback can put it back.
struct StoryBodyWrite {
    QString workId;
    QString documentId;
    std::optional<QString> priorText;
};

// One apply in progress: its transaction, the chapter whose source lock it holds (the only
// chapter whose body it may write) and the body files it replaced so far.
struct StorySuggestionApply {
    DatabaseTransaction &tx;
    std::optional<QString> lockedChapterId;
    QList<StoryBodyWrite> &bodyWrites;
    bool authorReviewed = false;
};

} // namespace inkvale
