/*
 * Drives the cloud backup coordinator of one or two simulated devices against a fake HTTP back end
 * and checks what each side ends up with. A test seeds a work, runs coordinator tasks to their end
 * with drive, then reads the stored work state, the server's record or the request log. The back
 * end numbers revisions across all works of an account, so an expected token such as r-3 depends
 * on every commit before it. Time is moved by hand on a device's clock. Tests that interrupt a run
 * start it detached and hold back a server answer to stop it at a known point.
 */
#include "app/desktop/desktop_work_actions.h"
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "features/cloud_backup/domain/cloud_backup_snapshot.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"

#include "cloud_backup_engine_rig.h"
#include "portable_backup_test_support.h"
#include "shared_kit_test_support.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace inkvale;
using test::EngineHalf;
using test::FakeBackEnd;
using Reply = test::LoopbackHttpServer::Reply;

namespace {

// These ids come from the device fixture. Chapter ch-2 is the raw-text one without images, so
// editing it changes a single body and no asset.
const QString engineWork = QStringLiteral("w-harbour");
const QString engineChapter = QStringLiteral("w-harbour-ch-2");
const QString backups = QStringLiteral("/inkvale/cloud-backups");

// What the fake back end was asked, as "METHOD /path-under-cloud-backups", for one token.
QStringList cloudRequests(FakeBackEnd &backEnd, const EngineHalf &half) {
    QStringList asked;
    // Both devices talk to the same server, so the bearer token tells their requests apart. The
    // session must be signed in, as its token is read without a check.
    const QByteArray bearer = "Bearer " + half.session->state().jwt->toUtf8();
    for (const test::FakeRequest &request : backEnd.requests()) {
        if (!request.apiPath.startsWith(backups) || request.header("Authorization") != bearer) continue;
        // Cutting the prefix turns "/inkvale/cloud-backups/w-harbour" into "/w-harbour".
        QString path = request.apiPath.mid(backups.size());
        // Digests and upload ids vary; their place is what matters.
        path.replace(QRegularExpression(QStringLiteral("[a-f0-9]{64}")), QStringLiteral("<sha>"));
        path.replace(QRegularExpression(QStringLiteral("u-[0-9]+")), QStringLiteral("<upload>"));
        asked << request.method + QLatin1Char(' ') + path;
    }
    return asked;
}

// Keeps a missing record ("no state") apart from a record that is not paused ("none"), and gives
// assertions readable text for both.
std::string reasonOf(const std::optional<CloudBackupWorkState> &state) {
    if (!state) return "no state";
    return state->pausedReason ? state->pausedReason->toStdString() : "none";
}

// Follows one work through five commits: A's first upload is r-1, B's edit r-2, A's kept copy r-3,
// B's next edit r-4 and the upload after the deletion r-5. Each step relies on the state left by
// the one before.
TEST(CloudBackupCoordinatorTest, TwoDevicesShareOneWorkThroughTheServer) {
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    EngineHalf b(backEnd, QStringLiteral("device-b"));
    a.device.seedFixtureWork(engineWork);

    // A switches backup on: never backed up, so due at once.
    a.drive(a.coordinator->enable(engineWork));
    const auto uploaded = a.state(engineWork);
    ASSERT_EQ(uploaded->revisionToken, QStringLiteral("r-1")) << reasonOf(uploaded);
    EXPECT_TRUE(uploaded->enabled);
    EXPECT_EQ(uploaded->lastSuccessfulAt->timeSpec(), Qt::UTC);

    // B has no copy: it asks for the server's, then takes it.
    b.drive(b.coordinator->inspectForRestore(engineWork));
    // Looking at the server's copy changes no chapter yet. It leaves a conflict in the coordinator
    // and a pause in the stored state, and both wait for a choice.
    ASSERT_TRUE(b.coordinator->conflictFor(engineWork));
    EXPECT_EQ(reasonOf(b.state(engineWork)), "cloud_backup_restore_requested");
    b.drive(b.coordinator->useCloud(engineWork));
    EXPECT_FALSE(b.coordinator->conflictFor(engineWork));
    const auto taken = b.state(engineWork);
    EXPECT_EQ(taken->revisionToken, QStringLiteral("r-1"));
    EXPECT_EQ(b.device.chapterBody(engineChapter), QStringLiteral("Plain text, no images."));
    // B already stands at r-1 with equal content, so switching on must upload nothing; otherwise
    // the edit below would not become r-2.
    b.drive(b.coordinator->enable(engineWork));

    // B edits and backs up; A, unchanged since, finds the server moved on.
    b.device.writeChapter(engineChapter, QStringLiteral("Written on B."));
    b.drive(b.coordinator->backupNow(engineWork, false));
    EXPECT_EQ(b.state(engineWork)->revisionToken, QStringLiteral("r-2"));
    a.drive(a.coordinator->backupNow(engineWork, false));
    EXPECT_EQ(reasonOf(a.state(engineWork)), "cloud_backup_remote_changed");
    // A still knows r-1 while the server holds r-2. The conflict carries the server's record, and
    // its token is what the next decision has to name.
    const auto conflict = a.coordinator->conflictFor(engineWork);
    ASSERT_TRUE(conflict && conflict->remote);
    EXPECT_EQ(conflict->remote->revisionToken, QStringLiteral("r-2"));

    // A keeps its own copy: uploaded on top of the server's revision.
    a.drive(a.coordinator->useLocal(engineWork, false, QStringLiteral("r-2")));
    // The choice named r-2, which was still the server's revision, so the upload was accepted and
    // cleared the pause.
    EXPECT_EQ(a.state(engineWork)->revisionToken, QStringLiteral("r-3"));
    EXPECT_EQ(reasonOf(a.state(engineWork)), "none");

    // B postpones, then takes the cloud copy.
    b.drive(b.coordinator->backupNow(engineWork, false));
    EXPECT_EQ(reasonOf(b.state(engineWork)), "cloud_backup_remote_changed");
    b.drive(b.coordinator->later(engineWork));
    // Postponing only replaces the pause reason. The cloud copy can still be taken afterwards.
    EXPECT_EQ(reasonOf(b.state(engineWork)), "cloud_backup_later");
    b.drive(b.coordinator->useCloud(engineWork));
    EXPECT_EQ(b.state(engineWork)->revisionToken, QStringLiteral("r-3"));
    // A never edited this chapter, so the fixture text coming back shows that A's upload replaced
    // B's "Written on B."
    EXPECT_EQ(b.device.chapterBody(engineChapter), QStringLiteral("Plain text, no images."));

    // A decision taken on a record the server has left behind uploads nothing.
    b.device.writeChapter(engineChapter, QStringLiteral("Again on B."));
    a.device.writeChapter(engineChapter, QStringLiteral("Again on A."));
    // A sees r-3 here and B commits r-4 right after, so the r-3 that A names below is out of date.
    a.drive(a.coordinator->inspectForRestore(engineWork));
    b.drive(b.coordinator->backupNow(engineWork, false));
    EXPECT_EQ(b.state(engineWork)->revisionToken, QStringLiteral("r-4"));
    backEnd.clearLog();
    a.drive(a.coordinator->useLocal(engineWork, false, QStringLiteral("r-3")));
    EXPECT_EQ(reasonOf(a.state(engineWork)), "cloud_backup_confirmation_stale");
    // The record is read again before anything is sent. Its r-4 does not match the r-3 that was
    // decided on, so the run ends before a prepare.
    EXPECT_EQ(cloudRequests(backEnd, a), QStringList{QStringLiteral("GET /w-harbour")});

    // A deletes the cloud copy; B learns of it and uploads again on the new generation.
    a.drive(a.coordinator->deleteRemote(engineWork));
    EXPECT_EQ(reasonOf(a.state(engineWork)), "cloud_backup_deleted");
    EXPECT_FALSE(a.state(engineWork)->enabled);
    // The deletion switches A's backup off and raises the generation from 0 to 1. The generation
    // is what lets a device tell a deleted copy from one that never existed.
    EXPECT_EQ(a.state(engineWork)->deletionGeneration, 1);
    b.drive(b.coordinator->backupNow(engineWork, false));
    EXPECT_EQ(reasonOf(b.state(engineWork)), "cloud_backup_deleted_remotely");
    // The last argument names the deletion B has seen, much as a revision token does for the other
    // choices. The new copy goes on at generation 1 and does not start again at 0.
    b.drive(b.coordinator->recreateAfterRemoteDeletion(engineWork, false, 1));
    const auto recreated = b.state(engineWork);
    EXPECT_EQ(recreated->revisionToken, QStringLiteral("r-5"));
    EXPECT_EQ(recreated->deletionGeneration, 1);
    EXPECT_EQ(backEnd.cloudBackup().account(a.accountId()).works[engineWork].deletionGeneration, 1);
}

TEST(CloudBackupCoordinatorTest, AnUnchangedCopyAdoptsTheServersRevisionWithoutUploading) {
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    EngineHalf b(backEnd, QStringLiteral("device-b"));
    a.device.seedFixtureWork(engineWork);
    // Image and background paths are a device's own: the shared content has none.
    a.device.writeChapter(QStringLiteral("w-harbour-ch-1"), QStringLiteral("Ships."));
    a.device.writeChapter(QStringLiteral("w-harbour-ch-3"), QStringLiteral("Gulls."));
    a.device.exec(QStringLiteral("DELETE FROM story_work_covers"));
    a.drive(a.coordinator->enable(engineWork));
    // B holds the same content without any state of its own.
    const PortableWorkBackupArchive copy = blockingWait(a.device.backups->createBackup(engineWork));
    blockingWait(b.device.backups->restoreBackup(copy, {}, engineWork));
    backEnd.clearLog();
    b.drive(b.coordinator->enable(engineWork));
    // One look at the record and no prepare: B recognised its content as the server's and took
    // over r-1 from the record.
    EXPECT_EQ(cloudRequests(backEnd, b), QStringList{QStringLiteral("GET /w-harbour")});
    EXPECT_EQ(b.state(engineWork)->revisionToken, QStringLiteral("r-1"));
    EXPECT_EQ(reasonOf(b.state(engineWork)), "none");
}

TEST(CloudBackupCoordinatorTest, OneChapterEditSendsOnlyTheChangedBodyAndTheManifest) {
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    a.device.seedFixtureWork(engineWork);
    a.drive(a.coordinator->enable(engineWork));
    a.device.writeChapter(engineChapter, QStringLiteral("One edit."));
    // The device helper writes below the coordinator, so the edit time has to be reported
    // separately; the due rule works from that time.
    a.drive(a.coordinator->markLocalEdit(engineWork));
    backEnd.clearLog();
    // Not yet due: the edit is younger than a minute, and the last backup than 30 minutes.
    a.drive(a.coordinator->recheckDueWork(QStringList{engineWork}));
    EXPECT_TRUE(cloudRequests(backEnd, a).isEmpty());
    // 31 minutes pass both limits at once, the quiet minute after the edit and the 30 minutes
    // between backups.
    a.clock->advance(31 * 60 * 1000);
    a.drive(a.coordinator->recheckDueWork(QStringList{engineWork}));
    // The two PUT requests are the changed chapter body and the manifest naming it. Images, cover
    // files and the other chapters are already on the server and are not sent again.
    EXPECT_EQ(cloudRequests(backEnd, a),
              (QStringList{QStringLiteral("GET /w-harbour"), QStringLiteral("POST /prepare"),
                           QStringLiteral("PUT /sessions/<upload>/objects/<sha>"),
                           QStringLiteral("PUT /sessions/<upload>/objects/<sha>"),
                           QStringLiteral("POST /sessions/<upload>/commit")}));
    // Nothing changed since: one look at the record, then left alone for 30 minutes.
    backEnd.clearLog();
    // Reports an edit although the content is the same. The work becomes due by its times, and
    // only the comparison with the record shows that nothing needs sending.
    a.drive(a.coordinator->markLocalEdit(engineWork));
    a.clock->advance(31 * 60 * 1000);
    a.drive(a.coordinator->recheckDueWork(QStringList{engineWork}));
    EXPECT_EQ(cloudRequests(backEnd, a), QStringList{QStringLiteral("GET /w-harbour")});
    backEnd.clearLog();
    // The clock has not moved since the last look, which counts as a check and holds off the next
    // one.
    a.drive(a.coordinator->recheckDueWork(QStringList{engineWork}));
    EXPECT_TRUE(cloudRequests(backEnd, a).isEmpty());
}

TEST(CloudBackupCoordinatorTest, FailuresAreRetriedPausedOrHeldAsTheirKindAsks) {
    const QString prepare = backups + QStringLiteral("/prepare");
    // Each row scripts the server's failing answers and states how often the run prepares, how
    // long it waits in total and which pause reason remains. Conflicts, refused access and a full
    // quota stop at the first answer. Server errors, time-outs and commits without a token are
    // tried three times in an automatic run and once in a forced one.
    const struct {
        const char *name;
        // True starts the run with backupNow, false through the due check.
        bool forced;
        // Empty means the commit of the next upload, whose number is only known once the first
        // backup has run.
        QString path;
        // Answers are given in order. When they are used up the fake answers normally again, which
        // is how the row with two expired uploads ends in success.
        QList<Reply> steps;
        // The sum of the pauses between attempts: three attempts have two pauses, which add up to
        // 3000 ms.
        qint64 waitedMs;
        // Every attempt starts over at prepare, even when it was the commit that failed, so this
        // counts the attempts.
        int prepares;
        const char *reason;
    } rows[] = {
        {"409 on commit", false, QString(), {Reply::json(409, Json{{"error", "cloud_backup_revision_conflict"}})}, 0, 1,
         "cloud_backup_cas_conflict"},
        {"a conflict code", false, prepare, {Reply::json(400, Json{{"error", "cloud_backup_base_conflict"}})}, 0, 1,
         "cloud_backup_cas_conflict"},
        {"two expired uploads", false, QString(),
         {Reply::json(410, Json{{"error", "cloud_backup_session_expired"}}),
          Reply::json(410, Json{{"error", "cloud_backup_session_expired"}})},
         0, 3, "none"},
        {"401", false, prepare, {Reply::json(401, Json{{"error", "unauthorized"}})}, 0, 1, "unauthorized"},
        {"403", false, prepare, {Reply::json(403, Json{{"error", "forbidden"}})}, 0, 1, "forbidden"},
        {"507", false, prepare, {Reply::json(507, Json{{"error", "cloud_backup_quota_exceeded"}})}, 0, 1,
         "cloud_backup_quota_exceeded"},
        {"500 three times", false, prepare, QList<Reply>(3, Reply::json(500, Json::object())), 3000, 3,
         "cloud_backup_request_failed"},
        {"500 forced", true, prepare, {Reply::json(500, Json::object())}, 0, 1, "cloud_backup_request_failed"},
        {"three time-outs", false, prepare, QList<Reply>(3, Reply::noAnswer()), 3000, 3, "cloud_backup_retry_exhausted"},
        {"a time-out forced", true, prepare, {Reply::noAnswer()}, 0, 1, "cloud_backup_retry_exhausted"},
        {"commits without token", false, QString(), QList<Reply>(3, Reply::json(200, Json::object())), 3000, 3,
         "cloud_backup_commit_invalid"},
        {"a commit without token forced", true, QString(), {Reply::json(200, Json::object())}, 0, 1,
         "cloud_backup_commit_invalid"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new back end and device for each row, so unused answers and stored pauses cannot reach
        // the next one.
        FakeBackEnd backEnd;
        EngineHalf a(backEnd, QStringLiteral("device-a"), 300);
        a.device.seedFixtureWork(engineWork);
        a.drive(a.coordinator->enable(engineWork));
        // Edited since, and the last backup 30 minutes back: due.
        a.device.writeChapter(engineChapter, QStringLiteral("Changed."));
        a.drive(a.coordinator->markLocalEdit(engineWork));
        a.clock->advance(31 * 60 * 1000);
        // A commit's answers go to the upload the fake numbers next; a repeated prepare of the
        // same content gets that upload again, a new idempotency key the one after.
        const int next = backEnd.cloudBackup().uploadCount + 1;
        const auto commitOf = [&](int upload) { return backups + QStringLiteral("/sessions/u-%1/commit").arg(upload); };
        if (std::string(row.name) == "two expired uploads") {
            // An expired upload cannot be continued, so each expiry leads to a new one. With one
            // upload done before, the scripted commits are those of u-2 and u-3, and the
            // unscripted u-4 succeeds.
            backEnd.script(QStringLiteral("POST"), commitOf(next), {row.steps[0]});
            backEnd.script(QStringLiteral("POST"), commitOf(next + 1), {row.steps[1]});
        } else {
            backEnd.script(QStringLiteral("POST"), row.path.isEmpty() ? commitOf(next) : row.path, row.steps);
        }
        backEnd.clearLog();
        // Together with the cleared log this removes the first backup from the counts below.
        a.waitedMs = 0;
        if (row.forced) {
            a.drive(a.coordinator->backupNow(engineWork, false));
        } else {
            a.drive(a.coordinator->recheckDueWork(QStringList{engineWork}));
        }
        EXPECT_EQ(reasonOf(a.state(engineWork)), row.reason);
        EXPECT_EQ(a.waitedMs, row.waitedMs);
        const QList<test::FakeRequest> prepares = backEnd.requests(QStringLiteral("POST"), prepare);
        EXPECT_EQ(prepares.size(), row.prepares);
        if (std::string(row.name) == "two expired uploads") {
            QSet<QString> keys;
            for (const test::FakeRequest &request : prepares) keys.insert(*request.text("idempotencyKey"));
            // Three prepares with three different keys: reusing one would have returned the
            // expired upload.
            EXPECT_EQ(keys.size(), 3);
        }
    }
}

TEST(CloudBackupCoordinatorTest, TheDueRuleAndTheNetworkGateFollowTheirTables) {
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    const QDateTime now = a.clock->nowUtc();
    // Builds a state from ages and not from dates. A missing age leaves the field unset, meaning
    // never backed up or never edited.
    const auto stateWith = [&](std::optional<qint64> successAgoMs, std::optional<qint64> editAgoMs) {
        CloudBackupWorkState state = CloudBackupWorkState::initial(a.accountId(), QStringLiteral("w"));
        if (successAgoMs) state.lastSuccessfulAt = now.addMSecs(-*successAgoMs);
        if (editAgoMs) state.lastEditedAt = now.addMSecs(-*editAgoMs);
        return state;
    };
    const qint64 minute = 60 * 1000;
    // A work never backed up is due at once, unless an edit is younger than a minute. Otherwise an
    // edit is needed as well as 30 minutes since the last success: 10 minutes with an edit 2
    // minutes old is too soon, 31 minutes with the same edit is due, and 31 minutes with an edit
    // 59 seconds old still waits.
    const struct {
        std::optional<qint64> success;
        std::optional<qint64> edit;
        bool due;
    } rows[] = {
        {std::nullopt, std::nullopt, true},  {31 * minute, std::nullopt, false}, {std::nullopt, 30 * 1000, false},
        {std::nullopt, 2 * minute, true},    {10 * minute, 2 * minute, false},   {31 * minute, 2 * minute, true},
        {31 * minute, 59 * 1000, false},
    };
    for (const auto &row : rows) EXPECT_EQ(a.coordinator->_isDue(stateWith(row.success, row.edit)), row.due);

    using Access = CloudBackupNetworkAccess;
    // Offline refuses even a forced run. A metered network needs the cellular choice. An unknown
    // one needs both that choice and a forced run, so forcing alone does not open it.
    const struct {
        Access access;
        bool metered;
        bool forced;
        bool allowed;
    } gates[] = {
        {Access::offline, true, true, false},   {Access::unmetered, false, false, true},
        {Access::metered, false, false, false}, {Access::metered, true, false, true},
        {Access::unknown, true, false, false},  {Access::unknown, true, true, true},
        {Access::unknown, false, true, false},
    };
    for (const auto &gate : gates) {
        EXPECT_EQ(CloudBackupCoordinator::_networkAllowed(gate.access, gate.metered, gate.forced), gate.allowed)
            << int(gate.access) << gate.metered << gate.forced;
    }

    // An automatic run on a metered network starts only with the cellular choice.
    a.device.seedFixtureWork(engineWork);
    a.platform->set(true, Access::metered);
    a.drive(a.coordinator->enable(engineWork));
    // Switching on stored the state but sent no backup. The work stays due, so the recheck after
    // the choice changes picks it up without another enable.
    EXPECT_FALSE(a.state(engineWork)->revisionToken);
    a.allowsCellular = true;
    a.drive(a.coordinator->recheckDueWork(QStringList{engineWork}));
    EXPECT_EQ(a.state(engineWork)->revisionToken, QStringLiteral("r-1"));
}

TEST(CloudBackupCoordinatorTest, ARecheckListsTheStatesOnceAndReadsAgainOnlyWhatItActsOn) {
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    const QString second = QStringLiteral("w-second");
    a.device.seedFixtureWork(engineWork);
    a.device.seedFixtureWork(second);
    a.drive(a.coordinator->enable(engineWork));
    a.drive(a.coordinator->enable(second));
    // The second work gets r-2 although it is its first backup, because the count runs across
    // works. The tokens below depend on that.
    ASSERT_EQ(a.state(second)->revisionToken, QStringLiteral("r-2"));

    // Nothing due: one query for both works.
    const quint64 before = a.device.database->executedStatementCount();
    a.drive(a.coordinator->recheckDueWork(QStringList{engineWork, second}));
    EXPECT_EQ(a.device.database->executedStatementCount() - before, 1u);

    // A passing network failure is cleared and the due work backed up; the other stays.
    const QDateTime now = a.clock->nowUtc();
    // Written straight to the store to stand for an earlier run that failed: the success is 31
    // minutes old and the edit two minutes, so the work is due once the pause is gone.
    CloudBackupWorkState::Changes failed;
    failed.pausedReason = QStringLiteral("network_failed");
    failed.lastSuccessfulAt = now.addSecs(-31 * 60);
    failed.lastEditedAt = now.addSecs(-120);
    blockingWait(a.states->write(a.state(second)->copyWith(failed)));
    a.device.writeChapter(second + QStringLiteral("-ch-2"), QStringLiteral("Written while offline."));
    // Changes the text without reporting an edit. The stored state still says nothing is due, so
    // this work must stay at r-1 although its content differs.
    a.device.writeChapter(engineChapter, QStringLiteral("Edited, not yet noticed."));
    a.drive(a.coordinator->recheckDueWork(QStringList{engineWork, second}));
    EXPECT_EQ(reasonOf(a.state(second)), "none");
    EXPECT_EQ(a.state(second)->revisionToken, QStringLiteral("r-3"));
    EXPECT_EQ(a.state(engineWork)->revisionToken, QStringLiteral("r-1"));

    // A row the list cannot read: every work is read on its own, the due one still runs and
    // the call fails after all have run.
    blockingWait(a.device.database->batch(
        {SqlStatement{QStringLiteral("INSERT INTO app_settings_entries (key, value_json, updated_at) VALUES (?, ?, 1)"),
                      {SqlValue(BrindleCloudBackupStateStore::workKey(a.accountId(), QStringLiteral("w-broken"))),
                       SqlValue(QStringLiteral("{not json"))},
                      {}}}));
    // Makes the first work due. Its chapter was already changed above, so the run has something to
    // commit.
    CloudBackupWorkState::Changes due;
    due.lastSuccessfulAt = now.addSecs(-31 * 60);
    due.lastEditedAt = now.addSecs(-120);
    blockingWait(a.states->write(a.state(engineWork)->copyWith(due)));
    // The broken work comes first in the list, which shows that its failure does not keep the next
    // one from running.
    EXPECT_ANY_THROW(a.drive(a.coordinator->recheckDueWork(QStringList{QStringLiteral("w-broken"), engineWork})));
    EXPECT_EQ(a.state(engineWork)->revisionToken, QStringLiteral("r-4"));
}

TEST(CloudBackupCoordinatorTest, WorksRunInRequestOrderAndAnUploadStopsWhenItIsNoLongerWanted) {
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    a.device.seedFixtureWork(engineWork);
    a.device.seedFixtureWork(QStringLiteral("w-second"));
    a.drive(a.coordinator->enable(QStringLiteral("w-second")));
    a.drive(a.coordinator->enable(engineWork));
    // The server's order follows the enable calls and not the order in which the works were
    // seeded.
    EXPECT_EQ(backEnd.cloudBackup().account(a.accountId()).workOrder,
              (QStringList{QStringLiteral("w-second"), engineWork}));

    // Switched off, or sent to the background, while its first object travels: the upload
    // stops at its next check and the server keeps its revision.
    std::function<void()> duringUpload;
    // Replaces the fake's own answer for object uploads. The hook is captured by reference, so it
    // has to exist for as long as requests can arrive.
    backEnd.handle(QStringLiteral("PUT"), backups + QStringLiteral("/sessions/{id}/objects/{sha256}"),
                   [&duringUpload](test::FakeRequest &) {
                       // The hook is emptied before it is called, so it runs for the first object
                       // only and later objects find nothing to run.
                       if (duringUpload) std::exchange(duringUpload, {})();
                       return Reply::json(200, Json{{"ok", true}});
                   });
    for (const char *stop : {"disable", "background"}) {
        SCOPED_TRACE(stop);
        a.device.writeChapter(engineChapter, QStringLiteral("Edit %1.").arg(QLatin1String(stop)));
        // The first round leaves backup switched off, so each round sets it on again before the
        // upload.
        CloudBackupWorkState::Changes on;
        on.enabled = true;
        blockingWait(a.states->write(a.state(engineWork)->copyWith(on)));
        bool stopped = false;
        std::shared_ptr<bool> disabled;
        duringUpload = [&] {
            stopped = true;
            if (std::string(stop) == "disable") {
                // Started without waiting, because the hook runs while the server is still
                // answering the object request and a wait here would hold that answer back.
                disabled = test::startDetached(a.coordinator->disable(engineWork));
            } else {
                a.platform->foreground = false;
            }
        };
        a.drive(a.coordinator->backupNow(engineWork, false));
        // Guards the checks below: a run that never reached an object upload would also show no
        // commit.
        EXPECT_TRUE(stopped);
        // The switch-off runs beside the upload and may store its state after the upload stopped.
        if (disabled) ASSERT_TRUE(test::waitUntil([&] { return *disabled; }));
        // The upload was prepared and numbered, so its commit path is known; no request for it may
        // exist.
        EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), backups + QStringLiteral("/sessions/u-%1/commit")
                                                                   .arg(backEnd.cloudBackup().uploadCount))
                      .size(),
                  0);
        // The two enables used r-1 and r-2, so this work, switched on second, keeps r-2 on both
        // sides.
        EXPECT_EQ(backEnd.cloudBackup().account(a.accountId()).works[engineWork].revisionToken, QStringLiteral("r-2"));
        EXPECT_EQ(a.state(engineWork)->revisionToken, QStringLiteral("r-2"));
        EXPECT_EQ(a.state(engineWork)->enabled, std::string(stop) != "disable");
        // Otherwise later work on this device would still count as running in the background.
        a.platform->foreground = true;
    }
}

