/*
 * Runs the user session controller against a fake back end and a hand-driven clock, and checks the
 * states it publishes, the errors that reach the caller and what stays in the token store, the
 * snapshot store and the sign-out marker. The fixture shares these stores between controllers, so
 * a test replays a later start by calling makeController again after a sign-in. A PublishedStates
 * recorder belongs to one controller and is attached after the setup steps, so its list holds just
 * what the step under test publishes. The closing tests put the persistence notice and the
 * notifier on top of a controller and check what they pass on.
 */
#include "features/user/application/sign_in_persistence_notice.h"
#include "features/user/application/user_session_notifier.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "features/social_core/domain/user_auth_error.h"
#include "session_fixture.h"
#include "shared_kit_test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

// Adds a fixed English locale to the session fixture, because several tests compare message texts
// literally, such as "Phone binding requires authenticated session."
class UserSessionControllerTest : public test::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // The locale scope opens after the base fixture is set up and TearDown closes it first, so
        // the two nest.
        english = std::make_unique<test::LocaleScope>(QStringLiteral("en"));
    }
    void TearDown() override {
        english.reset();
        SessionFixture::TearDown();
    }

    // Looks at the raw preference instead of snapshots->read(), so any value left under the key
    // counts as stored.
    bool snapshotStored() const { return preferences->value(SharedPreferencesUserIdentitySnapshotStore::preferenceKey).has_value(); }

    // The seeded writer without an avatar, so the session gives the account a default one.
    void withoutAvatar() { backEnd.accounts().users[0].avatarUrl.clear(); }

    // Held through a pointer so that SetUp and TearDown decide when the locale applies, not the
    // lifetime of the fixture object.
    std::unique_ptr<test::LocaleScope> english;
};

