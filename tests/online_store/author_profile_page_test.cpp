/*
 * Drives the author profile page through the router against a scripted back end, then reads the
 * outcome from the widget tree, the page's accessors and the requests the back end recorded. The
 * opening helpers build on each other: one boots, pushes the route and waits for the profile, the
 * next also waits for the lists, which load after it. Sign-in, extra modules, scripted answers and
 * window size have to be settled before the page is opened. Timing tests hold a route, count the
 * requests waiting there, and lift the hold before releasing them. The pure rules are called as
 * static functions on hand-made records, with no page open.
 */
#include "features/community/presentation/community_detail_chrome.h"
#include "features/growth/data/growth_repository.h"
#include "features/online_store/presentation/author_profile_cover.h"
#include "features/online_store/presentation/author_profile_page.h"
#include "features/online_store/presentation/community_author_follow_page.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_work_card_list.h"
#include "shared/presentation/user_avatar.h"

#include "store_pages_fixture.h"

#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

namespace inkvale::test {

// A growth service that knows nobody: the page only decides whether its badge is there.
class AuthorProfileGrowthStandIn final : public AppModule {
    // Each fetch finishes at once with an empty optional, so whether the badge appears can depend
    // on the service being registered and on the author, but not on growth data.
    class Repository final : public GrowthRepository {
    public:
        QCoro::Task<std::optional<GrowthSummary>> fetchMe() override { co_return std::nullopt; }
        QCoro::Task<std::optional<GrowthLedgerPage>> fetchLedger(std::optional<QString>) override { co_return std::nullopt; }
        QCoro::Task<std::optional<QList<GrowthRule>>> fetchRules() override { co_return std::nullopt; }
        QCoro::Task<std::optional<GrowthPublicSummary>> fetchPublicSummary(QString) override { co_return std::nullopt; }
    };

public:
    AppManifest manifest() const override { return {QStringLiteral("growth"), QStringLiteral("Growth"), QStringLiteral("/growth"), {}}; }
    // Registered under the GrowthRepository interface rather than the nested class, so code that
    // asks for the interface finds it. The bare co_return is what makes this function a coroutine,
    // as it awaits nothing.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerSingleton<GrowthRepository>(std::make_shared<Repository>());
        co_return;
    }
    int shellBranch() const override { return 4; }
};

// The author page inside the utility navigator over the fake back end's seeded store: the
// writer u-1001 (林夕, five listed works, favouring s-002 and s-014, following 沈砚 u-1002 and
// 顾长风 u-2001, followed by 沈砚 and Mara Quill u-2003).
class AuthorProfilePageTest : public StorePagesFixture {
protected:
    // Null while no author page is showing; the waits after a push or a pop rely on that.
    CommunityAuthorProfilePage *profilePage() const { return pageOf<CommunityAuthorProfilePage>(); }
    // Both arguments go into the route as they are, so the caller supplies any percent-encoding
    // and the query's leading question mark. The wait ends when loading ends, which a refused load
    // satisfies too: callers still have to check profile() before reading it.
    CommunityAuthorProfilePage &openProfile(const QString &authorId, const QString &query = {}) {
        boot();
        navigator->router()->push(QStringLiteral("/community-author/") + authorId + query);
        EXPECT_TRUE(waitUntil([&] { return profilePage() && !profilePage()->isLoading(); }));
        return *profilePage();
    }
    // The lists have a loading state of their own, so a loaded profile does not mean that
    // followers, following and favourites have arrived. Tests that look into the tabs start here.
    CommunityAuthorProfilePage &openWithLists(const QString &authorId) {
        CommunityAuthorProfilePage &page = openProfile(authorId);
        EXPECT_TRUE(waitUntil([&] { return !page.areListsLoading(); }));
        return page;
    }
    // Searches the header alone, so a control with the same name elsewhere on the page does not
    // count. Null means either no header or no such control, which lets a test check absence with
    // one comparison.
    static QWidget *headerControl(CommunityAuthorProfilePage &page, const QString &name) {
        return page.header() ? page.header()->findChild<QWidget *>(name) : nullptr;
    }
    // Opens the menu by a real click and waits for it to exist. Null means that the menu never
    // came or that it lacks the entry. The menu stays open on return, so the caller either
    // triggers the entry or closes the menu before asking again.
    QAction *menuEntry(CommunityAuthorProfilePage &page, const QString &name) {
        page.menuButton()->click();
        if (!waitUntil([&] { return page.menu() != nullptr; })) return nullptr;
        QAction *found = nullptr;
        for (QAction *action : page.menu()->actions()) {
            if (action->objectName() == name) found = action;
        }
        return found;
    }
    // The wait's own result is dropped on purpose: after a timeout the second lookup returns null,
    // and the caller's assertion reports it.
    QWidget *shownAnywhere(const QString &name) const {
        waitUntil([&] { return anywhere(name) != nullptr; });
        return anywhere(name);
    }
    void closeMenu(CommunityAuthorProfilePage &page) {
        if (page.menu()) page.menu()->close();
    }
    // Reads the accessible names because they carry label and count together, as in "Works, 5".
    QStringList segmentNames(CommunitySegmentTabBar *track) const {
        QStringList names;
        for (CommunitySegment *segment : track->segments()) names << segment->accessibleName();
        return names;
    }
};

// ---- The header

