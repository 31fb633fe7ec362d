/*
 * Drives the invite entry page, the attribution sheet, the route guard and the code input field
 * against a scripted back end, a scripted session and a hand-driven clock. The fixture mounts the
 * real entry page on one route beside stub destinations, so the tests judge an outcome by the
 * router's location, the stored pending code and the requests the back end saw. A typical case
 * seeds the back end, opens a location, waits for an error, a sheet or a new location, then checks
 * what was stored or bound. Back end, session and preferences keep their state across repeated
 * opens within one test, so later steps build on earlier ones. The guard and the input field are
 * tested without the router, and the last test walks the screens through themes and languages to
 * take pictures.
 */
#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/invite/data/pending_personal_invite_store.h"
#include "features/invite/invite_route_guard.h"
#include "features/invite/presentation/invite_attribution_sheet.h"
#include "features/invite/presentation/invite_code_field.h"
#include "features/invite/presentation/invite_entry_page.h"
#include "features/social_core/domain/user_session_controller.h"
#include "invite_test_support.h"
#include "shared_kit_test_support.h"

#include "l10n/app_localizations.h"

#include <QAbstractButton>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;

// Adds the entry page's route and short finders for the widgets it shows. GoogleTest builds a new
// fixture object for each test, so the registry and session below start fresh each time.
class InviteScreensTest : public InviteRouterFixture {
protected:
    void SetUp() override {
        InviteFixture::SetUp();
        // The slash in this id is deliberate: it shows that the id is percent-encoded when it
        // becomes a path segment, c/7 turning into c%2F7.
        backEnd.invites().communities.append({QStringLiteral("CMTY88"), QStringLiteral("c/7"), QStringLiteral("Night Owls")});
        // CMTY99 is listed as a community without an id and also as the personal code of u-cmty99,
        // so it can take the personal path when there is no community to open.
        backEnd.invites().communities.append({QStringLiteral("CMTY99"), QString(), QStringLiteral("Lost Owls")});
        backEnd.invites().codes.insert(QStringLiteral("u-cmty99"), QStringLiteral("CMTY99"));
    }

    // Hosts a router that starts at the given location. Only /invite/entry builds a real page; the
    // other routes are landing places whose location the tests read. A test may call this several
    // times to start again from another link with the same back end and session.
    AppRouter &open(const QString &location) {
        AppRouterConfig config;
        config.initialLocation = location;
        // Local copies let the route builder capture by value. The builder can run after this
        // function has returned, so references to these locals would dangle.
        const auto repo = repository();
        const auto inviteSession = session;
        config.rootRoutes << AppRouterRoute{QStringLiteral("invite-entry"), QStringLiteral("/invite/entry"), false,
                                            [repo, inviteSession](QWidget *, const AppRouterState &state) {
                                                // The page gets the raw query value. Trimming and
                                                // upper-casing are not done here, which is why the
                                                // tests can pass a blank or lower-case code and
                                                // watch the page's own handling.
                                                const QString invite = state.queryParameters.value(QStringLiteral("invite"));
                                                return new AppRoutePage(state, new InviteEntryPage(repo, inviteSession, invite));
                                            }};
        config.services = registry;
        return hostRouter(std::move(config),
                          {{QStringLiteral("home"), QStringLiteral("/home")},
                           {QStringLiteral("invite-center"), QStringLiteral("/invite")},
                           {QStringLiteral("community"), QStringLiteral("/community/:id")},
                           {QStringLiteral("other"), QStringLiteral("/other")}},
                          QSize(900, 640));
    }
    InviteEntryPage *page() const { return _host ? _host->findChild<InviteEntryPage *>() : nullptr; }
    // False while no page exists, so it can be polled from the moment a location is opened.
    bool showsError(InviteEntryPage::ErrorKind kind) const { return page() && page()->error() == kind; }
    // Needs a live page; call it after a wait on showsError has succeeded.
    QString message() const { return page()->findChild<QLabel *>(QStringLiteral("inviteEntryMessage"))->text(); }
    AppSheetFrame *sheet() const { return _host ? AppSheetFrame::topmostIn(_host.get()) : nullptr; }
    // Waits for a sheet, then clicks the button with this object name. The assertions are fatal
    // only inside this helper: on failure it returns and the calling test goes on to its next
    // wait.
    void answerSheet(const char *button) {
        ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
        auto *target = sheet()->findChild<QPushButton *>(QLatin1String(button));
        ASSERT_TRUE(target);
        target->click();
    }
    QString location() const { return _router->currentLocation(); }

