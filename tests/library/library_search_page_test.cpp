/*
 * Drives the search page through the router over a real database and checks filtering, search
 * history, live updates, row building and the change of theme and language. The setup stores the
 * works, pushes the search route and waits until the page has loaded them, so a test can type at
 * once. Typing filters the list, while submitting, choosing a history entry or opening a result
 * from a filtered list also writes to the history. Changes made by SQL name the table they touch,
 * which lets the open page follow them. Preferences, theme and language are shared state, so tests
 * read the history from the same store as the page and put the theme back.
 */
#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/app_appearance.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "app/platform/app_preferences.h"
#include "data/database/app_database.h"
#include "features/community/data/search_history_store.h"
#include "features/library/library_app_module.h"
#include "features/library/presentation/library_search_page.h"
#include "features/library/presentation/library_widgets.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/app_bar_search_field.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The search route over a real database: active, archived, trashed and sample works, in
// mixed case and in Chinese.
class LibrarySearchPageTest : public ::testing::Test {
protected:
    // The order matters: the language is current before the router builds anything, and the works
    // are stored before the search route is pushed. A failed ASSERT here makes gtest skip the test
    // body, so tests may use `page` without checking it.
    void SetUp() override {
        // The real catalogue, so the page's texts can follow a change of language.
        blockingWait(texts->initialize(QStringLiteral("en")));
        blockingWait(texts->setLocale(QStringLiteral("en")));
        LocalizationRuntime::setCurrent(texts.get());
        runtime = test::bootstrapLibrary();
        test::showRouter(window, *runtime, QSize(900, 800));
        // Falling change times fix the order of the list: Snow Mountain (5000), Ember (4000), 夜雨
        // (3000), Snowfield sample (2000).
        snow = create(QStringLiteral("Snow Mountain"), QStringLiteral("A cold tale"), 5000);
        ember = create(QStringLiteral("Ember"), QStringLiteral("Carries SNOW-white ash"), 4000);
        rain = create(QStringLiteral("夜雨"), QStringLiteral("雪落无声"), 3000);
        sample = create(QStringLiteral("Snowfield sample"), {}, 2000, QStringLiteral("model_essay"));
        // Both the archived and the trashed title contain "Snow" and are newer than the rest, so
        // they would head the list if the page let them through.
        const PlumetWork archived = create(QStringLiteral("Snow archive"), {}, 6000);
        const PlumetWork trashed = create(QStringLiteral("Snow trash"), {}, 7000);
        setStatus(archived.id, QStringLiteral("archived"));
        setStatus(trashed.id, QStringLiteral("trash"));
        router().pushNamed(QStringLiteral("library-search"));
        ASSERT_TRUE(test::waitUntil([&] {
            // Looked up again on each poll, because the page may not exist yet when the wait
            // begins.
            page = window.findChild<LibrarySearchPage *>();
            return page && page->hasWorks();
        }));
    }
    // The window closes before the runtime it uses is disposed. The current localization is a
    // plain pointer into `texts`, so it is cleared before the fixture frees that object.
    void TearDown() override {
        window.close();
        blockingWait(runtime->dispose());
        LocalizationRuntime::setCurrent(nullptr);
    }

    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }
    AppRouter &router() const { return *runtime->router(); }
    // Bypasses the repository, so the touched table is named by hand; watchers of story_works
    // learn of the change from that.
    void exec(const QString &sql, const SqlArgs &args) {
        blockingWait(works().database().execute(sql, args, {TableUpdate::any(QStringLiteral("story_works"))}));
    }
    // Stores the work and then overwrites its change time. The returned object was read before
    // that update, so use its id and not its time.
    PlumetWork create(const QString &title, const QString &summary, qint64 updatedAt,
                      const QString &source = QStringLiteral("user")) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.summary = summary;
        draft.sourceType = source;
        const PlumetWork work = blockingWait(works().createWork(draft));
        exec(QStringLiteral("UPDATE story_works SET updated_at = ? WHERE id = ?"), {SqlValue(updatedAt), SqlValue(work.id)});
        return work;
    }
    void setStatus(const QString &id, const QString &status) {
        exec(QStringLiteral("UPDATE story_works SET status = ? WHERE id = ?"), {SqlValue(status), SqlValue(id)});
    }
    // Reads the list's works rather than its row widgets, so works without a built row count too.
    QStringList shown() const {
        QStringList titles;
        for (const PlumetWork &work : page->results()->works()) titles << work.title;
        return titles;
    }
    // QLineEdit's setText doesn't emit textEdited, the signal of a user's typing, so it is emitted
    // here by hand.
    void type(const QString &text) {
        page->field()->setText(text);
        emit page->field()->textEdited(text);
    }
    void submit(const QString &text) {
        type(text);
        QTest::keyClick(page->field(), Qt::Key_Return);
    }
    // Opens a store on the shared preferences, to see what was saved and not just what the page
    // shows.
    std::shared_ptr<SearchHistoryStore> store() const {
        return SharedPreferencesSearchHistoryStore::fromPrefs(AppPreferences::shared());
    }

    test::TempDataRoot root;
    // Has in-memory preferences of its own, so switching the language here leaves the shared ones
    // alone.
    std::unique_ptr<LocalizationRuntime> texts =
        std::make_unique<LocalizationRuntime>(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
    LibrarySearchPage *page = nullptr;
    PlumetWork snow, ember, rain, sample;
};

