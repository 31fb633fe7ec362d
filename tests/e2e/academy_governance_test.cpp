// An academy's owner reaches the console from the academy's page and works its desks (join
// requests, moderation, going public, verification); platform staff review verifications.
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
#include "features/community/presentation/community_join_requests_page.h"
#include "features/community/presentation/community_public_application_page.h"
#include "features/community/presentation/community_verification_page.h"
#include "features/community/presentation/community_verification_review_page.h"
#include "features/community/presentation/moderation_queue_page.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "l10n/message_keys.h"
#include "test_support.h"

#include <QDateTime>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace academy_governance_test {

using e2e::Look;

class AcademyGovernanceTest : public ::testing::TestWithParam<Look> {};

// The academy dialog's router, the dialog opened from the top bar when it is not shown.
AppRouter *academyRouter(QWidget *window) {
    if (!e2e::shownObject(window, QStringLiteral("desktop-utility-dialog-academy"))) {
        e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-academy")));
    }
    QWidget *dialog = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-academy"));
    auto *navigator = dialog ? dialog->findChild<AppNavigatorView *>() : nullptr;
    return navigator ? navigator->router() : nullptr;
}

template <typename T>
T *loadedPage(AppRouter *router) {
    T *page = nullptr;
    test::waitUntil(
        [&] {
            QWidget *current = router->currentPage();
            page = current ? (qobject_cast<T *>(current) ? qobject_cast<T *>(current) : current->findChild<T *>()) : nullptr;
            return page && !page->isLoading();
        },
        20000);
    return page;
}

TEST_P(AcademyGovernanceTest, TheOwnerWorksTheDesksAndStaffReviewVerifications) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    test::FakeMessageModel unused;
    backEnd.community().seedDemo(backEnd.accounts(), unused, QDateTime::currentMSecsSinceEpoch());
    backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    backEnd.academyMaster().seedDemo(backEnd.accounts());
    backEnd.forum().seedDemo(QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(demo.startOnTheBookshelf());
    const auto session = demo.session;
    demo.applyLook(look.preset, look.chinese);
    QWidget *window = demo.window.get();

    AppRouter *router = academyRouter(window);
    ASSERT_TRUE(router);
    router->push(QStringLiteral("/community/c-qingdeng"));
    CommunityDetailPage *academy = loadedPage<CommunityDetailPage>(router);
    ASSERT_TRUE(academy);
    ASSERT_TRUE(academy->overflowEntryKeys().contains(QString(MessageKeys::communityConsoleEntry)));
    academy->runOverflowEntry(MessageKeys::communityConsoleEntry);
    CommunityConsolePage *console = loadedPage<CommunityConsolePage>(router);
    ASSERT_TRUE(console);
    EXPECT_TRUE(console->shownEntries().contains(CommunityConsoleEntry::publicListing));
    e2e::windowPicture(*window, QStringLiteral("academy-console-") + tag);

    struct Desk {
        const char *tile;
        const char *picture;
        std::function<bool()> loaded;
    };
    const QList<Desk> desks{
        {"community-console-join-requests", "academy-join-requests-", [&] { return loadedPage<CommunityJoinRequestsPage>(router) != nullptr; }},
        {"community-console-moderation-queue", "academy-moderation-", [&] { return loadedPage<ModerationQueuePage>(router) != nullptr; }},
        {"community-console-public-listing", "academy-public-", [&] { return loadedPage<CommunityPublicApplicationPage>(router) != nullptr; }},
        {"community-console-verification", "academy-verification-", [&] { return loadedPage<CommunityVerificationPage>(router) != nullptr; }},
        {"community-console-forum-moderation", "academy-forum-moderation-", [&] {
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
    for (const Desk &desk : desks) {
        SCOPED_TRACE(desk.tile);
        auto *tile = qobject_cast<QPushButton *>(e2e::waitObject(console, QLatin1String(desk.tile)));
        ASSERT_TRUE(tile);
        e2e::click(tile);
        ASSERT_TRUE(desk.loaded());
        e2e::windowPicture(*window, QLatin1String(desk.picture) + tag);
        router->maybePop();
        console = loadedPage<CommunityConsolePage>(router);
        ASSERT_TRUE(console);
    }

    // The reader owns 夜航书院 and is a certified master: the programme's figures.
    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("reader@example.org"), QStringLiteral("inkvale-demo"))));
    router->pop();
    router->push(QStringLiteral("/community/c-night/console"));
    console = loadedPage<CommunityConsolePage>(router);
    ASSERT_TRUE(console);
    ASSERT_TRUE(console->shownEntries().contains(CommunityConsoleEntry::promotion));
    e2e::click(e2e::waitObject(console, QStringLiteral("community-console-promotion")));
    AcademyMasterPage *master = loadedPage<AcademyMasterPage>(router);
    ASSERT_TRUE(master && master->status() && master->status()->isMaster);
    EXPECT_FALSE(master->warning().has_value());
    e2e::windowPicture(*window, QStringLiteral("academy-master-figures-") + tag);
    router->maybePop();
    ASSERT_TRUE(loadedPage<CommunityConsolePage>(router));

    // Platform staff: the verification review from the same console.
    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("staff@example.org"), QStringLiteral("inkvale-demo"))));
    router->pop();
    router->push(QStringLiteral("/community/c-qingdeng/console"));
    console = loadedPage<CommunityConsolePage>(router);
    ASSERT_TRUE(console);
    ASSERT_TRUE(console->shownEntries().contains(CommunityConsoleEntry::verificationReview));
    e2e::click(e2e::waitObject(console, QStringLiteral("community-console-verification-review")));
    CommunityVerificationReviewPage *review = loadedPage<CommunityVerificationReviewPage>(router);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->applications().items.size(), 1);
    e2e::windowPicture(*window, QStringLiteral("academy-verification-review-") + tag);
}

INSTANTIATE_TEST_SUITE_P(Looks, AcademyGovernanceTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace academy_governance_test
