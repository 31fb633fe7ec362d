/*
 * Drives the academy forum tab and the article editor sheet against a fake back end, checking
 * widgets by object name, tab state and the requests sent. ForumTabTest seeds a demo forum, opens
 * an academy page, waits until its tab has stopped loading and then acts on it.
 * ForumEditorSheetTest leaves the tab out and opens the sheet by itself, with a coroutine writing
 * the answer into the fixture. Handlers that end without user input are run with blockingWait;
 * those that wait for a button are detached, so that the test can go on and press it. Effects of a
 * detached task show up later, so checks on them come after a waitUntil.
 */
#include "app/navigation/app_route_result.h"
#include "app/shell/app_sheet.h"
#include "features/forum/data/inkvale_forum_repository.h"
#include "features/forum/presentation/community_forum_activity_tab.h"
#include "features/forum/presentation/forum_article_editor_sheet.h"
#include "features/forum/presentation/forum_article_detail_page.h"

#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_text.h"

#include "community_detail_fixture.h"
#include "manual_clock.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace inkvale::test {

namespace {

// Keeps the order of the articles, so a caller can compare the sequence as well as look for an id.
QStringList articleIds(const QList<ForumArticleItem> &articles) {
    QStringList ids;
    for (const ForumArticleItem &article : articles) ids << article.id;
    return ids;
}

} // namespace

class ForumTabTest : public CommunityDetailFixture {
protected:
    void SetUp() override {
        CommunityDetailFixture::SetUp();
        // The fixture's clock and the seed below share one instant. That is what makes "Just now"
        // and "2 h ago" exact in the time test.
        clock = manual;
        backEnd.forum().seedDemo(manual->nowMs());
        // Extra accounts to sign in as: u-3005 is an ordinary member, u-3001 is one who may not
        // post.
        addMemberAccounts(backEnd, {QStringLiteral("u-3001"), QStringLiteral("u-3005")});
    }
    // The tab belongs to the page, so the reference is good only while that page is open. After
    // closePage() or a return from another route, fetch the tab again.
    CommunityForumActivityTab &openForum(const char *communityId = "c-qingdeng") {
        CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/") + QLatin1String(communityId));
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(waitUntil([&] { return shown.forumTab() && !shown.forumTab()->isLoading(); }));
        return *shown.forumTab();
    }
    // Gives one "key:label" text per action, such as "pin:Unpin", so the action's data and its
    // caption are checked together and in menu order. A missing button and a button without a menu
    // both give an empty list.
    QStringList menuOf(CommunityForumActivityTab &tab, const QString &articleId) const {
        QStringList values;
        auto *button = tab.findChild<QToolButton *>(QStringLiteral("community-forum-menu-") + articleId);
        if (!button || !button->menu()) return values;
        for (QAction *action : button->menu()->actions()) values << action->data().toString() + QLatin1Char(':') + action->text();
        return values;
    }
    QString time(CommunityForumActivityTab &tab, const char *articleId) const {
        auto *label = tab.findChild<SharedText *>(QStringLiteral("community-forum-time-") + QLatin1String(articleId));
        // A missing label gives an empty text, so the comparison in the test fails instead of a
        // null pointer being read.
        return label ? label->text() : QString();
    }
    // Fills the open editor and presses its primary button.
    void publish(const QString &title, const QString &content) {
        // The caller has just detached the task that opens the editor, so its fields may not exist
        // yet. A failed ASSERT here leaves this helper but not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return anywhere<QLineEdit>(QStringLiteral("forum-article-editor-title")) != nullptr; }));
        anywhere<QLineEdit>(QStringLiteral("forum-article-editor-title"))->setText(title);
        anywhere<QPlainTextEdit>(QStringLiteral("forum-article-editor-content"))->setPlainText(content);
        // The click starts the work but does not wait for it; the caller waits for the effect it
        // expects.
        anywhere<QPushButton>(QStringLiteral("forum-article-editor-submit"))->click();
    }
    // Held under its concrete type so that tests can read nowMs() from the same object the
    // fixture's clock points to.
    std::shared_ptr<ManualClock> manual = std::make_shared<ManualClock>(QDateTime::currentMSecsSinceEpoch());
};

