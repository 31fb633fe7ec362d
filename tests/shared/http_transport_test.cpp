#include "loopback_http_server.h"

#include "app/platform/app_tasks.h"
#include "shared/data/gzip.h"
#include "shared/data/http_transport.h"
#include "manual_clock.h"
#include "test_support.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace inkvale;
using test::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Reply;
using Failure = HttpAnswer::Failure;

namespace {

class HttpTransportTest : public ::testing::Test {
protected:
    HttpAnswer get(const QString &path, HttpExchange exchange = {}) {
        exchange.request.setUrl(QUrl(server.base() + path));
        return blockingWait(transport.send(std::move(exchange)));
    }

    LoopbackHttpServer server;
    HttpTransport transport;
};

// The rules every client inherits: a redirect comes back as the answer, a 404 is given up
// unread where asked, and an error body has a cap of its own.
TEST_F(HttpTransportTest, RedirectsErrorBodiesAndMissingRecordsFollowTheirRules) {
    Reply moved = Reply::text(302, "elsewhere");
    moved.headers = {{"Location", (server.base() + QStringLiteral("/target")).toUtf8()}};
    server.route(QStringLiteral("/moved"), [moved](const QHttpServerRequest &) { return moved; });
    server.route(QStringLiteral("/target"), [](const QHttpServerRequest &) { return Reply::text(200, "here"); });
    server.route(QStringLiteral("/failing"), [](const QHttpServerRequest &) {
        return Reply::text(500, QByteArray(2000, 'x'));
    });
    Reply endless404 = Reply::streamed({QByteArray(1000, 'x')}, 0, "text/plain");
    endless404.status = 404;
    endless404.holdOpenAfterParts = true;
    server.route(QStringLiteral("/gone"), [endless404](const QHttpServerRequest &) { return endless404; });

    const HttpAnswer redirect = get(QStringLiteral("/moved"));
    EXPECT_EQ(redirect.failure, Failure::none);
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.header("location"), (server.base() + QStringLiteral("/target")).toUtf8());
    EXPECT_EQ(server.requests().size(), 1);

    HttpExchange followed;
    followed.allowRedirect = [](const QUrl &target) { return target.path() == QLatin1String("/target"); };
    const HttpAnswer allowed = get(QStringLiteral("/moved"), followed);
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.body, "here");
    // The head is the last hop's alone, never merged with the redirect's.
    EXPECT_FALSE(allowed.header("location"));
    EXPECT_EQ(allowed.header("content-length"), QByteArray("4"));
    HttpExchange refusing;
    refusing.allowRedirect = [](const QUrl &) { return false; };
    EXPECT_EQ(get(QStringLiteral("/moved"), refusing).failure, Failure::refusedRedirect);

    HttpExchange capped;
    capped.maxBytes = 4000;
    capped.errorMaxBytes = 1000;
    const HttpAnswer error = get(QStringLiteral("/failing"), capped);
    EXPECT_EQ(error.failure, Failure::tooLarge);
    EXPECT_EQ(error.status, 500);
    EXPECT_TRUE(error.body.isEmpty());
    capped.errorMaxBytes = 4000;
    EXPECT_EQ(get(QStringLiteral("/failing"), capped).body.size(), 2000);

    HttpExchange lookup;
    lookup.stopOn404 = true;
    const HttpAnswer missing = get(QStringLiteral("/gone"), lookup);
    EXPECT_EQ(missing.failure, Failure::none);
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(missing.body.isEmpty());
}

