/*
 * Drives the governance pages of an academy (console, join requests, moderation queue,
 * verification, review desk and public listing) through their widgets and checks both what they
 * show and which requests reach the fake back end. The plain tests at the top call the pure helper
 * functions directly and need no window or server. The page tests share one path: sign in, open a
 * location with openLoaded, find widgets by object name, click, then wait on the page's own
 * loading and in-flight state before checking. Server answers are steered per path, either by
 * holding them to observe the waiting state or by scripting a single reply. The sign-in has to
 * come before the page opens, because the first load already asks with the session's rights.
 */
#include "community_detail_fixture.h"

#include "app/shell/app_edge_back_gesture.h"
#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/community_console_page.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "features/community/presentation/community_join_requests_page.h"
#include "features/community/presentation/community_public_application_page.h"
#include "features/community/presentation/community_verification_look.h"
#include "features/community/presentation/community_verification_page.h"
#include "features/community/presentation/community_verification_review_page.h"
#include "features/community/presentation/moderation_queue_page.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_panel_switch.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Entry = CommunityConsoleEntry;
using Reply = FakeBackEnd::Reply;

namespace {

// Widget names are the contract between these tests and the pages: the helpers find controls by
// object name alone, so renaming one in a page breaks the lookups here. Page state such as
// isLoading is read through the page type instead.
class CommunityGovernancePagesTest : public CommunityDetailFixture {
protected:
    // The base path is added here, so callers pass the same short path they use for count and
    // script. Passing false lets the answers through again, and the callers then wait for the page
    // to settle.
    void hold(const QString &path, bool held = true) { backEnd.server().setHeld(FakeBackEnd::basePath + path, held); }
    // Pushes the location and waits until its page of that type has loaded.
    template <typename T>
    T &openLoaded(const QString &location) {
        // Tests call this several times in a row with pages still on the router, so each call must
        // cope with an application that is already running.
        boot();
        navigator->router()->push(location);
        // The page type is looked up afresh on every poll, because the page may not exist yet
        // right after the push. EXPECT is used since the ASSERT macros need a function that
        // returns void.
        EXPECT_TRUE(waitUntil([&] { return pageOf<T>() != nullptr && !pageOf<T>()->isLoading(); }));
        return *pageOf<T>();
    }
    // Only the current page is searched, so a page of the same kind further down the router's
    // stack can't answer for the one on top. A null result means absent, and several tests check
    // for exactly that. Prompts are looked up with anywhere instead.
    template <typename T = QWidget>
    T *inPage(const QString &name) const {
        QWidget *current = navigator->router()->currentPage();
        return current ? current->findChild<T *>(name) : nullptr;
    }
    // An absent label yields a marker with its name, such as "<missing moderation-detail-mod-5>",
    // so a failed comparison says which label was not found instead of crashing. Checks for mere
    // non-emptiness must also rule out this marker.
    QString textOf(const QString &name) const {
        const QLabel *label = inPage<QLabel>(name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
    // One prefix names the whole prompt: "community-join-request-reject" leads to
    // "community-join-request-reject-field" and "community-join-request-reject-confirm". The wait
    // is needed because the prompt may not be there yet when the click that opens it returns.
    void confirmPrompt(const QString &prefix, const QString &text) {
        ASSERT_TRUE(waitUntil([&] { return anywhere<QWidget>(prefix + QStringLiteral("-field")) != nullptr; }));
        QWidget *field = anywhere<QWidget>(prefix + QStringLiteral("-field"));
        // The same helper serves prompts with a multi-line or a single-line field. The cast that
        // doesn't match gives null and is skipped.
        if (auto *area = qobject_cast<QPlainTextEdit *>(field)) area->setPlainText(text);
        if (auto *line = qobject_cast<QLineEdit *>(field)) line->setText(text);
        anywhere<QPushButton>(prefix + QStringLiteral("-confirm"))->click();
    }
};

// Builds only the actor half of a policy and leaves the permissions at their defaults. Being
// signed in is derived from having a user id, so passing std::nullopt as the id describes a
// signed-out reader.
CommunityPolicySnapshot actor(std::optional<QString> userId, std::optional<QString> role = std::nullopt, bool admin = false,
                              bool elder = false) {
    CommunityPolicySnapshot policy;
    policy.actor.isAuthenticated = userId.has_value();
    policy.actor.userId = std::move(userId);
    policy.actor.communityRole = std::move(role);
    policy.actor.isGlobalAdmin = admin;
    policy.actor.isElder = elder;
    return policy;
}

// Each row pairs an academy and a policy with the complete list of entries expected. QList
// equality compares order as well as content, so moving an entry in the console breaks this test
// too.
TEST(CommunityConsoleEntriesTest, FollowTheOwnerStaffFlagsAndEachPermission) {
    CommunityListItem academy;
    academy.ownerId = QStringLiteral("u-1");
    // Copied after ownerId is set, so the circle differs from the academy in its kind alone and
    // any difference in entries comes from that.
    CommunityListItem circle = academy;
    circle.kind = QStringLiteral("reading_club");
    // Its ownerId is never set. Together with a policy that has no user id it checks that two
    // absent ids are not taken for a match.
    CommunityListItem ownerless;
    // The policy is taken by value, so switching a permission on for one row leaves the shared
    // member policy unchanged for the rows after it.
    const auto with = [](CommunityPolicySnapshot policy, bool CommunityPermissionSet::*permission) {
        policy.permissions.*permission = true;
        return policy;
    };
    struct Row {
        const char *name;
        CommunityListItem academy;
        CommunityPolicySnapshot policy;
        QList<Entry> entries;
    };
    const CommunityPolicySnapshot member = actor(QStringLiteral("u-9"), QStringLiteral("member"));
    // Ownership counts by id or by role and gives the same six entries, but a reading_club loses
    // publicListing. Admins and elders get verificationReview instead of promotion and
    // publicListing. The right to edit adds joinRequests for a plain member, while the edit entry
    // itself also needs an owner or staff. Each remaining permission is tried alone on a plain
    // member, whose list is otherwise empty, so the one entry it yields can only come from that
    // flag.
    const QList<Row> rows{
        {"owner by id", academy, actor(QStringLiteral("u-1")),
         {Entry::storeOperations, Entry::verification, Entry::publicListing, Entry::business, Entry::promotion, Entry::dissolve}},
        {"owner by role", academy, actor(QStringLiteral("u-9"), QStringLiteral("owner")),
         {Entry::storeOperations, Entry::verification, Entry::publicListing, Entry::business, Entry::promotion, Entry::dissolve}},
        {"owner of another kind", circle, actor(QStringLiteral("u-1")),
         {Entry::storeOperations, Entry::verification, Entry::business, Entry::promotion, Entry::dissolve}},
        {"signed out never owns an ownerless academy", ownerless, CommunityPolicySnapshot{}, {}},
        {"admin", academy, actor(QStringLiteral("u-9"), std::nullopt, true),
         {Entry::storeOperations, Entry::verification, Entry::business, Entry::verificationReview, Entry::dissolve}},
        {"elder", academy, actor(QStringLiteral("u-9"), std::nullopt, false, true),
         {Entry::storeOperations, Entry::verification, Entry::business, Entry::verificationReview, Entry::dissolve}},
        {"plain member", academy, member, {}},
        {"manage members", academy, with(member, &CommunityPermissionSet::canManageMembers), {Entry::manageMembers}},
        {"edit without ownership", academy, with(member, &CommunityPermissionSet::canEditCommunity), {Entry::joinRequests}},
        {"edit as owner", academy, with(actor(QStringLiteral("u-1")), &CommunityPermissionSet::canEditCommunity),
         {Entry::storeOperations, Entry::joinRequests, Entry::edit, Entry::verification, Entry::publicListing, Entry::business,
          Entry::promotion, Entry::dissolve}},
        {"edit as staff", academy, with(actor(QStringLiteral("u-9"), std::nullopt, true), &CommunityPermissionSet::canEditCommunity),
         {Entry::storeOperations, Entry::joinRequests, Entry::edit, Entry::verification, Entry::business, Entry::verificationReview,
          Entry::dissolve}},
        {"moderation queue", academy, with(member, &CommunityPermissionSet::canViewModerationQueue), {Entry::moderationQueue}},
        {"review queue", academy, with(member, &CommunityPermissionSet::canReviewSubmission), {Entry::reviewQueue}},
        {"recommend works", academy, with(member, &CommunityPermissionSet::canRecommendWork), {Entry::storeOperations}},
        {"forum moderation", academy, with(member, &CommunityPermissionSet::canManageForum), {Entry::forumModeration}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(communityConsoleEntries(row.academy, row.policy), row.entries);
    }
}

TEST(CommunityGovernanceLooksTest, RiskAndVerificationColoursFollowTheExactWords) {
    // Matching is exact and case-sensitive: "high" and "critical" are danger, while "HIGH" and an
    // empty level fall back to neutral, as an unlisted word would be expected to.
    const QList<std::pair<const char *, ModerationRiskTone>> risks{
        {"high", ModerationRiskTone::danger}, {"critical", ModerationRiskTone::danger}, {"medium", ModerationRiskTone::warning},
        {"low", ModerationRiskTone::calm},    {"none", ModerationRiskTone::neutral},   {"HIGH", ModerationRiskTone::neutral},
        {"", ModerationRiskTone::neutral}};
    for (const auto &[level, tone] : risks) EXPECT_EQ(moderationRiskTone(QLatin1String(level)), tone) << level;
    ModerationItem bare;
    // The separator stays even when both the source and the reason codes are empty, so the line is
    // a dot with a space on each side. With source "auto" and codes a and b it reads "auto · a,
    // b".
    EXPECT_EQ(moderationItemDetailLine(bare), QStringLiteral(" \u00b7 "));
    bare.source = QStringLiteral("auto");
    bare.reasonCodes = {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(moderationItemDetailLine(bare), QStringLiteral("auto \u00b7 a, b"));

    // The same word means different things in the two places. An application ends as "approved",
    // but the academy's own status is "verified" after approval, so "approved" on an academy is an
    // unknown word and shows as unverified.
    EXPECT_EQ(communityAcademyVerificationLook(QStringLiteral("approved")).labelKey, MessageKeys::communityVerificationBadgeUnverified);
    EXPECT_EQ(communityApplicationVerificationLook(QStringLiteral("approved")).labelKey, MessageKeys::communityVerificationBadgeVerified);
    EXPECT_EQ(communityApplicationVerificationLook(QStringLiteral("unverified")).tone, CommunityVerificationTone::tertiary);
    EXPECT_EQ(communityAcademyVerificationLook(QStringLiteral("needs_more_info")).tone, CommunityVerificationTone::secondary);
}

// The zone is set for the whole process, so it must be put back at the end or later tests would
// format their dates in Shanghai time.
TEST(CommunityGovernanceLooksTest, ReviewDatesAreTheReadersLocalDay) {
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    // The C library caches the zone, and tzset makes it read TZ again. Without the call the
    // conversion could still use the earlier zone.
    tzset();
    // Shanghai is eight hours ahead, so 23:30 UTC on 14 March is 07:30 on 15 March there. A page
    // that printed the UTC day would show 2026-03-14.
    EXPECT_EQ(communityVerificationReviewDate(QDateTime(QDate(2026, 3, 14), QTime(23, 30), Qt::UTC)), QStringLiteral("2026-03-15"));
    // Years below 1000 are padded to four digits, so 987 becomes "0987". Noon UTC is still the
    // same day in Shanghai, so only the padding is tested here.
    EXPECT_EQ(communityVerificationReviewDate(QDateTime(QDate(987, 1, 2), QTime(12, 0), Qt::UTC)), QStringLiteral("0987-01-02"));
    // qgetenv gives an empty array for an unset variable, so an empty result removes TZ again
    // instead of setting it to an empty value, which the C library treats differently.
    if (previous.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", previous);
    }
    tzset();
}

TEST(CommunityGovernanceLooksTest, PublicRequirementsShowTheirValuesAndLabelsAsText) {
    // Values come from the server without a fixed type. Numbers and objects are written as compact
    // JSON, and null becomes an empty text instead of the word "null".
    EXPECT_EQ(communityPublicValueText(Json(128)), QStringLiteral("128"));
    EXPECT_EQ(communityPublicValueText(Json{{"a", 1}}), QStringLiteral(R"({"a":1})"));
    EXPECT_EQ(communityPublicValueText(Json(nullptr)), QString());
    // Conditions with a known key take their label from the message catalogue, so the language has
    // to be pinned before the text can be compared.
    const LocaleScope english{QStringLiteral("en")};
    // A known key wins over the label the server sent, so "x" is not shown.
    EXPECT_EQ(communityPublicConditionLabel(Json{{"key", "members"}, {"label", "x"}}), QStringLiteral("More than 100 members"));
    // With an unknown key the server's label is used. Its markup characters come back unchanged,
    // which leaves it to the widget to display them as plain text.
    EXPECT_EQ(communityPublicConditionLabel(Json{{"key", "other"}, {"label", "<b>x</b>"}}), QStringLiteral("<b>x</b>"));
    // A label that is not text is still turned into one, so 5 gives "5", and no label at all gives
    // an empty text.
    EXPECT_EQ(communityPublicConditionLabel(Json{{"key", "other"}, {"label", 5}}), QStringLiteral("5"));
    EXPECT_EQ(communityPublicConditionLabel(Json{{"key", "other"}}), QString());
    {
        // The inner scope applies to this block only, so the Chinese label is checked without
        // changing the language of the lines around it.
        const LocaleScope chinese{QStringLiteral("zh")};
        EXPECT_EQ(communityPublicConditionLabel(Json{{"key", "age"}}), QStringLiteral("书院成立满7天"));
    }
    // Only the JSON boolean true counts as set. The text "true", the number 1 and null are all
    // read as false, so a badly typed answer can't make an academy look eligible or public.
    for (const Json &value : {Json("true"), Json(1), Json(nullptr)}) EXPECT_FALSE(communityPublicFlag(Json{{"eligible", value}}, "eligible"));
    EXPECT_TRUE(communityPublicFlag(Json{{"eligible", true}}, "eligible"));
}

TEST_F(CommunityGovernancePagesTest, TheOwnersConsoleLeadsToEveryDeskItOffers) {
    signIn();
    CommunityConsolePage &console = openLoaded<CommunityConsolePage>(QStringLiteral("/community/c-qingdeng/console"));
    // The demo owner holds every permission the console asks about, so this list is the full order
    // of the owner's tiles. verificationReview is absent because it belongs to platform staff.
    EXPECT_EQ(console.shownEntries(),
              (QList<Entry>{Entry::reviewQueue, Entry::storeOperations, Entry::manageMembers, Entry::joinRequests, Entry::edit,
                            Entry::verification, Entry::publicListing, Entry::business, Entry::promotion, Entry::forumModeration,
                            Entry::moderationQueue, Entry::dissolve}));
    // A private academy is offered going public.
    EXPECT_EQ(inPage<QPushButton>(QStringLiteral("community-console-public-listing"))->accessibleName(),
              QStringLiteral("Apply for public academy"));
    struct Row {
        const char *tile;
        const char *location;
    };
    // Ten of the twelve tiles are followed here; edit and dissolve are not in the table. Most lead
    // below the academy's own path, but the review queue goes to /social and promotion to
    // /academy/master, and manage-members reopens the academy with its members tab chosen.
    for (const Row &row : {Row{"community-console-review-queue", "/social/review-community/c-qingdeng"},
                           Row{"community-console-verification", "/community/c-qingdeng/verification"},
                           Row{"community-console-moderation-queue", "/community/c-qingdeng/console/moderation"},
                           Row{"community-console-join-requests", "/community/c-qingdeng/console/join-requests"},
                           Row{"community-console-public-listing", "/community/c-qingdeng/console/public-application"},
                           Row{"community-console-manage-members", "/community/c-qingdeng?tab=members"},
                           Row{"community-console-business", "/community/c-qingdeng/cooperation"},
                           Row{"community-console-store-operations", "/community/c-qingdeng/console/store-operations"},
                           Row{"community-console-promotion", "/academy/master"},
                           Row{"community-console-forum-moderation", "/community/c-qingdeng/console/forum-moderation"}}) {
        SCOPED_TRACE(row.tile);
        // The tile is looked up on every round, after the console has come back and finished
        // loading, so no pointer is carried across a navigation.
        QPushButton *tile = inPage<QPushButton>(QLatin1String(row.tile));
        ASSERT_NE(tile, nullptr);
        tile->click();
        ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String(row.location); }));
        navigator->router()->maybePop();
        // Waiting for the load as well as the page matters: the next round looks its tile up at
        // once, and a console still loading might not offer it.
        ASSERT_TRUE(waitUntil([&] { return pageOf<CommunityConsolePage>() && !pageOf<CommunityConsolePage>()->isLoading(); }));
    }
}

TEST_F(CommunityGovernancePagesTest, StaffSeeThePlatformDeskAndSignedOutSeeTheSignInText) {
    // u-1003 is the platform staff account of the demo and does not own this academy, so the
    // owner's promotion and publicListing tiles are absent.
    signIn("u-1003");
    CommunityConsolePage &staff = openLoaded<CommunityConsolePage>(QStringLiteral("/community/c-qingdeng/console"));
    // The stand-in lets platform staff review any academy's submissions.
    EXPECT_EQ(staff.shownEntries(), (QList<Entry>{Entry::reviewQueue, Entry::storeOperations, Entry::verification, Entry::business,
                                                  Entry::verificationReview, Entry::dissolve}));
    inPage<QPushButton>(QStringLiteral("community-console-verification-review"))->click();
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/community-verification-review"); }));
    navigator->router()->maybePop();
    ASSERT_TRUE(waitUntil([&] { return pageOf<CommunityConsolePage>() != nullptr; }));
    // The session ends before the console is opened again, so the new page makes its first load
    // signed out. The old page is popped so that the lookups meet only the new one.
    session->signOut();
    navigator->router()->pop();
    CommunityConsolePage &signedOut = openLoaded<CommunityConsolePage>(QStringLiteral("/community/c-qingdeng/console"));
    EXPECT_TRUE(signedOut.shownEntries().isEmpty());
    EXPECT_EQ(textOf(QStringLiteral("community-console-error")), QStringLiteral("Sign in required"));
    // From here on the back end answers with a 500, which covers the case where the console can't
    // load for a reason other than the session.
    backEnd.setOutage(Reply::json(500, Json{{"error", "down"}}));
    navigator->router()->pop();
    openLoaded<CommunityConsolePage>(QStringLiteral("/community/c-qingdeng/console"));
    // The wording of a server failure is not pinned, only that there is some. Both checks are
    // needed, because textOf returns a non-empty marker when the label does not exist and the
    // first check alone would accept it.
    EXPECT_NE(textOf(QStringLiteral("community-console-error")), QString());
    EXPECT_FALSE(textOf(QStringLiteral("community-console-error")).startsWith(QStringLiteral("<missing")));
}

TEST_F(CommunityGovernancePagesTest, JoinRequestsAnswerTheConsoleWhetherAnythingWasDecidedOnEveryWayBack) {
    signIn();
    struct Way {
        const char *name;
        std::function<void()> back;
    };
    // Each way back runs through different code, yet all must return to the console with the
    // page's answer. They are stored as functions so that the loop below runs the same steps for
    // each.
    const QList<Way> ways{
        {"router back", [this] { navigator->router()->maybePop(); }},
        {"app bar back", [this] { inPage<QToolButton>(QStringLiteral("shared-feature-back"))->click(); }},
        {"edge swipe",
         [this] {
             // The gesture may be a child of the page or the page itself. findChild looks only at
             // descendants, so the second case needs its own cast.
             auto *gesture = navigator->router()->currentPage()->findChild<AppEdgeBackGesture *>();
             if (!gesture) gesture = qobject_cast<AppEdgeBackGesture *>(navigator->router()->currentPage());
             ASSERT_NE(gesture, nullptr);
             // The pointer goes down 4 pixels from the left edge and is dragged 156 to the right
             // with only 2 of vertical drift, so it reads as a horizontal swipe that began at the
             // edge.
             gesture->_pointerDown(QPointF(4, 300), 0);
             gesture->_pointerMove(QPointF(160, 302), 50);
             gesture->_pointerUp(100);
         }},
    };
    CommunityConsolePage &console = openLoaded<CommunityConsolePage>(QStringLiteral("/community/c-qingdeng/console"));
    // A QPointer turns null when its page is destroyed. The comparison after each return therefore
    // fails both when the console was rebuilt and when it was deleted in between.
    const QPointer<CommunityConsolePage> consolePointer(&console);
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // Leaving without a decision comes first and with one second, so every way back is tried
        // for both answers. The demo has three requests and each way approves one, which uses them
        // up exactly.
        for (bool decide : {false, true}) {
            consolePointer->runEntry(Entry::joinRequests);
            ASSERT_TRUE(waitUntil([&] {
                return pageOf<CommunityJoinRequestsPage>() && !pageOf<CommunityJoinRequestsPage>()->isLoading();
            }));
            CommunityJoinRequestsPage *page = pageOf<CommunityJoinRequestsPage>();
            if (decide && !page->requests().isEmpty()) {
                inPage<QPushButton>(QStringLiteral("community-join-request-approve-") + page->requests().first().id)->click();
                // changed turns true only after the server has accepted the decision, so the test
                // waits for it and for the in-flight set to empty before going back.
                ASSERT_TRUE(waitUntil([&] { return page->changed() && page->inFlight().isEmpty(); }));
            }
            // Every visit opens a new page, so a decision made on the previous visit must not show
            // as a change on this one.
            EXPECT_EQ(page->changed(), decide);
            way.back();
            ASSERT_TRUE(waitUntil([&] { return pageOf<CommunityConsolePage>() != nullptr; }));
            EXPECT_EQ(pageOf<CommunityConsolePage>(), consolePointer.data());
        }
    }
    // An approved request leaves the list, so the later rounds approve other requests and the
    // first one is sent exactly once.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/join-requests/jr-qingdeng-1/approve")), 1);
}

TEST_F(CommunityGovernancePagesTest, JoinRequestDecisionsAreGuardedPerRequestAndSendTheirNotes) {
    signIn();
    CommunityJoinRequestsPage &page = openLoaded<CommunityJoinRequestsPage>(QStringLiteral("/community/c-qingdeng/console/join-requests"));
    ASSERT_EQ(page.requests().size(), 3);
    // Without a display name a neutral word names the applicant, never the bare user id;
    // without a reason no reason line.
    EXPECT_EQ(inPage<QPushButton>(QStringLiteral("community-join-request-approve-jr-qingdeng-3"))->accessibleName(),
              QStringLiteral("Approve ") + appText(MessageKeys::communityMemberNameFallback));
    EXPECT_EQ(inPage<QPushButton>(QStringLiteral("community-join-request-approve-jr-qingdeng-1"))->accessibleName(),
              QStringLiteral("Approve 沈砚"));

    // Cancelling the note sends nothing and leaves the buttons enabled.
    inPage<QPushButton>(QStringLiteral("community-join-request-reject-jr-qingdeng-2"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("community-join-request-reject-cancel")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("community-join-request-reject-cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QWidget>(QStringLiteral("community-join-request-reject-field")) == nullptr; }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/join-requests/jr-qingdeng-2/reject")), 0);
    EXPECT_TRUE(inPage<QPushButton>(QStringLiteral("community-join-request-reject-jr-qingdeng-2"))->isEnabled());

    // Two decisions at once: only their own buttons wait, and a second click sends nothing more.
    hold(QStringLiteral("/community/c-qingdeng/join-requests/jr-qingdeng-1/approve"));
    hold(QStringLiteral("/community/c-qingdeng/join-requests/jr-qingdeng-2/approve"));
    QPushButton *first = inPage<QPushButton>(QStringLiteral("community-join-request-approve-jr-qingdeng-1"));
    QPushButton *second = inPage<QPushButton>(QStringLiteral("community-join-request-approve-jr-qingdeng-2"));
    first->click();
    second->click();
    // Nothing is awaited between the clicks and this check, so both ids must enter the set during
    // the click itself. A page that marked them later would leave room for a second click.
    EXPECT_EQ(page.inFlight(), (QSet<QString>{"jr-qingdeng-1", "jr-qingdeng-2"}));
    EXPECT_FALSE(first->isEnabled());
    // The guard works per request and not per button: while an approval is under way the reject
    // button of the same request is disabled too, but the third request stays usable.
    EXPECT_FALSE(inPage<QPushButton>(QStringLiteral("community-join-request-reject-jr-qingdeng-2"))->isEnabled());
    EXPECT_TRUE(inPage<QPushButton>(QStringLiteral("community-join-request-approve-jr-qingdeng-3"))->isEnabled());
    // Calls the handler directly, since a disabled button would swallow a click. This tests the
    // page's own guard on the in-flight set; the count of one POST below shows that the repeated
    // call sent nothing.
    detachTask(&page, page._approve(page.requests().first()));
    hold(QStringLiteral("/community/c-qingdeng/join-requests/jr-qingdeng-1/approve"), false);
    hold(QStringLiteral("/community/c-qingdeng/join-requests/jr-qingdeng-2/approve"), false);
    // Three requests less two approvals leaves one. The page reloads after a decision, so the wait
    // covers both the in-flight set and the load before the list is compared.
    ASSERT_TRUE(waitUntil([&] { return page.inFlight().isEmpty() && !page.isLoading() && page.requests().size() == 1; }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/join-requests/jr-qingdeng-1/approve")), 1);
    EXPECT_TRUE(snacks().contains(QStringLiteral("Request approved")));

    // A note of spaces is no note.
    inPage<QPushButton>(QStringLiteral("community-join-request-reject-jr-qingdeng-3"))->click();
    confirmPrompt(QStringLiteral("community-join-request-reject"), QStringLiteral("   "));
    ASSERT_TRUE(waitUntil([&] { return page.requests().isEmpty() && !page.isLoading(); }));
    // The spaces are trimmed away and the empty rest is sent as an explicit null, with the key
    // kept in the body. The comparison is byte for byte.
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/join-requests/jr-qingdeng-3/reject")).body,
              QByteArray(R"({"note":null})"));
    EXPECT_EQ(textOf(QStringLiteral("community-join-requests-empty")), QStringLiteral("No join requests"));
    EXPECT_TRUE(page.changed());
}

TEST_F(CommunityGovernancePagesTest, JoinRequestFailuresAndBadAnswersSayWhatWentWrong) {
    signIn();
    // The items arrive as an object where a list is expected, with status 200. The page has to
    // report this as an unreadable answer and not as an empty list, which would claim that nobody
    // had applied.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/join-requests"),
                   {Reply::json(200, Json{{"items", Json::object()}})});
    CommunityJoinRequestsPage &page = openLoaded<CommunityJoinRequestsPage>(QStringLiteral("/community/c-qingdeng/console/join-requests"));
    EXPECT_EQ(page.errorText(), QStringLiteral("The server's answer could not be read. Try again later."));
    // The scripted reply was used up by the first load, so the retry gets the fake back end's
    // normal answer with its three requests.
    inPage<QPushButton>(QStringLiteral("community-state-panel-action"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && !page.errorText(); }));
    ASSERT_EQ(page.requests().size(), 3);
    // Someone else decided it meanwhile: the server's refusal, and the buttons come back.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/join-requests/jr-qingdeng-1/approve"),
                   {Reply::json(409, Json{{"error", "join_request_decided"}, {"message", "该申请已处理。"}})});
    // The 409 carries a message meant for the reader, and it is that message which must appear,
    // not a general one.
    inPage<QPushButton>(QStringLiteral("community-join-request-approve-jr-qingdeng-1"))->click();
    ASSERT_TRUE(waitUntil([&] { return page.inFlight().isEmpty(); }));
    EXPECT_TRUE(snacks().contains(QStringLiteral("该申请已处理。")));
    // A refused decision doesn't count as a change, so going back now would tell the console that
    // nothing was decided.
    EXPECT_FALSE(page.changed());
    EXPECT_TRUE(inPage<QPushButton>(QStringLiteral("community-join-request-approve-jr-qingdeng-1"))->isEnabled());
}

