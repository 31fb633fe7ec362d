#include "app/desktop/desktop_utility_panel.h"

#include <QWidget>

namespace inkvale {

namespace {
const char *const desktopUtilityDialogProperty = "inkvaleDesktopUtilityDialog";
}

QString desktopUtilityPanelName(DesktopUtilityPanel panel) {
    switch (panel) {
    case DesktopUtilityPanel::user:
        return QStringLiteral("user");
    case DesktopUtilityPanel::settings:
        return QStringLiteral("settings");
    case DesktopUtilityPanel::academy:
        return QStringLiteral("academy");
    }
    return {};
}

void DesktopUtilityDialogScope::mark(QWidget *content) { content->setProperty(desktopUtilityDialogProperty, true); }

bool DesktopUtilityDialogScope::isMarked(const QWidget *widget) {
    return widget && widget->property(desktopUtilityDialogProperty).toBool();
}

bool DesktopUtilityDialogScope::isInside(const QWidget *context) {
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (widget->property(desktopUtilityDialogProperty).toBool()) return true;
    }
    return false;
}

} // namespace inkvale