// A success whose body breaks off is no answer, never a shorter record or file: a connection
// reset mid-body, one closed before the length it announced, and a gzip body that inflates
// past what the network layer allows.
TEST_F(HttpTransportTest, ASuccessWhoseBodyBreaksOffIsNoAnswer) {
    // Dropped after a pause, a connection now and then ends its reply in the network layer as if
    // the body were whole: the drop is repeated, and the length the head declared is what shows
    // the missing part (a chunked body cut so looks whole there).
    Reply reset = Reply::streamed({QByteArray(100'000, 'a'), QByteArray(1000, 'b')}, 0, "application/octet-stream");
    reset.declaredLength = 101'000;
    reset.resetAfterPart = 0;
    server.route(QStringLiteral("/reset"), [reset](const QHttpServerRequest &) { return reset; });
    Reply shortBody = Reply::streamed({QByteArray(1000, 'a')}, 0, "application/octet-stream");
    shortBody.declaredLength = 5000;
    server.route(QStringLiteral("/short"), [shortBody](const QHttpServerRequest &) { return shortBody; });
    gzip::Writer bomb;
    const QByteArray zeros(1024 * 1024, '\0');
    for (int i = 0; i < 64; ++i) bomb.write(zeros);
    const Reply inflating{200, bomb.finish(), "application/octet-stream", {{"Content-Encoding", "gzip"}}};
    server.route(QStringLiteral("/bomb"), [inflating](const QHttpServerRequest &) { return inflating; });
    Reply whole = Reply::streamed({QByteArray(1000, 'a')}, 0, "application/octet-stream");
    whole.declaredLength = 1000;
    server.route(QStringLiteral("/whole"), [whole](const QHttpServerRequest &) { return whole; });

    HttpExchange roomy;
    roomy.maxBytes = 128 * 1024 * 1024;
    QStringList paths(12, QStringLiteral("/reset"));
    paths << QStringLiteral("/short") << QStringLiteral("/bomb");
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const HttpAnswer answer = get(path, roomy);
        EXPECT_EQ(answer.failure, Failure::noAnswer);
        EXPECT_EQ(answer.status, 200);
        EXPECT_NE(answer.error, QNetworkReply::NoError);
        EXPECT_TRUE(answer.body.isEmpty());
    }
    const HttpAnswer answer = get(QStringLiteral("/whole"), roomy);
    EXPECT_EQ(answer.failure, Failure::none);
    EXPECT_EQ(answer.body, QByteArray(1000, 'a'));
}

// Each hop of a followed redirect is a request of its own: its verb and body follow the
// status, a credential stays with its origin, and the hops have a limit.
TEST_F(HttpTransportTest, AFollowedRedirectIsARequestOfItsOwnPerHop) {
    LoopbackHttpServer other;
    const auto movedTo = [](const QString &target, int status = 302) {
        Reply reply = Reply::text(status, "moved");
        reply.headers = {{"Location", target.toUtf8()}};
        return [reply](const QHttpServerRequest &) { return reply; };
    };
    server.route(QStringLiteral("/first"), movedTo(QStringLiteral("/second")));
    server.route(QStringLiteral("/second"), movedTo(server.base() + QStringLiteral("/target"), 301));
    server.route(QStringLiteral("/see-other"), movedTo(QStringLiteral("/target"), 303));
    server.route(QStringLiteral("/temporary"), movedTo(QStringLiteral("/target"), 307));
    server.route(QStringLiteral("/away"), movedTo(other.base() + QStringLiteral("/target")));
    server.route(QStringLiteral("/nowhere"), movedTo(QStringLiteral("file:///etc/hostname")));
    server.route(QStringLiteral("/target"), [](const QHttpServerRequest &) { return Reply::text(200, "here"); });
    other.route(QStringLiteral("/target"), [](const QHttpServerRequest &) { return Reply::text(200, "there"); });
    const auto everywhere = [](const QUrl &) { return true; };

    struct Case {
        const char *name;
        QString path;
        QByteArray verb = "GET";
        int maxRedirects = 50;
        QByteArray body = {};
        QByteArray targetVerb = "GET";
        QByteArray targetBody = {};
    };
    const Case cases[] = {
        {"a chain of hops", QStringLiteral("/first")},
        {"a 303 after a POST", QStringLiteral("/see-other"), "POST", 50, "draft", "GET", {}},
        {"a 307 after a POST", QStringLiteral("/temporary"), "POST", 50, "draft", "POST", "draft"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearLog();
        HttpExchange exchange;
        exchange.verb = c.verb;
        exchange.body = c.body;
        exchange.allowRedirect = everywhere;
        exchange.request.setMaximumRedirectsAllowed(c.maxRedirects);
        exchange.request.setRawHeader("Authorization", "Bearer secret");
        const HttpAnswer answer = get(c.path, exchange);
        EXPECT_EQ(answer.failure, Failure::none);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, "here");
        ASSERT_FALSE(server.log().isEmpty());
        const test::HttpRequestRecord &last = server.log().constLast();
        EXPECT_EQ(last.path, QStringLiteral("/target"));
        EXPECT_EQ(last.method.toUtf8(), c.targetVerb);
        EXPECT_EQ(last.body, c.targetBody);
        EXPECT_EQ(last.header("authorization"), QByteArray("Bearer secret"));
    }

    HttpExchange limited;
    limited.allowRedirect = everywhere;
    limited.request.setMaximumRedirectsAllowed(1);
    const HttpAnswer tooMany = get(QStringLiteral("/first"), limited);
    EXPECT_EQ(tooMany.failure, Failure::noAnswer);
    EXPECT_EQ(tooMany.error, QNetworkReply::TooManyRedirectsError);

    HttpExchange carried;
    carried.allowRedirect = everywhere;
    carried.request.setRawHeader("Authorization", "Bearer secret");
    const HttpAnswer away = get(QStringLiteral("/away"), carried);
    EXPECT_EQ(away.body, "there");
    ASSERT_EQ(other.log().size(), 1);
    EXPECT_FALSE(other.log().constFirst().header("authorization"));

    EXPECT_EQ(get(QStringLiteral("/nowhere"), carried).failure, Failure::refusedRedirect);

    // A request that names a policy of its own is followed as that policy allows.
    HttpExchange safe;
    safe.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    EXPECT_EQ(get(QStringLiteral("/away"), safe).body, "there");
    HttpExchange sameOrigin;
    sameOrigin.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    EXPECT_EQ(get(QStringLiteral("/first"), sameOrigin).body, "here");
    EXPECT_EQ(get(QStringLiteral("/away"), sameOrigin).failure, Failure::refusedRedirect);
}

// A cancel ends the exchange under way as "cancelled"; kept past the end, it does nothing.
TEST_F(HttpTransportTest, ACancelEndsOnlyTheExchangeUnderWay) {
    server.route(QStringLiteral("/quiet"), [](const QHttpServerRequest &) { return Reply::noAnswer(); });
    server.route(QStringLiteral("/ok"), [](const QHttpServerRequest &) { return Reply::text(200, "fine"); });
    std::function<void()> cancel;
    HttpExchange exchange;
    exchange.onStart = [&cancel](std::function<void()> stop) { cancel = std::move(stop); };
    exchange.timeoutMs = 0;
    exchange.request.setUrl(QUrl(server.base() + QStringLiteral("/quiet")));
    std::optional<HttpAnswer> answer;
    detachTask([](HttpTransport &transport, HttpExchange exchange, std::optional<HttpAnswer> &answer) -> QCoro::Task<> {
        answer = co_await transport.send(std::move(exchange));
    }(transport, exchange, answer));
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 1; }));
    ASSERT_TRUE(cancel);
    cancel();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->failure, Failure::cancelled);

    exchange.request.setUrl(QUrl(server.base() + QStringLiteral("/ok")));
    const HttpAnswer later = blockingWait(transport.send(exchange));
    cancel();
    EXPECT_EQ(later.body, "fine");
}

