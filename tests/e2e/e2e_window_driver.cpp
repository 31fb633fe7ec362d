#include "e2e_window_driver.h"

#include "app_delegate.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/theme_service.h"
#include "app/platform/app_tasks.h"
#include "app/platform/runtime_environment.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/presentation/tree_graph_view.h"
#include "features/story/presentation/tree_workspace.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QAccessible>
#include <QFileDialog>
#include <QTimer>
#include <QAbstractAnimation>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsView>
#include <QPointer>
#include <QScrollArea>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {
// The test platform's one screen is 800 by 600 unless told otherwise, smaller than the main
// window. A point of the window beyond it has no widget under it for Qt, and a scroll area's
// drag gesture, which holds a press back and then hands it to the widget under the pointer,
// drops it there: the click never happens. The end-to-end tests run on a screen the window
// fits, set before the application starts.
[[maybe_unused]] const bool desktopSizedScreen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + INKVALE_E2E_SCREEN_CONFIG);
    }
    return true;
}();
} // namespace

namespace inkvale::e2e {

void applyLook(AppSettingsNotifier &settings, const char *preset, bool chinese) {
    const QString presetId = QString::fromLatin1(preset);
    blockingWait(settings.updateAppearance(AppAppearanceState::defaults().copyWith({.presetId = presetId})));
    blockingWait(settings.updateLocaleSetting(chinese ? AppLocaleSetting::zh : AppLocaleSetting::en));
    const QString locale = chinese ? QStringLiteral("zh") : QStringLiteral("en");
    if (!test::waitUntil([&] {
            return LocalizationRuntime::current()->currentLocale() == locale &&
                   (!ThemeService::instance() || ThemeService::instance()->appearance().presetId == presetId);
        })) {
        ADD_FAILURE() << "the look " << preset << (chinese ? " zh" : " en") << " did not take effect";
    }
}

QWidget *waitNamed(QWidget *root, const QString &name, int timeoutMs) {
    QWidget *found = nullptr;
    test::waitUntil([&] { return (found = named(root, name)) != nullptr; }, timeoutMs);
    if (found) return found;
    std::fprintf(stderr, "no control named \"%s\"; visible names:\n", qPrintable(name));
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const QString text = w->isVisible() ? accessibleName(w) : QString();
        if (!text.isEmpty()) std::fprintf(stderr, "  %s: %s\n", w->metaObject()->className(), qPrintable(text));
    }
    return nullptr;
}

