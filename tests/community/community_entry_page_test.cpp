/*
 * Drives the community entry page against a fake back end, and the work list widget on its own.
 * Page tests hold the store answers back, look at the page while requests are pending, then
 * release them and wait for loading to end, so the order of hold, open and release matters. They
 * cover paging, genre snapshots, late answers, followed flags, favourites and the dismissed guide.
 * The widget tests need no back end: they build works by hand, press keys and click buttons, and
 * check which work each handler receives.
 */
#include "features/online_store/presentation/online_store_work_list.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_work_card_list.h"

#include "manual_clock.h"
#include "store_pages_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace inkvale::test {

namespace {

// Title and author name are derived from the ids, so work "a1" by "A" is titled "T-a1" and
// credited to "N-A", and a test can tell from a title which work it came from.
OnlineStoreWorkItem digestWork(const char *id, const char *authorId, qint64 views, qint64 favorites) {
    OnlineStoreWorkItem work;
    work.id = QString::fromUtf8(id);
    work.storeItemId = work.id;
    work.title = QStringLiteral("T-") + work.id;
    work.authorId = QString::fromUtf8(authorId);
    work.authorName = QStringLiteral("N-") + work.authorId;
    work.viewCount = views;
    work.favoriteCount = favorites;
    return work;
}

// Order and duplicates are kept, so comparing two results also compares the order of the works.
QStringList identities(const QList<OnlineStoreWorkItem> &works) {
    QStringList ids;
    for (const OnlineStoreWorkItem &work : works) ids << work.identity();
    return ids;
}

} // namespace

// Helpers for tests of the whole page. They act on whatever entry() returns at that moment, so the
// reading home must be open before the section and scroll helpers are used.
class CommunityEntryPageTest : public StorePagesFixture {
protected:
    // More listed long novels, so that the recommended list has 30 in all (11 are seeded).
    void addNovels(int count) {
        // A copy, because the appends below may move the items that the found pointer refers to.
        // The seeded item s-001 must exist.
        const Json model = *backEnd.store().find(QStringLiteral("s-001"));
        for (int index = 0; index < count; ++index) {
            Json item = model;
            const std::string id = "x-" + std::to_string(100 + index);
            item["id"] = id;
            item["title"] = "Extra " + std::to_string(index);
            item["isRecommended"] = false;
            // The inner work gets its own id too ("wx-100" for item "x-100"), so no two added
            // items share a work.
            item["work"]["id"] = "w" + id;
            backEnd.store().items.append(item);
        }
    }
    // Opens the page and returns it once its first load is done. EXPECT is used since gtest's
    // ASSERT needs a function returning void, so a timeout is reported but the test carries on.
    CommunityEntryPage &loadedEntry() {
        openReadingHome();
        EXPECT_TRUE(waitUntil([&] { return !entry()->isLoading() && !entry()->recommendedWorks().isEmpty(); }));
        return *entry();
    }
    qsizetype storeLists() const { return count(QStringLiteral("GET"), QStringLiteral("/social/store")); }
    // Returns -1 when the section or its card list is missing, which keeps that apart from 0 for a
    // list without cards.
    int cardsIn(const char *section) const {
        QWidget *box = entry()->content()->findChild<QWidget *>(QString::fromLatin1(section));
        if (!box) return -1;
        auto *list = box->findChild<SharedWorkCardList *>();
        return list ? int(list->cards().size()) : -1;
    }
    // A failed ASSERT in here leaves only this helper, not the calling test.
    void scrollToEnd() {
        QScrollBar *bar = entry()->scrollArea()->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
        // A scroll bar signals only a changed value. Stepping to one short of the end first makes
        // the next line a real change even when the bar already stands at its maximum.
        bar->setValue(bar->maximum() - 1);
        bar->setValue(bar->maximum());
    }
};

