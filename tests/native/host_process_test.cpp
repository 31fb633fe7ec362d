#include "app/platform/app_preferences.h"
#include "app/shell/app_deep_link_service.h"
#include "features/onboarding/data/onboarding_store.h"

#include "test_support.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>

using namespace inkvale;

namespace {

// The host program on a data folder of the test's own, drawn offscreen unless the test
// changes the environment.
std::unique_ptr<QProcess> hostProcess(const QString &dataRoot, const QStringList &arguments = {},
                                      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                                      bool offscreen = true) {
    if (offscreen) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("INKVALE_DATA_ROOT"), dataRoot);
    // As in a desktop session; without it Qt adds a note of its own to the error output.
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR"))) {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dataRoot);
    }
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProgram(QStringLiteral(INKVALE_HOST_PROGRAM));
    process->setArguments(arguments);
    return process;
}

bool isRunning(const QProcess &process) { return process.state() != QProcess::NotRunning; }

// Ends a running host the way a session logout does: it saves, disposes and exits.
void stopHost(QProcess &process) {
    if (!isRunning(process)) return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

qint64 lockHolder(const QString &dataRoot) {
    return test::readFile(dataRoot + QStringLiteral("/inkvale.lock")).split('\n').first().toLongLong();
}

// Two launches a moment apart: one runs on the data folder, the other hands its link over
// and exits at once. Never both.
TEST(HostProcessTest, TwoLaunchesAtOnceLeaveOneRunning) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir root;
        auto first = hostProcess(root.path(), {QStringLiteral("inkvale://work/a")});
        auto second = hostProcess(root.path(), {QStringLiteral("inkvale://work/b")});
        first->start();
        second->start();
        ASSERT_TRUE(first->waitForStarted() && second->waitForStarted());
        ASSERT_TRUE(test::waitUntil([&] { return !isRunning(*first) || !isRunning(*second); }, 30000));
        QProcess &left = isRunning(*first) ? *second : *first;
        QProcess &running = isRunning(*first) ? *first : *second;
        EXPECT_EQ(left.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(left.exitCode(), 0) << left.readAllStandardError().toStdString();
        // The one left running keeps the data folder.
        EXPECT_FALSE(test::waitUntil([&] { return !isRunning(running); }, 1500));
        EXPECT_TRUE(test::waitUntil([&] { return lockHolder(root.path()) == running.processId(); }, 10000));
        stopHost(running);
        EXPECT_EQ(running.exitCode(), 0);
    }
}

// A lock that names no live Inkvale of this host is taken over by the next launch: one left
// by a killed process, one left empty by a kill between its creation and its write, and one
// naming another host.
TEST(HostProcessTest, AnAbandonedLockIsTakenOver) {
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const struct {
        const char *name;
        QByteArray lock;
    } rows[] = {
        {"a process that is gone", QByteArray::number(deadPid) + "\ninkvale\n" + host + "\n"},
        {"an empty lock", QByteArray()},
        {"another host's lock", "4242\ninkvale\nanother-host.invalid\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir root;
        test::writeFile(root.filePath(QStringLiteral("inkvale.lock")), row.lock);
        auto launched = hostProcess(root.path());
        launched->start();
        ASSERT_TRUE(launched->waitForStarted());
        EXPECT_TRUE(test::waitUntil([&] { return lockHolder(root.path()) == launched->processId(); }, 20000));
        EXPECT_TRUE(isRunning(*launched)) << launched->readAllStandardError().toStdString();
        stopHost(*launched);
    }
}

// A holder that never answers: the launch says so in one line and exits with an error; it
// never runs on the folder.
TEST(HostProcessTest, AHolderThatDoesNotAnswerEndsTheLaunchWithOneLine) {
    QTemporaryDir root;
    QLockFile held(root.filePath(QStringLiteral("inkvale.lock")));
    ASSERT_TRUE(held.tryLock(0));
    auto host = hostProcess(root.path(), {QStringLiteral("inkvale://work/a")});
    host->start();
    ASSERT_TRUE(host->waitForFinished(30000));
    EXPECT_NE(host->exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(host->readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("inkvale: another Inkvale is running on the data folder")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("app_loom.sqlite"))));
}

// A display that is set but has no server behind it: one line and a non-zero exit, not
// Qt's report and an abort.
TEST(HostProcessTest, AnUnreachableDisplayEndsTheStartWithOneLine) {
    QTemporaryDir root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":93217"));
    auto host = hostProcess(root.path(), {}, environment, false);
    host->start();
    ASSERT_TRUE(host->waitForFinished(30000));
    EXPECT_EQ(host->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host->exitCode(), 1);
    const QStringList lines =
        QString::fromUtf8(host->readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("inkvale: no display could be opened (display :93217)")));
}

