// A writer's sitting in the academies, by mouse and keyboard, on an empty data folder against the
// fake back end: signed in from the top bar, an academy found by search and joined by its invite
// code, a forum read, an article written, a comment and a like (one refused for the rate first),
// a desk the account has no right to refused, and a new work of three chapters written at the
// desk sent to an academy from the top bar. A second program, on a data folder of its own, is
// platform staff approving it in the review queue. Back in the first, the work is listed in My
// submissions and the store; its first download is cut off mid-way (nothing kept, the page says
// so), the second reads in the reader and goes into the reading history; an author is followed;
// and a call for works is answered in its discussion with the listed work. One scenario: each
// stage starts where the last left the program.
#include "e2e_child_program.h"
#include "e2e_community_walk.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/startup/app_engine.h"
#include "app_delegate.h"
#include "features/call_for_works/presentation/call_detail_page.h"
#include "features/call_for_works/presentation/call_home_page.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/community/presentation/community_console_page.h"
#include "features/community/presentation/community_history_page.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/community/presentation/community_home_page.h"
#include "features/community/presentation/community_mine_page.h"
#include "features/community/presentation/community_search_page.h"
#include "features/community/presentation/forum_moderation_page.h"
#include "features/forum/presentation/community_forum_activity_tab.h"
#include "features/forum/presentation/forum_article_detail_page.h"
#include "features/forum/presentation/forum_article_editor_sheet.h"
#include "features/online_store/presentation/community_entry_page.h"
#include "features/online_store/presentation/online_work_detail_page.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reading/reading_home_page.h"
#include "features/submission/presentation/my_submissions_page.h"
#include "features/submission/presentation/review_community_page.h"
#include "features/submission/presentation/submit_work_page.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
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

