// The library home in the router of the phone profile, over the whole application's real
// database in a temporary data folder.
#include "library_test_support.h"
#include "shared_kit_test_support.h"

#include "app/desktop/desktop_workspace_shell.h"
#include "app/modular/app_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/shell_services.h"
#include "app/app_appearance.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "features/library/presentation/library_genre_page.h"
#include "features/library/presentation/library_home_page.h"
#include "features/library/presentation/library_home_stats_section.h"
#include "features/library/presentation/library_work_list_body.h"
#include "features/library/presentation/library_model_essay_list_page.h"
#include "features/model_essay/data/model_essay_import_gate.h"
#include "app/platform/app_asset_bundle.h"
#include "features/library/presentation/library_widgets.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_text.h"
#include "features/model_essay/data/model_essay_importer.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/stats/data/stats_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "app/platform/platform_profile.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The theme and language a look test grabs its pictures in.
void lookIn(const QString &preset, const QString &language) {
    // The appearance starts from the defaults, so only the preset differs between two pictures and
    // no background image gets in. It is set on a shared instance and would outlast the test, so
    // tests that call this apply the defaults again at their end.
    ThemeService::instance()->apply(
        AppAppearanceState::defaults().copyWith({.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
    // The language is set in two places, the app-wide override and the localization runtime. The
    // second is a task and is waited for here, so the caller goes on only when the switch is done.
    AppLanguage::setOverride(QLocale(language));
    blockingWait(LocalizationRuntime::current()->setLocale(language));
}

// Boots the whole application once per test and shows its router in a bare window. Own works and
// samples go in through the repository, and the tests then wait for the home to follow, since it
// updates asynchronously.
class LibraryHomePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppRegistry registry = buildDefaultAppRegistry();
        // The real services are created, and only the platform profile in the finished bundle is
        // swapped. Everything else, the database included, is what the program itself would use.
        registry.shellServicesFactory = []() -> QCoro::Task<ShellServiceBundle> {
            ShellServiceBundle bundle = co_await ShellServices::create();
            // Reset to a blank profile before the flag is set, so nothing detected on the machine
            // running the test remains beside isAndroid.
            bundle.platformProfile = PlatformProfile{};
            bundle.platformProfile.isAndroid = true;
            co_return bundle;
        };
        runtime = blockingWait(registry.bootstrap());
        test::showRouter(window, *runtime, QSize(900, 1400));
        // Proves that the profile took effect: with the desktop shell present, the home would not
        // be the page in front and the lookups below would test something else.
        ASSERT_FALSE(window.findChild<DesktopWorkspaceShell *>());
        ASSERT_TRUE(home());
    }
    // Runs even when an assertion in SetUp failed, so the runtime may still be null. The window
    // closes first, while the services its pages use are still there, and only then is the runtime
    // disposed.
    void TearDown() override {
        window.close();
        if (runtime) blockingWait(runtime->dispose());
    }

    // Looks up the page in front anew on each call and gives null while another route is there.
    // Don't keep the pointer across a navigation; backHome relies on the null to know when the
    // home has returned.
    LibraryWorkspaceHomePage *home() const { return test::currentRoutePageOf<LibraryWorkspaceHomePage>(*runtime); }
    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }
    AppRouter &router() const { return *runtime->router(); }
    // The source type decides how the home treats the work: "user" makes it an own work,
    // "model_essay" a sample, which the recent works and the genre counts leave out.
    PlumetWork create(const QString &title, PlumetGenre genre = PlumetGenre::longNovel,
                      const QString &source = QStringLiteral("user")) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.genre = genre;
        draft.sourceType = source;
        return blockingWait(works().createWork(draft));
    }
    // Writes the row directly, so a test can choose the update time that orders the recent works.
    // It rewrites the status too: stamping an archived work without naming the status would make
    // it a draft again.
    void stamp(const QString &workId, qint64 updatedAt, const QString &status = QStringLiteral("draft")) {
        // A raw statement has to name the table it changed. The tests wait for the home to show
        // the new order, and this notice is what tells watchers of story_works that there is one.
        blockingWait(works().database().execute(QStringLiteral("UPDATE story_works SET status = ?, updated_at = ? WHERE id = ?"),
                                                {SqlValue(status), SqlValue(updatedAt), SqlValue(workId)},
                                                {TableUpdate::any(QStringLiteral("story_works"))}));
    }
    // Empty both when no snack bar exists and when one exists but is hidden, so an old message
    // that has gone is not mistaken for a new one.
    QString snackText() const {
        auto *snack = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }
    bool backHome() {
        router().go(QStringLiteral("/home"));
        return test::waitUntil([&] { return home() != nullptr; });
    }

    // Members are destroyed in reverse order, so the temporary folder, declared first, outlives
    // the runtime whose database lies in it.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    QWidget window;
    std::shared_ptr<AppRuntime> runtime;
};

