/*
 * Boots the app against a fake back end, opens the article detail page through the router, and
 * checks both what the page shows and which requests went out. Article ids, roles, counts and
 * titles come from the demo forum seeded in SetUp; answers the seed would not give are scripted
 * before the call that meets them. A test signs in first if it needs a viewer, then opens the
 * article, then runs an action or clicks. The page is looked up by its type alone, so a test that
 * opens several articles pops the route in between.
 */
#include "app/modular/app_module.h"
#include "app/navigation/app_route_page.h"
#include "app/shell/app_sheet.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/forum/presentation/forum_article_detail_page.h"
#include "features/forum/presentation/forum_article_editor_sheet.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_text.h"

#include "community_detail_fixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace inkvale::test {

namespace {

// Where a shared link goes: the share page as a label showing its address.
class ForumShareStandIn final : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("invite"), QStringLiteral("Invite"), QStringLiteral("/invite"), {}}; }
    // The co_return makes this a coroutine, so whoever awaits it gets a task that simply
    // completes; there is nothing to register.
    QCoro::Task<> registerServices(AppServiceRegistry &) override { co_return; }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        const auto label = [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
            return new AppRoutePage(state, new QLabel(state.uri));
        };
        return {{QStringLiteral("entity-share"), QStringLiteral("/share/entity"), label}};
    }
    int shellBranch() const override { return 4; }
};

} // namespace

// Booting is left to article() rather than SetUp, so a test can sign in and script answers before
// the page sends its first request.
class ForumArticlePageTest : public CommunityDetailFixture {
protected:
    // The demo is seeded against the current clock rather than a fixed date, so tests here should
    // not compare timestamps. The share module is appended now because article() boots the app,
    // and the share test later navigates to its route.
    void SetUp() override {
        CommunityDetailFixture::SetUp();
        backEnd.forum().seedDemo(QDateTime::currentMSecsSinceEpoch());
        addMemberAccounts(backEnd, {QStringLiteral("u-3001"), QStringLiteral("u-3005")});
        laterModules << std::make_shared<ForumShareStandIn>();
    }
    // Boots, pushes the location and pumps events until the page exists and has finished loading,
    // whether the load succeeded or failed. The check is EXPECT_TRUE because gtest's fatal asserts
    // only work in functions that return void. Tests stop using the returned reference before they
    // pop the route.
    ForumArticleDetailPage &article(const QString &location) {
        boot();
        navigator->router()->push(location);
        EXPECT_TRUE(waitUntil([&] { return pageOf<ForumArticleDetailPage>() && !pageOf<ForumArticleDetailPage>()->isLoading(); }));
        return *pageOf<ForumArticleDetailPage>();
    }
    // The shown one of that name: a rebuilt header lingers hidden until it is deleted.
    template <typename T = QWidget>
    T *shown(ForumArticleDetailPage &page, const QString &name) const {
        // Lets queued rebuild work run first, so the search sees the current children. A lookup
        // can therefore move the page on by one step.
        QCoreApplication::processEvents();
        for (T *widget : page.findChildren<T *>(name)) {
            // Asks whether the widget would show if the page did. Plain isVisible() would also
            // depend on the page and its window being on screen.
            if (widget->isVisibleTo(&page)) return widget;
        }
        return nullptr;
    }
    bool shows(ForumArticleDetailPage &page, const QString &name) const { return shown(page, name) != nullptr; }
    // Reads a SharedText of that name before trying a QLabel. An empty result can mean either an
    // empty text or no such widget, so pair it with shows() when the difference matters.
    QString text(ForumArticleDetailPage &page, const QString &name) const {
        if (auto *shared = shown<SharedText>(page, name)) return shared->text();
        if (auto *label = shown<QLabel>(page, name)) return label->text();
        return {};
    }
    // Gives entries such as "hide:Unhide": the action's key, which runAction() takes, then the
    // label the user reads. The key stays the same while the label follows the article's state.
    QStringList menu(ForumArticleDetailPage &page) const {
        QStringList entries;
        for (QAction *action : page.actionMenu()->actions()) entries << action->data().toString() + QLatin1Char(':') + action->text();
        return entries;
    }
};

