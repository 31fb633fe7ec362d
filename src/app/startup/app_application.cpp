/*
 * Names the application, guards event delivery against exceptions and shortens the report of a
 * display that cannot be opened. For the last, reportDisplayFailureInOneLine installs a message
 * handler, and endDisplayFailureReport puts the earlier one back and replays what was held. Both
 * work on the same file-level handler pointer and message list, so they must be called as a pair
 * and in that order.
 */
#include "app/startup/app_application.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/shell/app_package_info.h"

#include <QList>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace inkvale {

AppApplication::AppApplication(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("inkvale"));
    setApplicationDisplayName(QStringLiteral("砚川 Inkvale"));
    setApplicationVersion(AppPackageInfo::load().version);
    setDesktopFileName(QStringLiteral("inkvale"));
}

bool AppApplication::notify(QObject *receiver, QEvent *event) {
    return deliverGuarded([&] { return QApplication::notify(receiver, event); });
}

bool AppApplication::deliverGuarded(const std::function<bool()> &deliver) {
    // Qt does not support exceptions passing through its event loop, so everything is caught here,
    // including types not derived from std::exception.
    try {
        return deliver();
    } catch (...) {
        AppDiagnostics::reportToolkitError(std::current_exception());
        return false;
    }
}

namespace {
// The category is copied because the context's pointer need not outlive the handler call. File,
// line and function are not kept, so a replayed message carries none.
struct HeldStartupMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler startupPreviousHandler = nullptr;
QList<HeldStartupMessage> &startupHeldMessages() {
    static QList<HeldStartupMessage> held;
    return held;
}

void startupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    // Qt aborts once a handler returns from a fatal message, so the process leaves from here
    // instead. _Exit runs no destructors or exit handlers, hence the explicit flush before it;
    // held messages are dropped.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(AppApplication::displayFailureLine()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    // The platform plug-in's notes belong to the same report: held until the display is up.
    const QByteArrayView category(context.category ? context.category : "");
    if (category.startsWith("qt.qpa")) {
        startupHeldMessages().append({type, category.toByteArray(), text});
        return;
    }
    if (startupPreviousHandler) startupPreviousHandler(type, context, text);
}
} // namespace

void AppApplication::reportDisplayFailureInOneLine() {
    startupHeldMessages().clear();
    startupPreviousHandler = qInstallMessageHandler(startupMessageHandler);
}

void AppApplication::endDisplayFailureReport() {
    // The earlier handler must be back before the replay, or startupMessageHandler would hold the
    // same messages again.
    qInstallMessageHandler(startupPreviousHandler);
    const QList<HeldStartupMessage> held = std::exchange(startupHeldMessages(), {});
    for (const HeldStartupMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

QString AppApplication::displayFailureLine() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // DISPLAY is consulted when WAYLAND_DISPLAY is unset. With DISPLAY=:1 alone the bracket reads
    // "display :1"; a chosen platform such as xcb takes precedence and reads "platform xcb".
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY", qEnvironmentVariable("DISPLAY"));
    return QStringLiteral("inkvale: no display could be opened (%1); start a display server, correct DISPLAY, or run "
                          "under xvfb-run")
        .arg(platform.isEmpty() ? QStringLiteral("display ") + display : QStringLiteral("platform ") + platform);
}

bool AppApplication::hasDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace inkvale
