// A writer's sitting in the academies, by mouse and keyboard, on an empty data folder against the
// fake back end: signed in from the top bar, an academy found by search and joined by its invite
// code, a forum read, an article written, a comment and a like (one refused for the rate first),
// a desk the account has no right to refused, and a new work written at the desk sent to an
// academy from the top bar. One scenario: each stage starts where the last left the program.
#include "e2e_community_walk.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/startup/app_engine.h"
#include "app_delegate.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/community/presentation/community_home_page.h"
#include "features/community/presentation/community_mine_page.h"
#include "features/community/presentation/community_search_page.h"
#include "features/community/presentation/forum_moderation_page.h"
#include "features/forum/presentation/community_forum_activity_tab.h"
#include "features/forum/presentation/forum_article_detail_page.h"
#include "features/forum/presentation/forum_article_editor_sheet.h"
#include "features/submission/presentation/submit_work_page.h"
#include "test_support.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace writers_sitting_test {

using e2e::dialogRouter;
using e2e::shownPage;
using e2e::shownTexts;
using e2e::typeText;

struct Sitting {
    test::TempDataRoot &root;
    test::FakeBackEnd &backEnd;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<MainLoomWindow> window;
};

// The academy page shown once its forum tab has loaded.
CommunityDetailPage *academyWithForum(AppRouter *router) {
    return shownPage<CommunityDetailPage>(router, [](CommunityDetailPage *page) {
        return !page->isLoading() && page->forumTab() && !page->forumTab()->isLoading() && page->forumTab()->forum().has_value();
    });
}

