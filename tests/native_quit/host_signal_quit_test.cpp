#include "test_support.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Every file under the folder, the database aside, that holds the text.
QStringList filesHolding(const QString &folder, const QByteArray &text) {
    QStringList found;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String(".sqlite"))) continue;
        if (inkvale::test::readFile(path).contains(text)) found << path;
    }
    return found;
}

// A signal asks the workspace to save first: the process ends only after the unsaved text of
// its one open work is in the chapter's body file.
TEST(HostSignalQuitTest, ATerminationSignalEndsTheHostOnlyAfterTheUnsavedWorkIsOnDisk) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir root;
        const QByteArray text = "The lighthouse keeper wrote until dawn " + QByteArray::number(signal);
        QProcess child;
        child.setProgram(QStringLiteral(INKVALE_QUIT_CHILD_PROGRAM));
        child.setArguments({root.path(), QString::fromUtf8(text)});
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(inkvale::test::waitUntil([&] {
            return child.canReadLine() || child.state() == QProcess::NotRunning;
        }, 60000));
        ASSERT_EQ(child.readLine().trimmed(), "ready") << child.readAllStandardError().toStdString();
        EXPECT_TRUE(filesHolding(root.path(), text).isEmpty());

        ::kill(pid_t(child.processId()), signal);
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_EQ(child.readAllStandardOutput().trimmed(), "exited 0");
        const QStringList bodies = filesHolding(root.path(), text);
        ASSERT_EQ(bodies.size(), 1) << bodies.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
