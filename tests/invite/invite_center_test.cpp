/*
 * Drives the invitation centre, the relations list and the reward rules sheet as real widgets in a
 * real router, with a fake back end answering their requests over loopback HTTP. A test first
 * arranges the back end's state or scripts its next replies, then opens a location, acts through
 * the widgets by object name, and waits on the event loop before checking widgets, page state and
 * the request log. The session, the binder and the router are shared through the base fixture, and
 * the relations and sheet fixtures build on its helpers. Arrangement has to come before opening,
 * since the pages load as they open.
 */
#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/invite/application/pending_personal_invite_binder.h"
#include "features/invite/data/pending_personal_invite_store.h"
#include "features/invite/presentation/invite_center_page.h"
#include "features/invite/presentation/invite_relations_page.h"
#include "features/invite/presentation/invite_reward_sheet.h"
#include "accessible_controls.h"
#include "invite_test_support.h"
#include "l10n/app_localizations.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared_kit_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotimer.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;

// Yields four rule rows: 10 and 5 for register, 20 for first_publish, and the cap of 100.
// first_publish has no inviteeAmount, so it adds one row and not two. Several tests wait for a row
// count of exactly 4, so a change here changes them too.
Json demoPolicy() {
    return {{"enabled", true},
            {"events",
             {{"register", {{"inviterAmount", 10}, {"inviteeAmount", 5}, {"inviterCap", 100}}},
              {"first_publish", {{"inviterAmount", 20}}}}}};
}

// The invitation pages in a real router over the fake back end, signed in as "u-me" unless
// a test says otherwise.
class InviteCenterTest : public InviteRouterFixture {
protected:
    // The base set-up runs before the back end's answers are written, so that it cannot put its
    // own state over them.
    void SetUp() override {
        InviteFixture::SetUp();
        backEnd.invites().rewardPolicy = demoPolicy();
        // Three different numbers, so a card that reads the wrong field shows a wrong figure: the
        // first test expects 20 as earned and 3 as still pending.
        backEnd.invites().rewardSummary = {{"credits", {{"earned", 20}}},
                                           {"invitation", {{"effectiveInvitedCount", 2}, {"pendingInvitedCount", 3}}}};
    }

    // Works before or after open(): signed in first, the centre loads while it opens; signed in
    // later, the open page has to notice the change by itself.
    void signIn() { session->signIn(tokenFor(QStringLiteral("u-me"))); }

    // Builds a new router at the given location; calling it again in one test gives fresh pages
    // that load anew. The binder is copied here, so a test that wants one must assign it before
    // this call; otherwise the centre gets a null binder and handles a stored code itself.
    AppRouter &open(const QString &location) {
        AppRouterConfig config;
        config.initialLocation = location;
        // Local copies let the route builders capture shared pointers by value. Naming the members
        // inside the lambdas would capture the fixture's this pointer instead, and read whatever
        // the members hold when a route is built.
        const auto repo = repository();
        const auto inviteSession = session;
        const auto pendingBinder = binder;
        config.rootRoutes << AppRouterRoute{QStringLiteral("invite-center"), QStringLiteral("/invite"), false,
                                            [repo, inviteSession, pendingBinder](QWidget *, const AppRouterState &state) {
                                                return new AppRoutePage(state, new InviteCenterPage(repo, inviteSession, pendingBinder));
                                            }};
        config.rootRoutes << AppRouterRoute{QStringLiteral("invite-relations"), QStringLiteral("/invite/relations"), false,
                                            [repo, inviteSession](QWidget *, const AppRouterState &state) {
                                                return new AppRoutePage(state, new InviteRelationsPage(repo, inviteSession));
                                            }};
        config.services = registry;
        // The remaining destinations are given by name and path alone: the tests check where the
        // router went, not what is shown there.
        return hostRouter(std::move(config),
                          {{QStringLiteral("invite-share"), QStringLiteral("/invite/share")},
                           {QStringLiteral("user-login"), QStringLiteral("/login")},
                           {QStringLiteral("community-author-profile"), QStringLiteral("/author/:authorId")}},
                          QSize(900, 760));
    }

