/*
 * Drives the prompt settings page through its real route against a temporary database, then checks
 * the builders and static helpers behind it without a page. The page tests share a fixture holding
 * the database, the service registry, the host window and the router. Such a test stores raw rows
 * first, opens the page, waits until loading has ended, clicks controls found by object name and
 * reads the rows back. Loading and saving are asynchronous, so results are awaited by polling
 * rather than read straight after a click.
 */
#include "ai_test_support.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/navigation/app_route_page.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "data/database/database_connection.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_context_recipe_cards.h"
#include "features/ai/presentation/ai_generation_preference_cards.h"
#include "features/ai/presentation/ai_prompt_config_page.h"
#include "features/ai/presentation/ai_prompt_config_widgets.h"
#include "features/ai/presentation/ai_writing_preferences_card.h"
#include "features/settings/settings_app_module.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_range_slider.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace inkvale;

namespace {

// Reads the current locale's catalogue, so a LocaleScope must be alive wherever it is called.
QString msg(const char *key) { return appText(QString::fromLatin1(key)); }

// Returns null both for a null root and for a missing child, which lets lookups be chained and
// lets tests assert absence. The search covers descendants at any depth, but not the root itself.
template <typename T = QWidget>
T *named(const QWidget *root, const QString &name) {
    return root ? root->findChild<T *>(name) : nullptr;
}

// Matches the whole text exactly and ignores visibility, so a hidden label counts as well.
bool hasLabel(const QWidget *root, const QString &text) {
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text) return true;
    }
    return false;
}

// The page as the application opens it: pushed by its route over a home page, in a window.
class AiPromptConfigPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The database is opened and registered before open() builds the routes, because those are
        // built from this registry.
        blockingWait(database->ensureOpen());
        registry->registerSingleton<AppDatabase>(database);
    }
    void TearDown() override {
        // The order matters: an open sheet is dismissed while its host and router still exist,
        // then the router goes, and the events left over are handled while the database member is
        // still alive.
        if (AppSheetFrame *open = AppSheetFrame::topmostIn(&host)) open->reject();
        router.reset();
        QCoreApplication::processEvents();
    }

    // Call this once in a test: it installs a layout on the host, and a widget takes just one. To
    // show the page again, push the route on the existing router, as the test for unreadable
    // recipes does.
    AiPromptConfigPage *open() {
        AppRouterConfig config;
        config.initialLocation = QStringLiteral("/");
        // The home route gives the router a place to return to when the page is popped.
        config.rootRoutes << AppRouterRoute{QStringLiteral("home"), QStringLiteral("/"), false,
                                            [](QWidget *, const AppRouterState &state) {
                                                return new AppRoutePage(state, new QLabel(QStringLiteral("home")));
                                            }};
        for (const AppRouteSpec &spec : SettingsAppModule().buildRoutes(*registry)) {
            // Just this one route is taken from the settings module; its other routes are not
            // needed for these tests.
            if (spec.name == QLatin1String("ai-prompt")) config.rootRoutes << spec.toRouterRoute(registry, false);
        }
        config.services = registry;
        router = std::make_unique<AppRouter>(std::move(config));
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        host.resize(900, 760);
        host.show();
        router->pushNamed(QStringLiteral("ai-prompt"));
        AiPromptConfigPage *shown = nullptr;
        // The check is an EXPECT because an ASSERT returns without a value, which a function
        // returning a pointer does not allow. On a timeout the result is therefore null.
        EXPECT_TRUE(test::waitUntil([&] { return (shown = host.findChild<AiPromptConfigPage *>()) != nullptr; }));
        return shown;
    }

    // Use this wherever a test touches controls. While the page loads, the switches and the Save
    // button do not exist yet and the lookups return null.
    AiPromptConfigPage *openReady() {
        AiPromptConfigPage *page = open();
        EXPECT_TRUE(test::waitUntil([&] { return !page->isLoading(); }));
        return page;
    }

    // Writes raw JSON past the page and its store, so that damaged or older-looking values can be
    // planted. To be seen, a row has to be in place before the page loads.
    void store(const QString &key, const QString &valueJson) {
        blockingWait(database->appSettingsEntries().upsert(*database, AppSettingsEntriesCompanion::insert(key, valueJson, 1)));
    }
    // No value means that the row does not exist, which differs from a row with empty content. The
    // tests use this to tell "not written" from "written".
    std::optional<QString> stored(const QString &key) {
        const auto row = blockingWait(database->appSettingsEntries().getByKey(*database, key));
        return row ? std::optional<QString>(row->valueJson) : std::nullopt;
    }
    // Reads the whole table, so a test can show that nothing was written under any key, not just
    // under the keys it knows.
    QList<AppSettingsEntry> allRows() { return blockingWait(database->appSettingsEntries().getAll(*database)); }

    // The search starts at the host rather than at a page pointer, so it also works after the page
    // has been replaced. Before loading has ended the result is null.
    QCheckBox *toggle(const char *name) { return named<QCheckBox>(&host, QString::fromLatin1(name)); }
    QPushButton *button(const char *name) { return named<QPushButton>(&host, QString::fromLatin1(name)); }
    // A bar that exists but is hidden counts as no message, so an old text is not mistaken for a
    // new one.
    QString snack() const {
        const QLabel *bar = host.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Answers the open question with "Cancel" or the confirming button.
    void answer(bool confirm) {
        // An ASSERT in here leaves just this helper; the calling test runs on.
        QPushButton *choice = nullptr;
        const QString name = confirm ? QStringLiteral("library-confirm-delete") : QStringLiteral("library-confirm-cancel");
        // A question answered earlier may still be on its way out.
        ASSERT_TRUE(test::waitUntil([&] {
            // Invisible candidates are passed over, and of several visible ones the last found is
            // taken.
            for (QPushButton *candidate : host.findChildren<QPushButton *>(name)) {
                if (candidate->isVisible()) choice = candidate;
            }
            return choice != nullptr;
        }));
        choice->click();
        QCoreApplication::processEvents();
    }
    // Shows a group and, in a group with several actions, one of its actions.
    QWidget *showAction(AiPromptConfigPage *page, int group, const QString &actionKey) {
        // Switching groups goes through the tab button, as a user would do it, and the index is
        // awaited because the change need not be finished when click returns.
        named<QAbstractButton>(page, QStringLiteral("ai-prompt-config-group-tab-") + QString::number(group))->click();
        EXPECT_TRUE(test::waitUntil([&] { return page->currentGroupIndex() == group; }));
        // A group with a single action has no action tabs. The lookup then yields null and the
        // step is skipped.
        if (auto *segment = named<QAbstractButton>(page, QStringLiteral("ai-prompt-config-action-tab-") + actionKey)) {
            segment->click();
        }
        auto *stack = page->findChild<QStackedWidget *>();
        QWidget *content = nullptr;
        // The search is limited to the stack's current view, so content belonging to another group
        // cannot be returned by mistake.
        EXPECT_TRUE(test::waitUntil([&] { return (content = named(stack->currentWidget(), actionKey)) != nullptr; }));
        return content;
    }

    // Declaration order counts here: the temporary root exists before the database is opened
    // below, and as members are destroyed in reverse, it outlives the database.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    // Shared ownership, because the registry and the stores made from it hold the same database as
    // the tests.
    std::shared_ptr<AppDatabase> database = blockingWait(openAppDatabase());
    std::shared_ptr<AppServiceRegistry> registry = std::make_shared<AppServiceRegistry>();
    QWidget host;
    std::unique_ptr<AppRouter> router;
};

