/*
 * Checks the local migration coordinator on its own, with a scripted gateway, a manual clock and a
 * database the tests can read. A preparation saves a backup and returns a preview holding a plan
 * fingerprint and a session id, and an import must hand both back. The tests compare the returned
 * state, the states heard through the signal and the rows written. A session ends with a new
 * preparation, a cancel or a completed import, but survives a failed one. The last two tests cover
 * the narrowing of the people plan, the failure codes and the platform factory.
 */
#include "features/migration/application/legacy_migration_coordinator.h"

#include "app/platform/app_tasks.h"
#include "features/migration/application/legacy_migration_platform_factories.h"
#include "features/migration/data/legacy_migration_export_service.h"
#include "features/migration/data/legacy_migration_gateway.h"
#include "features/migration/data/legacy_snapshot_extractor.h"
#include "features/migration/domain/legacy_people_preflight_planner.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "legacy_fixtures.h"
#include "legacy_phone_test_support.h"
#include "legacy_writer_test_support.h"
#include "migration_test_support.h"

#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::LegacySnapshotBuilder;
using Stage = LegacyMigrationFlowStage;
using Step = LegacyImportMaterializer::Step;
using test::lighthouseSnapshot;
using test::poemSnapshot;
using test::ScriptedPhoneGateway;

namespace {

// Members are initialized in the order they are declared, and the coordinator is built from the
// writer, gateway and works above it, so that order must stay.
struct CoordinatorFixture {
    test::LegacyWriterFixture writer;
    std::shared_ptr<ScriptedPhoneGateway> gateway = std::make_shared<ScriptedPhoneGateway>();
    // The coordinator holds this same materializer, so a hook set through this pointer takes
    // effect in its imports.
    std::shared_ptr<LegacyImportMaterializer> works = writer.materializer();
    std::shared_ptr<LegacyMigrationCoordinator> coordinator = std::make_shared<LegacyMigrationCoordinator>(
        std::make_shared<LegacyMigrationExportService>(gateway, writer.clock), works,
        std::make_shared<LegacyPeopleMaterializer>(writer.story.database, writer.clock, legacyLocalPeopleReceiptKey()));
    // Collects each emitted state until stages() empties it; what a call returns is not recorded
    // here.
    QList<LegacyMigrationFlowState> heard;

    // A connection to a plain lambda runs directly inside the emission, so a state is in the list
    // before the emitting call goes on. The lambda captures this, so the fixture must stay where
    // it was built.
    CoordinatorFixture() {
        QObject::connect(coordinator.get(), &LegacyMigrationCoordinator::states,
                         [this](const LegacyMigrationFlowState &state) { heard.append(state); });
    }
    // Reading also clears the list. Many tests call it only for that, so that the next check sees
    // just the states of the next step.
    QList<Stage> stages() {
        QList<Stage> found;
        for (const LegacyMigrationFlowState &state : heard) found.append(state.stage);
        heard.clear();
        return found;
    }
    LegacyMigrationFlowState prepare() {
        // The export names its archive by the clock's second; each prepare gets its own.
        writer.clock->advance(1000);
        return blockingWait(coordinator->prepare());
    }
    // Needs a state with both a fingerprint and a session id, since both are dereferenced. That
    // holds for a prepared preview and also for the state of a failed import.
    LegacyMigrationFlowState confirm(const LegacyMigrationFlowState &preview, bool replace = false) {
        return blockingWait(coordinator->importAfterExplicitConfirmation(*preview.planFingerprint, *preview.sessionId, replace));
    }
    // Returns the failure as text, so a test can compare it. A missing id is passed as an empty
    // string, so the coordinator gets to refuse it and the test does not read an empty optional.
    QString confirmFailure(const LegacyMigrationFlowState &preview, bool replace = false) {
        return test::failureOf(coordinator->importAfterExplicitConfirmation(preview.planFingerprint.value_or(QString()),
                                                                             preview.sessionId.value_or(QString()), replace));
    }
};

// Builds the text failureOf gives for a coordinator exception, for example
// "LegacyMigrationCoordinatorException(migration_operation_pending)".
QString coordinatorCode(const char *code) { return QStringLiteral("LegacyMigrationCoordinatorException(") + QLatin1String(code) + QLatin1Char(')'); }

// A missing value fails as well as a wrong length. Session ids are checked with 24 digits, and
// fingerprints with 64, the length of a SHA-256 digest in hex.
bool isLowerHex(const std::optional<QString> &text, int length) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]+$"));
    return text && text->size() == length && pattern.match(*text).hasMatch();
}

} // namespace

