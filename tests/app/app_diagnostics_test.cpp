/*
 * Tests the application log with real files under a temporary data root and a captured console.
 * The log's state is shared by the whole process, so the fixture resets it around each test. A
 * typical test sets the version reader or the data root, calls install(), which writes the banner,
 * logs some lines and reads the file back. Where the file cannot be written or rotated, the
 * console shows what was reported and how often.
 */
#include "app/platform/app_tasks.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_paths.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

class AppDiagnosticsTest : public ::testing::Test {
protected:
    // Reset before the test as well as after it, since other tests in the same process may have
    // installed the log under a root that is gone.
    void SetUp() override { AppDiagnostics::resetForTesting(); }
    void TearDown() override { AppDiagnostics::resetForTesting(); }

    // The suffix picks the generation: none for the current log, .1 for the one before it and .2
    // for the oldest.
    QString logPath(const QString &suffix = {}) const { return root.file(QStringLiteral("logs/app.log") + suffix); }
    QStringList logLines(const QString &suffix = {}) const {
        // Skipping empty parts keeps the line feed at the end of the file from counting as one
        // more line.
        return QString::fromUtf8(readFile(logPath(suffix))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TempDataRoot root;
    ConsoleCapture console;
};

TEST_F(AppDiagnosticsTest, InstallWritesOneBannerAsFirstLine) {
    // Set before install(), because the banner that install() writes carries the version.
    AppDiagnostics::setPackageVersionReader([] { return QStringLiteral("1.2.3+45"); });
    inkvale::blockingWait(AppDiagnostics::install());
    inkvale::blockingWait(AppDiagnostics::install());

    const QStringList lines = logLines();
    // The second install() must add nothing, so there is one line and not two.
    ASSERT_EQ(lines.size(), 1);
    // The fraction of a second may have three or six digits. The text after the platform has to
    // start with a visible character, and the dots and the plus of the version are escaped to be
    // taken literally.
    static const QRegularExpression shape(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}(\\d{3})? \\[I\\] app start platform=linux \\S.* app=1\\.2\\.3\\+45$"));
    EXPECT_TRUE(shape.match(lines.first()).hasMatch()) << lines.first().toStdString();
    // Two blanks in a row would mean that a part of the banner came out empty.
    EXPECT_FALSE(lines.first().contains(QStringLiteral("  ")));
}

TEST_F(AppDiagnosticsTest, VersionIsReadOnceAndCached) {
    int reads = 0;
    AppDiagnostics::setPackageVersionReader([&reads] {
        ++reads;
        return QStringLiteral("2.0.0+7");
    });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(blockingWait(AppDiagnostics::resolveVersion()), QStringLiteral("2.0.0+7"));
    }
    EXPECT_EQ(reads, 1);
}

TEST_F(AppDiagnosticsTest, UnreadablePackageInformationGivesUnknownVersion) {
    // The return type is written out because a lambda that only throws would be deduced to return
    // void.
    AppDiagnostics::setPackageVersionReader([]() -> QString { throw StateError(QStringLiteral("no package")); });
    inkvale::blockingWait(AppDiagnostics::install());
    EXPECT_TRUE(logLines().first().endsWith(QStringLiteral(" app=unknown")));
    EXPECT_TRUE(console.lines().contains(QStringLiteral("[diagnostics] version lookup failed: no package")));
}

TEST_F(AppDiagnosticsTest, UnusableSupportFolderLeavesLogOffAndSaysSoOnce) {
    // A regular file where the folder should be: unwritable even for root.
    writeFile(root.file(QStringLiteral("blocked")), "x");
    AppPaths::setDataRoot(root.file(QStringLiteral("blocked/inner")));
    inkvale::blockingWait(AppDiagnostics::install());
    // Logging after a failed install has to be harmless and silent: below, the install failure is
    // reported once and no write failure follows.
    AppDiagnostics::log(QStringLiteral("after"));

    EXPECT_FALSE(AppDiagnostics::logFilePath().has_value());
    EXPECT_FALSE(QFileInfo::exists(root.file(QStringLiteral("blocked/inner/logs/app.log"))));
    const auto failures = console.lines().filter(QStringLiteral("[diagnostics] install failed: "));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(console.lines().filter(QStringLiteral("write failed")).isEmpty());
}

// Writes after the log's place changed under it: a removed log folder comes back, a removed
// data folder stays gone and quiet, and a real failure is said once until a write works again.
TEST_F(AppDiagnosticsTest, WritesAfterTheFolderWentAway) {
    // A folder below the temporary root, so the test can remove the whole data folder without
    // touching the root itself.
    const QString data = root.file(QStringLiteral("data"));
    AppPaths::setDataRoot(data);
    inkvale::blockingWait(AppDiagnostics::install());
    const QString log = data + QStringLiteral("/logs/app.log");

    QDir(data + QStringLiteral("/logs")).removeRecursively();
    AppDiagnostics::log(QStringLiteral("folder made again"));
    EXPECT_TRUE(QString::fromUtf8(readFile(log)).endsWith(QStringLiteral("[I] folder made again\n")));

    // Open fails for real: the log's name taken by a folder.
    QFile::remove(log);
    // mkpath makes app.log itself a folder, with another one inside, so opening it for writing
    // fails whatever the user's rights.
    QDir().mkpath(log + QStringLiteral("/blocker"));
    AppDiagnostics::log(QStringLiteral("one"));
    AppDiagnostics::log(QStringLiteral("two"));
    // Two writes failed but one message is expected; the second failure in a row stays quiet.
    EXPECT_EQ(console.lines().filter(QStringLiteral("[diagnostics] write failed: ")).size(), 1) << console.lines().join('\n').toStdString();
    QDir(log).removeRecursively();
    // A write that works ends the quiet period, so the next failure is reported again.
    AppDiagnostics::log(QStringLiteral("three"));
    EXPECT_TRUE(QString::fromUtf8(readFile(log)).endsWith(QStringLiteral("[I] three\n")));
    QFile::remove(log);
    QDir().mkpath(log + QStringLiteral("/blocker"));
    AppDiagnostics::log(QStringLiteral("four"));
    // The capture keeps all lines of the test, so 2 is the earlier message plus one new one.
    EXPECT_EQ(console.lines().filter(QStringLiteral("[diagnostics] write failed: ")).size(), 2) << "a new failure after a good write";
    QDir(log).removeRecursively();

    QDir(data).removeRecursively();
    AppDiagnostics::log(QStringLiteral("nowhere"));
    AppDiagnostics::logFlow(QStringLiteral("flow"), QStringLiteral("nowhere"));
    EXPECT_FALSE(QFileInfo::exists(data)) << "the gone data folder is not made again";
    // Still 2 in total, so neither of the last two calls said anything.
    EXPECT_EQ(console.lines().filter(QStringLiteral("[diagnostics]")).size(), 2) << console.lines().join('\n').toStdString();
}

// The files found before install() and whether they should be moved up a generation.
struct RotationCase {
    const char *name;
    qint64 currentSize; // -1: no app.log
    bool hasFirst;
    bool hasSecond;
    bool expectRotated;
};

class RotationTest : public AppDiagnosticsTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(RotationTest, RotatesBeforeTheWriteAtTheLimit) {
    const RotationCase c = GetParam();
    QDir().mkpath(root.file(QStringLiteral("logs")));
    if (c.currentSize >= 0) writeFile(logPath(), QByteArray(c.currentSize, 'a'));
    if (c.hasFirst) writeFile(logPath(QStringLiteral(".1")), "first");
    if (c.hasSecond) writeFile(logPath(QStringLiteral(".2")), "second");
    inkvale::blockingWait(AppDiagnostics::install()); // its own check and banner
    // Taken after install(), so the banner is already counted and any growth comes from the next
    // write.
    const qint64 before = QFileInfo(logPath()).size();
    AppDiagnostics::log(QStringLiteral("next line"));

