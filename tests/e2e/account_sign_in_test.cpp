/*
 * Plays clicks and keys into the application's main window while a fake back end answers it, and
 * checks the sign-in and where the keyboard focus goes. The fixture prepares the back end, its
 * address and the locale before it starts the window, because the tests find some widgets by their
 * English names. Pages and dialogs appear some time after the click that asks for them, so the
 * tests poll for object names instead of expecting a widget at once. Two of the tests send the
 * same sign-in form, once inside the account panel and once inside the modal dialog.
 */
#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_route_page.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "fake_back_end.h"
#include "features/user/application/user_session_notifier.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Several widgets may carry the same object name, for instance on a page that is hidden. The first
// one that is visible together with its ancestors wins, and null means that none is on screen now.
template <typename T = QWidget>
T *visibleChild(QWidget *root, const QString &name) {
    for (T *widget : root->findChildren<T *>(name)) {
        if (widget->isVisible()) return widget;
    }
    return nullptr;
}

// Gives up after 10 seconds and then returns null, so a caller has to check the pointer before it
// uses it.
template <typename T = QWidget>
T *waitVisible(QWidget *root, const QString &name) {
    T *found = nullptr;
    // Each poll overwrites `found`, so after a timeout it holds null and the result of the wait
    // itself can be dropped.
    test::waitUntil([&] { return (found = visibleChild<T>(root, name)) != nullptr; }, 10000);
    return found;
}

// The application against a back end on this machine, signed out, in English.
class AccountInTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd.accounts().seedDemo();
        // Has to be set before the window starts, so that the application finds this address
        // whenever it reads the variable.
        qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
        AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
        window = e2e::startMainWindow(delegate);
        ASSERT_TRUE(window);
        // A fatal failure here skips the test body, but TearDown still runs and resets a window
        // that may be null.
        ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("New work")));
    }
    void TearDown() override {
        // The window goes first, so the variable stays set for as long as the window lives.
        window.reset();
        qunsetenv("INKVALE_API_BASE_URL");
    }

    // Fills the e-mail form of the sign-in page under `root` and sends it.
    void signIn(QWidget *root) {
        // An ASSERT leaves only the function it stands in, so callers wrap this one in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        auto *email = waitVisible<QLineEdit>(root, QStringLiteral("user-login-email"));
        auto *password = waitVisible<QLineEdit>(root, QStringLiteral("user-login-password"));
        ASSERT_TRUE(email && password);
        QTest::keyClicks(email, QStringLiteral("writer@example.org"));
        QTest::keyClicks(password, QStringLiteral("inkvale-demo"));
        QWidget *submit = waitVisible(root, QStringLiteral("user-login-submit"));
        ASSERT_TRUE(submit);
        // The button can be visible while still disabled, and Qt drops mouse clicks on a disabled
        // widget.
        ASSERT_TRUE(test::waitUntil([&] { return submit->isEnabled(); }));
        e2e::click(submit);
    }

    // What a failure needs: the texts shown, the requests sent and the session's state.
    std::string dump(QWidget *panel) {
        // Streamed after an ASSERT, this is evaluated only when the assertion fails, so a passing
        // test never builds the text.
        QString out;
        for (QLabel *label : panel->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty()) out += QStringLiteral("\n  ") + label->text();
        }
        for (const auto &request : backEnd.requests()) out += QStringLiteral("\n  ") + request.method + QLatin1Char(' ') + request.apiPath;
        const auto session = window->engine()->rootView()->runtime()->services().get<UserSessionNotifier>();
        // The status is printed as the enum's number, and a missing error message as an empty pair
        // of quotes.
        out += QStringLiteral("\n  session status %1, message \"%2\"")
                   .arg(int(session->state().status))
                   .arg(session->state().errorMessage.value_or(QString()));
        return out.toStdString();
    }

    // Members are destroyed in reverse order, so this one outlives the window, the delegate and
    // the back end.
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window;
};