    std::shared_ptr<AppServiceRegistry> registry = std::make_shared<AppServiceRegistry>();
    std::shared_ptr<ScriptedInviteSession> session = std::make_shared<ScriptedInviteSession>();
};

TEST_F(InviteScreensTest, NoCodeIsInvalidWithoutARequestInBothLanguages) {
    {
        // The inner block ends the English scope before the Chinese one starts, so the two never
        // overlap.
        LocaleScope english(QStringLiteral("en"));
        open(QStringLiteral("/invite/entry"));
        ASSERT_TRUE(waitUntil([this] { return showsError(InviteEntryPage::ErrorKind::invalid); }));
        EXPECT_EQ(message(), QStringLiteral("This invitation is invalid or disabled."));
        EXPECT_TRUE(page()->findChild<QWidget *>(QStringLiteral("inviteEntrySpinner"))->isHidden());
        EXPECT_EQ(page()->findChild<QPushButton *>(QStringLiteral("inviteEntryRetry"))->accessibleName(), QStringLiteral("Retry"));
        // A missing code is rejected locally; the back end must not have seen a request of any
        // kind.
        EXPECT_TRUE(backEnd.requests().isEmpty());
        page()->findChild<QPushButton *>(QStringLiteral("inviteEntryHome"))->click();
        EXPECT_EQ(location(), QStringLiteral("/home"));
    }
    LocaleScope chinese(QStringLiteral("zh"));
    // %20 decodes to a single space, so a blank code must be treated like a missing one.
    open(QStringLiteral("/invite/entry?invite=%20"));
    ASSERT_TRUE(waitUntil([this] { return showsError(InviteEntryPage::ErrorKind::invalid); }));
    EXPECT_EQ(message(), QStringLiteral("邀请码无效或已停用。"));
    EXPECT_EQ(page()->findChild<QPushButton *>(QStringLiteral("inviteEntryRetry"))->text(), QStringLiteral("重新验证"));
    EXPECT_EQ(page()->findChild<QPushButton *>(QStringLiteral("inviteEntryHome"))->text(), QStringLiteral("先逛逛首页"));
    EXPECT_EQ(page()->findChild<QLabel *>(QStringLiteral("inviteEntryTitle"))->text(), QStringLiteral("分享邀请"));
}

TEST_F(InviteScreensTest, AnUnknownCodeIsANetworkErrorAndRetryResolvesAgain) {
    LocaleScope english(QStringLiteral("en"));
    open(QStringLiteral("/invite/entry?invite=newc22"));
    // A code the back end does not know is reported as a network error, which can be retried, and
    // not as invalid, the kind kept for a missing or blank code. Nothing is stored as pending at
    // this point.
    ASSERT_TRUE(waitUntil([this] { return showsError(InviteEntryPage::ErrorKind::network); }));
    EXPECT_EQ(message(), QStringLiteral("Unable to verify this invitation. Check your connection and retry."));
    EXPECT_EQ(pendingCode(), std::nullopt);

    // The code becomes known; a guest's personal code waits as the pending invite.
    backEnd.invites().codes.insert(QStringLiteral("u-new"), QStringLiteral("NEWC22"));
    page()->findChild<QPushButton *>(QStringLiteral("inviteEntryRetry"))->click();
    // Checked right after the click with no wait, so retry has to bring the spinner back
    // synchronously.
    EXPECT_FALSE(page()->findChild<QWidget *>(QStringLiteral("inviteEntrySpinner"))->isHidden());
    ASSERT_TRUE(waitUntil([this] { return location() == QStringLiteral("/home"); }));
    EXPECT_EQ(pendingCode(), QStringLiteral("NEWC22"));
    // One request from opening the page and one from retry: the failed answer is not reused.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/invite/resolve")).size(), 2);
}

