/*
 * Checks how an invite code is found and bound on first launch, from the text rules up to the
 * whole flow. The rules turn clipboard text into a code and choose between it and the code from
 * the probe. The fixture then puts the real controller, repository and preference store around a
 * scripted clipboard, a scripted confirmation and the fake back end. A run looks at the stored
 * flags and the current inviter first, then at the clipboard and the probe, then asks the user and
 * binds. The settled flag it leaves behind decides whether a later launch tries again.
 */
#include "features/invite/application/invite_first_launch.h"
#include "features/invite/presentation/default_invite_first_launch_factory.h"
#include "features/invite/data/invite_attribution_store.h"
#include "invite_test_support.h"

using namespace inkvale;
using namespace inkvale::test;

namespace {

TEST(InviteCodeRules, NormalizeAndExtract) {
    struct Case {
        const char *name;
        std::optional<QString> text;
        std::optional<QString> code;
    };
    // A code has six to eight characters and excludes O, I, 0 and 1; it is trimmed and put in
    // upper case. A link yields its invite parameter, or nothing if that is no valid code. The
    // length limit applies to the raw text, before trimming: 6 + 2042 = 2048 characters are still
    // examined, 6 + 2043 = 2049 are not, although both would trim to the same code.
    const std::vector<Case> cases = {
        {"valid seven", QStringLiteral("ABCD234"), QStringLiteral("ABCD234")},
        {"lower case, padded", QStringLiteral("  abcd23\t"), QStringLiteral("ABCD23")},
        {"letter O", QStringLiteral("ABCO23"), std::nullopt},
        {"letter I", QStringLiteral("ABCI23"), std::nullopt},
        {"digit 0", QStringLiteral("ABC023"), std::nullopt},
        {"digit 1", QStringLiteral("ABC123"), std::nullopt},
        {"five", QStringLiteral("ABC23"), std::nullopt},
        {"nine", QStringLiteral("ABCDE2345"), std::nullopt},
        {"eight", QStringLiteral("ABCDE234"), QStringLiteral("ABCDE234")},
        {"trailing line feed inside", QStringLiteral("ABCD23\nX"), std::nullopt},
        {"link", QStringLiteral("https://inkvale.example/r?invite=abcd234&x=1"), QStringLiteral("ABCD234")},
        {"link with a bad code", QStringLiteral("https://inkvale.example/r?invite=ABC0"), std::nullopt},
        {"link text that is no link", QStringLiteral("see invite=ABCD23 %zz"), std::nullopt},
        {"blank", QStringLiteral("   "), std::nullopt},
        {"none", std::nullopt, std::nullopt},
        {"too long to look at", QStringLiteral("ABCD23") + QString(2043, QLatin1Char(' ')), std::nullopt},
        {"long but allowed", QStringLiteral("ABCD23") + QString(2042, QLatin1Char(' ')), QStringLiteral("ABCD23")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extractInviteCodeFromClipboard(c.text), c.code);
    }
    // White space is removed at the ends only: the trailing line feed goes, but the inner space in
    // the next check makes the code invalid.
    EXPECT_EQ(normalizeInviteCode(QStringLiteral("abcd23\n")), QStringLiteral("ABCD23"));
    EXPECT_EQ(normalizeInviteCode(QStringLiteral("AB CD23")), std::nullopt);

    // The clipboard link holds no valid code, so the probe's code is used, after the same
    // normalization.
    EXPECT_EQ(resolveInviteAttributionCandidate(QStringLiteral("https://x/?invite=ABC0"), QStringLiteral(" frnd42 ")),
              (InviteAttributionCandidate{QStringLiteral("FRND42"), InviteAttributionSource::fingerprint}));
    // With two valid codes the clipboard wins.
    EXPECT_EQ(resolveInviteAttributionCandidate(QStringLiteral("abcd23"), QStringLiteral("FRND42")),
              (InviteAttributionCandidate{QStringLiteral("ABCD23"), InviteAttributionSource::clipboard}));
    // The probe's code gets no special treatment: FRND10 contains 1 and 0 and is refused.
    EXPECT_EQ(resolveInviteAttributionCandidate(std::nullopt, QStringLiteral("FRND10")), std::nullopt);
}

class FirstLaunchTest : public InviteFixture {
protected:
    // The store wraps the preferences that the base set-up provides, so that has to run first.
    void SetUp() override {
        InviteFixture::SetUp();
        store = std::make_shared<SharedPreferencesInviteAttributionStore>(preferences);
    }

