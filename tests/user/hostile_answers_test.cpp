#include "fake_ai_gateway.h"
#include "features/ai/data/ai_exceptions.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"
#include "features/invite/data/inkvale_invite_repository.h"
#include "features/invite/domain/invite_session.h"
#include "features/notifications/data/notification_repository.h"
#include "features/social_core/data/plain_api_client.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/user/data/user_checkin_repository.h"
#include "session_fixture.h"
#include "shared/data/http_transport.h"

#include <gtest/gtest.h>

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
    // quiet is ended by its time limit, so a client that never gives up fails the test instead
    // of hanging it.
    template <typename T> QString outcome(QCoro::Task<T> task) {
        auto code = std::make_shared<std::optional<QString>>();
        detachTask([](QCoro::Task<T> task, std::shared_ptr<std::optional<QString>> code) -> QCoro::Task<> {
            try {
                co_await std::move(task);
                *code = QStringLiteral("<none>");
            } catch (const AppException &error) {
                *code = error.code();
            } catch (...) {
                *code = QStringLiteral("<foreign>");
            }
        }(std::move(task), code));
        if (!test::waitUntil([&] { return code->has_value(); }, 10000)) {
            clock->advance(60'000);
            test::waitUntil([&] { return code->has_value(); });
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

} // namespace