// The fingerprint describes the plan and the session id one preparation of it. Preparing unchanged
// data again must keep the first and renew the second.
TEST(LegacyMigrationCoordinatorTest, PreparingTwiceGivesANewSessionForTheSamePlan) {
    CoordinatorFixture fx;
    EXPECT_EQ(fx.coordinator->state(), LegacyMigrationFlowState());
    const LegacyMigrationFlowState first = fx.prepare();
    EXPECT_EQ(fx.stages(), (QList<Stage>{Stage::exportingBackup, Stage::awaitingConfirmation}));
    EXPECT_EQ(fx.coordinator->state(), first);
    EXPECT_TRUE(isLowerHex(first.sessionId, 24));
    EXPECT_TRUE(isLowerHex(first.planFingerprint, 64));
    // The path is passed on as the gateway gave it, spaces included; trimming happens only where
    // the page builds the text it shows.
    EXPECT_EQ(first.backupRelativePath, QStringLiteral(" Download/Inkvale "));
    EXPECT_TRUE(first.backupDisplayName->endsWith(QLatin1String(".ivlegacy")));
    EXPECT_EQ(first.sourceWorkCount, 1);
    EXPECT_EQ(first.readyWorkCount, 1);
    EXPECT_EQ(first.blockedWorkCount, 0);
    EXPECT_GE(first.plannedChapterCount, 1);
    EXPECT_FALSE(first.hasCompletedLocalMigration);
    // The id is the first 24 hex digits of a SHA-256 over the fingerprint, the backup's URI and
    // its time, joined by "|". Here the time is 1 ms after the epoch, written as
    // 1970-01-01T00:00:00.001Z. A later preparation has the same fingerprint, so the new id comes
    // from the backup's part.
    EXPECT_EQ(*first.sessionId, test::sha256Of(*first.planFingerprint + QStringLiteral("|content://downloads/1|") +
                                               QDateTime::fromMSecsSinceEpoch(1, Qt::UTC).toString(Qt::ISODateWithMs))
                                    .left(24));

    const LegacyMigrationFlowState second = fx.prepare();
    EXPECT_NE(second.sessionId, first.sessionId);
    EXPECT_EQ(second.planFingerprint, first.planFingerprint);
    // The first preview is gone with its session.
    EXPECT_EQ(fx.confirmFailure(first), coordinatorCode("migration_confirmation_does_not_match_preflight"));
    // Throws away the states of the second preparation, so that the empty list below speaks for
    // the refused confirmation alone.
    fx.stages();

    // The right session with another fingerprint: refused, nothing emitted, the preview stays.
    LegacyMigrationFlowState wrong = second;
    wrong.planFingerprint = QString(64, QLatin1Char('0'));
    EXPECT_EQ(fx.confirmFailure(wrong), coordinatorCode("migration_confirmation_does_not_match_preflight"));
    EXPECT_TRUE(fx.heard.isEmpty());
    EXPECT_EQ(fx.coordinator->state(), second);
    // Neither the two preparations nor the refused confirmations have written a work.
    EXPECT_EQ(fx.writer.rows("story_works"), 0);
}

