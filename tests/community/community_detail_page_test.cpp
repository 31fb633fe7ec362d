/*
 * Drives the academy detail page against a fake loopback back end and checks what the user sees
 * and which requests go out. Tests open a page through the fixture, hold or script answers by
 * path, act on the widgets, then spin the event loop with waitUntil until the expected state
 * appears. Held replies make the moments between request and answer observable, such as loading, a
 * busy button or a page closed too early. Counts taken before an action are compared afterwards to
 * show that a reload or save happened, or did not. The last part checks the dissolve dialog on a
 * copy of an academy taken from such a page.
 */
#include "community_detail_fixture.h"

#include "features/community/application/community_membership_revision.h"
#include "features/community/presentation/community_dissolve_action.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;

// Adds helpers for stalling the page's load. Scripts and request counts take bare paths, while the
// server's hold works on the full path, so hold() puts the base path in front.
class CommunityDetailPageTest : public CommunityDetailFixture {
protected:
    void hold(const QString &path, bool held = true) { backEnd.server().setHeld(FakeBackEnd::basePath + path, held); }
    // Stalls or frees the four paths a page load asks for. The hold has to be set before the page
    // opens, because requests that were already answered can't be caught any more.
    void holdLoad(const QString &id, bool held = true) {
        for (const QString &path : {QStringLiteral("/community/") + id, QStringLiteral("/community/") + id + QStringLiteral("/policy-snapshot"),
                                    QStringLiteral("/community/") + id + QStringLiteral("/members"), QStringLiteral("/social/store")}) {
            hold(path, held);
        }
    }
    qsizetype loadRequests(const QString &id) const {
        return count(QStringLiteral("GET"), QStringLiteral("/community/") + id) +
               count(QStringLiteral("GET"), QStringLiteral("/community/") + id + QStringLiteral("/policy-snapshot")) +
               count(QStringLiteral("GET"), QStringLiteral("/community/") + id + QStringLiteral("/members")) +
               count(QStringLiteral("GET"), QStringLiteral("/social/store"));
    }
    // Gives null while no such sheet is there, and the tests use this both to wait for a sheet to
    // appear and to see that it has closed.
    QWidget *sheet(const QString &key) const { return anywhere<QWidget>(key); }
};

