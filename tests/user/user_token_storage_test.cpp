/*
 * Checks where the account layer puts its secrets. The first test runs the token store over an
 * in-memory secure store and looks at the raw keys beneath it. The second gives it a keychain that
 * fails at every call, then writes tokens, an identity snapshot, a sign-out mark and several
 * logged errors under one temporary data root. Once the writing is over, it searches the files
 * there and the captured console lines for the secret values.
 */
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_secure_store.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/user/data/explicit_sign_out_marker.h"
#include "features/user/data/native_sign_in_availability.h"
#include "features/user/data/user_backend_environment_store.h"
#include "features/user/data/user_identity_snapshot_store.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_error.h"
#include "test_support.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(SecureUserTokenStoreTest, PassesValuesThroughUnderTheirKeys) {
    auto secure = std::make_shared<MemoryAppSecureStore>();
    SecureUserTokenStore tokens(secure);
    EXPECT_EQ(blockingWait(tokens.readRefreshToken()), std::nullopt);
    // The spaces around the token must survive: unlike ids and names in the snapshot, a token is
    // stored as it came.
    blockingWait(tokens.writeRefreshToken(QStringLiteral(" rt-1 ")));
    blockingWait(tokens.writeAnonymousId(QStringLiteral("4f1c7a52-2d1e-4b0a-9a47-1d2f3e4a5b6c")));
    // Reads past the token store, which pins the key name. A renamed key would leave tokens
    // already stored out of reach.
    EXPECT_EQ(blockingWait(secure->read(QStringLiteral("user.refresh_token"))), QStringLiteral(" rt-1 "));
    EXPECT_EQ(blockingWait(tokens.readAnonymousId()), QStringLiteral("4f1c7a52-2d1e-4b0a-9a47-1d2f3e4a5b6c"));
    blockingWait(tokens.clearRefreshToken());
    EXPECT_EQ(blockingWait(tokens.readRefreshToken()), std::nullopt);
    // Clearing the refresh token leaves the anonymous id alone; the two live under separate keys.
    EXPECT_EQ(blockingWait(secure->read(QStringLiteral("user.anonymous_id"))),
              QStringLiteral("4f1c7a52-2d1e-4b0a-9a47-1d2f3e4a5b6c"));
    EXPECT_FALSE(blockingWait(HuaweiHmsAvailability::check()));
}

// A keychain that is not there at all (a desktop without a secret service).
class MissingKeychain final : public SecureKeychainBackend {
public:
    // None of these bodies uses co_await or co_return, so they are ordinary functions. The
    // exception leaves at the call itself, before there is a task to await, and a caller needs the
    // call inside its try block too.
    QCoro::Task<std::optional<QString>> read(QString) override { throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("no secret service")); }
    QCoro::Task<> write(QString, QString) override { throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("no secret service")); }
    QCoro::Task<> remove(QString) override { throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("no secret service")); }
    QCoro::Task<> removeAll() override { throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("no secret service")); }
};