// Imports three times into one database: new data, the same data without replacing, and changed
// data with replacing. The work count stays at 1 throughout, so neither a repeat nor a replacement
// may add a second copy.
TEST(LegacyMigrationCoordinatorTest, ImportsThenFindsItsOwnImportAndReplacesOnlyWhenAsked) {
    CoordinatorFixture fx;
    // An empty database holds no receipt yet, so nothing counts as completed.
    EXPECT_FALSE(blockingWait(fx.coordinator->hasCompletedLocalMigration()));
    const LegacyMigrationFlowState preview = fx.prepare();
    fx.stages();
    const LegacyMigrationFlowState done = fx.confirm(preview);
    EXPECT_EQ(fx.stages(), (QList<Stage>{Stage::importing, Stage::completed}));
    EXPECT_EQ(done.materializationStatus, LegacyImportMaterializationStatus::materialized);
    EXPECT_EQ(done.peopleMaterializationStatus, LegacyPeopleMaterializationStatus::materialized);
    EXPECT_EQ(done.sessionId, preview.sessionId);
    EXPECT_EQ(fx.writer.rows("story_works"), 1);
    EXPECT_TRUE(blockingWait(fx.coordinator->hasCompletedLocalMigration()));
    // The session went with the import.
    EXPECT_EQ(fx.confirmFailure(preview), coordinatorCode("migration_confirmation_does_not_match_preflight"));

    const LegacyMigrationFlowState again = fx.prepare();
    // Preparing looks for an earlier import and reports it with the plan, which lets the page ask
    // for a replacement before anything is written.
    EXPECT_TRUE(again.hasCompletedLocalMigration);
    fx.stages();
    // Without the replace argument the stored import is recognized and kept. The stages are the
    // same as for a real import, so only the two materialization statuses tell them apart.
    const LegacyMigrationFlowState kept = fx.confirm(again);
    EXPECT_EQ(fx.stages(), (QList<Stage>{Stage::importing, Stage::completed}));
    EXPECT_EQ(kept.materializationStatus, LegacyImportMaterializationStatus::alreadyCompleted);
    EXPECT_EQ(kept.peopleMaterializationStatus, LegacyPeopleMaterializationStatus::alreadyCompleted);
    // The flag is a property of a plan: it was true in the preview, but the completed state made
    // from it no longer carries it.
    EXPECT_FALSE(kept.hasCompletedLocalMigration);
    EXPECT_EQ(fx.writer.rows("story_works"), 1);

    // Replacing writes the plan again (the old app's data changed meanwhile).
    fx.gateway->snapshot = lighthouseSnapshot(QStringLiteral("潮声"));
    const LegacyMigrationFlowState changed = fx.prepare();
    EXPECT_TRUE(changed.hasCompletedLocalMigration);
    EXPECT_NE(changed.planFingerprint, again.planFingerprint);
    const LegacyMigrationFlowState replaced = fx.confirm(changed, true);
    EXPECT_EQ(replaced.materializationStatus, LegacyImportMaterializationStatus::materialized);
    EXPECT_EQ(replaced.peopleMaterializationStatus, LegacyPeopleMaterializationStatus::materialized);
    // Still one row, so the changed work took the place of the old one and was not added beside
    // it.
    EXPECT_EQ(fx.writer.rows("story_works"), 1);
}

TEST(LegacyMigrationCoordinatorTest, AFailedReplaceIsRetriedAsAReplace) {
    CoordinatorFixture fx;
    // A first completed import is needed, or there would be nothing for the second one to replace.
    fx.confirm(fx.prepare());
    fx.gateway->snapshot = lighthouseSnapshot(QStringLiteral("潮声"));
    const LegacyMigrationFlowState preview = fx.prepare();
    ASSERT_TRUE(preview.hasCompletedLocalMigration);
    fx.stages();

    bool broken = true;
    // The hook reads the flag by reference, so setting it to false later lets the same hook pass
    // without installing a new one.
    fx.works->setStepHookForTesting([&broken](Step step) -> QCoro::Task<> {
        if (broken && step == Step::transaction) throw StateError(QStringLiteral("injected"));
        co_return;
    });
    // The caller gets the original exception, while the emitted state carries only the general
    // code it maps to.
    EXPECT_EQ(fx.confirmFailure(preview, true), QStringLiteral("injected"));
    // The two states are importing and failed, so last() below is the failure.
    ASSERT_EQ(fx.heard.size(), 2);
    const LegacyMigrationFlowState failed = fx.heard.last();
    EXPECT_EQ(failed.stage, Stage::failed);
    EXPECT_EQ(failed.lastErrorCode, QStringLiteral("unexpected_migration_failure"));
    // Session and fingerprint survive the failure, and that is what allows a retry without saving
    // another backup.
    EXPECT_EQ(failed.sessionId, preview.sessionId);
    EXPECT_EQ(failed.planFingerprint, preview.planFingerprint);
    EXPECT_EQ(failed.readyWorkCount, 1);
    EXPECT_FALSE(failed.hasCompletedLocalMigration);
    fx.stages();

    // The page retries from the failed state, which no longer says a migration completed: the
    // retry still replaces rather than reporting the earlier import as done.
    broken = false;
    // The argument is false here, and still the result is materialized and not alreadyCompleted,
    // so the coordinator has remembered the choice made at the first attempt.
    const LegacyMigrationFlowState retried = fx.confirm(failed, failed.hasCompletedLocalMigration);
    EXPECT_EQ(fx.stages(), (QList<Stage>{Stage::importing, Stage::completed}));
    EXPECT_EQ(retried.materializationStatus, LegacyImportMaterializationStatus::materialized);
}

