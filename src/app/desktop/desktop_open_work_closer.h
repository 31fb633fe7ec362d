#pragma once

#include "shared/domain/library_open_work_closer.h"

#include <QPointer>

namespace inkvale {

class DesktopWorkspaceShell;

// Closes a work's tab through the workspace, which saves its editors first and says so when
// they cannot be saved. A work without a tab needs nothing.
class DesktopOpenWorkCloser : public LibraryOpenWorkCloser {
public:
    explicit DesktopOpenWorkCloser(DesktopWorkspaceShell *shell) : _shell(shell) {}

    QCoro::Task<bool> closeOpenWork(QString workId) override;
    // Only the chapter's own page goes; a work without a tab needs nothing.
    QCoro::Task<bool> closeOpenChapter(QString workId, QString chapterId) override;

private:
    QPointer<DesktopWorkspaceShell> _shell;
};

} // namespace inkvale
