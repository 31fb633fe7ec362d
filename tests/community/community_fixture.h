#pragma once

#include "app/shell/app_secure_store.h"
#include "features/community/data/inkvale_community_repository.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"

#include "fake_back_end.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace inkvale::test {

// Accounts for academy members the demo lists only as members ("u-3001", …), so they can sign in.
inline void addMemberAccounts(FakeBackEnd &backEnd, const QStringList &ids) {
    for (const QString &id : ids) {
        FakeUser user;
        user.id = id;
        user.nickname = id;
        backEnd.accounts().addUser(user);
    }
}

// Signed out until the test signs an account of the fake back end in with a real token.
class CommunitySession final : public UserSessionController {
public:
    UserSessionState state() const override { return _state; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    void signIn(const QString &userId, const QString &token) {
        UserIdentity identity;
        identity.kind = UserIdentityKind::authenticated;
        identity.id = userId;
        _state = UserSessionState{UserSessionStatus::authenticated, identity, token, std::nullopt};
        emit stateChanged();
    }
    void signOut() {
        _state = UserSessionState{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
        emit stateChanged();
    }

private:
    UserSessionState _state{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
};

// The real community repository over the real back-end client against the fake back end with
// its two demo writers (u-1001 林夕, u-1002 沈砚). Reads retry after 1 ms.
class CommunityFixture : public ::testing::Test {
protected:
    CommunityFixture() {
        backEnd.accounts().seedDemo();
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        config = std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
        client = std::make_shared<InkvaleSocialClient>(config, session, tokens, InkvaleSocialClientOptions{AppClock::system(), 15000, 1});
        repository = InkvaleCommunityRepository::create(client);
    }

    void signIn(const char *userId = "u-1001") {
        const QString id = QLatin1String(userId);
        session->signIn(id, backEnd.accounts().issueTokens(id).jwt);
    }
    // The demo academies, members and categories, without the program's messages.
    void seedCommunity() {
        FakeMessageModel unused;
        backEnd.community().seedDemo(backEnd.accounts(), unused, QDateTime::currentMSecsSinceEpoch());
    }
    template <typename T>
    T run(QCoro::Task<T> task) {
        return blockingWait(std::move(task));
    }
    // "<code>: <message>" of the failure, or "no failure".
    template <typename T>
    std::string failureOf(QCoro::Task<T> task) {
        try {
            blockingWait(std::move(task));
        } catch (const SocialApiException &error) {
            return (error.code().value_or(error.clientCode()) + QStringLiteral(": ") + error.message()).toStdString();
        } catch (const AppException &error) {
            return (error.code() + QStringLiteral(": ") + error.message()).toStdString();
        }
        return "no failure";
    }

    FakeBackEnd backEnd;
    std::shared_ptr<UserAuthFeatureConfig> config;
    std::shared_ptr<CommunitySession> session = std::make_shared<CommunitySession>();
    std::shared_ptr<UserTokenStore> tokens =
        std::make_shared<SecureUserTokenStore>(std::make_shared<MemoryAppSecureStore>());
    std::shared_ptr<InkvaleSocialClient> client;
    std::shared_ptr<InkvaleCommunityRepository> repository;
};

} // namespace inkvale::test
