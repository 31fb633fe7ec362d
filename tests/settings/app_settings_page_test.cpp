/*
 * Drives the settings page, its sheets and its routes with real widgets over a database in a
 * temporary folder. The fixture seeds one notifier from the repository and hands both to each page
 * through services(), so the effect of a click can be read first in the notifier and then in the
 * stored rows. Clicks start saves that nobody awaits, which is why the tests poll with waitUntil
 * before they rely on stored values. After a change the page has to be rebuilt, through settle or
 * rebuildNow, before its widgets are looked up again.
 */
#include "app/desktop/desktop_utility_panel.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_toast_service.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/database_app_settings_repository.h"
#include "features/settings/presentation/app_settings_page.h"
#include "features/settings/presentation/app_settings_tile.h"
#include "features/settings/presentation/settings_appearance_sheet.h"
#include "features/settings/settings_app_module.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "shared_kit_test_support.h"
#include "test_support.h"
#include "recording_toasts.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Hands back the picture it was given, or nothing (a cancelled pick).
class PicturePicker : public AppFilePicker {
public:
    // No value stands for a cancelled pick. Any other bytes are handed over unchecked, so a test
    // can also pass something that is not a picture.
    std::optional<QByteArray> bytes;
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override {
        if (!bytes) co_return std::nullopt;
        FilePickResult result;
        // The name ends in .png whatever the bytes are, so a refused pick must come from looking
        // at the content and not at the extension.
        result.files << PickedFile{QStringLiteral("picked.png"), QStringLiteral("/somewhere/picked.png"), *bytes};
        co_return result;
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return true; }
};

// A repository whose saves can be made to fail, over the real one.
class SwitchableRepository : public AppSettingsRepository {
public:
    explicit SwitchableRepository(std::shared_ptr<AppSettingsRepository> inner) : inner(std::move(inner)) {}
    QCoro::Task<AppSettingsState> load() override { co_return co_await inner->load(); }
    QCoro::Task<> save(AppSettingsState state) override {
        // Throws before the inner repository is reached, so the stored rows stay as they were.
        // Loading keeps working while this is set, and a test can still read them.
        if (failing) throw AppException(QStringLiteral("database_write_failed"), QStringLiteral("disk full"));
        co_await inner->save(state);
    }
    std::shared_ptr<AppSettingsRepository> inner;
    bool failing = false;
};

// Title and subtitle carry the id behind "T:" and "S:", so an expectation shows which builder a
// text came from: the id "profile" gives "T:profile". Without a route the item has no page to
// open.
AppSettingsContributionItem item(const QString &id, std::optional<QString> route = std::nullopt) {
    AppSettingsContributionItem item;
    item.id = id;
    // The builders run after this function has returned, so they capture the id by value; a
    // captured reference could dangle by then.
    item.titleBuilder = [id](const AppLocalizations &) { return QStringLiteral("T:") + id; };
    item.subtitleBuilder = [id](const AppLocalizations &) { return QStringLiteral("S:") + id; };
    item.icon = QStringLiteral("person_outline");
    item.routeName = std::move(route);
    return item;
}

// The section title is marked with "C:" to keep it apart from the item titles. The order matters
// only among sections that the page sorts together, as the grouping test shows with two sections
// of order 105.
AppSettingsContribution contribution(const QString &id, AppSettingsGroup group, int order,
                                     QList<AppSettingsContributionItem> items) {
    AppSettingsContribution section;
    section.id = id;
    section.group = group;
    section.order = order;
    section.titleBuilder = [id](const AppLocalizations &) { return QStringLiteral("C:") + id; };
    section.items = std::move(items);
    return section;
}

// Sets one flag at most; an unknown name leaves the profile at its defaults.
PlatformProfile platformNamed(const QString &name) {
    PlatformProfile profile;
    if (name == QLatin1String("linux")) profile.isLinux = true;
    if (name == QLatin1String("windows")) profile.isWindows = true;
    if (name == QLatin1String("macos")) profile.isMacOS = true;
    if (name == QLatin1String("web")) profile.isWeb = true;
    return profile;
}

