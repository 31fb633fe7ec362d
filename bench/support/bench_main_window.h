#pragma once
// The program's main window in the bench process, set up as the program's entry sets it up
// (delegate, window, engine), on whatever data root the process points at.
#include "app_delegate.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/desktop/desktop_bookshelf_home.h"
#include "app/desktop/desktop_work_page_stack.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/modular/app_registry.h"
#include "app/startup/app_engine.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "support/paint_probe.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace inkvale::bench {

struct BenchMainWindow {
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window;

    BenchMainWindow() {
        window = std::make_unique<MainLoomWindow>(&delegate);
        window->engine()->run();
        window->show();
    }

    AppLoom *root() const { return window->engine()->rootView(); }
    DesktopWorkspaceShell *shell() const { return window->findChild<DesktopWorkspaceShell *>(); }
    DesktopBookshelfHome *home() const { return window->findChild<DesktopBookshelfHome *>(); }
    template <typename Service> std::shared_ptr<Service> service() const {
        return root()->runtime()->services().template get<Service>();
    }

    // The workspace is up with the home listing its works.
    bool waitForHome(int works) const {
        return waitUntil([this, works] {
            if (!root() || root()->phase() != AppLoom::Phase::ready || !shell() || !shell()->workspaceRestored()) return false;
            DesktopBookshelfHome *shown = home();
            return shown && shown->works() && shown->works()->size() >= works;
        });
    }

    // The chapter page of an open work once its editor shows the loaded chapter.
    LibraryChapterEditorPage *chapterPage(const QString &workId) const {
        DesktopWorkPageStack *stack = shell() ? shell()->workStack(workId) : nullptr;
        if (!stack) return nullptr;
        auto *page = stack->findChild<LibraryChapterEditorPage *>();
        return page && page->editorShell() && page->content() && page->content()->editorState() ? page : nullptr;
    }
};

// As a pointer does: the press goes to whatever is on top at the control's centre.
inline void clickAsPointer(QWidget *widget) {
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget *target = window->childAt(at);
    if (!target) target = widget;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
}

} // namespace inkvale::bench
