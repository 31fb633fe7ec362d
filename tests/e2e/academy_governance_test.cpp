// An academy's owner reaches the console from the academy's page and works its desks (join
// requests, moderation, going public, verification, forum, store, promotion); a certified
// master reads the programme's figures and dissolves the academy; platform staff review
// verifications; signed out, the master page asks for a sign-in.
#include "e2e_community_walk.h"
#include "e2e_demo_session.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "features/community/presentation/academy_master_page.h"
#include "features/community/presentation/community_console_page.h"
#include "features/community/presentation/community_store_operation_page.h"
#include "features/community/presentation/forum_moderation_page.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/community/presentation/community_home_page.h"
#include "features/community/presentation/community_join_requests_page.h"
#include "features/community/presentation/community_public_application_page.h"
#include "features/community/presentation/community_verification_page.h"
#include "features/community/presentation/community_verification_review_page.h"
#include "features/community/presentation/moderation_queue_page.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "test_support.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace academy_governance_test {

using e2e::Look;

// Holds no state of its own. The data folder, back end and session are built in the test's body,
// so each look starts from fresh data and nothing dissolved in one run is missing in the next.
class AcademyGovernanceTest : public ::testing::TestWithParam<Look> {};

// The academy dialog's router, the dialog opened from the top bar when it is not shown.
AppRouter *academyRouter(QWidget *window) {
    if (!e2e::shownObject(window, QStringLiteral("desktop-utility-dialog-academy"))) {
        e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-academy")));
    }
    QWidget *dialog = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-academy"));
    // Either lookup may come back empty, and the result is then null, so the caller asserts on the
    // router before using it.
    auto *navigator = dialog ? dialog->findChild<AppNavigatorView *>() : nullptr;
    return navigator ? navigator->router() : nullptr;
}

// Waits up to 20 seconds for the router's current page to be a T, or to contain one, that has
// stopped loading. Null means that the current page held no T at the last look.
template <typename T>
T *loadedPage(AppRouter *router) {
    T *page = nullptr;
    test::waitUntil(
        [&] {
            // Asked again on every poll, because the current page may change while the wait is
            // running.
            QWidget *current = router->currentPage();
            page = current ? (qobject_cast<T *>(current) ? qobject_cast<T *>(current) : current->findChild<T *>()) : nullptr;
            return page && !page->isLoading();
        },
        20000);
    return page;
}

