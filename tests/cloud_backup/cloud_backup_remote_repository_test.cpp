/*
 * Drives the cloud backup client over loopback HTTP against a fake back end and compares the
 * requests it sends, and the values or errors it ends in, with fixed expectations. RemoteRig signs
 * in, captures one seeded work and owns both ends of the connection. A test either lets the back
 * end answer from what was uploaded or scripts a reply for one method and path. The rig's
 * outcome() flattens a call into a short text, so that success, remote errors, timeouts and other
 * failures can share one table. Scripts and the request log belong to the back end, so tests that
 * loop over cases clear what the next case must not see. The last test leaves the network and
 * covers the stored cellular choice.
 */
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/data/cloud_backup_network_preferences.h"
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"
#include "features/cloud_backup/domain/cloud_backup_snapshot.h"
#include "features/cloud_backup/domain/portable_backup_json.h"
#include "features/settings/data/database_app_settings_repository.h"

#include "backup_device.h"
#include "cloud_backup_test_session.h"
#include "portable_backup_test_support.h"

#include <QElapsedTimer>
#include <QSet>

#include <gtest/gtest.h>

using namespace inkvale;
using test::BackupDevice;
using test::FakeBackEnd;
using Reply = test::LoopbackHttpServer::Reply;

namespace {

const QString remoteWork = QStringLiteral("w-harbour");
// This is the form in which the fake back end reports apiPath and takes scripts. Its list of
// hang-ups holds whole paths, so the tests that look there put FakeBackEnd::basePath in front.
const QString remoteBase = QStringLiteral("/inkvale/cloud-backups");

// The client against the fake back end, signed in as the demo writer, with a captured work.
struct RemoteRig {
    explicit RemoteRig(qint64 inactivityMs = InkvaleCloudBackupRepository::defaultInactivityLimitMs) {
        userId = test::signInDemoWriter(backEnd, *session);
        // The token is an optional read unchecked, so the sign-in above has to come first. The
        // copy lets tests sign in again later, with blanks around it or after a sign-out.
        token = *session->state().jwt;
        client = std::make_shared<InkvaleCloudBackupRepository>(test::fakeBackEndConfig(backEnd), session,
                                                                AppClock::system(), inactivityMs);
        device.seedFixtureWork(remoteWork);
        // The archive is an optional because it can only be captured once the work is seeded.
        // After the constructor it is set, and snapshot() and the tests dereference it without a
        // check.
        archive = blockingWait(device.backups->createBackup(remoteWork));
    }
    CloudBackupSnapshot snapshot() const { return CloudBackupSnapshot(*archive); }
    // Prepares, uploads what is missing and commits; the revision token.
    QString upload(const PortableWorkBackupArchive &captured, const std::optional<QString> &base = std::nullopt,
                   const QString &key = QStringLiteral("key-1")) {
        // The declared sequence of an upload is prepare, one PUT for each digest the server lacks,
        // then commit. A base of nullopt stands for a work with no revision yet; a later upload
        // passes the token that the previous one returned.
        const CloudBackupSnapshot snap(captured);
        const CloudBackupUploadSession upload = blockingWait(client->prepare(
            remoteWork, base, 0, snap, key, QStringLiteral("device-1"), QStringLiteral("app-loom")));
        for (const QString &digest : upload.missingSha256) {
            // The server names what it lacks by digest only, so the bytes have to be found again.
            // They start as the manifest's, which is not among its own objects, and are replaced
            // when an object carries the digest. Objects that share a digest share their content,
            // so it does not matter which of them is read last.
            QByteArray bytes = snap.manifestBytes();
            for (const PortableBackupObject &object : captured.manifest().objects()) {
                if (object.sha256 == digest) bytes = captured.read(object.logicalPath);
            }
            blockingWait(client->uploadObject(bytes, upload.id, digest));
        }
        // commit() may return nothing when the answer has no token, so this helper suits only
        // tests in which the back end really commits.
        return *blockingWait(client->commit(upload.id));
    }
    // Returns "ok" when the call merely came back; a value the call produced has to leave through
    // a captured variable. A remote failure reads "remote:code/status", for example
    // "remote:nope/200", with "null" in place of the status when the error carries none.
    std::string outcome(const std::function<void()> &call) {
        try {
            call();
        } catch (const CloudBackupRemoteException &error) {
            return "remote:" + error.code().toStdString() + "/" +
                   (error.status() ? std::to_string(*error.status()) : std::string("null"));
        } catch (const TimeoutException &) {
            return "timeout";
        } catch (...) {
            // The bare throw runs while this handler is active, so it raises the same exception
            // again and lets outcomeOf sort it. Texts such as "parse", "type" and
            // "other:network_unavailable" in the tables come from there.
            return test::outcomeOf([&] { throw; });
        }
        return "ok";
    }

