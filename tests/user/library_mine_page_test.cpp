/*
 * Opens the Mine page on a router over a session controller and checks what it shows and where its
 * rows lead. Fake unread and update notifiers push values through their changed signal, and a fake
 * clipboard keeps the copied texts. A test prepares the account first and then calls open, which
 * builds the session notifier, the router and the page in that order; one test puts the page in a
 * bare dialog instead. After that the tests click rows, read the router's location and pop back.
 * The fakes and the page share state through the fixture's pointers, and a test that opens twice
 * deletes the window in between.
 */
#include "account_pages_fixture.h"

#include "app/desktop/desktop_utility_panel.h"
#include "app/shell/app_clipboard_service.h"
#include "features/library/presentation/library_mine_page.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/settings/application/app_update_notifier.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/data/user_token_store.h"
#include "app/shell/app_secure_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// An unread notifier driven by hand. Its tasks finish without waiting and setUserId is ignored, so
// signing in or out leaves the count alone and it moves through set.
class FakeUnread final : public MessageUnreadNotifier {
public:
    QCoro::Task<> init(std::shared_ptr<MessageRepository>) override { co_return; }
    void setUserId(std::optional<QString>) override {}
    // Builds the state from count at the time of the call and leaves the other three fields at
    // zero.
    MessageUnreadState state() const override { return MessageUnreadState{count, 0, 0, 0}; }
    QCoro::Task<> refresh() override { co_return; }
    QCoro::Task<> markAllRead(MessageType) override { co_return; }
    // Stores the count before emitting, because a directly connected slot runs inside the emit and
    // reads state() there. In the other order the page would draw the previous count.
    void set(int value) {
        count = value;
        emit changed();
    }
    int count = 0;
};

// An update notifier whose state changes through set alone: the startup check, markSeen and a
// manual result leave value as it was.
class FakeUpdate final : public AppUpdateNotifier {
public:
    AppUpdateState state() const override { return value; }
    QCoro::Task<> init(QString, std::shared_ptr<SettingsUpdateService>, std::shared_ptr<AppSecureStore>) override { co_return; }
    QCoro::Task<> checkOnStartup() override { co_return; }
    QCoro::Task<> markSeen() override { co_return; }
    void applyManualResult(const std::optional<SettingsUpdateInfo> &) override {}
    QCoro::Task<> showUpdateDialog(QWidget *, std::shared_ptr<AppUrlLauncher>) override { co_return; }
    // Takes its own copy, so a caller can go on editing the state it passed and set it again, as
    // the dot test does with the dismissed version.
    void set(AppUpdateState next) {
        value = std::move(next);
        emit changed();
    }
    AppUpdateState value;
};

// Records copied texts in call order instead of using the system clipboard, so the newest copy is
// the last element.
class CopiedText final : public AppClipboardService {
public:
    QCoro::Task<> copyText(QString text) override {
        // QCoro tasks start eagerly, so the text is in the list before copyText returns and can be
        // checked right after the click.
        copied << text;
        co_return;
    }
    QCoro::Task<AppClipboardContent> readContent() override { co_return AppClipboardContent{}; }
    QStringList copied;
};

// The rows that carry a lock for a guest. Their order matters: the signed-out test pairs them by
// index with its list of sign-in return paths, so a new key needs a path at the same position
// there.
const QStringList menuKeys{QStringLiteral("mine-submissions-entry"), QStringLiteral("mine-cloud-space-entry"),
                           QStringLiteral("mine-messages-entry"), QStringLiteral("mine-invites-entry"),
                           QStringLiteral("mine-wallet-entry")};
// The calls row opens the calls home signed in or out; the others ask a guest to sign in.
const QStringList shownRows{QStringLiteral("mine-reading-entry"), QStringLiteral("mine-submissions-entry"), QStringLiteral("mine-calls-entry"),
                            QStringLiteral("mine-cloud-space-entry"), QStringLiteral("mine-messages-entry"),
                            QStringLiteral("mine-invites-entry"), QStringLiteral("mine-wallet-entry")};