// GoogleTest builds a new fixture object for each test, so the database, the notifier, the toasts
// and the window start fresh each time. The theme service and the localization runtime are reached
// through static calls and live outside the fixture.
class AppSettingsPageTest : public ::testing::Test {
protected:
    // The order matters: the database must be open before the repository loads from it, and the
    // notifier must be seeded before a page uses it, because an unseeded notifier publishes
    // updates without saving them.
    void SetUp() override {
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        repository = std::make_shared<SwitchableRepository>(std::make_shared<DatabaseAppSettingsRepository>(database));
        notifier->seed(repository, blockingWait(repository->load()));
    }
    // A sheet left open by a test is rejected first, and the events are processed so that its
    // closing can finish while the window and the database are still there. The database is closed
    // last.
    void TearDown() override {
        AppSheetFrame *open = AppSheetFrame::topmostIn(&window);
        if (open) open->reject();
        QCoreApplication::processEvents();
        blockingWait(database->close());
    }

    // Only the platform and the contributions vary. The rest is shared with the fixture, so two
    // pages built in one test work on the same notifier, repository and preferences.
    AppSettingsPage::Services services(const QString &platform = QStringLiteral("linux"),
                                       QList<AppSettingsContribution> contributions = {}) {
        AppSettingsPage::Services result;
        result.platform = platformNamed(platform);
        result.filePicker = picker;
        result.toast = toasts;
        result.repository = repository;
        result.settings = notifier;
        result.preferences = preferences;
        result.contributions = std::move(contributions);
        return result;
    }

    // Shows a page in the fixture's window and returns it built for the given width; the window
    // owns the page. With 600 the page is a single column, while 900 lies above the limit of 760
    // for the split layout.
    AppSettingsPage *showPage(AppSettingsPage::Services pageServices, int width,
                              std::optional<QString> groupId = std::nullopt) {
        window.resize(width, 800);
        // A second call adds to the layout of the first. The cast relies on that layout being a
        // QVBoxLayout, so a test that gives the window another kind of layout must add its page
        // itself.
        auto *layout = window.layout() ? static_cast<QVBoxLayout *>(window.layout()) : new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new AppSettingsPage(std::move(pageServices), std::move(groupId));
        layout->addWidget(page);
        window.show();
        QCoreApplication::processEvents();
        // Resize and show events have been handled by now, so this build sees the final width.
        page->rebuildNow();
        return page;
    }

