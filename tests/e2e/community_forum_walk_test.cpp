// The writer in the academies, from the top bar's academy button: the community's Mine page with
// its academy cards, 夜航书院's forum, an article of 青灯书院 with its thread, and an article
// composed in the editor, published and opened; pictured in both looks and languages.
#include "e2e_demo_session.h"
#include "e2e_community_walk.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/community/presentation/community_alliance_page.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/community/presentation/community_home_page.h"
#include "features/community/presentation/community_mine_page.h"
#include "features/forum/presentation/community_forum_activity_tab.h"
#include "features/forum/presentation/forum_article_detail_page.h"
#include "features/forum/presentation/forum_article_editor_sheet.h"
#include "features/invite/presentation/invite_share_page.h"
#include "features/message/presentation/message_tile.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace community_forum_walk_test {

using e2e::shownPage;
using e2e::shownTexts;
using e2e::typeText;

// Walks the forum pages through the dialog's own router and, where an article may open elsewhere,
// through every top-level window. The helpers at the top wait for a page that has both appeared
// and loaded, and the state functions describe that page when the wait fails. Two fixtures share
// Look as their parameter: the first walk browses, composes and publishes, the second reaches
// articles by other ways and ends signed out. Both seed the fake back end before the program
// starts, so its first requests already find the data. Page pointers are fetched again after each
// navigation rather than kept across it.
struct Look {
    const char *preset;
    bool chinese;
};

class CommunityForumWalkTest : public ::testing::TestWithParam<Look> {};

// What an academy page shows, for a failure's message.
QString academyState(CommunityDetailPage *page) {
    QString text = QStringLiteral("academy %1, loading %2, error \"%3\"")
                       .arg(page->inputs().communityId)
                       .arg(page->isLoading())
                       .arg(page->error().value_or(QString()));
    // A page without a forum tab is described by its own state alone; the tab is not touched
    // further.
    CommunityForumActivityTab *tab = page->forumTab();
    if (!tab) return text + QStringLiteral(", no forum tab");
    // The arg calls bind to the second literal before the + joins the strings, so %1 starts afresh
    // here and a percent sign in the page's error text is not taken for a placeholder.
    return text + QStringLiteral("; forum tab loading %1, error \"%2\", forum %3, %4 articles, %5 pinned")
                      .arg(tab->isLoading())
                      .arg(tab->errorMessage().value_or(QString()))
                      .arg(tab->forum() ? tab->forum()->id : QStringLiteral("none"))
                      .arg(tab->articles().size())
                      .arg(tab->pinned().size());
}

// The academy page shown once its forum tab has loaded.
CommunityDetailPage *academyWithForum(AppRouter *router) {
    return shownPage<CommunityDetailPage>(
        router,
        [](CommunityDetailPage *page) {
            // The tab pointer is tested before it is used, as the page may not have built it yet.
            // A tab that stopped loading without getting a forum does not pass, so callers may
            // read the forum's articles straight away.
            return !page->isLoading() && page->forumTab() && !page->forumTab()->isLoading() && page->forumTab()->forum().has_value();
        },
        academyState);
}

// The Mine page shown once its academies have loaded.
CommunityMinePage *loadedMine(AppRouter *router) {
    return shownPage<CommunityMinePage>(router, [](CommunityMinePage *page) { return !page->isLoading(); });
}

// What an article page shows, for a failure's message.
QString articleState(ForumArticleDetailPage *page) {
    return QStringLiteral("loading %1, article \"%2\"")
        .arg(page->isLoading())
        .arg(page->article() ? page->article()->title : QStringLiteral("none"));
}

