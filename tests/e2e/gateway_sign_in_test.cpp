// A sign-in the AI gateway does not take, even renewed, in the running program: the session
// ends as one the account refuses ends, and the AI sheet's "Sign in" opens the sign-in and,
// once the author is signed in again, comes back to the sheet.
#include "e2e_demo_session.h"
#include "e2e_window_driver.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/startup/app_engine.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace inkvale;

namespace gateway_sign_in_test {

TEST(GatewaySignInTest, ARefusedSignInEndsTheSessionAndTheSheetsSignInComesBackToTheSheet) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    demo.window = e2e::startMainWindow(demo.delegate);
    ASSERT_TRUE(demo.window);
    QWidget *window = demo.window.get();
    const auto session = demo.window->engine()->rootView()->runtime()->services().get<UserSessionController>();
    ASSERT_TRUE(e2e::signInFromTopBar(window, QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
    QWidget *editor = e2e::writeFirstChapterOfNewWork(window, QStringLiteral("Lantern Harbour"));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("The lamp burned low while the harbour slept."));
    ASSERT_TRUE(e2e::waitNamed(window, QStringLiteral("Saved")));

    // The gateway refuses the sign-in, and again once it has been renewed (the account itself
    // still takes it).
    backEnd.script(QStringLiteral("POST"), test::fakeai::streamPath,
                   {test::FakeBackEnd::unauthorized(), test::FakeBackEnd::unauthorized()});
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    e2e::click(e2e::waitNamed(window, QStringLiteral("AI writing")));
    e2e::click(e2e::waitNamed(window, QStringLiteral("Polish")));
    e2e::click(e2e::waitNamed(window, QStringLiteral("Start polish")));
    QWidget *banner = e2e::waitObject(window, QStringLiteral("aiPanelError"));
    ASSERT_TRUE(banner);
    EXPECT_TRUE(test::waitUntil([&] { return !session->state().isAuthenticated(); })) << "still signed in after the refusal";

    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).size(), 1);

    // The banner's "Sign in" opens the sign-in; signing in there comes back to the sheet.
    QAbstractButton *signIn = nullptr;
    for (QAbstractButton *button : banner->findChildren<QAbstractButton *>()) {
        if (button->isVisible()) signIn = button;
    }
    ASSERT_TRUE(signIn);
    e2e::click(signIn);
    auto *email = qobject_cast<QLineEdit *>(e2e::waitObject(window, QStringLiteral("user-login-email"), 5000));
    auto *password = qobject_cast<QLineEdit *>(e2e::waitObject(window, QStringLiteral("user-login-password"), 5000));
    ASSERT_TRUE(email && password) << "the sign-in did not open";
    QTest::keyClicks(email, QStringLiteral("writer@example.org"));
    QTest::keyClicks(password, QStringLiteral("inkvale-demo"));
    QWidget *submit = e2e::waitObject(window, QStringLiteral("user-login-submit"));
    ASSERT_TRUE(submit && test::waitUntil([&] { return submit->isEnabled(); }));
    e2e::click(submit);
    ASSERT_TRUE(test::waitUntil([&] { return session->state().isAuthenticated(); }));
    EXPECT_TRUE(test::waitUntil([&] { return !e2e::shownObject(window, QStringLiteral("user-login-email")); })) << "the sign-in stays open";
    QWidget *start = nullptr;
    EXPECT_TRUE(test::waitUntil([&] { return (start = e2e::shownObject(window, QStringLiteral("aiPanelStart"))) != nullptr; }))
        << "the sheet is not back";
    if (start) {
        backEnd.script(QStringLiteral("POST"), test::fakeai::streamPath,
                       {test::fakeai::stream({test::fakeai::chunkLine(QStringLiteral("The lamp burned out.")), test::fakeai::doneLine()})});
        e2e::click(start);
        EXPECT_TRUE(e2e::waitNamed(window, QStringLiteral("Try again")));
    }
}

} // namespace gateway_sign_in_test
