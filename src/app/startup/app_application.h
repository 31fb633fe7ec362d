#pragma once

#include <QApplication>

#include <functional>

namespace inkvale {

// The process's application object. An exception that escapes an event handler is
// written to the diagnostics log instead of ending the process.
class AppApplication : public QApplication {
    Q_OBJECT
public:
    AppApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // True when a window can be shown: a display is set, or a platform plug-in was chosen.
    static bool hasDisplay();

    // Around the construction of the application object: a display that is set but cannot be
    // opened makes Qt print several lines and abort; between these two calls that becomes one
    // line on the error output and exit status 1. Other start-up messages are passed on.
    static void reportDisplayFailureInOneLine();
    static void endDisplayFailureReport();
    // The one line for a display that could not be opened.
    static QString displayFailureLine();

    // Delivers an event; an exception that escapes it is logged with the source "loom" and
    // the event counts as not handled.
    static bool deliverGuarded(const std::function<bool()> &deliver);
};

} // namespace inkvale
