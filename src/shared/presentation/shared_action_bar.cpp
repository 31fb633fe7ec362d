/*
 * Supplies the buttons of action bars and app bars and the rounded, shadowed panel behind a bar,
 * styled mostly by style sheets built from colours. Each button takes a plain callback and
 * connects it to clicked only when one is set, since calling an empty std::function throws. The
 * icon and tonal buttons keep the colours their caller passes, while the primary button rebuilds
 * its style whenever the theme service reports a change. The back button binds its icon to a
 * colour function and its label to the interface language.
 */
#include "shared/presentation/shared_action_bar.h"

#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>

namespace inkvale {

SharedIconActionBarButton::SharedIconActionBarButton(std::function<void()> onPressed, QIcon icon, QString tooltip,
                                                     QColor foreground, QColor background, QString key, QWidget *parent)
    : QPushButton(parent) {
    // An empty key leaves the button without an object name.
    if (!key.isEmpty()) setObjectName(key);
    setIcon(icon);
    setIconSize(QSize(18, 18));
    setToolTip(tooltip);
    setMinimumHeight(46);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
                                 " padding: 10px 0px; }")
                      .arg(AppColors::css(background), AppColors::css(foreground)));
    if (onPressed) connect(this, &QPushButton::clicked, this, [onPressed] { onPressed(); });
}

void SharedActionBarDecoration::applyTo(QWidget *bar) const {
    // A plain QWidget subclass does not paint a style sheet's background without this attribute.
    bar->setAttribute(Qt::WA_StyledBackground, true);
    // The rule selects by object name so that it styles the bar and not the widgets inside it. A
    // bar without a name is given one here; renaming the bar afterwards would stop the rule from
    // matching.
    const QString name = bar->objectName().isEmpty() ? QStringLiteral("sharedActionBar") : bar->objectName();
    bar->setObjectName(name);
    // The first call fills %1 and %2 together, and each later one fills the lowest marker left, so
    // the order of the calls must follow the numbers.
    bar->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: %5px; }")
                           .arg(name, AppColors::css(fill))
                           .arg(borderWidth)
                           .arg(AppColors::css(border))
                           .arg(radius));
    auto *effect = new QGraphicsDropShadowEffect(bar);
    effect->setColor(shadow);
    effect->setOffset(shadowOffset);
    effect->setBlurRadius(shadowBlur);
    // The bar takes ownership of the effect and deletes an earlier one, so a decoration can be
    // applied again.
    bar->setGraphicsEffect(effect);
}

SharedActionBarDecoration sharedActionBarDecoration(const QColor &borderColor, const QColor &shadowColor,
                                                    const QColor &fillColor) {
    // Only the three colours are set here; border width, radius and the shadow's offset and blur
    // keep the struct's defaults.
    SharedActionBarDecoration decoration;
    decoration.fill = AppColors::atAlpha(fillColor, 0.94);
    decoration.border = AppColors::atAlpha(borderColor, 0.92);
    decoration.shadow = AppColors::atAlpha(shadowColor, 0.06);
    return decoration;
}

SharedActionBarTonalIconButton::SharedActionBarTonalIconButton(QString tooltip, std::function<void()> onPressed,
                                                               QIcon icon, QColor accent, QColor base, bool active,
                                                               QWidget *parent)
    : QToolButton(parent), _accent(std::move(accent)), _base(std::move(base)), _active(active) {
    setToolTip(tooltip);
    setIcon(icon);
    setIconSize(QSize(20, 20));
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    if (onPressed) connect(this, &QToolButton::clicked, this, [onPressed] { onPressed(); });
    // The style is built from _accent, _base and _active, so it comes after they are set.
    _restyle();
}

void SharedActionBarTonalIconButton::setActive(bool active) {
    _active = active;
    _restyle();
}

// An active button is a faint wash of the accent, an inactive one a stronger share of the base
// colour. The ink is the accent in both states, so only the background tells them apart.
QColor SharedActionBarTonalIconButton::backgroundColor() const {
    return _active ? AppColors::atAlpha(_accent, 0.14) : AppColors::atAlpha(_base, 0.68);
}

void SharedActionBarTonalIconButton::_restyle() {
    // A radius of 20 is half the fixed size of 40, which makes the button a circle.
    setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: 20px;"
                                 " padding: 0px; }")
                      .arg(AppColors::css(backgroundColor()), AppColors::css(_accent)));
}

AppPrimaryActionButton::AppPrimaryActionButton(QString label, std::function<void()> onPressed, int height,
                                               QWidget *parent)
    : QPushButton(label, parent) {
    setObjectName(QStringLiteral("appPrimaryActionButton"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = appFontWithPixelSize(this->font(), 16);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    // The height is captured by value because the lambda runs again long after the constructor has
    // returned.
    const auto restyle = [this, height] {
        // The application's colours: the button's own palette carries its style sheet's ink.
        const SharedSchemeColors colors = SharedSchemeColors::of(nullptr);
        // Half the height as radius gives fully round ends: 48 gives 24, and an odd 45 rounds down
        // to 22. The disabled colours are shares of onSurface, 0.12 for the fill and 0.38 for the
        // text.
        setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }"
                                     " QPushButton:disabled { background: %4; color: %5; }")
                          .arg(AppColors::css(colors.primary), AppColors::css(QApplication::palette().color(QPalette::HighlightedText)))
                          .arg(height / 2)
                          .arg(AppColors::css(AppColors::atAlpha(colors.onSurface, 0.12)),
                               AppColors::css(AppColors::atAlpha(colors.onSurface, 0.38))));
    };
    restyle();
    // A theme chosen while the page is open repaints the button in the new colours.
    connect(ThemeService::instance(), &ThemeService::changed, this, restyle);
    // Without a callback the button starts disabled. Enabling it later changes its look but gives
    // it no action.
    setEnabled(bool(onPressed));
    if (onPressed) connect(this, &QPushButton::clicked, this, [onPressed] { onPressed(); });
}

SharedAppBarBackButton::SharedAppBarBackButton(std::function<void()> onPressed, std::optional<QColor> color,
                                               QWidget *parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("sharedAppBarBackButton"));
    setAutoRaise(true);
    // A colour given by the caller wins; otherwise the function reads the scheme each time it is
    // called, so it returns the colour in force at that moment.
    sharedBindLineIcon(this, QStringLiteral("back"), [this, color] { return color.value_or(SharedSchemeColors::of(this).onSurface); });
    setIconSize(QSize(24, 24));
    // An icon alone says nothing to a screen reader; the name follows the interface language.
    connectRetranslate(this, [this] {
        const QString label = appText(QStringLiteral("appRouteStandInBack"));
        setToolTip(label);
        setAccessibleName(label);
    });
    if (onPressed) connect(this, &QToolButton::clicked, this, [onPressed] { onPressed(); });
}

} // namespace inkvale
