/*
 * Reads colour strings and gradient descriptions out of cover JSON and turns them into QColor and
 * CoverGradient values, which toQGradient later fits to a real box. A gradient comes from JSON
 * layers, from CSS text or from a typed GradientLayerData, and each route needs at least two
 * colours. All three place their colours through coverStops, while the two layer routes also share
 * coverLinearEnds for the direction. In colour lists an entry that cannot be read becomes the grey
 * "unreadable" instead of being dropped, so colours and stops stay paired by index.
 */
#include "features/cover/presentation/cover_colors.h"

#include "shared/data/cover_legacy_catalog.h"
#include "features/cover/domain/cover_json_coercion.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inkvale {

namespace {

const QRegularExpression &coverRgbaPattern() {
    // Not anchored, so it finds a colour anywhere in a longer text, which coverCssGradient needs.
    // Spaces are accepted only after the commas, and group 4, the alpha, is optional.
    static const QRegularExpression pattern(QStringLiteral(R"(rgba?\((\d+),\s*(\d+),\s*(\d+)(?:,\s*([\d.]+))?\))"));
    return pattern;
}

// None comes back only when a channel is too large for 64 bits. A smaller value keeps its low
// eight bits, so 300 becomes 44 and is not limited to 255.
std::optional<QColor> coverRgbaColor(const QRegularExpressionMatch &match) {
    bool ok[3] = {false, false, false};
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const qulonglong value = match.captured(i + 1).toULongLong(&ok[i]);
        if (!ok[i]) return std::nullopt;
        channels[i] = int(value & 0xff);
    }
    bool alphaOk = false;
    double alpha = match.captured(4).toDouble(&alphaOk);
    // An absent alpha is captured as empty text and fails to convert, as does "1.2.3"; both count
    // as opaque. An alpha of 0.5 gives 127.5, rounded to 128.
    if (!alphaOk || !std::isfinite(alpha)) alpha = 1.0;
    const int alphaByte = std::clamp(int(std::round(alpha * 255)), 0, 255);
    return QColor(channels[0], channels[1], channels[2], alphaByte);
}

// Takes the value as AARRGGBB and ignores bits above the lowest 32, which _parseColorString relies
// on for long digit runs.
QColor coverArgb(quint64 value) {
    return QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff), int((value >> 24) & 0xff));
}

QString coverEntryText(const Json &entry) {
    return entry.is_string() ? json::toQString(entry.get<std::string>()) : json::dump(entry);
}

// Given stops count only when there is exactly one per colour; otherwise the colours are spread
// evenly, three of them at 0, 0.5 and 1. A single colour sits at 0, which avoids dividing by zero.
QList<QPair<double, QColor>> coverStops(const QList<QColor> &colors, const std::optional<QList<double>> &stops) {
    QList<QPair<double, QColor>> result;
    const bool given = stops && stops->size() == colors.size();
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const double at = given ? stops->at(i) : (colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0.0);
        result.append({at, colors.at(i)});
    }
    return result;
}

// Direction words first, then an angle in box coordinates from (-1,-1) to (1,1); neither runs
// left to right.
void coverLinearEnds(CoverGradient &gradient, const std::optional<QString> &direction, std::optional<double> angle) {
    // A missing direction becomes empty text, which matches none of the words, so it falls through
    // to the angle just as an unknown word does.
    const QString word = direction.value_or(QString());
    if (word == QLatin1String("toTop")) {
        gradient.start = {0.5, 1.0};
        gradient.end = {0.5, 0.0};
    } else if (word == QLatin1String("toBottom")) {
        gradient.start = {0.5, 0.0};
        gradient.end = {0.5, 1.0};
    } else if (word == QLatin1String("toLeft")) {
        gradient.start = {1.0, 0.5};
        gradient.end = {0.0, 0.5};
    } else if (word == QLatin1String("toRight")) {
        gradient.start = {0.0, 0.5};
        gradient.end = {1.0, 0.5};
    } else if (angle) {
        // With y pointing down, angles grow clockwise: 0 runs left to right and 90 runs from (0.5,
        // 0) to (0.5, 1). At 45 the ends are about (0.15, 0.15) and (0.85, 0.85), short of the
        // corners.
        const double theta = *angle * std::numbers::pi / 180.0;
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        gradient.start = {(1.0 - c) / 2.0, (1.0 - s) / 2.0};
        gradient.end = {(1.0 + c) / 2.0, (1.0 + s) / 2.0};
    } else {
        gradient.start = {0.0, 0.5};
        gradient.end = {1.0, 0.5};
    }
}

