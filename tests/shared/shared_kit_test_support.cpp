#include "shared_kit_test_support.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"

#include <QDir>
#include <QImage>

namespace inkvale::test {

LocaleScope::LocaleScope(const QString &locale)
    : _outer(LocalizationRuntime::current()),
      _runtime(std::make_unique<LocalizationRuntime>(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared())) {
    blockingWait(_runtime->initialize(locale));
    blockingWait(_runtime->setLocale(locale));
    LocalizationRuntime::setCurrent(_runtime.get());
    AppLanguage::setOverride(QLocale(locale));
}

LocaleScope::~LocaleScope() {
    // A scope inside another gives the outer one its language back.
    LocalizationRuntime::setCurrent(_outer);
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

} // namespace inkvale::test
