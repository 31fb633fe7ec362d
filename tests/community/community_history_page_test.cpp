#include "features/community/presentation/community_history_page.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/online_store/presentation/online_store_state_panel.h"
#include "features/online_store/presentation/online_store_work_list.h"
#include "features/online_store/presentation/online_work_detail_page.h"
#include "l10n/message_keys.h"

#include "store_pages_fixture.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace inkvale::test {

class CommunityHistoryPageTest : public StorePagesFixture {
protected:
    // Visits of 30 works, the first one the newest.
    void visit(int works) {
        boot();
        const auto store = runtime->services().get<OnlineStoreRepository>();
        for (int index = works; index >= 1; --index) {
            OnlineStoreWorkItem item;
            item.id = QStringLiteral("h-%1").arg(index);
            item.storeItemId = item.id;
            item.title = QStringLiteral("Visited %1").arg(index);
            item.authorId = QStringLiteral("u-2001");
            store->recordHistory(item);
        }
    }
    CommunityHistoryPage *history() const { return pageOf<CommunityHistoryPage>(); }
    CommunityHistoryPage &openHistory() {
        boot();
        navigator->router()->push(QStringLiteral("/community-history"));
        EXPECT_TRUE(waitUntil([&] { return history() && !history()->isLoading(); }));
        return *history();
    }
    OnlineStoreStatePanel *statePanel() const {
        return history()->content()->findChild<OnlineStoreStatePanel *>(QStringLiteral("community-history-state"));
    }
};

// 30 entries come 12, 24, 30 as the list scrolls to its end, then nothing more is asked.
TEST_F(CommunityHistoryPageTest, PagesOfTwelveUntilEveryVisitIsShown) {
    visit(30);
    CommunityHistoryPage &page = openHistory();
    EXPECT_EQ(page.items().size(), 12);
    EXPECT_EQ(page.items().first().title, QStringLiteral("Visited 1"));
    EXPECT_TRUE(page.hasMore());
    for (const qsizetype expected : {24, 30}) {
        QScrollBar *bar = page.scrollArea()->verticalScrollBar();
        // Below the place scrolled to there is more again once the list has grown.
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() < bar->maximum(); }));
        bar->setValue(bar->maximum());
        ASSERT_TRUE(waitUntil([&] { return page.items().size() == expected; }));
    }
    EXPECT_FALSE(page.hasMore());
    EXPECT_TRUE(page.barClearButton()->isVisibleTo(&page));
}

// A further page joins the list under the visits shown, which stay as they were.
TEST_F(CommunityHistoryPageTest, AppendingKeepsTheShownCardsFocusAndScroll) {
    visit(20);
    CommunityHistoryPage &page = openHistory();
    expectScrollingAppends(page.scrollArea(), page.workList(), 8);
    EXPECT_EQ(page.items(), page.workList()->works());
    EXPECT_FALSE(page.hasMore());
}

// A work opened while the list was hidden comes first when it shows again.
TEST_F(CommunityHistoryPageTest, AWorkOpenedMeanwhileComesFirstWhenTheListShowsAgain) {
    visit(2);
    CommunityHistoryPage &page = openHistory();
    ASSERT_EQ(page.items().size(), 2);
    navigator->router()->push(QStringLiteral("/work/s-004"));
    ASSERT_TRUE(waitUntil([&] { return pageOf<OnlineWorkDetailPage>() && pageOf<OnlineWorkDetailPage>()->surface(); }));
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return history() && !history()->isLoading() && history()->items().size() == 3; }));
    EXPECT_EQ(history()->items().first().storeItemId, QStringLiteral("s-004"));
}

// Clearing asks nothing first and leaves the empty panel, with no clear button in the bar.
TEST_F(CommunityHistoryPageTest, ClearingShowsTheEmptyPanelAtOnce) {
    visit(3);
    CommunityHistoryPage &page = openHistory();
    ASSERT_EQ(page.items().size(), 3);
    auto *clear = page.content()->findChild<QPushButton *>(QStringLiteral("community-history-clear"));
    ASSERT_TRUE(clear);
    clear->click();
    ASSERT_TRUE(waitUntil([&] { return page.items().isEmpty() && !page.isLoading(); }));
    ASSERT_TRUE(statePanel());
    EXPECT_EQ(statePanel()->title(), appText(MessageKeys::communityFollowHistoryEmptyTitle));
    EXPECT_FALSE(page.barClearButton()->isVisibleTo(&page));
    EXPECT_TRUE(runtime->services().get<OnlineStoreRepository>()->listReadHistory(1).items.isEmpty());
}

// A favourite changes the shown entry from the server's answer; the stored visit keeps what was
// recorded, so the next load shows that again.
TEST_F(CommunityHistoryPageTest, AFavouriteUpdatesTheEntryButNotTheStoredVisit) {
    signIn();
    boot();
    const auto store = runtime->services().get<OnlineStoreRepository>();
    for (const char *id : {"s-004", "s-003"}) {
        OnlineStoreWorkItem item;
        item.id = QString::fromLatin1(id);
        item.storeItemId = item.id;
        item.title = item.id;
        store->recordHistory(item);
    }
    CommunityHistoryPage &page = openHistory();
    ASSERT_EQ(page.items().size(), 2);
    blockingWait(untilOwnerGone(page._toggleFavorite(page.items().first())));
    EXPECT_TRUE(page.items().first().isCollected);
    EXPECT_EQ(page.items().first().storeItemId, QStringLiteral("s-003"));
    EXPECT_GE(page.items().first().favoriteCount, 1);
    EXPECT_FALSE(page.items().at(1).isCollected);
    EXPECT_FALSE(store->listReadHistory(1).items.first().isCollected);
}

// Embedded in the reading home the history has no bar of its own.
TEST_F(CommunityHistoryPageTest, TheReadingHomeShowsTheEmbeddedForm) {
    ReadingHomePage &home = openReadingHome();
    auto *embedded = qobject_cast<CommunityHistoryPage *>(home.view(ReadingHomeSegment::history));
    ASSERT_TRUE(embedded);
    EXPECT_FALSE(embedded->barClearButton());
    ASSERT_TRUE(waitUntil([&] { return !embedded->isLoading(); }));
    auto *panel = embedded->content()->findChild<OnlineStoreStatePanel *>(QStringLiteral("community-history-state"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->title(), appText(MessageKeys::communityFollowHistoryEmptyTitle));
}

} // namespace inkvale::test
