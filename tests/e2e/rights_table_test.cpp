// Rights are the server's. Signed out, as a plain member and as platform staff, every
// moderation, review, console and admin action is sent through the program's own clients to
// the fake back end, which decides; what it refuses changes nothing there. Then a few pages
// in the window: a refused desk says so, and signing out leaves nothing of a privileged page.
#include "e2e_demo_session.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "features/call_for_works/data/call_admin_repository.h"
#include "features/call_for_works/presentation/call_admin_console_page.h"
#include "features/community/data/community_repository.h"
#include "features/community/data/moderation_repository.h"
#include "features/community/presentation/community_join_requests_page.h"
#include "features/community/presentation/community_verification_review_page.h"
#include "features/community/presentation/moderation_queue_page.h"
#include "features/forum/data/forum_repository.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/submission/data/submission_repository.h"
#include "features/submission/presentation/review_community_page.h"
#include "e2e_community_walk.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "test_support.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace rights_table_test {

enum class Account { signedOut, member, staff };

// For the two signed-in accounts the name doubles as the e-mail address that become() signs in
// with. "signed out" serves only as a label in the test's messages.
const char *accountName(Account account) {
    switch (account) {
    case Account::signedOut: return "signed out";
    case Account::member: return "writer@example.org";
    case Account::staff: return "staff@example.org";
    }
    return "";
}

// One action: how the program's client sends it, what of the stand-in it would change, and
// whether platform staff may do it (a plain member of the academy may do none of them).
struct RightsRow {
    // Printed with the account in the trace of a failure, so it should name the action well enough
    // to find the row.
    const char *action;
    std::function<void(const AppServiceRegistry &)> send;
    // Left empty for rows that only read. The test checks for that before calling it, since
    // calling an empty std::function throws.
    std::function<QString()> state;
    // True makes the test demand success and a visible change for staff; false makes it demand a
    // 403 from staff as well.
    bool staffMay;
};

// How the send ended: "done", or the refusal's HTTP status ("401", "403"), or "refused here"
// when the client refused before sending.
QString outcomeOf(const std::function<void()> &send) {
    try {
        send();
        return QStringLiteral("done");
    } catch (const SocialApiException &error) {
        // The status is optional. An answer with status 403 becomes "403", while an error without
        // a status becomes "refused here: " followed by the client's own code. This handler stands
        // before the general one because handlers are tried in order.
        return error.statusCode() ? QString::number(*error.statusCode()) : QStringLiteral("refused here: ") + error.clientCode();
    } catch (const std::exception &error) {
        return QStringLiteral("refused here: ") + QString::fromUtf8(error.what());
    }
}

class RightsTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One moment is shared by the seeds that take a time, so the records they make agree with
        // each other.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        demo = std::make_unique<e2e::DemoSession>(backEnd);
        // The accounts come first because later seeds are handed them, and the community comes
        // before the submissions, which are handed both.
        backEnd.accounts().ensureStaff();
        backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), now);
        backEnd.forum().seedDemo(now);
        backEnd.store().seedDemo(backEnd.accounts(), now);
        backEnd.submissions().seedDemo(backEnd.accounts(), backEnd.community(), now);
        // 夜航书院 is the reader's; the writer is one of its plain members.
        ASSERT_TRUE(night());
        // The table test takes the last join request and approves it, so there has to be at least
        // one.
        backEnd.community().addPendingRequests(QStringLiteral("c-night"), 1);
        // This gives the moderation decision an open item of its own. The row finds it again by
        // the id "mod-night" and watches its queueStatus.
        backEnd.community().moderationItems
            << Json{{"id", "mod-night"},
                    {"target", {{"kind", "comment"}, {"label", "夜读帖的一条回复"}, {"id", "t-mod-night"}, {"communityId", "c-night"}}},
                    {"riskLevel", "medium"},
                    {"reasonCodes", Json::array({"spam"})},
                    {"source", "user_report"},
                    {"queueStatus", "open"},
                    {"createdAt", json::toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))}};
        ASSERT_TRUE(demo->startOnTheBookshelf());
    }
    // The session ends here, while the back end it talks to and the folder it uses still exist.
    void TearDown() override { demo.reset(); }

    // First: the program's folder outlives the session (which also seeds the calls and their
    // administrator, staff).
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    std::unique_ptr<e2e::DemoSession> demo;

    // The registry is reached through the live window on each call, so this needs a session that
    // has started.
    const AppServiceRegistry &services() const { return demo->window->engine()->rootView()->runtime()->services(); }
    void become(Account account) {
        if (account == Account::signedOut) {
            blockingWait(demo->session->signOut());
        } else {
            // A failed ASSERT leaves only this function, not the test that called it. That is why
            // the table test asks HasFatalFailure afterwards, before it sends anything under the
            // wrong account.
            ASSERT_TRUE(blockingWait(demo->session->signInWithPassword(QString::fromLatin1(accountName(account)),
                                                                       QStringLiteral("inkvale-demo"))));
        }
    }
    // Looked up anew each time instead of being kept, because the academy can be dissolved. It is
    // null from then on, and the state readers of the table allow for that.
    test::FakeCommunity *night() { return backEnd.community().byId(QStringLiteral("c-night")); }
    // A plain member of 夜航书院 other than the writer.
    QString nightMember() {
        // The writer is left out because the member rows act on somebody else: when the writer is
        // signed in, the target must not be the sender.
        const QString writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"))->id;
        for (const test::FakeCommunityMember &member : night()->members) {
            if (member.role == QLatin1String("member") && member.userId != writer) return member.userId;
        }
        return {};
    }
    // The value is returned as JSON text, so a string keeps its quotes: the status open reads as
    // "open" with the quotes included. That does no harm, since results are only compared with an
    // earlier reading of the same field. A missing key reads as null and a missing item as gone,
    // so a deletion counts as a change too.
    static QString field(const Json *item, const char *key) { return item ? QString::fromStdString(item->value(key, Json()).dump()) : QStringLiteral("gone"); }
    // The pointer leads into the list itself and holds only until the list changes, so callers
    // read the field at once and do not keep it.
    static const Json *byId(const QList<Json> &items, const char *id) {
        for (const Json &item : items) {
            // An item without an id compares as null and simply does not match.
            if (item.value("id", Json()) == id) return &item;
        }
        return nullptr;
    }
    const Json *article(const char *id) {
        // The const view keeps Qt from detaching a shared container during the loop, which would
        // leave the returned pointer aimed at a different copy.
        for (const QList<Json> &list : std::as_const(backEnd.forum().articles)) {
            if (const Json *found = byId(list, id)) return found;
        }
        return nullptr;
    }
    // A store work of 松风书院, where the writer is no member.
    QString pineWork() {
        for (const Json &item : backEnd.store().items) {
            if (json::readString(item, "communityId") == QLatin1String("c-pine")) return json::readString(item, "id");
        }
        return {};
    }
};