    // Looked up again on each call, because open() and navigation replace the page; a pointer kept
    // across them could point to a deleted widget.
    InviteCenterPage *center() const { return _host ? _host->findChild<InviteCenterPage *>() : nullptr; }
    InviteRelationsPage *relations() const { return _host ? _host->findChild<InviteRelationsPage *>() : nullptr; }
    // Ignores visibility, unlike shown(). It suits widgets that stay in the page while hidden,
    // such as the refresh button when signed out.
    template <typename T = QWidget> T *find(const QString &name) const {
        return _host ? _host->findChild<T *>(name) : nullptr;
    }
    // A widget that is part of the page as shown now: old cards linger, hidden and without a
    // parent, until deleted; new ones show on the next turn of the event loop.
    bool partOfPage(const QWidget *widget) const {
        // Climbs the parents until the host is reached, which means yes. An ancestor hidden on
        // purpose means no, and so does running out of parents, which is the case of a detached
        // card or a null widget. isHidden() alone is not enough: Qt also reports a new child as
        // hidden before its first show, and the explicit flag tells the two apart.
        for (const QWidget *w = widget; w; w = w->parentWidget()) {
            if (w == _host.get()) return true;
            if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
        }
        return false;
    }
    // Several widgets can carry the same name while replaced cards wait for deletion, so the first
    // match that passes partOfPage() is taken, where findChild() might return a stale one.
    template <typename T = QWidget> T *shown(const QString &name) const {
        if (!_host) return nullptr;
        for (T *widget : _host->findChildren<T *>(name)) {
            if (partOfPage(widget)) return widget;
        }
        return nullptr;
    }
    // Asks for the card as well as the data, so that a test may use the card's widgets as soon as
    // this holds. It stays false when signed out and when the first load failed, as neither shows
    // a code card.
    bool centerLoaded() const { return center() && center()->inviteMe() && !center()->isLoading() && shown(QStringLiteral("invite-code-card")); }
    AppSheetFrame *sheet() const { return _host ? AppSheetFrame::topmostIn(_host.get()) : nullptr; }
    // Waits for the sheet, then clicks the button of that object name. ASSERT macros need a
    // function returning void, and a failure here leaves this helper, not the calling test, which
    // then goes on to its own checks.
    void answerSheet(const char *button) {
        ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
        auto *target = sheet()->findChild<QPushButton *>(QLatin1String(button));
        ASSERT_TRUE(target);
        target->click();
    }
    // Collects the text of the messages found under the host, including earlier ones that are
    // still there. Tests therefore ask whether a text is contained and do not compare the whole
    // list.
    QStringList snackBars() const {
        QStringList texts;
        for (QLabel *label : _host->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    // Gives a row as its text, or as "text | value" when it has a value, as the cap row does. The
    // list is empty both when no card is shown and when the card has no rows, so an empty result
    // does not prove that loading has ended.
    QStringList ruleTexts() const {
        QStringList texts;
        QWidget *card = shown(QStringLiteral("invite-rule-card"));
        if (!card) return texts;
        for (auto *row : card->findChildren<InviteRewardRuleRow *>()) {
            texts << (row->value().isEmpty() ? row->text() : row->text() + QStringLiteral(" | ") + row->value());
        }
        return texts;
    }
    QString location() const { return _router->currentLocation(); }
    // Counts requests in the back end's log, which runs from the start of the test or the last
    // clearLog(). The path is given without the base path, whereas setHeld() on the server needs
    // it in front.
    qsizetype count(const char *method, const char *path) const {
        return backEnd.requests(QLatin1String(method), QLatin1String(path)).size();
    }
    // Replaces the field's text and clicks the bind button. The request runs on after this
    // returns, so callers wait for the page's state; only the answer to an empty field can be
    // checked at once.
    void bindTyped(const QString &text) {
        auto *field = shown<QLineEdit>(QStringLiteral("inviteCodeFieldInput"));
        ASSERT_TRUE(field);
        field->setText(text);
        shown<QPushButton>(QStringLiteral("invite-backfill-action"))->click();
    }

    std::shared_ptr<AppServiceRegistry> registry = std::make_shared<AppServiceRegistry>();
    // Starts signed out; a test signs in through signIn().
    std::shared_ptr<ScriptedInviteSession> session = std::make_shared<ScriptedInviteSession>();
    // Null unless a test creates one. With a null binder the centre itself asks about a stored
    // code.
    std::shared_ptr<PendingPersonalInviteBinder> binder;
    // Lives as long as the fixture, so English literals can be compared in the tests. A test in
    // Chinese opens an inner scope over this one.
    LocaleScope english{QStringLiteral("en")};
};

// Covers one visit through both account states: the public rules first, then a load set off by the
// sign-in alone, then the way back to the signed-out form.
TEST_F(InviteCenterTest, SignedOutShowsTheRulesAndSignInThenASignInLoadsWithoutATap) {
    const AppLocalizations t(LocalizationRuntime::current());
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return ruleTexts().size() == 4; }));
    EXPECT_EQ(ruleTexts(), (QStringList{t.inviteRewardInviterRow(t.inviteRewardEventRegister(), QStringLiteral("10")),
                                        t.inviteRewardInviteeRow(t.inviteRewardEventRegister(), QStringLiteral("5")),
                                        t.inviteRewardInviterRow(t.inviteRewardEventFirstPublish(), QStringLiteral("20")),
                                        t.inviteRewardCapRow() + QStringLiteral(" | 100 ") + t.walletCurrencyName()}));
    EXPECT_TRUE(shown(QStringLiteral("invite-sign-in-card")));
    EXPECT_FALSE(shown(QStringLiteral("invite-code-card")));
    // Uses find(), since the button is expected to exist and be hidden; shown() would give null
    // and the call would crash.
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("invite-center-refresh"))->isVisible());
    EXPECT_EQ(count("GET", "/invite/me"), 0);

    signIn();
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));
    // Exactly one request: the sign-in must not set off two loads.
    EXPECT_EQ(count("GET", "/invite/me"), 1);
    EXPECT_FALSE(shown(QStringLiteral("invite-sign-in-card")));
    auto *refresh = find<QToolButton>(QStringLiteral("invite-center-refresh"));
    EXPECT_TRUE(refresh->isVisible());
    EXPECT_EQ(refresh->accessibleName(), appText(QStringLiteral("retry")));
    // The five cards, in order, with the summary once it came.
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-summary-card")) != nullptr; }));
    QStringList order;
    for (const char *name : {"invite-rule-card", "invite-code-card", "invite-summary-card", "invite-backfill-card",
                             "invite-relations-card"}) {
        QWidget *card = shown(QLatin1String(name));
        ASSERT_TRUE(card) << name;
        // Padding to six digits makes the string sort agree with the numeric order: 90 and 1200
        // become "000090" and "001200", while unpadded "1200" would sort before "90". This holds
        // for positions that are not negative.
        order << QString::number(card->mapTo(_host.get(), QPoint()).y()).rightJustified(6, QLatin1Char('0'));
    }
    QStringList sorted = order;
    sorted.sort();
    // The names were visited in the expected order, so positions that are already sorted mean the
    // cards stand in that order from top to bottom.
    EXPECT_EQ(order, sorted);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("invite-summary-earned"))->text(), QStringLiteral("20"));
    EXPECT_EQ(shown<SharedFeatureActionTile>(QStringLiteral("invite-summary-effective-row"))->subtitleLabel()->text(),
              t.invitePartnerPending() + QStringLiteral("3"));
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("invite-share-button"))->isEnabled());
    shown<QPushButton>(QStringLiteral("invite-share-button"))->click();
    EXPECT_EQ(location(), QStringLiteral("/invite/share"));
    // Goes back to the centre, because the relations row clicked next is on that page.
    _router->pop();
    shown<SharedFeatureActionTile>(QStringLiteral("invite-relations-row"))->activate();
    EXPECT_EQ(location(), QStringLiteral("/invite/relations"));

    // A sign-out while shown takes the account's data away and offers the sign-in again.
    _router->pop();
    session->signOut();
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-sign-in-card")) != nullptr; }));
    // The page must drop the account's data itself, not merely cover it with the sign-in card.
    EXPECT_FALSE(center()->inviteMe());
    shown<QPushButton>(QStringLiteral("invite-center-sign-in"))->click();
    // The sign-in location carries the way back as a percent-encoded query value: "/invite"
    // becomes "%2Finvite".
    EXPECT_EQ(location(), QStringLiteral("/login?from=%2Finvite"));
}

TEST_F(InviteCenterTest, ADisabledCodeIsPausedOnASecondLineAndCannotBeShared) {
    // MEME22 is the code the fake back end gives u-me, as the row below shows, so this pauses the
    // signed-in account's own code. It has to be set before the page loads it.
    backEnd.invites().disabledCodes << QStringLiteral("MEME22");
    signIn();
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));
    const AppLocalizations t(LocalizationRuntime::current());
    auto *status = shown<SharedFeatureActionTile>(QStringLiteral("invite-status-row"));
    EXPECT_EQ(status->property("statusIcon").toString(), QStringLiteral("pause"));
    EXPECT_EQ(status->subtitleLabel()->text(), t.inviteStatusDisabled());
    // The code and the note share one subtitle label, parted by a line break, so the code stays
    // readable while paused.
    EXPECT_EQ(shown<SharedFeatureActionTile>(QStringLiteral("invite-code-row"))->subtitleLabel()->text(),
              QStringLiteral("MEME22\n") + t.inviteCodeDisabled());
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("invite-share-button"))->isEnabled());

    // The status description's three cases.
    InviteMeData me;
    me.code = QStringLiteral("MEME22");
    me.status = InviteCodeStatus::active;
    // No link has been set yet, which is the first case.
    EXPECT_EQ(InviteCenterPage::_statusDescription(me), t.inviteStatusActiveNoLink());
    // A link of nothing but blanks counts as no link, so the test for one has to trim before it
    // looks for emptiness.
    me.inviteUrl = QStringLiteral("  ");
    EXPECT_EQ(InviteCenterPage::_statusDescription(me), t.inviteStatusActiveNoLink());
    me.inviteUrl = QStringLiteral("https://example.org/r");
    EXPECT_EQ(InviteCenterPage::_statusDescription(me), t.inviteStatusActiveWithLink());
}

TEST_F(InviteCenterTest, APendingCodeBindsOnlyAfterTheAuthorSaysYes) {
    signIn();
    // Stored before the page opens, because the centre looks for a pending code as it loads.
    // blockingWait() returns when the save has finished, so the page cannot start ahead of it.
    blockingWait(PendingPersonalInviteStore::save(QStringLiteral("FRND42")));
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    EXPECT_FALSE(backEnd.invites().inviters.contains(QStringLiteral("u-me"))) << "nothing binds before the answer";
    answerSheet("inviteAttributionConfirm");
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));
    EXPECT_EQ(backEnd.invites().inviters.value(QStringLiteral("u-me")), QStringLiteral("u-friend-0042"));
    // A code from the store is sent with a source, unlike one typed into the field, which a later
    // test expects to be sent without any.
    EXPECT_EQ(backEnd.invites().bindingSources.value(QStringLiteral("u-me")), QStringLiteral("deep_link"));
    // A successful binding removes the stored code; otherwise the next visit would ask the same
    // question again.
    EXPECT_EQ(pendingCode(), std::nullopt);
    ASSERT_TRUE(shown(QStringLiteral("invite-inviter-card")));
    EXPECT_EQ(shown<SharedFeatureActionTile>(QStringLiteral("invite-inviter-row"))->titleLabel()->text(), QStringLiteral("Mo Yu"));
    // The binding's answer carries no link; the code stays the one just read.
    EXPECT_EQ(center()->inviteMe()->code, QStringLiteral("MEME22"));
    shown<SharedFeatureActionTile>(QStringLiteral("invite-inviter-row"))->activate();
    // The target is the inviter's user id, not the code, and returnTo brings the reader back to
    // the centre.
    EXPECT_EQ(location(), QStringLiteral("/author/u-friend-0042?returnTo=%2Finvite"));
}