// The Mine page in a router whose destinations are plain pages, over the real session.
class LibraryMinePageTest : public test::AccountPagesFixture {
protected:
    // Builds a fresh notifier, router and page for the controller. The page builder reads the
    // fixture's members when the router runs it, so whatever the page should receive has to be set
    // before this call. A failed assertion here returns from open alone; the calling test goes on.
    void open(std::shared_ptr<InkvaleUserSessionController> controller, bool isIOS = false, bool inDialog = false) {
        notifier = std::make_shared<UserSessionNotifier>();
        // The notifier gets its controller before the router builds the page, so the page finds
        // the session's state from the start.
        notifier->init(std::move(controller));
        QList<std::tuple<QString, QString, PageBuilder>> pages;
        pages << std::tuple{QStringLiteral("library-mine"), QStringLiteral("/mine"), PageBuilder([this, isIOS, inDialog](const AppRouterState &) {
                                LibraryMinePageServices services;
                                services.session = notifier;
                                services.settings = nullptr;
                                services.unread = unread;
                                services.update = update;
                                services.clipboard = clipboard;
                                services.isIOS = isIOS;
                                services.client = client;
                                auto *mine = new LibraryMinePage(services);
                                // The mark goes on the page itself, which makes it behave as
                                // inside the utility dialog although it sits in the ordinary
                                // window.
                                if (inDialog) DesktopUtilityDialogScope::mark(mine);
                                return mine;
                            })};
        // Each destination is a label showing its uri, enough for the router to have somewhere to
        // go. The author route has a parameter, so /community-author/u-1001 matches it with
        // authorId u-1001.
        for (const auto &[name, path] : QList<std::pair<QString, QString>>{
                 {"settings", "/settings"}, {"user-profile", "/user/profile"}, {"growth-home", "/growth"},
                 {"mine-reading", "/mine/reading"}, {"mine-submissions", "/mine/submissions"}, {"mine-calls", "/mine/calls"}, {"message-center", "/messages"},
                 {"invite-center", "/invite"}, {"wallet-home", "/wallet"}, {"cash-wallet-home", "/cash-wallet"},
                 {"community-author-profile", "/community-author/:authorId"}, {"call-admin-console", "/calls/admin"}}) {
            pages << std::tuple{name, path, PageBuilder([](const AppRouterState &state) { return new QLabel(state.uri); })};
        }
        router(QStringLiteral("/mine"), pages);
        // The page is created by the builder, so it is looked up in the window afterwards.
        page = window->findChild<LibraryMinePage *>();
        ASSERT_TRUE(page);
    }
    // Where tapping the row leads, and back.
    QString destinationOf(QPushButton *row) {
        // The location is read straight after the click, so a row has to navigate synchronously.
        // The pop brings the Mine page back for the next row; for a row that led nowhere, the
        // result would be the page's own location.
        row->click();
        const QString location = _router->currentLocation();
        _router->pop();
        return location;
    }
    // Lists the row names in page order, so comparing with an expected list checks the order as
    // well as the presence of rows.
    QStringList shownKeys() const {
        QStringList keys;
        for (QPushButton *row : page->rows()) keys << row->objectName();
        return keys;
    }

    // GoogleTest creates a new fixture object for each test, so the count starts at zero and no
    // copied text carries over. The page holds the same objects, which is how a later set reaches
    // it.
    std::shared_ptr<FakeUnread> unread = std::make_shared<FakeUnread>();
    std::shared_ptr<FakeUpdate> update = std::make_shared<FakeUpdate>();
    std::shared_ptr<CopiedText> clipboard = std::make_shared<CopiedText>();
    // Set before open: the page then asks whether to offer the calls administration.
    std::shared_ptr<InkvaleSocialClient> client;
    // Belongs to the window. After a test deletes the window this pointer dangles until the next
    // open assigns it.
    LibraryMinePage *page = nullptr;
};

