#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_writing_mode_surface.h"
#include "desktop_workspace_test_support.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

class RecordingWritingModes : public DesktopWritingModeSurface {
public:
    bool isImmersive() const override { return immersive; }
    void onPeripheralAction() override { ++peripheral; }
    void exitImmersive(const QString &reason) override {
        exits << reason;
        immersive = false;
        emit changed();
    }
    void enter() {
        immersive = true;
        emit changed();
    }

    bool immersive = false;
    int peripheral = 0;
    QStringList exits;
};

// Every navigation tells the writing modes; while immersive the bar takes nothing and Escape
// anywhere in the workspace ends immersion without reaching the focused control.
TEST(DesktopWorkspaceWritingModesTest, NavigationEndsImmersionAndEscapeLeavesIt) {
    auto modes = std::make_shared<RecordingWritingModes>();
    QStringList navigations;
    DesktopWorkspaceShellConfig config;
    config.currentLocation = QStringLiteral("/settings");
    config.goToLocation = [&](const QString &location) { navigations << location; };
    config.writingModes = modes;
    DesktopWorkspaceShell shell(config);
    auto *field = new QLineEdit(&shell);
    shell.resize(1000, 700);
    shell.show();

    shell.setCurrentLocation(QStringLiteral("/library/work/w1"));
    shell.setCurrentLocation(QStringLiteral("/user/login"));
    EXPECT_EQ(modes->peripheral, 1);

    modes->enter();
    EXPECT_FALSE(shell.bar()->isEnabled());
    EXPECT_FALSE(shell.bar()->homeTab()->isVisible());
    EXPECT_TRUE(shell.bar()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(shell.bar()->height(), DesktopBookmarkBar::barHeight);
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_TRUE(modes->exits.isEmpty());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(modes->exits, QStringList({QStringLiteral("escape")}));
    EXPECT_TRUE(shell.bar()->isEnabled());
    EXPECT_TRUE(shell.bar()->homeTab()->isVisible());
    // Not immersive: Escape is the control's own again.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(modes->exits.size(), 1);
}

} // namespace