// Operation × what the back end does → what the session publishes and whether the caller
// gets an error.
TEST_F(UserSessionControllerTest, OperationsPublishTheirStatesAndRethrowOnlyAccountFailures) {
    // Wraps the text in a StateError as an exception_ptr, the form the forwarding fake keeps in
    // guestFailure and signOutFailure until it has to fail.
    const auto exception = [](const char *text) { return std::make_exception_ptr(StateError(QString::fromUtf8(text))); };
    // One row per scenario. signedIn picks the starting state, arrange then prepares the failure,
    // call runs the operation, and published and thrown are the expected outcome. An entry such as
    // "failure: Slow down" is a status name followed by the error message of that state; a bare
    // name means no message.
    const struct {
        const char *label;
        bool signedIn;
        std::function<void()> arrange;
        std::function<QCoro::Task<>(InkvaleUserSessionController &)> call;
        QStringList published;
        // Empty: the call must not fail.
        QString thrown;
    } cases[] = {
        {"password sign-in", false, [] {},
         [](auto &c) -> QCoro::Task<> {
             // The seeded writer's own credentials, so this row takes the normal path through the
             // fake back end without a script.
             EXPECT_TRUE(co_await c.signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
         },
         {"busy", "authenticated"}},
        {"sign-in refused", false,
         [&] {
             // The prefix "Bad state: " must be gone from the published text: the answer "Bad
             // state: Nope" becomes "anonymous: Nope". A refused password is not an error for the
             // caller, who just gets false.
             backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                            {Reply::json(400, {{"error", "login_failed"}, {"message", "Bad state: Nope"}})});
         },
         [](auto &c) -> QCoro::Task<> { EXPECT_FALSE(co_await c.signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("x"))); },
         {"busy", "anonymous: Nope"}},
        {"sign-in refused and no guest", false,
         [&] {
             backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/login"), {Reply::json(400, {{"message", "Nope"}})});
             // Two failures in a row: the login is refused, then falling back to a guest fails as
             // well. The second one reaches the caller, and "busy" stays the last published state.
             forwarding->guestFailure = exception("keychain locked");
         },
         [](auto &c) -> QCoro::Task<> { co_await c.signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("x")); },
         {"busy"}, "keychain locked"},
        {"profile update of a guest", false, [] {},
         [](auto &c) -> QCoro::Task<> {
             // Even an empty change set is refused for a guest, and before "busy" is published,
             // hence the empty list of states.
             UserProfileChanges nothing;
             co_await c.updateProfile(nothing);
         }, {},
         "Profile update requires authenticated session."},
        {"phone binding of a guest", false, [] {},
         [](auto &c) -> QCoro::Task<> { co_await c.bindPhone(QStringLiteral("1"), QStringLiteral("2")); }, {},
         "Phone binding requires authenticated session."},
        {"password change of a guest", false, [] {},
         [](auto &c) -> QCoro::Task<> { co_await c.changePassword(QStringLiteral("a"), QStringLiteral("b")); }, {},
         "Missing access token."},
        {"profile update", true, [] {},
         [](auto &c) -> QCoro::Task<> {
             UserProfileChanges changes;
             changes.displayName = QStringLiteral("新名字");
             co_await c.updateProfile(changes);
             // Checked inside the coroutine to show that the new name is already in the state when
             // the awaited call returns.
             EXPECT_EQ(c.state().identity->displayName, QStringLiteral("新名字"));
         },
         {"busy", "authenticated"}},
        {"profile update refused", true,
         [&] {
             // Unlike a refused sign-in, a failed account operation both publishes the message and
             // rethrows it, so the same text is expected in both columns.
             backEnd.script(QStringLiteral("PATCH"), QStringLiteral("/user/profile"),
                            {Reply::json(500, {{"message", "Profile store down"}})});
         },
         [](auto &c) -> QCoro::Task<> {
             UserProfileChanges changes;
             changes.bio = QStringLiteral("x");
             co_await c.updateProfile(changes);
         },
         {"busy", "failure: Profile store down"}, "Profile store down"},
        {"password change", true, [] {},
         [](auto &c) -> QCoro::Task<> { co_await c.changePassword(QStringLiteral("inkvale-demo"), QStringLiteral("new-pass-1")); },
         {"busy", "authenticated"}},
        {"password reset refused", true,
         [&] {
             backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/forgot-password"),
                            {Reply::json(429, {{"message", "Slow down"}})});
         },
         [](auto &c) -> QCoro::Task<> { co_await c.requestPasswordReset(QStringLiteral("writer@example.org")); },
         {"busy", "failure: Slow down"}, "Slow down"},
        {"password reset", true, [] {},
         [](auto &c) -> QCoro::Task<> { co_await c.requestPasswordReset(QStringLiteral("writer@example.org")); },
         {"busy", "authenticated"}},
        {"e-mail code refused", false,
         [&] {
             // A refused code returns false like a refused password, but the session ends in
             // "failure" rather than "anonymous".
             backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/verify-code"),
                            {Reply::json(400, {{"message", "Wrong code"}})});
         },
         [](auto &c) -> QCoro::Task<> { EXPECT_FALSE(co_await c.verifyEmailCode(QStringLiteral("a@b.c"), QStringLiteral("1"))); },
         {"busy", "failure: Wrong code"}},
        {"account deletion", true, [] {}, [](auto &c) -> QCoro::Task<> { co_await c.deleteAccount(); },
         {"busy", "anonymous"}},
        {"account deletion refused", true,
         [&] {
             backEnd.script(QStringLiteral("DELETE"), QStringLiteral("/user/account"),
                            {Reply::json(500, {{"message", "Try later"}})});
         },
         [](auto &c) -> QCoro::Task<> {
             // The state is inspected while the exception is in flight, then the same exception
             // goes on to the loop below, which compares its text with the thrown column.
             try {
                 co_await c.deleteAccount();
             } catch (...) {
                 // The failure keeps the account that was signed in.
                 EXPECT_TRUE(c.state().isAuthenticated());
                 throw;
             }
         },
         {"busy", "failure: Try later"}, "Try later"},
        {"sign-out", true, [] {}, [](auto &c) -> QCoro::Task<> { co_await c.signOut(); }, {"busy", "anonymous"}},
        {"sign-out whose logout throws", true, [&] { forwarding->signOutFailure = exception("socket closed"); },
         [](auto &c) -> QCoro::Task<> { co_await c.signOut(); }, {"busy", "anonymous"}, "socket closed"},
        {"sign-out without a guest", true, [&] { forwarding->guestFailure = exception("keychain locked"); },
         [](auto &c) -> QCoro::Task<> { co_await c.signOut(); }, {"busy", "failure: keychain locked"}},
        {"legacy link of a guest", false, [] {},
         [](auto &c) -> QCoro::Task<> { EXPECT_FALSE(co_await c.linkLegacyDavOdure(QStringLiteral("old@example.org"), QStringLiteral("legacy-pass"))); },
         {}},
        {"legacy link", true, [] {},
         [](auto &c) -> QCoro::Task<> { EXPECT_TRUE(co_await c.linkLegacyDavOdure(QStringLiteral("old@example.org"), QStringLiteral("legacy-pass"))); },
         {"busy", "authenticated"}},
        {"legacy upgrade when signed in", true, [] {},
         [](auto &c) -> QCoro::Task<> {
             // The upgrade is meant for guests. With a signed-in session it stops before
             // publishing anything and leaves the reason in lastLegacyUpgradeFailure.
             EXPECT_FALSE(co_await c.tryUpgradeFromLegacyDavOdure(QStringLiteral("old@example.org"), QStringLiteral("legacy-pass")));
             EXPECT_EQ(c.lastLegacyUpgradeFailure(), QStringLiteral("guard_not_guest"));
         },
         {}},
    };
    // The rows share one fixture, so each pass first undoes what the previous one left behind; a
    // new row may then go anywhere in the table.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Without these three resets a failure such as "keychain locked" would carry over into the
        // sign-in or bootstrap of the next row.
        backEnd.clearScripts();
        forwarding->signOutFailure = nullptr;
        forwarding->guestFailure = nullptr;
        // Earlier rows rename the writer, change the password and delete the account, so the
        // account model is rebuilt from the seed.
        backEnd.accounts() = test::FakeAccountModel();
        backEnd.accounts().seedDemo();
        // With an avatar already set the session has no default one to give, so no background
        // profile update can add states to the recorded list.
        backEnd.accounts().users[0].avatarUrl = QStringLiteral("https://cdn.example.org/avatars/writer.png");
        // A token left by a signed-in row would let bootstrap restore that account, and the guest
        // rows would not start as a guest.
        run(tokens->clearRefreshToken());
        session = makeController();
        if (c.signedIn) {
            signInWriter();
        } else {
            run(session->bootstrap());
        }
        // Runs after the sign-in or bootstrap above, so that scripted refusals and failures hit
        // the operation under test and not its preparation.
        c.arrange();
        test::PublishedStates published(*session);
        QString thrown;
        try {
            run(c.call(*session));
        } catch (const std::exception &error) {
            // Stays empty when nothing is thrown, which is what rows without a thrown text compare
            // against.
            thrown = describeException(error);
        }
        EXPECT_EQ(published.names(), c.published);
        EXPECT_EQ(thrown, c.thrown);
    }
}