// A work in two lists counts twice; blank ids have no digest; seven authors keep the top six,
// equal scores in the order the authors first appeared.
TEST_F(CommunityEntryPageTest, AuthorDigestsCountEveryEntryAndKeepTheTopSix) {
    // Without the rule on blank ids, "z" (999 + 9) and "y" (500) would lead the digests. C and D
    // tie at 4, and G with 1 is the seventh author, who drops out.
    const QList<OnlineStoreWorkItem> works{
        digestWork("a1", "A", 10, 0), digestWork("b1", "B", 5, 5),  digestWork("a1", "A", 10, 0), digestWork("z", " ", 999, 9),
        digestWork("c1", "C", 4, 0),  digestWork("d1", "D", 4, 0),  digestWork("e1", "E", 3, 0), digestWork("f1", "F", 2, 0),
        digestWork("g1", "G", 1, 0),  digestWork("a2", "A", 1, 30), digestWork("y", "", 500, 0),
    };
    const QList<RecommendedAuthorDigest> digests = CommunityEntryPage::_buildAuthorDigests(works);
    QStringList shown;
    for (const RecommendedAuthorDigest &digest : digests) shown << digest.authorId;
    EXPECT_EQ(shown, (QStringList{"A", "B", "C", "D", "E", "F"}));
    // A: a1 twice and a2; a2 tops by views + 3 x favourites (91 against 10).
    EXPECT_EQ(digests.first().workCount, 3);
    // The author's score adds views and favourites once each, so a2 gives 1 + 30 = 31 here,
    // although the weighted 91 is what makes it the top work. B likewise has 5 + 5 = 10, not 20.
    EXPECT_EQ(digests.first().score, 10 + 10 + 31);
    EXPECT_EQ(digests.first().topWorkTitle, QStringLiteral("T-a2"));
    EXPECT_EQ(digests.at(1).score, 10);
}

// Signed in: the four lists and the followed authors all go out before any answer; the
// sections show 6, 6 and the page of 12; a page more comes once, in order, until 30.
TEST_F(CommunityEntryPageTest, TheFirstLoadAsksAtOnceAndTheListGrowsOnePageAtATime) {
    // With the 11 seeded novels this makes 30, which the page of 12 splits into 12, 12 and 6.
    addNovels(19);
    signIn();
    // Set before the page opens, so that the very first requests are already caught.
    hold(QStringLiteral("/social/store"));
    openReadingHome();
    ASSERT_TRUE(waitUntil([&] { return held() == 4; }));
    // The followed authors (200) go out while the four lists are still unanswered.
    const auto askedFollowed = [&] {
        for (const FakeRequest &request : backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store/authors/follows"))) {
            QUrlQuery query;
            query.setQueryItems(request.queryItems);
            // Only a request with take=200 counts, so another call to the same path with a
            // different size would not satisfy the wait.
            if (query.queryItemValue(QStringLiteral("take")) == QLatin1String("200")) return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(askedFollowed));
    EXPECT_EQ(held(), 4);
    EXPECT_TRUE(entry()->isLoading());
    // Holding is switched off before the release, so that requests sent in reply to the released
    // answers are not caught again.
    hold(QStringLiteral("/social/store"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !entry()->isLoading(); }));
    CommunityEntryPage &page = *entry();
    EXPECT_EQ(page.followedAuthorIds(), (QSet<QString>{"u-1002", "u-2001"}));
    EXPECT_EQ(cardsIn("community-entry-hot"), 6);
    EXPECT_EQ(cardsIn("community-entry-latest"), 6);
    EXPECT_EQ(page.recommendedWorks().size(), 12);
    EXPECT_TRUE(page.hasMore());
    auto *more = page.content()->findChild<OnlineStoreWorkList *>(QStringLiteral("community-entry-more-list"));
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->findChild<QToolButton *>(QStringLiteral("sharedWorkFollowButton")));
    // Followed flags come from the followed authors, not the server's.
    for (const OnlineStoreWorkItem &work : page.recommendedWorks()) {
        EXPECT_EQ(work.isAuthorFollowed, work.authorId == QLatin1String("u-2001") || work.authorId == QLatin1String("u-1002"));
    }

    // Held again, so that the second page stays in flight while the test scrolls a second time.
    hold(QStringLiteral("/social/store"));
    const qsizetype before = storeLists();
    scrollToEnd();
    ASSERT_TRUE(waitUntil([&] { return held() == 1; }));
    scrollToEnd();
    // The count is already 1, so checking at once would prove little. The pause gives a wrongly
    // repeated request time to arrive.
    QTest::qWait(20);
    EXPECT_EQ(held(), 1);
    EXPECT_TRUE(page.isLoadingMore());
    hold(QStringLiteral("/social/store"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoadingMore(); }));
    EXPECT_EQ(page.recommendedWorks().size(), 24);
    EXPECT_TRUE(page.hasMore());
    EXPECT_EQ(page.nextPage(), 3);
    scrollToEnd();
    ASSERT_TRUE(waitUntil([&] { return page.recommendedWorks().size() == 30 && !page.isLoadingMore(); }));
    EXPECT_FALSE(page.hasMore());
    // Two requests for two further pages: 12 + 12 = 24, then the last 6 to make 30. The scroll
    // after that must not ask for a fourth page.
    EXPECT_EQ(storeLists(), before + 2);
    scrollToEnd();
    QTest::qWait(20);
    EXPECT_EQ(storeLists(), before + 2);
}

