/*
 * Drives the growth page, its route guard, the entry on the Mine page and the public badge against
 * a fake back end. Tests change the fake's accounts or script replies for a path, open a route
 * through the real navigator, wait for the reads to finish and then look up widgets by object
 * name. Request counts and held replies let them check how often and in what order data is read.
 * The navigator, the session and the process-wide theme are shared state, so the order of signing
 * in, opening and resetting matters.
 */
#include "app/app_appearance.h"
#include "app/platform/app_tasks.h"
#include "app/platform/app_foreground_notifier.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/growth/application/growth_providers.h"
#include "features/growth/presentation/growth_landing_page.h"
#include "features/growth/presentation/growth_level_badge.h"
#include "features/growth/presentation/growth_previews.h"

#include "features/growth/presentation/growth_literary_emblem.h"

#include "growth_app_fixture.h"
#include "session_fixture.h"

#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

using namespace inkvale;
using Reply = test::LoopbackHttpServer::Reply;

namespace {

// Lets a test go on while a refresh is under way and learn of its end through the flag. Both
// pointers are used after the coroutine resumes, so the page and the flag must live until then.
QCoro::Task<> refreshAndMark(GrowthLandingPage *page, bool *done) {
    co_await page->refresh();
    *done = true;
}

class GrowthPageTest : public test::GrowthAppFixture {
protected:
    // Looked up anew on each call, so the result follows navigation. It is null before a navigator
    // exists or while another page is shown.
    GrowthLandingPage *page() const { return navigator ? navigator->findChild<GrowthLandingPage *>() : nullptr; }
    // True once the summary, ledger and rules have each finished their first load, none is
    // fetching again and no further page is on its way. It can still hold from before an action,
    // so waits after a click also test for the result they expect.
    bool settled() const {
        GrowthLandingPage *shown = page();
        return shown && !shown->summary().isFirstLoad() && !shown->summary().isFetching() && !shown->ledger().isFirstLoad() &&
               !shown->ledger().isFetching() && !shown->rules().isFirstLoad() && !shown->rules().isFetching() && !shown->isLoadingMore();
    }
    GrowthLandingPage &openPage() {
        open(QStringLiteral("/growth"));
        // The ASSERT macros return without a value, which a function returning a reference can't
        // do, so this is an EXPECT.
        EXPECT_TRUE(test::waitUntil([&] { return settled(); }));
        return *page();
    }
    QString textOf(const QString &name) const {
        const QLabel *label = page()->findChild<QLabel *>(name);
        // A missing label gives a marker text, so a comparison fails with a readable message and
        // no null pointer is followed. The page itself must exist.
        return label ? label->text() : QStringLiteral("<none>");
    }
    // The texts come in the order findChildren meets the labels, and comparisons with a whole list
    // depend on that order.
    QStringList textsOf(const QString &name) const {
        QStringList texts;
        for (const QLabel *label : page()->findChildren<QLabel *>(name)) texts << label->text();
        return texts;
    }
    QPushButton *button(const QString &name) const { return page()->findChild<QPushButton *>(name); }
    // Counts the row widgets and not the entries the page holds, so it checks what was really
    // built.
    int rowCount() const { return int(page()->findChildren<QWidget *>(QStringLiteral("growth-ledger-row")).size()); }
    QStringList snacks() const {
        QStringList texts;
        for (const QLabel *label : navigator->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
};

TEST_F(GrowthPageTest, TheWholePageOfTheDemoWriter) {
    // The demo account has 1240 XP and lacks 160, so its next level begins at 1400.
    GrowthLandingPage &shown = openPage();
    EXPECT_EQ(textOf(QStringLiteral("growth-hero-title")), QStringLiteral("Quill Bearer"));
    EXPECT_EQ(textOf(QStringLiteral("growth-hero-level")), QStringLiteral("LV7 / LV20"));
    EXPECT_EQ(textOf(QStringLiteral("growth-hero-total")), QStringLiteral("1240 XP in total"));
    EXPECT_EQ(textOf(QStringLiteral("growth-hero-next")), QStringLiteral("160 XP to the next level"));
    EXPECT_EQ(textOf(QStringLiteral("growth-weekly-xp")), QStringLiteral("+85 XP"));
    auto *bar = shown.findChild<QProgressBar *>(QStringLiteral("growth-hero-progress"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->height(), 7);
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Level progress"));
    EXPECT_EQ(bar->accessibleDescription(), QStringLiteral("47%"));
    EXPECT_TRUE(shown.findChild<QWidget *>(QStringLiteral("growth-hero-card")));
    // Rules: the disabled one and the one worth nothing are left out.
    EXPECT_EQ(textsOf(QStringLiteral("growth-rule-description")),
              QStringList({"Write on a day", "Publish a chapter", "Start a new work", "Leave a thoughtful comment"}));
    // Three caps for four descriptions: one of the rules shown has no cap line at all.
    EXPECT_EQ(textsOf(QStringLiteral("growth-rule-cap")), QStringList({"Once a day", "Up to 3 times a day", "Up to 3 times a day"}));
    // History: twenty rows, then forty, then all 45 and no button.
    EXPECT_EQ(rowCount(), 20);
    ASSERT_TRUE(button(QStringLiteral("growth-load-more")));
    button(QStringLiteral("growth-load-more"))->click();
    // The row count is part of the condition because the page may still look settled right after
    // the click. The button is looked up again for each click, as the list may have been rebuilt.
    ASSERT_TRUE(test::waitUntil([&] { return settled() && rowCount() == 40; }));
    button(QStringLiteral("growth-load-more"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled() && rowCount() == 45; }));
    EXPECT_FALSE(button(QStringLiteral("growth-load-more")));
    // The reversal in the error colour; everything else in the primary one.
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    int negatives = 0;
    for (QLabel *xp : shown.findChildren<QLabel *>(QStringLiteral("growth-ledger-xp"))) {
        // The sign in the text decides which colour is expected, and the bool adds 1 to the count
        // for each negative row.
        const bool negative = xp->text().startsWith(QLatin1Char('-'));
        negatives += negative;
        EXPECT_EQ(xp->palette().color(QPalette::WindowText), negative ? scheme.error : scheme.primary) << xp->text().toStdString();
    }
    EXPECT_EQ(negatives, 1);
    EXPECT_EQ(textsOf(QStringLiteral("growth-ledger-reversed")).size(), 2);
    // A refresh after the extra pages shows the first page again.
    blockingWait(shown.refresh());
    EXPECT_EQ(rowCount(), 20);
    EXPECT_TRUE(shown.extraEntries().isEmpty());
}

TEST_F(GrowthPageTest, StatesOfThePageAndOfEachSection) {
    // Switched off: the empty state alone, without a retry.
    writerGrowth().enabled = false;
    GrowthLandingPage *shown = &openPage();
    EXPECT_EQ(textOf(QStringLiteral("growth-empty-text")), QStringLiteral("Growth isn't available right now"));
    EXPECT_FALSE(button(QStringLiteral("growth-empty-retry")));
    EXPECT_FALSE(shown->findChild<QWidget *>(QStringLiteral("growth-rules-card")));
    EXPECT_FALSE(shown->findChild<QWidget *>(QStringLiteral("growth-history-card")));

    // A malformed summary fails the page with a retry that reads again.
    writerGrowth().enabled = true;
    // Level is sent as 5.0, a JSON float, where an integer is required. The reply is scripted
    // once, so the retry below gets the account's usual summary and the card appears.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/growth/me"),
                   {Reply::json(200, Json{{"enabled", true}, {"level", 5.0}})});
    blockingWait(shown->refresh());
    EXPECT_EQ(textOf(QStringLiteral("growth-empty-text")), QStringLiteral("Couldn't load your growth. Try again."));
    // The trace names the stage, the exception type and the offending field. Just its beginning is
    // compared, so anything after the field name is free to differ.
    EXPECT_TRUE(shown->failureTrace().startsWith(
        QStringLiteral("stage=page.summary type=GrowthFormatException error=Invalid growth API integer: level")))
        << shown->failureTrace().toStdString();
    ASSERT_TRUE(button(QStringLiteral("growth-empty-retry")));
    button(QStringLiteral("growth-empty-retry"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled() && page()->findChild<QWidget *>(QStringLiteral("growth-hero-card")); }));