// A failed import leaves something to retry, so its state keeps the session and the backup name. A
// failed preparation has no plan, so its state must hold nothing but the stage and the code.
TEST(LegacyMigrationCoordinatorTest, AFailedImportKeepsItsSessionAndAFailedPreparationDoesNot) {
    CoordinatorFixture fx;
    // The cast's receipt is damaged: the works go in, the supplement fails with its own code.
    fx.writer.putSetting(legacyLocalPeopleReceiptKey(), QStringLiteral("{}"));
    const LegacyMigrationFlowState preview = fx.prepare();
    fx.stages();
    // failureOf returns the text "no failure" when the task succeeds, so this line only demands
    // that something was thrown.
    EXPECT_NE(fx.confirmFailure(preview), QStringLiteral("no failure"));
    ASSERT_EQ(fx.heard.size(), 2);
    const LegacyMigrationFlowState failed = fx.heard.last();
    EXPECT_EQ(failed.stage, Stage::failed);
    ASSERT_TRUE(failed.lastErrorCode);
    EXPECT_FALSE(failed.lastErrorCode->isEmpty());
    EXPECT_EQ(failed.sessionId, preview.sessionId);
    EXPECT_EQ(failed.backupDisplayName, preview.backupDisplayName);
    // The works are written before the cast and under their own receipt, so they stay in place
    // when the cast fails. A retry therefore has to cope with works that are already there.
    EXPECT_EQ(fx.writer.rows("story_works"), 1);
    fx.stages();

    // The same confirmation again finds the works in place and writes the cast.
    fx.writer.story.exec(QStringLiteral("DELETE FROM \"app_settings_entries\" WHERE \"key\" = ?"),
                         {SqlValue(legacyLocalPeopleReceiptKey())});
    // The failed state itself serves as the confirmation; no new preparation comes between.
    const LegacyMigrationFlowState done = fx.confirm(failed);
    EXPECT_EQ(done.materializationStatus, LegacyImportMaterializationStatus::alreadyCompleted);
    EXPECT_EQ(done.peopleMaterializationStatus, LegacyPeopleMaterializationStatus::materialized);

    // A damaged work receipt: something was imported, and preparing fails with the writer's
    // code after the backup was saved.
    CoordinatorFixture damaged;
    damaged.writer.putSetting(legacyLocalWorkReceiptKey(), QStringLiteral("{\"damaged\":true}"));
    // The presence of a receipt is enough for this question, even if its content cannot be used.
    EXPECT_TRUE(blockingWait(damaged.coordinator->hasCompletedLocalMigration()));
    // The clock is advanced by hand because the fixture's prepare() waits for a result, and here
    // the exception itself is wanted.
    damaged.writer.clock->advance(1000);
    const QString failure = test::failureOf(damaged.coordinator->prepare());
    EXPECT_TRUE(failure.startsWith(QLatin1String("LegacyImportMaterializationException("))) << failure.toStdString();
    // The save count shows the order of steps: the backup is written first and the receipt is read
    // after it, so the user keeps an archive even when preparing fails.
    EXPECT_EQ(damaged.gateway->saves, 1);
    ASSERT_EQ(damaged.heard.size(), 2);
    const LegacyMigrationFlowState prepFailed = damaged.heard.last();
    EXPECT_EQ(prepFailed.stage, Stage::failed);
    // The emitted code is the one inside the exception, so wrapping it in the class name must give
    // the caught text again.
    EXPECT_EQ(QStringLiteral("LegacyImportMaterializationException(") + *prepFailed.lastErrorCode + QLatin1Char(')'), failure);
    // Built with only two fields set, so the comparison fails if a session id, a backup name or
    // any count is left in the failed state.
    LegacyMigrationFlowState onlyCode;
    onlyCode.stage = Stage::failed;
    onlyCode.lastErrorCode = prepFailed.lastErrorCode;
    EXPECT_EQ(prepFailed, onlyCode);
}