    if (c.expectRotated) {
        // The rotation happened inside install(), before the banner, so .1 holds exactly the old
        // log.
        EXPECT_EQ(QFileInfo(logPath(QStringLiteral(".1"))).size(), c.currentSize);
        // The old .1 moves to .2 and replaces what was there. Without an old .1 there must be no
        // .2 at all.
        EXPECT_EQ(readFile(logPath(QStringLiteral(".2"))), c.hasFirst ? QByteArray("first") : QByteArray());
        EXPECT_EQ(QFileInfo::exists(logPath(QStringLiteral(".2"))), c.hasFirst);
        const QStringList lines = logLines();
        // Banner and next line share the new log, which shows that the second write did not rotate
        // again.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines.at(0).contains(QStringLiteral("app start")));
        EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("[I] next line")));
    } else {
        EXPECT_GT(QFileInfo(logPath()).size(), before);
        EXPECT_EQ(readFile(logPath(QStringLiteral(".1"))), c.hasFirst ? QByteArray("first") : QByteArray());
        EXPECT_EQ(readFile(logPath(QStringLiteral(".2"))), c.hasSecond ? QByteArray("second") : QByteArray());
    }
}

// JustBelow starts at 524287 - 200 = 524087 bytes, 201 short of 524288. The banner must fit in
// that gap, as the next write checks the size again and must not rotate either.
INSTANTIATE_TEST_SUITE_P(States, RotationTest,
                         ::testing::Values(RotationCase{"NoLog", -1, false, false, false},
                                           RotationCase{"JustBelow", 524287 - 200, false, false, false},
                                           RotationCase{"ExactlyAtLimit", 524288, false, false, true},
                                           RotationCase{"AtLimitWithFirst", 524288, true, false, true},
                                           RotationCase{"AtLimitWithBoth", 524288, true, true, true},
                                           RotationCase{"OverLimitWithBoth", 600000, true, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDiagnosticsTest, ThresholdIsLengthAtLeastTheLimit) {
    inkvale::blockingWait(AppDiagnostics::install());
    const qint64 banner = QFileInfo(logPath()).size();
    // Pad to one byte below the limit: the next write appends; then to the limit: it rotates.
    writeFile(logPath(), QByteArray(AppDiagnostics::rotationThresholdBytes - 1, 'a'));
    // The size is checked before the write, not after: this line carries the file past the limit,
    // yet no .1 appears.
    AppDiagnostics::log(QStringLiteral("x"));
    EXPECT_FALSE(QFileInfo::exists(logPath(QStringLiteral(".1"))));
    writeFile(logPath(), QByteArray(AppDiagnostics::rotationThresholdBytes, 'a'));
    AppDiagnostics::log(QStringLiteral("y"));
    EXPECT_TRUE(QFileInfo::exists(logPath(QStringLiteral(".1"))));
    // Only the new line is there: a rotation caused by log() does not write another banner.
    EXPECT_EQ(logLines().size(), 1);
    EXPECT_GT(banner, 0);
}

TEST_F(AppDiagnosticsTest, FailedRotationStillWritesTheLine) {
    inkvale::blockingWait(AppDiagnostics::install());
    writeFile(logPath(), QByteArray(AppDiagnostics::rotationThresholdBytes, 'a'));
    // A non-empty folder named like generation 2 cannot be deleted as a file.
    writeFile(logPath(QStringLiteral(".2/blocker")), "x");
    // The rotation cannot clear the second generation, so the line has to go into the full log
    // instead of being lost.
    AppDiagnostics::log(QStringLiteral("kept"));
    EXPECT_FALSE(console.lines().filter(QStringLiteral("[diagnostics] rotation failed: ")).isEmpty());
    EXPECT_TRUE(QString::fromUtf8(readFile(logPath())).endsWith(QStringLiteral("[I] kept\n")));
}

struct ErrorLineCase {
    const char *name;
    std::optional<QString> stack;
    QString expected;
};

class ErrorLineTest : public ::testing::TestWithParam<ErrorLineCase> {};

TEST_P(ErrorLineTest, Shape) {
    const auto c = GetParam();
    EXPECT_EQ(AppDiagnostics::formatErrorLine(QStringLiteral("boom"), QStringLiteral("StateError"), c.stack,
                                              QStringLiteral("loom")),
              c.expected);
}

// Stack lines are joined with arrows, runs of blanks and tabs shrink to one blank, and only the
// first six lines stay. A line feed at the end leaves an empty last part, so "#0 a\n#1 b\n"
// becomes "#0 a <- #1 b <-", with the arrow kept and the blank after it trimmed.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ErrorLineTest,
    ::testing::Values(
        ErrorLineCase{"NoStack", std::nullopt, QStringLiteral("[loom] boom type=StateError")},
        ErrorLineCase{"ShortStack", QStringLiteral("#0 a\n#1   b"), QStringLiteral("[loom] boom type=StateError stack=#0 a <- #1 b")},
        ErrorLineCase{"LongStackKeepsSix", QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"),
                      QStringLiteral("[loom] boom type=StateError stack=1 <- 2 <- 3 <- 4 <- 5 <- 6")},
        ErrorLineCase{"TrailingLineFeedKeepsArrow", QStringLiteral("#0 a\n#1 b\n"),
                      QStringLiteral("[loom] boom type=StateError stack=#0 a <- #1 b <-")},
        ErrorLineCase{"TabsAndRunsCollapse", QStringLiteral("  #0\t\ta  \n"),
                      QStringLiteral("[loom] boom type=StateError stack=#0 a <-")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDiagnosticsTest, ErrorAndFlowLinesReachTheLog) {
    inkvale::blockingWait(AppDiagnostics::install());
    try {
        throw StateError(QStringLiteral("Service not registered: Thing"));
    } catch (...) {
        // Has to be called inside the catch block, where std::current_exception() is not null.
        AppDiagnostics::logError(std::current_exception(), QStringLiteral("f1\nf2"), QStringLiteral("platform"));
    }
    AppDiagnostics::logFlow(QStringLiteral("handoff"), QStringLiteral("token sent [3/3]"));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(1).endsWith(
        QStringLiteral(" [E] [platform] Service not registered: Thing type=StateError stack=f1 <- f2")));
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral(" [I] [flow] handoff: token sent [3/3]")));
}

TEST_F(AppDiagnosticsTest, CapturedStackIsUsedWhenNoneIsGiven) {
    inkvale::blockingWait(AppDiagnostics::install());
    try {
        throw StateError(QStringLiteral("deep"));
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("platform"));
    }
    const QString line = logLines().last();
    EXPECT_TRUE(line.contains(QStringLiteral("[platform] deep type=StateError stack=")));
    // Five arrows join six frames, the same cap as for a stack passed in, so the captured stack
    // must be at least six deep.
    EXPECT_EQ(line.section(QStringLiteral(" stack="), 1).count(QStringLiteral(" <- ")), 5);
}

} // namespace
