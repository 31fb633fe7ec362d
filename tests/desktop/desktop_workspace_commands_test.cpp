/*
 * Checks the desktop workspace's shortcuts, command palette and utility dialogs by driving the
 * commands object of a shell in a fixture window. Some tests call the commands object directly and
 * compare its chord map, palette ids or dialog geometry; others send key presses and clicks and
 * poll until the window catches up. Coroutines that stay pending while a dialog is open are
 * detached so that the test can operate that dialog, and short ones are awaited in place. Order
 * matters within the tests, since tabs, stored bindings and the open-dialog flag carry over from
 * one step to the next.
 */
#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_logical_keys.h"
#include "app/desktop/desktop_shortcut_dialogs.h"
#include "app/desktop/desktop_workspace_commands.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_writing_mode_controller.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "desktop_workspace_test_support.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

class DesktopWorkspaceCommandsTest : public ::testing::Test {
protected:
    DesktopWorkspaceFixture f;
    DesktopWorkspaceCommands *commands() const { return f.shell()->commands(); }

    // Searches the window afresh on each call and gives null when no palette exists, so tests use
    // it to detect both opening and closing.
    DesktopCommandPaletteBody *palette() const { return f.window.findChild<DesktopCommandPaletteBody *>(); }
    // Asks for the palette content directly, without showing a dialog, and keeps the entries'
    // order. Missing content gives an empty list.
    QStringList paletteIds(bool quickSwitch) {
        const auto content = blockingWait(commands()->_paletteContent(quickSwitch));
        QStringList ids;
        if (content) {
            for (const DesktopPaletteEntry &entry : content->entries) ids << entry.id;
        }
        return ids;
    }
    // Creates a work whose source type is model_essay. The palette test expects such a work to be
    // left out of the list.
    PlumetWork sample(const QString &title) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.sourceType = QStringLiteral("model_essay");
        return blockingWait(f.repository()->createWork(draft));
    }
};

// Quick switch is deliberately rebound to Ctrl+S, the chord that save must keep. The clash has to
// end with save as the owner and no second entry for the chord.
TEST_F(DesktopWorkspaceCommandsTest, FixedChordsWinAndEveryChordHasOneShortcut) {
    DesktopShortcutBinding ctrlS;
    ctrlS.keyId = DesktopLogicalKeys::letter('s');
    ctrlS.control = true;
    DesktopShortcutBindings bindings = DesktopShortcutStore::defaults(false);
    bindings.insert(DesktopShortcutStore::quickSwitch, ctrlS);
    commands()->setShortcutBindings(bindings);

    const auto map = commands()->_shortcutCallbacks();
    QList<QKeySequence> sequences;
    for (const auto &[sequence, command] : map) sequences << sequence;
    // A set drops duplicates, so the sizes match only when no sequence occurs twice.
    EXPECT_EQ(QSet<QKeySequence>(sequences.begin(), sequences.end()).size(), sequences.size());
    // The lambda declares no return type, so both returns must deduce to QString.
    const auto commandOf = [&](const QKeySequence &sequence) {
        for (const auto &[s, command] : map) {
            if (s == sequence) return command;
        }
        return QString();
    };
    EXPECT_EQ(commandOf(QKeySequence(QStringLiteral("Ctrl+S"))), DesktopWorkspaceCommands::saveCommand);
    EXPECT_EQ(commandOf(QKeySequence(QStringLiteral("F1"))), DesktopWorkspaceCommands::helpCommand);
    EXPECT_EQ(commandOf(QKeySequence(QStringLiteral("Ctrl+Shift+P"))), DesktopShortcutStore::commandPalette);
    EXPECT_EQ(commandOf(QKeySequence(QStringLiteral("Ctrl+Shift+Return"))), DesktopShortcutStore::toggleImmersive);
    // One shortcut object per map entry: a chord lost in a clash must not leave an extra object
    // behind.
    EXPECT_EQ(commands()->shortcuts().size(), map.size());
    for (QShortcut *shortcut : commands()->shortcuts()) EXPECT_TRUE(shortcut->autoRepeat());
}