TEST_F(ForumArticlePageTest, ThePolicyComesFromTheArticleElseTheRoute) {
    signIn();
    // The route names no academy; the article does.
    ForumArticleDetailPage &named = article(QStringLiteral("/community-forum-article/a-qd-fresh"));
    EXPECT_EQ(named._effectiveCommunityId(), QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(named.policy());
    // The route held no academy id, so this request could only follow the article's answer, which
    // named c-qingdeng. A count of one also shows that the load does not ask twice.
    EXPECT_EQ(count("GET", "/community/c-qingdeng/policy-snapshot"), 1);
    navigator->router()->pop();

    // Neither names one: no policy, and only the author may edit and delete.
    backEnd.script("GET", "/social/forum/articles/a-loose",
                   {FakeBackEnd::json({{"item", Json{{"id", "a-loose"}, {"userId", "u-1001"}, {"title", "Loose"}}}})});
    ForumArticleDetailPage &loose = article(QStringLiteral("/community-forum-article/a-loose"));
    EXPECT_FALSE(loose.policy());
    // The scripted article belongs to u-1001, the account signIn() uses when given no name. Being
    // the author earns edit and delete without a policy; pin and hide need one.
    EXPECT_EQ(loose.offeredActions(), (QStringList{"edit", "delete"}));
    navigator->router()->pop();

    // A failed policy only takes the managing away.
    backEnd.script("GET", "/community/c-qingdeng/policy-snapshot", {FakeBackEnd::error(400, QStringLiteral("bad_request"))});
    ForumArticleDetailPage &noPolicy = article(QStringLiteral("/community-forum-article/a-qd-fresh?communityId=c-qingdeng"));
    EXPECT_TRUE(noPolicy.article());
    // This viewer did not write a-qd-fresh, u-1002 did. With the manager's rights gone nothing is
    // left to offer, while the article itself still loads; the next test shows the same viewer
    // with four actions when the policy arrives.
    EXPECT_TRUE(noPolicy.offeredActions().isEmpty());
    EXPECT_FALSE(shows(noPolicy, QStringLiteral("forum-article-share")));
}

TEST_F(ForumArticlePageTest, RolesDecideTheActions) {
    struct Row {
        const char *user;
        const char *articleId;
        QStringList actions;
    };
    // One article seen by three accounts: a reader gets nothing, the author gets edit and delete,
    // and a manager who is not the author gets all four. The lists are compared in order, which is
    // also the order of the menu.
    const std::vector<Row> rows = {
        {"u-3005", "a-qd-fresh", {}},
        {"u-1002", "a-qd-fresh", {"edit", "delete"}},
        {"u-1001", "a-qd-fresh", {"edit", "pin", "hide", "delete"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.user);
        signIn(QLatin1String(row.user));
        ForumArticleDetailPage &page = article(QStringLiteral("/community-forum-article/") + QLatin1String(row.articleId));
        EXPECT_EQ(page.offeredActions(), row.actions);
        // Share and the menu come and go together: both show when at least one action is offered,
        // and a plain reader sees neither.
        EXPECT_EQ(shows(page, QStringLiteral("forum-article-share")), !row.actions.isEmpty());
        EXPECT_EQ(shows(page, QStringLiteral("forum-article-menu")), !row.actions.isEmpty());
        // The old page has to be gone before the next row. Otherwise article() could find it,
        // already loaded, and the row would be judged on the previous user's page.
        navigator->router()->pop();
        QCoreApplication::processEvents();
    }
    signIn();
    ForumArticleDetailPage &hidden = article(QStringLiteral("/community-forum-article/a-qd-hidden"));
    // Index 2 is the third of edit, pin, hide, delete. The label reads Unhide because this article
    // starts out hidden.
    EXPECT_EQ(menu(hidden).at(2), QStringLiteral("hide:Unhide"));
    // Blocks until the action's task has ended, so the lines below can check its effects without
    // waiting again.
    blockingWait(untilOwnerGone(hidden.runAction(QStringLiteral("hide"))));
    // The hide action is a switch: on a hidden article it sends approved, and the label then turns
    // back to Hide.
    EXPECT_EQ(json::readString(*backEnd.last("PUT", "/social/forum/articles/a-qd-hidden").json, "moderationStatus"), QStringLiteral("approved"));
    EXPECT_EQ(hidden.article()->status, ForumArticleStatus::approved);
    EXPECT_EQ(menu(hidden).at(2), QStringLiteral("hide:Hide"));
    EXPECT_TRUE(snacks().contains(appText(MessageKeys::communityForumRestoreSuccess)));
    blockingWait(untilOwnerGone(hidden.runAction(QStringLiteral("pin"))));
    EXPECT_TRUE(hidden.article()->isPinned);
    EXPECT_TRUE(shows(hidden, QStringLiteral("forum-article-pinned")));
}

TEST_F(ForumArticlePageTest, ARefusalOrAnUnreadableAnswerEndsTheActionAndSaysSo) {
    signIn();
    ForumArticleDetailPage &page = article(QStringLiteral("/community-forum-article/a-qd-2h"));
    backEnd.script("PUT", "/social/forum/articles/a-qd-2h", {FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("Not yours"))});
    blockingWait(untilOwnerGone(page.runAction(QStringLiteral("hide"))));
    EXPECT_FALSE(page.isActionRunning());
    // The text shown is the message from the server's 403 reply, not a general one.
    EXPECT_TRUE(snacks().contains(QStringLiteral("Not yours")));
    // The status changes only after a successful answer, so a refused hide leaves the article as
    // it was.
    EXPECT_EQ(page.article()->status, ForumArticleStatus::approved);
    // Not a server error: still caught, the menu usable again.
    backEnd.script("POST", "/social/forum/articles/a-qd-2h/pin", {FakeBackEnd::Reply{200, QByteArray("{\"item\": [")}});
    // The scripted reply has status 200, but its JSON stops after an opening bracket, so the
    // failure arises while reading the body. The running flag has to be cleared on that path too,
    // or the menu would stay disabled.
    blockingWait(untilOwnerGone(page.runAction(QStringLiteral("pin"))));
    EXPECT_FALSE(page.isActionRunning());
    EXPECT_TRUE(page.findChild<QToolButton *>(QStringLiteral("forum-article-menu"))->isEnabled());
}

TEST_F(ForumArticlePageTest, LikingFollowsTheAnswer) {
    signIn();
    ForumArticleDetailPage &page = article(QStringLiteral("/community-forum-article/a-qd-2h"));
    EXPECT_FALSE(page.isLikedByViewer());
    // Kept as a baseline so the test does not depend on the seeded number of likes.
    const qint64 likes = page.article()->likeCount;
    // The handler is called directly rather than through a click, because its task can then be
    // waited for.
    blockingWait(untilOwnerGone(page._handleToggleLike()));
    EXPECT_TRUE(page.isLikedByViewer());
    EXPECT_EQ(page.article()->likeCount, likes + 1);
    // The rebuilt heart shows one turn later.
    ASSERT_TRUE(waitUntil([&] { return shown<QToolButton>(page, QStringLiteral("forum-article-like")) != nullptr; }));
    // The accessible name carries the count, so it must be rebuilt along with the heart. The
    // button is looked up again, as the one from before the like may have been replaced.
    EXPECT_EQ(shown<QToolButton>(page, QStringLiteral("forum-article-like"))->accessibleName(),
              appText(MessageKeys::communityForumActionLike, {{"count", QString::number(likes + 1)}}));

    // Already liked elsewhere: the heart fills without a word.
    blockingWait(untilOwnerGone(page._handleToggleLike()));
    EXPECT_FALSE(page.isLikedByViewer());
    // From here to the end of the test this local name hides the shown() helper. It holds the
    // number of messages so far, to prove that the next press adds none.
    const qsizetype shown = snacks().size();
    backEnd.script("POST", "/social/forum/articles/a-qd-2h/like", {FakeBackEnd::error(409, QStringLiteral("already_liked"), QStringLiteral("已点赞"))});
    blockingWait(untilOwnerGone(page._handleToggleLike()));
    // The 409 says the server already holds the like the viewer asked for, so the page ends up
    // liked just as after a success.
    EXPECT_TRUE(page.isLikedByViewer());
    EXPECT_EQ(snacks().size(), shown);

    // An answer without the viewer's like takes what was asked for.
    backEnd.script("POST", "/social/forum/articles/a-qd-2h/like", {FakeBackEnd::json({{"item", Json{{"id", "a-qd-2h"}, {"likeCount", 3}}}})});
    blockingWait(untilOwnerGone(page._handleToggleLike()));
    // The page was liked before this press, so the press asked for unliked. The reply holds no
    // likedByViewer, and the requested false is used.
    EXPECT_FALSE(page.isLikedByViewer());
    EXPECT_EQ(page.article()->likeCount, 3);
    // The reply has no title either. Only the like fields are taken from it; replacing the whole
    // article would have blanked this one.
    EXPECT_EQ(page.article()->title, QStringLiteral("本月共写主题：归途"));

    // Signed out, the sign-in failure shows.
    session->signOut();
    // The page was opened while signed in and is still there after the sign-out, so the sign-in is
    // checked at the press and not just on load.
    blockingWait(untilOwnerGone(page._handleToggleLike()));
    EXPECT_TRUE(snacks().contains(appText(MessageKeys::communityAuthRequired)));
}

TEST_F(ForumArticlePageTest, FollowingTheAuthorFlipsTheButton) {
    signIn();
    ForumArticleDetailPage &page = article(QStringLiteral("/community-forum-article/a-qd-fresh"));
    auto *follow = shown<QPushButton>(page, QStringLiteral("forum-article-follow"));
    ASSERT_TRUE(follow);
    // The viewer already follows this author in the demo data, so the first press unfollows and is
    // expected to send a DELETE.
    EXPECT_EQ(follow->text(), appText(MessageKeys::communityAuthorFollowing));
    blockingWait(untilOwnerGone(page._handleToggleAuthorFollow()));
    EXPECT_FALSE(page.article()->authorIsFollowed);
    EXPECT_EQ(count("DELETE", "/social/store/authors/u-1002/follow"), 1);
    // The rebuilt header shows one turn later.
    ASSERT_TRUE(waitUntil([&] {
        // Both buttons are waited for because the author button is clicked next. The follow
        // pointer from above is not used again, since the toggle rebuilds the header it sat in.
        auto *flipped = shown<QPushButton>(page, QStringLiteral("forum-article-follow"));
        return flipped && shown<QPushButton>(page, QStringLiteral("forum-article-author"));
    }));
    EXPECT_EQ(shown<QPushButton>(page, QStringLiteral("forum-article-follow"))->text(), appText(MessageKeys::communityAuthorFollow));
    shown<QPushButton>(page, QStringLiteral("forum-article-author"))->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/community-author/u-1002")); }));
}

TEST_F(ForumArticlePageTest, DeletingAsksFirstThenLeaves) {
    signIn();
    ForumArticleDetailPage &page = article(QStringLiteral("/community-forum-article/a-qd-2h"));
    // The action waits for the user's answer in the dialog. Blocking on it here would never reach
    // the click below, so the task is detached and the test watches for the buttons instead.
    detachTask(&page, page.runAction(QStringLiteral("delete")));
    // The dialog is not searched for inside the page: anywhere() takes no page, unlike shown().
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("forum-article-delete-cancel")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("forum-article-delete-cancel"))->click();
    QCoreApplication::processEvents();
    // Cancelling must end the action without a request and leave the page open. The second run
    // then shows that the action can be started again.
    EXPECT_EQ(count("DELETE", "/social/forum/articles/a-qd-2h"), 0);
    EXPECT_TRUE(pageOf<ForumArticleDetailPage>());
    detachTask(&page, page.runAction(QStringLiteral("delete")));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("forum-article-delete-confirm")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("forum-article-delete-confirm"))->click();
    // A successful delete closes the page by itself, so the page reference must not be touched
    // after this point.
    ASSERT_TRUE(waitUntil([&] { return !pageOf<ForumArticleDetailPage>(); }));
    EXPECT_EQ(count("DELETE", "/social/forum/articles/a-qd-2h"), 1);
    EXPECT_TRUE(snacks().contains(appText(MessageKeys::communityForumDeleteSuccess)));
}

