/*
 * Drives the store's two search calls and the community search page through the real client
 * against a fake back end, checking both what is sent and what is shown. The first fixture calls
 * the repository directly, while the second opens the page by route, types into its field and
 * waits until loading ends. Both read the back end's request log, so tests clear it where earlier
 * requests would disturb a count. Scripted replies replace the seeded store answers where a
 * failure or an odd body is needed. The history store, taken from the running module, shows when a
 * query is recorded: after its results, never after a failure or an abandoned search.
 */
#include "community_detail_fixture.h"

#include "app/platform/app_preferences.h"
#include "features/community/data/search_history_store.h"
#include "features/community/presentation/community_search_page.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/reading/reading_app_module.h"
#include "shared/presentation/app_bar_search_field.h"
#include "shared/presentation/shared_alliance_card_list.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_work_card_list.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace inkvale::test {

namespace {

using Reply = LoopbackHttpServer::Reply;

// The store's two search calls over the real client against the fake back end.
class OnlineStoreSearchTest : public CommunityFixture {
protected:
    // The counts expected from real searches come from this seed, so it has to be in place before
    // the first call. The repository shares the fixture's client, which is why signIn() later puts
    // a bearer token on its requests.
    OnlineStoreSearchTest() {
        backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
        store = std::make_shared<InkvaleOnlineStoreRepository>(client);
    }
    qsizetype lookups() const {
        // An empty result cannot show whether a request was made, so the tests count lookups by
        // path. Each contains() adds 0 or 1.
        qsizetype n = 0;
        for (const FakeRequest &request : backEnd.requests()) n += request.path.contains(QLatin1String("/users/by-number/"));
        return n;
    }
    std::shared_ptr<InkvaleOnlineStoreRepository> store;
};

TEST_F(OnlineStoreSearchTest, SearchesListedWorksWithTheQueryOfTwentyAndReadsOnlyAList) {
    const QList<OnlineStoreWorkItem> found = run(store->searchWorks(QStringLiteral("雾港")));
    // Has to be an ASSERT, since at(0) on an empty list would stop the whole run instead of
    // failing this test.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.at(0).title, QStringLiteral("雾港旧梦"));
    const FakeRequest sent = backEnd.last(QStringLiteral("GET"), QStringLiteral("/social/store"));
    // A list of pairs, so the comparison fixes the order of the parameters as well as their
    // values.
    const QList<std::pair<QString, QString>> expected = {{QStringLiteral("appId"), QStringLiteral("plumet")},
                                                         {QStringLiteral("status"), QStringLiteral("listed")},
                                                         {QStringLiteral("search"), QStringLiteral("雾港")},
                                                         {QStringLiteral("take"), QStringLiteral("20")},
                                                         {QStringLiteral("skip"), QStringLiteral("0")}};
    EXPECT_EQ(sent.queryItems, expected);
    // By author too: 顾长风's four works in 松风书院 and two in the harbour circle.
    const QList<OnlineStoreWorkItem> byAuthor = run(store->searchWorks(QStringLiteral("顾长风")));
    EXPECT_EQ(byAuthor.size(), 6);
    for (const OnlineStoreWorkItem &work : byAuthor) EXPECT_EQ(work.authorName, QStringLiteral("顾长风"));
    // Any case.
    EXPECT_EQ(run(store->searchWorks(QStringLiteral("the tide"))).size(), 1);

    // Three shapes without a usable work: items that is an object, no items at all, and an array
    // holding only a number, a string and null. Each counts as an empty result, not as a failure.
    // The script holds one reply, used by the search on the next line.
    for (const Json &answer : {Json{{"items", Json::object()}}, Json{{"total", 3}}, Json{{"items", Json::array({1, "x", nullptr})}}}) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store"), {Reply::json(200, answer)});
        EXPECT_TRUE(run(store->searchWorks(QStringLiteral("x"))).isEmpty()) << answer.dump();
    }
    // Unlike a misshapen success, an HTTP error does fail the call. Its text joins the error code
    // and the message, here "bad" and "no" to "bad: no".
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store"), {Reply::json(400, Json{{"error", "bad"}, {"message", "no"}})});
    EXPECT_EQ(failureOf(store->searchWorks(QStringLiteral("x"))), "bad: no");
}

