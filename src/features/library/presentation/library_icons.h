#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;

namespace inkvale {

// The library's own glyphs on the 24-unit grid of the shared line icons: "home", "archive",
// "delete", "settings", "moreHoriz", "addCircle", "folderOff", "autoDelete" and "sweep".
// Filled draws the solid form where there is one (home, archive, delete). Any other name is
// one of the shared line icons.
QIcon libraryIcon(const QString &name, const QColor &color, int size = 24, bool filled = false);

// Shows the glyph on the button or label in the colour the function gives, again after every
// theme change.
void libraryBindIcon(QAbstractButton *button, const QString &name, std::function<QColor()> color, int size = 24,
                     bool filled = false);
void libraryBindIcon(QLabel *label, const QString &name, std::function<QColor()> color, int size = 24,
                     bool filled = false);

} // namespace inkvale