TEST_F(AuthorProfilePageTest, OwnPageByTrimmedIdsShowsEditAndCoverOthersFollowAndMessage) {
    struct Case {
        const char *viewer; // null: signed out
        const char *author;
        bool own;
    };
    // The second row pads the viewer's id with spaces and still expects the owner's controls, so
    // ids are compared trimmed. The last row has no viewer at all and must get the same controls
    // as a stranger.
    for (const Case &row : {Case{"u-1001", "u-1001", true}, Case{" u-1001 ", "u-1001", true}, Case{"u-1001", "u-1002", false},
                            Case{nullptr, "u-1001", false}}) {
        SCOPED_TRACE(std::string(row.viewer ? row.viewer : "(signed out)") + " on " + row.author);
        if (row.viewer) {
            // The token is issued for the plain id in every signed-in row, so the padded row
            // differs only in the id the session holds.
            session->signIn(QString::fromLatin1(row.viewer), backEnd.accounts().issueTokens(QStringLiteral("u-1001")).jwt);
        } else {
            // The session is shared by all rows, so the sign-in of the row before has to be undone
            // here.
            session->signOut();
        }
        CommunityAuthorProfilePage &page = openProfile(QString::fromLatin1(row.author));
        ASSERT_TRUE(page.profile());
        EXPECT_EQ(page._isOwnProfile(), row.own);
        EXPECT_EQ(headerControl(page, QStringLiteral("community-author-profile-edit")) != nullptr, row.own);
        EXPECT_EQ(headerControl(page, QStringLiteral("community-author-profile-follow")) != nullptr, !row.own);
        EXPECT_EQ(headerControl(page, QStringLiteral("community-author-profile-message")) != nullptr, !row.own);
        EXPECT_EQ(menuEntry(page, QStringLiteral("community-author-profile-change-cover")) != nullptr, row.own);
        // menuEntry clicks the menu button each time, so the open menu is closed before the next
        // lookup.
        closeMenu(page);
        EXPECT_TRUE(menuEntry(page, QStringLiteral("community-author-profile-share")));
        closeMenu(page);
        navigator->router()->pop();
    }
}

TEST_F(AuthorProfilePageTest, HeaderShowsNameRoleQuotedBioAvatarAndTheNumericIdCopied) {
    signIn();
    // As the invite pages open it: back leads to the invites.
    CommunityAuthorProfilePage &page = openProfile(QStringLiteral("u-1002"), QStringLiteral("?returnTo=%2Finvite"));
    // The target is sent percent-encoded and reaches the page decoded: %2Finvite becomes /invite.
    EXPECT_EQ(page.inputs().returnTo, std::optional<QString>(QStringLiteral("/invite")));
    ASSERT_TRUE(page.profile());
    EXPECT_EQ(page.profile()->authorName, QStringLiteral("沈砚"));
    auto *cover = page.header()->findChild<AuthorProfileCover *>(QStringLiteral("community-author-cover"));
    ASSERT_TRUE(cover);
    ASSERT_TRUE(cover->bioText());
    // The quotation marks belong to the cover's display. The stored bio has none, as the share
    // subtitle in a later test shows.
    EXPECT_EQ(cover->bioText()->text(), QStringLiteral("“写海港的长篇。”"));
    // No cover of its own and none on its works: the gradient.
    EXPECT_FALSE(cover->pictureAddress());
    auto *role = page.header()->findChild<QLabel *>(QStringLiteral("community-author-role"));
    ASSERT_TRUE(role);
    EXPECT_EQ(role->text(), appText(MessageKeys::communityRoleMember));
    auto *id = page.header()->findChild<QLabel *>(QStringLiteral("author-numeric-id"));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->text(), QStringLiteral("User ID · 1002"));
    // No growth service here: no badge.
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("growth-public-u-1002")));

    auto *copy = qobject_cast<QToolButton *>(headerControl(page, QStringLiteral("author-numeric-id-copy")));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->accessibleName(), QStringLiteral("Copy user ID"));
    copy->click();
    // The notice is awaited before the clipboard is read. What was copied is the bare number,
    // 1002, without the "User ID" label shown beside it.
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("User ID copied")); }));
    EXPECT_EQ(clipboard->held, QStringLiteral("1002"));
}

// Two clicks while the first request runs send one; the button shows the server's answer.
TEST_F(AuthorProfilePageTest, FollowTakesOneTapAtATimeAndShowsTheAnswer) {
    signIn();
    // This author starts out unfollowed, which the assertion below confirms; otherwise the click
    // would send an unfollow and the PUT count at the end would be wrong.
    CommunityAuthorProfilePage &page = openProfile(QStringLiteral("u-2002"));
    ASSERT_TRUE(page.profile());
    ASSERT_FALSE(page.profile()->isFollowed);
    auto *follow = qobject_cast<QPushButton *>(headerControl(page, QStringLiteral("community-author-profile-follow")));
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->text(), appText(MessageKeys::communityAuthorFollow));
    // From here on, requests to this path wait at the server and held() counts them, which keeps
    // the first follow unanswered while the second is tried.
    hold(QStringLiteral("/social/store/authors/u-2002/follow"));
    follow->click();
    ASSERT_TRUE(waitUntil([&] { return held() == 1; }));
    // The button is looked up afresh after each change of state instead of reusing the old
    // pointer, so the checks read the header as it stands now.
    follow = qobject_cast<QPushButton *>(headerControl(page, QStringLiteral("community-author-profile-follow")));
    EXPECT_FALSE(follow->isEnabled());
    follow->click();
    // Qt ignores click() on a disabled button, so the click above proves only that the button is
    // locked. Calling the toggle directly goes past the button and checks that the page itself
    // refuses a second request.
    detachTask(&page, page._toggleAuthorFollow());
    // A request that must not come gives nothing to wait for, so the test allows it a short time
    // to show up and then counts again.
    QTest::qWait(30);
    EXPECT_EQ(held(), 1);
    // The hold is lifted before the release, so that later requests to the path are answered
    // normally instead of being parked.
    hold(QStringLiteral("/social/store/authors/u-2002/follow"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !page.isFollowBusy(); }));
    EXPECT_TRUE(page.profile()->isFollowed);
    // The follow state is also kept on every listed work, so a successful follow has to update the
    // works along with the profile.
    for (const OnlineStoreWorkItem &work : page.profile()->works) EXPECT_TRUE(work.isAuthorFollowed);
    follow = qobject_cast<QPushButton *>(headerControl(page, QStringLiteral("community-author-profile-follow")));
    EXPECT_TRUE(follow->isEnabled());
    EXPECT_EQ(follow->text(), appText(MessageKeys::communityAuthorUnfollow));
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/social/store/authors/u-2002/follow")), 1);
}

