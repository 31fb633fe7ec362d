#pragma once

#include <QColor>

class QWidget;

namespace inkvale {

// The colour-scheme roles the shared controls draw with, read from the widget's palette.
struct SharedSchemeColors {
    QColor primary;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surface;
    QColor surfaceContainer;
    QColor surfaceContainerHighest;
    QColor primaryContainer;
    QColor outlineVariant;

    static SharedSchemeColors of(const QWidget *widget);
};

// The colour with its alpha replaced.
QColor sharedWithAlpha(QColor color, double alpha);
// "rgba(r, g, b, a)" for style sheets.
QString sharedCssColor(const QColor &color);

} // namespace inkvale