TEST_F(InviteScreensTest, CommunityCodesOpenTheCommunity) {
    open(QStringLiteral("/invite/entry?invite=cmty88"));
    ASSERT_TRUE(waitUntil([this] { return location().startsWith(QStringLiteral("/community/")); }));
    // The lower-case cmty88 comes back as CMTY88, under both query names. The encoded slash keeps
    // c/7 within the single :id segment.
    EXPECT_EQ(location(), QStringLiteral("/community/c%2F7?inviteCode=CMTY88&invite=CMTY88"));
    EXPECT_EQ(pendingCode(), QStringLiteral("CMTY88"));

    // Without a community id it is a personal invite.
    open(QStringLiteral("/invite/entry?invite=CMTY99"));
    ASSERT_TRUE(waitUntil([this] { return location() == QStringLiteral("/home"); }));
    EXPECT_EQ(pendingCode(), QStringLiteral("CMTY99"));

    // Signed in, the community code is not kept.
    preferences->remove(PendingPersonalInviteStore::key);
    session->signIn(tokenFor(QStringLiteral("u-me")));
    open(QStringLiteral("/invite/entry?invite=CMTY88"));
    ASSERT_TRUE(waitUntil([this] { return location().startsWith(QStringLiteral("/community/")); }));
    EXPECT_EQ(pendingCode(), std::nullopt);
}

TEST_F(InviteScreensTest, WaitsForTheSessionThenAsksBeforeBinding) {
    LocaleScope english(QStringLiteral("en"));
    // While the session is being restored the page can't know whether it has a guest or an
    // account, so it must keep spinning and store nothing.
    session->setRestoring(true);
    open(QStringLiteral("/invite/entry?invite=frnd42"));
    ASSERT_TRUE(waitUntil([this] { return page() && page()->isWaitingForSession(); }));
    EXPECT_FALSE(page()->findChild<QWidget *>(QStringLiteral("inviteEntrySpinner"))->isHidden());
    EXPECT_EQ(pendingCode(), std::nullopt);

    session->signIn(tokenFor(QStringLiteral("u-me")));
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    // Two resolve requests are expected by the time the sheet is up. The code is then already
    // pending although the user has not answered, so it is stored first and removed only after the
    // outcome is known.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/invite/resolve")).size(), 2);
    EXPECT_FALSE(backEnd.invites().inviters.contains(QStringLiteral("u-me"))) << "nothing is bound before the answer";
    EXPECT_EQ(pendingCode(), QStringLiteral("FRND42"));
    // Expected texts come from the catalogue of the active locale, so rewording a translation
    // doesn't break these checks. The sheet shows the fingerprint hint here, although the binding
    // is recorded with the source deep_link further down.
    const auto l10n = *AppLocalizations::of();
    EXPECT_EQ(sheet()->findChild<QLabel *>(QStringLiteral("inviteAttributionHint"))->text(),
              l10n.inviteAttributionFingerprintHint());
    EXPECT_EQ(sheet()->findChild<QLabel *>(QStringLiteral("inviteAttributionBody"))->text(),
              l10n.inviteAttributionBody(QStringLiteral("FRND42")));
    answerSheet("inviteAttributionConfirm");
    ASSERT_TRUE(waitUntil([this] { return location() == QStringLiteral("/invite"); }));
    // The inviter recorded is the user id that owns FRND42, not the code itself. Only after this
    // success is the pending code dropped.
    EXPECT_EQ(backEnd.invites().inviters.value(QStringLiteral("u-me")), QStringLiteral("u-friend-0042"));
    EXPECT_EQ(backEnd.invites().bindingSources.value(QStringLiteral("u-me")), QStringLiteral("deep_link"));
    EXPECT_EQ(pendingCode(), std::nullopt);
}

