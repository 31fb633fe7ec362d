/*
 * Drives the home, list, detail and personal pages of the calls through a booted navigator and
 * checks both what they show and what they ask the fake server. A typical test seeds or overrides
 * an answer, opens a location, waits for loading to end, clicks a control found by its object name
 * and waits for the page's finished signal. Requests can be held at the server, which makes states
 * in the middle of a load observable. Handlers, the session and the clock are shared state, so
 * what a test sets before opening a page decides what that page sees.
 */
#include "call_pages_fixture.h"

#include "app/navigation/app_route_stand_in_page.h"
#include "features/call_for_works/data/call_repository.h"
#include "features/call_for_works/presentation/call_admin_console_page.h"
#include "features/call_for_works/presentation/call_detail_page.h"
#include "features/call_for_works/presentation/call_filter_bar.h"
#include "features/call_for_works/presentation/call_home_page.h"
#include "features/call_for_works/presentation/call_list_page.h"
#include "features/call_for_works/presentation/call_mine_page.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/user/user_app_module.h"
#include "l10n/app_localizations.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "manual_clock.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;

namespace {

class CallPagesTest : public CallPagesFixture {
protected:
    // Answers GET "/social/call" itself when `answer` gives a reply, else as the fake does.
    void answerLists(std::function<std::optional<Reply>(FakeRequest &)> answer) {
        // The handler found now becomes the fallback, so calls to this helper stack up. When the
        // newest answer declines with nullopt, the one set before it is tried, and the fake's own
        // comes last. Everything is captured by value because requests arrive after this method
        // has returned.
        const FakeBackEnd::Handler original = backEnd.handlerFor(QStringLiteral("GET"), QStringLiteral("/social/call"));
        backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call"), [answer, original](FakeRequest &request) {
            if (std::optional<Reply> reply = answer(request)) return *reply;
            return original(request);
        });
    }
    // Static, so handlers that capture nothing can call it. Ids run on from `from`: items(20, 20)
    // gives "n-20" to "n-39", which keeps the pages of one list free of duplicates.
    static Json items(int count, int from = 0) {
        Json list = Json::array();
        for (int i = from; i < from + count; ++i) {
            list.push_back(Json{{"id", "n-" + std::to_string(i)}, {"source", "platform"}, {"title", "Call " + std::to_string(i)},
                                {"summary", "A call."}});
        }
        return list;
    }
    // Without a page it returns the whole log of list requests; with "2" it keeps those whose page
    // parameter is exactly that text. A request without the parameter compares as empty and drops
    // out.
    QList<FakeRequest> listRequests(const char *page = nullptr) const {
        QList<FakeRequest> out;
        for (const FakeRequest &request : backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/call"))) {
            if (!page || request.queryValues(QStringLiteral("page")).value(0) == QLatin1String(page)) out << request;
        }
        return out;
    }
    // Belongs to the page on top, so the list under test must be the current page whenever this is
    // read.
    QScrollBar *scrollBar() const {
        return pageOf<SharedFeatureScaffold>()->scrollArea()->verticalScrollBar();
    }
    QStringList cardIds() const {
        QStringList ids;
        for (const CallCardBase *card : navigator->router()->currentPage()->findChildren<CallCardBase *>()) {
            if (card->isVisibleTo(navigator->router()->currentPage())) ids << card->item().id;
        }
        return ids;
    }
    // Text for failure messages: it tells what the page showed instead of the expected content.
    std::string stateText() const {
        const auto *panel = inPage<CommunityStatePanel>();
        return panel ? (panel->title() + QStringLiteral(" / ") + panel->description()).toStdString() : "no panel";
    }
    // This hides the inherited helper of the same name, so lookups here skip parts that exist but
    // are not shown. A null result can therefore mean hidden as well as absent. Leaving out the
    // name accepts the first shown T.
    template <typename T = QWidget>
    T *inPage(const QString &name = {}) const {
        QWidget *current = navigator->router()->currentPage();
        if (!current) return nullptr;
        for (T *match : current->findChildren<T *>(name)) {
            if (test::partOfShown(match, current)) return match;
        }
        return nullptr;
    }
};

