/*
 * Opens the reader's drawer from the workspace rail beside a chapter being written, searches in it
 * and closes it, following the keyboard focus from the text to the search field and back. One
 * window and one editor serve both looks, so the second pass starts from what the first left: no
 * visible drawer and the sentence still in the text. That sentence is typed once, before the loop,
 * and is what the search has to find.
 */
#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "app/startup/app_engine.h"
#include "features/reader/presentation/reader_drawer.h"
#include "features/settings/application/app_settings_notifier.h"
#include "shared/presentation/shared_drawers.h"
#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Goes by visibility, not existence: a closed drawer may linger as a hidden child, so null means
// that none is showing. The test waits on both outcomes.
ReaderDrawer *shownDrawer(QWidget *window) {
    for (auto *drawer : window->findChildren<ReaderDrawer *>()) {
        if (drawer->isVisible()) return drawer;
    }
    return nullptr;
}

// The chapter's bookmarks panel on the workspace rail is the reader's drawer with the work's
// rules: no contents, opened on the bookmarks; its search finds the chapter's unsaved words,
// and Escape gives the keyboard back to the text.
TEST(ChapterDrawerLookTest, TheRailsBookmarksPanelIsTheWorksDrawer) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    auto notifier = window->engine()->rootView()->runtime()->services().get<AppSettingsNotifier>();
    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("Dawn broke over the salt flats."));

    for (const e2e::Look look : {e2e::Look{"warm_paper", false}, e2e::Look{"night_voyage", true}}) {
        const QString tag = e2e::lookTag(look);
        SCOPED_TRACE(tag.toStdString());
        e2e::applyLook(*notifier, look.preset, look.chinese);
        // Puts the focus in the text before the rail is pressed, which gives the check after
        // Escape a known place to return to.
        editor->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == editor; }));

        QWidget *rail = e2e::shownObject(window.get(), QStringLiteral("desktop-rail-generalSettings"));
        ASSERT_TRUE(rail);
        e2e::click(rail);
        ReaderDrawer *drawer = nullptr;
        // The assignment inside the predicate keeps the drawer that ended the wait, so it is not
        // looked up again.
        ASSERT_TRUE(test::waitUntil([&] { return (drawer = shownDrawer(window.get())) != nullptr; }));
        EXPECT_EQ(drawer->options().catalogue, ReaderDrawerCatalogue::work);
        EXPECT_FALSE(drawer->options().overlay);
        // Fatal because the tab text at index 2, the last of three, is read below.
        ASSERT_EQ(drawer->tabs()->tabBar()->count(), 3);
        EXPECT_EQ(drawer->currentTab(), ReaderDrawer::bookmarks);
        EXPECT_EQ(drawer->tabs()->tabBar()->tabText(2), e2e::inLookLanguage(look, "Search", "搜索"));
        e2e::windowPicture(*window, QStringLiteral("chapter-drawer-bookmarks-") + tag);

        // The search tab takes the keyboard as it opens.
        drawer->showTab(ReaderDrawer::search);
        ReaderWorkSearchTab *search = drawer->workSearchTab();
        ASSERT_TRUE(search);
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == search->searchField(); }));
        EXPECT_FALSE(search->searchField()->accessibleName().isEmpty());
        QTest::keyClicks(search->searchField(), QStringLiteral("SALT"));
        // An idle search may simply not have begun, so the single result is required as well.
        // "SALT" has to match "salt" in the typed sentence, which shows that case is ignored.
        ASSERT_TRUE(test::waitUntil([&] { return !search->searching() && search->outcome().results.size() == 1; }));
        EXPECT_EQ(search->outcome().currentChapterHits, 1);
        e2e::windowPicture(*window, QStringLiteral("chapter-drawer-search-") + tag);

        QTest::keyClick(search->searchField(), Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([&] { return shownDrawer(window.get()) == nullptr; }));
        EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == editor; }));
    }
}

} // namespace
