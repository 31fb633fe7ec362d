/*
 * Runs the cloud backup client, the migration status client and the batch gathering function
 * against a fake HTTP server on the loopback, and checks both what they return and which requests
 * reached the server. The fixture signs in a session and builds clients that share that session
 * and a manual clock, so a timeout passes only when a test advances the clock. The fake server
 * answers from its own model unless a test has scripted replies for a method and path. Failures
 * are compared as text holding the exception name and its code, so a wrong exception type fails a
 * check just as a wrong code does.
 */
#include "features/migration/application/legacy_ikvx_cloud_batch_migration_coordinator.h"
#include "features/migration/data/legacy_cloud_backup_repository.h"
#include "features/migration/data/legacy_migration_status_repository.h"

#include "fake_back_end.h"
#include "manual_clock.h"
#include "migration_test_support.h"
#include "test_support.h"

#include "../settings/settings_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;

// These paths leave out the base address. They serve as keys for scripted replies and as filters
// on the request log; a single download adds a slash and the file's id to listPath.
const QString listPath = QStringLiteral("/migration/dav-odure/cloud-backups");
const QString sourcesPath = QStringLiteral("/migration/dav-odure/cloud-backups/sources");
const QString statusPath = QStringLiteral("/migration/dav-odure/status");

// The text form of how a task ends: its exception, or "ok".
template <typename T>
QString outcomeOf(QCoro::Task<T> task) {
    // Only AppException becomes text; another kind of exception leaves the helper and fails the
    // test. The task's value is dropped, so "ok" says that it finished, not what it returned.
    try {
        blockingWait(std::move(task));
    } catch (const AppException &error) {
        return error.toString();
    }
    return QStringLiteral("ok");
}

// The same, awaited, for a task the test lets run while it moves the clock.
template <typename T>
QCoro::Task<QString> outcomeLater(QCoro::Task<T> task) {
    // The task is a by-value parameter, so it lives in this coroutine's frame while the test goes
    // on to move the clock.
    try {
        co_await std::move(task);
    } catch (const AppException &error) {
        co_return error.toString();
    }
    co_return QStringLiteral("ok");
}

// Builds the whole expected text, so auth_required becomes
// LegacyCloudBackupRepositoryException(auth_required). Spaces inside the code are kept, which lets
// the table below tell a trimmed code from an untrimmed one.
QString backupCode(const QString &code) { return QStringLiteral("LegacyCloudBackupRepositoryException(") + code + QLatin1Char(')'); }
QString statusCode(const QString &code) {
    return QStringLiteral("LegacyMigrationStatusRepositoryException(") + code + QLatin1Char(')');
}

// Each test gets its own server, account, session and clock, so scripts, logs and sign-in state
// don't carry over from one test to the next.
class LegacyCloudBackupClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd.accounts().seedDemo();
        writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
        ASSERT_TRUE(writer);
        // Documents that the tests add under owner 42 belong to this account through this link.
        // Without it the server answers legacy_account_not_linked, as the end of the first test
        // shows.
        writer->legacyUserId = 42;
        token = backEnd.accounts().issueTokens(writer->id).jwt;
        // The padding is deliberate: the tests that keep this sign-in send requests with a token
        // that has to be trimmed first, and the first test compares the header with the bare
        // token.
        session->signIn(QStringLiteral("  ") + token + QStringLiteral(" "));
    }

    // The suffix goes straight after the server's address. Passing "/" gives a base that ends in a
    // slash, which must not turn into a double slash once an API path is joined to it.
    std::shared_ptr<UserAuthFeatureConfig> config(const QString &suffix = {}) {
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = backEnd.baseUrl() + suffix;
        // A different address from the production one, so a client that picked the development
        // base would not reach the fake server and its checks would fail.
        addresses.devApiBaseUrl = QStringLiteral("http://127.0.0.1:9/unused");
        return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
    }
    std::shared_ptr<InkvaleLegacyCloudBackupRepository> backups(const QString &suffix = {}) {
        return std::make_shared<InkvaleLegacyCloudBackupRepository>(config(suffix), session, clock);
    }
    std::shared_ptr<InkvaleLegacyMigrationStatusRepository> status(const QString &suffix = {}) {
        return std::make_shared<InkvaleLegacyMigrationStatusRepository>(config(suffix), session, clock);
    }

    FakeBackEnd backEnd;
    // Points at the account kept by the fake server and is not owned here. A change made through
    // it shows in the server's later answers.
    FakeUser *writer = nullptr;
    QString token;
    // Handed to the clients when they are built. Real waiting does not use up their timeout; only
    // advance does.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FeedbackSession> session = std::make_shared<FeedbackSession>();
};