// Both sections are asked before either answers; each shows all the server sent, with its
// own card; one failing section fails the load, and retry loads both again.
TEST_F(CallPagesTest, HomeAsksBothSectionsAtOnceAndFailsAsOne) {
    // Held before the page opens, so both requests are parked on arrival. A home that waited for
    // one section before asking for the other would never bring the held count to two.
    hold(QStringLiteral("/social/call"));
    CallHomePage &home = open<CallHomePage>(QStringLiteral("/calls"));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    EXPECT_TRUE(home.isLoading());
    // The hold is lifted before the parked requests are released, so anything sent in reaction to
    // the answers goes straight through.
    hold(QStringLiteral("/social/call"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !home.isLoading(); }));
    // Seven gathered calls are seeded, so five here shows the requested page size at work.
    EXPECT_EQ(home.items(CallHomeSection::aggregated).size(), 5);
    EXPECT_EQ(home.items(CallHomeSection::community).size(), 5);
    EXPECT_EQ(home.findChildren<CallInfoRow *>().size(), 5);
    EXPECT_EQ(home.findChildren<CallPostCard *>().size(), 5);
    for (const FakeRequest &request : listRequests()) EXPECT_EQ(request.queryValues(QStringLiteral("pageSize")).value(0), "5");

    // More than five items, one of them twice: all are shown; a favourite changes only the first.
    signIn();
    answerLists([](FakeRequest &request) -> std::optional<Reply> {
        // Declines every source but the gathered one, so the community section is still answered
        // by the fake.
        if (request.queryValues(QStringLiteral("source")).value(0) != QLatin1String("aggregated")) return std::nullopt;
        Json list = Json::array();
        // Seven entries against a page size of five, with "call-a1" at index 0 and again at index
        // 2. The page must neither cut the list nor drop the repeat.
        for (const char *id : {"call-a1", "call-a2", "call-a1", "call-a3", "call-a4", "call-a5", "call-a6"}) {
            list.push_back(Json{{"id", id}, {"source", "aggregated"}, {"title", id}});
        }
        return FakeBackEnd::json(Json{{"items", list}, {"total", 7}, {"page", 1}, {"pageSize", 5}});
    });
    QTest::keyClick(&home, Qt::Key_F5);
    // The size is part of the condition so that the wait cannot end on the five old items before
    // the reload has taken effect.
    ASSERT_TRUE(waitUntil([&] { return !home.isLoading() && home.items(CallHomeSection::aggregated).size() == 7; }));
    QList<CallInfoRow *> rows = home.findChildren<CallInfoRow *>();
    ASSERT_EQ(rows.size(), 7);
    QSignalSpy favourite(&home, &CallHomePage::favoriteFinished);
    // The star clicked is on the second "call-a1", yet the checks below expect the first item with
    // that id to change. The update goes by id and stops at the first match, leaving index 2 as it
    // was.
    rows.at(2)->star()->click();
    ASSERT_TRUE(favourite.wait());
    EXPECT_TRUE(home.items(CallHomeSection::aggregated).at(0).isFavorited);
    EXPECT_FALSE(home.items(CallHomeSection::aggregated).at(2).isFavorited);
    EXPECT_TRUE(rows.at(0)->item().isFavorited) << "its card shows it";
    EXPECT_TRUE(snacks().contains(appText(QStringLiteral("callFavoriteAdded"))));

    // This wraps the answer set above: the community section now fails while the gathered one
    // still gets its seven items. A good answer beside a failed one must still end in an error.
    answerLists([](FakeRequest &request) -> std::optional<Reply> {
        if (request.queryValues(QStringLiteral("source")).value(0) != QLatin1String("platform")) return std::nullopt;
        return FakeBackEnd::error(500, QStringLiteral("server_error"), QStringLiteral("Server is down"));
    });
    inPage<QToolButton>(QStringLiteral("call-home-refresh"))->click();
    ASSERT_TRUE(waitUntil([&] { return !home.isLoading(); }));
    ASSERT_TRUE(home.errorMessage());
    EXPECT_EQ(*home.errorMessage(), QStringLiteral("Server is down"));
    EXPECT_NE(inPage<CommunityStatePanel>(QStringLiteral("call-home-error")), nullptr) << stateText();
    // The seven are those of the earlier load; an error replaces what is shown, not what the page
    // holds.
    EXPECT_EQ(home.items(CallHomeSection::aggregated).size(), 7) << "the lists stay as they were";
}

// Signed out the lists load, and a favourite says sign-in is needed.
TEST_F(CallPagesTest, HomeSignedOutListsAndAsksToSignInForAFavourite) {
    CallHomePage &home = open<CallHomePage>(QStringLiteral("/calls"));
    ASSERT_TRUE(waitUntil([&] { return !home.isLoading(); }));
    // The built sections show one turn of the loop later; a slow turn must not find them hidden.
    ASSERT_TRUE(waitUntil([&] { return inPage<QPushButton>(QStringLiteral("call-home-more-community")) != nullptr; }));
    QSignalSpy favourite(&home, &CallHomePage::favoriteFinished);
    ASSERT_FALSE(home.findChildren<CallPostCard *>().isEmpty());
    home.findChildren<CallPostCard *>().at(0)->star()->click();
    // The refusal may be signalled during the click itself. QSignalSpy::wait sees just what
    // arrives after it starts, so the count is looked at first.
    ASSERT_TRUE(favourite.count() > 0 || favourite.wait());
    EXPECT_TRUE(snacks().contains(appText(QStringLiteral("communityAuthRequired")))) << snacks().join(", ").toStdString();
    // A favourite that was refused must not leave the item marked.
    EXPECT_FALSE(home.items(CallHomeSection::community).at(0).isFavorited);

    // Each page is pushed over the home and popped again, so the `home` reference stays valid
    // through the whole sequence.
    inPage<QPushButton>(QStringLiteral("call-home-more-community"))->click();
    EXPECT_EQ(navigator->router()->currentLocation(), QStringLiteral("/calls/community"));
    navigator->router()->pop();
    inPage<QToolButton>(QStringLiteral("call-home-mine"))->click();
    EXPECT_EQ(navigator->router()->currentLocation(), QStringLiteral("/calls/mine"));
    navigator->router()->pop();
    inPage<QPushButton>(QStringLiteral("call-home-publish"))->click();
    EXPECT_EQ(navigator->router()->currentLocation(), QStringLiteral("/calls/publish"));
    navigator->router()->pop();
    // Calling the signal directly stands for a tap on the card and does not depend on where the
    // row was laid out.
    home.findChildren<CallInfoRow *>().at(0)->findChild<CallSurfaceCard *>()->tapped();
    EXPECT_EQ(navigator->router()->currentLocation(), QStringLiteral("/calls/call-a1"));
}

// With no answer at all the home says the connection failed, in the screen's language.
TEST_F(CallPagesTest, HomeWithoutAnAnswerSaysTheNetworkIsUnavailable) {
    // The connection is dropped without a response, so there is no server message to show and the
    // page has to supply its own localized text.
    backEnd.setOutage(FakeBackEnd::Reply::reset());
    CallHomePage &home = open<CallHomePage>(QStringLiteral("/calls"));
    ASSERT_TRUE(waitUntil([&] { return !home.isLoading(); }));
    ASSERT_TRUE(home.errorMessage());
    EXPECT_EQ(*home.errorMessage(), appText(MessageKeys::inviteNetworkUnavailable));
    // The panel can become visible a little after loading has ended, so it is waited for
    // separately.
    ASSERT_TRUE(waitUntil([&] { return inPage<CommunityStatePanel>(QStringLiteral("call-home-error")) != nullptr; }));
    EXPECT_EQ(inPage<CommunityStatePanel>(QStringLiteral("call-home-error"))->description(),
              appText(MessageKeys::inviteNetworkUnavailable));
}

