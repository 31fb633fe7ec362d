#include "features/online_store/data/online_store_repository.h"
#include "features/reading/reading_app_module.h"
#include "features/reading/reading_home_page.h"
#include "features/user/user_app_module.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/platform/app_tasks.h"
#include "shared/domain/app_exception.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGraphicsOpacityEffect>
#include <QListWidget>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "online_store_repository_stub.h"

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// Both calls hand the item back unchanged and ignore the flag, so nothing in these tests depends
// on a favourite or a follow taking effect.
class HomeStore final : public OnlineStoreRepositoryStub {
public:
    QCoro::Task<OnlineStoreWorkItem> setFavorite(OnlineStoreWorkItem item, bool) override { co_return item; }
    QCoro::Task<OnlineStoreWorkItem> setAuthorFollow(OnlineStoreWorkItem item, bool) override { co_return item; }
};

// Store views that record what the home asks of them: lists long enough to scroll.
struct RecordingViews {
    // The handler the page passed to the entry builder. It is empty until that view is built;
    // calling it afterwards plays the entry view reporting its own genre change.
    std::function<void(OnlineStoreGenre)> askGenre;
    // Holds the genre the entry view was built with and then each later one the page sets on it,
    // in order, so the last element is what the view now shows.
    QList<OnlineStoreGenre> shownGenres;
    int builds = 0;

    // The widget is returned without a parent, for the page to take in. Two hundred rows are far
    // more than a 640 pixel high page can show, which gives the scroll bar a range.
    static QWidget *list(const QString &name) {
        auto *view = new QListWidget;
        view->setObjectName(name);
        for (int i = 0; i < 200; ++i) view->addItem(QStringLiteral("%1 %2").arg(name).arg(i));
        return view;
    }
    // The builders capture this object by pointer, so it must outlive every call the page makes to
    // them; the tests declare it before the page. Without history that builder stays an empty
    // function, which the page has to notice.
    ReadingHomeStoreViews views(bool withHistory = true) {
        ReadingHomeStoreViews views;
        views.entry = [this](std::shared_ptr<OnlineStoreRepository>, OnlineStoreGenre genre,
                             std::function<void(OnlineStoreGenre)> onGenreChanged) {
            ++builds;
            shownGenres << genre;
            askGenre = std::move(onGenreChanged);
            return list(QStringLiteral("entry"));
        };
        views.setEntryGenre = [this](QWidget *, OnlineStoreGenre genre) { shownGenres << genre; };
        views.follow = [this](std::shared_ptr<OnlineStoreRepository>) {
            ++builds;
            return list(QStringLiteral("follow"));
        };
        if (withHistory) {
            views.history = [this](std::shared_ptr<OnlineStoreRepository>) {
                ++builds;
                return list(QStringLiteral("history"));
            };
        }
        return views;
    }
};

} // namespace