TEST(LibraryHomeProgressLabelTest, AChapterHeadingTitleStandsAloneElseTheOrdinalLeads) {
    test::LocaleScope locale{QStringLiteral("en")};
    // Each row gives a chapter number, a stored title and the expected label. Titles are trimmed.
    // One that begins with a numbered heading, 第十二章 or 第12章, stands alone. In "序章 第一章" the heading
    // is not at the start, and "第章" has no number, so both keep the ordinal in front.
    const struct {
        qint64 number;
        const char *title;
        const char *label;
    } rows[] = {
        {12, "  第十二章 风起  ", "第十二章 风起"},
        {12, "第12章", "第12章"},
        {12, " The Storm ", "Chapter 12 The Storm"},
        {12, "", "Chapter 12"},
        {12, "   ", "Chapter 12"},
        {1, "序章 第一章", "Chapter 1 序章 第一章"},
        {3, "第章", "Chapter 3 第章"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(libraryProgressChapterLabel({row.number, QString::fromUtf8(row.title), 0}), QString::fromUtf8(row.label))
            << row.title;
    }
}

// Follows one library from empty to crowded and checks after each step what the home features,
// strips, counts and hides.
TEST_F(LibraryHomePageTest, RecentWorksFeatureTheNewestAndStripTheNextSevenOwnActiveWorksOnly) {
    ASSERT_TRUE(test::waitUntil([&] { return home()->emptyState() != nullptr; }));
    EXPECT_EQ(home()->emptyState()->text(), QStringLiteral("No recent works"));
    EXPECT_FALSE(home()->featuredWorkId());

    const PlumetWork only = create(QStringLiteral("Only"));
    ASSERT_TRUE(test::waitUntil([&] { return home()->featuredWorkId() == only.id; }));
    // The featured work is not repeated in the strip, so a single work leaves the strip empty.
    EXPECT_TRUE(home()->stripWorkIds().isEmpty());
    EXPECT_TRUE(home()->findChild<QWidget *>(QStringLiteral("work-card-") + only.id));
    EXPECT_TRUE(home()->findChild<QWidget *>(QStringLiteral("home-card-") + only.id));
    EXPECT_TRUE(home()->findChild<QWidget *>(QStringLiteral("home-featured-") + only.id));

    // Ten works are stamped 1000 to 1009, the one from above being the oldest. Prepending puts
    // Work 9 first, so the list is in the order the home should show.
    QStringList newestFirst;
    for (int i = 0; i < 10; ++i) {
        const PlumetWork work = i == 0 ? only : create(QStringLiteral("Work %1").arg(i));
        stamp(work.id, 1000 + i);
        newestFirst.prepend(work.id);
    }
    // Archived, trashed and sample works are never recent, however new.
    const PlumetWork archived = create(QStringLiteral("Archived"));
    // 9000 lies above every draft's stamp, so this work would be featured if only the time
    // counted.
    stamp(archived.id, 9000, QStringLiteral("archived"));
    const PlumetWork trashed = create(QStringLiteral("Trashed"));
    // Not stamped, unlike its neighbours, because stamp would also overwrite the status of the
    // trashed row.
    blockingWait(works().deleteWork(trashed.id));
    const PlumetWork sample = create(QStringLiteral("Sample"), PlumetGenre::longNovel, QStringLiteral("model_essay"));
    stamp(sample.id, 9100);

    // Both conditions are awaited together because the rows change one by one and the home may
    // pass through states where only one of them holds.
    ASSERT_TRUE(test::waitUntil([&] { return home()->featuredWorkId() == newestFirst.first() && home()->stripWorkIds().size() == 7; }));
    // Work 9 is featured and the strip runs from Work 8 down to Work 2. Work 1 and the first work
    // fall off the end, which shows the limit of seven.
    EXPECT_EQ(home()->stripWorkIds(), newestFirst.mid(1, 7));
    for (const QString &id : newestFirst.mid(1, 7)) {
        auto *mini = home()->findChild<QPushButton *>(QStringLiteral("recent-work-") + id);
        ASSERT_TRUE(mini);
        EXPECT_FALSE(mini->accessibleName().isEmpty());
    }

    // The management rows: archive and trash from one work on.
    ASSERT_TRUE(test::waitUntil([&] { return home()->utilityRow(QStringLiteral("utility-archive"))->isVisibleTo(home()); }));
    EXPECT_EQ(home()->utilityRow(QStringLiteral("utility-archive"))->count(), 1);
    EXPECT_EQ(home()->utilityRow(QStringLiteral("utility-trash"))->count(), 1);
    // With its only entry gone the trash row disappears, while the model-essay and stats rows
    // below stay, as they do not depend on a count.
    blockingWait(works().permanentlyDeleteWork(trashed.id));
    ASSERT_TRUE(test::waitUntil([&] { return !home()->utilityRow(QStringLiteral("utility-trash"))->isVisibleTo(home()); }));
    EXPECT_TRUE(home()->utilityRow(QStringLiteral("utility-model-essays"))->isVisibleTo(home()));
    EXPECT_TRUE(home()->utilityRow(QStringLiteral("utility-stats"))->isVisibleTo(home()));

    // Genre counts leave out samples, archived and trashed works.
    create(QStringLiteral("Essay"), PlumetGenre::article);
    ASSERT_TRUE(test::waitUntil([&] { return home()->genreRow(PlumetGenre::article)->count() == 1; }));
    // The ten stamped drafts. The archived work and the sample are long novels too, so counting
    // them would give 12.
    EXPECT_EQ(home()->genreRow(PlumetGenre::longNovel)->count(), 10);
    EXPECT_EQ(home()->genreRow(PlumetGenre::mediumShort)->count(), 0);
    // Object names write the genre in camel case, longNovel, while storage names and routes use
    // long-novel. A lookup by the wrong spelling finds nothing.
    EXPECT_EQ(home()->genreRow(PlumetGenre::longNovel)->objectName(), QStringLiteral("genre-tile-longNovel"));
    EXPECT_EQ(home()->genreRow(PlumetGenre::mediumShort)->objectName(), QStringLiteral("genre-tile-mediumShort"));

    // A genre row opens its page.
    home()->genreRow(PlumetGenre::ebook)->click();
    EXPECT_TRUE(test::waitUntil([&] { return router().currentLocation() == QStringLiteral("/library/genre/ebook"); }));
}

// Zebra is created before Aster, so taking the samples in the order of creation would show the
// wrong one. Their genres differ too, which shows that the choice goes across genres.
TEST_F(LibraryHomePageTest, WithoutOwnWorksTheFirstSampleByTitleIsShown) {
    const PlumetWork zebra = create(QStringLiteral("Zebra"), PlumetGenre::longNovel, QStringLiteral("model_essay"));
    const PlumetWork aster = create(QStringLiteral("Aster"), PlumetGenre::article, QStringLiteral("model_essay"));
    ASSERT_TRUE(test::waitUntil([&] { return home()->sampleWorkId() == aster.id; }));
    // A sample takes the place of the empty state: "No recent works" appears only when there is no
    // sample to show either.
    EXPECT_FALSE(home()->emptyState());
    EXPECT_TRUE(home()->findChild<QWidget *>(QStringLiteral("home-model-essay-card-") + aster.id));
    // Aster is an article, yet the row stays at 0, because a sample on show is still not an own
    // work.
    EXPECT_EQ(home()->genreRow(PlumetGenre::article)->count(), 0);
    (void)zebra;
}

TEST_F(LibraryHomePageTest, TheProgressLineShowsTheLastChapterAndTodaysWordsOfTheWork) {
    const PlumetWork empty = create(QStringLiteral("Empty"));
    // The line appears with its featured work but loads afterwards, so the wait checks the widget
    // first and then that its progress has arrived.
    ASSERT_TRUE(test::waitUntil([&] { return home()->progressLine() && home()->progressLine()->progress(); }));
    EXPECT_EQ(home()->progressLine()->text(), QStringLiteral("No chapters yet"));

    const PlumetWork novel = create(QStringLiteral("Novel"));
    for (int i = 1; i <= 12; ++i) {
        // Twelve chapters, the last titled with its own heading. The expected text therefore
        // begins with that title and not with "Chapter 12".
        blockingWait(works().addChapter(i == 12 ? QString::fromUtf8("第十二章 风起") : QStringLiteral("C%1").arg(i), novel.id));
    }
    // The words are saved under the novel's id, as the line shows the figure of its work. The
    // number 1234 also checks the thousands separator.
    blockingWait(StatsRepository().saveToday(Json{{"word_count", 1234}}, novel.id));
    // The line loads when its work becomes featured, not on every change of it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The stamps lie ahead of the clock so that they beat the times the works got on creation.
    // Featuring the empty work first makes the novel newly featured afterwards, and so loads a
    // line that includes the chapters and words added meanwhile.
    stamp(empty.id, now + 1000);
    ASSERT_TRUE(test::waitUntil([&] { return home()->featuredWorkId() == empty.id; }));
    stamp(novel.id, now + 2000);
    ASSERT_TRUE(test::waitUntil([&] {
        return home()->featuredWorkId() == novel.id && home()->progressLine() && home()->progressLine()->progress();
    }));
    EXPECT_EQ(home()->progressLine()->text(), QString::fromUtf8("第十二章 风起  ·  1,234 words today"));
}

// Walks through the ways out of the home in one run, going back to it between them. The same work
// is used without chapters and then with two, so only the chapters explain the different targets.
TEST_F(LibraryHomePageTest, CreateContinueAndReadGoWhereTheyShould) {
    // The create menu: four genres in order, each to the new-work page of its genre.
    QMenu *menu = home()->createMenuButton()->menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(home()->createMenuButton()->accessibleName(), QStringLiteral("Create work"));
    // The entries are compared by object name, which does not change with the language. That each
    // has a text is checked separately.
    QStringList entries;
    for (QAction *entry : menu->actions()) entries << entry->objectName();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("library-home-create-long-novel"), QStringLiteral("library-home-create-medium-short"),
                                    QStringLiteral("library-home-create-ebook"), QStringLiteral("library-home-create-article")}));
    for (QAction *entry : menu->actions()) EXPECT_FALSE(entry->text().isEmpty());
    // The second entry, medium-short, stands for the menu: its target shows that the genre is
    // carried into the route.
    menu->actions().at(1)->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return router().currentLocation() == QStringLiteral("/new-work/medium-short"); }));
    ASSERT_TRUE(backHome());

    // Reading a work without chapters says so and goes nowhere.
    const PlumetWork bare = create(QStringLiteral("Bare"));
    // openReader is waited for to its end before the location is compared, so a late navigation
    // started by it could not slip past the check.
    blockingWait(home()->openReader(bare.id));
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/home"));
    EXPECT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("No chapters yet"); })) << snackText().toStdString();
    // Continuing it opens its work page.
    blockingWait(home()->continueWriting(bare.id));
    ASSERT_TRUE(test::waitUntil([&] { return router().currentLocation() == QStringLiteral("/library/work/") + bare.id; }));
    ASSERT_TRUE(backHome());

    // With chapters: the last one is continued, the first one read.
    const PlumetChapter first = blockingWait(works().addChapter(QStringLiteral("One"), bare.id));
    const PlumetChapter last = blockingWait(works().addChapter(QStringLiteral("Two"), bare.id));
    blockingWait(home()->continueWriting(bare.id));
    // Chapter routes hold generated ids, so the route is recognised by its name, and the id is
    // then compared as a path parameter.
    ASSERT_TRUE(test::waitUntil([&] { return router().currentState().name == QStringLiteral("library-chapter"); }));
    EXPECT_EQ(router().currentState().pathParameters.value(QStringLiteral("chapterId")), last.id);
    ASSERT_TRUE(backHome());
    blockingWait(home()->openReader(bare.id));
    ASSERT_TRUE(test::waitUntil([&] { return router().currentState().name == QStringLiteral("reader-chapter"); }));
    EXPECT_EQ(router().currentState().pathParameters.value(QStringLiteral("chapterId")), first.id);
    // Opening a work from the home asks the reader to restore its progress, so the first chapter
    // is only the entry point given in the route.
    EXPECT_EQ(router().currentState().queryParameters.value(QStringLiteral("restoreProgress")), QStringLiteral("1"));
}

