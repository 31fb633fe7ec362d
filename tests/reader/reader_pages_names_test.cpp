/*
 * Opens the reader through the library's router in a real window and walks its bars, contents
 * drawer and settings sheet once for each pairing of two languages and two themes. One runtime,
 * one window and one work serve the four passes, so a pass has to close the drawer and the sheet
 * it opened before the next one begins. At each stop it takes a picture and expects
 * unreachableControls to list nothing; the drawer's picture is also measured for contrast.
 */
#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/library/library_app_module.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_drawer.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/reader_app_module.h"
#include "features/story/data/story_workspace_repository.h"

#include "accessible_controls.h"
#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// The reader as the work page opens it, through its route in the library's router: its bars,
// the contents drawer and the settings sheet, light and night, English and Chinese (pictures
// when INKVALE_SCREENSHOT_DIR is set). Every control has a name and an action a screen reader
// can take.
TEST(ReaderPagesNamesTest, TheBarsDrawerAndSettingsSheetInEveryThemeAndLanguageNameTheirControls) {
    TempDataRoot root;
    LocaleScope english(QStringLiteral("en"));
    std::shared_ptr<AppRuntime> runtime =
        bootstrapModules({std::make_shared<LibraryAppModule>(), std::make_shared<ReaderAppModule>()});
    QWidget window;
    showRouter(window, *runtime, QSize(820, 900));
    auto works = runtime->services().get<StoryWorkspaceRepository>();
    ReaderStyleState style;
    style.immersive = false;
    blockingWait(runtime->services().get<ReaderLocalStateRepository>()->saveStyle(style));
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("The Bell Tower");
    const PlumetWork work = blockingWait(works->createWork(draft));
    const PlumetChapter one = blockingWait(works->addChapter(QStringLiteral("The City"), work.id));
    blockingWait(works->addChapter(QStringLiteral("The Harbour"), work.id));
    blockingWait(works->saveChapterMarkdownDocument(
        one.id, QStringList(6, QStringLiteral("Lamps came on along the walls, one after another.")).join(QStringLiteral("\n\n"))));

    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        LocaleScope scope(language);
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
            const QString suffix = language + QLatin1Char('-') + preset;
            SCOPED_TRACE(suffix.toStdString());
            // Going home first leaves the reader of the pass before; otherwise the wait below
            // could be met by that older page, drawn in another theme or language.
            runtime->router()->go(QStringLiteral("/home"));
            runtime->router()->pushNamed(QStringLiteral("reader-chapter"),
                                         {{QStringLiteral("workId"), work.id}, {QStringLiteral("chapterId"), one.id}});
            ReaderPage *page = nullptr;
            // The page is looked up again on each poll, because it need not exist right after the
            // push. The lambda writes through the captured pointer, so once the wait succeeds
            // `page` is the loaded reader.
            ASSERT_TRUE(waitUntil([&] {
                page = currentRoutePageOf<ReaderPage>(*runtime);
                return page && page->isLoaded() && page->chromeVisible();
            }));
            QTest::qWait(300);
            screenshot(window, QStringLiteral("reader-route-bars-") + suffix);
            EXPECT_EQ(unreachableControls(page), QStringList());

            QToolButton *contents = page->chrome()->button(QStringLiteral("reader-open-toc"));
            ASSERT_TRUE(contents && contents->isEnabled());
            contents->click();
            ASSERT_TRUE(waitUntil([&] { return page->drawer()->isOpen(); }));
            QTest::qWait(300);
            const QImage drawn = screenshot(window, QStringLiteral("reader-route-drawer-") + suffix);
            EXPECT_EQ(unreachableControls(page->drawer()), QStringList());
            // The chapter being read, selected, still reads at 4.5:1.
            QListWidget *toc = page->drawer()->toc()->list();
            // visualItemRect answers in the viewport's coordinates, while the picture covers the
            // whole window. A row at (0, 0) in a viewport placed at (20, 120) has to be sampled at
            // (20, 120). Row 0 is "The City", the chapter opened above.
            const QRect row = toc->visualItemRect(toc->item(0)).translated(toc->viewport()->mapTo(&window, QPoint(0, 0)));
            const QColor ground = groundOf(drawn, row);
            EXPECT_GE(AppThemeContrast::ratio(inkOn(drawn, row, ground), ground), 4.5) << "the current chapter's row";
            QTest::keyClick(page->drawer(), Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !page->drawer()->isOpen(); }));

            ASSERT_TRUE(waitUntil([&] { return page->chromeVisible(); }));
            page->chrome()->button(QStringLiteral("reader-chrome-settings"))->click();
            ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&window) != nullptr; }));
            QTest::qWait(300);
            windowWithSheets(window, QStringLiteral("reader-route-settings-") + suffix);
            EXPECT_EQ(unreachableControls(AppSheetFrame::topmostIn(&window)), QStringList());
            AppSheetFrame::topmostIn(&window)->reject();
            // The sheet must be gone before the next pass, whose own wait for a topmost sheet
            // would otherwise be met at once by this one.
            ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&window) == nullptr; }));
        }
    }
    // The theme service is one shared instance, so the last preset applied, night_voyage, would
    // stay in force for tests that run later in the same process.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    window.close();
    blockingWait(runtime->dispose());
}

} // namespace
} // namespace inkvale::test