TEST_F(AiPromptConfigPageTest, OpensOnTheProgressIndicatorThenShowsTheServiceSwitches) {
    AiPromptConfigPage *page = open();
    // open() returns as soon as the page is found, before the reads have finished, so the loading
    // state can still be observed at this point.
    ASSERT_TRUE(page->isLoading());
    EXPECT_TRUE(page->workingCopy().resultReview) << "before anything is read, results wait for review";
    EXPECT_NE(named(page, QStringLiteral("ai-prompt-config-progress")), nullptr);
    // Neither tabs nor Save exist while loading, so defaults cannot be edited or saved over rows
    // that have not been read yet.
    EXPECT_EQ(named(page, QStringLiteral("ai-prompt-config-top-level-tab-bar")), nullptr);
    EXPECT_EQ(button("ai-prompt-save"), nullptr);

    ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(named(page, QStringLiteral("ai-prompt-config-progress")), nullptr);
    // The groups are numbered 0 to 5, and the same numbers are used by currentGroupIndex and
    // showAction.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(named(page, QStringLiteral("ai-prompt-config-group-tab-") + QString::number(i)), nullptr) << i;
    }
    EXPECT_EQ(page->currentGroupIndex(), 0);
    EXPECT_NE(named(page, QStringLiteral("ai-group-summary-card")), nullptr);
    // Without stored rows: AI on, standard quality, and results wait for review.
    ASSERT_NE(toggle("ai-enabled-switch"), nullptr);
    EXPECT_TRUE(toggle("ai-enabled-switch")->isChecked());
    EXPECT_TRUE(toggle("ai-result-review-switch")->isChecked());
    EXPECT_FALSE(toggle("ai-quality-tier-switch")->isChecked());
    // The switch is named by the title of its row, which is how a screen reader announces it.
    EXPECT_EQ(toggle("ai-result-review-switch")->accessibleName(), msg("aiPromptResultReviewTitle"));
    EXPECT_TRUE(hasLabel(page, AiPromptConfigPage::resultReviewSubtitle(msg("aiPromptResultReviewHint"))));
    EXPECT_TRUE(allRows().isEmpty()) << "opening writes nothing";
}

TEST_F(AiPromptConfigPageTest, StoredValuesShowAndTheAdvancedSwitchSavesEachTier) {
    // A stored "off" is shown and kept until the author changes it.
    store(AiPromptConfigStore::resultReviewKey, QStringLiteral(R"({"enabled":false})"));
    // The page offers no control for this row. It is planted to show that saving leaves foreign
    // keys as they were.
    store(AiPromptConfigStore::temperaturesKey, QStringLiteral(R"({"polish":0.1})"));
    openReady();
    EXPECT_FALSE(toggle("ai-result-review-switch")->isChecked());

    toggle("ai-quality-tier-switch")->click();
    button("ai-prompt-save")->click();
    // No tier row exists beforehand, so its appearance marks the end of the save. The rows are
    // saved as one unit, as the failing save further down shows, so the others can be read without
    // more waiting.
    ASSERT_TRUE(test::waitUntil([&] { return stored(AiPromptConfigStore::qualityTierKey).has_value(); }));
    EXPECT_EQ(*stored(AiPromptConfigStore::qualityTierKey), QStringLiteral(R"({"qualityTier":"advanced"})"));
    EXPECT_EQ(*stored(AiPromptConfigStore::resultReviewKey), QStringLiteral(R"({"enabled":false})"));
    ASSERT_TRUE(test::waitUntil([&] { return snack() == msg("aiPromptSettingsSaved"); }));
    // All six rows are written, changed or not; the temperatures are never touched.
    for (QLatin1StringView key : {AiPromptConfigStore::aiEnabledKey, AiPromptConfigStore::writingPreferencesKey,
                               AiPromptConfigStore::assistRecipesKey, AiPromptConfigStore::chapterTitleKey}) {
        EXPECT_TRUE(stored(key).has_value()) << QString(key).toStdString();
    }
    EXPECT_EQ(*stored(AiPromptConfigStore::temperaturesKey), QStringLiteral(R"({"polish":0.1})"));

    // Clicking a disabled button does nothing in Qt. Without this wait the second save could be
    // lost while the first is still finishing.
    ASSERT_TRUE(test::waitUntil([&] { return button("ai-prompt-save")->isEnabled(); }));
    toggle("ai-quality-tier-switch")->click();
    button("ai-prompt-save")->click();
    // This time the row already exists, so the wait compares the value instead of asking whether
    // the row is there.
    ASSERT_TRUE(test::waitUntil(
        [&] { return stored(AiPromptConfigStore::qualityTierKey) == QStringLiteral(R"({"qualityTier":"standard"})"); }));
}

TEST_F(AiPromptConfigPageTest, AnEditFollowedByClosingWritesNothing) {
    AiPromptConfigPage *page = openReady();
    // A QPointer turns null when its object is destroyed, which lets the test prove that the page
    // is really gone.
    const QPointer<AiPromptConfigPage> guard(page);
    toggle("ai-enabled-switch")->click();
    EXPECT_FALSE(page->workingCopy().aiEnabled);
    router->pop();
    // Objects given to deleteLater are not reliably destroyed by processEvents called from here,
    // so the deletion events are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard.isNull());
    // There is no condition to wait for when something must not happen. A few rounds of the event
    // loop give a late write its chance to show up before the table is read.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(allRows().isEmpty());
}

