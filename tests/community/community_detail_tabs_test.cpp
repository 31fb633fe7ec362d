/*
 * Drives the community detail page through its members, works and submission flows against a fake
 * back end and, for submissions, a real story database in a temporary folder. A test opens the
 * page by its route, starts an action from a widget or as a detached task, and waits for a visible
 * effect such as a message, a button or a changed location. Requests can be held at the server,
 * which freezes an action halfway and makes the order of message, revision and reload observable.
 * Checks that something did not happen run the event loop for a short while first. Sign-in, clock
 * and workspace are set before the page that uses them is opened.
 */
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/story_published_revisions_table.h"
#include "data/database/database_worker.h"
#include "features/community/application/community_membership_revision.h"
#include "features/community/presentation/community_submit_work_picker.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/data/story_published_revision_created.h"
#include "features/story/data/story_repository.h"
#include "features/community/presentation/community_members_list.h"
#include "features/community/presentation/community_works_tab.h"
#include "features/cover/data/cover_file_storage.h"
#include "shared/domain/one_decimal.h"

#include "community_detail_fixture.h"
#include "manual_clock.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>

namespace inkvale::test {

namespace {

// The title repeats the id, so a test can tell works apart without further set-up. Flags and
// numbers keep the defaults of the type.
OnlineStoreWorkItem work(const char *id, const char *status = "listed", const char *serial = "ongoing") {
    OnlineStoreWorkItem item;
    item.id = QString::fromUtf8(id);
    item.title = item.id;
    item.status = QString::fromUtf8(status);
    item.serialStatus = QString::fromUtf8(serial);
    return item;
}

// Reduces a list to its ids in order, so that one comparison checks both selection and sequence.
QStringList ids(const QList<OnlineStoreWorkItem> &works) {
    QStringList list;
    for (const OnlineStoreWorkItem &item : works) list << item.id;
    return list;
}

} // namespace

class CommunityDetailTabsTest : public CommunityDetailFixture {
protected:
    // The path is given without the API prefix, which is added here. Passing `false` lifts the
    // hold for the path; the tests release requests already waiting in a separate call.
    void hold(const QString &path, bool held = true) { backEnd.server().setHeld(FakeBackEnd::basePath + path, held); }
    QWidget *sheet(const QString &key) const { return anywhere<QWidget>(key); }
    // Runs one of the page's member actions from the list, as its sheet would.
    void dispatch(CommunityDetailPage &shown, CommunityMemberMenuAction action, const QString &userId) {
        // An id that no loaded member has starts nothing, and the caller then notices only when
        // its wait times out. The task is detached, so this returns before the action has
        // finished.
        for (const CommunityMemberItem &member : shown.members()) {
            if (member.userId == userId) detachTask(shown.membersList(), shown.membersList()->_dispatchMemberAction(action, member));
        }
    }
    // The path of each request from `from` on.
    QStringList log(qsizetype from) const {
        QStringList paths;
        const QList<FakeRequest> all = backEnd.requests();
        // Method and path are joined into one string, so that a whole sequence of requests can be
        // compared with a plain list.
        for (qsizetype index = from; index < all.size(); ++index) paths << all.at(index).method + QLatin1Char(' ') + all.at(index).apiPath;
        return paths;
    }
};

TEST_F(CommunityDetailTabsTest, MuteShowsItsMessageBumpsTheRevisionThenReloads) {
    // The time has 123 milliseconds on purpose: an end time sent in whole seconds would differ
    // from the one expected below.
    auto manual = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7, 123), Qt::LocalTime).toMSecsSinceEpoch());
    clock = manual;
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng?tab=members"));
    ASSERT_TRUE(shown.showsContent());
    ASSERT_NE(shown.membersList(), nullptr);
    // The revision is compared relative to this value, because the counter may already have moved
    // in an earlier test of the same process.
    const qint64 revision = communityMembershipRevision().value();
    // Holds the reload but not the mute itself, whose path is longer. One held request therefore
    // means that the mute was answered and the reload has begun.
    hold(QStringLiteral("/community/c-qingdeng/members"));
    const qsizetype from = backEnd.requests().size();
    dispatch(shown, CommunityMemberMenuAction::mute, QStringLiteral("u-3003"));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // The message is up while the reload is still under way.
    EXPECT_EQ(snacks().last(), QStringLiteral("Member muted for 7 days"));
    EXPECT_EQ(communityMembershipRevision().value(), revision + 1);
    const FakeRequest mute = backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/members/u-3003/mute"));
    const QDateTime until = QDateTime::fromString(json::readString(*mute.json, "until"), Qt::ISODateWithMs);
    // Seven days are 7 x 24 x 60 x 60 x 1000 = 604,800,000 milliseconds, counted from the manual
    // clock, so the comparison can be exact.
    EXPECT_EQ(until.toMSecsSinceEpoch(), manual->nowMs() + 604'800'000LL);
    // The filter keeps paths that contain the members path, which matches both the mute and the
    // reload, and drops unrelated requests from the same time span.
    const QStringList order = log(from).filter(QStringLiteral("/community/c-qingdeng/members"));
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(order, (QStringList{"POST /community/c-qingdeng/members/u-3003/mute", "GET /community/c-qingdeng/members"}));
    // The hold is lifted before the waiting request is let go, so that a later reload, such as the
    // one after the unmute, is not caught again.
    hold(QStringLiteral("/community/c-qingdeng/members"), false);
    backEnd.server().release(0);
    ASSERT_TRUE(waitUntil([&] { return !shown.isLoading(); }));
    EXPECT_EQ(backEnd.community().byId(QStringLiteral("c-qingdeng"))->member(QStringLiteral("u-3003"))->status, QStringLiteral("muted"));

    // Unmuting sends a null end.
    dispatch(shown, CommunityMemberMenuAction::unmute, QStringLiteral("u-3003"));
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("Member unmuted")) && !shown.isLoading(); }));
    // The key has to be present with a null value; a body without `until` would not be equal to
    // this one.
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/members/u-3003/mute")).json,
              (Json{{"until", nullptr}}));
    // One step for the mute and one for the unmute, so neither the reload nor the message adds a
    // step of its own.
    EXPECT_EQ(communityMembershipRevision().value(), revision + 2);
}

