/*
 * Fills one set of colour roles from either a widget's palette or the scheme of the current theme.
 * The result is a snapshot that does not follow a later theme change, so it has to be fetched
 * again. Neither source sets the shadow colour, which keeps its default.
 */
#include "shared/presentation/shared_scheme_colors.h"

#include "app/theme_service.h"

#include <QPalette>
#include <QWidget>

namespace inkvale {

SharedSchemeColors SharedSchemeColors::of(const QWidget *widget) {
    // Without a widget, the application's default palette is used.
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
    colors.onPrimary = palette.color(QPalette::HighlightedText);
    colors.onPrimaryContainer = colors.onPrimary;
    colors.surfaceContainerLow = colors.surface;
    // A palette carries no dark flag, so the window colour decides: a grey of 32 out of 255 has a
    // lightness of about 0.13 and counts as dark.
    colors.dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    return colors;
}

SharedSchemeColors SharedSchemeColors::current() {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    // An invalid colour means the role is unset. The fallback is not checked, so the result is
    // invalid if both are.
    const auto either = [](const QColor &value, const QColor &fallback) { return value.isValid() ? value : fallback; };
    SharedSchemeColors colors;
    // The primary, on-surface, surface and on-primary colours are taken as they are, since other
    // roles fall back to them.
    colors.primary = scheme.primary;
    colors.onSurface = scheme.onSurface;
    colors.onSurfaceVariant = either(scheme.onSurfaceVariant, scheme.onSurface);
    colors.surface = scheme.surface;
    colors.surfaceContainer = either(scheme.surfaceContainer, scheme.surface);
    colors.surfaceContainerHighest = either(scheme.surfaceContainerHighest, scheme.surface);
    colors.surfaceContainerLow = either(scheme.surfaceContainerLow, scheme.surface);
    colors.primaryContainer = either(scheme.primaryContainer, scheme.primary);
    colors.onPrimary = scheme.onPrimary;
    colors.onPrimaryContainer = either(scheme.onPrimaryContainer, scheme.onPrimary);
    colors.outlineVariant = either(scheme.outlineVariant, scheme.onBackground);
    colors.dark = scheme.dark;
    return colors;
}

} // namespace inkvale