    // Members are destroyed in reverse order, so being declared first keeps the back end alive
    // until the rig has let go of its client and session.
    FakeBackEnd backEnd;
    std::shared_ptr<test::CloudBackupTestSession> session = std::make_shared<test::CloudBackupTestSession>();
    QString userId;
    QString token;
    std::shared_ptr<InkvaleCloudBackupRepository> client;
    BackupDevice device;
    std::optional<PortableWorkBackupArchive> archive;
};

TEST(CloudBackupRemoteRepositoryTest, EveryOperationSendsItsMethodPathBodyAndHeaders) {
    RemoteRig rig;
    // The token goes in with blanks around it, while the Authorization header is expected to carry
    // it bare: the client must trim it before use.
    rig.session->signIn(rig.userId, QStringLiteral("  ") + rig.token + QStringLiteral(" "));
    const CloudBackupSnapshot snapshot = rig.snapshot();
    QString digest;
    for (const PortableBackupObject &object : rig.archive->manifest().objects()) {
        // The cover's digest serves three times: as the one object the scripted answer calls
        // missing, as the target of the upload, and in the expected PUT path.
        if (object.logicalPath == QLatin1String("cover/background.png")) digest = object.sha256;
    }
    // Generation 3 is not the server's: its answer is scripted.
    rig.backEnd.script(QStringLiteral("POST"), remoteBase + QStringLiteral("/prepare"),
                       {Reply::json(200, Json{{"session", Json{{"id", "u-9"}, {"missingSha256", Json::array({json::toStd(digest)})}}}})});
    const CloudBackupUploadSession session = blockingWait(rig.client->prepare(
        remoteWork, std::nullopt, 3, snapshot, QStringLiteral("idem"), QStringLiteral("dev"), QStringLiteral("app-loom")));
    ASSERT_EQ(session.missingSha256, QStringList{digest});
    // From here the outcomes are dropped on purpose. Session u-9 exists only in the scripted
    // answer, and whatever the back end says to these calls, a failure must not keep the next
    // request from being sent and logged.
    rig.outcome([&] { blockingWait(rig.client->uploadObject(rig.archive->read(QStringLiteral("cover/background.png")), session.id, digest)); });
    rig.outcome([&] { blockingWait(rig.client->commit(session.id)); });
    rig.outcome([&] { blockingWait(rig.client->listWorks()); });
    rig.outcome([&] { blockingWait(rig.client->getWork(remoteWork)); });
    rig.outcome([&] { blockingWait(rig.client->readManifest(remoteWork)); });
    rig.outcome([&] { blockingWait(rig.client->deleteWork(remoteWork)); });

    // The expected body is put together as text so that the order of the keys and the absence of
    // spaces are checked too. The size test is a comma rule: at the first object only "[" is
    // there, size 1, so no comma is written.
    QByteArray objects = "[";
    for (const PortableBackupObject &object : rig.archive->manifest().objects()) {
        if (objects.size() > 1) objects += ',';
        objects += encodePortableBackupJson(object.toJson());
    }
    objects += ']';
    // A missing base revision travels as an explicit null rather than as an absent key, and the
    // deletion generation as a bare number.
    const QByteArray prepareBody = "{\"workId\":\"w-harbour\",\"baseRevisionToken\":null,\"deletionGeneration\":3,\"manifest\":" +
                                   encodePortableBackupJson(snapshot.manifestObject().toJson()) + ",\"objects\":" + objects +
                                   ",\"idempotencyKey\":\"idem\",\"contentHash\":\"" + snapshot.contentHash().toUtf8() +
                                   "\",\"sourceDeviceId\":\"dev\",\"sourceDeviceName\":\"app-loom\"}";
    const QByteArray json = "application/json; charset=utf-8";
    // The rows stand in the order of the calls above and are matched by position. A contentType of
    // nullopt means that the header must be absent, as on the GET rows, while commit and delete
    // send "{}" with a JSON type although they have nothing to say.
    const struct {
        const char *method;
        QString path;
        QByteArray body;
        std::optional<QByteArray> contentType;
    } expected[] = {
        {"POST", remoteBase + QStringLiteral("/prepare"), prepareBody, json},
        {"PUT", remoteBase + QStringLiteral("/sessions/%1/objects/%2").arg(session.id, digest),
         rig.archive->read(QStringLiteral("cover/background.png")), QByteArray("application/octet-stream")},
        {"POST", remoteBase + QStringLiteral("/sessions/%1/commit").arg(session.id), "{}", json},
        {"GET", remoteBase, "", std::nullopt},
        {"GET", remoteBase + QStringLiteral("/w-harbour"), "", std::nullopt},
        {"GET", remoteBase + QStringLiteral("/w-harbour/read"), "", std::nullopt},
        {"DELETE", remoteBase + QStringLiteral("/w-harbour"), "{}", json},
    };
    const QList<test::FakeRequest> requests = rig.backEnd.requests();
    // The count is a fatal check because the loop indexes expected by the request's position.
    // Seven calls give seven requests, so readManifest stops here after its /read request and no
    // object download follows.
    ASSERT_EQ(requests.size(), std::size(expected));
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const test::FakeRequest &request = requests[i];
        EXPECT_EQ(request.method, QString::fromLatin1(expected[i].method)) << i;
        EXPECT_EQ(request.apiPath, expected[i].path) << i;
        EXPECT_EQ(request.body, expected[i].body) << i;
        EXPECT_EQ(request.header("Content-Type"), expected[i].contentType) << i;
        EXPECT_EQ(request.header("Authorization"), "Bearer " + rig.token.toUtf8()) << i;
    }
}

