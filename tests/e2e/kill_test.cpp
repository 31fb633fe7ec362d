#include "../e2e_kill_child/kill_stream.h"

#include "data/database/sqlite_connection.h"
#include "shared/data/atomic_file.h"
#include "shared/domain/text_rules.h"
#include "test_support.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>

using namespace inkvale;

namespace {

struct KillChapterOnDisk {
    QString text;
    QString failure;
};

// The chapter as the next start finds it: the database opens and is sound, its one chapter row
// of the work names the body file, and the body (the target, else the ".bak" an interrupted
// replace left) decodes strictly, so a torn write is not repaired away.
KillChapterOnDisk killReadChapter(const QString &root) {
    KillChapterOnDisk disk;
    QString relative;
    try {
        auto connection = SqliteConnection::open(root + QStringLiteral("/app_loom.sqlite"));
        const SqlRows check = connection->select(QStringLiteral("PRAGMA integrity_check"));
        if (check.isEmpty() || check.at(0, 0).text() != QLatin1String("ok")) {
            disk.failure = QStringLiteral("the database fails its integrity check");
            return disk;
        }
        const SqlRows rows = connection->select(
            QStringLiteral("SELECT c.content_path FROM story_chapters c JOIN story_works w ON w.id = c.work_id "
                           "WHERE w.title = ?"),
            {SqlValue(QStringLiteral("Night Ferry"))});
        if (rows.size() != 1) {
            disk.failure = QStringLiteral("chapter rows of the work: %1").arg(rows.size());
            return disk;
        }
        relative = rows.at(0, 0).text();
    } catch (...) {
        disk.failure = QStringLiteral("the database does not open");
        return disk;
    }
    if (relative.isEmpty()) {
        disk.failure = QStringLiteral("the chapter row names no body");
        return disk;
    }
    QString target;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext() && target.isEmpty()) {
        QString path = it.next();
        if (path.endsWith(QLatin1String(".bak"))) path.chop(4);
        if (path.endsWith(QLatin1Char('/') + relative)) target = path;
    }
    const std::optional<QString> readable = target.isEmpty() ? std::nullopt : AtomicFile::readablePath(target);
    if (!readable) {
        disk.failure = QStringLiteral("no readable body for ") + relative;
        return disk;
    }
    try {
        disk.text = TextRules::decodeUtf8Strict(test::readFile(*readable));
    } catch (...) {
        disk.failure = QStringLiteral("the body is not valid UTF-8: ") + *readable;
    }
    return disk;
}

qsizetype killTrimmedLength(const QString &text) { return TextRules::trim(text).size(); }

// The application in a child process types with autosave on and is killed at random moments.
// After every kill the chapter's body is one whole saved version of the text (valid UTF-8, a
// prefix of what was typed, nothing torn or mixed) holding at least everything the save
// status reported as saved; the next start opens it and types on from there.
// INKVALE_KILL_COUNT sets the number of kills, INKVALE_KILL_SEED repeats a run.
TEST(KillTest, NothingTheSaveStatusReportedAsSavedIsLostWhenTheProcessIsKilled) {
    const int count = qEnvironmentVariableIsSet("INKVALE_KILL_COUNT") ? qEnvironmentVariableIntValue("INKVALE_KILL_COUNT") : 50;
    const quint32 seed = qEnvironmentVariableIsSet("INKVALE_KILL_SEED")
                             ? quint32(qEnvironmentVariable("INKVALE_KILL_SEED").toUInt())
                             : QRandomGenerator::global()->generate();
    SCOPED_TRACE(QStringLiteral("INKVALE_KILL_SEED=%1").arg(seed).toStdString());
    std::fprintf(stderr, "kill test: INKVALE_KILL_SEED=%u, %d kills\n", seed, count);
    std::mt19937 random(seed);
    test::TempDataRoot root;
    const QString &stream = test::killStreamText();
    qsizetype acknowledged = 0;
    qsizetype onDisk = 0;

    for (int round = 0; round < count; ++round) {
        SCOPED_TRACE(QStringLiteral("kill %1").arg(round + 1).toStdString());
        QProcess child;
        child.setProgram(QStringLiteral(INKVALE_KILL_CHILD_PROGRAM));
        child.setArguments({root.path(), QString::number(seed + quint32(round))});
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        ASSERT_TRUE(child.waitForStarted());

        qsizetype opened = -1;
        int acksThisRound = 0;
        // Its log is drained as it comes (a full pipe would stop it) and kept for a failure.
        QByteArray log;
        const auto readLines = [&] {
            log = (log + child.readAllStandardError()).right(8000);
            while (child.canReadLine()) {
                const QList<QByteArray> words = child.readLine().trimmed().split(' ');
                if (words.size() != 2) continue;
                const qsizetype n = words.at(1).toLongLong();
                if (words.at(0) == "opened") opened = n;
                if (words.at(0) == "saved" && opened >= 0) {
                    acknowledged = std::max(acknowledged, n);
                    if (n > opened) ++acksThisRound;
                }
            }
        };
        const int acksWanted = std::uniform_int_distribution<int>(1, 3)(random);
        const bool running = test::waitUntil([&] {
            readLines();
            return acksThisRound >= acksWanted || child.state() == QProcess::NotRunning;
        }, 90000);
        ASSERT_TRUE(running && child.state() == QProcess::Running)
            << "the child ended or hung: " << log.toStdString();
        // The next start shows exactly what the last kill left on disk.
        EXPECT_EQ(killTrimmedLength(stream.left(opened)), onDisk) << "opened " << opened;

        const int delay = std::uniform_int_distribution<int>(0, 400)(random);
        test::waitUntil([&] {
            readLines();
            return false;
        }, delay);
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(30000));
        readLines();

        const KillChapterOnDisk disk = killReadChapter(root.path());
        ASSERT_TRUE(disk.failure.isEmpty()) << disk.failure.toStdString();
        const QString stored = TextRules::trim(disk.text);
        ASSERT_TRUE(stream.startsWith(stored)) << "not one saved version of the text: ..."
                                               << stored.right(120).toStdString();
        ASSERT_GE(stored.size(), killTrimmedLength(stream.left(acknowledged)))
            << "text reported as saved was lost: " << acknowledged << " acknowledged, " << stored.size() << " stored";
        onDisk = stored.size();
    }
    EXPECT_GT(onDisk, 0);
}

} // namespace
