// Start-up of the program, from the parent's start of the process to the bookshelf home
// painted with its works and the event loop free for input ("home-painted", reported by the
// program when INKVALE_REPORT_HOME_PAINTED is set), on an empty data folder and on one holding
// many works; a bare Qt window measured the same way in the same rounds is the yardstick.
//
//   inkvale_bench_startup [--rounds N] [--works N] [--chapters N] [--chapter-chars N] [--folder DIR]
//                         [--baseline DIR]
//
// The filled folder is kept in DIR (default startup-bench-data in the build folder) and filled once.
// --baseline names a copy of another build (DIR/bin/inkvale with its library in DIR/lib), measured
// in the same rounds, so two builds are compared under the same load.
#include "support/bench_child_process.h"
#include "support/bench_data_root.h"
#include "support/bench_start_data_root.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <QTemporaryDir>

#include <cstdio>

using namespace inkvale;
using namespace inkvale::bench;

namespace {

struct StartupRun {
    double wallMs = 0;
    double processorMs = 0;
    // The window's thread alone (the program reports it; the bare window does not): it moves
    // least with the load of the machine.
    std::optional<double> mainThreadMs;
};

std::optional<StartupRun> startOnce(const QString &program, const QString &dataRoot, bool endWithSignal,
                                    const QString &libraryPath = {}) {
    QProcessEnvironment environment = homePaintedEnvironment(dataRoot);
    if (!libraryPath.isEmpty()) environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath);
    QProcess child;
    const long long started = startChild(child, program, environment);
    const std::optional<QByteArray> report = readLineStartingWith(child, "home-painted", 120'000);
    std::optional<StartupRun> run;
    if (report) {
        const QList<QByteArray> parts = report->split(' ');
        if (parts.size() >= 2) run = StartupRun{double(parts[0].toLongLong() - started) / 1e6, double(parts[1].toLongLong()) / 1e6};
        if (run && parts.size() >= 3) run->mainThreadMs = double(parts[2].toLongLong()) / 1e6;
    }
    if (endWithSignal && child.state() != QProcess::NotRunning) ::kill(pid_t(child.processId()), SIGTERM);
    if (!child.waitForFinished(60'000)) child.kill();
    if (!run) {
        std::fprintf(stderr, "%s did not report its first paint; its errors:\n%s\n", qPrintable(program),
                     child.readAllStandardError().constData());
    }
    return run;
}

void printFigures(const char *name, const Figures &wall, const Figures &processor, const Figures &mainThread = {}) {
    std::printf("%-28s wall median %7.1f ms  min %7.1f  max %7.1f   processor median %7.1f ms", name, wall.median(),
                wall.min(), wall.max(), processor.median());
    if (!mainThread.values.isEmpty()) std::printf("   window thread median %7.1f ms", mainThread.median());
    std::printf("\n");
}

void addRun(const StartupRun &run, Figures &wall, Figures &processor, Figures &mainThread) {
    wall.add(run.wallMs);
    processor.add(run.processorMs);
    if (run.mainThreadMs) mainThread.add(*run.mainThreadMs);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    AppPreferences::setShared(std::make_shared<MemoryAppPreferences>());
    ResourceAssetBundle::ensureRegistered();
    const QStringList arguments = app.arguments();
    const int rounds = intArgument(arguments, QStringLiteral("--rounds"), 5);
    const int works = intArgument(arguments, QStringLiteral("--works"), 1000);
    const int chapters = intArgument(arguments, QStringLiteral("--chapters"), 30);
    const int chapterChars = intArgument(arguments, QStringLiteral("--chapter-chars"), 600);
    const QString folder = stringArgument(
        arguments, QStringLiteral("--folder"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../startup-bench-data")));

    const QString filled = QDir(folder).filePath(QStringLiteral("works-%1x%2-%3").arg(works).arg(chapters).arg(chapterChars));
    const QString filledMark = QDir(filled).filePath(QStringLiteral("filled"));
    if (!QFile::exists(filledMark)) {
        QDir(filled).removeRecursively();
        const long long started = monotonicNanoseconds();
        {
            BenchDataRoot root(filled);
            for (int i = 1; i <= works; ++i) root.addWork(QStringLiteral("长夜 %1").arg(i), chapters, chapterChars);
        }
        QFile mark(filledMark);
        mark.open(QIODevice::WriteOnly);
        std::printf("filled %s in %.1f s\n", qPrintable(filled), double(monotonicNanoseconds() - started) / 1e9);
    }

    const QString program = QStringLiteral(INKVALE_PROGRAM);
    const QString bare = QStringLiteral(INKVALE_BARE_WINDOW_PROGRAM);
    std::printf("load average before: %s (%d processors)\n", qPrintable(loadAverage()), QThread::idealThreadCount());
    // One unmeasured round brings the libraries into the page cache and settles the filled
    // folder (the first start there migrates and writes its preferences).
    {
        EmptyStartFolder empty(folder);
        if (!startOnce(bare, {}, false) || !startOnce(program, empty.path(), true) || !startOnce(program, filled, true)) return 1;
    }
    const qsizetype baselineAt = arguments.indexOf(QStringLiteral("--baseline"));
    const QString baseline = baselineAt >= 0 && baselineAt + 1 < arguments.size() ? arguments.at(baselineAt + 1) : QString();
    const QString baselineProgram = QDir(baseline).filePath(QStringLiteral("bin/inkvale"));
    const QString baselineLibraries = QDir(baseline).filePath(QStringLiteral("lib"));
    if (!baseline.isEmpty()) {
        EmptyStartFolder empty(folder);
        if (!startOnce(baselineProgram, empty.path(), true, baselineLibraries) ||
            !startOnce(baselineProgram, filled, true, baselineLibraries)) {
            return 1;
        }
    }
    Figures bareWall, bareProcessor, bareThread, emptyWall, emptyProcessor, emptyThread, filledWall, filledProcessor,
        filledThread;
    Figures baseEmptyWall, baseEmptyProcessor, baseEmptyThread, baseFilledWall, baseFilledProcessor, baseFilledThread;
    for (int round = 0; round < rounds; ++round) {
        const auto bareRun = startOnce(bare, {}, false);
        EmptyStartFolder empty(folder);
        const auto emptyRun = startOnce(program, empty.path(), true);
        const auto filledRun = startOnce(program, filled, true);
        if (!bareRun || !emptyRun || !filledRun) return 1;
        addRun(*bareRun, bareWall, bareProcessor, bareThread);
        addRun(*emptyRun, emptyWall, emptyProcessor, emptyThread);
        addRun(*filledRun, filledWall, filledProcessor, filledThread);
        if (baseline.isEmpty()) continue;
        EmptyStartFolder baseEmpty(folder);
        const auto baseEmptyRun = startOnce(baselineProgram, baseEmpty.path(), true, baselineLibraries);
        const auto baseFilledRun = startOnce(baselineProgram, filled, true, baselineLibraries);
        if (!baseEmptyRun || !baseFilledRun) return 1;
        addRun(*baseEmptyRun, baseEmptyWall, baseEmptyProcessor, baseEmptyThread);
        addRun(*baseFilledRun, baseFilledWall, baseFilledProcessor, baseFilledThread);
    }
    std::printf("%d rounds; process start to the home painted and the loop free for input\n", rounds);
    printFigures("bare Qt window", bareWall, bareProcessor);
    printFigures("inkvale, empty folder", emptyWall, emptyProcessor, emptyThread);
    const QString filledName = QStringLiteral("inkvale, %1 works x %2").arg(works).arg(chapters);
    printFigures(qPrintable(filledName), filledWall, filledProcessor, filledThread);
    std::printf("ratio to the bare window (medians): empty %.2fx (target 1.2x), filled %.2fx (target 1.5x)\n",
                emptyWall.median() / bareWall.median(), filledWall.median() / bareWall.median());
    if (!baseline.isEmpty()) {
        printFigures("baseline, empty folder", baseEmptyWall, baseEmptyProcessor, baseEmptyThread);
        printFigures(qPrintable(QStringLiteral("baseline, %1 works x %2").arg(works).arg(chapters)), baseFilledWall,
                     baseFilledProcessor, baseFilledThread);
        std::printf("baseline ratio to the bare window (medians): empty %.2fx, filled %.2fx\n",
                    baseEmptyWall.median() / bareWall.median(), baseFilledWall.median() / bareWall.median());
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
