#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace inkvale {

// An SVG asset drawn centred into the box, keeping its proportions, at twice the box's
// resolution. With a colour, the colour replaces the artwork's own wherever it is opaque.
// A missing or unreadable asset gives a null image.
QImage sharedTintedSvg(const QString &asset, const QSize &box, const std::optional<QColor> &color);

} // namespace inkvale
