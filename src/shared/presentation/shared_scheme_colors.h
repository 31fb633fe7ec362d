#pragma once

#include <QColor>

class QWidget;

namespace inkvale {

// The colour-scheme roles the shared controls draw with. A role the scheme leaves unset takes
// the toolkit's fallback: on-surface-variant the on-surface colour, outline-variant the
// on-background colour, the containers the surface or primary colour, shadow black.
struct SharedSchemeColors {
    QColor primary;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surface;
    QColor surfaceContainer;
    QColor surfaceContainerHighest;
    QColor primaryContainer;
    QColor outlineVariant;
    QColor onPrimary;
    QColor onPrimaryContainer;
    QColor surfaceContainerLow;
    QColor shadow = Qt::black;
    bool dark = false;

    // Read from the widget's palette (which has no container tones).
    static SharedSchemeColors of(const QWidget *widget);
    // The colour scheme of the theme in force.
    static SharedSchemeColors current();
};

} // namespace inkvale