// An empty string is returned as a value, not as none, so callers that need real text must test
// for emptiness too.
std::optional<QString> coverOptionalString(const Json &object, const char *name) {
    const Json &value = jsonMember(object, name);
    if (!value.is_string()) return std::nullopt;
    return json::toQString(value.get<std::string>());
}

// Searches the text for colours instead of parsing CSS: hex colours are collected first, then the
// rgb forms. Positions written in the text are not read, so the stops are evenly spaced.
std::optional<CoverGradient> coverCssGradient(const QString &css) {
    QList<QColor> colors;
    static const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}"));
    for (auto it = hex.globalMatch(css); it.hasNext();) {
        if (const auto color = CoverColors::parseColor(json::string(it.next().captured(0)))) colors.append(*color);
    }
    for (auto it = coverRgbaPattern().globalMatch(css); it.hasNext();) {
        colors.append(coverRgbaColor(it.next()).value_or(CoverColors::unreadable));
    }
    if (colors.size() < 2) return std::nullopt;
    CoverGradient gradient;
    gradient.stops = coverStops(colors, std::nullopt);
    if (css.contains(QLatin1String("radial-gradient"))) {
        gradient.kind = CoverGradient::Kind::radial;
        // "at 30% 70%" gives the centre (0.3, 0.7). Both numbers must convert, else the centre
        // stays at the default middle.
        static const QRegularExpression at(QStringLiteral(R"(at\s+([\d.]+)%\s+([\d.]+)%)"));
        const QRegularExpressionMatch match = at.match(css);
        bool xOk = false;
        bool yOk = false;
        const double x = match.hasMatch() ? match.captured(1).toDouble(&xOk) : 0.0;
        const double y = match.hasMatch() ? match.captured(2).toDouble(&yOk) : 0.0;
        if (xOk && yOk) gradient.center = {x / 100.0, y / 100.0};
    } else {
        gradient.start = {0.5, 0.0};
        gradient.end = {0.5, 1.0};
    }
    return gradient;
}

} // namespace

QGradient CoverGradient::toQGradient(const QRectF &box) const {
    const auto at = [&box](QPointF fraction) {
        return QPointF(box.left() + fraction.x() * box.width(), box.top() + fraction.y() * box.height());
    };
    QGradientStops qtStops;
    // Qt accepts stop positions only from 0 to 1.
    for (const auto &[position, color] : stops) qtStops.append({std::clamp(position, 0.0, 1.0), color});
    if (kind == Kind::radial) {
        QRadialGradient radial(at(center), std::min(box.width(), box.height()) / 2.0);
        radial.setStops(qtStops);
        radial.setSpread(QGradient::PadSpread);
        // Returning the subclass as a QGradient loses nothing, because Qt keeps the type and
        // geometry in the base class.
        return radial;
    }
    QLinearGradient linear(at(start), at(end));
    linear.setStops(qtStops);
    linear.setSpread(QGradient::PadSpread);
    return linear;
}

std::optional<QColor> CoverColors::parseColor(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    QString text = json::toQString(value.get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0) text.remove(hash, 1);
    if (text.size() == 6) {
        text.prepend(QStringLiteral("FF"));
    } else if (text.size() != 8) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        // The digits must be checked before converting: "0x123456" also has eight characters, and
        // toULongLong would accept its prefix in base 16.
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7f) return std::nullopt;
    }
    bool ok = false;
    const quint64 number = text.toULongLong(&ok, 16);
    if (!ok) return std::nullopt;
    return coverArgb(number);
}

QColor CoverColors::_parseColorEntry(const QString &text) {
    // Text that starts with "#" is settled here and never tried as rgb. Without the leading "#",
    // plain "336699" ends up grey, although parseColor alone would read it.
    if (text.startsWith(QLatin1Char('#'))) return parseColor(json::string(text)).value_or(unreadable);
    const QRegularExpressionMatch match = coverRgbaPattern().match(text);
    if (!match.hasMatch()) return unreadable;
    return coverRgbaColor(match).value_or(unreadable);
}