// Genre tabs and the entry view follow each other; the bar leaves with the recommend segment
// and comes back with the genre chosen last; the three views are built once and keep their
// scroll positions.
TEST(ReadingHomePageTest, SegmentsGenresAndLiveViews) {
    // The locale must be set before the page is made, because the button and tab texts are
    // compared with appText under the same locale.
    const LocaleScope locale(QStringLiteral("en"));
    RecordingViews recording;
    ReadingHomePageInputs inputs;
    inputs.repository = std::make_shared<HomeStore>();
    inputs.views = recording.views();
    ReadingHomePage page(inputs);
    page.resize(480, 640);
    // Showing the page matters: isVisible() is false for children of a hidden window, and the
    // lists need a real layout before their scroll ranges mean anything.
    page.show();
    // All three views exist already, though only the recommend segment has been looked at.
    ASSERT_EQ(recording.builds, 3);
    // Exactly one entry: the first genre arrives through the builder and is not set a second time.
    EXPECT_EQ(recording.shownGenres, QList<OnlineStoreGenre>{OnlineStoreGenre::longNovel});
    EXPECT_EQ(page.segmentButton(ReadingHomeSegment::recommend)->text(), appText(QStringLiteral("communityHomeRecommendTab")));
    EXPECT_EQ(page.segmentButton(ReadingHomeSegment::history)->text(), appText(QStringLiteral("communityFollowHistoryTab")));
    QStringList tabs;
    for (int i = 0; i < page.genreTabs()->count(); ++i) tabs << page.genreTabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{appText("genreLong"), appText("genreMediumShort"), appText("genreEbook"), appText("genreArticle")}));

    // A picked tab changes the entry view's genre; the entry view's own change moves the tab.
    page.genreTabs()->setCurrentIndex(2);
    EXPECT_EQ(page.genre(), OnlineStoreGenre::ebook);
    EXPECT_EQ(recording.shownGenres.last(), OnlineStoreGenre::ebook);
    recording.askGenre(OnlineStoreGenre::article);
    EXPECT_EQ(page.genre(), OnlineStoreGenre::article);
    EXPECT_EQ(page.genreTabs()->currentIndex(), 3);
    // The article genre is already current at this point, so asking for it again must not reach
    // the view; without that stop, view and page could keep answering each other.
    const qsizetype shown = recording.shownGenres.size();
    recording.askGenre(OnlineStoreGenre::article);
    EXPECT_EQ(recording.shownGenres.size(), shown) << "the same genre changes nothing";

    auto *entry = qobject_cast<QListWidget *>(page.view(ReadingHomeSegment::recommend));
    ASSERT_TRUE(entry);
    // Halfway is neither end of the range, so a view that was rebuilt or reset to the top would
    // show a different value later.
    entry->verticalScrollBar()->setValue(entry->verticalScrollBar()->maximum() / 2);
    const int entryScroll = entry->verticalScrollBar()->value();
    ASSERT_GT(entryScroll, 0);

    page.segmentButton(ReadingHomeSegment::history)->click();
    EXPECT_EQ(page.segment(), ReadingHomeSegment::history);
    // The flag flips at once, while the widget goes only after its fade; that is why its
    // visibility is waited for separately.
    EXPECT_FALSE(page.isGenreBarShown());
    EXPECT_EQ(page.views()->currentWidget(), page.view(ReadingHomeSegment::history));
    ASSERT_TRUE(waitUntil([&] { return !page.findChild<QWidget *>(QStringLiteral("reading-home-genre-bar"))->isVisible(); }, 2000));
    auto *history = qobject_cast<QListWidget *>(page.view(ReadingHomeSegment::history));
    ASSERT_TRUE(history);
    history->verticalScrollBar()->setValue(30);
    page.segmentButton(ReadingHomeSegment::follow)->click();
    // Going from history to follow passes between two segments without genres, so the bar must not
    // come back on the way.
    EXPECT_FALSE(page.isGenreBarShown());
    page.segmentButton(ReadingHomeSegment::recommend)->click();
    EXPECT_TRUE(page.isGenreBarShown());
    // On the way back the widget is visible immediately and only its opacity is still rising,
    // which the wait further down covers.
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("reading-home-genre-bar"))->isVisible());
    EXPECT_EQ(page.genreTabs()->currentIndex(), 3) << "the genre chosen last";
    // Compares pointers: it must be the very same widget, not a new list with equal rows.
    EXPECT_EQ(page.view(ReadingHomeSegment::recommend), entry);
    EXPECT_EQ(entry->verticalScrollBar()->value(), entryScroll);
    EXPECT_EQ(history->verticalScrollBar()->value(), 30);
    EXPECT_EQ(recording.builds, 3) << "no view is built again";
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(page.findChild<QWidget *>(QStringLiteral("reading-home-genre-bar"))->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_TRUE(waitUntil([&] { return fade->opacity() == 1.0; }, 2000)) << "the bar fades back in";
    EXPECT_FALSE(screenshot(page, QStringLiteral("reading-home-en")).isNull());
    EXPECT_EQ(page.searchButton(), nullptr) << "no search without a command";
    for (ReadingHomeSegment segment : {ReadingHomeSegment::recommend, ReadingHomeSegment::follow, ReadingHomeSegment::history}) {
        EXPECT_FALSE(page.segmentButton(segment)->accessibleName().isEmpty());
    }
    // A screen reader toggles a segment without clicking it: the view follows all the same.
    QAccessibleInterface *follow = QAccessible::queryAccessibleInterface(page.segmentButton(ReadingHomeSegment::follow));
    ASSERT_TRUE(follow && follow->actionInterface());
    // The toggle action changes the checked state, which emits toggled() but not clicked(). A page
    // that listened only for clicks would stay on the recommend view here.
    follow->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(page.segment(), ReadingHomeSegment::follow);
    EXPECT_EQ(page.views()->currentWidget(), page.view(ReadingHomeSegment::follow));
}