TEST(CallListRulesTest, HasMoreWhilePagesTimesSizeStayBelowTheTotal) {
    // The rule is page times size below the total: 1 × 20 equals 20, so nothing follows, while 2 ×
    // 20 = 40 is below 41 and one more page exists for a single item. It does not depend on how
    // many items actually arrived.
    EXPECT_FALSE(CallListPage::hasMoreAfter(1, 20, 20));
    EXPECT_FALSE(CallListPage::hasMoreAfter(2, 20, 40));
    EXPECT_TRUE(CallListPage::hasMoreAfter(2, 20, 41));
    EXPECT_TRUE(CallListPage::hasMoreAfter(1, 20, 21));
}

// A first page without a total ends the list; a short first page asks nothing more.
TEST_F(CallPagesTest, ListEndsWhereTheAnswerSaysAndAShortPageAsksNothing) {
    // Kept so that the second half of the test can put the fake's own answer back.
    const FakeBackEnd::Handler original = backEnd.handlerFor(QStringLiteral("GET"), QStringLiteral("/social/call"));
    answerLists([](FakeRequest &) -> std::optional<Reply> {
        // The page is full, twenty items for a size of twenty, but carries no total. The list must
        // not conclude from the fullness that more follows.
        return FakeBackEnd::json(Json{{"items", items(20)}, {"page", 1}, {"pageSize", 20}});
    });
    CallListPage &list = open<CallListPage>(QStringLiteral("/calls/community"));
    ASSERT_TRUE(waitUntil([&] { return !list.isLoading() && !list.items().isEmpty(); }));
    EXPECT_FALSE(list.hasMore());
    EXPECT_EQ(list.items().size(), 20);
    EXPECT_EQ(list.findChildren<CallPostCard *>().size(), 20);
    navigator->router()->pop();

    // Emptied so that the counts below cover the second list alone.
    backEnd.clearLog();
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call"), original);
    CallListPage &aggregated = open<CallListPage>(QStringLiteral("/calls/aggregated"));
    ASSERT_TRUE(waitUntil([&] { return !aggregated.isLoading() && !aggregated.items().isEmpty(); }));
    EXPECT_EQ(aggregated.findChildren<CallInfoRow *>().size(), 7);
    // Gives a wrongly triggered request for the next page the chance to be sent before the log is
    // examined.
    QCoreApplication::processEvents();
    EXPECT_TRUE(listRequests("2").isEmpty()) << "a page that does not fill the view asks nothing";
    EXPECT_EQ(listRequests().size(), 1);
}