// Both actions ask before they send. Removal is followed through refusal and consent, and the role
// change shows the opposite order to muting: its message waits for the reload.
TEST_F(CommunityDetailTabsTest, RemoveAsksFirstAndRoleChangeSpeaksOnlyAfterTheReload) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng?tab=members"));
    ASSERT_TRUE(shown.showsContent());
    // Declined: nothing sent, nothing said.
    dispatch(shown, CommunityMemberMenuAction::remove, QStringLiteral("u-3003"));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("community-member-remove-cancel")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("community-member-remove-cancel"))->click();
    // The condition never holds, so this simply lets events run for 50 ms. A request sent by
    // mistake would have gone out by then; checking at once could pass too early.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(count(QStringLiteral("DELETE"), QStringLiteral("/community/c-qingdeng/members/u-3003")), 0);
    EXPECT_TRUE(snacks().isEmpty());

    dispatch(shown, CommunityMemberMenuAction::remove, QStringLiteral("u-3003"));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("community-member-remove-accept")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("community-member-remove-accept"))->click();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("Member removed")) && !shown.isLoading(); }));
    bool gone = true;
    // The member must be gone from the page's data and, in the check after it, from the list's
    // widgets as well, since the two could drift apart.
    for (const CommunityMemberItem &member : shown.members()) gone = gone && member.userId != QStringLiteral("u-3003");
    EXPECT_TRUE(gone);
    EXPECT_EQ(shown.membersList()->cell(QStringLiteral("u-3003")), nullptr);

    // The role change: the reload is held, and nothing is said until it ends.
    dispatch(shown, CommunityMemberMenuAction::makeEditor, QStringLiteral("u-3004"));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("community-member-role-accept")) != nullptr; }));
    // Set after the dialog is up and before it is accepted, so the request it catches is the
    // reload that follows the role change.
    hold(QStringLiteral("/community/c-qingdeng/members"));
    // Read after the removal above, so that an effect of the removal is not taken for one of the
    // role change.
    const qint64 revision = communityMembershipRevision().value();
    anywhere<QPushButton>(QStringLiteral("community-member-role-accept"))->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // The role has been sent and the reload is waiting, yet nothing is announced. Muting shows its
    // message at this same point.
    EXPECT_FALSE(snacks().contains(QStringLiteral("Role updated")));
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/members/u-3004/role")).json,
              (Json{{"role", "editor"}}));
    hold(QStringLiteral("/community/c-qingdeng/members"), false);
    backEnd.server().release(0);
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("Role updated")); }));
    // A role change leaves the membership revision alone, in contrast to muting and unmuting.
    EXPECT_EQ(communityMembershipRevision().value(), revision);
}

// The scripted 403 carries a readable message, which is shown as it is. After a refusal neither
// the revision of the list nor a fresh load is wanted: the members stay as they were.
TEST_F(CommunityDetailTabsTest, ARefusalShowsTheServersMessageAndReloadsNothing) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng?tab=members"));
    ASSERT_TRUE(shown.showsContent());
    const QList<CommunityMemberItem> before = shown.members();
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/members/u-3003/mute"),
                   {FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("没有权限。"))});
    const qsizetype loads = count(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/members"));
    dispatch(shown, CommunityMemberMenuAction::mute, QStringLiteral("u-3003"));
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("没有权限。")); }));
    // The message is already up, so a reload started after it needs this short span to show itself
    // in the count.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/members")), loads);
    EXPECT_EQ(shown.members(), before);
}

