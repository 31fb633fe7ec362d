#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace inkvale {

// The outline icons of the message and notification screens, drawn in one colour on the
// shared icons' 24-unit grid: "bell", "bellActive", "phone", "refresh", "assignment", "group",
// "storefront", "savings", "verified", "currencyExchange", "doneAll", "markRead", "copy",
// "approve", "reject" and "login". Any other name is one of the shared icons.
QIcon messageLineIcon(const QString &name, const QColor &color, int size = 24);

} // namespace inkvale
