#include "app/startup/app_engine.h"

#include "app/app_loom.h"
#include "app/app_theme_presets.h"
#include "app/desktop/desktop_platform_bootstrap.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_host.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_return_presses_buttons.h"
#include "app/theme_service.h"
#include "data/database/database_connection.h"
#include "shared/presentation/cover_picture_prefetch.h"
#include "l10n/localization_runtime.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace inkvale {

AppEngine::AppEngine(QWidget *parent) : QWidget(parent), _messenger(new MethodChannelMessenger(this)) {
    setObjectName(QStringLiteral("appEngine"));
    setAppShuttingDown(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

AppEngine::~AppEngine() {
    if (LocalizationRuntime::current() == _localization) {
        LocalizationRuntime::setCurrent(nullptr);
    }
}

void AppEngine::run() {
    AppHost::setWindow(window());
    prepareDesktopWindowBeforeFirstShow(window());
    installReturnPressesButtons();
    AppHost::setMessenger(_messenger);
    // The root view's background texture is decoded on a worker while the runtime starts,
    // so the first frame does not wait for it.
    const AppBackgroundSpec &background = ThemeService::instance()->tokens().defaultBackground;
    if (background.hasImage()) prefetchBundledCoverPicture(*background.assetPath);
    // No image format plugin is loaded ahead: the icons are read as the PNGs they are (which
    // needs none), and the texture's decode above loads the WebP one on its worker.
    ResourceAssetBundle::ensureRegistered();
    // The seed install and the schema check run on their workers while the window is built.
    startOpeningAppDatabase();
    detachTask(main(), QStringLiteral("platform"));
}

QCoro::Task<> AppEngine::main() {
    QPointer<AppEngine> self(this);
    co_await AppDiagnostics::install();

    ResourceAssetBundle::ensureRegistered();
    auto *localization = new LocalizationRuntime(AppPreferences::shared(), AppAssetBundle::shared(), this);
    _localization = localization;
    LocalizationRuntime::setCurrent(localization);
    // The application font depends on the interface language.
    connect(localization, &LocalizationRuntime::localeChanged, ThemeService::instance(), &ThemeService::refreshFont);
    co_await localization->initialize(QLocale::system().name());

    co_await prepareDesktopPlatformBootstrap();
    if (!self) {
        co_return;
    }
    // The page colour of the default theme preset, painted behind the root view.
    _mountRoot(AppThemePresets::byId(AppThemePresets::defaultId).tokens.pageBackground);
}

void AppEngine::_mountRoot(const QColor &background) {
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("appLaunchBackground"));
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, background);
    box->setPalette(palette);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);

    if (_localization && _localization->loadError()) {
        // Without the language's table no screen can be shown; say why instead.
        auto *error = new QLabel(*_localization->loadError(), box);
        error->setObjectName(QStringLiteral("appLocalizationErrorView"));
        error->setTextFormat(Qt::PlainText);
        error->setWordWrap(true);
        error->setAlignment(Qt::AlignCenter);
        boxLayout->addWidget(error);
    } else {
        _root = new AppLoom(&buildDefaultAppRegistry, box);
        boxLayout->addWidget(_root);
    }
    layout()->addWidget(box);
}

QCoro::Task<> AppEngine::shutdown() {
    setAppShuttingDown(true);
    if (_root) {
        co_await _root->disposeRuntime();
    }
    // Opened at the start but never taken over when no runtime came up (a missing language table).
    co_await closeUntakenAppDatabase();
}

} // namespace inkvale
