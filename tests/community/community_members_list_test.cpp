/*
 * Checks the community member list from its pure rules up to the live widget. The first two tests
 * feed hand-made members to static functions of CommunityMembersList and compare whole lists, so
 * both content and order count. The third pins cell heights and avatar initials to exact numbers.
 * The last builds a real list whose follow callback hangs on a signal, which lets the test look at
 * the busy state before releasing it.
 */
#include "app/theme_service.h"
#include "features/community/presentation/community_avatar.h"
#include "features/community/presentation/community_members_list.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

namespace inkvale::test {

namespace {

// joinedMinute is the minute after midnight UTC on one fixed day, so a larger number means a later
// joining; QTime accepts only 0 to 59. The nickname is derived from the id, "m1" giving "N-m1",
// and fields not set here, such as status, keep their defaults.
CommunityMemberItem member(const char *id, const char *role, int joinedMinute, qint64 works = 0, qint64 followers = 0) {
    CommunityMemberItem item;
    item.userId = QString::fromUtf8(id);
    item.nickname = QStringLiteral("N-") + item.userId;
    item.role = QString::fromUtf8(role);
    item.joinedAt = QDateTime(QDate(2026, 1, 1), QTime(0, joinedMinute), Qt::UTC);
    item.workCount = works;
    item.followerCount = followers;
    return item;
}

QStringList ids(const QList<CommunityMemberItem> &members) {
    QStringList list;
    for (const CommunityMemberItem &item : members) list << item.userId;
    return list;
}

} // namespace

// All members joined at different minutes, so no expected order rests on a tie in joining time.
// With the filter "all", m2 (minute 0), m1 (1) and x (3) share the lowest weight and follow by
// joining time. With "active", works decide first: x has 5, e1 and m1 both have 3 and are split by
// 9 against 1 followers, and po comes last with 1. "newMembers" ignores the role and runs from
// minute 9 down to 0.
TEST(CommunityMembersListTest, OrdersByWeightThenJoiningAndFiltersActiveAndNew) {
    const QList<CommunityMemberItem> members = {
        member("m1", "member", 1, 3, 1), member("e1", "editor", 5, 3, 9), member("o2", "owner", 2, 0, 50),
        member("m2", "member", 0, 0, 99), member("po", "owner", 9, 1, 0),  member("x", "moderator", 3, 5, 0),
    };
    struct Row {
        CommunityMemberFilter filter;
        QStringList expected;
    } rows[] = {
        // The primary owner first although another owner joined earlier; "moderator" counts as a member.
        {CommunityMemberFilter::all, {"po", "o2", "e1", "m2", "m1", "x"}},
        // Members without works are left out however many followers; equal works by followers.
        {CommunityMemberFilter::active, {"x", "e1", "m1", "po"}},
        {CommunityMemberFilter::newMembers, {"po", "e1", "x", "o2", "m1", "m2"}},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(ids(CommunityMembersList::visibleMembers(members, QStringLiteral("po"), row.filter)), row.expected) << int(row.filter);
    }
    // Fifty with the same joining time keep their order.
    QList<CommunityMemberItem> same;
    // The byte array behind constData() lives until the end of the full expression, and member()
    // copies the text before that. The owner id "nobody" matches no one, so all fifty tie on every
    // key and only a stable sort passes. A handful of entries could keep their order by luck,
    // since common sort implementations treat short ranges differently.
    for (int index = 0; index < 50; ++index) same << member(QString::number(index).toUtf8().constData(), "member", 7);
    EXPECT_EQ(ids(CommunityMembersList::sortedMembers(same, QStringLiteral("nobody"))), ids(same));
}

// Lists are compared with their order, so moving a menu entry fails a row just as dropping one
// does. The moderator is offered both makeEditor and makeMember because the stored role is neither
// of the two, and for a muted member unmute takes the very place of mute.
TEST(CommunityMembersListTest, OffersTheActionsOfTheTableToEachKindOfMember) {
    using A = CommunityMemberMenuAction;
    CommunityMemberItem muted = member("mu", "member", 1);
    muted.status = QStringLiteral("muted");
    CommunityMemberItem blank = member("", "member", 1);
    // An id of spaces instead of an empty one shows that blank ids count as missing: messaging
    // disappears while the managing actions stay.
    blank.userId = QStringLiteral("  ");
    struct Row {
        const char *name;
        CommunityMemberItem item;
        bool canManage;
        QList<A> expected;
    } rows[] = {
        {"self", member("me", "owner", 1), true, {}},
        {"primary owner", member("po", "owner", 1), true, {A::message}},
        {"editor", member("e", "editor", 1), true, {A::message, A::makeMember, A::transferPrimaryOwner, A::mute, A::remove}},
        {"member", member("m", "member", 1), true, {A::message, A::makeEditor, A::transferPrimaryOwner, A::mute, A::remove}},
        {"moderator", member("x", "moderator", 1), true,
         {A::message, A::makeEditor, A::makeMember, A::transferPrimaryOwner, A::mute, A::remove}},
        {"muted", muted, true, {A::message, A::makeEditor, A::transferPrimaryOwner, A::unmute, A::remove}},
        {"blank id", blank, true, {A::makeEditor, A::transferPrimaryOwner, A::mute, A::remove}},
        {"read-only viewer", member("m", "member", 1), false, {A::message}},
    };
    for (const Row &row : rows) {
        // Rights are worked out first and turned into menu entries second. The viewer is "me" in
        // each row, so the first row meets the rule for oneself: no actions, although the role is
        // owner and canManage is true.
        const CommunityMemberAccess access =
            CommunityMembersList::memberAccess(row.item, QStringLiteral("po"), QStringLiteral("me"), row.canManage);
        EXPECT_EQ(CommunityMembersList::memberActions(row.item, access), row.expected) << row.name;
    }
}

TEST(CommunityMembersListTest, CellsFollowTheTextScaleAndTheAvatarItsRadius) {
    // The extent grows with the text scale but has a floor: scale 2.0 adds 38.4 to 204, while 0.8
    // still gives 204.
    EXPECT_DOUBLE_EQ(CommunityMembersList::memberCellExtent(1.0), 204);
    EXPECT_DOUBLE_EQ(CommunityMembersList::memberCellExtent(2.0), 242.4);
    EXPECT_DOUBLE_EQ(CommunityMembersList::memberCellExtent(0.8), 204);
    // The font sizes fit 0.8 times the radius, held between 9 and 16: radius 10 would give 8 and
    // gets 9, 17 gives 13.6, and 32 would give 25.6 and gets 16. Radius 16 still shows one initial
    // and 17 shows two. The family emoji is several code points tied by joiners and has to survive
    // as one initial, so cutting by code unit or code point would fail that row.
    struct Row {
        const char *name;
        double radius;
        const char *initials;
        double font;
    } rows[] = {
        {"林夕", 10, "林", 9}, {"林夕", 16, "林", 12.8}, {"林夕", 17, "林夕", 13.6}, {"林夕", 32, "林夕", 16},
        {"夕", 32, "夕", 16},  {"", 32, "", 16},         {"👩‍👩‍👧x", 16, "👩‍👩‍👧", 12.8},
    };
    for (const Row &row : rows) {
        CommunityAvatar avatar(QString::fromUtf8(row.name), std::nullopt, row.radius);
        ASSERT_NE(avatar.initials(), nullptr);
        EXPECT_EQ(avatar.initials()->initials(), QString::fromUtf8(row.initials)) << row.name << " " << row.radius;
        EXPECT_DOUBLE_EQ(avatar.initials()->fontSize(), row.font) << row.radius;
    }
    // A path on the disk is never read: the initials stand alone.
    CommunityAvatar local(QStringLiteral("林夕"), QStringLiteral("/etc/passwd"), 32);
    EXPECT_EQ(local.picture(), nullptr);
}

TEST(CommunityMembersListTest, TwoQuickFollowsSendOneAndTheButtonWaits) {
    int calls = 0;
    CommunityMembersListInputs inputs;
    inputs.members = {member("po", "owner", 1), member("me", "member", 2), member("m", "member", 3)};
    inputs.primaryOwnerId = QStringLiteral("po");
    inputs.currentUserId = QStringLiteral("me");
    // Stands in for the server's answer: the follow callback stays suspended until this object's
    // name changes.
    QObject gate;
    inputs.onSetFollow = [&calls, &gate](CommunityMemberItem, bool) -> UiTask<> {
        // The coroutine takes its pointers as parameters because those are copied into its frame.
        // Captures would belong to the temporary lambda object, which is gone by the time the wait
        // ends.
        return [](QObject *latch, int *count) -> UiTask<> {
            // Counted before the wait, so calls gives the number of follows started, not finished.
            ++*count;
            co_await qCoro(latch, &QObject::objectNameChanged);
        }(&gate, &calls);
    };
    CommunityMembersList list(inputs);
    list.resize(420, 900);
    list.show();
    QWidget *cell = list.cell(QStringLiteral("m"));
    ASSERT_NE(cell, nullptr);
    // The viewer's own cell says so and has no button.
    EXPECT_NE(list.cell(QStringLiteral("me"))->findChild<QLabel *>(QStringLiteral("community-member-self")), nullptr);
    EXPECT_EQ(list.cell(QStringLiteral("me"))->findChild<QPushButton *>(), nullptr);
    // Read-only viewers see the banner.
    EXPECT_TRUE(list.readOnlyBanner()->isVisibleTo(&list));
    auto *follow = cell->findChild<QPushButton *>(QStringLiteral("community-member-follow"));
    ASSERT_NE(follow, nullptr);
    follow->click();
    // The second follow goes straight to the handler, since click() does nothing on a disabled
    // button and would leave the handler's own guard untested. Index 2 is "m", the member whose
    // button was just clicked.
    detachTask(&list, list._handleFollow(list.inputs().members.at(2)));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(list.followBusyIds().contains(QStringLiteral("m")));
    // Looked up again instead of reusing the earlier pointer, so the check also holds if the list
    // rebuilds its cells when the busy state changes.
    QPushButton *busy = list.cell(QStringLiteral("m"))->findChild<QPushButton *>(QStringLiteral("community-member-follow"));
    ASSERT_NE(busy, nullptr);
    EXPECT_FALSE(busy->isEnabled());
    // The signal fires only when the name really changes; this first new name releases the waiting
    // callback.
    gate.setObjectName(QStringLiteral("answered"));
    ASSERT_TRUE(waitUntil([&] { return list.followBusyIds().isEmpty(); }));
    // Still one after the release: the second follow was dropped, not queued for later.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(list.cell(QStringLiteral("m"))->findChild<QPushButton *>(QStringLiteral("community-member-follow"))->isEnabled());
}

} // namespace inkvale::test