// Four held paths collect five requests, so one path is asked twice per load. If any request
// waited for another's answer, the held count would stop short of five and the first wait would
// fail.
TEST_F(CommunityDetailPageTest, StartsAllFiveRequestsBeforeAnyAnswerAndShowsTheAcademyInOneGo) {
    signIn();
    holdLoad(QStringLiteral("c-night"));
    CommunityDetailPage &shown = open(QStringLiteral("/community/c-night"));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 5; }));
    EXPECT_TRUE(shown.isLoading());
    // While loading, the bar is opaque with a general title. This is the starting point for the
    // change to opacity 0 and an empty title checked at the end.
    EXPECT_EQ(shown.appBar()->opacity(), 1.0);
    EXPECT_EQ(shown.appBar()->shownTitle(), QStringLiteral("Academy"));
    EXPECT_TRUE(shown.findChild<QWidget *>(QStringLiteral("community-detail-loading"))->isVisible());
    int finished = 0;
    // Connected while all answers are still held, so the signal can't be missed. Counting instead
    // of setting a flag lets the wait ask for exactly one finish.
    QObject::connect(&shown, &CommunityDetailPage::loadFinished, [&] { ++finished; });
    // The hold is lifted before the waiting replies are released, so that a request arriving after
    // the release is not caught by it.
    holdLoad(QStringLiteral("c-night"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    ASSERT_TRUE(shown.showsContent());
    EXPECT_EQ(shown.community()->name, QStringLiteral("夜航书院"));
    EXPECT_EQ(shown.members().size(), 9);
    EXPECT_EQ(shown.works().size(), 5);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces. The same holds for the other braced values in these checks.
    EXPECT_EQ(shown.headerBackground(), (CommunityHeaderBackground{CommunityHeaderBackgroundKind::color, QStringLiteral("tint4")}));
    EXPECT_EQ(shown.currentTab(), CommunityDetailTab::activity);
    // Right after the first loaded frame the bar is see-through over the header.
    ASSERT_TRUE(waitUntil([&] { return shown.appBarOpacity() == 0.0; }));
    EXPECT_EQ(shown.appBar()->shownTitle(), QString());
    EXPECT_EQ(shown.findChild<QWidget *>(QStringLiteral("community-segment-tabs"))->height(), 38);
}

TEST_F(CommunityDetailPageTest, OneFailureWaitsForTheOthersAndShowsTheRetryPanel) {
    signIn();
    // One scripted reply, used up by the first load. The retry further down therefore gets the
    // normal snapshot without any clean-up here.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-night/policy-snapshot"),
                   {Reply::json(403, Json{{"error", "forbidden"}, {"message", "no"}})});
    hold(QStringLiteral("/community/c-night"));
    hold(QStringLiteral("/community/c-night/members"));
    hold(QStringLiteral("/social/store"));
    CommunityDetailPage &shown = open(QStringLiteral("/community/c-night"));
    // The snapshot path is not held, so four of the five requests wait while the refusal comes
    // back at once.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 4; }));
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), QStringLiteral("/community/c-night/policy-snapshot")) == 1; }));
    EXPECT_TRUE(shown.isLoading());
    // Stays empty until the load ends, then keeps how many requests were still held at that
    // moment. One value thus answers both whether the load has ended and whether it ended too
    // early.
    std::optional<qsizetype> heldAtEnd;
    QObject::connect(&shown, &CommunityDetailPage::loadFinished, [&] { heldAtEnd = backEnd.server().heldCount(); });
    // Released one by one, the last only after the others: the load ends after all of them.
    for (qsizetype left = 4; left > 0; --left) {
        // Checked before each release, the last one included: with left at 1, three answers are in
        // and the load must still be running.
        EXPECT_FALSE(heldAtEnd);
        backEnd.server().release(0);
        // A condition that is never true makes this a plain 20 ms run of the event loop, giving a
        // premature loadFinished time to arrive. The result is ignored on purpose.
        waitUntil([] { return false; }, 20);
    }
    ASSERT_TRUE(waitUntil([&] { return heldAtEnd.has_value(); }));
    EXPECT_EQ(*heldAtEnd, 0);
    EXPECT_FALSE(shown.showsContent());
    EXPECT_EQ(shown.error(), QStringLiteral("Something went wrong. Please retry."));
    auto *panel = shown.findChild<QWidget *>(QStringLiteral("community-detail-error"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(shown.findChild<QLabel *>(QStringLiteral("community-detail-error-message"))->text(),
              QStringLiteral("Something went wrong. Please retry."));

    // Retry with the back end well: the content.
    for (const QString &path : {"/community/c-night", "/community/c-night/members", "/social/store"}) hold(path, false);
    shown.findChild<QPushButton *>(QStringLiteral("community-detail-retry"))->click();
    ASSERT_TRUE(waitUntil([&] { return shown.showsContent(); }));
}

// No answer at all (the connection dropped) is told as such under the retry title, once.
TEST_F(CommunityDetailPageTest, NoAnswerSaysTheConnectionFailed) {
    // Each request now ends in a reset connection instead of an HTTP answer, which gives a
    // different message from the refusal with status 403 in the test before.
    backEnd.setOutage(FakeBackEnd::Reply::reset());
    CommunityDetailPage &shown = open(QStringLiteral("/community/c-night"));
    ASSERT_TRUE(waitUntil([&] { return !shown.isLoading(); }));
    EXPECT_EQ(shown.error(), appText(MessageKeys::inviteNetworkUnavailable));
    auto *message = shown.findChild<QLabel *>(QStringLiteral("community-detail-error-message"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), appText(MessageKeys::inviteNetworkUnavailable));
    // Takes the outage away again, leaving the back end answering normally.
    backEnd.setOutage(std::nullopt);
}

// Two kinds of refusal share one table. A null script means the id itself is bad: %20 decodes to a
// blank and a%2Fb to an id with a slash, and no request may go out. The other rows answer 200 with
// a body of the wrong shape, for example items as an object or joinRequestStatus as a number, and
// these must end in the same panel.
TEST_F(CommunityDetailPageTest, RefusesBadIdsAndBadAnswersWithThePanel) {
    signIn();
    struct Case {
        const char *location;
        const char *script;
        Json body;
    };
    const QList<Case> cases = {
        {"/community/%20", nullptr, {}},
        {"/community/a%2Fb", nullptr, {}},
        {"/community/c-night", "/community/c-night", Json{{"ok", true}}},
        {"/community/c-night", "/community/c-night/members", Json{{"items", Json::object()}}},
        {"/community/c-night", "/community/c-night/policy-snapshot",
         Json{{"ok", true}, {"actor", Json::object()}, {"joinRequestStatus", 3}}},
        {"/community/c-night", "/social/store", Json{{"total", 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location + std::string(" ") + (c.script ? c.script : ""));
        // Taken before the page opens, since for a bad id the total number of requests must be the
        // same afterwards.
        const qsizetype before = backEnd.requests().size();
        if (c.script) backEnd.script(QStringLiteral("GET"), QLatin1String(c.script), {Reply::json(200, c.body)});
        CommunityDetailPage &shown = openLoaded(QLatin1String(c.location));
        EXPECT_FALSE(shown.showsContent());
        EXPECT_EQ(shown.error(), QStringLiteral("Something went wrong. Please retry."));
        if (!c.script) EXPECT_EQ(backEnd.requests().size(), before);
        // Leaves the page so that the next row opens a fresh one and does not find the panel of
        // this one.
        navigator->router()->pop();
    }
}

// The tab name is matched with its case: members opens the members tab, but Members falls back to
// activity, as do an unknown name and a missing query.
TEST_F(CommunityDetailPageTest, TheTabQueryOpensItsTab) {
    const QList<std::pair<const char *, CommunityDetailTab>> cases = {
        {"", CommunityDetailTab::activity},         {"?tab=featured", CommunityDetailTab::featured},
        {"?tab=works", CommunityDetailTab::works},  {"?tab=members", CommunityDetailTab::members},
        {"?tab=Members", CommunityDetailTab::activity}, {"?tab=forum", CommunityDetailTab::activity},
    };
    for (const auto &[query, tab] : cases) {
        SCOPED_TRACE(query);
        CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-night") + QLatin1String(query));
        EXPECT_EQ(shown.currentTab(), tab);
        const QList<CommunitySegment *> &segments = shown.findChild<CommunitySegmentTabBar *>()->segments();
        ASSERT_EQ(segments.size(), 4);
        // Compares the index with the enum's number, so the order of CommunityDetailTab has to
        // stay the order of the segments in the strip. Checking all four also shows that no second
        // segment is selected.
        for (CommunitySegment *segment : segments) EXPECT_EQ(segment->isSelected(), segment->index() == int(tab));
        navigator->router()->pop();
    }
    // A tap on a segment switches.
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-night"));
    CommunitySegment *members = shown.findChild<CommunitySegmentTabBar *>()->segments().at(3);
    EXPECT_EQ(members->accessibleName(), QStringLiteral("Members"));
    QTest::mouseClick(members, Qt::LeftButton);
    EXPECT_EQ(shown.currentTab(), CommunityDetailTab::members);
    EXPECT_TRUE(members->isSelected());
}

TEST_F(CommunityDetailPageTest, TheBarFadesInStepsOfATenthAndReachesBothEnds) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng"));
    ASSERT_TRUE(waitUntil([&] { return shown.appBarOpacity() == 0.0; }));
    QScrollBar *bar = shown.scrollArea()->verticalScrollBar();
    // Needed for the rest of the test: if the content could not scroll past the fade height, the
    // bar would never reach full opacity.
    ASSERT_GT(bar->maximum(), CommunityDetailPage::_appBarFadeHeight());
    QList<double> updates;
    QObject::connect(&shown, &CommunityDetailPage::appBarOpacityChanged, [&](double value) { updates << value; });
    // The integer division still hits both ends: step 0 gives 0 and step 999 gives exactly the
    // maximum. The steps between are small enough to show whether the page reports every small
    // move.
    for (int step = 0; step < 1000; ++step) bar->setValue(step * bar->maximum() / 999);
    // From 0 to 1 in moves of at least a tenth there is room for about ten updates, plus one for a
    // shorter last move. A thousand scroll steps must not cause a thousand repaints of the bar.
    EXPECT_LE(updates.size(), 12);
    EXPECT_EQ(shown.appBarOpacity(), 1.0);
    for (qsizetype index = 1; index < updates.size(); ++index) {
        // The 1e-9 allows for rounding in the subtraction. A move to exactly 1.0 may be shorter
        // than a tenth, for example from 0.95, because otherwise the bar could stay slightly
        // see-through for good.
        EXPECT_TRUE(std::abs(updates.at(index) - updates.at(index - 1)) >= 0.1 - 1e-9 || updates.at(index) == 1.0);
    }
    EXPECT_EQ(shown.appBar()->shownTitle(), QStringLiteral("青灯书院"));
    // The strip pins under the bar.
    auto *strip = shown.findChild<CommunitySegmentTabBar *>();
    EXPECT_EQ(strip->y(), CommunityDetailPage::toolbarHeight);
    // The opacity is read straight after the scroll with no wait, so the page has to follow the
    // scroll bar synchronously.
    bar->setValue(0);
    EXPECT_EQ(shown.appBarOpacity(), 0.0);
    EXPECT_EQ(shown.appBar()->shownTitle(), QString());
    EXPECT_GT(strip->y(), CommunityDetailPage::toolbarHeight);
    // A change under a tenth does not move the bar.
    bar->setValue(3);
    EXPECT_EQ(shown.appBarOpacity(), 0.0);
    // The step is measured from the last opacity shown, not from the last scroll position: 3 was
    // ignored, yet 6 counts as a move from 0. The new value is the exact quotient and is not
    // rounded to a tenth. For both checks to hold, the fade height must be above 30 and at most
    // 60.
    bar->setValue(6);
    EXPECT_NEAR(shown.appBarOpacity(), 6.0 / CommunityDetailPage::_appBarFadeHeight(), 1e-9);
}

// Lists which overflow entries a viewer gets, in menu order, since comparing the lists also
// compares their order. The same account gets three entries in one academy, one in another and
// none in a third, so the rights belong to the pair of account and academy. An empty account
// stands for a signed-out viewer.
TEST_F(CommunityDetailPageTest, TheOverflowRowsFollowTheViewersRights) {
    struct Case {
        const char *account;
        const char *academy;
        QStringList keys;
    };
    const QList<Case> cases = {
        {"u-1001", "c-qingdeng",
         {MessageKeys::communityHeaderBackgroundEntry, MessageKeys::communityInviteEntry, MessageKeys::communityConsoleEntry}},
        {"u-1001", "c-night", {MessageKeys::communityInviteEntry}},
        {"u-1001", "c-pine", {}},
        {"", "c-pine", {}},
        {"u-1002", "c-night",
         {MessageKeys::communityHeaderBackgroundEntry, MessageKeys::communityInviteEntry, MessageKeys::communityConsoleEntry}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.account) + " " + c.academy);
        if (*c.account) {
            signIn(QLatin1String(c.account));
        } else {
            session->signOut();
        }
        CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/") + QLatin1String(c.academy));
        ASSERT_TRUE(shown.showsContent());
        EXPECT_EQ(shown.overflowEntryKeys(), c.keys);
        // isVisibleTo asks whether the button would show inside the bar, so the answer does not
        // depend on the window around it. With no entries the button has to go, or it would open
        // an empty menu.
        EXPECT_EQ(shown.appBar()->overflowButton()->isVisibleTo(shown.appBar()), !c.keys.isEmpty());
        navigator->router()->pop();
    }
}

// The snapshot has no permissions object at all. This is not a broken answer: the content shows,
// and each right counts as not granted. The button stays visible but disabled, and its label still
// follows the academy's way of joining.
TEST_F(CommunityDetailPageTest, ASnapshotWithoutPermissionsOffersNoMenuAndNoJoin) {
    signIn();
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-pine/policy-snapshot"),
                   {Reply::json(200, Json{{"ok", true}, {"actor", {{"isAuthenticated", true}, {"userId", "u-1001"}}}})});
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-pine"));
    ASSERT_TRUE(shown.showsContent());
    EXPECT_TRUE(shown.overflowEntryKeys().isEmpty());
    ASSERT_TRUE(membershipButton());
    EXPECT_FALSE(membershipButton()->isEnabled());
    EXPECT_EQ(membershipButton()->accessibleName(), QStringLiteral("Request to join"));
}