// Near the end one further page is asked, however often the list scrolls meanwhile; a failed
// page is asked again only after the pause, on the application's clock.
TEST_F(CallPagesTest, ScrollingNearTheEndAsksOncePerPageAndPausesAfterAFailure) {
    auto manual = std::make_shared<ManualClock>();
    // The clock is read once, at boot, so it must be set before open. The typed pointer is kept
    // because advancing is particular to ManualClock.
    clock = manual;
    bool failSecond = false;
    // The flag is captured by reference, so changing it in the test alters the answer to the next
    // request without installing a new handler.
    answerLists([&failSecond](FakeRequest &request) -> std::optional<Reply> {
        const int page = request.queryValues(QStringLiteral("page")).value(0).toInt();
        if (page == 2 && failSecond) return FakeBackEnd::error(500, QStringLiteral("server_error"), QStringLiteral("down"));
        // Page 2 starts at index 20 and page 3 at 40. With a total of 100 the list keeps expecting
        // more throughout the test.
        return FakeBackEnd::json(Json{{"items", items(20, (page - 1) * 20)}, {"total", 100}, {"page", page}, {"pageSize", 20}});
    });
    CallListPage &list = open<CallListPage>(QStringLiteral("/calls/community"));
    // The scroll bar needs a range before the test scrolls. With a maximum of 0, setting the value
    // to the maximum would be no movement and trigger nothing.
    ASSERT_TRUE(waitUntil([&] { return !list.isLoading() && list.items().size() == 20 && scrollBar()->maximum() > 0; }));
    EXPECT_TRUE(list.hasMore());

    failSecond = true;
    QSignalSpy more(&list, &CallListPage::moreFinished);
    scrollBar()->setValue(scrollBar()->maximum());
    ASSERT_TRUE(more.wait());
    // The number of tries so far is recorded instead of assumed to be one; what matters is that it
    // stops growing during the pause.
    const qsizetype tries = listRequests("2").size();
    ASSERT_GE(tries, 1);
    EXPECT_EQ(list.items().size(), 20);
    EXPECT_TRUE(list.hasMore());
    // A failed page does not move the position: the twenty items stay, more is still expected and
    // the next request is again for page 2.
    EXPECT_EQ(list.nextPage(), 2);
    // Moves away and back so that the value really changes and the list notices a scroll. The
    // manual clock stands still, so a slow test run cannot let the pause expire here.
    scrollBar()->setValue(scrollBar()->maximum() - 10);
    scrollBar()->setValue(scrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(listRequests("2").size(), tries) << "no new ask within the pause";

    failSecond = false;
    // Advances by exactly the pause, so the limit itself must already permit a new try.
    manual->advance(CallListPage::retryPauseMs);
    // Holding the retry keeps it in flight, which allows the checks on scrolling during a running
    // request.
    hold(QStringLiteral("/social/call"));
    scrollBar()->setValue(scrollBar()->maximum() - 10);
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(list.isLoadingMore());
    scrollBar()->setValue(scrollBar()->maximum());
    scrollBar()->setValue(scrollBar()->maximum() - 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(backEnd.server().heldCount(), 1) << "one further page at a time";
    // The cards shown stay the same widgets in their places, and the list where it was scrolled.
    auto *column = list.findChild<CallCardColumn *>(QStringLiteral("call-list-items"));
    ASSERT_TRUE(column);
    EXPECT_TRUE(list.findChild<QWidget *>(QStringLiteral("call-list-more")));
    // Guarded pointers turn null if a card is destroyed. With plain pointers, a rebuilt card that
    // happened to get the same address would pass as the old one.
    QList<QPointer<QWidget>> shown;
    QList<QRect> places;
    for (QWidget *card : column->widgets()) {
        // The column also holds the loading indicator at this point, so just the call cards are
        // collected.
        if (qobject_cast<CallPostCard *>(card)) {
            shown << card;
            places << card->geometry();
        }
    }
    ASSERT_EQ(shown.size(), 20);
    // Read while the request is still held, so it is the position the arriving page must preserve.
    const int scrolled = scrollBar()->value();
    hold(QStringLiteral("/social/call"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(more.wait());
    EXPECT_EQ(list.items().size(), 40);
    // Items 0 to 39 are in place now, so the page after the one just received is 3.
    EXPECT_EQ(list.nextPage(), 3);
    EXPECT_EQ(list.findChildren<CallPostCard *>().size(), 40);
    ASSERT_EQ(column->widgets().size(), 40) << "the indicator has gone";
    // New cards must be appended behind the old ones: each of the first twenty has to be the same
    // widget with the same rectangle as before.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(column->widgets().at(i), shown.at(i).data()) << i;
        EXPECT_EQ(column->widgets().at(i)->geometry(), places.at(i)) << i;
    }
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get past the card and
    // 12 for the gap. A card from y 0 with height 100 has bottom 99, and the next one starts at
    // 112.
    EXPECT_EQ(column->widgets().at(20)->y(), places.at(19).bottom() + 1 + 12);
    EXPECT_TRUE(column->widgets().at(39)->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(scrollBar()->value(), scrolled);
    // Room for the floating button under the last card, once the view took the new height.
    EXPECT_TRUE(waitUntil([&] { return column->height() >= column->widgets().at(39)->geometry().bottom() + 72; }));
}

// Chips edit the pending filter; apply sends it; un-choosing clears the kind; reset on an
// empty filter still reloads. A failed dictionary leaves no bar and the list loads.
TEST_F(CallPagesTest, TheFilterBarSendsWhatWasChosen) {
    CallListPage &list = open<CallListPage>(QStringLiteral("/calls/aggregated"));
    QSignalSpy dictionary(&list, &CallListPage::dictionaryFinished);
    // The list and the dictionary come from separate requests, and the chips depend on the second,
    // so both are waited for.
    ASSERT_TRUE(waitUntil([&] { return !list.isLoading() && !list.dictionary().genres.isEmpty(); }));
    CallFilterBar *bar = list.filterBar();
    ASSERT_TRUE(bar->isVisibleTo(&list));
    // The chips have to be unfolded first, because inPage ignores controls that are not shown.
    inPage<QPushButton>(QStringLiteral("call-filter-toggle"))->click();
    const QString genre = list.dictionary().genres.at(0);
    const QString kind = list.dictionary().compensationKinds.at(0);
    inPage<QPushButton>(QStringLiteral("call-filter-genre-0"))->click();
    inPage<QPushButton>(QStringLiteral("call-filter-compensation-0"))->click();
    EXPECT_EQ(listRequests().size(), 1) << "nothing is asked before apply";
    // Created after the initial load, so it records just the reloads that the bar causes.
    QSignalSpy first(&list, &CallListPage::firstPageFinished);
    inPage<QPushButton>(QStringLiteral("call-filter-apply"))->click();
    ASSERT_TRUE(first.wait());
    const FakeRequest sent = listRequests().last();
    EXPECT_EQ(sent.queryValues(QStringLiteral("genres")), QStringList{genre});
    EXPECT_EQ(sent.queryValues(QStringLiteral("compensationKind")), QStringList{kind});
    // The filter is added to the list's own source and must not replace it.
    EXPECT_EQ(sent.queryValues(QStringLiteral("source")), QStringList{QStringLiteral("aggregated")});

    // A click on the kind already chosen takes it back. Only the pending filter is read here,
    // since nothing has been applied yet, and the genre must survive.
    inPage<QPushButton>(QStringLiteral("call-filter-compensation-0"))->click();
    EXPECT_EQ(bar->pending().compensationKind, std::nullopt);
    EXPECT_EQ(bar->pending().genres, QStringList{genre});
    // Bucket chips are named by their index, so the last one is size minus one. Both of its bounds
    // have to arrive in the pending filter as the dictionary gives them.
    const CallWordCountBucket openBucket = list.dictionary().wordCountBuckets.last();
    inPage<QPushButton>(QStringLiteral("call-filter-wordCount-%1").arg(list.dictionary().wordCountBuckets.size() - 1))->click();
    EXPECT_EQ(bar->pending().minWordCount, openBucket.minWordCount);
    EXPECT_EQ(bar->pending().maxWordCount, openBucket.maxWordCount);

    // Unlike the chips, reset sends its request at once, without apply.
    inPage<QPushButton>(QStringLiteral("call-filter-reset"))->click();
    ASSERT_TRUE(first.wait());
    EXPECT_TRUE(listRequests().last().queryValues(QStringLiteral("genres")).isEmpty());
    // The filter is already empty at this point. A page that skipped requests for an unchanged
    // filter would never emit the signal and the wait would fail.
    const qsizetype before = listRequests().size();
    inPage<QPushButton>(QStringLiteral("call-filter-reset"))->click();
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(listRequests().size(), before + 1) << "reset on an empty filter reloads";
    navigator->router()->pop();

    // Replaces the dictionary's answer while the lists keep theirs, which separates the fate of
    // the bar from that of the items.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call/dictionary"),
                   [](FakeRequest &) { return FakeBackEnd::error(500, QStringLiteral("server_error")); });
    CallListPage &plain = open<CallListPage>(QStringLiteral("/calls/community"));
    QSignalSpy failed(&plain, &CallListPage::dictionaryFinished);
    ASSERT_TRUE(failed.wait());
    ASSERT_TRUE(waitUntil([&] { return !plain.isLoading(); }));
    EXPECT_FALSE(plain.filterBar()->isVisibleTo(&plain));
    EXPECT_EQ(plain.items().size(), 5);
}

// Which actions the viewer has, by who looks and what state the call is in.
TEST_F(CallPagesTest, DetailOffersTheActionsTheServerGrants) {
    // The viewer is given the closed call as well, so that the table covers an own call in each of
    // the three states.
    backEnd.calls().call(QStringLiteral("call-p5"))->ownerId = QStringLiteral("u-1001");
    const struct {
        // The callId picks the seeded record and `actions` names the buttons expected. `original`
        // stands for two parts that must appear together: the button for the source page and the
        // line naming the source.
        const char *name;
        bool signedIn;
        const char *callId;
        QStringList actions;
        bool original;
        bool comments;
        bool badge;
    } cases[] = {
        {"signed out", false, "call-p1", {}, false, false, false},
        {"own open call", true, "call-p1", {"edit", "close", "delete"}, false, true, false},
        {"own closed call", true, "call-p5", {"edit", "close", "delete"}, false, true, false},
        {"own archived call", true, "call-p6", {"delete"}, false, true, false},
        {"someone else's, verified", true, "call-p2", {"report"}, false, true, true},
        {"gathered from a site", true, "call-a1", {"report"}, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The session stays signed in from the first row that asks for it, so a signed-out row has
        // to come before those.
        if (c.signedIn) signIn();
        CallDetailPage &detail = open<CallDetailPage>(QStringLiteral("/calls/") + QLatin1String(c.callId));
        ASSERT_TRUE(waitUntil([&] { return !detail.isLoading(); }));
        ASSERT_TRUE(detail.item()) << stateText();
        QStringList actions;
        // Found actions are collected in the order of this list, so the table has to name them in
        // the same order: edit, close, delete, report.
        for (const char *action : {"edit", "close", "delete", "report"}) {
            if (inPage<QToolButton>(QStringLiteral("call-detail-") + QLatin1String(action))) actions << QLatin1String(action);
        }
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(inPage<QPushButton>(QStringLiteral("call-detail-original")) != nullptr, c.original);
        EXPECT_EQ(inPage<QPushButton>(QStringLiteral("call-detail-comments")) != nullptr, c.comments);
        // The badge belongs to a verified publisher. In the table that is just "call-p2", whose
        // owner's organization is verified.
        EXPECT_EQ(inPage<CallPublisherBadge>() != nullptr, c.badge);
        EXPECT_EQ(inPage(QStringLiteral("call-detail-source")) != nullptr, c.original);
        navigator->router()->pop();
    }
}

// A blank reason sends no reason; a refusal with a wait names it, one without shows the
// server's message; a close replaces the item with the server's.
TEST_F(CallPagesTest, DetailReportsClosesAndSaysWhyNot) {
    // Signed in before opening, because the server grants the actions when it answers the page's
    // request and a signed-out viewer gets none.
    signIn();
    CallDetailPage &detail = open<CallDetailPage>(QStringLiteral("/calls/call-p2"));
    ASSERT_TRUE(waitUntil([&] { return !detail.isLoading(); }));
    QSignalSpy done(&detail, &CallDetailPage::actionFinished);
    // Goes through the whole dialog and returns once the page has reported its result. A failing
    // ASSERT inside leaves just this lambda, so the statements after the call still run.
    const auto report = [&](const QString &reason) {
        inPage<QToolButton>(QStringLiteral("call-detail-report"))->click();
        ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("call-report-field")) != nullptr; }));
        QWidget *field = anywhere(QStringLiteral("call-report-field"));
        // The field may be a multi-line or a single-line editor. The two casts exclude each other,
        // so the reason is entered once.
        if (auto *area = qobject_cast<QPlainTextEdit *>(field)) area->setPlainText(reason);
        if (auto *line = qobject_cast<QLineEdit *>(field)) line->setText(reason);
        anywhere<QPushButton>(QStringLiteral("call-report-confirm"))->click();
        ASSERT_TRUE(done.wait());
    };
    const QString path = QStringLiteral("/social/call/call-p2/report");
    report(QStringLiteral("   "));
    // The body must be an empty object: for a reason of blanks the key is left out, not sent with
    // an empty text.
    EXPECT_EQ(*backEnd.last(QStringLiteral("POST"), path).json, Json::object());
    EXPECT_TRUE(snacks().contains(appText(QStringLiteral("callDetailReportSubmitted"))));
    report(QStringLiteral(" spam "));
    // The surrounding blanks are gone, so " spam " travels as "spam".
    EXPECT_EQ(*backEnd.last(QStringLiteral("POST"), path).json, (Json{{"reasonCode", "spam"}}));

    // The fake now refuses reports with a wait of 30 seconds, and the notice has to carry that
    // number.
    backEnd.calls().reportRetryAfterSec = 30;
    report(QStringLiteral("again"));
    EXPECT_TRUE(snacks().contains(QStringLiteral("Too many requests. Try again in 30 seconds."))) << snacks().join(", ").toStdString();
    // The same kind of refusal, but with no wait to name, so the server's own words are the best
    // the page can show.
    backEnd.script(QStringLiteral("POST"), path, {FakeBackEnd::error(429, QStringLiteral("rate_limited"), QStringLiteral("Slow down"))});
    report(QStringLiteral("again"));
    EXPECT_TRUE(snacks().contains(QStringLiteral("Slow down"))) << snacks().join(", ").toStdString();
    navigator->router()->pop();

    CallDetailPage &own = open<CallDetailPage>(QStringLiteral("/calls/call-p1"));
    ASSERT_TRUE(waitUntil([&] { return !own.isLoading(); }));
    QSignalSpy closed(&own, &CallDetailPage::actionFinished);
    inPage<QToolButton>(QStringLiteral("call-detail-close"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("call-close-accept")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("call-close-accept"))->click();
    ASSERT_TRUE(closed.wait());
    // The page's copy and the fake's record are checked separately: the first shows that the
    // answer was taken over, the second that the request took effect.
    EXPECT_EQ(own.item()->status, CallStatus::closed);
    EXPECT_EQ(backEnd.calls().call(QStringLiteral("call-p1"))->status, QStringLiteral("closed"));
    EXPECT_TRUE(snacks().contains(appText(QStringLiteral("callMineActionSaved"))));
}

// A delete goes back to the page below, or to the calls list when there is none.
TEST_F(CallPagesTest, DeleteLeavesForThePageBelowOrTheList) {
    signIn();
    // Deletes whatever detail page is current and returns right after the confirmation. The page
    // may vanish once the answer comes, so callers wait for the new location and must not touch
    // the detail again.
    const auto remove = [&] {
        auto &detail = *pageOf<CallDetailPage>();
        ASSERT_TRUE(waitUntil([&] { return !detail.isLoading(); }));
        inPage<QToolButton>(QStringLiteral("call-detail-delete"))->click();
        ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("call-delete-accept")) != nullptr; }));
        anywhere<QPushButton>(QStringLiteral("call-delete-accept"))->click();
    };
    // Two pushes leave the community list directly below the detail, and that is where the delete
    // has to return.
    open<CallListPage>(QStringLiteral("/calls/community"));
    open<CallDetailPage>(QStringLiteral("/calls/call-p1"));
    remove();
    ASSERT_TRUE(waitUntil([&] { return navigator->router()->currentLocation() == QLatin1String("/calls/community"); }));
    EXPECT_EQ(backEnd.calls().call(QStringLiteral("call-p1")), nullptr);

    // go replaces the stack where push adds to it, which leaves nothing to pop. The assertion on
    // canPop secures that before the delete.
    navigator->router()->go(QStringLiteral("/calls/call-p6"));
    ASSERT_TRUE(waitUntil([&] { return pageOf<CallDetailPage>() != nullptr; }));
    ASSERT_FALSE(navigator->router()->canPop());
    remove();
    ASSERT_TRUE(waitUntil([&] { return navigator->router()->currentLocation() == QLatin1String("/calls"); }));
}