TEST(CloudBackupRemoteRepositoryTest, AnswersEndInTheirCodeStatusOrValue) {
    RemoteRig rig;
    const auto records = [](Json backup) { return Reply::json(200, Json{{"backup", std::move(backup)}}); };
    // Sixty-four repeated hex letters have the shape of a SHA-256 digest in lower case, which is
    // enough for records whose objects are never downloaded.
    const Json digestA = std::string(64, 'a');
    const Json digestB = std::string(64, 'b');
    // Several rows are neighbours that mark a border. A 404 is nothing for getWork but an error
    // for listWorks; items that are not a list and a list with a wrong item end in different
    // codes; a deletion generation of 3.7 becomes 3, while the text "3" is refused.
    const struct {
        const char *name;
        const char *method;
        QString path;
        Reply reply;
        // The call must hit the row's own method and path, or the scripted reply is not the one it
        // meets. It returns a text of its own, which counts only if nothing was thrown.
        std::function<std::string(RemoteRig &)> call;
        std::string expected;
    } cases[] = {
        {"getWork 404 is nothing", "GET", remoteBase + "/w-harbour", Reply::json(404, Json{{"error", "x"}}),
         [](RemoteRig &r) { return blockingWait(r.client->getWork(remoteWork)) ? "some" : "none"; }, "none"},
        {"list 404 is an error", "GET", remoteBase, Reply::json(404, Json{{"error", "cloud_backup_not_found"}}),
         [](RemoteRig &r) { blockingWait(r.client->listWorks()); return "ok"; }, "remote:cloud_backup_not_found/404"},
        {"ok false on a 200", "GET", remoteBase, Reply::json(200, Json{{"ok", false}, {"error", "nope"}}),
         [](RemoteRig &r) { blockingWait(r.client->listWorks()); return "ok"; }, "remote:nope/200"},
        {"500 without an error", "GET", remoteBase, Reply::json(500, Json::object()),
         [](RemoteRig &r) { blockingWait(r.client->listWorks()); return "ok"; }, "remote:cloud_backup_request_failed/500"},
        {"502 with HTML", "GET", remoteBase, Reply::text(502, "<html>bad gateway</html>", "text/html"),
         [](RemoteRig &r) { blockingWait(r.client->listWorks()); return "ok"; }, "parse"},
        {"a redirect", "GET", remoteBase,
         [] { Reply reply = Reply::text(302, ""); reply.headers = {{"Location", "https://elsewhere.example/"}}; return reply; }(),
         [](RemoteRig &r) { blockingWait(r.client->listWorks()); return "ok"; }, "remote:cloud_backup_request_failed/302"},
        {"body not UTF-8", "GET", remoteBase, Reply::text(200, "{\"items\":[\"\xC3\x28\"]}", "application/json"),
         [](RemoteRig &r) { blockingWait(r.client->listWorks()); return "ok"; }, "parse"},
        {"50,000 levels deep", "GET", remoteBase,
         Reply::text(200, QByteArray(50000, '[') + QByteArray(50000, ']'), "application/json"),
         [](RemoteRig &r) { blockingWait(r.client->listWorks()); return "ok"; }, "parse"},
        {"a 20 MiB list", "GET", remoteBase,
         Reply::text(200, "{\"items\":[\"" + QByteArray(20 * 1024 * 1024, 'x') + "\"]}", "application/json"),
         [](RemoteRig &r) { blockingWait(r.client->listWorks()); return "ok"; }, "remote:cloud_backup_response_invalid/null"},
        {"items not a list", "GET", remoteBase, Reply::json(200, Json{{"items", Json::object()}}),
         [](RemoteRig &r) { blockingWait(r.client->listWorks()); return "ok"; }, "remote:cloud_backup_response_invalid/null"},
        {"an item not an object", "GET", remoteBase, Reply::json(200, Json{{"items", Json::array({1})}}),
         [](RemoteRig &r) { blockingWait(r.client->listWorks()); return "ok"; }, "remote:cloud_backup_list_invalid/null"},
        {"backup not an object", "GET", remoteBase + "/w-harbour", records(Json::array()),
         [](RemoteRig &r) { blockingWait(r.client->getWork(remoteWork)); return "ok"; }, "remote:cloud_backup_read_invalid/null"},
        {"a record without work id", "GET", remoteBase + "/w-harbour", records(Json{{"workId", "  "}}),
         [](RemoteRig &r) { blockingWait(r.client->getWork(remoteWork)); return "ok"; }, "remote:cloud_backup_work_invalid/null"},
        {"a generation as text", "GET", remoteBase + "/w-harbour", records(Json{{"workId", "w"}, {"deletionGeneration", "2"}}),
         [](RemoteRig &r) { blockingWait(r.client->getWork(remoteWork)); return "ok"; }, "type"},
        {"a token of another type", "GET", remoteBase + "/w-harbour", records(Json{{"workId", "w"}, {"revisionToken", 5}}),
         [](RemoteRig &r) { blockingWait(r.client->getWork(remoteWork)); return "ok"; }, "type"},
        {"a record read", "GET", remoteBase + "/w-harbour",
         records(Json{{"workId", " w "}, {"revisionToken", " r-1 "}, {"deletionGeneration", 2.9},
                      {"committedAt", "2026-03-01T10:00:00.123456+08:00"}, {"sourceDeviceName", "app-loom"},
                      {"manifest", Json{{"sha256", digestA}, {"sizeBytes", 10}}},
                      {"objects", Json::array({Json{{"sha256", digestB}, {"sizeBytes", 5}},
                                               Json{{"sha256", digestB}, {"sizeBytes", 7}}})}}),
         [](RemoteRig &r) {
             // The work id is trimmed but the revision token keeps its blanks, since it must go
             // back to the server unchanged. Generation 2.9 is cut to 2, and 10:00:00.123456 at
             // +08:00 becomes 02:00:00.123 UTC. Both objects have one digest, so they count once,
             // with the later size: 10 for the manifest plus 7 gives 17, not 22. The "-" and -1
             // would show an absent field.
             const CloudBackupRemoteWork work = *blockingWait(r.client->getWork(remoteWork));
             return (work.workId + "|" + work.revisionToken.value_or("-") + "|" + QString::number(work.deletionGeneration) +
                     "|" + work.committedAt->toString(Qt::ISODateWithMs) + "|" + QString::number(work.sizeBytes.value_or(-1)) +
                     "|" + work.sourceDeviceName.value_or("-"))
                 .toStdString();
         },
         "w| r-1 |2|2026-03-01T02:00:00.123Z|17|app-loom"},
        {"no date and an unknown size", "GET", remoteBase + "/w-harbour",
         records(Json{{"workId", "w"}, {"committedAt", "yesterday"}, {"manifest", Json{{"sha256", digestA}, {"sizeBytes", 1}}},
                      {"objects", Json::array({Json{{"sha256", digestB}}})}}),
         [](RemoteRig &r) {
             // A date that cannot be read leaves the field empty instead of failing the record.
             // One object without a size makes the whole total unknown, although the manifest's
             // single byte is declared: a partial sum would pass for the real one.
             const CloudBackupRemoteWork work = *blockingWait(r.client->getWork(remoteWork));
             return std::string(work.committedAt ? "date" : "no date") + (work.sizeBytes ? " size" : " no size");
         },
         "no date no size"},
        {"prepare answered empty", "POST", remoteBase + "/prepare", Reply::text(200, "", "application/json"),
         [](RemoteRig &r) {
             // An empty body on a 200 is not a parse failure. It goes on as an answer without a
             // session, and so ends in prepare's own code.
             blockingWait(r.client->prepare(remoteWork, std::nullopt, 0, r.snapshot(), "k", "d", "app-loom"));
             return "ok";
         },
         "remote:cloud_backup_prepare_invalid/null"},
        {"prepare missing not a list", "POST", remoteBase + "/prepare",
         Reply::json(200, Json{{"session", Json{{"id", "u"}, {"missingSha256", "x"}}}}),
         [](RemoteRig &r) {
             // The session has an id here, so only the type of missingSha256 is wrong. A value
             // that is no list at all gets the general response code, whereas the next row, a list
             // with a number in it, gets prepare's code.
             blockingWait(r.client->prepare(remoteWork, std::nullopt, 0, r.snapshot(), "k", "d", "app-loom"));
             return "ok";
         },
         "remote:cloud_backup_response_invalid/null"},
        {"prepare digest not a text", "POST", remoteBase + "/prepare",
         Reply::json(200, Json{{"session", Json{{"id", "u"}, {"missingSha256", Json::array({1})}}}}),
         [](RemoteRig &r) {
             blockingWait(r.client->prepare(remoteWork, std::nullopt, 0, r.snapshot(), "k", "d", "app-loom"));
             return "ok";
         },
         "remote:cloud_backup_prepare_invalid/null"},
        {"commit without token", "POST", remoteBase + "/sessions/u/commit", Reply::json(200, Json::object()),
         [](RemoteRig &r) { return blockingWait(r.client->commit("u")) ? "token" : "none"; }, "none"},
        {"delete without generation", "DELETE", remoteBase + "/w-harbour", Reply::json(200, Json{{"deletionGeneration", "3"}}),
         [](RemoteRig &r) { blockingWait(r.client->deleteWork(remoteWork)); return "ok"; },
         "remote:cloud_backup_delete_invalid/null"},
        {"delete answered", "DELETE", remoteBase + "/w-harbour", Reply::json(200, Json{{"deletionGeneration", 3.7}}),
         [](RemoteRig &r) { return std::to_string(blockingWait(r.client->deleteWork(remoteWork))); }, "3"},
        {"a reset connection", "DELETE", remoteBase + "/w-harbour", Reply::reset(),
         [](RemoteRig &r) { blockingWait(r.client->deleteWork(remoteWork)); return "ok"; }, "other:network_unavailable"},
    };
    for (const auto &c : cases) {
        // Many rows share a path, so a reply left from an earlier row could answer this one.
        rig.backEnd.clearScripts();
        // The HTTP client sends a request once more when its connection drops before any answer.
        const int times = c.reply.outcome == Reply::Outcome::reset ? 2 : 1;
        // The parentheses choose the constructor that repeats a reply. For the reset row that
        // gives two, so that the second sending is cut off as well and does not reach the back
        // end's ordinary answer.
        rig.backEnd.script(QString::fromLatin1(c.method), c.path, QList<Reply>(times, c.reply));
        std::string result;
        const std::string failure = rig.outcome([&] { result = c.call(rig); });
        // A failing call is judged by its failure text and a successful one by the text it
        // returned, so "none" or "3" can stand in the same column as "remote:nope/200".
        EXPECT_EQ(failure == "ok" ? result : failure, c.expected) << c.name;
    }
}