// Every control named, in both languages and themes (grabs for the eye when
// INKVALE_SCREENSHOT_DIR is set).
TEST_F(LibraryHomePageTest, EveryControlIsNamedInBothLanguages) {
    const PlumetWork named = create(QStringLiteral("Named"));
    create(QStringLiteral("Second"));
    blockingWait(works().addChapter(QStringLiteral("Opening"), named.id));
    // Puts Named ahead of Second, which was created later. The home then shows a featured card
    // with a loaded line as well as a strip.
    stamp(named.id, QDateTime::currentMSecsSinceEpoch() + 1000);
    ASSERT_TRUE(test::waitUntil([&] { return home()->featuredWorkId() == named.id && home()->progressLine() && home()->progressLine()->progress(); }));
    // Nothing loads until the session's restore ends (the program starts it after its first frame);
    // then, signed out, the local figures and a streak of 0.
    QTest::qWait(100);
    EXPECT_FALSE(home()->statsSection()->snapshot().has_value());
    runtime->services().get<UserSessionController>()->startBackgroundRestore();
    ASSERT_TRUE(test::waitUntil([&] { return home()->statsSection()->snapshot().has_value(); }));
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")})
    for (const QString &language : {QStringLiteral("zh"), QStringLiteral("en")}) {
        lookIn(preset, language);
        QTest::qWait(100);
        test::screenshot(window, QStringLiteral("library-home-") + preset + QLatin1Char('-') + language);
        // One of accessible name, text or tooltip is enough for a button. Hidden ones are skipped,
        // such as those in management rows that have nothing to show.
        for (QAbstractButton *button : home()->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(home())) continue;
            EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty() && button->toolTip().isEmpty())
                << language.toStdString() << " " << button->objectName().toStdString();
        }
        for (SharedMetricCard *card : home()->statsSection()->findChildren<SharedMetricCard *>()) {
            EXPECT_FALSE(card->accessibleName().isEmpty());
        }
    }
    // The loops end with English, so this title also shows that a row already built follows the
    // language back from Chinese.
    EXPECT_EQ(home()->genreRow(PlumetGenre::article)->title(), QStringLiteral("Article"));
    // The appearance belongs to the shared instance, so it is put back for the tests that follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