// Only a web address with a host is handed on, untrimmed; anything else says the original is
// not available and the launcher is not asked.
TEST_F(CallPagesTest, TheSourcePageOpensOnlyAsAWebAddress) {
    const struct {
        // No value stands for a call that carries no source address at all, as opposed to one that
        // is unusable.
        std::optional<QString> address;
        bool opens;
    } cases[] = {
        // First, while no notice is up yet. The record's reader already trims the text.
        {QStringLiteral(" https://example.org/c "), true}, {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},    {QStringLiteral("mailto:a@b"), false},
        {QStringLiteral("https://"), false},               {std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.value_or(QStringLiteral("<none>")).toStdString());
        // Changed on the server before the page opens, since the page works from the record it
        // loads.
        backEnd.calls().call(QStringLiteral("call-a1"))->sourceUrl = c.address;
        launcher->opened.clear();
        CallDetailPage &detail = open<CallDetailPage>(QStringLiteral("/calls/call-a1"));
        // The original button comes with the loaded call, so the click has to wait for the load.
        ASSERT_TRUE(waitUntil([&] { return !detail.isLoading(); }));
        QSignalSpy done(&detail, &CallDetailPage::actionFinished);
        inPage<QPushButton>(QStringLiteral("call-detail-original"))->click();
        ASSERT_TRUE(done.count() > 0 || done.wait());
        EXPECT_EQ(launcher->opened, c.opens ? QStringList{QStringLiteral("https://example.org/c")} : QStringList());
        // Checked both ways: a refused address must raise the notice, and an accepted one must
        // not.
        EXPECT_EQ(snacks().contains(appText(QStringLiteral("callDetailOriginalUnavailable"))), !c.opens);
        // Waits for real destruction, so the next round builds a new page that reads the changed
        // address.
        ASSERT_TRUE(closePage());
    }
    // The address is fine this time but the launcher reports failure. That must lead to its own
    // message, different from the one for an address that cannot be used.
    launcher->answer = false;
    backEnd.calls().call(QStringLiteral("call-a1"))->sourceUrl = QStringLiteral("https://example.org/c");
    CallDetailPage &detail = open<CallDetailPage>(QStringLiteral("/calls/call-a1"));
    ASSERT_TRUE(waitUntil([&] { return !detail.isLoading(); }));
    QSignalSpy done(&detail, &CallDetailPage::actionFinished);
    inPage<QPushButton>(QStringLiteral("call-detail-original"))->click();
    ASSERT_TRUE(done.count() > 0 || done.wait());
    EXPECT_TRUE(snacks().contains(appText(QStringLiteral("callDetailOpenLinkFailed"))));
}