// A second launch hands its link to the running instance (here the test process, holding the
// data folder the way the host does) and exits; the link reaches the running one's link
// source and its window is asked to come forward. It leaves without a word: no worker it
// started outlives its application object.
TEST(HostProcessTest, ASecondLaunchForwardsItsLinkToTheRunningInstance) {
    test::TempDataRoot root;
    SingleInstanceChannel running;
    ASSERT_EQ(running.claim(std::nullopt), SingleInstanceChannel::Claim::primary);
    QList<QUrl> received;
    QObject::connect(AppLinkSource::instance(), &AppLinkSource::linkReceived, &running,
                     [&](const QUrl &link) { received.append(link); });
    int activations = 0;
    QObject::connect(&running, &SingleInstanceChannel::activationRequested, [&] { ++activations; });

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        received.clear();
        activations = 0;
        const QString link = QStringLiteral("inkvale://work/s-%1?tab=x").arg(round);
        auto second = hostProcess(root.path(), {link});
        second->start();
        ASSERT_TRUE(second->waitForStarted());
        ASSERT_TRUE(test::waitUntil([&] { return !isRunning(*second); }, 30000));
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(second->readAllStandardError()), QString());
        ASSERT_TRUE(test::waitUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QList<QUrl>{QUrl(link)});
        EXPECT_EQ(activations, 1);
    }
    EXPECT_FALSE(QFileInfo::exists(root.file(QStringLiteral("app_loom.sqlite"))));
}

} // namespace

namespace {

// The library home painted with its works, as the host reports it when asked.
bool waitForHomePainted(QProcess &process) {
    QByteArray output;
    return test::waitUntil(
        [&] {
            output += process.readAllStandardOutput();
            return output.contains("home-painted") || !isRunning(process);
        },
        60000) &&
           output.contains("home-painted");
}

} // namespace

// The CJK serif's faces are tens of megabytes: an English shelf, its daily quotation included,
// takes its letters from a Latin serif and maps no CJK face on any day; the Chinese shelf does,
// which shows the check sees them, and draws all its text in that serif, so no other CJK file
// (the sans or its monospace faces, as a fallback or for a hidden label) is mapped. Neither
// loads an image format plugin but the WebP one its pictures need: a picture read without its
// format named loads every plugin and its libraries. A signed-out shelf of one work follows no
// network, hashes nothing and shows no work position, so neither the network information
// plugins (with gio and its libraries), libcrypto nor a monospace face is mapped.
TEST(HostProcessTest, AShelfMapsOnlyTheFacesPluginsAndLibrariesItUses) {
    struct Case {
        const char *locale; // the system's: the interface follows it
        bool mapsCjk;
    };
    for (const Case &shelf : {Case{"en_US.UTF-8", false}, Case{"zh_CN.UTF-8", true}}) {
        SCOPED_TRACE(shelf.locale);
        QTemporaryDir root;
        {
            FileAppPreferences preferences(root.path() + QStringLiteral("/config/preferences.ini"));
            preferences.setValue(OnboardingStore::completedKey, true);
            preferences.sync();
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("INKVALE_REPORT_HOME_PAINTED"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LANG"), QString::fromLatin1(shelf.locale));
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(shelf.locale));
        auto host = hostProcess(root.path(), {}, environment);
        host->start();
        ASSERT_TRUE(host->waitForStarted());
        ASSERT_TRUE(waitForHomePainted(*host)) << host->readAllStandardError().toStdString();
        const QByteArray maps = test::readFile(QStringLiteral("/proc/%1/maps").arg(host->processId()));
        EXPECT_EQ(maps.contains("CJK"), shelf.mapsCjk);
        for (const QByteArray &line : maps.split('\n')) {
            if (line.contains("/imageformats/")) {
                EXPECT_TRUE(line.endsWith("/libqwebp.so")) << line.toStdString();
            }
            EXPECT_FALSE(line.contains("/networkinformation/")) << line.toStdString();
            EXPECT_FALSE(line.contains("/libcrypto.so")) << line.toStdString();
            EXPECT_FALSE(line.contains("Mono")) << line.toStdString();
            if (line.contains("CJK")) {
                EXPECT_TRUE(line.contains("SerifCJK")) << line.toStdString();
            }
        }
        stopHost(*host);
    }
}
