/*
 * Runs the application in a real main window and works the first-start introduction and the
 * settings dialog as a user would, by clicks on widgets found by object name. Each test makes its
 * own temporary data root, sets the locale to English before the window starts, because several
 * checks compare English texts, and then waits for a widget to show before it goes on. The two
 * tests that need a server start a fake back end and pass its address through an environment
 * variable that must be set before the window starts. Later they read the requests that the back
 * end recorded.
 */
#include "app_delegate.h"
#include "e2e_controls.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/platform/app_preferences.h"
#include "app/shell/app_sheet.h"
#include "fake_back_end.h"
#include "features/onboarding/data/onboarding_store.h"
#include "features/settings/presentation/app_settings_page.h"
#include "test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The first visible widget of that object name.
template <typename T = QWidget>
T *waitObject(QWidget *root, const QString &name) {
    // With several visible widgets of the name, the loop runs on and the last one in
    // findChildren's order is returned. Hidden ones don't count, and when the wait runs out with
    // nothing visible the result is null, which is why callers assert on it.
    T *found = nullptr;
    test::waitUntil([&] {
        // Cleared on every poll, so the result speaks for the latest look at the widget tree and
        // not for a widget seen earlier.
        found = nullptr;
        for (T *widget : root->findChildren<T *>(name)) {
            if (widget->isVisible()) found = widget;
        }
        return found != nullptr;
    });
    return found;
}

// Starts with a first-run data root, unlike the settings tests below, which use the default root
// and expect the shelf's "New work" straight away.
TEST(IntroductionTest, AFirstStartIntroducesTheApplicationAndThenShowsTheShelf) {
    test::TempDataRoot root(test::TempDataRoot::Start::firstRun);
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    QWidget *skip = waitObject(window.get(), QStringLiteral("onboarding-skip"));
    ASSERT_TRUE(skip);

    // Under the introduction the gear and the palette do nothing; the window controls stay.
    e2e::click(waitObject(window.get(), QStringLiteral("desktop-top-settings")));
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    // That nothing opens can't be waited for as a condition, so the test gives a dialog a fixed
    // 300 ms to appear before it looks.
    QTest::qWait(300);
    // A plain findChild also finds hidden widgets, so this demands that the dialog was not even
    // built, which is more than not being shown.
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("desktop-utility-dialog-settings")), nullptr);
    EXPECT_TRUE(waitObject(window.get(), QStringLiteral("desktop-window-close")));

    e2e::click(skip);
    // Both consents are ticked before the primary action is pressed; the shelf and the stored flag
    // below are the proof that the introduction accepted them.
    waitObject<QCheckBox>(window.get(), QStringLiteral("onboarding-terms"))->setChecked(true);
    waitObject<QCheckBox>(window.get(), QStringLiteral("onboarding-privacy"))->setChecked(true);
    e2e::click(waitObject(window.get(), QStringLiteral("onboarding-primary-action")));
    EXPECT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("New work")));
    // getBool gives an optional, so a key that was never written fails here just as a stored false
    // does.
    EXPECT_EQ(AppPreferences::shared()->getBool(OnboardingStore::completedKey), true);
}

TEST(SettingsDialogTest, TheGearOpensTheSettingsWithGroupsAndAWayBack) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("New work")));

    e2e::click(waitObject(window.get(), QStringLiteral("desktop-top-settings")));
    QWidget *dialog = waitObject(window.get(), QStringLiteral("desktop-utility-dialog-settings"));
    ASSERT_TRUE(dialog);
    QWidget *overview = waitObject(dialog, QStringLiteral("app-settings-overview"));
    ASSERT_TRUE(overview);
    auto *page = waitObject<AppSettingsPage>(dialog, QStringLiteral("app-settings-page"));
    // The steps below rely on the unsplit layout: the overview first, then one group, then the
    // back button to the overview.
    EXPECT_FALSE(page->isSplitLayout());
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("desktop-utility-dialog-settings"))->findChild<QWidget *>(
                  QStringLiteral("desktopUtilityErrorPage")),
              nullptr);

    e2e::click(waitObject(dialog, QStringLiteral("app-settings-group-tile-workspace")));
    ASSERT_TRUE(waitObject(dialog, QStringLiteral("app-settings-group-workspace")));
    e2e::click(waitObject(dialog, QStringLiteral("app-settings-back")));
    EXPECT_TRUE(waitObject(dialog, QStringLiteral("app-settings-overview")));
}

