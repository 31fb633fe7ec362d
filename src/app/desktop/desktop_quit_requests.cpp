/*
 * Lets the outcome of saving the workspace decide whether the process ends: the coroutine awaits
 * the flush and then quits, while the session handler blocks on the same flush and answers the
 * manager.
 */
#include "app/desktop/desktop_quit_requests.h"

#include "app/desktop/desktop_workspace_shell.h"
#include "app/platform/app_tasks.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>

namespace inkvale {

QCoro::Task<bool> quitDesktopAfterFlush(QWidget *window, std::function<void()> quit) {
    const QPointer<DesktopWorkspaceShell> shell = window ? window->findChild<DesktopWorkspaceShell *>() : nullptr;
    bool saved = true;
    // If the flush throws, the exception goes to the awaiting caller and neither quit path runs.
    if (shell) saved = co_await shell->_flushOpenWorkEditors();
    if (saved) {
        if (quit) {
            quit();
        } else {
            QCoreApplication::quit();
        }
    }
    co_return saved;
}

void installDesktopSessionQuit(QWidget *window) {
    const QPointer<QWidget> host(window);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, window, [host](QSessionManager &manager) {
        const QPointer<DesktopWorkspaceShell> shell = host ? host->findChild<DesktopWorkspaceShell *>() : nullptr;
        if (!shell) return;
        // The manager wants its answer before this handler returns.
        bool saved = false;
        // An exception counts as unsaved work, so it takes the cancel branch and does not leave
        // the slot.
        try {
            saved = blockingWait(shell->_flushOpenWorkEditors());
        } catch (...) {
            saved = false;
        }
        if (!saved && manager.allowsInteraction()) manager.cancel();
    });
}

} // namespace inkvale