    // Waits for the page's rebuild after a change.
    static void settle(AppSettingsPage *page) {
        // Pending events go first so that the rebuild sees their effects. Widgets found before
        // this call may belong to the old build and should be looked up again.
        QCoreApplication::processEvents();
        page->rebuildNow();
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the database
    // whose file lies in it.
    test::TempDataRoot root;
    // Some expected texts, such as "Settings" and "Version history", are written out in English,
    // so the language has to be fixed before a page is built.
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<SwitchableRepository> repository;
    std::shared_ptr<AppSettingsNotifier> notifier = std::make_shared<AppSettingsNotifier>();
    std::shared_ptr<test::RecordingToasts> toasts = std::make_shared<test::RecordingToasts>();
    std::shared_ptr<PicturePicker> picker = std::make_shared<PicturePicker>();
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    // Declared last and so destroyed first: the pages inside go away while the services they use
    // still exist.
    QWidget window;
};

TEST_F(AppSettingsPageTest, GroupsFollowTheContributionsAndThePlatform) {
    const auto account = contribution(QStringLiteral("user.account"), AppSettingsGroup::account, 80,
                                       {item(QStringLiteral("profile"), QStringLiteral("user-profile")), item(QStringLiteral("plain"))});
    const auto desktop = contribution(QStringLiteral("desktop.runtime"), AppSettingsGroup::desktop, 90, {item(QStringLiteral("window"))});
    // Three sections that the page leaves out by their id. They belong to groups that do appear,
    // so it is not the group that hides them: "wallet" is an account section, yet the account
    // summary below names only "profile" and "plain".
    const auto skipped = {contribution(QStringLiteral("invite.section"), AppSettingsGroup::modules, 90, {item(QStringLiteral("center"))}),
                          contribution(QStringLiteral("message"), AppSettingsGroup::modules, 1, {item(QStringLiteral("inbox"))}),
                          contribution(QStringLiteral("wallet"), AppSettingsGroup::account, 1, {item(QStringLiteral("balance"))})};
    const auto twoItems = contribution(QStringLiteral("ai.module"), AppSettingsGroup::modules, 105,
                                       {item(QStringLiteral("a"), QStringLiteral("route-a")), item(QStringLiteral("b"), QStringLiteral("route-b"))});
    // Has the same order, 105, as the section with two items, so only the place in the list can
    // decide which comes first.
    const auto early = contribution(QStringLiteral("early"), AppSettingsGroup::modules, 105, {item(QStringLiteral("x"), QStringLiteral("route-x"))});
    struct Row {
        const char *name;
        QString platform;
        QList<AppSettingsContribution> contributions;
        QStringList ids;
    };
    const QStringList base = {QStringLiteral("appearance"), QStringLiteral("workspace"), QStringLiteral("about")};
    QList<AppSettingsContribution> everything = {account, desktop, twoItems, early};
    // Each insert goes to index 1, which gives account, wallet, message, invite.section, desktop,
    // ai.module, early. The skipped sections stand in the middle of the list, so the page has to
    // filter them out and still keep the rest in order.
    for (const auto &one : skipped) everything.insert(1, one);
    // The groups have fixed places: account goes between appearance and workspace, desktop follows
    // about, and module items come last as one shortcut each. A shortcut id joins the section and
    // the item, so item "a" of "ai.module" becomes "shortcut.ai.module.a".
    const QList<Row> rows = {
        {"linux without contributions", QStringLiteral("linux"), {}, base},
        {"windows has the close-to-tray section", QStringLiteral("windows"), {},
         base + QStringList{QStringLiteral("desktop")}},
        {"macos desktop only with a contribution", QStringLiteral("macos"), {desktop},
         base + QStringList{QStringLiteral("desktop")}},
        {"web never lists the desktop", QStringLiteral("web"), {desktop, account},
         {QStringLiteral("appearance"), QStringLiteral("account"), QStringLiteral("workspace"), QStringLiteral("about")}},
        {"everything, skipped ids dropped, equal orders in module order", QStringLiteral("linux"), everything,
         {QStringLiteral("appearance"), QStringLiteral("account"), QStringLiteral("workspace"), QStringLiteral("about"),
          QStringLiteral("desktop"), QStringLiteral("shortcut.ai.module.a"), QStringLiteral("shortcut.ai.module.b"),
          QStringLiteral("shortcut.early.x")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        AppSettingsPage page(services(row.platform, row.contributions), std::nullopt);
        QStringList ids;
        for (const SettingsGroupData &group : page.buildGroups()) ids << group.id;
        // The lists are compared with their order, so a group in the wrong place fails just like a
        // missing one.
        EXPECT_EQ(ids, row.ids);
    }

    AppSettingsPage page(services(QStringLiteral("linux"), everything), std::nullopt);
    const QList<SettingsGroupData> groups = page.buildGroups();
    QHash<QString, SettingsGroupData> byId;
    for (const SettingsGroupData &group : groups) byId.insert(group.id, group);
    EXPECT_EQ(byId[QStringLiteral("appearance")].summary(), QStringLiteral("Appearance / Font"));
    // The summary joins the item titles with " / ", including the title of an item without a
    // route.
    EXPECT_EQ(byId[QStringLiteral("account")].summary(), QStringLiteral("T:profile / T:plain"));
    EXPECT_EQ(byId[QStringLiteral("account")].sections.first().title, QStringLiteral("C:user.account"));
    EXPECT_EQ(byId[QStringLiteral("shortcut.ai.module.a")].title, QStringLiteral("T:a"));
    EXPECT_EQ(byId[QStringLiteral("shortcut.ai.module.a")].routeName, QStringLiteral("route-a"));
    // A shortcut has no summary, even though its item supplies a subtitle.
    EXPECT_EQ(byId[QStringLiteral("shortcut.ai.module.b")].summary(), QString());
    // The data management tiles come only from their service: the retention tile stands alone.
    EXPECT_EQ(byId[QStringLiteral("workspace")].summary(), QStringLiteral("Version history"));
}

TEST_F(AppSettingsPageTest, TheRouteHostChoosesTheLayoutAndTheGroupByWidth) {
    // Here the page is created by the module's routes, so its services come from this registry and
    // not from the fixture's services().
    auto registry = std::make_shared<AppServiceRegistry>();
    registry->registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(platformNamed(QStringLiteral("linux"))));
    registry->registerSingleton<AppSettingsNotifier>(notifier);
    registry->registerSingleton<AppSettingsRepository>(repository);
    registry->registerSingleton<AppToastService>(toasts);
    auto contributions = std::make_shared<AppSettingsContributionRegistry>();
    contributions->contributions = {contribution(QStringLiteral("user.account"), AppSettingsGroup::account, 80, {item(QStringLiteral("profile"))})};
    registry->registerSingleton<AppSettingsContributionRegistry>(contributions);
    SettingsAppModule module;

    struct Row {
        int width;
        QString location;
        bool split;
        std::optional<QString> shown;
    };
    // 759 and 760 are the two sides of the width limit. The narrow layout shows a group only when
    // the route names a known one; otherwise it stays on the overview with no group. The wide
    // layout needs something in its second column, so it falls back to "appearance", both for the
    // plain route and for the unknown group "nothing".
    const QList<Row> rows = {
        {759, QStringLiteral("/settings"), false, std::nullopt},
        {760, QStringLiteral("/settings"), true, QStringLiteral("appearance")},
        {759, QStringLiteral("/settings/group/workspace"), false, QStringLiteral("workspace")},
        {760, QStringLiteral("/settings/group/workspace"), true, QStringLiteral("workspace")},
        {759, QStringLiteral("/settings/group/nothing"), false, std::nullopt},
        {760, QStringLiteral("/settings/group/nothing"), true, QStringLiteral("appearance")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.location.toStdString() + " at " + std::to_string(row.width));
        // Each row gets its own host and router, so no navigation history passes from one row to
        // the next. The router is a child of the host and is deleted with it.
        QWidget host;
        host.resize(row.width, 700);
        AppRouterConfig config;
        for (const AppRouteSpec &spec : module.buildRoutes(*registry)) config.rootRoutes << spec.toRouterRoute(registry, false);
        // The router starts at the overview and the group is pushed on top, which gives the back
        // button below a page to return to.
        config.initialLocation = QStringLiteral("/settings");
        config.services = registry;
        auto *router = new AppRouter(std::move(config), &host);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        host.show();
        if (row.location != QLatin1String("/settings")) router->push(row.location);
        // The router's current widget may be the settings page itself or may contain it, so both
        // are tried. While there is no page the result is null and the wait goes on.
        const auto shownPage = [&]() -> AppSettingsPage * {
            QWidget *current = router->currentPage();
            if (!current) return nullptr;
            auto *page = qobject_cast<AppSettingsPage *>(current);
            return page ? page : current->findChild<AppSettingsPage *>();
        };
        // The location is checked as well, because the overview is a settings page too and could
        // answer before the pushed route is in place.
        ASSERT_TRUE(test::waitUntil([&] { return shownPage() != nullptr && router->currentLocation() == row.location; }));
        AppSettingsPage *page = shownPage();
        QCoreApplication::processEvents();
        page->rebuildNow();
        EXPECT_EQ(page->isSplitLayout(), row.split);
        EXPECT_EQ(page->shownGroupId(), row.shown);
        if (row.shown && !row.split) {
            // A group opened by its route goes back with the router.
            auto *back = page->findChild<QToolButton *>(QStringLiteral("app-settings-back"));
            ASSERT_NE(back, nullptr);
            back->click();
            EXPECT_TRUE(test::waitUntil([&] { return router->currentLocation() == QLatin1String("/settings"); }));
        }
        if (row.split && row.shown == QStringLiteral("workspace")) {
            // After a group opened by its route, a group chosen in place is the one shown.
            auto *about = page->findChild<QAbstractButton *>(QStringLiteral("app-settings-nav-about"));
            ASSERT_NE(about, nullptr);
            about->click();
            settle(page);
            EXPECT_EQ(page->shownGroupId(), QStringLiteral("about"));
        }
    }
    // Disposed after the loop, when the hosts and the pages in them are gone and no longer use the
    // registered services.
    blockingWait(registry->dispose());
}

TEST_F(AppSettingsPageTest, InsideTheUtilityDialogTheColumnIsSingleWhateverTheWindow) {
    // The window is far wider than 760 while the dialog is only 420, so a page that measured the
    // window would split and fail the test.
    window.resize(1400, 900);
    auto *layout = new QHBoxLayout(&window);
    layout->addStretch(1);
    auto *dialog = new QWidget;
    dialog->setFixedWidth(420);
    // The mark is set before the page is added, so the page is inside the dialog scope from its
    // first layout on.
    DesktopUtilityDialogScope::mark(dialog);
    auto *dialogLayout = new QVBoxLayout(dialog);
    layout->addWidget(dialog);
    auto *page = new AppSettingsPage(services(), std::nullopt);
    dialogLayout->addWidget(page);
    window.show();
    settle(page);
    EXPECT_FALSE(page->isSplitLayout());
    EXPECT_FALSE(page->hasAppBar());
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("app-settings-app-bar")), nullptr);
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("app-settings-overview")), nullptr);
}

