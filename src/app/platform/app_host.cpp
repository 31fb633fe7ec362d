/*
 * Keeps the host's window, messenger and tray flag in function-local statics behind plain getters
 * and setters. The window and messenger are not owned here: their QPointers turn null when the
 * object is destroyed, so callers must check the result each time.
 */
#include "app/platform/app_host.h"

#include "app/platform/method_channel.h"

namespace inkvale {

namespace {
QPointer<QWidget> &hostWindow() {
    static QPointer<QWidget> window;
    return window;
}
QPointer<MethodChannelMessenger> &hostMessenger() {
    static QPointer<MethodChannelMessenger> messenger;
    return messenger;
}
bool &hostHasTrayIcon() {
    static bool hasTray = false;
    return hasTray;
}
} // namespace

QWidget *AppHost::window() { return hostWindow().data(); }

void AppHost::setWindow(QWidget *window) { hostWindow() = window; }

MethodChannelMessenger *AppHost::messenger() { return hostMessenger().data(); }

void AppHost::setMessenger(MethodChannelMessenger *messenger) { hostMessenger() = messenger; }

bool AppHost::hasTrayIcon() { return hostHasTrayIcon(); }

void AppHost::setHasTrayIcon(bool hasTray) { hostHasTrayIcon() = hasTray; }

} // namespace inkvale
