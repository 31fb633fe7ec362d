#include "../../bench/support/bench_memory.h"
#include "fake_ai_gateway.h"
#include "features/ai/data/ai_exceptions.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/call_for_works/data/inkvale_call_repository.h"
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"
#include "features/comments/data/remote_social_comment_repository.h"
#include "features/community/data/inkvale_community_repository.h"
#include "features/community/data/inkvale_moderation_repository.h"
#include "features/forum/data/inkvale_forum_repository.h"
#include "features/invite/data/inkvale_invite_repository.h"
#include "features/invite/domain/invite_session.h"
#include "features/migration/data/legacy_cloud_backup_repository.h"
#include "features/migration/data/legacy_migration_status_repository.h"
#include "features/notifications/data/notification_repository.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/social_core/data/plain_api_client.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/submission/data/inkvale_submission_repository.h"
#include "features/user/data/user_checkin_repository.h"
#include "session_fixture.h"
#include "shared/data/gzip.h"
#include "shared/data/http_transport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

class FixedInviteBase final : public InviteAuthConfig {
public:
    explicit FixedInviteBase(QString base) : base(std::move(base)) {}
    std::optional<QString> apiBaseUrl() const override { return base; }
    QString base;
};

QByteArray nestedArrays(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

// Every client that reads the maker's back end, over the fake back end, as a server that
// answers whatever a hostile or broken one would.
class HostileAnswersTest : public test::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        signInWriter();
    }

    // The code the call fails with, or "<none>". A call still waiting after the server went
    // quiet is ended by its time limit, and its retries are let run, so a client that never
    // gives up fails the test instead of hanging it.
    template <typename T> QString outcome(QCoro::Task<T> task) {
        auto code = std::make_shared<std::optional<QString>>();
        detachTask([](QCoro::Task<T> task, std::shared_ptr<std::optional<QString>> code) -> QCoro::Task<> {
            try {
                co_await std::move(task);
                *code = QStringLiteral("<none>");
            } catch (const AppException &error) {
                *code = error.code();
                if (error.message().trimmed().isEmpty()) *code = QStringLiteral("<no message>");
            } catch (...) {
                *code = QStringLiteral("<foreign>");
            }
        }(std::move(task), code));
        if (!test::waitUntil([&] { return code->has_value(); }, 10000)) {
            for (int step = 0; step < 10 && !code->has_value(); ++step) {
                clock->advance(60'000);
                test::waitUntil([&] { return code->has_value(); }, 3000);
            }
        }
        return code->value_or(QStringLiteral("<hung>"));
    }

    // How a stream through the AI gateway ended: its error code, or "<done>".
    QString streamOutcome() {
        QString ending;
        ai->startStream({{QStringLiteral("user"), QStringLiteral("续写")}},
                        StreamCallbacks{{}, [&](const QString &) { ending = QStringLiteral("<done>"); },
                                        [&](const QString &code) { ending = code; }});
        test::waitUntil([&] { return !ending.isEmpty(); });
        return ending;
    }

    QString jwt() const { return session->state().jwt.value_or(QString()); }

    InkvaleSocialClient social{config, session, tokens, InkvaleSocialClientOptions{clock}};
    InkvaleCheckinRepository checkins{config, [this] {
                                          InkvaleCheckinRepositoryOptions options;
                                          options.clock = clock;
                                          return options;
                                      }()};
    InkvaleUploadRepository uploads{config, session, [this] {
                                        InkvaleUploadRepositoryOptions options;
                                        options.clock = clock;
                                        return options;
                                    }()};
    InkvaleInviteRepository invites{std::make_shared<FixedInviteBase>(backEnd.baseUrl()), clock};
    NotificationRepository push{config, session, clock};
    InkvaleCloudBackupRepository cloud{config, session, clock};
    WritingHandoffRepository handoff{config, session, QStringLiteral("inkvale.app"), clock};
    PlainApiClient plain{clock};
    std::unique_ptr<BackendAiService> ai = std::make_unique<BackendAiService>(
        backEnd.baseUrl(), [this]() -> QCoro::Task<std::optional<QString>> { co_return jwt(); });
    // Cover images are read under a cap of their own; here it is the back end's, so the same
    // endless answer passes it.
    std::unique_ptr<BackendAiService> images = std::make_unique<BackendAiService>(
        backEnd.baseUrl(), [this]() -> QCoro::Task<std::optional<QString>> { co_return jwt(); }, AiBillingCallback{},
        [] {
            BackendAiServiceOptions options;
            options.maxImageReplyBytes = backendAnswerMaxBytes;
            return options;
        }());

    QString generateCover() {
        return outcome(images->generateCoverImages(QStringLiteral("standard"), Json{{"prompt", "雾港的夜"}}));
    }
    QString fetchCover() { return outcome(images->fetchCoverImagesByOperation(QStringLiteral("op-7"))); }
};