TEST(CloudBackupRemoteRepositoryTest, NothingIsSentWithoutASessionOrAServer) {
    RemoteRig rig;
    rig.session->signOut();
    // The client supplies this 401 itself: the log checked at the end shows that no server was
    // asked.
    EXPECT_EQ(rig.outcome([&] { blockingWait(rig.client->listWorks()); }), "remote:auth_required/401");
    // A token of blanks alone is trimmed to nothing and counts as no session, with the same result
    // as a sign-out.
    rig.session->signIn(rig.userId, QStringLiteral("   "));
    EXPECT_EQ(rig.outcome([&] { blockingWait(rig.client->getWork(remoteWork)); }), "remote:auth_required/401");
    // The token has to be valid again before the next step. Otherwise auth_required could hide the
    // missing server address that this step is about.
    rig.session->signIn(rig.userId, rig.token);
    InkvaleCloudBackupRepository unconfigured(
        std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, UserBackendAddresses{}), rig.session);
    EXPECT_EQ(rig.outcome([&] { blockingWait(unconfigured.listWorks()); }), "remote:backend_not_configured/null");
    // Closing comes last because the rig's client refuses further calls afterwards. The session is
    // still signed in, so the error can only stem from the closing.
    rig.client->close();
    EXPECT_EQ(rig.outcome([&] { blockingWait(rig.client->listWorks()); }), "remote:cloud_backup_client_closed/null");
    // The log is not cleared in this test, so one check covers all four refusals above.
    EXPECT_TRUE(rig.backEnd.requests().isEmpty());
}