TEST_F(CommunityDetailTabsTest, TheTransferSentenceFollowsTheLanguage) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng?tab=members"));
    ASSERT_TRUE(shown.showsContent());
    dispatch(shown, CommunityMemberMenuAction::transferPrimaryOwner, QStringLiteral("u-3003"));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QLabel>(QStringLiteral("community-member-transfer-body")) != nullptr; }));
    // The ending is what is compared, from the blank line on; the text before it is left open.
    EXPECT_TRUE(anywhere<QLabel>(QStringLiteral("community-member-transfer-body"))
                    ->text()
                    .endsWith(QStringLiteral("\n\nThe recipient becomes the sole primary owner, and the previous primary owner "
                                             "becomes a regular member. Confirm this transfer.")));
    anywhere<QPushButton>(QStringLiteral("community-member-transfer-cancel"))->click();
    // Gives a transfer sent by mistake time to arrive, and the cancelled dialog time to go before
    // the same object name is looked up again in Chinese.
    waitUntil([] { return false; }, 30);
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/transfer-owner")), 0);
    {
        // The page was opened before the language changed, so the sentence has to be chosen when
        // the dialog is made and not when the page is.
        const LocaleScope chinese{QStringLiteral("zh")};
        dispatch(shown, CommunityMemberMenuAction::transferPrimaryOwner, QStringLiteral("u-3003"));
        ASSERT_TRUE(waitUntil([&] { return anywhere<QLabel>(QStringLiteral("community-member-transfer-body")) != nullptr; }));
        EXPECT_TRUE(anywhere<QLabel>(QStringLiteral("community-member-transfer-body"))
                        ->text()
                        .endsWith(QStringLiteral("\n\n转移后，对方成为唯一主院长，原主院长自动降为普通成员。请确认要转移书院管理权。")));
        anywhere<QPushButton>(QStringLiteral("community-member-transfer-cancel"))->click();
    }
}

TEST_F(CommunityDetailTabsTest, FollowChangesTheMemberInPlaceAndSignedOutLeadsToSignIn) {
    // No one is signed in yet. The follow has to turn into a visit to the login page and must not
    // send a request first.
    CommunityDetailPage &outside = openLoaded(QStringLiteral("/community/c-night?tab=members"));
    ASSERT_TRUE(outside.showsContent());
    detachTask(&outside, outside._setMemberFollow(outside.members().first(), true));
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/login")); }));
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/social/store/authors/") + outside.members().first().userId + QStringLiteral("/follow")), 0);
    // Leaves the login page again before the signed-in half of the test opens its own page.
    navigator->router()->pop();

    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-night?tab=members"));
    ASSERT_TRUE(shown.showsContent());
    // Visibility is asked relative to the list, so the answer does not depend on whether the
    // surrounding window is showing at the moment.
    EXPECT_TRUE(shown.membersList()->readOnlyBanner()->isVisibleTo(shown.membersList()));
    CommunityMemberItem reader;
    // Takes a copy from before the follow; its id and nickname are used after the page has changed
    // its own entry.
    for (const CommunityMemberItem &member : shown.members()) {
        if (member.userId == QStringLiteral("u-1002")) reader = member;
    }
    ASSERT_FALSE(reader.isFollowed);
    const qsizetype loads = count(QStringLiteral("GET"), QStringLiteral("/community/c-night/members"));
    detachTask(&shown, shown._setMemberFollow(reader, true));
    ASSERT_TRUE(waitUntil([&] {
        // The list is read afresh on each try, since the change appears in the page's data and not
        // in the copy taken above.
        for (const CommunityMemberItem &member : shown.members()) {
            if (member.userId == reader.userId) return member.isFollowed;
        }
        return false;
    }));
    // This member has no picture, and the follow says so with an explicit null. The message route
    // further down leaves its picture parameter out instead.
    EXPECT_EQ(backEnd.last(QStringLiteral("PUT"), QStringLiteral("/social/store/authors/u-1002/follow")).json,
              (Json{{"appId", "plumet"}, {"authorName", json::toStd(reader.nickname)}, {"authorAvatar", nullptr}}));
    // The same number of loads as before shows that the entry was changed in place, without asking
    // for the list again.
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/community/c-night/members")), loads);
    QWidget *cell = shown.membersList()->cell(QStringLiteral("u-1002"));
    ASSERT_NE(cell, nullptr);
    auto *message = cell->findChild<QPushButton *>(QStringLiteral("community-member-message"));
    ASSERT_NE(message, nullptr);
    message->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/messages/private/u-1002")); }));
    EXPECT_TRUE(location().contains(QStringLiteral("peerName=")));
    EXPECT_FALSE(location().contains(QStringLiteral("peerAvatarUrl")));
}