QWidget *waitNamedKind(QWidget *root, const QString &name, const char *className, int timeoutMs) {
    QWidget *found = nullptr;
    test::waitUntil([&] {
        for (QWidget *w : root->findChildren<QWidget *>()) {
            if (w->isVisible() && w->inherits(className) && w->window() == root->window() && accessibleName(w) == name) {
                found = w;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    if (!found) waitNamed(root, name, 0);
    return found;
}

QLineEdit *waitField(QWidget *root, const QString &name, int timeoutMs) {
    return qobject_cast<QLineEdit *>(waitNamedKind(root, name, "QLineEdit", timeoutMs));
}

void click(QWidget *widget) {
    if (!widget) {
        ADD_FAILURE() << "nothing to click";
        return;
    }
    // A pointer waits for the control to come to rest: a panel sliding in carries it along,
    // and a press aimed at where it was lands beside it (or, past the window's edge, nowhere).
    // A control just built is laid out a turn later: until then it sits at its parent's corner,
    // where a press may land on something else, so it also keeps its place for a few looks
    // (briefly: a control in a bar that keeps moving is pressed where it is).
    QPointer<QWidget> moving(widget);
    QRect lastPlace;
    int looksInPlace = 0;
    const auto atRest = [&] {
        for (QWidget *up = moving; up; up = up->parentWidget()) {
            for (QAbstractAnimation *motion : up->findChildren<QAbstractAnimation *>(Qt::FindDirectChildrenOnly)) {
                if (motion->state() == QAbstractAnimation::Running && motion->loopCount() > 0) return false;
            }
        }
        return true;
    };
    const auto inPlace = [&] {
        if (!moving) return true;
        const QRect place(moving->mapTo(moving->window(), QPoint(0, 0)), moving->size());
        if (place != lastPlace) {
            lastPlace = place;
            looksInPlace = 0;
            return false;
        }
        return ++looksInPlace >= 3;
    };
    const QString name = widget->objectName();
    const QPointer<QWidget> top = widget->window();
    // Rebuilt meanwhile (a page that laid out its rows again): the pointer takes the one shown in
    // its place, and waits for that one to come to rest too. It is looked for in the nearest of
    // the containers that outlived the rebuild, not the whole window, which may show another
    // page with such a control.
    QList<QPointer<QWidget>> containers;
    const auto findAgain = [&]() -> QWidget * {
        QWidget *container = top;
        for (const QPointer<QWidget> &up : containers) {
            if (up && up->window() == top) {
                container = up;
                break;
            }
        }
        if (!container || name.isEmpty()) return nullptr;
        std::fprintf(stderr, "\"%s\" was rebuilt while it came to rest\n", qPrintable(name));
        return waitObject(container, name, 5000);
    };
    for (int rebuilds = 0;; ++rebuilds) {
        if (!moving) moving = rebuilds <= 3 ? findAgain() : nullptr;
        if (!moving) {
            ADD_FAILURE() << "the control went away before it could be clicked";
            return;
        }
        containers.clear();
        for (QWidget *up = moving->parentWidget(); up; up = up->parentWidget()) containers << QPointer<QWidget>(up);
        lastPlace = QRect();
        looksInPlace = 0;
        if (!test::waitUntil(atRest, 10000)) std::fprintf(stderr, "\"%s\" never came to rest\n", qPrintable(moving ? accessibleName(moving) : name));
        test::waitUntil(inPlace, 1000);
        if (!moving) continue;
        widget = moving;
        // A pointer scrolls a control out of view to it first.
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            auto *scroll = qobject_cast<QScrollArea *>(up);
            if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(widget)) continue;
            const QPoint centre = widget->mapTo(scroll->viewport(), widget->rect().center());
            if (!scroll->viewport()->rect().contains(centre)) scroll->ensureWidgetVisible(widget);
        }
        // A pointer waits for what passes over the control (a message sliding in) to go.
        const auto onTop = [&] {
            if (!moving) return true;
            QWidget *window = moving->window();
            QWidget *target = window->childAt(moving->mapTo(window, moving->rect().center()));
            return !target || target == moving || moving->isAncestorOf(target);
        };
        if (!test::waitUntil(onTop, 10000) && moving) {
            QWidget *window = moving->window();
            QWidget *target = window->childAt(moving->mapTo(window, moving->rect().center()));
            std::fprintf(stderr, "\"%s\" stays covered by %s \"%s\"\n", qPrintable(accessibleName(moving)),
                         target->metaObject()->className(), qPrintable(target->objectName()));
        }
        // Rebuilt once more while it was brought into view: it is looked for again.
        if (moving) break;
    }
    clickAsPointer(moving);
}

void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (!widget) {
        ADD_FAILURE() << "nothing to press a key on";
        return;
    }
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, key, modifiers);
}

QString accessibleText(QWidget *widget) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QAccessibleTextInterface *text = face ? face->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()) : QString();
}

std::unique_ptr<MainLoomWindow> startMainWindow(AppDelegate &delegate) {
    auto window = std::make_unique<MainLoomWindow>(&delegate);
    window->resize(1280, 820);
    window->show();
    window->engine()->run();
    const bool started = test::waitUntil([&] {
        return window->engine()->rootView() && window->engine()->rootView()->phase() != AppLoom::Phase::loading;
    });
    if (!started || window->engine()->rootView()->phase() != AppLoom::Phase::ready) {
        ADD_FAILURE() << "the application did not start";
        return nullptr;
    }
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) ADD_FAILURE() << "the window is not active";
    auto notifier = window->engine()->rootView()->runtime()->services().get<AppSettingsNotifier>();
    if (!test::waitUntil([&] { return notifier->isSeeded(); })) ADD_FAILURE() << "settings not read";
    blockingWait(notifier->updateLocaleSetting(AppLocaleSetting::en));
    if (!test::waitUntil([] { return LocalizationRuntime::current()->currentLocale() == QLatin1String("en"); })) {
        ADD_FAILURE() << "the language did not change";
    }
    return window;
}