TEST_F(AuthorProfilePageTest, SignedOutFollowOpensTheLoginAndKeepsTheButton) {
    // There is no sign-in in this test, so the click has to lead to the login instead of changing
    // the follow state.
    CommunityAuthorProfilePage &page = openProfile(QStringLiteral("u-1002"));
    auto *follow = qobject_cast<QPushButton *>(headerControl(page, QStringLiteral("community-author-profile-follow")));
    ASSERT_TRUE(follow);
    follow->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/login")); })) << location().toStdString();
    EXPECT_FALSE(page.profile()->isFollowed);
}

TEST_F(AuthorProfilePageTest, MessageAndShareOpenTheirPagesWithTheAuthor) {
    signIn();
    CommunityAuthorProfilePage &page = openProfile(QStringLiteral("u-1002"));
    qobject_cast<QToolButton *>(headerControl(page, QStringLiteral("community-author-profile-message")))->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/messages/private/u-1002")); }))
        << location().toStdString();
    // The name is compared after full decoding because it travels percent-encoded in the address.
    // An author without an avatar must leave the avatar parameter out altogether, not send it
    // empty.
    EXPECT_EQ(QUrlQuery(QUrl(location()).query()).queryItemValue(QStringLiteral("peerName"), QUrl::FullyDecoded),
              QStringLiteral("沈砚"));
    EXPECT_FALSE(QUrlQuery(QUrl(location()).query()).hasQueryItem(QStringLiteral("peerAvatarUrl")));
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return profilePage() != nullptr; }));
    // The page is fetched again after the pop rather than through the earlier reference, so the
    // menu belongs to the page that is showing now.
    QAction *share = menuEntry(*profilePage(), QStringLiteral("community-author-profile-share"));
    ASSERT_TRUE(share);
    share->trigger();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/share")); })) << location().toStdString();
    // The router writes spaces in a query as "+".
    const QUrlQuery query(QUrl(location()).query().replace(QLatin1Char('+'), QLatin1Char(' ')));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded), QStringLiteral("/community-author/u-1002"));
    // The subtitle joins the labelled number and the bio with a middle dot, and the bio appears
    // without the quotation marks the cover adds.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subtitle"), QUrl::FullyDecoded), QStringLiteral("User ID：1002 · 写海港的长篇。"));
}

// What the server may leave out or blank: the page shows what there is and no more.
TEST_F(AuthorProfilePageTest, BlankNameBioCoverAndAMissingNumberShowWhatThereIs) {
    // Has to be queued before the first openProfile, because that call boots the application.
    laterModules << std::make_shared<AuthorProfileGrowthStandIn>();
    const Json work{{"id", "s-900"}, {"storeItemId", "s-900"}, {"title", "Harbour"}, {"authorId", "u-1002"},
                    {"coverUrl", "https://img.example.org/w.jpg"}};
    struct Case {
        const char *authorId;
        bool badge;
    };
    // The route asks for u-1002 in both rows and only the id inside the answer changes. With a
    // blank id there the badge must be missing, so it goes by the record's id and not by the
    // route's.
    for (const Case &row : {Case{"u-1002", true}, Case{"  ", false}}) {
        SCOPED_TRACE(row.authorId);
        // A scripted answer is used up by the request it serves, so every row scripts its own.
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-1002"),
                       {FakeBackEnd::json({{"item",
                                            {{"authorId", row.authorId}, {"authorName", "  "}, {"bio", "   "}, {"coverUrl", "  "},
                                             {"workCount", 1}, {"works", Json::array({work})}}}})});
        // The numeric id comes from a request of its own. Its 404 must cost the page only the id
        // label, not the profile.
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/inkvale/users/u-1002/number"),
                       {FakeBackEnd::error(404, QStringLiteral("user_not_found"))});
        CommunityAuthorProfilePage &page = openProfile(QStringLiteral("u-1002"));
        ASSERT_TRUE(page.profile());
        auto *cover = page.header()->findChild<AuthorProfileCover *>(QStringLiteral("community-author-cover"));
        ASSERT_TRUE(cover);
        EXPECT_FALSE(cover->bioText());
        // The author's own cover is blank, so the picture falls back to that of the listed work.
        EXPECT_EQ(cover->pictureAddress(), std::optional<QString>(QStringLiteral("https://img.example.org/w.jpg")));
        ASSERT_TRUE(cover->avatar());
        // A blank name is read as the record's default name, whose first letter the avatar shows.
        EXPECT_EQ(page.profile()->authorName, QStringLiteral("Community author"));
        auto *circle = cover->avatar()->findChild<UserAvatarCircle *>();
        ASSERT_TRUE(circle);
        EXPECT_EQ(circle->letter(), QStringLiteral("C"));
        EXPECT_FALSE(page.header()->findChild<QLabel *>(QStringLiteral("author-numeric-id")));
        EXPECT_EQ(page.header()->findChild<QWidget *>(QStringLiteral("growth-public-u-1002")) != nullptr, row.badge);
        // With neither a number nor a bio, the subtitle key has to be absent from the share query;
        // an empty value would be caught here as well.
        bool subtitle = false;
        for (const auto &[key, value] : CommunityAuthorProfilePage::shareQuery(*page.profile())) subtitle |= key == QLatin1String("subtitle");
        EXPECT_FALSE(subtitle);
        navigator->router()->pop();
    }
    // Without any name the avatar holds a question mark.
    const AuthorProfileCover nameless(std::nullopt, QString(), QStringLiteral("  "), std::nullopt);
    ASSERT_TRUE(nameless.avatar() && nameless.avatar()->findChild<UserAvatarCircle *>());
    EXPECT_EQ(nameless.avatar()->findChild<UserAvatarCircle *>()->letter(), QStringLiteral("?"));
}