    // Each section fails or empties on its own.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/growth/rules"), {Reply::json(200, Json{{"enabled", true}, {"rules", "x"}})});
    // An empty list that still has a cursor: the section shows its empty message and offers no
    // further page, although the cursor says there is one. The rules fail at the same time because
    // a string stands where their list belongs.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/growth/me/ledger"),
                   {Reply::json(200, Json{{"items", Json::array()}, {"nextCursor", "c-1"}})});
    blockingWait(shown->refresh());
    EXPECT_EQ(textOf(QStringLiteral("growth-rules-message-text")), QStringLiteral("Couldn't load your growth. Try again."));
    EXPECT_TRUE(button(QStringLiteral("growth-rules-message-retry")));
    EXPECT_EQ(textOf(QStringLiteral("growth-history-message-text")),
              QStringLiteral("No growth points yet. They'll appear here as you write."));
    EXPECT_FALSE(button(QStringLiteral("growth-load-more")));
    // The summary was read well, so its card stays while the rules section reports a failure.
    EXPECT_TRUE(page()->findChild<QWidget *>(QStringLiteral("growth-hero-card")));

    // Disabled, or worth nothing: no rule is left to show.
    for (test::FakeGrowthRule &rule : backEnd.growth().rules) rule.enabled = rule.xp == 0;
    // One entry with several oddities that must not fail the section: a time that is no date, a
    // description key without a text, a change of 0 and a cursor that is a number. The time and
    // the key are shown as sent.
    const Json odd = Json{{"items", Json::array({Json{{"id", "o1"}, {"eventType", "x"}, {"xpDelta", 0}, {"occurredAt", "yesterday"},
                                                       {"descriptionKey", "growth.event.unknown_kind"}}})},
                          {"nextCursor", 17}};
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/growth/me/ledger"), {Reply::json(200, odd)});
    blockingWait(shown->refresh());
    // The loop above enabled the rules worth 0 XP and switched off the others, so each rule is
    // hidden for one of the two reasons.
    EXPECT_EQ(textOf(QStringLiteral("growth-rules-message-text")), QStringLiteral("No ways to earn growth points right now"));
    EXPECT_EQ(textOf(QStringLiteral("growth-ledger-time")), QStringLiteral("yesterday"));
    // In English the date keeps its whole year.
    EXPECT_TRUE(GrowthLandingPage::formatOccurredAt(QStringLiteral("2026-06-15T12:00:00Z")).contains(QStringLiteral("/2026 ")))
        << GrowthLandingPage::formatOccurredAt(QStringLiteral("2026-06-15T12:00:00Z")).toStdString();
    // A key without a text shows as itself.
    EXPECT_EQ(textOf(QStringLiteral("growth-ledger-description")), QStringLiteral("growth.event.unknown_kind"));
    EXPECT_EQ(textOf(QStringLiteral("growth-ledger-xp")), QStringLiteral("0 XP"));
    // The cursor 17 isn't a string and counts as no cursor, so there is no button.
    EXPECT_FALSE(button(QStringLiteral("growth-load-more")));
}

