/*
 * Runs the legacy export service against an in-memory gateway and a clock set to a known instant,
 * so file names, bytes and failure texts can be compared exactly. An export asks the gateway for a
 * snapshot, packs it into an archive, saves it and checks the receipt that comes back. The first
 * test decodes the saved archive again; the second holds one export open to show that others are
 * refused meanwhile, then walks through failures and exports again after each. Pending state is
 * shared across the process, so an export left unfinished would affect the later ones.
 */
#include "migration_test_support.h"
#include "legacy_fixtures.h"
#include "manual_clock.h"

#include "app/platform/app_tasks.h"
#include "features/migration/data/legacy_backup_archive_codec.h"
#include "features/migration/data/legacy_migration_export_service.h"
#include "features/migration/data/legacy_migration_gateway.h"
#include "features/migration/domain/legacy_migration_exceptions.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using inkvale::test::LegacySnapshotBuilder;

namespace {

// A phone's gateway in memory: the snapshot it captures (held until opened when asked), and the
// receipt it writes for what it saves.
class ScriptedGateway : public LegacyMigrationGateway {
public:
    // Without single shot, the zero interval set in open() would keep firing on each turn of the
    // event loop.
    ScriptedGateway() { _gate.setSingleShot(true); }

    QString snapshot = LegacySnapshotBuilder().record("QJ_Books", "w1", LegacySnapshotBuilder::work(QStringLiteral("Tide"))).text();
    bool held = false;
    // When set, captureSnapshot() throws with this text; unset means the capture succeeds.
    std::optional<QString> captureFailure;
    // What the receipt says, from the name the archive was saved under.
    std::function<LegacyBackupDownloadsReceipt(const QString &fileName)> receipt = [](const QString &fileName) {
        return LegacyBackupDownloadsReceipt(QStringLiteral("content://downloads/") + fileName, fileName,
                                            QStringLiteral("Download/") + fileName, QDateTime::fromMSecsSinceEpoch(1, Qt::UTC));
    };
    QList<QPair<QString, QByteArray>> saved;
    int captures = 0;

    // Clearing the flag lets later captures pass straight through, while the timer wakes one that
    // is already waiting. The wake-up needs a running event loop, which blockingWait() supplies.
    void open() {
        held = false;
        _gate.start(0);
    }

    QCoro::Task<QString> captureSnapshot() override {
        ++captures;
        // The timer is not started here, so a held capture stays suspended until open() starts it.
        // The failure check comes after the wait, so a held capture can still be made to fail.
        if (held) co_await qCoro(&_gate, &QTimer::timeout);
        if (captureFailure) throw LegacyMigrationExportException(*captureFailure);
        // A copy: the task's promise moves from any lvalue it is handed.
        co_return QString(snapshot);
    }
    LegacyBackupSourcePlatform sourcePlatform() const override { return LegacyBackupSourcePlatform::android; }
    // Both parameters are taken by value because a coroutine keeps its own copies in its frame,
    // whereas a reference could dangle once the caller moves on. The save is recorded before the
    // receipt is made, so a receipt the service rejects still leaves an entry in `saved`.
    QCoro::Task<LegacyBackupDownloadsReceipt> saveBackupToDownloads(QByteArray bytes, QString fileName) override {
        saved.append({fileName, bytes});
        co_return receipt(fileName);
    }
    QCoro::Task<std::optional<LegacyDavOdureIdentityEvidence>> captureDavOdureIdentityEvidence() override { co_return std::nullopt; }

private:
    QTimer _gate;
};

struct ExportFixture {
    std::shared_ptr<ScriptedGateway> gateway = std::make_shared<ScriptedGateway>();
    // 2026-03-04T05:06:07.089Z
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1'772'600'767'089);
    // Must stay below the gateway and clock: members initialise in declaration order, and the
    // service is built from both.
    LegacyMigrationExportService service{gateway, clock};
};

// Turns the outcome into one string, so a success and a failure are compared the same way:
// "exported", or the exception's type name and message. An exception that is not an AppException
// passes through and fails the test.
QString exportFailure(LegacyMigrationExportService &service) {
    try {
        blockingWait(service.exportToDownloads());
    } catch (const AppException &error) {
        return error.toString();
    }
    return QStringLiteral("exported");
}

} // namespace