TEST(CloudBackupCoordinatorTest, KeepingTheLocalCopyOfAWorkWithBackupOffUploadsItAndLeavesBackupOff) {
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    EngineHalf b(backEnd, QStringLiteral("device-b"));
    a.device.seedFixtureWork(engineWork);
    a.drive(a.coordinator->enable(engineWork));
    // B is seeded on its own and then changed. It holds the same work id with other content and
    // has no revision stored for it.
    b.device.seedFixtureWork(engineWork);
    b.device.writeChapter(engineChapter, QStringLiteral("Only on B."));

    // B, backup off, looks at the server's copy and keeps its own.
    b.drive(b.coordinator->inspectForRestore(engineWork));
    ASSERT_TRUE(b.coordinator->conflictFor(engineWork));
    b.drive(b.coordinator->useLocal(engineWork, false, QStringLiteral("r-1")));
    const auto kept = b.state(engineWork);
    // Keeping the local copy uploads on top of r-1 although backup is off. The upload settles the
    // conflict but does not switch automatic backup on.
    EXPECT_EQ(kept->revisionToken, QStringLiteral("r-2")) << reasonOf(kept);
    EXPECT_FALSE(kept->enabled);
    EXPECT_FALSE(b.coordinator->conflictFor(engineWork));
    EXPECT_EQ(backEnd.cloudBackup().account(b.accountId()).works[engineWork].revisionToken, QStringLiteral("r-2"));
    // Automatic backup stays off: an edit is never sent by itself.
    b.device.writeChapter(engineChapter, QStringLiteral("Later on B."));
    b.clock->advance(31 * 60 * 1000);
    b.drive(b.coordinator->recheckDueWork(QStringList{engineWork}));
    EXPECT_EQ(backEnd.cloudBackup().account(b.accountId()).works[engineWork].revisionToken, QStringLiteral("r-2"));
}

