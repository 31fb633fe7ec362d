#include "features/community/presentation/community_follow_page.h"
#include "features/online_store/presentation/online_store_state_panel.h"
#include "features/online_store/presentation/online_store_work_list.h"
#include "l10n/message_keys.h"

#include "store_pages_fixture.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale::test {

class CommunityFollowPageTest : public StorePagesFixture {
protected:
    CommunityFollowPage *feed() const { return pageOf<CommunityFollowPage>(); }
    CommunityFollowPage &openFeed() {
        boot();
        navigator->router()->push(QStringLiteral("/community-follow"));
        EXPECT_TRUE(waitUntil([&] { return feed() && !feed()->isLoading(); }));
        return *feed();
    }
    // More works by an author the writer follows (u-2001), so the feed has `count` in all.
    void feedOf(int count) {
        QList<Json> kept;
        const Json model = *backEnd.store().find(QStringLiteral("s-014"));
        for (Json item : backEnd.store().items) {
            const std::string author = item["work"].value("authorId", std::string());
            // The favourite s-014 stays, by an author nobody follows.
            if (item.value("id", std::string()) == "s-014") item["work"]["authorId"] = "u-3009";
            else if (author == "u-2001" || author == "u-1002") continue;
            kept << item;
        }
        backEnd.store().items = kept;
        for (int index = 0; index < count; ++index) {
            Json item = model;
            const std::string id = "f-" + std::to_string(100 + index);
            item["id"] = id;
            item["work"]["id"] = "w" + id;
            item["work"]["authorId"] = "u-2001";
            item["updatedAt"] = "2026-01-01T00:00:" + std::to_string(10 + index) + ".000Z";
            backEnd.store().items.append(item);
        }
    }
};

// Signed out: only the favourites are offered, and the preview leads to sign-in.
TEST_F(CommunityFollowPageTest, SignedOutShowsThePreviewAndTheWayToSignIn) {
    CommunityFollowPage &page = openFeed();
    ASSERT_TRUE(waitUntil([&] { return page.activeTab() == CommunityFollowTab::favorites; }));
    EXPECT_FALSE(page.segmentButton(CommunityFollowTab::authors)->isVisibleTo(&page));
    EXPECT_TRUE(page.segmentButton(CommunityFollowTab::favorites)->isChecked());
    ASSERT_TRUE(page.content()->findChild<QWidget *>(QStringLiteral("community-follow-preview")));
    auto *panel = page.content()->findChild<OnlineStoreStatePanel *>(QStringLiteral("community-follow-state"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->actionButton()->text(), appText(MessageKeys::userGoToLogin));
    panel->actionButton()->click();
    EXPECT_EQ(navigator->router()->currentState().name, QStringLiteral("user-login"));
}

// 12 of 12 has no page 2; 13 loads page 2 near the end. Totals come from the one-entry asks.
TEST_F(CommunityFollowPageTest, TheFeedPagesByTwelveAndShowsItsTotals) {
    for (const int count : {12, 13}) {
        SCOPED_TRACE(count);
        feedOf(count);
        signIn();
        CommunityFollowPage &page = openFeed();
        EXPECT_EQ(page.activeTab(), CommunityFollowTab::authors);
        EXPECT_EQ(page.items().size(), 12);
        EXPECT_EQ(page.authorsTotal(), 2);
        EXPECT_EQ(page.favoritesTotal(), 2);
        EXPECT_EQ(page.hasMore(), count == 13);
        for (const OnlineStoreWorkItem &work : page.items()) EXPECT_TRUE(work.isAuthorFollowed);
        if (count == 13) {
            QScrollBar *bar = page.scrollArea()->verticalScrollBar();
            ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
            bar->setValue(bar->maximum());
            ASSERT_TRUE(waitUntil([&] { return page.items().size() == 13 && !page.isLoadingMore(); }));
            EXPECT_FALSE(page.hasMore());
        }
        navigator->router()->pop();
        ASSERT_TRUE(waitUntil([&] { return !feed(); }));
    }
}

// A further page joins the feed under the works shown, which stay as they were, with the ring
// under the list while it is on its way.
TEST_F(CommunityFollowPageTest, AppendingKeepsTheShownCardsFocusAndScroll) {
    feedOf(20);
    signIn();
    CommunityFollowPage &page = openFeed();
    ASSERT_EQ(page.items().size(), 12);
    const auto ringUnderTheList = [&] {
        auto *column = qobject_cast<QVBoxLayout *>(page.content()->layout());
        QWidget *ring = page.content()->findChild<QWidget *>(QStringLiteral("community-follow-loading-more"));
        ASSERT_TRUE(column && ring);
        EXPECT_TRUE(page.isLoadingMore());
        EXPECT_EQ(column->indexOf(ring), column->indexOf(page.workList()) + 1);
    };
    expectScrollingAppends(page.scrollArea(), page.workList(), 8, ringUnderTheList);
    EXPECT_FALSE(page.content()->findChild<QWidget *>(QStringLiteral("community-follow-loading-more")));
    EXPECT_EQ(page.items(), page.workList()->works());
    EXPECT_EQ(page.authorsTotal(), 2);
    EXPECT_FALSE(page.hasMore());
}

// Unfollowing in the authors view removes the author's cards; a favourite dropped there is
// updated in place; in the favourites view it goes.
TEST_F(CommunityFollowPageTest, RemovalsFollowTheView) {
    feedOf(3);
    signIn();
    CommunityFollowPage &page = openFeed();
    ASSERT_EQ(page.items().size(), 3);
    OnlineStoreWorkItem first = page.items().first();
    blockingWait(untilOwnerGone(page._toggleFavorite(first)));
    ASSERT_EQ(page.items().size(), 3);
    EXPECT_TRUE(page.items().first().isCollected);
    blockingWait(untilOwnerGone(page._toggleAuthorFollow(page.items().first())));
    EXPECT_TRUE(page.items().isEmpty());

    page._selectTab(CommunityFollowTab::favorites);
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.activeTab() == CommunityFollowTab::favorites; }));
    const qsizetype favourites = page.items().size();
    ASSERT_GE(favourites, 1);
    blockingWait(untilOwnerGone(page._toggleFavorite(page.items().first())));
    EXPECT_EQ(page.items().size(), favourites - 1);
}

// The reading home's second segment is the feed.
TEST_F(CommunityFollowPageTest, TheReadingHomeShowsTheFeed) {
    ReadingHomePage &home = openReadingHome();
    EXPECT_TRUE(qobject_cast<CommunityFollowPage *>(home.view(ReadingHomeSegment::follow)));
}

} // namespace inkvale::test