// The workspace group of the dialog holds the five data tiles; clearing all local data closes
// the dialog and shows the introduction again.
TEST(SettingsDialogTest, ClearingAllLocalDataLeadsToTheIntroduction) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("New work")));

    e2e::click(waitObject(window.get(), QStringLiteral("desktop-top-settings")));
    QWidget *dialog = waitObject(window.get(), QStringLiteral("desktop-utility-dialog-settings"));
    ASSERT_TRUE(dialog);
    e2e::click(waitObject(dialog, QStringLiteral("app-settings-group-tile-workspace")));
    // These are checked with EXPECT and the name in the message, so one run reports every missing
    // tile and not just the first.
    for (const char *name : {"_buildBackupWorksTile", "_buildRestoreWorksTile", "_buildClearCacheTile", "_buildClearDataTile",
                             "_buildDataBoundaryTile"}) {
        EXPECT_TRUE(waitObject(dialog, QString::fromLatin1(name))) << name;
    }
    e2e::click(waitObject(dialog, QStringLiteral("_buildClearDataTile")));
    // Searched from the window and not from the dialog, so the confirmation is found whether it
    // sits inside the dialog or over it.
    auto *box = waitObject<QCheckBox>(window.get(), QStringLiteral("settings-clear-data-acknowledge"));
    ASSERT_TRUE(box);
    box->setChecked(true);
    e2e::click(waitObject(window.get(), QStringLiteral("settings-clear-data-confirm-button")));
    EXPECT_TRUE(waitObject(window.get(), QStringLiteral("onboarding-skip")));
    // Looked up by name in the window, because `dialog` may point to a destroyed widget once the
    // data is cleared.
    EXPECT_TRUE(test::waitUntil(
        [&] { return window->findChild<QWidget *>(QStringLiteral("desktop-utility-dialog-settings")) == nullptr; }));
    // Here a missing key and a stored false are equally good: both mean that the introduction is
    // not completed.
    EXPECT_FALSE(AppPreferences::shared()->getBool(OnboardingStore::completedKey).value_or(false));
}

