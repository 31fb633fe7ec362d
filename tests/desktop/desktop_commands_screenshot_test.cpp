/*
 * Walks one workspace window through its tab bar, command palette, quick switch, shortcut dialogs
 * and settings dialog, and takes a capture at each stop for two presets in two languages. The same
 * shell lives through all four combinations, so each dialog must be gone before the next one
 * opens, or a lookup by type or name would find the old widget. Scripted editors registered before
 * the loop hold the bar's save states still for the whole run. The palette's surface colour is
 * compared by pixel; the other captures are taken without a comparison.
 */
#include "app/app_appearance.h"
#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_command_palette.h"
#include "app/desktop/desktop_shortcut_dialogs.h"
#include "app/desktop/desktop_workspace_commands.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "desktop_workspace_test_support.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The palette, the quick switch, the shortcut dialogs, a utility dialog and the bar with a
// dirty, a saving and a failed tab, in both themes and languages. The palette and the
// dialogs paint in the theme's surface colour.
TEST(DesktopCommandsScreenshotTest, CommandsAndTheBarFollowThemeAndLanguage) {
    DesktopWorkspaceFixture f;
    DesktopWorkspaceShell *shell = f.shell();
    DesktopWorkspaceCommands *commands = shell->commands();
    const PlumetWork alpha = f.makeWork(QStringLiteral("The Salt Road"), {{"Harbour", PlumetChapterKind::chapter}});
    // The titles give the tabs Latin text, Chinese text and literal markup, so the captures show
    // how each of them is drawn.
    const PlumetWork bravo = f.makeWork(QStringLiteral("夜航船"), {{"第一章", PlumetChapterKind::chapter}});
    const PlumetWork charlie = f.makeWork(QStringLiteral("<b>Marked</b>"), {{"One", PlumetChapterKind::chapter}});
    blockingWait(shell->_openWork(alpha));
    blockingWait(shell->_openWork(bravo));
    blockingWait(shell->_openWork(charlie));
    ASSERT_EQ(f.tabIds().size(), 3);
    // Each editor is tied to one work's id, which gives one tab per save state. They are declared
    // after the fixture and therefore destroyed before it.
    ScriptedEditor dirty(*f.registry(), alpha.id, OpenEditorSaveStatus::dirty, ScriptedEditor::Save::succeeds);
    ScriptedEditor saving(*f.registry(), bravo.id, OpenEditorSaveStatus::saving, ScriptedEditor::Save::succeeds);
    ScriptedEditor failed(*f.registry(), charlie.id, OpenEditorSaveStatus::failed, ScriptedEditor::Save::succeeds);
    // The shown work saves cleanly, so the palette opens without a recovery dialog.
    const auto paletteBody = [&] { return f.window.findChild<DesktopCommandPaletteBody *>(); };

    // "default" also serves as the label in the capture names; the preset id applied for it comes
    // from the defaults, while "night_voyage" is used as it stands.
    for (const QString &preset : {QStringLiteral("default"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset == QLatin1String("default") ? AppAppearanceState::defaults().presetId : preset,
             .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            // The override and the runtime's locale are two separate switches and must name the
            // same language. The second is a task and is waited for, so the bar is inspected after
            // the change.
            AppLanguage::setOverride(QLocale(language));
            blockingWait(LocalizationRuntime::current()->setLocale(language));
            const QString suffix = preset + QLatin1Char('-') + language;
            ASSERT_TRUE(waitUntil([&] {
                auto *marker = shell->bar()->findChild<QWidget *>(QStringLiteral("desktop-tab-save-status-") + charlie.id);
                return marker && marker->isVisible();
            }));
            test::windowWithSheets(f.window, QStringLiteral("bar-save-states-") + suffix);

            for (const bool quick : {false, true}) {
                // Started without waiting, because the test itself has to press the keys that
                // close the palette again.
                detachTask(commands, commands->_openCommandPalette(quick));
                ASSERT_TRUE(waitUntil([&] { return paletteBody() && paletteBody()->isVisible(); }));
                QTest::keyClick(paletteBody()->searchField(), Qt::Key_Down);
                const QImage shot = test::windowWithSheets(f.window, (quick ? QStringLiteral("quick-switch-") : QStringLiteral("palette-")) + suffix);
                const QWidget *surface = f.window.findChild<QWidget *>(QStringLiteral("desktop-command-palette"));
                // A point 6 pixels in from the right edge at half height, away from the middle of
                // the rows. On a surface of 600 by 400 it is (594, 200), then mapped to the window
                // because the capture shows the whole window.
                const QPoint inside = surface->mapTo(&f.window, QPoint(surface->width() - 6, surface->height() / 2));
                EXPECT_EQ(shot.pixelColor(inside).rgb(), SharedSchemeColors::current().surface.rgb()) << suffix.toStdString();
                QTest::keyClick(paletteBody()->searchField(), Qt::Key_Escape);
                ASSERT_TRUE(waitUntil([&] { return !paletteBody(); }));
            }

            detachTask(commands, commands->_openShortcutSettings());
            ASSERT_TRUE(waitUntil([&] { return f.window.findChild<DesktopShortcutSettingsBody *>(); }));
            auto *settings = f.window.findChild<DesktopShortcutSettingsBody *>();
            test::windowWithSheets(f.window, QStringLiteral("shortcut-settings-") + suffix);
            // The capture dialog opens over the settings dialog. Escape must close the upper one
            // alone, since the settings pointer is used again for its cancel button.
            settings->chordButton(DesktopShortcutStore::quickSwitch)->click();
            ASSERT_TRUE(waitUntil([&] { return f.window.findChild<DesktopShortcutCaptureBody *>(); }));
            test::windowWithSheets(f.window, QStringLiteral("shortcut-capture-") + suffix);
            QTest::keyClick(f.window.findChild<DesktopShortcutCaptureBody *>(), Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !f.window.findChild<DesktopShortcutCaptureBody *>(); }));
            settings->cancelButton()->click();
            ASSERT_TRUE(waitUntil([&] { return !f.window.findChild<DesktopShortcutSettingsBody *>(); }));

            detachTask(commands, commands->_openUtility(DesktopUtilityPanel::settings));
            // Waiting for the final geometry, not just for the dialog to exist, keeps the capture
            // from showing it half placed.
            ASSERT_TRUE(waitUntil([&] {
                auto *dialog = f.window.findChild<QWidget *>(QStringLiteral("desktop-utility-dialog-settings"));
                return dialog && dialog->geometry() == DesktopWorkspaceCommands::utilityDialogGeometry(f.window.size(), false);
            }));
            test::windowWithSheets(f.window, QStringLiteral("utility-settings-") + suffix);
            f.window.findChild<QWidget *>(QStringLiteral("desktop-utility-dialog-settings"))
                ->findChild<QToolButton *>(QStringLiteral("desktop-utility-close"))
                ->click();
            ASSERT_TRUE(waitUntil([&] { return !commands->_utilityOpen(); }));
        }
    }
    // All three editors report clean before the destructors run. The theme goes back to the
    // defaults because the service is one instance shared with later tests in the process.
    dirty.status = saving.status = failed.status = OpenEditorSaveStatus::clean;
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