// ---- Failures

TEST_F(AuthorProfilePageTest, AFailedProfileShowsTheRetryPanelWithoutServerText) {
    struct Case {
        const char *author;
        int status; // 0: the route as it is
    };
    // The first two rows are refused by the ordinary route: an id nobody has, and an encoded
    // space, which is a blank id. The other two name a real author and are refused once by a
    // scripted error.
    for (const Case &row : {Case{"u-9999", 0}, Case{"%20", 0}, Case{"u-1002", 403}, Case{"u-1002", 404}}) {
        SCOPED_TRACE(std::string(row.author) + " " + std::to_string(row.status));
        const QString path = QStringLiteral("/social/store/authors/") + QString::fromLatin1(row.author);
        if (row.status) {
            backEnd.script(QStringLiteral("GET"), path, {FakeBackEnd::error(row.status, QStringLiteral("refused"), QStringLiteral("拒绝。"))});
        }
        CommunityAuthorProfilePage &page = openProfile(QString::fromLatin1(row.author));
        EXPECT_FALSE(page.profile());
        // The scripted error carries its own message, so equality with the app's fixed text shows
        // that the server's wording is not passed on.
        EXPECT_EQ(page.errorText(), appText(MessageKeys::communityAuthorProfileLoadFailed));
        QWidget *retry = shownIn<QWidget>(page, QStringLiteral("community-author-profile-retry"));
        ASSERT_TRUE(retry);
        EXPECT_FALSE(page.menuButton()->isVisible());
        const QList<QPushButton *> buttons = retry->findChildren<QPushButton *>();
        // Exactly one button is required, so that first() below is certain to be the retry button.
        ASSERT_EQ(buttons.size(), 1);
        buttons.first()->click();
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        // A refused author is refused again; a one-off refusal gives way to the profile.
        EXPECT_EQ(page.profile().has_value(), row.status != 0);
        navigator->router()->pop();
    }
    // An answer without its profile is a failed load too.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-1002"), {FakeBackEnd::json(Json::object())});
    // The request itself succeeds here with an empty object. The missing profile alone has to
    // produce the same error as a refusal.
    CommunityAuthorProfilePage &page = openProfile(QStringLiteral("u-1002"));
    EXPECT_FALSE(page.profile());
    EXPECT_EQ(page.errorText(), appText(MessageKeys::communityAuthorProfileLoadFailed));
}

// A followers answer past the client's size cap fails the lists quietly: the profile stands and
// the tabs show their empty texts.
TEST_F(AuthorProfilePageTest, AnOversizedListLeavesTheTabsEmptyAndSaysNothing) {
    signIn();
    // The answer holds one valid follower next to 20 × 1024 × 1024 = 20,971,520 characters of
    // padding. The follower is there so that an empty list can only come from the answer being
    // rejected.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-1001/followers"),
                   {FakeBackEnd::json({{"items", Json::array({{{"userId", "u-2003"}, {"nickname", "Mara Quill"}}})},
                                       {"padding", std::string(20 * 1024 * 1024, 'x')}})});
    CommunityAuthorProfilePage &page = openWithLists(QStringLiteral("u-1001"));
    ASSERT_TRUE(page.profile());
    EXPECT_TRUE(page.followers().isEmpty());
    // Only the followers answer is oversized, yet the following and favourites, which the store
    // does have for this author, must be empty too: the three lists succeed or fail together.
    EXPECT_TRUE(page.following().isEmpty());
    EXPECT_TRUE(page.favorites().isEmpty());
    EXPECT_FALSE(page.errorText());
    page.selectTab(AuthorProfileTab::followers);
    EXPECT_TRUE(page.tabPage()->findChild<QWidget *>(QStringLiteral("community-author-followers-empty")));
    EXPECT_TRUE(snacks().isEmpty());
}