TEST(LegacyMigrationCoordinatorTest, BlockedPlansCancelsAndTheBusyFlag) {
    CoordinatorFixture fx;
    fx.gateway->snapshot = poemSnapshot();
    const LegacyMigrationFlowState blocked = fx.prepare();
    EXPECT_EQ(blocked.readyWorkCount, 0);
    EXPECT_EQ(blocked.blockedWorkCount, 1);
    fx.stages();
    // Session and fingerprint both match here; the refusal comes from the count of ready works
    // being 0.
    EXPECT_EQ(fx.confirmFailure(blocked), coordinatorCode("migration_plan_has_no_ready_works"));
    EXPECT_TRUE(fx.heard.isEmpty());

    // The direct upgrade ends such a plan as completed without importing.
    fx.writer.clock->advance(1000);
    // This call prepares and imports in one go, without a confirmation in between. With no ready
    // work it steps from awaitingConfirmation straight to completed, and importing never appears.
    const LegacyMigrationFlowState direct = blockingWait(fx.coordinator->importForDirectUpgrade());
    EXPECT_EQ(fx.stages(), (QList<Stage>{Stage::exportingBackup, Stage::awaitingConfirmation, Stage::completed}));
    EXPECT_EQ(direct.stage, Stage::completed);
    EXPECT_EQ(direct.blockedWorkCount, 1);
    EXPECT_EQ(direct.readyWorkCount, 0);
    EXPECT_EQ(direct.materializationStatus, std::nullopt);
    // No import ran, so the session is still there, and the cancel further down depends on it.
    EXPECT_TRUE(direct.sessionId);
    EXPECT_EQ(fx.writer.rows("story_works"), 0);

    // Cancelling: an old id is not found; the prepared one emits the cancelled state.
    EXPECT_EQ(test::failureOf([&]() -> QCoro::Task<> {
                  fx.coordinator->cancelPreparedMigration(*blocked.sessionId);
                  co_return;
              }()),
              coordinatorCode("migration_session_not_found"));
    // The direct upgrade made a preparation of its own, so its session has taken the place of the
    // blocked preview's, and only this id can be cancelled.
    fx.coordinator->cancelPreparedMigration(*direct.sessionId);
    ASSERT_EQ(fx.heard.size(), 1);
    EXPECT_EQ(fx.heard.last().stage, Stage::cancelled);
    EXPECT_EQ(fx.heard.last().backupDisplayName, direct.backupDisplayName);
    EXPECT_EQ(fx.heard.last().backupRelativePath, direct.backupRelativePath);
    // The cancelled state keeps where the backup was saved but drops the session, so it cannot be
    // used to confirm an import.
    EXPECT_EQ(fx.heard.last().sessionId, std::nullopt);
    fx.stages();

    // While a preparation runs, everything else is refused at once.
    fx.gateway->snapshot = lighthouseSnapshot();
    fx.gateway->held = true;
    fx.writer.clock->advance(1000);
    // A QCoro task starts running as soon as it is called, so the preparation is already waiting
    // at the held gateway when the next lines try to interfere.
    auto running = fx.coordinator->prepare();
    EXPECT_EQ(test::failureOf(fx.coordinator->prepare()), coordinatorCode("migration_operation_pending"));
    EXPECT_THROW(fx.coordinator->cancelPreparedMigration(QStringLiteral("any")), LegacyMigrationCoordinatorException);
    fx.gateway->open();
    // The task can only be moved, not copied, so it is handed over to the wait.
    const LegacyMigrationFlowState preview = blockingWait(std::move(running));
    // A single exportingBackup in the list shows that the refused calls emitted nothing.
    EXPECT_EQ(fx.stages(), (QList<Stage>{Stage::exportingBackup, Stage::awaitingConfirmation}));

    // Disposed: nothing is emitted any more, the state still follows.
    fx.coordinator->dispose();
    fx.coordinator->cancelPreparedMigration(*preview.sessionId);
    EXPECT_TRUE(fx.heard.isEmpty());
    EXPECT_EQ(fx.coordinator->state().stage, Stage::cancelled);
}

