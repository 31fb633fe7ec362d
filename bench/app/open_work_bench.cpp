// Opening a work of 3,000 chapters from the bookshelf home: from the click on its cover to
// the first paint of the chapter's text in the editor, in the program's main window on a real
// data folder. The first round opens it cold (nothing read yet in this process); the others
// open it again after its tab was closed.
//
//   inkvale_bench_open_work [--rounds N] [--chapters N] [--chapter-chars N]
//
// INKVALE_BENCH_PRINT_WINDOWS=1 also prints each round's measured span in seconds of the
// monotonic clock, for a profile of the open alone.
#include "support/bench_child_process.h"
#include "support/bench_data_root.h"
#include "support/bench_main_window.h"

#include "app/platform/app_tasks.h"
#include "app/desktop/desktop_tabs_controller.h"
#include "app/startup/app_application.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace inkvale;
using namespace inkvale::bench;

namespace {

// The time of the first paint of a chapter editor's text area since the last reset.
class EditorPaintClock : public QObject {
public:
    long long paintedAt = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (paintedAt == 0 && event->type() == QEvent::Paint && watched->isWidgetType() &&
            qobject_cast<BlockEditorView *>(watched->parent()) &&
            static_cast<QWidget *>(watched) == static_cast<BlockEditorView *>(watched->parent())->viewport())
            paintedAt = monotonicNanoseconds();
        return false;
    }
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AppApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int rounds = intArgument(arguments, QStringLiteral("--rounds"), 8);
    const int chapters = intArgument(arguments, QStringLiteral("--chapters"), 3000);
    const int chapterChars = intArgument(arguments, QStringLiteral("--chapter-chars"), 3000);

    QTemporaryDir folder(QDir::current().filePath(QStringLiteral("open-work-bench-XXXXXX")));
    QString workId;
    {
        BenchDataRoot root(folder.path());
        workId = root.addWork(QStringLiteral("三千章"), chapters, chapterChars).id;
    }
    BenchMainWindow main;
    if (!main.waitForHome(1)) {
        std::fprintf(stderr, "the home never listed the work\n");
        return 1;
    }
    EditorPaintClock clock;
    app.installEventFilter(&clock);
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    Figures wall, processor;
    for (int round = 0; round < rounds; ++round) {
        DesktopBookshelfHome *home = main.home();
        qsizetype index = -1;
        for (qsizetype i = 0; home->works() && i < home->works()->size(); ++i)
            if (home->works()->at(i).id == workId) index = i;
        QAbstractButton *card = index >= 0 ? home->slideCard(int(index)) : nullptr;
        if (!card || !card->isVisible()) {
            std::fprintf(stderr, "no cover of the work on the shelf\n");
            return 1;
        }
        clock.paintedAt = 0;
        const long long processorBefore = processNanoseconds();
        const long long started = monotonicNanoseconds();
        clickAsPointer(card);
        if (!waitUntil([&] { return clock.paintedAt != 0 && main.chapterPage(workId); }, 60'000)) {
            auto *anyPage = main.window->findChild<LibraryChapterEditorPage *>();
            std::fprintf(stderr, "stack %d, any page %d, loaded %d, shell %d, location %s\n", int(main.shell()->workStack(workId) != nullptr),
                         int(anyPage != nullptr), anyPage && anyPage->content() ? int(anyPage->content()->loadState()) : -1,
                         anyPage ? int(anyPage->editorShell() != nullptr) : -1, qPrintable(main.shell()->workspaceLocation()));
            std::fprintf(stderr, "the chapter was never painted (tab %d, page %d, painted %d)\n",
                         int(main.shell()->tabs()->hasWork(workId)), int(main.chapterPage(workId) != nullptr),
                         int(clock.paintedAt != 0));
            return 1;
        }
        const double ms = double(clock.paintedAt - started) / 1e6;
        const double processorMs = double(processNanoseconds() - processorBefore) / 1e6;
        std::printf("round %d: %.1f ms (processor %.1f ms)\n", round + 1, ms, processorMs);
        // For `perf record -k CLOCK_MONOTONIC` and `perf report --time <from>,<to>`.
        if (qEnvironmentVariableIsSet("INKVALE_BENCH_PRINT_WINDOWS"))
            std::printf("round %d window: %.6f,%.6f\n", round + 1, double(started) / 1e9, double(clock.paintedAt) / 1e9);
        if (round > 0) {
            wall.add(ms);
            processor.add(processorMs);
        }
        // Settle (the writing position, the word count), then close the tab.
        waitUntil([] { return false; }, 1000);
        blockingWait(main.shell()->_closeWork(workId));
        if (!waitUntil([&] { return main.home() && main.home()->isVisible() && !main.shell()->workStack(workId); })) {
            std::fprintf(stderr, "the tab did not close\n");
            return 1;
        }
    }
    std::printf("%d chapters: opened again, median %.1f ms, max %.1f ms (processor median %.1f ms); target 300 ms\n",
                chapters, wall.median(), wall.max(), processor.median());
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    app.removeEventFilter(&clock);
    main.window->close();
    blockingWait(main.window->engine()->shutdown());
    return 0;
}