TEST_F(LegacyCloudBackupClientsTest, ReadTheLinkedAccountWithOneTrimmedBearerHeaderAndNoDoubledSlash) {
    backEnd.legacyMigration().seedDemo();
    // The id holds a slash and a space so that the download has to percent-encode it as one path
    // segment. The old date puts it last in the list, at index 4, after the four demo files.
    backEnd.legacyMigration().add(42, QStringLiteral("slash.ikvx"), "odd id", QStringLiteral("2020-01-01T00:00:00Z"),
                                  QStringLiteral("a/b c"));
    backEnd.legacyMigration().pendingProvider = QStringLiteral(" wechat ");
    const auto repository = backups(QStringLiteral("/"));

    EXPECT_EQ(blockingWait(repository->listSources()),
              (QList<LegacyCloudBackupSource>{{QStringLiteral("dav-odure-cloud"), QStringLiteral("云端备份")}}));
    const LegacyCloudBackupPage page = blockingWait(repository->listBackups());
    ASSERT_EQ(page.items.size(), 5);
    EXPECT_FALSE(page.nextCursor);
    // Newest first: the latest copy of the same old work comes before the older one.
    EXPECT_EQ(page.items.at(0).name, QStringLiteral("雾港旧稿.ikvx"));
    EXPECT_EQ(page.items.at(0).id, QStringLiteral("doc-1"));
    EXPECT_EQ(page.items.at(1).id, QStringLiteral("doc-2"));
    EXPECT_EQ(blockingWait(repository->download(page.items.at(4))).bytes, QByteArray("odd id"));
    EXPECT_EQ(blockingWait(repository->download(page.items.at(0))).bytes, FakeLegacyMigrationModel::demoDocument(false));

    const LegacyMigrationLinkStatus linked = blockingWait(status(QStringLiteral("/"))->readLinkStatus());
    // The id arrives as text, the time is read as UTC, and the provider that was set with spaces
    // around it comes back trimmed.
    EXPECT_EQ(linked, (LegacyMigrationLinkStatus{true, QStringLiteral("42"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC),
                                                 QStringLiteral("wechat")}));

    const QList<FakeRequest> sent = backEnd.requests();
    // One request each for the sources, the list, the two downloads and the status. Index 2 is
    // therefore the first download, the one whose id needs encoding.
    ASSERT_EQ(sent.size(), 5);
    for (const FakeRequest &request : sent) {
        EXPECT_EQ(request.method, QStringLiteral("GET"));
        EXPECT_FALSE(request.path.contains(QLatin1String("//"))) << request.path.toStdString();
        EXPECT_EQ(request.header("Authorization"), "Bearer " + token.toUtf8());
        EXPECT_FALSE(request.header("Content-Type"));
    }
    EXPECT_EQ(sent.at(2).apiPath, QStringLiteral("/migration/dav-odure/cloud-backups/a%2Fb%20c"));

    // The log was copied before this step, so the calls below don't disturb the count above. Not
    // being linked is a normal answer for the status client and gives a default value, while the
    // backup client reports it as an error.
    writer->legacyUserId.reset();
    EXPECT_EQ(blockingWait(status()->readLinkStatus()), LegacyMigrationLinkStatus{});
    EXPECT_EQ(outcomeOf(repository->listSources()), backupCode(QStringLiteral("legacy_account_not_linked")));
}