TEST(CloudBackupCoordinatorTest, AHandOffBackupOfAWorkWithBackupOffTurnsItOffAgain) {
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    a.device.seedFixtureWork(engineWork);
    // Returns the server's record after the run, so the caller gets a revision that is known to be
    // there.
    const CloudBackupRemoteWork verified = a.drive(a.coordinator->backupForHandoff(engineWork));
    EXPECT_EQ(verified.revisionToken, QStringLiteral("r-1"));
    EXPECT_FALSE(a.state(engineWork)->enabled);
    EXPECT_EQ(a.state(engineWork)->revisionToken, QStringLiteral("r-1"));
    // A paused work that equals its cloud copy can be handed off: the forced run clears the pause.
    CloudBackupWorkState::Changes paused;
    paused.pausedReason = QStringLiteral("cloud_backup_request_failed");
    blockingWait(a.states->write(a.state(engineWork)->copyWith(paused)));
    // The content equals the cloud copy, so the hand-off returns the existing r-1 and no new
    // revision is made.
    EXPECT_EQ(a.drive(a.coordinator->backupForHandoff(engineWork)).revisionToken, QStringLiteral("r-1"));
    EXPECT_EQ(reasonOf(a.state(engineWork)), "none");
    // A failing run leaves backup off too.
    a.device.writeChapter(engineChapter, QStringLiteral("New."));
    // One answer is enough, since a forced run does not try again after a server error.
    backEnd.script(QStringLiteral("POST"), backups + QStringLiteral("/prepare"), {Reply::json(500, Json::object())});
    EXPECT_EQ(test::outcomeOf([&] { a.drive(a.coordinator->backupForHandoff(engineWork)); }),
              "state:cloud_backup_request_failed");
    EXPECT_FALSE(a.state(engineWork)->enabled);
    // The network is metered and the cellular choice is off, so the hand-off reports the refusal
    // to its caller.
    a.platform->set(true, CloudBackupNetworkAccess::metered);
    EXPECT_EQ(test::outcomeOf([&] { a.drive(a.coordinator->backupForHandoff(engineWork)); }),
              "state:cloud_backup_network_not_allowed");
}

