// An academy's owner copies its cooperation link in the console; the link, opened as the running
// window opens one the host hands it, shows the public page, and its join button leads to the
// academy's page with the invite code.
#include "e2e_demo_session.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"

#include "app/navigation/app_router.h"
#include "app/shell/app_deep_link_navigation.h"
#include "app/shell/app_deep_link_resolver.h"
#include "features/community/presentation/community_cooperation_console_page.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/community/presentation/community_public_cooperation_page.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace cooperation_link_test {

// The page of that type shown in any window of the program (the utility dialog is one of its own).
// What the running window does with a link the host hands it (the test harness has no host).
void openLink(e2e::DemoSession &demo, const QString &link) {
    const std::optional<QString> location = AppDeepLinkResolver().resolve(QUrl(link));
    ASSERT_TRUE(location.has_value()) << link.toStdString();
    openExternalAppLocation(*demo.window->engine()->rootView()->router(), *location);
}

template <typename Page>
Page *shownPage() {
    Page *shown = nullptr;
    test::waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (Page *page : top->findChildren<Page *>()) {
                if (page->isVisible()) shown = page;
            }
        }
        return shown != nullptr;
    });
    return shown;
}

using e2e::Look;

class CooperationLinkTest : public ::testing::TestWithParam<Look> {};

TEST_P(CooperationLinkTest, TheCopiedLinkOpensThePublicPageWhoseJoinLeadsToTheAcademy) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    test::FakeMessageModel unused;
    backEnd.community().seedDemo(backEnd.accounts(), unused, QDateTime::currentMSecsSinceEpoch());
    backEnd.cooperation().seedDemo(backEnd.accounts(), backEnd.community());
    ASSERT_TRUE(demo.startOnTheBookshelf());
    demo.applyLook(look.preset, look.chinese);

    openLink(demo, QStringLiteral("inkvale://community/c-qingdeng/cooperation"));
    auto *console = shownPage<CommunityCooperationConsolePage>();
    ASSERT_TRUE(console);
    ASSERT_TRUE(test::waitUntil([&] { return !console->isLoading() && console->data().has_value(); }));
    e2e::windowPicture(*demo.window, QStringLiteral("cooperation-console-") + tag);
    e2e::click(console->findChild<QPushButton *>(QStringLiteral("community-cooperation-copy-link")));
    ASSERT_TRUE(test::waitUntil([] { return QApplication::clipboard()->text() == QStringLiteral("https://inkvale.app/alliance/QDSY2345"); }));

    openLink(demo, QApplication::clipboard()->text());
    auto *visitorPage = shownPage<CommunityPublicCooperationPage>();
    ASSERT_TRUE(visitorPage);
    ASSERT_TRUE(test::waitUntil([&] { return !visitorPage->isLoading() && visitorPage->data().has_value(); }));
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.cooperation().byCode(QStringLiteral("QDSY2345"))->pageViews == 1; }));
    e2e::windowPicture(*demo.window, QStringLiteral("cooperation-public-") + tag);

    e2e::click(visitorPage->findChild<QPushButton *>(QStringLiteral("community-public-cooperation-join")));
    auto *academy = shownPage<CommunityDetailPage>();
    ASSERT_TRUE(academy);
    EXPECT_EQ(backEnd.cooperation().byCode(QStringLiteral("QDSY2345"))->inviteClicks, 1);
    EXPECT_EQ(demo.window->engine()->rootView()->router()->currentLocation(), QStringLiteral("/community/c-qingdeng?inviteCode=QDSY2345"));
}

INSTANTIATE_TEST_SUITE_P(Looks, CooperationLinkTest,
                         ::testing::Values(Look{"warm_paper", false}, Look{"night_voyage", true}),
                         e2e::lookTestName);

} // namespace cooperation_link_test
