// An academy's page in the academy dialog of the running program: its tab strip sits right under
// the cover header, never over the academy's name: on every tab, after a scroll back to the top,
// and once the page has been built again in place.
#include "e2e_community_walk.h"
#include "e2e_demo_session.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"

#include "app/navigation/app_router.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "features/community/presentation/community_detail_page.h"
#include "shared/presentation/shared_text.h"
#include "test_support.h"

#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace academy_page_look_test {

QRect globalBox(QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

// The writer signed in on the bookshelf with the demo academies, forums, store and submissions,
// the academy dialog open from the top bar.
class AcademyPageLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), now);
        backEnd.forum().seedDemo(now);
        backEnd.store().seedDemo(backEnd.accounts(), now);
        backEnd.submissions().seedDemo(backEnd.accounts(), backEnd.community(), now);
        ASSERT_TRUE(demo.startOnTheBookshelf());
        window = demo.window.get();
        e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-academy")));
        dialog = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-academy"));
        auto *navigator = dialog ? dialog->findChild<AppNavigatorView *>() : nullptr;
        ASSERT_TRUE(navigator);
        router = navigator->router();
    }

    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo{backEnd};
    QWidget *window = nullptr;
    QWidget *dialog = nullptr;
    AppRouter *router = nullptr;
};

TEST_F(AcademyPageLookTest, TheTabStripSitsUnderTheHeaderOnEveryTab) {
    // As the author goes there: the card of the academy on the community home.
    QWidget *card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        card = e2e::shownObject(dialog, QStringLiteral("community-mine-academy-c-qingdeng"));
        return card != nullptr;
    }, 20000)) << "the community home shows no card of 青灯书院";
    e2e::click(card);
    CommunityDetailPage *academy = e2e::shownPage<CommunityDetailPage>(router, [](CommunityDetailPage *page) { return page->showsContent(); });
    ASSERT_TRUE(academy);
    auto *strip = academy->findChild<CommunitySegmentTabBar *>();
    auto *scroll = academy->findChild<QScrollArea *>(QStringLiteral("community-detail-scroll"));
    ASSERT_TRUE(strip && scroll);

    const auto expectUnderTheHeader = [&](const char *when) {
        SCOPED_TRACE(when);
        QWidget *header = nullptr;
        QWidget *name = nullptr;
        // The header is built once the academy has come; the strip follows on the next turn.
        const bool placed = test::waitUntil([&] {
            header = academy->findChild<QWidget *>(QStringLiteral("community-detail-header"));
            name = header ? header->findChild<QWidget *>(QStringLiteral("community-detail-name")) : nullptr;
            return name && name->isVisible() && strip->isVisible() &&
                   globalBox(strip).top() == globalBox(header).bottom() + 1;
        }, 3000);
        ASSERT_TRUE(header && name) << "no header";
        EXPECT_TRUE(placed) << "the strip's top is at " << globalBox(strip).top() << ", the header ends at "
                            << globalBox(header).bottom();
        EXPECT_FALSE(globalBox(strip).intersects(globalBox(name))) << "the strip covers the academy's name";
    };
    expectUnderTheHeader("loaded");
    for (const CommunityDetailTab tab : {CommunityDetailTab::works, CommunityDetailTab::featured, CommunityDetailTab::members,
                                         CommunityDetailTab::activity}) {
        academy->selectTab(tab);
        expectUnderTheHeader(("tab " + std::to_string(int(tab))).c_str());
    }
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    scroll->verticalScrollBar()->setValue(0);
    expectUnderTheHeader("scrolled back");
    // The page built again in place: in the other language, and reloaded.
    demo.applyLook("night_voyage", true);
    expectUnderTheHeader("in Chinese");
    QTest::keyClick(academy, Qt::Key_F5);
    ASSERT_TRUE(test::waitUntil([&] { return academy->showsContent() && !academy->isLoading(); }, 20000));
    expectUnderTheHeader("reloaded");
}

// The owner's review queue in the panel's width: its filter labels show whole ("Needs revision",
// not "Needs r…"); the bar scrolls sideways where the panel is narrower.
TEST_F(AcademyPageLookTest, TheReviewQueueFiltersShowTheirWholeLabels) {
    router->push(QStringLiteral("/social/review-community/c-qingdeng"));
    auto *filters = qobject_cast<CommunitySegmentTabBar *>(e2e::waitObject(dialog, QStringLiteral("review-filters")));
    ASSERT_TRUE(filters);
    ASSERT_EQ(filters->segments().size(), 4);
    EXPECT_EQ(filters->segments().at(2)->text(), QStringLiteral("Needs revision"));
    const QFontMetrics bold(sharedSizedFont(12.5, 700));
    EXPECT_TRUE(test::waitUntil([&] {
        for (const CommunitySegment *segment : filters->segments()) {
            if (!segment->isVisible() || bold.horizontalAdvance(segment->text()) > segment->width() - 8) return false;
        }
        return true;
    })) << "a label is cut: \"" << filters->segments().at(2)->text().toStdString() << "\" in "
        << filters->segments().at(2)->width() << " px";
}

} // namespace academy_page_look_test
