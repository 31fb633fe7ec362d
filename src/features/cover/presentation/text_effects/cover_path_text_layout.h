#pragma once

#include "features/cover/presentation/text_effects/cover_text_style_presets.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>

namespace inkvale {

// Where each character cell of a text laid along a shape goes: its centre on the canvas and
// the angle (radians, clockwise on screen) it is turned by about that centre.
struct CoverPathTextCell {
    QPointF center;
    double rotation = 0.0;

    bool operator==(const CoverPathTextCell &) const = default;
};

struct CoverPathTextLayout {
    QSizeF canvas;
    QList<CoverPathTextCell> cells;
};

// The canvas of a path text: W = max(260, max(n, 2) × 1.65 × size), H = max(220, 5.6 × size),
// n counting the characters without line breaks.
QSizeF coverPathTextCanvas(const Json &style, qsizetype characters);

// Lays the cells (their measured sizes, in text order) along the shape, in the style's layout,
// on the canvas of `characters` characters. The style is the completed one. `straight` gives
// no cells.
CoverPathTextLayout layoutPathTextCells(const QList<QSizeF> &cellSizes, const Json &style, CoverTextShapePreset shape,
                                        qsizetype characters);

// The user-perceived characters of a text, in order.
QStringList coverTextGraphemes(const QString &text);

// The text as a layout shows it: horizontal unchanged; vertical one character per line (line
// breaks removed, trimmed), or unchanged when nothing is left.
QString _displayTextForLayout(CoverTextLayoutPreset layout, const QString &text);

} // namespace inkvale