QWidget *writeFirstChapterOfNewWork(QWidget *window, const QString &title) {
    QWidget *newWork = waitNamed(window, QStringLiteral("New work"));
    if (!newWork) return nullptr;
    click(newWork);
    auto *titleField = qobject_cast<QLineEdit *>(waitNamed(window, QStringLiteral("Title")));
    if (!titleField) return nullptr;
    titleField->setFocus();
    QTest::keyClicks(titleField, title);
    // The button waits for the categories, which come from the server.
    QWidget *create = waitNamed(window, QStringLiteral("Create work"));
    if (!create || !test::waitUntil([&] { return create->isEnabled(); })) return nullptr;
    click(create);
    QWidget *first = waitNamed(window, QStringLiteral("Write the first chapter"));
    if (!first) return nullptr;
    click(first);
    auto *chapterTitle = qobject_cast<QLineEdit *>(waitNamed(window, QStringLiteral("Chapter title")));
    if (!chapterTitle) return nullptr;
    EXPECT_TRUE(named(window, QStringLiteral("Close"))) << "the sheet's close button has no name";
    QTest::keyClick(chapterTitle, Qt::Key_Return);
    QWidget *editor = waitNamed(window, QStringLiteral("Chapter text"));
    if (!editor) return nullptr;
    // The new chapter's text takes the keyboard without a click: typing at once must not go elsewhere.
    if (!test::waitUntil([&] { return editor->hasFocus(); })) {
        ADD_FAILURE() << "the new chapter's editor did not take the focus";
        return nullptr;
    }
    return editor;
}

QWidget *waitObject(QWidget *root, const QString &objectName, int timeoutMs) {
    QWidget *found = nullptr;
    test::waitUntil([&] {
        found = nullptr;
        for (QWidget *w : root->findChildren<QWidget *>(objectName)) {
            if (w->isVisible()) found = w;
        }
        return found != nullptr;
    }, timeoutMs);
    if (!found) ADD_FAILURE() << "nothing visible named " << qPrintable(objectName);
    return found;
}

QWidget *shownObject(QWidget *root, const QString &objectName) {
    for (QWidget *w : root->findChildren<QWidget *>(objectName)) {
        if (w->isVisible()) return w;
    }
    return nullptr;
}

QWidget *waitEnabled(QWidget *root, const QString &objectName, int timeoutMs) {
    QWidget *found = nullptr;
    test::waitUntil([&] {
        for (QWidget *w : root->findChildren<QWidget *>(objectName)) {
            if (w->isVisible() && w->isEnabled()) found = w;
        }
        return found != nullptr;
    }, timeoutMs);
    return found;
}

bool signInFromTopBar(QWidget *window, const QString &email, const QString &password) {
    QWidget *person = waitObject(window, QStringLiteral("desktop-top-user"));
    if (!person) return false;
    click(person);
    QWidget *panel = waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    if (!panel) return false;
    click(waitObject(panel, QStringLiteral("mine-account-card")));
    click(waitObject(panel, QStringLiteral("user-profile-guest-sign-in")));
    auto *emailField = qobject_cast<QLineEdit *>(waitObject(panel, QStringLiteral("user-login-email")));
    auto *passwordField = qobject_cast<QLineEdit *>(waitObject(panel, QStringLiteral("user-login-password")));
    if (!emailField || !passwordField) return false;
    QTest::keyClicks(emailField, email);
    QTest::keyClicks(passwordField, password);
    QWidget *submit = waitObject(panel, QStringLiteral("user-login-submit"));
    if (!submit || !test::waitUntil([&] { return submit->isEnabled(); })) return false;
    click(submit);
    if (!waitObject(panel, QStringLiteral("user-profile-editor"))) return false;
    return closeUtilityDialog(window);
}

QWidget *openSettings(QWidget *window) {
    // A press while the previous dialog is still closing goes to that dialog: press again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        click(waitObject(window, QStringLiteral("desktop-top-settings")));
        QWidget *dialog = nullptr;
        test::waitUntil([&] {
            for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("desktop-utility-dialog-settings"))) {
                if (w->isVisible()) dialog = w;
            }
            return dialog != nullptr;
        }, 3000);
        if (dialog) return dialog;
    }
    ADD_FAILURE() << "the settings dialog did not open";
    return nullptr;
}

bool closeUtilityDialog(QWidget *window) {
    QWidget *close = waitObject(window, QStringLiteral("desktop-utility-close"));
    if (!close) return false;
    click(close);
    const bool gone = test::waitUntil([&] {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isVisible() && w->objectName().startsWith(QLatin1String("desktop-utility-dialog-"))) return false;
        }
        return true;
    });
    if (!gone) ADD_FAILURE() << "the utility dialog stayed open";
    return gone;
}