// From the top bar's person button to a signed-in card, as an author goes.
TEST_F(AccountInTheWindow, ThePersonButtonLeadsToSignInAndTheCardShowsTheAccount) {
    e2e::click(waitVisible(window.get(), QStringLiteral("desktop-top-user")));
    QWidget *panel = waitVisible(window.get(), QStringLiteral("desktop-utility-dialog-user"));
    ASSERT_TRUE(panel);
    auto *name = waitVisible<QLabel>(panel, QStringLiteral("mine-account-name"));
    ASSERT_TRUE(name);
    const QString guestName = name->text();
    // Without this check the final wait for the same name could pass although nobody had signed
    // in.
    EXPECT_NE(guestName, QStringLiteral("林夕"));

    // A guest's card leads to the profile, whose guest editor offers the sign-in.
    e2e::click(waitVisible(panel, QStringLiteral("mine-account-card")));
    e2e::click(waitVisible(panel, QStringLiteral("user-profile-guest-sign-in")));
    ASSERT_NO_FATAL_FAILURE(signIn(panel));

    // Back on the card, now the account's.
    ASSERT_TRUE(test::waitUntil([&] { return !visibleChild(panel, QStringLiteral("user-login-email")); }, 10000)) << dump(panel);
    // Signed in, the profile shows its editor; its back arrow returns to the card.
    ASSERT_TRUE(waitVisible(panel, QStringLiteral("user-profile-editor"))) << dump(panel);
    // The back arrow may carry either of two names. No wait is needed, since the editor on the
    // same page is already visible.
    QWidget *back = visibleChild(panel, QStringLiteral("desktop-auth-close"));
    if (!back) back = visibleChild(panel, QStringLiteral("userAuthBack"));
    ASSERT_TRUE(back) << dump(panel);
    e2e::click(back);
    ASSERT_TRUE(test::waitUntil([&] {
        // Looked up again at every poll, so a label that is hidden or not yet there just means
        // "not yet".
        auto *shown = visibleChild<QLabel>(panel, QStringLiteral("mine-account-name"));
        return shown && shown->text() == QStringLiteral("林夕");
    }, 10000)) << "the card still shows " << qPrintable(name->text()) << dump(panel);
    // Exactly one request: a form sent twice would fail here even though the card looks right.
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/login")).size(), 1);
    // findChild also finds hidden widgets, so this demands that no modal dialog exists at all.
    EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("desktop-auth-modal")));
}

// Over a chapter being written, the sign-in dialog takes the keyboard: Tab stays inside it, the
// workspace's shortcuts wait, and once signed in the keyboard is back in the text.
TEST_F(AccountInTheWindow, TheSignInDialogHoldsTheKeyboardOverTheWorkspace) {
    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("Salt Flats"));
    ASSERT_TRUE(editor);
    // A widget reports focus only while its window is active, so activation has to come before the
    // focus check.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus(); }));

    // The shortcuts are told apart by their key sequences. Should two share one, the last found is
    // kept.
    QShortcut *save = nullptr;
    QShortcut *palette = nullptr;
    for (QShortcut *shortcut : window->findChildren<QShortcut *>()) {
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_S)) save = shortcut;
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)) palette = shortcut;
    }
    ASSERT_TRUE(save && palette);
    QSignalSpy saves(save, &QShortcut::activated);
    QSignalSpy palettes(palette, &QShortcut::activated);
    // The keys work on the page before the dialog comes.
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    // This count of 1 proves that the shortcut and its spy work, so an unchanged count later means
    // the dialog held the key back.
    ASSERT_EQ(saves.count(), 1);

    // The task is detached so that the test can go on while the dialog is open. The editor is
    // passed as a parameter, which the coroutine frame keeps; a capture would die with the
    // temporary lambda.
    detachTask([](QWidget *context) -> QCoro::Task<> { co_await openLoginRequiredPage(context); }(editor));
    QWidget *dialog = waitVisible(window.get(), QStringLiteral("desktop-auth-modal"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::waitUntil([&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && dialog->isAncestorOf(focus);
    })) << "the keyboard did not move into the dialog";

    // Each Tab goes to whichever widget has the focus now, so the loop follows the real chain and
    // wraps round if the dialog has fewer than 30 stops.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << "Tab left the dialog at step " << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    // That nothing happens cannot be polled for, so a late activation gets 100 ms to show itself.
    QTest::qWait(100);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(palettes.count(), 0);

    ASSERT_NO_FATAL_FAILURE(signIn(dialog));
    ASSERT_TRUE(test::waitUntil([&] { return !visibleChild(window.get(), QStringLiteral("desktop-auth-modal")); }, 10000));
    ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus(); })) << "the keyboard did not come back to the text";
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    // One press before the dialog and one after it make 2. A 3 would mean that the press inside
    // the dialog was delivered after all.
    EXPECT_EQ(saves.count(), 2);
}