// The community home from the top bar; Harbour Writers' Circle found by search and joined by its
// invite code; 夜航书院's forum read, an article published, a comment and a like on another's (the
// first like refused for the rate, with its retry time); the writer's way into its desk refused.
bool joinsAnAcademyAndWritesInItsForum(Sitting &sitting) {
    QWidget *window = sitting.window.get();
    test::FakeBackEnd &backEnd = sitting.backEnd;
    AppRouter *router = dialogRouter(window, QStringLiteral("academy"), QStringLiteral("desktop-top-academy"));
    if (!router || !shownPage<CommunityHomePage>(router)) return false;

    e2e::click(e2e::waitObject(window, QStringLiteral("community-home-search-button")));
    CommunitySearchPage *search = shownPage<CommunitySearchPage>(router);
    if (!search) return false;
    auto *field = qobject_cast<QLineEdit *>(e2e::waitObject(search, QStringLiteral("community-search-field")));
    if (!field) {
        field = search->findChild<QLineEdit *>();
        if (!field) return false;
    }
    QTest::keyClicks(field, QStringLiteral("Harbour"));
    QTest::keyClick(field, Qt::Key_Return);
    const bool found = test::waitUntil([&] {
        return std::any_of(search->communities().cbegin(), search->communities().cend(),
                           [](const CommunityListItem &item) { return item.id == QStringLiteral("c-harbor"); });
    }, 20000);
    if (!found) {
        ADD_FAILURE() << "the search for " << search->lastQuery().toStdString() << " found no Harbour Writers' Circle; "
                      << search->failureText().value_or(QString()).toStdString();
        return false;
    }
    router->pop();
    if (!shownPage<CommunityHomePage>(router)) return false;

    e2e::click(e2e::waitObject(window, QStringLiteral("community-home-invite-code-button")));
    auto *code = qobject_cast<QLineEdit *>(e2e::waitObject(window, QStringLiteral("community-home-invite-code-field")));
    if (!code) return false;
    code->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(code, QStringLiteral("hrbr2345"));
    e2e::click(e2e::waitEnabled(window, QStringLiteral("community-home-invite-code-confirm")));
    CommunityDetailPage *academy = shownPage<CommunityDetailPage>(router, [](CommunityDetailPage *page) { return !page->isLoading(); });
    if (!academy) return false;
    // The code's academy asks before it joins.
    e2e::click(e2e::waitEnabled(window, QStringLiteral("community-link-join-confirm")));
    const test::FakeUser *writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
    if (!test::waitUntil([&] { return backEnd.community().byId(QStringLiteral("c-harbor"))->member(writer->id) != nullptr; }, 20000)) {
        ADD_FAILURE() << "joining by the invite code made no member";
        return false;
    }
    // The forum of 夜航书院, where the writer has long been a member (the new academy has none).
    router->pop();
    if (!shownPage<CommunityHomePage>(router)) return false;
    e2e::click(e2e::waitObject(window, QStringLiteral("community-home-mine-all")));
    CommunityMinePage *mine = shownPage<CommunityMinePage>(router, [](CommunityMinePage *page) { return !page->isLoading(); });
    if (!mine) return false;
    e2e::click(e2e::waitObject(mine, QStringLiteral("community-mine-academy-c-night")));
    academy = academyWithForum(router);
    if (!academy) return false;

    // Another's article: the first like comes back 429 with a retry time, the second counts.
    e2e::click(e2e::waitObject(academy, QStringLiteral("community-forum-article-a-night-prompt")));
    ForumArticleDetailPage *article =
        shownPage<ForumArticleDetailPage>(router, [](ForumArticleDetailPage *page) { return !page->isLoading() && page->article(); });
    if (!article) return false;
    const QString likePath = QStringLiteral("/social/forum/articles/a-night-prompt/like");
    test::FakeBackEnd::Reply limited = test::FakeBackEnd::Reply::json(429, Json{{"error", "rate_limited"}, {"retryAfterSec", 30}});
    limited.headers = {{"Retry-After", "30"}};
    backEnd.script(QStringLiteral("POST"), likePath, {limited});
    e2e::click(e2e::waitEnabled(article, QStringLiteral("forum-article-like")));
    EXPECT_TRUE(test::waitUntil([&] { return backEnd.requests(QStringLiteral("POST"), likePath).size() == 1 && !article->isLikeRunning(); }, 20000));
    EXPECT_FALSE(article->isLikedByViewer()) << "a refused like filled the heart";
    e2e::click(e2e::waitEnabled(article, QStringLiteral("forum-article-like")));
    EXPECT_TRUE(test::waitUntil([&] { return article->isLikedByViewer() && !article->isLikeRunning(); }, 20000)) << "the second like";

    auto *comment = qobject_cast<QPlainTextEdit *>(e2e::waitObject(article, QStringLiteral("comment-panel-input")));
    if (!comment) return false;
    const QString said = QStringLiteral("来客敲门那一段，我写了三遍。");
    typeText(comment, said);
    e2e::click(e2e::waitEnabled(article, QStringLiteral("comment-panel-submit")));
    EXPECT_TRUE(test::waitUntil([&] { return shownTexts(article).contains(said); }, 20000)) << "the comment is not shown";
    e2e::click(e2e::waitObject(article, QStringLiteral("forum-article-back")));

    // An article of the writer's own, published and opened.
    academy = academyWithForum(router);
    if (!academy) return false;
    e2e::click(e2e::waitObject(academy, QStringLiteral("community-post-fab")));
    auto *editor = e2e::waitTopSheetContent<ForumArticleEditorSheet>(window);
    if (!editor) return false;
    auto *title = qobject_cast<QLineEdit *>(e2e::waitObject(editor, QStringLiteral("forum-article-editor-title")));
    auto *body = qobject_cast<QPlainTextEdit *>(e2e::waitObject(editor, QStringLiteral("forum-article-editor-content")));
    if (!title || !body) return false;
    const QString articleTitle = QStringLiteral("雨夜来客：我的第一稿");
    typeText(title, articleTitle);
    typeText(body, QStringLiteral("两人在檐下对峙，雨声盖过了剑声。"));
    e2e::click(e2e::waitObject(editor, QStringLiteral("forum-article-editor-submit")));
    article = shownPage<ForumArticleDetailPage>(router, [&](ForumArticleDetailPage *page) {
        return !page->isLoading() && page->article() && page->article()->title == articleTitle;
    });
    if (!article) return false;
    e2e::click(e2e::waitObject(article, QStringLiteral("forum-article-back")));
    if (!academyWithForum(router)) return false;

    // A plain member's way to the academy's forum desk: the stand-in refuses it, the page says so.
    router->push(QStringLiteral("/community/c-night/console/forum-moderation"));
    ForumModerationPage *desk = shownPage<ForumModerationPage>(router, [](ForumModerationPage *page) { return !page->isLoading(); });
    if (!desk) return false;
    EXPECT_TRUE(desk->hasFailed()) << "a plain member saw the moderation desk";
    EXPECT_TRUE(desk->articles().isEmpty());
    router->pop();
    return e2e::closeUtilityDialog(window) && !testing::Test::HasFailure();
}