TEST_F(CommunityGovernancePagesTest, TheModerationQueueColoursRisksAndSendsOneDecisionPerItem) {
    signIn();
    ModerationQueuePage &page = openLoaded<ModerationQueuePage>(QStringLiteral("/community/c-qingdeng/console/moderation"));
    ASSERT_EQ(page.items().size(), 5);
    // Finds the risk pill of one item by its id, so "mod-1" looks for "moderation-risk-mod-1".
    const auto pill = [&](const char *id) { return inPage<CommunityGovernancePill>(QStringLiteral("moderation-risk-") + QLatin1String(id)); };
    EXPECT_EQ(pill("mod-1")->color(), moderationRiskColor(ModerationRiskTone::danger));
    EXPECT_EQ(pill("mod-2")->color(), moderationRiskColor(ModerationRiskTone::warning));
    EXPECT_EQ(pill("mod-3")->color(), moderationRiskColor(ModerationRiskTone::calm));
    // This item's level is shown as CRITICAL yet coloured neutral, because the colour follows the
    // exact lower-case word. It is the page's view of the rule checked with "HIGH" above.
    EXPECT_EQ(pill("mod-4")->text(), QStringLiteral("CRITICAL"));
    EXPECT_EQ(pill("mod-4")->color(), moderationRiskColor(ModerationRiskTone::neutral));
    // Keeps the colour checks meaningful: if two tones shared one colour, a pill with the wrong
    // tone could still pass.
    EXPECT_NE(moderationRiskColor(ModerationRiskTone::danger), moderationRiskColor(ModerationRiskTone::neutral));
    // This item has neither a source nor reason codes, so just the separator is left of its detail
    // line.
    EXPECT_EQ(textOf(QStringLiteral("moderation-detail-mod-5")), QStringLiteral(" \u00b7 "));
    EXPECT_EQ(inPage<QPushButton>(QStringLiteral("moderation-ignore-mod-1"))->text(), QStringLiteral("Ignore"));

    hold(QStringLiteral("/social/moderation/mod-1/action"));
    QPushButton *approve = inPage<QPushButton>(QStringLiteral("moderation-approve-mod-1"));
    approve->click();
    EXPECT_FALSE(approve->isEnabled());
    // Goes past the disabled button straight to the handler, as with the join requests, while the
    // first decision is still held. The single POST counted below proves that the second call was
    // dropped.
    detachTask(&page, page._handleAction(page.items().first(), QStringLiteral("approve")));
    hold(QStringLiteral("/social/moderation/mod-1/action"), false);
    // Five items less the decided one leaves four, and the held answer must have been followed by
    // a finished reload before this is true.
    ASSERT_TRUE(waitUntil([&] { return page.inFlight().isEmpty() && !page.isLoading() && page.items().size() == 4; }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/social/moderation/mod-1/action")), 1);
    EXPECT_TRUE(snacks().contains(QStringLiteral("Done")));

    // A refused decision changes nothing.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/social/moderation/mod-2/action"),
                   {Reply::json(403, Json{{"error", "forbidden"}, {"message", "没有权限。"}})});
    // The 403 replaces one answer to a decision that would otherwise be accepted. The item has to
    // stay listed, so the count is still four afterwards.
    inPage<QPushButton>(QStringLiteral("moderation-ignore-mod-2"))->click();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("没有权限。")) && page.inFlight().isEmpty(); }));
    EXPECT_EQ(page.items().size(), 4);
}

