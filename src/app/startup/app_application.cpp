#include "app/startup/app_application.h"

#include "app/diagnostics/app_diagnostics.h"

#ifndef INKVALE_VERSION
#define INKVALE_VERSION "0.0.0"
#endif

namespace inkvale {

AppApplication::AppApplication(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("inkvale"));
    setApplicationDisplayName(QStringLiteral("砚川 Inkvale"));
    setApplicationVersion(QStringLiteral(INKVALE_VERSION));
    setDesktopFileName(QStringLiteral("inkvale"));
}

bool AppApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        AppDiagnostics::reportToolkitError(std::current_exception());
        return false;
    }
}

bool AppApplication::hasDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace inkvale
