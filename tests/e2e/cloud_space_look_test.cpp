// The cloud space in the running program, signed in against the fake back end: from the
// person button's panel through the Mine page's row to the page, a work's backup switched on
// there and its tile showing the cloud copy.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "features/cloud_backup/presentation/cloud_space_page.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QSysInfo>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace cloud_space_look_test {

using e2e::Look;

// Drives the real main window by object names and checks the page's own state between clicks. The
// parameterized test runs once for each look and is one chain: enabling the backup gives the work
// a remote copy, and the delete and restore questions are then opened on that work and declined.
// Each step waits by polling until the page is idle, so a click does not land on work still
// running. The forced server error and the sign-out come last because they take the page's normal
// content away. The second test enters from a work's menu instead and checks which row comes
// first.
class CloudSpaceLookTest : public ::testing::TestWithParam<Look> {};

TEST_P(CloudSpaceLookTest, TheMinePageLeadsToTheWorksBackupAndItIsSwitchedOnThere) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    const auto t = [&](const char *en, const char *zh) { return e2e::inLookLanguage(look, en, zh); };
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    const QString work = story.newWork(t("Lantern Harbour", "雾港夜航"));
    story.addChapter(work, t("The Letter", "旧信"), t("She opened the letter by the lamp.", "她在灯下拆开了那封旧信。"));
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    demo.applyLook(look.preset, look.chinese);

    QWidget *panel = e2e::openMineEntry(window, QStringLiteral("mine-cloud-space-entry"));
    ASSERT_TRUE(panel);
    auto *page = qobject_cast<CloudSpacePage *>(e2e::waitObject(panel, QStringLiteral("cloud-space-page")));
    ASSERT_TRUE(page);
    // Rows and error are read only once loading has ended; before that, an empty list would say
    // nothing about the one work created above.
    ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 20000));
    ASSERT_FALSE(page->error()) << page->error()->toStdString();
    ASSERT_EQ(page->rows().size(), 1);
    e2e::windowPicture(*window, QStringLiteral("cloud-space-") + tag + QStringLiteral("-local"));

    auto *enable = qobject_cast<QPushButton *>(e2e::waitObject(page, QStringLiteral("cloud-space-action-enable")));
    ASSERT_TRUE(enable);
    EXPECT_EQ(enable->text(), t("Turn on backup", "开启备份"));
    e2e::click(enable);
    // A remote copy alone is not enough: the page must also have stopped being busy, or the next
    // click could meet it mid-operation. The longer limit leaves room for the backup itself.
    ASSERT_TRUE(test::waitUntil([&] { return page->rows().size() == 1 && page->rows().first().remote && !page->isBusy(); }, 30000));
    const QLabel *details = nullptr;
    // The label is looked up again on each poll, so the pointer left in details is the one last
    // seen visible, not one kept from before the tile changed.
    ASSERT_TRUE(test::waitUntil([&] {
        details = page->findChild<QLabel *>(QStringLiteral("cloud-space-tile-details"));
        return details && details->isVisible();
    }));
    // Uploads name this computer; "app-loom" only where it has no host name.
    const QString host = QSysInfo::machineHostName().trimmed().left(64);
    // The host name was trimmed and cut to 64 characters above, so a longer one is looked for by
    // its first 64 only.
    EXPECT_TRUE(details->text().contains(host.isEmpty() ? QStringLiteral("app-loom") : host)) << details->text().toStdString();
    e2e::windowPicture(*window, QStringLiteral("cloud-space-") + tag + QStringLiteral("-backed-up"));

    // Each question the page asks, looked at and declined.
    e2e::click(e2e::waitObject(page, QStringLiteral("cloud-space-action-delete")));
    QWidget *keep = e2e::waitObject(window, QStringLiteral("cloud-space-delete-cancel"));
    ASSERT_TRUE(keep);
    e2e::windowPicture(*window, QStringLiteral("cloud-space-") + tag + QStringLiteral("-delete-question"));
    e2e::click(keep);
    ASSERT_TRUE(test::waitUntil([&] { return !page->isBusy(); }, 20000));
    // Declined, the keyboard is back on the button that asked.
    EXPECT_TRUE(test::waitUntil([&] {
        QWidget *focused = QApplication::focusWidget();
        return focused && focused->objectName() == QStringLiteral("cloud-space-action-delete");
    }));
    e2e::click(e2e::waitObject(page, QStringLiteral("cloud-space-action-restore")));
    QWidget *later = e2e::waitObject(window, QStringLiteral("cloud-space-restore-later"));
    ASSERT_TRUE(later);
    e2e::windowPicture(*window, QStringLiteral("cloud-space-") + tag + QStringLiteral("-restore-question"));
    e2e::click(later);
    ASSERT_TRUE(test::waitUntil([&] { return !page->isBusy(); }, 20000));

    // The server failing, then the account signed out.
    backEnd.cloudBackup().storageSummaryStatus = 500;
    // With the status forced to 500, the refresh makes the page ask again and meet the failure.
    e2e::click(e2e::waitObject(page, QStringLiteral("cloud-space-refresh")));
    ASSERT_TRUE(e2e::waitObject(page, QStringLiteral("cloud-space-error-prompt")));
    e2e::windowPicture(*window, QStringLiteral("cloud-space-") + tag + QStringLiteral("-error"));
    // The forced status is cleared before signing out, so the sign-in prompt is checked without
    // the server error still in force.
    backEnd.cloudBackup().storageSummaryStatus.reset();
    const AppServiceRegistry &services = window->engine()->rootView()->runtime()->services();
    // The registry hands the controller out under its base type; the cast reaches the concrete
    // class, and a null result ends the test before signOut.
    auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
    ASSERT_TRUE(session);
    blockingWait(session->signOut());
    ASSERT_TRUE(e2e::waitObject(page, QStringLiteral("cloud-space-sign-in-prompt")));
    e2e::windowPicture(*window, QStringLiteral("cloud-space-") + tag + QStringLiteral("-signed-out"));
}