TEST_F(DesktopWorkspaceCommandsTest, AChordRecordedInTheSettingsWorksAtOnce) {
    // Qt delivers a window shortcut only while its window is active, so F1 would go unanswered
    // without this step. The same is repeated before Ctrl+K, after the dialogs have closed.
    QApplication::setActiveWindow(&f.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    QTest::keyClick(&f.window, Qt::Key_F1);
    ASSERT_TRUE(waitUntil([&] { return f.window.findChild<DesktopShortcutSettingsBody *>() != nullptr; }));
    auto *settings = f.window.findChild<DesktopShortcutSettingsBody *>();
    settings->chordButton(DesktopShortcutStore::commandPalette)->click();
    // Waits for focus as well as existence, so the chord is sent only once the capture body is
    // ready for keys.
    ASSERT_TRUE(waitUntil([&] {
        auto *capture = f.window.findChild<DesktopShortcutCaptureBody *>();
        return capture && capture->hasFocus();
    }));
    QTest::keyClick(f.window.findChild<DesktopShortcutCaptureBody *>(), Qt::Key_K, Qt::ControlModifier);
    // The settings button shows the recorded chord before Save is clicked; the commands object is
    // checked for it only afterwards.
    ASSERT_TRUE(waitUntil([&] { return settings->chordButton(DesktopShortcutStore::commandPalette)->text() == QStringLiteral("Ctrl + K"); }));
    settings->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto binding = commands()->_shortcutBindings().value(DesktopShortcutStore::commandPalette);
        return binding && binding->keyId == DesktopLogicalKeys::letter('k');
    }));
    // Stored for the next start, and in effect now.
    const DesktopShortcutBindings stored = blockingWait(DesktopShortcutStore().read(false));
    EXPECT_EQ(stored.value(DesktopShortcutStore::commandPalette)->keyId, DesktopLogicalKeys::letter('k'));
    ASSERT_TRUE(waitUntil([&] { return !f.window.findChild<DesktopShortcutSettingsBody *>(); }));
    QApplication::setActiveWindow(&f.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    QTest::keyClick(&f.window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return palette() != nullptr; }));
    // This entry tells the two palette modes apart: the full palette starts with commands, while
    // quick switch lists only works and chapters.
    EXPECT_EQ(palette()->_filteredEntries().first().id, QStringLiteral("quick-switch"));
    QTest::keyClick(palette()->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !palette(); }));
}

// Four works exist, but only Alpha may appear: Shelved is archived, Binned is deleted and Essay is
// a sample.
TEST_F(DesktopWorkspaceCommandsTest, ThePaletteListsOnlyWorksThatCanOpenAndTheActiveWorksChapters) {
    const PlumetWork alpha = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}, {"Two", PlumetChapterKind::chapter}});
    const PlumetWork shelved = f.makeWork(QStringLiteral("Shelved"));
    const PlumetWork binned = f.makeWork(QStringLiteral("Binned"));
    sample(QStringLiteral("Essay"));
    blockingWait(f.repository()->archiveWork(shelved.id));
    blockingWait(f.repository()->deleteWork(binned.id));
    // List comparison is order-sensitive, so these ids must stay in display order. They are split
    // from the tail because save appears between the two once a tab is open.
    const QStringList commandIds = {"quick-switch", "home", "shortcuts", "new-work", "toggle-immersive", "toggle-focus",
                                    "toggle-typewriter"};
    const QStringList tail = {"settings", "user"};
    const QString one = f.chapterId(alpha.id, 0);
    const QString two = f.chapterId(alpha.id, 1);

    struct Row {
        const char *name;
        bool withTab;
        bool quickSwitch;
        QStringList ids;
    };
    // The rows without a tab must come first, because the tab opened by the third row is still
    // there for the fourth.
    const std::vector<Row> rows = {
        {"no tab: no save, no chapters", false, false, commandIds + tail + QStringList{"work:" + alpha.id}},
        {"quick switch without a tab: works only", false, true, {"work:" + alpha.id}},
        {"a tab: save and its chapters", true, false,
         commandIds + QStringList{"save"} + tail + QStringList{"work:" + alpha.id, "chapter:" + one, "chapter:" + two}},
        {"quick switch with a tab", true, true, {"work:" + alpha.id, "chapter:" + one, "chapter:" + two}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.withTab) {
            // Opening Alpha lands on its second chapter, Two at index 1, so the wait is for that
            // location and not for One.
            blockingWait(f.shell()->_openWork(alpha));
            ASSERT_TRUE(f.waitForLocation(chapterLocation(alpha.id, two)));
        }
        EXPECT_EQ(paletteIds(row.quickSwitch), row.ids);
    }
}

TEST_F(DesktopWorkspaceCommandsTest, AChoiceAfterTheWorkspaceMovedIsDropped) {
    const PlumetWork alpha = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}});
    const QString alphaChapter = chapterLocation(alpha.id, f.chapterId(alpha.id, 0));
    // The moved round has to run first: it expects no tabs at all, and the other round opens one.
    for (const bool moveFirst : {true, false}) {
        SCOPED_TRACE(moveFirst ? "moved" : "stayed");
        f.runtime->router()->go(QStringLiteral("/settings"));
        ASSERT_TRUE(f.waitForLocation(QStringLiteral("/settings")));
        // Detached because the palette's run lasts until a choice or dismissal, which this test
        // itself supplies below.
        detachTask(commands(), commands()->_openCommandPalette(true));
        ASSERT_TRUE(waitUntil([&] { return palette() != nullptr; }));
        if (moveFirst) {
            f.runtime->router()->go(QStringLiteral("/home"));
            ASSERT_TRUE(f.waitForLocation(QStringLiteral("/home")));
        }
        QTest::keyClick(palette()->searchField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !palette(); }));
        if (moveFirst) {
            // A closed palette does not prove that nothing was opened, so a late navigation gets
            // 50 ms to show itself before the location is checked.
            QTest::qWait(50);
            EXPECT_EQ(f.location(), QStringLiteral("/home"));
            EXPECT_TRUE(f.tabIds().isEmpty());
        } else {
            EXPECT_TRUE(f.waitForLocation(alphaChapter));
        }
    }
}