TEST_F(AppSettingsPageTest, TheRetentionStepperNeverGoesBelowOneAndIsStored) {
    // Starts at the lowest count, 1, where the decrease button must be disabled.
    blockingWait(notifier->updateSnapshotRetentionCount(1));
    AppSettingsPage *page = showPage(services(), 600, QStringLiteral("workspace"));
    auto *minus = page->findChild<QToolButton *>(QStringLiteral("settings-retention-decrease"));
    auto *plus = page->findChild<QToolButton *>(QStringLiteral("settings-retention-increase"));
    ASSERT_NE(minus, nullptr);
    EXPECT_FALSE(minus->isEnabled());
    plus->click();
    // The click returns before its save is done, so the stored count is polled until it has gone
    // from 1 to 2.
    ASSERT_TRUE(test::waitUntil([&] { return blockingWait(repository->load()).snapshotRetentionCount == 2; }));
    settle(page);
    // Looked up again because the rebuild may have replaced the button; the earlier pointer must
    // not be used after settle.
    minus = page->findChild<QToolButton *>(QStringLiteral("settings-retention-decrease"));
    EXPECT_TRUE(minus->isEnabled());
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("settings-retention-count"))->text(), QStringLiteral("2"));
    minus->click();
    ASSERT_TRUE(test::waitUntil([&] { return blockingWait(repository->load()).snapshotRetentionCount == 1; }));
}