TEST_F(ForumArticlePageTest, EditingSendsTheSheetsDraft) {
    signIn();
    ForumArticleDetailPage &page = article(QStringLiteral("/community-forum-article/a-qd-2h"));
    detachTask(&page, page.runAction(QStringLiteral("edit")));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QLineEdit>(QStringLiteral("forum-article-editor-title")) != nullptr; }));
    // The surrounding spaces are deliberate: both the request and the page's title are expected
    // without them.
    anywhere<QLineEdit>(QStringLiteral("forum-article-editor-title"))->setText(QStringLiteral("  新标题 "));
    anywhere<QPushButton>(QStringLiteral("forum-article-editor-submit"))->click();
    ASSERT_TRUE(waitUntil([&] { return page.article()->title == QStringLiteral("新标题"); }));
    // The whole draft goes out, so the untouched content and tags are sent along with the new
    // title. Comparing the dumped text also fixes the order of the keys.
    EXPECT_EQ(json::dump(*backEnd.last("PUT", "/social/forum/articles/a-qd-2h").json),
              QStringLiteral(R"({"title":"新标题","content":"字数三千到一万，月底截稿，互评两篇即可。","tags":["共写","活动"]})"));
    EXPECT_TRUE(snacks().contains(appText(MessageKeys::communityForumSaveSuccess)));
}

