/*
 * Runs the session controller over the auth repository and a fake back end, and lets a test make
 * two of its calls fail and record the states it publishes. The controller talks to a forwarding
 * repository, which hands calls on to the inner one unless a failure is set for sign-out or guest
 * sign-in. The snapshot store and the sign-out marker write to one in-memory preferences object,
 * so controllers made in the same test share what was stored. The fixture's fields build on one
 * another from the preferences up to the session, so their order of declaration matters.
 */
#pragma once

#include "app/platform/app_preferences.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "features/user/data/explicit_sign_out_marker.h"
#include "features/user/data/user_identity_snapshot_store.h"
#include "user_auth_fixture.h"

#include <exception>

namespace inkvale::test {

// The real auth repository, with the two failures its own code never raises: a logout that
// throws and a guest that cannot be made.
class ForwardingAuthRepository final : public UserAuthRepository {
public:
    // The parameter has the member's name: the initializer moves the parameter into the member,
    // while the method bodies below use the member.
    explicit ForwardingAuthRepository(std::shared_ptr<UserAuthRepository> inner) : inner(std::move(inner)) {}

    // The pattern of the forwarding methods: arguments are taken by value, so they live in the
    // coroutine's own frame while it is suspended, and are then moved on. Results and exceptions
    // of the inner call pass through unchanged.
    QCoro::Task<UserSessionState> signInWithPassword(QString email, QString password, UserSessionAttempt attempt) override {
        co_return co_await inner->signInWithPassword(std::move(email), std::move(password), std::move(attempt));
    }
    QCoro::Task<UserPhoneBindCodeResult> sendPhoneLoginCode(QString phone) override {
        co_return co_await inner->sendPhoneLoginCode(std::move(phone));
    }
    QCoro::Task<UserSessionState> signInWithPhone(QString phone, QString code, UserSessionAttempt attempt) override {
        co_return co_await inner->signInWithPhone(std::move(phone), std::move(code), std::move(attempt));
    }
    QCoro::Task<UserRegisterOutcome> registerWithPasswordOutcome(UserRegistration registration, UserSessionAttempt attempt) override {
        co_return co_await inner->registerWithPasswordOutcome(std::move(registration), std::move(attempt));
    }
    // The cancellation is a shared object, so cancelling it from outside still reaches the sign-in
    // running in the inner repository.
    QCoro::Task<UserSessionState> signInWithDesktopSocial(QString provider, std::shared_ptr<DesktopSignInCancellation> cancellation,
                                                          UserSessionAttempt attempt) override {
        co_return co_await inner->signInWithDesktopSocial(std::move(provider), std::move(cancellation), std::move(attempt));
    }
    QCoro::Task<UserSessionState> signInWithGoogle(UserAuthPageOpener openPage, UserSessionAttempt attempt) override {
        co_return co_await inner->signInWithGoogle(std::move(openPage), std::move(attempt));
    }
    QCoro::Task<UserSessionState> signInWithWechat(UserAuthPageOpener openPage, UserSessionAttempt attempt) override {
        co_return co_await inner->signInWithWechat(std::move(openPage), std::move(attempt));
    }
    QCoro::Task<UserSessionState> signInWithQQ() override {
        co_return co_await inner->signInWithQQ();
    }
    QCoro::Task<UserSessionState> signInWithHuawei() override {
        co_return co_await inner->signInWithHuawei();
    }
    QCoro::Task<UserSessionState> signInWithApple() override {
        co_return co_await inner->signInWithApple();
    }
    QCoro::Task<UserSessionState> signInAnonymously() override {
        // Thrown inside the coroutine, so the exception is kept in the task and comes out where
        // the caller awaits it, not at the call. The inner repository is not asked at all.
        // Rethrowing does not use the pointer up: later guest sign-ins fail too until it is reset.
        if (guestFailure) std::rethrow_exception(guestFailure);
        co_return co_await inner->signInAnonymously();
    }
    QCoro::Task<UserSessionState> restoreSession(UserSessionAttempt attempt) override {
        co_return co_await inner->restoreSession(std::move(attempt));
    }
    QCoro::Task<> signOut() override {
        // Fails before the inner sign-out starts, so nothing the inner repository does on a logout
        // has happened when the caller sees the exception.
        if (signOutFailure) std::rethrow_exception(signOutFailure);
        co_await inner->signOut();
    }
    QCoro::Task<UserSessionState> updateProfile(UserSessionState current, UserProfileChanges changes) override {
        co_return co_await inner->updateProfile(std::move(current), std::move(changes));
    }
    QCoro::Task<> changePassword(QString token, QString currentPassword, QString newPassword) override {
        // There is no result to return, but the call is still awaited, so the task ends after the
        // inner one and carries its exception.
        co_await inner->changePassword(std::move(token), std::move(currentPassword), std::move(newPassword));
    }
    QCoro::Task<QString> requestPasswordReset(QString email) override {
        co_return co_await inner->requestPasswordReset(std::move(email));
    }
    QCoro::Task<> deleteAccount(QString token, UserSessionAttempt attempt) override {
        co_await inner->deleteAccount(std::move(token), std::move(attempt));
    }
    QCoro::Task<UserAuthBindingsSnapshot> loadBindings(QString token) override {
        co_return co_await inner->loadBindings(std::move(token));
    }
    QCoro::Task<UserSessionState> bindEmail(UserSessionState current, QString email, QString password) override {
        co_return co_await inner->bindEmail(std::move(current), std::move(email), std::move(password));
    }
    QCoro::Task<UserPhoneBindCodeResult> sendPhoneBindCode(QString phone) override {
        co_return co_await inner->sendPhoneBindCode(std::move(phone));
    }
    QCoro::Task<UserSessionState> bindPhone(UserSessionState current, QString phone, QString code) override {
        co_return co_await inner->bindPhone(std::move(current), std::move(phone), std::move(code));
    }
    QCoro::Task<UserAuthBindingsSnapshot> unbindAuthProvider(QString token, QString provider) override {
        co_return co_await inner->unbindAuthProvider(std::move(token), std::move(provider));
    }
    // The answer may be yes, no or absent, and the three stay distinct on the way through.
    QCoro::Task<std::optional<bool>> checkEmailAvailability(QString email) override {
        co_return co_await inner->checkEmailAvailability(std::move(email));
    }
    QCoro::Task<> resendVerifyEmail(QString email) override {
        co_await inner->resendVerifyEmail(std::move(email));
    }
    QCoro::Task<UserSessionState> verifyEmailCode(QString email, QString code, UserSessionAttempt attempt) override {
        co_return co_await inner->verifyEmailCode(std::move(email), std::move(code), std::move(attempt));
    }
    QCoro::Task<QList<OnlineAvatarCategory>> listAvatarCategories() override {
        co_return co_await inner->listAvatarCategories();
    }
    QCoro::Task<OnlineAvatarPage> listAvatarsByCategory(qint64 categoryId, int start, int limit) override {
        // Moving these integers just copies them; the line keeps the form of its neighbours.
        co_return co_await inner->listAvatarsByCategory(std::move(categoryId), std::move(start), std::move(limit));
    }
    QCoro::Task<> linkLegacyDavOdure(QString token, QString email, QString password) override {
        co_await inner->linkLegacyDavOdure(std::move(token), std::move(email), std::move(password));
    }
    QCoro::Task<Json> linkLegacyDavOdureSocial(QString token, QString accessToken, QString provider, QString uid) override {
        co_return co_await inner->linkLegacyDavOdureSocial(std::move(token), std::move(accessToken), std::move(provider), std::move(uid));
    }
    QCoro::Task<Json> linkLegacyDavOdureWechatCode(QString token, QString code) override {
        co_return co_await inner->linkLegacyDavOdureWechatCode(std::move(token), std::move(code));
    }
    QCoro::Task<UserSessionState> upgradeFromLegacyDavOdure(QString email, QString password, UserSessionAttempt attempt) override {
        co_return co_await inner->upgradeFromLegacyDavOdure(std::move(email), std::move(password), std::move(attempt));
    }
    QCoro::Task<UserSessionState> upgradeFromLegacyDavOdureSocial(QString accessToken, QString provider, QString uid,
                                                                  UserSessionAttempt attempt) override {
        co_return co_await inner->upgradeFromLegacyDavOdureSocial(std::move(accessToken), std::move(provider), std::move(uid),
                                                                  std::move(attempt));
    }
    QCoro::Task<UserSessionState> upgradeFromLegacyDavOdureWechatCode(QString code, UserSessionAttempt attempt) override {
        co_return co_await inner->upgradeFromLegacyDavOdureWechatCode(std::move(code), std::move(attempt));
    }
    QCoro::Task<LegacyDavOdureSocialProof> authorizeLegacyDavOdureQQ() override {
        co_return co_await inner->authorizeLegacyDavOdureQQ();
    }
    QCoro::Task<QString> authorizeLegacyDavOdureWechat() override {
        co_return co_await inner->authorizeLegacyDavOdureWechat();
    }
    QCoro::Task<LegacyDavOdureUserCard> fetchLegacyDavOdureUserCard(QString token) override {
        co_return co_await inner->fetchLegacyDavOdureUserCard(std::move(token));
    }
    QCoro::Task<LegacyDavOdureUserCard> updateLegacyDavOdureUserCard(QString token, LegacyDavOdureUserCardChanges changes) override {
        co_return co_await inner->updateLegacyDavOdureUserCard(std::move(token), std::move(changes));
    }
    // Calls made directly on this pointer go past the two failures below.
    std::shared_ptr<UserAuthRepository> inner;
    // Null means that sign-out is forwarded. A test fills it with an exception pointer, for
    // instance from std::make_exception_ptr, and may do so after the controller was built, since
    // it is read at each call.
    std::exception_ptr signOutFailure;
    // Works like signOutFailure, for signInAnonymously alone; the two are independent.
    std::exception_ptr guestFailure;
};

// What the session published, as status names with the message when there is one
// ("anonymous: Invalid email or password.").
class PublishedStates {
public:
    // Records from now on: states published earlier are not in the list. The lambda keeps a
    // reference to the controller and this, with _receiver as context object, so the connection
    // ends when either side is destroyed. The QObject member also makes the recorder uncopyable,
    // so the captured pointer cannot end up naming another copy's source.
    explicit PublishedStates(UserSessionController &controller) {
        QObject::connect(&controller, &UserSessionController::stateChanged, &_receiver, [this, &controller] {
            // Appends a copy, so later changes in the controller leave the recorded states as they
            // were.
            states << controller.state();
        });
    }
    // Builds the names afresh from the recorded states, in the order they were published and with
    // repeats kept.
    QStringList names() const {
        QStringList result;
        for (const UserSessionState &state : states) {
            QString name = userSessionStatusName(state.status);
            // Tests whether a message is present, not whether it has text: an empty one still adds
            // the colon, as in "anonymous: ".
            if (state.errorMessage) name += QStringLiteral(": ") + *state.errorMessage;
            result << name;
        }
        return result;
    }
    // Declared before _receiver and so destroyed after it: the connection is gone before the list
    // it appends to.
    QList<UserSessionState> states;

private:
    // Ends the recording with this object.
    QObject _receiver;
};

// The session controller over the real auth repository and the fake back end, with its
// preferences in memory. The seeded writer has an avatar, so signing in assigns none.
class SessionFixture : public UserAuthRepositoryFixture {
protected:
    // The session field already exists here, since fields are built with the fixture object, but
    // nobody has signed in yet, so the change to the account is still in time.
    void SetUp() override {
        // The base goes first, so that the avatar is written on top of what it sets up.
        UserAuthRepositoryFixture::SetUp();
        backEnd.accounts().users[0].avatarUrl = QStringLiteral("https://cdn.example.org/avatars/writer.png");
    }