// Covers the checks made before a request leaves, in the order missing token, unusable id, closed
// client. The session is changed under clients that already exist, so they have to read the token
// at call time and not keep the one from their construction.
TEST_F(LegacyCloudBackupClientsTest, NoTokenSendsNothingAndABadIdIsRefusedBeforeSending) {
    const auto repository = backups();
    const auto reader = status();
    for (const QString &jwt : {QString(), QStringLiteral("   ")}) {
        session->signIn(jwt);
        EXPECT_EQ(outcomeOf(repository->listSources()), backupCode(QStringLiteral("auth_required")));
        EXPECT_EQ(outcomeOf(repository->listBackups(QStringLiteral("c"))), backupCode(QStringLiteral("auth_required")));
        EXPECT_EQ(outcomeOf(repository->download({QStringLiteral("doc-1"), QStringLiteral("a")})), backupCode(QStringLiteral("auth_required")));
        EXPECT_EQ(outcomeOf(reader->readLinkStatus()), statusCode(QStringLiteral("auth_required")));
    }
    session->signOut();
    EXPECT_EQ(outcomeOf(reader->readLinkStatus()), statusCode(QStringLiteral("auth_required")));
    session->signIn(token);
    // An empty id would address the list itself, and "." or ".." are dot segments that URL
    // handling may resolve away. With "..", the path would climb from cloud-backups to its parent.
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_EQ(outcomeOf(repository->download({id, QStringLiteral("a")})), backupCode(QStringLiteral("legacy_cloud_backup_response_invalid")));
    }
    // Covers the twelve calls so far: four for each of the two blank tokens, one after signing out
    // and three with a bad id.
    EXPECT_TRUE(backEnd.requests().isEmpty());
    // A token the server does not know is its 401.
    session->signIn(QStringLiteral("not-a-token"));
    EXPECT_EQ(outcomeOf(reader->readLinkStatus()), statusCode(QStringLiteral("unauthorized")));
    // A closed client sends nothing more.
    session->signIn(token);
    // The call answered with 401 did reach the server, so the log is emptied before the check that
    // closed clients send nothing. The valid token is back as well, so the code below comes from
    // closing and not from a missing sign-in.
    backEnd.clearLog();
    repository->close();
    reader->close();
    EXPECT_EQ(outcomeOf(repository->listSources()), backupCode(QStringLiteral("network_unavailable")));
    EXPECT_EQ(outcomeOf(reader->readLinkStatus()), statusCode(QStringLiteral("network_unavailable")));
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