TEST_F(ForumArticlePageTest, TheShareLinkAndTheCommentRouteKeepTheIdOneSegment) {
    // The id is percent-encoded as a path segment, so "a?b" becomes a%3Fb; a bare "?" would start
    // the query and cut the id down to "a". The query is form-encoded instead: "c 1" becomes c+1,
    // and the "&" in f&2 becomes %26 so that it does not split the pair.
    EXPECT_EQ(ForumArticleDetailPage::articleLocation(QStringLiteral("a?b"), {{"communityId", "c 1"}, {"forumId", "f&2"}}),
              QStringLiteral("/community-forum-article/a%3Fb?communityId=c+1&forumId=f%262"));
    EXPECT_EQ(ForumArticleDetailPage::articleLocation(QStringLiteral("a#b"), {}), QStringLiteral("/community-forum-article/a%23b"));
    // Sits exactly on the limit of the share subtitle: 120 characters pass unchanged, while 121
    // are cut to the first 120 followed by an ellipsis.
    const QString exact(120, QLatin1Char('x'));
    struct Row {
        QString content;
        QString expected;
    };
    const std::vector<Row> rows = {
        {QStringLiteral("  a \n\t b  "), QStringLiteral("a b")},
        {exact, exact},
        {exact + QLatin1Char('y'), exact + QStringLiteral("…")},
        {QStringLiteral("   "), QString()},
    };
    // Inner runs of spaces, tabs and line breaks shrink to one space and the ends are trimmed, so
    // a blank content gives an empty subtitle.
    for (const Row &row : rows) EXPECT_EQ(ForumArticleDetailPage::shareSubtitle(row.content), row.expected);

    signIn();
    // The route's forumId differs from the article's on purpose. The path expected below holds
    // f-qingdeng, so the article's own value wins over f-route, and its communityId is added
    // although the route had none.
    ForumArticleDetailPage &page = article(QStringLiteral("/community-forum-article/a-qd-fresh?forumId=f-route"));
    const QList<std::pair<QString, QString>> query = page.shareQuery();
    const QList<std::pair<QString, QString>> expected = {
        {"title", "海港长篇第一章求拍砖"},
        {"path", "/community-forum-article/a-qd-fresh?communityId=c-qingdeng&forumId=f-qingdeng"},
        {"subtitle", "写了一个雨夜的码头，想听听大家对开头节奏的意见。"},
        {"communityId", "c-qingdeng"},
        {"communityName", "青灯书院"},
    };
    // Both sides are lists of pairs, so the order of the parameters is checked as well as their
    // values.
    EXPECT_EQ(query, expected);
    // Comments point back to the same address that sharing uses, so both must be built from the
    // article's own ids.
    EXPECT_EQ(page._commentTarget().route, QStringLiteral("/community-forum-article/a-qd-fresh?communityId=c-qingdeng&forumId=f-qingdeng"));
    page.findChild<QToolButton *>(QStringLiteral("forum-article-share"))->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/share/entity")); }));
}