// Works on the tab's static functions with made-up items, so no page or server is needed: which
// works are visible, which badge and operations they get, and how their numbers read.
TEST(CommunityWorksTabTest, VisibilityFiltersBadgesAndOperations) {
    const LocaleScope english{QStringLiteral("en")};
    OnlineStoreWorkItem pinnedDelisted = work("pd", "delisted");
    pinnedDelisted.isPinned = true;
    // Between them the items have an ongoing, a completed, a blank and a paused serial state, plus
    // a plain and a pinned delisted work.
    const QList<OnlineStoreWorkItem> works = {work("a"), work("b", "listed", "completed"), work("c", "listed", ""),
                                              work("d", "listed", "paused"), work("x", "delisted"), pinnedDelisted};
    struct Row {
        bool canReview;
        bool filters;
        int filter;
        // Delisted works appear for reviewers alone. Filter 1 keeps what is not completed, so
        // blank and paused states count as well; filter 2 keeps the completed. With filters off
        // the number is ignored, and an unknown number such as 7 hides nothing. The order stays as
        // given, and a pinned work is not moved forward.
        QStringList expected;
    } rows[] = {
        {false, true, 0, {"a", "b", "c", "d"}}, {true, true, 0, {"a", "b", "c", "d", "x", "pd"}},
        {false, true, 1, {"a", "c", "d"}},      {false, true, 2, {"b"}},
        {false, false, 2, {"a", "b", "c", "d"}}, {true, true, 7, {"a", "b", "c", "d", "x", "pd"}},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(ids(CommunityWorksTab::visibleWorks(works, row.canReview, row.filters, row.filter)), row.expected)
            << row.canReview << row.filters << row.filter;
    }
    // Pinned outranks delisted, delisted outranks the serial state, and a blank state reads as
    // ongoing.
    EXPECT_EQ(CommunityWorksTab::badgeText(pinnedDelisted), QStringLiteral("Pinned"));
    EXPECT_EQ(CommunityWorksTab::badgeText(work("x", "delisted")), QStringLiteral("Delisted"));
    EXPECT_EQ(CommunityWorksTab::badgeText(work("b", "listed", "completed")), QStringLiteral("Completed"));
    EXPECT_EQ(CommunityWorksTab::badgeText(work("c", "listed", "")), QStringLiteral("Ongoing"));
    using O = CommunityWorkOperation;
    OnlineStoreWorkItem featuredPinned = work("f");
    featuredPinned.isDailyPick = true;
    featuredPinned.isPinned = true;
    // Each flag swaps an operation for its opposite and leaves the order unchanged. Once a work is
    // delisted, relisting is the sole choice, even if it is still pinned.
    EXPECT_EQ(CommunityWorksTab::operationsFor(work("a")), (QList<O>{O::feature, O::pin, O::delist}));
    EXPECT_EQ(CommunityWorksTab::operationsFor(featuredPinned), (QList<O>{O::unfeature, O::unpin, O::delist}));
    EXPECT_EQ(CommunityWorksTab::operationsFor(pinnedDelisted), (QList<O>{O::relist}));
    // Counts and ratings: ties round up on the exact value.
    const std::pair<qint64, const char *> counts[] = {{9999, "9999"}, {10000, "1.0万"}, {12345, "1.2万"}, {12500, "1.3万"}};
    for (const auto &[count, text] : counts) EXPECT_EQ(CommunityWorksTab::compactCount(count), QString::fromUtf8(text)) << count;
    // A double holds 1.25 exactly, so it is a true tie and becomes 1.3. The stored value of 1.15
    // lies slightly below the tie and gives 1.1; 4.05 and 9.95 behave alike, and 0.05 is stored
    // slightly above and gives 0.1. A negative tie moves away from zero, so -1.25 becomes -1.3.
    const std::pair<double, const char *> decimals[] = {{1.25, "1.3"}, {1.15, "1.1"}, {4.05, "4.0"}, {9.95, "9.9"},
                                                        {0.05, "0.1"}, {9.96, "10.0"}, {-1.25, "-1.3"}, {0, "0.0"}};
    for (const auto &[value, text] : decimals) EXPECT_EQ(formatOneDecimal(value), QString::fromUtf8(text)) << value;
    OnlineStoreWorkItem rated = work("r");
    rated.rating = 4.25;
    // Without readers the view count stands in, hence 1.2万 below. The rating 4.25 is an exact tie
    // and shows as 4.3.
    rated.readerCount = 0;
    rated.viewCount = 12345;
    EXPECT_EQ(CommunityWorksTab::subtitle(rated), QStringLiteral("4.3 · 1.2万 reads"));
    // A rating of zero means no rating and is left out with its separator. Three readers now take
    // the place of the 12,345 views.
    rated.rating = 0;
    rated.readerCount = 3;
    EXPECT_EQ(CommunityWorksTab::subtitle(rated), QStringLiteral("3 reads"));
}

