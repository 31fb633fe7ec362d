/*
 * Exercises the path of an invite code from being saved, through sign-in and the user's
 * confirmation, to its binding in a fake back end. A binder takes the stored code once the
 * scripted session has a token, asks whether to use it, and then either records an inviter or
 * leaves the account alone; the outcome decides whether the code stays stored. Tests save a code,
 * connect the counter, start the binder, sign in and wait for the count before they look at the
 * back end's model. The session, the list of asked codes and the counter belong to the fixture and
 * are shared by all binders of a test.
 */
#include "features/invite/application/pending_personal_invite_binder.h"
#include "features/invite/data/pending_personal_invite_store.h"
#include "invite_test_support.h"

using namespace inkvale;
using namespace inkvale::test;

namespace {

class PendingInviteTest : public InviteFixture {
protected:
    // The binder is returned idle, so that a test can connect follow() before it calls start(). It
    // shares the fixture's session, which is how a later signIn() on that session reaches it.
    std::unique_ptr<PendingPersonalInviteBinder> binder(PendingPersonalInviteBinder::Confirmation confirm) {
        return std::make_unique<PendingPersonalInviteBinder>(repository(), session, std::move(confirm));
    }
    // The lambda only forwards to the member coroutine. Were the lambda itself a coroutine, its
    // captures would live in the lambda object and not in the coroutine frame; ask() takes both
    // values as parameters, which the frame keeps.
    PendingPersonalInviteBinder::Confirmation answering(InviteBindConfirmation answer) {
        return [this, answer](QString code) { return ask(code, answer); };
    }
    QCoro::Task<InviteBindConfirmation> ask(QString code, InviteBindConfirmation answer) {
        asked.append(code);
        co_return answer;
    }
    // The count is the total since finished was last zero, not the number of further bindings:
    // after one attempt, the wait for the next one passes 2. A failed ASSERT here returns from
    // this helper only, so the calling test goes on.
    void awaitBindings(PendingPersonalInviteBinder &b, int count) {
        // The count alone is not enough, because a following binding may already be running when
        // it is reached.
        ASSERT_TRUE(waitUntil([&] { return finished >= count && !b.isBinding(); }));
    }
    // Connect before start(): a binding that ends earlier is not counted, and awaitBindings()
    // would then wait in vain.
    void follow(PendingPersonalInviteBinder &b) {
        QObject::connect(&b, &PendingPersonalInviteBinder::bindingFinished, [this] { ++finished; });
    }