TEST(CloudBackupRemoteRepositoryTest, AWorkUploadedOnceIsReadBackByteForByteAndOnlyMissingObjectsTravel) {
    RemoteRig rig;
    const QString revision = rig.upload(*rig.archive);
    EXPECT_EQ(revision, QStringLiteral("r-1"));
    qsizetype puts = 0;
    for (const test::FakeRequest &request : rig.backEnd.requests()) puts += request.method == QLatin1String("PUT");
    // PUTs are sent once for each missing digest, not once for each path, so this equality depends
    // on the content of the seeded work. A fixture with more or fewer repeated files may need
    // another number here.
    EXPECT_EQ(puts, rig.archive->manifest().objects().size());

    // The same content on the new base: the server lacks nothing; the same key, the same upload.
    const CloudBackupUploadSession again = blockingWait(rig.client->prepare(
        remoteWork, revision, 0, rig.snapshot(), QStringLiteral("key-2"), QStringLiteral("device-1"), QStringLiteral("app-loom")));
    EXPECT_TRUE(again.missingSha256.isEmpty());
    const CloudBackupUploadSession repeated = blockingWait(rig.client->prepare(
        remoteWork, revision, 0, rig.snapshot(), QStringLiteral("key-2"), QStringLiteral("device-1"), QStringLiteral("app-loom")));
    // Only the id is compared, because it shows that the second prepare joined the open session
    // instead of starting another. Retrying a prepare whose answer was lost relies on this.
    EXPECT_EQ(repeated.id, again.id);

    const PortableWorkBackupArchive read = blockingWait(rig.client->readArchive(remoteWork));
    // Comparing the encoded manifests checks every field and their order at once. The path lists
    // are compared before the contents, so the loop over the downloaded paths cannot pass over a
    // file that the download lacks.
    EXPECT_EQ(read.manifest().encode(), rig.archive->manifest().encode());
    EXPECT_EQ(read.paths(), rig.archive->paths());
    for (const QString &path : read.paths()) EXPECT_EQ(read.read(path), rig.archive->read(path)) << path.toStdString();
    EXPECT_EQ(blockingWait(rig.client->readManifest(remoteWork)).encode(), rig.archive->manifest().encode());

    const CloudBackupRemoteWork record = *blockingWait(rig.client->getWork(remoteWork));
    // Neither prepare with key-2 was committed, so the record still has to show the first
    // revision.
    EXPECT_EQ(record.revisionToken, revision);
    EXPECT_EQ(record.contentHash, rig.snapshot().contentHash());
    EXPECT_EQ(record.sourceDeviceName, QStringLiteral("app-loom"));
    // The expected size is worked out by the same rule as in the record table: the manifest's
    // bytes plus each digest once. Two files of 5 bytes with equal content add 5, not 10, because
    // the server stores them as one object.
    qint64 distinct = rig.snapshot().manifestBytes().size();
    QSet<QString> seen;
    for (const PortableBackupObject &object : rig.archive->manifest().objects()) {
        if (!seen.contains(object.sha256)) distinct += object.sizeBytes;
        seen.insert(object.sha256);
    }
    EXPECT_EQ(record.sizeBytes, distinct);
    EXPECT_EQ(blockingWait(rig.client->listWorks()).size(), 1);
    // The work was at generation 0 in every prepare, and its deletion moves it to 1. An upload
    // prepared before the deletion can thus be told from one made after it.
    EXPECT_EQ(blockingWait(rig.client->deleteWork(remoteWork)), 1);
    // A deleted work still has a record, only without a revision token. It is not the empty result
    // that getWork gives for a 404.
    EXPECT_FALSE(blockingWait(rig.client->getWork(remoteWork))->revisionToken);
}

TEST(CloudBackupRemoteRepositoryTest, TheFingerprintIgnoresTheLastOpenedTimeOnly) {
    RemoteRig rig;
    const PortableWorkBackupManifest &manifest = rig.archive->manifest();
    const QString fingerprint = CloudBackupSnapshot::_contentFingerprint(manifest);
    // Rebuilds the manifest from a copy of the payload and the given objects, with the work id
    // unchanged, so each case below differs from the original in a single point.
    const auto changed = [&](const std::function<void(Json &)> &change, QList<PortableBackupObject> objects) {
        Json payload = manifest.workPayload();
        change(payload);
        return CloudBackupSnapshot::_contentFingerprint(PortableWorkBackupManifest(objects, manifest.workId(), payload));
    };
    EXPECT_EQ(changed([](Json &p) { p["work"]["lastOpenedAt"] = 123456789; }, manifest.objects()), fingerprint);
    EXPECT_NE(changed([](Json &p) { p["work"]["title"] = "Other"; }, manifest.objects()), fingerprint);
    QList<PortableBackupObject> edited = manifest.objects();
    // Index 3 needs a work with at least four objects. The added "!" changes both the size and the
    // digest, while the path and the type are kept, so the new fingerprint comes from the content
    // alone.
    QByteArray body = rig.archive->read(edited[3].logicalPath) + "!";
    edited[3] = portableBackupObjectForBytes(body, edited[3].logicalPath, edited[3].mimeType);
    EXPECT_NE(changed([](Json &) {}, edited), fingerprint);
    // Without a work object the payload counts as it is.
    const PortableWorkBackupManifest bare({}, QStringLiteral("w"), Json{{"work", 5}});
    // The number 5 has no last opened time that could be taken out. The payload must pass through
    // unchanged rather than raise a type error, and the fingerprint is then the plain digest of
    // the encoded manifest.
    EXPECT_EQ(CloudBackupSnapshot::_contentFingerprint(bare), portableSha256Hex(bare.encode()));
    EXPECT_EQ(rig.snapshot().manifestObject().logicalPath, QStringLiteral("manifest.json"));
    // The descriptor carries the digest of the full encoding, with nothing taken out first. It has
    // to, because downloads of the manifest are checked against it byte for byte.
    EXPECT_EQ(rig.snapshot().manifestObject().sha256, portableSha256Hex(manifest.encode()));
}