TEST_F(InviteCenterTest, APendingCodeSkippedOrDismissedIsDroppedAndNothingBinds) {
    signIn();
    // Both answers can share one test because neither binds anything: after the first pass u-me
    // still has no inviter, and a newly saved code is asked about again.
    for (const bool dismiss : {false, true}) {
        SCOPED_TRACE(dismiss ? "dismissed" : "skipped");
        blockingWait(PendingPersonalInviteStore::save(QStringLiteral("FRND42")));
        open(QStringLiteral("/invite"));
        if (dismiss) {
            ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
            // Closes the sheet without either button, as dismissing it would. This has to count as
            // a no and must not leave the page waiting.
            sheet()->reject();
        } else {
            answerSheet("inviteAttributionSkip");
        }
        ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));
        EXPECT_EQ(pendingCode(), std::nullopt);
        // The log is not cleared between passes, so in the second pass this covers both.
        EXPECT_EQ(count("PUT", "/invite/inviter"), 0);
        EXPECT_TRUE(shown(QStringLiteral("invite-backfill-card")));
    }
}

TEST_F(InviteCenterTest, APendingCodeKeepsOnATransientFailureAndDropsOnAFinalOneWithAMessage) {
    signIn();
    // Lets the back end's refusals carry a message as well. The final failure still has to be
    // recognised, so that the stored code is dropped.
    backEnd.invites().humanMessages = true;
    // The friend was invited by me: binding the friend would close a circle.
    backEnd.invites().inviters.insert(QStringLiteral("u-friend-0042"), QStringLiteral("u-me"));
    blockingWait(PendingPersonalInviteStore::save(QStringLiteral("FRND42")));
    // One scripted reply serves the first attempt. The second attempt finds no script left and
    // reaches the fake's own rules, which refuse the circle; so the same code meets a 503 first
    // and a final refusal after it.
    backEnd.script(QStringLiteral("PUT"), QStringLiteral("/invite/inviter"), {Reply::json(503, {{"error", "busy"}})});
    open(QStringLiteral("/invite"));
    answerSheet("inviteAttributionConfirm");
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));
    // A 503 says nothing about the code itself, so the code stays for a later try.
    EXPECT_EQ(pendingCode(), QStringLiteral("FRND42"));
    EXPECT_EQ(center()->loadError(), std::nullopt) << "the load goes on";

    // Opening again is the later try: the kept code brings the question back, and this time the
    // answer is final.
    open(QStringLiteral("/invite"));
    answerSheet("inviteAttributionConfirm");
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));
    // One request for each confirmation; the page did not retry the 503 by itself.
    EXPECT_EQ(count("PUT", "/invite/inviter"), 2);
    EXPECT_EQ(pendingCode(), std::nullopt);
}

// Confirms only when the test says so, counting the questions.
struct HeldConfirmation {
    // The confirmation polls this flag, so setting it lets the waiting binder go on.
    bool released = false;
    int asked = 0;
};

// Binder and centre could both ask about the same stored code. This test holds the binder at its
// question and checks that the centre still loads, asks nothing, and loads again once the binder
// has finished.
TEST_F(InviteCenterTest, WhileTheBinderBindsTheCenterLeavesTheCodeToItAndLoadsAfter) {
    // Shared between the test and the confirmation, which goes on reading it each time it resumes
    // from its sleep.
    auto held = std::make_shared<HeldConfirmation>();
    binder = std::make_shared<PendingPersonalInviteBinder>(
        repository(), session, [held](QString) -> QCoro::Task<InviteBindConfirmation> {
            // Counted on entry, before any waiting, so a second question would show even if it
            // were never answered. The loop sleeps 5 ms at a time as a coroutine, which leaves the
            // event loop free for the page to load meanwhile.
            ++held->asked;
            while (!held->released) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return InviteBindConfirmation::confirmed;
        });
    blockingWait(PendingPersonalInviteStore::save(QStringLiteral("FRND42")));
    // Started while signed out, so the sign-in is what sets the binder to work. Waiting for
    // isBinding() before opening the page makes sure that the centre meets a binder already busy.
    binder->start();
    signIn();
    // The binder counts as binding while its question is still open, before any request has been
    // sent.
    ASSERT_TRUE(waitUntil([this] { return binder->isBinding(); }));
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));
    // The binder's question goes through the lambda above, so a sheet here could come from the
    // centre alone.
    EXPECT_EQ(sheet(), nullptr) << "one question at a time";
    EXPECT_TRUE(shown(QStringLiteral("invite-backfill-card")));

    // Taken after the first load has ended, so the difference below measures just what the
    // binder's end sets off.
    const qsizetype loadsBefore = count("GET", "/invite/me");
    held->released = true;
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-inviter-card")) != nullptr; }));
    EXPECT_EQ(held->asked, 1);
    // A single PUT shows that the centre did not send the same code as well.
    EXPECT_EQ(count("PUT", "/invite/inviter"), 1);
    EXPECT_EQ(count("GET", "/invite/me"), loadsBefore + 1) << "the center loads once more, after the binder";
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(InviteCenterTest, BindingErrorsAreMappedByCodeWithOrWithoutAMessage) {
    const AppLocalizations t(LocalizationRuntime::current());
    // A person who can be found by short id but has no invite code. Typing "nocode1" therefore has
    // to give a different error from an unknown identifier such as NOPE99.
    FakeUser noCode;
    noCode.id = QStringLiteral("u-nocode");
    noCode.email = QStringLiteral("nocode@example.org");
    noCode.shortId = QStringLiteral("nocode1");
    backEnd.accounts().addUser(noCode);
    signIn();
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));

    // An empty field asks nothing.
    bindTyped(QStringLiteral("   "));
    // Three blanks trim to nothing. The error is there as soon as the click returns, with no wait
    // and no request.
    EXPECT_EQ(center()->bindError(), t.inviterNotFound());
    EXPECT_EQ(count("PUT", "/invite/inviter"), 0);
    // Typing clears the shown error.
    QTest::keyClicks(shown<QLineEdit>(QStringLiteral("inviteCodeFieldInput")), QStringLiteral("x"));
    EXPECT_EQ(center()->bindError(), std::nullopt);

    // expected is the text for the reader. arrange and undo change the back end around one case
    // and are empty where nothing needs changing.
    struct Case {
        const char *name;
        QString typed;
        QString expected;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    FakeInviteModel &invites = backEnd.invites();
    // The cases differ in who the identifier leads to. "meme22" in lower case still finds u-me's
    // own code, and " FRND42 " has blanks to be trimmed. The last two change the back end after
    // the page has loaded, so the page still offers the field although the back end will refuse.
    const QList<Case> cases = {
        {"not found", QStringLiteral("NOPE99"), t.inviterNotFound(), {}, {}},
        {"self", QStringLiteral("meme22"), t.inviterCannotSelf(), {}, {}},
        {"no code", QStringLiteral("nocode1"), t.inviterNoCode(), {}, {}},
        {"circular", QStringLiteral(" FRND42 "), t.inviterCircular(),
         [&] { invites.inviters.insert(QStringLiteral("u-friend-0042"), QStringLiteral("u-me")); },
         [&] { invites.inviters.remove(QStringLiteral("u-friend-0042")); }},
        {"already set", QStringLiteral("FRND42"), t.inviterAlreadySet(),
         [&] { invites.inviters.insert(QStringLiteral("u-me"), QStringLiteral("u-other")); },
         [&] { invites.inviters.remove(QStringLiteral("u-me")); }},
    };
    // The whole list runs twice, without and with message text in the refusals. The expected texts
    // stay the same, which shows that the error code decides and the message does not.
    for (const bool human : {false, true}) {
        invites.humanMessages = human;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (human ? " with a message" : ""));
            // Checked first, because calling an empty std::function throws.
            if (c.arrange) c.arrange();
            bindTyped(c.typed);
            ASSERT_TRUE(waitUntil([this] { return !center()->isBinding() && center()->bindError(); }));
            EXPECT_EQ(center()->bindError(), c.expected);
            EXPECT_EQ(shown<QLabel>(QStringLiteral("inviteCodeFieldError"))->text(), c.expected);
            // Taken back at once, as the next case relies on a clean state: an inviter left on
            // u-me would turn later refusals into "already set".
            if (c.undo) c.undo();
        }
    }
    // Sent as typed: trimmed, not upper-cased, without a source.
    const auto sent = backEnd.requests(QStringLiteral("PUT"), QStringLiteral("/invite/inviter"));
    // Five cases run twice make 10 requests; the empty field sent none. The order follows the case
    // list, so index 1 is "meme22" and index 3 is " FRND42 " without its blanks.
    ASSERT_EQ(sent.size(), 10);
    EXPECT_EQ(sent.at(1).text("identifier"), QStringLiteral("meme22"));
    EXPECT_EQ(sent.at(1).text("source"), std::nullopt);
    EXPECT_EQ(sent.at(3).text("identifier"), QStringLiteral("FRND42"));

    // Any other refusal shows its own text without its first "Exception: ".
    backEnd.script(QStringLiteral("PUT"), QStringLiteral("/invite/inviter"),
                   {Reply::json(500, {{"error", "boom"}, {"message", "Exception: <b>Server</b> Exception: on fire"}})});
    bindTyped(QStringLiteral("FRND42"));
    ASSERT_TRUE(waitUntil([this] { return !center()->isBinding() && center()->bindError(); }));
    // Only the leading "Exception: " goes. The second one inside the message stays, so removing
    // every occurrence would fail here.
    EXPECT_EQ(center()->bindError(), QStringLiteral("<b>Server</b> Exception: on fire"));
    // The server's text may contain markup. As plain text the label shows "<b>" as written and
    // does not render it.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("inviteCodeFieldError"))->textFormat(), Qt::PlainText);
}