TEST_P(CommunityForumWalkTest, TheMinePageTheForumsAndAPublishedArticle) {
    const Look look = GetParam();
    // Names the pictures of this run, for example "warm_paper-zh", so the four combinations do not
    // overwrite each other.
    const QString tag = QStringLiteral("%1-%2").arg(QLatin1String(look.preset), look.chinese ? "zh" : "en");
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    // One timestamp serves all the seeds, so the ages of members, articles and store items agree
    // with each other.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), now);
    backEnd.forum().seedDemo(now);
    backEnd.store().seedDemo(backEnd.accounts(), now);
    // The window is started only after the seeding, then the session and settings are filled in
    // step by step before the look is applied.
    demo.window = e2e::startMainWindow(demo.delegate);
    // The English name is awaited because the look's language is set only further down. The window
    // pointer is tested first, so a failed start is not dereferenced.
    ASSERT_TRUE(demo.window && e2e::waitNamed(demo.window.get(), QStringLiteral("New work")));
    demo.window->resize(1440, 900);
    const AppServiceRegistry &services = demo.window->engine()->rootView()->runtime()->services();
    const auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
    // A failed cast short-circuits here, so signing in is tried only on a real controller; a
    // refused sign-in stops the test too.
    ASSERT_TRUE(session && blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    demo.settings = services.get<AppSettingsNotifier>();
    demo.applyLook(look.preset, look.chinese);
    QWidget *window = demo.window.get();

    // The top bar's academy button: the community home, then all of the writer's academies.
    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-academy")));
    QWidget *dialog = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-academy"));
    ASSERT_TRUE(dialog);
    // The dialog carries its own navigator. Pages opened from here on are looked for on this
    // router, not on the main window's.
    auto *navigator = dialog->findChild<AppNavigatorView *>();
    ASSERT_TRUE(navigator);
    AppRouter *router = navigator->router();
    // The feed loaded; it is drawn again as its later sections come, which the click follows.
    ASSERT_TRUE(shownPage<CommunityHomePage>(
        router,
        [](CommunityHomePage *home) {
            // The entry itself must be shown, not just the feed loaded, since the next step clicks
            // it.
            return home->feed() && !home->feed()->isLoading() && e2e::shownObject(home, QStringLiteral("community-home-mine-all"));
        },
        [](CommunityHomePage *home) {
            // The later sections are not waited for; their state only goes into the failure
            // message.
            return QStringLiteral("feed loading %1, later sections loading %2, %3 academies of mine")
                .arg(home->feed()->isLoading())
                .arg(home->feed()->deferredSectionsRunning())
                .arg(home->feed()->mine().size());
        }));
    e2e::click(e2e::waitObject(dialog, QStringLiteral("community-home-mine-all")));
    CommunityMinePage *mine = loadedMine(router);
    ASSERT_TRUE(mine);
    QWidget *night = e2e::waitObject(mine, QStringLiteral("community-mine-academy-c-night"));
    QWidget *qingdeng = e2e::waitObject(mine, QStringLiteral("community-mine-academy-c-qingdeng"));
    ASSERT_TRUE(night && qingdeng);
    // 12,345 members and 20 works, in the language shown.
    const QString nightTexts = shownTexts(night);
    // 12,345 is 1.2345 times 万 (10,000), shown to one decimal as 1.2万 in Chinese; English writes
    // the number out in full.
    EXPECT_TRUE(nightTexts.contains(look.chinese ? QStringLiteral("1.2万") : QStringLiteral("12,345"))) << nightTexts.toStdString();
    EXPECT_TRUE(nightTexts.contains(QStringLiteral("20"))) << nightTexts.toStdString();
    EXPECT_TRUE(e2e::shownObject(qingdeng, QStringLiteral("community-mine-academy-private"))) << "青灯书院 is private";
    // The counterpart of the check above: the private mark must belong to the one card and not
    // appear on both.
    EXPECT_FALSE(e2e::shownObject(night, QStringLiteral("community-mine-academy-private")));
    e2e::windowPicture(*window, QStringLiteral("community-mine-") + tag);

    // 夜航书院's forum: its four articles, pinned or listed.
    e2e::click(night);
    CommunityDetailPage *academy = academyWithForum(router);
    ASSERT_TRUE(academy);
    // A set, because an article may be both pinned and listed; it then counts once and the order
    // does not matter.
    QSet<QString> nightArticles;
    for (const ForumArticleItem &article : academy->forumTab()->articles()) nightArticles << article.id;
    for (const ForumPinnedArticle &pinned : academy->forumTab()->pinned()) {
        // Only pinned articles with this academy's prefix are gathered. Listed ones are taken
        // unfiltered above, so an article from elsewhere in the list would break the equality.
        if (pinned.article.id.startsWith(QLatin1String("a-night-"))) nightArticles << pinned.article.id;
    }
    EXPECT_EQ(nightArticles, (QSet<QString>{"a-night-rules", "a-night-prompt", "a-night-tea", "a-night-first"}));
    // These three must also have a card on the page; a-night-rules is checked through the set
    // alone.
    for (const QString &id : QStringList{"a-night-prompt", "a-night-tea", "a-night-first"}) {
        EXPECT_TRUE(e2e::waitObject(academy, QStringLiteral("community-forum-article-") + id)) << id.toStdString();
    }
    e2e::windowPicture(*window, QStringLiteral("community-night-forum-") + tag);
    router->pop();

    // 青灯书院: an article with its thread.
    mine = loadedMine(router);
    ASSERT_TRUE(mine);
    e2e::click(e2e::waitObject(mine, QStringLiteral("community-mine-academy-c-qingdeng")));
    academy = academyWithForum(router);
    ASSERT_TRUE(academy);
    e2e::click(e2e::waitObject(academy, QStringLiteral("community-forum-article-a-qd-2h")));
    // Waiting for the article's value as well as the end of loading makes the title read below
    // valid, and a load that ended without an article fails with articleState's text.
    ForumArticleDetailPage *article = shownPage<ForumArticleDetailPage>(
        router, [](ForumArticleDetailPage *page) { return !page->isLoading() && page->article().has_value(); }, articleState);
    ASSERT_TRUE(article);
    EXPECT_EQ(article->article()->title, QStringLiteral("本月共写主题：归途"));
    // The thread can arrive after the article, so it has a wait of its own. A miss is recorded
    // without ending the walk.
    EXPECT_TRUE(test::waitUntil([&] { return shownTexts(article).contains(QStringLiteral("报名！这次写海港的归途。")); }, 20000))
        << "the thread is not shown; the page shows:\n"
        << shownTexts(article).toStdString();
    e2e::windowPicture(*window, QStringLiteral("forum-article-") + tag);
    e2e::click(e2e::waitObject(article, QStringLiteral("forum-article-back")));

    // Compose, publish: the new article opens; back, the tab lists it.
    academy = academyWithForum(router);
    ASSERT_TRUE(academy);
    e2e::click(e2e::waitObject(academy, QStringLiteral("community-post-fab")));
    // The editor is looked for in the window's top sheet, not under the academy page whose button
    // opened it.
    ForumArticleEditorSheet *editor = e2e::waitTopSheetContent<ForumArticleEditorSheet>(window);
    ASSERT_TRUE(editor);
    // The title is also the key by which the published article is recognised, on its own page and
    // then in the tab's list.
    const QString title = QStringLiteral("雨夜港口的开头");
    auto *titleField = qobject_cast<QLineEdit *>(e2e::waitObject(editor, QStringLiteral("forum-article-editor-title")));
    auto *contentField = qobject_cast<QPlainTextEdit *>(e2e::waitObject(editor, QStringLiteral("forum-article-editor-content")));
    // Both casts give null for a missing widget or one of another type, so one check covers the
    // two cases before any typing.
    ASSERT_TRUE(titleField && contentField);
    typeText(titleField, title);
    typeText(contentField, QStringLiteral("码头的灯一盏盏灭了。"));
    e2e::windowPicture(*window, QStringLiteral("forum-article-editor-") + tag);
    e2e::click(e2e::waitObject(editor, QStringLiteral("forum-article-editor-submit")));
    article = shownPage<ForumArticleDetailPage>(
        router,
        [&](ForumArticleDetailPage *page) { return !page->isLoading() && page->article() && page->article()->title == title; },
        articleState);
    ASSERT_TRUE(article) << "the published article does not open";
    e2e::windowPicture(*window, QStringLiteral("forum-article-published-") + tag);
    e2e::click(e2e::waitObject(article, QStringLiteral("forum-article-back")));
    academy = academyWithForum(router);
    ASSERT_TRUE(academy);
    const auto listed = [&] {
        // The list is read from the tab on each poll, so an article that arrives with a later
        // reload is still noticed.
        const QList<ForumArticleItem> &shown = academy->forumTab()->articles();
        return std::any_of(shown.cbegin(), shown.cend(), [&](const ForumArticleItem &item) { return item.title == title; });
    };
    // The message is built only when the check fails, so it describes the tab as it stands after
    // the wait has run out.
    EXPECT_TRUE(test::waitUntil(listed, 20000)) << "the tab does not list the new article: " << academyState(academy).toStdString();
}

// The article page shown in any window once it has loaded `articleId`; null (after a test
// failure) when it never comes.
ForumArticleDetailPage *shownArticle(const QString &articleId) {
    // Filled in from inside the polling lambda. There is no early exit from the loops, so if
    // several pages match, the last one found is returned.
    ForumArticleDetailPage *shown = nullptr;
    const bool loaded = test::waitUntil(
        [&] {
            // Going through all top-level widgets also reaches pages in dialogs that are windows
            // of their own, so the caller need not know where the article opened.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                for (ForumArticleDetailPage *page : top->findChildren<ForumArticleDetailPage *>()) {
                    if (page->isVisible() && !page->isLoading() && page->article() && page->article()->id == articleId) shown = page;
                }
            }
            return shown != nullptr;
        },
        20000);
    // This failure does not stop the test by itself; callers assert on the returned pointer before
    // using it.
    if (!loaded) ADD_FAILURE() << "the article " << articleId.toStdString() << " is not shown";
    return shown;
}