TEST(CloudBackupCoordinatorTest, ASignOutMidRunDropsItAndItsQueuedJobsWithoutWriting) {
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    a.device.seedFixtureWork(engineWork);
    a.drive(a.coordinator->enable(engineWork));
    // Leaves a conflict in memory, so the test can check that signing out drops it.
    a.drive(a.coordinator->inspectForRestore(engineWork));
    ASSERT_TRUE(a.coordinator->conflictFor(engineWork));
    a.device.writeChapter(engineChapter, QStringLiteral("Edit."));
    // Takes the story tables and the settings table, where the work states are stored. Comparing
    // the text afterwards catches a write by either job.
    const QString before = a.device.storyDump() + test::dumpTables(*a.device.database, {QStringLiteral("app_settings_entries")});
    // The server wants the path relative to its own base, so that part is cut from the base URL.
    // Holding the record request stops the run at its first question to the server.
    backEnd.server().setHeld(backEnd.baseUrl().mid(backEnd.server().base().size()) + backups + QStringLiteral("/w-harbour"), true);
    const auto run = test::startDetached(a.coordinator->backupNow(engineWork, false));
    // Queued behind the held run, so it has not started when the session ends.
    const auto queued = test::startDetached(a.coordinator->later(engineWork));
    // Without this wait the sign-out could come before the request and the test would no longer
    // cover a run in progress.
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    a.session->signOut();
    backEnd.server().releaseAll();
    // Both jobs must come to an end. A dropped job that never finished would leave its caller
    // waiting.
    ASSERT_TRUE(test::waitUntil([&] { return *run && *queued; }));
    EXPECT_EQ(a.device.storyDump() + test::dumpTables(*a.device.database, {QStringLiteral("app_settings_entries")}), before);
    EXPECT_FALSE(a.coordinator->conflictFor(engineWork));
    EXPECT_EQ(test::outcomeOf([&] { a.drive(a.coordinator->later(engineWork)); }), "state:cloud_backup_auth_required");
}