// A newer release on the back end: About us, inside the dialog, checks for it and shows the
// prompt; Back leads out again.
TEST(SettingsDialogTest, AboutUsChecksForANewReleaseInsideTheDialog) {
    test::TempDataRoot root;
    // Declared before the delegate and the window, so it is destroyed after them and still answers
    // while they close down.
    test::FakeBackEnd backEnd;
    backEnd.releases().version = QStringLiteral("9.9.9");
    qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    // Unset right after the start and before the first assertion, since a failed ASSERT returns at
    // once and would leave the address set for the tests that follow.
    qunsetenv("INKVALE_API_BASE_URL");
    ASSERT_TRUE(window);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("New work")));

    e2e::click(waitObject(window.get(), QStringLiteral("desktop-top-settings")));
    QWidget *dialog = waitObject(window.get(), QStringLiteral("desktop-utility-dialog-settings"));
    ASSERT_TRUE(dialog);
    // Slid in whole.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->geometry().right() < window->width(); }));
    e2e::click(waitObject(dialog, QStringLiteral("settings-about-tile-settings-about-us")));
    QWidget *update = waitObject(dialog, QStringLiteral("settings-about-update-tile"));
    ASSERT_TRUE(update);
    EXPECT_EQ(e2e::accessibleName(update), QStringLiteral("Check for updates"));
    e2e::click(update);
    // The prompt opens over the dialog.
    auto *close = waitObject<QPushButton>(window.get(), QStringLiteral("settings-update-close"));
    ASSERT_TRUE(close);
    AppSheetFrame *prompt = AppSheetFrame::topmostIn(window.get());
    // Ties the sheet to the close button just found, so the label and download checks below look
    // at the update prompt and not at some other sheet.
    ASSERT_TRUE(prompt && prompt->isAncestorOf(close));
    bool titled = false;
    // The whole text must match: the back end's 9.9.9 has to show as "v9.9.9" after the fixed
    // words.
    for (QLabel *label : prompt->findChildren<QLabel *>()) titled |= label->text() == QStringLiteral("Update available · v9.9.9");
    EXPECT_TRUE(titled);
    EXPECT_TRUE(prompt->findChild<QPushButton *>(QStringLiteral("settings-update-download")));
    test::windowWithSheets(*window, QStringLiteral("e2e-about-update-prompt"));
    e2e::click(close);
    // The prompt has to be gone from the tree before the dialog beneath it is pressed again.
    ASSERT_TRUE(test::waitUntil([&] { return window->findChild<QPushButton *>(QStringLiteral("settings-update-close")) == nullptr; }));

    e2e::click(waitObject(dialog, QStringLiteral("settings-about-page-settings-about-changelog")));
    EXPECT_TRUE(waitObject(dialog, QStringLiteral("settings-changelog-current-card")));
    // Two steps back: the first leaves the changelog for About us, the second leaves About us for
    // the overview.
    e2e::click(waitObject(dialog, QStringLiteral("settings-about-back")));
    e2e::click(waitObject(dialog, QStringLiteral("settings-about-back")));
    EXPECT_TRUE(waitObject(dialog, QStringLiteral("app-settings-overview")));
    // Counted over the whole test, so a further check at the start or on opening the changelog
    // would make it 2 and fail.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/version")).size(), 1);
}

// Report an issue, inside the dialog: the resolved tickets, the add button, the composer; a
// guest's send leads to sign-in.
TEST(SettingsDialogTest, ReportAnIssueListsTicketsAndAsksAGuestToSignIn) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    qunsetenv("INKVALE_API_BASE_URL");
    ASSERT_TRUE(window);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("New work")));
    e2e::click(waitObject(window.get(), QStringLiteral("desktop-top-settings")));
    QWidget *dialog = waitObject(window.get(), QStringLiteral("desktop-utility-dialog-settings"));
    ASSERT_TRUE(dialog);
    // QRect::right() is left + width - 1, so a panel flush with the edge of a 1440 wide window has
    // 1439 and passes, while one still sliding in reaches beyond and is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->geometry().right() < window->width(); }));
    e2e::click(waitObject(dialog, QStringLiteral("settings-about-tile-settings-about-feedback")));
    ASSERT_TRUE(waitObject(dialog, QStringLiteral("settings-feedback-ticket")));
    QWidget *add = waitObject(dialog, QStringLiteral("settings-feedback-add"));
    ASSERT_TRUE(add);
    EXPECT_EQ(e2e::accessibleName(add), QStringLiteral("Report an issue"));
    e2e::click(add);
    auto *title = waitObject<QLineEdit>(window.get(), QStringLiteral("settings-feedback-title"));
    ASSERT_TRUE(title);
    test::windowWithSheets(*window, QStringLiteral("e2e-feedback-composer"));
    title->setText(QStringLiteral("Froze"));
    e2e::click(waitObject(window.get(), QStringLiteral("settings-feedback-send")));
    // The composer must close first; the sign-in is then looked for in the settings dialog, not in
    // the composer.
    EXPECT_TRUE(test::waitUntil([&] { return window->findChild<QLineEdit *>(QStringLiteral("settings-feedback-title")) == nullptr; }));
    EXPECT_TRUE(e2e::waitNamed(dialog, QStringLiteral("Sign in")));
    // Asked only after "Sign in" shows, when the send has already been handled, so an empty list
    // means that the guest's report was held back and not merely late.
    EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/feedback")).isEmpty());
}

} // namespace
