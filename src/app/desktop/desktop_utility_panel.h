#pragma once

#include <QString>

class QWidget;

namespace inkvale {

// The utility dialogs through which the desktop workspace reaches the "My", "Settings"
// and "Academy" areas.
enum class DesktopUtilityPanel { user, settings, academy };

QString desktopUtilityPanelName(DesktopUtilityPanel panel);

// Marks the content of a utility dialog, so pages can adapt their layout.
class DesktopUtilityDialogScope {
public:
    static void mark(QWidget *content);
    static bool isInside(const QWidget *context);
    // The widget itself carries the mark.
    static bool isMarked(const QWidget *widget);
    // The router of the window itself, outside any utility dialog; else the nearest one.
    static class AppRouter *windowRouter(QWidget *context);
    // Closes the utility dialog holding `context`, if any, and sends the window's own router
    // to `location`: a dialog's own locations ("/home" among them) are not the window's.
    static void leaveTo(QWidget *context, const QString &location);
};

} // namespace inkvale