    // Makes a new controller over the same store and clipboard on each call, so a second one
    // stands for the next launch. The callbacks refer to the fixture and record what the flow
    // asked and reported.
    std::shared_ptr<InkvaleInviteFirstLaunchController> controller(std::optional<QString> modelHint = std::nullopt) {
        // The candidate is recorded before the answer is made, so asked is filled even when the
        // confirmation fails.
        InkvaleInviteFirstLaunchController::Confirmation confirm = [this](InviteAttributionCandidate candidate) {
            asked.append(candidate);
            return answer();
        };
        return std::make_shared<InkvaleInviteFirstLaunchController>(
            repository(), clipboard, store, std::move(modelHint), std::move(confirm),
            [this](bool bound) { results.append(bound); });
    }
    // As this is a coroutine, the exception travels in the task and surfaces where the controller
    // awaits it, not at the call.
    QCoro::Task<std::optional<bool>> answer() {
        if (confirmFailure) throw StateError(QStringLiteral("no sheet"));
        co_return reply;
    }
    // Read straight from the preferences, not through the store; a missing flag counts as not
    // settled.
    bool settled() const { return preferences->getBool(SharedPreferencesInviteAttributionStore::settledKey).value_or(false); }

    std::shared_ptr<SharedPreferencesInviteAttributionStore> store;
    std::shared_ptr<ScriptedClipboard> clipboard = std::make_shared<ScriptedClipboard>();
    QList<InviteAttributionCandidate> asked;
    // Stays empty when no binding was attempted; otherwise it holds whether the binding succeeded.
    QList<bool> results;
    // True confirms and false skips; no value means that the question was dismissed.
    std::optional<bool> reply;
    bool confirmFailure = false;
};

TEST_F(FirstLaunchTest, RunOnceOutcomes) {
    // The cases name their fields, and designated initializers must follow declaration order, so a
    // new field has to be placed with that in mind. The defaults describe a run that touches
    // nothing and ends settled.
    struct Case {
        const char *name;
        bool settledBefore = false;
        bool deepLinkHandled = false;
        bool hasInviter = false;
        std::optional<QString> clipboardText;
        std::optional<QString> modelHint;
        std::optional<bool> reply;
        bool failInviteMe = false;
        bool failBinding = false;
        // Expected:
        bool clipboardRead = false;
        // No value means that the user must not be asked at all.
        std::optional<InviteAttributionCandidate> asked;
        QList<bool> results;
        bool settled = true;
        QString inviterAfter;
        QString source;
    };
    const QString friendId = QStringLiteral("u-friend-0042");
    const InviteAttributionCandidate fromClipboard{QStringLiteral("FRND42"), InviteAttributionSource::clipboard};
    const InviteAttributionCandidate fromProbe{QStringLiteral("FRND42"), InviteAttributionSource::fingerprint};
    // Dismissing, skipping and a refused binding all settle the matter, so the user is not asked
    // again. Only the failed inviter lookup leaves it open, and there the clipboard is not even
    // read. In the probe case the clipboard text "nothing" holds no code, so the hint P60 leads to
    // FRND42 and the binding is recorded with the source "fingerprint".
    const std::vector<Case> cases = {
        {.name = "already settled", .settledBefore = true, .clipboardText = QStringLiteral("FRND42")},
        {.name = "a link was handled", .deepLinkHandled = true, .clipboardText = QStringLiteral("FRND42")},
        {.name = "inviter present", .hasInviter = true, .clipboardText = QStringLiteral("FRND42"), .inviterAfter = QStringLiteral("u-other")},
        {.name = "no candidate", .clipboardText = QStringLiteral("hello"), .clipboardRead = true},
        {.name = "dismissed", .clipboardText = QStringLiteral("frnd42"), .clipboardRead = true, .asked = fromClipboard},
        {.name = "skipped", .clipboardText = QStringLiteral("frnd42"), .reply = false, .clipboardRead = true, .asked = fromClipboard},
        {.name = "confirmed", .clipboardText = QStringLiteral("https://x/r?invite=frnd42"), .reply = true,
         .clipboardRead = true, .asked = fromClipboard, .results = {true}, .inviterAfter = friendId, .source = QStringLiteral("clipboard")},
        {.name = "confirmed from the probe", .clipboardText = QStringLiteral("nothing"), .modelHint = QStringLiteral("P60"),
         .reply = true, .clipboardRead = true, .asked = fromProbe, .results = {true}, .inviterAfter = friendId,
         .source = QStringLiteral("fingerprint")},
        {.name = "refused", .clipboardText = QStringLiteral("FRND42"), .reply = true, .failBinding = true,
         .clipboardRead = true, .asked = fromClipboard, .results = {false}},
        {.name = "invite-me failing", .clipboardText = QStringLiteral("FRND42"), .failInviteMe = true, .settled = false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so flags, bindings, scripts and records are reset by hand.
        // Anything left over from one case would change the path taken in the next.
        preferences->remove(SharedPreferencesInviteAttributionStore::settledKey);
        preferences->remove(SharedPreferencesInviteAttributionStore::deepLinkHandledKey);
        if (c.settledBefore) preferences->setValue(SharedPreferencesInviteAttributionStore::settledKey, true);
        if (c.deepLinkHandled) preferences->setValue(SharedPreferencesInviteAttributionStore::deepLinkHandledKey, true);
        backEnd.invites().inviters.clear();
        backEnd.invites().bindingSources.clear();
        // Present in every case, but it answers the hint P60, which only the probe case supplies.
        backEnd.invites().probeCandidates = {{QStringLiteral("P60"), QStringLiteral("FRND42")}};
        if (c.hasInviter) backEnd.invites().inviters.insert(QStringLiteral("u-me"), QStringLiteral("u-other"));
        // The friend already invited by me: binding them as my inviter would be circular.
        if (c.failBinding) backEnd.invites().inviters.insert(friendId, QStringLiteral("u-me"));
        backEnd.clearScripts();
        if (c.failInviteMe) {
            backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/me"), {LoopbackHttpServer::Reply::text(500, "{}")});
        }
        clipboard->text = c.clipboardText;
        clipboard->reads = 0;
        asked.clear();
        results.clear();
        reply = c.reply;

        const auto flow = controller(c.modelHint);
        // Creating the controller starts nothing; only runOnce does.
        EXPECT_FALSE(flow->started());
        blockingWait(flow->runOnce(tokenFor(QStringLiteral("u-me"))));
        EXPECT_TRUE(flow->started());
        // The clipboard is private, so the exact count matters: it is read once when a code is
        // needed, and not at all when a flag, an existing inviter or a failed lookup ends the run.
        EXPECT_EQ(clipboard->reads, c.clipboardRead ? 1 : 0);
        // The first entry may only be taken from a list that is not empty, hence the check before
        // it.
        EXPECT_EQ(asked.isEmpty() ? std::nullopt : std::optional(asked.constFirst()), c.asked);
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(settled(), c.settled || c.settledBefore);
        if (c.failBinding) backEnd.invites().inviters.remove(friendId);
        // For an unknown key value() gives an empty string, so a case that leaves inviterAfter
        // unset expects that nobody was bound.
        EXPECT_EQ(backEnd.invites().inviters.value(QStringLiteral("u-me")), c.inviterAfter);
        EXPECT_EQ(backEnd.invites().bindingSources.value(QStringLiteral("u-me")), c.source);
    }
}

TEST_F(FirstLaunchTest, RunsOnceAndLogsNeitherClipboardNorToken) {
    ConsoleCapture console;
    const QString secret = QStringLiteral("FRND42 is my code, and my password is hunter2-secret");
    const QString token = tokenFor(QStringLiteral("u-me"));
    // The link holds a usable code next to text that must stay on the device; the checks at the
    // end search for that text.
    clipboard->text = QStringLiteral("https://x/r?invite=frnd42&note=hunter2-secret");
    reply = true;
    // The binding is refused and the probe fails: both are logged, nothing private is.
    backEnd.invites().inviters.insert(QStringLiteral("u-friend-0042"), QStringLiteral("u-me"));
    backEnd.invites().humanMessages = true;
    // The lookup is left hanging, so the first run stays in progress while the second call is
    // made.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/me"), {LoopbackHttpServer::Reply::noAnswer()});
    const auto flow = controller();
    auto first = startTask(flow->runOnce(token));
    auto second = startTask(flow->runOnce(token));
    EXPECT_TRUE(second->done) << "a second call while running returns at once";
    // Time is moved only after the request has arrived; the single request also shows that the
    // second call sent none.
    ASSERT_TRUE(waitUntil([&] { return backEnd.requests().size() == 1; }));
    // Advances the test clock by the full timeout, so the request expires without a real wait.
    clock->advance(InkvaleInviteRepository::defaultTimeoutMs);
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    EXPECT_FALSE(settled());
    // The lookup comes before the clipboard, so a run that fails there has read nothing.
    EXPECT_EQ(clipboard->reads, 0);
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().at(0).startsWith(QStringLiteral("First-launch invite check failed: "))) << console.lines().at(0).toStdString();

    // The next launch asks again; the refusal is logged with the server's message.
    const auto next = controller(QStringLiteral("P60"));
    // The same token and clipboard now get past the lookup. The code's owner already has this user
    // as inviter, so the binding is refused, yet the run counts as settled.
    blockingWait(next->runOnce(token));
    EXPECT_TRUE(settled());
    EXPECT_EQ(results, QList<bool>{false});
    ASSERT_EQ(console.lines().size(), 2);
    EXPECT_TRUE(console.lines().at(1).startsWith(QStringLiteral("First-launch invite binding failed: "))) << console.lines().at(1).toStdString();
    // The private text is searched for in the three places it could reach: the console, the
    // request bodies and the stored preferences. The token is looked for in the console only,
    // since requests need it.
    for (const QString &line : console.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2"))) << line.toStdString();
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
    }
    for (const FakeRequest &request : backEnd.requests()) {
        EXPECT_FALSE(request.body.contains("hunter2")) << request.apiPath.toStdString();
    }
    for (const QString &key : preferences->keys()) {
        EXPECT_FALSE(preferences->value(key)->toString().contains(QStringLiteral("hunter2")));
    }
    Q_UNUSED(secret);
}

// A confirmation that throws is no answer from the user, so nothing is reported and the next
// launch may ask again. It is logged as a failed check, not as a failed binding.
TEST_F(FirstLaunchTest, AFailingConfirmationLeavesItUnsettled) {
    ConsoleCapture console;
    clipboard->text = QStringLiteral("FRND42");
    confirmFailure = true;
    // The temporary controller lives until the end of the full expression, and so for the whole
    // wait.
    blockingWait(controller()->runOnce(tokenFor(QStringLiteral("u-me"))));
    EXPECT_FALSE(settled());
    EXPECT_TRUE(results.isEmpty());
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_EQ(console.lines().at(0), QStringLiteral("First-launch invite check failed: no sheet"));
}

TEST_F(FirstLaunchTest, StoreFlagsAndFactory) {
    // On a fresh store both flags read as false, not as an error.
    EXPECT_FALSE(blockingWait(store->isSettled()));
    EXPECT_FALSE(blockingWait(store->isDeepLinkHandled()));
    blockingWait(store->markDeepLinkHandled());
    blockingWait(store->markSettled());
    // The flags are in the file, so a new run sees them.
    FileAppPreferences reread(root.file(QStringLiteral("prefs.ini")));
    // The keys are spelled out here instead of using the constants. They name data already stored
    // on devices, so renaming one would lose the flag and ask the user again.
    EXPECT_EQ(reread.getBool(QStringLiteral("invite.attribution.settled.v1")), true);
    EXPECT_EQ(reread.getBool(QStringLiteral("invite.attribution.deep_link_handled.v1")), true);

    DefaultInviteFirstLaunchFactory factory;
    // The factory's store sees the flag set through the other store, so both work on the same
    // preferences.
    const auto shared = blockingWait(factory.createAttributionStore());
    EXPECT_TRUE(blockingWait(shared->isSettled()));
    // Without a view to ask over, the answer is "not confirmed": settled, nothing bound.
    preferences->remove(SharedPreferencesInviteAttributionStore::settledKey);
    preferences->remove(SharedPreferencesInviteAttributionStore::deepLinkHandledKey);
    clipboard->text = QStringLiteral("FRND42");
    // The view is asked for through a callback, which may return null, as it does here.
    const auto flow = factory.createController(repository(), clipboard, shared, std::nullopt, [] { return nullptr; },
                                               [this](bool bound) { results.append(bound); });
    blockingWait(flow->runOnce(tokenFor(QStringLiteral("u-me"))));
    EXPECT_TRUE(settled());
    // No result is reported because no binding was attempted, which differs from an attempt that
    // was refused.
    EXPECT_TRUE(results.isEmpty());
    EXPECT_FALSE(backEnd.invites().inviters.contains(QStringLiteral("u-me")));
}

} // namespace
