/*
 * Runs cover downloads to their end and checks either the bytes or the failure text. One helper
 * wraps a URI in a candidate, and another blocks on the download and turns a thrown exception into
 * text, so success and failure are compared the same way. The first test feeds inline data URIs
 * around the default size cap. The second serves routes from a loopback server, runs them under
 * tight limits, then withdraws the loopback permission and checks that the picture is not
 * requested again.
 */
#include "features/cover/data/cover_candidate_download.h"

#include "app/platform/app_tasks.h"
#include "loopback_http_server.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

CoverImageCandidate candidateAt(const QString &uri) {
    CoverImageCandidate c;
    c.candidateId = QStringLiteral("v1-a");
    c.assetUri = uri;
    return c;
}

// The payload is the letter x repeated, so it is no real PNG: the inline path is tested for size
// and form, not for picture content.
QString dataUri(qsizetype bytes) {
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray(bytes, 'x').toBase64());
}

// The outcome of one download: the bytes, or the failure's message.
struct Outcome {
    QByteArray bytes;
    QString failure;
};

Outcome download(const QString &uri, CoverDownloadOptions options) {
    Outcome outcome;
    try {
        // When the download throws, this assignment is not reached, so a failed outcome keeps
        // empty bytes beside its message.
        outcome.bytes = blockingWait(downloadCoverCandidate(candidateAt(uri), options));
    } catch (const AppException &error) {
        outcome.failure = error.message();
    } catch (const std::exception &error) {
        outcome.failure = QString::fromUtf8(error.what());
    }
    return outcome;
}

TEST(CoverCandidateDownloadTest, InlinePicturesAreTakenUpToTheCap) {
    const CoverDownloadOptions options;
    EXPECT_EQ(download(dataUri(CoverDownloadOptions::defaultMaxBytes), options).bytes.size(),
              CoverDownloadOptions::defaultMaxBytes);
    // One byte over is refused, so the cap itself is inclusive.
    EXPECT_EQ(download(dataUri(CoverDownloadOptions::defaultMaxBytes + 1), options).failure,
              QStringLiteral("Cover image exceeds 20 MB"));
    // An empty payload counts as an unsupported URI, unlike an empty network body, which has its
    // own message.
    EXPECT_EQ(download(QStringLiteral("data:image/png;base64,"), options).failure,
              QStringLiteral("Unsupported cover image URI"));
}

TEST(CoverCandidateDownloadTest, AnswersFromTheNetworkAreHeldToTheirLimits) {
    LoopbackHttpServer server;
    const QByteArray picture = solidPng(Qt::red);
    server.route(QStringLiteral("/ok.png"), [picture](const QHttpServerRequest &) {
        return LoopbackHttpServer::Reply::text(200, picture, "image/png");
    });
    server.route(QStringLiteral("/missing.png"), [](const QHttpServerRequest &) {
        return LoopbackHttpServer::Reply::text(404, "gone");
    });
    server.route(QStringLiteral("/empty.png"), [](const QHttpServerRequest &) {
        return LoopbackHttpServer::Reply::text(200, QByteArray(), "image/png");
    });
    server.route(QStringLiteral("/big.png"), [](const QHttpServerRequest &) {
        // Two parts of 600 bytes make 1200 against a cap of 1000: the first fits and the second
        // crosses it.
        return LoopbackHttpServer::Reply::streamed({QByteArray(600, 'a'), QByteArray(600, 'b')}, 5, "image/png");
    });
    server.route(QStringLiteral("/announced.png"), [](const QHttpServerRequest &) {
        LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::streamed({QByteArray(10, 'a')}, 0, "image/png");
        // 1001 is one over the cap although just 10 bytes are sent. The connection stays open, so
        // a client that ignored the header would hit the gap timeout and report a different
        // message.
        reply.headers = {{"Content-Length", "1001"}};
        reply.holdOpenAfterParts = true;
        return reply;
    });
    server.route(QStringLiteral("/stalls.png"), [](const QHttpServerRequest &) {
        LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::streamed({QByteArray(10, 'a'), QByteArray(10, 'b')}, 0, "image/png");
        // The 2000 ms pause exceeds the 300 ms gap allowed below. Both parts together are 20
        // bytes, so the size cap cannot be what fails this route.
        reply.parts[1].delayMs = 2000;
        return reply;
    });
    CoverDownloadOptions options;
    // The red picture has to stay within these 1000 bytes for the first case to pass.
    options.maxBytes = 1000;
    options.gapTimeoutMs = 300;
    options.allowLoopbackHttp = true;
    const QString base = server.base();

    struct Case {
        const char *name;
        QString path;
        QString failure; // empty: the bytes come back
    };
    const Case cases[] = {
        {"a picture", QStringLiteral("/ok.png"), {}},
        {"not found", QStringLiteral("/missing.png"), QStringLiteral("Cover image download failed")},
        {"an empty body", QStringLiteral("/empty.png"), QStringLiteral("Empty cover image")},
        {"more than the cap as it arrives", QStringLiteral("/big.png"), QStringLiteral("Cover image exceeds 20 MB")},
        {"more than the cap announced", QStringLiteral("/announced.png"), QStringLiteral("Cover image download failed")},
        {"a gap longer than allowed", QStringLiteral("/stalls.png"), QStringLiteral("Cover image download timed out")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = download(base + c.path, options);
        EXPECT_EQ(outcome.failure, c.failure);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(outcome.bytes, picture);
        }
    }
    // The announced length is refused before its body: the download hangs up.
    EXPECT_TRUE(waitUntil([&] { return server.hangUps().contains(QStringLiteral("/announced.png")); }));

    // Plain http is refused unless the back end itself is on this machine; other schemes always.
    options.allowLoopbackHttp = false;
    for (const QString &uri : {base + QStringLiteral("/ok.png"), QStringLiteral("ftp://images.example/a.png"),
                               QStringLiteral("file:///etc/passwd"), QStringLiteral("not a uri")}) {
        SCOPED_TRACE(qPrintable(uri));
        EXPECT_EQ(download(uri, options).failure, QStringLiteral("Unsupported cover image URI"));
    }
    // The one request is from the loop of cases; the refused attempt at the same address did not
    // reach the server.
    EXPECT_EQ(server.count(QStringLiteral("/ok.png")), 1);
}

} // namespace