TEST(CloudBackupCoordinatorTest, AJobEndingAfterDisposalTouchesNothingFreed) {
    FakeBackEnd backEnd;
    auto a = std::make_unique<EngineHalf>(backEnd, QStringLiteral("device-a"));
    a->device.seedFixtureWork(engineWork);
    backEnd.server().setHeld(backEnd.baseUrl().mid(backEnd.server().base().size()) + backups + QStringLiteral("/w-harbour"), true);
    // Watches the coordinator's lifetime without prolonging it.
    std::weak_ptr<CloudBackupCoordinator> weak = a->coordinator;
    const auto run = test::startDetached(a->coordinator->enable(engineWork));
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // Returns while the job is still waiting for the held answer, so disposal does not wait for
    // running jobs.
    blockingWait(a->coordinator->dispose());
    EXPECT_EQ(a->platform->disposals, 1);
    a->coordinator.reset();
    // The test has given up its own reference, yet the object is alive because the unfinished job
    // holds one. Freeing it here would leave that job with a dangling coordinator.
    EXPECT_FALSE(weak.expired());
    backEnd.server().releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return *run; }));
    // The answer arrived after disposal, and the job ended without going on to an upload.
    EXPECT_FALSE(a->state(engineWork)->revisionToken);
    // The last reference may be released a little after the job reports its end, so up to two
    // seconds are allowed. The result is ignored here because the next line checks it.
    test::waitUntil([&] { return weak.expired(); }, 2000);
    EXPECT_TRUE(weak.expired());
}

} // namespace