// The answer for an author the page no longer shows lands nowhere, and of two loads of one page
// only the later one's answer counts.
TEST_F(AuthorProfilePageTest, LateAnswersOfAPreviousAuthorOrLoadAreDropped) {
    signIn();
    boot();
    hold(QStringLiteral("/social/store/authors/u-1002"));
    // Pushed by hand, since openProfile would wait for a load that the hold keeps from finishing.
    navigator->router()->push(QStringLiteral("/community-author/u-1002"));
    ASSERT_TRUE(waitUntil([&] { return held() == 1; }));
    // A QPointer turns null when its object is destroyed, which makes the end of the first page
    // something the test can wait for.
    const QPointer<CommunityAuthorProfilePage> first = profilePage();
    ASSERT_TRUE(first);
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] {
        // Objects given to deleteLater go away only when their deferred-delete event is handled.
        // Sending those events explicitly makes sure the first page is really gone before its
        // answer is released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull();
    }));
    CommunityAuthorProfilePage &next = openWithLists(QStringLiteral("u-2001"));
    // The first author's answer is let go only now, with the second author's page on screen, so it
    // arrives after its page has been destroyed.
    hold(QStringLiteral("/social/store/authors/u-1002"), false);
    backEnd.server().releaseAll();
    QTest::qWait(100);
    ASSERT_EQ(profilePage(), &next);
    EXPECT_EQ(next.profile()->authorName, QStringLiteral("顾长风"));
    // The dropped answer started nothing.
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-1002/followers")), 0);

    int finished = 0;
    QObject::connect(&next, &CommunityAuthorProfilePage::loadFinished, &next, [&finished] { ++finished; });
    const QString followers = QStringLiteral("/social/store/authors/u-2001/followers");
    // The lists were already fetched once when the page opened, so the check at the end compares
    // against this baseline, not against zero.
    const qsizetype listed = count(QStringLiteral("GET"), followers);
    hold(QStringLiteral("/social/store/authors/u-2001"));
    // Two loads of the same page overlap. Both requests must be waiting at the server before
    // either is answered, or the first could finish before the second begins.
    detachTask(&next, next._loadProfile());
    detachTask(&next, next._loadProfile());
    ASSERT_TRUE(waitUntil([&] { return held() == 2; }));
    hold(QStringLiteral("/social/store/authors/u-2001"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return finished == 1 && !next.isLoading() && !next.areListsLoading(); }));
    // Gives the superseded load time to report a second finish. It must neither signal nor fetch
    // the lists, so the followers count grows by exactly one.
    QTest::qWait(50);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(count(QStringLiteral("GET"), followers), listed + 1);
}

// ---- The pure rules

