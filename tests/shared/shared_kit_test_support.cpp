/*
 * Gives widget tests a language for the length of a scope, pictures of widgets, and colours read
 * back from such pictures. For a text, groundOf() comes first, since inkOn() measures contrast
 * against the ground it is handed.
 */
#include "shared_kit_test_support.h"

#include "app/app_theme_tokens.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"

#include <QDir>
#include <QHash>
#include <QImage>

namespace inkvale::test {

LocaleScope::LocaleScope(const QString &locale)
    : _outer(LocalizationRuntime::current()),
      _runtime(std::make_unique<LocalizationRuntime>(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared())) {
    // Both waits end before the runtime becomes the current one, so views do not read it half
    // prepared.
    blockingWait(_runtime->initialize(locale));
    blockingWait(_runtime->setLocale(locale));
    LocalizationRuntime::setCurrent(_runtime.get());
    AppLanguage::setOverride(QLocale(locale));
}

LocaleScope::~LocaleScope() {
    // A scope inside another gives the outer one its language back.
    LocalizationRuntime::setCurrent(_outer);
    // _runtime is destroyed after this body, so the current pointer has left it by then. Nested
    // scopes must end in reverse order; with no outer runtime the override is cleared.
    AppLanguage::setOverride(_outer ? std::optional<QLocale>(QLocale(_outer->currentLocale())) : std::nullopt);
}

QImage screenshot(QWidget &widget, const QString &name) {
    const QImage image = widget.grab().toImage();
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return image;
}

QColor groundOf(const QImage &image, const QRect &area) {
    QHash<QRgb, int> counts;
    // Clipping keeps pixel() inside the image. An area wholly outside runs no loop and gives
    // opaque black.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
    }
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // On a tie the colour met first in the hash wins, and that order is not fixed.
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    }
    return QColor::fromRgb(most);
}

QColor inkOn(const QImage &image, const QRect &area, const QColor &ground) {
    QColor ink = ground;
    // A pixel must beat a ratio of 1, so an area of one plain colour returns the ground itself.
    double strongest = 1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y));
            const double ratio = AppThemeContrast::ratio(pixel, ground);
            if (ratio > strongest) {
                strongest = ratio;
                ink = pixel;
            }
        }
    }
    return ink;
}

} // namespace inkvale::test
