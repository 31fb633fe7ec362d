/*
 * Puts a real DesktopWorkspaceShell together with writing modes whose preferences live in memory
 * and whose time is manual. One test hands the shell a finished controller, then drives it through
 * location changes and key presses and reads the state of the bar back. The other hands over only
 * preferences and a clock, so the shell has to make the controller, and the stored mode shows up
 * only after the clock and the event loop have both been run.
 */
#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_writing_mode_controller_impl.h"
#include "app/desktop/desktop_writing_mode_scope.h"
#include "app/platform/app_preferences.h"
#include "manual_clock.h"
#include "desktop_workspace_test_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Every navigation tells the writing modes; while immersive the bar takes nothing and Escape
// anywhere in the workspace ends immersion without reaching the focused control.
TEST(DesktopWorkspaceWritingModesTest, NavigationEndsImmersionAndEscapeLeavesIt) {
    auto modes = std::make_shared<DesktopWritingModeControllerImpl>(std::make_shared<MemoryAppPreferences>(),
                                                                    std::make_shared<ManualClock>());
    QStringList navigations;
    DesktopWorkspaceShellConfig config;
    config.currentLocation = QStringLiteral("/settings");
    config.goToLocation = [&](const QString &location) { navigations << location; };
    config.writingModes = modes;
    DesktopWorkspaceShell shell(config);
    auto *field = new QLineEdit(&shell);
    shell.resize(1000, 700);
    shell.show();

    auto *page = new QWidget(shell.findChild<QWidget *>(QStringLiteral("desktop-workspace-body")));
    EXPECT_EQ(DesktopWritingModeScope::maybeOf(page), modes.get());
    // The scope is found from a widget inside the body, while the bar lies outside it and gets
    // null.
    EXPECT_EQ(DesktopWritingModeScope::maybeOf(shell.bar()), nullptr);

    modes->enterImmersive();
    shell.setCurrentLocation(QStringLiteral("/library/work/w1"));
    shell.setCurrentLocation(QStringLiteral("/user/login"));
    // Read once after both moves, so it holds that immersion is over by then, not which move ended
    // it.
    EXPECT_FALSE(modes->isImmersive());

    modes->enterImmersive();
    EXPECT_FALSE(shell.bar()->isEnabled());
    EXPECT_FALSE(shell.bar()->homeTab()->isVisible());
    EXPECT_TRUE(shell.bar()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The bar keeps its full height with its home tab hidden, so immersion empties it without
    // collapsing it.
    EXPECT_EQ(shell.bar()->height(), DesktopBookmarkBar::barHeight);
    // An ordinary key still reaches the field and leaves immersion on; of the two keys tried,
    // Escape alone ends it.
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_TRUE(modes->isImmersive());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(modes->isImmersive());
    EXPECT_TRUE(shell.bar()->isEnabled());
    EXPECT_TRUE(shell.bar()->homeTab()->isVisible());
}

// Without writing modes of its own making, the shell keeps one that reads the stored modes and
// begins outside immersion.
TEST(DesktopWorkspaceWritingModesTest, ShellLoadsItsOwnModes) {
    auto preferences = std::make_shared<MemoryAppPreferences>();
    preferences->setValue(DesktopWritingModeControllerImpl::focusModeKey, true);
    auto clock = std::make_shared<ManualClock>();
    DesktopWorkspaceShellConfig config;
    config.currentLocation = QStringLiteral("/settings");
    config.workspacePreferences = preferences;
    config.clock = clock;
    DesktopWorkspaceShell shell(config);
    auto *modes = qobject_cast<DesktopWritingModeControllerImpl *>(shell.writingModes());
    ASSERT_NE(modes, nullptr);
    // The load is still waiting on the clock here, so the default shows although true is already
    // stored.
    EXPECT_FALSE(modes->focusMode());
    clock->runDue();
        QCoreApplication::processEvents(); // the awaited signal resumes the load queued
    EXPECT_TRUE(modes->focusMode());
    EXPECT_FALSE(modes->isImmersive());
}

} // namespace