TEST_F(AppSettingsPageTest, ChoosingALanguageStoresItAndRetitlesThePageInPlace) {
    AppSettingsPage *page = showPage(services(), 600);
    auto *title = page->findChild<QLabel *>(QStringLiteral("app-settings-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Settings"));
    // Started without waiting, because the sheet needs the click made further down; blocking here
    // would keep the test from ever reaching it.
    detachTask(page, page->openLocaleSheet());
    QRadioButton *chinese = nullptr;
    // The assignment inside the condition keeps the button that ends the wait. The search covers
    // the whole window, since the sheet is not a child of the page.
    ASSERT_TRUE(test::waitUntil([&] { return (chinese = window.findChild<QRadioButton *>(QStringLiteral("settings-locale-zh"))); }));
    chinese->click();
    // The value is awaited in the notifier first and in the stored rows after that, the same order
    // in which an update publishes and saves.
    ASSERT_TRUE(test::waitUntil([&] { return notifier->value().localeSetting == AppLocaleSetting::zh; }));
    ASSERT_TRUE(test::waitUntil([&] { return blockingWait(repository->load()).localeSetting == AppLocaleSetting::zh; }));
    // The root applies the language; the page follows without being rebuilt by anyone else.
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh")));
    settle(page);
    title = page->findChild<QLabel *>(QStringLiteral("app-settings-title"));
    EXPECT_EQ(title->text(), appText(QStringLiteral("settingsTitle")));
    // Needed besides the check above: had the language not changed, both sides there would read
    // "Settings" and still be equal.
    EXPECT_NE(title->text(), QStringLiteral("Settings"));
}