TEST_F(AuthorProfilePageTest, BackFallbackCoverRoleAndShareRules) {
    EXPECT_EQ(CommunityAuthorProfilePage::fallbackLocation(QStringLiteral("/invite")), QStringLiteral("/invite"));
    // Only the exact path /invite is kept; a path that merely starts with it goes to the community
    // home like a missing one.
    EXPECT_EQ(CommunityAuthorProfilePage::fallbackLocation(QStringLiteral("/invite/share")), QStringLiteral("/community-home"));
    EXPECT_EQ(CommunityAuthorProfilePage::fallbackLocation(std::nullopt), QStringLiteral("/community-home"));

    OnlineStoreWorkItem work;
    work.coverUrl = QStringLiteral("https://img.example.org/w.jpg");
    struct CoverCase {
        std::optional<QString> own;
        QList<OnlineStoreWorkItem> works;
        std::optional<QString> shown;
    };
    // The rows give the order of choice. The author's own address comes first, trimmed of spaces.
    // A blank one counts as missing and gives way to a work's cover. With no works, or a work
    // without a cover, there is no picture.
    for (const CoverCase &row : {CoverCase{QStringLiteral(" https://img.example.org/a.jpg "), {work}, QStringLiteral("https://img.example.org/a.jpg")},
                                 CoverCase{QStringLiteral("  "), {work}, work.coverUrl},
                                 CoverCase{std::nullopt, {work}, work.coverUrl},
                                 CoverCase{std::nullopt, {}, std::nullopt},
                                 CoverCase{std::nullopt, {OnlineStoreWorkItem{}}, std::nullopt}}) {
        OnlineStoreAuthorProfile profile;
        profile.coverUrl = row.own;
        profile.works = row.works;
        EXPECT_EQ(CommunityAuthorProfilePage::coverPicture(profile), row.shown);
    }

    struct RoleCase {
        QStringList roles;
        qint64 works;
        QLatin1StringView key;
    };
    // Role names are trimmed, so " owner " counts as owner. Editor wins over member although it is
    // listed second, and a member with 3 works stays a member. An unrecognised role falls through
    // to the work count: 2 works give the authors label, and no role with no works gives the last
    // fallback.
    for (const RoleCase &row : {RoleCase{{QStringLiteral(" owner ")}, 0, MessageKeys::communityRoleOwner},
                                RoleCase{{QStringLiteral("member"), QStringLiteral("editor")}, 0, MessageKeys::communityRoleEditor},
                                RoleCase{{QStringLiteral("member")}, 3, MessageKeys::communityRoleMember},
                                RoleCase{{QStringLiteral("reviewer")}, 2, MessageKeys::communityPeopleAuthors},
                                RoleCase{{}, 0, MessageKeys::communityForumPostAuthorRole}}) {
        OnlineStoreAuthorProfile profile;
        for (const QString &role : row.roles) profile.communityRoles << OnlineStoreAuthorRole{role};
        profile.workCount = row.works;
        SCOPED_TRACE(row.roles.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(CommunityAuthorProfilePage::badgeLabelKey(profile), QString(row.key));
    }

    struct ShareCase {
        std::optional<QString> numericId;
        std::optional<QString> bio;
        const char *language;
        std::optional<QString> subtitle;
    };
    // Each half of the subtitle may be missing. Number and bio are joined by a dot, either one
    // alone stands without the dot, and a blank bio without a number gives no subtitle. The label
    // follows the language, while the bio is only trimmed.
    for (const ShareCase &row : {ShareCase{QStringLiteral("1002"), QStringLiteral(" 写海港。 "), "zh", QStringLiteral("用户ID：1002 · 写海港。")},
                                 ShareCase{QStringLiteral("1002"), std::nullopt, "en", QStringLiteral("User ID：1002")},
                                 ShareCase{std::nullopt, QStringLiteral("   "), "en", std::nullopt},
                                 ShareCase{std::nullopt, QStringLiteral("Tides."), "en", QStringLiteral("Tides.")}}) {
        OnlineStoreAuthorProfile profile;
        // The slash, space and question mark would each break the route if written raw. Encoded,
        // the id stays a single path segment: u%2F1%20%3F.
        profile.authorId = QStringLiteral("u/1 ?");
        profile.authorName = QStringLiteral("Mara");
        profile.inkvaleNumericId = row.numericId;
        profile.bio = row.bio;
        std::optional<QString> subtitle;
        QString path;
        // Has to exist before shareQuery runs, because the label is looked up in the current
        // language. It lasts until the end of this row.
        const LocaleScope language{QString::fromLatin1(row.language)};
        for (const auto &[key, value] : CommunityAuthorProfilePage::shareQuery(profile)) {
            if (key == QLatin1String("subtitle")) subtitle = value;
            if (key == QLatin1String("path")) path = value;
        }
        EXPECT_EQ(subtitle, row.subtitle);
        EXPECT_EQ(path, QStringLiteral("/community-author/u%2F1%20%3F"));
    }
}

TEST_F(AuthorProfilePageTest, WorksMetaLineCountsInTheScreensLanguage) {
    struct Case {
        qint64 readers;
        qint64 views;
        double rating;
        const char *language;
        const char *shown;
    };
    // The unit is read once, in the language the app is running in. The language passed to
    // workMetaLine changes the form of the number but not this suffix.
    const QString unit = appText(MessageKeys::communityWorksReadingUnit);
    // 12345 readers read 1.2万 in units of ten thousand in Chinese and 12.3K in thousands in
    // English, while 9999 is still written in full in both. A rating of 4.56 rounds to 4.6, and a
    // rating of 0 is left out along with its dot. Views stand in only when there are no readers,
    // so 1 reader wins over 500 views.
    for (const Case &row : {Case{12345, 0, 4.56, "zh", "4.6 · 1.2万"}, Case{12345, 0, 4.56, "en", "4.6 · 12.3K"},
                            Case{0, 9999, 0, "en", "9999"}, Case{0, 9999, 0, "zh", "9999"}, Case{1, 500, 0, "en", "1"}}) {
        OnlineStoreWorkItem work;
        work.readerCount = row.readers;
        work.viewCount = row.views;
        work.rating = row.rating;
        EXPECT_EQ(CommunityAuthorProfilePage::workMetaLine(work, QString::fromLatin1(row.language)), QString::fromUtf8(row.shown) + unit)
            << row.language << " " << row.readers;
    }
}

// ---- The tabs

TEST_F(AuthorProfilePageTest, TabsCountFromTheProfileAndTheLoadedFavourites) {
    signIn();
    CommunityAuthorProfilePage &page = openWithLists(QStringLiteral("u-1001"));
    ASSERT_TRUE(page.profile());
    EXPECT_EQ(page.profile()->workCount, 5);
    EXPECT_EQ(segmentNames(page.tabTrack()),
              (QStringList{QStringLiteral("Works, 5"), QStringLiteral("Favorites, 2"), QStringLiteral("Following, 2"),
                           QStringLiteral("Followers, 2")}));
    // The pinned track is a second widget with the same tabs, so its labels and counts have to
    // match the track in the page.
    EXPECT_EQ(segmentNames(page.pinnedTabTrack()), segmentNames(page.tabTrack()));
    auto *works = page.tabPage()->findChild<SharedWorkCardList *>();
    ASSERT_TRUE(works);
    // The list is not necessarily filled when it first appears, so the cards and their badges are
    // counted only after it reports itself complete.
    ASSERT_TRUE(waitUntil([&] { return works->isComplete(); }));
    EXPECT_EQ(works->items().size(), 5);
    QStringList badges;
    for (QLabel *badge : page.tabPage()->findChildren<QLabel *>(QStringLiteral("author-work-status"))) badges << badge->text();
    EXPECT_TRUE(badges.contains(appText(MessageKeys::communityWorksCompleted)));
    EXPECT_TRUE(badges.contains(appText(MessageKeys::communityWorksOngoing)));
}

TEST_F(AuthorProfilePageTest, EveryTapOnTheFavouritesTabAsksAgain) {
    signIn();
    CommunityAuthorProfilePage &page = openWithLists(QStringLiteral("u-1001"));
    const QString path = QStringLiteral("/social/store/authors/u-1001/favorites");
    // Opening the lists has already requested the favourites, so the taps are counted from here.
    const qsizetype before = count(QStringLiteral("GET"), path);
    for (int tap = 1; tap <= 2; ++tap) {
        page.tabTrack()->segments().at(1)->click();
        // Waiting inside the loop ties one request to each tap. The second tap falls on the tab
        // that is already selected and must still ask again.
        ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), path) == before + tap; }));
    }
    EXPECT_EQ(page.currentTab(), AuthorProfileTab::favorites);
    ASSERT_TRUE(waitUntil([&] { return page.tabPage()->findChild<SharedWorkCardList *>() != nullptr; }));
    auto *favorites = page.tabPage()->findChild<SharedWorkCardList *>();
    EXPECT_EQ(favorites->items().size(), 2);
    page.tabTrack()->segments().at(0)->click();
    EXPECT_EQ(count(QStringLiteral("GET"), path), before + 2);
}

