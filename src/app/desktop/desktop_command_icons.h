#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace inkvale {

// The glyphs of the workspace commands and the bar's actions on the 24-unit grid: "keyboard",
// "fullscreen", "closeFullscreen", "focus", "verticalCenter", "save", "addNote", "reader",
// "publish" and "qrCode". "home" and "settings" come from the library's glyphs, any other name
// from the shared line icons.
QIcon desktopCommandIcon(const QString &name, const QColor &color, int size = 24);

} // namespace inkvale