// On a desktop the home lies under the bookshelf, built hidden after the first paint: it starts
// the sample-work install and the figures' loads there, but builds nothing below the figures
// until it is first really shown, and then once.
class LibraryHiddenHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the bootstrap, as the home may start its install soon after the window
        // is shown. The switch is static and outlives the fixture, so TearDown turns it off again.
        ModelEssayImporter::setInstallsAtStartInTests(true);
        runtime = blockingWait(buildDefaultAppRegistry().bootstrap());
        test::showRouter(window, *runtime, QSize(1280, 820));
        // No profile is set here: the test needs one that gives the desktop shell and stops at
        // once where there is none.
        ASSERT_TRUE(window.findChild<DesktopWorkspaceShell *>());
    }
    void TearDown() override {
        window.close();
        if (runtime) blockingWait(runtime->dispose());
        ModelEssayImporter::setInstallsAtStartInTests(false);
    }

    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    QWidget window;
    std::shared_ptr<AppRuntime> runtime;
};

TEST_F(LibraryHiddenHomeTest, BuiltHiddenItInstallsAndLoadsAndBuildsItsBodyOnceWhenFirstShown) {
    // The route page stands in for the home until it is built, so the home can be looked up inside
    // it only after isBuilt.
    auto *deferred = window.findChild<AppDeferredRoutePage *>();
    ASSERT_TRUE(deferred);
    ASSERT_TRUE(test::waitUntil([&] { return deferred->isBuilt(); }));
    // A guarded pointer, which turns null if the page is destroyed while the test switches layers.
    // home() of the other fixture does not exist here.
    const QPointer<LibraryWorkspaceHomePage> home = deferred->findChild<LibraryWorkspaceHomePage *>();
    ASSERT_TRUE(home);
    EXPECT_FALSE(home->isVisible());

    // The first-show work runs: the install, and the figures once the session's restore ends.
    ASSERT_TRUE(test::waitUntil([&] { return home->importStarted(); }));
    runtime->services().get<UserSessionController>()->startBackgroundRestore();
    ASSERT_TRUE(test::waitUntil([&] { return home->statsSection()->snapshot().has_value(); }));
    EXPECT_GE(home->statsSection()->loadCount(), 1);
    // This install reads and stores the real sample work, hence a limit of 60 seconds in place of
    // the default.
    ASSERT_TRUE(test::waitUntil([&] { return home->importFinished(); }, 60000));
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Kept");
    // Created after the install has ended and while the home is hidden. The change must build
    // nothing now, yet the work must be there when the home is first shown.
    const PlumetWork kept = blockingWait(runtime->services().get<StoryWorkspaceRepository>()->createWork(draft));
    QTest::qWait(100);

    // Nothing below the figures exists while it is hidden, whatever the library does.
    EXPECT_FALSE(home->bodyBuilt());
    for (const char *name : {"library-home-recent", "library-home-genre-section", "library-home-utility-section"}) {
        EXPECT_FALSE(home->findChild<QWidget *>(QLatin1String(name))) << name;
    }
    // The accessors give null or empty before the body exists, so callers have to expect that on a
    // hidden home.
    EXPECT_FALSE(home->genreRow(PlumetGenre::longNovel));
    EXPECT_FALSE(home->utilityRow(QStringLiteral("utility-stats")));
    EXPECT_FALSE(home->featuredWorkId());

    // Shown for real (the router's pages in front of the workspaces), it shows what a home
    // built on screen shows: the figures, the recent works, the genres and the management rows.
    auto *navigation = window.findChild<AppNavigationShell *>();
    ASSERT_TRUE(navigation);
    // The navigation shell is a direct page of the stack that also holds the workspaces, so its
    // parent is the stack to switch.
    auto *layers = qobject_cast<QStackedWidget *>(navigation->parentWidget());
    ASSERT_TRUE(layers);
    QWidget *workspaces = layers->currentWidget();
    // Confirms that the workspaces are in front to begin with. Otherwise the switch below would
    // show nothing new and prove nothing.
    ASSERT_NE(workspaces, navigation);
    layers->setCurrentWidget(navigation);
    ASSERT_TRUE(test::waitUntil([&] { return home->isVisible(); }));
    EXPECT_TRUE(home->bodyBuilt());
    // Reads the sections in layout order and skips items without a widget, such as spacers. The
    // recent works are recognised by a named child, because the part placed in the layout is not
    // the one that carries that name.
    QLayout *column = home->findChild<QWidget *>(QStringLiteral("library-home-body"))->layout();
    QStringList order;
    for (int i = 0; i < column->count(); ++i) {
        QWidget *part = column->itemAt(i)->widget();
        if (!part) continue;
        order << (part == home->statsSection()                                      ? QStringLiteral("stats")
                  : part->findChild<QWidget *>(QStringLiteral("library-home-recent")) ? QStringLiteral("recent")
                                                                                      : part->objectName());
        EXPECT_TRUE(part->isVisibleTo(home)) << order.last().toStdString();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("stats"), QStringLiteral("recent"), QStringLiteral("library-home-genre-section"),
                                  QStringLiteral("library-home-utility-section")}));
    for (LibrarySection *section : home->findChildren<LibrarySection *>()) EXPECT_FALSE(section->title()->text().isEmpty());
    // The count is 1 although the installed sample is a long novel as well. The kept work's draft
    // named no genre, so this also shows that long novel is the default.
    ASSERT_TRUE(test::waitUntil([&] { return home->featuredWorkId() == kept.id && home->genreRow(PlumetGenre::longNovel)->count() == 1; }));
    EXPECT_TRUE(home->findChild<QWidget *>(QStringLiteral("home-featured-") + kept.id));
    EXPECT_TRUE(home->utilityRow(QStringLiteral("utility-model-essays"))->isVisibleTo(home));
    EXPECT_FALSE(home->utilityRow(QStringLiteral("utility-archive"))->isVisibleTo(home));
    EXPECT_EQ(home->genreRow(PlumetGenre::longNovel)->title(), QStringLiteral("Long novel"));

    // Shown again, it keeps what it built.
    LibraryHomeRow *row = home->genreRow(PlumetGenre::longNovel);
    layers->setCurrentWidget(workspaces);
    // The hiding must have taken effect before the layer is switched back, or the second showing
    // would not be a separate one.
    ASSERT_TRUE(test::waitUntil([&] { return !home->isVisible(); }));
    layers->setCurrentWidget(navigation);
    ASSERT_TRUE(test::waitUntil([&] { return home->isVisible(); }));
    EXPECT_EQ(home->genreRow(PlumetGenre::longNovel), row);
    EXPECT_EQ(home->findChildren<QWidget *>(QStringLiteral("library-home-genre-section")).size(), 1);
    EXPECT_EQ(home->findChildren<QWidget *>(QStringLiteral("library-home-recent")).size(), 1);
}