TEST_F(AppSettingsPageTest, AppearanceChoicesFollowTheirRulesAndSurviveARestart) {
    const AppAppearanceState defaults = AppAppearanceState::defaults();
    // The callbacks that the sheet would call are called directly, so no sheet is opened. The
    // values in the config describe the appearance at this moment; the steps below read the
    // notifier instead.
    SharedAppearanceSheetConfig config = settingsAppearanceSheetConfig(notifier.get(), picker, toasts);
    EXPECT_EQ(config.selectedThemeId, QStringLiteral("warm_paper"));
    EXPECT_EQ(config.backgroundPath, defaults.background->assetPath);
    EXPECT_DOUBLE_EQ(config.backgroundOpacity, 0.09);
    const std::optional<SharedAppearanceBackgroundOption> paper = SharedAppearanceCatalog::backgroundById(QStringLiteral("paper"));
    ASSERT_TRUE(paper && paper->backgroundPath);

    struct Step {
        const char *name;
        std::function<void()> act;
        std::function<void(const AppAppearanceState &)> check;
    };
    // The steps build on one another and must stay in this order. The opacity starts at 0.09,
    // stays there when paper is chosen and moves to 0.3 with the slider. Removing the picture
    // makes the following 0.2 have no effect, and choosing paper again brings an opacity above 0.
    // The last step changes the theme while paper is still in place.
    const QList<Step> steps = {
        {"paper keeps the opacity in force", [&] { config.onBackgroundPathChanged(paper->backgroundPath); },
         [&](const AppAppearanceState &a) {
             EXPECT_EQ(a.background->assetPath, paper->backgroundPath);
             EXPECT_DOUBLE_EQ(a.background->opacity, 0.09);
         }},
        {"the slider stores its value", [&] { config.onBackgroundOpacityChanged(0.3); },
         [&](const AppAppearanceState &a) { EXPECT_DOUBLE_EQ(a.background->opacity, 0.3); }},
        {"none removes the picture", [&] { config.onBackgroundPathChanged(std::nullopt); },
         [&](const AppAppearanceState &a) { EXPECT_FALSE(a.background->hasImage()); }},
        {"an opacity without a picture changes nothing", [&] { config.onBackgroundOpacityChanged(0.2); },
         [&](const AppAppearanceState &a) { EXPECT_FALSE(a.background->hasImage()); }},
        {"a picture after none gets the theme's opacity", [&] { config.onBackgroundPathChanged(paper->backgroundPath); },
         [&](const AppAppearanceState &a) {
             // Only an opacity above 0 is asked for, enough to show that the picture does not come
             // back invisible.
             EXPECT_TRUE(a.background->hasImage());
             EXPECT_GT(a.background->opacity, 0.0);
         }},
        {"a theme keeps the background", [&] { config.onThemeSelected(QStringLiteral("night_voyage")); },
         [&](const AppAppearanceState &a) {
             EXPECT_EQ(a.presetId, QStringLiteral("night_voyage"));
             EXPECT_EQ(a.background->assetPath, paper->backgroundPath);
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Can be checked at once, because an update publishes its value before it saves; only the
        // stored rows need a wait.
        step.check(notifier->value().appearance);
        // After a restart the stored rows give the same appearance.
        EXPECT_TRUE(test::waitUntil([&] { return blockingWait(repository->load()).appearance == notifier->value().appearance; }));
    }

    // Restoring brings back the whole default appearance, font and high contrast included.
    AppAppearanceState custom = notifier->value().appearance;
    // Font and high contrast are not touched by the steps above, so they are changed here to show
    // that restoring resets them too.
    custom.fontFamilyId = QStringLiteral("qingsongshouxietiyi");
    custom.highContrast = true;
    blockingWait(notifier->updateAppearance(custom));
    config.onRestoreDefaults();
    // The toast follows a save that succeeded, so the rows can be read without another wait once
    // it is there.
    ASSERT_TRUE(test::waitUntil([&] { return toasts->shown.contains(appText(QStringLiteral("settingsAppearanceRestoredToast"))); }));
    EXPECT_EQ(blockingWait(repository->load()).appearance, defaults);
}

TEST_F(AppSettingsPageTest, RestoringWithAFailingSaveSaysNothing) {
    SharedAppearanceSheetConfig config = settingsAppearanceSheetConfig(notifier.get(), picker, toasts);
    repository->failing = true;
    test::ConsoleCapture console;
    config.onRestoreDefaults();
    // A toast that must not appear cannot be waited for, so the test gives the failed save 50
    // milliseconds to show one.
    QTest::qWait(50);
    EXPECT_TRUE(toasts->shown.isEmpty());
    // The defaults are in force in memory although the save failed; a failed save does not take
    // the published value back.
    EXPECT_EQ(notifier->value().appearance, AppAppearanceState::defaults());
}

TEST_F(AppSettingsPageTest, PicturesAreKeptAsCheckedCopiesAndACancelSaysNothing) {
    SharedAppearanceSheetConfig config = settingsAppearanceSheetConfig(notifier.get(), picker, toasts);
    // The picture is made in memory, encoded through the buffer into the PNG bytes that the picker
    // will hand over.
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    struct Row {
        const char *name;
        std::optional<QByteArray> bytes;
        bool stored;
        bool toast;
    };
    // Three outcomes: a picture is stored quietly, a cancelled pick stores nothing and stays quiet
    // because it is no error, and text under a .png name is refused with a toast.
    const QList<Row> rows = {
        {"a picture", png, true, false},
        {"cancelled", std::nullopt, false, false},
        {"not a picture", QByteArray("just some text"), false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied for each row, since the toasts are shared and the whole list is compared at the
        // end.
        toasts->shown.clear();
        picker->bytes = row.bytes;
        const std::optional<QString> path = blockingWait(config.onPickCustomBackground());
        EXPECT_EQ(path.has_value(), row.stored);
        if (path) {
            // The path must lie in the application's own folder and not at the picked place, so
            // the background does not depend on the user's original file.
            EXPECT_TRUE(path->startsWith(AppPaths::applicationSupportDirectory() + QStringLiteral("/appearance/backgrounds/")));
            EXPECT_TRUE(path->endsWith(QStringLiteral(".png")));
            EXPECT_TRUE(QFile::exists(*path));
        }
        EXPECT_EQ(toasts->shown, row.toast ? QStringList{appText(QStringLiteral("editorCoverSaveFailed"))} : QStringList());
    }
}

TEST_F(AppSettingsPageTest, TheFontSheetMarksTheCurrentFontAndStoresTheChosenOne) {
    AppSettingsPage *page = showPage(services(), 600);
    struct Row {
        const char *name;
        QString card;
        std::optional<QString> stored;
    };
    // "system-default" is only the name of a card: choosing it stores no font id at all, while
    // "openkai" is stored under its own id.
    const QList<Row> rows = {
        {"the system font stores none", QStringLiteral("system-default"), std::nullopt},
        {"a catalogue font stores its id", QStringLiteral("openkai"), QStringLiteral("openkai")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        detachTask(page, page->openFontFamilySheet());
        QWidget *card = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (card = window.findChild<QWidget *>(QStringLiteral("font-card-") + row.card)); }));
        // The card is found as a plain QWidget, which has no click(), so a real mouse click is
        // sent to it.
        QTest::mouseClick(card, Qt::LeftButton);
        // The sheet has to be gone before the next row opens one, or the search could find a card
        // in the old sheet.
        ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(&window) == nullptr; }));
        EXPECT_EQ(notifier->value().appearance.fontFamilyId, row.stored);
        ASSERT_TRUE(test::waitUntil([&] { return blockingWait(repository->load()).appearance.fontFamilyId == row.stored; }));
    }
    settle(page);
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("settings-font-tile")), nullptr);
}

