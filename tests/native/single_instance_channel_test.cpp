#include "app/shell/app_deep_link_service.h"
#include "app/shell/data_folder_lock.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A lock file that no live process keeps locked never blocks the start, whatever it holds (one
// that cannot be read, one of another host, one of a process that is gone). One that a live
// process keeps locked is never taken, even before that process has written it.
TEST(SingleInstanceChannelTest, ALockThatNamesNoLiveHolderIsTakenOver) {
    QProcess finished;
    finished.start(QStringLiteral("true"), {});
    ASSERT_TRUE(finished.waitForStarted());
    const qint64 gonePid = finished.processId();
    ASSERT_TRUE(finished.waitForFinished());
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray ownPid = QByteArray::number(QCoreApplication::applicationPid());
    const struct {
        const char *name;
        QByteArray contents;
        bool keptLocked;
        SingleInstanceChannel::Claim claim;
    } rows[] = {
        {"an empty lock", QByteArray(), false, SingleInstanceChannel::Claim::primary},
        {"garbage", QByteArray("\x01\x7fnot a lock at all"), false, SingleInstanceChannel::Claim::primary},
        {"another host's lock", ownPid + "\ninkvale\nanother-host.invalid\n", false, SingleInstanceChannel::Claim::primary},
        {"a process that is gone", QByteArray::number(gonePid) + "\ninkvale\n" + host + "\n", false,
         SingleInstanceChannel::Claim::primary},
        {"an empty lock a live process keeps locked", QByteArray(), true, SingleInstanceChannel::Claim::unanswered},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        const QString lockPath = folder.filePath(QStringLiteral("inkvale.lock"));
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(row.contents);
        lock.flush();
        if (row.keptLocked) { ASSERT_EQ(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0); }
        SingleInstanceChannel channel(QStringLiteral("inkvale-test-") + QUuid::createUuid().toString(QUuid::Id128), lockPath);
        channel.startClaiming();
        EXPECT_EQ(channel.claim(std::nullopt, 500), row.claim);
        lock.close();
        if (row.claim != SingleInstanceChannel::Claim::primary) continue;
        // The lock is this process's now, and the channel listens.
        qint64 pid = 0;
        QString hostname;
        QString application;
        EXPECT_TRUE(QLockFile(lockPath).getLockInfo(&pid, &hostname, &application));
        EXPECT_EQ(pid, QCoreApplication::applicationPid());
        QLocalSocket writer;
        writer.connectToServer(channel.name());
        EXPECT_TRUE(writer.waitForConnected(5000));
    }
}

} // namespace

namespace {

// A first launch that has created the lock file but not locked it yet (descheduled between the
// two) while a second launch claims the folder: the second takes the same file, so once the
// first goes on to lock it, it finds the folder held. The file is never removed and made
// again, which would let both hold a lock of their own.
TEST(SingleInstanceChannelTest, ALaunchHeldBetweenCreatingAndLockingTheFileNeverLeavesTwoHolders) {
    QTemporaryDir folder;
    const QString lockPath = folder.filePath(QStringLiteral("inkvale.lock"));
    const QByteArray encoded = QFile::encodeName(lockPath);
    const int first = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(first, 0);
    struct stat created {};
    ASSERT_EQ(::fstat(first, &created), 0);
    SingleInstanceChannel second(QStringLiteral("inkvale-test-") + QUuid::createUuid().toString(QUuid::Id128), lockPath);
    EXPECT_EQ(second.claim(std::nullopt, 500), SingleInstanceChannel::Claim::primary);
    struct stat now {};
    ASSERT_EQ(::stat(encoded.constData(), &now), 0);
    EXPECT_EQ(now.st_ino, created.st_ino);
    EXPECT_NE(::flock(first, LOCK_EX | LOCK_NB), 0) << "both launches hold the data folder";
    ::close(first);
}

// Two launches taking the lock at the same moment, the first held between opening the file and
// locking it: exactly one holds it, and once it lets go the next one can.
TEST(SingleInstanceChannelTest, OfTwoLaunchesTakingTheLockAtOnceExactlyOneHoldsIt) {
    QTemporaryDir folder;
    const QString lockPath = folder.filePath(QStringLiteral("inkvale.lock"));
    std::unique_ptr<DataFolderLock> second;
    const std::unique_ptr<DataFolderLock> first = DataFolderLock::take(lockPath, [&] { second = DataFolderLock::take(lockPath); });
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(test::readFile(lockPath).split('\n').first().toLongLong(), QCoreApplication::applicationPid());
    EXPECT_FALSE(DataFolderLock::take(lockPath));
    second->release();
    EXPECT_TRUE(QFile::exists(lockPath));
    EXPECT_TRUE(DataFolderLock::take(lockPath));
}

} // namespace