TEST(CloudBackupRemoteRepositoryTest, DownloadsAreCheckedForSizeThenDigestAndTheDeclarationAgainstTheManifest) {
    RemoteRig rig;
    // The real upload comes first so that the back end can answer every request properly. Each
    // case then replaces one reply, and the failure can only come from that one.
    rig.upload(*rig.archive);
    const PortableBackupObject body = rig.archive->manifest().objects()[3];
    const QString objectPath = remoteBase + QStringLiteral("/w-harbour/objects/") + body.sha256;
    const QByteArray bytes = rig.archive->read(body.logicalPath);
    // Builds the declaration as the back end would give it for the uploaded work. The cases below
    // copy it and damage one field each.
    const Json declaration = [&] {
        Json objects = Json::array();
        for (const PortableBackupObject &object : rig.archive->manifest().objects()) objects.push_back(object.toJson());
        return Json{{"manifest", rig.snapshot().manifestObject().toJson()}, {"objects", objects}};
    }();
    // Scripts a single path and leaves the others to the uploaded content. Clearing first removes
    // the previous case's damaged reply, which would otherwise fail this one early.
    const auto readArchive = [&](const QString &path, Reply reply) {
        rig.backEnd.clearScripts();
        rig.backEnd.script(QStringLiteral("GET"), path, {reply});
        return rig.outcome([&] { blockingWait(rig.client->readArchive(remoteWork)); });
    };
    // The altered bytes keep their length, so the size check passes and the digest check is the
    // one that has to object. Swapping between x and y makes sure that the first byte really
    // differs.
    QByteArray changed = bytes;
    changed[0] = changed[0] == 'x' ? 'y' : 'x';
    // One byte too few and one too many are both tried, since a check for too much alone would let
    // a cut-off download through to the digest.
    EXPECT_EQ(readArchive(objectPath, Reply::text(200, bytes.chopped(1), "application/octet-stream")),
              "remote:cloud_backup_object_size_mismatch/null");
    EXPECT_EQ(readArchive(objectPath, Reply::text(200, bytes + "x", "application/octet-stream")),
              "remote:cloud_backup_object_size_mismatch/null");
    EXPECT_EQ(readArchive(objectPath, Reply::text(200, changed, "application/octet-stream")),
              "remote:cloud_backup_object_hash_mismatch/null");
    EXPECT_EQ(readArchive(objectPath, Reply::json(404, Json{{"error", "cloud_backup_not_found"}})),
              "remote:cloud_backup_not_found/404");
    // The digest has the right length but is in capitals. Only lower case is accepted, and this is
    // found in the declaration itself, before it is compared with the manifest.
    Json upper = declaration;
    upper["objects"][0]["sha256"] = QString(64, QLatin1Char('A')).toStdString();
    EXPECT_EQ(readArchive(remoteBase + QStringLiteral("/w-harbour/read"), Reply::json(200, upper)),
              "remote:cloud_backup_descriptor_invalid/null");
    // Each entry is well formed by itself here, so the descriptor check passes. The repeated path
    // shows up only when the declaration is held against the downloaded manifest.
    Json twice = declaration;
    twice["objects"][1]["logicalPath"] = twice["objects"][0]["logicalPath"];
    EXPECT_EQ(readArchive(remoteBase + QStringLiteral("/w-harbour/read"), Reply::json(200, twice)),
              "remote:cloud_backup_manifest_declaration_mismatch/null");
    Json objectsNotList = declaration;
    objectsNotList["objects"] = Json::object();
    EXPECT_EQ(readArchive(remoteBase + QStringLiteral("/w-harbour/read"), Reply::json(200, objectsNotList)),
              "remote:cloud_backup_response_invalid/null");
    EXPECT_EQ(readArchive(remoteBase + QStringLiteral("/w-harbour/read"), Reply::json(200, Json{{"manifest", 1}})),
              "remote:cloud_backup_read_invalid/null");
    // A manifest of another work, served for this one.
    const PortableWorkBackupManifest other({}, QStringLiteral("someone"), Json::object());
    // This manifest is sound in itself: its descriptor fits its bytes and both object lists are
    // empty. Size, digest and declaration therefore agree, and only the work id, "someone" instead
    // of w-harbour, is left to be caught.
    const QByteArray otherBytes = other.encode();
    Json foreign = declaration;
    foreign["manifest"] = portableBackupObjectForBytes(otherBytes, QStringLiteral("manifest.json"), QStringLiteral("application/json")).toJson();
    foreign["objects"] = Json::array();
    // Two replies are needed at once, the declaration and the manifest's bytes, which the back end
    // never received. The readArchive helper above scripts one path only, so this is done by hand.
    rig.backEnd.clearScripts();
    rig.backEnd.script(QStringLiteral("GET"), remoteBase + QStringLiteral("/w-harbour/read"), {Reply::json(200, foreign)});
    rig.backEnd.script(QStringLiteral("GET"), remoteBase + QStringLiteral("/w-harbour/objects/") + portableSha256Hex(otherBytes),
                       {Reply::text(200, otherBytes, "application/octet-stream")});
    EXPECT_EQ(rig.outcome([&] { blockingWait(rig.client->readManifest(remoteWork)); }),
              "remote:cloud_backup_manifest_work_mismatch/null");
    // Uploads hold digests to the same rule as downloads, and the null status marks the refusal as
    // the client's own.
    EXPECT_EQ(rig.outcome([&] { blockingWait(rig.client->uploadObject("x", QStringLiteral("u-1"), QString(64, 'A'))); }),
              "remote:cloud_backup_descriptor_invalid/null");
}

