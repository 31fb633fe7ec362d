#include "features/migration/application/legacy_dav_odure_auto_upgrade_coordinator.h"

#include "legacy_direct_upgrade_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using test::UpgradeEvidence;
using test::UpgradeIdentity;
using test::UpgradeSitting;

namespace {

std::unique_ptr<LegacyDavOdureAutoUpgradeCoordinator> autoUpgradeOf(UpgradeSitting &sitting,
                                                                     std::shared_ptr<InkvaleUserSessionController> session = nullptr) {
    return std::make_unique<LegacyDavOdureAutoUpgradeCoordinator>(sitting.gateway, session ? session : sitting.session, sitting.clock);
}

} // namespace

TEST(LegacyDavOdureAutoUpgradeTest, TheWaitForARestoringSession) {
    struct Row {
        const char *name;
        qint64 settlesAfterMs;
        bool restoresAccount;
        bool answer;
        qsizetype upgrades;
    };
    const QList<Row> rows{
        {"a restore ending as a guest at 3 s is upgraded", 3'000, false, true, 1},
        {"a restore ending as an account needs no upgrade", 3'000, true, true, 0},
        {"no outcome by 8 s answers false", -1, false, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UpgradeSitting sitting;
        sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::password);
        std::shared_ptr<InkvaleUserSessionController> restoring = sitting.session;
        if (row.restoresAccount) {
            // A stored sign-in that the next start restores.
            sitting.signInWriter();
            restoring = sitting.makeController();
        }
        const auto coordinator = autoUpgradeOf(sitting, restoring);
        auto upgrading = coordinator->upgradeAfterLocalMigration();
        if (row.settlesAfterMs >= 0) {
            sitting.clock->advance(row.settlesAfterMs);
            sitting.run(restoring->bootstrap());
        } else {
            sitting.clock->advance(LegacyDavOdureAutoUpgradeCoordinator::settlementWaitMs - 1);
            EXPECT_FALSE(upgrading.isReady());
            sitting.clock->advance(1);
        }
        EXPECT_EQ(blockingWait(std::move(upgrading)), row.answer);
        EXPECT_EQ(sitting.requests("POST", "/migration/dav-odure/upgrade"), row.upgrades);
        if (row.settlesAfterMs < 0) {
            EXPECT_EQ(sitting.clock->pendingTimers(), 0);
            // The listener went with the time-out: a guest arriving later starts nothing.
            sitting.run(restoring->bootstrap());
            ASSERT_TRUE(restoring->isAnonymousGuest());
            QCoreApplication::processEvents();
            EXPECT_FALSE(coordinator->attempted());
            EXPECT_EQ(sitting.requests("POST", "/migration/dav-odure/upgrade"), 0);
            // Looked at, so the direct upgrade can offer the choice.
            EXPECT_TRUE(coordinator->hasIdentityEvidence());
        }
    }
}

TEST(LegacyDavOdureAutoUpgradeTest, OneAttemptSharedThenThePasswordLinkedAndLinkedAgainFromTheEvidence) {
    UpgradeSitting sitting;
    sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::password);
    sitting.become(UpgradeIdentity::guest);
    const auto coordinator = autoUpgradeOf(sitting);
    coordinator->start();
    coordinator->start();
    EXPECT_TRUE(coordinator->attempted());
    // The direct upgrade joins the listener's attempt.
    EXPECT_TRUE(blockingWait(coordinator->upgradeAfterLocalMigration()));
    EXPECT_TRUE(sitting.session->isAuthenticated());
    EXPECT_EQ(sitting.requests("POST", "/migration/dav-odure/upgrade"), 1);
    ASSERT_EQ(sitting.requests("POST", "/migration/dav-odure/link"), 1);
    const test::FakeRequest link = sitting.backEnd.last(QStringLiteral("POST"), QStringLiteral("/migration/dav-odure/link"));
    EXPECT_EQ(link.text("email"), QStringLiteral("old@example.org"));
    EXPECT_EQ(link.text("password"), QStringLiteral("legacy-pass"));
    EXPECT_EQ(sitting.gateway->evidenceReads, 1);

    EXPECT_TRUE(blockingWait(coordinator->upgradeAfterLocalMigration()));
    EXPECT_EQ(sitting.requests("POST", "/migration/dav-odure/upgrade"), 1);

    // The kept pair was used up: a later link reads the old app again.
    EXPECT_TRUE(blockingWait(coordinator->linkPasswordIdentityAfterUpgrade()));
    EXPECT_EQ(sitting.gateway->evidenceReads, 2);
    EXPECT_EQ(sitting.requests("POST", "/migration/dav-odure/link"), 2);
    sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::qq);
    EXPECT_FALSE(blockingWait(coordinator->linkPasswordIdentityAfterUpgrade()));
    EXPECT_EQ(sitting.requests("POST", "/migration/dav-odure/link"), 2);
}