// The search button runs its command; a view without a builder is the stand-in body.
TEST(ReadingHomePageTest, SearchAndMissingViews) {
    const LocaleScope locale(QStringLiteral("zh"));
    RecordingViews recording;
    int searches = 0;
    ReadingHomePageInputs inputs;
    inputs.repository = std::make_shared<HomeStore>();
    inputs.views = recording.views(false);
    inputs.onOpenSearch = [&] { ++searches; };
    ReadingHomePage page(inputs);
    ASSERT_TRUE(page.searchButton());
    EXPECT_EQ(page.searchButton()->toolTip(), appText(QStringLiteral("librarySearch")));
    EXPECT_EQ(page.searchButton()->accessibleName(), page.searchButton()->toolTip());
    // click() works on a page that was never shown, so this test needs neither show() nor a wait.
    page.searchButton()->click();
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(qobject_cast<AppRouteStandInPage *>(page.view(ReadingHomeSegment::history)));
    EXPECT_TRUE(qobject_cast<QListWidget *>(page.view(ReadingHomeSegment::follow)));
}

// "reading-home" and "mine-reading" build the home over a registered store and stand in
// without one; "reading-search" stands in without the community side's search services.
TEST(ReadingHomePageTest, TheRoutesBuildTheHomeOnlyWithAStore) {
    const LocaleScope locale(QStringLiteral("en"));
    // Looks a route up by name among the specs of both modules and runs its builder. The modules
    // and specs die on return, so the page may lean on nothing but the registry. The caller owns
    // the widget; an unknown name records a failure and gives null.
    const auto build = [](AppServiceRegistry &registry, const QString &name) -> QWidget * {
        ReadingAppModule reading;
        UserAppModule user;
        QList<AppRouteSpec> specs = reading.buildRoutes(registry);
        specs += user.buildRoutes(registry);
        for (const AppRouteSpec &spec : specs) {
            if (spec.name == name) return spec.builder(nullptr, registry, AppRouterState{});
        }
        ADD_FAILURE() << name.toStdString();
        return nullptr;
    };
    for (const bool withStore : {false, true}) {
        SCOPED_TRACE(withStore);
        // A new registry for each round keeps the store of one round out of the other.
        AppServiceRegistry registry;
        RecordingViews recording;
        if (withStore) {
            registry.registerSingleton<OnlineStoreRepository>(std::make_shared<HomeStore>());
            registry.registerSingleton<ReadingHomeStoreViews>(std::make_shared<ReadingHomeStoreViews>(recording.views()));
        }
        // The reading module offers the Mine tab's entry; it stands in without a store all the same.
        blockingWait(ReadingAppModule().registerServices(registry));
        for (const QString &name : {QStringLiteral("reading-home"), QStringLiteral("mine-reading")}) {
            std::unique_ptr<QWidget> page(build(registry, name));
            ASSERT_TRUE(page);
            auto *home = qobject_cast<ReadingHomePage *>(page.get());
            // The same builder must give the home in one round and something else in the other, so
            // the cast result has to equal withStore.
            EXPECT_EQ(home != nullptr, withStore) << name.toStdString();
            if (home) {
                // The route supplies the search command itself, since a home without one has no
                // search button.
                EXPECT_TRUE(home->searchButton());
                EXPECT_TRUE(qobject_cast<QListWidget *>(home->view(ReadingHomeSegment::recommend)));
            }
        }
        std::unique_ptr<QWidget> search(build(registry, QStringLiteral("reading-search")));
        // Expected in both rounds: a registered store alone is not enough for this route.
        EXPECT_TRUE(qobject_cast<AppRouteStandInPage *>(search.get()));
    }
}

} // namespace inkvale::test