TEST_F(ForumTabTest, AManagerSeesHiddenAndPinnedArticlesInTheListWithEveryAction) {
    signIn();
    CommunityForumActivityTab &tab = openForum();
    // The academy page shows the forum as its first tab.
    auto *tabs = page()->findChild<QStackedWidget *>(QStringLiteral("community-detail-tabs"));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->currentWidget(), &tab);
    EXPECT_TRUE(tab.isVisible());
    // A manager asks for hidden articles and does not exclude pinned ones, so a-qd-rules appears
    // both as a card in the list and as a tile in the pinned section. A member's request differs,
    // as the next test shows.
    EXPECT_EQ(backEnd.last("GET", "/social/forum/f-qingdeng/articles").url.query(), QStringLiteral("includeHidden=true"));
    EXPECT_EQ(tab.view(), ForumTabView::list);
    EXPECT_TRUE(articleIds(tab.articles()).contains(QStringLiteral("a-qd-hidden")));
    EXPECT_TRUE(articleIds(tab.articles()).contains(QStringLiteral("a-qd-rules")));
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("community-forum-pinned-section")));
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("community-forum-pinned-a-qd-global")));
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("community-forum-pinned-a-qd-rules")));
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("community-forum-badge-pinned-a-qd-rules")));
    EXPECT_EQ(tab.findChild<QWidget *>(QStringLiteral("community-forum-badge-status-a-qd-hidden"))->accessibleName(), QStringLiteral("Hidden"));
    // The label names what the click will do, not the present state: a hidden article offers
    // "Unhide" and a pinned one "Unpin", while the keys stay "status" and "pin".
    EXPECT_EQ(menuOf(tab, QStringLiteral("a-qd-hidden")),
              (QStringList{"edit:Edit", "pin:Pin", "status:Unhide", "delete:Delete"}));
    // Index 1 is the pin action, after edit; a changed menu order breaks this line as well as the
    // comparison above.
    EXPECT_EQ(menuOf(tab, QStringLiteral("a-qd-rules")).at(1), QStringLiteral("pin:Unpin"));
    // Two tags on the card, however many the article has.
    EXPECT_EQ(tab.findChild<SharedText *>(QStringLiteral("community-forum-tags-a-qd-fresh"))->text(), QStringLiteral("#求评  #长篇"));
}

TEST_F(ForumTabTest, AMemberSeesNeitherAndOnlyEditsTheirOwn) {
    signIn(QStringLiteral("u-3005"));
    CommunityForumActivityTab &tab = openForum();
    // For a member the pinned articles are left out of the list request, since they arrive in the
    // separate pinned list. The two remain visible through pinned() although articles() lacks
    // them.
    EXPECT_EQ(backEnd.last("GET", "/social/forum/f-qingdeng/articles").url.query(), QStringLiteral("excludePinned=true"));
    const QStringList ids = articleIds(tab.articles());
    EXPECT_FALSE(ids.contains(QStringLiteral("a-qd-hidden")));
    EXPECT_FALSE(ids.contains(QStringLiteral("a-qd-rules")));
    EXPECT_EQ(tab.pinned().size(), 2);
    // The member's own article: editing and deleting are offered, pinning and hiding are not.
    EXPECT_EQ(menuOf(tab, QStringLiteral("a-qd-submitted")), (QStringList{"edit:Edit", "delete:Delete"}));
    EXPECT_TRUE(menuOf(tab, QStringLiteral("a-qd-fresh")).isEmpty());
    // menuOf() is also empty for a button without a menu, so this line settles that no button was
    // made.
    EXPECT_FALSE(tab.findChild<QToolButton *>(QStringLiteral("community-forum-menu-a-qd-fresh")));
}