// Follows one reviewer through featuring, delisting and a refused pin. Every operation first asks
// for a reason, and the page's two lists change after the server has agreed.
TEST_F(CommunityDetailTabsTest, AReviewersOperationsFollowTheServerAndARefusalChangesNothing) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng?tab=works"));
    ASSERT_TRUE(shown.showsContent());
    ASSERT_NE(shown.worksTab(), nullptr);
    // The delisted work is shown to the owner, with its badge, and may only be relisted.
    const QStringList shownIds = ids(shown.worksTab()->shown());
    EXPECT_TRUE(shownIds.contains(QStringLiteral("s-008")));
    // Feature s-003: a blank reason cannot be confirmed; a reason sends the one field, then "reason".
    OnlineStoreWorkItem third;
    // Copies the entry, because the page's own list changes while the operation runs.
    for (const OnlineStoreWorkItem &item : shown.works()) {
        if (item.id == QStringLiteral("s-003")) third = item;
    }
    ASSERT_FALSE(third.isDailyPick);
    detachTask(&shown, shown._operateCommunityWork(third, CommunityWorkOperation::feature));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("community-work-reason-confirm")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("community-work-reason-confirm"))->click();
    // The field is still empty, so the click must have no effect; the short wait would let a wrong
    // request reach the count.
    waitUntil([] { return false; }, 30);
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/social/store/s-003")), 0);
    auto *field = anywhere<QPlainTextEdit>(QStringLiteral("community-work-reason-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasFocus() || QApplication::focusWidget() == field);
    field->insertPlainText(QStringLiteral("   "));
    EXPECT_FALSE(anywhere<QPushButton>(QStringLiteral("community-work-reason-confirm"))->isEnabled());
    // The field now holds three spaces, the text and one more space. The request below carries
    // just the text, so the reason is trimmed before it is sent.
    field->insertPlainText(QStringLiteral("月度推荐 "));
    anywhere<QPushButton>(QStringLiteral("community-work-reason-confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("Updated: Feature")); }));
    const FakeRequest put = backEnd.last(QStringLiteral("PUT"), QStringLiteral("/social/store/s-003"));
    // Compared as text, so an extra field in the body would fail here, not just a wrong value.
    EXPECT_EQ(put.json->dump(), R"({"isRecommended":true,"reason":"月度推荐"})");
    // A newly featured work goes to the front of the featured list.
    EXPECT_EQ(shown.featuredWorks().first().id, QStringLiteral("s-003"));

    // Delist: gone from the featured list, kept and marked in the works list.
    OnlineStoreWorkItem featured = shown.featuredWorks().first();
    detachTask(&shown, shown._operateCommunityWork(featured, CommunityWorkOperation::delist));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPlainTextEdit>(QStringLiteral("community-work-reason-field")) != nullptr; }));
    anywhere<QPlainTextEdit>(QStringLiteral("community-work-reason-field"))->insertPlainText(QStringLiteral("重复"));
    anywhere<QPushButton>(QStringLiteral("community-work-reason-confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("Updated: Delist")); }));
    EXPECT_FALSE(ids(shown.featuredWorks()).contains(QStringLiteral("s-003")));
    bool marked = false;
    // The entry must still be there with its new status; dropping it would leave the reviewer
    // nothing to relist.
    for (const OnlineStoreWorkItem &item : shown.works()) marked = marked || (item.id == QStringLiteral("s-003") && item.status == QStringLiteral("delisted"));
    EXPECT_TRUE(marked);

    // Relisting a work no longer in the list puts it at the front.
    OnlineStoreWorkItem hidden;
    for (const OnlineStoreWorkItem &item : shown.works()) {
        if (item.id == QStringLiteral("s-008")) hidden = item;
    }
    QList<OnlineStoreWorkItem> without;
    // The reviewer's list still contains s-008, so a list without it is built by hand and passed
    // to the static helper to reach the insertion case.
    for (const OnlineStoreWorkItem &item : shown.works()) {
        if (item.id != QStringLiteral("s-008")) without << item;
    }
    EXPECT_EQ(CommunityDetailPage::_upsertWork(without, hidden).first().id, QStringLiteral("s-008"));

    // A refusal: its message, both lists untouched.
    const QList<OnlineStoreWorkItem> works = shown.works();
    const QList<OnlineStoreWorkItem> featuredBefore = shown.featuredWorks();
    // The reply is scripted for s-001, while the call below takes the first work of the page. The
    // two must stay the same work, or the refusal would never be met.
    backEnd.script(QStringLiteral("PUT"), QStringLiteral("/social/store/s-001"),
                   {FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("没有权限管理该作品。"))});
    detachTask(&shown, shown._operateCommunityWork(shown.works().first(), CommunityWorkOperation::pin));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPlainTextEdit>(QStringLiteral("community-work-reason-field")) != nullptr; }));
    anywhere<QPlainTextEdit>(QStringLiteral("community-work-reason-field"))->insertPlainText(QStringLiteral("试试"));
    anywhere<QPushButton>(QStringLiteral("community-work-reason-confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("没有权限管理该作品。")); }));
    EXPECT_EQ(shown.works(), works);
    EXPECT_EQ(shown.featuredWorks(), featuredBefore);
}

TEST_F(CommunityDetailTabsTest, TheFloatingButtonFollowsTabAndRights) {
    signIn();
    CommunityDetailPage &night = openLoaded(QStringLiteral("/community/c-night"));
    ASSERT_TRUE(night.showsContent());
    struct Row {
        CommunityDetailTab tab;
        const char *fab;
    } rows[] = {{CommunityDetailTab::activity, "community-post-fab"},
                {CommunityDetailTab::works, "community-submit-fab"},
                {CommunityDetailTab::featured, nullptr},
                {CommunityDetailTab::members, nullptr}};
    for (const Row &row : rows) {
        // One page is used for all rows, so the button has to be replaced or removed on each
        // change of tab and cannot be settled once at opening.
        night.selectTab(row.tab);
        if (row.fab) {
            ASSERT_NE(night.primaryFab(), nullptr) << int(row.tab);
            EXPECT_EQ(night.primaryFab()->objectName(), QString::fromUtf8(row.fab));
            EXPECT_FALSE(night.primaryFab()->accessibleName().isEmpty());
        } else {
            EXPECT_EQ(night.primaryFab(), nullptr) << int(row.tab);
        }
    }
    // A member without the review right: no operations on a long press.
    EXPECT_FALSE(bool(night.worksTab()->inputs().onOperations) && night.worksTab()->inputs().canReview);
    navigator->router()->pop();

    // Signed out in a private academy's works: no right, no button.
    session->signOut();
    CommunityDetailPage &outside = openLoaded(QStringLiteral("/community/c-night?tab=works"));
    ASSERT_TRUE(outside.showsContent());
    EXPECT_EQ(outside.primaryFab(), nullptr);
}

// A story database in a temporary folder with works in every state a picker must tell apart.
class CommunitySubmitPickerTest : public CommunityDetailTabsTest {
protected:
    void SetUp() override {
        CommunityDetailTabsTest::SetUp();
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        // Waits until the database is open, so the repositories built on it next never meet one
        // that is still being prepared.
        blockingWait(database->ensureOpen());
        stories = std::make_shared<StoryRepository>(database, createPlatformChapterDocumentStore());
        local = std::make_shared<StoryWorkspaceRepository>(database, stories);
    }
    // Undoes the set-up from the outside in: first the base with what it opened, then the
    // repositories, and the database they work on last.
    void TearDown() override {
        CommunityDetailTabsTest::TearDown();
        local.reset();
        stories.reset();
        blockingWait(database->close());
    }
    // Makes a work and, if asked, a published revision of it. Archiving or deleting is left to the
    // test, which gets the id back for that purpose.
    QString add(const QString &title, const QString &summary, bool publish) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.summary = summary;
        const PlumetWork created = blockingWait(local->createWork(draft));
        if (publish) blockingWait(stories->createPublishedRevision(created.id));
        return created.id;
    }

    // Declared first and so destroyed last: the folder is still there while the objects that keep
    // files in it are destroyed.
    TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryRepository> stories;
    std::shared_ptr<StoryWorkspaceRepository> local;
};

