#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

class QAbstractButton;

namespace inkvale {

// The designer's menu and toolbar icons in one colour. Beside the shared line icons it draws
// "droplet", "gradient", "textSize", "visibilityOff", "subtitles", "category", "arrowUp",
// "arrowDown", "alignLeft", "alignCenter", "alignRight", "bold", "italic", "upper" and the
// shapes "shapeCircle", "shapeRect", "shapeEllipse", "shapeRing", "shapeArc", "shapeWedge",
// "shapeStars", "shapeLine" and "shapeHexagon"; any other name is a shared line icon.
QIcon coverMenuIcon(const QString &name, const QColor &color, int size);

// Shows the icon on the button in the colour the function gives, again after a theme change.
void coverBindMenuIcon(QAbstractButton *button, const QString &name, std::function<QColor()> color, int size);

} // namespace inkvale