QWidget *openMineEntry(QWidget *window, const QString &entry) {
    click(waitObject(window, QStringLiteral("desktop-top-user")));
    QWidget *panel = waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    if (!panel) {
        ADD_FAILURE() << "the person panel did not open";
        return nullptr;
    }
    click(waitObject(panel, entry));
    return panel;
}

bool typeReachesChapter(QWidget *editor, QString &expected, const QString &text) {
    if (!test::waitUntil([&] { return QApplication::focusWidget() == editor; }, 3000)) {
        QWidget *focused = QApplication::focusWidget();
        ADD_FAILURE() << "the keyboard is on "
                      << (focused ? (focused->objectName().isEmpty() ? QByteArray(focused->metaObject()->className())
                                                                     : focused->objectName().toUtf8())
                                          .toStdString()
                                  : std::string("nothing"));
        return false;
    }
    QTest::keyClicks(QApplication::focusWidget(), text);
    expected += text;
    if (!test::waitUntil([&] { return accessibleText(editor) == expected; })) {
        ADD_FAILURE() << "the chapter reads " << accessibleText(editor).toStdString();
        return false;
    }
    return true;
}

QString lookTag(const Look &look) {
    return QStringLiteral("%1-%2").arg(QLatin1String(look.preset), look.chinese ? "zh" : "en");
}

QString inLookLanguage(const Look &look, const char *en, const char *zh) { return QString::fromUtf8(look.chinese ? zh : en); }

std::string lookTestName(const ::testing::TestParamInfo<Look> &info) {
    return std::string(info.param.preset) + (info.param.chinese ? "_zh" : "_en");
}

bool closeTopSheet(QWidget *window) {
    AppSheetFrame *frame = nullptr;
    if (!test::waitUntil([&] { return (frame = AppSheetFrame::topmostIn(window)) != nullptr; })) {
        ADD_FAILURE() << "no sheet is open";
        return false;
    }
    const QPointer<AppSheetFrame> open(frame);
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && frame->isAncestorOf(focus) ? focus : static_cast<QWidget *>(frame), Qt::Key_Escape);
    const bool gone = test::waitUntil([&] { return !open || !open->isVisible(); });
    if (!gone) ADD_FAILURE() << "Escape left the sheet open";
    return gone;
}

bool quitThroughTheHost(AppDelegate &delegate, MainLoomWindow &window) {
    bool terminated = false;
    delegate.setTerminate([&] { terminated = true; });
    delegate.requestTermination();
    if (!test::waitUntil([&] { return terminated; })) {
        ADD_FAILURE() << "the host never ended the run";
        return false;
    }
    blockingWait(window.engine()->shutdown());
    return true;
}

QString workIdOfTab(QWidget *window, const QString &title) {
    const QString prefix = QStringLiteral("desktop-tab-");
    for (QWidget *tab : window->findChildren<QWidget *>()) {
        if (tab->isVisible() && tab->objectName().startsWith(prefix) && accessibleName(tab) == title)
            return tab->objectName().mid(prefix.size());
    }
    return {};
}

namespace {

// A tree map has settled once its workspace applied the outline state stored for its graph:
// until then a tap's selection is replaced by the stored one, as the workspace means it to be.
bool outlineStateApplied(const QGraphicsView *view) {
    for (const QWidget *widget = view->parentWidget(); widget; widget = widget->parentWidget()) {
        if (const auto *workspace = qobject_cast<const TreeWorkspace *>(widget)) {
            return workspace->outlineStateReady() && workspace->outlineStateGraphId() == workspace->graphId();
        }
    }
    return true;
}

} // namespace

QList<QGraphicsView *> storyCanvases(QWidget *window) {
    QList<QGraphicsView *> found;
    for (QGraphicsView *view : window->findChildren<QGraphicsView *>()) {
        if (!view->isVisible() || !outlineStateApplied(view)) continue;
        if (qobject_cast<TreeGraphView *>(view) || qobject_cast<StoryGraphCanvas *>(view)) found << view;
    }
    return found;
}

QList<QAccessibleInterface *> canvasNodes(QGraphicsView *canvas) {
    QList<QAccessibleInterface *> nodes;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(canvas);
    for (int i = 0; face && i < face->childCount(); ++i) {
        QAccessibleInterface *child = face->child(i);
        if (child && child->object() && !child->object()->isWidgetType()) nodes << child;
    }
    return nodes;
}