TEST_F(AuthorProfilePageTest, ThePinnedTrackShowsOnceTheHeaderScrollsAwayAndFollowsTheSameTab) {
    signIn();
    // A small window makes the content taller than the view. Without that there would be nothing
    // to scroll and the pinned track could never appear.
    boot(QSize(420, 420));
    CommunityAuthorProfilePage &page = openWithLists(QStringLiteral("u-1001"));
    // The scroll range must reach past the track before the test scrolls there, since a scroll bar
    // clamps any value above its maximum.
    ASSERT_TRUE(waitUntil([&] { return page.scroll()->verticalScrollBar()->maximum() > page.tabTrack()->y(); }));
    EXPECT_FALSE(page.pinnedTabTrack()->isVisible());
    page.scroll()->verticalScrollBar()->setValue(page.tabTrack()->y() + 10);
    ASSERT_TRUE(waitUntil([&] { return page.pinnedTabTrack()->isVisible(); }));
    // Equal heights keep the tabs from changing size when the pinned track takes over.
    EXPECT_EQ(page.pinnedTabTrack()->height(), page.tabTrack()->height());
    // The tap goes to the pinned copy, and both the page's tab and the track in the content must
    // follow it.
    page.pinnedTabTrack()->segments().at(3)->click();
    EXPECT_EQ(page.currentTab(), AuthorProfileTab::followers);
    EXPECT_EQ(page.tabTrack()->current(), 3);
    page.scroll()->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(waitUntil([&] { return !page.pinnedTabTrack()->isVisible(); }));
}

// Whom the author follows read Following; the viewer's own cell has no button; a tap changes
// the button at once, waits for its answer and is undone when refused.
TEST_F(AuthorProfilePageTest, ListedUsersFollowOneTapAtATimeAndUndoARefusal) {
    signIn();
    CommunityAuthorProfilePage &page = openWithLists(QStringLiteral("u-1001"));
    page.selectTab(AuthorProfileTab::following);
    for (const char *id : {"u-1002", "u-2001"}) {
        QPushButton *button = page.userFollowButton(QLatin1String(id));
        ASSERT_TRUE(button) << id;
        EXPECT_EQ(button->text(), appText(MessageKeys::communityAuthorFollowing));
        EXPECT_TRUE(page.tabPage()->findChild<QWidget *>(QStringLiteral("author-follow-cell-") + QLatin1String(id)));
    }

    hold(QStringLiteral("/social/store/authors/u-2001/follow"));
    page.userFollowButton(QStringLiteral("u-2001"))->click();
    ASSERT_TRUE(waitUntil([&] { return held() == 1; }));
    // The label has changed and the button is locked while the request is still held, so the
    // change is shown ahead of the server's answer.
    EXPECT_EQ(page.userFollowButton(QStringLiteral("u-2001"))->text(), appText(MessageKeys::communityAuthorFollow));
    EXPECT_FALSE(page.userFollowButton(QStringLiteral("u-2001"))->isEnabled());
    // Goes past the disabled button to check the page's own guard: a second toggle of the same
    // user must not send another request while the first is waiting.
    detachTask(&page, page._toggleUserFollow(page.following().at(1), false));
    QTest::qWait(30);
    EXPECT_EQ(held(), 1);
    hold(QStringLiteral("/social/store/authors/u-2001/follow"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return page.userFollowButton(QStringLiteral("u-2001"))->isEnabled(); }));
    EXPECT_EQ(page.userFollowButton(QStringLiteral("u-2001"))->text(), appText(MessageKeys::communityAuthorFollow));
    EXPECT_EQ(count(QStringLiteral("DELETE"), QStringLiteral("/social/store/authors/u-2001/follow")), 1);
    // A PUT here would mean that the extra toggle had been queued and sent as a new follow once
    // the first answer arrived.
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/social/store/authors/u-2001/follow")), 0);

    backEnd.script(QStringLiteral("DELETE"), QStringLiteral("/social/store/authors/u-1002/follow"),
                   {FakeBackEnd::error(403, QStringLiteral("forbidden"))});
    page.userFollowButton(QStringLiteral("u-1002"))->click();
    // The request is awaited first, so that the enabled button awaited next is the one after the
    // refusal and not the one from before the click.
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("DELETE"), QStringLiteral("/social/store/authors/u-1002/follow")) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return page.userFollowButton(QStringLiteral("u-1002"))->isEnabled(); }));
    EXPECT_EQ(page.userFollowButton(QStringLiteral("u-1002"))->text(), appText(MessageKeys::communityAuthorFollowing));
    // The label and the set of followed ids both have to be restored, or the page would disagree
    // with itself after the refusal.
    EXPECT_TRUE(page.followedUserIds().contains(QStringLiteral("u-1002")));
    navigator->router()->pop();

    // 沈砚's followers list the viewer, without a button.
    CommunityAuthorProfilePage &other = openWithLists(QStringLiteral("u-1002"));
    other.selectTab(AuthorProfileTab::followers);
    EXPECT_TRUE(other.tabPage()->findChild<QWidget *>(QStringLiteral("author-follow-cell-u-1001")));
    EXPECT_FALSE(other.userFollowButton(QStringLiteral("u-1001")));
}

