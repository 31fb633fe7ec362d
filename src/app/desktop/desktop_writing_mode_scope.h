#pragma once

#include <QPointer>
#include <QWidget>

namespace inkvale {

class DesktopWritingModeController;

// Hands the workspace's writing modes down to every page below it: a page looks them up from
// where it sits and follows their `changed` signal.
class DesktopWritingModeScope : public QWidget {
    Q_OBJECT
public:
    DesktopWritingModeScope(DesktopWritingModeController *controller, QWidget *child, QWidget *parent = nullptr);

    DesktopWritingModeController *controller() const { return _controller; }
    // The controller of the nearest enclosing scope; none outside the desktop workspace.
    static DesktopWritingModeController *maybeOf(const QWidget *context);

private:
    QPointer<DesktopWritingModeController> _controller;
};

} // namespace inkvale