// The text of the window's snack bar, empty when none shows.
QString snack(QWidget *window) {
    auto *label = window->findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
    return label && label->isVisible() ? label->text() : QString();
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
    const QString wait = appText(MessageKeys::callDetailRateLimited, {{QStringLiteral("seconds"), QStringLiteral("30")}});
    EXPECT_TRUE(test::waitUntil([&] { return snack(article->window()) == wait; }, 5000))
        << "the refused like does not say when to try again: " << snack(article->window()).toStdString();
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
    EXPECT_EQ(desk->failureText(), appText(MessageKeys::communityActionForbidden));
    EXPECT_TRUE(test::waitUntil([&] { return shownTexts(desk).contains(desk->failureText()); }, 5000))
        << "the desk does not say the account may not open it";
    router->pop();
    return e2e::closeUtilityDialog(window) && !testing::Test::HasFailure();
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
    // Two chapters more, from the chapter list's add button and its title question.
    for (const QString &chapter : {QStringLiteral("The Lantern"), QStringLiteral("The Tide")}) {
        e2e::click(e2e::waitEnabled(window, QStringLiteral("desktop-add-chapter")));
        QLineEdit *chapterTitle = e2e::waitField(window, appText(QStringLiteral("desktopChapterTreeChapterTitle")));
        if (!chapterTitle) {
            ADD_FAILURE() << "no title question for the chapter " << chapter.toStdString();
            return false;
        }
        chapterTitle->setFocus(Qt::TabFocusReason);
        chapterTitle->selectAll();
        QTest::keyClicks(chapterTitle, chapter);
        QTest::keyClick(chapterTitle, Qt::Key_Return);
        QWidget *next = nullptr;
        if (!test::waitUntil([&] {
                next = QApplication::focusWidget();
                return next && next != editor && next->accessibleName() == QLatin1String("Chapter text") && next->isVisible();
            })) {
            ADD_FAILURE() << "the new chapter " << chapter.toStdString() << " does not take the keyboard";
            return false;
        }
        editor = next;
        expected = e2e::accessibleText(editor);
        if (!e2e::typeReachesChapter(editor, expected, QString(260, QLatin1Char('t')))) return false;
    }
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

const char *staffProgramVariable = "INKVALE_SITTING_STAFF_PROGRAM";

// The stored submission of the work with this title; empty when there is none.
QString submissionOf(test::FakeBackEnd &backEnd, const QString &title) {
    for (const Json &item : backEnd.submissions().items) {
        if (json::readString(json::readObject(item, "work"), "title") == title) return json::readString(item, "id");
    }
    return {};
}

// The second program: a data folder of its own, the parent's fake back end. Platform staff
// sign in from its top bar, open 青灯书院's console and its review queue, and approve each
// submission the parent names, saying "approved <id>" for each.
TEST(WritersSittingStaffProgram, ApprovesInTheReviewQueue) {
    const QStringList spec = QString::fromUtf8(qgetenv(staffProgramVariable)).split(QLatin1Char('\n'));
    if (spec.size() != 3) GTEST_SKIP() << "started by the writer's sitting only";
    auto preferences = std::make_shared<MemoryAppPreferences>();
    test::markIntroductionDone(*preferences);
    preferences->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppPreferences::setShared(preferences);
    AppPaths::setDataRoot(spec.at(0));
    qputenv("INKVALE_API_BASE_URL", spec.at(1).toUtf8());
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    window->resize(1440, 900);
    const auto done = qScopeGuard([&] { blockingWait(window->engine()->shutdown()); });
    ASSERT_TRUE(e2e::signInFromTopBar(window.get(), QStringLiteral("staff@example.org"), QStringLiteral("inkvale-demo")));
    AppRouter *academy = dialogRouter(window.get(), QStringLiteral("academy"), QStringLiteral("desktop-top-academy"));
    ASSERT_TRUE(academy);
    academy->push(QStringLiteral("/community/c-qingdeng/console"));
    auto *console = shownPage<CommunityConsolePage>(academy, [](CommunityConsolePage *page) { return !page->isLoading(); });
    ASSERT_TRUE(console);
    e2e::click(e2e::waitObject(console, QStringLiteral("community-console-review-queue")));
    auto *queue = shownPage<ReviewCommunityPage>(academy, [](ReviewCommunityPage *page) { return !page->isLoading(); });
    ASSERT_TRUE(queue);
    ASSERT_FALSE(queue->errorText().has_value()) << queue->errorText()->toStdString();
    for (const QString &id : spec.at(2).split(QLatin1Char(','))) {
        // The last decision's sheet gone and the queue drawn again before the next press.
        ASSERT_TRUE(test::waitUntil([&] {
            return !e2e::shownObject(window.get(), QStringLiteral("review-decision-send")) && !queue->isBusy() && !queue->isLoading();
        })) << "the queue never settled";
        e2e::click(e2e::waitEnabled(queue, QStringLiteral("review-decide-") + id));
        e2e::click(e2e::waitEnabled(window.get(), QStringLiteral("review-decision-send")));
        ASSERT_TRUE(test::waitUntil([&] {
            return !queue->isBusy() && std::none_of(queue->items().cbegin(), queue->items().cend(), [&](const SubmissionItem &item) {
                       return item.id == id && item.status != SubmissionStatus::approved;
                   });
        }, 20000)) << "the decision on " << id.toStdString() << " did not land";
        e2e::childSay("sitting ", QStringLiteral("approved ") + id);
    }
}

// The new work and 沈砚's wait in 青灯书院's queue; a second program approves both.
bool approvedOnASecondProgram(Sitting &sitting, const QString &submitted) {
    const QTemporaryDir ownFolder;
    e2e::ChildProgram staff("sitting ");
    const QString spec = ownFolder.path() + QLatin1Char('\n') + sitting.backEnd.baseUrl() + QLatin1Char('\n') + submitted +
                         QStringLiteral(",sub-qd-1");
    if (!staff.start(staffProgramVariable, spec, QStringLiteral("WritersSittingStaffProgram.ApprovesInTheReviewQueue"))) {
        ADD_FAILURE() << "the second program did not start";
        return false;
    }
    for (const QString &id : {submitted, QStringLiteral("sub-qd-1")}) {
        if (staff.await(QStringLiteral("approved ") + id, 120000).isEmpty()) {
            ADD_FAILURE() << "the second program did not approve " << id.toStdString() << ":\n" << staff.why();
            return false;
        }
    }
    EXPECT_TRUE(test::waitUntil([&] { return staff.process.state() == QProcess::NotRunning; }, 60000)) << "the second program did not end";
    staff.read();
    EXPECT_EQ(staff.process.exitCode(), 0) << staff.why();
    const Json *item = sitting.backEnd.submissions().byId(submitted);
    EXPECT_TRUE(item && json::readString(*item, "status") == QLatin1String("approved"));
    EXPECT_TRUE(sitting.backEnd.store().find(QStringLiteral("s-sub-") + submitted)) << "the approved work is not in the store";
    // The staff program kept its own folder: nothing of its account is in the writer's.
    EXPECT_NE(QDir(ownFolder.path()).absolutePath(), QDir(sitting.root.path()).absolutePath());
    return !testing::Test::HasFailure();
}

// The files of the package cache, sorted.
QStringList cachedPackages() {
    QStringList files;
    QDirIterator it(AppPaths::cacheDirectory() + QStringLiteral("/online_publications"), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

// The writer again: My submissions shows the work approved; the store's new works list it; its
// first download is cut off half-way (the page says so, nothing is cached), the retry reads it
// in the reader, and the reading home's history remembers it; 沈砚's approved work is opened
// and its author followed.
bool readsTheListedWork(Sitting &sitting, const QString &submitted, const QString &title) {
    QWidget *window = sitting.window.get();
    test::FakeBackEnd &backEnd = sitting.backEnd;
    AppRouter *mine = dialogRouter(window, QStringLiteral("user"), QStringLiteral("desktop-top-user"));
    if (!mine) return false;
    e2e::click(e2e::waitObject(window, QStringLiteral("mine-submissions-entry")));
    auto *submissions = shownPage<MySubmissionsPage>(mine, [](MySubmissionsPage *page) { return !page->isLoading(); });
    if (!submissions) return false;
    const auto shown = std::find_if(submissions->items().cbegin(), submissions->items().cend(),
                                    [&](const SubmissionItem &item) { return item.id == submitted; });
    if (shown == submissions->items().cend()) {
        ADD_FAILURE() << "My submissions does not show the work";
        return false;
    }
    EXPECT_EQ(shown->status, SubmissionStatus::approved);
    mine->pop();

    e2e::click(e2e::waitObject(window, QStringLiteral("mine-reading-entry")));
    auto *entry = shownPage<CommunityEntryPage>(mine, [](CommunityEntryPage *page) { return !page->isLoading(); });
    if (!entry) return false;
    if (std::none_of(entry->latestWorks().cbegin(), entry->latestWorks().cend(),
                     [&](const OnlineStoreWorkItem &work) { return work.title == title; })) {
        ADD_FAILURE() << "the store's new works do not list the approved work";
        return false;
    }
    const QString storeId = QStringLiteral("s-sub-") + submitted;
    const QString packagePath = QStringLiteral("/social/store/") + storeId + QStringLiteral("/package");
    test::FakeBackEnd::Reply cut;
    cut.contentType = "application/gzip";
    cut.headers = {{"Content-Length", "4096"}};
    cut.parts = {{QByteArray(1024, '\x1f'), 0}};
    cut.resetAfterPart = 0;
    backEnd.script(QStringLiteral("GET"), packagePath, {cut});
    const QStringList cachedBefore = cachedPackages();
    e2e::click(e2e::waitNamed(entry, title));
    auto *detail = shownPage<OnlineWorkDetailPage>(mine, [](OnlineWorkDetailPage *page) { return !page->isLoading(); });
    if (!detail) return false;
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), packagePath).size(), 1) << "the cut download was never asked for";
    EXPECT_FALSE(detail->surface().has_value()) << "a cut-off package was read";
    EXPECT_TRUE(detail->errorMessage().has_value());
    EXPECT_TRUE(detail->errorMessage() && test::waitUntil([&] { return shownTexts(detail).contains(*detail->errorMessage()); }))
        << "the page does not say the download failed";
    EXPECT_EQ(cachedPackages(), cachedBefore) << "a cut-off download left a package behind";
    // The retry brings the whole package, verified before it is read.
    e2e::click(e2e::waitNamed(detail, appText(MessageKeys::communityRetryAction)));
    detail = shownPage<OnlineWorkDetailPage>(mine, [](OnlineWorkDetailPage *page) { return !page->isLoading() && page->surface(); });
    if (!detail) return false;
    EXPECT_EQ(detail->surface()->revision.units.size(), 3) << "the listed work has not its three chapters";
    e2e::click(detail->readButton());
    ReaderPage *reader = nullptr;
    if (!test::waitUntil([&] {
            reader = mine->currentPage() ? mine->currentPage()->findChild<ReaderPage *>() : nullptr;
            if (!reader) reader = qobject_cast<ReaderPage *>(mine->currentPage());
            return reader && reader->isVisible() && reader->isLoaded() && reader->book();
        }, 20000)) {
        ADD_FAILURE() << "the reader did not open the work";
        return false;
    }
    EXPECT_EQ(reader->book()->title, title);
    EXPECT_EQ(reader->book()->chapters.size(), 3);
    mine->pop();
    detail = shownPage<OnlineWorkDetailPage>(mine, [](OnlineWorkDetailPage *page) { return !page->isLoading(); });
    if (!detail) return false;
    e2e::click(e2e::waitObject(detail, QStringLiteral("online-work-detail-back")));
    entry = shownPage<CommunityEntryPage>(mine, [](CommunityEntryPage *page) { return !page->isLoading(); });
    if (!entry) return false;

    // 沈砚's work, approved with the writer's: its author followed from its page.
    const QString other = QStringLiteral("海港来信");
    QWidget *otherCard = e2e::waitNamed(entry, other);
    if (!otherCard) return false;
    e2e::click(otherCard);
    detail = shownPage<OnlineWorkDetailPage>(mine, [](OnlineWorkDetailPage *page) { return !page->isLoading() && page->surface(); });
    if (!detail) return false;
    EXPECT_FALSE(detail->isAuthorFollowed());
    e2e::click(e2e::waitEnabled(detail, QStringLiteral("online-work-detail-follow")));
    EXPECT_TRUE(test::waitUntil([&] { return detail->isAuthorFollowed(); }, 20000)) << "the follow did not take";
    // One follow sent for the work's author.
    QStringList follows;
    for (const test::FakeRequest &request : backEnd.requests()) {
        if (request.method != QLatin1String("GET") && request.apiPath.contains(QLatin1String("follow"))) {
            follows << request.apiPath;
        }
    }
    EXPECT_EQ(follows.size(), 1) << follows.join(QLatin1Char(' ')).toStdString();
    e2e::click(e2e::waitObject(detail, QStringLiteral("online-work-detail-back")));
    entry = shownPage<CommunityEntryPage>(mine, [](CommunityEntryPage *page) { return !page->isLoading(); });
    if (!entry) return false;

    auto *reading = qobject_cast<ReadingHomePage *>(mine->currentPage());
    if (!reading && mine->currentPage()) reading = mine->currentPage()->findChild<ReadingHomePage *>();
    if (!reading) {
        ADD_FAILURE() << "no reading home";
        return false;
    }
    e2e::click(reading->segmentButton(ReadingHomeSegment::history));
    CommunityHistoryPage *history = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
        history = reading->findChild<CommunityHistoryPage *>();
        return history && history->isVisible() && !history->isLoading() &&
               std::any_of(history->items().cbegin(), history->items().cend(), [&](const auto &item) { return item.title == title; });
    }, 20000)) << "the reading history does not hold the work";
    mine->pop();
    return e2e::closeUtilityDialog(window) && !testing::Test::HasFailure();
}