    // Makes a further controller over the same configuration, stores and repository. A second one
    // in a test therefore starts from what the first one saved, much like the next start of the
    // app. Without an argument it begins with no identity.
    std::shared_ptr<InkvaleUserSessionController> makeController(std::optional<UserIdentity> initial = std::nullopt) {
        InkvaleUserSessionControllerOptions options;
        // The controller takes its time from the fixture's clock.
        options.clock = clock;
        return std::make_shared<InkvaleUserSessionController>(std::move(initial), config, snapshots, forwarding,
                                                              marker, options);
    }

    // Signs in on the session field; a controller a test made for itself is not touched. If the
    // sign-in fails, the assertion leaves this helper, but the calling test carries on unless it
    // checks for the failure.
    void signInWriter() {
        ASSERT_TRUE(run(session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    }

    // Shared by the snapshot store and the marker below, which is why it is declared ahead of
    // them.
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<SharedPreferencesUserIdentitySnapshotStore> snapshots =
        std::make_shared<SharedPreferencesUserIdentitySnapshotStore>(preferences);
    std::shared_ptr<ExplicitSignOutMarker> marker = std::make_shared<ExplicitSignOutMarker>(preferences);
    // Wraps the repository once for all controllers of the test, so a failure set here applies to
    // each of them.
    std::shared_ptr<ForwardingAuthRepository> forwarding =
        std::make_shared<ForwardingAuthRepository>(std::shared_ptr<UserAuthRepository>(makeRepository(config)));
    // Has to stay last. Its initializer calls makeController, which reads snapshots, forwarding
    // and marker; fields are built in order of declaration, so placed higher up it would hand over
    // pointers that do not exist yet.
    std::shared_ptr<InkvaleUserSessionController> session = makeController();
};

} // namespace inkvale::test
