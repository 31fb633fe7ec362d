#include "features/community/presentation/community_follow_page.h"
#include "features/online_store/presentation/online_store_state_panel.h"
#include "features/online_store/presentation/online_store_work_list.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_text.h"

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
    EXPECT_EQ(navigator->router()->currentState().queryParameters.value(QStringLiteral("from")), QStringLiteral("/community-follow"));
    // Nothing was asked of the server.
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store/feed/follows")).isEmpty());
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

// In the favourites view an unfollow only changes the follow control of that author's cards.
TEST_F(CommunityFollowPageTest, UnfollowingInTheFavouritesViewUpdatesInPlace) {
    // A favourite by 顾长风, whom the writer follows.
    QString favourite;
    for (const Json &item : backEnd.store().items) {
        if (item["work"].value("authorId", std::string()) == "u-2001") favourite = QString::fromStdString(item.value("id", std::string()));
    }
    ASSERT_FALSE(favourite.isEmpty());
    backEnd.store().favorites[QStringLiteral("u-1001")].prepend(favourite);
    signIn();
    CommunityFollowPage &page = openFeed();
    page._selectTab(CommunityFollowTab::favorites);
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.activeTab() == CommunityFollowTab::favorites; }));
    const qsizetype shown = page.items().size();
    ASSERT_GE(shown, 2);
    const OnlineStoreWorkItem first = page.items().first();
    ASSERT_EQ(first.authorId, QStringLiteral("u-2001"));
    ASSERT_TRUE(first.isAuthorFollowed);
    blockingWait(untilOwnerGone(page._toggleAuthorFollow(first)));
    ASSERT_EQ(page.items().size(), shown);
    for (const OnlineStoreWorkItem &work : page.items()) {
        if (work.authorId == first.authorId) {
            EXPECT_EQ(work.isAuthorFollowed, !first.isAuthorFollowed) << work.identity().toStdString();
        }
    }
}

// Another view's first page replaces the cards only when it is there; until then the old cards
// stay under the new view's title.
TEST_F(CommunityFollowPageTest, SwitchingViewsKeepsTheCardsUntilTheNewPage) {
    feedOf(3);
    signIn();
    CommunityFollowPage &page = openFeed();
    const QList<OnlineStoreWorkItem> authorsWorks = page.items();
    ASSERT_EQ(authorsWorks.size(), 3);
    hold(QStringLiteral("/social/store/favorites"));
    page.segmentButton(CommunityFollowTab::favorites)->click();
    ASSERT_TRUE(waitUntil([&] { return held() >= 1; }));
    EXPECT_EQ(page.activeTab(), CommunityFollowTab::favorites);
    EXPECT_EQ(page.items(), authorsWorks);
    ASSERT_TRUE(page.workList());
    EXPECT_EQ(page.workList()->works(), authorsWorks);
    auto *summary = page.content()->findChild<QWidget *>(QStringLiteral("community-follow-summary"));
    ASSERT_TRUE(summary);
    bool titled = false;
    for (SharedText *text : summary->findChildren<SharedText *>()) titled |= text->text() == appText(MessageKeys::communityFollowFavoritesTab);
    EXPECT_TRUE(titled);
    hold(QStringLiteral("/social/store/favorites"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_NE(page.items(), authorsWorks);
    for (const OnlineStoreWorkItem &work : page.items()) EXPECT_TRUE(work.isCollected) << work.identity().toStdString();
}

// Without a feed of the server's own the followed authors' works are merged into the same view;
// works of an author past the first 200 followed are shown as not followed.
TEST_F(CommunityFollowPageTest, TheMergedFeedAndAuthorsPastTheFirstTwoHundred) {
    feedOf(3);
    backEnd.store().feedSupported = false;
    signIn();
    CommunityFollowPage &merged = openFeed();
    ASSERT_EQ(merged.items().size(), 3);
    for (const OnlineStoreWorkItem &work : merged.items()) {
        EXPECT_EQ(work.authorId, QStringLiteral("u-2001"));
        EXPECT_TRUE(work.isAuthorFollowed);
    }
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return !feed(); }));

    backEnd.store().feedSupported = true;
    // Followed later, so listed first: 200 authors ahead of u-2001.
    QStringList &follows = backEnd.store().follows[QStringLiteral("u-1001")];
    for (int index = 0; index < 200; ++index) follows << QStringLiteral("u-x%1").arg(index);
    CommunityFollowPage &page = openFeed();
    ASSERT_EQ(page.items().size(), 3);
    EXPECT_EQ(page.authorsTotal(), 202);
    for (const OnlineStoreWorkItem &work : page.items()) EXPECT_FALSE(work.isAuthorFollowed) << work.identity().toStdString();
}

// The reading home's second segment is the feed.
TEST_F(CommunityFollowPageTest, TheReadingHomeShowsTheFeed) {
    ReadingHomePage &home = openReadingHome();
    EXPECT_TRUE(qobject_cast<CommunityFollowPage *>(home.view(ReadingHomeSegment::follow)));
}

} // namespace inkvale::test
