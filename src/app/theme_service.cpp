#include "app/theme_service.h"

#include "l10n/localization_runtime.h"
#include "shared/data/runtime_font_loader.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace inkvale {

namespace {
// A pool of its own whose thread ends with its task: Qt keeps each thread's font faces (the
// file mapped again, its tables read again) for as long as the thread lives. Waited for as
// the application goes, as the shared pool is.
QThreadPool &themeFontWarmingPool() {
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(1);
        created->setExpiryTimeout(0);
        qAddPostRoutine([] { themeFontWarmingPool().waitForDone(); });
        return created;
    }();
    return *pool;
}

// The first Chinese text measured with a font makes Qt ask fontconfig for the font's
// fallbacks, tens of milliseconds that the process keeps for every thread. A worker asks
// while the window thread is still waiting for the data, so the first screen does not.
void resolveFontFallbacksInBackground(const QFont &font, bool chinese) {
    static_cast<void>(QtConcurrent::run(&themeFontWarmingPool(), [font, chinese] {
        QFontMetrics(font).horizontalAdvance(chinese ? QStringLiteral("砚川 Inkvale “读书”——1234")
                                                     : QStringLiteral("Inkvale “Reading”—1234"));
    }));
}

bool interfaceIsChinese() {
    const LocalizationRuntime *localization = LocalizationRuntime::current();
    return !localization || localization->currentLocale() == QLatin1String("zh");
}
} // namespace

QStringList ThemeService::interfaceFontFamilies(const std::optional<QString> &family, const QString &systemFamily,
                                                bool chinese) {
    if (!family) return {systemFamily};
    // The default reading font is the CJK serif, whose faces are large: a screen in another
    // language takes its letters from a Latin serif and maps the CJK faces only for a Chinese
    // character it actually draws.
    if (!chinese && *family == RuntimeFontLoader::defaultReadingFontId) {
        return {QStringLiteral("DejaVu Serif"), *family, systemFamily};
    }
    // The system family stays behind the chosen one for characters it lacks.
    return {*family, systemFamily};
}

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
    const bool chinese = interfaceIsChinese();
    font.setFamilies(interfaceFontFamilies(_theme.fontFamily, _systemFont->family(), chinese));
    QApplication::setFont(font);
    if (font.families() != _warmedFamilies) {
        _warmedFamilies = font.families();
        resolveFontFallbacksInBackground(font, chinese);
    }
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