TEST_F(OnlineStoreSearchTest, LooksAnAuthorUpOnlyForDigitsWhileSignedIn) {
    // The text would qualify as a number, but nobody is signed in, so the answer is no match and
    // no request leaves the client.
    EXPECT_FALSE(run(store->findAuthorByNumericId(QStringLiteral("1002"))));
    EXPECT_EQ(lookups(), 0);
    signIn();
    // Outer blanks are trimmed before the check, so " 1002 " is requested as by-number/1002.
    const std::optional<OnlineStoreNumericAuthorMatch> match = run(store->findAuthorByNumericId(QStringLiteral(" 1002 ")));
    ASSERT_TRUE(match);
    EXPECT_EQ(*match, (OnlineStoreNumericAuthorMatch{QStringLiteral("u-1002"), QStringLiteral("1002"), QStringLiteral("沈砚")}));
    EXPECT_TRUE(backEnd.last(QStringLiteral("GET"), QStringLiteral("/inkvale/users/by-number/1002")).bearer());

    // The successful lookup above is in the log, so it is cleared to let the count start from
    // zero.
    backEnd.clearLog();
    // Full-width digits, 33 digits, a letter among digits, a blank inside and a null string are
    // each refused before a request is made. Trimming does not rescue "1 2", because its blank is
    // not at an end.
    for (const QString &text : {QStringLiteral("１２３"), QString(33, QLatin1Char('1')), QStringLiteral("12a"), QStringLiteral("1 2"),
                                QString()}) {
        EXPECT_FALSE(run(store->findAuthorByNumericId(text))) << text.toStdString();
    }
    EXPECT_EQ(lookups(), 0);
    // 32 digits is the longest text still accepted: the lookup count goes to 1, although no author
    // has that number. Together with the 33 digits above this pins both sides of the limit.
    EXPECT_TRUE(run(store->findAuthorByNumericId(QString(32, QLatin1Char('9')))).has_value() == false);
    EXPECT_EQ(lookups(), 1);

    // Unknown, failing or shapeless answers are no match.
    EXPECT_FALSE(run(store->findAuthorByNumericId(QStringLiteral("4040"))));
    const QString path = QStringLiteral("/inkvale/users/by-number/7");
    // Three failures are queued so that the client's retries meet one too.
    backEnd.script(QStringLiteral("GET"), path, {Reply::json(500, Json::object()), Reply::json(500, Json::object()), Reply::json(500, Json::object())});
    EXPECT_FALSE(run(store->findAuthorByNumericId(QStringLiteral("7"))));
    // Here item is a string instead of an object, which gives no match even though the status is
    // 200.
    backEnd.script(QStringLiteral("GET"), path, {Reply::json(200, Json{{"item", "u-1"}})});
    EXPECT_FALSE(run(store->findAuthorByNumericId(QStringLiteral("7"))));
    // A missing name does not spoil the match: the user id and number are enough, and the name
    // stays empty. The search page then has to supply a title of its own.
    backEnd.script(QStringLiteral("GET"), path, {Reply::json(200, Json{{"item", {{"userId", "u-7"}, {"numericId", "7"}}}})});
    EXPECT_EQ(run(store->findAuthorByNumericId(QStringLiteral("7"))),
              (OnlineStoreNumericAuthorMatch{QStringLiteral("u-7"), QStringLiteral("7"), QString()}));
}