// Signed out: no follow request, no follow control, every followed flag false.
TEST_F(CommunityEntryPageTest, SignedOutNothingIsFollowed) {
    CommunityEntryPage &page = loadedEntry();
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/store/authors/follows")), 0);
    EXPECT_FALSE(page.content()->findChild<QToolButton *>(QStringLiteral("sharedWorkFollowButton")));
    for (const OnlineStoreWorkItem &work : page.recommendedWorks() + page.dailyPicks()) EXPECT_FALSE(work.isAuthorFollowed);
}

// A genre shown again within 120 seconds comes from its snapshot without a request; at 120 it
// loads again.
TEST_F(CommunityEntryPageTest, AGenreSnapshotServesUnderTwoMinutes) {
    auto manual = std::make_shared<ManualClock>();
    // The clock has to be replaced before the page is opened, because the snapshot times are to
    // come from this one.
    clock = manual;
    CommunityEntryPage &page = loadedEntry();
    const QStringList novels = identities(page.recommendedWorks());
    QTabBar *tabs = readingHome()->genreTabs();
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.activeGenre() == OnlineStoreGenre::mediumShort; }));
    ASSERT_TRUE(waitUntil([&] { return page.hasSnapshotFor(OnlineStoreGenre::mediumShort); }));
    const QStringList shorts = identities(page.recommendedWorks());
    EXPECT_NE(shorts, novels);
    const qsizetype asked = storeLists();
    // The clock was not advanced between the two loads, so both snapshots have the same age: 119
    // seconds when the novels are shown again, and 120 when the second tab is reopened below.
    manual->advance(119'000);
    tabs->setCurrentIndex(0);
    // Read without waiting: a snapshot has to fill the lists within the tab change itself, and it
    // brings the next page number back with it.
    EXPECT_EQ(identities(page.recommendedWorks()), novels);
    EXPECT_EQ(page.nextPage(), 2);
    EXPECT_EQ(storeLists(), asked);
    manual->advance(1'000);
    tabs->setCurrentIndex(1);
    // Four more requests mean that the lists were really loaded anew; the same works alone could
    // have come from the old snapshot.
    ASSERT_TRUE(waitUntil([&] { return storeLists() == asked + 4 && !page.isLoading(); }));
    EXPECT_EQ(identities(page.recommendedWorks()), shorts);
}

// Genre A's answers arriving after the switch to B never show under B, and keep A's snapshot.
TEST_F(CommunityEntryPageTest, ALateAnswerOfTheGenreLeftBehindStaysOutOfTheListsShown) {
    hold(QStringLiteral("/social/store"));
    openReadingHome();
    ASSERT_TRUE(waitUntil([&] { return held() == 4; }));
    CommunityEntryPage &page = *entry();
    readingHome()->genreTabs()->setCurrentIndex(1);
    ASSERT_EQ(page.activeGenre(), OnlineStoreGenre::mediumShort);
    // Six connections to one host: two of B's four are out, the others wait for A's.
    ASSERT_TRUE(waitUntil([&] { return held() == 6; }));
    hold(QStringLiteral("/social/store"), false);
    // Each release takes the oldest held answer out of the queue, so index 0 four times lets out
    // A's four and leaves B's two waiting.
    for (int i = 0; i < 4; ++i) backEnd.server().release(0);
    // The snapshot is the sign that A's answers have been handled. Without this wait the empty
    // list below could just mean that they had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return page.hasSnapshotFor(OnlineStoreGenre::longNovel); }));
    EXPECT_TRUE(page.recommendedWorks().isEmpty());
    EXPECT_TRUE(page.isLoading());
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    ASSERT_FALSE(page.recommendedWorks().isEmpty());
    for (const OnlineStoreWorkItem &work : page.recommendedWorks() + page.hotWorks() + page.latestWorks() + page.dailyPicks()) {
        EXPECT_EQ(work.remoteWorkKind, QStringLiteral("mediumShort")) << work.title.toStdString();
    }
    // The late answer was kept for its own genre: going back asks nothing.
    const qsizetype asked = storeLists();
    readingHome()->genreTabs()->setCurrentIndex(0);
    EXPECT_EQ(storeLists(), asked);
    ASSERT_FALSE(page.recommendedWorks().isEmpty());
    for (const OnlineStoreWorkItem &work : page.recommendedWorks()) EXPECT_EQ(work.remoteWorkKind, QStringLiteral("novel"));
}

// A favourite of a daily pick that is also recommended updates both cards; the guide, once
// closed, stays closed on the next reading home.
TEST_F(CommunityEntryPageTest, AFavouriteUpdatesEveryCardOfTheWorkAndTheGuideStaysDismissed) {
    signIn();
    CommunityEntryPage &page = loadedEntry();
    // Both lists must hold s-001 beforehand, or the test would not show that one toggle reaches
    // two cards.
    ASSERT_TRUE(identities(page.dailyPicks()).contains(QStringLiteral("s-001")));
    ASSERT_TRUE(identities(page.recommendedWorks()).contains(QStringLiteral("s-001")));
    OnlineStoreWorkItem pick;
    for (const OnlineStoreWorkItem &work : page.dailyPicks()) {
        if (work.identity() == QLatin1String("s-001")) pick = work;
    }
    ASSERT_FALSE(pick.isCollected);
    // Runs the toggle to its end, so the flags can be read straight afterwards. The pick was not
    // collected, so the toggle must leave it collected.
    blockingWait(untilOwnerGone(page._toggleFavorite(pick)));
    const auto collected = [](const QList<OnlineStoreWorkItem> &works) {
        for (const OnlineStoreWorkItem &work : works) {
            if (work.identity() == QLatin1String("s-001")) return work.isCollected;
        }
        return false;
    };
    EXPECT_TRUE(collected(page.dailyPicks()));
    EXPECT_TRUE(collected(page.recommendedWorks()));

    auto *close = page.content()->findChild<QToolButton *>(QStringLiteral("community-entry-guide-close"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->accessibleName(), appText(MessageKeys::cancel));
    close->click();
    EXPECT_TRUE(page.isGuideDismissed());
    EXPECT_FALSE(page.content()->findChild<QWidget *>(QStringLiteral("community-entry-guide")));
    EXPECT_EQ(preferences->getBool(CommunityEntryPage::guideDismissedKey()), true);
    navigator->router()->pop();
    navigator->router()->push(QStringLiteral("/reading-home"));
    // entry() can be null between the pop and the new page. The old page may be gone by now, so
    // only its address is compared.
    ASSERT_TRUE(waitUntil([&] { return entry() && entry() != &page && !entry()->isLoading(); }));
    EXPECT_TRUE(entry()->isGuideDismissed());
}

// Work list: the card at a position hands over the work at that position; no follow control
// without its handler; nothing at all for no works.
TEST(OnlineStoreWorkListTest, EachCardHandsOverItsOwnWork) {
    const LocaleScope english{QStringLiteral("en")};
    OnlineStoreWorkItem same = digestWork("s-1", "A", 1, 1);
    QList<OnlineStoreWorkItem> works{same, same, same};
    // The three works differ in nothing but sortOrder, so a card that looked its work up by id
    // would hand over the first one instead of the third.
    works[2].sortOrder = 3;
    QList<int> opened;
    OnlineStoreWorkListInputs inputs;
    inputs.works = works;
    inputs.onOpenWork = [&](const OnlineStoreWorkItem &work) { opened << work.sortOrder; };
    inputs.onToggleFavorite = [](const OnlineStoreWorkItem &) {};
    OnlineStoreWorkList list(inputs);
    list.resize(400, 600);
    ASSERT_EQ(list.cards()->cards().size(), 3);
    QTest::keyClick(list.cards()->cards().at(2), Qt::Key_Return);
    EXPECT_EQ(opened, QList<int>{3});
    EXPECT_FALSE(list.findChild<QToolButton *>(QStringLiteral("sharedWorkFollowButton")));

    QList<int> followed;
    inputs.onToggleAuthorFollow = [&](const OnlineStoreWorkItem &work) { followed << work.sortOrder; };
    OnlineStoreWorkList withFollow(inputs);
    const QList<QToolButton *> buttons = withFollow.findChildren<QToolButton *>(QStringLiteral("sharedWorkFollowButton"));
    ASSERT_EQ(buttons.size(), 3);
    buttons.at(2)->click();
    EXPECT_EQ(followed, QList<int>{3});
    // The icon buttons are read out by what they do.
    const QList<QToolButton *> collects = withFollow.findChildren<QToolButton *>(QStringLiteral("sharedWorkCollectButton"));
    ASSERT_EQ(collects.size(), 3);
    for (QToolButton *button : {collects.at(0), buttons.at(0)}) {
        EXPECT_FALSE(button->toolTip().isEmpty());
        // These buttons show an icon only, so a screen reader depends on the accessible name,
        // which must match the tooltip.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), button->toolTip());
    }

    inputs.works.clear();
    OnlineStoreWorkList empty(inputs);
    empty.resize(400, 600);
    // The list is never shown, so isVisible() would be false in any case. isVisibleTo() tells
    // whether the cards would appear once the list does.
    EXPECT_FALSE(empty.cards()->isVisibleTo(&empty));
    EXPECT_TRUE(empty.findChildren<SharedText *>().isEmpty() ||
                empty.findChild<SharedText *>()->text().isEmpty());
}

// A further page joins the list under the works shown: their cards stay the same widgets in
// the same places, the focused card keeps the focus and the view stays where it was scrolled;
// the new cards hand over their own works and show their labels.
TEST(OnlineStoreWorkListTest, AppendingKeepsTheShownCardsFocusAndScroll) {
    const LocaleScope english{QStringLiteral("en")};
    QList<OnlineStoreWorkItem> works;
    for (int i = 0; i < 24; ++i) works << digestWork(QStringLiteral("s-%1").arg(i).toUtf8().constData(), "A", i, 0);
    QList<QString> opened;
    OnlineStoreWorkListInputs inputs;
    inputs.works = works;
    inputs.metricLabel = [](const OnlineStoreWorkItem &work) { return QStringLiteral("views %1").arg(work.viewCount); };
    inputs.onOpenWork = [&](const OnlineStoreWorkItem &work) { opened << work.identity(); };
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *list = new OnlineStoreWorkList(inputs, content);
    column->addWidget(list);
    column->addStretch(1);
    // The scroll area takes ownership of the content and, through it, of the list, so neither is
    // deleted here.
    scroll.setWidget(content);
    scroll.resize(400, 600);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    // The range must exceed 300, or the value set below would be cut down to the maximum and the
    // later comparison with 300 would fail.
    ASSERT_TRUE(waitUntil([&] { return scroll.verticalScrollBar()->maximum() > 300; }));
    QWidget *focused = list->cards()->cards().at(5);
    focused->setFocus();
    scroll.verticalScrollBar()->setValue(300);
    // A QPointer turns null when its widget is deleted, so a rebuilt card is noticed even if the
    // new one gets the old address.
    QList<QPointer<QWidget>> shown;
    QList<QRect> places;
    for (QWidget *card : list->cards()->cards()) {
        shown << card;
        places << card->geometry();
    }
    const int maximum = scroll.verticalScrollBar()->maximum();

    QList<OnlineStoreWorkItem> page;
    for (int i = 24; i < 36; ++i) page << digestWork(QStringLiteral("s-%1").arg(i).toUtf8().constData(), "A", i, 0);
    list->appendWorks(page);
    // The larger range shows that the layout has taken in the new cards; their positions mean
    // nothing before that.
    ASSERT_TRUE(waitUntil([&] { return scroll.verticalScrollBar()->maximum() > maximum; }));
    const QList<QWidget *> cards = list->cards()->cards();
    ASSERT_EQ(cards.size(), 36);
    EXPECT_EQ(list->works().size(), 36);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(cards.at(i), shown.at(i).data()) << i;
        EXPECT_EQ(cards.at(i)->geometry(), places.at(i)) << i;
    }
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 300);
    // QRect::bottom() is the last row inside the card, so 1 is added to reach its edge, and 12 is
    // the gap between cards.
    EXPECT_EQ(cards.at(24)->y(), places.at(23).bottom() + 1 + 12);
    EXPECT_TRUE(cards.at(35)->isVisible());
    EXPECT_EQ(cards.at(35)->objectName(), QStringLiteral("online-store-work-s-35"));
    // Card 30 belongs to the appended page (24 to 35), and its view count equals its index, hence
    // "views 30".
    auto *label = cards.at(30)->findChild<SharedText *>(QStringLiteral("sharedWorkTrailingText"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("views 30"));
    QTest::keyClick(cards.at(30), Qt::Key_Return);
    EXPECT_EQ(opened, QList<QString>{QStringLiteral("s-30")});

    // An empty list shows what is appended to it.
    inputs.works.clear();
    OnlineStoreWorkList empty(inputs);
    empty.resize(400, 600);
    empty.show();
    // The list is already on screen with its cards hidden, so appending has to make them visible
    // as well as add them.
    empty.appendWorks(page.mid(0, 2));
    EXPECT_TRUE(empty.cards()->isVisibleTo(&empty));
    ASSERT_EQ(empty.cards()->cards().size(), 2);
    // A position below 0 for the second card comes only with the layout, which may run later,
    // hence the wait.
    ASSERT_TRUE(waitUntil([&] { return empty.cards()->cards().at(1)->isVisible() && empty.cards()->cards().at(1)->y() > 0; }));
}

} // namespace inkvale::test
