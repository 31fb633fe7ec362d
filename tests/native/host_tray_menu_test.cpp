/*
 * Runs the application in its real host window and checks the tray menu from end to end. Works
 * created in the repository travel through the application to the delegate's recentWorks, and
 * HostTrayIcon builds its menu from there. The fixture brings the engine to the ready phase before
 * a test body starts and shuts it down before the window goes. The test then switches theme and
 * language, reads the menu's texts and surface colour, and brings a hidden window back through a
 * menu item.
 */
#include "app_delegate.h"
#include "host_tray_icon.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/app_theme.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "app/theme_service.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QAction>
#include <QDir>
#include <QMenu>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The real host window running the application, with the delegate the program gives it.
class HostTrayMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<MainLoomWindow>(&delegate);
        window->show();
        window->engine()->run();
        // The root view may not exist yet just after run(), so it is checked before its phase is
        // read.
        ASSERT_TRUE(test::waitUntil([&] {
            return window->engine()->rootView() && window->engine()->rootView()->phase() != AppLoom::Phase::loading;
        }));
        // The wait above ends on leaving the loading phase, whatever comes next; this stops the
        // test early if that was not ready.
        ASSERT_EQ(window->engine()->rootView()->phase(), AppLoom::Phase::ready);
    }

    void TearDown() override {
        // The engine is reached through the window, so it has to finish shutting down before the
        // window is destroyed.
        inkvale::blockingWait(window->engine()->shutdown());
        window.reset();
        // The theme service is shared by the whole process, so a night theme left behind would
        // reach later tests.
        ThemeService::instance()->apply(AppAppearanceState::defaults());
    }

    void useLook(const QString &presetId, const QString &locale) {
        auto notifier = services().get<AppSettingsNotifier>();
        // The notifier has to be seeded before its value is copied, since the new appearance is
        // built from the current one with just the preset replaced.
        ASSERT_TRUE(test::waitUntil([&] { return notifier->isSeeded(); }));
        inkvale::blockingWait(notifier->updateAppearance(notifier->value().appearance.copyWith({.presetId = presetId})));
        inkvale::blockingWait(notifier->updateLocaleSetting(locale == QLatin1String("en") ? AppLocaleSetting::en
                                                                                          : AppLocaleSetting::zh));
        // A finished settings update does not by itself mean the look is in use, so this waits for
        // the language and the theme to take effect.
        ASSERT_TRUE(test::waitUntil([&] {
            return LocalizationRuntime::current()->currentLocale() == locale &&
                   ThemeService::instance()->theme().presetId == presetId;
        }));
    }

    AppServiceRegistry &services() const { return window->engine()->rootView()->runtime()->services(); }

    // Members are destroyed in reverse order: the window goes first, then the delegate it points
    // to, then the data folder.
    test::TempDataRoot root;
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window;
};

QStringList titlesOf(const QList<AppDelegate::DockRecentWork> &works) {
    QStringList titles;
    for (const auto &work : works) titles << work.title;
    return titles;
}

// The application fills the tray menu with its newest works in its language, the tray's
// items reach the application, and the menu reads well in both themes and languages.
TEST_F(HostTrayMenuTest, TheApplicationFillsTheTrayMenuAndItsItemsReachIt) {
    const auto repository = services().get<StoryWorkspaceRepository>();
    // Six works are one more than the five expected below. They come newest first, so the sixth
    // leads and Work 1 drops out; its mixed title also puts Chinese and Latin text in one item.
    for (int i = 1; i <= 6; ++i) {
        PlumetWorkDraft draft;
        draft.title = i == 6 ? QStringLiteral("第六部 The Sixth") : QStringLiteral("Work %1").arg(i);
        blockingWait(repository->createWork(draft));
    }
    const QStringList newest{QStringLiteral("第六部 The Sixth"), QStringLiteral("Work 5"), QStringLiteral("Work 4"),
                             QStringLiteral("Work 3"), QStringLiteral("Work 2")};
    ASSERT_TRUE(test::waitUntil([&] { return titlesOf(delegate.recentWorks) == newest; }))
        << titlesOf(delegate.recentWorks).join(',').toStdString();

    HostTrayIcon tray(&delegate);
    QMenu *menu = tray.menu();
    // The language changes at each step from the second on, so the wait for the first item's text
    // sees the menu being relabelled.
    const std::vector<std::pair<QString, QString>> looks = {
        {QStringLiteral("warm_paper"), QStringLiteral("en")}, {QStringLiteral("warm_paper"), QStringLiteral("zh")},
        {QStringLiteral("night_voyage"), QStringLiteral("en")}, {QStringLiteral("night_voyage"), QStringLiteral("zh")}};
    for (const auto &[presetId, locale] : looks) {
        SCOPED_TRACE((presetId + QLatin1Char(' ') + locale).toStdString());
        // A failed assertion in useLook returns only from useLook; this wrapper stops the test as
        // well.
        ASSERT_NO_FATAL_FAILURE(useLook(presetId, locale));
        const bool english = locale == QLatin1String("en");
        const QString openBookshelf = english ? QStringLiteral("Open Bookshelf") : QStringLiteral("打开创作");
        // value(0) gives null for an empty list, so the wait copes with a menu that has no actions
        // at that moment.
        ASSERT_TRUE(test::waitUntil([&] { return menu->actions().value(0) && menu->actions().first()->text() == openBookshelf; }));
        EXPECT_EQ(menu->actions().value(2)->text(), english ? QStringLiteral("Recent Works") : QStringLiteral("最近作品"));
        EXPECT_EQ(menu->actions().last()->text(), english ? QStringLiteral("Quit") : QStringLiteral("退出"));

        menu->popup(window->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
        const QImage shot = menu->grab().toImage();
        // Pictures are written only when this variable is set, under names such as
        // tray-menu-night_voyage-zh.png.
        const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            shot.save(folder + QStringLiteral("/tray-menu-%1-%2.png").arg(presetId, locale));
        }
        // The menu takes the theme: a light surface in the paper look, a dark one at night.
        const QColor surface = shot.pixelColor(shot.width() - 6, shot.height() / 2);
        const bool night = presetId == QLatin1String("night_voyage");
        // The sampled pixel lies 6 pixels in from the right edge at half height. A lightness below
        // 0.5 counts as dark, which must hold for night_voyage and not for warm_paper.
        EXPECT_EQ(surface.lightnessF() < 0.5, night) << surface.name().toStdString();
        menu->hide();
    }

    // A hidden window comes back from the tray on the home.
    window->hide();
    menu->actions().first()->trigger();
    EXPECT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
}

} // namespace
