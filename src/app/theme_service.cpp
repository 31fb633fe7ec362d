#include "app/theme_service.h"

#include "shared/data/runtime_font_loader.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace inkvale {

ThemeService::ThemeService(QObject *parent)
    : QObject(parent), _appearance(AppAppearanceState::defaults()), _theme(AppTheme::fromAppearance(_appearance)) {
    RuntimeFontLoader::declareDefaultReadingFont();
}

ThemeService *ThemeService::instance() {
    static QPointer<ThemeService> service;
    if (!service) {
        service = new ThemeService(QCoreApplication::instance());
    }
    return service;
}

void ThemeService::apply(const AppAppearanceState &appearance, double textScale) {
    AppTheme theme = AppTheme::fromAppearance(appearance, textScale);
    _appearance = appearance;
    _textScale = theme.textScale;
    if (_applied && theme == _theme) {
        return;
    }
    _theme = std::move(theme);
    _applyToApplication();
    _applied = true;
    emit changed(_theme);
}

void ThemeService::refreshFont() {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || !_applied) {
        return;
    }
    if (!_systemFont) {
        _systemFont = QApplication::font();
    }
    QFont font = _theme.font(AppTextRole::bodyMedium, *_systemFont);
    if (_theme.fontFamily) {
        // The system family stays behind the chosen one for characters it lacks.
        font.setFamilies({*_theme.fontFamily, _systemFont->family()});
    } else {
        font.setFamilies({_systemFont->family()});
    }
    QApplication::setFont(font);
}

void ThemeService::_applyToApplication() {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) {
        return;
    }
    if (!_systemFont) {
        _systemFont = QApplication::font();
    }
    // Fusion draws every control from the palette, so all presets look alike everywhere.
    if (!app->style() || app->style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            QApplication::setStyle(fusion);
        }
    }
    QApplication::setPalette(_theme.palette());
    _applied = true;
    refreshFont();
    app->setStyleSheet(_theme.styleSheet());
}

} // namespace inkvale