TEST_F(GrowthPageTest, FurtherPagesDropRepeatsAndFailuresKeepTheRows) {
    GrowthLandingPage &shown = openPage();
    const QList<GrowthLedgerEntry> first = shown.historyRows();
    ASSERT_EQ(first.size(), 20);
    Json items = Json::array();
    // Two ids repeat rows of the first page and two are new, so of four entries two are added: 20
    // + 2 = 22 rows.
    for (const QString &id : {first.at(3).id, first.at(4).id, QStringLiteral("n1"), QStringLiteral("n2")}) {
        items.push_back(Json{{"id", json::toStd(id)}, {"eventType", "x"}, {"xpDelta", 5}, {"occurredAt", "2026-12-01T08:00:00Z"},
                             {"descriptionKey", "growth.event.daily_writing"}});
    }
    // A null cursor marks the last page, which is why the button is gone afterwards.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/growth/me/ledger"), {Reply::json(200, Json{{"items", items}, {"nextCursor", nullptr}})});
    button(QStringLiteral("growth-load-more"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled() && shown.extraEntries().size() == 2; }));
    EXPECT_EQ(rowCount(), 22);
    EXPECT_FALSE(button(QStringLiteral("growth-load-more")));

    // A failed further page keeps the rows, tells so and offers the same page again.
    blockingWait(shown.refresh());
    // Several failures are scripted because a single one could be hidden if the request were
    // repeated before the page hears of it.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/growth/me/ledger"),
                   {Reply::json(500, Json{{"error", "x"}}), Reply::json(500, Json{{"error", "x"}}), Reply::json(500, Json{{"error", "x"}})});
    button(QStringLiteral("growth-load-more"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled() && page()->findChild<QWidget *>(QStringLiteral("growth-load-more-failure")); }));
    EXPECT_EQ(rowCount(), 20);
    EXPECT_EQ(textOf(QStringLiteral("growth-load-more-failure-text")), QStringLiteral("Couldn't load your growth. Try again."));
    ASSERT_TRUE(button(QStringLiteral("growth-load-more-failure-retry")));
    // The ordinary button stays beside the failure message, so there are two ways to ask again.
    EXPECT_TRUE(button(QStringLiteral("growth-load-more")));
    button(QStringLiteral("growth-load-more-failure-retry"))->click();
    // 40 rows mean that the retry fetched the page that had failed. The cursor was not moved on by
    // the failure, and the 20 rows already shown were kept.
    ASSERT_TRUE(test::waitUntil([&] { return settled() && rowCount() == 40; }));
    EXPECT_FALSE(page()->findChild<QWidget *>(QStringLiteral("growth-load-more-failure")));
}