TEST(LegacyMigrationExportServiceTest, AnExportIsProvedToReadBackAndSavedUnderItsUtcName) {
    ExportFixture fixture;
    const LegacyMigrationDurableExport exported = blockingWait(fixture.service.exportToDownloads());
    EXPECT_EQ(exported.package.fileName, QStringLiteral("inkvale-legacy-20260304-050607.ivlegacy"));
    // An assertion rather than an expectation, because the next lines index saved[0].
    ASSERT_EQ(fixture.gateway->saved.size(), 1);
    EXPECT_EQ(fixture.gateway->saved[0].first, exported.package.fileName);
    EXPECT_EQ(fixture.gateway->saved[0].second, exported.package.bytes);
    EXPECT_EQ(exported.receipt.displayName(), exported.package.fileName);
    const DecodedLegacyBackup decoded = LegacyBackupArchiveCodec().decode(exported.package.bytes);
    // The file name stops at whole seconds (050607), but the manifest has to match the clock's
    // full value, including its 89 milliseconds.
    EXPECT_EQ(decoded.manifest().createdAtUtc(), fixture.clock->nowUtc());
    EXPECT_EQ(decoded.payload()["stores"]["QJ_Books"][0]["legacyId"], "w1");
}

TEST(LegacyMigrationExportServiceTest, OneExportAtATimeAndTheFlagClearsHoweverAnExportEnds) {
    ExportFixture fixture;
    fixture.gateway->held = true;
    // A QCoro task starts running at the call, so this export has already reached the closed gate
    // and is pending when the next line runs.
    QCoro::Task<LegacyMigrationDurableExport> first = fixture.service.exportToDownloads();
    // Another service of the process is held back too: the flag is the process's.
    ExportFixture other;
    QCoro::Task<LegacyMigrationDurableExport> second = other.service.exportToDownloads();
    // The refusal comes without suspending, so the task is finished at once. Its exception stays
    // stored until the task is awaited below.
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(exportFailure(fixture.service), QStringLiteral("LegacyMigrationExportException: A legacy migration operation is already pending."));
    EXPECT_THROW(blockingWait(std::move(second)), LegacyMigrationExportException);
    // The refused export never got as far as asking its gateway for a snapshot.
    EXPECT_EQ(other.gateway->captures, 0);
    fixture.gateway->open();
    // Waiting runs the event loop, in which the gate's timer fires and the first export completes.
    // Only after that can the other service export.
    EXPECT_NO_THROW(blockingWait(std::move(first)));
    EXPECT_EQ(exportFailure(other.service), QStringLiteral("exported"));

    const struct {
        const char *name;
        std::function<void(ScriptedGateway &)> script;
        QString failure;
    } failures[] = {
        {"a capture that fails", [](ScriptedGateway &g) { g.captureFailure = QStringLiteral("Android returned an empty legacy snapshot."); },
         QStringLiteral("LegacyMigrationExportException: Android returned an empty legacy snapshot.")},
        {"a snapshot that is no JSON", [](ScriptedGateway &g) { g.snapshot = QStringLiteral("{\"password\":"); },
         QStringLiteral("LegacySnapshotExtractionException: Legacy snapshot is not a valid JSON object.")},
        {"a platform that renamed the file",
         [](ScriptedGateway &g) {
             // The saved name becomes "inkvale-legacy-20260304-050607.ivlegacy (1)", which differs
             // from the package's name, so the export fails even though the bytes were stored.
             g.receipt = [](const QString &fileName) {
                 return LegacyBackupDownloadsReceipt(QStringLiteral("content://downloads/1"), fileName + QStringLiteral(" (1)"),
                                                     QStringLiteral("Download"), QDateTime::fromMSecsSinceEpoch(1, Qt::UTC));
             };
         },
         QStringLiteral("LegacyMigrationExportException: Saved legacy backup name does not match the generated package.")},
        {"a receipt without a uri",
         [](ScriptedGateway &g) {
             // Two spaces rather than an empty string: a blank uri has to count as missing too.
             g.receipt = [](const QString &fileName) {
                 return LegacyBackupDownloadsReceipt(QStringLiteral("  "), fileName, QStringLiteral("Download"),
                                                     QDateTime::fromMSecsSinceEpoch(1, Qt::UTC));
             };
         },
         QStringLiteral("LegacyMigrationExportException: Durable legacy backup receipt is incomplete.")},
        {"a receipt in local time",
         [](ScriptedGateway &g) {
             // The instant is the same 1 ms after the epoch as in the accepted receipt; what
             // differs is the time spec, and that alone makes the receipt incomplete.
             g.receipt = [](const QString &fileName) {
                 return LegacyBackupDownloadsReceipt(QStringLiteral("file:///x"), fileName, QStringLiteral("Download"),
                                                     QDateTime::fromMSecsSinceEpoch(1, Qt::LocalTime));
             };
         },
         QStringLiteral("LegacyMigrationExportException: Durable legacy backup receipt is incomplete.")},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps one scripted failure from leaking into the next, while
        // `other` stays unscripted and so shows that the shared flag was released.
        ExportFixture failing;
        c.script(*failing.gateway);
        EXPECT_EQ(exportFailure(failing.service), c.failure);
        // The next export runs.
        EXPECT_EQ(exportFailure(other.service), QStringLiteral("exported"));
    }
}