// A deliberate sign-out has to leave nothing a later start could restore from: the marker is set,
// and both the snapshot and the refresh token are gone.
TEST_F(UserSessionControllerTest, SignOutMarksTheInstallationAndDropsTheSnapshot) {
    signInWriter();
    EXPECT_TRUE(snapshotStored());
    run(session->signOut());
    EXPECT_TRUE(session->explicitlySignedOut());
    EXPECT_TRUE(marker->isMarked());
    EXPECT_FALSE(snapshotStored());
    EXPECT_TRUE(session->isAnonymousGuest());
    EXPECT_FALSE(storedRefreshToken());
}

// Replays a start with a remembered user while the refresh request never gets an answer. The limit
// is 6000 ms on the fake clock, after which the session falls back to the guest.
TEST_F(UserSessionControllerTest, RestoreRunsOnceAndGivesUpAfterSixSecondsAsTheGuest) {
    signInWriter();
    const UserIdentity remembered = *session->state().identity;
    backEnd.clearLog();
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), {Reply::noAnswer()});
    // Starting from the stored snapshot is what puts the new controller into bootstrapping before
    // any request is made.
    session = makeController(snapshots->read()->toIdentity());
    EXPECT_EQ(session->state().status, UserSessionStatus::bootstrapping);
    test::PublishedStates published(*session);

    EXPECT_TRUE(session->startBackgroundRestore());
    // The return value tells whether this call started the restore; a second call must not start
    // another one.
    EXPECT_FALSE(session->startBackgroundRestore());
    // The clock may only move once the request is out, otherwise the steps below would not measure
    // a restore that is waiting for its answer.
    ASSERT_TRUE(test::waitUntil([&] { return !backEnd.requests().isEmpty(); }));
    ASSERT_EQ(published.states.size(), 1);
    // While restoring, the remembered name and avatar are already shown, yet the session does not
    // count as authenticated.
    EXPECT_EQ(published.states[0].status, UserSessionStatus::bootstrapping);
    EXPECT_EQ(published.states[0].identity->displayName, remembered.displayName);
    EXPECT_EQ(published.states[0].identity->avatarUrl, remembered.avatarUrl);
    EXPECT_FALSE(session->isAuthenticated());

    // 5999 ms must change nothing and one more millisecond must end the wait. Processing events in
    // between gives a timer that fired too early the chance to show itself.
    clock->advance(5999);
    QCoreApplication::processEvents();
    EXPECT_EQ(published.states.size(), 1);
    clock->advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return published.states.size() == 2; }));
    EXPECT_EQ(published.names(), (QStringList{"bootstrapping", "anonymous"}));
    EXPECT_FALSE(snapshotStored());
    // The abandoned restore ends later on its own; nothing more is published.
    clock->advance(15000);
    // The condition is never true, so this just keeps the event loop turning for 50 ms, long
    // enough for a late state to appear.
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(published.states.size(), 2);
    // Still the single refresh request from the start: the restore was not retried.
    EXPECT_EQ(backEnd.requests().size(), 1);
}

