// The program as `main` starts it, on the data folder given first, typing a fixed text into
// one chapter with autosave on until it is killed. It writes to its standard output, flushed
// at once:
//   "opened <n>"  the chapter is open and shows the first n UTF-16 units of the text;
//   "saved <n>"   the save status turned to "Saved" while the editor held the first n units.
// The second argument seeds the pauses between keys, so a failing run can be repeated.
#include "app_delegate.h"
#include "main_loom_window.h"

#include "kill_stream.h"
#include "../e2e/e2e_controls.h"

#include "app/app_loom.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_deep_link_service.h"
#include "app/startup/app_application.h"
#include "app/startup/app_engine.h"
#include "features/library/presentation/desktop_chapter_editor_header.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <random>

using namespace inkvale;

namespace {

const QString killWorkTitle = QStringLiteral("Night Ferry");

void say(const char *what, qsizetype n) {
    std::printf("%s %lld\n", what, static_cast<long long>(n));
    std::fflush(stdout);
}

bool pumpUntil(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void pumpFor(int ms) { pumpUntil([] { return false; }, ms); }

QWidget *killWaitNamed(QWidget *root, const QString &name, int timeoutMs = 30000) {
    QWidget *found = nullptr;
    pumpUntil([&] { return (found = e2e::named(root, name)) != nullptr; }, timeoutMs);
    if (!found) std::fprintf(stderr, "kill child: no control named \"%s\"\n", qPrintable(name));
    return found;
}

QString editorText(QWidget *editor) {
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(editor)->textInterface();
    return text ? text->text(0, text->characterCount()) : QString();
}

// Types the next few characters of the text from `from`: Latin letters and spaces as keys,
// a run of other characters as one input-method commit after its preedit.
qsizetype typeSome(QWidget *editor, qsizetype from, int units) {
    const QString &stream = test::killStreamText();
    qsizetype at = from;
    for (int typed = 0; typed < units && at < stream.size(); ++typed) {
        const QChar c = stream.at(at);
        if (c.unicode() < 0x80) {
            QTest::keyClick(editor, c.toLatin1());
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < stream.size() && stream.at(end).unicode() >= 0x80 && end - at < 4) ++end;
        // Never split a surrogate pair between two commits.
        if (end < stream.size() && stream.at(end).isLowSurrogate()) ++end;
        QInputMethodEvent preedit(QStringLiteral("pinyin"), {});
        QApplication::sendEvent(editor, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(stream.mid(at, end - at));
        QApplication::sendEvent(editor, &commit);
        at = end;
    }
    return at;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) return 3;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    AppApplication app(argc, argv);
    AppPaths::setDataRoot(QString::fromLocal8Bit(argv[1]));
    std::mt19937 random(QByteArray(argv[2]).toUInt());

    // As `main`: the data folder is claimed first; a killed holder must not keep it.
    SingleInstanceChannel instance;
    if (instance.claim(std::nullopt) != SingleInstanceChannel::Claim::primary) {
        std::fprintf(stderr, "kill child: the data folder is still held\n");
        return 4;
    }
    AppDelegate delegate;
    MainLoomWindow window(&delegate);
    QApplication::setQuitOnLastWindowClosed(false);
    window.resize(1280, 820);
    window.engine()->run();
    window.show();
    if (!pumpUntil([&] {
            return window.engine()->rootView() && window.engine()->rootView()->phase() != AppLoom::Phase::loading;
        }, 60000) ||
        window.engine()->rootView()->phase() != AppLoom::Phase::ready) {
        std::fprintf(stderr, "kill child: the application did not start\n");
        return 5;
    }
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) std::fprintf(stderr, "kill child: the window is not active\n");
    const AppServiceRegistry &services = window.engine()->rootView()->runtime()->services();
    auto notifier = services.get<AppSettingsNotifier>();
    pumpUntil([&] { return notifier->isSeeded(); }, 30000);
    if (notifier->value().localeSetting != AppLocaleSetting::en) blockingWait(notifier->updateLocaleSetting(AppLocaleSetting::en));
    // The shortest pause the autosave allows, so a round sees several saves.
    if (!notifier->value().autosaveEnabled) blockingWait(notifier->updateAutosaveEnabled(true));
    if (notifier->value().autosaveDelayMillis != 300) blockingWait(notifier->updateAutosaveDelayMillis(300));
    pumpUntil([] { return LocalizationRuntime::current()->currentLocale() == QLatin1String("en"); }, 30000);

    auto works = services.get<StoryWorkspaceRepository>();
    const bool firstRun = !blockingWait(works->findActiveWorkByTitle(killWorkTitle)).has_value();
    if (firstRun) {
        QWidget *newWork = killWaitNamed(&window, QStringLiteral("New work"));
        if (!newWork) return 6;
        e2e::clickAsPointer(newWork);
        auto *title = qobject_cast<QLineEdit *>(killWaitNamed(&window, QStringLiteral("Title")));
        if (!title) return 6;
        title->setFocus();
        QTest::keyClicks(title, killWorkTitle);
        e2e::clickAsPointer(killWaitNamed(&window, QStringLiteral("Create work")));
        QWidget *first = killWaitNamed(&window, QStringLiteral("Write the first chapter"));
        if (!first) return 6;
        e2e::clickAsPointer(first);
        auto *chapterTitle = qobject_cast<QLineEdit *>(killWaitNamed(&window, QStringLiteral("Chapter title")));
        if (!chapterTitle) return 6;
        QTest::keyClick(chapterTitle, Qt::Key_Return);
    } else {
        // The work's restored tab, else the shelf's "Continue writing".
        QWidget *way = nullptr;
        pumpUntil([&] {
            way = e2e::named(&window, QStringLiteral("Chapter text"));
            for (QWidget *w : window.findChildren<QWidget *>()) {
                if (!way && w->isVisible() && w->objectName().startsWith(QLatin1String("desktop-tab-")) &&
                    e2e::accessibleName(w) == killWorkTitle) {
                    way = w;
                }
            }
            if (!way) way = e2e::named(&window, QStringLiteral("Continue writing"));
            return way != nullptr;
        }, 30000);
        if (!way) {
            std::fprintf(stderr, "kill child: neither the tab nor the shelf offers the work\n");
            return 6;
        }
        if (e2e::accessibleName(way) != QLatin1String("Chapter text")) e2e::clickAsPointer(way);
    }

    QWidget *editor = killWaitNamed(&window, QStringLiteral("Chapter text"));
    if (!editor) return 7;
    LibraryChapterEditorPage *page = nullptr;
    pumpUntil([&] {
        page = window.findChild<LibraryChapterEditorPage *>();
        return page && page->bodyState() == LibraryChapterEditorPage::BodyState::editor;
    }, 30000);
    if (!page) return 7;
    // The body may be rebuilt once the stored style arrives: settle before looking at it.
    pumpFor(100);
    editor = killWaitNamed(&window, QStringLiteral("Chapter text"));
    if (!editor) return 7;

    const QString &stream = test::killStreamText();
    const QString shown = editorText(editor);
    if (!stream.startsWith(shown)) {
        std::fprintf(stderr, "kill child: the chapter shows text that was never typed: %s\n", qPrintable(shown.right(80)));
        return 8;
    }
    say("opened", shown.size());

    // Each time the status turns to "Saved", the editor's text is what was just stored.
    QPointer<QWidget> statusEditor(editor);
    qsizetype lastSaved = -1;
    const auto reportSaved = [&] {
        if (!statusEditor || !page->desktopHeader()) return;
        if (!e2e::named(page->desktopHeader(), QStringLiteral("Saved"))) return;
        const qsizetype saved = editorText(statusEditor).size();
        if (saved == lastSaved) return;
        lastSaved = saved;
        say("saved", saved);
    };
    QObject::connect(page, &LibraryChapterEditorPage::pageStateChanged, page, reportSaved);

    // The window service rebuilds the native window to take off its title bar; the offscreen
    // platform, having no window manager, does not activate it again by itself.
    if (!window.isActiveWindow()) {
        window.activateWindow();
        pumpFor(20);
        if (!window.isActiveWindow()) QApplication::setActiveWindow(&window);
    }
    e2e::clickAsPointer(editor);
    pumpUntil([&] { return editor->hasFocus(); }, 2000);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    qsizetype at = shown.size();
    std::uniform_int_distribution<int> burst(1, 12);
    std::uniform_int_distribution<int> shortPause(0, 40);
    std::uniform_int_distribution<int> choice(0, 9);
    while (at < stream.size()) {
        at = typeSome(editor, at, burst(random));
        if (choice(random) < 4) {
            // A pause long enough for the autosave, ended by its "Saved" or a limit.
            const qsizetype target = at;
            pumpUntil([&] { return lastSaved == target; }, 300 + 200 * choice(random));
        } else {
            pumpFor(shortPause(random));
        }
    }
    return 0;
}