TEST_F(AiPromptConfigPageTest, ResetAsksFirstThenStoresTheBuiltInsAndReloads) {
    store(AiPromptConfigStore::qualityTierKey, QStringLiteral(R"({"qualityTier":"advanced"})"));
    store(AiPromptConfigStore::resultReviewKey, QStringLiteral(R"({"enabled":false})"));
    store(AiPromptConfigStore::temperaturesKey, QStringLiteral(R"({"polish":0.1})"));
    // A copy of the whole entries, so that the cancelled reset can be compared with more than the
    // values alone.
    const QList<AppSettingsEntry> before = allRows();
    AiPromptConfigPage *page = openReady();
    // An unsaved edit, used twice: the cancelled reset has to keep it and the confirmed one has to
    // discard it.
    toggle("ai-enabled-switch")->click();

    button("ai-prompt-reset")->click();
    EXPECT_FALSE(button("ai-prompt-save")->isEnabled()) << "Save waits while Reset runs";
    ASSERT_TRUE(test::waitUntil([&] { return hasLabel(&host, msg("aiPromptResetConfirm")); }));
    answer(false);
    // The buttons come back after the question is answered; the second click below would be
    // ignored if it came earlier.
    ASSERT_TRUE(test::waitUntil([&] { return button("ai-prompt-reset")->isEnabled(); }));
    EXPECT_EQ(allRows(), before) << "a cancelled reset writes nothing";
    EXPECT_FALSE(page->workingCopy().aiEnabled) << "and keeps the edits";

    button("ai-prompt-reset")->click();
    answer(true);
    // The message appears after the built-in values are stored, so the rows can be read directly
    // from here on.
    ASSERT_TRUE(test::waitUntil([&] { return snack() == msg("aiPromptSettingsReset"); }));
    // The stored "off" gives way to the built-in value here, whereas an ordinary save keeps it.
    EXPECT_EQ(*stored(AiPromptConfigStore::resultReviewKey), QStringLiteral(R"({"enabled":true})"));
    EXPECT_EQ(*stored(AiPromptConfigStore::qualityTierKey), QStringLiteral(R"({"qualityTier":"standard"})"));
    EXPECT_EQ(*stored(AiPromptConfigStore::temperaturesKey), QStringLiteral(R"({"polish":0.1})"));
    // The page reloads after a reset: the working copy and the switches show the stored built-ins,
    // not the edit made before.
    EXPECT_TRUE(page->workingCopy().aiEnabled);
    EXPECT_TRUE(page->workingCopy().resultReview);
    EXPECT_TRUE(toggle("ai-result-review-switch")->isChecked());
    EXPECT_FALSE(toggle("ai-quality-tier-switch")->isChecked());
}