// The search page at its routes in the utility navigator over the real community module.
class CommunitySearchPageTest : public CommunityDetailFixture {
protected:
    // The community and reading modules, once.
    void boot() {
        // openSearch() and history() both come through here, so a test may boot several times. The
        // module is appended only while there is no runtime, which keeps it from being listed
        // twice, and before start() runs.
        if (!runtime) laterModules << std::make_shared<ReadingAppModule>();
        start();
    }
    // The page belongs to the navigator, so the returned reference is valid only while its route
    // is on the stack. Popping that route destroys the page.
    CommunitySearchPage &openSearch(const QString &location) {
        boot();
        navigator->router()->push(location);
        EXPECT_TRUE(waitUntil([&] { return search() != nullptr; }));
        return *search();
    }
    CommunitySearchPage *search() const { return pageOf<CommunitySearchPage>(); }
    // Submits as a reader would, with the Return key in the focused field. A true result means
    // only that loading has ended: a failed search returns true as well, so callers check
    // failureText() or the results themselves.
    bool submit(CommunitySearchPage &page, const QString &text) {
        page.field()->setFocus();
        page.field()->setText(text);
        QTest::keyClick(page.field(), Qt::Key_Return);
        return waitUntil([&] { return !page.isLoading(); });
    }
    // Boots first so that a test can record entries before any page is open. It is the module's
    // own store, so what the page records is visible here and the other way round.
    std::shared_ptr<SearchHistoryStore> history() {
        boot();
        return runtime->services().get<SearchHistoryStore>();
    }
    // Paths of the store and lookup requests, in order.
    QStringList searchRequests() const {
        // Other traffic, such as that of signing in, is left out. Order is kept, so comparing the
        // whole list also proves that the author lookup goes out before the store search. Entries
        // are bare paths without the query string.
        QStringList paths;
        for (const FakeRequest &request : backEnd.requests()) {
            if (request.apiPath.startsWith(QLatin1String("/social/store")) || request.apiPath.contains(QLatin1String("by-number")) ||
                request.apiPath.startsWith(QLatin1String("/community/public"))) {
                paths << request.apiPath;
            }
        }
        return paths;
    }
    // While a path is held, its requests wait at the server and the page stays in its loading
    // state. Passing false ends the hold for later requests; the tests then call releaseAll() for
    // those already waiting.
    void hold(const QString &path, bool held = true) { backEnd.server().setHeld(FakeBackEnd::basePath + path, held); }

    TempDataRoot root;
};

