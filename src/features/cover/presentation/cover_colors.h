#pragma once

#include "shared/data/json_support.h"

#include <QColor>
#include <QGradient>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace inkvale {

struct GradientLayerData;

// A gradient as a description, independent of the box it will fill. Points are fractions of
// the box (0,0 top-left, 1,1 bottom-right); a radial gradient's radius is half the box's
// shorter side. Beyond its ends a gradient continues with its end colours.
struct CoverGradient {
    enum class Kind { linear, radial };
    Kind kind = Kind::linear;
    QPointF start{0.0, 0.5};
    QPointF end{1.0, 0.5};
    QPointF center{0.5, 0.5};
    QList<QPair<double, QColor>> stops;

    // The Qt gradient over a box, with pad spread.
    QGradient toQGradient(const QRectF &box) const;
    bool operator==(const CoverGradient &) const = default;
};

// How colour strings and background gradients of a cover document are read; the page painter,
// shapes, text effects and gradient cells all read them here.
class CoverColors {
public:
    // "#RRGGBB" (opaque) or "#AARRGGBB", the first "#" wherever it stands; none for anything else,
    // non-hex digits included.
    static std::optional<QColor> parseColor(const Json &value);
    // The colours of a gradient layer: "#…" through parseColor, else "rgb(r, g, b)" or
    // "rgba(r, g, b, a)"; an entry that reads as neither is #888888.
    static QList<QColor> _parseColorList(const Json &list);
    static QColor _parseColorEntry(const QString &text);
    // The gradient cells' reader: "#" + hex with "0xFF" put in front, so "#abc" is transparent;
    // else the rgb form; else #888888.
    static QColor _parseColorString(const QString &text);
    // The background style's gradient: the first "gradientLayers" entry with two colours or
    // more, else the CSS text of "gradient"; none when neither gives one.
    static std::optional<CoverGradient> _backgroundGradientFor(const Json &style);
    static std::optional<CoverGradient> _buildGradientFromLayer(const GradientLayerData &layer);

    static constexpr QColor unreadable{0x88, 0x88, 0x88};
};

} // namespace inkvale