struct Entry {
    const char *name;
    QString method;
    QString apiPath;
    std::function<QString()> call;
    // The code an unusable answer ends in, when it is not the reader's usual one.
    std::optional<QString> expected = std::nullopt;
};

// Deeply nested JSON wherever an answer is read: each reader fails with its normal error for
// an answer it cannot use, and nothing copies the value deeply enough to overflow the stack.
TEST_F(HostileAnswersTest, DeeplyNestedJsonFailsAsAMalformedAnswer) {
    const QByteArray deep = nestedArrays(300'000);
    const QList<Entry> entries{
        {"AI JSON call", "POST", test::fakeai::jsonPath,
         [&] { return outcome(ai->analyzeJson({{QStringLiteral("user"), QStringLiteral("x")}}, QStringLiteral("standard"))); }},
        {"AI stream, done event", "POST", test::fakeai::streamPath, [&] { return streamOutcome(); }},
        {"sign-in answer", "POST", "/auth/login",
         [&] { return outcome(repository->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))); }},
        {"social client", "GET", "/x", [&] { return outcome(social.getJson(QStringLiteral("/x"))); }},
        {"community policy snapshot", "GET", "/community/c1/policy-snapshot",
         [&] { return outcome(social.fetchCommunityPolicySnapshot(QStringLiteral("c1"))); }},
        {"check-in", "POST", "/checkin/claim", [&] { return outcome(checkins.claimToday(jwt())); }},
        {"upload", "POST", "/upload/file",
         [&] {
             const UploadTicket ticket = blockingWait(uploads.createUploadTicket(QStringLiteral("a.png"), UploadScene::cover));
             return outcome(uploads.uploadFile(test::solidPng(Qt::red), QStringLiteral("image/png"), ticket));
         }},
        {"invite", "GET", "/invite/reward-policy", [&] { return outcome(invites.fetchRewardPolicy()); }},
        {"push status", "GET", "/push/status", [&] { return outcome(push.loadBackendStatus()); }, QStringLiteral("json_invalid")},
        {"cloud backups", "GET", "/inkvale/cloud-backups", [&] { return outcome(cloud.listWorks()); },
         QStringLiteral("json_invalid")},
        {"cover image", "POST", test::fakeai::generatePath, [&] { return generateCover(); }},
        // An answer the task poll cannot use means no images yet, as an empty one does.
        {"cover image task", "GET", test::fakeai::taskPath(QStringLiteral("op-7")), [&] { return fetchCover(); },
         QStringLiteral("<none>")},
    };
    // Each reader finds the nesting under a member it takes.
    const QByteArray wrapped =
        R"({"ok":true,"jwt":"j","refreshToken":"r","policies":{"comment":)" + deep + R"(},"data":{"deep":)" + deep + "}}";
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.name);
        Reply answer = Reply::text(200, wrapped, "application/json");
        QString expected = entry.expected.value_or(ServerErrorCodes::malformedResponse);
        if (entry.apiPath == test::fakeai::streamPath) {
            answer = test::fakeai::stream({test::fakeai::chunkLine(QStringLiteral("他")),
                                           R"(data: {"type":"done","deliveryStatus":"complete","billing":)" + deep + "}\n"});
            expected = QStringLiteral("upstream_stream_interrupted");
        }
        backEnd.script(entry.method, entry.apiPath, {answer});
        EXPECT_EQ(entry.call(), expected);
    }

    // A failed AI reply whose code sits beside deep nesting is read as having no code.
    backEnd.script(QStringLiteral("POST"), test::fakeai::jsonPath,
                   {Reply::text(500, R"({"code":"upstream_timeout","deep":)" + deep + "}", "application/json")});
    EXPECT_EQ(outcome(ai->analyzeJson({{QStringLiteral("user"), QStringLiteral("x")}}, QStringLiteral("standard"))),
              QStringLiteral("ai_request_failed"));
}

