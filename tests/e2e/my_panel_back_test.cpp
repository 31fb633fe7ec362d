// Back on a page opened from the "My" panel of the running program, by the page's back control
// or by Escape, returns to "My" instead of closing the panel; Escape on "My" itself closes it.
#include "e2e_demo_session.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/startup/app_engine.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace inkvale;

namespace my_panel_back_test {

// The visible back control of the page shown in the panel.
QWidget *visibleBack(QWidget *panel) {
    for (QWidget *w : panel->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        const QString name = w->objectName();
        if (name == QLatin1String("sharedAppBarBackButton") || name == QLatin1String("userAuthBack") ||
            name == QLatin1String("appRouteStandInBack") || name == QLatin1String("desktop-auth-close") ||
            w->accessibleName() == QLatin1String("Back")) {
            return w;
        }
    }
    return nullptr;
}

// The program on the fake back end, signed out on the bookshelf; its session, none when it
// did not get there.
std::shared_ptr<InkvaleUserSessionController> startOnTheShelf(e2e::DemoSession &demo) {
    demo.window = e2e::startMainWindow(demo.delegate);
    if (!demo.window || !e2e::waitNamed(demo.window.get(), QStringLiteral("New work"))) return nullptr;
    return std::dynamic_pointer_cast<InkvaleUserSessionController>(
        demo.window->engine()->rootView()->runtime()->services().get<UserSessionController>());
}

TEST(MyPanelBackTest, BackOnAnEntrysPageReturnsToMy) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    // Signed in as the demo writer, on the bookshelf.
    e2e::DemoSession demo(backEnd);
    const auto session = startOnTheShelf(demo);
    ASSERT_TRUE(session && blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"),
                                                                    QStringLiteral("inkvale-demo"))));
    QWidget *window = demo.window.get();
    // The page's own back control, and the keyboard's Escape.
    for (const bool byKeyboard : {false, true}) {
        for (const char *entry : {"mine-account-card", "mine-submissions-entry", "mine-cloud-space-entry",
                                  "mine-messages-entry", "mine-invites-entry", "mine-wallet-entry"}) {
            SCOPED_TRACE(entry);
            SCOPED_TRACE(byKeyboard ? "Escape" : "back control");
            if (!e2e::shownObject(window, QStringLiteral("desktop-utility-dialog-user"))) {
                e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-user")));
            }
            QWidget *panel = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
            ASSERT_TRUE(panel);
            QWidget *row = e2e::waitObject(panel, QString::fromLatin1(entry));
            ASSERT_TRUE(row);
            e2e::click(row);
            ASSERT_TRUE(test::waitUntil([&] { return !row->isVisible(); }, 10000)) << "the entry's page did not open";
            QWidget *back = nullptr;
            ASSERT_TRUE(test::waitUntil([&] { return (back = visibleBack(panel)) != nullptr; }, 10000))
                << "its page has no back";
            if (byKeyboard) {
                QWidget *focused = QApplication::focusWidget();
                ASSERT_TRUE(focused && panel->isAncestorOf(focused)) << "the panel does not hold the keyboard";
                QTest::keyClick(focused, Qt::Key_Escape);
            } else {
                e2e::click(back);
            }
            EXPECT_TRUE(test::waitUntil([&] { return panel->isVisible() && row->isVisible(); }, 10000))
                << "Back did not return to My (the panel is " << (panel->isVisible() ? "open" : "closed") << ")";
            // Back on "My", the keyboard is on the entry the page was opened from.
            EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == row; }, 5000))
                << "the keyboard is on "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        }
    }
    // On "My" itself, Escape closes the panel (and the closed panel is deleted).
    const QPointer<QWidget> panel = e2e::shownObject(window, QStringLiteral("desktop-utility-dialog-user"));
    ASSERT_TRUE(panel);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && panel->isAncestorOf(focused));
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !e2e::shownObject(window, QStringLiteral("desktop-utility-dialog-user")); }));
    // Closed, the panel gives the keyboard back to the window, not to nothing.
    EXPECT_TRUE(test::waitUntil([&] {
        QWidget *now = QApplication::focusWidget();
        return now && now->window() == window && (!panel || !panel->isAncestorOf(now));
    }));
}

// A page opened by a click inside a page of My (a call from the calls home) keeps the keyboard
// in the panel, so Escape steps back to the list instead of going nowhere.
TEST(MyPanelBackTest, APageOpenedFromAnEntrysPageKeepsTheKeyboardInThePanel) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.startOnTheBookshelf());
    QWidget *window = demo.window.get();
    QWidget *panel = e2e::openMineEntry(window, QStringLiteral("mine-calls-entry"));
    ASSERT_TRUE(panel);
    static const QRegularExpression cardName(QStringLiteral("^call-card-(?!deadline$|closed$|genres$|title$)"));
    QWidget *card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget *w : panel->findChildren<QWidget *>(cardName)) {
            if (w->isVisible()) card = w;
        }
        return card != nullptr;
    }, 20000)) << "the calls home shows no call";
    e2e::click(card);
    ASSERT_TRUE(e2e::waitObject(panel, QStringLiteral("call-detail-comments"))) << "the call did not open";
    QWidget *focused = nullptr;
    EXPECT_TRUE(test::waitUntil([&] { return (focused = QApplication::focusWidget()) && panel->isAncestorOf(focused); }, 3000))
        << "the keyboard is on " << (focused ? focused->metaObject()->className() : "nothing");
    QTest::keyClick(focused ? focused : window, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !e2e::shownObject(panel, QStringLiteral("call-detail-comments")); }))
        << "Escape did not step back";
    EXPECT_TRUE(panel->isVisible()) << "Escape closed the panel in place of stepping back";
}

// Signed out, a row of My that needs an account asks for the sign-in; once signed in, the
// page of that row opens, not My again.
TEST(MyPanelBackTest, SigningInFromARowOpensThePageItAskedFor) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    const auto session = startOnTheShelf(demo);
    ASSERT_TRUE(session);
    QWidget *window = demo.window.get();
    const struct {
        const char *row;
        const char *page;
    } rows[] = {{"mine-messages-entry", "message-center-page"}, {"mine-wallet-entry", "wallet-page"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        if (!e2e::shownObject(window, QStringLiteral("desktop-utility-dialog-user"))) {
            e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-user")));
        }
        QWidget *panel = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
        ASSERT_TRUE(panel);
        e2e::click(e2e::waitObject(panel, QString::fromLatin1(r.row)));
        auto *email = qobject_cast<QLineEdit *>(e2e::waitObject(panel, QStringLiteral("user-login-email")));
        auto *password = qobject_cast<QLineEdit *>(e2e::waitObject(panel, QStringLiteral("user-login-password")));
        ASSERT_TRUE(email && password);
        QTest::keyClicks(email, QStringLiteral("writer@example.org"));
        QTest::keyClicks(password, QStringLiteral("inkvale-demo"));
        QWidget *submit = e2e::waitEnabled(panel, QStringLiteral("user-login-submit"));
        ASSERT_TRUE(submit);
        e2e::click(submit);
        EXPECT_TRUE(test::waitUntil([&] { return e2e::shownObject(panel, QString::fromLatin1(r.page)) != nullptr; }, 10000))
            << "signed in, the panel shows " << (e2e::shownObject(panel, QStringLiteral("mine-account-card")) ? "My" : "another page");
        blockingWait(session->signOut());
        ASSERT_TRUE(e2e::closeUtilityDialog(window));
    }
}

} // namespace my_panel_back_test