// Everything the account layer keeps or reports, searched for its secrets afterwards.
TEST(UserSecretsTest, NoSecretReachesAFileOrTheLog) {
    // The data root comes before the diagnostics are installed, because the log is later looked
    // for under it, at logs/app.log.
    test::TempDataRoot root;
    test::ConsoleCapture console;
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());

    // Long and distinct values, so a hit in the search below is no chance match.
    const QString refreshToken = QStringLiteral("rt-7Qm2-secret-refresh-value");
    const QString accessToken = QStringLiteral("jwt-eyJhbGciOi-secret-access-value");
    const QString anonymousId = QStringLiteral("0b6f3a1e-58c4-4e6b-a1f2-9d3c7e5b4a21");
    const QString email = QStringLiteral("writer@example.org");
    const QString phone = QStringLiteral("13912345678");

    auto preferences = std::make_shared<FileAppPreferences>(root.file(QStringLiteral("config/preferences.ini")));
    // The keychain throws at each write, yet the two writes below must succeed and the values must
    // stay readable through the same store.
    SecureUserTokenStore tokens(std::make_shared<LoomAppSecureStore>(std::make_shared<MissingKeychain>()));
    blockingWait(tokens.writeRefreshToken(refreshToken));
    blockingWait(tokens.writeAnonymousId(anonymousId));
    // Kept for the run, in memory.
    EXPECT_EQ(blockingWait(tokens.readRefreshToken()), refreshToken);
    EXPECT_EQ(blockingWait(tokens.readAnonymousId()), anonymousId);

    UserIdentity identity;
    identity.kind = UserIdentityKind::authenticated;
    identity.id = QStringLiteral("u-31");
    identity.displayName = QStringLiteral("Writer");
    // Email and phone get near the disk through this identity: it is handed whole to the snapshot
    // store, which has to drop them.
    identity.email = email;
    identity.phone = phone;
    // The access token lives in this state alone. Just the identity is passed on to be stored.
    const UserSessionState session{UserSessionStatus::authenticated, identity, accessToken};
    ASSERT_TRUE(session.isAuthenticated());
    SharedPreferencesUserIdentitySnapshotStore(preferences).write(*session.identity);
    ExplicitSignOutMarker(preferences).mark();

    auto config = std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd,
                                                          UserBackendAddresses{QStringLiteral("https://api.example.org/api/inkvale")});
    blockingWait(UserBackendEnvironmentStore(config, UserBackendEnvironment::remoteProd).restore());
    // A 401 answer with a code and a message. It must show up in the log as "[token_invalid]Token
    // expired".
    const auto rejected = SocialApiException::fromResponse(
        {401, {{"WWW-Authenticate", "Bearer"}}}, Json::parse(R"({"error": "token_invalid", "message": "Token expired"})"));
    AppDiagnostics::logError(std::make_exception_ptr(rejected), std::nullopt, QStringLiteral("session"));
    AppDiagnostics::logError(std::make_exception_ptr(UserAuthError(QStringLiteral("HTTP 401"), QStringLiteral("invalid_refresh_token"), 401)),
                             std::nullopt, QStringLiteral("session"));
    AppDiagnostics::logError(std::make_exception_ptr(SocialApiException::backendNotConfigured()), std::nullopt,
                             QStringLiteral("session"));
    // Meets the missing keychain once more, and must not throw either.
    blockingWait(tokens.clearRefreshToken());
    // Done before the log file is read, so the search covers what the diagnostics have written up
    // to here.
    AppDiagnostics::resetForTesting();

    // What was written is there, so the search below looks at real files.
    const QString log = QString::fromUtf8(test::readFile(root.file(QStringLiteral("logs/app.log"))));
    // The key's name may be logged; its value may not, as the search below checks.
    EXPECT_TRUE(log.contains(QStringLiteral("user.refresh_token"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[flow] backend: environment=remoteProd api=https://api.example.org/api/inkvale")));
    EXPECT_TRUE(log.contains(QStringLiteral("[token_invalid]Token expired")));
    const QString prefs = QString::fromUtf8(test::readFile(root.file(QStringLiteral("config/preferences.ini"))));
    // Shows that the snapshot really reached the file. Otherwise the missing email and phone would
    // prove nothing.
    EXPECT_TRUE(prefs.contains(QStringLiteral("u-31")));

    int files = 0;
    // Hidden files and subdirectories are included, so a secret in a dot file or a nested folder
    // is found as well.
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        const QByteArray bytes = test::readFile(path);
        // Compared as UTF-8 bytes, so files that are not text can be searched too.
        for (const QString &secret : {refreshToken, accessToken, anonymousId, email, phone}) {
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << path.toStdString() << " holds " << secret.toStdString();
        }
    }
    // The log and the preferences file at least. With no files the loop would pass without looking
    // at anything.
    EXPECT_GE(files, 2);
    for (const QString &line : console.lines()) {
        // Covers the two tokens and the anonymous id; email and phone are searched for in the
        // files.
        for (const QString &secret : {refreshToken, accessToken, anonymousId}) {
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        }
    }
}

} // namespace