// An answer past the cap of back-end answers is given up while it arrives: the client hangs
// up on a server that keeps sending, and the caller learns why.
TEST_F(HostileAnswersTest, AnswersPastTheSizeCapAreAbortedWhileTheyArrive) {
    QList<QByteArray> pieces{R"({"pad":")"};
    const QByteArray megabyte(1024 * 1024, 'x');
    while (qint64(pieces.size() - 1) * megabyte.size() <= backendAnswerMaxBytes) pieces << megabyte;
    Reply endless = Reply::streamed(pieces, 0, "application/json");
    endless.holdOpenAfterParts = true;
    // The same answer announced by its length up front.
    const Reply announced = Reply::text(200, pieces.join() + R"("})", "application/json");

    const QList<Entry> entries{
        {"social client", "GET", "/x", [&] { return outcome(social.getJson(QStringLiteral("/x"))); }},
        {"sign-in answer", "POST", "/auth/login",
         [&] { return outcome(repository->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))); }},
        {"check-in", "POST", "/checkin/claim", [&] { return outcome(checkins.claimToday(jwt())); }},
        {"upload", "POST", "/upload/file",
         [&] {
             const UploadTicket ticket = blockingWait(uploads.createUploadTicket(QStringLiteral("a.png"), UploadScene::cover));
             return outcome(uploads.uploadFile(test::solidPng(Qt::red), QStringLiteral("image/png"), ticket));
         }},
        {"invite", "GET", "/invite/reward-policy", [&] { return outcome(invites.fetchRewardPolicy()); }},
        {"push status", "GET", "/push/status", [&] { return outcome(push.loadBackendStatus()); }},
        {"cloud backups", "GET", "/inkvale/cloud-backups", [&] { return outcome(cloud.listWorks()); },
         QStringLiteral("cloud_backup_response_invalid")},
        {"writing hand-off", "GET", "/inkvale/writing-handoff/t1", [&] { return outcome(handoff.inspect(QStringLiteral("t1"))); },
         QStringLiteral("writing_handoff_invalid_response")},
        {"plain client", "GET", "/x",
         [&] { return outcome(plain.send(QByteArrayLiteral("GET"), QUrl(backEnd.baseUrl() + QStringLiteral("/x")))); }},
        {"cover image", "POST", test::fakeai::generatePath, [&] { return generateCover(); },
         AiClientCodes::responseTooLarge},
        {"cover image task", "GET", test::fakeai::taskPath(QStringLiteral("op-7")), [&] { return fetchCover(); },
         AiClientCodes::responseTooLarge},
    };
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.name);
        const QString expected = entry.expected.value_or(ServerErrorCodes::responseTooLarge);
        backEnd.server().clearLog();
        backEnd.script(entry.method, entry.apiPath, {endless});
        EXPECT_EQ(entry.call(), expected);
        EXPECT_TRUE(test::waitUntil(
            [&] { return backEnd.server().hangUps().contains(test::FakeBackEnd::basePath + entry.apiPath); }, 5000));

        backEnd.script(entry.method, entry.apiPath, {announced});
        EXPECT_EQ(entry.call(), expected);
    }

    // An answer right at the cap is read whole.
    const QByteArray atCap = R"({"pad":")" + QByteArray(backendAnswerMaxBytes - 10, 'x') + R"("})";
    ASSERT_EQ(atCap.size(), backendAnswerMaxBytes);
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/x"), {Reply::text(200, atCap, "application/json")});
    EXPECT_EQ(outcome(social.getJson(QStringLiteral("/x"))), QStringLiteral("<none>"));
}

