#pragma once

#include <QColor>
#include <QString>

namespace inkvale {

// A colour as a person names it, in the interface language: its hue family ("blue", "pink"),
// "light" or "dark" where it is so, or white, black and grey. What a screen reader reads for a
// swatch that shows only a colour.
QString sharedColourName(const QColor &colour);

} // namespace inkvale