    std::shared_ptr<ScriptedInviteSession> session = std::make_shared<ScriptedInviteSession>();
    QStringList asked;
    int finished = 0;
};

TEST_F(PendingInviteTest, StoreKeepsOnlyPlausibleCodes) {
    struct Case {
        const char *name;
        QString saved;
        std::optional<QString> stored;
    };
    const std::vector<Case> cases = {
        {"three characters", QStringLiteral("AB2"), std::nullopt},
        {"punctuation", QStringLiteral("AB-23"), std::nullopt},
        {"line feed", QStringLiteral("ABCD\nEF"), std::nullopt},
        {"lower case, padded", QStringLiteral("  frnd42 "), QStringLiteral("FRND42")},
        {"thirty-three", QString(33, QLatin1Char('A')), std::nullopt},
        {"four with O and 0", QStringLiteral("O0O0"), QStringLiteral("O0O0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a rejected save would show the code of the case before: the thirty-three
        // letters would find FRND42 still stored instead of nothing.
        preferences->remove(PendingPersonalInviteStore::key);
        blockingWait(PendingPersonalInviteStore::save(c.saved));
        EXPECT_EQ(pendingCode(), c.stored);
        EXPECT_EQ(blockingWait(PendingPersonalInviteStore::read()), c.stored);
    }
    // A bad save never replaces a good code.
    blockingWait(PendingPersonalInviteStore::save(QStringLiteral("FRND42")));
    blockingWait(PendingPersonalInviteStore::save(QStringLiteral("x!")));
    EXPECT_EQ(pendingCode(), QStringLiteral("FRND42"));
    blockingWait(PendingPersonalInviteStore::clearIfMatches(QStringLiteral("OTHER1")));
    EXPECT_EQ(pendingCode(), QStringLiteral("FRND42"));
    // The argument is trimmed and upper-cased before it is compared, so this spelling matches the
    // stored FRND42, while OTHER1 above left it alone.
    blockingWait(PendingPersonalInviteStore::clearIfMatches(QStringLiteral(" frnd42 ")));
    EXPECT_EQ(pendingCode(), std::nullopt);
    // Written past save(), so read() itself has to treat a blank value as no code.
    preferences->setValue(PendingPersonalInviteStore::key, QStringLiteral("   "));
    EXPECT_EQ(blockingWait(PendingPersonalInviteStore::read()), std::nullopt);
}

TEST_F(PendingInviteTest, BindsAfterSignInOnceConfirmed) {
    blockingWait(PendingPersonalInviteStore::save(QStringLiteral("frnd42")));
    auto b = binder(answering(InviteBindConfirmation::confirmed));
    follow(*b);
    b->start();
    // A repeated start() must not add a second binding; the count is still 1 at the end.
    b->start();
    EXPECT_TRUE(backEnd.requests().isEmpty()) << "nobody is signed in";
    session->signIn(tokenFor(QStringLiteral("u-me")));
    awaitBindings(*b, 1);
    EXPECT_EQ(asked, QStringList{QStringLiteral("FRND42")});
    EXPECT_EQ(backEnd.invites().inviters.value(QStringLiteral("u-me")), QStringLiteral("u-friend-0042"));
    EXPECT_EQ(backEnd.invites().bindingSources.value(QStringLiteral("u-me")), QStringLiteral("deep_link"));
    EXPECT_EQ(pendingCode(), std::nullopt);
    // The same token is not tried again.
    session->signIn(*session->token);
    // The condition is never true, so this only runs the event loop for 50 ms and gives an
    // unwanted binding time to show up.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(finished, 1);
}

TEST_F(PendingInviteTest, AnswersAndRefusalsDecideWhetherTheCodeStays) {
    struct Case {
        const char *name;
        InviteBindConfirmation answer;
        // Sets up the back end's refusal.
        std::function<void(FakeInviteModel &)> arrange;
        // Whether the code is still stored after the first attempt. A refusal that is final drops
        // it; one that may pass, such as no window to ask in, keeps it.
        bool kept;
        bool bound;
        QString code = QStringLiteral("FRND42");
    };
    const std::vector<Case> cases = {
        {"declined", InviteBindConfirmation::declined, {}, false, false},
        {"no window to ask in", InviteBindConfirmation::unavailable, {}, true, false},
        {"circular, with a message", InviteBindConfirmation::confirmed,
         [](FakeInviteModel &m) {
             m.humanMessages = true;
             // The friend's inviter is already u-me, so binding u-me to the friend would close a
             // loop.
             m.inviters.insert(QStringLiteral("u-friend-0042"), QStringLiteral("u-me"));
         },
         false, false},
        {"self, with a message", InviteBindConfirmation::confirmed,
         [](FakeInviteModel &m) {
             m.humanMessages = true;
             // FRND42 now belongs to u-me, so the account would be inviting itself. Taking it from
             // the friend leaves the code with one owner.
             m.codes.insert(QStringLiteral("u-me"), QStringLiteral("FRND42"));
             m.codes.remove(QStringLiteral("u-friend-0042"));
         },
         false, false},
        {"inviter has no code", InviteBindConfirmation::confirmed,
         // Named by short id, the friend has no code yet.
         [](FakeInviteModel &m) { m.codes.remove(QStringLiteral("u-friend-0042")); }, true, false, QStringLiteral("MOYU")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeInviteModel &model = backEnd.invites();
        model = FakeInviteModel{};
        // Seeded before arrange runs, because some cases move or remove these entries.
        model.codes = {{QStringLiteral("u-me"), QStringLiteral("MEME22")}, {QStringLiteral("u-friend-0042"), QStringLiteral("FRND42")}};
        if (c.arrange) c.arrange(model);
        blockingWait(PendingPersonalInviteStore::save(c.code));
        // The session outlives each case; signing out makes the new binder start with nobody
        // signed in.
        session->signOut();
        finished = 0;
        ConsoleCapture console;
        auto b = binder(answering(c.answer));
        follow(*b);
        b->start();
        session->signIn(tokenFor(QStringLiteral("u-me")));
        awaitBindings(*b, 1);
        EXPECT_EQ(pendingCode().has_value(), c.kept);
        EXPECT_EQ(model.inviters.contains(QStringLiteral("u-me")), c.bound);
        if (c.name == std::string("inviter has no code")) {
            ASSERT_EQ(console.lines().size(), 1);
            EXPECT_EQ(console.lines().at(0), QStringLiteral("Pending invite attribution deferred: InviteApiException"));
            // Tried again with the next token only.
            model.codes.insert(QStringLiteral("u-friend-0042"), QStringLiteral("FRND42"));
            session->signIn(tokenFor(QStringLiteral("u-me")));
            // Two in total: the deferred attempt counts as finished too.
            awaitBindings(*b, 2);
            EXPECT_TRUE(model.inviters.contains(QStringLiteral("u-me")));
            EXPECT_EQ(pendingCode(), std::nullopt);
        }
        preferences->remove(PendingPersonalInviteStore::key);
    }
}

TEST_F(PendingInviteTest, OneBindingAtATimeAndATokenChangeGetsItsOwnAttempt) {
    blockingWait(PendingPersonalInviteStore::save(QStringLiteral("FRND42")));
    // The first request gets no reply, which holds the first binding open until the clock is moved
    // on.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/me"), {LoopbackHttpServer::Reply::noAnswer()});
    auto b = binder(answering(InviteBindConfirmation::confirmed));
    follow(*b);
    b->start();
    session->signIn(tokenFor(QStringLiteral("u-me")));
    ASSERT_TRUE(waitUntil([&] { return backEnd.requests().size() == 1; }));
    EXPECT_TRUE(b->isBinding());
    // Another account signs in during the hung binding: nothing starts until it ends.
    const QString friendToken = tokenFor(QStringLiteral("u-friend-0042"));
    backEnd.invites().codes.insert(QStringLiteral("u-third"), QStringLiteral("THRD33"));
    // The code is swapped while the first binding hangs. FRND42 is the friend's own code, so the
    // second account needs another one to be bound.
    blockingWait(PendingPersonalInviteStore::save(QStringLiteral("THRD33")));
    session->signIn(friendToken);
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(backEnd.requests().size(), 1);
    // The hung request gives up; the pending code stays and the new token is tried.
    clock->advance(InkvaleInviteRepository::defaultTimeoutMs);
    awaitBindings(*b, 2);
    // u-third owns THRD33, so the second attempt read the code stored by then and not the one the
    // first attempt began with.
    EXPECT_EQ(backEnd.invites().inviters.value(QStringLiteral("u-friend-0042")), QStringLiteral("u-third"));
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/invite/me")).constLast().bearer(), friendToken);
    EXPECT_EQ(pendingCode(), std::nullopt);
}

TEST_F(PendingInviteTest, WithoutAConfirmationNothingIsBound) {
    blockingWait(PendingPersonalInviteStore::save(QStringLiteral("FRND42")));
    // An empty confirmation leaves nobody to ask. The attempt still finishes, but it binds nothing
    // and keeps the code.
    auto b = binder({});
    follow(*b);
    b->start();
    session->signIn(tokenFor(QStringLiteral("u-me")));
    awaitBindings(*b, 1);
    EXPECT_FALSE(backEnd.invites().inviters.contains(QStringLiteral("u-me")));
    EXPECT_EQ(pendingCode(), QStringLiteral("FRND42"));
    // An account that already has an inviter drops the code without asking.
    backEnd.invites().inviters.insert(QStringLiteral("u-me"), QStringLiteral("u-other"));
    // There is still no confirmation, yet the code goes, so the existing inviter is noticed before
    // any question is needed.
    session->signIn(tokenFor(QStringLiteral("u-me")));
    awaitBindings(*b, 2);
    EXPECT_EQ(pendingCode(), std::nullopt);
}

} // namespace