// The server families past sign-in, each over its own client as the program builds it.
class HostileFamilyAnswersTest : public HostileAnswersTest {
protected:
    // Retries of a read that broke off come at once, on the wall clock.
    std::shared_ptr<InkvaleSocialClient> client = std::make_shared<InkvaleSocialClient>(
        config, session, tokens, InkvaleSocialClientOptions{AppClock::system(), 15'000, 1});
    std::shared_ptr<InkvaleCommunityRepository> community = InkvaleCommunityRepository::create(client);
    InkvaleModerationRepository moderation{client};
    InkvaleForumRepository forum{client};
    RemoteSocialCommentRepository comments{client};
    InkvaleOnlineStoreRepository store{client};
    InkvaleSubmissionRepository submissions{client, preferences, clock};
    InkvaleCallRepository calls{client};
    // Legacy backups are read under a cap of their own; here it is the back end's, so the same
    // endless answer passes it.
    InkvaleLegacyCloudBackupRepository legacyBackups{config, session, clock, PlainApiClient::defaultTimeoutMs,
                                                     backendAnswerMaxBytes};
    InkvaleLegacyMigrationStatusRepository legacyStatus{config, session, clock};

    struct Family {
        const char *name;
        // One call of the family that reads an answer, naming `id` where it names a record.
        std::function<QString(const QString &id)> call;
        bool namesRecord = true;
        // A call that names its record in the path, where `call` sends it elsewhere.
        std::function<QString(const QString &id)> pathCall = {};
        // The answer is a file, read as bytes: what it holds is the file reader's to judge.
        bool file = false;
    };
    QList<Family> families() {
        return {
            {"community", [&](const QString &id) { return outcome(community->getCommunity(id)); }},
            {"moderation", [&](const QString &id) { return outcome(moderation.listItems(id)); }, true,
             [&](const QString &id) { return outcome(moderation.performAction(QStringLiteral("dismiss"), id)); }},
            {"forum", [&](const QString &id) { return outcome(forum.getArticle(id)); }},
            {"comments",
             [&](const QString &id) {
                 return outcome(comments.listComments(CommentTarget::storeItem(id, QStringLiteral("u-1002"), QStringLiteral("长夜"))));
             },
             true,
             [&](const QString &id) {
                 return outcome(comments.likeComment(
                     CommentTarget::storeItem(QStringLiteral("s-1"), QStringLiteral("u-1002"), QStringLiteral("长夜")), id));
             }},
            {"store", [&](const QString &id) { return outcome(store.getAuthorProfile(id)); }},
            {"store package", [&](const QString &id) { return outcome(store.getPublicationDescriptor(id)); }},
            {"submissions", [&](const QString &) { return outcome(submissions.listSubmissions()); }, false},
            {"submission package", [&](const QString &id) { return outcome(submissions.fetchReadingSnapshot(id)); }},
            {"calls", [&](const QString &id) { return outcome(calls.getCall(id)); }},
            {"cloud", [&](const QString &id) { return outcome(cloud.getWork(id)); }},
            {"legacy cloud backups", [&](const QString &) { return outcome(legacyBackups.listBackups()); }, false},
            {"legacy backup download",
             [&](const QString &id) { return outcome(legacyBackups.download({id, QStringLiteral("backup.zip")})); }, true,
             {}, true},
            {"legacy link status", [&](const QString &) { return outcome(legacyStatus.readLinkStatus()); }, false},
        };
    }

    // Answers every request with `answer` while `call` runs; the code it failed with, after
    // the peak memory rise of the call is added to `peakKb`.
    QString underAnswer(const Reply &answer, const std::function<QString()> &call, qint64 &peakKb) {
        backEnd.server().clearLog();
        backEnd.setOutage(answer);
        bench::resetPeakResident();
        const qint64 before = bench::procStatusKib("VmHWM");
        const QString code = call();
        peakKb = std::max(peakKb, bench::procStatusKib("VmHWM") - before);
        backEnd.setOutage(std::nullopt);
        return code;
    }

    // What the clients keep between calls.
    QVariantMap kept() const {
        QVariantMap values;
        for (const QString &key : preferences->keys()) values.insert(key, preferences->value(key).value_or(QVariant()));
        return values;
    }
};

// A body of `inflated` spaces inside a JSON string, sent gzip-encoded: a few hundred kB on the
// wire.
Reply gzipBomb(qint64 inflated) {
    gzip::Writer writer;
    writer.write(R"({"pad":")");
    const QByteArray spaces(1024 * 1024, ' ');
    for (qint64 written = 0; written < inflated; written += spaces.size()) writer.write(spaces);
    writer.write(R"("})");
    return Reply{200, writer.finish(), "application/json", {{"Content-Encoding", "gzip"}}};
}

// Every family reads its answers through the transport's caps and the limited JSON entry: a
// 50,000-deep answer, one that never ends, one that declares 2 GB, a gzip bomb and a redirect
// to another host each end the call with a clear error and leave nothing kept, the endless and
// declared ones without reading the body, the redirect without following it.
TEST_F(HostileFamilyAnswersTest, EveryServerFamilyRefusesHostileAnswers) {
    const QByteArray deep = R"({"data":)" + nestedArrays(50'000) + "}";
    QList<QByteArray> pieces{R"({"pad":")"};
    const QByteArray megabyte(1024 * 1024, 'x');
    while (qint64(pieces.size() - 1) * megabyte.size() <= backendAnswerMaxBytes) pieces << megabyte;
    Reply endless = Reply::streamed(pieces, 0, "application/json");
    endless.holdOpenAfterParts = true;
    Reply declared = Reply::streamed({R"({"pad":")"}, 0, "application/json");
    declared.declaredLength = qint64(2) * 1024 * 1024 * 1024;
    declared.holdOpenAfterParts = true;
    const Reply bomb = gzipBomb(256 * 1024 * 1024);
    ASSERT_LT(bomb.body.size(), 1024 * 1024);
    // Another host that reaches the same server, so a redirect that was followed would show.
    const Reply redirect{302, "", "text/plain",
                         {{"Location", QStringLiteral("http://localhost:%1%2/stolen")
                                           .arg(backEnd.port())
                                           .arg(test::FakeBackEnd::basePath)
                                           .toUtf8()}}};
    const QVariantMap before = kept();

    struct Peaks {
        qint64 deep = 0, endless = 0, declared = 0, bomb = 0, redirect = 0;
    } peaks;
    for (const Family &family : families()) {
        SCOPED_TRACE(family.name);
        const auto call = [&] { return family.call(QStringLiteral("r1")); };
        const QString deepCode = underAnswer(Reply::text(200, deep, "application/json"), call, peaks.deep);
        if (family.file) {
            EXPECT_EQ(deepCode, QStringLiteral("<none>"));
        } else {
            EXPECT_FALSE(deepCode.startsWith(QLatin1Char('<'))) << deepCode.toStdString();
        }

        const QString endlessCode = underAnswer(endless, call, peaks.endless);
        EXPECT_FALSE(endlessCode.startsWith(QLatin1Char('<'))) << endlessCode.toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return !backEnd.server().hangUps().isEmpty(); }, 5000));

        const QString declaredCode = underAnswer(declared, call, peaks.declared);
        EXPECT_EQ(declaredCode, endlessCode);
        EXPECT_TRUE(test::waitUntil([&] { return !backEnd.server().hangUps().isEmpty(); }, 5000));

        const QString bombCode = underAnswer(bomb, call, peaks.bomb);
        EXPECT_FALSE(bombCode.startsWith(QLatin1Char('<'))) << bombCode.toStdString();

        const QString redirectCode = underAnswer(redirect, call, peaks.redirect);
        EXPECT_FALSE(redirectCode.startsWith(QLatin1Char('<'))) << redirectCode.toStdString();
        for (const auto &request : backEnd.requests()) EXPECT_FALSE(request.apiPath.endsWith(QLatin1String("/stolen")));
        std::printf("[ family   ] %-22s deep %s, endless %s, declared %s, gzip bomb %s, redirect %s\n", family.name,
                    qPrintable(deepCode), qPrintable(endlessCode), qPrintable(declaredCode), qPrintable(bombCode),
                    qPrintable(redirectCode));
    }
    EXPECT_EQ(kept(), before);
    std::printf("[ peak rss ] rise over a row, kB: deep %lld, endless %lld, 2 GB declared %lld, gzip bomb %lld, "
                "redirect %lld\n",
                static_cast<long long>(peaks.deep), static_cast<long long>(peaks.endless),
                static_cast<long long>(peaks.declared), static_cast<long long>(peaks.bomb),
                static_cast<long long>(peaks.redirect));
    // Nothing near the declared or inflated size was ever held: the caps bound every row.
    EXPECT_LT(peaks.declared, 256 * 1024);
    EXPECT_LT(peaks.bomb, 256 * 1024);
}

