/*
 * Provides the phone start that the upgrade tests work on: identity evidence, a session in a
 * chosen state, preferences whose writes can fail, and the services of the migration module.
 * UpgradeSitting ties these to one database, gateway and fake back end. A test sets evidence and
 * identity first, then either calls registerPhone() to use the module's services directly or
 * passes factories() and upgradePreferences to a whole application. The old account number 42
 * links the evidence, the seeded accounts and the server's answers.
 */
#pragma once

#include "app/modular/app_service_registry.h"
#include "app/platform/app_preferences.h"
#include "data/database/app_database.h"
#include "features/migration/application/inkvale_legacy_direct_upgrade_coordinator.h"
#include "features/migration/application/legacy_android_migration_probe.h"
#include "features/migration/application/legacy_dav_odure_auto_upgrade_coordinator.h"
#include "features/migration/application/legacy_direct_upgrade_progress_store.h"
#include "features/migration/application/legacy_migration_platform_factories.h"
#include "features/migration/legacy_migration_app_module.h"
#include "legacy_migration_host.h"
#include "legacy_phone_test_support.h"
#include "legacy_writer_test_support.h"
#include "shared/domain/app_exception.h"

#include "../settings/settings_test_support.h"
#include "../user/session_fixture.h"

namespace inkvale::test {

// In restoring, the session is left as it was built, before its bootstrap has run.
enum class UpgradeIdentity { guest, restoring, account, signedOut };
enum class UpgradeEvidence { none, password, wrongPassword, qq, apple };

// Builds what the old app would have left behind. The two password kinds differ in the password
// alone, so a test can reach the refused sign-in with the account otherwise unchanged; none gives
// an empty optional.
inline std::optional<LegacyDavOdureIdentityEvidence> upgradeEvidence(UpgradeEvidence kind) {
    switch (kind) {
    case UpgradeEvidence::password:
        return LegacyDavOdurePasswordIdentityEvidence(QStringLiteral("old@example.org"), QStringLiteral("legacy-pass"));
    case UpgradeEvidence::wrongPassword:
        return LegacyDavOdurePasswordIdentityEvidence(QStringLiteral("old@example.org"), QStringLiteral("not-the-password"));
    case UpgradeEvidence::qq:
        return LegacyDavOdureSocialIdentityEvidence(QStringLiteral("qq"), QStringLiteral("qq-uid-42"), QStringLiteral("qq-token-42"));
    case UpgradeEvidence::apple:
        return LegacyDavOdureAppleIdentityEvidence(QStringLiteral("apple-uid-42"));
    case UpgradeEvidence::none:
        break;
    }
    return std::nullopt;
}

// The preferences of the migration's own keys, over the sitting's; writes can be made to fail.
class SwitchablePreferences final : public AppPreferences {
public:
    explicit SwitchablePreferences(std::shared_ptr<AppPreferences> inner) : _inner(std::move(inner)) {}
    std::optional<QVariant> value(const QString &key) const override { return _inner->value(key); }
    // Throws before the inner store is touched, so the earlier value stays. Reads and remove() go
    // on working while writes fail.
    void setValue(const QString &key, const QVariant &value) override {
        if (failWrites) throw StateError(QStringLiteral("preferences are read-only"));
        _inner->setValue(key, value);
    }
    void remove(const QString &key) override { _inner->remove(key); }
    QStringList keys() const override { return _inner->keys(); }
    bool failWrites = false;

private:
    std::shared_ptr<AppPreferences> _inner;
};

// One phone start: the real session controller against the fake back end, the migration
// module's real services over a real database and workspace, and the old app in memory. Made
// by hand so a table can use a fresh one per row.
class UpgradeSitting : public SessionFixture {
public:
    // The fixture is created by hand and not by the test runner, so SetUp() and TearDown() have to
    // be called here and in the destructor.
    UpgradeSitting() { SetUp(); }
    ~UpgradeSitting() override {
        // Services are disposed before TearDown() takes away the session and back end they use.
        // The registry is null unless registerPhone() was called.
        if (registry) blockingWait(registry->dispose());
        registry.reset();
        TearDown();
    }
    // GoogleTest declares this pure virtual; the empty body is what allows the class to be
    // instantiated.
    void TestBody() override {}

