/*
 * Holds the bottom overlap for the widgets nested inside it: a descendant finds its scope through
 * the parent chain, reads the value and can follow bottomOverlapChanged.
 */
#include "app/shell/shell_chrome_scope.h"

#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

ShellChromeScope::ShellChromeScope(double bottomOverlap, QWidget *child, QWidget *parent)
    : QWidget(parent), _bottomOverlap(bottomOverlap) {
    setObjectName(QStringLiteral("shellChromeScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
}

void ShellChromeScope::setBottomOverlap(double overlap) {
    const bool differs = std::isnan(overlap) || std::isnan(_bottomOverlap) || overlap != _bottomOverlap;
    // Stored before the signal goes out, so a slot that calls bottomOverlap() sees the new value.
    _bottomOverlap = overlap;
    if (differs) emit bottomOverlapChanged(overlap);
}

ShellChromeScope *ShellChromeScope::of(const QWidget *context) {
    // The walk starts at the context itself, so a scope finds itself, and a null context gives
    // null.
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (auto *scope = qobject_cast<ShellChromeScope *>(const_cast<QWidget *>(widget))) return scope;
    }
    return nullptr;
}

double ShellChromeScope::bottomOverlapOf(const QWidget *context) {
    const ShellChromeScope *scope = of(context);
    return scope ? scope->bottomOverlap() : 0;
}

} // namespace inkvale