TEST_F(InviteCenterTest, APendingSettlementWarnsAndTheCheckButtonRetries) {
    // The binding itself will succeed and only its reward stays open, so the inviter card and the
    // warning have to appear together.
    backEnd.invites().settlementStatus = QStringLiteral("pending");
    signIn();
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));
    bindTyped(QStringLiteral("FRND42"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-inviter-card")) != nullptr; }));
    EXPECT_TRUE(center()->rewardsPending());
    EXPECT_TRUE(snackBars().contains(QStringLiteral("Inviter linked. Rewards are pending; tap Check rewards to retry.")));
    auto *check = shown<QPushButton>(QStringLiteral("invite-check-rewards"));
    EXPECT_EQ(check->text(), QStringLiteral("Check invite rewards"));
    EXPECT_EQ(check->property("stateIcon").toString(), QStringLiteral("warning"));

    // Still pending, then settled, then the service fails.
    check->click();
    // The click sets the retrying state before it returns, as checked further down, so this wait
    // cannot end before the retry has begun.
    ASSERT_TRUE(waitUntil([this] { return !center()->isRetryingRewards(); }));
    EXPECT_TRUE(snackBars().contains(QStringLiteral("Rewards are still pending. Try again later.")));
    EXPECT_TRUE(center()->rewardsPending());

    backEnd.invites().settlementStatus = QStringLiteral("settled");
    // Looked up again and not taken from check, because the card may have been rebuilt after the
    // last answer.
    shown<QPushButton>(QStringLiteral("invite-check-rewards"))->click();
    // Read before control returns to the event loop, so the reply cannot have arrived yet. A wait
    // placed before these three checks could miss the busy state.
    EXPECT_TRUE(center()->isRetryingRewards());
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("invite-check-rewards"))->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("invite-check-rewards-spinner")));
    ASSERT_TRUE(waitUntil([this] { return !center()->isRetryingRewards(); }));
    EXPECT_TRUE(snackBars().contains(QStringLiteral("Invite rewards settled. Check your credits.")));
    EXPECT_FALSE(center()->rewardsPending());
    // Once settled the button stays, with the plain retry icon in place of the warning.
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("invite-check-rewards"))->property("stateIcon").toString(),
              QStringLiteral("restart"));

    // A failing service gets its own text, distinct from the one for rewards still pending, since
    // no settlement status came back.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/invite/reward-settle"), {Reply::json(503, {{"error", "busy"}})});
    shown<QPushButton>(QStringLiteral("invite-check-rewards"))->click();
    ASSERT_TRUE(waitUntil([this] { return !center()->isRetryingRewards(); }));
    EXPECT_TRUE(snackBars().contains(QStringLiteral("Reward settlement is unavailable. Try again later.")));
}

TEST_F(InviteCenterTest, TheCenterSpeaksChineseWhenTheLanguageIsChinese) {
    // Set before open(), so the page is built in Chinese. It ends with the test body, ahead of the
    // fixture's English scope.
    LocaleScope chinese(QStringLiteral("zh"));
    backEnd.invites().settlementStatus = QStringLiteral("pending");
    signIn();
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));
    bindTyped(QStringLiteral("FRND42"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-inviter-card")) != nullptr; }));
    // Compares the literal text, as the English test does, so a change of wording in either
    // language has to be made in the tests too.
    EXPECT_TRUE(snackBars().contains(QStringLiteral("邀请人绑定成功，奖励尚未到账，可点击检查奖励重试。")));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("invite-check-rewards"))->text(), QStringLiteral("检查邀请奖励"));
    shown<QPushButton>(QStringLiteral("invite-check-rewards"))->click();
    ASSERT_TRUE(waitUntil([this] { return !center()->isRetryingRewards(); }));
    EXPECT_TRUE(snackBars().contains(QStringLiteral("奖励仍在等待结算，请稍后重试")));
}

