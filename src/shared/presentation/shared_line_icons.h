#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace inkvale {

// The few outline icons of the shared controls, drawn in one colour: "help", "back",
// "close" and "search".
QIcon sharedLineIcon(const QString &name, const QColor &color, int size = 24);

} // namespace inkvale