// The text of the window's snack bar, empty when none shows.
QString snack(QWidget *window) {
    auto *label = window->findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
    return label && label->isVisible() ? label->text() : QString();
}

// A new work written at the desk in this sitting goes to 青灯书院 from the top bar's publish.
bool submitsANewWorkFromTheDesk(Sitting &sitting) {
    QWidget *window = sitting.window.get();
    test::FakeBackEnd &backEnd = sitting.backEnd;
    const QString title = QStringLiteral("Rain at the Gate");
    QWidget *editor = e2e::writeFirstChapterOfNewWork(window, title);
    if (!editor) return false;
    QString expected = e2e::accessibleText(editor);
    if (!e2e::typeReachesChapter(editor, expected, QString(520, QLatin1Char('w')))) return false;
    e2e::click(e2e::waitEnabled(window, QStringLiteral("desktop-top-publish")));
    QWidget *dialog = e2e::waitObject(window, QStringLiteral("desktop-submit-work-dialog"));
    if (!dialog) return false;
    QPointer<SubmitWorkPage> page;
    if (!test::waitUntil([&] { return (page = dialog->findChild<SubmitWorkPage *>()) && !page->isLoading(); }, 20000)) return false;
    page->selectAcademy(QStringLiteral("c-qingdeng"));
    if (!test::waitUntil([&] { return page && page->canSubmit(); }, 20000)) {
        ADD_FAILURE() << "the new work cannot be submitted";
        return false;
    }
    e2e::click(e2e::waitEnabled(dialog, QStringLiteral("submit-work-button")));
    QString said;
    const bool sent = test::waitUntil([&] {
        if (said.isEmpty()) said = snack(window);
        return !e2e::shownObject(window, QStringLiteral("desktop-submit-work-dialog"));
    }, 20000);
    EXPECT_TRUE(sent) << "the press went nowhere: " << backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/submission")).size()
                      << " submissions sent, snack \"" << said.toStdString() << "\", submitting " << (page && page->isSubmitting());
    if (!sent) return false;
    const bool stored = std::any_of(backEnd.submissions().items.cbegin(), backEnd.submissions().items.cend(), [&](const Json &item) {
        return json::readString(json::readObject(item, "work"), "title") == title;
    });
    EXPECT_TRUE(stored) << "the stand-in holds no submission of the new work";
    return stored;
}

TEST(WritersSittingTest, AWriterJoinsAnAcademyIsReviewedListedAndRead) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    backEnd.accounts().seedDemo();
    backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), now);
    backEnd.forum().seedDemo(now);
    backEnd.store().seedDemo(backEnd.accounts(), now);
    backEnd.calls().seedDemo(backEnd.accounts());
    qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    Sitting sitting{root, backEnd, std::make_unique<AppDelegate>(), nullptr};
    const auto done = qScopeGuard([&] {
        if (sitting.window) blockingWait(sitting.window->engine()->shutdown());
        sitting.window.reset();
        qunsetenv("INKVALE_API_BASE_URL");
    });
    sitting.window = e2e::startMainWindow(*sitting.delegate);
    ASSERT_TRUE(sitting.window);
    sitting.window->resize(1440, 900);
    ASSERT_TRUE(e2e::signInFromTopBar(sitting.window.get(), QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));

    ASSERT_TRUE(joinsAnAcademyAndWritesInItsForum(sitting)) << "stage: the academy and its forum";
    ASSERT_TRUE(submitsANewWorkFromTheDesk(sitting)) << "stage: a new work submitted from the desk";
}

} // namespace writers_sitting_test