// Every way the transport gives up on a request (an announced length past the cap, a body
// past it, a 404 not read, a gap, a cancel) aborts the reply, which resumes the task at once;
// a task that then ends its transport must not take the reply away under the abort still
// returning from it (a use after free that crashed the cover download under load).
TEST(HttpTransportEndingTest, ATransportEndedByItsAbortedTaskKeepsTheReplyUntilTheAbortReturns) {
    LoopbackHttpServer server;
    Reply announced = Reply::streamed({QByteArray(10, 'a')}, 0, "image/png");
    announced.headers = {{"Content-Length", "1001"}};
    announced.holdOpenAfterParts = true;
    server.route(QStringLiteral("/announced"), [announced](const QHttpServerRequest &) { return announced; });
    server.route(QStringLiteral("/long"), [](const QHttpServerRequest &) {
        Reply reply = Reply::streamed({QByteArray(600, 'a'), QByteArray(600, 'b')}, 0, "image/png");
        reply.holdOpenAfterParts = true;
        return reply;
    });
    Reply missing = Reply::streamed({QByteArray(10, 'x')}, 0, "text/plain");
    missing.status = 404;
    missing.holdOpenAfterParts = true;
    server.route(QStringLiteral("/missing"), [missing](const QHttpServerRequest &) { return missing; });
    server.route(QStringLiteral("/quiet"), [](const QHttpServerRequest &) { return Reply::noAnswer(); });

    struct Case {
        const char *name;
        QString path;
        Failure failure;
        bool stopOn404 = false;
        bool cancel = false;
        qint64 gapMs = 0;
    };
    const Case cases[] = {
        {"a length announced past the cap", QStringLiteral("/announced"), Failure::tooLarge},
        {"a body past the cap", QStringLiteral("/long"), Failure::tooLarge},
        {"a 404 left unread", QStringLiteral("/missing"), Failure::none, true},
        {"a cancel", QStringLiteral("/quiet"), Failure::cancelled, false, true},
        {"a gap past the limit", QStringLiteral("/quiet"), Failure::timedOut, false, false, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = std::make_shared<test::ManualClock>();
        auto transport = std::make_unique<HttpTransport>(clock);
        QPointer<QNetworkReply> reply;
        const QMetaObject::Connection seen = QObject::connect(
            &HttpTransport::network(), &QNetworkAccessManager::finished, [&reply](QNetworkReply *r) { reply = r; });
        HttpExchange exchange;
        exchange.request.setUrl(QUrl(server.base() + c.path));
        exchange.maxBytes = 1000;
        exchange.timeoutMs = 0;
        exchange.idleTimeoutMs = c.gapMs;
        exchange.stopOn404 = c.stopOn404;
        std::function<void()> cancel;
        exchange.onStart = [&cancel](std::function<void()> stop) { cancel = std::move(stop); };
        std::optional<HttpAnswer> answer;
        bool replyOutlivedItsTransport = false;
        detachTask([](std::unique_ptr<HttpTransport> &transport, HttpExchange exchange, std::optional<HttpAnswer> &answer,
                      QPointer<QNetworkReply> &reply, bool &outlived) -> QCoro::Task<> {
            answer = co_await transport->send(std::move(exchange));
            transport.reset();
            outlived = !reply.isNull();
        }(transport, exchange, answer, reply, replyOutlivedItsTransport));
        if (c.cancel || c.gapMs > 0) {
            ASSERT_TRUE(test::waitUntil([&] { return server.count(c.path) == 1; }));
            // From the event loop, as a press or a timer would.
            QTimer::singleShot(0, [&] {
                if (c.cancel) cancel();
                if (c.gapMs > 0) clock->advance(c.gapMs);
            });
        }
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        QObject::disconnect(seen);
        EXPECT_EQ(answer->failure, c.failure);
        EXPECT_TRUE(replyOutlivedItsTransport);
        // And it goes once the abort has returned.
        EXPECT_TRUE(test::waitUntil([&] { return reply.isNull(); }));
        server.clearLog();
    }
}

} // namespace