TEST_F(AuthorProfilePageTest, AllOpensTheWholeFollowListAndACellOpensItsProfile) {
    signIn();
    CommunityAuthorProfilePage &page = openWithLists(QStringLiteral("u-1001"));
    page.selectTab(AuthorProfileTab::following);
    auto *all = page.tabPage()->findChild<QPushButton *>(QStringLiteral("community-author-following-all"));
    ASSERT_TRUE(all);
    all->click();
    ASSERT_TRUE(waitUntil([&] { return pageOf<CommunityAuthorFollowPage>() != nullptr; }));
    EXPECT_EQ(pageOf<CommunityAuthorFollowPage>()->inputs().authorId, QStringLiteral("u-1001"));
    // The button sits in the following tab, so the full list must open on the followed authors and
    // not on the followers.
    EXPECT_FALSE(pageOf<CommunityAuthorFollowPage>()->inputs().followersMode);
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return profilePage() != nullptr; }));
    // The tab is chosen again after the return, as this part needs the followers and the earlier
    // part used the following tab.
    profilePage()->selectTab(AuthorProfileTab::followers);
    auto *cell = qobject_cast<SharedInkBox *>(profilePage()->tabPage()->findChild<QWidget *>(QStringLiteral("author-follow-cell-u-2003")));
    ASSERT_TRUE(cell);
    // The signal is emitted directly, so the test does not depend on where the cell lies or
    // whether it is scrolled into view.
    emit cell->tapped();
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/community-author/u-2003"); })) << location().toStdString();
    // The address changes before the new profile has loaded, so the name can be read only after
    // this second wait.
    ASSERT_TRUE(waitUntil([&] { return profilePage() && profilePage()->profile(); }));
    EXPECT_EQ(profilePage()->profile()->authorName, QStringLiteral("Mara Quill"));
}

// ---- The cover

// A preset goes up as a JPEG within 800 x 450 and 2 MiB; without an account to save it on the
// author is told and the cover stays; a full storage shows its dialog and stores nothing.
TEST_F(AuthorProfilePageTest, ChangingTheCoverUploadsAJpegAndAFailureLeavesTheCover) {
    signIn();
    CommunityAuthorProfilePage &page = openProfile(QStringLiteral("u-1001"));
    // Walks from the menu through the picker to a preset. The assertions inside leave only this
    // lambda when they fail, not the whole test.
    const auto choosePreset = [&] {
        QAction *cover = menuEntry(page, QStringLiteral("community-author-profile-change-cover"));
        ASSERT_TRUE(cover);
        cover->trigger();
        auto *presets = qobject_cast<QAbstractButton *>(shownAnywhere(QStringLiteral("coverPickerPresets")));
        ASSERT_TRUE(presets);
        presets->click();
        QAbstractButton *tile = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The presets may sit in a window of their own, so all top-level widgets are searched.
            // Only visible tiles count, and if there are several the last one found is clicked.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
                    if (button->objectName().startsWith(QStringLiteral("cover-preset-")) && button->isVisible()) tile = button;
                }
            }
            return tile != nullptr;
        }));
        tile->click();
    };

    // The picker dismissed: nothing is stored.
    QAction *change = menuEntry(page, QStringLiteral("community-author-profile-change-cover"));
    ASSERT_TRUE(change);
    change->trigger();
    ASSERT_TRUE(shownAnywhere(QStringLiteral("coverPickerPresets")));
    QTest::keyClick(anywhere(QStringLiteral("coverPickerSheet")), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("coverPickerSheet")) == nullptr; }));
    // Allows time for an upload or a save that must not happen, before the request log is checked.
    QTest::qWait(30);
    EXPECT_TRUE(backEnd.accounts().uploadedFiles.isEmpty());
    EXPECT_TRUE(backEnd.requests(QStringLiteral("PATCH"), QStringLiteral("/user/profile")).isEmpty());
    EXPECT_FALSE(page.profile()->coverUrl);

    choosePreset();
    // The upload itself succeeds and leaves one file in storage. It is the later save that fails,
    // so the notice appears and the profile keeps having no cover.
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(appText(MessageKeys::communityAuthorProfileLoadFailed)); }));
    ASSERT_EQ(backEnd.accounts().uploadedFiles.size(), 1);
    const QString key = backEnd.accounts().uploadedFiles.keys().first();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^cover-1-author-cover-\\d+\\.jpg$")).match(key).hasMatch()) << key.toStdString();
    const QByteArray bytes = backEnd.accounts().uploadedFiles.value(key);
    // The limit is 2 × 1024 × 1024 = 2,097,152 bytes, and the size limits below are measured on
    // the decoded picture.
    EXPECT_LE(bytes.size(), 2 * 1024 * 1024);
    const QImage stored = QImage::fromData(bytes, "JPEG");
    ASSERT_FALSE(stored.isNull());
    EXPECT_LE(stored.width(), 800);
    EXPECT_LE(stored.height(), 450);
    EXPECT_FALSE(page.profile()->coverUrl);

    // Set only after the first upload has gone through, so the single stored file counted below is
    // that earlier one and the second attempt adds nothing.
    backEnd.accounts().uploadStorageFull = true;
    choosePreset();
    ASSERT_TRUE(shownAnywhere(QStringLiteral("storage-quota-dialog")));
    EXPECT_EQ(backEnd.accounts().uploadedFiles.size(), 1);
    EXPECT_FALSE(page.profile()->coverUrl);
}

} // namespace inkvale::test
