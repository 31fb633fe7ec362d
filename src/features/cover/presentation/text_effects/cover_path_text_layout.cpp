/*
 * Works out where each character of a text goes when the text follows a shape, and splits text
 * into the characters to be placed. The layout takes measured cell sizes and returns centres and
 * angles, so it needs no font or painter. Circle and arcs place cells by angle; the other shapes
 * walk along the main axis and shift each cell across it. Vertical layout swaps the axes. Y grows
 * downwards, so positive angles turn clockwise.
 */
#include "features/cover/presentation/text_effects/cover_path_text_layout.h"

#include "features/cover/domain/cover_json_coercion.h"
#include "shared/domain/text_rules.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inkvale {

namespace {

constexpr double pi = std::numbers::pi;

double coverNumber(const Json &style, const char *key, double fallback) {
    return asDouble(jsonMember(style, key)).value_or(fallback);
}

// Breaks are dropped with nothing put in their place: "ab", a break and "cd" become "abcd".
QString coverWithoutLineBreaks(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u != u'\n' && u != u'\r' && u != 0x2028 && u != 0x2029) result.append(c);
    }
    return result;
}

} // namespace

// A letter with a combining accent, or a surrogate pair, comes out as one entry. So does a
// carriage return followed by a line feed.
QStringList coverTextGraphemes(const QString &text) {
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        if (at > start) parts.append(text.mid(start, at - start));
        start = at;
    }
    return parts;
}

QString _displayTextForLayout(CoverTextLayoutPreset layout, const QString &text) {
    if (layout != CoverTextLayoutPreset::vertical) return text;
    const QString kept = TextRules::trim(coverWithoutLineBreaks(text));
    if (kept.isEmpty()) return text;
    // " ab" becomes "a" and "b" on two lines; the painter later splits at these breaks.
    return coverTextGraphemes(kept).join(QLatin1Char('\n'));
}

QSizeF coverPathTextCanvas(const Json &style, qsizetype characters) {
    const double size = coverNumber(style, "fontSize", 24.0);
    // Ten characters at size 24 give 396 × 220: the width follows the text, the height is still at
    // its minimum.
    return {std::max(260.0, double(std::max<qsizetype>(characters, 2)) * 1.65 * size), std::max(220.0, 5.6 * size)};
}