TEST_F(CommunityDetailPageTest, InviteAndConsoleOpenTheirPagesAndTheMessageButtonCarriesItsName) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng"));
    EXPECT_EQ(shown.appBar()->messageButton()->accessibleName(), appText(MessageKeys::communityMessageCenter));
    shown.runOverflowEntry(MessageKeys::communityInviteEntry);
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/invite/share")); }));
    // The location is parsed instead of compared as text, so the order of the parameters and the
    // escaping of the Chinese name don't matter.
    const QUrlQuery query(QUrl(location()).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("communityId")), QStringLiteral("c-qingdeng"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("communityName"), QUrl::FullyDecoded), QStringLiteral("青灯书院"));
    navigator->router()->pop();
    // The page is asked for again after the pop and used through page(), so the test does not rely
    // on the reference from before the navigation.
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }));
    page()->runOverflowEntry(MessageKeys::communityConsoleEntry);
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/community/c-qingdeng/console"); }));
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }));
    page()->appBar()->messageButton()->click();
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/messages"); }));
}

TEST_F(CommunityDetailPageTest, TheHeaderLookIsSavedPerKindAndKeptOnFailure) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng"));
    using Kind = CommunityHeaderBackgroundKind;
    // Starts the save and runs the event loop until it has finished, so the lines after a call can
    // check the request, the look and the message at once.
    const auto apply = [&](CommunityHeaderBackground look) {
        const auto done = startDetached(shown.applyHeaderBackground(std::move(look)));
        EXPECT_TRUE(waitUntil([&] { return *done; }));
    };
    const auto lastBody = [&] { return *backEnd.last(QStringLiteral("PUT"), QStringLiteral("/community/c-qingdeng")).json; };
    // One row per kind: the look to save, the body the server must get, and the look the page must
    // show afterwards. The body always names all three cover keys, with null for those the kind
    // does not use. Presets put kind and value into one id, so the colour tint3 becomes
    // preset:color:tint3, while an online image goes into coverUrl.
    struct Case {
        CommunityHeaderBackground look;
        Json body;
        CommunityHeaderBackground readBack;
    };
    const QList<Case> cases = {
        {CommunityHeaderBackground::defaultLook(), Json{{"coverSource", "default"}, {"coverId", nullptr}, {"coverUrl", nullptr}},
         CommunityHeaderBackground::defaultLook()},
        {{Kind::color, QStringLiteral("tint3")}, Json{{"coverSource", "custom"}, {"coverId", "preset:color:tint3"}, {"coverUrl", nullptr}},
         {Kind::color, QStringLiteral("tint3")}},
        {{Kind::builtInImage, QStringLiteral("5")}, Json{{"coverSource", "custom"}, {"coverId", "preset:image:5"}, {"coverUrl", nullptr}},
         {Kind::builtInImage, QStringLiteral("5")}},
        {{Kind::onlineImage, QStringLiteral("https://img.example/h.jpg")},
         Json{{"coverSource", "custom"}, {"coverId", nullptr}, {"coverUrl", "https://img.example/h.jpg"}},
         {Kind::onlineImage, QStringLiteral("https://img.example/h.jpg")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.dump());
        apply(c.look);
        EXPECT_EQ(lastBody(), c.body);
        EXPECT_EQ(shown.headerBackground(), c.readBack);
    }

    // A local picture is uploaded first and saved by its address.
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("harbour.png"));
    writeFile(picture, pngBytes(QSize(1200, 700), QColor(20, 90, 160)));
    apply({Kind::localImage, picture});
    ASSERT_EQ(count(QStringLiteral("POST"), QStringLiteral("/upload/file")), 1);
    const QString uploaded = QString::fromStdString(lastBody().at("coverUrl").get<std::string>());
    EXPECT_TRUE(uploaded.startsWith(backEnd.baseUrl() + QStringLiteral("/upload/files/"))) << uploaded.toStdString();
    // The kind changes on the way: a local image reads back as an online one, because what was
    // saved is the address and not the path on this machine.
    EXPECT_EQ(shown.headerBackground(), (CommunityHeaderBackground{Kind::onlineImage, uploaded}));
    const CommunityHeaderBackground saved = shown.headerBackground();
    // The starting count for the failures below. None of the bad files may add a PUT, and the
    // refused save at the end adds exactly one.
    const qsizetype puts = count(QStringLiteral("PUT"), QStringLiteral("/community/c-qingdeng"));

    // A gone file, an oversized one, an undecodable one and an empty upload address: nothing saved.
    const QString huge = folder.filePath(QStringLiteral("huge.png"));
    // That is 20,971,521 bytes, one more than 20 MiB.
    writeFile(huge, QByteArray(20 * 1024 * 1024 + 1, 'x'));
    const QString broken = folder.filePath(QStringLiteral("broken.png"));
    writeFile(broken, QByteArray("not a picture"));
    // The last path is the folder itself, which exists but is no file. All four must fail before
    // the upload, which is why the POST count below is still 2: the first good picture and the one
    // answered with a blank address.
    for (const QString &path : {folder.filePath(QStringLiteral("gone.png")), huge, broken, folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        apply({Kind::localImage, path});
        EXPECT_EQ(snacks().last(), QStringLiteral("Couldn't save the image"));
    }
    // The upload succeeds, but its address is a single blank. This counts as no address, so the
    // save must stop here instead of storing a blank as the cover.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/upload/file"), {Reply::json(200, Json{{"item", {{"url", " "}}}})});
    apply({Kind::localImage, picture});
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/community/c-qingdeng")), puts);
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/upload/file")), 2);
    EXPECT_EQ(shown.headerBackground(), saved);

    // A refused save keeps the look.
    backEnd.script(QStringLiteral("PUT"), QStringLiteral("/community/c-qingdeng"), {Reply::json(500, Json{{"error", "down"}})});
    // The request does go out this time, so the PUT count rises by one. The look may change only
    // after the server has agreed, or the page would show a header that was never saved.
    apply({Kind::gradient, QStringLiteral("gradient1")});
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/community/c-qingdeng")), puts + 1);
    EXPECT_EQ(shown.headerBackground(), saved);
    EXPECT_EQ(snacks().last(), QStringLiteral("Couldn't save the image"));
}

