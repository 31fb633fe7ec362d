#include "shared/presentation/shared_scheme_colors.h"

#include <QPalette>
#include <QWidget>

namespace inkvale {

SharedSchemeColors SharedSchemeColors::of(const QWidget *widget) {
    const QPalette palette = widget ? widget->palette() : QPalette();
    SharedSchemeColors colors;
    colors.primary = palette.color(QPalette::Highlight);
    colors.onSurface = palette.color(QPalette::WindowText);
    colors.onSurfaceVariant = palette.color(QPalette::PlaceholderText);
    colors.surface = palette.color(QPalette::Base);
    // The palette has no container tones: they fall back to the surface, and the primary
    // container to the primary colour.
    colors.surfaceContainer = colors.surface;
    colors.surfaceContainerHighest = colors.surface;
    colors.primaryContainer = colors.primary;
    colors.outlineVariant = palette.color(QPalette::Mid);
    return colors;
}

QColor sharedWithAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

QString sharedCssColor(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

} // namespace inkvale