INSTANTIATE_TEST_SUITE_P(Looks, CloudSpaceLookTest,
                         e2e::everyLook(), e2e::lookTestName);

// The work page's menu opens the cloud space with that work first; going back returns to it.
TEST(CloudSpaceEntryTest, TheWorkMenuOpensTheCloudSpaceOnThatWork) {
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    // This work is created first and also sorts first by title, so neither order would put "Zinc
    // Harbour" in the top row.
    story.newWork(QStringLiteral("Amber Letters"));
    const QString work = story.newWork(QStringLiteral("Zinc Harbour"));
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    AppRouter *router = window->engine()->rootView()->router();
    router->go(QStringLiteral("/library/work/") + work);
    QWidget *menuButton = e2e::waitObject(window, QStringLiteral("library-work-menu-button"));
    ASSERT_TRUE(menuButton);
    e2e::click(menuButton);
    QMenu *menu = nullptr;
    // The assignment inside the condition keeps the menu for the lines below. It stays null while
    // no popup is open or the open one is not a QMenu.
    ASSERT_TRUE(test::waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }));
    QAction *manage = menu->findChild<QAction *>(QStringLiteral("cloud_backup"));
    ASSERT_TRUE(manage);
    EXPECT_EQ(manage->text(), QStringLiteral("Manage cloud backup"));
    // Triggering the action directly does not dismiss the popup as a mouse click would, so the
    // menu is closed by hand.
    manage->trigger();
    menu->close();
    auto *page = qobject_cast<CloudSpacePage *>(e2e::waitObject(window, QStringLiteral("cloud-space-page")));
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 20000));
    ASSERT_GE(page->rows().size(), 2);
    EXPECT_EQ(page->rows().first().workId, work);
    e2e::windowPicture(*window, QStringLiteral("cloud-space-from-work-page"));
    QWidget *back = e2e::waitObject(page, QStringLiteral("cloud-space-back"));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->accessibleName().isEmpty());
    e2e::click(back);
    // The menu button belongs to the work page, so finding it again shows where the back button
    // led.
    EXPECT_TRUE(e2e::waitObject(window, QStringLiteral("library-work-menu-button")));
}

} // namespace cloud_space_look_test