// Feeds single scripted answers to the clients and checks how each is read: first a table of
// outcomes, then the exact values for fields that may be blank, missing or of the wrong kind.
TEST_F(LegacyCloudBackupClientsTest, AnswersAreReadByTheirRules) {
    // A null next leaves the nextCursor key out of the body altogether, so the null cases here
    // stand for an absent cursor and not for a JSON null.
    const auto page = [](Json items, Json next) {
        Json body = {{"items", std::move(items)}};
        if (!next.is_null()) body["nextCursor"] = std::move(next);
        return Reply::json(200, body);
    };
    // The size and modifiedAt values have the wrong kind on purpose. The page must still be
    // accepted, because only id, name and source decide whether an item is valid, and the name
    // keeps its spaces.
    const Json one = Json::array({{{"id", "d1"}, {"name", " a.ikvx "}, {"source", "s"}, {"size", "big"}, {"modifiedAt", 3}}});
    const Reply redirect{302, "", "text/plain", {{"Location", "https://elsewhere.example/steal"}}};
    // The path also chooses which client method is called, and the name labels a failure, since
    // all cases share the same few checks.
    struct Case {
        const char *name;
        QString path;
        Reply reply;
        QString expected;
    };
    // An answer that is not a success gives the code from its error field, or the client's own
    // request_failed code when that field is blank or the body is not JSON. The 302 counts as such
    // a failure and is not followed. A success of the wrong shape gives response_invalid, and one
    // bad entry rejects the whole list. An empty list of sources is fine, but an empty page that
    // still offers a cursor is not.
    const std::vector<Case> cases = {
        {"backup error kept untrimmed", listPath, Reply::json(400, {{"error", " x "}}), backupCode(QStringLiteral(" x "))},
        {"status error trimmed", statusPath, Reply::json(400, {{"error", " x "}}), statusCode(QStringLiteral("x"))},
        {"blank error", listPath, Reply::json(500, {{"error", "  "}}), backupCode(QStringLiteral("legacy_cloud_backup_request_failed"))},
        {"HTML 502", listPath, Reply::text(502, "<html>bad gateway</html>", "text/html"),
         backupCode(QStringLiteral("legacy_cloud_backup_request_failed"))},
        {"status HTML 502", statusPath, Reply::text(502, "<html>bad gateway</html>", "text/html"),
         statusCode(QStringLiteral("legacy_migration_status_request_failed"))},
        {"302 elsewhere", listPath, redirect, backupCode(QStringLiteral("legacy_cloud_backup_request_failed"))},
        {"one blank label", sourcesPath, Reply::json(200, {{"sources", Json::array({{{"id", "a"}, {"label", "x"}}, {{"id", "b"}, {"label", " "}}})}}),
         backupCode(QStringLiteral("legacy_cloud_backup_response_invalid"))},
        {"sources not a list", sourcesPath, Reply::json(200, {{"sources", "a"}}), backupCode(QStringLiteral("legacy_cloud_backup_response_invalid"))},
        {"sources empty", sourcesPath, Reply::json(200, {{"sources", Json::array()}}), QStringLiteral("ok")},
        {"not JSON", listPath, Reply::text(200, "{\"items\":"), backupCode(QStringLiteral("legacy_cloud_backup_response_invalid"))},
        {"an array", listPath, Reply::text(200, "[]", "application/json"), backupCode(QStringLiteral("legacy_cloud_backup_response_invalid"))},
        {"item without source", listPath, page(Json::array({{{"id", "d"}, {"name", "n"}}}), nullptr),
         backupCode(QStringLiteral("legacy_cloud_backup_response_invalid"))},
        {"item with blank id", listPath, page(Json::array({{{"id", " "}, {"name", "n"}, {"source", "s"}}}), nullptr),
         backupCode(QStringLiteral("legacy_cloud_backup_response_invalid"))},
        {"cursor absent", listPath, page(one, nullptr), QStringLiteral("ok")},
        {"empty page with a cursor", listPath, page(Json::array(), "next"), backupCode(QStringLiteral("legacy_cloud_backup_response_invalid"))},
        {"linked as text", statusPath, Reply::json(200, {{"linked", "true"}}), statusCode(QStringLiteral("legacy_migration_status_response_invalid"))},
        {"linked absent", statusPath, Reply::json(200, Json::object()), statusCode(QStringLiteral("legacy_migration_status_response_invalid"))},
        {"linked without id", statusPath, Reply::json(200, {{"linked", true}, {"legacyUserId", " "}}),
         statusCode(QStringLiteral("legacy_migration_status_response_invalid"))},
        {"id as a number", statusPath, Reply::json(200, {{"linked", true}, {"legacyUserId", 42}}),
         statusCode(QStringLiteral("legacy_migration_status_response_invalid"))},
        {"verified soon", statusPath, Reply::json(200, {{"linked", true}, {"legacyUserId", "42"}, {"verifiedAt", "soon"}}),
         statusCode(QStringLiteral("legacy_migration_status_response_invalid"))},
        {"status not JSON", statusPath, Reply::text(200, "linked"), statusCode(QStringLiteral("legacy_migration_status_response_invalid"))},
    };
    const auto repository = backups();
    const auto reader = status();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backEnd.script(QStringLiteral("GET"), c.path, {c.reply});
        if (c.path == statusPath) {
            EXPECT_EQ(outcomeOf(reader->readLinkStatus()), c.expected);
        } else if (c.path == sourcesPath) {
            EXPECT_EQ(outcomeOf(repository->listSources()), c.expected);
        } else {
            EXPECT_EQ(outcomeOf(repository->listBackups()), c.expected);
        }
        // Dropping what is left keeps one case's reply from answering the next case on the same
        // path.
        backEnd.clearScripts();
    }
    // Kept as sent, and the cursor only when it is a text that is not blank.
    for (const Json &next : {Json(nullptr), Json(""), Json("  "), Json(7)}) {
        backEnd.script(QStringLiteral("GET"), listPath, {page(one, next)});
        const LegacyCloudBackupPage read = blockingWait(repository->listBackups());
        // The four cursors, absent, empty, blank and numeric, read as no further page and not as
        // an error, while the item comes through with its name untrimmed.
        EXPECT_EQ(read, (LegacyCloudBackupPage{{{QStringLiteral("d1"), QStringLiteral(" a.ikvx ")}}, std::nullopt})) << next.dump();
    }
    backEnd.script(QStringLiteral("GET"), listPath, {page(one, " o 1 ")});
    EXPECT_EQ(blockingWait(repository->listBackups()).nextCursor, QStringLiteral(" o 1 "));
    backEnd.clearLog();
    // The server doesn't know this cursor, so its refusal is expected; the point is how it was
    // sent. Unless "&" and "=" are encoded, the query would split into cursor=o and x=1, which the
    // count of one query item rules out.
    EXPECT_EQ(outcomeOf(repository->listBackups(QStringLiteral("o&x=1"))), backupCode(QStringLiteral("legacy_cloud_backup_cursor_invalid")));
    EXPECT_EQ(backEnd.requests().at(0).queryValues(QStringLiteral("cursor")), QStringList{QStringLiteral("o&x=1")});
    EXPECT_EQ(backEnd.requests().at(0).queryItems.size(), 1);

    backEnd.script(QStringLiteral("GET"), statusPath, {Reply::json(200, {{"linked", true}, {"legacyUserId", " 42 "}, {"verifiedAt", " "},
                                                                        {"pendingProvider", 3}})});
    // The id is trimmed to 42. A blank time and a provider of the wrong kind both become empty
    // values, whereas the time "soon" in the table above makes the whole answer invalid.
    EXPECT_EQ(blockingWait(reader->readLinkStatus()),
              (LegacyMigrationLinkStatus{true, QStringLiteral("42"), std::nullopt, std::nullopt}));
    // Any 2xx download is the body as it is, whatever it holds.
    backEnd.script(QStringLiteral("GET"), listPath + QStringLiteral("/x"), {Reply::text(203, "<html>", "text/html")});
    EXPECT_EQ(blockingWait(repository->download({QStringLiteral("x"), QStringLiteral("x")})).bytes, QByteArray("<html>"));
}