// The account panel and the AI settings open over a chapter; when they close, the next keys
// land in the text.
TEST_F(AccountInTheWindow, ClosingTheAccountAndAiPanelsGivesTheKeyboardBackToTheChapter) {
    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("Tide Marks"));
    ASSERT_TRUE(editor);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus(); }));
    // Types into the focused widget but looks for the text in the editor, so it succeeds only if
    // the focus really is in the chapter. Each call uses a new word, because an earlier one would
    // already be found there.
    const auto typeIntoFocus = [&](const QString &text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        return test::waitUntil([&] { return e2e::accessibleText(editor).contains(text); }, 3000);
    };

    e2e::click(waitVisible(window.get(), QStringLiteral("desktop-top-user")));
    QWidget *panel = waitVisible(window.get(), QStringLiteral("desktop-utility-dialog-user"));
    ASSERT_TRUE(panel);
    e2e::click(waitVisible(panel, QStringLiteral("mine-account-card")));
    ASSERT_TRUE(waitVisible(panel, QStringLiteral("user-profile-guest-sign-in")));
    e2e::click(waitVisible(panel, QStringLiteral("desktop-utility-close")));
    // The keys that follow go wherever the focus is, so the panel has to be gone first.
    ASSERT_TRUE(test::waitUntil([&] { return !visibleChild(window.get(), QStringLiteral("desktop-utility-dialog-user")); }));
    EXPECT_TRUE(typeIntoFocus(QStringLiteral("Gulls")));

    // Escape steps back from an entry's page to "My", a second Escape closes the panel.
    e2e::click(waitVisible(window.get(), QStringLiteral("desktop-top-user")));
    // Fetched anew, since the panel opened now need not be the widget that was closed before.
    panel = waitVisible(window.get(), QStringLiteral("desktop-utility-dialog-user"));
    ASSERT_TRUE(panel);
    e2e::click(waitVisible(panel, QStringLiteral("mine-account-card")));
    ASSERT_TRUE(waitVisible(panel, QStringLiteral("user-profile-guest-sign-in")));
    // keyClick needs a widget, so the panel receives the key when nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel, Qt::Key_Escape);
    QWidget *card = waitVisible(panel, QStringLiteral("mine-account-card"));
    ASSERT_TRUE(card) << "Escape did not step back to My";
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !visibleChild(window.get(), QStringLiteral("desktop-utility-dialog-user")); }));
    EXPECT_TRUE(typeIntoFocus(QStringLiteral("Skuas")));

    e2e::click(waitVisible(window.get(), QStringLiteral("desktop-top-settings")));
    QWidget *settings = waitVisible(window.get(), QStringLiteral("desktop-utility-dialog-settings"));
    ASSERT_TRUE(settings);
    QWidget *aiEntry = e2e::waitNamed(settings, QStringLiteral("AI assistant"));
    ASSERT_TRUE(aiEntry);
    e2e::click(aiEntry);
    // Waits until the AI page is up, so that Escape is pressed on that page. Unlike in the account
    // panel, a single Escape is expected to close everything from here.
    ASSERT_TRUE(e2e::waitNamed(settings, QStringLiteral("Save")));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : settings, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !visibleChild(window.get(), QStringLiteral("desktop-utility-dialog-settings")); }));
    EXPECT_TRUE(typeIntoFocus(QStringLiteral("Terns")));
}

} // namespace