TEST_F(GrowthPageTest, AFurtherPageHeldAcrossARefreshIsDropped) {
    GrowthLandingPage &shown = openPage();
    const QString ledgerPath = test::FakeBackEnd::basePath + QStringLiteral("/growth/me/ledger");
    // Held replies stay at the server until released, which lets the test choose the order in
    // which they arrive.
    backEnd.server().setHeld(ledgerPath, true);
    button(QStringLiteral("growth-load-more"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(shown.isLoadingMore());
    bool refreshed = false;
    // Waiting here would hang, since the refresh needs a ledger reply that the test itself still
    // holds. The flag is a local, so the test waits for it before it ends.
    detachTask(refreshAndMark(&shown, &refreshed));
    // A QCoro task runs at once up to its first suspension, so the refresh has already given up
    // the further page before any reply comes.
    EXPECT_FALSE(shown.isLoadingMore());
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    // The old further page arrives first: it belongs to the list the refresh replaced.
    backEnd.server().release(0);
    // Nothing visible is expected to happen, so there is no condition to wait for. The fixed pause
    // gives a stale page time to show up wrongly.
    QTest::qWait(150);
    EXPECT_TRUE(shown.extraEntries().isEmpty());
    EXPECT_FALSE(shown.isLoadingMore());
    // Holding ends before the release, so requests sent afterwards are answered directly.
    backEnd.server().setHeld(ledgerPath, false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return refreshed && settled(); }));
    EXPECT_EQ(rowCount(), 20);
    EXPECT_TRUE(shown.extraEntries().isEmpty());
}

