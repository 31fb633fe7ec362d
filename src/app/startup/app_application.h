#pragma once

#include <QApplication>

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
};

} // namespace inkvale