TEST_F(ForumTabTest, FiltersChangeTheListWithoutAskingAgain) {
    signIn();
    CommunityForumActivityTab &tab = openForum();
    // Taken after the first load has ended, so any request made by a filter change would raise the
    // count compared further down.
    const qsizetype before = backEnd.requests().size();
    tab.findChild<QPushButton *>(QStringLiteral("community-forum-filter-following"))->click();
    ASSERT_TRUE(waitUntil([&] { return tab.filter() == ForumFeedFilter::following; }));
    // The full sequence is compared, so both the choice of articles and their order under this
    // filter are fixed.
    EXPECT_EQ(articleIds(tab._visibleArticles()), (QStringList{"a-qd-fresh", "a-qd-night", "a-qd-outline"}));
    tab.setFilter(ForumFeedFilter::latest);
    const QList<ForumArticleItem> latest = tab._visibleArticles();
    // Compares neighbours, newest first; equal times are allowed.
    for (qsizetype index = 1; index < latest.size(); ++index) EXPECT_GE(latest.at(index - 1).createdAt, latest.at(index).createdAt);
    EXPECT_EQ(backEnd.requests().size(), before);
    // Nobody followed: only the filter row and the pinned section, not the empty card.
    backEnd.community().follows.clear();
    // Clearing the follows on the back end changes nothing in the tab by itself. A new load has to
    // bring the change in before the filter is set.
    blockingWait(untilOwnerGone(tab._loadData()));
    tab.setFilter(ForumFeedFilter::following);
    // An empty filter result does not switch the view to empty while the forum has loaded articles
    // and pinned ones to show.
    EXPECT_EQ(tab.view(), ForumTabView::list);
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("community-forum-pinned-section")));
    EXPECT_FALSE(tab.findChild<QWidget *>(QStringLiteral("community-forum-empty")));
}

TEST_F(ForumTabTest, EachViewInItsTurn) {
    signIn();
    // No forum.
    CommunityForumActivityTab &harbour = openForum("c-harbor");
    EXPECT_EQ(harbour.view(), ForumTabView::unavailable);
    // Without a forum the handler ends before any editor opens, so it can be run to its end here.
    // Were it to wait for an editor's answer, this call would not return.
    blockingWait(untilOwnerGone(harbour._handleCreateArticle()));
    EXPECT_FALSE(anywhere<QWidget>(QStringLiteral("forum-article-editor")));
    // The page is closed before the next one opens, and the tab reference from above must not be
    // used after this.
    ASSERT_TRUE(closePage());

    // A forum with nothing in it and nothing pinned anywhere.
    backEnd.forum().articles[QStringLiteral("f-pine")].clear();
    // Pinned articles come from a request of their own, apart from a forum's article list, so
    // emptying f-pine is not enough. The pins in f-qingdeng have to go as well to reach the empty
    // view.
    for (Json &article : backEnd.forum().articles[QStringLiteral("f-qingdeng")]) article["isPinned"] = false;
    CommunityForumActivityTab &pine = openForum("c-pine");
    EXPECT_EQ(pine.view(), ForumTabView::empty);
    ASSERT_TRUE(closePage());

    // A failed load, then the retry.
    backEnd.script("GET", "/social/forum", {FakeBackEnd::error(400, QStringLiteral("bad_request"), QStringLiteral("Server busy"))});
    CommunityForumActivityTab &failed = openForum();
    EXPECT_EQ(failed.view(), ForumTabView::error);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("Server busy"));
    auto *retry = failed.findChild<QPushButton *>(QStringLiteral("community-forum-retry-action"));
    ASSERT_TRUE(retry);
    retry->click();
    // The same tab goes from error to list, so a retry needs no new page.
    ASSERT_TRUE(waitUntil([&] { return failed.view() == ForumTabView::list; }));
}

TEST_F(ForumTabTest, AFailedPinnedListAloneIsSilent) {
    // The article request still succeeds. The tab then treats the pinned list as empty and drops
    // its section, rather than turning the whole view into an error.
    backEnd.script("GET", "/social/forum/pinned", {FakeBackEnd::error(400, QStringLiteral("bad_request"))});
    CommunityForumActivityTab &tab = openForum("c-night");
    EXPECT_EQ(tab.view(), ForumTabView::list);
    EXPECT_TRUE(tab.pinned().isEmpty());
    EXPECT_FALSE(tab.findChild<QWidget *>(QStringLiteral("community-forum-pinned-section")));
}

