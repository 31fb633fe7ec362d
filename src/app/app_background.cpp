/*
 * Draws the surfaces behind the pages and the bars from the theme service's values. The root
 * background keeps a copy of the tokens and hands the picture to a child image widget, while the
 * glass surfaces read the theme again on each paint. A theme change therefore needs an apply step
 * in the first and a repaint in the second.
 */
#include "app/app_background.h"

#include "app/theme_service.h"
#include "shared/presentation/cover_resolved_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace inkvale {

AppRootBackground::AppRootBackground(QWidget *child, QWidget *parent)
    : QWidget(parent), _image(new CoverResolvedImage(this)) {
    setObjectName(QStringLiteral("app-root-background-color"));
    // Tells Qt not to clear the area before painting, which is why paintEvent must fill all of the
    // exposed rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _image->setObjectName(QStringLiteral("app-root-background-image"));
    _image->lower();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setChild(child);
    ThemeService *service = ThemeService::instance();
    connect(service, &ThemeService::changed, this, [this](const AppTheme &theme) {
        if (_followsService) {
            _apply(theme.tokens);
        }
    });
    _apply(service->tokens());
}

void AppRootBackground::setChild(QWidget *child) {
    if (_child == child) {
        return;
    }
    // Leaving the layout neither deletes the old child nor changes its parent.
    if (_child) {
        layout()->removeWidget(_child);
    }
    _child = child;
    if (child) {
        layout()->addWidget(child);
        child->raise();
    }
}

// Ends following the theme service for good: nothing sets the flag back.
void AppRootBackground::setTokens(const AppThemeTokens &tokens) {
    _followsService = false;
    _apply(tokens);
}

void AppRootBackground::_apply(const AppThemeTokens &tokens) {
    _tokens = tokens;
    const AppBackgroundSpec &spec = tokens.defaultBackground;
    _image->setOpacity(spec.opacity);
    // Set in both cases, so that a spec without an image replaces the path of the previous
    // picture.
    _image->setSource(spec.hasImage() ? *spec.assetPath : QString());
    update();
}

void AppRootBackground::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The image is outside the layout, so its size has to follow the widget by hand.
    _image->setGeometry(rect());
}

void AppRootBackground::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), _tokens.pageBackground);
}

AppGlassSurface::AppGlassSurface(QWidget *child, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    connect(ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
}

void AppGlassSurface::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), ThemeService::instance()->theme().chromeSurface);
}

AppGlassAppBar::AppGlassAppBar(QWidget *appBar, QWidget *parent) : AppGlassSurface(appBar, parent), _appBar(appBar) {
    setObjectName(QStringLiteral("appGlassAppBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (appBar) {
        // The glass is the bar's background; a second translucent fill would darken it.
        appBar->setAutoFillBackground(false);
        appBar->setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; }"));
    }
}

// The bar's size as it is laid out: its hint within the limits its style sets (the toolbar
// height of the theme is such a limit).
QSize AppGlassAppBar::sizeHint() const {
    // A hint 40 high with a minimum height of 52 gives 52.
    return _appBar ? _appBar->sizeHint().expandedTo(_appBar->minimumSize()) : AppGlassSurface::sizeHint();
}

QSize AppGlassAppBar::minimumSizeHint() const {
    return _appBar ? _appBar->minimumSizeHint().expandedTo(_appBar->minimumSize()) : AppGlassSurface::minimumSizeHint();
}

double glassTopBarOffset(std::optional<double> toolbarHeight, double topViewPadding, double topPadding) {
    // With no height set, an inset of 20 and a padding of 60, this is max(52 + 20, 60) = 72.
    return std::max(toolbarHeight.value_or(52.0) + topViewPadding, topPadding);
}

double glassTopBarOffset(const QWidget *) {
    return glassTopBarOffset(ThemeService::instance()->theme().metrics.toolbarHeight, 0, 0);
}

} // namespace inkvale