// An id goes into a request as one path segment whatever it holds: "/", "?", "#" and "%2F"
// are encoded, so it names no other path or query, and "." or ".." is refused with a clear
// error before anything is sent.
TEST_F(HostileFamilyAnswersTest, EveryServerFamilySendsAnIdAsOneSegment) {
    const QString plain = QStringLiteral("plain-id");
    for (const Family &family : families()) {
        if (!family.namesRecord) continue;
        SCOPED_TRACE(family.name);
        const auto &call = family.pathCall ? family.pathCall : family.call;
        backEnd.clearLog();
        call(plain);
        const QList<test::FakeRequest> sent = backEnd.requests();
        ASSERT_FALSE(sent.isEmpty());
        const QString shape = QString::fromLatin1(sent.last().url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
        ASSERT_TRUE(shape.contains(plain)) << shape.toStdString();

        for (const QString &id : {QStringLiteral("a/b"), QStringLiteral("../b"), QStringLiteral("x?y=1"),
                                 QStringLiteral("a%2Fb"), QStringLiteral("a#b")}) {
            SCOPED_TRACE(id.toStdString());
            backEnd.clearLog();
            call(id);
            const QList<test::FakeRequest> hostile = backEnd.requests();
            ASSERT_FALSE(hostile.isEmpty());
            QString expected = shape;
            expected.replace(plain, QString::fromLatin1(QUrl::toPercentEncoding(id)));
            EXPECT_EQ(QString::fromLatin1(hostile.last().url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)),
                      expected);
        }
        for (const QString &id : {QStringLiteral(".."), QStringLiteral(".")}) {
            SCOPED_TRACE(id.toStdString());
            backEnd.clearLog();
            const QString code = call(id);
            EXPECT_FALSE(code.startsWith(QLatin1Char('<'))) << code.toStdString();
            EXPECT_TRUE(backEnd.requests().isEmpty());
        }
    }
}

} // namespace