namespace {

// Runs the preparation twice, first by itself and then through the dialog, and follows the result
// into the ticket. The second pass finds the content unchanged, so the ticket still names r-1.
TEST(CloudBackupCoordinatorTest, TheShellsHandOffRunsOnTheEngineAndShowsTheVerifiedBackup) {
    const test::LocaleScope english(QStringLiteral("en"));
    // Preferences and writing positions of its own: an earlier test's position of this work
    // would be the ticket's anchor.
    const test::TempDataRoot root;
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    a.device.seedFixtureWork(engineWork);
    DesktopHandoffPrepareSteps steps;
    steps.session = a.session;
    steps.backup = std::make_shared<DesktopCoordinatorHandoffBackup>(a.coordinator);
    const WritingHandoffSnapshot snapshot = a.drive(prepareDesktopHandoff(steps, engineWork, engineChapter));
    EXPECT_EQ(snapshot.revisionToken, QStringLiteral("r-1"));
    EXPECT_EQ(snapshot.chapterId, engineChapter);

    // The dialog on the engine and the hand-off service: without a stored writing position the
    // ticket's anchor is the chapter's start, sent with "updatedAt" 0.
    DesktopWritingHandoffDialog::Prepare prepare = [&a]() -> QCoro::Task<WritingHandoffSnapshot> {
        // Built anew for each call and kept in the coroutine's frame. The lambda's captures live
        // in the lambda object, which must therefore outlast the task.
        DesktopHandoffPrepareSteps again;
        again.session = a.session;
        again.backup = std::make_shared<DesktopCoordinatorHandoffBackup>(a.coordinator);
        co_return co_await prepareDesktopHandoff(again, engineWork, engineChapter);
    };
    // Shared because the link step below keeps its own reference for as long as it may be called.
    const auto handoff = std::make_shared<WritingHandoffRepository>(test::fakeBackEndConfig(backEnd), a.session,
                                                                    QStringLiteral("inkvale.app"));
    DesktopWritingHandoffDialog::Link link = [handoff](WritingHandoffSnapshot snapshot) -> QCoro::Task<QUrl> {
        const WritingHandoffTicket ticket =
            co_await handoff->create(snapshot.anchor, snapshot.chapterId, snapshot.revisionToken, snapshot.workId);
        co_return ticket.url;
    };
    DesktopWritingHandoffDialog dialog(prepare, link, QStringLiteral("港湾"), QStringLiteral("第2章"), engineWork);
    a.drive(untilOwnerGone(dialog.start()));
    ASSERT_EQ(dialog.state(), DesktopWritingHandoffDialog::State::readyWithLink) << dialog.error().value_or(QString()).toStdString();
    const test::FakeRequest created = backEnd.last(QStringLiteral("POST"), QStringLiteral("/inkvale/writing-handoff"));
    // The text is compared whole, so the order of the fields counts as well as their values.
    EXPECT_EQ(created.json->dump(), R"({"workId":"w-harbour","chapterId":"w-harbour-ch-2","revisionToken":"r-1","anchor":)"
                                    R"({"nodePath":[],"cursorOffset":0,"paragraphAnchor":"","updatedAt":0}})");
    EXPECT_EQ(dialog.link(), QUrl(QStringLiteral("https://inkvale.app/writing/handoff/") +
                                  backEnd.writingHandoff().lastToken));
    // The request carries no content hash, so the back end added it from the cloud record.
    // Equality ties the ticket to the content that was backed up.
    EXPECT_EQ(backEnd.writingHandoff().latest()->contentHash,
              backEnd.cloudBackup().account(a.accountId()).works.value(engineWork).contentHash);
}

} // namespace
