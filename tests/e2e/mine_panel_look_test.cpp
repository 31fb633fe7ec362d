// The person panel of the running program in English, signed in: the growth entry under the
// author's card shows the level's whole title in the panel's width, with its bar beside it.
#include "e2e_demo_session.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"

#include "features/growth/presentation/growth_level_badge.h"
#include "test_support.h"

#include <QProgressBar>

#include <gtest/gtest.h>

using namespace inkvale;

namespace mine_panel_look_test {

TEST(MinePanelLookTest, TheGrowthEntryShowsTheWholeLevelTitle) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    // 1240 XP: level 7, whose English title is the longest of the first ten.
    backEnd.growth().seedDemo(backEnd.accounts());
    ASSERT_TRUE(demo.startOnTheBookshelf());
    QWidget *window = demo.window.get();

    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-user")));
    QWidget *panel = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    ASSERT_TRUE(panel);
    QWidget *entry = e2e::waitObject(panel, QStringLiteral("mine-growth-entry"), 20000);
    ASSERT_TRUE(entry);
    auto *badge = entry->findChild<GrowthLevelBadge *>();
    auto *bar = entry->findChild<QProgressBar *>(QStringLiteral("mine-growth-progress"));
    ASSERT_TRUE(badge && bar);
    EXPECT_EQ(badge->label(), QStringLiteral("LV7 · Quill Bearer"));
    EXPECT_TRUE(test::waitUntil([&] { return badge->isVisible() && badge->shownText() == badge->label(); }))
        << "the badge shows \"" << badge->shownText().toStdString() << "\" in " << badge->width() << " px";
    EXPECT_GE(bar->width(), 48) << "the progress bar was squeezed out";
    e2e::windowPicture(*window, QStringLiteral("mine-panel-growth-entry"));
}

} // namespace mine_panel_look_test
