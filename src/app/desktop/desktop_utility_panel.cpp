/*
 * Marks the content of utility dialogs with a dynamic widget property and finds the mark again by
 * walking up the parents. The same walk tells a dialog's navigator from the window's own, so a
 * page inside a dialog can close that dialog and move the window underneath.
 */
#include "app/desktop/desktop_utility_panel.h"

#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"

#include <QPointer>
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

AppRouter *DesktopUtilityDialogScope::windowRouter(QWidget *context) {
    if (!context) return nullptr;
    QWidget *window = context->window();
    const QList<AppNavigatorView *> views = window ? window->findChildren<AppNavigatorView *>() : QList<AppNavigatorView *>{};
    // Takes the first navigator without a marked ancestor, so one nested in an open dialog is
    // passed over.
    for (AppNavigatorView *view : views) {
        if (!isInside(view)) return view->router();
    }
    return AppRouter::of(context);
}

void DesktopUtilityDialogScope::leaveTo(QWidget *context, const QString &location) {
    // Looked up before the dialog is rejected, while the parent chain is intact; the QPointer
    // turns null if the router dies during the closing.
    const QPointer<AppRouter> router = windowRouter(context);
    if (context && isInside(context)) {
        for (QWidget *widget = context; widget; widget = widget->parentWidget()) {
            // Only the nearest sheet frame closes; sheets further out stay open.
            if (auto *frame = qobject_cast<AppSheetFrame *>(widget)) {
                frame->reject();
                break;
            }
        }
    }
    if (router) router->go(location);
}

} // namespace inkvale