// One long walk through four states of one session: the writer, the reader, platform staff, then
// signed out. They share the back end, the window and the dialog's router, so each part begins on
// the pages and data the part before it left, and the order matters.
TEST_P(AcademyGovernanceTest, TheOwnerWorksTheDesksAndStaffReviewVerifications) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    test::TempDataRoot root;
    // Declared before the session that refers to it, so it is destroyed after that session.
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    // The seeding takes a message model; no step below reads this one.
    test::FakeMessageModel unused;
    // All seeding comes before the program starts, so its first requests already find the
    // academies, store, programme figures and forum.
    backEnd.community().seedDemo(backEnd.accounts(), unused, QDateTime::currentMSecsSinceEpoch());
    backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    backEnd.academyMaster().seedDemo(backEnd.accounts());
    backEnd.forum().seedDemo(QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(demo.startOnTheBookshelf());
    // Kept so that the account can be switched directly below, without walking through the sign-in
    // page each time.
    const auto session = demo.session;
    demo.applyLook(look.preset, look.chinese);
    QWidget *window = demo.window.get();

    // This is the router inside the academy dialog, not the main window's. Every push and pop
    // below acts on the dialog's pages.
    AppRouter *router = academyRouter(window);
    ASSERT_TRUE(router);
    router->push(QStringLiteral("/community/c-qingdeng"));
    CommunityDetailPage *academy = loadedPage<CommunityDetailPage>(router);
    ASSERT_TRUE(academy);
    // The entry is checked first, so a missing one stops the test here and not later as a console
    // that never shows.
    ASSERT_TRUE(academy->overflowEntryKeys().contains(QString(MessageKeys::communityConsoleEntry)));
    academy->runOverflowEntry(MessageKeys::communityConsoleEntry);
    CommunityConsolePage *console = loadedPage<CommunityConsolePage>(router);
    ASSERT_TRUE(console);
    EXPECT_TRUE(console->shownEntries().contains(CommunityConsoleEntry::publicListing));
    e2e::windowPicture(*window, QStringLiteral("academy-console-") + tag);

    // One desk of the console: the tile's object name, the start of its picture's name, to which
    // the look's tag is added, and a check that waits for the desk's page.
    struct Desk {
        const char *tile;
        const char *picture;
        std::function<bool()> loaded;
    };
    // The checks capture the router by reference and look at whatever page is current when called,
    // so each must run only after its own tile has been clicked.
    const QList<Desk> desks{
        {"community-console-join-requests", "academy-join-requests-", [&] { return loadedPage<CommunityJoinRequestsPage>(router) != nullptr; }},
        {"community-console-moderation-queue", "academy-moderation-", [&] { return loadedPage<ModerationQueuePage>(router) != nullptr; }},
        {"community-console-public-listing", "academy-public-", [&] { return loadedPage<CommunityPublicApplicationPage>(router) != nullptr; }},
        {"community-console-verification", "academy-verification-", [&] { return loadedPage<CommunityVerificationPage>(router) != nullptr; }},
        {"community-console-forum-moderation", "academy-forum-moderation-", [&] {
             // Asks for more than the page: the load must not have failed, and the seeded forum
             // must have given it at least one article.
             ForumModerationPage *desk = loadedPage<ForumModerationPage>(router);
             return desk && !desk->hasFailed() && !desk->articles().isEmpty();
         }},
        {"community-console-store-operations", "academy-store-operations-",
         [&] { return loadedPage<CommunityStoreOperationPage>(router) != nullptr; }},
        {"community-console-promotion", "academy-master-dean-", [&] {
             AcademyMasterPage *master = loadedPage<AcademyMasterPage>(router);
             // The writer is a dean two deans short of applying.
             return master && master->status() && master->status()->isDean && !master->status()->isMaster;
         }},
    };
    // Every round starts and ends on the console. A desk that did not go back would leave the next
    // tile out of reach.
    for (const Desk &desk : desks) {
        SCOPED_TRACE(desk.tile);
        auto *tile = qobject_cast<QPushButton *>(e2e::waitObject(console, QLatin1String(desk.tile)));
        ASSERT_TRUE(tile);
        e2e::click(tile);
        ASSERT_TRUE(desk.loaded());
        e2e::windowPicture(*window, QLatin1String(desk.picture) + tag);
        router->maybePop();
        // Looked up again after going back, because the next tile is searched for inside this page
        // and an older pointer might no longer be the one shown.
        console = loadedPage<CommunityConsolePage>(router);
        ASSERT_TRUE(console);
    }

    // The reader owns 夜航书院 and is a certified master: the programme's figures.
    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("reader@example.org"), QStringLiteral("inkvale-demo"))));
    // Drops the console opened as the writer, so the reader's console does not lie on top of it.
    router->pop();
    router->push(QStringLiteral("/community/c-night/console"));
    console = loadedPage<CommunityConsolePage>(router);
    ASSERT_TRUE(console);
    ASSERT_TRUE(console->shownEntries().contains(CommunityConsoleEntry::promotion));
    e2e::click(e2e::waitObject(console, QStringLiteral("community-console-promotion")));
    AcademyMasterPage *master = loadedPage<AcademyMasterPage>(router);
    // The status is tested before it is read, since it can still be empty when the page has been
    // found.
    ASSERT_TRUE(master && master->status() && master->status()->isMaster);
    EXPECT_FALSE(master->warning().has_value());
    e2e::windowPicture(*window, QStringLiteral("academy-master-figures-") + tag);
    // The 90-day window reloads the figures; an academy's row opens its performance.
    e2e::click(e2e::waitObject(master, QStringLiteral("academy-master-window-90")));
    // Both conditions are needed: the chosen window alone does not show that its figures have
    // arrived, and a page at rest may still show the earlier window.
    ASSERT_TRUE(test::waitUntil([&] { return !master->isLoading() && master->days() == 90; }, 20000));
    EXPECT_FALSE(master->warning().has_value());
    const QList<test::FakeRequest> summaries = backEnd.requests(QStringLiteral("GET"), QStringLiteral("/academy/master/promotion-summary"));
    ASSERT_FALSE(summaries.isEmpty());
    // Looks at the last summary request, because the first load has already made one before the
    // window was changed.
    EXPECT_TRUE(summaries.last().queryItems.contains(std::pair<QString, QString>(QStringLiteral("days"), QStringLiteral("90"))));
    // Waits until the row can be used, not merely until it is there, so the click is not lost on a
    // disabled one.
    e2e::click(e2e::waitEnabled(master, QStringLiteral("academy-master-academy-0")));
    ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("academy-master-performance-traffic")));
    e2e::windowPicture(*window, QStringLiteral("academy-master-performance-") + tag);
    // The performance opens as a sheet over the page, so it has to close before the router goes
    // back to the console.
    ASSERT_TRUE(e2e::closeTopSheet(window));
    router->maybePop();
    console = loadedPage<CommunityConsolePage>(router);
    ASSERT_TRUE(console);

    // Dissolving asks for the academy's name, then the community home shows.
    e2e::click(e2e::waitObject(console, QStringLiteral("community-console-dissolve")));
    // The field and the button are searched for from the window, because the question is shown
    // apart from the console page.
    auto *name = qobject_cast<QLineEdit *>(e2e::waitObject(window, QStringLiteral("community-dissolve-field")));
    ASSERT_TRUE(name);
    QWidget *confirm = e2e::waitObject(window, QStringLiteral("community-dissolve-confirm"));
    ASSERT_TRUE(confirm);
    // The two calls add up: after 夜航 the button must still be disabled, and adding 书院 completes
    // 夜航书院, the academy's name, which enables it.
    e2e::typeText(name, QStringLiteral("夜航"));
    EXPECT_FALSE(confirm->isEnabled()) << "a part of the name dissolves";
    e2e::typeText(name, QStringLiteral("书院"));
    e2e::windowPicture(*window, QStringLiteral("academy-dissolve-") + tag);
    e2e::click(e2e::waitEnabled(window, QStringLiteral("community-dissolve-confirm")));
    ASSERT_TRUE(e2e::shownPage<CommunityHomePage>(router));
    // Exactly one request, so a single confirmation does not dissolve twice.
    EXPECT_EQ(backEnd.requests(QStringLiteral("DELETE"), QStringLiteral("/community/c-night")).size(), 1);

    // Platform staff: the verification review from the same console.
    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("staff@example.org"), QStringLiteral("inkvale-demo"))));
    router->pop();
    router->push(QStringLiteral("/community/c-qingdeng/console"));
    console = loadedPage<CommunityConsolePage>(router);
    ASSERT_TRUE(console);
    // The same academy's console as in the first part, now with an entry for staff.
    ASSERT_TRUE(console->shownEntries().contains(CommunityConsoleEntry::verificationReview));
    e2e::click(e2e::waitObject(console, QStringLiteral("community-console-verification-review")));
    CommunityVerificationReviewPage *review = loadedPage<CommunityVerificationReviewPage>(router);
    ASSERT_TRUE(review);
    // The walk has only opened the verification desk and filed nothing there, so the one
    // application comes from the seeded data.
    EXPECT_EQ(review->applications().items.size(), 1);
    e2e::windowPicture(*window, QStringLiteral("academy-verification-review-") + tag);

    // Signed out, the master page at its address asks for a sign-in.
    blockingWait(session->signOut());
    router->push(QStringLiteral("/academy/master"));
    master = loadedPage<AcademyMasterPage>(router);
    ASSERT_TRUE(master);
    // Without a session the page still finishes loading and holds an error in place of the
    // figures.
    ASSERT_TRUE(master->errorText().has_value());
    // A Chinese screen shows the client's own sentence, an English one the catalogue's.
    const QString signIn = look.chinese ? QStringLiteral("该操作需要先登录。") : appText(MessageKeys::communityAuthRequired);
    EXPECT_EQ(*master->errorText(), signIn);
    // The reason is not shown bare: the page puts it into the load-failed message as its error
    // value. If that text is missing, the texts on screen are printed.
    EXPECT_TRUE(e2e::shownTexts(master).contains(appText(MessageKeys::academyMasterLoadFailed, {{QStringLiteral("error"), signIn}})))
        << e2e::shownTexts(master).toStdString();
    e2e::windowPicture(*window, QStringLiteral("academy-master-signed-out-") + tag);
}

// Runs the whole walk once for each look, and the look gives the run its name.
INSTANTIATE_TEST_SUITE_P(Looks, AcademyGovernanceTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace academy_governance_test