TEST_F(InviteCenterTest, TheRuleCardFollowsThePolicy) {
    const AppLocalizations t(LocalizationRuntime::current());
    // shows names the widget that marks the expected form of the card; waiting for it also proves
    // that the policy has arrived.
    struct Case {
        const char *name;
        Json policy;
        const char *shows;
        QStringList rows;
    };
    // A false enabled flag wins over any rules beside it, and zero amounts leave a policy without
    // rows. In the third case 2.5 is written "2.50" while the whole 1 stays "1", an event without
    // a label of its own shows its key gift_day, and a cap of 0 gives no cap row.
    const QList<Case> cases = {
        {"disabled with rules", {{"enabled", false}, {"events", {{"register", {{"inviterAmount", 10}}}}}},
         "invite-rule-disabled", {}},
        {"all zero", {{"enabled", true}, {"events", {{"register", {{"inviterAmount", 0}, {"inviteeAmount", 0}}}}}},
         "invite-rule-empty", {}},
        {"cap 0",
         {{"enabled", true}, {"events", {{"register", {{"inviterAmount", 2.5}, {"inviterCap", 0}}}, {"gift_day", {{"inviteeAmount", 1}}}}}},
         "invite-reward-notice",
         {t.inviteRewardInviterRow(t.inviteRewardEventRegister(), QStringLiteral("2.50")),
          t.inviteRewardInviteeRow(QStringLiteral("gift_day"), QStringLiteral("1"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before open(), whose new page then fetches this case's policy.
        backEnd.invites().rewardPolicy = c.policy;
        open(QStringLiteral("/invite"));
        ASSERT_TRUE(waitUntil([&] { return shown(QLatin1String(c.shows)) != nullptr; }));
        EXPECT_EQ(ruleTexts(), c.rows);
        EXPECT_FALSE(shown(QStringLiteral("invite-reward-cap-row")));
    }

    // The public policy fails: signed out, the error with its retry; signed in, the progress
    // answer's policy fills the card without the error.
    backEnd.invites().rewardPolicy = demoPolicy();
    // The openings above have fetched the policy too, so the log is emptied to make the counts
    // below start from zero.
    backEnd.clearLog();
    // Two failures are scripted, one for the first load and one for the retry, so that the error
    // is seen to return.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/reward-policy"),
                   {Reply::json(500, {{"error", "down"}}), Reply::json(500, {{"error", "down"}})});
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-rule-error")) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("invite-rule-error"))->text(), t.inviteRewardPolicyLoadError());
    shown<QPushButton>(QStringLiteral("invite-rule-retry"))->click();
    // The old error alone would not show that the retry has run. The second request and the
    // vanished spinner do, and only then is the error looked for again.
    ASSERT_TRUE(waitUntil([this] { return count("GET", "/invite/reward-policy") == 2 && !shown(QStringLiteral("invite-rule-spinner")); }));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-rule-error")) != nullptr; }));

    signIn();
    ASSERT_TRUE(waitUntil([this] { return ruleTexts().size() == 4; }));
    EXPECT_FALSE(shown(QStringLiteral("invite-rule-error")));
    // One progress request supplies the rules here. Its four rows replace the error left by the
    // two failed policy requests.
    EXPECT_EQ(count("GET", "/invite/reward-progress"), 1);
}

TEST_F(InviteCenterTest, ALoadErrorShowsOnlyWithoutDataAndRetryLoadsAgain) {
    const AppLocalizations t(LocalizationRuntime::current());
    signIn();
    // A single scripted failure: the first load fails, and the retry meets the fake's normal
    // answer.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/me"), {Reply::json(500, {{"error", "down"}})});
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-load-error-card")) != nullptr; }));
    // The server failing says so, in the one text every page uses for it.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("invite-center-error"))->text(), appText(QStringLiteral("serverFailed")));
    EXPECT_EQ(count("GET", "/invite/me"), 1) << "an error does not load again by itself";
    shown<QPushButton>(QStringLiteral("invite-center-retry"))->click();
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));

    // A failed refresh keeps what is shown.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/me"), {Reply::json(500, {{"error", "down"}})});
    // Holding the reply keeps the refresh under way, so the disabled button can be seen before the
    // failure arrives. The path needs the base path here.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/invite/me"), true);
    auto *refresh = find<QToolButton>(QStringLiteral("invite-center-refresh"));
    refresh->click();
    EXPECT_FALSE(refresh->isEnabled());
    ASSERT_TRUE(waitUntil([this] { return backEnd.server().heldCount() == 1; }));
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([this] { return !center()->isLoading(); }));
    EXPECT_TRUE(refresh->isEnabled());
    // The earlier data stays on screen after the failed refresh; the error card belongs to a page
    // that has nothing else to show.
    EXPECT_TRUE(shown(QStringLiteral("invite-code-card")));
    EXPECT_FALSE(shown(QStringLiteral("invite-load-error-card")));
}

TEST_F(InviteCenterTest, ABindingThatEndsAfterThePageClosedShowsNothing) {
    signIn();
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return centerLoaded(); }));
    // Holds the binding's answer so that the page can be closed while its request is still open.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/invite/inviter"), true);
    bindTyped(QStringLiteral("FRND42"));
    ASSERT_TRUE(waitUntil([this] { return backEnd.server().heldCount() == 1; }));
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("invite-backfill-action"))->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("invite-backfill-spinner")));
    // Turns null when the page is deleted, which a plain pointer would not show.
    const QPointer<InviteCenterPage> page = center();
    _router->go(QStringLiteral("/login"));
    // Leaving a route may delete its page by deleteLater(). This carries out such deletions now,
    // so that the answer released below meets a page that is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page.isNull());
    backEnd.server().releaseAll();
    // The condition is never true, so this is a plain wait of 100 ms with the event loop running.
    // It gives a late answer time to do harm; without it the check below would pass before
    // anything could happen. The same form is used further on wherever nothing is expected to
    // happen.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(snackBars().isEmpty());
}

// The relations list.

class InviteRelationsTest : public InviteCenterTest {
protected:
    // Makes friends u-5001, u-5002 and so on, named "Friend 1", "Friend 2" in step. Both maps need
    // an entry: inviters makes the person one of u-me's, and relations holds what the list shows.
    // An id inserted again replaces the earlier entry.
    void invite(int count, const QString &status = QStringLiteral("effective")) {
        for (int i = 1; i <= count; ++i) {
            const QString id = QStringLiteral("u-%1").arg(5000 + i);
            backEnd.invites().inviters.insert(id, QStringLiteral("u-me"));
            FakeInviteRelation relation;
            relation.status = status;
            relation.name = QStringLiteral("Friend %1").arg(i);
            backEnd.invites().relations.insert(id, relation);
        }
    }
    // The page numbers in the order they were asked for, repeats included, so a test can tell a
    // retried page from a skipped one. A request without the parameter would read as 0.
    QList<int> pagesAsked() const {
        QList<int> pages;
        for (const FakeRequest &request : backEnd.requests(QStringLiteral("GET"), QStringLiteral("/invite/relations"))) {
            pages << request.queryValues(QStringLiteral("page")).value(0).toInt();
        }
        return pages;
    }
    // Counts the cards on the page as it is now; cards from before a rebuild would otherwise be
    // counted twice.
    int cards() const {
        int n = 0;
        for (auto *card : _host->findChildren<SharedAuthorProfileCard *>()) {
            if (partOfPage(card)) ++n;
        }
        return n;
    }
    // No load is running, which is also true after one has failed. Tests therefore pair it with an
    // item count or a request count.
    bool settled() const { return relations() && !relations()->isLoading() && !relations()->isLoadingMore(); }
};