QList<QColor> CoverColors::_parseColorList(const Json &list) {
    QList<QColor> colors;
    if (!list.is_array()) return colors;
    for (const Json &entry : list) colors.append(_parseColorEntry(coverEntryText(entry)));
    return colors;
}

QColor CoverColors::_parseColorString(const QString &text) {
    if (text.startsWith(QLatin1Char('#'))) {
        const QString digits = text.mid(1);
        // Fourteen digits plus the "FF" make sixteen, the most a 64-bit number holds. "#abc"
        // becomes 0xFFABC, that is alpha 00, red 0F, green FA and blue BC.
        bool ok = !digits.isEmpty() && digits.size() <= 14;
        for (const QChar c : digits) ok = ok && c.unicode() < 0x80 && std::isxdigit(static_cast<unsigned char>(c.toLatin1()));
        if (!ok) return unreadable;
        return coverArgb((QStringLiteral("FF") + digits).toULongLong(nullptr, 16));
    }
    const QRegularExpressionMatch match = coverRgbaPattern().match(text);
    if (!match.hasMatch()) return unreadable;
    return coverRgbaColor(match).value_or(unreadable);
}

std::optional<CoverGradient> CoverColors::_backgroundGradientFor(const Json &style) {
    const Json &layers = jsonMember(style, "gradientLayers");
    if (layers.is_array() && !layers.empty()) {
        // Only this first layer is considered. If it has fewer than two colours, the CSS text is
        // tried next, not the second layer.
        const Json &first = layers.at(0);
        const QList<QColor> colors = _parseColorList(jsonMember(first, "colors"));
        if (colors.size() >= 2) {
            std::optional<QList<double>> stops;
            const Json &stopValues = jsonMember(first, "stops");
            if (stopValues.is_array()) {
                QList<double> values;
                bool numeric = true;
                for (const Json &stop : stopValues) {
                    const std::optional<double> number = asDouble(stop);
                    // One stop without a number discards the whole list, and coverStops then
                    // spaces the colours evenly.
                    numeric = numeric && number.has_value();
                    values.append(number.value_or(0.0));
                }
                if (numeric) stops = values;
            }
            CoverGradient gradient;
            gradient.stops = coverStops(colors, stops);
            // A missing or unknown type compares unequal and is treated as linear.
            if (coverOptionalString(first, "gradientType") == QLatin1String("radial")) {
                gradient.kind = CoverGradient::Kind::radial;
                gradient.center = {asDouble(jsonMember(first, "cx")).value_or(0.5), asDouble(jsonMember(first, "cy")).value_or(0.5)};
            } else {
                coverLinearEnds(gradient, coverOptionalString(first, "direction"), asDouble(jsonMember(first, "angle")));
            }
            return gradient;
        }
    }
    const Json &css = jsonMember(style, "gradient");
    if (css.is_object()) {
        std::optional<QString> text = coverOptionalString(css, "text");
        if (!text || text->isEmpty()) text = coverOptionalString(css, "css");
        if (text && !text->isEmpty()) return coverCssGradient(*text);
    }
    return std::nullopt;
}

// Follows the same steps as the layer branch of _backgroundGradientFor but reads colours with
// _parseColorString, so "#abc" is transparent here and grey there.
std::optional<CoverGradient> CoverColors::_buildGradientFromLayer(const GradientLayerData &layer) {
    QList<QColor> colors;
    for (const QString &color : layer.colors) colors.append(_parseColorString(color));
    if (colors.size() < 2) return std::nullopt;
    CoverGradient gradient;
    gradient.stops = coverStops(colors, layer.stops);
    if (layer.gradientType == QLatin1String("radial")) {
        gradient.kind = CoverGradient::Kind::radial;
        gradient.center = {layer.cx.value_or(0.5), layer.cy.value_or(0.5)};
    } else {
        coverLinearEnds(gradient, layer.direction, layer.angle);
    }
    return gradient;
}

} // namespace inkvale
