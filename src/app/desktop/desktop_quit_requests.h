#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace inkvale {

// A request from outside to end the process (a termination signal, the tray's quit): every
// open work of the window's workspace is saved first, and the process quits only when that
// answered true. Without a workspace it quits at once. The answer is the flush's.
QCoro::Task<bool> quitDesktopAfterFlush(QWidget *window, std::function<void()> quit = {});

// Session logout: the open works are saved before the session manager may end the process;
// when they cannot be, the logout is cancelled where the manager allows it.
void installDesktopSessionQuit(QWidget *window);

} // namespace inkvale
