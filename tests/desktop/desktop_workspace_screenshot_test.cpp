/*
 * One test walks a single shell through every pairing of two themes and two languages, four passes
 * in all, and saves or samples what it paints. Each pass shows the home, opens two works, provokes
 * the recovery dialog with an editor whose save fails, and closes both works again. The passes
 * share the shell, the window and the works, so each must leave no tab and no dirty editor behind.
 * Theme and language are set for the whole process, and the default appearance is put back at the
 * end.
 */
#include "app/app_appearance.h"
#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_save_recovery.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "desktop_workspace_test_support.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Lets layouts, deferred deletions and repaints run before a picture is taken.
void settle() {
    // Several rounds, because handling one event can post the next. Deferred deletions are sent
    // explicitly, since processEvents() called outside a running event loop does not deliver them.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The home, two open works and the recovery dialog in the light and the night theme, in
// English and Chinese (saved as pictures when INKVALE_SCREENSHOT_DIR is set). The bar paints
// in the theme's surface colour and marks the active tab with the primary colour.
TEST(DesktopWorkspaceScreenshotTest, TheWorkspaceFollowsTheThemeAndTheLanguage) {
    DesktopWorkspaceFixture f;
    DesktopWorkspaceShell *shell = f.shell();
    const PlumetWork alpha = f.makeWork(QStringLiteral("The Salt Road"), {{"Harbour", PlumetChapterKind::chapter}});
    const PlumetWork bravo = f.makeWork(QStringLiteral("夜航船"), {{"第一章", PlumetChapterKind::chapter}});

    for (const QString &preset : {QStringLiteral("default"), QStringLiteral("night_voyage")}) {
        // The name "default" is swapped for the preset id of the default state, while the other
        // name is used as it is. Both go without a background.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset == QLatin1String("default") ? AppAppearanceState::defaults().presetId : preset,
             .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            AppLanguage::setOverride(QLocale(language));
            blockingWait(LocalizationRuntime::current()->setLocale(language));
            const QString suffix = preset + QLatin1Char('-') + language;
            const SharedSchemeColors colors = SharedSchemeColors::current();

            blockingWait(shell->_navigateAway(QStringLiteral("/home")));
            test::windowWithSheets(f.window, QStringLiteral("workspace-home-") + suffix);

            // Alpha is opened last, so it is the active tab while the order stays Bravo, Alpha.
            blockingWait(shell->_openWork(bravo));
            blockingWait(shell->_openWork(alpha));
            ASSERT_EQ(f.tabIds(), QStringList({bravo.id, alpha.id}));
            ASSERT_TRUE(waitUntil([&] { return shell->bar()->workTab(alpha.id)->text() == alpha.title; }));
            settle();
            const QImage bar = shell->bar()->grab().toImage();
            // The sample lies at half the bar's width, two pixels below its top edge. Only the
            // colour is compared, as rgb() leaves out the alpha value.
            EXPECT_EQ(bar.pixelColor(bar.width() / 2, 2).rgb(), colors.surface.rgb()) << suffix.toStdString();
            DesktopBookmarkTab *active = shell->bar()->workTab(alpha.id);
            const QImage tab = active->grab().toImage();
            // The active mark is looked for in the lowest pixel row of the tab.
            EXPECT_EQ(tab.pixelColor(tab.width() / 2, tab.height() - 1).rgb(), colors.primary.rgb()) << suffix.toStdString();
            EXPECT_EQ(shell->bar()->homeTab()->text(), language == QLatin1String("en") ? QStringLiteral("Home") : QStringLiteral("首页"));
            test::windowWithSheets(f.window, QStringLiteral("workspace-two-works-") + suffix);

            ScriptedEditor failing(*f.registry(), alpha.id, OpenEditorSaveStatus::dirty, ScriptedEditor::Save::fails);
            bool left = false;
            // Not a blocking wait: the navigation ends only after the dialog is answered further
            // down. Shell and flag are passed as parameters because a coroutine keeps those in its
            // frame, while the captures of this temporary lambda would be gone after the first
            // suspension.
            detachTask([](DesktopWorkspaceShell *shell, bool *left) -> QCoro::Task<> {
                co_await shell->_navigateAway(QStringLiteral("/home"));
                *left = true;
            }(shell, &left));
            ASSERT_TRUE(waitUntil([&] {
                auto *dialog = f.window.findChild<QWidget *>(QStringLiteral("desktop-save-recovery-dialog"));
                return dialog && dialog->isVisible();
            }));
            test::windowWithSheets(f.window, QStringLiteral("workspace-recovery-") + suffix);
            f.window.findChild<QPushButton *>(QStringLiteral("desktop-save-recovery-stay"))->click();
            ASSERT_TRUE(waitUntil([&] { return left; }));
            // Still dirty, the editor would bring the dialog up again when Alpha is closed, and
            // the blocking wait would have nobody to answer it.
            failing.status = OpenEditorSaveStatus::clean;
            blockingWait(shell->_closeWork(alpha.id));
            blockingWait(shell->_closeWork(bravo.id));
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
