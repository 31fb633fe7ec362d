/*
 * Opens the community people page in a booted application, feeds it member lists from a fake back
 * end, and checks what it shows, requests and navigates to. A test first scripts or holds the
 * answers it needs, then pushes a route and waits for loading to end before it touches a card, a
 * button or the request log. Widgets are found by object names that carry the user id, so those
 * names are part of what the tests rely on. Tests that open c-qingdeng use the people the fake
 * back end already has; those that open c-test supply their own list. The session, the request log
 * and the clock last for a whole test, so loops over cases must account for what the earlier case
 * left behind.
 */
#include "features/community/presentation/community_people_page.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_view_mode_icon.h"
#include "shared/presentation/user_avatar.h"
#include "l10n/message_keys.h"

#include "community_detail_fixture.h"
#include "manual_clock.h"

#include <QTest>

namespace inkvale::test {

namespace {

// 24 * 60 * 60 * 1000. The 64-bit type matters in the products below: 31 * dayMs is 2,678,400,000,
// more than a 32-bit int can hold.
constexpr qint64 dayMs = 86'400'000;

// One member as the server sends it; a negative day leaves "joinedAt" out.
Json memberJson(const char *userId, const char *nickname, qint64 joinedMs, Json workCount = 0) {
    // The record's own id gets a prefix, so user u-a has the record m-u-a and the two ids cannot
    // be mixed up unnoticed. workCount is passed as Json so that a test can send it as a number or
    // as text.
    Json member{{"id", std::string("m-") + userId},
                {"communityId", "c-test"},
                {"userId", userId},
                {"role", "member"},
                {"user", {{"id", userId}, {"nickname", nickname}}},
                {"workCount", std::move(workCount)},
                {"followerCount", 3}};
    // Zero still writes a date, the epoch itself. The text is UTC with milliseconds, so the exact
    // instant reaches the page whatever the machine's time zone.
    if (joinedMs >= 0) {
        member["joinedAt"] = json::toStd(QDateTime::fromMSecsSinceEpoch(joinedMs, Qt::UTC).toString(Qt::ISODateWithMs));
    }
    return member;
}

// Starting from an explicit array makes an empty list serialise as [] and not as null. The total
// is the number of members sent, so the answer does not hint at further pages.
Json membersPage(const QList<Json> &members) {
    Json items = Json::array();
    for (const Json &member : members) items.push_back(member);
    return Json{{"items", items}, {"total", members.size()}};
}

// Keeps order and duplicates, so one comparison of lists checks who is shown, how often and in
// which sequence.
QStringList userIds(const QList<CommunityMemberItem> &members) {
    QStringList ids;
    for (const CommunityMemberItem &member : members) ids << member.userId;
    return ids;
}

} // namespace

class CommunityPeoplePageTest : public CommunityDetailFixture {
protected:
    // Looks the page up anew on each call instead of keeping a pointer that a pop would leave
    // dangling. It can be null while the route is still opening, which is why the wait below tests
    // it first.
    CommunityPeoplePage *people() const { return pageOf<CommunityPeoplePage>(); }
    // Anything the first load depends on, such as the clock, scripted answers or held paths, has
    // to be set before this call. The wait ends when loading stops, whether in a list or in an
    // error, so callers check errorMessage() where it matters. A test that needs the page while it
    // is still loading must push the route itself.
    CommunityPeoplePage &openPeople(const QString &location) {
        boot();
        navigator->router()->push(location);
        EXPECT_TRUE(waitUntil([&] { return people() && !people()->isLoading(); }));
        return *people();
    }
    // Bound to the academy c-test: a page opened with another cid does not get this answer.
    void answerMembers(const QList<Json> &members) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-test/members"), {FakeBackEnd::json(membersPage(members))});
    }
    // Takes the path without the base path, as the script calls do, and adds it here. To let a
    // waiting request go, the tests first lift the hold and then call release(0).
    void hold(const QString &path, bool held = true) { backEnd.server().setHeld(FakeBackEnd::basePath + path, held); }
    // The person's card or row as drawn now.
    QWidget *personOf(const QString &userId) const {
        // Works in both layouts by trying the grid's name first and the list's second. The names
        // are matched whole, so an empty id finds just the person whose id is empty. Fetch the
        // widget again after a click rather than keeping it, since the drawing may have changed.
        QWidget *content = people()->content();
        if (!content) return nullptr;
        if (auto *card = content->findChild<QWidget *>(QStringLiteral("community-people-card-") + userId)) return card;
        return content->findChild<QWidget *>(QStringLiteral("community-people-row-") + userId);
    }
    // Null when the person is not drawn, and also for the viewer's own card, which has no button.
    QPushButton *buttonOf(const QString &userId) const {
        QWidget *person = personOf(userId);
        return person ? person->findChild<QPushButton *>() : nullptr;
    }
    // A missing button reads as an empty text, so a comparison with a label fails with a message
    // instead of crashing.
    QString buttonText(const QString &userId) const {
        QPushButton *button = buttonOf(userId);
        return button ? button->text() : QString();
    }
    // A failed ASSERT leaves this helper but not the calling test, so the caller's own checks
    // still run after it.
    void chooseFilter(int index) {
        auto *chip = people()->content()->findChild<QToolButton *>(QStringLiteral("community-people-filter-%1").arg(index));
        ASSERT_TRUE(chip);
        chip->click();
    }
    // Searches at any depth but collects SharedText alone; plain labels, such as the one on the
    // viewer's own card, have to be looked up by name.
    QStringList texts(QWidget *within) const {
        QStringList found;
        for (SharedText *text : within->findChildren<SharedText *>()) found << text->text();
        return found;
    }
    // Counts the requests sent, whatever their answer was. The log keeps growing during a test, so
    // a loop has to compare with the count from before.
    qsizetype follows(const QString &userId) const {
        return backEnd.requests(QStringLiteral("PUT"), QStringLiteral("/social/store/authors/") + userId + QStringLiteral("/follow")).size();
    }
};