TEST_F(RightsTableTest, EveryPrivilegedActionIsTheServersToRefuseAndARefusalChangesNothing) {
    // The ids are settled before any row runs and captured by value, so every account aims at the
    // same member, request and store work.
    const QString member = nightMember();
    ASSERT_FALSE(member.isEmpty());
    const QString request = night()->joinRequests.last().id;
    const QString work = pineWork();
    ASSERT_FALSE(work.isEmpty());
    // Shared by the rows that act on the member. Role and status are read together, so a new role,
    // a mute or a removal each shows; a removed member or a missing academy reads as gone.
    const auto memberState = [this, member] {
        const test::FakeCommunityMember *found = night() ? night()->member(member) : nullptr;
        return found ? found->role + QLatin1Char('/') + found->status : QStringLiteral("gone");
    };

    // The order counts, because what one row changes stays for the rows after it. Rows with an
    // empty state only read, and for them the outcome alone is judged.
    const QList<RightsRow> rows = {
        {"the platform's moderation queue", [](const AppServiceRegistry &s) { blockingWait(s.get<ModerationRepository>()->listItems(QString())); },
         {}, true},
        {"an academy's moderation queue",
         [](const AppServiceRegistry &s) { blockingWait(s.get<ModerationRepository>()->listItems(QStringLiteral("c-night"))); }, {}, true},
        {"a moderation decision",
         [](const AppServiceRegistry &s) {
             // The state of this row is the queueStatus of the seeded item, so an approval that
             // staff send has to move it away from open.
             blockingWait(s.get<ModerationRepository>()->performAction(QStringLiteral("approve"), QStringLiteral("mod-night")));
         },
         [this] { return field(byId(backEnd.community().moderationItems, "mod-night"), "queueStatus"); }, true},
        {"the verification applications",
         [](const AppServiceRegistry &s) { blockingWait(s.get<CommunityRepository>()->listCommunityVerificationRequests(std::nullopt)); },
         {}, true},
        {"a verification decision",
         [](const AppServiceRegistry &s) {
             blockingWait(s.get<CommunityRepository>()->reviewCommunityVerification(std::nullopt, QStringLiteral("vr-pine"),
                                                                                   QStringLiteral("approved")));
         },
         [this] { return field(byId(backEnd.community().verificationRequests, "vr-pine"), "status"); }, true},
        {"an academy's review queue",
         [](const AppServiceRegistry &s) { blockingWait(s.get<SubmissionRepository>()->listSubmissions(QStringLiteral("c-pine"))); },
         {}, true},
        {"a review decision (the writer's own submission)",
         [](const AppServiceRegistry &s) {
             blockingWait(s.get<SubmissionRepository>()->updateSubmissionStatus(QStringLiteral("sub-pine-3"), SubmissionStatus::approved,
                                                                                QString(), QString()));
         },
         [this] { return field(backEnd.submissions().byId(QStringLiteral("sub-pine-3")), "status"); }, true},
        {"a member's role",
         [member](const AppServiceRegistry &s) {
             // The new role differs from the one the member has, so a change let through by
             // mistake would show in memberState.
             blockingWait(s.get<CommunityRepository>()->setMemberRole(QStringLiteral("c-night"), QStringLiteral("editor"), member));
         },
         memberState, false},
        {"a member muted",
         [member](const AppServiceRegistry &s) {
             // The end of the mute is reckoned from the moment of sending, so it lies a day ahead
             // for whichever account sends it.
             blockingWait(s.get<CommunityRepository>()->muteMember(QStringLiteral("c-night"), member,
                                                                   QDateTime::currentDateTimeUtc().addDays(1)));
         },
         memberState, false},
        {"a member removed",
         [member](const AppServiceRegistry &s) { blockingWait(s.get<CommunityRepository>()->removeMember(QStringLiteral("c-night"), member)); },
         memberState, false},
        {"the academy handed over",
         [member](const AppServiceRegistry &s) {
             // A handover touches two places, so the state joins the academy's ownerId with the
             // member's role and status. A change to either one alone is noticed.
             blockingWait(s.get<CommunityRepository>()->transferPrimaryOwner(QStringLiteral("c-night"), member));
         },
         [this, memberState] { return night() ? QString::fromStdString(night()->record.value("ownerId", Json()).dump()) + memberState() : QString(); },
         false},
        {"the join requests",
         [](const AppServiceRegistry &s) { blockingWait(s.get<CommunityRepository>()->listJoinRequestPage(QStringLiteral("c-night"))); },
         {}, false},
        {"a join request approved",
         [request](const AppServiceRegistry &s) {
             // The state joins the request's status with the number of members, so neither marking
             // the request nor adding the member could slip by.
             blockingWait(s.get<CommunityRepository>()->approveJoinRequest(QStringLiteral("c-night"), request));
         },
         [this] { return night() ? night()->joinRequests.last().status + QString::number(night()->members.size()) : QString(); }, false},
        {"the academy edited",
         [](const AppServiceRegistry &s) {
             // The draft changes several fields, and the name stands for them all: it is the one
             // read back.
             CommunityUpsertDraft draft;
             draft.id = QStringLiteral("c-night");
             draft.name = QStringLiteral("夜航书院（改）");
             draft.description = QStringLiteral("改过的简介。");
             draft.joinType = QStringLiteral("open");
             blockingWait(s.get<CommunityRepository>()->updateCommunity(draft));
         },
         [this] { return night() ? QString::fromStdString(night()->record.value("name", Json()).dump()) : QString(); }, false},
        {"the academy made public",
         [](const AppServiceRegistry &s) {
             blockingWait(s.get<CommunityRepository>()->setPublicApplication(QStringLiteral("c-night"), true, QStringLiteral("open")));
         },
         [this] { return night() ? QString::fromStdString(night()->record.value("isPublic", Json()).dump()) : QString(); }, false},
        {"a forum article pinned",
         [](const AppServiceRegistry &s) { blockingWait(s.get<ForumRepository>()->togglePin(QStringLiteral("a-night-prompt"), true)); },
         [this] { return field(article("a-night-prompt"), "isPinned"); }, false},
        {"a forum article hidden",
         [](const AppServiceRegistry &s) {
             // Hiding is moderation, which staff may do, while pinning the same article in the row
             // above is refused even to them.
             blockingWait(s.get<ForumRepository>()->updateStatus(QStringLiteral("a-night-prompt"), ForumArticleStatus::hidden));
         },
         [this] { return field(article("a-night-prompt"), "moderationStatus"); }, true},
        {"a platform announcement",
         [](const AppServiceRegistry &s) {
             // An announcement is a new record, so the number of announcements shows whether one
             // was made.
             blockingWait(s.get<ForumRepository>()->createPlatformAnnouncement(QStringLiteral("今晚维护。"), {}, QStringLiteral("维护通知")));
         },
         [this] { return QString::number(backEnd.forum().announcements.size()); }, false},
        {"a store work featured",
         [this, work](const AppServiceRegistry &s) {
             const OnlineStoreWorkItem item = OnlineStoreWorkItem::fromJson(*backEnd.store().find(work));
             InkvaleOnlineStoreRepository::CommunityWorkOperation operation;
             operation.isRecommended = true;
             blockingWait(s.get<InkvaleOnlineStoreRepository>()->updateCommunityWorkOperation(
                 item, InkvaleOnlineStoreRepository::consoleOperationReason(), operation));
         },
         [this, work] { return field(backEnd.store().find(work), "isRecommended"); }, true},
        // The calls console is for accounts with access across the community: staff only.
        {"a gathered call approved",
         [](const AppServiceRegistry &s) { blockingWait(s.get<CallAdminRepository>()->approveQueueItem(QStringLiteral("q-1"))); },
         [this] { return QString::number(backEnd.calls().queue.size()) + QLatin1Char('/') + QString::number(backEnd.calls().calls.size()); },
         true},
        {"a call source added",
         [](const AppServiceRegistry &s) {
             // A new source adds to the list, so its length is the state to compare.
             blockingWait(s.get<CallAdminRepository>()->createSource(QStringLiteral("墨海书局"), QStringLiteral("找征稿启事"),
                                                                    QStringLiteral("needs_review"), 60));
         },
         [this] { return QString::number(backEnd.calls().sources.size()); }, true},
        // Last: were it let through, the academy of the rows above would be gone.
        {"the academy dissolved",
         [](const AppServiceRegistry &s) { blockingWait(s.get<CommunityRepository>()->dissolveCommunity(QStringLiteral("c-night"))); },
         [this] { return night() ? QStringLiteral("there") : QStringLiteral("gone"); }, false},
    };

    // Staff come last because theirs are the only sends meant to change anything. The signed-out
    // and member passes should be refused throughout, so each account meets the rows with the
    // seeded state intact.
    for (Account account : {Account::signedOut, Account::member, Account::staff}) {
        become(account);
        ASSERT_FALSE(HasFatalFailure()) << accountName(account);
        for (const RightsRow &row : rows) {
            SCOPED_TRACE(std::string(accountName(account)) + ": " + row.action);
            // Read afresh for each row, since an allowed staff action earlier in the table may
            // already have changed the same record.
            const QString before = row.state ? row.state() : QString();
            const QString outcome = outcomeOf([&] { row.send(services()); });
            // Both halves are needed. A member approving a moderation item is refused although
            // staffMay is true, and staff pinning an article are refused because it is false.
            const bool allowed = account == Account::staff && row.staffMay;
            if (allowed) {
                EXPECT_EQ(outcome, QStringLiteral("done"));
                if (row.state) {
                    // This also proves that the row's state reader can see the change. A reader
                    // that looked at the wrong field would let the check for refused actions pass
                    // without meaning anything.
                    EXPECT_NE(row.state(), before) << "done, and nothing changed";
                }
                continue;
            }
            EXPECT_NE(outcome, QStringLiteral("done")) << "the stand-in let it through";
            if (account == Account::signedOut) {
                // Without an account the client may stop by itself before sending, so both a 401
                // and a local refusal count.
                EXPECT_TRUE(outcome == QLatin1String("401") || outcome.startsWith(QLatin1String("refused here"))) << outcome.toStdString();
            } else {
                // A signed-in account must get exactly this status. A refusal made inside the
                // client would fail here, because the decision has to be the server's.
                EXPECT_EQ(outcome, QStringLiteral("403"));
            }
            if (row.state) {
                // The answer alone is not enough: a back end that refuses but has already made the
                // change would be caught by this comparison.
                EXPECT_EQ(row.state(), before) << "a refused action changed the stand-in";
            }
        }
    }
}