// The cast can be written only for works that have a target, so the people plan is cut down to the
// legacy ids found in the mapping before links are made.
TEST(LegacyMigrationCoordinatorTest, ThePeoplePlanNarrowsToTheAvailableWorks) {
    CoordinatorFixture fx;
    const LegacyMigrationFlowState preview = fx.prepare();
    (void)preview;
    // The plan is built here from the same kind of snapshot as the gateway's, because the
    // coordinator's states carry only its counts and not the plan.
    const LegacySnapshotExtraction extraction = LegacySnapshotExtractor().extract(LegacyBackupSourcePlatform::android, lighthouseSnapshot());
    const LegacyPeopleImportPlan plan = LegacyPeoplePreflightPlanner().build(extraction.payload(), extraction.source());
    ASSERT_EQ(plan.works().size(), 1u);
    const QString legacyId = plan.works().front().legacyWorkId;

    // The mapping leads from legacy work id to target id. "elsewhere" is not in the plan, so no
    // work is left.
    const LegacyPeopleImportPlan none = legacyPeoplePlanForAvailableWorks({{QStringLiteral("elsewhere"), QStringLiteral("t")}}, plan);
    EXPECT_TRUE(none.works().empty());
    EXPECT_EQ(none.conservation().mappedActorCount, 0);
    // Actors that lose their work are counted as retained, so none vanish from the totals: with 0
    // mapped, the retained count equals the source count.
    EXPECT_EQ(none.conservation().retainedActorCount, plan.conservation().sourceActorCount);
    // A narrowed plan gets a new fingerprint: the SHA-256 of the old one, a "|" and the ids kept.
    // With none kept the hashed text simply ends at the bar, and with one kept it ends in that id.
    EXPECT_EQ(none.fingerprint(), test::sha256Of(plan.fingerprint() + QLatin1Char('|')));
    // An empty mapping is fine as long as the plan has no works left that need a target.
    EXPECT_TRUE(legacyPeopleWorkLinks({}, none).isEmpty());

    const QMap<QString, QString> mapping{{legacyId, QStringLiteral("target-1")}};
    const LegacyPeopleImportPlan kept = legacyPeoplePlanForAvailableWorks(mapping, plan);
    EXPECT_EQ(kept.conservation().mappedActorCount, 2);
    EXPECT_EQ(kept.conservation().mappedRelationshipCount, plan.conservation().mappedRelationshipCount);
    EXPECT_EQ(kept.fingerprint(), test::sha256Of(plan.fingerprint() + QLatin1Char('|') + legacyId));
    EXPECT_EQ(legacyPeopleWorkLinks(mapping, kept), mapping);
    // The id is present but its target is empty. That counts as missing, since a cast linked to it
    // would belong to no work.
    EXPECT_EQ(test::failureOf([&]() -> QCoro::Task<> {
                  legacyPeopleWorkLinks({{legacyId, QString()}}, kept);
                  co_return;
              }()),
              coordinatorCode("legacy_people_supplement_work_mapping_missing"));
}

