#pragma once

#include <QPointer>
#include <QWidget>

namespace inkvale {

class MethodChannelMessenger;

// What the host program gives the application: its main window (overlays and the window
// service attach to it) and the messenger of the method channels. Both are absent in tests
// that run without a host.
class AppHost {
public:
    static QWidget *window();
    static void setWindow(QWidget *window);
    static MethodChannelMessenger *messenger();
    static void setMessenger(MethodChannelMessenger *messenger);
    // Whether the host shows a tray icon that can bring a hidden window back.
    static bool hasTrayIcon();
    static void setHasTrayIcon(bool hasTray);
};

} // namespace inkvale