TEST_F(CommunitySubmitPickerTest, OffersOnlyActivePublishedWorksAndOpensTheSubmission) {
    const QString published = add(QStringLiteral("已发布"), QStringLiteral("一段简介"), true);
    const QString archived = add(QStringLiteral("已归档"), QString(), true);
    const QString trashed = add(QStringLiteral("回收站"), QString(), true);
    add(QStringLiteral("草稿"), QString(), false);
    const QString bare = add(QStringLiteral("无简介"), QString(), true);
    blockingWait(local->archiveWork(archived));
    blockingWait(local->deleteWork(trashed));
    QStringList offered;
    for (const PlumetWork &item : blockingWait(communitySubmittableWorks(local))) offered << item.id;
    // Archived and deleted works are left out although both were published, and so is the draft. A
    // missing summary is no obstacle. Sets are compared because the order is not part of this
    // check.
    EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()), (QSet<QString>{published, bare}));

    workspace = local;
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng?tab=works"));
    ASSERT_TRUE(shown.showsContent());
    ASSERT_NE(shown.primaryFab(), nullptr);
    shown.primaryFab()->click();
    // Waits for the row of the work without a summary, which also proves that the picker has
    // filled its list before the archived one is looked for.
    ASSERT_TRUE(waitUntil([&] { return anywhere<QWidget>(QStringLiteral("picker-work-") + bare) != nullptr; }));
    EXPECT_EQ(anywhere<QWidget>(QStringLiteral("picker-work-") + archived), nullptr);
    auto *summary = anywhere<QWidget>(QStringLiteral("picker-work-") + bare)->findChild<QLabel *>(QStringLiteral("picker-work-summary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("No introduction yet"));
    // No cover: the genre's stand-in, nothing read.
    auto *cover = anywhere<QWidget>(QStringLiteral("picker-work-") + published)->findChild<CommunityPickerWorkCover *>();
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(cover->fallback(), nullptr);
    EXPECT_EQ(cover->fallback()->genre(), PlumetGenre::longNovel);
    // Calls the row's tap directly, without mouse events, so the result does not depend on where
    // the row is laid out.
    qobject_cast<SharedInkBox *>(anywhere<QWidget>(QStringLiteral("picker-work-") + published))->tapped();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/social/submit-work/")); }));
    // The route carries both the chosen work and the community the page belongs to, so the
    // submission knows its target.
    EXPECT_EQ(location(), QStringLiteral("/social/submit-work/") + published + QStringLiteral("?communityId=c-qingdeng"));
}

TEST_F(CommunitySubmitPickerTest, DismissedOpensNothingAndWithoutWorksTheNoticeLeadsToTheBookshelf) {
    add(QStringLiteral("已发布"), QString(), true);
    workspace = local;
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng?tab=works"));
    ASSERT_TRUE(shown.showsContent());
    const QString here = location();
    shown.primaryFab()->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QWidget>(QStringLiteral("community-submit-work-picker")) != nullptr; }));
    AppSheetFrame *frame = AppSheetFrame::topmostIn(navigator->window());
    ASSERT_NE(frame, nullptr);
    // Closes the sheet without a choice, which must leave the location as it was.
    frame->reject();
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(location(), here);

    // The list is fetched once before the loop, so deleting its works does not disturb the
    // iteration. Afterwards the same button has nothing to offer and shows the notice instead of
    // the picker.
    for (const PlumetWork &item : blockingWait(local->watchActiveWorks()->first())) blockingWait(local->deleteWork(item.id));
    shown.primaryFab()->click();
    ASSERT_TRUE(waitUntil([&] { return !AppSnackBar::persistentTexts(&shown).isEmpty(); }));
    EXPECT_EQ(AppSnackBar::persistentTexts(&shown).first(), QStringLiteral("You don't have a work to submit yet."));
    QPushButton *action = nullptr;
    // The button is searched for by its text among the visible ones, so a hidden button with the
    // same words is not clicked by mistake.
    for (QPushButton *button : navigator->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text() == QStringLiteral("Go to library")) action = button;
    }
    ASSERT_NE(action, nullptr);
    action->click();
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/home"); }));
}