TEST_F(ForumTabTest, OnlyTheNewestLoadStoresItsLists) {
    signIn();
    CommunityForumActivityTab &tab = openForum();
    const QString path = QStringLiteral("/social/forum/f-qingdeng/articles");
    // Holds back the answer to the first load so that two loads overlap. The server matches full
    // paths, hence the base path in front.
    backEnd.server().setHeld(FakeBackEnd::basePath + path, true);
    // Detached, because this load cannot end while its answer is held; waiting for it here would
    // block the test.
    detachTask(&tab, tab._loadData());
    // The first request must have reached the server before the hold is lifted, or it would be
    // answered at once and there would be no overlap.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // Lets later requests through while the one already held stays held until releaseAll().
    backEnd.server().setHeld(FakeBackEnd::basePath + path, false);
    // The newer load sees an article the older answer does not hold.
    backEnd.forum().articles[QStringLiteral("f-qingdeng")].prepend(Json{{"id", "a-late"}, {"userId", "u-1001"}, {"title", "Late"}});
    blockingWait(untilOwnerGone(tab._loadData()));
    ASSERT_TRUE(articleIds(tab.articles()).contains(QStringLiteral("a-late")));
    // The older answer now arrives last. If it were stored, a-late would vanish from the list
    // again.
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 0; }));
    // A held count of zero says that the server has let the answer go, not that the tab has
    // handled it. Turning the event loop gives a wrong overwrite the chance to happen before the
    // checks.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(articleIds(tab.articles()).contains(QStringLiteral("a-late")));
    // The overtaken load must not leave the loading flag set either.
    EXPECT_FALSE(tab.isLoading());
}

TEST_F(ForumTabTest, ABlankAcademyAsksForNothing) {
    boot();
    // The repository takes its client from the runtime's services, so boot() has to come first.
    auto repository = std::make_shared<InkvaleForumRepository>(runtime->services().get<InkvaleSocialClient>());
    // An id of spaces counts as no id. The tab still has to end its loading state, though it sends
    // nothing.
    CommunityForumActivityTab tab(QStringLiteral("  "), QStringLiteral("Nowhere"), {}, repository);
    ASSERT_TRUE(waitUntil([&] { return !tab.isLoading(); }));
    EXPECT_EQ(tab.view(), ForumTabView::unavailable);
    EXPECT_EQ(count("GET", "/social/forum"), 0);
}

TEST_F(ForumTabTest, CreatingPublishesOpensTheArticleAndReloadsWhenItCloses) {
    signIn();
    CommunityForumActivityTab &tab = openForum();
    // Detached, since the handler waits for the editor's answer, which publish() gives on the next
    // line.
    detachTask(&tab, tab._handleCreateArticle());
    publish(QStringLiteral("  新的一帖  "), QStringLiteral("正文"));
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/community-forum-article/a-new-1")); }));
    EXPECT_TRUE(snacks().contains(QStringLiteral("Post published")));
    // The spaces typed around the title are gone from the request body, while the inner text is
    // unchanged.
    EXPECT_EQ(json::readString(*backEnd.last("POST", "/social/forum/f-qingdeng/articles").json, "title"), QStringLiteral("新的一帖"));
    EXPECT_TRUE(location().contains(QStringLiteral("communityId=c-qingdeng")));
    // Counted while the article page is still open. The tab reloads on the return from it, so
    // exactly one more request is expected after the pop.
    const qsizetype loads = count("GET", "/social/forum/f-qingdeng/articles");
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/social/forum/f-qingdeng/articles") == loads + 1; }));
    // Reads the page and its tab anew after the pop, and waits for the load to end, since the
    // request is counted before its answer is shown.
    ASSERT_TRUE(waitUntil([&] { return page() && page()->forumTab() && !page()->forumTab()->isLoading(); }));
    EXPECT_EQ(page()->forumTab()->articles().first().id, QStringLiteral("a-new-1"));
}

TEST_F(ForumTabTest, CreationFailuresSayWhy) {
    struct Row {
        const char *user;
        QLatin1StringView expected;
    };
    // In order: a muted member, an account without membership, and nobody signed in.
    const std::vector<Row> rows = {
        {"u-3001", MessageKeys::communityMutedCannotPost},
        {"u-1002", MessageKeys::communityMembershipRequired},
        {nullptr, MessageKeys::communityAuthRequired},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.user ? row.user : "signed out");
        if (row.user) signIn(QLatin1String(row.user));
        else session->signOut();
        CommunityForumActivityTab &tab = openForum();
        detachTask(&tab, tab._handleCreateArticle());
        // The editor opens in all three cases; the refusal comes after the user has pressed
        // publish.
        publish(QStringLiteral("标题"), QStringLiteral("正文"));
        ASSERT_TRUE(waitUntil([&] { return snacks().contains(appText(row.expected)); }));
        EXPECT_FALSE(location().startsWith(QStringLiteral("/community-forum-article")));
        ASSERT_TRUE(closePage());
    }
    // Three attempts but two requests: the muted member and the non-member are refused by the back
    // end, while the signed-out attempt stops before sending.
    EXPECT_EQ(count("POST", "/social/forum/f-qingdeng/articles"), 2);
}