// An id that is empty or a dot asks nothing and says the call is missing; a missing call and a
// failing server show the retry column.
TEST_F(CallPagesTest, DetailWithoutAUsableIdOrCallShowsTheRetryColumn) {
    // Booted without opening a location, because this part needs the registered services and no
    // page of the navigator.
    boot();
    AppServiceRegistry &services = runtime->services();
    // Dot segments are resolved away in URL paths: "/social/call/.." would mean "/social/" and not
    // a call. Such ids have to be stopped before a request is built.
    for (const QString id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        // Built directly instead of through the router, so the raw id reaches the page. It lives
        // on the stack and is destroyed at the end of each round.
        CallDetailPage page(id, services.get<CallRepository>(), launcher, services.get<InkvaleSocialClient>());
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        EXPECT_FALSE(page.item());
        // Searched under the page itself, as the inPage helper would look at the navigator's
        // current page instead.
        const auto *panel = page.findChild<CommunityStatePanel *>(QStringLiteral("call-detail-error"));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->description(), appText(QStringLiteral("callDetailMissing")));
    }
    // This covers the boot as well, so starting the application must not send requests either.
    EXPECT_TRUE(backEnd.requests().isEmpty()) << "nothing was sent";

    CallDetailPage &missing = open<CallDetailPage>(QStringLiteral("/calls/nope"));
    ASSERT_TRUE(waitUntil([&] { return !missing.isLoading(); }));
    ASSERT_TRUE(missing.errorMessage());
    EXPECT_NE(inPage<CommunityStatePanel>(QStringLiteral("call-detail-error")), nullptr);
    // The pattern replaces the answer for any single call. Its empty body carries no message, so
    // the page must find an error text on its own.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call/{id}"),
                   [](FakeRequest &) { return Reply::text(500, QByteArray()); });
    inPage<QPushButton>(QStringLiteral("community-state-panel-action"))->click();
    ASSERT_TRUE(waitUntil([&] { return !missing.isLoading(); }));
    EXPECT_TRUE(missing.errorMessage());
}

