#pragma once

#include "e2e_controls.h"

#include <QString>

#include <memory>

class MainLoomWindow;
class QWidget;

namespace inkvale {
class AppDelegate;
}

namespace inkvale::e2e {

// The same, waiting for it; lists the visible names on the error output when it never comes.
QWidget *waitNamed(QWidget *root, const QString &name, int timeoutMs = 20000);
// A pointer's click, failing the test when there is nothing to click.
void click(QWidget *widget);
// The text of the editor as its accessible text.
QString accessibleText(QWidget *widget);

// The main window as `main` builds it, on the shared preferences, shown, run until the root
// view is ready, in English. Null (after a test failure) when it does not start.
std::unique_ptr<MainLoomWindow> startMainWindow(AppDelegate &delegate);

// From the bookshelf, as an author does it: a new work with this title, then its first chapter
// under the offered title. The chapter's editor, focused; null (after a test failure) when a step fails.
QWidget *writeFirstChapterOfNewWork(QWidget *window, const QString &title);

} // namespace inkvale::e2e