// With 45 friends and 20 to a page the list grows to 20, 40 and 45. nextPage() ends at 4 although
// there is no fourth page, so the total and not the page number has to say when to stop.
TEST_F(InviteRelationsTest, PagesFollowTheTotalAndLoadMoreGoesAfterTheLast) {
    invite(45);
    signIn();
    open(QStringLiteral("/invite/relations"));
    ASSERT_TRUE(waitUntil([this] { return settled() && relations()->items().size() == 20; }));
    EXPECT_EQ(relations()->nextPage(), 2);
    EXPECT_EQ(cards(), 20);
    for (const int expected : {40, 45}) {
        // Looked up in each round, because the button may be rebuilt with the list.
        auto *more = shown<QPushButton>(QStringLiteral("invite-relations-load-more"));
        ASSERT_TRUE(more) << expected;
        EXPECT_EQ(more->text(), QStringLiteral("Load more"));
        more->click();
        ASSERT_TRUE(waitUntil([&] { return settled() && relations()->items().size() == expected; }));
    }
    EXPECT_EQ(relations()->nextPage(), 4);
    EXPECT_EQ(pagesAsked(), (QList<int>{1, 2, 3}));
    EXPECT_FALSE(relations()->hasMore());
    EXPECT_FALSE(shown(QStringLiteral("invite-relations-load-more")));
    EXPECT_EQ(cards(), 45);
    QStringList ids;
    for (const InviteRelationItem &item : relations()->items()) ids << item.id;
    // 45 different ids among 45 items: no page was added twice and none overlaps another.
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), 45);

    // A card opens its person's page.
    auto *card = shown<SharedAuthorProfileCard>(QStringLiteral("invite-relation-rel-u-5001"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Friend 1, Effective"));
    card->activate();
    EXPECT_EQ(location(), QStringLiteral("/author/u-5001?returnTo=%2Finvite"));
}

TEST_F(InviteRelationsTest, AnAnswerWithoutATotalOffersNoFurtherPage) {
    signIn();
    // The answer has a page and a page size but no total, so the page cannot work out whether more
    // exists and has to stop. The item also has no name, no status and a date that cannot be
    // parsed.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/relations"),
                   {Reply::json(200, {{"items", {{{"id", "r1"}, {"inviteeUserId", "u-abcdefghijk"}, {"createdAt", "not a date"}}}},
                                      {"page", 1},
                                      {"pageSize", 20}})});
    open(QStringLiteral("/invite/relations"));
    ASSERT_TRUE(waitUntil([this] { return settled() && relations()->items().size() == 1; }));
    EXPECT_FALSE(relations()->hasMore());
    EXPECT_FALSE(shown(QStringLiteral("invite-relations-footer")));
    // No name: the id's first 8 characters; an unreadable time reads as the epoch's day.
    const InviteRelationItem &item = relations()->items().first();
    // "u-abcdefghijk" is cut to "u-abcdef", which is 8 characters with the "u-" counted in.
    EXPECT_EQ(item.inviteeDisplayName(), QStringLiteral("u-abcdef"));
    EXPECT_EQ(InviteRelationsPage::_relationDescription(item), QStringLiteral("1970-01-01"));
    // With neither a status nor an account status, the badge falls to the unknown case and still
    // counts as pending.
    EXPECT_EQ(InviteRelationsPage::_badgeOf(item).text, QStringLiteral("Pending · Status unknown"));
}

TEST_F(InviteRelationsTest, ScrollingNearTheEndLoadsOncePerPageWhileALoadRuns) {
    invite(45);
    signIn();
    open(QStringLiteral("/invite/relations"));
    ASSERT_TRUE(waitUntil([this] { return settled() && relations()->items().size() == 20; }));
    QScrollBar *bar = nullptr;
    // The list is laid out on a later turn of the event loop.
    ASSERT_TRUE(waitUntil([&] {
        // A page can hold more than one scroll area, so the one that is shown and has somewhere to
        // scroll is taken. Its range stays 0 until the cards have been laid out.
        for (QScrollArea *area : _host->findChildren<QScrollArea *>()) {
            if (partOfPage(area) && area->verticalScrollBar()->maximum() > 0) bar = area->verticalScrollBar();
        }
        return bar != nullptr;
    }));
    // The trigger position is the maximum less the distance. Were it not above 0, it would lie at
    // or before the top of the list and the steps below would prove nothing.
    ASSERT_GT(bar->maximum(), InviteRelationsPage::loadMoreDistance);
    // Keeps the second page under way, so that later scroll moves meet a load that is still
    // running.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/invite/relations"), true);
    bar->setValue(bar->maximum() - InviteRelationsPage::loadMoreDistance - 40);
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(pagesAsked().size(), 1) << "further from the end than the trigger";
    // Exactly loadMoreDistance from the end already loads, so the limit is inclusive; 40 further
    // away did not.
    bar->setValue(bar->maximum() - InviteRelationsPage::loadMoreDistance);
    ASSERT_TRUE(waitUntil([this] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(shown(QStringLiteral("invite-relations-more-spinner")));
    // Two more moves inside the trigger zone while the request is held. A page that did not check
    // for a running load would have further requests waiting by now.
    bar->setValue(bar->maximum() - 10);
    bar->setValue(bar->maximum());
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(backEnd.server().heldCount(), 1);
    // Holding is switched off before the release, so that later requests are answered straight
    // away.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/invite/relations"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([this] { return settled() && relations()->items().size() == 40; }));
    EXPECT_EQ(pagesAsked(), (QList<int>{1, 2}));
}

TEST_F(InviteRelationsTest, ARefreshDuringAHeldFurtherPageDropsThatPage) {
    invite(45);
    signIn();
    open(QStringLiteral("/invite/relations"));
    ASSERT_TRUE(waitUntil([this] { return settled() && relations()->items().size() == 20; }));
    // Keeps both coming requests open, so the test can choose the order in which they are
    // answered.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/invite/relations"), true);
    shown<QPushButton>(QStringLiteral("invite-relations-load-more"))->click();
    ASSERT_TRUE(waitUntil([this] { return backEnd.server().heldCount() == 1; }));
    // F5 refreshes as the bar's button does.
    QTest::keyClick(relations(), Qt::Key_F5);
    // Now two requests wait: index 0 is the further page asked for first, index 1 is the first
    // page asked for by the refresh.
    ASSERT_TRUE(waitUntil([this] { return backEnd.server().heldCount() == 2; }));
    // The refresh gives up the further page at once, before either answer arrives.
    EXPECT_FALSE(relations()->isLoadingMore());
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/invite/relations"), false);
    // The newer request is answered first and the older one after it. This is the order in which a
    // late page could be added to a list that has already been renewed.
    backEnd.server().release(1);
    ASSERT_TRUE(waitUntil([this] { return settled(); }));
    backEnd.server().release(0);
    waitUntil([] { return false; }, 150);
    // Still 20: the late answer was ignored. Had it been added, there would be 40 items and
    // nextPage() would be 3.
    EXPECT_EQ(relations()->items().size(), 20);
    EXPECT_EQ(cards(), 20);
    EXPECT_EQ(relations()->nextPage(), 2);

    // The list goes on from there.
    shown<QPushButton>(QStringLiteral("invite-relations-load-more"))->click();
    ASSERT_TRUE(waitUntil([this] { return settled() && relations()->items().size() == 40; }));
    EXPECT_EQ(cards(), 40);
}

TEST_F(InviteRelationsTest, AFailedLaterPageKeepsTheListAndTheFirstFailureShowsTheErrorCard) {
    const AppLocalizations t(LocalizationRuntime::current());
    invite(25);
    signIn();
    // Fails the very first load, when there is no list to keep, so the error card takes the page.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/relations"), {Reply::json(500, {{"error", "down"}})});
    open(QStringLiteral("/invite/relations"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-relations-error-card")) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("invite-relations-error"))->text(), t.inviteLoadError());
    shown<QPushButton>(QStringLiteral("invite-relations-retry"))->click();
    ASSERT_TRUE(waitUntil([this] { return settled() && relations()->items().size() == 20; }));

    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/relations"), {Reply::json(500, {{"error", "down"}})});
    shown<QPushButton>(QStringLiteral("invite-relations-load-more"))->click();
    // The third request is the failing second page, after the failed and the repeated first page.
    // Without the count this wait could end before that request was sent.
    ASSERT_TRUE(waitUntil([this] { return settled() && pagesAsked().size() == 3; }));
    EXPECT_EQ(cards(), 20);
    EXPECT_FALSE(shown(QStringLiteral("invite-relations-error-card")));
    // The failure leaves the position alone, so "Load more" stays and asks for page 2 again, as
    // the last line confirms with 1, 1, 2, 2.
    EXPECT_TRUE(relations()->hasMore());
    shown<QPushButton>(QStringLiteral("invite-relations-load-more"))->click();
    ASSERT_TRUE(waitUntil([this] { return settled() && relations()->items().size() == 25; }));
    EXPECT_EQ(pagesAsked(), (QList<int>{1, 1, 2, 2}));
}

TEST_F(InviteRelationsTest, FiltersBadgesAndTheEmptyAndSignedOutForms) {
    // Badges by status and account status; filters by status alone.
    struct Case {
        const char *status;
        const char *account;
        const char *badge;
        const char *icon;
        bool effective;
    };
    // An effective relation shows "Effective" even when the account is pending. A pending one is
    // told apart by the account status, and an unknown status such as "revoked" reads as pending
    // with no known reason.
    const QList<Case> cases = {
        {"effective", "pending", "Effective", "checkCircle", true},
        {"pending", "pending", "Pending · Awaiting email verification", "clock", false},
        {"pending", "active", "Pending · Reward settlement", "clock", false},
        {"revoked", "banned", "Pending · Status unknown", "clock", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.badge);
        InviteRelationItem item;
        item.status = QLatin1String(c.status);
        item.inviteeAccountStatus = QLatin1String(c.account);
        // The badge texts hold a character outside ASCII, hence fromUtf8(); the icon names are
        // plain ASCII.
        EXPECT_EQ(InviteRelationsPage::_badgeOf(item), (InviteRelationsPage::Badge{QString::fromUtf8(c.badge), QLatin1String(c.icon)}));
        EXPECT_EQ(InviteRelationsPage::_keeps(QStringLiteral("effective"), item), c.effective);
        // The pending filter keeps whatever is not effective, "revoked" included, so no relation
        // falls outside both filters.
        EXPECT_EQ(InviteRelationsPage::_keeps(QStringLiteral("pending"), item), !c.effective);
        EXPECT_TRUE(InviteRelationsPage::_keeps(QStringLiteral("all"), item));
    }
    InviteRelationItem item;
    item.targetType = QStringLiteral("community");
    item.targetTitle = QStringLiteral("Night Owls");
    // A year of three digits is written without padding, "987", while month and day keep two
    // digits.
    item.createdAt = QDateTime(QDate(987, 1, 9), QTime(1, 0), QTimeZone::utc());
    EXPECT_EQ(InviteRelationsPage::_relationDescription(item), QStringLiteral("From community \"Night Owls\"\n987-01-09"));

    // On screen: every loaded friend is effective, so "Pending" keeps none.
    invite(3);
    signIn();
    open(QStringLiteral("/invite/relations"));
    ASSERT_TRUE(waitUntil([this] { return settled() && cards() == 3; }));
    auto *pending = shown<QPushButton>(QStringLiteral("invite-relations-filter-pending"));
    EXPECT_EQ(pending->accessibleName(), QStringLiteral("Pending"));
    pending->click();
    EXPECT_EQ(relations()->filter(), QStringLiteral("pending"));
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("invite-relations-filter-pending"))->isChecked());
    EXPECT_EQ(cards(), 0);
    // "No match" means the list has friends but the filter hides them; the empty card is for an
    // account that has invited nobody.
    EXPECT_TRUE(shown(QStringLiteral("invite-relations-no-match")));
    EXPECT_FALSE(shown(QStringLiteral("invite-relations-empty-card")));
    EXPECT_EQ(pagesAsked().size(), 1) << "a filter never loads";

    // Nobody invited: the empty card.
    backEnd.invites().inviters.clear();
    // The page learns of the change in the back end only by loading again, so the refresh is
    // needed.
    find<QToolButton>(QStringLiteral("invite-relations-refresh"))->click();
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-relations-empty-card")) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("invite-relations-filter")));

    // Signed out: the hint and the sign-in button, without a request; signing in does not load.
    session->signOut();
    find<QToolButton>(QStringLiteral("invite-relations-refresh"))->click();
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-relations-guest-card")) != nullptr; }));
    // The first load and the refresh above make 2. The refresh made while signed out sent nothing.
    EXPECT_EQ(pagesAsked().size(), 2);
    EXPECT_TRUE(relations()->items().isEmpty());
    const AppLocalizations t(LocalizationRuntime::current());
    EXPECT_EQ(shown<QLabel>(QStringLiteral("invite-relations-guest-hint"))->text(), t.inviteGuestLoginHint());
    signIn();
    waitUntil([] { return false; }, 50);
    // Unlike the centre, this page does not load by itself after a sign-in.
    EXPECT_EQ(pagesAsked().size(), 2);
    // Signs out again to bring the sign-in button back for the last step.
    session->signOut();
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("invite-relations-sign-in")) != nullptr; }));
    shown<QPushButton>(QStringLiteral("invite-relations-sign-in"))->click();
    // The way back leads to the centre and not to this list.
    EXPECT_EQ(location(), QStringLiteral("/login?from=%2Finvite"));

    // In Chinese (last, as a scope leaves no language behind when it ends).
    {
        LocaleScope chinese(QStringLiteral("zh"));
        InviteRelationItem item;
        item.status = QStringLiteral("pending");
        item.inviteeAccountStatus = QStringLiteral("active");
        item.targetType = QStringLiteral("community");
        // 23:30 at eight hours ahead of UTC is 15:30 UTC, so both clocks give 4 March.
        item.createdAt = QDateTime(QDate(2026, 3, 4), QTime(23, 30), QTimeZone(8 * 3600));
        EXPECT_EQ(InviteRelationsPage::_badgeOf(item).text, QStringLiteral("待结算 · 奖励处理中"));
        // A community without a title gets a general phrase; the title set next is put in brackets
        // with its outer blanks removed.
        EXPECT_EQ(InviteRelationsPage::_relationDescription(item), QStringLiteral("来自书院邀请\n2026-03-04"));
        item.targetTitle = QStringLiteral(" 夜航书院 ");
        EXPECT_EQ(InviteRelationsPage::_relationDescription(item), QStringLiteral("来自书院《夜航书院》\n2026-03-04"));
    }
}