TEST_F(ForumArticlePageTest, TheCountFollowsThePanelOnlyWhileItHoldsTheWholeList) {
    signIn();
    // Past the ids the demo's own comments take.
    backEnd.comments().nextId = 100;
    ForumArticleDetailPage &page = article(QStringLiteral("/community-forum-article/a-qd-2h"));
    CommentPanel *panel = page.commentPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return !panel->isLoading(); }));
    // Five comments, two of them at the top.
    EXPECT_EQ(page.article()->commentCount, 2);
    EXPECT_EQ(text(page, QStringLiteral("forum-article-comment-metric")), QStringLiteral("2"));

    // Added straight to the back end, so the page cannot know of it yet. After the viewer's own
    // comment a plain increment would give 2 + 1 = 3; only the reloaded panel can bring the count
    // to 2 + 1 + 1 = 4.
    backEnd.comments().add(FakeCommentModel::forumArticleTarget(QStringLiteral("a-qd-2h")),
                           FakeCommentSeed{QStringLiteral("cm-new"), QStringLiteral("u-1002"), QStringLiteral("沈砚"), QStringLiteral("新的"), {}, false, {}});
    auto *input = shown<QPlainTextEdit>(page, QStringLiteral("comment-panel-input"));
    ASSERT_TRUE(input);
    input->setPlainText(QStringLiteral("我的评论"));
    auto *send = shown<QPushButton>(page, QStringLiteral("comment-panel-submit"));
    ASSERT_TRUE(send);
    EXPECT_EQ(send->text(), appText(MessageKeys::communityForumSend));
    send->click();
    // One more at once, then the panel's own count after its reload: four at the top.
    ASSERT_TRUE(waitUntil([&] { return page.article()->commentCount == 4 && !panel->isLoading(); }));
    navigator->router()->pop();

    // Sixty comments: the panel holds a capped page, the article's count stands.
    QList<FakeCommentSeed> many;
    for (int index = 0; index < 60; ++index) {
        many << FakeCommentSeed{QStringLiteral("cm-many-%1").arg(index), QStringLiteral("u-1002"), QStringLiteral("沈砚"), QStringLiteral("第%1条").arg(index), {}, false, {}};
    }
    backEnd.comments().addThread(FakeCommentModel::forumArticleTarget(QStringLiteral("a-qd-night")), many);
    // Taken by reference so the new count lands in the fake's stored article and not in a copy.
    // The article's count and the comment thread are separate data here and are made to agree by
    // hand.
    for (Json &entry : backEnd.forum().articles[QStringLiteral("f-qingdeng")]) {
        if (json::readString(entry, "id") == QLatin1String("a-qd-night")) entry["commentCount"] = 60;
    }
    ForumArticleDetailPage &busy = article(QStringLiteral("/community-forum-article/a-qd-night"));
    ASSERT_TRUE(waitUntil([&] { return busy.commentPanel() && !busy.commentPanel()->isLoading(); }));
    // The panel holds 50 of the 60 comments. If the page took over the panel's number whatever it
    // had loaded, the article's count would wrongly drop to 50.
    EXPECT_EQ(busy.commentPanel()->comments().size(), 50);
    EXPECT_EQ(busy.article()->commentCount, 60);
}

