/*
 * Checks that the appearance settings reach the window and the theme. The first test gives AppLoom
 * a single module with a repository in memory, so that it decides what is loaded and can look at
 * what was saved, and reads the result from a pixel. The second runs the default modules twice on
 * one data root and reads the theme's tokens. ThemeService is shared by the process, so both tests
 * put the default appearance back once the runtime is disposed.
 */
#include "app/app_loom.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/app_settings_repository.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Stands in for the settings store: load answers with a copy of the stored state, and save
// replaces that state and counts the call.
class LoomAppearanceRepository : public AppSettingsRepository {
public:
    explicit LoomAppearanceRepository(AppSettingsState state) : stored(std::move(state)) {}
    QCoro::Task<AppSettingsState> load() override {
        AppSettingsState state = stored;
        co_return state;
    }
    QCoro::Task<> save(AppSettingsState state) override {
        stored = state;
        ++saves;
        co_return;
    }
    AppSettingsState stored;
    int saves = 0;
};

// The test makes the repository and the notifier and passes them in, so it holds the same objects
// that the running app finds in its registry.
class LoomAppearanceModule : public AppModule {
public:
    LoomAppearanceModule(std::shared_ptr<AppSettingsRepository> repository, std::shared_ptr<AppSettingsNotifier> notifier)
        : _repository(std::move(repository)), _notifier(std::move(notifier)) {}
    // The id is the one the registry below gets as its second argument, and the path is that of
    // the one route built here.
    AppManifest manifest() const override { return {QStringLiteral("library"), {}, QStringLiteral("/home"), {}}; }
    int shellBranch() const override { return 2; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerSingleton<AppSettingsRepository>(_repository);
        registry.registerSingleton<AppSettingsNotifier>(_notifier);
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        auto page = [](QWidget *, AppServiceRegistry &, const AppRouterState &) -> QWidget * { return new QWidget; };
        return {{QStringLiteral("library"), QStringLiteral("/home"), page}};
    }

private:
    std::shared_ptr<AppSettingsRepository> _repository;
    std::shared_ptr<AppSettingsNotifier> _notifier;
};

TEST(AppLoomAppearanceTest, TheLoadedAppearanceIsShownAndAChangeRepaintsTheWindow) {
    test::TempDataRoot root;
    // Without a background image the window shows the plain page colour, which can be compared
    // exactly.
    AppSettingsState loaded;
    loaded.appearance = loaded.appearance.copyWith(
        {.presetId = QStringLiteral("sky_note"), .background = AppBackgroundSpec::noBackground()});
    auto repository = std::make_shared<LoomAppearanceRepository>(loaded);
    auto notifier = std::make_shared<AppSettingsNotifier>();
    AppLoom loom([&] {
        AppRegistry registry({std::make_shared<LoomAppearanceModule>(repository, notifier)}, QStringLiteral("library"));
        // The one module sits on branch 2, so the registry must accept branches that have none.
        registry.allowEmptyShellBranches = true;
        return registry;
    });
    loom.resize(900, 600);
    loom.show();

    // Ready alone is not enough: the notifier's value is compared next, so it must have received
    // the loaded state too.
    ASSERT_TRUE(test::waitUntil([&] { return loom.phase() == AppLoom::Phase::ready && notifier->isSeeded(); }));
    EXPECT_EQ(notifier->value(), loaded);
    // In a window 600 high this is (3, 597), close to the lower left corner. The window is grabbed
    // anew on each try, since the repaint comes some time after the state changes.
    const QPoint corner(3, loom.height() - 3);
    ASSERT_TRUE(test::waitUntil([&] { return loom.grab().toImage().pixelColor(corner) == QColor(0xCE, 0xDE, 0xF5); }))
        << loom.grab().toImage().pixelColor(corner).name().toStdString();

    // copyWith keeps the loaded choice of no background, so the dark preset shows its flat colour
    // and not its night sky.
    const auto night = notifier->value().appearance.copyWith({.presetId = QStringLiteral("night_voyage")});
    // Returns once the update is finished, so the save can be checked directly; the painting still
    // has to be waited for.
    inkvale::blockingWait(notifier->updateAppearance(night));
    EXPECT_EQ(repository->saves, 1);
    EXPECT_EQ(repository->stored.appearance.presetId, QStringLiteral("night_voyage"));
    ASSERT_TRUE(test::waitUntil([&] { return loom.grab().toImage().pixelColor(corner) == QColor(0x14, 0x14, 0x14); }))
        << loom.grab().toImage().pixelColor(corner).name().toStdString();

    inkvale::blockingWait(loom.disposeRuntime());
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

// The default modules keep the appearance in the settings table: it comes back after a
// restart, the preset's own background included.
TEST(AppLoomAppearanceTest, TheAppearanceSurvivesARestart) {
    test::TempDataRoot root;
    {
        AppLoom loom;
        loom.show();
        // Waits for the end of loading and not for ready, so a failed start ends the wait at once
        // and the next line prints its error.
        ASSERT_TRUE(test::waitUntil([&] { return loom.phase() != AppLoom::Phase::loading; }, 20000));
        ASSERT_EQ(loom.phase(), AppLoom::Phase::ready) << loom.bootstrapError().value_or(QString()).toStdString();
        auto notifier = loom.runtime()->services().get<AppSettingsNotifier>();
        ASSERT_TRUE(test::waitUntil([&] { return notifier->isSeeded(); }));
        EXPECT_EQ(notifier->value().appearance, AppAppearanceState::defaults());
        // Clearing the background leaves the choice to the preset, which is why the night sky at
        // 0.18 is expected after the restart.
        const auto night = notifier->value().appearance.copyWith(
            {.presetId = QStringLiteral("night_voyage"), .clearBackground = true});
        inkvale::blockingWait(notifier->updateAppearance(night));
        inkvale::blockingWait(loom.disposeRuntime());
    }
    // The first loom is gone by now, and this one opens on the same data root. It is never shown:
    // the start-up does not depend on a visible window.
    AppLoom loom;
    ASSERT_TRUE(test::waitUntil([&] { return loom.phase() != AppLoom::Phase::loading; }, 20000));
    ASSERT_EQ(loom.phase(), AppLoom::Phase::ready);
    const AppThemeTokens &tokens = ThemeService::instance()->tokens();
    EXPECT_EQ(ThemeService::instance()->theme().presetId, QStringLiteral("night_voyage"));
    EXPECT_EQ(tokens.defaultBackground.assetPath, AppBackgroundTextures::path(QStringLiteral("night-sky.webp")));
    EXPECT_DOUBLE_EQ(tokens.defaultBackground.opacity, 0.18);
    inkvale::blockingWait(loom.disposeRuntime());
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
