#include "app/shell/app_deep_link_service.h"

#include "test_support.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::waitUntil;

namespace {

// What another process may write to the running instance, and what comes of it.
TEST(SingleInstanceChannelTest, TakesOneShortLineOfReopenOrAnInkvaleOrHttpsLink) {
    struct Row {
        const char *name;
        QByteArray bytes;
        int activations;
        QList<QUrl> links;
    };
    const std::vector<Row> rows = {
        {"an empty line reopens", "\n", 1, {}},
        {"reopen", "reopen\n", 1, {}},
        {"an inkvale link", "inkvale://work/w-1?tab=x\n", 1, {QUrl(QStringLiteral("inkvale://work/w-1?tab=x"))}},
        {"an https link", "https://inkvale.example/w/1\n", 1, {QUrl(QStringLiteral("https://inkvale.example/w/1"))}},
        {"a file link is ignored", "file:///etc/passwd\n", 0, {}},
        {"an http link is ignored", "http://inkvale.example/w/1\n", 0, {}},
        {"only the first of two lines counts", "inkvale://work/a\ninkvale://work/b\n", 1, {QUrl(QStringLiteral("inkvale://work/a"))}},
        {"a line of 4 KiB is taken", "inkvale://work/" + QByteArray(4096 - 15, 'a') + "\n", 1,
         {QUrl(QStringLiteral("inkvale://work/") + QString(4096 - 15, QLatin1Char('a')))}},
        {"a line of 5 KiB drops the connection", "inkvale://work/" + QByteArray(5 * 1024, 'a') + "\n", 0, {}},
        {"5 KiB without a newline drops the connection", QByteArray(5 * 1024, 'a'), 0, {}},
    };
    QTemporaryDir folder;
    SingleInstanceChannel channel(QStringLiteral("inkvale-test-") + QUuid::createUuid().toString(QUuid::Id128),
                                  folder.filePath(QStringLiteral("inkvale.lock")));
    ASSERT_EQ(channel.claim(std::nullopt), SingleInstanceChannel::Claim::primary);
    int activations = 0;
    QList<QUrl> links;
    QObject::connect(&channel, &SingleInstanceChannel::activationRequested, [&] { ++activations; });
    QObject::connect(AppLinkSource::instance(), &AppLinkSource::linkReceived, &channel,
                     [&](const QUrl &link) { links.append(link); });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        activations = 0;
        links.clear();
        QLocalSocket writer;
        writer.connectToServer(channel.name());
        ASSERT_TRUE(writer.waitForConnected(5000));
        writer.write(row.bytes);
        // The channel closes every connection after its one message, or at once when it is too long.
        ASSERT_TRUE(waitUntil([&] { return writer.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_EQ(activations, row.activations);
        EXPECT_EQ(links, row.links);
    }
}

// A claim whose lock is taken on a worker decides as one taken at once: the first channel
// holds the folder and a later one hands its link over; one dropped before claiming lets go.
TEST(SingleInstanceChannelTest, ClaimStartedOnAWorkerDecidesTheSame) {
    QTemporaryDir folder;
    const QString lockPath = folder.filePath(QStringLiteral("inkvale.lock"));
    const QString name = QStringLiteral("inkvale-test-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        SingleInstanceChannel dropped(name, lockPath);
        dropped.startClaiming();
    }
    SingleInstanceChannel first(name, lockPath);
    first.startClaiming();
    ASSERT_EQ(first.claim(std::nullopt, 500), SingleInstanceChannel::Claim::primary);
    QList<QUrl> links;
    QObject::connect(AppLinkSource::instance(), &AppLinkSource::linkReceived, &first,
                     [&](const QUrl &link) { links.append(link); });

    const QUrl link(QStringLiteral("inkvale://work/w-2"));
    SingleInstanceChannel later(name, lockPath);
    later.startClaiming();
    EXPECT_EQ(later.claim(link, 500), SingleInstanceChannel::Claim::forwarded);
    EXPECT_TRUE(waitUntil([&] { return links == QList<QUrl>{link}; }));
}

} // namespace