// The reward rules sheet.

class InviteRewardSheetTest : public InviteCenterTest {
protected:
    InviteRewardSheetContent *content() const {
        return _host ? _host->findChild<InviteRewardSheetContent *>() : nullptr;
    }
    // Reads like ruleTexts(), but from the sheet's content and with each row checked for being
    // part of the page. content() must not be null, so openSheet() comes first.
    QStringList rows() const {
        QStringList texts;
        for (auto *row : content()->findChildren<InviteRewardRuleRow *>()) {
            if (partOfPage(row)) {
                texts << (row->value().isEmpty() ? row->text() : row->text() + QStringLiteral(" | ") + row->value());
            }
        }
        return texts;
    }
    // Opens the sheet over the /login route, where no invitation page is present, so the requests
    // for the policy come from the sheet alone. It returns once the content exists, which may be
    // before the policy has arrived; tests then wait for the state they need.
    void openSheet() {
        open(QStringLiteral("/login"));
        // The sheet's task is detached and not awaited, as the test has to go on and work with the
        // sheet while it is open.
        detachTask(showInviteRewardSheet(_router->currentPage(), repository()), QStringLiteral("test"));
        ASSERT_TRUE(waitUntil([this] { return content() != nullptr; }));
    }
};

TEST_F(InviteRewardSheetTest, TheSheetListsRowsInTheServersOrderWithTheCapAndNotice) {
    const AppLocalizations t(LocalizationRuntime::current());
    // The server's order, not the alphabet's.
    backEnd.invites().rewardPolicy = {{"enabled", true},
                                      {"events",
                                       {{"zeta_day", {{"inviterAmount", 5}, {"inviteeAmount", 0}}},
                                        {"register", {{"inviterAmount", 2.5}, {"inviteeAmount", 3}, {"inviterCap", 100}}},
                                        {"first_payment", {{"inviteeAmount", 0}}},
                                        {"first_publish", {{"inviteeAmount", 1}}}}}};
    openSheet();
    ASSERT_TRUE(waitUntil([this] { return content()->state() == InviteRewardSheetContent::State::rules; }));
    // zeta_day comes first, as the server sent it. Amounts of 0 give no row, so first_payment is
    // absent altogether, and the cap stands last although it belongs to the second event.
    EXPECT_EQ(rows(), (QStringList{t.inviteRewardInviterRow(QStringLiteral("zeta_day"), QStringLiteral("5")),
                                   t.inviteRewardInviterRow(t.inviteRewardEventRegister(), QStringLiteral("2.50")),
                                   t.inviteRewardInviteeRow(t.inviteRewardEventRegister(), QStringLiteral("3")),
                                   t.inviteRewardInviteeRow(t.inviteRewardEventFirstPublish(), QStringLiteral("1")),
                                   t.inviteRewardCapRow() + QStringLiteral(" | 100 ") + t.walletCurrencyName()}));
    EXPECT_EQ(content()->findChild<QLabel *>(QStringLiteral("invite-reward-notice"))->text(), t.inviteRewardNotice());
    ASSERT_TRUE(sheet());
    EXPECT_EQ(unreachableControls(sheet()), QStringList());
    // first_payment had no row above, so its label is checked directly.
    EXPECT_EQ(InviteRewardSheetContent::_eventLabel(QStringLiteral("first_payment")), t.inviteRewardEventFirstPayment());
}

