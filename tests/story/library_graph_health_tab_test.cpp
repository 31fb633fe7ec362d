/*
 * Drives one health tab through a failed run and then a successful one, using a work id whose row
 * is inserted only between the two. Both runs finish asynchronously, so the test polls running()
 * before inspecting widgets.
 */
#include "shared_kit_test_support.h"
#include "story_workspace_test_support.h"

#include "app/platform/platform_profile.h"
#include "features/ai/presentation/graph_health_report_sheet.h"
#include "features/library/presentation/library_graph_health_tab.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

TEST(LibraryGraphHealthTabTest, ShowsTheReportOrTheFailureWithARetryThatRunsAgain) {
    // The text checks below compare Chinese literals, so the language must be set before the tab
    // is constructed.
    AppLanguage::setOverride(QLocale(QStringLiteral("zh_CN")));
    const LocaleScope chinese{QStringLiteral("zh")};
    WorkspaceFixture fx;
    LibraryGraphHealthTab tab(fx.workspace, QStringLiteral("late-work"));
    EXPECT_TRUE(tab.running());
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("graph-health-progress")));
    ASSERT_TRUE(waitUntil([&] { return !tab.running(); }));
    ASSERT_TRUE(tab.retryButton());
    EXPECT_EQ(tab.retryButton()->text(), QStringLiteral("重新体检"));
    EXPECT_EQ(tab.retryButton()->accessibleName(), QStringLiteral("重新体检"));
    bool failureShown = false;
    for (const QLabel *label : tab.findChildren<QLabel *>()) failureShown |= label->text() == QStringLiteral("图谱体检运行失败");
    EXPECT_TRUE(failureShown);

    // Supplying the row before the click is what lets the same tab, still holding the same id,
    // succeed this time.
    putRow(fx.db(), QStringLiteral("story_works"), {{QStringLiteral("id"), SqlValue(QStringLiteral("late-work"))}});
    QTest::mouseClick(tab.retryButton(), Qt::LeftButton);
    // Must hold right after the click; otherwise the next wait could pass at once on the first
    // run's finished state.
    EXPECT_TRUE(tab.running());
    ASSERT_TRUE(waitUntil([&] { return !tab.running(); }));
    EXPECT_FALSE(tab.retryButton());
    const auto *content = tab.findChild<GraphHealthReportContent *>();
    // Stops here on null because the next line dereferences the pointer.
    ASSERT_TRUE(content);
    EXPECT_EQ(content->report().sections.size(), 6);
    AppLanguage::setOverride(std::nullopt);
}

} // namespace
