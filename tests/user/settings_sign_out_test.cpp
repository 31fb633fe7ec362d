/*
 * Clicks through the sign-out question of the account settings page and checks three places: the
 * session state, the logout requests logged by the fake back end, and the recorded toasts. SetUp
 * signs in before it builds the page, so the sign-out button is there when a test begins. The
 * question's buttons are looked up in the window, not in the page, which lets a test answer the
 * question after the page is gone.
 */
#include "app/shell/app_sheet.h"
#include "app/shell/app_toast_service.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/presentation/app_settings_page.h"
#include "session_fixture.h"
#include "shared_kit_test_support.h"
#include "test_support.h"
#include "recording_toasts.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Signing out from the settings page, against the fake back end.
class SettingsSignOutTest : public test::SessionFixture {
protected:
    void SetUp() override {
        test::SessionFixture::SetUp();
        signInWriter();
        ASSERT_TRUE(session->state().isAuthenticated());
        AppSettingsPage::Services services;
        services.platform.isLinux = true;
        services.settings = std::make_shared<AppSettingsNotifier>();
        services.toast = toasts;
        services.session = session;
        services.preferences = preferences;
        window.resize(600, 800);
        auto *layout = new QVBoxLayout(&window);
        page = new AppSettingsPage(services, QStringLiteral("account"));
        layout->addWidget(page);
        window.show();
        QCoreApplication::processEvents();
        page->rebuildNow();
    }

    // The lookup writes into the captured pointer, so the button found by the last poll is the one
    // returned. It stays null when the wait runs out.
    QPushButton *sheetButton(const QString &name) {
        QPushButton *button = nullptr;
        test::waitUntil([&] { return (button = window.findChild<QPushButton *>(name)) != nullptr; });
        return button;
    }

    int logouts() { return int(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/logout")).size()); }

    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<test::RecordingToasts> toasts = std::make_shared<test::RecordingToasts>();
    QWidget window;
    // The window owns the page through its layout; the QPointer clears itself when a test deletes
    // the page early.
    QPointer<AppSettingsPage> page;
};

TEST_F(SettingsSignOutTest, ConfirmingSignsOutAndTheSectionGoes) {
    auto *logout = page->findChild<QPushButton *>(QStringLiteral("settings-logout"));
    ASSERT_NE(logout, nullptr);
    logout->click();
    sheetButton(QStringLiteral("library-confirm-delete"))->click();
    // Waits for both, as the session can end before the toast is shown.
    ASSERT_TRUE(test::waitUntil([&] { return !session->state().isAuthenticated() && !toasts->shown.isEmpty(); }));
    EXPECT_EQ(logouts(), 1);
    EXPECT_EQ(toasts->shown, QStringList{appText(QStringLiteral("settingsLogoutSuccess"))});
    ASSERT_TRUE(test::waitUntil([&] {
        page->rebuildNow();
        return page->findChild<QPushButton *>(QStringLiteral("settings-logout")) == nullptr;
    }));
}

TEST_F(SettingsSignOutTest, CancellingOrLeavingFirstSignsNothingOut) {
    page->findChild<QPushButton *>(QStringLiteral("settings-logout"))->click();
    sheetButton(QStringLiteral("library-confirm-cancel"))->click();
    // Nothing signals that a sign-out did not start, so a wrong one gets 50 ms to show itself.
    QTest::qWait(50);
    EXPECT_TRUE(session->state().isAuthenticated());

    // The page is closed while its question is open; the answer then does nothing.
    page->findChild<QPushButton *>(QStringLiteral("settings-logout"))->click();
    // Fetched while the page still exists, then clicked after its deletion.
    QPushButton *confirm = sheetButton(QStringLiteral("library-confirm-delete"));
    delete page.data();
    confirm->click();
    QTest::qWait(100);
    EXPECT_TRUE(session->state().isAuthenticated());
    // The log is not cleared in between, so this covers the cancelled question as well as the
    // abandoned one.
    EXPECT_EQ(logouts(), 0);
    EXPECT_TRUE(toasts->shown.isEmpty());
}

} // namespace
