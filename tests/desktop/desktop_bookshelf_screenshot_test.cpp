/*
 * Drives the bookshelf home and the chapter tree through a fixed run of states for each theme and
 * language, waiting for their data to load before each new view is captured. One fixture supplies
 * the works to both widgets, so the counts expected on the home depend on the works made, archived
 * and deleted at the start. The pictures are optional: without a folder the run still checks
 * loading and works the widgets through every state. Theme and language are set on shared services
 * before the widgets are built.
 */
#include "app/app_appearance.h"
#include "app/desktop/desktop_bookshelf_home.h"
#include "app/desktop/desktop_chapter_tree.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "desktop_workspace_test_support.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Deferred deletions are sent by hand because processEvents() leaves them pending when no event
// loop is running. Several rounds are made since handling one event can post another.
void settleShelf() {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Settling comes before the folder is looked at, so a run without pictures still pumps the same
// events and only leaves out the grab.
void shelfPicture(QWidget &window, const QString &name) {
    settleShelf();
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The home with several works, the archive, the trash and an empty section, and the chapter
// tree as list, outline, search and collapsed strip, in both themes and languages (saved as
// pictures when INKVALE_SCREENSHOT_DIR is set).
TEST(DesktopBookshelfScreenshotTest, TheHomeAndTheTreeFollowTheThemeAndTheLanguage) {
    DesktopWorkspaceFixture f;
    const PlumetWork salt = f.makeWork(QStringLiteral("The Salt Road"), {{"Harbour", PlumetChapterKind::chapter},
                                                                        {"Storm", PlumetChapterKind::chapter},
                                                                        {"Notes", PlumetChapterKind::appendix}});
    f.makeWork(QStringLiteral("夜航船"), {{"第一章", PlumetChapterKind::chapter}});
    f.makeWork(QStringLiteral("Winter Letters"));
    const PlumetWork shelved = f.makeWork(QStringLiteral("Old Drafts"));
    // Five works are made in all; this one leaves for the archive and the next for the trash,
    // which leaves three on the recent shelf. Waiting on each write keeps the counts below from
    // racing with it.
    blockingWait(f.repository()->archiveWork(shelved.id));
    const PlumetWork binned = f.makeWork(QStringLiteral("Abandoned"));
    blockingWait(f.repository()->deleteWork(binned.id));
    const QString storm = blockingWait(f.repository()->listChapters(salt.id)).at(1).id;

    for (const QString &preset : {QStringLiteral("default"), QStringLiteral("night_voyage")}) {
        // "default" serves as a picture name only and is swapped here for the real default preset
        // id; "night_voyage" is passed on as it is.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset == QLatin1String("default") ? AppAppearanceState::defaults().presetId : preset,
             .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            AppLanguage::setOverride(QLocale(language));
            blockingWait(LocalizationRuntime::current()->setLocale(language));
            const QString suffix = preset + QLatin1Char('-') + language;

            // Both windows live on the stack of one pass and own their children through Qt
            // parents, so each theme and language starts with newly built widgets.
            QWidget window;
            window.resize(1280, 760);
            auto *row = new QHBoxLayout(&window);
            row->setContentsMargins(0, 0, 0, 0);
            DesktopBookshelfHomeInputs inputs;
            inputs.repository = f.repository();
            auto *home = new DesktopBookshelfHome(inputs, &window);
            row->addWidget(home);
            window.show();
            const struct {
                DesktopHomeSection section;
                int works;
                const char *name;
            } scenes[] = {{DesktopHomeSection::recent, 3, "home"},
                          {DesktopHomeSection::archive, 1, "home-archive"},
                          {DesktopHomeSection::trash, 1, "home-trash"},
                          {DesktopHomeSection::article, 0, "home-empty"}};
            for (const auto &scene : scenes) {
                home->_changeSection(scene.section);
                // works() can be null, so the pointer is tested before the size. That matters most
                // for the empty section, where a loaded list of 0 works must not be confused with
                // no list.
                ASSERT_TRUE(waitUntil([&] { return home->works() && home->works()->size() == scene.works; }, 5000));
                // The parts join into names such as home-archive-default-en.png, so no pass
                // overwrites the picture of another.
                shelfPicture(window, QString::fromLatin1(scene.name) + QLatin1Char('-') + suffix);
            }

            QWidget column;
            column.resize(300, 700);
            auto *columnLayout = new QHBoxLayout(&column);
            columnLayout->setContentsMargins(0, 0, 0, 0);
            DesktopChapterTreeConfig config;
            config.repository = f.repository();
            config.workId = salt.id;
            config.activeChapterId = storm;
            auto *tree = new DesktopChapterTree(config, nullptr, nullptr, &column);
            columnLayout->addWidget(tree);
            column.show();
            ASSERT_TRUE(waitUntil([&] { return tree->outlineReady() && !tree->rows().isEmpty(); }, 5000));
            shelfPicture(column, QStringLiteral("tree-list-") + suffix);
            // The steps from here on build on each other in the same tree: the search is opened on
            // the outline, and the strip is collapsed with the search text still set.
            tree->_setView(DesktopChapterTreeView::outline);
            shelfPicture(column, QStringLiteral("tree-outline-") + suffix);
            tree->_toggleSearch();
            tree->searchField()->setText(QStringLiteral("st"));
            shelfPicture(column, QStringLiteral("tree-search-") + suffix);
            // The same config is changed and handed over again, so the work and active chapter
            // stay as they were; the column is narrowed first so that the strip is laid out at its
            // 56-pixel width.
            config.collapsed = true;
            column.resize(56, 700);
            tree->setConfig(config);
            shelfPicture(column, QStringLiteral("tree-collapsed-") + suffix);
        }
    }
    // The theme service is one instance for the process, so the last preset would otherwise carry
    // over into later tests.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
