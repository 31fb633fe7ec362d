#pragma once

#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"

#include "fake_back_end.h"

#include <memory>

namespace inkvale::test {

// A session the test sets: signed in with a token, or signed out. Every change is announced
// and starts a new session generation, as the real controller's sign-in and sign-out do.
class CloudBackupTestSession final : public UserSessionController {
public:
    UserSessionState state() const override { return _state; }
    bool startBackgroundRestore() override { return false; }
    quint64 sessionGeneration() const override { return _generation; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }

    void signIn(const QString &userId, const QString &token, const QString &displayName = QStringLiteral("Writer")) {
        UserIdentity identity;
        identity.kind = UserIdentityKind::authenticated;
        identity.id = userId;
        identity.displayName = displayName;
        _state = UserSessionState{UserSessionStatus::authenticated, identity, token, std::nullopt};
        ++_generation;
        emit stateChanged();
    }
    void signOut() {
        _state = UserSessionState{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
        ++_generation;
        emit stateChanged();
    }

private:
    UserSessionState _state{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
    quint64 _generation = 0;
};

// The account configuration pointing at the fake back end (production environment).
inline std::shared_ptr<UserAuthFeatureConfig> fakeBackEndConfig(const FakeBackEnd &backEnd) {
    return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd,
                                                   UserBackendAddresses{backEnd.baseUrl(), backEnd.baseUrl(), {}});
}

// Signs the demo writer in on the fake and in the session, with a token of its own.
inline QString signInDemoWriter(FakeBackEnd &backEnd, CloudBackupTestSession &session) {
    if (!backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"))) backEnd.accounts().seedDemo();
    const FakeUser *writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
    session.signIn(writer->id, backEnd.accounts().issueTokens(writer->id).jwt);
    return writer->id;
}

} // namespace inkvale::test