TEST_F(CommunityDetailPageTest, TheMembershipButtonFollowsTheRules) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-pine"));
    // A copy that the rows below change freely. The page keeps its own academy, so the real button
    // checked at the end still has the label of c-pine.
    CommunityListItem academy = *shown.community();
    // Each row is a viewer's standing, the answer of the policy and what the button must do. A
    // member always sees the leave action, even as admin. An admin or elder who is no member gets
    // no button, even with canJoin set. A plain viewer without canJoin sees it disabled. For the
    // label, a request status wins over the join type: review with pending reads Request pending,
    // not Request to join.
    struct Case {
        bool member;
        bool admin;
        bool elder;
        bool canJoin;
        const char *status;
        const char *joinType;
        bool visible;
        bool enabled;
        const char *label;
    };
    const QList<Case> cases = {
        {true, false, false, false, nullptr, "open", true, true, "Leave academy"},
        {true, true, false, false, nullptr, "open", true, true, "Leave academy"},
        {false, true, false, true, nullptr, "open", false, false, "Join"},
        {false, false, true, true, nullptr, "open", false, false, "Join"},
        {false, false, false, false, nullptr, "open", true, false, "Join"},
        {false, false, false, true, nullptr, "review", true, true, "Request to join"},
        {false, false, false, true, "pending", "review", true, true, "Request pending"},
        {false, false, false, true, "rejected", "review", true, true, "Apply again"},
        {false, false, false, true, nullptr, "invite", true, true, "Join"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.joinType);
        CommunityPolicySnapshot policy;
        policy.actor.isGlobalAdmin = c.admin;
        policy.actor.isElder = c.elder;
        policy.permissions.canJoin = c.canJoin;
        // A null status leaves the field at its default, which stands for a viewer who has not
        // sent a request.
        if (c.status) policy.joinRequestStatus = QLatin1String(c.status);
        academy.isMember = c.member;
        academy.joinType = QLatin1String(c.joinType);
        EXPECT_EQ(shown._shouldShowMembershipAction(policy, academy), c.visible);
        EXPECT_EQ(shown._canTriggerMembershipAction(policy, academy, policy.permissions), c.enabled);
        EXPECT_EQ(c.member ? appText(MessageKeys::communityLeaveAction) : shown._joinActionLabel(policy, academy),
                  QLatin1String(c.label));
    }
    // Signed out, the press leads to sign-in: enabled whatever the permissions say.
    session->signOut();
    // A default snapshot grants nothing, so the enabled result can come only from the missing
    // session.
    CommunityPolicySnapshot none;
    academy.isMember = false;
    EXPECT_TRUE(shown._canTriggerMembershipAction(none, academy, none.permissions));

    // The button itself: its label as tool tip and name, 34 by 34.
    CommunityMembershipButton *button = membershipButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->objectName(), QStringLiteral("community-membership-button"));
    EXPECT_EQ(button->size(), QSize(34, 34));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Request to join"));
    EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Request to join")));
}