// A stored thumbnail is decoded on a worker within the picture limits: one too wide to decode
// shows the genre's stand-in instead.
TEST_F(CommunitySubmitPickerTest, AStoredThumbnailIsDecodedOnAWorkerWithinThePictureLimits) {
    const QString folder = root.path();
    // A second repository over the same database, this time with a place to store cover files. It
    // writes into the test's temporary folder.
    auto covered = std::make_shared<StoryWorkspaceRepository>(database, stories,
                                                              std::make_shared<CoverFileStorage>([folder] { return folder; }));
    struct Row {
        const char *name;
        QSize size;
        bool shown;
    };
    // The refused picture has 9000 x 4 = 36,000 pixels, which is little in total, so it is the
    // width that must stop it and not the area.
    for (const Row &row : {Row{"a thumbnail", QSize(60, 80), true}, Row{"wider than the limit", QSize(9000, 4), false}}) {
        SCOPED_TRACE(row.name);
        PlumetWorkDraft draft;
        draft.title = QString::fromUtf8(row.name);
        const PlumetWork created = blockingWait(covered->createWork(draft));
        WorkCoverSave save;
        save.workId = created.id;
        save.coverId = created.id + QStringLiteral("_1");
        save.designJson = QStringLiteral("{}");
        save.imagePng = pngBytes(row.size, Qt::darkCyan);
        save.thumbnailPng = save.imagePng;
        blockingWait(covered->saveWorkCover(save));
        // Reads the work again, because `created` dates from before the cover was saved and does
        // not know about it.
        const std::optional<PlumetWork> work = blockingWait(covered->getWork(created.id));
        ASSERT_TRUE(work);
        CommunityPickerWorkCover cover(*work, covered);
        // Holds right after construction, since the decoding has been handed to a worker. The
        // result is looked at once reading has ended, and the refused picture has to end it too.
        EXPECT_TRUE(cover.isReading());
        ASSERT_TRUE(waitUntil([&] { return !cover.isReading(); }));
        EXPECT_EQ(cover.showsThumbnail(), row.shown);
        EXPECT_EQ(cover.fallback() != nullptr, !row.shown);
    }
}

TEST(CommunityPickerCoverTest, AnUnknownGenreOrAMissingStorageShowsTheGenreStandIn) {
    PlumetWork unknown;
    unknown.id = QStringLiteral("w");
    unknown.primaryGenre = QStringLiteral("no-such-genre");
    unknown.coverUri = QStringLiteral("/dev/zero");
    CommunityPickerWorkCover cover(unknown, nullptr);
    ASSERT_NE(cover.fallback(), nullptr);
    // A genre name that is not known falls back to the long novel, like a work without a genre.
    EXPECT_EQ(cover.fallback()->genre(), PlumetGenre::longNovel);
    EXPECT_FALSE(cover.isReading());
    EXPECT_EQ(CommunityPickerCoverFallback::colorOf(PlumetGenre::ebook), QColor(0xDD, 0x7A, 0x33));
}

} // namespace inkvale::test