TEST_F(InviteScreensTest, SkipOrDismissalDropsTheCodeAndBindsNothing) {
    session->signIn(tokenFor(QStringLiteral("u-me")));
    // Both ways of declining must end alike. The second pass also proves that the first left no
    // inviter behind, because an account with an inviter would get no sheet.
    for (const bool dismiss : {false, true}) {
        SCOPED_TRACE(dismiss ? "dismissed" : "skipped");
        open(QStringLiteral("/invite/entry?invite=FRND42"));
        if (dismiss) {
            ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
            sheet()->reject();
        } else {
            answerSheet("inviteAttributionSkip");
        }
        ASSERT_TRUE(waitUntil([this] { return location() == QStringLiteral("/invite"); }));
        EXPECT_FALSE(backEnd.invites().inviters.contains(QStringLiteral("u-me")));
        EXPECT_EQ(pendingCode(), std::nullopt);
        // Looks at the requests as well as the stored inviters, so a binding attempt that was sent
        // and refused would also fail the test.
        EXPECT_TRUE(backEnd.requests(QStringLiteral("PUT"), QStringLiteral("/invite/inviter")).isEmpty());
    }
    // An account that has an inviter is not asked.
    backEnd.invites().inviters.insert(QStringLiteral("u-me"), QStringLiteral("u-other"));
    open(QStringLiteral("/invite/entry?invite=FRND42"));
    ASSERT_TRUE(waitUntil([this] { return location() == QStringLiteral("/invite"); }));
    EXPECT_EQ(pendingCode(), std::nullopt);
}