TEST_F(ForumArticlePageTest, AMissingArticleShowsTheErrorAndTheRetry) {
    // No one is signed in here: reading an article needs no account, and the failed load has to
    // end with isLoading() false for article() to return.
    ForumArticleDetailPage &page = article(QStringLiteral("/community-forum-article/a-none"));
    EXPECT_FALSE(page.article());
    EXPECT_TRUE(shows(page, QStringLiteral("forum-article-error")));
    EXPECT_EQ(text(page, QStringLiteral("forum-article-error-message")), QStringLiteral("帖子不存在。"));
    EXPECT_TRUE(page.offeredActions().isEmpty());
    backEnd.script("GET", "/social/forum/articles/a-none", {FakeBackEnd::json({{"item", Json{{"id", "a-none"}, {"title", "Found"}}}})});
    // The same path now answers with an article, so the retry has to fetch again. The page
    // reference stays in use, as the retry fills the page already open.
    page.findChild<QPushButton *>(QStringLiteral("forum-article-retry"))->click();
    ASSERT_TRUE(waitUntil([&] { return page.article().has_value(); }));
    // No author: the fallback name and no follow button; risk reasons when given.
    EXPECT_EQ(text(page, QStringLiteral("forum-article-author-name")), appText(MessageKeys::authorFallback));
    EXPECT_FALSE(shown<QPushButton>(page, QStringLiteral("forum-article-follow")));
}