TEST_F(AppSettingsPageTest, CloseToTrayIsAWindowsSwitchKeptInThePreferences) {
    // No contribution is passed: on Windows the desktop group exists without one, because of this
    // switch.
    AppSettingsPage *page = showPage(services(QStringLiteral("windows")), 900, QStringLiteral("desktop"));
    auto *toggle = page->findChild<QCheckBox *>(QStringLiteral("settings-close-to-tray-switch"));
    ASSERT_NE(toggle, nullptr);
    // With nothing stored yet, the switch is off.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->accessibleName().isEmpty());
    toggle->click();
    // Read without a wait, as the switch writes to the in-memory preferences directly and not
    // through the repository.
    EXPECT_EQ(preferences->getBool(AppSettingsPage::closeToTrayPreferenceKey), true);

    // Opened on "workspace", because Linux without contributions has no desktop group to open.
    AppSettingsPage linux(services(QStringLiteral("linux")), QStringLiteral("workspace"));
    EXPECT_EQ(linux.findChild<QCheckBox *>(QStringLiteral("settings-close-to-tray-switch")), nullptr);
}

TEST_F(AppSettingsPageTest, TilesAndIconButtonsHaveAccessibleNames) {
    // At 900 the layout is split, so the buttons of the navigation and those of the open group are
    // checked together.
    AppSettingsPage *page = showPage(services(), 900);
    const auto buttons = page->findChildren<QAbstractButton *>();
    ASSERT_FALSE(buttons.isEmpty());
    for (QAbstractButton *button : buttons) {
        // Asks whether the button would be visible within the page; hidden ones are passed over
        // because a user cannot reach them.
        if (!button->isVisibleTo(page)) continue;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    }
}

} // namespace