TEST(LegacyMigrationCoordinatorTest, FailureCodesAndThePhoneFactory) {
    // The argument is taken by value and keeps its exact type, because make_exception_ptr stores
    // the exception under its static type and the mapping depends on that type.
    const auto codeOf = [](auto error) { return legacyMigrationFailureCode(std::make_exception_ptr(error)); };
    EXPECT_EQ(codeOf(LegacySnapshotExtractionException(QStringLiteral("x"))), QStringLiteral("backup_validation_failed"));
    EXPECT_EQ(codeOf(LegacyBackupCodecException(QStringLiteral("x"))), QStringLiteral("backup_validation_failed"));
    EXPECT_EQ(codeOf(LegacyPeoplePreflightException(QStringLiteral("x"))), QStringLiteral("people_preflight_failed"));
    EXPECT_EQ(codeOf(LegacyImportPreflightException(QStringLiteral("x"))), QStringLiteral("preflight_failed"));
    // Materialization and coordinator exceptions bring a usable code of their own, which is passed
    // through. The other types have their text replaced by a fixed code, and an unknown type gets
    // the general one.
    EXPECT_EQ(codeOf(LegacyImportMaterializationException(QStringLiteral("receipt_changed"))), QStringLiteral("receipt_changed"));
    EXPECT_EQ(codeOf(LegacyMigrationExportException(QStringLiteral("x"))), QStringLiteral("backup_export_failed"));
    EXPECT_EQ(codeOf(LegacyMigrationCoordinatorException(QStringLiteral("migration_operation_pending"))),
              QStringLiteral("migration_operation_pending"));
    EXPECT_EQ(codeOf(StateError(QStringLiteral("x"))), QStringLiteral("unexpected_migration_failure"));

    test::LegacyWriterFixture writer;
    PlatformProfile android;
    android.isAndroid = true;
    PlatformProfile ios;
    ios.isIOS = true;
    PlatformProfile mac;
    mac.isMacOS = true;
    PlatformProfile web;
    // Both flags are set on purpose: a browser on an Android device must count as web, so the web
    // check has to win.
    web.isWeb = true;
    web.isAndroid = true;
    // A null gateway is accepted on both phone platforms, so the factory does not refuse for want
    // of one. Only the platform and the database decide.
    EXPECT_TRUE(createPlatformLegacyMigrationCoordinator(writer.story.database, android, nullptr, writer.files));
    EXPECT_TRUE(createPlatformLegacyMigrationCoordinator(writer.story.database, ios, nullptr, writer.files));
    EXPECT_FALSE(createPlatformLegacyMigrationCoordinator(writer.story.database, mac, nullptr, writer.files));
    EXPECT_FALSE(createPlatformLegacyMigrationCoordinator(writer.story.database, web, nullptr, writer.files));
    // Without a database there is nowhere to import to, so even a phone gets no coordinator.
    EXPECT_FALSE(createPlatformLegacyMigrationCoordinator(nullptr, android));
    const auto coordinator = createPlatformLegacyMigrationCoordinator(writer.story.database, ios, nullptr, writer.files);
    EXPECT_EQ(coordinator->worksMaterializer()->receiptKey(), QStringLiteral("migration.legacy.dav_odure.v1"));

    // The phone's coordinator writes its works and its cast under the two local receipts.
    const auto phone = createPlatformLegacyMigrationCoordinator(writer.story.database, android,
                                                                std::make_shared<ScriptedPhoneGateway>(), writer.files, writer.clock);
    // The coordinators made earlier in this test have written nothing, so this import runs against
    // an empty story database.
    const LegacyMigrationFlowState preview = blockingWait(phone->prepare());
    const LegacyMigrationFlowState done =
        blockingWait(phone->importAfterExplicitConfirmation(*preview.planFingerprint, *preview.sessionId));
    EXPECT_EQ(done.peopleMaterializationStatus, LegacyPeopleMaterializationStatus::materialized);
    // The cast's receipt key is the works' key with ".people" added. Both are needed, since each
    // part is recognized as done by its own receipt.
    EXPECT_TRUE(writer.setting(QStringLiteral("migration.legacy.dav_odure.v1")));
    EXPECT_TRUE(writer.setting(QStringLiteral("migration.legacy.dav_odure.v1.people")));
}