// The comments open in a sheet over the window, on the call's target.
TEST_F(CallPagesTest, CommentsOpenInASheetOnTheCallsTarget) {
    signIn();
    CallDetailPage &detail = open<CallDetailPage>(QStringLiteral("/calls/call-p2"));
    ASSERT_TRUE(waitUntil([&] { return !detail.isLoading(); }));
    const CommentTarget target = callCommentTarget(*detail.item());
    EXPECT_EQ(target.kind, CommentTargetKind::call);
    EXPECT_EQ(target.id, QStringLiteral("call-p2"));
    EXPECT_EQ(target.ownerId, QStringLiteral("u-1002"));
    EXPECT_EQ(target.route, QStringLiteral("/calls/call-p2"));
    EXPECT_EQ(target.title, detail.item()->title);
    // A copy is altered, so the page keeps its item. Without a publisher id the owner becomes an
    // empty text.
    CallItem anonymous = *detail.item();
    anonymous.publisher.userId.reset();
    EXPECT_EQ(callCommentTarget(anonymous).ownerId, QString());
    // The route is a link the server hands on: an id with "/" or "?" stays one segment of it.
    anonymous.id = QStringLiteral("c/../x?y=1");
    // Slashes, the question mark and the equals sign are escaped while the dots stay. Unescaped,
    // the id would split into segments at "/" and lose "y=1" to the query.
    EXPECT_EQ(callCommentTarget(anonymous).route, QStringLiteral("/calls/c%2F..%2Fx%3Fy%3D1"));

    QPushButton *comments = inPage<QPushButton>(QStringLiteral("call-detail-comments"));
    // Focus is placed on the button explicitly, so the last check can tell that closing the sheet
    // gives it back.
    comments->setFocus();
    comments->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("call-comments-panel")) != nullptr; }));
    QWidget *panel = anywhere(QStringLiteral("call-comments-panel"));
    // The sheet takes about 72 percent of the window. At a height of 900 that is 648, so values
    // from 608 to 688 pass.
    EXPECT_NEAR(panel->height(), navigator->height() * 0.72, 40);
    // Sent to whichever widget has the keyboard focus, as a real key press would be, and not to
    // the panel directly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("call-comments-panel")) == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), comments) << "the keyboard returns to the button";
}

// Closing a page while its request runs changes nothing once the answer comes.
TEST_F(CallPagesTest, ClosingWhileWaitingLeavesNoTrace) {
    const struct {
        const char *location;
        // The path parked on the server for that location; the two list locations share one path,
        // while the detail has its own.
        const char *held;
    } cases[] = {{"/calls", "/social/call"}, {"/calls/community", "/social/call"}, {"/calls/call-a1", "/social/call/call-a1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        // Needed before the first push, since this test does not go through open. Later rounds
        // return from it at once.
        boot();
        hold(QLatin1String(c.held));
        navigator->router()->push(QLatin1String(c.location));
        // More than zero and not exactly one, because the home sends two requests and the other
        // pages one.
        ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() > 0; }));
        // The page is destroyed while its request is still parked, so the answer released below
        // comes after its end.
        ASSERT_TRUE(closePage());
        hold(QLatin1String(c.held), false);
        backEnd.server().releaseAll();
        ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 0; }));
        // A parked request that is gone has just left the server. Several turns of the loop let
        // the answer travel through the client to whatever would still react to it.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(snacks().isEmpty());
    }
}

// The fixed paths come before a call's id; the account area's route builds the same home.
TEST_F(CallPagesTest, RoutesTellFixedPathsFromCallIds) {
    CallDetailPage &detail = open<CallDetailPage>(QStringLiteral("/calls/abc"));
    ASSERT_TRUE(waitUntil([&] { return !detail.isLoading(); }));
    // "abc" matches no fixed path, so it is taken as an id and requested once.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/call/abc")).size(), 1);
    navigator->router()->push(QStringLiteral("/calls/mine"));
    EXPECT_NE(pageOf<CallMinePage>(), nullptr);
    navigator->router()->push(QStringLiteral("/calls/admin"));
    EXPECT_NE(pageOf<CallAdminConsolePage>(), nullptr);
    EXPECT_EQ(pageOf<CallDetailPage>(), nullptr);
    // Nobody is signed in, so the personal page asks nothing by itself. A request here would mean
    // that "mine" had been taken for a call's id.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/call/mine")).size(), 0);

    // A module object of its own is enough, because what it contributes is built from the registry
    // passed in.
    CallForWorksAppModule calls;
    const QList<AccountSecurityContributionItem> entries = calls.buildAccountSecurityContributions(runtime->services());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).id, QStringLiteral("call.publisher-organization"));
    EXPECT_EQ(entries.at(0).routeName, QStringLiteral("call-publisher-organization"));
    EXPECT_EQ(entries.at(0).titleBuilder(AppLocalizations(LocalizationRuntime::current())), QStringLiteral("Publisher organization"));

    UserAppModule user;
    const auto build = [&](AppServiceRegistry &services) -> QWidget * {
        // Looks the route up by name and builds it without a parent and with a default state. Null
        // means that the account area has no such route.
        for (const AppRouteSpec &route : user.buildRoutes(services)) {
            if (route.name == QLatin1String("mine-calls")) return route.builder(nullptr, services, AppRouterState{});
        }
        return nullptr;
    };
    // Built without a parent, so the test owns the widget and has to delete it.
    std::unique_ptr<QWidget> home(build(runtime->services()));
    EXPECT_TRUE(qobject_cast<CallHomePage *>(home.get()));
    // With nothing registered, the module offers no entry and the route still builds a widget,
    // just not the home. Neither may throw.
    AppServiceRegistry empty;
    EXPECT_TRUE(calls.buildAccountSecurityContributions(empty).isEmpty());
    std::unique_ptr<QWidget> standIn(build(empty));
    ASSERT_TRUE(standIn);
    EXPECT_FALSE(qobject_cast<CallHomePage *>(standIn.get()));
}