TEST_F(CommunityDetailPageTest, LeaveJoinRequestAndTheOwnersRefusal) {
    signIn();
    CommunityDetailPage &night = openLoaded(QStringLiteral("/community/c-night"));
    int revisions = 0;
    // Serves as the context of the connection below. The lambda refers to a local counter while
    // the sender is shared by the program, so the connection must end with the test. Being
    // declared after the counter, this object is also destroyed before it.
    const QObject listening;
    QObject::connect(&communityMembershipRevision(), &CommunityMembershipRevision::changed, &listening, [&] { ++revisions; });
    ASSERT_TRUE(night.community()->isMember);
    membershipButton()->click();
    // All three conditions are needed: the action is over, the reload has brought the content
    // back, and the new content says the viewer is no longer a member. Checking just one could
    // catch the page in the middle of its reload.
    ASSERT_TRUE(waitUntil([&] { return !night.membershipBusy() && night.showsContent() && !night.community()->isMember; }));
    EXPECT_EQ(snacks().last(), QStringLiteral("You left the academy"));
    EXPECT_EQ(revisions, 1);
    // Open and public: joining again is at once.
    EXPECT_EQ(membershipButton()->accessibleName(), QStringLiteral("Join"));
    membershipButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !night.membershipBusy() && night.showsContent() && night.community()->isMember; }));
    EXPECT_EQ(snacks().last(), QStringLiteral("You joined the academy"));
    EXPECT_EQ(revisions, 2);
    // An open academy needs no code, but the key is still sent as null. There is no inviterCode
    // because the page was not opened from an invite link.
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-night/join")).json, (Json{{"inviteCode", nullptr}}));
    navigator->router()->pop();

    // A reviewed academy: a request, no membership yet.
    CommunityDetailPage &pine = openLoaded(QStringLiteral("/community/c-pine"));
    membershipButton()->click();
    // A request does not change the membership, so there is no new state to wait for. The sent
    // POST together with the end of the busy state marks the end here.
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("POST"), QStringLiteral("/community/c-pine/join")) == 1 && !pine.membershipBusy(); }));
    EXPECT_EQ(snacks().last(), QStringLiteral("Request sent. The academy will review it."));
    EXPECT_FALSE(pine.community()->isMember);
    navigator->router()->pop();

    // The owner cannot leave; the page stays as it was, without a reload.
    CommunityDetailPage &own = openLoaded(QStringLiteral("/community/c-qingdeng"));
    // Counted after the page has loaded, so a single extra GET after the refused leave would show.
    const qsizetype loads = count(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng"));
    membershipButton()->click();
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/leave")) == 1 && !own.membershipBusy(); }));
    EXPECT_EQ(snacks().last(), QStringLiteral("The owner can't leave the academy. Transfer ownership first."));
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng")), loads);
    EXPECT_TRUE(membershipButton()->isEnabled());
}

