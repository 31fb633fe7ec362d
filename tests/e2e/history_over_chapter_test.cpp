/*
 * Opens a chapter's version history from the rail's more menu in the real window, then checks the
 * entries listed and that one Tab reaches the first of them. Three snapshots are stored up front
 * through the repository, and the passes over two themes and two languages only look at them, so
 * each expects the same three tiles. Every pass closes its sheet before the next begins. Pictures
 * are optional and no check depends on them.
 */
#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/app_appearance.h"
#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "features/library/presentation/reader_editor_history_sheets.h"
#include "features/library/presentation/reader_editor_more_menu.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The window as the author sees it; saved when INKVALE_SCREENSHOT_DIR is set.
void historyE2ePicture(QWidget &window, const QString &name) {
    // Widgets released with deleteLater need the explicit DeferredDelete call, as processEvents
    // alone may leave them alive and in the picture. Several rounds are run because handling one
    // event can post others.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // An unset variable reads as empty and ends the helper after the event rounds, which therefore
    // run either way. The folder has to exist already, since saving a picture does not create it.
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    // The sheet layer is a child of the window: one grab shows the page under its scrim.
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A new author's chapter with three stored versions; its history is opened from the
// workspace rail's more menu in both themes and both languages.
TEST(HistoryOverChapterTest, TheRailsMoreMenuOpensTheChaptersHistory) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    auto &services = window->engine()->rootView()->runtime()->services();
    auto notifier = services.get<AppSettingsNotifier>();

    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("Dawn broke over the salt flats."));
    // Typing is stored some time after the keys, so the test waits for the saved state before it
    // reads the chapter back and adds versions.
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));

    auto works = services.get<StoryWorkspaceRepository>();
    QString workId;
    for (QWidget *tab : window->findChildren<QWidget *>()) {
        // The work's id is the rest of the tab's object name: "desktop-tab-abc" would give "abc".
        // The accessible name picks the right tab.
        if (tab->isVisible() && tab->objectName().startsWith(QLatin1String("desktop-tab-")) &&
            e2e::accessibleName(tab) == QLatin1String("The Salt Road"))
            workId = tab->objectName().mid(QStringLiteral("desktop-tab-").size());
    }
    ASSERT_FALSE(workId.isEmpty());
    const QList<PlumetChapter> chapters = blockingWait(works->listChapters(workId));
    ASSERT_EQ(chapters.size(), 1);
    const QString chapterId = chapters.first().id;
    blockingWait(works->saveChapterSnapshot(chapterId, QStringLiteral("码头的灯一盏盏熄了，潮水漫过盐滩。\n\n第二段"),
                                            QStringLiteral("idle_checkpoint")));
    blockingWait(works->saveChapterSnapshot(chapterId, QStringLiteral("\nThe tide came in over the salt flats and the "
                                                                      "lamps of the harbour went out one by one.\n"),
                                            QStringLiteral("before_import")));
    // Stored last, so it is the newest version; the check on the first tile below expects the list
    // to start with it.
    blockingWait(works->saveChapterSnapshot(chapterId, QStringLiteral("Dawn."), QStringLiteral("autosave")));

    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const AppLocaleSetting language : {AppLocaleSetting::en, AppLocaleSetting::zh}) {
            const bool chinese = language == AppLocaleSetting::zh;
            const QString tag = QStringLiteral("%1_%2").arg(QLatin1String(preset), chinese ? QStringLiteral("zh") : QStringLiteral("en"));
            SCOPED_TRACE(tag.toStdString());
            e2e::applyLook(*notifier, preset, chinese);

            QWidget *more = nullptr;
            for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("desktop-rail-more-actions"))) {
                // Hidden buttons may carry the same object name, so only a visible one is taken.
                if (w->isVisible()) more = w;
            }
            ASSERT_TRUE(more);
            e2e::click(more);
            ReaderEditorMoreMenu *menu = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                for (auto *candidate : window->findChildren<ReaderEditorMoreMenu *>()) {
                    if (candidate->isVisible()) menu = candidate;
                }
                return menu != nullptr;
            }));
            QAction *history = menu->actionFor(ReaderEditorMoreAction::historyVersions);
            ASSERT_TRUE(history && history->isEnabled());
            EXPECT_EQ(history->text(), chinese ? QStringLiteral("历史版本") : QStringLiteral("Version history"));
            // Menu entries are actions and not widgets, so the click goes to the menu itself at
            // the centre of the entry's rectangle.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(history).center());

            ReaderEditorHistorySheet *sheet = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                AppSheetFrame *frame = AppSheetFrame::topmostIn(window.get());
                // Set anew on each poll, so a frame without the history sheet resets it to null.
                // Waiting for loading to end matters because the tiles are counted right after.
                sheet = frame ? frame->findChild<ReaderEditorHistorySheet *>() : nullptr;
                return sheet && !sheet->isLoading();
            }));
            // One tile for each stored snapshot: idle_checkpoint, before_import and autosave. The
            // text typed in the editor adds none.
            ASSERT_EQ(sheet->tiles().size(), 3);
            EXPECT_TRUE(sheet->tiles().first()->accessibleName().startsWith(chinese ? QStringLiteral("自动保存")
                                                                                    : QStringLiteral("Autosave")))
                << sheet->tiles().first()->accessibleName().toStdString();
            // The keyboard reaches the list from where the sheet put the focus (the offscreen
            // platform does not give the window back its activation when the menu closes).
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            // Qt reports no focus widget while the application has no active window, and the key
            // press below needs one as its target.
            ASSERT_TRUE(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == sheet->tiles().first(); }, 5000));
            historyE2ePicture(*window, QStringLiteral("main_window_history_") + tag);
            // A sheet left open would still be the topmost one in the next pass and be taken for
            // the newly opened one.
            AppSheetFrame::topmostIn(window.get())->reject();
            ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window.get()) == nullptr; }));
        }
    }
    // Reached once all four passes are done; the engine is stopped before the window, the delegate
    // and the data folder are destroyed.
    blockingWait(window->engine()->shutdown());
}

} // namespace