TEST_F(CommunitySearchPageTest, TheRouteAndTabChooseTheMode) {
    // The tab value is compared by exact case: "recommend" selects works, while "Recommend", an
    // unknown tab or no tab falls back to academies. The reading route searches works without
    // needing a tab.
    const struct {
        const char *location;
        bool works;
    } cases[] = {
        {"/community-search", false},
        {"/community-search?tab=directory", false},
        {"/community-search?tab=Recommend", false},
        {"/community-search?tab=recommend", true},
        {"/reading-search", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        CommunitySearchPage &page = openSearch(QLatin1String(c.location));
        EXPECT_EQ(page.isWorkSearch(), c.works);
        EXPECT_EQ(page.field()->placeholderText(), c.works ? QStringLiteral("Search works") : QStringLiteral("Search academies"));
        EXPECT_EQ(page.field()->accessibleName(), page.field()->placeholderText());
        // Focus may arrive only after the page has been shown, so it is waited for.
        EXPECT_TRUE(waitUntil([&] { return page.field()->hasFocus(); }));
        // Leaves no search page behind, so that the next round's search() finds the new one.
        navigator->router()->pop();
    }
}

TEST_F(CommunitySearchPageTest, DigitsLookTheAuthorUpBeforeTheWorksOnlyInWorkMode) {
    // Without a session no query would be looked up, and the first case could not pass.
    signIn();
    CommunitySearchPage &page = openSearch(QStringLiteral("/community-search?tab=recommend"));
    // Only "12345" is a valid author number. A letter, full-width digits or a 33rd digit turns the
    // query into a plain works search, with no lookup.
    const struct {
        const char *query;
        QStringList requests;
    } cases[] = {
        {"12345", {QStringLiteral("/inkvale/users/by-number/12345"), QStringLiteral("/social/store")}},
        {"12a45", {QStringLiteral("/social/store")}},
        {"１２３", {QStringLiteral("/social/store")}},
        {"123456789012345678901234567890123", {QStringLiteral("/social/store")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        backEnd.clearLog();
        ASSERT_TRUE(submit(page, QString::fromUtf8(c.query)));
        EXPECT_EQ(searchRequests(), c.requests);
    }
    // Academies are never looked up by number.
    CommunitySearchPage &academies = openSearch(QStringLiteral("/community-search"));
    backEnd.clearLog();
    ASSERT_TRUE(submit(academies, QStringLiteral("12345")));
    EXPECT_EQ(searchRequests(), QStringList{QStringLiteral("/community/public")});
}

TEST_F(CommunitySearchPageTest, AnAuthorFoundWithoutWorksShowsTheCardAndOpensTheProfile) {
    signIn();
    CommunitySearchPage &page = openSearch(QStringLiteral("/community-search?tab=recommend"));
    ASSERT_TRUE(submit(page, QStringLiteral("1002")));
    ASSERT_TRUE(page.authorMatch());
    // The number belongs to an author, but no work matches "1002". The author card alone counts as
    // a result, so the empty panel must stay away.
    EXPECT_TRUE(page.works().isEmpty());
    EXPECT_FALSE(page.findChild<CommunityStatePanel *>(QStringLiteral("community-search-empty")));
    auto *card = page.findChild<SharedFeatureActionTile *>(QStringLiteral("numeric-author-search-result"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("沈砚"));
    EXPECT_EQ(card->subtitleLabel()->text(), QStringLiteral("User ID：1002"));
    card->activate();
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/community-author/u-1002"); }));
    navigator->router()->pop();

    // A nameless match in Chinese.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/inkvale/users/by-number/77"),
                   {Reply::json(200, Json{{"item", {{"userId", "u-77"}, {"numericId", "77"}}}})});
    {
        // The page is opened inside the scope, so its texts are made in Chinese. The locale change
        // ends with this block.
        const LocaleScope chinese(QStringLiteral("zh"));
        CommunitySearchPage &zh = openSearch(QStringLiteral("/reading-search"));
        ASSERT_TRUE(submit(zh, QStringLiteral("77")));
        auto *nameless = zh.findChild<SharedFeatureActionTile *>(QStringLiteral("numeric-author-search-result"));
        ASSERT_TRUE(nameless);
        // With no name in the answer the card falls back to a general word for author, and the
        // number still appears below it.
        EXPECT_EQ(nameless->titleLabel()->text(), QStringLiteral("作者"));
        EXPECT_EQ(nameless->subtitleLabel()->text(), QStringLiteral("用户ID：77"));
    }
}

TEST_F(CommunitySearchPageTest, SignedOutDigitsWithoutWorksShowTheEmptyStateAndAFailedLookupStillSearches) {
    CommunitySearchPage &page = openSearch(QStringLiteral("/community-search?tab=recommend"));
    ASSERT_TRUE(submit(page, QStringLiteral("1002")));
    EXPECT_FALSE(page.authorMatch());
    auto *empty = page.findChild<CommunityStatePanel *>(QStringLiteral("community-search-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title(), QStringLiteral("No results"));
    // The log was not cleared beforehand, so this also shows that opening the page sends neither a
    // search nor a lookup.
    EXPECT_EQ(searchRequests(), QStringList{QStringLiteral("/social/store")});

    signIn();
    const QString path = QStringLiteral("/inkvale/users/by-number/20");
    // Enough failures for the lookup's retries, so that it ends without a match.
    backEnd.script(QStringLiteral("GET"), path, {Reply::json(500, Json::object()), Reply::json(500, Json::object()), Reply::json(500, Json::object())});
    // Gives exactly one work a title containing "20", so the works search has something to find
    // after the lookup has failed. One result proves that the failure did not stop the search.
    backEnd.store().items.first()["title"] = "第20夜";
    ASSERT_TRUE(submit(page, QStringLiteral("20")));
    EXPECT_FALSE(page.authorMatch());
    ASSERT_EQ(page.works().size(), 1);
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("numeric-author-search-result")));
}

TEST_F(CommunitySearchPageTest, ResultsOpenTheirPagesAndTheTrimmedQueryIsRecordedAfterThem) {
    CommunitySearchPage &page = openSearch(QStringLiteral("/community-search?tab=recommend"));
    ASSERT_TRUE(submit(page, QStringLiteral("  雾港 ")));
    // The field itself is rewritten to the trimmed text, so the field, the last query and the
    // history all agree.
    EXPECT_EQ(page.field()->text(), QStringLiteral("雾港"));
    EXPECT_EQ(page.lastQuery(), QStringLiteral("雾港"));
    EXPECT_EQ(history()->listHistory(), QStringList{QStringLiteral("雾港")});
    // The closing "&" matters: a blank left at the end of the query would come before it and break
    // the match.
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/social/store")).url.query(QUrl::FullyDecoded).contains(QStringLiteral("search=雾港&")), true);
    auto *works = page.findChild<SharedWorkCardList *>(QStringLiteral("community-search-works"));
    ASSERT_TRUE(works);
    ASSERT_EQ(works->cards().size(), 2);
    EXPECT_EQ(works->config().mode, WorkCardMode::grid);
    const QString id = page.works().at(0).id;
    QTest::mouseClick(works->cards().at(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/work/") + id; }));
    navigator->router()->pop();

    CommunitySearchPage &academies = openSearch(QStringLiteral("/community-search"));
    ASSERT_TRUE(submit(academies, QStringLiteral("夜航")));
    ASSERT_EQ(academies.communities().size(), 1);
    // Each mode fills its own list, so an academy search leaves works() empty.
    EXPECT_TRUE(academies.works().isEmpty());
    auto *list = academies.findChild<SharedAllianceCardList *>(QStringLiteral("community-search-academies"));
    ASSERT_TRUE(list && list->cards().size() == 1);
    QTest::mouseClick(list->cards().at(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/community/c-night"); }));
    // Both modes write to one history, with the newest entry first.
    EXPECT_EQ(history()->listHistory(), (QStringList{QStringLiteral("夜航"), QStringLiteral("雾港")}));
}

TEST_F(CommunitySearchPageTest, AVeryLongQueryIsSentOnceAndRecordedTrimmed) {
    CommunitySearchPage &page = openSearch(QStringLiteral("/community-search?tab=recommend"));
    const QString longQuery = QString(5000, QLatin1Char('x'));
    backEnd.clearLog();
    // 5002 characters are typed and 5000 remain after trimming. The history must keep all of them,
    // and the single request shows that the length causes no retry.
    page.field()->setText(QStringLiteral(" ") + longQuery + QStringLiteral(" "));
    QTest::keyClick(page.field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store")).size(), 1);
    EXPECT_EQ(history()->listHistory(), QStringList{longQuery});
}

TEST_F(CommunitySearchPageTest, ChipsSearchAgainAndDeleteOneOrAll) {
    // Recorded before the page opens, so that it starts with two chips. The later entry comes
    // first, which puts "a&b" at index 1.
    history()->recordSearch(QStringLiteral("a&b"));
    history()->recordSearch(QStringLiteral("夜航"));
    // The module's store keeps the community's own key.
    EXPECT_EQ(AppPreferences::shared()->getString(SharedPreferencesSearchHistoryStore::communityKey),
              QStringLiteral("[\"夜航\",\"a&b\"]"));
    CommunitySearchPage &page = openSearch(QStringLiteral("/community-search"));
    ASSERT_TRUE(page.clearButton()->isVisible());
    EXPECT_EQ(page.clearButton()->accessibleName(), QStringLiteral("Clear search history"));
    QList<QPushButton *> chips = page.findChildren<QPushButton *>();
    // The page has other push buttons too; only chips carry the historyEntry property. It holds
    // the raw query, and the "&" has to survive in the accessible name instead of being taken for
    // a shortcut mark.
    chips.removeIf([](QPushButton *chip) { return !chip->property("historyEntry").isValid(); });
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(1)->accessibleName(), QStringLiteral("a&b"));
    // The remove button is not inside the chip but beside it, so it is searched for from their
    // common parent.
    auto *remove = chips.at(1)->parentWidget()->findChild<QToolButton *>(QStringLiteral("community-search-history-remove"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove “a&b” from recent searches"));
    remove->click();
    EXPECT_EQ(history()->listHistory(), QStringList{QStringLiteral("夜航")});
    EXPECT_EQ(page.history(), QStringList{QStringLiteral("夜航")});

    QCoreApplication::processEvents();
    QPushButton *chip = nullptr;
    // The chips found earlier may have been replaced after the removal, and old ones can linger
    // until their deferred deletion. The chip is therefore looked up again, and only a visible one
    // counts.
    for (QPushButton *button : page.findChildren<QPushButton *>()) {
        if (button->isVisible() && button->property("historyEntry").toString() == QStringLiteral("夜航")) chip = button;
    }
    ASSERT_TRUE(chip);
    chip->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.communities().size() == 1; }));
    EXPECT_EQ(page.field()->text(), QStringLiteral("夜航"));
    // Once a query ran the chips go; the clear button stays while a history exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("community-search-history")));
    ASSERT_TRUE(page.clearButton()->isVisible());
    page.clearButton()->click();
    EXPECT_TRUE(history()->listHistory().isEmpty());
    EXPECT_FALSE(page.clearButton()->isVisible());
}

TEST_F(CommunitySearchPageTest, LeavingDuringASearchRecordsNothing) {
    CommunitySearchPage &page = openSearch(QStringLiteral("/community-search"));
    // Held before submitting, so that the search is certain to be unanswered when the page goes
    // away.
    hold(QStringLiteral("/community/public"));
    page.field()->setText(QStringLiteral("夜航"));
    QTest::keyClick(page.field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // The plain reference dangles once the page is deleted; a QPointer turns null instead and can
    // be polled.
    const QPointer<CommunitySearchPage> shown = &page;
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown.isNull();
    }));
    hold(QStringLiteral("/community/public"), false);
    backEnd.server().releaseAll();
    // Gives the event loop a turn to take in the late answer. The history stays empty because a
    // query is recorded when its results arrive, not when it is submitted.
    QTest::qWait(0);
    EXPECT_TRUE(history()->listHistory().isEmpty());
}

TEST_F(CommunitySearchPageTest, AFailingSearchShowsThePanelRecordsNothingAndTheNextSubmitSearchesAgain) {
    // An older entry lets the checks below tell an untouched history from one that was cleared.
    history()->recordSearch(QStringLiteral("旧"));
    CommunitySearchPage &page = openSearch(QStringLiteral("/community-search?tab=recommend"));
    const Reply failing = Reply::json(500, Json{{"error", "down"}, {"message", "Store is down."}});
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store"), {failing, failing, failing});
    ASSERT_TRUE(submit(page, QStringLiteral("雾港")));
    ASSERT_TRUE(page.failureText());
    auto *panel = page.findChild<CommunityStatePanel *>(QStringLiteral("community-search-failure"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->title(), QStringLiteral("Something went wrong. Please retry."));
    EXPECT_EQ(panel->description(), QStringLiteral("Store is down."));
    EXPECT_EQ(history()->listHistory(), QStringList{QStringLiteral("旧")});

    // Held answers that end in dropped connections, through the client's retries (the network
    // layer may resend once on its own, so every held one is dropped until the search gives up).
    hold(QStringLiteral("/social/store"));
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store"), QList<Reply>(8, Reply::reset()));
    // The text is unchanged, so this also shows that repeating a failed query is not ignored.
    // submit() would wait for the end, but the loading state has to be seen while the answer is
    // held.
    QTest::keyClick(page.field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(page.isLoading());
    ASSERT_TRUE(waitUntil([&] {
        // Each release drops one connection, and the following attempt is held in its turn.
        // Releasing has to go on until the client runs out of attempts and loading ends.
        if (backEnd.server().heldCount() > 0) backEnd.server().release(0);
        return !page.isLoading();
    }));
    EXPECT_TRUE(page.failureText());
    EXPECT_TRUE(page.findChild<CommunityStatePanel *>(QStringLiteral("community-search-failure")));
    EXPECT_EQ(history()->listHistory(), QStringList{QStringLiteral("旧")});
    // Both have to be undone: the hold would block the next search, and any of the eight dropped
    // replies still queued would make it fail.
    hold(QStringLiteral("/social/store"), false);
    backEnd.clearScripts();

    ASSERT_TRUE(submit(page, QStringLiteral("雾港")));
    EXPECT_FALSE(page.failureText());
    EXPECT_EQ(page.works().size(), 2);
    EXPECT_EQ(history()->listHistory(), (QStringList{QStringLiteral("雾港"), QStringLiteral("旧")}));
}

} // namespace

} // namespace inkvale::test
