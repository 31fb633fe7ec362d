/*
 * Runs the hand-off client against a fake back end and checks both what it sends and which answers
 * it accepts. HandoffRig signs in the demo writer, puts one work into that account's cloud copy
 * and builds the client on the same session. Answers come from the fake service itself or from a
 * reply scripted for a single call. Results are reduced by outcome() to short texts such as "ok"
 * or "writing_handoff_expired/410", which the tests compare. The last test also steps a manual
 * clock to reach the client's time-out.
 */
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"

#include "cloud_backup_test_session.h"
#include "manual_clock.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using test::FakeBackEnd;
using Reply = test::LoopbackHttpServer::Reply;

namespace writing_handoff_repository_test {

const QString handoffPath = QStringLiteral("/inkvale/writing-handoff");
// Well formed, yet not issued by the fake service in these tests. Scripted answers can carry it as
// a valid token, while asking the service itself for it ends in "not found".
const QString goodToken = QStringLiteral("Tk0123456789abcdefghijklmnopqrstuvwxyzABCDE");

// The client signed in as the demo writer, whose cloud copy of "w1" is at revision "r-1".
struct HandoffRig {
    explicit HandoffRig(std::shared_ptr<AppClock> clock = AppClock::system()) {
        // Signing in has to come first: the next line reads the session's jwt without a check, and
        // the user id picks the account that receives the work.
        userId = test::signInDemoWriter(backEnd, *session);
        token = *session->state().jwt;
        client = std::make_shared<WritingHandoffRepository>(test::fakeBackEndConfig(backEnd), session,
                                                            QStringLiteral("inkvale.app"), std::move(clock));
        test::FakeCloudBackupAccount::Work work;
        work.workId = QStringLiteral("w1");
        // The service compares this with the revision given to create(): "r-1" gets a ticket,
        // "r-0" is refused with 409.
        work.revisionToken = QStringLiteral("r-1");
        work.contentHash = QStringLiteral("hash-1");
        backEnd.cloudBackup().account(userId).works.insert(work.workId, work);
    }
    QString createToken() {
        blockingWait(client->create(Json::object(), QStringLiteral("c1"), QStringLiteral("r-1"), QStringLiteral("w1")));
        return backEnd.writingHandoff().lastToken;
    }
    static std::string outcome(const std::function<void()> &call) {
        try {
            call();
        } catch (const WritingHandoffRemoteException &error) {
            return error.code().toStdString() + "/" + std::to_string(error.status());
        } catch (const TimeoutException &) {
            return "timeout";
        } catch (...) {
            // The bare throw raises the exception still being handled once more, inside the
            // lambda, so outcomeOf can name kinds that the two handlers above do not know.
            return test::outcomeOf([&] { throw; });
        }
        return "ok";
    }