TEST_F(LibrarySearchPageTest, FiltersActiveWorksByTitleOrSummaryInAnyCase) {
    // "Snow" also finds Ember, through "SNOW-white ash" in its summary, and "white ASH" finds it
    // through the summary alone. A blank query matches the whole list of active works.
    const struct {
        const char *name;
        QString typed;
        QStringList expected;
    } cases[] = {
        {"blank", QStringLiteral("   "),
         {QStringLiteral("Snow Mountain"), QStringLiteral("Ember"), QStringLiteral("夜雨"), QStringLiteral("Snowfield sample")}},
        {"padded", QStringLiteral(" Snow "),
         {QStringLiteral("Snow Mountain"), QStringLiteral("Ember"), QStringLiteral("Snowfield sample")}},
        {"capitals", QStringLiteral("SNOW"),
         {QStringLiteral("Snow Mountain"), QStringLiteral("Ember"), QStringLiteral("Snowfield sample")}},
        {"summary only", QStringLiteral("white ASH"), {QStringLiteral("Ember")}},
        {"chinese", QStringLiteral("雪"), {QStringLiteral("夜雨")}},
        {"none", QStringLiteral("zzz"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        type(c.typed);
        EXPECT_EQ(shown(), c.expected);
        // The query is the trimmed text: " Snow " becomes "Snow" and three spaces become an empty
        // query.
        EXPECT_EQ(page->query(), c.typed.trimmed());
        const bool empty = c.expected.isEmpty();
        // The empty state exists just when nothing matches. ASSERT is needed because the next
        // check dereferences it.
        ASSERT_EQ(bool(page->emptyState()), empty);
        if (empty) {
            EXPECT_EQ(page->emptyState()->text(), QStringLiteral("No matching works"));
        }
    }
    EXPECT_TRUE(store()->listHistory().isEmpty()) << "typing records nothing";
}

TEST_F(LibrarySearchPageTest, RecordsSubmittedChosenAndOpenedQueries) {
    submit(QStringLiteral("   "));
    // A blank submission leaves the field as typed and saves nothing, unlike the padded one below,
    // whose text is trimmed in place.
    EXPECT_EQ(page->field()->text(), QStringLiteral("   "));
    EXPECT_TRUE(page->history().isEmpty());
    EXPECT_FALSE(page->clearButton()->isVisible());

    submit(QStringLiteral(" Snow "));
    EXPECT_EQ(page->field()->text(), QStringLiteral("Snow"));
    // The cursor stands at the end of the trimmed text: "Snow" has 4 characters.
    EXPECT_EQ(page->field()->cursorPosition(), 4);
    EXPECT_EQ(page->history(), QStringList{QStringLiteral("Snow")});
    EXPECT_FALSE(page->historySection()) << "hidden while a query is typed";
    EXPECT_TRUE(page->clearButton()->isVisible());

    submit(QStringLiteral("ash"));
    // The history section is there while the query is empty, so the field is cleared to reach the
    // chips.
    type(QString());
    ASSERT_TRUE(page->historySection());
    QList<QPushButton *> chips;
    for (QPushButton *button : page->historySection()->findChildren<QPushButton *>()) chips << button;
    // Newest first: "ash" is chip 0 and "Snow" chip 1.
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(0)->property("historyEntry").toString(), QStringLiteral("ash"));
    chips.at(1)->click(); // "Snow"
    EXPECT_EQ(page->field()->text(), QStringLiteral("Snow"));
    // Choosing an entry moves it to the front instead of adding it twice: [ash, Snow] becomes
    // [Snow, ash].
    EXPECT_EQ(page->history(), (QStringList{QStringLiteral("Snow"), QStringLiteral("ash")}));

    // Opening from a filtered list records what was typed, never submitted.
    type(QStringLiteral("Emb"));
    // "Emb" matches Ember alone, so row 0 must be that work, as the path parameter then confirms.
    ASSERT_TRUE(page->results()->rowAt(0));
    page->results()->rowAt(0)->open();
    EXPECT_EQ(router().currentState().name, QStringLiteral("library-work"));
    EXPECT_EQ(router().currentState().pathParameters.value(QStringLiteral("workId")), ember.id);
    EXPECT_EQ(store()->listHistory().first(), QStringLiteral("Emb"));
    router().pop();

    // With an empty query nothing is recorded.
    type(QString());
    page->results()->rowAt(0)->open();
    // Still the three entries Emb, Snow and ash: opening a work from the unfiltered list added
    // none.
    EXPECT_EQ(store()->listHistory().size(), 3);
    router().pop();

    // Finds the first remove button, which belongs to the newest entry, "Emb"; the two older ones
    // must remain.
    auto *remove = page->historySection()->findChild<QToolButton *>(QStringLiteral("library-search-history-remove"));
    ASSERT_TRUE(remove);
    EXPECT_FALSE(remove->accessibleName().isEmpty());
    remove->click();
    EXPECT_EQ(page->history(), (QStringList{QStringLiteral("Snow"), QStringLiteral("ash")}));
    page->clearButton()->click();
    EXPECT_TRUE(page->history().isEmpty());
    // Clearing removes the stored key itself and doesn't leave an empty list behind.
    EXPECT_FALSE(AppPreferences::shared()->containsKey(SharedPreferencesSearchHistoryStore::libraryKey));
    EXPECT_FALSE(page->historySection());
}

TEST_F(LibrarySearchPageTest, FollowsWorksRetitledOrArchivedWhileOpen) {
    type(QStringLiteral("snow"));
    // Ember matched "snow" through its summary, so the summary must go along with the title for
    // the work to drop out.
    exec(QStringLiteral("UPDATE story_works SET title = ?, summary = '' WHERE id = ?"),
         {SqlValue(QStringLiteral("Summer")), SqlValue(ember.id)});
    ASSERT_TRUE(test::waitUntil([&] { return !shown().contains(QStringLiteral("Ember")); }));
    // The opposite direction: a work outside the filter enters it through its new title.
    exec(QStringLiteral("UPDATE story_works SET title = ? WHERE id = ?"), {SqlValue(QStringLiteral("Snow Song")), SqlValue(rain.id)});
    ASSERT_TRUE(test::waitUntil([&] { return shown().contains(QStringLiteral("Snow Song")); }));
    blockingWait(works().archiveWork(snow.id));
    ASSERT_TRUE(test::waitUntil([&] { return !shown().contains(QStringLiteral("Snow Mountain")); }));
    EXPECT_TRUE(shown().contains(QStringLiteral("Snowfield sample")));
}

// Rows exist only in and near the visible band, however long the list.
TEST_F(LibrarySearchPageTest, BuildsRowsOnlyNearTheView) {
    // The times 100 to 399 lie below those of the four setup works, which therefore stay on top
    // and bring the count to 304.
    for (int i = 0; i < 300; ++i) create(QStringLiteral("Bulk %1").arg(i), {}, 100 + i);
    ASSERT_TRUE(test::waitUntil([&] { return page->results()->rowCount() == 304; }));
    const int built = page->results()->builtRowCount();
    EXPECT_GT(built, 0);
    EXPECT_LT(built, 30);
    EXPECT_TRUE(page->results()->rowAt(0));
    EXPECT_FALSE(page->results()->rowAt(200));
    auto *scroll = page->findChild<QScrollArea *>();
    // Moves the view down by 200 row heights. Row 200 must then be built and row 0 released, with
    // the number of rows still under 30.
    scroll->verticalScrollBar()->setValue(200 * LibrarySearchResultList::pitch);
    EXPECT_TRUE(page->results()->rowAt(200));
    EXPECT_FALSE(page->results()->rowAt(0));
    EXPECT_LT(page->results()->builtRowCount(), 30);
}

// The page in the light and the night theme, in English and Chinese: the hint, the history
// title and the rows follow a change of language at once, without reopening the page.
// Pictures go to INKVALE_SCREENSHOT_DIR when it is set.
TEST_F(LibrarySearchPageTest, FollowsTheThemeAndTheLanguage) {
    // The theme and the language override outlive this test. The guard resets them even when an
    // ASSERT returns early.
    const auto reset = qScopeGuard([] {
        ThemeService::instance()->apply(AppAppearanceState::defaults());
        AppLanguage::setOverride(std::nullopt);
    });
    // Leaves one history entry and an empty query, so that the history section and the whole list
    // are on show in each round.
    submit(QStringLiteral("Snow"));
    type(QString());
    // A null noIntro means that only the absence of the English text is checked, as in the two
    // Chinese rows.
    const struct {
        const char *preset;
        const char *language;
        QString hint;
        QString historyTitle;
        QString noIntro;
        bool dark;
    } rows[] = {
        {"warm_paper", "en", QStringLiteral("Search works"), QStringLiteral("Recent searches"), QStringLiteral("No introduction yet"), false},
        {"night_voyage", "en", QStringLiteral("Search works"), QStringLiteral("Recent searches"), QStringLiteral("No introduction yet"), true},
        {"night_voyage", "zh", QStringLiteral("搜索作品"), QStringLiteral("搜索历史"), QString(), true},
        {"warm_paper", "zh", QStringLiteral("搜索作品"), QStringLiteral("搜索历史"), QString(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.preset) + " " + row.language);
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(row.preset), .background = AppBackgroundSpec::noBackground()}));
        AppLanguage::setOverride(QLocale(QString::fromLatin1(row.language)));
        blockingWait(texts->setLocale(QString::fromLatin1(row.language)));
        // Widgets handed to deleteLater are removed now; otherwise the label search below could
        // still meet those of the previous language.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->field()->placeholderText(), row.hint);
        ASSERT_TRUE(page->historySection());
        QStringList labels;
        for (QLabel *label : page->historySection()->findChildren<QLabel *>()) labels << label->text();
        EXPECT_TRUE(labels.contains(row.historyTitle)) << labels.join(QLatin1Char('|')).toStdString();
        LibrarySearchRow *sample = nullptr;
        // The sample is last by time but is found by id among the first four rows. It has no
        // summary, so its row shows the introduction text. `this->` is needed because the local
        // variable hides the fixture's member.
        for (int i = 0; i < 4 && !sample; ++i) {
            LibrarySearchRow *candidate = page->results()->rowAt(i);
            if (candidate && candidate->work().id == this->sample.id) sample = candidate;
        }
        ASSERT_TRUE(sample);
        if (!row.noIntro.isEmpty()) EXPECT_EQ(sample->summaryText(), row.noIntro);
        else EXPECT_NE(sample->summaryText(), QStringLiteral("No introduction yet"));
        const QImage shot = test::screenshot(window, QStringLiteral("library-search-%1-%2")
                                                         .arg(QLatin1String(row.preset), QLatin1String(row.language)));
        // Takes a pixel in the middle of the row, 6 above its lower edge; a grey value under 128
        // counts as dark.
        const QPoint inside = sample->mapTo(&window, QPoint(sample->width() / 2, sample->height() - 6));
        EXPECT_EQ(qGray(shot.pixel(inside)) < 128, row.dark) << "the row's surface follows the theme";
    }
}

} // namespace