// Each way a transfer can go wrong has to end in a code of the client's own exception: a body over
// the cap, a dropped connection, and an answer that starts and stops or never comes.
TEST_F(LegacyCloudBackupClientsTest, LargeStalledAndBrokenAnswersEndInACode) {
    const auto repository = backups();
    const auto reader = status();
    const QString filePath = listPath + QStringLiteral("/big");
    const LegacyCloudBackupRemoteFile big{QStringLiteral("big"), QStringLiteral("big.ikvx")};
    // 33 MiB lies above the cap, so the download fails with its own code and does not hand back a
    // shortened file.
    backEnd.script(QStringLiteral("GET"), filePath,
                   {Reply::text(200, QByteArray(33 * 1024 * 1024, 'x'), "application/octet-stream")});
    EXPECT_EQ(outcomeOf(repository->download(big)), backupCode(QStringLiteral("legacy_cloud_backup_download_too_large")));
    // Exactly the cap passes.
    backEnd.script(QStringLiteral("GET"), filePath,
                   {Reply::text(200, QByteArray(InkvaleLegacyCloudBackupRepository::maxDownloadBytes, 'y'), "application/octet-stream")});
    EXPECT_EQ(blockingWait(repository->download(big)).bytes.size(), InkvaleLegacyCloudBackupRepository::maxDownloadBytes);

    // The network layer sends a GET whose connection dropped once more by itself.
    backEnd.script(QStringLiteral("GET"), statusPath, {Reply::reset(), Reply::reset()});
    EXPECT_EQ(outcomeOf(reader->readLinkStatus()), statusCode(QStringLiteral("network_unavailable")));
    backEnd.script(QStringLiteral("GET"), filePath, {Reply::reset(), Reply::reset()});
    EXPECT_EQ(outcomeOf(repository->download(big)), backupCode(QStringLiteral("network_unavailable")));

    // A head and a trickle that then stops, and no answer at all: both given up after 30 s.
    Reply trickle = Reply::streamed({"ab"}, 0, "application/octet-stream");
    // The connection stays open after "ab", so the client sees neither an end nor an error and
    // only the timeout can finish the download. Having received some bytes must not save it.
    trickle.holdOpenAfterParts = true;
    // Whether the network layer tried a dropped GET once more depends on the connection it had.
    backEnd.clearScripts();
    backEnd.clearLog();
    backEnd.script(QStringLiteral("GET"), filePath, {trickle});
    backEnd.script(QStringLiteral("GET"), statusPath, {Reply::noAnswer()});
    // Both calls run side by side, so one movement of the clock tests both timeouts.
    auto download = startDetached(outcomeLater(repository->download(big)));
    auto linked = startDetached(outcomeLater(reader->readLinkStatus()));
    // The clock may move only once both requests have arrived; otherwise time could pass before
    // the calls had begun to wait. The emptied log makes a count of one mean this very request.
    ASSERT_TRUE(waitUntil([&] {
        return backEnd.requests(QStringLiteral("GET"), filePath).size() == 1 && backEnd.requests(QStringLiteral("GET"), statusPath).size() == 1;
    })) << backEnd.requests().size();
    // One millisecond short of the limit, neither call may have ended. The short real wait lets
    // the event loop run, so a result that came too early would show up here.
    clock->advance(PlainApiClient::defaultTimeoutMs - 1);
    QTest::qWait(50);
    EXPECT_FALSE(download->has_value());
    EXPECT_FALSE(linked->has_value());
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return download->has_value() && linked->has_value(); }));
    // The first star reaches the shared result and the second the value inside it, which is
    // present because the wait above has succeeded.
    EXPECT_EQ(**download, backupCode(QStringLiteral("network_timeout")));
    EXPECT_EQ(**linked, statusCode(QStringLiteral("network_timeout")));
}