TEST(LibraryModelEssayGroupsTest, GroupsFollowTheStorageNamesAndKeepTheListOrder) {
    // Builds a storage row with only the fields the grouping needs and passes it through the
    // page's own conversion, so the genre fallback is tested as well.
    const auto work = [](const char *id, const char *genre) {
        StoryWork row;
        row.id = QString::fromLatin1(id);
        row.title = row.id;
        row.primaryGenre = QString::fromLatin1(genre);
        return LibraryModelEssayListPage::workView(row);
    };
    // The genres are mixed on purpose, with one unknown ("poetry") and one empty. Both end up
    // under long-novel, where the members keep their list order: n1, x, e.
    const QList<PlumetWork> works = {work("n1", "long-novel"), work("a1", "article"), work("x", "poetry"),
                                     work("s1", "medium-short"), work("a2", "article"), work("e", ""), work("b", "ebook")};
    // The empty genre is already replaced in the conversion, before any grouping takes place.
    EXPECT_EQ(works.at(5).primaryGenre, QStringLiteral("long-novel"));
    EXPECT_TRUE(works.at(0).isModelEssay);
    const auto groups = LibraryModelEssayListPage::groupByGenre(works);
    QStringList shown;
    for (const auto &[genre, members] : groups) {
        QStringList ids;
        for (const PlumetWork &member : members) ids << member.id;
        shown << toStorage(genre) + QLatin1Char(':') + ids.join(QLatin1Char(','));
    }
    // The groups come in the order of their storage names, article, ebook, long-novel,
    // medium-short, and not in the order of the create menu.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("article:a1,a2"), QStringLiteral("ebook:b"), QStringLiteral("long-novel:n1,x,e"),
                                  QStringLiteral("medium-short:s1")}));
}