// The declared sizes are the server's word: past the caps nothing is downloaded, so no buffer
// of the declared size is ever asked for.
TEST(CloudBackupRemoteRepositoryTest, DeclaredSizesPastTheCapsAreRefusedBeforeAnyObjectIsDownloaded) {
    RemoteRig rig;
    const QString readPath = remoteBase + QStringLiteral("/w-harbour/read");
    const QString objectsPath = remoteBase + QStringLiteral("/w-harbour/objects/");
    // The number gives each object a path and a digest of its own: 1 yields chapters/c1.md and
    // sixty-four times "b". It must stay between 0 and 5, as 6 would give "g", which is no hex
    // digit.
    const auto object = [](int n, qint64 size) {
        return PortableBackupObject{QStringLiteral("chapters/c%1.md").arg(n), QString(64, QLatin1Char(char('a' + n))), size,
                                    QStringLiteral("text/markdown")};
    };
    // Serves a manifest that truly lists the given objects, then reports how readArchive ended and
    // how many downloads it asked for. No reply is scripted for the objects themselves, since the
    // refusals must come before they are requested.
    const auto readWith = [&](const QList<PortableBackupObject> &objects, std::optional<qint64> manifestSize = std::nullopt) {
        const QByteArray manifestBytes = PortableWorkBackupManifest(objects, remoteWork, Json::object()).encode();
        PortableBackupObject manifest =
            portableBackupObjectForBytes(manifestBytes, QStringLiteral("manifest.json"), QStringLiteral("application/json"));
        // Only the declared size is changed. The digest and the scripted bytes stay right, so a
        // refusal can rest on the declaration alone.
        if (manifestSize) manifest.sizeBytes = *manifestSize;
        Json declared = Json::array();
        for (const PortableBackupObject &each : objects) declared.push_back(each.toJson());
        rig.backEnd.clearScripts();
        // Downloads are counted from the log, so requests of an earlier call must be gone before
        // this one starts.
        rig.backEnd.clearLog();
        rig.backEnd.script(QStringLiteral("GET"), readPath,
                           {Reply::json(200, Json{{"manifest", manifest.toJson()}, {"objects", declared}})});
        rig.backEnd.script(QStringLiteral("GET"), objectsPath + manifest.sha256,
                           {Reply::text(200, manifestBytes, "application/octet-stream")});
        const std::string outcome = rig.outcome([&] { blockingWait(rig.client->readArchive(remoteWork)); });
        // Downloads asked for, the manifest's included.
        qsizetype downloads = 0;
        for (const test::FakeRequest &request : rig.backEnd.requests()) {
            if (request.apiPath.startsWith(objectsPath)) ++downloads;
        }
        return std::make_pair(outcome, downloads);
    };
    const qint64 cap = InkvaleCloudBackupRepository::objectMaxBytes;
    const std::string refused = "remote:cloud_backup_archive_too_large/null";
    // Only the manifest is fetched: one object past its cap, or all of them past the total.
    EXPECT_EQ(readWith({object(1, 10), object(2, cap + 1)}), std::make_pair(refused, qsizetype(1)));
    QList<PortableBackupObject> many;
    // Adds objects of exactly the allowed size until their sum passes the total, so only the sum
    // can be at fault. With a cap of 4 and a total of 10, n would run over 0, 1 and 2, giving
    // three objects and 12 bytes.
    for (int n = 0; n * cap <= InkvaleCloudBackupRepository::archiveMaxBytes; ++n) many << object(n, cap);
    EXPECT_EQ(readWith(many), std::make_pair(refused, qsizetype(1)));
    // A manifest declared past the answer cap is not fetched either.
    EXPECT_EQ(readWith({object(1, 10)}, InkvaleCloudBackupRepository::answerMaxBytes + 1),
              std::make_pair(refused, qsizetype(0)));
    // Within the caps the object is asked for too (the server has none).
    EXPECT_EQ(readWith({object(1, 10)}).second, 2);
}

TEST(CloudBackupRemoteRepositoryTest, HostileIdsStayOneSegmentOrAreRefused) {
    RemoteRig rig;
    // An empty path marks an id that must be refused without a request. Slashes are escaped so
    // that the id stays one segment, and the percent sign is escaped too: "%2F" becomes "%252F",
    // which decodes once to the id as given. A lone dot has no such way out, since URL handling
    // treats its escaped form as a dot as well, and an empty id would leave no segment at all.
    const struct {
        QString id;
        std::string expected;
        QString path;
    } cases[] = {
        {QStringLiteral("../../user/account"), "none", remoteBase + QStringLiteral("/..%2F..%2Fuser%2Faccount")},
        {QStringLiteral("a/b"), "none", remoteBase + QStringLiteral("/a%2Fb")},
        {QStringLiteral("%2F"), "none", remoteBase + QStringLiteral("/%252F")},
        {QStringLiteral("."), "other:path_segment_invalid", {}},
        {QString(), "other:path_segment_invalid", {}},
    };
    for (const auto &c : cases) {
        rig.backEnd.clearLog();
        std::string result;
        const std::string failure =
            rig.outcome([&] { result = blockingWait(rig.client->getWork(c.id)) ? "some" : "none"; });
        EXPECT_EQ(failure == "ok" ? result : failure, c.expected) << c.id.toStdString();
        const QList<test::FakeRequest> requests = rig.backEnd.requests();
        if (c.path.isEmpty()) {
            EXPECT_TRUE(requests.isEmpty()) << c.id.toStdString();
        } else {
            ASSERT_EQ(requests.size(), 1) << c.id.toStdString();
            EXPECT_EQ(requests[0].apiPath, c.path);
        }
        // The log is emptied again so that the loop below sees the deletion's requests only. For a
        // refused id the expected path is empty, so a request sent in spite of the refusal fails
        // the comparison.
        rig.backEnd.clearLog();
        rig.outcome([&] { blockingWait(rig.client->deleteWork(c.id)); });
        for (const test::FakeRequest &request : rig.backEnd.requests()) EXPECT_EQ(request.apiPath, c.path);
    }
    // Session ids become path segments as well and fall under the same rule, here with the double
    // dot.
    EXPECT_EQ(rig.outcome([&] { blockingWait(rig.client->commit(QStringLiteral(".."))); }), "other:path_segment_invalid");
}

