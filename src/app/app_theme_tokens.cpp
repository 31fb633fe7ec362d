/*
 * Does the colour arithmetic behind the theme: compositing, blending, contrast measurement and the
 * interpolation of whole token sets. The contrast functions build on one another, from luminance
 * to ratio to the choice of a readable ink, and both that search and the token blend go through
 * the same component-wise interpolation. Everything works on values and returns new ones, so no
 * state is shared and no call order matters.
 */
#include "app/app_theme_tokens.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

QString AppColors::css(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// The product is rounded, not truncated, so 0.5 gives 128; values outside 0 to 1 end at 0 or 255.
QColor AppColors::atAlpha(const QColor &color, double alpha) {
    QColor copy = color;
    copy.setAlpha(qBound(0, int(std::lround(255.0 * alpha)), 255));
    return copy;
}

// Integer source-over. Half-transparent on half-transparent (128 over 128) gives back = 128 * 127
// / 255 = 63 and out = 191. The early return for a foreground alpha of 0 also keeps out from being
// 0, which would divide by zero when both colours are fully transparent.
QColor AppColors::over(const QColor &foreground, const QColor &background) {
    const int alpha = foreground.alpha();
    if (alpha == 0) {
        return background;
    }
    const int inverse = 255 - alpha;
    const int backAlpha = background.alpha();
    if (backAlpha == 255) {
        return QColor((alpha * foreground.red() + inverse * background.red()) / 255,
                      (alpha * foreground.green() + inverse * background.green()) / 255,
                      (alpha * foreground.blue() + inverse * background.blue()) / 255, 255);
    }
    const int back = backAlpha * inverse / 255;
    const int out = alpha + back;
    return QColor((foreground.red() * alpha + background.red() * back) / out,
                  (foreground.green() * alpha + background.green() * back) / out,
                  (foreground.blue() * alpha + background.blue() * back) / out, out);
}

// Truncates towards zero: 0 to 255 at 0.5 gives 127. A t outside 0 to 1 extrapolates, and the
// bound keeps the channels valid.
QColor AppColors::lerp(const QColor &a, const QColor &b, double t) {
    const auto mix = [t](int x, int y) { return qBound(0, int(x + (y - x) * t), 255); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

double AppThemeContrast::relativeLuminance(const QColor &color) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

// Symmetric in its arguments; runs from 1 for equal luminance to 21 for black on white (1.05 /
// 0.05).
double AppThemeContrast::ratio(const QColor &a, const QColor &b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor AppThemeContrast::preferredOnColor(const QColor &color) {
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return ratio(black, color) >= ratio(white, color) ? black : white;
}

// The threshold puts the limit at a luminance of about 0.337, so mid greys below that still count
// as dark.
bool AppThemeContrast::isDark(const QColor &color) {
    const double l = relativeLuminance(color);
    return (l + 0.05) * (l + 0.05) <= 0.15;
}

QColor AppThemeContrast::readableOn(const QColor &color, std::initializer_list<QColor> grounds, double minimum) {
    const auto lowest = [&grounds](const QColor &ink) {
        double value = 21;
        for (const QColor &ground : grounds) value = std::min(value, ratio(ink, ground));
        return value;
    };
    if (grounds.size() == 0 || lowest(color) >= minimum) return color;
    // Only the first ground decides the direction, so the order of the list matters.
    const QColor target = isDark(*grounds.begin()) ? QColor(Qt::white) : QColor(Qt::black);
    // Moves in steps of 5 percent and stops at the first that passes. Step 20 is the target
    // itself, so a minimum that even it misses still yields plain black or white.
    for (int step = 1; step <= 20; ++step) {
        const QColor moved = AppColors::lerp(color, target, step / 20.0);
        if (lowest(moved) >= minimum) return moved;
    }
    return target;
}

AppThemeTokens AppThemeTokens::copyWith(const AppBackgroundSpec &background) const {
    AppThemeTokens copy = *this;
    copy.defaultBackground = background;
    return copy;
}

AppThemeTokens AppThemeTokens::lerp(const AppThemeTokens *other, double t) const {
    if (!other) {
        return *this;
    }
    // A NaN t must not reach the colour interpolation, where it would be converted to int; the
    // other set's colour is taken instead.
    const auto mix = [t](const QColor &a, const QColor &b) { return std::isnan(t) ? b : AppColors::lerp(a, b, t); };
    // Starts from empty tokens, so a colour added to the struct must be mixed here too or it comes
    // out invalid.
    AppThemeTokens result;
    result.pageBackground = mix(pageBackground, other->pageBackground);
    result.defaultBackground = (std::isnan(t) || t >= 0.5) ? other->defaultBackground : defaultBackground;
    result.cardSurface = mix(cardSurface, other->cardSurface);
    result.tileSurface = mix(tileSurface, other->tileSurface);
    result.panelSurface = mix(panelSurface, other->panelSurface);
    result.success = mix(success, other->success);
    result.onSuccess = mix(onSuccess, other->onSuccess);
    result.warning = mix(warning, other->warning);
    result.onWarning = mix(onWarning, other->onWarning);
    result.info = mix(info, other->info);
    result.onInfo = mix(onInfo, other->onInfo);
    result.border = mix(border, other->border);
    result.scrim = mix(scrim, other->scrim);
    result.divider = mix(divider, other->divider);
    return result;
}

} // namespace inkvale