// The sample-works page over assets the test controls.
class LibraryModelEssayPageTest : public LibraryHomePageTest {
protected:
    // The controlled bundle is registered after the bootstrap and before a page opens. It starts
    // empty, so an install fails until putRealSample has filled it.
    void SetUp() override {
        LibraryHomePageTest::SetUp();
        assets = std::make_shared<test::MapAssetBundle>();
        runtime->services().registerSingleton<AppAssetBundle>(assets);
    }
    void putRealSample() {
        // Copies the shipped files unchanged, so the install runs on real content while the test
        // still decides when that content becomes available.
        const std::shared_ptr<AppAssetBundle> shipped = AppAssetBundle::shared();
        for (const char *path : {"assets/model_essays/shushan.json", "assets/model_essays/shushan_en.json"}) {
            assets->put(QString::fromLatin1(path), shipped->load(QString::fromLatin1(path)));
        }
    }
    // Gives null when the page does not appear in time. An ASSERT cannot be used in a function
    // that returns a value, so callers have to check the result themselves.
    LibraryModelEssayListPage *open() {
        router().push(QStringLiteral("/library/model-essays"));
        LibraryModelEssayListPage *page = nullptr;
        EXPECT_TRUE(test::waitUntil([&] { return (page = test::currentRoutePageOf<LibraryModelEssayListPage>(*runtime)) != nullptr; }));
        return page;
    }
    ModelEssayImportGate &gate() const { return *runtime->services().get<ModelEssayImportGate>(); }