// The same start as in the previous test, but the back end answers, so the token stored by the
// first sign-in leads from bootstrapping to authenticated.
TEST_F(UserSessionControllerTest, RestoreSignsInWithTheStoredToken) {
    signInWriter();
    session = makeController(snapshots->read()->toIdentity());
    test::PublishedStates published(*session);
    run(session->bootstrap());
    EXPECT_EQ(published.names(), (QStringList{"bootstrapping", "authenticated"}));
    EXPECT_FALSE(session->explicitlySignedOut());
}

TEST_F(UserSessionControllerTest, DefaultAvatarIsGivenOncePerRun) {
    withoutAvatar();
    signInWriter();
    // The avatar arrives after the sign-in has already finished, so the test has to wait for it.
    ASSERT_TRUE(test::waitUntil([&] { return session->state().identity->avatarUrl.has_value(); }));
    const QString avatar = *session->state().identity->avatarUrl;
    // Either of two default pictures may be given. The second is matched by its ending alone,
    // which leaves its host open.
    EXPECT_TRUE(avatar == QStringLiteral("https://cdn.example.org/avatars/c2.png") ||
                avatar.endsWith(QStringLiteral("/uploads/avatars/c1.png")))
        << avatar.toStdString();
    // The given avatar must reach the snapshot and the back end too, not just the state in memory.
    // The update carries the nickname along with the avatar.
    EXPECT_EQ(snapshots->read()->avatarUrl, avatar);
    const test::FakeRequest patch = backEnd.last(QStringLiteral("PATCH"), QStringLiteral("/user/profile"));
    EXPECT_EQ(patch.text("nickname"), QStringLiteral("林夕"));
    EXPECT_TRUE(patch.text("avatarUrl"));

    // Another account without an avatar later in the same run gets none.
    test::FakeUser other;
    other.email = QStringLiteral("second@example.org");
    other.password = QStringLiteral("second-pass");
    other.nickname = QStringLiteral("Second");
    backEnd.accounts().addUser(other);
    run(session->signOut());
    // Drops the first account's profile update from the log, so the check below sees requests of
    // the second account only.
    backEnd.clearLog();
    ASSERT_TRUE(run(session->signInWithPassword(QStringLiteral("second@example.org"), QStringLiteral("second-pass"))));
    // Waits a fixed time because the absence of a request cannot be waited for; the first
    // account's update was also sent in the background.
    test::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(backEnd.requests(QStringLiteral("PATCH"), QStringLiteral("/user/profile")).isEmpty());
    EXPECT_FALSE(session->state().identity->avatarUrl);
}

TEST_F(UserSessionControllerTest, DefaultAvatarAnsweredAfterSignOutDoesNotSignTheAccountBackIn) {
    withoutAvatar();
    // The server holds back its answer to the profile update, so the sign-out can happen while
    // that request is still open.
    backEnd.server().setHeld(test::FakeBackEnd::basePath + QStringLiteral("/user/profile"), true);
    signInWriter();
    // Signing out before the request has arrived would test a different case, one without a late
    // answer.
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    run(session->signOut());
    ASSERT_TRUE(session->isAnonymousGuest());
    // Attached after the sign-out and before the release, so any recorded state could only come
    // from the late answer.
    test::PublishedStates published(*session);
    backEnd.server().releaseAll();
    test::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(published.states.isEmpty());
    EXPECT_TRUE(session->isAnonymousGuest());
    EXPECT_FALSE(snapshotStored());
}