// The sign-in address carries the page to return to in its from parameter, and the press itself
// sends no join. When the sign-in happens while the same page is still open, the page must load
// again, because rights and membership depend on the account.
TEST_F(CommunityDetailPageTest, SignedOutThePressLeadsToSignInAndSigningInReloadsOnce) {
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-night"));
    ASSERT_TRUE(shown.showsContent());
    EXPECT_TRUE(membershipButton()->isEnabled());
    membershipButton()->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/login")); }));
    EXPECT_EQ(QUrlQuery(QUrl(location()).query()).queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded),
              QStringLiteral("/community/c-night"));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-night/join")), 0);
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return page() == &shown; }));
    const qsizetype before = count(QStringLiteral("GET"), QStringLiteral("/community/c-night/policy-snapshot"));
    signIn();
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), QStringLiteral("/community/c-night/policy-snapshot")) == before + 1; }));
    ASSERT_TRUE(waitUntil([&] { return shown.showsContent(); }));
    EXPECT_TRUE(shown.community()->isMember);
    // A token refresh of the same account is no new sign-in.
    signIn();
    // Nothing is expected to happen, so there is nothing to wait for. The 50 ms give an unwanted
    // reload time to reach the server before the count is compared.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/community/c-night/policy-snapshot")), before + 1);
}