TEST_F(CommunityGovernancePagesTest, TheModerationQueueOfNoAcademyOrABadAnswerFailsWithRetry) {
    signIn();
    // %20 in the path decodes to a space, so the page gets an academy id that is blank without
    // being empty.
    ModerationQueuePage &blank = openLoaded<ModerationQueuePage>(QStringLiteral("/community/%20/console/moderation"));
    EXPECT_TRUE(blank.errorText().has_value());
    // A blank id is turned down before any request is sent. The error therefore comes from the
    // page's side and not from an answer of the server.
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/moderation")).isEmpty());
    navigator->router()->pop();
    // The id is a number where text is expected. One bad item makes the whole answer fail, so the
    // list stays empty instead of showing a part of the queue as if it were complete.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/moderation"),
                   {Reply::json(200, Json{{"items", Json::array({Json{{"id", 42}}})}})});
    ModerationQueuePage &page = openLoaded<ModerationQueuePage>(QStringLiteral("/community/c-qingdeng/console/moderation"));
    EXPECT_TRUE(page.errorText().has_value());
    EXPECT_TRUE(page.items().isEmpty());
    inPage<QPushButton>(QStringLiteral("community-state-panel-action"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.items().size() == 5; }));
}

TEST_F(CommunityGovernancePagesTest, VerificationFillsFromTheLatestApplicationAndResubmitsAfterMoreInfo) {
    signIn();
    CommunityVerificationPage &page = openLoaded<CommunityVerificationPage>(QStringLiteral("/community/c-qingdeng/verification"));
    // Never applied: the academy's name, its own status and an enabled button.
    EXPECT_FALSE(page.latest().has_value());
    // With no earlier application the subject name is filled from the academy, so the owner starts
    // from a sensible value.
    EXPECT_EQ(inPage<QLineEdit>(QStringLiteral("community-verification-subject"))->text(), QStringLiteral("青灯书院"));
    EXPECT_EQ(inPage<CommunityGovernancePill>(QStringLiteral("community-verification-status"))->text(), QStringLiteral("Not verified"));
    QPushButton *submit = inPage<QPushButton>(QStringLiteral("community-verification-submit"));
    EXPECT_TRUE(submit->isEnabled());
    // Spaces fail the required rule; nothing is sent.
    inPage<QLineEdit>(QStringLiteral("community-verification-contact"))->setText(QStringLiteral("   "));
    submit->click();
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/verification")), 0);
    // The spaces around the address are removed before sending, as the body below shows, and the
    // address comes back trimmed when the form is filled again.
    inPage<QLineEdit>(QStringLiteral("community-verification-contact"))->setText(QStringLiteral(" qd@example.org "));
    inPage<QPlainTextEdit>(QStringLiteral("community-verification-plan"))->setPlainText(QStringLiteral("每月共写"));
    submit->click();
    ASSERT_TRUE(waitUntil([&] { return page.latest().has_value() && !page.isLoading() && !page.isSubmitting(); }));
    // The comparison is byte for byte, so it pins the order of the keys too. The proof address was
    // left empty and is sent as null, not as an empty text.
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/verification")).body,
              QByteArray(R"({"subjectName":"青灯书院","contact":"qd@example.org","plan":"每月共写","proofUrl":null})"));
    EXPECT_EQ(inPage<CommunityGovernancePill>(QStringLiteral("community-verification-status"))->text(), QStringLiteral("Under review"));
    // An application under review can't be sent again. The button is looked up anew, so the check
    // applies to the one shown after the reload.
    EXPECT_FALSE(inPage<QPushButton>(QStringLiteral("community-verification-submit"))->isEnabled());

    // The platform asks for more: the note shows, the fields come back and it can be sent again.
    FakeCommunityModel &model = backEnd.community();
    // The fake's data is changed directly, as a decision of the platform would change it. The
    // status is kept in two places, the application and the academy's record, and both are set so
    // that they agree.
    model.verificationRequests.last()["status"] = "needs_more_info";
    model.verificationRequests.last()["note"] = "  请补充活动照片。 ";
    model.byId(QStringLiteral("c-qingdeng"))->record["verificationStatus"] = "needs_more_info";
    // Nothing tells the open page about the change, so its load is started by hand and the test
    // waits until the new status has arrived.
    detachTask(&page, page._load());
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.latest() && page.latest()->status == QStringLiteral("needs_more_info"); }));
    EXPECT_EQ(textOf(QStringLiteral("community-verification-note")), QStringLiteral("请补充活动照片。"));
    // The fields are filled from the latest application, so the owner adds what was asked for
    // instead of typing everything again.
    EXPECT_EQ(inPage<QLineEdit>(QStringLiteral("community-verification-contact"))->text(), QStringLiteral("qd@example.org"));
    EXPECT_TRUE(inPage<QPushButton>(QStringLiteral("community-verification-submit"))->isEnabled());

    // A failed submission says so, keeps what was typed and enables the button again.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/verification"),
                   {Reply::json(409, Json{{"error", "verification_pending"}, {"message", "认证申请正在审核中。"}})});
    // Typed just before the failing submission. It is still there afterwards, which shows that a
    // failure does not refill the form from the last application.
    inPage<QLineEdit>(QStringLiteral("community-verification-proof-url"))->setText(QStringLiteral("https://example.org/p"));
    inPage<QPushButton>(QStringLiteral("community-verification-submit"))->click();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("认证申请正在审核中。")) && !page.isSubmitting(); }));
    EXPECT_EQ(inPage<QLineEdit>(QStringLiteral("community-verification-proof-url"))->text(), QStringLiteral("https://example.org/p"));
    EXPECT_TRUE(inPage<QPushButton>(QStringLiteral("community-verification-submit"))->isEnabled());
}