// The AI gateway refused the session's token: the stored sign-in renews it once; when it cannot,
// the session ends as an expired one, so every screen reads the author as signed out.
TEST_F(UserSessionControllerTest, ATokenTheGatewayRefusesIsRenewedOrTheSessionEnds) {
    // Both passes use the same session; the sign-out at the end of the loop lets the next pass
    // sign in afresh.
    for (const bool renewable : {true, false}) {
        SCOPED_TRACE(renewable);
        signInWriter();
        // A copy, because the renewal replaces the token in the state and the old one is needed
        // again further down.
        const QString refused = *session->state().jwt;
        if (!renewable) {
            backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"),
                           {Reply::json(401, {{"error", "invalid_refresh_token"}})});
        }
        test::PublishedStates published(*session);
        const std::optional<QString> renewed = run(session->renewRefusedToken(refused));
        if (renewable) {
            ASSERT_TRUE(renewed);
            // A renewal happens without a "busy" state: one "authenticated" state carrying the new
            // token is all that listeners see.
            EXPECT_EQ(published.names(), QStringList{"authenticated"});
            EXPECT_NE(*renewed, refused);
            EXPECT_TRUE(session->state().isAuthenticated());
            EXPECT_EQ(session->state().jwt, renewed);
        } else {
            EXPECT_FALSE(renewed);
            EXPECT_FALSE(session->state().isAuthenticated());
            ASSERT_FALSE(published.states.isEmpty());
            // Only the last state is checked for the message, so states published on the way there
            // are left open.
            EXPECT_EQ(published.states.last().errorMessage, appText(QString(MessageKeys::authSessionExpired)));
        }
        // A refusal of a token the session no longer holds changes nothing.
        const UserSessionState now = session->state();
        // In the renewable pass the session now holds the new token, and in the other pass it is
        // no longer signed in, so the old token matches neither. The result is ignored; what
        // counts is that the state stays put.
        run(session->renewRefusedToken(refused));
        EXPECT_EQ(session->state().jwt, now.jwt);
        EXPECT_EQ(session->state().isAuthenticated(), now.isAuthenticated());
        run(session->signOut());
    }
}

TEST_F(UserSessionControllerTest, TokenRefreshNamesTheUserWithoutTheShortIdStep) {
    // The name comes from the trimmed nickname, then from the part of the e-mail address before
    // the @, then from a fixed text. In the second row "pen" wins although a shortId is present,
    // and in the third the shortId is passed over for "signed-in user".
    const struct {
        Json user;
        QString name;
    } cases[] = {
        {{{"id", "u-1"}, {"nickname", " 林夕 "}, {"email", "pen@example.org"}}, "林夕"},
        {{{"id", "u-1"}, {"email", "pen@example.org"}, {"shortId", "k7q2m9x4"}}, "pen"},
        {{{"id", "u-1"}, {"shortId", "k7q2m9x4"}}, "signed-in user"},
    };
    // No sign-in comes first: applying a token and a user is enough to authenticate. Later rows
    // start from the user of the row before, so each result must replace that name completely.
    for (const auto &c : cases) {
        test::PublishedStates published(*session);
        session->applyTokenRefresh(QStringLiteral("jwt-2"), c.user);
        EXPECT_EQ(published.names(), QStringList{"authenticated"});
        EXPECT_EQ(session->state().identity->displayName, c.name);
        EXPECT_EQ(session->state().jwt, QStringLiteral("jwt-2"));
    }
}

// The system keyring as it is on a desktop without one: every call fails.
class UnreachableKeychain final : public SecureKeychainBackend {
public:
    // None of these overrides is a coroutine, as they contain no co_await or co_return. The
    // exception therefore leaves the call itself, before there is a task to await.
    QCoro::Task<std::optional<QString>> read(QString) override { throw unavailable(); }
    QCoro::Task<> write(QString, QString) override { throw unavailable(); }
    QCoro::Task<> remove(QString) override { throw unavailable(); }
    QCoro::Task<> removeAll() override { throw unavailable(); }

private:
    static AppException unavailable() { return AppException(QStringLiteral("keychain_unavailable"), QStringLiteral("no keyring")); }
};