// Two ways of not being signed in: no identity at all, and a remembered identity whose session is
// still being restored. The second already shows name and number, yet its rows stay locked like a
// guest's.
TEST_F(LibraryMinePageTest, SignedOutAndRestoringPagesLockEveryEntryBehindSignIn) {
    UserIdentity restored{UserIdentityKind::authenticated, QStringLiteral("u-1001"), QStringLiteral("林夕")};
    // The blanks around the number must not reach the page: the expected account number is 1001.
    restored.inkvaleNumericId = QStringLiteral(" 1001 ");
    // Eligibility alone must not bring the cash wallet row; the expected rows are the same in both
    // cases.
    restored.cashWalletEligible = true;
    const struct {
        const char *name;
        std::optional<UserIdentity> initial;
        QString displayName;
        QString number;
        QString line;
    } cases[] = {
        {"signed out", std::nullopt, appText(QStringLiteral("userAnonymousDisplayName")), {},
         AppLocalizations(LocalizationRuntime::current()).userContinueAsGuest()},
        {"restoring with a blank token", restored, QStringLiteral("林夕"), QStringLiteral("1001"),
         AppLocalizations(LocalizationRuntime::current()).userSessionRestoring()},
    };
    // Return paths in the order of menuKeys. Index 3, for example, is the invites row with
    // /invite.
    const QStringList from{QStringLiteral("/mine/submissions"), QStringLiteral("/cloud-space"), QStringLiteral("/messages"),
                           QStringLiteral("/invite"), QStringLiteral("/wallet")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The controller receives just the identity and no sign-in is run, so isSignedIn stays
        // false even when a name is known.
        open(makeController(c.initial));
        EXPECT_FALSE(page->isSignedIn());
        EXPECT_EQ(page->displayName(), c.displayName);
        EXPECT_EQ(page->accountNumber(), c.number);
        // The button is there exactly when there is a number to copy. isVisibleTo asks whether it
        // would show together with the page, so the answer does not depend on the window being on
        // screen.
        EXPECT_EQ(page->copyButton()->isVisibleTo(page), !c.number.isEmpty());
        EXPECT_EQ(page->lineUnderName(), c.line);
        EXPECT_FALSE(page->authorHomeButton()->isVisibleTo(page));
        EXPECT_EQ(shownKeys(), shownRows) << "no cash wallet signed out, eligible or not";
        // The reading home is open to guests too.
        EXPECT_EQ(LibraryMinePage::trailingMarkOf(page->row(QStringLiteral("mine-reading-entry"))), QStringLiteral("chevron"));
        EXPECT_EQ(destinationOf(page->row(QStringLiteral("mine-reading-entry"))), QStringLiteral("/mine/reading"));
        EXPECT_EQ(LibraryMinePage::trailingMarkOf(page->row(QStringLiteral("mine-calls-entry"))), QStringLiteral("chevron"));
        EXPECT_EQ(destinationOf(page->row(QStringLiteral("mine-calls-entry"))), QStringLiteral("/mine/calls"));
        for (int i = 0; i < menuKeys.size(); ++i) {
            QPushButton *row = page->row(menuKeys.at(i));
            EXPECT_EQ(LibraryMinePage::trailingMarkOf(row), QStringLiteral("lock"));
            // A locked row is still clickable. It leads to the login page and passes its own
            // destination in the from parameter, so for the wallet row from is /wallet.
            row->click();
            EXPECT_EQ(_router->currentState().name, QStringLiteral("user-login"));
            EXPECT_EQ(_router->currentState().queryParameters.value(QStringLiteral("from")), from.at(i));
            _router->pop();
        }
        // The account card is not locked, but it leads a guest to the profile page, while a
        // signed-in user gets the account group of the settings.
        EXPECT_EQ(destinationOf(page->accountCard()), QStringLiteral("/user/profile"));
        // The page goes with its window, so the next case starts from nothing. The pointer is
        // cleared because it would otherwise still name the freed widget.
        delete window;
        window = nullptr;
    }
}