// Signed out, only the prompt; signed in, the posts with the actions their status allows, one
// request at a time while every card still opens; a cancelled question sends nothing; a failed
// delete keeps the list; favourites load when their tab is first chosen.
TEST_F(CallPagesTest, MyCallsOfferWhatEachStatusAllowsOneAtATime) {
    // No sign-in has happened yet, and the page must hold back its request as well as its tabs.
    CallMinePage &signedOut = open<CallMinePage>(QStringLiteral("/calls/mine"));
    EXPECT_FALSE(signedOut.tabBar()->isVisibleTo(&signedOut));
    EXPECT_NE(inPage<CommunityStatePanel>(QStringLiteral("call-mine-signed-out")), nullptr);
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/call/mine")).isEmpty());
    navigator->router()->pop();

    signIn();
    // Gives the writer a closed call beside the open and the archived one, so the three button
    // sets can be compared on one page.
    backEnd.calls().call(QStringLiteral("call-p5"))->ownerId = QStringLiteral("u-1001");
    CallMinePage &mine = open<CallMinePage>(QStringLiteral("/calls/mine"));
    CallMineTab *posts = mine.tab(CallMineTabKind::posts);
    ASSERT_TRUE(posts);
    ASSERT_TRUE(waitUntil([&] { return !posts->isLoading(); }));
    // A tab object comes into being when its tab is chosen, so null here means that nothing was
    // loaded for it.
    EXPECT_EQ(mine.tab(CallMineTabKind::favorites), nullptr) << "favourites wait for their tab";
    // Button names are built from action and id, such as "call-mine-edit-call-p1". Hidden buttons
    // do not count, and the result follows the order edit, close, delete.
    const auto buttons = [&](const char *id) {
        QStringList shown;
        for (const char *action : {"edit", "close", "delete"}) {
            if (inPage<QPushButton>(QStringLiteral("call-mine-%1-%2").arg(QLatin1String(action), QLatin1String(id)))) shown << QLatin1String(action);
        }
        return shown;
    };
    EXPECT_EQ(buttons("call-p1"), (QStringList{"edit", "close", "delete"}));
    EXPECT_EQ(buttons("call-p5"), (QStringList{"edit", "close", "delete"})) << "a closed call can still be closed";
    EXPECT_EQ(buttons("call-p6"), QStringList{"delete"});

    inPage<QPushButton>(QStringLiteral("call-mine-delete-call-p6"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("call-mine-delete-cancel")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("call-mine-delete-cancel"))->click();
    // The check for a missing request comes after the dialog has gone, so the cancel has been
    // dealt with by then.
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("call-mine-delete-cancel")) == nullptr; }));
    EXPECT_FALSE(posts->isBusy());
    EXPECT_TRUE(backEnd.requests(QStringLiteral("DELETE"), QStringLiteral("/social/call/call-p6")).isEmpty());

    // With the close held at the server, the tab stays busy for as long as the checks below need.
    hold(QStringLiteral("/social/call/call-p1/close"));
    inPage<QPushButton>(QStringLiteral("call-mine-close-call-p1"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("call-mine-close-accept")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("call-mine-close-accept"))->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(posts->isBusy());
    // The lock covers the tab and not just the card in use: the buttons of the other two calls
    // must be disabled too.
    for (const char *id : {"call-p1", "call-p5", "call-p6"}) {
        EXPECT_FALSE(inPage<QPushButton>(QStringLiteral("call-mine-delete-") + QLatin1String(id))->isEnabled()) << id;
    }
    // Opening a card sends no change to the server, so it must work during the running request.
    // The page comes back with the pop while the close is still held.
    emit inPage<CallSurfaceCard>(QStringLiteral("call-mine-card-call-p5"))->tapped();
    EXPECT_EQ(navigator->router()->currentLocation(), QStringLiteral("/calls/call-p5"));
    navigator->router()->pop();
    // Created before the release, so the signal for the close cannot be missed.
    QSignalSpy done(posts, &CallMineTab::actionFinished);
    hold(QStringLiteral("/social/call/call-p1/close"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(done.wait());
    EXPECT_FALSE(posts->isBusy());
    EXPECT_EQ(backEnd.calls().call(QStringLiteral("call-p1"))->status, QStringLiteral("closed"));
    EXPECT_TRUE(snacks().contains(appText(QStringLiteral("callMineActionSaved"))));

    // The scripted failure takes the place of the fake's own answer to this delete, so the record
    // remains.
    backEnd.script(QStringLiteral("DELETE"), QStringLiteral("/social/call/call-p6"),
                   {FakeBackEnd::error(500, QStringLiteral("server_error"), QStringLiteral("Try later"))});
    const qsizetype before = posts->items().size();
    // The button is looked up afresh, as the one used for the cancelled delete need not have
    // outlived the close.
    ASSERT_TRUE(waitUntil([&] { return inPage<QPushButton>(QStringLiteral("call-mine-delete-call-p6")) != nullptr; }));
    inPage<QPushButton>(QStringLiteral("call-mine-delete-call-p6"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("call-mine-delete-accept")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("call-mine-delete-accept"))->click();
    ASSERT_TRUE(done.wait());
    // The item may leave the list after a success, not on the confirmation; the failure has to
    // keep the count unchanged.
    EXPECT_EQ(posts->items().size(), before);
    EXPECT_TRUE(snacks().contains(QStringLiteral("Try later")));

    // Index 1 is the favourites tab. Choosing it creates the tab at once, which is why the pointer
    // can be asserted without waiting, while its items still have to load.
    mine.tabBar()->setCurrentIndex(1);
    CallMineTab *favorites = mine.tab(CallMineTabKind::favorites);
    ASSERT_TRUE(favorites);
    ASSERT_TRUE(waitUntil([&] { return !favorites->isLoading(); }));
    // No call was marked in this test, so an empty list is the correct result and has to show its
    // own placeholder.
    EXPECT_TRUE(favorites->items().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return inPage(QStringLiteral("call-mine-empty")) != nullptr; }));
    EXPECT_EQ(inPage<QPushButton>(QStringLiteral("call-mine-publish")), nullptr) << "no button for empty favourites";
}

} // namespace
