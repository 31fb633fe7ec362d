// Quitting with three open works that each hold an unsaved edit: from the quit request (a
// termination signal, which takes the program's quit path) to the end of the process, with
// all three edits then in their chapter files. The child is the program's main window set up
// as the program's entry sets it up; the parent starts it, times it and checks the files.
//
//   inkvale_bench_quit [--rounds N] [--chapters N] [--chapter-chars N]
#include "support/bench_child_process.h"
#include "support/bench_data_root.h"
#include "support/bench_main_window.h"

#include "host_quit_sources.h"

#include "app/platform/app_tasks.h"
#include "app/startup/app_application.h"
#include "shared/domain/open_editor_registry.h"

#include <QDirIterator>
#include <QInputMethodEvent>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

using namespace inkvale;
using namespace inkvale::bench;

namespace {

constexpr int quitBenchWorks = 3;
const QString quitBenchTitle = QStringLiteral("未存之书");

QString quitMark(int round, int work) { return QStringLiteral("退出前的一句 %1-%2").arg(round).arg(work); }

// The child: opens the three works, types into each chapter, asks to quit, runs the loop.
int runChild(AppApplication &app, int round) {
    BenchMainWindow main;
    QApplication::setQuitOnLastWindowClosed(false);
    HostQuitSources quitSources(&main.delegate);
    if (!quitSources.installTerminationSignals()) return 4;
    if (!main.waitForHome(quitBenchWorks)) return 5;
    QList<PlumetWork> works;
    for (const PlumetWork &work : *main.home()->works())
        if (work.title.startsWith(quitBenchTitle)) works << work;
    if (works.size() != quitBenchWorks) return 5;
    for (const PlumetWork &work : works) {
        blockingWait(main.shell()->_openWork(work));
        if (!waitUntil([&] { return main.chapterPage(work.id) != nullptr; })) return 6;
    }
    // The edits go in after every tab is open: opening a work saves the one shown before.
    const auto editors = main.service<OpenEditorRegistry>();
    int index = 0;
    for (const PlumetWork &work : works) {
        LibraryChapterEditorPage *page = main.chapterPage(work.id);
        BlockEditorView *view = page->editorShell()->editorView();
        // A tab left before its caret came back has none: the edit goes at the start.
        EditorState *state = page->content()->editorState();
        if (!state->selection()) state->updateSelection(TextSelection::caret(NodePath{0}, 0));
        QInputMethodEvent commit;
        commit.setCommitString(quitMark(round, ++index));
        QApplication::sendEvent(view, &commit);
        if (!editors->hasUnsavedChanges(work.id)) {
            std::fprintf(stderr, "the edit of %s is not pending (registered %d, selection %d, editable %d)\n",
                         qPrintable(work.title), int(editors->hasEditors(work.id)), int(bool(state->selection())),
                         int(state->isEditable()));
            return 7;
        }
    }
    std::printf("quit-requested %lld %lld\n", monotonicNanoseconds(), processNanoseconds());
    std::fflush(stdout);
    ::raise(SIGTERM);
    const int code = app.exec();
    blockingWait(main.window->engine()->shutdown());
    std::printf("shut-down %lld %lld\n", monotonicNanoseconds(), processNanoseconds());
    std::fflush(stdout);
    return code;
}

// The chapter files under the folder holding the text.
int filesHolding(const QString &folder, const QString &text) {
    int found = 0;
    QDirIterator files(folder, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) ++found;
    }
    return found;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AppApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--child"))) return runChild(app, intArgument(arguments, QStringLiteral("--child"), 0));

    const int rounds = intArgument(arguments, QStringLiteral("--rounds"), 5);
    const int chapters = intArgument(arguments, QStringLiteral("--chapters"), 30);
    const int chapterChars = intArgument(arguments, QStringLiteral("--chapter-chars"), 20000);
    QTemporaryDir folder(QDir::current().filePath(QStringLiteral("quit-bench-XXXXXX")));
    {
        BenchDataRoot root(folder.path());
        for (int i = 1; i <= quitBenchWorks; ++i) root.addWork(QStringLiteral("%1 %2").arg(quitBenchTitle).arg(i), chapters, chapterChars);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("INKVALE_DATA_ROOT"), folder.path());
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    Figures wall, processor, shutdownWall;
    for (int round = 1; round <= rounds; ++round) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--child"), QString::number(round)});
        child.setProcessEnvironment(environment);
        child.start();
        const std::optional<QByteArray> requested = readLineStartingWith(child, "quit-requested", 120'000);
        if (!requested) {
            std::fprintf(stderr, "the child never asked to quit (exit %d):\n%s\n", child.exitCode(),
                         child.readAllStandardError().constData());
            return 1;
        }
        const std::optional<QByteArray> shutDown = readLineStartingWith(child, "shut-down", 60'000);
        if (!child.waitForFinished(60'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "the child did not end well:\n%s\n", child.readAllStandardError().constData());
            return 1;
        }
        const long long exited = monotonicNanoseconds();
        const QList<QByteArray> asked = requested->split(' ');
        const long long requestedAt = asked.value(0).toLongLong();
        const double ms = double(exited - requestedAt) / 1e6;
        int saved = 0;
        for (int work = 1; work <= quitBenchWorks; ++work) saved += filesHolding(folder.path(), quitMark(round, work)) == 1 ? 1 : 0;
        double processorMs = 0;
        double shutdownMs = 0;
        if (shutDown) {
            const QList<QByteArray> done = shutDown->split(' ');
            processorMs = double(done.value(1).toLongLong() - asked.value(1).toLongLong()) / 1e6;
            shutdownMs = double(done.value(0).toLongLong() - requestedAt) / 1e6;
        }
        std::printf("round %d: exited %.1f ms after the request (shut down %.1f ms, processor %.1f ms), %d of %d edits saved\n",
                    round, ms, shutdownMs, processorMs, saved, quitBenchWorks);
        if (saved != quitBenchWorks) return 1;
        wall.add(ms);
        processor.add(processorMs);
        shutdownWall.add(shutdownMs);
    }
    std::printf("quit with %d unsaved works: median %.1f ms, max %.1f ms (to shut down %.1f ms, processor %.1f ms); "
                "target 500 ms\n",
                quitBenchWorks, wall.median(), wall.max(), shutdownWall.median(), processor.median());
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