// Without a keyring the sign-in lives in memory only; the author is told so once per run,
// instead of finding themselves signed out at the next start without a word.
TEST_F(UserSessionControllerTest, WithoutAKeyringTheAuthorIsToldOnceThatTheSignInIsNotRemembered) {
    // The pass with a working store is the control: it shows that the notice depends on the store
    // and not on signing in as such.
    for (const bool keyring : {true, false}) {
        SCOPED_TRACE(keyring ? "keyring" : "no keyring");
        // Both branches need a common type for the conditional, hence the explicit conversion of
        // the first pointer.
        std::shared_ptr<AppSecureStore> store = keyring ? std::shared_ptr<AppSecureStore>(std::make_shared<MemoryAppSecureStore>())
                                                        : std::make_shared<LoomAppSecureStore>(std::make_shared<UnreachableKeychain>());
        // The token store and the notice below get the same store object, so the notice concerns
        // the very store the sign-in is written to.
        auto storeTokens = std::make_shared<SecureUserTokenStore>(store);
        // Repository and controller are put together by hand here, because they have to use this
        // pass's store instead of the fixture's.
        InkvaleUserAuthRepositoryOptions options;
        options.clock = clock;
        auto repository = std::make_shared<InkvaleUserAuthRepository>(config, storeTokens, browser, options);
        InkvaleUserSessionControllerOptions controllerOptions;
        controllerOptions.clock = clock;
        auto controller = std::make_shared<InkvaleUserSessionController>(std::nullopt, config, snapshots, repository, marker,
                                                                         controllerOptions);
        QStringList told;
        // Attached before bootstrap, so a notice given to a mere guest would be caught as well.
        new SignInPersistenceNotice(controller.get(), store, [&](const QString &text) { told << text; });

        run(controller->bootstrap());
        EXPECT_TRUE(told.isEmpty()) << "a guest was told";
        // Two full sign-ins within one run; without a keyring they must still produce a single
        // message.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(run(controller->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
            run(controller->signOut());
        }
        EXPECT_EQ(told, keyring ? QStringList() : QStringList{appText(QString(MessageKeys::authSignInNotRemembered))});
    }
}

TEST_F(UserSessionControllerTest, LegacyUpgradeFailureKeepsAShortDiagnostic) {
    run(session->bootstrap());
    // Runs of whitespace shrink to one space, so the text becomes "Legacy account " with 15
    // characters plus 200 times x. It is then cut to 160 characters, which leaves 145 of the x,
    // and an ellipsis is added.
    const QString longMessage = QStringLiteral("Legacy \n\n  account\t") + QString(200, QLatin1Char('x'));
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/migration/dav-odure/upgrade"),
                   {Reply::json(409, {{"error", "legacy_conflict"}, {"message", json::toStd(longMessage)}})});
    test::PublishedStates published(*session);
    EXPECT_FALSE(run(session->tryUpgradeFromLegacyDavOdureSocial(QStringLiteral("qq"), QStringLiteral("uid"),
                                                                QStringLiteral("token"))));
    const QString snippet = (QStringLiteral("Legacy account ") + QString(200, QLatin1Char('x'))).left(160);
    EXPECT_EQ(session->lastLegacyUpgradeFailure(),
              QStringLiteral("UserAuthError status=409 code=legacy_conflict msg=") + snippet + QStringLiteral("…"));
    // The refusal is kept for diagnosis only: the guest state published afterwards carries no
    // message.
    EXPECT_EQ(published.names(), (QStringList{"busy", "anonymous"}));
    // For an error of this type the diagnostic is the type name alone; its message "x" does not
    // appear.
    EXPECT_EQ(InkvaleUserSessionController::legacyUpgradeDiagnostic(std::make_exception_ptr(StateError(QStringLiteral("x"))), true),
              QStringLiteral("StateError"));
}

TEST_F(UserSessionControllerTest, NotifierMirrorsOneControllerUntilDisposed) {
    UserSessionNotifier notifier;
    EXPECT_EQ(notifier.state(), UserSessionState{});
    try {
        // Before init there is no controller to forward to, and the call has to fail with a clear
        // StateError rather than do nothing.
        run(notifier.signInWithPassword(QStringLiteral("a"), QStringLiteral("b")));
        ADD_FAILURE() << "an unattached notifier forwarded";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("UserSessionNotifier has not been initialized."));
    }
    run(session->bootstrap());
    int changes = 0;
    QObject::connect(&notifier, &UserSessionNotifier::stateChanged, [&] { ++changes; });
    notifier.init(session);
    // Repeating init with the same controller must not connect it twice; otherwise the sign-in
    // below would count four changes instead of two.
    notifier.init(session);
    EXPECT_EQ(notifier.state(), session->state());
    // Changes caused by init itself are not part of the count.
    changes = 0;
    EXPECT_TRUE(run(notifier.signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    // One change for "busy" and one for "authenticated".
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(notifier.state(), session->state());

    // After dispose the notifier keeps its last state. The controller signs out, but the count
    // stays at two and the notifier still reports the writer as authenticated.
    notifier.dispose();
    run(session->signOut());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(notifier.state().isAuthenticated());
}

} // namespace