// Following a link must not make anyone a member without asking, so the sheet comes first and no
// join is sent until it is confirmed. Cancelling counts as an answer for as long as this page is
// open.
TEST_F(CommunityDetailPageTest, ALinksInviteJoinsOnlyAfterTheUserSaysYes) {
    signIn();
    FakeCommunity *pine = backEnd.community().byId(QStringLiteral("c-pine"));
    // Changes the fake server's own record, so it must happen before the page loads to be seen by
    // it.
    pine->record["joinType"] = "invite";
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-pine?inviteCode=sfsy2345&invite=K7"));
    ASSERT_TRUE(waitUntil([&] { return sheet(QStringLiteral("community-link-join-sheet")) != nullptr; }));
    // Already set while the sheet is open and not just after the answer. This is what keeps a
    // reload from asking a second time.
    EXPECT_TRUE(shown.autoJoinAttempted());
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-pine/join")), 0);
    EXPECT_TRUE(anywhere<QLabel>(QStringLiteral("community-link-join-title")) == nullptr ||
                anywhere<QLabel>(QStringLiteral("community-link-join-title"))->text() == QStringLiteral("松风书院"));
    anywhere<QPushButton>(QStringLiteral("community-link-join-cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return sheet(QStringLiteral("community-link-join-sheet")) == nullptr; }));
    // Reloads never ask again.
    QTest::keyClick(&shown, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return !shown.isLoading(); }));
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(sheet(QStringLiteral("community-link-join-sheet")), nullptr);
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-pine/join")), 0);
    navigator->router()->pop();

    // Confirmed: the codes from the link go with the join, then one reload.
    CommunityDetailPage &again = openLoaded(QStringLiteral("/community/c-pine?inviteCode=sfsy2345&invite=K7"));
    ASSERT_TRUE(waitUntil([&] { return sheet(QStringLiteral("community-link-join-sheet")) != nullptr; }));
    const qsizetype loads = count(QStringLiteral("GET"), QStringLiteral("/community/c-pine"));
    anywhere<QPushButton>(QStringLiteral("community-link-join-confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return again.showsContent() && again.community()->isMember && !again.membershipBusy(); }));
    // The invite code goes out in upper case although the link has it in lower case. The link's
    // invite parameter becomes inviterCode and is passed on as it stands.
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-pine/join")).json,
              (Json{{"inviteCode", "SFSY2345"}, {"inviterCode", "K7"}}));
    EXPECT_EQ(snacks().last(), QStringLiteral("You joined the academy"));
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/community/c-pine")), loads + 1);
}

TEST_F(CommunityDetailPageTest, AnInviteOnlyAcademyAsksForTheCodeAndTakesItFromTheClipboard) {
    signIn();
    FakeCommunity *pine = backEnd.community().byId(QStringLiteral("c-pine"));
    pine->record["joinType"] = "invite";
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-pine"));
    ASSERT_TRUE(shown.showsContent());
    membershipButton()->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QLineEdit>(QStringLiteral("community-invite-code-field")) != nullptr; }));
    // The page counts as busy from the press on, while the dialog is still waiting for the user,
    // not just while a request is running. Cancelling therefore has to end this state as well.
    EXPECT_TRUE(shown.membershipBusy());
    // Cancelled: nothing said, the button back.
    anywhere<QPushButton>(QStringLiteral("community-invite-code-cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return !shown.membershipBusy(); }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-pine/join")), 0);
    EXPECT_TRUE(snacks().isEmpty());
    EXPECT_TRUE(membershipButton()->isEnabled());

    // A whole invite link on the clipboard gives just its code; a text without one leaves the field.
    membershipButton()->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QLineEdit>(QStringLiteral("community-invite-code-field")) != nullptr; }));
    QLineEdit *field = anywhere<QLineEdit>(QStringLiteral("community-invite-code-field"));
    // Here the parameter is called code, not inviteCode as in the link of the test before. The
    // field must end up with the bare code in upper case, zzzz2345 as ZZZZ2345, and the cursor
    // behind its eighth character.
    clipboard->held = QStringLiteral("https://x.example/community/c-pine?code=zzzz2345");
    anywhere<QPushButton>(QStringLiteral("community-invite-code-extra"))->click();
    ASSERT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("ZZZZ2345"); }));
    EXPECT_EQ(field->cursorPosition(), 8);
    clipboard->held = QStringLiteral("   ");
    anywhere<QPushButton>(QStringLiteral("community-invite-code-extra"))->click();
    waitUntil([] { return false; }, 30);
    EXPECT_EQ(field->text(), QStringLiteral("ZZZZ2345"));
    // Typed in lower case: upper-cased, joined.
    field->clear();
    // Sent as single key presses, so the upper-casing is tested as it happens during typing and
    // not just when a text is set or sent.
    QTest::keyClicks(field, QStringLiteral("sfsy2345"));
    EXPECT_EQ(field->text(), QStringLiteral("SFSY2345"));
    anywhere<QPushButton>(QStringLiteral("community-invite-code-confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return shown.showsContent() && shown.community()->isMember && !shown.membershipBusy(); }));
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-pine/join")).json, (Json{{"inviteCode", "SFSY2345"}}));
    EXPECT_EQ(snacks().last(), QStringLiteral("You joined the academy"));
}

// Three waits are cut short by closing the page: its load, a leave and a header save. Each time
// the answer is held, the page closed and the answer then released, so it arrives with nobody left
// to show it. The page references are not used after closing.
TEST_F(CommunityDetailPageTest, ThePageClosedDuringAnyWaitChangesNothing) {
    signIn();
    // Closed during the load.
    holdLoad(QStringLiteral("c-night"));
    open(QStringLiteral("/community/c-night"));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 5; }));
    ASSERT_TRUE(closePage());
    holdLoad(QStringLiteral("c-night"), false);
    backEnd.server().releaseAll();
    // Gives the late answers time to arrive. Work that still reached for the closed page would do
    // so during these 100 ms.
    waitUntil([] { return false; }, 100);

    // Closed during a leave, and during a header save.
    CommunityDetailPage &night = openLoaded(QStringLiteral("/community/c-night"));
    hold(QStringLiteral("/community/c-night/leave"));
    membershipButton()->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(night.membershipBusy());
    ASSERT_TRUE(closePage());
    backEnd.server().releaseAll();
    waitUntil([] { return false; }, 100);
    // The leave may well have succeeded on the server, but its message belonged to a page the user
    // has left, so nothing may be shown.
    EXPECT_TRUE(snacks().isEmpty()) << "[" << snacks().join(QStringLiteral("][")).toStdString() << "]";

    CommunityDetailPage &own = openLoaded(QStringLiteral("/community/c-qingdeng"));
    // Set after the page has loaded, because the hold goes by path and not by method: the load
    // reads the same path that the save writes to, and would be stalled as well.
    hold(QStringLiteral("/community/c-qingdeng"));
    const auto done = startDetached(own.applyHeaderBackground({CommunityHeaderBackgroundKind::color, QStringLiteral("tint2")}));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    ASSERT_TRUE(closePage());
    backEnd.server().releaseAll();
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(snacks().isEmpty()) << "[" << snacks().join(QStringLiteral("][")).toStdString() << "]";
}