// The calls for works from My: 沈砚's call for long realist novels opened, and answered the way a
// call is answered here, in its discussion: a comment naming the work now listed in the store.
bool answersACall(Sitting &sitting, const QString &title) {
    QWidget *window = sitting.window.get();
    AppRouter *mine = dialogRouter(window, QStringLiteral("user"), QStringLiteral("desktop-top-user"));
    if (!mine) return false;
    e2e::click(e2e::waitObject(window, QStringLiteral("mine-calls-entry")));
    auto *home = shownPage<CallHomePage>(mine, [](CallHomePage *page) { return !page->isLoading(); });
    if (!home) return false;
    if (QWidget *card = e2e::waitObject(home, QStringLiteral("call-card-call-p2"), 5000)) {
        e2e::click(card);
    } else {
        mine->push(QStringLiteral("/calls/call-p2"));
    }
    auto *call = shownPage<CallDetailPage>(mine, [](CallDetailPage *page) { return !page->isLoading() && page->item(); });
    if (!call) return false;
    e2e::click(e2e::waitEnabled(call, QStringLiteral("call-detail-comments")));
    auto *panel = qobject_cast<CommentPanel *>(e2e::waitObject(window, QStringLiteral("call-comments-panel")));
    if (!panel) return false;
    auto *input = qobject_cast<QPlainTextEdit *>(e2e::waitObject(panel, QStringLiteral("comment-panel-input")));
    if (!input) return false;
    const QString answer = QStringLiteral("投稿《%1》：三章，已在书城上架。").arg(title);
    typeText(input, answer);
    e2e::click(e2e::waitEnabled(panel, QStringLiteral("comment-panel-submit")));
    EXPECT_TRUE(test::waitUntil([&] { return shownTexts(panel).contains(answer); }, 20000)) << "the answer is not shown";
    const auto &comments = sitting.backEnd.comments().comments;
    EXPECT_TRUE(std::any_of(comments.cbegin(), comments.cend(), [&](const Json &comment) {
        return json::readString(comment, "content") == answer &&
               test::FakeCommentModel::targetKey(comment.value("target", Json::object())).endsWith(QLatin1String("|call-p2"));
    })) << "the stand-in holds no answer on the call";
    e2e::closeTopSheet(window);
    return e2e::closeUtilityDialog(window) && !testing::Test::HasFailure();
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
    backEnd.submissions().seedDemo(backEnd.accounts(), backEnd.community(), now);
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
    const QString title = QStringLiteral("Rain at the Gate");
    const QString submitted = submissionOf(backEnd, title);
    ASSERT_TRUE(approvedOnASecondProgram(sitting, submitted)) << "stage: approved on a second program";
    ASSERT_TRUE(readsTheListedWork(sitting, submitted, title)) << "stage: the listed work read";
    ASSERT_TRUE(answersACall(sitting, title)) << "stage: a call answered";
}

} // namespace writers_sitting_test