    std::shared_ptr<test::MapAssetBundle> assets;
};

TEST_F(LibraryModelEssayPageTest, AFirstInstallShowsItsProgressThenTheListAndAgainTheListAtOnce) {
    putRealSample();
    LibraryModelEssayListPage *page = open();
    ASSERT_TRUE(page);
    QList<double> progress;
    QStringList statuses;
    QList<LibraryModelEssayListPage::View> views;
    // One signal reports changes of progress, status and view alike. Each list takes a value only
    // when it differs from its last one, so the lists read as sequences of steps without repeats.
    QObject::connect(page, &LibraryModelEssayListPage::stateChanged, page, [&] {
        if (progress.isEmpty() || progress.last() != page->progress()) progress << page->progress();
        if (statuses.isEmpty() || statuses.last() != page->statusText()) statuses << page->statusText();
        if (views.isEmpty() || views.last() != page->view()) views << page->view();
    });
    ASSERT_TRUE(test::waitUntil([&] { return page->loadsFinished() == 1; }, 60000));
    ASSERT_GE(progress.size(), 4);
    EXPECT_DOUBLE_EQ(progress.first(), 0.02);
    EXPECT_TRUE(progress.contains(0.96));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // An English page shows the importer's lines in English.
    EXPECT_EQ(statuses.first(), appText(QStringLiteral("libraryModelEssayPreparing")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Reading the sample work")));
    // value(0) gives a default work if the list is empty, so a failed install ends in a failed
    // check here and not in a crash.
    EXPECT_TRUE(statuses.contains(QStringLiteral("Importing chapter 1 of %1").arg(page->works().value(0).chapterCount)))
        << statuses.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(statuses.contains(appText(QStringLiteral("libraryModelEssayOrganizing"))));
    // 正在 marks an action in progress in Chinese, so a status containing it would be an importer
    // line left untranslated.
    for (const QString &status : statuses) EXPECT_FALSE(status.contains(QStringLiteral("正在"))) << status.toStdString();
    EXPECT_EQ(views.first(), LibraryModelEssayListPage::View::preparing);
    EXPECT_EQ(page->view(), LibraryModelEssayListPage::View::list);
    ASSERT_EQ(page->works().size(), 1);
    EXPECT_EQ(page->groupGenres(), QList<PlumetGenre>{PlumetGenre::longNovel});
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("work-card-") + page->works().first().id));

    // Again: the list at once, checked quietly.
    router().pop();
    LibraryModelEssayListPage *again = open();
    ASSERT_TRUE(again);
    QList<LibraryModelEssayListPage::View> againViews;
    // Here every signal is recorded, repeats included, since the point is that the preparing view
    // never comes up, not even briefly.
    QObject::connect(again, &LibraryModelEssayListPage::stateChanged, again, [&] { againViews << again->view(); });
    ASSERT_TRUE(test::waitUntil([&] { return again->loadsFinished() == 1; }, 60000));
    // Without at least one recorded state the next check would pass without having tested
    // anything.
    ASSERT_FALSE(againViews.isEmpty());
    EXPECT_FALSE(againViews.contains(LibraryModelEssayListPage::View::preparing));
    EXPECT_EQ(again->view(), LibraryModelEssayListPage::View::list);
    EXPECT_EQ(again->percentText(), QStringLiteral("100%"));
}