// Joined 29 and 31 days before the application's clock, one without a date, in this order.
TEST_F(CommunityPeoplePageTest, TheFiltersOrderByJoiningAndKeepTheServersOrder) {
    // The clock has to be in place before openPeople() boots the application, so that the page
    // measures ages against it.
    auto manual = std::make_shared<ManualClock>(1'780'000'000'000);
    clock = manual;
    const qint64 now = manual->nowMs();
    // Neither the dates nor the work counts are sorted here, so each expected order below can come
    // from one rule alone. The ages are 31 days, none, 29 days and 1 day.
    answerMembers({memberJson("u-old", "旧人", now - 31 * dayMs, 2), memberJson("u-undated", "无期", -1, "7"),
                   memberJson("u-recent", "新人甲", now - 29 * dayMs, 0), memberJson("u-newest", "新人乙", now - dayMs, 1)});
    CommunityPeoplePage &page = openPeople(QStringLiteral("/community-people?cid=c-test"));
    ASSERT_FALSE(page.errorMessage());
    // Compared as a list of pairs, so the order of the two parameters counts as well as their
    // values.
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/community/c-test/members")).queryItems,
              (QList<std::pair<QString, QString>>{{QStringLiteral("take"), QStringLiteral("50")}, {QStringLiteral("skip"), QStringLiteral("0")}}));
    struct Case {
        int filter;
        QStringList shown;
    };
    // Filter 0 sorts by joining date, newest first, with the undated person last. Filter 1 keeps
    // recent joiners in the server's order, so u-recent stays ahead of the younger u-newest.
    // Filter 2 keeps people with works, again in the server's order and not by count: 2, 7, 1,
    // while u-recent with 0 drops out.
    const Case cases[] = {
        {0, {"u-newest", "u-recent", "u-old", "u-undated"}},
        {1, {"u-recent", "u-newest"}},
        // "7" as text counts as seven works.
        {2, {"u-old", "u-undated", "u-newest"}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.filter);
        chooseFilter(row.filter);
        EXPECT_EQ(page.filter(), row.filter);
        EXPECT_EQ(userIds(page._visible()), row.shown);
        for (const QString &id : row.shown) EXPECT_TRUE(personOf(id)) << id.toStdString();
        auto *chip = page.content()->findChild<QToolButton *>(QStringLiteral("community-people-filter-%1").arg(row.filter));
        EXPECT_TRUE(chip->isChecked());
    }
    // A day later the one of 29 days is no longer new; then nobody is.
    manual->advance(dayMs + 1);
    // u-recent is now 30 days and 1 ms old and falls out; u-newest is 2 days and 1 ms old and
    // stays. The chip is pressed again so that the list is checked after a fresh choice at the new
    // time.
    chooseFilter(1);
    EXPECT_EQ(userIds(page._visible()), QStringList{"u-newest"});
    manual->advance(dayMs * 29);
    // u-newest has reached 1 + 1 + 29 = 31 days and 1 ms by now, so the filter leaves an empty
    // list and the page has to explain it.
    chooseFilter(1);
    EXPECT_TRUE(page._visible().isEmpty());
    auto *empty = page.content()->findChild<QLabel *>(QStringLiteral("community-people-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), appText(MessageKeys::communityPeopleEmpty));
}

TEST_F(CommunityPeoplePageTest, OnlyTheFirstFiftyOfWhatTheServerSendsAreShown) {
    // The join date rises by a day with each index, which makes u-59 the newest of all that were
    // sent.
    QList<Json> sixty;
    for (int index = 0; index < 60; ++index) {
        const std::string id = "u-" + std::to_string(index);
        sixty << memberJson(id.c_str(), id.c_str(), 1'700'000'000'000 + index * dayMs);
    }
    answerMembers(sixty);
    CommunityPeoplePage &page = openPeople(QStringLiteral("/community-people?cid=c-test"));
    ASSERT_EQ(page.members().size(), 50);
    EXPECT_EQ(page.members().last().userId, QStringLiteral("u-49"));
    // Shows that the cut comes before the sorting. Had the page sorted first, u-59 would lead; as
    // it keeps u-0 to u-49 and then sorts, u-49 does.
    EXPECT_EQ(page._visible().first().userId, QStringLiteral("u-49"));
}

// Follow turns into Message at once; the held answer decides whether it stays.
TEST_F(CommunityPeoplePageTest, FollowFlipsAtOnceAndASecondPressOpensTheConversation) {
    signIn();
    const QString target = QStringLiteral("u-3000");
    // With the answer held, a label that changes right after the click can come only from the page
    // itself and not from the server.
    hold(QStringLiteral("/social/store/authors/u-3000/follow"));
    CommunityPeoplePage &page = openPeople(QStringLiteral("/community-people?cid=c-qingdeng&cname=%E9%9D%92%E7%81%AF%E4%B9%A6%E9%99%A2"));
    ASSERT_EQ(buttonText(target), appText(MessageKeys::communityPeopleFollow));
    buttonOf(target)->click();
    EXPECT_EQ(buttonText(target), appText(MessageKeys::communityAuthorProfileMessageAction));
    // The request must have arrived before the hold is lifted, or release(0) would have nothing to
    // let go.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    hold(QStringLiteral("/social/store/authors/u-3000/follow"), false);
    backEnd.server().release(0);
    // The fake back end may record the follow in either of two places, so the wait accepts both.
    // u-1001 is the signed-in viewer.
    ASSERT_TRUE(waitUntil([&] { return backEnd.community().follows.value(QStringLiteral("u-1001")).contains(target) ||
                                       backEnd.store().follows.value(QStringLiteral("u-1001")).contains(target); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(buttonText(target), appText(MessageKeys::communityAuthorProfileMessageAction));
    // Every copy of the person flipped; the second press writes to them instead.
    for (const CommunityMemberItem &member : page.members()) {
        if (member.userId == target) EXPECT_TRUE(member.isFollowed);
    }
    const QString name = [&] {
        for (const CommunityMemberItem &member : page.members()) {
            if (member.userId == target) return member.nickname;
        }
        return QString();
    }();
    buttonOf(target)->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/messages/private/u-3000")); }));
    // The nickname travels percent-encoded, so characters such as & or non-ASCII letters cannot
    // break the query. The encoded form is pure ASCII, which makes fromLatin1 lossless.
    EXPECT_EQ(location(), QStringLiteral("/messages/private/u-3000?peerName=") + QString::fromLatin1(QUrl::toPercentEncoding(name)));
    // Still one request after two presses: the second one opened the conversation and did not
    // follow again.
    EXPECT_EQ(follows(target), 1);
}

TEST_F(CommunityPeoplePageTest, AFailedFollowQuietlyRestoresTheButton) {
    struct Case {
        const char *name;
        bool signedIn;
        // How many follow requests the press should send; signed out, it sends none.
        qsizetype requests;
    };
    const Case cases[] = {{"server error", true, 1}, {"signed out", false, 0}};
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        if (row.signedIn) {
            signIn();
            backEnd.script(QStringLiteral("PUT"), QStringLiteral("/social/store/authors/u-3001/follow"),
                           {FakeBackEnd::error(500, QStringLiteral("boom"))});
        } else {
            // The session is still signed in from the case before, so the order of the cases and
            // this call belong together.
            session->signOut();
        }
        const qsizetype before = follows(QStringLiteral("u-3001"));
        openPeople(QStringLiteral("/community-people?cid=c-qingdeng"));
        buttonOf(QStringLiteral("u-3001"))->click();
        // In the server error case the click has already turned the label into Message, so this
        // wait can end only once the failure has put Follow back.
        ASSERT_TRUE(waitUntil([&] { return buttonText(QStringLiteral("u-3001")) == appText(MessageKeys::communityPeopleFollow); }));
        EXPECT_EQ(follows(QStringLiteral("u-3001")) - before, row.requests);
        EXPECT_TRUE(snacks().isEmpty());
        EXPECT_TRUE(location().startsWith(QStringLiteral("/community-people")));
        // Closes the page so that the next case loads a fresh one and does not find this one.
        navigator->router()->pop();
    }
}

TEST_F(CommunityPeoplePageTest, TheViewersOwnCardSaysYouAndStillOpensTheProfile) {
    signIn();
    CommunityPeoplePage &page = openPeople(QStringLiteral("/community-people?cid=c-qingdeng&cname=%20%E9%9D%92%E7%81%AF%20"));
    QWidget *own = personOf(QStringLiteral("u-1001"));
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->findChild<QPushButton *>());
    auto *self = own->findChild<QLabel *>(QStringLiteral("community-people-self"));
    ASSERT_TRUE(self);
    EXPECT_EQ(self->text(), appText(MessageKeys::communityPeopleSelf));
    // The name in the query has an encoded space at each end; the label shows it trimmed.
    EXPECT_TRUE(texts(own).contains(QStringLiteral("青灯")));
    // There is no button to press here, so the action is called directly. This relies on the back
    // end listing u-1001 first.
    page._onAction(page.members().first());
    EXPECT_EQ(follows(QStringLiteral("u-1001")), 0);
    QTest::mouseClick(own, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/community-author/u-1001"); }));
}

// Without a name the label is the generic one; a person without any name shows "?" and a
// blank id opens nothing.
TEST_F(CommunityPeoplePageTest, WithoutNamesTheFallbacksShowAndABlankIdOpensNothing) {
    signIn();
    // Emptying the user object takes away the nickname and the nested id, so that no name can be
    // found anywhere in the record.
    Json nameless = memberJson("", "", 1'700'000'000'000);
    nameless["user"] = Json::object();
    // A profile without a nickname: shown and announced by a neutral word, never its raw id.
    Json bare = memberJson("u-3002", "", 1'700'000'000'000);
    // Reading a member puts the user id in place of a missing nickname, so the page has to notice
    // that and show the neutral word instead.
    bare["user"] = Json::object();
    answerMembers({memberJson("u-a", "甲", 1'700'000'000'000, 1), nameless, bare});
    CommunityPeoplePage &page = openPeople(QStringLiteral("/community-people?cid=c-test"));
    ASSERT_EQ(page.members().size(), 3);
    QWidget *unnamed = personOf(QStringLiteral("u-3002"));
    ASSERT_TRUE(unnamed);
    EXPECT_TRUE(texts(unnamed).contains(appText(MessageKeys::communityMemberNameFallback)));
    // findChildren() leaves out the widget it is called on, so the card itself is added to the
    // list.
    QList<QWidget *> parts = unnamed->findChildren<QWidget *>();
    parts << unnamed;
    for (QWidget *w : std::as_const(parts)) {
        EXPECT_FALSE(w->accessibleName().contains(QStringLiteral("u-3002"))) << w->accessibleName().toStdString();
    }
    // The separator keeps two neighbouring texts from forming the id by accident when joined.
    EXPECT_FALSE(texts(unnamed).join(QLatin1Char('|')).contains(QStringLiteral("u-3002")));
    EXPECT_EQ(page._academyLabel(), appText(MessageKeys::communityForumPostAuthorRole));
    EXPECT_TRUE(texts(personOf(QStringLiteral("u-a"))).contains(appText(MessageKeys::communityForumPostAuthorRole)));
    // One work takes the singular. The 3 followers are the fixed value from memberJson().
    EXPECT_TRUE(texts(personOf(QStringLiteral("u-a"))).contains(QStringLiteral("1 work · 3 followers")));
    QWidget *blank = personOf(QString());
    ASSERT_TRUE(blank);
    auto *circle = blank->findChild<UserAvatarCircle *>();
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->letter(), QStringLiteral("?"));
    const QString before = location();
    QTest::mouseClick(blank, Qt::LeftButton);
    // Pressed twice because for a person with an id the first press follows and the second opens
    // the conversation; here neither may happen.
    buttonOf(QString())->click();
    buttonOf(QString())->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(location(), before);
    EXPECT_EQ(follows(QString()), 0);
}

// Ids that cannot be one path segment are refused before anything is sent; any other id stays
// one encoded segment, so no link reaches another path.
TEST_F(CommunityPeoplePageTest, AnAcademyIdThatIsNoSegmentShowsTheRetryTextWithoutARequest) {
    struct Case {
        const char *query;
        // The path expected in the request log, or null when nothing may be sent.
        const char *sent;
    };
    // Missing, empty, blank and dot-only ids are refused. An encoded slash is sent, but stays
    // encoded: a%2Fb is one segment and does not become a/b.
    for (const Case &row : {Case{"", nullptr}, Case{"?cid=", nullptr}, Case{"?cid=..", nullptr}, Case{"?cid=.", nullptr},
                            Case{"?cid=%20", nullptr}, Case{"?cid=%2F..%2F", "/community/%2F..%2F/members"},
                            Case{"?cid=a%2Fb", "/community/a%2Fb/members"}}) {
        SCOPED_TRACE(row.query);
        boot();
        // Cleared after the boot, so that requests from starting up do not count towards the page.
        backEnd.clearLog();
        CommunityPeoplePage &page = openPeople(QStringLiteral("/community-people") + QLatin1String(row.query));
        ASSERT_TRUE(page.errorMessage());
        EXPECT_EQ(*page.errorMessage(), appText(MessageKeys::communityRetryTitle));
        auto *error = page.findChild<QLabel *>(QStringLiteral("community-people-error"));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->isVisible());
        QStringList paths;
        for (const FakeRequest &request : backEnd.requests()) {
            // The category list loads in the background from the start.
            if (request.apiPath.startsWith(QLatin1String("/community"))) paths << request.apiPath;
        }
        // The whole list is compared, so a second request for the same members would fail as well.
        EXPECT_EQ(paths, row.sent ? QStringList{QLatin1String(row.sent)} : QStringList());
        navigator->router()->pop();
    }
}

TEST_F(CommunityPeoplePageTest, TheLayoutStartsFromViewAndTheSwitchNamesWhatItSwitchesTo) {
    struct Case {
        const char *query;
        bool grid;
    };
    // Only the exact lower-case word list selects the list; LIST, like a missing value, gives the
    // grid.
    for (const Case &row : {Case{"", true}, Case{"&view=list", false}, Case{"&view=LIST", true}, Case{"&view=grid", true}}) {
        SCOPED_TRACE(row.query);
        CommunityPeoplePage &page = openPeople(QStringLiteral("/community-people?cid=c-qingdeng") + QLatin1String(row.query));
        EXPECT_EQ(page.isGridView(), row.grid);
        EXPECT_EQ(bool(personOf(QStringLiteral("u-3000"))->objectName().contains(QStringLiteral("-card-"))), row.grid);
        // The switch is labelled with the layout it leads to, so in the grid it offers the list.
        const QString expected = appText(row.grid ? MessageKeys::communityPeopleListView : MessageKeys::communityPeopleGridView);
        EXPECT_EQ(page.viewSwitch()->toolTip(), expected);
        EXPECT_EQ(page.viewSwitch()->accessibleName(), expected);
        page.viewSwitch()->click();
        EXPECT_EQ(page.isGridView(), !row.grid);
        EXPECT_EQ(bool(personOf(QStringLiteral("u-3000"))->objectName().contains(QStringLiteral("-card-"))), !row.grid);
        navigator->router()->pop();
    }
}

// The grid's cards are 214 high, three to a row, inside the page.
TEST_F(CommunityPeoplePageTest, TheGridHasThreeColumnsOfCardsInsideThePage) {
    CommunityPeoplePage &page = openPeople(QStringLiteral("/community-people?cid=c-qingdeng"));
    // Lets pending layout work run, as positions and sizes are not settled before that.
    QCoreApplication::processEvents();
    const QList<CommunityMemberItem> shown = page._visible();
    // Four people are the least that fill a row of three and start a second one; the indexes below
    // depend on it.
    ASSERT_GE(shown.size(), 4);
    QWidget *first = personOf(shown.at(0).userId);
    QWidget *third = personOf(shown.at(2).userId);
    QWidget *fourth = personOf(shown.at(3).userId);
    EXPECT_EQ(first->height(), 214);
    EXPECT_EQ(first->y(), third->y());
    EXPECT_GT(fourth->y(), first->y());
    // Takes the right edge of the third card in the page's own coordinates, since x() would be
    // relative to the card's parent.
    EXPECT_LE(third->mapTo(&page, QPoint(third->width(), 0)).x(), page.width());
}

// Closed while the members or a follow are still on their way: the late answers touch nothing.
TEST_F(CommunityPeoplePageTest, ClosedWhileWaitingTheLateAnswersTouchNothing) {
    signIn();
    hold(QStringLiteral("/community/c-qingdeng/members"));
    boot();
    // openPeople() cannot be used here, because it waits for the very loading that is being held.
    navigator->router()->push(QStringLiteral("/community-people?cid=c-qingdeng"));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    QPointer<CommunityPeoplePage> closing = people();
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] {
        // A page closed through deleteLater() goes away only when its DeferredDelete event is
        // delivered, which the call forces. The QPointer turns null at that moment, so the answer
        // is released after the page is really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closing.isNull();
    }));
    hold(QStringLiteral("/community/c-qingdeng/members"), false);
    backEnd.server().release(0);

    hold(QStringLiteral("/social/store/authors/u-3000/follow"));
    // An error is the harder late answer: on an open page it would restore the button, so here it
    // has a vanished widget to deal with.
    backEnd.script(QStringLiteral("PUT"), QStringLiteral("/social/store/authors/u-3000/follow"), {FakeBackEnd::error(500, QStringLiteral("boom"))});
    openPeople(QStringLiteral("/community-people?cid=c-qingdeng"));
    buttonOf(QStringLiteral("u-3000"))->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    closing = people();
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closing.isNull();
    }));
    hold(QStringLiteral("/social/store/authors/u-3000/follow"), false);
    backEnd.server().release(0);
    // The answer has to leave the server and its events have to run before the final check, or
    // that check would pass without anything having been tried.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(snacks().isEmpty());
}

} // namespace inkvale::test
