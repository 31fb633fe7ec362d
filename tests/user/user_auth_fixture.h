#pragma once

#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_secure_store.h"
#include "app/shell/app_url_launcher.h"
#include "fake_back_end.h"
#include "features/user/data/inkvale_user_auth_repository.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "manual_clock.h"
#include "test_support.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

namespace inkvale::test {

// The system browser: it records what it was asked to open and, like a browser, loads the
// page and follows its redirects (the back end's start page sends it on to the loopback
// callback). `silent` opens nothing, as when the author closes the tab at once.
class FakeBrowser final : public AppUrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QString url) override {
        opened << url;
        if (!silent) {
            QNetworkReply *reply = _network.get(QNetworkRequest(QUrl(url)));
            QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
                pages << reply->readAll();
                reply->deleteLater();
            });
        }
        co_return true;
    }
    QCoro::Task<bool> launchInAppBrowserView(QString) override { co_return false; }

    bool silent = false;
    QStringList opened;
    // The bodies of the pages the browser ended on.
    QList<QByteArray> pages;

private:
    QNetworkAccessManager _network;
};

// The auth repository against the fake back end, with the seeded account, a keychain in
// memory and a clock the test moves (request and browser time limits).
class UserAuthRepositoryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::setOverride(QLocale(QLocale::English));
        backEnd.accounts().seedDemo();
    }
    void TearDown() override { AppLanguage::setOverride(std::nullopt); }

    std::shared_ptr<UserAuthFeatureConfig> makeConfig(UserBackendEnvironment environment) {
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        return std::make_shared<UserAuthFeatureConfig>(environment, addresses, QLocale(QLocale::English));
    }

    std::unique_ptr<InkvaleUserAuthRepository> makeRepository(std::shared_ptr<UserAuthFeatureConfig> settings) {
        InkvaleUserAuthRepositoryOptions options;
        options.clock = clock;
        options.requestTimeoutMs = 15000;
        options.browserWaitMs = 180000;
        return std::make_unique<InkvaleUserAuthRepository>(std::move(settings), tokens, browser, options);
    }

    // Runs a task to its end while the fake back end answers.
    template <typename T> T run(QCoro::Task<T> task) { return blockingWait(std::move(task)); }

    // Runs a task that must fail and returns its failure.
    template <typename T> std::exception_ptr failure(QCoro::Task<T> task) {
        try {
            blockingWait(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        ADD_FAILURE() << "the call did not fail";
        return nullptr;
    }

    std::optional<QString> storedRefreshToken() { return run(tokens->readRefreshToken()); }

    // The seeded writer, signed in with e-mail and password.
    UserSessionState signIn() {
        return run(repository->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
    }

    FakeBackEnd backEnd;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<MemoryAppSecureStore> secureStore = std::make_shared<MemoryAppSecureStore>();
    std::shared_ptr<SecureUserTokenStore> tokens = std::make_shared<SecureUserTokenStore>(secureStore);
    std::shared_ptr<FakeBrowser> browser = std::make_shared<FakeBrowser>();
    std::shared_ptr<UserAuthFeatureConfig> config = makeConfig(UserBackendEnvironment::remoteProd);
    std::unique_ptr<InkvaleUserAuthRepository> repository = makeRepository(config);
};

// A task that only runs another, for tables of calls with different results.
template <typename T> QCoro::Task<> discardResult(QCoro::Task<T> task) { co_await std::move(task); }

} // namespace inkvale::test