TEST_F(ForumArticlePageTest, RiskReasonsAreJoinedAndTextsArePlain) {
    signIn();
    ForumArticleDetailPage &page = article(QStringLiteral("/community-forum-article/a-qd-risk"));
    // The reason codes are kept raw and in the order given; the banner below joins them with " /
    // ".
    EXPECT_EQ(page._extractRiskReasons(), (QStringList{"spam_link", "ad"}));
    EXPECT_EQ(text(page, QStringLiteral("forum-article-risk-text")),
              appText(MessageKeys::communityForumRiskReason, {{"reason", "spam_link / ad"}}));
    auto *content = shown<QLabel>(page, QStringLiteral("forum-article-content"));
    // A QLabel detects markup by default. Plain text makes sure that tags typed by an author show
    // as characters and are not rendered.
    EXPECT_EQ(content->textFormat(), Qt::PlainText);
    // Tested as a bit, so other interaction flags may be set as well.
    EXPECT_TRUE(content->textInteractionFlags() & Qt::TextSelectableByMouse);
    navigator->router()->pop();
    // Reasons given as a text: no banner.
    backEnd.script("GET", "/social/forum/articles/a-qd-risk",
                   {FakeBackEnd::json({{"item", Json{{"id", "a-qd-risk"}, {"aiSignal", Json{{"reasonCodes", "spam_link"}}}}}})});
    // Only a list of reasons counts. A bare string is treated as no reasons rather than as a
    // single one.
    ForumArticleDetailPage &plain = article(QStringLiteral("/community-forum-article/a-qd-risk"));
    EXPECT_FALSE(shows(plain, QStringLiteral("forum-article-risk")));
}

} // namespace inkvale::test