CoverPathTextLayout layoutPathTextCells(const QList<QSizeF> &cellSizes, const Json &style, CoverTextShapePreset shape,
                                        qsizetype characters) {
    CoverPathTextLayout result;
    result.canvas = coverPathTextCanvas(style, characters);
    const double W = result.canvas.width();
    const double H = result.canvas.height();
    const qsizetype n = cellSizes.size();
    if (n == 0 || shape == CoverTextShapePreset::straight) return result;

    const bool vertical = coverTextLayoutPresetFromStyle(style) == CoverTextLayoutPreset::vertical;
    const double size = coverNumber(style, "fontSize", 24.0);
    const double s = coverNumber(style, "shapeStrength", 0.55);
    const double spacing = coverNumber(style, "letterSpacing", 0.0);
    QList<double> extents;
    for (const QSizeF &cell : cellSizes) extents.append(vertical ? cell.height() : cell.width());
    double E = 0.0;
    for (double extent : extents) E += extent;
    // Three cells of 20 with spacing 5 take 70, as there is one gap fewer than cells.
    E += double(n - 1) * spacing;
    // Runs from 0 at the first cell to 1 at the last. A lone cell would divide by zero, so each
    // shape names its own value for it.
    const auto fraction = [n](qsizetype i, double single) { return n > 1 ? double(i) / double(n - 1) : single; };

    if (shape == CoverTextShapePreset::circle) {
        const double r = std::min(W, H) * (0.16 * s + 0.2);
        const double a0 = vertical ? -pi : -pi / 2;
        // Horizontal text starts at the top and covers 306 degrees, which keeps the last character
        // off the first. Vertical text takes the half circle from left over the top to right.
        const double sweep = vertical ? pi : 1.7 * pi;
        for (qsizetype i = 0; i < n; ++i) {
            const double theta = a0 + fraction(i, 0.5) * sweep;
            result.cells.append({{W / 2 + r * std::cos(theta), H / 2 + r * std::sin(theta)}, theta + pi / 2});
        }
        return result;
    }

    if (shape == CoverTextShapePreset::arcUp || shape == CoverTextShapePreset::arcDown) {
        const bool up = shape == CoverTextShapePreset::arcUp;
        const double c = coverNumber(style, "arcDegrees", 140.0) * pi / 180.0;
        // Dividing length by angle makes the arc as long as the text: 300 over 140 degrees gives
        // about 122.8. The floors keep tiny angles and short texts from breaking the curve.
        const double rho = vertical ? std::max(E / std::max(c, 0.35), size * (2.2 * s + 1.3))
                                    : std::max(E / std::max(c, 0.42), size * (2.1 * s + 1.2));
        double before = 0.0;
        for (qsizetype i = 0; i < n; ++i) {
            // With the three cells above, the centres lie at 10, 35 and 60 of 70, so 140 degrees
            // gives -50, 0 and 50.
            const double t = E > 0 ? (before + extents.at(i) / 2) / E : 0.5;
            before += extents.at(i) + spacing;
            const double phi = t * c - c / 2;
            if (!vertical && up) {
                result.cells.append({{W / 2 + rho * std::sin(phi), 0.9 * H - rho * std::cos(phi)}, phi});
            } else if (!vertical) {
                // Below a centre near the top: the middle lowest, still read left to right.
                result.cells.append({{W / 2 + rho * std::sin(phi), 0.1 * H + rho * std::cos(phi)}, -phi});
            } else if (up) {
                result.cells.append({{0.24 * W + rho * std::cos(phi), H / 2 + rho * std::sin(phi)}, phi + pi / 2});
            } else {
                result.cells.append({{0.76 * W - rho * std::cos(phi), H / 2 - rho * std::sin(phi)}, pi / 2 - phi});
            }
        }
        return result;
    }

    // The shapes that walk along the main axis, displaced across it.
    const double length = vertical ? H : W;
    // Centres the run; a text longer than the axis starts below zero and sticks out equally at
    // both ends.
    double main = (length - E) / 2;
    for (qsizetype i = 0; i < n; ++i) {
        double d = 0.0;
        switch (shape) {
        case CoverTextShapePreset::wave: {
            const double A = asDouble(jsonMember(style, "waveAmplitude")).value_or(26 * s + 12);
            const double C = coverNumber(style, "waveCycles", 1.25);
            d = A * std::sin(2 * pi * C * fraction(i, 0.0));
            break;
        }
        case CoverTextShapePreset::slopeUp:
        case CoverTextShapePreset::slopeDown: {
            const double rise = (fraction(i, 0.0) - 0.5) * (46 * s + 12);
            // Positive d means down for horizontal text but right for vertical text, so the sign
            // flips with the layout.
            const bool downOnScreen = (shape == CoverTextShapePreset::slopeDown) != vertical;
            d = downOnScreen ? rise : -rise;
            break;
        }
        case CoverTextShapePreset::pinch: {
            const double f = fraction(i, 0.5);
            // q is 1 at both ends and 0 in the middle, so horizontal text has raised ends and a
            // lowered middle.
            const double q = (2 * f - 1) * (2 * f - 1);
            d = (vertical ? q - 0.5 : 0.5 - q) * (34 * s + 10);
            break;
        }
        case CoverTextShapePreset::sCurve:
            d = (34 * s + 14) * std::sin(2 * pi * (fraction(i, 0.5) - 0.5));
            break;
        default:
            break;
        }
        const double along = main + extents.at(i) / 2;
        result.cells.append({vertical ? QPointF(W / 2 + d, along) : QPointF(along, H / 2 + d), 0.0});
        main += extents.at(i) + spacing;
    }
    return result;
}

} // namespace inkvale