TEST_F(CommunityGovernancePagesTest, VerificationLoadsFailWithTheFixedText) {
    signIn();
    struct Row {
        const char *name;
        Json answer;
    };
    // One row is a successful status with text where an object is expected, the other a plain
    // refusal. Both must end in the same text, so neither the parse error nor the server's code
    // reaches the reader.
    for (const Row &row : {Row{"item a text", Json{{"item", "x"}}}, Row{"refused", Json{{"error", "forbidden"}}}}) {
        SCOPED_TRACE(row.name);
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/verification"),
                       {Reply::json(std::string(row.name) == "refused" ? 403 : 200, row.answer)});
        CommunityVerificationPage &page = openLoaded<CommunityVerificationPage>(QStringLiteral("/community/c-qingdeng/verification"));
        EXPECT_EQ(page.errorText(), QStringLiteral("Failed to load community verification."));
        // The page is popped so that the next round opens a new one, whose first load meets the
        // next scripted answer.
        navigator->router()->pop();
    }
}

TEST_F(CommunityGovernancePagesTest, TheReviewDeskFiltersDecidesAndShowsEveryDecisionForEveryStatus) {
    signIn("u-1003");
    CommunityVerificationReviewPage &page = openLoaded<CommunityVerificationReviewPage>(QStringLiteral("/community-verification-review"));
    // The desk opens on pending applications, and the demo has one of these. The list of pairs
    // also pins the order of the query and the page size of 20.
    ASSERT_EQ(page.applications().items.size(), 1);
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/community/verification/requests")).queryItems,
              (QList<std::pair<QString, QString>>{{"status", "pending"}, {"take", "20"}, {"skip", "0"}}));
    inPage<QPushButton>(QStringLiteral("community-verification-filter-all"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.applications().items.size() == 2; }));
    // Showing all leaves the status parameter out altogether; no word such as "all" is sent to the
    // server.
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/community/verification/requests")).queryItems,
              (QList<std::pair<QString, QString>>{{"take", "20"}, {"skip", "0"}}));
    // Details open with the note, trimmed.
    inPage<QPushButton>(QStringLiteral("community-verification-request-toggle-vr-harbor"))->click();
    ASSERT_NE(inPage<QWidget>(QStringLiteral("community-verification-request-details-vr-harbor")), nullptr);
    EXPECT_EQ(inPage<QPushButton>(QStringLiteral("community-verification-request-toggle-vr-harbor"))->text(), QStringLiteral("Hide details"));

    // An empty note still decides, sent as null; the pending application is then approved.
    inPage<QPushButton>(QStringLiteral("community-verification-approve-vr-pine"))->click();
    // An empty note is allowed here, in contrast to the required contact field of the application
    // form.
    confirmPrompt(QStringLiteral("community-verification-review-note"), QString());
    // The POST alone is not enough to go on: the page must also have finished the review and the
    // reload after it, or the next filter click would meet a busy page.
    ASSERT_TRUE(waitUntil([&] {
        return count(QStringLiteral("POST"), QStringLiteral("/community/verification/vr-pine/review")) == 1 && !page.isReviewing() &&
               !page.isLoading();
    }));
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/verification/vr-pine/review")).body,
              QByteArray(R"({"status":"approved","note":null})"));
    // The decision is sent as "approved", but the academy's record becomes "verified". That is why
    // applications and academies have separate functions for their look.
    EXPECT_EQ(json::readString(backEnd.community().byId(QStringLiteral("c-pine"))->record, "verificationStatus"), QStringLiteral("verified"));
    inPage<QPushButton>(QStringLiteral("community-verification-filter-approved"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.filter() == QStringLiteral("approved"); }));
    // The application just approved is the only one with that status, so the filter returns it
    // alone.
    ASSERT_EQ(page.applications().items.size(), 1);
    // A decided application still offers all three decisions, so an approval can be changed later.
    // The widget names use hyphens, as in needs-more-info, while the status word itself has
    // underscores.
    for (const char *decision : {"approve", "needs-more-info", "reject"}) {
        EXPECT_NE(inPage<QPushButton>(QStringLiteral("community-verification-%1-vr-pine").arg(QLatin1String(decision))), nullptr) << decision;
    }

    // A refused review is said, and the buttons come back.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/community/verification/vr-pine/review"),
                   {Reply::json(403, Json{{"error", "forbidden"}, {"message", "没有审核权限。"}})});
    // The same prompt serves every decision, so the note field keeps its name whether the click
    // was on approve or on reject.
    inPage<QPushButton>(QStringLiteral("community-verification-reject-vr-pine"))->click();
    confirmPrompt(QStringLiteral("community-verification-review-note"), QStringLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("没有审核权限。")) && !page.isReviewing(); }));
    EXPECT_TRUE(inPage<QPushButton>(QStringLiteral("community-verification-reject-vr-pine"))->isEnabled());
}