namespace {

// The pages as an author sees them, in the light and the night theme, in English and Chinese
// (saved as pictures when INKVALE_SCREENSHOT_DIR is set).
TEST_F(AppSettingsPageTest, PagesFollowTheThemeAndTheLanguage) {
    // The keys join preset and language, as in "warm_paperen" for the light theme in English.
    QHash<QString, QRgb> grounds;
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        // Set before the pages are built, so their texts are in this language from the first
        // build.
        blockingWait(LocalizationRuntime::current()->setLocale(language));
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            // The preset goes straight to the theme service and not through the notifier, so the
            // stored settings stay unchanged.
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = preset}));
            QWidget host;
            host.resize(1000, 720);
            auto *layout = new QVBoxLayout(&host);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *page = new AppSettingsPage(services(QStringLiteral("windows")), std::nullopt);
            layout->addWidget(page);
            host.show();
            settle(page);
            EXPECT_TRUE(page->isSplitLayout());
            const QImage shot = test::screenshot(host, QStringLiteral("settings-") + preset + QLatin1Char('-') + language);
            // Takes one point near the lower edge of the 1000 by 720 host as the sample of the
            // page's ground colour.
            grounds.insert(preset + language, shot.pixel(600, 700));
            EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("app-settings-title"))->text(), appText(QStringLiteral("settingsTitle")));

            // The same settings in the narrow dialog form. This part only takes a picture; the
            // expectations are on the wide page above.
            QWidget dialog;
            dialog.resize(420, 760);
            DesktopUtilityDialogScope::mark(&dialog);
            auto *dialogLayout = new QVBoxLayout(&dialog);
            dialogLayout->setContentsMargins(0, 0, 0, 0);
            auto *narrow = new AppSettingsPage(services(QStringLiteral("linux")), std::nullopt);
            dialogLayout->addWidget(narrow);
            dialog.show();
            settle(narrow);
            test::screenshot(dialog, QStringLiteral("settings-dialog-") + preset + QLatin1Char('-') + language);
        }
    }
    // Both samples come from the English pages, so the preset is the only thing that differs
    // between them.
    EXPECT_NE(grounds.value(QStringLiteral("warm_paperen")), grounds.value(QStringLiteral("night_voyageen")));
    // The theme service is shared by the whole process, so the default appearance is put back for
    // the tests that run later.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