// Joins id and name, because two demo files share a name and only the id tells them apart.
QStringList namesOf(const QList<LegacyIkvxCloudBatchCandidate> &candidates) {
    QStringList names;
    for (const LegacyIkvxCloudBatchCandidate &candidate : candidates) names << candidate.id + QLatin1Char(':') + candidate.name;
    return names;
}

// Gathering treats two kinds of trouble differently. A single file that can't be fetched or read
// becomes a failure entry and the rest go on, while a broken limit or a bad list ends the whole
// run with an exception.
TEST_F(LegacyCloudBackupClientsTest, GatheringPagesDownloadsAndListsWhatFails) {
    const auto repository = backups();
    FakeLegacyMigrationModel &model = backEnd.legacyMigration();
    // Gives the result of a run that is expected to succeed. Runs that should throw call the
    // function directly through outcomeOf.
    const auto gather = [&](LegacyCloudBatchGatheringLimits limits = {}) {
        return blockingWait(gatherLegacyCloudBatchCandidates(repository, limits));
    };
    // None.
    LegacyCloudBatchGathering none = gather();
    EXPECT_TRUE(none.candidates.isEmpty());
    EXPECT_TRUE(none.failures.isEmpty());

    // The demo's four over three pages with 41 more: the Latin-1 one and one gone are listed, the rest go on.
    model.seedDemo(41);
    // Replaces the answer for one file in the middle of the list, so the test shows that the files
    // after it are still gathered.
    backEnd.script(QStringLiteral("GET"), listPath + QStringLiteral("/doc-7"), {Reply::json(404, {{"error", "legacy_cloud_backup_not_found"}})});
    backEnd.clearLog();
    const LegacyCloudBatchGathering three = gather();
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), listPath).size(), 3);
    // 45 files were listed, 4 from the demo and 41 more; without the two failures 43 remain.
    ASSERT_EQ(three.candidates.size(), 43);
    EXPECT_EQ(namesOf(three.candidates).mid(0, 3),
              (QStringList{QStringLiteral("doc-1:雾港旧稿.ikvx"), QStringLiteral("doc-2:雾港旧稿.ikvx"), QStringLiteral("doc-3:残篇.ikvx")}));
    EXPECT_EQ(three.candidates.at(0).content, QString::fromUtf8(FakeLegacyMigrationModel::demoDocument(false)));
    // Failures keep the order of the list. For doc-7 the server's own code is passed on, while
    // doc-4 downloads well but its bytes can't be read as text, so it gets the general recovery
    // code.
    EXPECT_EQ(three.failures,
              (QList<LegacyCloudBatchGatheringFailure>{
                  {QStringLiteral("doc-4"), QStringLiteral("损坏.ikvx"), QStringLiteral("unexpected_cloud_backup_recovery_failure")},
                  {QStringLiteral("doc-7"), QStringLiteral("旧稿 3.ikvx"), QStringLiteral("legacy_cloud_backup_not_found")}}));

    // The downloads together must stay below the byte cap.
    LegacyCloudBatchGatheringLimits small;
    // The cap is twice the size of one demo document, far less than the listed files add up to.
    // Exceeding it throws and discards what was already gathered.
    small.maxTotalBytes = FakeLegacyMigrationModel::demoDocument(false).size() * 2;
    EXPECT_EQ(outcomeOf(gatherLegacyCloudBatchCandidates(repository, small)), backupCode(QStringLiteral("legacy_cloud_backup_too_large")));

    // 500 files pass, 501 stop before any download.
    model.documents.clear();
    // The files share name, content and date, and 500 candidates still come out, so entries that
    // look alike are not merged.
    for (int index = 0; index < 500; ++index) model.add(42, QStringLiteral("f.ikvx"), "{}", QStringLiteral("2024-01-01T00:00:00Z"));
    EXPECT_EQ(gather().candidates.size(), 500);
    model.add(42, QStringLiteral("f.ikvx"), "{}", QStringLiteral("2024-01-01T00:00:00Z"));
    backEnd.clearLog();
    EXPECT_EQ(outcomeOf(gatherLegacyCloudBatchCandidates(repository)), backupCode(QStringLiteral("legacy_cloud_backup_too_many_files")));
    // With 20 files to a page, 501 files take 25 full pages and one more, which makes 26 list
    // requests and leaves none for downloads.
    EXPECT_EQ(backEnd.requests().size(), 26);

    // A cursor handed out twice would page forever.
    const Json first = {{"items", Json::array({{{"id", "d1"}, {"name", "a"}, {"source", "s"}}})}, {"nextCursor", "same"}};
    // The first page hands out "same" and the page fetched with it hands out "same" again. The
    // repeat is noticed on that second page, so two replies are enough.
    backEnd.script(QStringLiteral("GET"), listPath, {Reply::json(200, first), Reply::json(200, first)});
    EXPECT_EQ(outcomeOf(gatherLegacyCloudBatchCandidates(repository)), backupCode(QStringLiteral("legacy_cloud_backup_response_invalid")));
}

