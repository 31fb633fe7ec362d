#pragma once

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

namespace inkvale {

// Closes whatever shows a work (on the desktop, its tab with its editors and pages) before the
// work is archived, moved to the trash or deleted, so that no editor goes on saving into it.
// Registered under this type by the part of the application that opens works; without one
// there is nothing to close.
class LibraryOpenWorkCloser {
public:
    virtual ~LibraryOpenWorkCloser() = default;

    // Saves and closes what shows the work. True when nothing shows it any more (also when
    // nothing did); false when it could not be saved, in which case nothing was closed and
    // the closer has told the author why.
    virtual QCoro::Task<bool> closeOpenWork(QString workId) = 0;

    // Saves and closes the editor of one chapter before the chapter is deleted; the work and
    // what else shows it stay. True when no editor shows the chapter any more (also when none
    // did); false when its edits could not be saved, in which case nothing was closed and the
    // closer has told the author why. A closer that cannot tell chapters apart closes the work.
    virtual QCoro::Task<bool> closeOpenChapter(QString workId, QString chapterId) {
        Q_UNUSED(chapterId);
        co_return co_await closeOpenWork(std::move(workId));
    }
};

} // namespace inkvale
