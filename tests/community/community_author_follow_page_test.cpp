#include "features/online_store/presentation/community_author_follow_page.h"
#include "l10n/message_keys.h"

#include "store_pages_fixture.h"

#include <QPushButton>
#include <QTest>

namespace inkvale::test {

class CommunityAuthorFollowPageTest : public StorePagesFixture {
protected:
    CommunityAuthorFollowPage *list() const { return pageOf<CommunityAuthorFollowPage>(); }
    CommunityAuthorFollowPage &openList(const QString &query) {
        boot();
        navigator->router()->push(QStringLiteral("/community-author-follow") + query);
        EXPECT_TRUE(waitUntil([&] { return list() && !list()->isLoading(); }));
        return *list();
    }
};

TEST_F(CommunityAuthorFollowPageTest, OnlyTabFollowingListsWhomTheAuthorFollows) {
    struct Case {
        const char *query;
        bool followers;
    };
    for (const Case &row : {Case{"?authorId=u-1001&tab=following", false}, Case{"?authorId=u-1001&tab=followers", true},
                            Case{"?authorId=u-1001&tab=Following", true}, Case{"?authorId=u-1001", true}}) {
        SCOPED_TRACE(row.query);
        CommunityAuthorFollowPage &page = openList(QString::fromLatin1(row.query));
        EXPECT_EQ(page.inputs().followersMode, row.followers);
        EXPECT_EQ(page.inputs().authorId, QStringLiteral("u-1001"));
        navigator->router()->pop();
    }
}

// Signed in, the buttons start from whom the viewer follows; the viewer's own row has none; a
// double tap sends one request, and the button waits for the answer.
TEST_F(CommunityAuthorFollowPageTest, ButtonsShowWhatTheServerHoldsAndTakeOneTapAtATime) {
    signIn();
    CommunityAuthorFollowPage &following = openList(QStringLiteral("?authorId=u-1001&tab=following"));
    ASSERT_EQ(following.users().size(), 2);
    for (const FollowUserItem &user : following.users()) {
        QPushButton *button = following.followButtonOf(user.userId);
        ASSERT_TRUE(button) << user.userId.toStdString();
        EXPECT_EQ(button->text(), appText(MessageKeys::communityAuthorFollowing));
    }
    navigator->router()->pop();

    CommunityAuthorFollowPage &followers = openList(QStringLiteral("?authorId=u-1002"));
    bool listsViewer = false;
    for (const FollowUserItem &user : followers.users()) listsViewer |= user.userId == QLatin1String("u-1001");
    ASSERT_TRUE(listsViewer);
    EXPECT_FALSE(followers.followButtonOf(QStringLiteral("u-1001")));
    navigator->router()->pop();

    CommunityAuthorFollowPage &page = openList(QStringLiteral("?authorId=u-1001&tab=following"));
    hold(QStringLiteral("/social/store/authors/u-2001/follow"));
    QPushButton *button = page.followButtonOf(QStringLiteral("u-2001"));
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(waitUntil([&] { return held() == 1; }));
    button = page.followButtonOf(QStringLiteral("u-2001"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), appText(MessageKeys::communityAuthorFollow));
    button->click();
    detachTask(&page, page._toggle(page.users().at(0).userId == QLatin1String("u-2001") ? page.users().at(0) : page.users().at(1)));
    QTest::qWait(20);
    EXPECT_EQ(held(), 1);
    hold(QStringLiteral("/social/store/authors/u-2001/follow"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return page.followButtonOf(QStringLiteral("u-2001"))->isEnabled(); }));
    EXPECT_EQ(page.followButtonOf(QStringLiteral("u-2001"))->text(), appText(MessageKeys::communityAuthorFollow));
    EXPECT_EQ(backEnd.requests(QStringLiteral("DELETE"), QStringLiteral("/social/store/authors/u-2001/follow")).size(), 1);
}

// A failed list shows the retry text in the middle, with nothing to press.
TEST_F(CommunityAuthorFollowPageTest, AFailedListShowsTheRetryText) {
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-1001/followers"),
                   QList<FakeBackEnd::Reply>(6, FakeBackEnd::error(500, QStringLiteral("server_error"))));
    CommunityAuthorFollowPage &page = openList(QStringLiteral("?authorId=u-1001"));
    EXPECT_EQ(page.errorText(), appText(MessageKeys::communityRetryTitle));
}

} // namespace inkvale::test