TEST_F(AiPromptConfigPageTest, UnreadableStoredRecipesAreNamedAndSaveAsksBeforeReplacingThem) {
    // A budget written as a decimal cannot be read: the recipe shows as its built-in.
    const QString unreadable = QStringLiteral(R"({"expand":{"tokenBudget":4000.0}})");
    store(AiPromptConfigStore::assistRecipesKey, unreadable);
    AiPromptConfigPage *page = openReady();
    auto *banner = named<QLabel>(page, QStringLiteral("ai-prompt-config-unreadable-banner"));
    ASSERT_NE(banner, nullptr);
    // The banner names the action by its label on the page, not by the stored key "expand".
    EXPECT_EQ(banner->text(), appText(QStringLiteral("aiPromptUnreadableBanner"),
                                      {{QStringLiteral("actions"), msg("aiPromptActionExpandSelectionLabel")}}));

    button("ai-prompt-save")->click();
    answer(false);
    ASSERT_TRUE(test::waitUntil([&] { return button("ai-prompt-save")->isEnabled(); }));
    // The text that could not be read stays byte for byte until the author agrees to replace it.
    EXPECT_EQ(*stored(AiPromptConfigStore::assistRecipesKey), unreadable);
    // The question comes before the whole save, not just before the recipes, so declining leaves
    // the other rows unwritten too.
    EXPECT_FALSE(stored(AiPromptConfigStore::aiEnabledKey).has_value()) << "a cancelled save writes no row";

    button("ai-prompt-save")->click();
    answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return stored(AiPromptConfigStore::assistRecipesKey) != unreadable; }));
    // A confirmed save replaces the unreadable text with a readable one, and so the banner has to
    // disappear without reopening the page.
    ASSERT_TRUE(test::waitUntil([&] { return named(page, QStringLiteral("ai-prompt-config-unreadable-banner")) == nullptr; }));

    // A stored value that is no object at all names every action.
    store(AiPromptConfigStore::assistRecipesKey, QStringLiteral("[1]"));
    router->pop();
    router->pushNamed(QStringLiteral("ai-prompt"));
    // After the pop and the push, the old page may still be waiting for its deletion. Removing it
    // first ensures that the search below finds the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(test::waitUntil([&] {
        // The pointer is fetched anew in each round, because the value held from before belongs to
        // the page that was popped.
        page = host.findChild<AiPromptConfigPage *>();
        return page && !page->isLoading();
    }));
    banner = named<QLabel>(page, QStringLiteral("ai-prompt-config-unreadable-banner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->text().contains(msg("aiPromptAllActions")));
}

TEST_F(AiPromptConfigPageTest, AFailedSaveKeepsTheEditsWritesNoRowAndSaysSo) {
    // The trigger lets inserts under other keys through and aborts the one for the chapter title.
    // The save thus fails part of the way, which is what the rollback check needs.
    blockingWait(database->execute(QStringLiteral(
        "CREATE TRIGGER fail_title BEFORE INSERT ON app_settings_entries WHEN NEW.key = '%1' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END").arg(AiPromptConfigStore::chapterTitleKey)));
    AiPromptConfigPage *page = openReady();
    toggle("ai-enabled-switch")->click();
    button("ai-prompt-save")->click();
    ASSERT_TRUE(test::waitUntil([&] { return snack() == msg("aiPromptSaveFailed"); }));
    EXPECT_TRUE(allRows().isEmpty()) << "the rows before the failing one are rolled back";
    // The edit survives in the working copy and both buttons are enabled again, so the author can
    // simply try once more.
    EXPECT_FALSE(page->workingCopy().aiEnabled);
    EXPECT_TRUE(button("ai-prompt-save")->isEnabled());
    EXPECT_TRUE(button("ai-prompt-reset")->isEnabled());
}

TEST_F(AiPromptConfigPageTest, WorkThatEndsAfterThePageClosedLeavesTheScreenAlone) {
    AiPromptConfigPage *page = openReady();
    const QPointer<AiPromptConfigPage> guard(page);
    toggle("ai-quality-tier-switch")->click();
    button("ai-prompt-save")->click();
    // The page is popped right after the click, before any wait, so the save is still under way
    // when it goes.
    router->pop();
    // The write still lands; nothing is shown for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard.isNull());
    // The page is already destroyed at this point, so the arrival of the row shows that the write
    // does not depend on it.
    ASSERT_TRUE(test::waitUntil([&] { return stored(AiPromptConfigStore::qualityTierKey).has_value(); }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(snack(), QString());

    // A page closed while it loads drops what it read.
    auto *loading = new AiPromptConfigPage(std::make_shared<AiPromptConfigStore>(database));
    EXPECT_TRUE(loading->isLoading());
    delete loading;
    // The read started by the deleted page may finish during these rounds; its result must not
    // reach the freed object.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// Which cards each action's tab shows, in order.
TEST_F(AiPromptConfigPageTest, EachActionShowsItsOwnCards) {
    AiPromptConfigPage *page = openReady();
    // The cards found are collected in the order of this list, so the expected lists below have to
    // follow it too. A card missing here is not looked for, so a new kind of card must be added.
    const QStringList all = {QStringLiteral("ai-group-summary-card"),         QStringLiteral("ai-action-overview-card"),
                             QStringLiteral("ai-selection-window-card"),      QStringLiteral("ai-prompt-editor-sources-card"),
                             QStringLiteral("ai-writing-defaults-card"),      QStringLiteral("ai-chapter-analysis-context-card"),
                             QStringLiteral("ai-chapter-prose-context-card"), QStringLiteral("ai-title-context-card"),
                             QStringLiteral("ai-title-prefs-card"),           QStringLiteral("ai-cover-context-card"),
                             QStringLiteral("ai-cover-params-card"),          QStringLiteral("ai-whole-book-analysis-tab"),
                             QStringLiteral("ai-recipe-budget-card")};
    // The five text actions of group 2 share one set of cards, so it is written once.
    const QStringList editor = {QStringLiteral("ai-group-summary-card"),    QStringLiteral("ai-action-overview-card"),
                                QStringLiteral("ai-selection-window-card"), QStringLiteral("ai-prompt-editor-sources-card"),
                                QStringLiteral("ai-writing-defaults-card"), QStringLiteral("ai-recipe-budget-card")};
    struct Row {
        int group;
        const char *action;
        QStringList cards;
        bool segments;
    };
    // Groups 3 to 5 have one action each, hence neither action tabs nor a summary card. The
    // whole-book action shows its own tab alone, without the cards of its neighbour in group 1.
    const QList<Row> rows = {
        {1, "analyzeChapter",
         {QStringLiteral("ai-group-summary-card"), QStringLiteral("ai-action-overview-card"),
          QStringLiteral("ai-chapter-analysis-context-card"), QStringLiteral("ai-recipe-budget-card")},
         true},
        {1, "wholeBookOverview", {QStringLiteral("ai-whole-book-analysis-tab")}, true},
        {2, "continueWriting", editor, true},
        {2, "nextHint", editor, true},
        {2, "expand", editor, true},
        {2, "condense", editor, true},
        {2, "polish", editor, true},
        {3, "writeChapter",
         {QStringLiteral("ai-action-overview-card"), QStringLiteral("ai-chapter-prose-context-card"),
          QStringLiteral("ai-recipe-budget-card")},
         false},
        {4, "generateChapterTitle",
         {QStringLiteral("ai-action-overview-card"), QStringLiteral("ai-title-context-card"), QStringLiteral("ai-title-prefs-card")},
         false},
        {5, "generateCover",
         {QStringLiteral("ai-action-overview-card"), QStringLiteral("ai-cover-context-card"), QStringLiteral("ai-cover-params-card")},
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.action);
        QWidget *content = showAction(page, row.group, QString::fromLatin1(row.action));
        ASSERT_NE(content, nullptr);
        QStringList shown;
        for (const QString &card : all) {
            if (named(content, card)) shown << card;
        }
        EXPECT_EQ(shown, row.cards);
        QWidget *view = page->findChild<QStackedWidget *>()->currentWidget();
        // The tab bar's name ends in a group suffix, so it is matched by its beginning, within the
        // current view alone.
        const bool hasSegments = !view->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^ai-prompt-config-group-tab-bar-"))).isEmpty();
        EXPECT_EQ(hasSegments, row.segments);
    }
}

// Every control can be named by a screen reader.
TEST_F(AiPromptConfigPageTest, EveryControlOfEveryTabHasAnAccessibleName) {
    AiPromptConfigPage *page = openReady();
    // The entry without an action must stay first: it checks the view the page opens on and does
    // not switch groups.
    const QList<std::pair<int, const char *>> tabs = {{0, nullptr},           {1, "analyzeChapter"},  {2, "continueWriting"},
                                                      {2, "nextHint"},        {2, "expand"},          {2, "condense"},
                                                      {2, "polish"},          {3, "writeChapter"},    {4, "generateChapterTitle"},
                                                      {5, "generateCover"}};
    for (const auto &[group, action] : tabs) {
        if (action) showAction(page, group, QString::fromLatin1(action));
        for (QWidget *control : page->findChildren<QWidget *>()) {
            if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QAbstractSlider *>(control)) continue;
            // A scroll bar is an abstract slider by class and would otherwise be asked for a name.
            if (qobject_cast<QScrollBar *>(control)) continue;
            // Visibility is judged relative to the page, so controls in tabs that are not current
            // are left out and get their turn when their tab is shown.
            if (!control->isVisibleTo(page)) continue;
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString() << " in " << (action ? action : "service");
        }
    }
    showAction(page, 4, QStringLiteral("generateChapterTitle"));
    auto *minus = named<QToolButton>(page, QStringLiteral("ai-title-previous-count-decrease"));
    ASSERT_NE(minus, nullptr);
    // The button's name includes what it changes; a bare "decrease" would not tell several
    // steppers apart.
    EXPECT_EQ(minus->accessibleName(), appText(QStringLiteral("aiPromptStepperDecrease"),
                                               {{QStringLiteral("label"), msg("aiTitlePreviousTitleCount")}}));
}

// A source the recipe lacks is added at the end of its map with count 5; its stepper then
// starts above a maximum of 3.
TEST_F(AiPromptConfigPageTest, TurningOnAMissingSourceAppendsItAndItsCountComesDownToTheMaximum) {
    AiPromptConfigPage *page = openReady();
    QWidget *content = showAction(page, 1, QStringLiteral("analyzeChapter"));
    EXPECT_EQ(named(content, QStringLiteral("ai-source-count-chapterFulltext")), nullptr) << "an off countable row has no stepper";
    EXPECT_EQ(named<QLabel>(content, QStringLiteral("ai-source-hint-chapterFulltext"))->text(), msg("aiPromptChapterFulltextHint"));
    // The row is off at first and has no stepper. Switching it on writes the source into the
    // recipe, and the stepper appears as a result.
    named<QCheckBox>(content, QStringLiteral("ai-source-switch-chapterFulltext"))->click();
    const AiAssistContextRecipe recipe = page->_recipeFor(QStringLiteral("analyzeChapter"));
    ASSERT_FALSE(recipe.contentSources.isEmpty());
    EXPECT_EQ(recipe.contentSources.last().first, QStringLiteral("chapterFulltext"));
    // Switched on, count 5, no smart filter: the values a source starts with when the recipe had
    // no entry for it.
    EXPECT_EQ(recipe.contentSources.last().second, (ContextBlockConfig{true, 5, false}));

    QToolButton *plus = nullptr;
    // Looked up from the page and awaited, since the stepper did not exist when the content was
    // fetched.
    ASSERT_TRUE(test::waitUntil([&] { return (plus = named<QToolButton>(page, QStringLiteral("ai-source-count-chapterFulltext-increase"))); }));
    // The count of 5 is already above the maximum of 3, so it can only go down.
    EXPECT_FALSE(plus->isEnabled());
    named<QToolButton>(page, QStringLiteral("ai-source-count-chapterFulltext-decrease"))->click();
    // One click is enough: 5 - 1 = 4 is still too high and is brought down to 3.
    EXPECT_EQ(findContextSource(page->_recipeFor(QStringLiteral("analyzeChapter")).contentSources, QStringLiteral("chapterFulltext"))->count, 3);

    // Saved, it is the stored recipe.
    button("ai-prompt-save")->click();
    ASSERT_TRUE(test::waitUntil([&] { return stored(AiPromptConfigStore::assistRecipesKey).has_value(); }));
    // A fresh store reads the row back from the database, so the comparison covers writing and
    // parsing, not just the page's memory.
    const AiAssistRecipeMap saved = blockingWait(AiPromptConfigStore(database).loadAssistRecipes());
    EXPECT_EQ(saved.find(QStringLiteral("analyzeChapter")), page->_recipeFor(QStringLiteral("analyzeChapter")));
}

// ---------------------------------------------------------------- pure pieces

TEST(AiPromptConfigPieces, RecipeUpdatesReplaceOneRecipeAndCarryTheSmartFilter) {
    test::LocaleScope locale(QStringLiteral("en"));
    const AiAssistRecipeMap builtIns = AiAssistRecipeMap::builtIns();
    // An existing source keeps its place and its smart filter.
    const AiAssistRecipeMap changed = AiPromptConfigPage::withSource(builtIns, QStringLiteral("continueWriting"), AiSourceGroup::graph,
                                                                     QStringLiteral("character"), ContextBlockConfig{false, 4, true});
    const AiAssistContextRecipe before = *builtIns.find(QStringLiteral("continueWriting"));
    const AiAssistContextRecipe after = *changed.find(QStringLiteral("continueWriting"));
    EXPECT_EQ(after.graphSources.size(), before.graphSources.size());
    // Position 1 is where this source must still be after the edit. Replacing it by removing and
    // appending would fail here, even with the same size.
    EXPECT_EQ(after.graphSources.at(1), (std::pair<QString, ContextBlockConfig>{QStringLiteral("character"), {false, 4, true}}));
    EXPECT_EQ(after.contentSources, before.contentSources);
    EXPECT_EQ(after.tokenBudget, before.tokenBudget);
    // Neither the set of actions nor their order changes, and the loop below shows that the other
    // recipes are equal to their built-ins.
    EXPECT_EQ(changed.keys(), builtIns.keys());
    for (const QString &key : builtIns.keys()) {
        if (key != QLatin1String("continueWriting")) {
            EXPECT_EQ(changed.find(key), builtIns.find(key));
        }
    }
    // An action the map lacks starts from its built-in recipe and is appended.
    const AiAssistRecipeMap added = AiPromptConfigPage::withSelectionWindow(AiAssistRecipeMap{}, QStringLiteral("polish"),
                                                                            AiSelectionContextWindow{2400, 0});
    ASSERT_EQ(added.keys(), QStringList{QStringLiteral("polish")});
    EXPECT_EQ(added.find(QStringLiteral("polish"))->selectionWindow, (AiSelectionContextWindow{2400, 0}));
    // Just the window comes from the call. The rest is filled from the built-in recipe for
    // "polish", so an edit on an empty map still yields a complete recipe.
    EXPECT_EQ(added.find(QStringLiteral("polish"))->contentSources,
              AiAssistContextRecipe::defaultsFor(QStringLiteral("polish")).contentSources);

    // A row reports its smart filter unchanged whatever it edits.
    std::optional<ContextBlockConfig> reported;
    AiSourceRowSpec spec;
    spec.actionKey = QStringLiteral("expand");
    spec.sourceKey = QStringLiteral("chapterSummaries");
    // The smart filter is on although the row edits just the switch and the count. It has to come
    // back unchanged in both reports.
    spec.config = {true, 2, true};
    spec.countable = true;
    spec.onChanged = [&](const QString &, AiSourceGroup, const QString &, const ContextBlockConfig &config) { reported = config; };
    std::unique_ptr<QWidget> row(sourceRow(spec));
    named<QToolButton>(row.get(), QStringLiteral("ai-source-count-chapterSummaries-increase"))->click();
    EXPECT_EQ(reported, (ContextBlockConfig{true, 3, true}));
    named<QCheckBox>(row.get(), QStringLiteral("ai-source-switch-chapterSummaries"))->click();
    // The count is 2 again, not the 3 reported before: a row reports from the spec it was built
    // with and does not add up its own edits. The owner has to build a new row from each report.
    EXPECT_EQ(reported, (ContextBlockConfig{false, 2, true}));
}

TEST(AiPromptConfigPieces, SourceRowHints) {
    test::LocaleScope locale(QStringLiteral("en"));
    struct Row {
        const char *name;
        bool enabled;
        bool countable;
        bool singleItem;
        std::optional<QString> hint;
        QString expected;
    };
    // The cases run by precedence: a given hint wins even on a row that is off; without one,
    // countable rows and rows that are off show nothing; a single item has a fixed text, and the
    // rest name their count.
    const QList<Row> rows = {
        {"given hint while off", false, false, false, QStringLiteral("given"), QStringLiteral("given")},
        {"countable row without hint", true, true, false, std::nullopt, QString()},
        {"off row without hint", false, false, false, std::nullopt, QString()},
        {"single item", true, false, true, std::nullopt, msg("aiPromptSingleItemHint")},
        {"automatic selection", true, false, false, std::nullopt,
         appText(QStringLiteral("aiPromptAutoSelectHint"), {{QStringLiteral("count"), QStringLiteral("7")}})},
    };
    for (const Row &row : rows) {
        AiSourceRowSpec spec;
        spec.sourceKey = QStringLiteral("character");
        // The count of 7 is there to be recognised in the automatic hint, the one text that uses
        // it.
        spec.config = {row.enabled, 7, false};
        spec.countable = row.countable;
        spec.singleItem = row.singleItem;
        spec.hint = row.hint;
        EXPECT_EQ(_sourceRowHint(spec), row.expected) << row.name;
    }
}

TEST(AiPromptConfigPieces, TheEditorSourcesCardShowsOnlyWhatTheRecipeHas) {
    test::LocaleScope locale(QStringLiteral("en"));
    // Starts from the built-in recipe for "expand" and swaps the two source maps, so a case
    // differs from the built-in in nothing but its sources.
    const auto recipe = [](ContextSourceMap content, ContextSourceMap graph) {
        AiAssistContextRecipe result = AiAssistContextRecipe::defaultsFor(QStringLiteral("expand"));
        result.contentSources = std::move(content);
        result.graphSources = std::move(graph);
        return result;
    };
    const ContextBlockConfig on{true, 2, false};
    struct Row {
        const char *name;
        AiAssistContextRecipe recipe;
        QStringList headings;
        QStringList rows;
    };
    // A heading appears just when its group has a source. In the second case nearbyText yields
    // neither a row nor a heading, so the graph group stands alone.
    const QList<Row> rows = {
        {"built-in continuation", AiAssistContextRecipe::defaultsFor(QStringLiteral("continueWriting")),
         {msg("aiPromptEditorBaseSourcesTitle"), msg("aiPromptSequenceSourcesTitle"), msg("aiPromptEditorConstraintSourcesTitle"),
          msg("aiPromptGraphSourcesTitle")},
         {QStringLiteral("workInfo"), QStringLiteral("chapterSummaries"), QStringLiteral("chapterFulltext"),
          QStringLiteral("chapterPrompt"), QStringLiteral("writingNorms"), QStringLiteral("character"), QStringLiteral("rhythm"),
          QStringLiteral("worldRule"), QStringLiteral("bondEvent")}},
        {"no base and no sequence", recipe({{QStringLiteral("nearbyText"), on}}, {{QStringLiteral("rhythm"), on}}),
         {msg("aiPromptGraphSourcesTitle")}, {QStringLiteral("rhythm")}},
        {"the single chapter summary", recipe({{QStringLiteral("chapterSummary"), on}}, {}),
         {msg("aiPromptSequenceSourcesTitle")}, {QStringLiteral("chapterSummary")}},
    };
    const QStringList headings = {msg("aiPromptEditorBaseSourcesTitle"), msg("aiPromptSequenceSourcesTitle"),
                                  msg("aiPromptEditorConstraintSourcesTitle"), msg("aiPromptGraphSourcesTitle")};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> card(editorSourcesCard(QStringLiteral("expand"), row.recipe, {}));
        QStringList shownHeadings;
        // Headings are gathered in the order of the list above, so this checks which ones are
        // present, not where they stand on the card.
        for (const QString &heading : headings) {
            if (hasLabel(card.get(), heading)) shownHeadings << heading;
        }
        EXPECT_EQ(shownHeadings, row.headings);
        QStringList shownRows;
        // The rows are read from the object tree and their common prefix is cut off, leaving the
        // source keys in the order in which the card holds them.
        for (QWidget *widget : card->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^ai-source-row-")))) {
            shownRows << widget->objectName().mid(QStringLiteral("ai-source-row-").size());
        }
        EXPECT_EQ(shownRows, row.rows);
    }
    std::unique_ptr<QWidget> single(editorSourcesCard(QStringLiteral("expand"), rows.at(2).recipe, {}));
    // The singular source has its own row name but borrows the label of chapterSummaries.
    EXPECT_TRUE(hasLabel(named(single.get(), QStringLiteral("ai-source-row-chapterSummary")), _sourceLabel(QStringLiteral("chapterSummaries"))));
}

TEST(AiPromptConfigPieces, SteppersAndTheSelectionWindowStopAtTheirBounds) {
    test::LocaleScope locale(QStringLiteral("en"));
    struct Row {
        qint64 value, min, max;
        bool minus, plus;
        qint64 afterMinus;
    };
    const QList<Row> rows = {
        {3, 1, 5, true, true, 2}, {1, 1, 5, false, true, 1}, {5, 1, 5, true, false, 4},
        {5, 1, 3, true, false, 3}, // above the maximum: one minus reaches it
        {4000, 0, 4000, true, false, 3800},
    };
    for (const Row &row : rows) {
        std::optional<qint64> reported;
        // The last row uses steps of 200, so 4000 goes to 3800. The others go by 1.
        const qint64 step = row.max == 4000 ? 200 : 1;
        AiCountStepper stepper(row.value, [&](qint64 value) { reported = value; }, row.min, row.max, step, {}, QStringLiteral("L"),
                               QStringLiteral("s"));
        EXPECT_EQ(stepper.decreaseButton()->isEnabled(), row.minus) << row.value << " of " << row.max;
        EXPECT_EQ(stepper.increaseButton()->isEnabled(), row.plus) << row.value << " of " << row.max;
        // At the minimum the button is disabled, and a click on a disabled button has no effect,
        // so no value may be reported.
        stepper.decreaseButton()->click();
        if (row.minus) {
            EXPECT_EQ(reported, row.afterMinus);
        } else {
            EXPECT_FALSE(reported.has_value());
        }
    }

    std::optional<AiSelectionContextWindow> window;
    std::unique_ptr<QWidget> card(selectionWindowCard(QStringLiteral("polish"), AiSelectionContextWindow{2400, 0},
                                                      [&](const QString &, const AiSelectionContextWindow &next) { window = next; }));
    // The estimate is 0.7 tokens for each character of both sides together: (2400 + 0) × 0.7 =
    // 1680.
    EXPECT_EQ(named<QLabel>(card.get(), QStringLiteral("ai-selection-estimate"))->text(),
              appText(QStringLiteral("aiPromptSelectionContextEstimate"),
                      {{QStringLiteral("before"), QStringLiteral("2400")}, {QStringLiteral("after"), QStringLiteral("0")},
                       {QStringLiteral("tokens"), QStringLiteral("1680")}}));
    // The side after the caret already stands at 0, its lower bound.
    EXPECT_FALSE(named<QToolButton>(card.get(), QStringLiteral("ai-selection-after-decrease"))->isEnabled());
    named<QToolButton>(card.get(), QStringLiteral("ai-selection-before-increase"))->click();
    // One step adds 200 to the side that was clicked, 2400 becoming 2600, and the other side is
    // reported unchanged.
    EXPECT_EQ(window, (AiSelectionContextWindow{2600, 0}));
    EXPECT_EQ(_estimatedTokens({1, 0}), 1);  // 0.7 goes up
    EXPECT_EQ(_estimatedTokens({5, 0}), 4);  // 3.5 goes up
    EXPECT_EQ(_estimatedTokens({0, 0}), 0);
}

TEST(AiPromptConfigPieces, TheLengthSliderAlwaysReportsAnOrderedPairInsideTwoToTwelve) {
    struct Row {
        const char *name;
        int low, high;
        bool start;
        double position;
        int reportedLow, reportedHigh;
    };
    // A position is rounded first and limited afterwards: 3.2 becomes 3, which lies below the
    // start of 5, so the end stops at 5. 8.6 becomes 9 and takes the end of 6 along. The start
    // pushes the end, but the end does not push the start.
    const QList<Row> rows = {
        {"end below the start stops at the start", 5, 9, false, 3.2, 5, 5},
        {"start past the end brings the end along", 4, 6, true, 8.6, 9, 9},
        {"start below the range", 4, 6, true, -3, 2, 6},
        {"end above the range", 4, 6, false, 40, 4, 12},
        {"halves round away from zero", 4, 6, false, 7.5, 4, 8},
    };
    for (const Row &row : rows) {
        SharedRangeSlider slider(2, 12, row.low, row.high);
        std::optional<std::pair<int, int>> reported;
        QObject::connect(&slider, &SharedRangeSlider::rangeChanged, [&](int low, int high) { reported = {low, high}; });
        if (row.start) slider.moveStartTo(row.position);
        else slider.moveEndTo(row.position);
        // A move that ends where it began, or is cut off by a limit, still has to report.
        ASSERT_TRUE(reported.has_value()) << row.name;
        EXPECT_EQ(*reported, (std::pair<int, int>{row.reportedLow, row.reportedHigh})) << row.name;
        EXPECT_EQ(slider.startThumb()->value(), row.reportedLow) << row.name;
    }
    // The keyboard goes through the same limits.
    SharedRangeSlider slider(2, 12, 6, 6);
    std::optional<std::pair<int, int>> reported;
    QObject::connect(&slider, &SharedRangeSlider::rangeChanged, [&](int low, int high) { reported = {low, high}; });
    slider.endThumb()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(reported, (std::pair<int, int>{6, 6}));
}

TEST(AiPromptConfigPieces, ChipsCompareNumbersByValueAndReportEveryTap) {
    test::LocaleScope locale(QStringLiteral("en"));
    // The card does not build its own frame but receives a function for it; settingsCard is the
    // one passed here. Without a callback the card still builds, which the checks of the selection
    // rely on.
    const auto build = [](const AiWritingPreferences &preferences, const QString &action,
                          std::function<void(const AiWritingPreferences &)> onChanged = {}) {
        return std::unique_ptr<QWidget>(AiWritingPreferencesCard::build(
            preferences, action, [](const QString &title, QWidget *content) { return settingsCard(title, content); },
            std::move(onChanged)));
    };
    // Lists the chosen chips by object name. An empty list is a valid result and means that the
    // stored value matches no preset.
    const auto checked = [](QWidget *card) {
        QStringList names;
        for (QPushButton *chip : card->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^ai-writing-chip-")))) {
            if (chip->isChecked()) names << chip->objectName();
        }
        return names;
    };
    struct Row {
        const char *name;
        AiWritingPreferences preferences;
        const char *action;
        QStringList selected;
    };
    // Starts from the defaults and changes just the named fields, so a case shows the one value it
    // is about.
    const auto with = [](AiWritingPreferencesChanges changes) { return AiWritingPreferences{}.copyWith(changes); };
    // The chip for 2 is found for a stored 2.0, since numbers are compared and not their texts. A
    // value outside the presets, such as 1.8, selects no chip instead of the nearest one. An
    // unknown focus leaves the length chip, 500 by default, as it was.
    const QList<Row> rows = {
        {"2.0 is the preset 2", with({.expandRatio = 2.0}), "expand", {QStringLiteral("ai-writing-chip-expand-2")}},
        {"1.8 is no preset", with({.expandRatio = 1.8}), "expand", {}},
        {"condense 0.6", AiWritingPreferences{}, "condense", {QStringLiteral("ai-writing-chip-condense-0.6")}},
        {"unknown polish mode", with({.polishMode = QStringLiteral("ornate")}), "polish", {}},
        {"unknown focus keeps the length", with({.continueFocus = QStringLiteral("humour")}), "continueWriting",
         {QStringLiteral("ai-writing-chip-continueChars-500")}},
    };
    for (const Row &row : rows) {
        auto card = build(row.preferences, QString::fromLatin1(row.action));
        EXPECT_EQ(checked(card.get()), row.selected) << row.name;
    }
    auto expand = build(AiWritingPreferences{}, QStringLiteral("expand"));
    // Whole factors lose their decimals on these chips, while 1.5 keeps its own.
    EXPECT_EQ(named<QPushButton>(expand.get(), QStringLiteral("ai-writing-chip-expand-2"))->text(), QStringLiteral("2×"));
    EXPECT_EQ(named<QPushButton>(expand.get(), QStringLiteral("ai-writing-chip-expand-3"))->text(), QStringLiteral("3×"));
    EXPECT_EQ(named<QPushButton>(expand.get(), QStringLiteral("ai-writing-chip-expand-1.5"))->text(), QStringLiteral("1.5×"));

    // The chosen chip reports again; the first tap on a 1.8 writes a listed value.
    QList<AiWritingPreferences> reports;
    auto again = build(AiWritingPreferences{}, QStringLiteral("expand"), [&](const AiWritingPreferences &p) { reports << p; });
    named<QPushButton>(again.get(), QStringLiteral("ai-writing-chip-expand-1.5"))->click();
    // The tapped 1.5 is also the default, so the report equals untouched preferences. It is sent
    // although nothing changed.
    EXPECT_EQ(reports, QList<AiWritingPreferences>{AiWritingPreferences{}});
    // A checkable button would normally switch itself off on a second click. The chosen chip has
    // to stay on.
    EXPECT_TRUE(named<QPushButton>(again.get(), QStringLiteral("ai-writing-chip-expand-1.5"))->isChecked());
    auto odd = build(with({.expandRatio = 1.8}), QStringLiteral("expand"), [&](const AiWritingPreferences &p) { reports << p; });
    named<QPushButton>(odd.get(), QStringLiteral("ai-writing-chip-expand-2.5"))->click();
    // The list is shared with the card above, so the newest report is the last element. The odd
    // 1.8 is replaced by the tapped preset, 2.5.
    EXPECT_EQ(reports.last().expandRatio, 2.5);

    // Next-sentence hints show only the fixed count.
    auto hints = build(AiWritingPreferences{}, QStringLiteral("nextHint"), [&](const AiWritingPreferences &p) { reports << p; });
    // The number of hints is fixed, so the card offers a text instead of chips and the callback
    // has nothing to trigger it.
    EXPECT_TRUE(hints->findChildren<QPushButton *>().isEmpty());
    EXPECT_NE(named(hints.get(), QStringLiteral("ai-writing-next-hint-fixed")), nullptr);
}

TEST(AiPromptConfigPieces, TitleCardsFollowTheRecord) {
    test::LocaleScope locale(QStringLiteral("en"));
    ChapterTitleGenerationPreferences odd;
    // A level that the page does not know: no segment is chosen, and the hint below falls back to
    // the text for the medium level.
    odd.spoilerLevel = QStringLiteral("extreme");
    std::unique_ptr<QWidget> prefs(titlePreferencesCard(odd, {}, {}, {}));
    for (QPushButton *segment : prefs->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^ai-title-spoiler-")))) {
        EXPECT_FALSE(segment->isChecked()) << segment->objectName().toStdString();
    }
    EXPECT_EQ(named<QLabel>(prefs.get(), QStringLiteral("ai-title-spoiler-hint"))->text(), msg("aiPromptSpoilerHintMedium"));

    std::optional<ChapterTitleGenerationPreferences> reported;
    ChapterTitleGenerationPreferences noPrevious;
    noPrevious.includePreviousTitles = false;
    // The count is kept while the option is off. It has no stepper then, but it has to return
    // unchanged when the option is switched on.
    noPrevious.previousTitleCount = 4;
    std::unique_ptr<QWidget> context(titleContextCard(noPrevious, [&](const auto &next) { reported = next; }));
    EXPECT_EQ(named(context.get(), QStringLiteral("ai-title-previous-count")), nullptr);
    named<QCheckBox>(context.get(), QStringLiteral("ai-title-include-previous"))->click();
    ASSERT_TRUE(reported.has_value());
    EXPECT_TRUE(reported->includePreviousTitles);
    EXPECT_EQ(reported->previousTitleCount, 4);
    // The card is built again from the reported record, as the page would do it, and now the
    // stepper shows the kept 4 with its unit.
    std::unique_ptr<QWidget> shown(titleContextCard(*reported, {}));
    EXPECT_EQ(named<QLabel>(shown.get(), QStringLiteral("ai-title-previous-count-value"))->text(), QStringLiteral("4") + msg("aiPromptUnitChapters"));
}

TEST(AiPromptConfigPieces, ReviewSentenceAndActionIndexes) {
    {
        // The Chinese scope ends with this block, before the English one begins, so the two do not
        // overlap.
        const test::LocaleScope chinese(QStringLiteral("zh"));
        EXPECT_EQ(AiPromptConfigPage::resultReviewSubtitle(QStringLiteral("H.")),
                  QStringLiteral("H. 全文分析仍采用安全自动采纳、冲突待审核，不受此开关控制。"));
    }
    const test::LocaleScope english(QStringLiteral("en"));
    EXPECT_EQ(AiPromptConfigPage::resultReviewSubtitle(QStringLiteral("H.")),
              QStringLiteral("H. Whole-book analysis uses safe automatic adoption with conflicts sent for review; "
                             "this switch does not affect it."));
    struct Row {
        int index, count, expected;
    };
    // With no actions the result is 0, even for -1 or 3. Otherwise the index is brought into 0 to
    // count - 1: -2 gives 0, and 7 of 5 gives 4.
    for (const Row &row : QList<Row>{{3, 0, 0}, {-1, 0, 0}, {-2, 5, 0}, {7, 5, 4}, {2, 5, 2}}) {
        EXPECT_EQ(AiPromptConfigPage::_clampActionIndex(row.index, row.count), row.expected) << row.index << "/" << row.count;
    }
}

TEST(AiPromptConfigPieces, TheSettingsModuleRoutesThePageAndContributesItsEntry) {
    test::LocaleScope locale(QStringLiteral("en"));
    // The registry stays empty: building the routes and the settings entry has to work before any
    // service is registered.
    AppServiceRegistry registry;
    SettingsAppModule module;
    QStringList names;
    for (const AppRouteSpec &spec : module.buildRoutes(registry)) {
        if (spec.name == QLatin1String("ai-prompt")) {
            EXPECT_EQ(spec.path, QStringLiteral("/settings/ai-prompt"));
        }
        names << spec.name;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("ai-prompt")));
    const QList<AppSettingsContribution> contributions = module.buildSettingsContributions(registry);
    ASSERT_EQ(contributions.size(), 1);
    const AppSettingsContribution &section = contributions.first();
    EXPECT_EQ(section.id, QStringLiteral("ai.module"));
    EXPECT_EQ(section.group, AppSettingsGroup::modules);
    EXPECT_EQ(section.order, 105);
    ASSERT_EQ(section.items.size(), 1);
    const AppSettingsContributionItem &item = section.items.first();
    EXPECT_EQ(item.id, QStringLiteral("ai.settings"));
    // The entry opens the page by route name, so it has to match the name that the module gives
    // its route above.
    EXPECT_EQ(item.routeName, QStringLiteral("ai-prompt"));
    // The titles are functions that take the catalogue, so they follow the language in force when
    // they are called. The catalogue is checked first because it is dereferenced below.
    const auto l10n = AppLocalizations::of();
    ASSERT_TRUE(l10n);
    EXPECT_EQ(item.titleBuilder(*l10n), msg("settingsAiModuleTitle"));
    EXPECT_EQ(item.subtitleBuilder(*l10n), msg("settingsAiModuleDescription"));
    EXPECT_EQ(section.titleBuilder(*l10n), msg("settingsModuleSection"));
}

} // namespace