    using SessionFixture::backEnd;
    using SessionFixture::clock;
    using SessionFixture::config;
    using SessionFixture::makeController;
    using SessionFixture::preferences;
    using SessionFixture::run;
    using SessionFixture::session;
    using SessionFixture::signInWriter;

    FakeUser *writer() { return backEnd.accounts().userByEmail(QStringLiteral("writer@example.org")); }

    void become(UpgradeIdentity identity) {
        switch (identity) {
        case UpgradeIdentity::restoring:
            return;
        case UpgradeIdentity::guest:
            run(session->bootstrap());
            break;
        case UpgradeIdentity::account:
            // Links the writer to the old account before signing in, so the session already starts
            // with the linked account.
            writer()->legacyUserId = 42;
            signInWriter();
            break;
        case UpgradeIdentity::signedOut:
            signInWriter();
            // Signs in first, so this is a session that ended, unlike the guest who never had one.
            run(session->signOut());
            break;
        }
    }

    // The account an upgrade of old account 42 lands on, with no way to sign in.
    void seedUpgradedAccountWithoutSignIn() {
        FakeUser upgraded;
        upgraded.nickname = QStringLiteral("旧友");
        upgraded.avatarUrl = QStringLiteral("https://cdn.example.org/avatars/old.png");
        upgraded.legacyUserId = 42;
        backEnd.accounts().addUser(upgraded);
    }

    LegacyMigrationServiceFactories factories() { return migrationTestFactories(fx, gateway); }

    // The module's registration on an Android phone, until the start-up probe has answered.
    void registerPhone() {
        registry = std::make_shared<AppServiceRegistry>();
        registry->registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(settingsPlatform(QStringLiteral("android"))));
        registry->registerSingleton<AppDatabase>(fx.story.database);
        registry->registerSingleton<UserAuthFeatureConfig>(config);
        registry->registerSingleton<UserSessionController>(session);
        registry->registerSingleton<AppPreferences>(upgradePreferences);
        registry->registerSingleton<AppClock>(clock);
        LegacyMigrationAppModule module(factories());
        // The services above have to be in the registry before this call, because the module takes
        // what it depends on from there.
        blockingWait(module.registerServices(*registry));
        (void)waitUntil([this] {
            // Idle and probing both mean that there is no answer yet. The result of the wait is
            // dropped, so a probe that takes too long does not fail here.
            const LegacyAndroidMigrationProbeState state = probe()->state();
            return state != LegacyAndroidMigrationProbeState::idle && state != LegacyAndroidMigrationProbeState::probing;
        });
    }

    std::shared_ptr<InkvaleLegacyDirectUpgradeCoordinator> direct() const {
        // The cast is unchecked and holds only while the module registers this concrete type under
        // the interface.
        return std::static_pointer_cast<InkvaleLegacyDirectUpgradeCoordinator>(registry->get<LegacyDirectUpgradeCoordinator>());
    }
    std::shared_ptr<LegacyDavOdureAutoUpgradeCoordinator> autoUpgrade() const {
        return registry->get<LegacyDavOdureAutoUpgradeCoordinator>();
    }
    std::shared_ptr<LegacyAndroidMigrationProbe> probe() const { return registry->get<LegacyAndroidMigrationProbe>(); }

    // Writes past the switchable wrapper, so progress can be prepared even while failWrites is
    // set; the module reads the same store through the wrapper.
    void saveProgress(const QString &text) { preferences->setValue(LegacyDirectUpgradeProgressStore::preferenceKey, text); }
    QString savedProgress() const {
        // A key that was never written gives an empty string.
        return preferences->value(LegacyDirectUpgradeProgressStore::preferenceKey).value_or(QVariant()).toString();
    }
    qsizetype requests(const char *method, const char *path) const {
        return backEnd.requests(QLatin1String(method), QLatin1String(path)).size();
    }

    LegacyWriterFixture fx;
    std::shared_ptr<ScriptedPhoneGateway> gateway = std::make_shared<ScriptedPhoneGateway>();
    // Member initialisers run before the constructor's body, and so before SetUp(): this wraps the
    // preferences object that exists once the base class is constructed.
    std::shared_ptr<SwitchablePreferences> upgradePreferences = std::make_shared<SwitchablePreferences>(preferences);
    std::shared_ptr<AppServiceRegistry> registry;
};

} // namespace inkvale::test