TEST_F(GrowthPageTest, ARiseInLevelIsAnnouncedOnce) {
    // 450 XP lies below level 5 and 520 within it. The first load and a refresh without a rise
    // must stay silent, since there is either no earlier level to compare with or no change.
    writerGrowth().xpTotal = 450;
    GrowthLandingPage &shown = openPage();
    EXPECT_TRUE(snacks().isEmpty());
    blockingWait(shown.refresh());
    QTest::qWait(20);
    EXPECT_TRUE(snacks().isEmpty());
    writerGrowth().xpTotal = 520;
    blockingWait(shown.refresh());
    // The short pause lets a message appear before the list is read. It matters most where none is
    // expected.
    QTest::qWait(20);
    EXPECT_EQ(snacks(), QStringList({"Level up! You're now level 5."}));
    EXPECT_EQ(textOf(QStringLiteral("growth-hero-level")), QStringLiteral("LV5 / LV20"));
    // The level is now the known one, so a further refresh must not announce it again.
    blockingWait(shown.refresh());
    QTest::qWait(20);
    EXPECT_EQ(snacks().size(), 1);
}

TEST_F(GrowthPageTest, TheTopLevelShowsAFullBar) {
    // At the top there is no next level to measure against, so the bar is filled and its
    // description is a sentence in place of a percentage.
    writerGrowth().xpTotal = 13000;
    GrowthLandingPage &shown = openPage();
    EXPECT_EQ(textOf(QStringLiteral("growth-hero-next")), QStringLiteral("Top level reached"));
    auto *bar = shown.findChild<QProgressBar *>(QStringLiteral("growth-hero-progress"));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->accessibleDescription(), QStringLiteral("Top level reached"));
}

