// The first opening of the three heaviest pages, each in a program that never showed it: the AI
// workbench from a chapter's rail, the cover designer from the work's cover button and the
// cloud space from the person button's panel, from the click to the page's first paint. A
// start builds none of them, so their code and objects are made here; this says what that
// costs an author.
//
//   inkvale_bench_first_open [--rounds N]
//
// Every opening runs in a fresh child process (the bench itself, --child PAGE) on a data folder
// holding one 12-chapter work, signed in as the writer against the fake back end, so each is the
// first of its process.
#include "support/bench_child_process.h"
#include "support/bench_data_root.h"
#include "support/bench_main_window.h"

#include "app/startup/app_application.h"
#include "features/user/application/inkvale_user_session_controller.h"

#include "fake_back_end.h"

#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace inkvale;
using namespace inkvale::bench;

namespace {

// The time of the first paint of the widget named `name`, or of one inside it.
class NamedPaintClock : public QObject {
public:
    explicit NamedPaintClock(QString name) : _name(std::move(name)) {}
    long long paintedAt = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (paintedAt != 0 || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        for (QObject *object = watched; object; object = object->parent()) {
            if (object->objectName() == _name) {
                paintedAt = monotonicNanoseconds();
                break;
            }
        }
        return false;
    }

private:
    QString _name;
};

QWidget *visibleNamed(QWidget *root, const QString &name) {
    for (QWidget *widget : root->findChildren<QWidget *>(name))
        if (widget->isVisible()) return widget;
    return nullptr;
}

QWidget *waitVisibleNamed(QWidget *root, const QString &name) {
    QWidget *found = nullptr;
    waitUntil([&] { return (found = visibleNamed(root, name)) != nullptr; }, 30'000);
    return found;
}

void settle(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

bool openWork(BenchMainWindow &main, const QString &workId) {
    DesktopBookshelfHome *home = main.home();
    qsizetype index = -1;
    for (qsizetype i = 0; home->works() && i < home->works()->size(); ++i)
        if (home->works()->at(i).id == workId) index = i;
    QAbstractButton *card = index >= 0 ? home->slideCard(int(index)) : nullptr;
    if (!card || !card->isVisible()) return false;
    clickAsPointer(card);
    return waitUntil([&] { return main.chapterPage(workId) != nullptr; }, 60'000);
}

// Opens the page in this process; its milliseconds from the click to its first paint.
std::optional<double> openFirst(const QString &page) {
    test::FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
    QTemporaryDir folder(QDir::current().filePath(QStringLiteral("first-open-bench-XXXXXX")));
    QString workId;
    {
        BenchDataRoot root(folder.path());
        workId = root.addWork(QStringLiteral("The Long Night"), 12, 3000, true).id;
    }
    BenchMainWindow main;
    const auto fail = [](const char *what) -> std::optional<double> {
        std::fprintf(stderr, "%s\n", what);
        return std::nullopt;
    };
    if (!main.waitForHome(1)) return fail("the home never listed the work");
    const auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(main.service<UserSessionController>());
    if (!session || !waitUntil([&] { return session->state().status != UserSessionStatus::bootstrapping; }, 20'000))
        return fail("no session controller, or it never left bootstrapping");
    if (!blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))))
        return fail("the sign-in failed");
    QWidget *window = main.window.get();

    QString target;
    std::function<void()> open;
    if (page == QStringLiteral("ai-workbench")) {
        if (!openWork(main, workId)) return fail("the work did not open");
        QWidget *rail = waitVisibleNamed(window, QStringLiteral("desktop-rail-aiWorkbench"));
        if (!rail) return fail("no AI workbench on the rail");
        target = QStringLiteral("library-ai-workbench");
        open = [window] {
            if (QWidget *button = visibleNamed(window, QStringLiteral("desktop-rail-aiWorkbench"))) clickAsPointer(button);
        };
    } else if (page == QStringLiteral("cover-designer")) {
        if (!openWork(main, workId)) return fail("the work did not open");
        QWidget *picker = waitVisibleNamed(window, QStringLiteral("desktop-cover-source-picker"));
        if (!picker) return fail("no cover button on the rail");
        settle(500);
        clickAsPointer(picker);
        QMenu *menu = nullptr;
        waitUntil([&] {
            QList<QMenu *> menus = window->findChildren<QMenu *>(QStringLiteral("desktop-cover-source-menu"));
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *shown = qobject_cast<QMenu *>(top); shown && shown->objectName() == QStringLiteral("desktop-cover-source-menu"))
                    menus << shown;
            for (QMenu *shown : menus)
                if (shown->isVisible()) menu = shown;
            return menu != nullptr;
        });
        if (!menu) return fail("the cover button showed no menu");
        QAction *manual = nullptr;
        for (QAction *action : menu->actions())
            if (action->objectName() == QStringLiteral("desktop-cover-source-manual")) manual = action;
        if (!manual) return fail("the cover menu has no entry to design it");
        target = QStringLiteral("cover-work-ready");
        open = [menu, manual] { QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(manual).center()); };
    } else if (page == QStringLiteral("cloud-space")) {
        QWidget *person = waitVisibleNamed(window, QStringLiteral("desktop-top-user"));
        if (!person) return fail("no person button");
        settle(500);
        clickAsPointer(person);
        QWidget *panel = waitVisibleNamed(window, QStringLiteral("desktop-utility-dialog-user"));
        if (!panel || !waitVisibleNamed(panel, QStringLiteral("mine-cloud-space-entry")))
            return fail("the person panel has no cloud space entry");
        target = QStringLiteral("cloud-space-page");
        // The panel's rows are built again as the session settles: the row is found at the click.
        const QPointer<QWidget> shown(panel);
        open = [shown] {
            // A row may sit below the panel's fold, where no pointer reaches it unscrolled.
            if (auto *entry = qobject_cast<QAbstractButton *>(shown ? visibleNamed(shown, QStringLiteral("mine-cloud-space-entry")) : nullptr))
                entry->click();
        };
    } else {
        return fail("unknown page");
    }

    // What opened before the click has settled.
    settle(500);
    NamedPaintClock clock(target);
    QApplication::instance()->installEventFilter(&clock);
    const long long started = monotonicNanoseconds();
    open();
    const bool painted = waitUntil([&] { return clock.paintedAt != 0; }, 60'000);
    QApplication::instance()->removeEventFilter(&clock);
    std::optional<double> ms;
    if (painted) ms = double(clock.paintedAt - started) / 1e6;
    main.window->close();
    blockingWait(main.window->engine()->shutdown());
    if (!painted) return fail("the page was never painted");
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AppApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString child = stringArgument(arguments, QStringLiteral("--child"), {});
    if (!child.isEmpty()) {
        const std::optional<double> ms = openFirst(child);
        if (!ms) return 1;
        std::printf("opened %.3f\n", *ms);
        std::fflush(stdout);
        return 0;
    }

    const int rounds = intArgument(arguments, QStringLiteral("--rounds"), 5);
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    for (const char *page : {"ai-workbench", "cover-designer", "cloud-space"}) {
        Figures figures;
        for (int round = 0; round < rounds; ++round) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")) && !environment.contains(QStringLiteral("DISPLAY")))
                environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            process.setProcessEnvironment(environment);
            process.setProgram(QCoreApplication::applicationFilePath());
            process.setArguments({QStringLiteral("--child"), QString::fromLatin1(page)});
            process.start();
            const std::optional<QByteArray> line = readLineStartingWith(process, "opened", 180'000);
            if (!process.waitForFinished(60'000)) process.kill();
            if (!line) {
                std::fprintf(stderr, "%s: no opening; its errors:\n%s\n", page, process.readAllStandardError().constData());
                return 1;
            }
            figures.add(line->trimmed().toDouble());
        }
        std::printf("%-15s first opening median %7.1f ms  min %7.1f  max %7.1f (%d processes)\n", page, figures.median(),
                    figures.min(), figures.max(), rounds);
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