TEST_F(DesktopWorkspaceCommandsTest, UtilityDialogsOpenOneAtATimeAtTheRightEdge) {
    struct Row {
        QSize window;
        bool immersive;
        QRect box;
    };
    // The box touches the window's right edge and starts 50 below the top, or at 0 when immersive.
    // A 300-wide window still gets a width of 320, so x is 300 - 320 = -20. A 200-high window
    // leaves 150, but the height stays at 240.
    const std::vector<Row> rows = {
        {{300, 600}, false, QRect(-20, 50, 320, 550)},
        {{2000, 900}, false, QRect(1580, 50, 420, 850)},
        {{2000, 900}, true, QRect(1580, 0, 420, 900)},
        {{1000, 200}, false, QRect(580, 50, 420, 240)},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(DesktopWorkspaceCommands::utilityDialogGeometry(row.window, row.immersive), row.box);
    }

    detachTask(commands(), commands()->_openUtility(DesktopUtilityPanel::settings));
    // Checked without polling, so the flag must already be set when detachTask returns. That is
    // what lets the next call be turned away.
    ASSERT_TRUE(commands()->_utilityOpen());
    blockingWait(commands()->_openUtility(DesktopUtilityPanel::user)); // ignored at once
    EXPECT_FALSE(f.window.findChild<QWidget *>(QStringLiteral("desktop-utility-dialog-user")));
    QWidget *dialog = f.window.findChild<QWidget *>(QStringLiteral("desktop-utility-dialog-settings"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->geometry() == DesktopWorkspaceCommands::utilityDialogGeometry(f.window.size(), false); }));
    ASSERT_TRUE(dialog->findChild<QWidget *>(QStringLiteral("desktop-mobile-route-stack-settings")));
    EXPECT_TRUE(DesktopUtilityDialogScope::isInside(dialog->findChild<QWidget *>(QStringLiteral("desktop-mobile-route-stack-settings"))));
    // A language chosen inside the dialog renames its title and close button at once.
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("desktop-utility-title"));
    // The same label pointer is read after each language change, so the title must be updated in
    // place and not rebuilt.
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Settings"));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh")));
    EXPECT_EQ(title->text(), QStringLiteral("设置"));
    EXPECT_EQ(dialog->findChild<QToolButton *>(QStringLiteral("desktop-utility-close"))->accessibleName(), QStringLiteral("关闭"));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
    EXPECT_EQ(title->text(), QStringLiteral("Settings"));
    dialog->findChild<QToolButton *>(QStringLiteral("desktop-utility-close"))->click();
    ASSERT_TRUE(waitUntil([&] { return !commands()->_utilityOpen(); }));
    detachTask(commands(), commands()->_openUtility(DesktopUtilityPanel::user));
    ASSERT_TRUE(waitUntil([&] { return f.window.findChild<QWidget *>(QStringLiteral("desktop-utility-dialog-user")) != nullptr; }));
    QWidget *user = f.window.findChild<QWidget *>(QStringLiteral("desktop-utility-dialog-user"));
    // A press the moment the dialog is gone, before its run has resumed, opens the next one.
    AppSheetFrame *layer = nullptr;
    // Climbs from the dialog through its parents and stops at the nearest AppSheetFrame, whose
    // finished signal is needed next.
    for (QWidget *w = user; w && !layer; w = w->parentWidget()) layer = qobject_cast<AppSheetFrame *>(w);
    ASSERT_TRUE(layer);
    // Reopening from inside the finished signal hits the gap between the dialog closing and its
    // coroutine resuming.
    QObject::connect(layer, &AppSheetFrame::finished, commands(),
                     [&] { detachTask(commands(), commands()->_openUtility(DesktopUtilityPanel::settings)); });
    user->findChild<QToolButton *>(QStringLiteral("desktop-utility-close"))->click();
    QWidget *again = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // A closed settings dialog may still be in the widget tree under the same name, so only a
        // visible one counts as the new dialog.
        for (QWidget *w : f.window.findChildren<QWidget *>(QStringLiteral("desktop-utility-dialog-settings"))) {
            if (w->isVisible()) again = w;
        }
        return again != nullptr;
    })) << "the press was dropped";
    // The earlier run's cleanup must not clear the flag that now belongs to the newer dialog.
    EXPECT_TRUE(commands()->_utilityOpen());
    again->findChild<QToolButton *>(QStringLiteral("desktop-utility-close"))->click();
    ASSERT_TRUE(waitUntil([&] { return !commands()->_utilityOpen(); }));
}

} // namespace