// The sample-works page mid-install and listed, and a genre page, in both languages and themes
// (grabs for the eye when INKVALE_SCREENSHOT_DIR is set): every button named.
TEST_F(LibraryModelEssayPageTest, TheSampleAndGenrePagesAreNamedInBothLanguagesAndThemes) {
    // Two own works, one with a Chinese and one with an English title. The genre page later waits
    // for exactly these two, although the sample is a long novel too.
    create(QStringLiteral("雪夜来信"));
    create(QStringLiteral("The Lighthouse Keeper"));
    putRealSample();
    LibraryModelEssayListPage *page = open();
    ASSERT_TRUE(page);
    bool grabbed = false;
    // The install does not pause for a picture, so it is taken inside the signal, at the first
    // chapter line. The flag keeps later chapters from overwriting it.
    QObject::connect(page, &LibraryModelEssayListPage::stateChanged, page, [&] {
        if (grabbed || page->view() != LibraryModelEssayListPage::View::preparing ||
            !page->statusText().startsWith(QStringLiteral("Importing chapter")))
            return;
        grabbed = true;
        test::screenshot(window, QStringLiteral("library-model-essays-preparing-en"));
    });
    ASSERT_TRUE(test::waitUntil([&] { return page->loadsFinished() == 1; }, 60000));
    // Guards the handler itself: had the status never matched, the picture would be missing
    // without any other sign.
    EXPECT_TRUE(grabbed);
    const auto expectNamed = [](QWidget *shown, const QString &where) {
        for (QAbstractButton *button : shown->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(shown)) continue;
            EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty() && button->toolTip().isEmpty())
                << where.toStdString() << " " << button->objectName().toStdString();
        }
    };
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")})
    for (const QString &language : {QStringLiteral("zh"), QStringLiteral("en")}) {
        lookIn(preset, language);
        QTest::qWait(50);
        const QString suffix = preset + QLatin1Char('-') + language;
        test::screenshot(window, QStringLiteral("library-model-essays-") + suffix);
        expectNamed(page, QStringLiteral("sample works ") + suffix);
        router().push(QStringLiteral("/library/genre/long-novel"));
        LibraryGenrePage *genre = nullptr;
        // The list is null until it has loaded, so the page, its list and the size are checked in
        // that order within one wait.
        ASSERT_TRUE(test::waitUntil([&] {
            genre = test::currentRoutePageOf<LibraryGenrePage>(*runtime);
            return genre && genre->body()->works() && genre->body()->works()->size() == 2;
        }));
        QTest::qWait(50);
        test::screenshot(window, QStringLiteral("library-genre-") + suffix);
        expectNamed(genre, QStringLiteral("genre ") + suffix);
        router().pop();
        // Popping must bring back the same page object, because the next round takes its picture
        // and checks its buttons through the pointer kept from the start.
        ASSERT_TRUE(test::waitUntil([&] { return test::currentRoutePageOf<LibraryModelEssayListPage>(*runtime) == page; }));
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

TEST_F(LibraryModelEssayPageTest, AFailedInstallOffersRetryAndADoubleRetryImportsOnce) {
    LibraryModelEssayListPage *page = open();
    ASSERT_TRUE(page);
    // A failed load counts as finished too, so 1 here is the failure, and the retry below brings
    // the count to 2.
    ASSERT_TRUE(test::waitUntil([&] { return page->loadsFinished() == 1; }, 30000));
    EXPECT_EQ(page->view(), LibraryModelEssayListPage::View::error);
    EXPECT_EQ(page->errorText(), appText(QStringLiteral("libraryModelEssayLoadFailed")));
    ASSERT_TRUE(page->retryButton()->isVisibleTo(page));
    EXPECT_FALSE(page->retryButton()->accessibleName().isEmpty());

    // Retry twice at once: one work, one set of chapters.
    putRealSample();
    page->retryButton()->click();
    // The second click arrives before the event loop has run again, with the first retry still
    // under way. It must neither start a load of its own nor a second import.
    page->retryButton()->click();
    // The idle gate matters as much as the count: with an import still running, the rows counted
    // below could change afterwards.
    ASSERT_TRUE(test::waitUntil([&] { return page->loadsFinished() == 2 && gate().isIdle(); }, 60000));
    EXPECT_EQ(page->view(), LibraryModelEssayListPage::View::list);
    const auto database = runtime->services().get<AppDatabase>();
    // Asks the database and not the page, so a duplicate that the list did not show would still be
    // found.
    const QList<StoryWork> samples = blockingWait(database->storyWorks().selectWhere(*database, QStringLiteral("\"source_type\" = 'model_essay'")));
    ASSERT_EQ(samples.size(), 1);
    // The sample has 6 chapters. An import that ran twice into the same work would leave more.
    EXPECT_EQ(blockingWait(works().listChapters(samples.first().id)).size(), 6);
}

TEST_F(LibraryModelEssayPageTest, APageClosedDuringTheInstallIgnoresItsProgress) {
    putRealSample();
    LibraryModelEssayListPage *page = open();
    ASSERT_TRUE(page);
    // Waits until the gate is busy, so that the page is closed in the middle of an install and not
    // before it begins.
    ASSERT_TRUE(test::waitUntil([&] { return !gate().isIdle(); }, 30000));
    router().pop();
    // The install belongs to the gate and not to the page: it runs to its end after the page has
    // gone.
    ASSERT_TRUE(test::waitUntil([&] { return gate().isIdle(); }, 60000));
    EXPECT_TRUE(test::waitUntil([&] { return home() != nullptr; }));
    // There are no own works, so the home falls back to a sample, which shows that the install
    // left a usable work behind.
    ASSERT_TRUE(test::waitUntil([&] { return home()->sampleWorkId().has_value(); }));
}

} // namespace
