#pragma once

#include "features/social_core/domain/user_session_controller.h"

namespace inkvale::test {

// A session that is signed out until the test signs it in with a token.
class TokenSession final : public UserSessionController {
public:
    UserSessionState state() const override { return _state; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    void signIn(const QString &token) {
        UserIdentity identity;
        identity.kind = UserIdentityKind::authenticated;
        identity.id = QStringLiteral("u-me");
        _state = UserSessionState{UserSessionStatus::authenticated, identity, token, std::nullopt};
        emit stateChanged();
    }

private:
    UserSessionState _state{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
};

} // namespace inkvale::test
