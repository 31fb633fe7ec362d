#pragma once

#include <QImage>

#include "e2e_controls.h"

#include "app/shell/app_sheet.h"
#include "features/library/presentation/reader_editor_more_menu.h"
#include "test_support.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

#include <gtest/gtest.h>

class MainLoomWindow;
class QAccessibleInterface;
class QGraphicsView;
class QLineEdit;
class QTimer;
class QWidget;

namespace inkvale {
class AppDelegate;
class AppSettingsNotifier;
}

namespace inkvale::e2e {

// The same, waiting for it; lists the visible names on the error output when it never comes.
QWidget *waitNamed(QWidget *root, const QString &name, int timeoutMs = 20000);
// The first visible line edit with this name (its label may carry the same name), waiting for it.
QLineEdit *waitField(QWidget *root, const QString &name, int timeoutMs = 20000);
// The first visible control of this class (or a subclass) with this name, waiting for it: a
// field's label often carries the field's name.
QWidget *waitNamedKind(QWidget *root, const QString &name, const char *className, int timeoutMs = 20000);
// The theme preset and the language, as the settings page sets them, waiting until the window
// has rebuilt in them: the settings are written at once, the window follows on its next frame.
void applyLook(AppSettingsNotifier &settings, const char *preset, bool chinese);
// A pointer's click, scrolled to first when it is out of view; fails the test when there is nothing to click.
void click(QWidget *widget);
// Gives the control the keyboard focus and presses the key there, as the keyboard does.
void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The text of the editor as its accessible text.
QString accessibleText(QWidget *widget);

// The main window as `main` builds it, on the shared preferences, shown, run until the root
// view is ready, in English. Null (after a test failure) when it does not start.
std::unique_ptr<MainLoomWindow> startMainWindow(AppDelegate &delegate);

// From the bookshelf, as an author does it: a new work with this title, then its first chapter
// under the offered title. The chapter's editor, focused; null (after a test failure) when a step fails.
QWidget *writeFirstChapterOfNewWork(QWidget *window, const QString &title);

// The first visible widget with this object name, waiting for it; null when it never comes.
QWidget *waitObject(QWidget *root, const QString &objectName, int timeoutMs = 20000);
// The first widget with this object name that is visible now; null, and no failure, when none is.
QWidget *shownObject(QWidget *root, const QString &objectName);
// The same once it is also enabled (a button waiting for its answer); null, and no failure,
// when it never comes.
QWidget *waitEnabled(QWidget *root, const QString &objectName, int timeoutMs = 30000);

// From the top bar's person button through the account card to the e-mail form, signed in and
// the account panel closed again. False (after a test failure) when a step fails.
bool signInFromTopBar(QWidget *window, const QString &email, const QString &password);

// The settings dialog from the top bar's gear; null (after a test failure) when it does not open.
QWidget *openSettings(QWidget *window);
// Closes the utility dialog (settings, account) that is open, waiting until it is gone.
bool closeUtilityDialog(QWidget *window);

// Closes the topmost sheet with Escape, as the keyboard does, waiting until it is gone.
bool closeTopSheet(QWidget *window);

// The person panel from the top bar with the row `entry` pressed; null (after a test failure)
// when the panel does not open.
QWidget *openMineEntry(QWidget *window, const QString &entry);

// After something closed over the chapter: once `editor` has the keyboard, `text` typed where the
// keyboard is, as the keyboard types it, and the chapter reading `expected` with it, which grows
// by it. False (after a test failure) when the keyboard is elsewhere or the text never comes.
bool typeReachesChapter(QWidget *editor, QString &expected, const QString &text);

// A look test's theme preset and language.
struct Look {
    const char *preset;
    bool chinese;
};
// "warm_paper-en": the look in the names of its pictures.
QString lookTag(const Look &look);
// The text in the look's language.
QString inLookLanguage(const Look &look, const char *en, const char *zh);
// The test's name for a look: "warm_paper_en".
std::string lookTestName(const ::testing::TestParamInfo<Look> &info);
// Light and night, English and Chinese.
inline auto everyLook() {
    return ::testing::Values(Look{"warm_paper", false}, Look{"night_voyage", true}, Look{"warm_paper", true},
                             Look{"night_voyage", false});
}

// Quits the way the window's close and the menu's Quit do: the host asks, the workspace saves,
// the host ends the run, then the engine shuts down.
bool quitThroughTheHost(AppDelegate &delegate, MainLoomWindow &window);

// The id of the work whose bookmark tab carries this title; empty when there is none.
QString workIdOfTab(QWidget *window, const QString &title);

// The story canvases shown: the outline, relationship and world trees (once their workspace has
// applied its stored outline state) and the free graph canvas.
QList<QGraphicsView *> storyCanvases(QWidget *window);
// The nodes of a canvas as a screen reader lists them (its own tool widgets left out).
QList<QAccessibleInterface *> canvasNodes(QGraphicsView *canvas);
// The node of a shown canvas whose name a screen reader reads begins so, waiting for the canvas
// to lay it out; its canvas in `canvas`. Null when it never comes.
QAccessibleInterface *waitCanvasNode(QWidget *window, const QString &namePrefix, QGraphicsView **canvas = nullptr,
                                     int timeoutMs = 5000);
// A pointer's click on the node of a shown canvas whose name a screen reader reads begins so,
// waiting for the canvas to lay it out. False (after listing the nodes shown) when there is none.
bool clickCanvasNode(QWidget *window, const QString &namePrefix, int timeoutMs = 5000);
// Lists the shown canvases and their nodes on the error output.
void dumpCanvases(QWidget *window);

// From the chapter's more menu on the workspace rail, the entry for this action, as a pointer
// picks it; the window then has its activation back, as the window system gives it when a
// menu closes. False (after a test failure) when the menu or its entry is missing.
bool chooseChapterMoreAction(QWidget *window, ReaderEditorMoreAction action);

// The content of this class in the window's topmost sheet once `ready` holds for it, waiting
// for it; null when it never comes.
template <typename Content>
Content *waitTopSheetContent(QWidget *window, const std::function<bool(Content *)> &ready = {}) {
    Content *content = nullptr;
    test::waitUntil([&] {
        AppSheetFrame *frame = AppSheetFrame::topmostIn(window);
        content = frame ? frame->findChild<Content *>() : nullptr;
        return content && (!ready || ready(content));
    });
    return content;
}

// The next file dialog the program opens while this lives, answered as an author does it: the
// path typed into its name field, then Return. The program's picker opens real dialogs while
// it lives (in tests it otherwise answers "cancelled" at once).
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString path);
    ~FileDialogAnswer();
    FileDialogAnswer(const FileDialogAnswer &) = delete;
    FileDialogAnswer &operator=(const FileDialogAnswer &) = delete;

    // Whether the dialog came and went again after the path was typed, waiting for it.
    bool waitAnswered(int timeoutMs = 20000);

private:
    void _tick();

    QString _path;
    QTimer *_timer = nullptr;
    QPointer<QWidget> _window;
    bool _typed = false;
    bool _answered = false;
    int _presses = 0;
};

// The window with any sheet layer drawn over it, as the author sees it; saved as
// "<name>.png" in INKVALE_SCREENSHOT_DIR when that is set.
QImage windowPicture(QWidget &window, const QString &name);

} // namespace inkvale::e2e
