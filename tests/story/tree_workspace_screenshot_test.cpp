/*
 * Drives a synthetic rhythm workspace through the preset, language and window width combinations,
 * opening the display sheet at width 1000 and the outline drawer at 600. It waits for the outline
 * and canvas to be ready, unfolds or folds a stage, then grabs the window. Pictures reach disk
 * only when INKVALE_SCREENSHOT_DIR is set, but the readiness checks and the pixel check of the
 * drawer run either way.
 */
#include "tree_workspace_test_support.h"

#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "features/story/presentation/tree_display_settings_sheet.h"
#include "features/story/presentation/tree_outline_drawer.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace tree_workspace_screenshot_test {

void save(QWidget &widget, const QString &name) {
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Eight short rounds rather than one, because handling an event can post further events or layout
// requests that a single pass could leave for later.
void settle() {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(2);
    }
}

// The display sheet and the zoom controls on a wide window, the drawer on a narrow one, in
// both themes and languages.
TEST(TreeWorkspaceScreenshotTest, SheetControlsAndDrawerInBothThemesAndLanguages) {
    CanvasViewController::animationsEnabled = false;
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
        for (const char *language : {"en", "zh"}) {
            const bool chinese = QLatin1String(language) == QLatin1String("zh");
            AppLanguage::setOverride(QLocale(QString::fromLatin1(language)));
            const QString suffix = QString::fromLatin1(preset) + QLatin1Char('-') + QString::fromLatin1(language);
            // A new folder for each preset and language keeps preferences saved in one combination
            // out of the next. It is declared before the store, so it is removed after the store's
            // local handle has gone.
            QTemporaryDir folder;
            const auto store = std::make_shared<RhythmTreeViewPreferencesStore>(
                std::make_shared<FileAppPreferences>(folder.filePath(QStringLiteral("preferences.ini"))));
            RhythmTreeWorkspaceController controller;

            for (const int width : {1000, 600}) {
                // The window is declared inside the width loop and the controller outside it, so
                // the workspace, a child of the window, is destroyed before the controller it
                // points to.
                QWidget window;
                new QVBoxLayout(&window);
                window.layout()->setContentsMargins(0, 0, 0, 0);
                window.resize(width, 640);
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                auto *workspace = new SyntheticTreeWorkspace(TreeWorkspaceKind::rhythm, &controller, store, "g1",
                                                             syntheticTree({3, 2, 4}, {}, chinese), &window);
                window.layout()->addWidget(workspace);
                ASSERT_TRUE(waitUntil([&] { return workspace->outlineStateReady() && workspace->canvasGeneration() > 0; }));
                settle();
                // The rhythm kind names s1, s2 and s3 as folded by default. From that state this
                // toggle opens s1 with its three beats, while the other two stages stay folded.
                workspace->_toggleCollapse("s1");
                settle();
                if (width == 1000) {
                    controller.showDisplaySettings();
                    ASSERT_TRUE(waitUntil([&] { return workspace->displaySettingsSheet() != nullptr; }));
                    settle();
                    save(window, QStringLiteral("tree-workspace-sheet-") + suffix);
                    // The sheet has to go before the second picture, which shows the same window
                    // without it.
                    AppSheetFrame::topmostIn(&window)->reject();
                    settle();
                    save(window, QStringLiteral("tree-workspace-") + suffix);
                } else {
                    controller.showOutline();
                    auto *drawer = qobject_cast<TreeOutlineDrawer *>(AppSheetFrame::topmostIn(&window));
                    ASSERT_NE(drawer, nullptr);
                    // The panel's x reaches 0 once it has slid fully in. Sampling earlier could
                    // hit the barrier instead of the panel.
                    ASSERT_TRUE(waitUntil([&] { return drawer->panel()->x() == 0; }));
                    settle();
                    save(window, QStringLiteral("tree-workspace-drawer-") + suffix);
                    // The barrier darkens the page; the panel is painted in its own colour.
                    const QImage picture = window.grab().toImage();
                    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
                    // The sample lies 4 pixels inside the panel's right edge and 40 above the
                    // bottom of the 640 high window. An exact colour match shows that the barrier
                    // does not tint the panel.
                    EXPECT_EQ(picture.pixelColor(drawer->panel()->width() - 4, 600), colors.surfaceContainerLowest);
                    drawer->reject();
                }
            }
        }
    }
    // The language override and the theme are shared by the whole process, so both go back to
    // their defaults for the tests that run afterwards.
    AppLanguage::setOverride(std::nullopt);
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace tree_workspace_screenshot_test