TEST(CloudBackupRemoteRepositoryTest, ARequestEndsWhenNoByteMovesForTheLimitButASlowOneCompletes) {
    // The limit of 400 ms sits between the two replies: the first falls silent for good, the
    // second never pauses for longer than 250 ms.
    RemoteRig rig(400);
    Reply stalled;
    stalled.parts = {{QByteArray("{\"items\":"), 0}};
    stalled.holdOpenAfterParts = true;
    rig.backEnd.script(QStringLiteral("GET"), remoteBase, {stalled});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(rig.outcome([&] { blockingWait(rig.client->listWorks()); }), "timeout");
    // The bound is far above 400 ms to allow for a slow machine, yet low enough to show that a
    // limit ended the wait.
    EXPECT_LT(timer.elapsed(), 5000);
    Reply slow;
    // The six pieces join to {"items":[]}. The five gaps between them alone take 1250 ms, three
    // times the limit, so a limit on the whole request would end it early; each byte that arrives
    // has to start the count anew.
    for (const char *piece : {"{\"it", "ems\"", ":", "[", "]", "}"}) slow.parts.append({QByteArray(piece), 250});
    rig.backEnd.script(QStringLiteral("GET"), remoteBase, {slow});
    timer.restart();
    EXPECT_EQ(rig.outcome([&] { blockingWait(rig.client->listWorks()); }), "ok");
    // The lower bound proves that the reply was really spread out and did not arrive at once. It
    // lies just under the 1250 ms of the gaps to leave room for timer rounding.
    EXPECT_GE(timer.elapsed(), 1200);
}

// The body of a work's 404 is never read: the client hangs up on a server that keeps
// sending it, well before the inactivity limit would end the request.
TEST(CloudBackupRemoteRepositoryTest, ANotFoundThatKeepsSendingIsGivenUpAtOnce) {
    // With a limit of 30 seconds, an end within 10 cannot be the inactivity timeout.
    RemoteRig rig(30'000);
    Reply endless = Reply::streamed({QByteArray(64 * 1024, 'x'), QByteArray(64 * 1024, 'y')}, 0, "text/plain");
    endless.status = 404;
    endless.holdOpenAfterParts = true;
    const QString path = remoteBase + QStringLiteral("/w-harbour");
    rig.backEnd.script(QStringLiteral("GET"), path, {endless});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(rig.outcome([&] { EXPECT_FALSE(blockingWait(rig.client->getWork(remoteWork))); }), "ok");
    EXPECT_LT(timer.elapsed(), 10'000);
    // The server notices the closed connection only after the client's call has returned, so the
    // hang-up is waited for instead of checked once.
    EXPECT_TRUE(test::waitUntil([&] { return rig.backEnd.server().hangUps().contains(test::FakeBackEnd::basePath + path); }, 5000));
}

// An answer streamed without a length is given up as soon as it passes the answer cap: the
// client hangs up on a server that keeps sending, long before the inactivity limit.
TEST(CloudBackupRemoteRepositoryTest, AStreamedAnswerWithoutALengthIsGivenUpPastTheCap) {
    RemoteRig rig(30'000);
    // The first piece opens a plausible JSON answer and is left out of the count. Pieces of 1 MiB
    // follow until they pass the cap by themselves: for a cap of 3 MiB that would be four.
    QList<QByteArray> pieces{R"({"items":[")"};
    const QByteArray megabyte(1024 * 1024, 'x');
    while (qint64(pieces.size() - 1) * megabyte.size() <= InkvaleCloudBackupRepository::answerMaxBytes) pieces << megabyte;
    Reply endless = Reply::streamed(pieces, 0, "application/json");
    // The connection stays open after the last piece, so the client cannot take the end of the
    // stream for the end of the answer and has to stop by counting.
    endless.holdOpenAfterParts = true;
    rig.backEnd.script(QStringLiteral("GET"), remoteBase, {endless});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(rig.outcome([&] { blockingWait(rig.client->listWorks()); }), "remote:cloud_backup_response_invalid/null");
    EXPECT_LT(timer.elapsed(), 10'000);
    EXPECT_TRUE(test::waitUntil([&] { return rig.backEnd.server().hangUps().contains(test::FakeBackEnd::basePath + remoteBase); }, 5000));
}

TEST(CloudBackupRemoteRepositoryTest, TheCellularChoiceIsTheExactTextTrue) {
    BackupDevice device;
    CloudBackupNetworkPreferences preferences(device.database);
    const QString key = CloudBackupNetworkPreferences::cellularKeyPrefix + QStringLiteral("u1");
    // No row is stored yet, and a missing choice must read as no: mobile data is used only after
    // an explicit yes.
    EXPECT_FALSE(blockingWait(preferences.allowsCellular(QStringLiteral("u1"))));
    for (const auto &[stored, expected] : {std::pair{"true", true}, {"TRUE", false}, {"\"true\"", false}, {"false", false}}) {
        // Each round writes over the same row, past the preferences object. The changing answers
        // thus also show that it reads the database again on each call and keeps no earlier value.
        device.exec(QStringLiteral("INSERT OR REPLACE INTO app_settings_entries (key, value_json, updated_at) VALUES (?, ?, 1)"),
                    {SqlValue(key), SqlValue(QString::fromLatin1(stored))});
        EXPECT_EQ(blockingWait(preferences.allowsCellular(QStringLiteral("u1"))), expected) << stored;
    }
    blockingWait(preferences.setAllowsCellular(QStringLiteral("u1"), true));
    // Reads the column directly, because going through allowsCellular would not show the stored
    // form. It must be the bare word, since the quoted variant was refused above.
    EXPECT_EQ(blockingWait(device.database->select(QStringLiteral("SELECT value_json FROM app_settings_entries WHERE key = ?"),
                                                   {SqlValue(key)}))
                  .at(0, 0)
                  .text(),
              QStringLiteral("true"));
    blockingWait(preferences.setAllowsCellular(QStringLiteral("u1"), false));
    EXPECT_FALSE(blockingWait(preferences.allowsCellular(QStringLiteral("u1"))));
    // These plain-text rows are never read as settings.
    device.exec(QStringLiteral("INSERT INTO app_settings_entries (key, value_json, updated_at) VALUES "
                               "('cloud_backup.v1.device_id', 'plain id', 1)"));
    // The text "plain id" is not valid JSON although its column is named for JSON. Loading the app
    // settings has to pass over such rows, or one of them would make all settings unreadable.
    EXPECT_NO_THROW(blockingWait(DatabaseAppSettingsRepository(device.database).load()));
}

} // namespace