// A timeout inside a batch counts as the failure of one file. The run has to continue with the
// remaining files and keep the ones it already has.
TEST_F(LegacyCloudBackupClientsTest, AStalledDownloadIsListedAfterItsTimeAndTheOthersFollow) {
    const auto repository = backups();
    backEnd.legacyMigration().seedDemo();
    backEnd.script(QStringLiteral("GET"), listPath + QStringLiteral("/doc-2"), {Reply::noAnswer()});
    auto gathered = startDetached(gatherLegacyCloudBatchCandidates(repository));
    // Waits until the request for doc-2 has reached the server, so the clock moves while that
    // download is pending.
    ASSERT_TRUE(waitUntil([&] { return !backEnd.requests(QStringLiteral("GET"), listPath + QStringLiteral("/doc-2")).isEmpty(); }));
    QTest::qWait(20);
    EXPECT_FALSE(gathered->has_value());
    // One advance by the full limit ends only the stalled download; the other files are answered
    // by the server without the clock having to move again.
    clock->advance(PlainApiClient::defaultTimeoutMs);
    ASSERT_TRUE(waitUntil([&] { return gathered->has_value(); }));
    const LegacyCloudBatchGathering &result = **gathered;
    EXPECT_EQ(namesOf(result.candidates), (QStringList{QStringLiteral("doc-1:雾港旧稿.ikvx"), QStringLiteral("doc-3:残篇.ikvx")}));
    // The second entry is the demo file that can't be read as text, doc-4, which fails whether or
    // not another download stalls. Of the four demo files, two are gathered and two are listed as
    // failures.
    ASSERT_EQ(result.failures.size(), 2);
    EXPECT_EQ(result.failures.at(0), (LegacyCloudBatchGatheringFailure{QStringLiteral("doc-2"), QStringLiteral("雾港旧稿.ikvx"),
                                                                       QStringLiteral("network_timeout")}));
}

} // namespace