TEST_F(CommunityGovernancePagesTest, TheReviewDeskRefusesWritersWithTheFixedText) {
    // The default account owns an academy but is not platform staff, so the server turns its
    // request for the list down.
    signIn();
    CommunityVerificationReviewPage &page = openLoaded<CommunityVerificationReviewPage>(QStringLiteral("/community-verification-review"));
    EXPECT_EQ(page.errorText(), QStringLiteral("Failed to load verification requests."));
    // The filters stay enabled after a failed load, so choosing one is still possible from the
    // error state.
    EXPECT_TRUE(inPage<QPushButton>(QStringLiteral("community-verification-filter-rejected"))->isEnabled());
}

TEST_F(CommunityGovernancePagesTest, GoingPublicSendsTheChosenJoinTypeAndUndoesWhatFailed) {
    signIn();
    CommunityPublicApplicationPage &page =
        openLoaded<CommunityPublicApplicationPage>(QStringLiteral("/community/c-qingdeng/console/public-application"));
    // Private and eligible: the switch and the apply button are enabled; picking "review" sends nothing yet.
    EXPECT_TRUE(inPage<SharedPanelSwitch>(QStringLiteral("community-public-switch"))->isEnabled());
    EXPECT_TRUE(inPage<QPushButton>(QStringLiteral("community-public-apply"))->isEnabled());
    EXPECT_EQ(inPage<QLabel>(QStringLiteral("community-public-unmet")), nullptr);
    // Emits the bar's signal with a segment index instead of clicking at a position. Index 0
    // stands for "open" and index 1 for "review".
    emit inPage<CommunitySegmentTabBar>(QStringLiteral("community-public-join-type"))->segmentTapped(1);
    EXPECT_EQ(page.selectedJoinType(), QStringLiteral("review"));
    // While the academy is private the choice is only kept on the page; it travels with the
    // application once apply is pressed.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/public-application")), 0);
    inPage<QPushButton>(QStringLiteral("community-public-apply"))->click();
    // The public state is read from the answer the page holds, and only a real boolean true
    // passes, so this waits for the server's word and not for the look of the switch.
    ASSERT_TRUE(waitUntil([&] { return !page.isBusy() && page.answer() && communityPublicFlag(*page.answer(), "isPublic"); }));
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/public-application")).body,
              QByteArray(R"({"isPublic":true,"joinType":"review"})"));
    EXPECT_TRUE(snacks().contains(QStringLiteral("Published to academy discovery")));

    // The same join type sends nothing; a refused change restores the previous one.
    CommunitySegmentTabBar *segments = inPage<CommunitySegmentTabBar>(QStringLiteral("community-public-join-type"));
    emit segments->segmentTapped(1);
    // The academy is public now, so a new join type would be sent at once. The type tapped is
    // already the chosen one, and the count stays at one.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/public-application")), 1);
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/public-application"),
                   {Reply::json(500, Json{{"error", "down"}, {"message", "服务繁忙。"}})});
    // Tapping "open" changes the choice before the server has agreed. The single scripted 500 is
    // enough to make it fail, so the change is not silently sent a second time, and the page goes
    // back to "review".
    emit segments->segmentTapped(0);
    ASSERT_TRUE(waitUntil([&] { return !page.isBusy() && snacks().contains(QStringLiteral("服务繁忙。")); }));
    EXPECT_EQ(page.selectedJoinType(), QStringLiteral("review"));

    // Unpublishing sends no join type; a failed one reloads what the server holds.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/public-application"),
                   {Reply::json(500, Json{{"error", "down"}, {"message", "服务繁忙。"}})});
    // Counted just before the click, so the check below shows exactly one more read, which is the
    // reload after the failed change.
    const qsizetype reads = count(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/public-application"));
    inPage<SharedPanelSwitch>(QStringLiteral("community-public-switch"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isBusy() && !page.isLoading(); }));
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/public-application")), reads + 1);
    // The server never accepted the change, so after the reload the academy is still public and
    // the next click on the switch tries to unpublish it once more.
    EXPECT_TRUE(communityPublicFlag(*page.answer(), "isPublic"));
    inPage<SharedPanelSwitch>(QStringLiteral("community-public-switch"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isBusy() && !communityPublicFlag(*page.answer(), "isPublic"); }));
    // The joinType key is left out entirely when unpublishing, where an empty note in the other
    // forms is sent as null.
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/public-application")).body,
              QByteArray(R"({"isPublic":false})"));
}

