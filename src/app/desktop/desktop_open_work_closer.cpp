#include "app/desktop/desktop_open_work_closer.h"

#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_workspace_shell.h"

namespace inkvale {

QCoro::Task<bool> DesktopOpenWorkCloser::closeOpenWork(QString workId) {
    const QPointer<DesktopWorkspaceShell> shell = _shell;
    if (!shell || !shell->tabs()->hasWork(workId)) co_return true;
    co_await shell->_closeWork(workId);
    // Still open: its editors could not be saved and the workspace has said so.
    co_return !shell || !shell->tabs()->hasWork(workId);
}

QCoro::Task<bool> DesktopOpenWorkCloser::closeOpenChapter(QString workId, QString chapterId) {
    const QPointer<DesktopWorkspaceShell> shell = _shell;
    if (!shell || !shell->tabs()->hasWork(workId)) co_return true;
    co_return co_await shell->_closeChapter(workId, chapterId);
}

} // namespace inkvale