// A plain member's ways into the desks of 夜航书院 and the platform's: each page asks the
// server, which refuses, and says so on screen, holding nothing. Then platform staff in a
// review queue sign out: nothing of the queue stays on screen.
TEST_F(RightsTableTest, ARefusedDeskSaysSoAndSigningOutLeavesNothingOfAPrivilegedPage) {
    QWidget *window = demo->window.get();
    AppRouter *router = e2e::dialogRouter(window, QStringLiteral("academy"), QStringLiteral("desktop-top-academy"));
    ASSERT_TRUE(router);
    // One walk for desks of different page types. The kind argument is a null pointer whose type
    // tells the lambda which page to wait for; its value is not used.
    const auto refused = [&](const QString &location, auto *kind, const std::function<bool()> &holdsNothing) {
        using Page = std::remove_pointer_t<decltype(kind)>;
        SCOPED_TRACE(location.toStdString());
        router->push(location);
        // Waiting until loading has ended matters, because an empty page without an error is also
        // what a desk may look like before the answer arrives.
        Page *page = e2e::shownPage<Page>(router, [](Page *shown) { return !shown->isLoading(); });
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->errorText().has_value()) << "a member's desk shows no refusal";
        // The page holding an error is one thing and showing it another, so the text is also
        // looked for among what is on screen.
        EXPECT_TRUE(test::waitUntil([&] { return e2e::shownTexts(page).contains(*page->errorText()); }))
            << "the refusal is not on screen: " << page->errorText()->toStdString();
        // Asked before the pop, while the refused page is still the one shown; the callbacks look
        // it up through the router.
        EXPECT_TRUE(holdsNothing());
        router->pop();
    };
    ModerationQueuePage *moderation = nullptr;
    refused(QStringLiteral("/community/c-night/console/moderation"), moderation, [&] {
        // The callback cannot reach the page found inside the lambda, so it finds the shown one
        // again. A missing page counts as a failure.
        auto *page = e2e::shownPage<ModerationQueuePage>(router);
        return page && page->items().isEmpty();
    });
    CommunityJoinRequestsPage *joins = nullptr;
    // For this desk and the next the callback has nothing to add, and the visible refusal is the
    // whole check.
    refused(QStringLiteral("/community/c-night/console/join-requests"), joins, [] { return true; });
    CommunityVerificationReviewPage *verification = nullptr;
    refused(QStringLiteral("/community-verification-review"), verification, [] { return true; });
    ReviewCommunityPage *review = nullptr;
    refused(QStringLiteral("/social/review-community/c-pine"), review, [&] {
        auto *page = e2e::shownPage<ReviewCommunityPage>(router);
        return page && page->items().isEmpty();
    });
    // The calls console asks the server who the account is; without access it says so.
    router->push(QStringLiteral("/calls/admin"));
    auto *calls = e2e::shownPage<CallAdminConsolePage>(router, [](CallAdminConsolePage *page) { return !page->isLoading(); });
    ASSERT_TRUE(calls);
    // This page reports a refusal through hasAccess and its own message instead of an error text,
    // so it does not go through the shared lambda.
    EXPECT_FALSE(calls->hasAccess());
    EXPECT_TRUE(test::waitUntil([&] { return e2e::shownTexts(calls).contains(appText(MessageKeys::callAdminAccessDenied)); }));
    router->pop();
    // The dialog is closed before the account changes, so the staff part starts from a fresh one
    // and fetches its router again instead of using the earlier pointer.
    ASSERT_TRUE(e2e::closeUtilityDialog(window));

    become(Account::staff);
    router = e2e::dialogRouter(window, QStringLiteral("academy"), QStringLiteral("desktop-top-academy"));
    ASSERT_TRUE(router);
    router->push(QStringLiteral("/social/review-community/c-pine"));
    // Items are part of the condition because the first one is read right after; an empty queue
    // would leave nothing to look for.
    auto *queue = e2e::shownPage<ReviewCommunityPage>(router, [](ReviewCommunityPage *page) { return !page->isLoading() && !page->items().isEmpty(); });
    ASSERT_TRUE(queue);
    // Copied out while the page exists. After signing out the page may be gone, so only the title
    // is used from there on.
    const QString title = queue->items().first().work.title;
    // The title must be seen first, or its absence after signing out would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return e2e::shownTexts(window).contains(title); })) << "the queue does not show " << title.toStdString();
    become(Account::signedOut);
    // The whole window is searched and not just the queue page, so the title may not linger
    // anywhere else in it either.
    EXPECT_TRUE(test::waitUntil([&] { return !e2e::shownTexts(window).contains(title); }))
        << "signed out, the review queue still shows " << title.toStdString();
}

} // namespace rights_table_test