// The guard through the real router, and the page reading the registered repository.
TEST_F(GrowthPageTest, TheGuardKeepsGuestsOutAndLetsARestoreThrough) {
    AppRouter &router = open(QStringLiteral("/mine"));
    // Compares the two pointers, so the provider must hand out the very instance registered with
    // the services.
    EXPECT_EQ(growthRepositoryProvider(), runtime->services().get<GrowthRepository>());
    struct Case {
        const char *name;
        UserSessionState state;
        const char *location;
        const char *expected;
    };
    const UserSessionState anonymous{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
    UserSessionState restoring = anonymous;
    restoring.status = UserSessionStatus::bootstrapping;
    // The wanted location travels percent-encoded in the query, so its own question mark and
    // equals sign become %3F and %3D and can't be taken for parts of the sign-in address. The
    // guard applies to /growth itself: /growth/x passes for a guest.
    const QList<Case> cases = {
        {"guest", anonymous, "/growth", "/login?from=%2Fgrowth"},
        {"guest with a query", anonymous, "/growth?tab=x", "/login?from=%2Fgrowth%3Ftab%3Dx"},
        {"restoring", restoring, "/growth", "/growth"},
        {"signed in", test::signedInAs(writer->id, token), "/growth", "/growth"},
        {"below growth", anonymous, "/growth/x", "/growth/x"},
        {"elsewhere", anonymous, "/mine", "/mine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The state is written straight to the field, so the guard meets it at the next
        // navigation. Further down set() is used, because there an open page has to react to the
        // change.
        session->current = c.state;
        // Returns to a common starting place, so that one case's pushed page doesn't carry over
        // into the next.
        router.go(QStringLiteral("/mine"));
        router.push(QLatin1String(c.location));
        EXPECT_EQ(router.currentLocation(), QLatin1String(c.expected));
    }
    // A restore that ends signed out sends the page it let through to sign-in.
    session->current = restoring;
    router.go(QStringLiteral("/mine"));
    router.push(QStringLiteral("/growth"));
    ASSERT_TRUE(page());
    session->set(anonymous);
    ASSERT_TRUE(test::waitUntil([&] { return router.currentLocation() == QStringLiteral("/login?from=%2Fgrowth"); }));
}

// The page in both looks and both languages (pictures when INKVALE_SCREENSHOT_DIR is set):
// every text is the catalogue's, in the page's language.
TEST_F(GrowthPageTest, ThePageReadsInBothLooksAndLanguages) {
    for (const char *language : {"en", "zh"}) {
        const test::LocaleScope scope{QLatin1String(language)};
        // The old navigator goes before the page is opened again, so its texts are built anew in
        // the language just set.
        navigator.reset();
        openPage();
        navigator->resize(900, 1800);
        for (const char *preset : {"warm_paper", "night_voyage"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            // The theme changes under the open page, so the checks also cover its update to
            // another look and not just a fresh build.
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
            // Handling a layout request can post further ones, for example when a wrapped label
            // changes its height, so several rounds are run before reading and taking the picture.
            for (int pass = 0; pass < 5; ++pass) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(textOf(QStringLiteral("growth-hero-title")),
                      language == std::string("en") ? QStringLiteral("Quill Bearer") : QStringLiteral("执笔人"));
            for (const QLabel *label : page()->findChildren<QLabel *>()) {
                // A key without a text is shown as itself, so a label beginning with "growth."
                // gives away a missing entry.
                EXPECT_FALSE(label->text().startsWith(QStringLiteral("growth."))) << label->text().toStdString();
                // language is a char pointer, and comparing it with a literal directly would
                // compare addresses, hence the std::string.
                if (language == std::string("en")) {
                    EXPECT_FALSE(label->text().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                        << label->text().toStdString();
                }
            }
            test::screenshot(*navigator, QStringLiteral("growth-page-%1-%2").arg(QLatin1String(preset), QLatin1String(language)));
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

TEST(GrowthModuleTest, WithoutTheBackEndClientTheBootstrapStopsAtGrowth) {
    AppRegistry registry({std::make_shared<test::GrowthHomeStandIn>(), std::make_shared<GrowthAppModule>()}, QStringLiteral("library"));
    registry.allowEmptyShellBranches = true;
    try {
        blockingWait(registry.bootstrap());
        // Reached just when the bootstrap returns normally, as the expected exception skips it.
        ADD_FAILURE() << "booted without a back-end client";
    } catch (const AppException &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Bootstrap failed at module:growth: Service not registered: ")))
            << error.message().toStdString();
        // Looks for the type's name anywhere in the message, since the text around it may differ
        // between compilers.
        EXPECT_TRUE(error.message().contains(QStringLiteral("InkvaleSocialClient"))) << error.message().toStdString();
    }
}

// The real Mine page over the real session, signed in through the fake back end.
class GrowthPreviewTest : public test::SessionFixture {
protected:
    // The base class comes first, because seeding needs its back end and accounts and the notifier
    // needs its session.
    void SetUp() override {
        SessionFixture::SetUp();
        backEnd.growth().seedDemo(backEnd.accounts());
        notifier->init(session);
    }
    // Widgets go first, as they may still use the services, then the services, and the base class
    // with its back end last. A test that never opened anything has no runtime to dispose of.
    void TearDown() override {
        navigator.reset();
        if (runtime) blockingWait(runtime->services().dispose());
        SessionFixture::TearDown();
    }
    AppRouter &open() {
        // Growth doesn't boot without the client named in the test above, so one of the other
        // modules here has to register it.
        AppRegistry registry({std::make_shared<test::GrowthHomeStandIn>(),
                              std::make_shared<test::GrowthAccountStandIn>(config, session, notifier),
                              std::make_shared<CommunityAppModule>(), std::make_shared<GrowthAppModule>()},
                             QStringLiteral("library"));
        registry.allowEmptyShellBranches = true;
        runtime = blockingWait(registry.bootstrap());
        navigator = std::make_unique<DesktopMobileUtilityNavigator>(registry, runtime->servicesPointer(), QStringLiteral("/mine"));
        navigator->resize(900, 1000);
        navigator->show();
        return *navigator->router();
    }
    LibraryMinePage *mine() const { return navigator->findChild<LibraryMinePage *>(); }
    // Null both without a Mine page and when that page has no growth preview.
    GrowthMinePreview *preview() const { return mine() ? mine()->growthPreview() : nullptr; }
    // Matches the exact path: opening the growth page reads the ledger too, yet raises the count
    // of /growth/me by one.
    qsizetype count(const char *path) const { return backEnd.requests(QStringLiteral("GET"), QLatin1String(path)).size(); }
    // The user found by address is dereferenced at once, so this can be called only after SetUp
    // has seeded the accounts.
    test::FakeGrowthAccount &writerGrowth() { return backEnd.growth().account(backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"))->id); }

    std::shared_ptr<UserSessionNotifier> notifier = std::make_shared<UserSessionNotifier>();
    std::shared_ptr<AppRuntime> runtime;
    std::unique_ptr<DesktopMobileUtilityNavigator> navigator;
    // Set up before the test body runs, so the page is built in English and its texts can be
    // compared literally.
    const test::LocaleScope english{QStringLiteral("en")};
};

TEST_F(GrowthPreviewTest, SignedOutOrSwitchedOffThereIsNoEntry) {
    open();
    ASSERT_TRUE(mine());
    EXPECT_FALSE(preview());
    EXPECT_EQ(count("/growth/me"), 0);
    writerGrowth().enabled = false;
    // The page is already open here, so the preview has to appear through the change of session
    // alone.
    signInWriter();
    ASSERT_TRUE(test::waitUntil([&] { return preview() && count("/growth/me") == 1; }));
    // The count shows that the request arrived, not that its answer was applied. The pause covers
    // that gap before the preview is checked to be hidden.
    QTest::qWait(50);
    EXPECT_TRUE(preview()->isHidden());
    EXPECT_FALSE(preview()->entry());
}

TEST_F(GrowthPreviewTest, TheEntryShowsTheLevelAndReloadsWhenTheAuthorComesBack) {
    // 180 XP: 30 into level 3, which spans 150.
    writerGrowth().xpTotal = 180;
    signInWriter();
    AppRouter &router = open();
    ASSERT_TRUE(test::waitUntil([&] { return preview() && preview()->isVisible(); }));
    EXPECT_EQ(preview()->property("previewKey").toString(), QStringLiteral("growth-mine-") + session->state().identity->id);
    EXPECT_EQ(preview()->progressText(), QStringLiteral("30 / 150 XP"));
    QPushButton *entry = preview()->entry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->objectName(), QStringLiteral("mine-growth-entry"));
    EXPECT_TRUE(entry->accessibleName().startsWith(QStringLiteral("LV3 · Ink Keeper")));
    EXPECT_EQ(preview()->bar()->accessibleName(), QStringLiteral("Level progress"));
    // 30 of 150 is 0.2, and a value of 200 shows that the bar counts in thousandths.
    EXPECT_EQ(preview()->bar()->value(), 200);
    EXPECT_EQ(count("/growth/me"), 1);

    entry->click();
    ASSERT_TRUE(test::waitUntil([&] { return router.currentLocation() == QStringLiteral("/growth"); }));
    ASSERT_TRUE(test::waitUntil([&] { return navigator->findChild<GrowthLandingPage *>() != nullptr; }));
    // The growth page reads the summary for itself, which is the second request.
    ASSERT_TRUE(test::waitUntil([&] { return count("/growth/me") == 2; }));
    // Changed while the growth page covers the entry, so the new text can come only from a reload
    // on return: 200 - 150 = 50.
    writerGrowth().xpTotal = 200;
    router.pop();
    ASSERT_TRUE(test::waitUntil([&] { return count("/growth/me") == 3; }));
    ASSERT_TRUE(test::waitUntil([&] { return preview()->progressText() == QStringLiteral("50 / 150 XP"); }));
    // The expected request has arrived, and the pause would catch a second one caused by the same
    // return.
    QTest::qWait(100);
    EXPECT_EQ(count("/growth/me"), 3);

    // Coming back to the foreground is another reason to reload, again with exactly one request.
    AppForegroundNotifier::shared()->notifyResumed();
    ASSERT_TRUE(test::waitUntil([&] { return count("/growth/me") == 4; }));
    QTest::qWait(100);
    EXPECT_EQ(count("/growth/me"), 4);
}

TEST_F(GrowthPreviewTest, APublicBadgeOpensItsSheetOrTakesNoSpace) {
    signInWriter();
    open();
    const std::shared_ptr<GrowthRepository> repository = runtime->services().get<GrowthRepository>();
    QWidget host;
    host.resize(1200, 900);
    auto *column = new QVBoxLayout(&host);
    auto *missing = new GrowthPublicBadge(repository, QStringLiteral("nobody"));
    // As a path segment this id would lead out of the users folder, so the badge must hide itself
    // without asking the server.
    auto *dotted = new GrowthPublicBadge(repository, QStringLiteral(".."));
    const QString readerId = backEnd.accounts().userByEmail(QStringLiteral("reader@example.org"))->id;
    auto *reader = new GrowthPublicBadge(repository, readerId);
    column->addWidget(missing);
    column->addWidget(dotted);
    column->addWidget(reader);
    // The stretch takes up the spare height, so each badge keeps the height it asks for and the
    // check on the pill means something.
    column->addStretch(1);
    host.show();
    ASSERT_TRUE(test::waitUntil([&] { return reader->shownSummary().has_value(); }));
    // Just the reader's badge has a result to wait for. The pause gives the other two time to
    // settle before they are checked to be hidden.
    QTest::qWait(50);
    EXPECT_TRUE(missing->isHidden());
    EXPECT_TRUE(dotted->isHidden());
    EXPECT_FALSE(missing->badge());
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/growth/users/../summary")).size(), 0);
    ASSERT_TRUE(reader->badge());
    // The badge on the page shows the level alone. The title turns up later, in the sheet.
    EXPECT_EQ(reader->badge()->label(), QStringLiteral("LV19"));
    ASSERT_TRUE(reader->badge()->button());
    // The tappable badge is as large as the pill it holds, not an empty button's height.
    QWidget *pill = reader->badge()->findChild<QWidget *>(QStringLiteral("growth-level-badge-surface"));
    ASSERT_TRUE(pill);
    EXPECT_TRUE(test::waitUntil([&] { return reader->badge()->height() >= pill->minimumSizeHint().height(); }))
        << "the badge is " << reader->badge()->height() << " px tall, its pill needs " << pill->minimumSizeHint().height();
    EXPECT_EQ(reader->badge()->shownText(), QStringLiteral("LV19"));
    reader->badge()->button()->click();
    ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(&host) != nullptr; }));
    AppSheetFrame *sheet = AppSheetFrame::topmostIn(&host);
    EXPECT_EQ(sheet->form(), AppSheetForm::dialog);
    EXPECT_LE(sheet->surface()->width(), 640);
    auto *emblem = sheet->findChild<GrowthLiteraryEmblem *>();
    ASSERT_TRUE(emblem);
    EXPECT_EQ(emblem->diameter(), 80);
    // The sheet may hold several badges, so it is enough that one of them carries the full label.
    bool titled = false;
    for (const GrowthLevelBadge *badge : sheet->findChildren<GrowthLevelBadge *>()) {
        titled = titled || badge->label() == QStringLiteral("LV19 · Laurel Author");
    }
    EXPECT_TRUE(titled);
    sheet->reject();
    // Closing may take a while, so the test waits for it before the host and its children are
    // destroyed.
    ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(&host) == nullptr; }));
}

} // namespace
