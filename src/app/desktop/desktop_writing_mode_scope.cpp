/*
 * Wraps one child widget in a layout without margins and lets a widget below find the controller
 * by walking up its parents, so pages need no controller passed in.
 */
#include "app/desktop/desktop_writing_mode_scope.h"

#include "app/desktop/desktop_writing_mode_controller.h"

#include <QVBoxLayout>

namespace inkvale {

DesktopWritingModeScope::DesktopWritingModeScope(DesktopWritingModeController *controller, QWidget *child,
                                                 QWidget *parent)
    : QWidget(parent), _controller(controller) {
    setObjectName(QStringLiteral("desktop-writing-mode-scope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
}

DesktopWritingModeController *DesktopWritingModeScope::maybeOf(const QWidget *context) {
    // The walk starts at the context itself, and the nearest scope ends it even when its
    // controller is already destroyed, which gives null.
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (const auto *scope = qobject_cast<const DesktopWritingModeScope *>(widget)) return scope->controller();
    }
    return nullptr;
}

} // namespace inkvale