// Shares the typing step of the dissolve tests. The dialog appears some time after the dissolve
// has started, so its field has to be waited for before it can be filled.
class CommunityDissolveTest : public CommunityDetailPageTest {
protected:
    // Starts the dissolve of the academy, types into its field; the confirm button afterwards.
    QPushButton *typed(const std::shared_ptr<std::optional<bool>> &, const QString &text) {
        QLineEdit *field = nullptr;
        // The condition also stores the field it finds. EXPECT is used because ASSERT returns
        // without a value and can't stand in a function that returns one; the null return below
        // lets the caller stop instead.
        EXPECT_TRUE(waitUntil([&] { return (field = anywhere<QLineEdit>(QStringLiteral("community-dissolve-field"))) != nullptr; }));
        if (!field) return nullptr;
        field->setText(text);
        return anywhere<QPushButton>(QStringLiteral("community-dissolve-confirm"));
    }
};

TEST_F(CommunityDissolveTest, TheConfirmWaitsForTheTypedNameOrTheIdOfANamelessAcademy) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng"));
    CommunityListItem academy = *shown.community();
    // Blanks around the typed text are ignored, but its case is not: lamp does not confirm Lamp. A
    // name of blanks counts as no name, and then the id is asked for. An empty text never
    // confirms, not even for the name of two blanks, where comparing trimmed texts alone would
    // find a match.
    struct Case {
        const char *name;
        const char *typed;
        bool enabled;
    };
    const QList<Case> cases = {
        {"青灯书院", "青灯书院", true},  {"青灯书院", "  青灯书院  ", true}, {"Lamp", "lamp", false},
        {"青灯书院", "", false},         {"  ", "", false},                {"  ", "   ", false},
        {"", "c-qingdeng", true},       {"", " c-qingdeng ", true},       {"", "C-QINGDENG", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.typed);
        // Read as UTF-8 because the names hold Chinese characters, which the Latin-1 conversion
        // used for plain ids elsewhere would garble.
        academy.name = QString::fromUtf8(c.name);
        const auto result = startDetached(confirmAndDissolveCommunity(&shown, academy, runtime->services().get<CommunityRepository>()));
        QPushButton *confirm = typed(result, QString::fromUtf8(c.typed));
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->isEnabled(), c.enabled);
        QLineEdit *field = anywhere<QLineEdit>(QStringLiteral("community-dissolve-field"));
        // The hint names the id exactly when the name is blank after trimming, since the user
        // could not know otherwise what to type.
        EXPECT_EQ(field->placeholderText().contains(QStringLiteral("c-qingdeng")), QString::fromUtf8(c.name).trimmed().isEmpty());
        anywhere<QPushButton>(QStringLiteral("community-dissolve-cancel"))->click();
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        // The first star reaches the shared result and the second the value inside it, which is
        // there only once the dissolve has ended. Cancelling ends it with false.
        EXPECT_FALSE(**result);
    }
    EXPECT_EQ(count(QStringLiteral("DELETE"), QStringLiteral("/community/c-qingdeng")), 0);

    // A refusal without a message, then the dissolve.
    backEnd.script(QStringLiteral("DELETE"), QStringLiteral("/community/c-qingdeng"),
                   {Reply::json(409, Json{{"error", "busy"}, {"message", "Try again later"}})});
    academy.name = QStringLiteral("青灯书院");
    // The single scripted refusal is used up by the first round, so the second round reaches the
    // fake academy itself. This also shows that a failed dissolve can simply be started again. The
    // refusal shows the server's own message, not a general one.
    for (const bool succeeds : {false, true}) {
        const auto result = startDetached(confirmAndDissolveCommunity(&shown, academy, runtime->services().get<CommunityRepository>()));
        typed(result, QStringLiteral("青灯书院"))->click();
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        EXPECT_EQ(**result, succeeds);
        EXPECT_EQ(snacks().last(), succeeds ? QStringLiteral("Academy dissolved") : QStringLiteral("Try again later"));
    }
    // The fake back end no longer knows the academy, so the success message stands for a real
    // deletion.
    EXPECT_EQ(backEnd.community().byId(QStringLiteral("c-qingdeng")), nullptr);
}

} // namespace
