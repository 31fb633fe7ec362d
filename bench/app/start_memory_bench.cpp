// The weight of a start: the real program started on an empty shelf and on a shelf holding one
// 40-chapter work, in English and in Chinese, measured once its home is painted and has settled
// (resident and proportional memory, how much of the application library is resident, the CJK
// faces mapped, the time to the first window), each against a bare Qt window started in the same
// rounds, so the load of the machine cancels out in the ratios.
//
//   inkvale_bench_start_memory [--rounds N] [--settle-ms MS] [--time-only] [--folder DIR]
//                              [--platform xvfb|offscreen]
//
// The first window is the first paint of any of the program's windows; the shelf is painted
// once the home shows its works. --time-only measures only those, in many paired rounds
// (say --rounds 15), each program ended as soon as it has painted.
//
// Without a display or platform given, both programs run on an Xvfb display of the bench's own
// when Xvfb is installed, else offscreen.
// The shelves are kept in DIR (default start-memory-bench-data in the build folder), filled once.
#include "support/bench_child_process.h"
#include "support/bench_data_root.h"
#include "support/bench_start_data_root.h"
#include "support/bench_virtual_display.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace inkvale;
using namespace inkvale::bench;

namespace {

struct StartWeight {
    double firstWindowMs = 0; // the first paint of any window, reported once the loop has turned
    double homeMs = 0;        // the shelf painted with its works
    double rssMb = 0;
    double pssMb = 0;
    double libraryMb = 0; // resident pages of libinkvale_app.so
    double cjkFontMb = 0; // resident pages of the CJK font files
    bool cjkFontMapped = false;
};

// Sums the Rss and Pss lines of /proc/PID/smaps, and the Rss of the mappings of the library and
// of the CJK faces.
void readMappings(qint64 pid, StartWeight &weight) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) return;
    qint64 rss = 0, pss = 0, library = 0, font = 0;
    enum class Kind { other, library, font } kind = Kind::other;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        // A mapping's line starts with its address in lower-case hex; its fields with capitals.
        const char first = line.at(0);
        if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) {
            const QByteArray path = line.mid(line.lastIndexOf(' ') + 1);
            kind = path.contains("libinkvale_app.so") ? Kind::library
                   : path.contains("CJK")             ? Kind::font
                                                      : Kind::other;
            if (kind == Kind::font) weight.cjkFontMapped = true;
            continue;
        }
        const auto field = [&line](const char *name) -> std::optional<qint64> {
            const QByteArray prefix = QByteArray(name) + ':';
            if (!line.startsWith(prefix)) return std::nullopt;
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
        };
        if (const auto value = field("Rss")) {
            rss += *value;
            if (kind == Kind::library) library += *value;
            if (kind == Kind::font) font += *value;
        } else if (const auto value = field("Pss")) {
            pss += *value;
        }
    }
    weight.rssMb = double(rss) / 1024;
    weight.pssMb = double(pss) / 1024;
    weight.libraryMb = double(library) / 1024;
    weight.cjkFontMb = double(font) / 1024;
}

void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