TEST_F(InviteScreensTest, ABindingFailureKeepsTheCodeAndAHungResolveEnds) {
    session->signIn(tokenFor(QStringLiteral("u-me")));
    // The 503 answers the binding request sent after confirm. The page still moves on to /invite,
    // but unlike after a skip the code stays pending.
    backEnd.script(QStringLiteral("PUT"), QStringLiteral("/invite/inviter"), {Reply::json(503, {{"error", "busy"}})});
    open(QStringLiteral("/invite/entry?invite=FRND42"));
    answerSheet("inviteAttributionConfirm");
    ASSERT_TRUE(waitUntil([this] { return location() == QStringLiteral("/invite"); }));
    EXPECT_EQ(pendingCode(), QStringLiteral("FRND42"));

    // One unanswered reply for each of the two opens that follow; the open above has already had
    // its normal answer.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/resolve"), {Reply::noAnswer(), Reply::noAnswer()});
    open(QStringLiteral("/invite/entry?invite=FRND42"));
    // The count is 2 with the request from the first open. Waiting for it ensures the call is
    // under way before the clock moves, since time advanced earlier would not count towards its
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/invite/resolve")).size() == 2; }));
    // Tests the exact limit: one millisecond short of the timeout there is no error, and the last
    // millisecond brings it.
    clock->advance(InkvaleInviteRepository::defaultTimeoutMs - 1);
    // The condition is never true, so this just spends 50 ms to give a premature error the chance
    // to appear.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(page()->error(), std::nullopt);
    clock->advance(1);
    ASSERT_TRUE(waitUntil([this] { return showsError(InviteEntryPage::ErrorKind::network); }));

    // A page left while its call hangs changes nothing when the call ends.
    open(QStringLiteral("/invite/entry?invite=FRND42"));
    ASSERT_TRUE(waitUntil([&] { return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/invite/resolve")).size() == 3; }));
    _router->go(QStringLiteral("/other"));
    // Qt holds back deleteLater until control returns to the event loop, so the deletion is forced
    // here. The page must be gone before the timeout fires, or the case of a call outliving its
    // page would not be tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(page(), nullptr);
    clock->advance(InkvaleInviteRepository::defaultTimeoutMs);
    waitUntil([] { return false; }, 50);
    // The late timeout must neither navigate nor touch the deleted page, so the location is still
    // the one the user went to.
    EXPECT_EQ(location(), QStringLiteral("/other"));
}

TEST(InviteRouteGuardTest, GuestsAndRestoringSessionsGoToSignIn) {
    // A controller with a directly writable state and inert operations, so each check can set the
    // exact session the guard will read.
    class Controller final : public UserSessionController {
    public:
        UserSessionState state() const override { return current; }
        bool startBackgroundRestore() override { return false; }
        void applyTokenRefresh(const QString &, const Json &) override {}
        QCoro::Task<> expireSession() override { co_return; }
        UserSessionState current;
    };
    AppServiceRegistry registry;
    InviteRouteGuard guard;
    // Builds the state for a location: the path is the part before the question mark, the uri
    // keeps the query. For /invite/relations?page=2 the path is /invite/relations.
    const auto ask = [&](const QString &uri) {
        AppRouterState state;
        state.uri = uri;
        state.path = uri.section(QLatin1Char('?'), 0, 0);
        return guard.redirect(registry, state.path, state);
    };
    // No session controller at all counts as a guest.
    EXPECT_EQ(ask(QStringLiteral("/invite")), QStringLiteral("/login?from=%2Finvite"));
    const auto controller = std::make_shared<Controller>();
    registry.registerSingleton<UserSessionController>(controller);
    UserIdentity account;
    account.kind = UserIdentityKind::authenticated;
    account.id = QStringLiteral("u-me");
    account.displayName = QStringLiteral("Lin");
    // The account is filled in but the status is still bootstrapping, so the guard has to go by
    // status and not by the presence of an identity.
    controller->current = {UserSessionStatus::bootstrapping, account, QStringLiteral("")};
    // The whole location, query included, is percent-encoded into from. Unencoded, its own ? and =
    // would mix with the query of the login address.
    EXPECT_EQ(ask(QStringLiteral("/invite/relations?page=2")), QStringLiteral("/login?from=%2Finvite%2Frelations%3Fpage%3D2"));
    // Still with the restoring session: the entry and share pages below /invite stay open to
    // everyone, so the guard can't simply match the /invite prefix.
    for (const QString &open : {QStringLiteral("/invite/entry"), QStringLiteral("/invite/entry?invite=AB"),
                               QStringLiteral("/invite/share"), QStringLiteral("/share/entity"), QStringLiteral("/home")}) {
        EXPECT_EQ(ask(open), std::nullopt) << open.toStdString();
    }
    controller->current = {UserSessionStatus::authenticated, account, QStringLiteral("jwt")};
    EXPECT_EQ(ask(QStringLiteral("/invite")), std::nullopt);
    EXPECT_EQ(ask(QStringLiteral("/invite/relations")), std::nullopt);
}

TEST(InviteCodeFieldTest, PassesTextThroughAndScans) {
    LocaleScope english(QStringLiteral("en"));
    // The callbacks capture these by reference, so they are declared before the field and
    // therefore destroyed after it.
    int scans = 0;
    QStringList changes;
    QStringList submits;
    auto *edit = new QLineEdit;
    InviteCodeField field(edit, {.labelText = QStringLiteral("Invite code"),
                                 .hintText = QStringLiteral("6 to 8 characters"),
                                 .errorText = QStringLiteral("No user has that code."),
                                 .onScan = [&] { ++scans; },
                                 .onChanged = [&](const QString &text) { changes << text; },
                                 .onSubmitted = [&](const QString &text) { submits << text; }});
    field.show();
    EXPECT_EQ(field.lineEdit(), edit);
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("6 to 8 characters"));
    EXPECT_EQ(edit->accessibleName(), QStringLiteral("Invite code"));
    ASSERT_TRUE(field.scanButton());
    // The field supplies this text itself from the active locale, whereas label, hint and error
    // are passed in by the caller.
    EXPECT_EQ(field.scanButton()->toolTip(), QStringLiteral("Scan invite code"));
    EXPECT_EQ(field.scanButton()->accessibleName(), QStringLiteral("Scan invite code"));
    field.scanButton()->click();
    EXPECT_EQ(scans, 1);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Return);
    // One change per key press, with the text as typed: the field doesn't upper-case it, and
    // Return submits ab without a further change.
    EXPECT_EQ(changes, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    EXPECT_EQ(submits, QStringList{QStringLiteral("ab")});
    auto *error = field.findChild<QLabel *>(QStringLiteral("inviteCodeFieldError"));
    EXPECT_FALSE(error->isHidden());
    // No error text hides the label, which was visible from the start because the options carried
    // one.
    field.setErrorText(std::nullopt);
    EXPECT_TRUE(error->isHidden());
    // Disabling covers both the input and the scan button, so no scan can be started on a locked
    // field.
    field.setFieldEnabled(false);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(field.scanButton()->isEnabled());

    // Without an onScan callback there is no scan button at all, so callers must check scanButton
    // for null.
    InviteCodeField plain(new QLineEdit, {});
    EXPECT_EQ(plain.scanButton(), nullptr);
}

// Pictures for looking at: set INKVALE_SCREENSHOT_DIR to keep them.
TEST_F(InviteScreensTest, RendersInEveryThemeAndLanguage) {
    // Four unanswered replies for two languages times two presets. Each round opens one link with
    // a code and uses one of them; the open without a code sends no request. Adding a language or
    // preset needs more replies here.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/resolve"),
                   {Reply::noAnswer(), Reply::noAnswer(), Reply::noAnswer(), Reply::noAnswer()});
    for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh")}) {
        LocaleScope scope(locale);
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
            const QString suffix = locale + QLatin1Char('-') + preset;
            open(QStringLiteral("/invite/entry?invite=FRND42"));
            ASSERT_TRUE(waitUntil([this] { return page() != nullptr; }));
            // The hung request keeps the spinner on screen for the picture, and the pause gives
            // layout, painting and the request time to happen before the clock is advanced past
            // the timeout.
            waitUntil([] { return false; }, 50);
            EXPECT_FALSE(screenshot(*_host, QStringLiteral("invite-entry-spinner-") + suffix).isNull());
            clock->advance(InkvaleInviteRepository::defaultTimeoutMs);
            ASSERT_TRUE(waitUntil([this] { return showsError(InviteEntryPage::ErrorKind::network); }));
            waitUntil([] { return false; }, 30);
            screenshot(*_host, QStringLiteral("invite-entry-network-") + suffix);
            auto *retry = page()->findChild<QPushButton *>(QStringLiteral("inviteEntryRetry"));
            // The button must be wider than its label in every language and theme, so the text is
            // not cut off.
            EXPECT_GT(retry->width(), retry->fontMetrics().horizontalAdvance(retry->text()));

            open(QStringLiteral("/invite/entry"));
            ASSERT_TRUE(waitUntil([this] { return showsError(InviteEntryPage::ErrorKind::invalid); }));
            waitUntil([] { return false; }, 30);
            screenshot(*_host, QStringLiteral("invite-entry-invalid-") + suffix);

            for (const auto source : {InviteAttributionSource::clipboard, InviteAttributionSource::fingerprint}) {
                // Starts the sheet without waiting for its result, because the test itself has to
                // click a button before the task can finish.
                auto answer = startTask(showInviteAttributionSheet({QStringLiteral("FRND42"), source}, _host.get()));
                ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
                waitUntil([] { return false; }, 30);
                const QString name = source == InviteAttributionSource::clipboard ? QStringLiteral("clipboard")
                                                                                  : QStringLiteral("fingerprint");
                screenshot(*_host, QStringLiteral("invite-attribution-sheet-%1-%2").arg(name, suffix));
                // The host is 900 wide, so this checks that the sheet caps its width and doesn't
                // stretch with the window.
                EXPECT_LE(sheet()->surface()->width(), 640);
                for (QAbstractButton *button : sheet()->findChildren<QAbstractButton *>()) {
                    // Every button needs a visible text or an accessible name; an icon button
                    // without either fails.
                    EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty());
                }
                auto *skip = sheet()->findChild<QPushButton *>(QStringLiteral("inviteAttributionSkip"));
                auto *confirm = sheet()->findChild<QPushButton *>(QStringLiteral("inviteAttributionConfirm"));
                EXPECT_EQ(skip->width(), confirm->width());
                (source == InviteAttributionSource::clipboard ? skip : confirm)->click();
                ASSERT_TRUE(waitUntil([&] { return answer->done; }));
                // The clipboard round clicks skip and expects false, the fingerprint round clicks
                // confirm and expects true. Waiting for the task to finish also ends each sheet's
                // run before the next one is opened.
                EXPECT_EQ(**answer->value, source == InviteAttributionSource::fingerprint);
            }

            auto *frame = new QWidget;
            auto *layout = new QVBoxLayout(frame);
            // Renders the field in its fullest form, with label, typed text, error and scan
            // button. The empty onScan callback is there only to make the button appear.
            layout->addWidget(new InviteCodeField(new QLineEdit(QStringLiteral("FRND4")),
                                                  {.labelText = QStringLiteral("Invite code"),
                                                   .hintText = QStringLiteral("FRND42"),
                                                   .errorText = locale == QStringLiteral("zh")
                                                                    ? QStringLiteral("邀请码不存在。")
                                                                    : QStringLiteral("No user has that invite code."),
                                                   .onScan = [] {}}));
            AppRootBackground background(frame);
            background.resize(420, 140);
            background.show();
            waitUntil([] { return false; }, 30);
            screenshot(background, QStringLiteral("invite-code-field-") + suffix);
        }
    }
}

} // namespace
