/*
 * Drives the author follow list through the router against a fake back end, and checks which users
 * it lists, which rows carry a follow button and how a button acts while its request is pending.
 * Each test opens the page with a query string through one helper, which boots the app, pushes the
 * route and waits for loading to end. Replies have to be scripted before that call, since opening
 * the page is what asks for them. A page reference is used only until the pop that follows it.
 */
#include "features/online_store/presentation/community_author_follow_page.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_text.h"

#include "store_pages_fixture.h"

#include <QPushButton>
#include <QTest>

namespace inkvale::test {

class CommunityAuthorFollowPageTest : public StorePagesFixture {
protected:
    CommunityAuthorFollowPage *list() const { return pageOf<CommunityAuthorFollowPage>(); }
    // The query is appended as it stands, so it must bring its own question mark. A timeout is
    // recorded with EXPECT_TRUE, because the ASSERT macros return void and this function returns a
    // reference.
    CommunityAuthorFollowPage &openList(const QString &query) {
        boot();
        navigator->router()->push(QStringLiteral("/community-author-follow") + query);
        // The page may not exist right after the push, so list() is tested before isLoading().
        EXPECT_TRUE(waitUntil([&] { return list() && !list()->isLoading(); }));
        return *list();
    }
};

TEST_F(CommunityAuthorFollowPageTest, OnlyTabFollowingListsWhomTheAuthorFollows) {
    struct Case {
        const char *query;
        bool followers;
    };
    // The tab value is compared with its case: "Following" gives the followers list, just as a
    // query without a tab does.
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
    // The viewer's row must be proved present first. Otherwise the missing button checked below
    // could just as well mean a missing row.
    bool listsViewer = false;
    for (const FollowUserItem &user : followers.users()) listsViewer |= user.userId == QLatin1String("u-1001");
    ASSERT_TRUE(listsViewer);
    EXPECT_FALSE(followers.followButtonOf(QStringLiteral("u-1001")));
    navigator->router()->pop();

    CommunityAuthorFollowPage &page = openList(QStringLiteral("?authorId=u-1001&tab=following"));
    // Holding the answer at the server keeps the request pending, so the state between tap and
    // answer can be looked at.
    hold(QStringLiteral("/social/store/authors/u-2001/follow"));
    QPushButton *button = page.followButtonOf(QStringLiteral("u-2001"));
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(waitUntil([&] { return held() == 1; }));
    // Looked up again by user id, so the checks read the button shown now. Its text has already
    // changed to "follow" although no answer has come.
    button = page.followButtonOf(QStringLiteral("u-2001"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), appText(MessageKeys::communityAuthorFollow));
    button->click();
    // Qt ignores click() on a disabled button, so the toggle is also called directly to test the
    // page's own guard. The list has two users and either may be u-2001, so the order is not
    // relied on.
    detachTask(&page, page._toggle(page.users().at(0).userId == QLatin1String("u-2001") ? page.users().at(0) : page.users().at(1)));
    // Gives a wrongly sent second request time to arrive before the count is read.
    QTest::qWait(20);
    EXPECT_EQ(held(), 1);
    // The hold is lifted before the release, so later requests on this path are not caught again.
    hold(QStringLiteral("/social/store/authors/u-2001/follow"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return page.followButtonOf(QStringLiteral("u-2001"))->isEnabled(); }));
    EXPECT_EQ(page.followButtonOf(QStringLiteral("u-2001"))->text(), appText(MessageKeys::communityAuthorFollow));
    EXPECT_EQ(backEnd.requests(QStringLiteral("DELETE"), QStringLiteral("/social/store/authors/u-2001/follow")).size(), 1);
}

// A row shows what the server gave: no "@" without a short id, no bio line without a bio; a row
// without a user id has no button and opens nothing.
TEST_F(CommunityAuthorFollowPageTest, RowsShowOnlyWhatTheUserHas) {
    // The three users cover full data, values made only of spaces, and a blank user id.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-1001/followers"),
                   {FakeBackEnd::json({{"items", Json::array({{{"userId", "u-2003"}, {"nickname", "Mara Quill"}, {"shortId", " mq "},
                                                                {"bio", "Tides."}, {"workCount", 3}, {"followerCount", 12}},
                                                               {{"userId", "u-2002"}, {"nickname", "苏晚"}, {"shortId", "  "},
                                                                {"bio", "   "}, {"workCount", 0}, {"followerCount", 1}},
                                                               {{"userId", "  "}, {"nickname", "Ghost"}}})}})});
    signIn();
    CommunityAuthorFollowPage &page = openList(QStringLiteral("?authorId=u-1001"));
    ASSERT_EQ(page.users().size(), 3);
    // Collects the texts of one row in widget order. A missing row gives an empty list, which
    // fails the comparison.
    const auto lines = [&](const QString &id) {
        QStringList texts;
        QWidget *row = page.content()->findChild<QWidget *>(QStringLiteral("community-author-follow-row-") + id);
        if (!row) return texts;
        for (SharedText *text : row->findChildren<SharedText *>()) texts << text->text();
        return texts;
    };
    // The short id " mq " is trimmed to "@mq". In the next check a blank short id and bio leave no
    // trace, and a count of 1 takes the singular "follower" while 0 takes the plural "works".
    EXPECT_EQ(lines(QStringLiteral("u-2003")), (QStringList{QStringLiteral("Mara Quill @mq"), QStringLiteral("Tides."),
                                                           QStringLiteral("3 works · 12 followers")}));
    EXPECT_EQ(lines(QStringLiteral("u-2002")), (QStringList{QStringLiteral("苏晚"), QStringLiteral("0 works · 1 follower")}));
    EXPECT_TRUE(page.followButtonOf(QStringLiteral("u-2003")));
    QWidget *blank = nullptr;
    for (const FollowUserItem &user : page.users()) {
        // Found by nickname, and the widget name is built from the id the page holds, so it does
        // not matter whether the page trimmed the blank id.
        if (user.nickname == QLatin1String("Ghost")) {
            EXPECT_FALSE(page.followButtonOf(user.userId));
            blank = page.content()->findChild<QWidget *>(QStringLiteral("community-author-follow-person-") + user.userId);
        }
    }
    ASSERT_TRUE(blank);
    const QString before = location();
    QTest::mouseClick(blank, Qt::LeftButton);
    QTest::qWait(30);
    EXPECT_EQ(location(), before);
}

// A failed list shows the retry text in the middle, with nothing to press.
TEST_F(CommunityAuthorFollowPageTest, AFailedListShowsTheRetryText) {
    // The error is queued six times so that repeated requests fail as well.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-1001/followers"),
                   QList<FakeBackEnd::Reply>(6, FakeBackEnd::error(500, QStringLiteral("server_error"))));
    CommunityAuthorFollowPage &page = openList(QStringLiteral("?authorId=u-1001"));
    EXPECT_EQ(page.errorText(), appText(MessageKeys::communityRetryTitle));
}

} // namespace inkvale::test