TEST_F(ForumTabTest, EditMergesInPlaceWhilePinHideAndDeleteReload) {
    signIn();
    CommunityForumActivityTab &tab = openForum();
    // A copy from the first load, passed to all the handlers below. It does not follow later
    // changes, so its title and its pin and hidden state stay those of the seed.
    ForumArticleItem fresh;
    for (const ForumArticleItem &article : tab.articles()) {
        if (article.id == QLatin1String("a-qd-fresh")) fresh = article;
    }
    qsizetype loads = count("GET", "/social/forum/f-qingdeng/articles");
    detachTask(&tab, tab._handleEditArticle(fresh));
    publish(QStringLiteral("改过的标题"), QStringLiteral("改过的正文"));
    // The edited article is still first, so the merge replaced it in its place; the unchanged
    // request count below shows that no reload did it.
    ASSERT_TRUE(waitUntil([&] { return tab.articles().first().title == QStringLiteral("改过的标题"); }));
    EXPECT_EQ(count("GET", "/social/forum/f-qingdeng/articles"), loads);
    EXPECT_TRUE(snacks().contains(QStringLiteral("Changes saved")));

    blockingWait(untilOwnerGone(tab._handleTogglePin(fresh)));
    // The expected count goes up by one for this action, and again for the next, so a missing or a
    // doubled reload fails.
    EXPECT_EQ(count("GET", "/social/forum/f-qingdeng/articles"), ++loads);
    // The reload covers the pinned list too: two seeded pins and this new one.
    EXPECT_EQ(tab.pinned().size(), 3);
    blockingWait(untilOwnerGone(tab._handleToggleHidden(fresh)));
    EXPECT_EQ(count("GET", "/social/forum/f-qingdeng/articles"), ++loads);
    // Hiding is an ordinary update of the article with a moderationStatus, whereas pinning has a
    // path of its own.
    EXPECT_EQ(json::readString(*backEnd.last("PUT", "/social/forum/articles/a-qd-fresh").json, "moderationStatus"), QStringLiteral("hidden"));

    detachTask(&tab, tab._handleDeleteArticle(fresh));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("community-forum-delete-cancel")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("community-forum-delete-cancel"))->click();
    // Lets the cancelled handler run on before the count is read, so that a DELETE sent after the
    // cancel would be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(count("DELETE", "/social/forum/articles/a-qd-fresh"), 0);
    // The first task ended with the cancel, so deleting needs a new one with its own dialog.
    detachTask(&tab, tab._handleDeleteArticle(fresh));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("community-forum-delete-confirm")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("community-forum-delete-confirm"))->click();
    // Waits for the end of the reload as well, because the first remaining article is used below.
    ASSERT_TRUE(waitUntil([&] { return !articleIds(tab.articles()).contains(QStringLiteral("a-qd-fresh")) && !tab.isLoading(); }));
    EXPECT_TRUE(snacks().contains(QStringLiteral("Post deleted")));

    // A refusal leaves the list as it was and says so.
    signIn(QStringLiteral("u-3005"));
    // The scripted path fits only if a-qd-2h is the first article, which it is once a-qd-fresh has
    // been deleted.
    backEnd.script("POST", "/social/forum/articles/a-qd-2h/pin", {FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("Not allowed"))});
    const QList<ForumArticleItem> kept = tab.articles();
    blockingWait(untilOwnerGone(tab._handleTogglePin(tab.articles().first())));
    EXPECT_EQ(tab.articles(), kept);
}