TEST(LegacyDavOdureAutoUpgradeTest, ByKindOfEvidence) {
    struct Row {
        const char *name;
        UpgradeIdentity identity;
        UpgradeEvidence evidence;
        bool answer;
        bool evidenceFound;
        qsizetype upgrades;
        std::optional<QString> provider;
    };
    const QList<Row> rows{
        {"Apple: provider apple and no token", UpgradeIdentity::guest, UpgradeEvidence::apple, true, true, 1, QStringLiteral("apple")},
        {"QQ", UpgradeIdentity::guest, UpgradeEvidence::qq, true, true, 1, QStringLiteral("qq")},
        {"a refused password keeps the guest", UpgradeIdentity::guest, UpgradeEvidence::wrongPassword, false, true, 1, std::nullopt},
        {"no evidence", UpgradeIdentity::guest, UpgradeEvidence::none, false, false, 0, std::nullopt},
        {"signed out on purpose: looked at, not presented", UpgradeIdentity::signedOut, UpgradeEvidence::password, false, true, 0,
         std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UpgradeSitting sitting;
        sitting.gateway->evidence = test::upgradeEvidence(row.evidence);
        sitting.become(row.identity);
        const auto coordinator = autoUpgradeOf(sitting);
        coordinator->start();
        EXPECT_EQ(blockingWait(coordinator->upgradeAfterLocalMigration()), row.answer);
        EXPECT_EQ(coordinator->hasIdentityEvidence(), row.evidenceFound);
        EXPECT_EQ(sitting.session->isAuthenticated(), row.answer);
        EXPECT_EQ(sitting.session->isAnonymousGuest(), !row.answer);
        ASSERT_EQ(sitting.requests("POST", "/migration/dav-odure/upgrade"), row.upgrades);
        if (row.provider) {
            const test::FakeRequest upgrade = sitting.backEnd.last(QStringLiteral("POST"), QStringLiteral("/migration/dav-odure/upgrade"));
            EXPECT_EQ(upgrade.text("provider"), row.provider);
            EXPECT_TRUE(upgrade.text("accessToken").value_or(QString()).isEmpty() == (*row.provider == QLatin1String("apple")));
        }
        // Only the password's link follows an upgrade.
        EXPECT_EQ(sitting.requests("POST", "/migration/dav-odure/link"), 0);
    }
}

TEST(LegacyDavOdureAutoUpgradeTest, DisposeStopsTheListener) {
    UpgradeSitting sitting;
    sitting.gateway->evidence = test::upgradeEvidence(UpgradeEvidence::password);
    const auto coordinator = autoUpgradeOf(sitting);
    coordinator->start();
    coordinator->dispose();
    sitting.become(UpgradeIdentity::guest);
    QCoreApplication::processEvents();
    EXPECT_FALSE(coordinator->attempted());
    EXPECT_EQ(sitting.gateway->evidenceReads, 0);
}