TEST_F(InviteRewardSheetTest, DisabledEmptyAndFailedPoliciesAndRetry) {
    const AppLocalizations t(LocalizationRuntime::current());
    struct Case {
        const char *name;
        Json policy;
        InviteRewardSheetContent::State state;
        QString hint;
    };
    // The first policy has a rule worth 10 and is switched off; the second is switched on but
    // worth nothing. They need different hints, although both end without rows.
    const QList<Case> cases = {
        {"disabled", {{"enabled", false}, {"events", {{"register", {{"inviterAmount", 10}}}}}},
         InviteRewardSheetContent::State::disabled, t.inviteRewardDisabled()},
        {"empty", {{"enabled", true}, {"events", {{"register", {{"inviterAmount", 0}}}}}},
         InviteRewardSheetContent::State::empty, t.inviteRewardEmpty()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backEnd.invites().rewardPolicy = c.policy;
        openSheet();
        ASSERT_TRUE(waitUntil([&] { return content()->state() == c.state; }));
        EXPECT_EQ(content()->findChild<QLabel *>(QStringLiteral("invite-reward-sheet-hint"))->text(), c.hint);
        EXPECT_TRUE(rows().isEmpty());
    }

    backEnd.invites().rewardPolicy = demoPolicy();
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/reward-policy"), {Reply::json(500, {{"error", "down"}})});
    // The scripted failure is also held back, so that the loading state can be checked before the
    // error arrives.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/invite/reward-policy"), true);
    openSheet();
    EXPECT_EQ(content()->state(), InviteRewardSheetContent::State::loading);
    EXPECT_TRUE(content()->findChild<QWidget *>(QStringLiteral("invite-reward-sheet-spinner")));
    ASSERT_TRUE(waitUntil([this] { return backEnd.server().heldCount() == 1; }));
    // Switched off before the release, so that the retry below is answered without being held.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/invite/reward-policy"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([this] { return content()->state() == InviteRewardSheetContent::State::failed; }));
    auto *retry = content()->findChild<QPushButton *>(QStringLiteral("invite-reward-sheet-retry"));
    EXPECT_EQ(content()->findChild<QLabel *>(QStringLiteral("invite-reward-sheet-error"))->text(), t.inviteRewardPolicyLoadError());
    retry->click();
    // The retry returns to the loading state within the click itself, before any reply.
    EXPECT_EQ(content()->state(), InviteRewardSheetContent::State::loading);
    ASSERT_TRUE(waitUntil([this] { return content()->state() == InviteRewardSheetContent::State::rules; }));
    EXPECT_EQ(rows().size(), 4);
}

} // namespace

namespace {

// The pages as an author sees them, warm paper and night voyage, English and Chinese (saved as
// pictures when INKVALE_SCREENSHOT_DIR is set): the page ground follows the theme.
TEST_F(InviteRelationsTest, ThePagesFollowTheThemeAndTheLanguageAndNameTheirControls) {
    // This state gives the centre as many forms as it can show at once: a paused code, an inviter,
    // and rewards that stay pending when checked.
    backEnd.invites().disabledCodes << QStringLiteral("MEME22");
    backEnd.invites().settlementStatus = QStringLiteral("pending");
    backEnd.invites().inviters.insert(QStringLiteral("u-me"), QStringLiteral("u-friend-0042"));
    invite(3);
    FakeInviteRelation community;
    community.status = QStringLiteral("pending");
    community.accountStatus = QStringLiteral("pending");
    community.targetType = QStringLiteral("community");
    // A very long title and name put the layout to the test: the controls must stay reachable and
    // the list must still show its three cards.
    community.targetTitle = QString(300, QChar(0x591C));
    community.name = QString(2000, QLatin1Char('W'));
    // Replaces the entry that invite(3) made for u-5002, so it has to come after that call. Two
    // friends stay effective and one is pending, which is why the filter below leaves 2 of 3
    // cards.
    backEnd.invites().relations.insert(QStringLiteral("u-5002"), community);
    signIn();
    QHash<QString, QRgb> grounds;
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        LocaleScope scope(language);
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            // The theme and the language are set before open(), so the pages are built under both.
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = preset}));
            const QString suffix = preset + QLatin1Char('-') + language;
            open(QStringLiteral("/invite"));
            // Taller than the 760 the router opens with, so that more of the page fits in one
            // picture and the point read below lies inside it.
            _host->resize(900, 1500);
            ASSERT_TRUE(waitUntil([this] { return centerLoaded() && shown(QStringLiteral("invite-summary-card")); }));
            // Gives the event loop a moment to finish the layout before the picture is taken.
            waitUntil([] { return false; }, 30);
            const QImage center = screenshot(*_host, QStringLiteral("invite-center-") + suffix);
            EXPECT_EQ(unreachableControls(this->center()), QStringList()) << suffix.toStdString();
            // A point near the left edge and low down, meant to hit the page ground and not a
            // card.
            grounds.insert(suffix, center.pixel(20, 1400));
            shown<QPushButton>(QStringLiteral("invite-check-rewards"))->click();
            ASSERT_TRUE(waitUntil([this] { return !this->center()->isRetryingRewards(); }));
            waitUntil([] { return false; }, 30);
            screenshot(*_host, QStringLiteral("invite-center-pending-") + suffix);

            open(QStringLiteral("/invite/relations"));
            ASSERT_TRUE(waitUntil([this] { return settled() && cards() == 3; }));
            waitUntil([] { return false; }, 30);
            screenshot(*_host, QStringLiteral("invite-relations-") + suffix);
            EXPECT_EQ(unreachableControls(relations()), QStringList()) << suffix.toStdString();
            shown<QPushButton>(QStringLiteral("invite-relations-filter-effective"))->click();
            ASSERT_TRUE(waitUntil([this] { return cards() == 2; }));
        }
    }
    // The ground must change with the theme and stay the same across languages; the second check
    // guards against a sample that hit text or a card.
    EXPECT_NE(grounds.value(QStringLiteral("warm_paper-en")), grounds.value(QStringLiteral("night_voyage-en")));
    EXPECT_EQ(grounds.value(QStringLiteral("warm_paper-en")), grounds.value(QStringLiteral("warm_paper-zh")));

    session->signOut();
    LocaleScope scope(QStringLiteral("en"));
    open(QStringLiteral("/invite"));
    ASSERT_TRUE(waitUntil([this] { return ruleTexts().size() == 4; }));
    waitUntil([] { return false; }, 30);
    screenshot(*_host, QStringLiteral("invite-center-signed-out-en"));
    EXPECT_EQ(unreachableControls(center()), QStringList());
}

} // namespace