TEST_F(ForumTabTest, TimesAreRelativeToTheClock) {
    signIn();
    CommunityForumActivityTab &tab = openForum();
    EXPECT_EQ(time(tab, "a-qd-fresh"), QStringLiteral("青灯书院 · Just now"));
    EXPECT_EQ(time(tab, "a-qd-2h"), QStringLiteral("青灯书院 · 2 h ago"));
    const qint64 now = manual->nowMs();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
    struct Row {
        qint64 ago;
        QString expected;
    };
    // The bounds in turn: a time one minute ahead of the clock and one 59 s back are both "just
    // now"; 60 s gives 1 minute; 59 minutes stay minutes; 23 h 59 min is cut down to 23 hours;
    // from 24 h on, the label is a date.
    const std::vector<Row> rows = {
        {-60'000, appText(MessageKeys::communityTimeJustNow)},
        {59'000, appText(MessageKeys::communityTimeJustNow)},
        {60'000, appText(MessageKeys::communityTimeMinutesAgo, {{"count", "1"}})},
        {59 * 60'000, appText(MessageKeys::communityTimeMinutesAgo, {{"count", "59"}})},
        {23 * 3'600'000 + 59 * 60'000, appText(MessageKeys::communityTimeHoursAgo, {{"count", "23"}})},
        {24 * 3'600'000, at.addMSecs(-24 * 3'600'000).toLocalTime().toString(QStringLiteral("MM-dd"))},
    };
    // Subtracting makes a positive value lie in the past. The label function gets "now" as an
    // argument, so no widget or clock takes part.
    for (const Row &row : rows) EXPECT_EQ(CommunityForumActivityTab::_relativeTimeLabel(at.addMSecs(-row.ago), now), row.expected);
    // No creation time: the epoch's local day.
    EXPECT_EQ(CommunityForumActivityTab::_relativeTimeLabel(ForumArticleItem::fromJson(Json::object()).createdAt, now),
              QDateTime::fromMSecsSinceEpoch(0).toString(QStringLiteral("MM-dd")));
}

TEST_F(ForumTabTest, PinnedTilesAndCardsOpenTheArticleAndTheAuthor) {
    CommunityForumActivityTab &tab = openForum("c-qingdeng");
    // Emits the signal directly, so the test depends neither on the tile's position nor on mouse
    // events.
    tab.findChild<SharedInkBox *>(QStringLiteral("community-forum-pinned-a-qd-global"))->tapped();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/community-forum-article/a-qd-global")); }));
    EXPECT_TRUE(location().contains(QStringLiteral("forumId=f-qingdeng")));
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return page() && page()->forumTab() && !page()->forumTab()->isLoading(); }));
    // The tab is looked up through the page again after the return, not through the earlier
    // reference.
    page()->forumTab()->findChild<SharedInkBox *>(QStringLiteral("community-forum-author-a-qd-fresh"))->tapped();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/community-author/u-1002")); }));
}

} // namespace inkvale::test

namespace inkvale::test {

class ForumEditorSheetTest : public CommunityDetailFixture {
protected:
    // Opens the editor in the window's sheet layer; the answer lands in `result`.
    void open(ForumArticleDraft draft, bool editing) {
        // The navigator that hosts the sheet has to exist before the task starts, and the old
        // answer is cleared so that a wait on `done` cannot end early.
        boot();
        done = false;
        result.reset();
        // The lambda captures nothing and takes all it needs as parameters. The coroutine keeps
        // its parameters for as long as it runs, whereas captures would be lost with the temporary
        // lambda at its first suspension.
        detachTask(navigator.get(), [](QWidget *host, ForumArticleDraft given, bool isEditing, ForumEditorSheetTest *test) -> UiTask<> {
            // The answer is stored before `done` is set, so a test that has seen `done` can read
            // it.
            test->result = co_await showForumArticleEditorSheet(host, given, isEditing);
            test->done = true;
        }(navigator.get(), std::move(draft), editing, this));
        ASSERT_TRUE(waitUntil([&] { return anywhere<QLineEdit>(QStringLiteral("forum-article-editor-title")) != nullptr; }));
    }
    QLineEdit *title() const { return anywhere<QLineEdit>(QStringLiteral("forum-article-editor-title")); }
    QPlainTextEdit *body() const { return anywhere<QPlainTextEdit>(QStringLiteral("forum-article-editor-content")); }
    void submit() {
        anywhere<QPushButton>(QStringLiteral("forum-article-editor-submit"))->click();
        // Runs pending events after the click, so that error texts are up to date. An accepted
        // draft may take longer, hence the waits on `done`.
        QCoreApplication::processEvents();
    }
    // `which` is "title" or "content". An empty text stands for no error, whether the label is
    // missing or blank.
    QString error(const char *which) const {
        auto *label = anywhere<QLabel>(QStringLiteral("forum-article-editor-") + QLatin1String(which) + QStringLiteral("-error"));
        return label ? label->text() : QString();
    }
    // Needed beside `result`, because a cancelled sheet also leaves that empty; this flag tells
    // "closed without a draft" from "still open".
    bool done = false;
    std::optional<ForumArticleDraft> result;
};

TEST_F(ForumEditorSheetTest, ChecksOnlyWhenPublishedAndGivesTheTrimmedDraft) {
    ForumArticleDraft draft;
    draft.forumId = QStringLiteral("f-1");
    draft.communityId = QStringLiteral("c-1");
    open(draft, false);
    EXPECT_EQ(anywhere<QPushButton>(QStringLiteral("forum-article-editor-submit"))->text(), appText(MessageKeys::communityForumActionPublish));
    struct Row {
        QString title;
        QString content;
        QString titleError;
        QString contentError;
    };
    // One character is too short for a title and two are enough. A title of spaces counts as
    // missing rather than short, and so does a body of spaces.
    const std::vector<Row> rows = {
        {QStringLiteral("a"), QStringLiteral("x"), appText(MessageKeys::communityForumTitleInvalid), QString()},
        {QStringLiteral("   "), QStringLiteral("x"), appText(MessageKeys::communityForumTitleRequired), QString()},
        {QStringLiteral("ab"), QStringLiteral("  "), QString(), appText(MessageKeys::communityForumContentRequired)},
    };
    // The same sheet stays open for all rows, so each submit must also clear errors left by the
    // one before: the title error of the second row is gone in the third.
    for (const Row &row : rows) {
        title()->setText(row.title);
        body()->setPlainText(row.content);
        submit();
        EXPECT_EQ(error("title"), row.titleError) << row.title.toStdString();
        EXPECT_EQ(error("content"), row.contentError);
        EXPECT_FALSE(done);
    }
    // The counter stops input at 50.
    title()->setText(QString());
    // Sent as key presses into an emptied field: 55 are typed and 50 stay.
    QTest::keyClicks(title(), QString(55, QLatin1Char('t')));
    EXPECT_EQ(title()->text().size(), 50);
    title()->setText(QStringLiteral("  ab  "));
    body()->setPlainText(QStringLiteral(" 正文 "));
    submit();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title, QStringLiteral("ab"));
    EXPECT_EQ(result->content, QStringLiteral("正文"));
    // A new article has no id yet, which is how the draft differs from an edit.
    EXPECT_FALSE(result->articleId);
    EXPECT_EQ(result->forumId, QStringLiteral("f-1"));
    EXPECT_EQ(result->communityId, QStringLiteral("c-1"));
    EXPECT_TRUE(result->tags.isEmpty());
}

TEST_F(ForumEditorSheetTest, AnEditKeepsItsIdAndTagsAndAnOverlongBodyMustShrink) {
    ForumArticleDraft draft;
    draft.articleId = QStringLiteral("a-7");
    draft.forumId = QStringLiteral("f-1");
    draft.title = QStringLiteral("旧标题");
    // The character is a single UTF-16 unit, so size() is 10001. Unlike the title, the body is not
    // cut when it is too long; it is kept whole and refused on submit, so the user can shorten it.
    draft.content = QString(10001, QChar(0x5B57));
    draft.tags = {QStringLiteral(" a"), QStringLiteral("b,c")};
    open(draft, true);
    EXPECT_EQ(body()->toPlainText().size(), 10001);
    submit();
    EXPECT_EQ(error("content"), appText(MessageKeys::communityForumContentInvalid));
    EXPECT_FALSE(done);
    body()->setPlainText(QStringLiteral("短了"));
    submit();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->articleId, QStringLiteral("a-7"));
    // Tags are trimmed and split at commas on the way through the sheet: " a" and "b,c" come back
    // as three tags.
    EXPECT_EQ(result->tags, (QStringList{"a", "b", "c"}));
}

TEST_F(ForumEditorSheetTest, CancelGivesNothing) {
    open(ForumArticleDraft{}, false);
    title()->setText(QStringLiteral("写了一半"));
    anywhere<QPushButton>(QStringLiteral("forum-article-editor-cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(result);
    // Split at the commas, the text gives " a", " ", "b " and an empty end. Trimming and dropping
    // the blank parts leaves two tags.
    EXPECT_EQ(ForumArticleEditorSheet::_parseTags(QStringLiteral(" a, ,b ,")), (QStringList{"a", "b"}));
}

} // namespace inkvale::test