std::optional<StartWeight> startOnce(const QString &program, const QString &dataRoot, const QString &locale,
                                     int settleMs, bool measureMemory) {
    QProcessEnvironment environment = homePaintedEnvironment(dataRoot);
    environment.insert(QStringLiteral("INKVALE_BARE_WINDOW_STAY"), QStringLiteral("1"));
    environment.insert(QStringLiteral("INKVALE_BARE_WINDOW_LOCALE"), locale);
    const QString systemLocale = locale == QStringLiteral("zh") ? QStringLiteral("zh_CN.UTF-8") : QStringLiteral("en_US.UTF-8");
    environment.insert(QStringLiteral("LANG"), systemLocale);
    environment.insert(QStringLiteral("LC_ALL"), systemLocale);
    QProcess child;
    const long long started = startChild(child, program, environment);
    const std::optional<QByteArray> first = readLineStartingWith(child, "first-painted", 120'000);
    const std::optional<QByteArray> report = first ? readLineStartingWith(child, "home-painted", 120'000) : std::nullopt;
    std::optional<StartWeight> weight;
    const auto since = [started](const QByteArray &line) {
        return double(line.trimmed().split(' ').value(0).toLongLong() - started) / 1e6;
    };
    if (first && report) {
        weight = StartWeight{};
        weight->homeMs = since(*report);
        weight->firstWindowMs = since(*first);
        settle(settleMs);
        if (measureMemory && child.state() == QProcess::Running) {
            readMappings(child.processId(), *weight);
        } else if (measureMemory) {
            weight.reset();
        }
    }
    if (child.state() != QProcess::NotRunning) ::kill(pid_t(child.processId()), SIGTERM);
    if (!child.waitForFinished(60'000)) child.kill();
    if (!weight) {
        std::fprintf(stderr, "%s did not stay up to its first paint; its errors:\n%s\n", qPrintable(program),
                     child.readAllStandardError().constData());
    }
    return weight;
}

struct WeightFigures {
    Figures firstWindow, home, rss, pss, library, font;
    int fontMapped = 0;
    void add(const StartWeight &weight) {
        firstWindow.add(weight.firstWindowMs);
        home.add(weight.homeMs);
        rss.add(weight.rssMb);
        pss.add(weight.pssMb);
        library.add(weight.libraryMb);
        font.add(weight.cjkFontMb);
        if (weight.cjkFontMapped) ++fontMapped;
    }
};

void printCase(const char *name, const WeightFigures &bare, const WeightFigures &program, bool measureMemory) {
    std::printf("%s\n", name);
    if (!measureMemory) {
        std::printf("  bare Qt window   first window %6.1f ms (%.1f to %.1f)\n", bare.firstWindow.median(),
                    bare.firstWindow.quantile(0), bare.firstWindow.quantile(1));
        std::printf("  inkvale          first window %6.1f ms (%.1f to %.1f)  shelf painted %6.1f ms\n",
                    program.firstWindow.median(), program.firstWindow.quantile(0), program.firstWindow.quantile(1),
                    program.home.median());
        std::printf("  ratio            first window %.2fx (target 1.1x)  shelf painted %.2fx\n",
                    program.firstWindow.median() / bare.firstWindow.median(),
                    program.home.median() / bare.firstWindow.median());
        return;
    }
    std::printf("  bare Qt window   RSS %6.1f MB  PSS %6.1f MB  CJK faces %5.1f MB  first window %6.1f ms\n",
                bare.rss.median(), bare.pss.median(), bare.font.median(), bare.firstWindow.median());
    std::printf("  inkvale          RSS %6.1f MB  PSS %6.1f MB  CJK faces %5.1f MB (mapped in %d of %lld runs)"
                "  library resident %5.1f MB  first window %6.1f ms  shelf painted %6.1f ms\n",
                program.rss.median(), program.pss.median(), program.font.median(), program.fontMapped,
                static_cast<long long>(program.rss.values.size()), program.library.median(),
                program.firstWindow.median(), program.home.median());
    std::printf("  ratio            RSS %.2fx (target 2.0x)  PSS %.2fx  first window %.2fx (target 1.1x)"
                "  shelf painted %.2fx\n",
                program.rss.median() / bare.rss.median(), program.pss.median() / bare.pss.median(),
                program.firstWindow.median() / bare.firstWindow.median(),
                program.home.median() / bare.firstWindow.median());
}

struct StartCase {
    const char *name;
    QString locale;
    bool filled;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    AppPreferences::setShared(std::make_shared<MemoryAppPreferences>());
    ResourceAssetBundle::ensureRegistered();
    const QStringList arguments = app.arguments();
    const int rounds = intArgument(arguments, QStringLiteral("--rounds"), 3);
    // Timing alone: many paired starts, each measured at its paint and ended at once.
    const bool measureMemory = !arguments.contains(QStringLiteral("--time-only"));
    const int settleMs = measureMemory ? intArgument(arguments, QStringLiteral("--settle-ms"), 7000) : 0;
    const QString folder = stringArgument(
        arguments, QStringLiteral("--folder"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../start-memory-bench-data")));

    const BenchVirtualDisplay display(stringArgument(arguments, QStringLiteral("--platform"), QString()));

    QDir().mkpath(folder);
    // One shelf per language, each holding one work of forty chapters in that language.
    const auto filledFolder = [&folder](const QString &locale) {
        const QString path = QDir(folder).filePath(QStringLiteral("work-40-") + locale);
        const QString mark = QDir(path).filePath(QStringLiteral("filled"));
        if (!QFile::exists(mark)) {
            QDir(path).removeRecursively();
            {
                BenchDataRoot root(path);
                const bool english = locale == QStringLiteral("en");
                root.addWork(english ? QStringLiteral("The Long Night") : QStringLiteral("长夜"), 40, 3000, english);
            }
            prepareStartFolder(path);
            QFile file(mark);
            file.open(QIODevice::WriteOnly);
        }
        return path;
    };

    const QString program = QStringLiteral(INKVALE_PROGRAM);
    const QString bare = QStringLiteral(INKVALE_BARE_WINDOW_PROGRAM);
    const QList<StartCase> cases = {{"English, empty shelf", QStringLiteral("en"), false},
                                    {"English, one work of 40 chapters", QStringLiteral("en"), true},
                                    {"Chinese, empty shelf", QStringLiteral("zh"), false},
                                    {"Chinese, one work of 40 chapters", QStringLiteral("zh"), true}};
    std::printf("load average before: %s (%d processors); settled %d ms after the first paint; on the %s\n",
                qPrintable(loadAverage()), QThread::idealThreadCount(), settleMs, qPrintable(display.description()));
    for (const StartCase &startCase : cases) {
        const QString filled = startCase.filled ? filledFolder(startCase.locale) : QString();
        // One unmeasured start brings the files into the page cache and settles the folder.
        {
            EmptyStartFolder empty(folder);
            if (!startOnce(program, startCase.filled ? filled : empty.path(), startCase.locale, 0, false)) return 1;
        }
        WeightFigures bareFigures, programFigures;
        for (int round = 0; round < rounds; ++round) {
            EmptyStartFolder empty(folder);
            const auto bareRun = startOnce(bare, {}, startCase.locale, settleMs, measureMemory);
            const auto programRun = startOnce(program, startCase.filled ? filled : empty.path(), startCase.locale,
                                              settleMs, measureMemory);
            if (!bareRun || !programRun) return 1;
            bareFigures.add(*bareRun);
            programFigures.add(*programRun);
        }
        printCase(startCase.name, bareFigures, programFigures, measureMemory);
    }
    std::printf("%d rounds, medians; load average after: %s\n", rounds, qPrintable(loadAverage()));
    return 0;
}