    // Declared first and so destroyed last: the client, whose configuration is made from this back
    // end, is gone before it.
    FakeBackEnd backEnd;
    std::shared_ptr<test::CloudBackupTestSession> session = std::make_shared<test::CloudBackupTestSession>();
    QString userId;
    QString token;
    std::shared_ptr<WritingHandoffRepository> client;
};

TEST(WritingHandoffRepositoryTest, RequestsCarryTheTokenAndJsonAndCreateSendsTheFourAnchorMembers) {
    HandoffRig rig;
    // The session holds the token with spaces around it, while the bearer check at the end expects
    // it bare, so the client has to trim it.
    rig.session->signIn(rig.userId, QStringLiteral(" ") + rig.token + QStringLiteral("  "));
    // Only the four position members leave, each defaulted when absent.
    const Json anchor = {{"workId", "w1"}, {"chapterId", "c1"}, {"nodePath", Json::array()}, {"cursorOffset", 0},
                         {"paragraphAnchor", ""}};
    const WritingHandoffTicket ticket =
        blockingWait(rig.client->create(anchor, QStringLiteral("c1"), QStringLiteral("r-1"), QStringLiteral("w1")));
    const test::FakeRequest sent = rig.backEnd.last(QStringLiteral("POST"), handoffPath);
    // The whole body is compared as text, so the order of the members counts too. updatedAt is
    // absent from the anchor above and goes out as 0; workId and chapterId are left out of the
    // nested anchor.
    EXPECT_EQ(sent.json->dump(), R"({"workId":"w1","chapterId":"c1","revisionToken":"r-1","anchor":)"
                                 R"({"nodePath":[],"cursorOffset":0,"paragraphAnchor":"","updatedAt":0}})");
    const QString madeToken = rig.backEnd.writingHandoff().lastToken;
    EXPECT_EQ(madeToken.size(), 43);
    EXPECT_EQ(ticket.url, QUrl(QStringLiteral("https://inkvale.app/writing/handoff/") + madeToken));
    // A stored position is sent as it is, without its other keys.
    const Json stored = {{"workId", "w1"}, {"nodePath", {2, 0}}, {"cursorOffset", 7}, {"paragraphAnchor", "She"},
                         {"updatedAt", 1700}, {"firstVisibleBlock", 3}};
    blockingWait(rig.client->create(stored, QStringLiteral("c1"), QStringLiteral("r-1"), QStringLiteral("w1")));
    EXPECT_EQ(rig.backEnd.last(QStringLiteral("POST"), handoffPath).json->at("anchor").dump(),
              R"({"nodePath":[2,0],"cursorOffset":7,"paragraphAnchor":"She","updatedAt":1700})");

    // madeToken belongs to the first ticket, so the anchor that comes back is the defaulted one
    // and not the stored position sent second.
    const WritingHandoffDestination destination = blockingWait(rig.client->inspect(madeToken));
    EXPECT_EQ(destination.workId, QStringLiteral("w1"));
    EXPECT_EQ(destination.chapterId, QStringLiteral("c1"));
    EXPECT_EQ(destination.revisionToken, QStringLiteral("r-1"));
    EXPECT_EQ(destination.contentHash, QStringLiteral("hash-1"));
    EXPECT_EQ(destination.anchor.dump(), R"({"nodePath":[],"cursorOffset":0,"paragraphAnchor":"","updatedAt":0})");
    blockingWait(rig.client->consume(madeToken));
    EXPECT_TRUE(rig.backEnd.writingHandoff().tickets.value(madeToken).consumed);

    const QList<test::FakeRequest> all = rig.backEnd.requests();
    // Two creates, one inspect and one consume, in that order; the indexes below rely on it, and a
    // repeated request would change the count.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all.at(2).method, QStringLiteral("GET"));
    EXPECT_EQ(all.at(2).apiPath, handoffPath + QLatin1Char('/') + madeToken);
    EXPECT_EQ(all.at(3).apiPath, handoffPath + QLatin1Char('/') + madeToken + QStringLiteral("/consume"));
    EXPECT_TRUE(all.at(3).body.isEmpty());
    for (const test::FakeRequest &request : all) {
        EXPECT_EQ(request.bearer(), rig.token) << request.apiPath.toStdString();
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json")) << request.apiPath.toStdString();
    }
}

TEST(WritingHandoffRepositoryTest, ACreateAnswerIsRefusedUnlessItsLinkOpensTheWaitPageOfItsToken) {
    HandoffRig rig;
    const auto answer = [](const QString &url, const QString &token, const char *expiresAt = "2026-12-20T06:10:00.000Z") {
        return Json{{"ok", true}, {"url", url.toStdString()}, {"expiresAt", expiresAt}, {"token", token.toStdString()}};
    };
    const QString link = QStringLiteral("https://inkvale.app/writing/handoff/") + goodToken;
    // The expected text is the code, a slash and the HTTP status. A body that is no JSON, or a
    // success whose members fail a check, gives writing_handoff_invalid_response. JSON without a
    // true ok, or with an error status, gives the service's own error if that is text, as in the
    // 409 row, and otherwise writing_handoff_request_failed, as for the error 7 with status 500.
    const struct {
        const char *name;
        Reply reply;
        std::string outcome;
    } rows[] = {
        {"a good answer", Reply::json(200, answer(link, goodToken)), "ok"},
        {"not https", Reply::json(200, answer(QStringLiteral("http://inkvale.app/writing/handoff/") + goodToken, goodToken)),
         "writing_handoff_invalid_response/200"},
        {"another host", Reply::json(200, answer(QStringLiteral("https://evil.example/writing/handoff/") + goodToken, goodToken)),
         "writing_handoff_invalid_response/200"},
        {"no path", Reply::json(200, answer(QStringLiteral("https://inkvale.app"), goodToken)),
         "writing_handoff_invalid_response/200"},
        {"last segment not the token", Reply::json(200, answer(link + QStringLiteral("/x"), goodToken)),
         "writing_handoff_invalid_response/200"},
        {"empty token", Reply::json(200, answer(QStringLiteral("https://inkvale.app/writing/handoff/"), QString())),
         "writing_handoff_invalid_response/200"},
        {"expiry not a time", Reply::json(200, answer(link, goodToken, "soon")), "writing_handoff_invalid_response/200"},
        {"a path the phone does not open",
         Reply::json(200, answer(QStringLiteral("https://inkvale.app/reading/") + goodToken, goodToken)),
         "writing_handoff_invalid_response/200"},
        {"a token the phone does not open",
         Reply::json(200, answer(QStringLiteral("https://inkvale.app/writing/handoff/short"), QStringLiteral("short"))),
         "writing_handoff_invalid_response/200"},
        {"a url that is no text", Reply::json(200, Json{{"ok", true}, {"url", 5}, {"expiresAt", "2026-12-20T06:10:00Z"},
                                                        {"token", goodToken.toStdString()}}),
         "writing_handoff_invalid_response/200"},
        {"a body that is not JSON", Reply::text(502, "<html>gateway</html>"), "writing_handoff_invalid_response/502"},
        {"ok missing", Reply::json(200, Json{{"url", link.toStdString()}}), "writing_handoff_request_failed/200"},
        {"ok true but an error status", Reply::json(409, Json{{"ok", true}, {"error", "writing_handoff_revision_mismatch"}}),
         "writing_handoff_revision_mismatch/409"},
        {"a JSON array", Reply::json(200, Json::array({1, 2})), "writing_handoff_request_failed/200"},
        {"an error that is no text", Reply::json(500, Json{{"ok", false}, {"error", 7}}), "writing_handoff_request_failed/500"},
    };
    for (const auto &row : rows) {
        rig.backEnd.script(QStringLiteral("POST"), handoffPath, {row.reply});
        EXPECT_EQ(HandoffRig::outcome([&] {
                      blockingWait(rig.client->create(Json::object(), QStringLiteral("c1"), QStringLiteral("r-1"),
                                                      QStringLiteral("w1")));
                  }),
                  row.outcome)
            << row.name;
    }
    // The real service refuses a revision that is not the cloud copy's.
    EXPECT_EQ(HandoffRig::outcome([&] {
                  blockingWait(rig.client->create(Json::object(), QStringLiteral("c1"), QStringLiteral("r-0"), QStringLiteral("w1")));
              }),
              "writing_handoff_revision_mismatch/409");
}

TEST(WritingHandoffRepositoryTest, InspectAndConsumeFailWithTheServicesCodeAndStatus) {
    auto clock = std::make_shared<test::ManualClock>();
    HandoffRig rig(clock);
    const QString used = rig.createToken();
    blockingWait(rig.client->consume(used));
    const QString expired = rig.createToken();
    // The ticket is aged by one second past its end against the system time. The manual clock
    // belongs to the client alone and would not make it expire.
    rig.backEnd.writingHandoff().tickets[expired].expiresAt = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QString live = rig.createToken();
    const auto inspect = [&](const QString &token) {
        return HandoffRig::outcome([&] { blockingWait(rig.client->inspect(token)); });
    };
    EXPECT_EQ(inspect(used), "writing_handoff_consumed/410");
    EXPECT_EQ(HandoffRig::outcome([&] { blockingWait(rig.client->consume(used)); }), "writing_handoff_consumed/410");
    EXPECT_EQ(inspect(expired), "writing_handoff_expired/410");
    EXPECT_EQ(inspect(goodToken), "writing_handoff_not_found/404");
    EXPECT_EQ(inspect(QString()), "not_found/404");
    // A token is one path segment, whatever it holds.
    rig.backEnd.clearLog();
    EXPECT_EQ(inspect(QStringLiteral("a/../b?c")), "writing_handoff_not_found/404");
    // Each "/" becomes %2F and "?" becomes %3F. Unescaped, the slashes would split the token into
    // several segments and the question mark would start a query.
    EXPECT_EQ(rig.backEnd.requests().at(0).apiPath, handoffPath + QStringLiteral("/a%2F..%2Fb%3Fc"));

    const Json good = {{"ok", true}, {"workId", "w1"}, {"chapterId", "c1"}, {"revisionToken", "r-1"},
                       {"contentHash", "h"}, {"anchor", Json::object()}};
    const auto without = [&](const char *key) {
        Json answer = good;
        answer.erase(key);
        return answer;
    };
    Json listAnchor = good;
    listAnchor["anchor"] = Json::array();
    Json numberHash = good;
    numberHash["contentHash"] = 5;
    // Each answer differs from the good one in a single member, either missing or of the wrong
    // type, so a pass shows that this member is checked. inspect() does not use the ticket up, so
    // live stays valid for the steps below.
    for (const Json &answer : {without("workId"), without("chapterId"), without("revisionToken"), without("contentHash"),
                               without("anchor"), listAnchor, numberHash}) {
        rig.backEnd.script(QStringLiteral("GET"), handoffPath + QLatin1Char('/') + live, {Reply::json(200, answer)});
        EXPECT_EQ(inspect(live), "writing_handoff_invalid_response/200") << answer.dump();
    }

    // Another account's ticket is unknown to it.
    const test::FakeUser *reader = rig.backEnd.accounts().userByEmail(QStringLiteral("reader@example.org"));
    ASSERT_TRUE(reader);
    // The session changes to another account with a valid token of its own. The ticket is still
    // live, so the 404 comes from its owner, and it reads the same as for a token never issued.
    rig.session->signIn(reader->id, rig.backEnd.accounts().issueTokens(reader->id).jwt);
    EXPECT_EQ(inspect(live), "writing_handoff_not_found/404");

    // Signed out or with a blank token nothing is sent.
    rig.backEnd.clearLog();
    rig.session->signOut();
    EXPECT_EQ(inspect(live), "auth_required/401");
    // Three spaces trim to nothing and count as signed out. The 401 is the client's own, as the
    // empty request log below shows.
    rig.session->signIn(rig.userId, QStringLiteral("   "));
    EXPECT_EQ(HandoffRig::outcome([&] { blockingWait(rig.client->consume(live)); }), "auth_required/401");
    EXPECT_TRUE(rig.backEnd.requests().isEmpty());

    // An answer that never comes ends after 25 seconds as a time-out, not as a service error.
    rig.session->signIn(rig.userId, rig.token);
    rig.backEnd.script(QStringLiteral("GET"), handoffPath + QLatin1Char('/') + live, {Reply::noAnswer()});
    std::string result;
    bool done = false;
    // The lambda captures nothing and takes all it needs as parameters, because these are copied
    // into the coroutine, while the closure is gone at the end of this statement. result and done
    // go in as pointers to locals, so the test has to stay until done is set.
    detachTask([](std::shared_ptr<WritingHandoffRepository> client, QString token, std::string *result,
                  bool *done) -> QCoro::Task<> {
        try {
            co_await client->inspect(token);
            *result = "ok";
        } catch (const TimeoutException &) {
            *result = "timeout";
        } catch (...) {
            *result = "other";
        }
        *done = true;
    }(rig.client, live, &result, &done));
    // The log was empty just before, so any entry is this request. The clock moves only once the
    // call is under way; time stepped earlier might not count towards its time-out.
    ASSERT_TRUE(test::waitUntil([&] { return !rig.backEnd.requests().isEmpty(); }));
    // With 25,000 ms this steps to 24,999, where the call must still be waiting; the single
    // millisecond below then ends it.
    clock->advance(WritingHandoffRepository::defaultTimeoutMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock->advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(result, "timeout");
}

} // namespace writing_handoff_repository_test