namespace inkvale::test {

// The page scrolls as one: each tab makes it as tall as that tab, never as the tallest one, and
// a tall tab's cells keep their height instead of being squeezed over each other.
TEST_F(CommunityDetailTabsTest, ThePageIsAsTallAsTheTabShown) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng"));
    ASSERT_TRUE(shown.showsContent());
    QScrollArea *scroll = shown.scrollArea();
    // Runs pending events before measuring, because a change of tab may settle its layout later
    // and the old height would be read otherwise.
    const auto contentHeight = [&] {
        QCoreApplication::processEvents();
        return scroll->widget()->height();
    };
    const int activity = contentHeight();
    // The height comes from the content's own minimum, so the shortest tab is not stretched beyond
    // what it needs.
    EXPECT_EQ(activity, scroll->widget()->minimumHeight());
    shown.selectTab(CommunityDetailTab::works);
    EXPECT_GT(contentHeight(), activity);
    shown.selectTab(CommunityDetailTab::members);
    QList<QWidget *> cells;
    for (const CommunityMemberItem &member : shown.membersList()->visible()) cells << shown.membersList()->cell(member.userId);
    // Guards the fixed positions used below: 0, 2 and 3 have to exist.
    ASSERT_GE(cells.size(), 7);
    EXPECT_GT(contentHeight(), activity);
    QCoreApplication::processEvents();
    for (QWidget *cell : cells) {
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->height(), 204);
    }
    // The fourth cell starts a row below the first, a whole cell further down; English texts
    // never widen the three columns past the page.
    EXPECT_GE(cells.at(3)->y() - cells.at(0)->y(), 204);
    // The right edge of the third cell, the last of its row, is translated into page coordinates
    // and must lie within the visible width.
    EXPECT_LE(cells.at(2)->mapTo(&shown, QPoint(cells.at(2)->width(), 0)).x(), shown.scrollArea()->viewport()->width());
    shown.selectTab(CommunityDetailTab::activity);
    // Going back has to shrink the page again; a height that only grew would leave an empty
    // stretch below the short tab.
    EXPECT_EQ(contentHeight(), activity);
}

// Closed while the server holds a member action's or a work operation's answer: the late
// answer shows nothing and reloads nothing.
TEST_F(CommunityDetailTabsTest, ClosedWhileAnActionWaitsTheLateAnswerTouchesNothing) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng?tab=members"));
    ASSERT_TRUE(shown.showsContent());
    // Both answers are held by their exact paths, so two different actions are waiting at the same
    // moment when the page closes.
    hold(QStringLiteral("/community/c-qingdeng/members/u-3003/mute"));
    hold(QStringLiteral("/social/store/s-001"));
    dispatch(shown, CommunityMemberMenuAction::mute, QStringLiteral("u-3003"));
    detachTask(&shown, shown._operateCommunityWork(shown.works().first(), CommunityWorkOperation::pin));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPlainTextEdit>(QStringLiteral("community-work-reason-field")) != nullptr; }));
    anywhere<QPlainTextEdit>(QStringLiteral("community-work-reason-field"))->insertPlainText(QStringLiteral("置顶"));
    anywhere<QPushButton>(QStringLiteral("community-work-reason-confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    // Counted before closing, so a reload caused by the late answers would show as a difference.
    const qsizetype loads = count(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/members"));
    // From here on the test looks at the back end and the messages and no longer touches `shown`.
    ASSERT_TRUE(closePage());
    hold(QStringLiteral("/community/c-qingdeng/members/u-3003/mute"), false);
    hold(QStringLiteral("/social/store/s-001"), false);
    // Lets both answers go with nobody left to receive them. The tasks were tied to the page and
    // its list, and have to end quietly.
    backEnd.server().releaseAll();
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(snacks().isEmpty());
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/members")), loads);
    // The mute did take effect on the server. Closing the page drops the reaction to the answer
    // and does not take back the request.
    EXPECT_EQ(backEnd.community().byId(QStringLiteral("c-qingdeng"))->member(QStringLiteral("u-3003"))->status, QStringLiteral("muted"));
}

// Goes the whole way by clicks, from the member's button through the sheet to the request, where
// the other tests start the action directly.
TEST_F(CommunityDetailTabsTest, TheSheetsRowRunsItsAction) {
    signIn();
    CommunityDetailPage &shown = openLoaded(QStringLiteral("/community/c-qingdeng?tab=members"));
    ASSERT_TRUE(shown.showsContent());
    auto *more = shown.membersList()->findChild<QToolButton *>(QStringLiteral("community-member-actions-u-3003"));
    ASSERT_NE(more, nullptr);
    more->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QAbstractButton>(QStringLiteral("community-member-action-mute")) != nullptr; }));
    anywhere<QAbstractButton>(QStringLiteral("community-member-action-mute"))->click();
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/members/u-3003/mute")) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("Member muted for 7 days")); }));
    // Closing the sheet must not take the page with it, so the location is still the community's.
    EXPECT_TRUE(location().startsWith(QStringLiteral("/community/c-qingdeng")));
}

} // namespace inkvale::test
