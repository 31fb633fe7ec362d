#include "app/desktop/desktop_work_page_stack.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/platform/app_tasks.h"
#include "desktop_workspace_test_support.h"
#include "features/library/presentation/library_work_chapter_list.h"
#include "features/library/presentation/library_work_page.h"
#include "features/story/data/story_workspace_repository.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

class DesktopWorkPageTabTest : public ::testing::Test {
protected:
    DesktopWorkspaceFixture f;
};

TEST_F(DesktopWorkPageTabTest, AWorkWithoutChaptersOpensOnItsPageInItsTab) {
    DesktopWorkspaceShell *shell = f.shell();
    ASSERT_TRUE(shell);
    const PlumetWork work = f.makeWork(QStringLiteral("Blank Pages"));
    // As the bookshelf's card opens it.
    blockingWait(shell->_openWork(work));
    ASSERT_TRUE(f.waitForLocation(workLocation(work.id))) << f.location().toStdString();
    EXPECT_EQ(f.tabIds(), QStringList{work.id});
    DesktopWorkPageStack *stack = shell->workStack(work.id);
    ASSERT_TRUE(stack);
    // The tab's page is the work page of that work, loaded, with its empty chapter list.
    LibraryWorkPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget *current = stack->currentWidget();
        page = current ? qobject_cast<LibraryWorkPage *>(current) : nullptr;
        if (current && !page) page = current->findChild<LibraryWorkPage *>();
        return page && page->loadState() == LibraryWorkPage::LoadState::loaded && page->chapterList() &&
               page->chapterList()->chapters().has_value();
    }, 5000));
    EXPECT_EQ(page->workId(), work.id);
    EXPECT_EQ(page->work()->title, QStringLiteral("Blank Pages"));
    EXPECT_TRUE(page->isVisibleTo(&f.window));
    EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("work-empty-add-chapter")));
    EXPECT_EQ(shell->shownContent()->objectName(), QStringLiteral("desktop-work-scope-") + work.id);
}

} // namespace