QAccessibleInterface *waitCanvasNode(QWidget *window, const QString &namePrefix, QGraphicsView **canvas,
                                     int timeoutMs) {
    QAccessibleInterface *node = nullptr;
    // Canvases are laid out once their graph has been read.
    test::waitUntil([&] {
        for (QGraphicsView *view : storyCanvases(window)) {
            for (QAccessibleInterface *item : canvasNodes(view)) {
                if (!item->text(QAccessible::Name).startsWith(namePrefix)) continue;
                if (canvas) *canvas = view;
                node = item;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return node;
}

bool clickCanvasNode(QWidget *window, const QString &namePrefix, int timeoutMs) {
    QGraphicsView *canvas = nullptr;
    QAccessibleInterface *node = waitCanvasNode(window, namePrefix, &canvas, timeoutMs);
    if (!node) {
        std::fprintf(stderr, "no canvas node \"%s\"\n", qPrintable(namePrefix));
        dumpCanvases(window);
        return false;
    }
    const QPoint at = canvas->viewport()->mapFromGlobal(node->rect().center());
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, at);
    return true;
}

void dumpCanvases(QWidget *window) {
    for (QGraphicsView *canvas : storyCanvases(window)) {
        std::fprintf(stderr, "  canvas %s:\n", qPrintable(canvas->objectName()));
        for (QAccessibleInterface *node : canvasNodes(canvas)) {
            std::fprintf(stderr, "    \"%s\"\n", qPrintable(node->text(QAccessible::Name)));
        }
    }
}

bool chooseChapterMoreAction(QWidget *window, ReaderEditorMoreAction action) {
    QWidget *more = waitObject(window, QStringLiteral("desktop-rail-more-actions"));
    if (!more) return false;
    click(more);
    ReaderEditorMoreMenu *menu = nullptr;
    test::waitUntil([&] {
        for (auto *candidate : window->findChildren<ReaderEditorMoreMenu *>()) {
            if (candidate->isVisible()) menu = candidate;
        }
        return menu != nullptr;
    });
    QAction *entry = menu ? menu->actionFor(action) : nullptr;
    if (!entry || !entry->isEnabled()) {
        ADD_FAILURE() << (menu ? "the more menu lacks the entry" : "the more menu did not open");
        return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    // The offscreen platform does not give the window its activation back.
    window->activateWindow();
    if (QTest::qWaitForWindowActive(window)) return true;
    ADD_FAILURE() << "the window is not active again";
    return false;
}

FileDialogAnswer::FileDialogAnswer(QString path)
    : _path(std::move(path)), _timer(new QTimer), _window(QApplication::activeWindow()) {
    RuntimeEnvironment::setTestHarness(false);
    // The dialog runs its own event loop: it is answered from a timer of this thread.
    _timer->setInterval(50);
    QObject::connect(_timer, &QTimer::timeout, _timer, [this] { _tick(); });
    _timer->start();
}

FileDialogAnswer::~FileDialogAnswer() {
    delete _timer;
    RuntimeEnvironment::setTestHarness(true);
    // The offscreen platform does not give the window its activation back when a dialog closes.
    if (_window) {
        _window->activateWindow();
        if (!QTest::qWaitForWindowActive(_window)) ADD_FAILURE() << "the window is not active again";
    }
}

void FileDialogAnswer::_tick() {
    QFileDialog *dialog = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<QFileDialog *>(top); candidate && candidate->isVisible()) dialog = candidate;
    }
    if (!dialog) {
        if (_typed) {
            _answered = true;
            _timer->stop();
        }
        return;
    }
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!field) return;
    if (!_typed) {
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        // Pasted, as a path copied from elsewhere: typed letter by letter, the dialog's completion
        // selects each partial match and quotes them together.
        QGuiApplication::clipboard()->setText(_path);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        _typed = true;
    }
    // A completion list may take the first Return.
    if (_presses < 5) {
        ++_presses;
        QTest::keyClick(field, Qt::Key_Return);
    }
}

bool FileDialogAnswer::waitAnswered(int timeoutMs) {
    if (test::waitUntil([&] { return _answered; }, timeoutMs)) return true;
    ADD_FAILURE() << "the file dialog for " << qPrintable(_path) << (_typed ? " stayed open" : " never opened");
    return false;
}

QImage windowPicture(QWidget &window, const QString &name) {
    // Animations of the real window get a moment to land first.
    QTest::qWait(30);
    return test::windowWithSheets(window, name);
}

} // namespace inkvale::e2e
