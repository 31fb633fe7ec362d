#include "library_test_support.h"
#include "shared_kit_test_support.h"

#include "app/desktop/desktop_workspace_shell.h"
#include "app/modular/app_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "features/library/presentation/library_start_list_page.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_work_card.h"
#include "features/story/data/story_workspace_repository.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The whole application's runtime on an empty data folder, its router in a window.
class LibraryStartListTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppRegistry registry = buildDefaultAppRegistry();
        runtime = blockingWait(registry.bootstrap());
        test::showRouter(window, *runtime, QSize(1100, 760));
    }
    void TearDown() override {
        window.close();
        blockingWait(runtime->dispose());
    }

    // The list the author sees: on the desktop the workspace's home slot holds it.
    LibraryStartListPage *home() const {
        if (auto *workspace = window.findChild<DesktopWorkspaceShell *>()) {
            return qobject_cast<LibraryStartListPage *>(workspace->homePage());
        }
        QWidget *page = runtime->router()->currentPage();
        return page ? page->findChild<LibraryStartListPage *>() : nullptr;
    }
    QString snackText() const {
        auto *snack = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }
    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }

    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
};

TEST_F(LibraryStartListTest, AFreshInstallCreatesAWorkAndReachesItsChapterRouteAndBack) {
    LibraryStartListPage *page = home();
    ASSERT_TRUE(page) << runtime->router()->currentLocation().toStdString();
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/home"));
    ASSERT_TRUE(test::waitUntil([&] { return page->emptyState()->isVisible(); }));
    EXPECT_EQ(page->emptyState()->text(), QStringLiteral("No recent works"));
    EXPECT_EQ(page->createButton()->accessibleName(), QStringLiteral("Create work"));

    QTest::mouseClick(page->createButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] {
        return page->cards().size() == 1 && page->chapterRows(page->cards().first()->work().id).size() == 1;
    }));
    EXPECT_FALSE(page->emptyState()->isVisible());
    LibraryWorkCard *card = page->cards().first();
    const PlumetWork work = card->work();
    EXPECT_EQ(work.title, QStringLiteral("Untitled work"));
    EXPECT_EQ(work.primaryGenre, QStringLiteral("long-novel"));
    EXPECT_EQ(card->objectName(), QStringLiteral("work-card-") + work.id);
    QPushButton *row = page->chapterRows(work.id).first();
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Chapter 1"));

    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return runtime->router()->currentState().name == QLatin1String("library-chapter"); }));
    const QString chapterId = blockingWait(works().listChapters(work.id)).first().id;
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/library/work/%1/chapter/%2").arg(work.id, chapterId));
    auto *standIn = test::currentRoutePageOf<AppRouteStandInPage>(*runtime);
    ASSERT_TRUE(standIn);
    ASSERT_TRUE(test::waitUntil([&] { return standIn->backButton()->isVisible(); }));

    // Words written meanwhile show when the list is back.
    blockingWait(works().saveChapterMarkdownDocument(chapterId, QStringLiteral("一二三四五"), QStringLiteral("一二三四五"), 5));
    QTest::mouseClick(standIn->backButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return home() == page; }));
    ASSERT_TRUE(test::waitUntil([&] { return page->cards().first()->work().wordCount == 5; }));
}

TEST_F(LibraryStartListTest, AChapterThatIsGoneSaysSoAndLeavesTheList) {
    LibraryStartListPage *page = home();
    ASSERT_TRUE(page);
    ASSERT_TRUE(blockingWait(page->createWork()));
    ASSERT_TRUE(test::waitUntil([&] { return page->cards().size() == 1; }));
    const QString workId = page->cards().first()->work().id;
    ASSERT_TRUE(test::waitUntil([&] { return page->chapterRows(workId).size() == 1; }));
    const QString chapterId = blockingWait(works().listChapters(workId)).first().id;
    blockingWait(works().deleteChapter(chapterId));

    blockingWait(page->openChapter(workId, chapterId));
    EXPECT_EQ(snackText(), QStringLiteral("Chapter not found"));
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/home"));
    EXPECT_TRUE(page->chapterRows(workId).isEmpty());
}

} // namespace