// Every text a page shows or names to a screen reader that holds a Chinese character, but the
// academy's own name (server data).
QStringList chineseTextsOf(const QWidget &page, const QString &academyName) {
    // Static, so the pattern is compiled once. The range covers the common Chinese characters but
    // not full-width punctuation, so a text made only of such marks is not reported.
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    QStringList found;
    const auto take = [&](const QString &text) {
        // Only a text equal to the academy's name is let through. One that merely contains the
        // name is reported, and each text is listed once even if it serves as both label and
        // accessible name.
        if (text.contains(han) && text != academyName && !found.contains(text)) found << text;
    };
    for (const QWidget *widget : page.findChildren<QWidget *>()) {
        // Visibility is judged relative to the page, so a widget hidden inside it is skipped even
        // though the page itself need not be on screen.
        if (!widget->isVisibleTo(&page)) continue;
        take(widget->accessibleName());
        take(widget->toolTip());
        if (const auto *label = qobject_cast<const QLabel *>(widget)) take(label->text());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) take(button->text());
    }
    return found;
}

TEST_F(CommunityGovernancePagesTest, TheConsoleAndThePublicListingSpeakTheCataloguesLanguageOnly) {
    signIn();
    openLoaded<CommunityConsolePage>(QStringLiteral("/community/c-qingdeng/console"));
    // Comparing with an empty list instead of checking a flag makes a failure print the very texts
    // that slipped through.
    EXPECT_EQ(chineseTextsOf(*navigator->router()->currentPage(), QStringLiteral("青灯书院")), QStringList());
    EXPECT_EQ(inPage<QPushButton>(QStringLiteral("community-console-business"))->accessibleName(),
              QStringLiteral("Promotion & cooperation"));
    openLoaded<CommunityPublicApplicationPage>(QStringLiteral("/community/c-qingdeng/console/public-application"));
    EXPECT_EQ(chineseTextsOf(*navigator->router()->currentPage(), QStringLiteral("青灯书院")), QStringList());
    // The demo academy has 128 members and the condition asks for more than 100, which is also why
    // applying was possible in the test above.
    EXPECT_EQ(textOf(QStringLiteral("community-public-condition-progress")), QStringLiteral("Current: 128 / required: 100"));

    // Declared after the English checks and in force until the test ends, so the pages pushed
    // below are built in Chinese.
    const LocaleScope chinese{QStringLiteral("zh")};
    navigator->router()->push(QStringLiteral("/community/c-qingdeng/console"));
    // The push goes to the router directly, so the wait is for the widget itself. inPage looks at
    // the current page alone, which keeps the English console further down from answering.
    ASSERT_TRUE(waitUntil([&] { return inPage<QPushButton>(QStringLiteral("community-console-business")) != nullptr; }));
    EXPECT_EQ(inPage<QPushButton>(QStringLiteral("community-console-business"))->accessibleName(), QStringLiteral("推广与合作"));
    EXPECT_EQ(inPage<QPushButton>(QStringLiteral("community-console-public-listing"))->accessibleName(), QStringLiteral("申请公开书院"));
    navigator->router()->push(QStringLiteral("/community/c-qingdeng/console/public-application"));
    ASSERT_TRUE(waitUntil([&] { return inPage<QLabel>(QStringLiteral("community-public-condition-progress")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("community-public-condition-progress")), QStringLiteral("当前：128 / 要求：100"));
    EXPECT_EQ(inPage<QPushButton>(QStringLiteral("community-public-apply"))->text(), QStringLiteral("申请公开"));
}

TEST_F(CommunityGovernancePagesTest, AnIneligibleAcademyCannotApplyAndOddAnswersStayText) {
    signIn();
    // Every field has a plausible value of the wrong kind: text and a number in place of booleans,
    // a join type in capitals, and a condition that is a bare word instead of an object.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/public-application"),
                   {Reply::json(200, Json{{"conditions", Json::array({Json{{"key", "x"}, {"label", "<b>x</b>"}, {"met", "true"},
                                                                          {"current", {{"n", 1}}}, {"required", 2}},
                                                                     "skipped"})},
                                          {"eligible", "true"},
                                          {"isPublic", 1},
                                          {"joinType", "REVIEW"}})});
    CommunityPublicApplicationPage &page =
        openLoaded<CommunityPublicApplicationPage>(QStringLiteral("/community/c-qingdeng/console/public-application"));
    EXPECT_FALSE(inPage<SharedPanelSwitch>(QStringLiteral("community-public-switch"))->isEnabled());
    EXPECT_FALSE(inPage<QPushButton>(QStringLiteral("community-public-apply"))->isEnabled());
    EXPECT_NE(inPage<QLabel>(QStringLiteral("community-public-unmet")), nullptr);
    // Join types are matched exactly, so "REVIEW" is not recognised and the choice falls back to
    // "open".
    EXPECT_EQ(page.selectedJoinType(), QStringLiteral("open"));
    EXPECT_NE(inPage<QWidget>(QStringLiteral("community-public-condition-0")), nullptr);
    // The second entry of the list is not an object, so it gets no row, while the first is still
    // shown. One odd condition doesn't fail the whole page here.
    EXPECT_EQ(inPage<QWidget>(QStringLiteral("community-public-condition-1")), nullptr);
    // The current value is an object and is printed as compact JSON beside the plain number, so
    // the line remains readable text.
    EXPECT_EQ(textOf(QStringLiteral("community-public-condition-progress")), QStringLiteral(R"(Current: {"n":1} / required: 2)"));
    // Calls the handler directly because the switch is disabled. The page must refuse on its own
    // account when the academy is not eligible, and the count of zero shows that nothing was sent.
    detachTask(&page, page._changePublic(true));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/public-application")), 0);
}

} // namespace
