/*
 * Maps an app theme to the five panel colours, in the order the struct declares them; panel
 * surface, muted text and outline each fall back to another scheme colour when invalid.
 */
#include "shared/presentation/shared_panel_colors.h"

#include "app/app_theme.h"

namespace inkvale {

SharedPanelColors SharedPanelColors::fromTheme(const AppTheme &theme) {
    const AppColorScheme &scheme = theme.scheme;
    return {theme.tokens.panelSurface.isValid() ? theme.tokens.panelSurface : scheme.surface, scheme.onSurface,
            scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface, scheme.primary,
            scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground};
}

} // namespace inkvale