// Runs the signed-in page three times to pin down the cash wallet row: it needs an eligible
// account and a platform other than iOS. Everything else is expected to be equal in all three
// rounds.
TEST_F(LibraryMinePageTest, SignedInShowsTheAccountAndOpensEachEntry) {
    const struct {
        const char *name;
        bool eligible;
        bool isIOS;
        bool cashRow;
    } cases[] = {
        {"not eligible", false, false, false},
        {"eligible", true, false, true},
        {"eligible on iOS", true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set on the back end before the sign-in, because the controller starts without an
        // identity and learns about the account by signing in.
        backEnd.accounts().users[0].cashWalletEligible = c.eligible;
        auto controller = makeController();
        ASSERT_TRUE(run(controller->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
        open(controller, c.isIOS);
        EXPECT_TRUE(page->isSignedIn());
        EXPECT_EQ(page->displayName(), QStringLiteral("林夕"));
        EXPECT_EQ(page->accountNumber(), QStringLiteral("1001"));
        EXPECT_EQ(page->lineUnderName(), QStringLiteral("写长篇的人。"));
        // Seven rows are expected, and an eighth after the wallet row when cashRow is set.
        QStringList keys = shownRows;
        if (c.cashRow) keys << QStringLiteral("mine-cash-wallet-entry");
        EXPECT_EQ(shownKeys(), keys);
        for (QPushButton *row : page->rows()) EXPECT_EQ(LibraryMinePage::trailingMarkOf(row), QStringLiteral("chevron"));
        const QStringList destinations{QStringLiteral("/mine/reading"), QStringLiteral("/mine/submissions"), QStringLiteral("/mine/calls"), QStringLiteral("/cloud-space"),
                                       QStringLiteral("/messages"), QStringLiteral("/invite"), QStringLiteral("/wallet"),
                                       QStringLiteral("/cash-wallet")};
        // The loop is bounded by the expected keys, not by the destinations. With seven keys it
        // stops at /wallet; /cash-wallet at index 7 is reached just in the round with the extra
        // row.
        for (int i = 0; i < keys.size(); ++i) EXPECT_EQ(destinationOf(page->row(keys.at(i))), destinations.at(i));
        EXPECT_EQ(destinationOf(page->accountCard()), QStringLiteral("/settings/group/account"));
        // Asserted rather than expected, since the button is clicked below.
        ASSERT_TRUE(page->authorHomeButton()->isVisibleTo(page));
        EXPECT_FALSE(page->authorHomeButton()->accessibleName().isEmpty());
        page->authorHomeButton()->click();
        EXPECT_EQ(_router->currentLocation(), QStringLiteral("/community-author/u-1001"));
        _router->pop();
        page->settingsButton()->click();
        EXPECT_EQ(_router->currentLocation(), QStringLiteral("/settings"));
        _router->pop();

        page->copyButton()->click();
        // The clipboard lives through all three rounds and holds one, two and then three entries,
        // so the newest one is the one to look at.
        EXPECT_EQ(clipboard->copied.last(), QStringLiteral("1001"));
        EXPECT_TRUE(snackBars().contains(appText(QStringLiteral("mineUserIdCopied"))));
        delete window;
        window = nullptr;
    }
}

// The session is a guest's, which shows the order of precedence in the messages row: a count above
// zero replaces the lock, and zero brings the lock back into view.
TEST_F(LibraryMinePageTest, TheUnreadBadgeAndTheSettingsDotFollowTheirNotifiers) {
    // 99 is the last count written out; from 100 on the text is capped.
    EXPECT_EQ(LibraryMinePage::unreadBadgeText(99), QStringLiteral("99"));
    EXPECT_EQ(LibraryMinePage::unreadBadgeText(100), QStringLiteral("99+"));
    open(makeController());
    const struct {
        int unread;
        QString mark;
    } cases[] = {{0, QStringLiteral("lock")}, {99, QStringLiteral("badge:99")}, {100, QStringLiteral("badge:99+")},
                 {1, QStringLiteral("badge:1")}};
    for (const auto &c : cases) {
        // The signal is handled inside this call, so the mark can be read at once. The counts also
        // go down, from 100 to 1, so a capped badge must give way to a plain one.
        unread->set(c.unread);
        EXPECT_EQ(LibraryMinePage::trailingMarkOf(page->row(QStringLiteral("mine-messages-entry"))), c.mark) << c.unread;
    }
    EXPECT_FALSE(page->settingsShowsDot());
    AppUpdateState available;
    available.phase = AppUpdatePhase::available;
    // The dot depends on two versions. Version 2.0.0 is available and none is dismissed, so the
    // dot shows; once the dismissed version is 2.0.0 as well, it goes although the phase is still
    // available.
    available.version = QStringLiteral("2.0.0");
    update->set(available);
    EXPECT_TRUE(page->settingsShowsDot());
    available.dismissedVersion = QStringLiteral("2.0.0");
    update->set(available);
    EXPECT_FALSE(page->settingsShowsDot());
}

// A count that comes in while the keyboard is on a row builds the rows
// again: each row stays the same widget, keeps the keyboard, shows the new mark and still opens
// its page once.
TEST_F(LibraryMinePageTest, RowsBuiltAgainKeepTheKeyboardAndTheirWidgets) {
    auto controller = makeController();
    ASSERT_TRUE(run(controller->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    open(controller);
    // These pointers are taken before the count changes. The checks further down use them again
    // instead of looking the row up, which is what proves that the widget itself survived.
    QPushButton *messages = page->row(QStringLiteral("mine-messages-entry"));
    ASSERT_TRUE(messages);
    const QList<QPushButton *> before = page->rows();
    messages->setFocus(Qt::TabFocusReason);
    // Focus may arrive only after the window becomes active, so it is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return messages->hasFocus(); }));
    unread->set(3);
    // Carries out pending deleteLater calls now. Without this, widgets already given up would
    // still exist and the checks on rows and labels would describe a state in between.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Compares widget pointers, so rows made anew under the same names would fail here.
    EXPECT_EQ(page->rows(), before);
    EXPECT_TRUE(messages->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                                      : "nothing");
    EXPECT_EQ(LibraryMinePage::trailingMarkOf(messages), QStringLiteral("badge:3"));
    // One title means the row's old content was removed when the new content went in, not left
    // beneath it.
    EXPECT_EQ(messages->findChildren<QLabel *>(QStringLiteral("mine-row-title")).size(), 1);
    // One click and one pop must end at /mine again. If rebuilding had connected the row a second
    // time, two pages would be pushed and the single pop would leave the router at /messages.
    messages->click();
    EXPECT_EQ(_router->currentLocation(), QStringLiteral("/messages"));
    _router->pop();
    EXPECT_EQ(_router->currentLocation(), QStringLiteral("/mine"));
}

// Inside the desktop utility dialog there is no app bar and the list starts 12 pixels down.
TEST_F(LibraryMinePageTest, InsideTheUtilityDialogThereIsNoAppBar) {
    notifier = std::make_shared<UserSessionNotifier>();
    auto controller = makeController();
    ASSERT_TRUE(run(controller->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    notifier->init(controller);
    // Owns the page as its parent and lies on the stack, so both are gone when the test ends.
    QWidget dialog;
    // Here the mark is on the parent, so the page has to find it on the widget around it; open
    // puts it on the page itself.
    DesktopUtilityDialogScope::mark(&dialog);
    // Just the session is given, so the page has to work with the other services at their
    // defaults.
    auto *inside = new LibraryMinePage({.session = notifier}, &dialog);
    dialog.resize(520, 700);
    dialog.show();
    // A widget that was never shown is not visible either, so this check says something only
    // because the dialog was shown first.
    EXPECT_FALSE(inside->appBar()->isVisible());
    EXPECT_EQ(inside->listTopInset(), 12);
    EXPECT_EQ(inside->displayName(), QStringLiteral("林夕"));
}

// The calls-administration row: asked for each signed-in account while the page shows, after
// the menu's last row only when the server grants the flag; a failure or a sign-out hides it.
TEST_F(LibraryMinePageTest, TheCallsAdminRowFollowsTheServersAnswerForEachAccount) {
    // The flag is granted for the whole test, so the staff account's later hidden row comes from
    // the failed answer and not from a missing right.
    backEnd.accounts().ensureStaff().hasGlobalCommunityAccess = true;
    auto controller = makeController();
    // The client works on the same controller as the page, so its requests follow whichever
    // account is signed in.
    client = std::make_shared<InkvaleSocialClient>(
        config, controller, std::make_shared<SecureUserTokenStore>(std::make_shared<MemoryAppSecureStore>()),
        InkvaleSocialClientOptions{AppClock::system(), 15000, 1});
    // Counts the requests of the whole test. The total therefore grows from 0 for the guest to 1,
    // 2 and 3 with the three sign-ins.
    const auto asked = [&] { return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/actor-context")).size(); };
    open(controller);
    EXPECT_EQ(asked(), 0) << "nobody to ask about";
    EXPECT_EQ(page->row(QStringLiteral("mine-call-admin-entry")), nullptr);

    ASSERT_TRUE(run(controller->signInWithPassword(QStringLiteral("staff@example.org"), QStringLiteral("inkvale-demo"))));
    // The row appears only once the answer has come back, some turns of the event loop after the
    // sign-in.
    ASSERT_TRUE(test::waitUntil([&] { return page->row(QStringLiteral("mine-call-admin-entry")) != nullptr; }));
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(page->rows().last()->objectName(), QStringLiteral("mine-call-admin-entry"));
    EXPECT_EQ(LibraryMinePage::trailingMarkOf(page->rows().last()), QStringLiteral("chevron"));
    EXPECT_EQ(page->rows().last()->accessibleName().isEmpty(), false);
    EXPECT_EQ(destinationOf(page->rows().last()), QStringLiteral("/calls/admin"));

    // Signed out the row goes; the writer, without the flag, never gets it.
    run(controller->signOut());
    // Checked without waiting: the row has to go with the sign-out, not with some later answer.
    EXPECT_EQ(page->row(QStringLiteral("mine-call-admin-entry")), nullptr);
    ASSERT_TRUE(run(controller->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    // Reaching two requests shows that the question was sent, not that its answer was handled.
    ASSERT_TRUE(test::waitUntil([&] { return asked() == 2; }));
    // Lets the event loop turn so the answer can arrive and be applied. Without it the row could
    // be missing merely because the answer was still on its way.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(page->row(QStringLiteral("mine-call-admin-entry")), nullptr);

    // A failed answer for the administrator keeps it hidden, and says nothing.
    run(controller->signOut());
    // Scripted before the sign-in, because the sign-in is what makes the page ask.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/actor-context"),
                   {test::FakeBackEnd::error(404, QStringLiteral("not_found"))});
    ASSERT_TRUE(run(controller->signInWithPassword(QStringLiteral("staff@example.org"), QStringLiteral("inkvale-demo"))));
    ASSERT_TRUE(test::waitUntil([&] { return asked() == 3; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(page->row(QStringLiteral("mine-call-admin-entry")), nullptr);
    EXPECT_TRUE(snackBars().isEmpty());
}

// Without the app bar, one's own author page is the dialog's first row, for an author only.
TEST_F(LibraryMinePageTest, InsideTheUtilityDialogTheOwnAuthorPageIsTheFirstRow) {
    // The guest's round comes first and ends with its window deleted, so the writer's page is
    // found in a window of its own.
    open(makeController(std::nullopt), false, true);
    EXPECT_FALSE(page->row(QStringLiteral("mine-author-home-entry"))) << "a guest has no author page";
    delete window;
    window = nullptr;

    auto controller = makeController();
    ASSERT_TRUE(run(controller->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    open(controller, false, true);
    EXPECT_FALSE(page->appBar()->isVisible());
    QPushButton *entry = page->row(QStringLiteral("mine-author-home-entry"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(page->rows().first(), entry);
    // isVisible is true only when all the parents are shown too, which may take a few events after
    // the page is built.
    EXPECT_TRUE(waitUntil([&] { return entry->isVisible(); }));
    EXPECT_EQ(entry->accessibleName(), AppLocalizations(LocalizationRuntime::current()).communityAuthorProfileTitle());
    // The same destination as the author button of the page outside the dialog.
    EXPECT_EQ(destinationOf(entry), QStringLiteral("/community-author/u-1001"));
}

} // namespace