// The texts of the snack bars shown in any window.
QStringList shownSnacks() {
    // A label in a dialog whose parent is another window can be met twice, once under each. That
    // is harmless, as the list is only searched and printed.
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QLabel *label : top->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) {
            if (label->isVisible()) texts << label->text();
        }
    }
    return texts;
}

// A snack bar in any window showing this text.
bool snackShown(const QString &text) {
    // The whole text must match, not a part of it. On failure the snack bars are read again for
    // the message.
    const bool shown = test::waitUntil([&] { return shownSnacks().contains(text); }, 20000);
    if (!shown) ADD_FAILURE() << "no snack bar says \"" << text.toStdString() << "\"; shown: " << shownSnacks().join(" | ").toStdString();
    return shown;
}

// A fixture of its own, so that this walk can be given fewer looks than the one above.
class CommunityForumReachTest : public ::testing::TestWithParam<Look> {};

// The other ways to an article: the comment message, the community home's hot topics and the
// shared link; then signed out, where the forum still reads but offers no writing.
TEST_P(CommunityForumReachTest, FromAMessageAHotTopicAndItsShareThenSignedOut) {
    const Look look = GetParam();
    const QString tag = QStringLiteral("%1-%2").arg(QLatin1String(look.preset), look.chinese ? "zh" : "en");
    // Declared before the back end and the session, so it is destroyed after both of them.
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), now);
    backEnd.forum().seedDemo(now);
    // The notification is added before the start, next to the forum seed that holds the article it
    // leads to; both use the same timestamp.
    backEnd.messages().add(test::FakeForumModel::commentNotification(now));
    backEnd.invites().seedDemo(backEnd.accounts());
    ASSERT_TRUE(demo.startOnTheBookshelf());
    demo.applyLook(look.preset, look.chinese);
    QWidget *window = demo.window.get();

    // My → Messages: 沈砚's comment opens the writer's article.
    QWidget *panel = e2e::openMineEntry(window, QStringLiteral("mine-messages-entry"));
    ASSERT_TRUE(panel);
    auto *tabs = qobject_cast<QTabWidget *>(e2e::waitObject(panel, QStringLiteral("message-center-tabs")));
    ASSERT_TRUE(tabs);
    // The tab is chosen explicitly, so the search for the tile does not depend on which one the
    // message center opens with.
    tabs->setCurrentIndex(0);
    MessageTile *tile = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (MessageTile *candidate : tabs->findChildren<MessageTile *>()) {
                // Name and description are searched together, since the title may stand in either;
                // the line break between them keeps a match from forming across the joint.
                const QString said = candidate->accessibleName() + QLatin1Char('\n') + candidate->accessibleDescription();
                if (candidate->isVisible() && said.contains(QStringLiteral("本月共写主题"))) tile = candidate;
            }
            return tile != nullptr;
        },
        20000))
        << "the comment message is not listed; the tiles:\n"
        << [&] {
               // Lists every tile, hidden ones included, so a failure shows whether the message
               // was missing or merely not visible.
               QStringList said;
               for (MessageTile *candidate : tabs->findChildren<MessageTile *>()) {
                   said << candidate->accessibleName() + QStringLiteral(" / ") + candidate->accessibleDescription();
               }
               return said.join(QLatin1Char('\n')).toStdString();
           }();
    e2e::click(tile);
    ForumArticleDetailPage *article = shownArticle(QStringLiteral("a-qd-2h"));
    ASSERT_TRUE(article);
    EXPECT_TRUE(test::waitUntil([&] { return shownTexts(article).contains(QStringLiteral("报名！这次写海港的归途。")); }, 20000))
        << shownTexts(article).toStdString();
    e2e::windowPicture(*window, QStringLiteral("forum-article-from-message-") + tag);

    // Share: the share page links to the article.
    e2e::click(e2e::waitEnabled(article, QStringLiteral("forum-article-share")));
    QWidget *share = e2e::waitObject(window, QStringLiteral("entity-share-page"));
    ASSERT_TRUE(share);
    // findChild looks only below an object, not at the object itself, so the cast is tried first
    // in case the named widget is the share page.
    auto *sharing = qobject_cast<InviteSharePage *>(share) ? qobject_cast<InviteSharePage *>(share) : share->findChild<InviteSharePage *>();
    ASSERT_TRUE(sharing);
    EXPECT_TRUE(test::waitUntil([&] { return !sharing->isLoading() && !sharing->_effectiveLink().isEmpty(); }, 20000));
    // The path must go on with a query after the article's id, as the question mark demands; the
    // finished link only has to contain the path.
    EXPECT_TRUE(sharing->_targetPath().startsWith(QStringLiteral("/community-forum-article/a-qd-2h?"))) << sharing->_targetPath().toStdString();
    EXPECT_TRUE(sharing->_effectiveLink().contains(QStringLiteral("/community-forum-article/a-qd-2h"))) << sharing->_effectiveLink().toStdString();
    e2e::windowPicture(*window, QStringLiteral("forum-article-share-") + tag);
    // The dialog from the first part is closed before the academy's is opened, so the two do not
    // overlap.
    ASSERT_TRUE(e2e::closeUtilityDialog(window));

    // The community home's hot topics open their article.
    AppRouter *router = e2e::dialogRouter(window, QStringLiteral("academy"), QStringLiteral("desktop-top-academy"));
    ASSERT_TRUE(router);
    CommunityHomePage *home = shownPage<CommunityHomePage>(router, [](CommunityHomePage *page) {
        // The hot topics are waited for both as data and as a visible section, because the first
        // entry is read and its card clicked right after.
        return page->feed() && !page->feed()->isLoading() && !page->feed()->hotTopics().isEmpty() &&
               e2e::shownObject(page, QStringLiteral("community-hot-topics"));
    });
    ASSERT_TRUE(home);
    // A copy, not a reference, so the id and title stay valid for the comparison below even if the
    // feed reloads meanwhile.
    const ForumArticleItem topic = home->feed()->hotTopics().first().article;
    e2e::click(e2e::waitObject(home, QStringLiteral("community-topic-") + topic.id));
    article = shownArticle(topic.id);
    ASSERT_TRUE(article);
    EXPECT_EQ(article->article()->title, topic.title);
    e2e::windowPicture(*window, QStringLiteral("forum-article-hot-topic-") + tag);
    router->pop();

    // Signed out: 夜航书院's forum reads, without the compose button; like and follow ask for a sign-in.
    blockingWait(demo.session->signOut());
    // Pushed only after the sign-out has finished, so this page is opened without a session.
    router->push(QStringLiteral("/community/c-night"));
    CommunityDetailPage *academy = academyWithForum(router);
    ASSERT_TRUE(academy);
    EXPECT_TRUE(e2e::waitObject(academy, QStringLiteral("community-forum-article-a-night-prompt")));
    // Checked after an article card has appeared, so the missing button is not just a page still
    // being drawn. The search covers the whole window.
    EXPECT_FALSE(e2e::shownObject(window, QStringLiteral("community-post-fab")));
    e2e::click(e2e::waitObject(academy, QStringLiteral("community-forum-article-a-night-tea")));
    article = shownArticle(QStringLiteral("a-night-tea"));
    ASSERT_TRUE(article);
    // The body shows a turn after the article loaded.
    EXPECT_TRUE(test::waitUntil([&] { return shownTexts(article).contains(QStringLiteral("顺便聊聊你们熬夜时喝什么。")); }))
        << shownTexts(article).toStdString();
    // A Chinese screen shows the client's own sentence, an English one the catalogue's.
    const QString signIn = appText(MessageKeys::communityAuthRequired);
    // Signed out, the button must still become enabled, since the click is what brings up the
    // sentence asking for a sign-in.
    e2e::click(e2e::waitEnabled(article, QStringLiteral("forum-article-like")));
    EXPECT_TRUE(snackShown(look.chinese ? QStringLiteral("点赞需要先登录。") : signIn)) << "the like does not ask for a sign-in";
    e2e::click(e2e::waitEnabled(article, QStringLiteral("forum-article-follow")));
    EXPECT_TRUE(snackShown(look.chinese ? QStringLiteral("该操作需要先登录。") : signIn)) << "the follow does not ask for a sign-in";
    // The sentence alone would not prove that nothing was sent: the back end must have no like
    // request for this article, and the page must not show its author as followed.
    EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/forum/articles/a-night-tea/like")).isEmpty());
    EXPECT_FALSE(article->article()->authorIsFollowed);
    e2e::windowPicture(*window, QStringLiteral("forum-article-signed-out-") + tag);
}

// One look in each language keeps the walk short; the other two are pictured by the walk above.
INSTANTIATE_TEST_SUITE_P(Looks, CommunityForumReachTest,
                         ::testing::Values(Look{"warm_paper", false}, Look{"night_voyage", true}),
                         [](const ::testing::TestParamInfo<Look> &info) {
                             // The parts are joined by underscores, giving names such as
                             // "warm_paper_en", since GoogleTest accepts only letters, digits and
                             // underscores in a parameter's name; the pictures' hyphenated tag
                             // would be refused.
                             return std::string(info.param.preset) + (info.param.chinese ? "_zh" : "_en");
                         });

// Both presets in both languages, four runs in all, each with its own back end and data root.
INSTANTIATE_TEST_SUITE_P(Looks, CommunityForumWalkTest,
                         ::testing::Values(Look{"warm_paper", false}, Look{"night_voyage", true}, Look{"warm_paper", true},
                                           Look{"night_voyage", false}),
                         [](const ::testing::TestParamInfo<Look> &info) {
                             return std::string(info.param.preset) + (info.param.chinese ? "_zh" : "_en");
                         });

} // namespace community_forum_walk_test
