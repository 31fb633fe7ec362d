// Today's figures on the bookshelf: the store in the data folder's preferences file, the
// streak from the fake back end on 127.0.0.1 through the stats module's shared cache.
#include "app/desktop/desktop_bookshelf_home.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/modular/app_module.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_foreground_notifier.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "desktop_workspace_test_support.h"
#include "features/library/presentation/library_home_stats_section.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/stats_app_module.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/data/user_checkin_repository.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "app/platform/platform_profile.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_text.h"

#include "fake_back_end.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// A session whose state the test sets, bootstrapping first.
class SettableSession final : public UserSessionController {
public:
    UserSessionState state() const override { return current; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    // Emits on every call, even when status and token are unchanged, so ignoring a repeated
    // sign-in is left to the listener. The fields are written before the signal, so a slot that
    // reads state() sees the new values.
    void set(UserSessionStatus status, std::optional<QString> token) {
        current.status = status;
        current.jwt = std::move(token);
        emit stateChanged();
    }
    UserSessionState current{UserSessionStatus::bootstrapping, std::nullopt, std::nullopt, std::nullopt};
};

class CheckinServicesModule final : public AppModule {
public:
    CheckinServicesModule(QString baseUrl, std::shared_ptr<SettableSession> session)
        : _baseUrl(std::move(baseUrl)), _session(std::move(session)) {}
    AppManifest manifest() const override { return {QStringLiteral("checkin-services"), QString(), QString(), QString()}; }
    int shellBranch() const override { return 2; }
    // Both addresses point at the fake back end, so either choice of address reaches it. The
    // session goes in as the same shared object the fixture holds, which is how a later set() in a
    // test reaches the services.
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = _baseUrl;
        addresses.devApiBaseUrl = _baseUrl;
        registry.registerSingleton<CheckinRepository>(std::make_shared<InkvaleCheckinRepository>(
            std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English))));
        registry.registerSingleton<UserSessionController>(_session);
        co_return;
    }

private:
    QString _baseUrl;
    std::shared_ptr<SettableSession> _session;
};

class DesktopHomeStatsTest : public ::testing::Test {
protected:
    // Runs after the member initialisers, so the workspace is already built when the accounts are
    // seeded. The session is still bootstrapping then, and the token is only kept here: each test
    // decides when to sign in.
    DesktopHomeStatsTest() {
        backEnd.accounts().seedDemo();
        const FakeUser *writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
        backEnd.checkins().seedDemo(writer->id);
        token = backEnd.accounts().issueTokens(writer->id).jwt;
        writerId = writer->id;
    }
    DesktopBookshelfHome *home() const { return qobject_cast<DesktopBookshelfHome *>(f->shell()->homePage()); }
    LibraryHomeStatsSection *strip() const { return home()->statsStrip(); }
    // Card order is fixed: 0 is words, 1 is the streak, 2 is reading time.
    static QString value(LibraryHomeStatsSection *section, int i) { return section->cards().at(i)->valueText()->text(); }
    // A running total since the fixture was built, never reset, so the tests compare it with
    // cumulative numbers.
    int statusRequests() { return int(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/checkin/status")).size()); }
    // Writes to the store through a repository of its own; the temporary lives until blockingWait
    // returns. Tests then start a load themselves, by a session change or by emitting
    // writingStatsChanges.
    void record(qint64 words, double readingSeconds = 0) {
        blockingWait(StatsRepository().saveToday(Json{{"word_count", words}, {"reading_seconds", readingSeconds}},
                                                 QStringLiteral("work-1")));
    }
    // Accepts more loads than asked for, so it proves only a minimum. Where a surplus load would
    // be an error, the tests follow it with a short wait and an exact check of loadCount().
    bool loadsReach(LibraryHomeStatsSection *section, int count) {
        return waitUntil([&] { return section->loadCount() >= count && !section->isLoading(); }, 8000);
    }

    // Declaration order matters: the workspace initialiser uses backEnd and session, so both must
    // stand above it. Destruction runs in reverse, so the workspace goes before the server it
    // talks to.
    FakeBackEnd backEnd;
    QString token;
    QString writerId;
    std::shared_ptr<SettableSession> session = std::make_shared<SettableSession>();
    std::unique_ptr<DesktopWorkspaceFixture> f = std::make_unique<DesktopWorkspaceFixture>(QList<std::shared_ptr<AppModule>>{
        std::make_shared<CheckinServicesModule>(backEnd.baseUrl(), session), std::make_shared<StatsAppModule>()});
};

TEST_F(DesktopHomeStatsTest, FiguresWaitForTheSessionThenFollowSavesSignInsAndTheForeground) {
    ASSERT_TRUE(home());
    record(1234, 150);
    // Bootstrapping: dashes, and nothing loads.
    QTest::qWait(200);
    EXPECT_EQ(strip()->loadCount(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(value(strip(), i), QString(QChar(0x2014)));
    for (SharedMetricCard *card : strip()->cards()) EXPECT_FALSE(card->accessibleName().isEmpty());

    // Leaving bootstrapping loads even without a token; signed out, the streak is 0.
    session->set(UserSessionStatus::anonymous, std::nullopt);
    ASSERT_TRUE(loadsReach(strip(), 1));
    EXPECT_EQ(value(strip(), 0), QStringLiteral("1.2k words"));
    EXPECT_EQ(value(strip(), 1), QStringLiteral("0 days"));
    // 150 seconds are 2.5 minutes and show as 3, so cutting off the fraction would fail here.
    EXPECT_EQ(value(strip(), 2), QStringLiteral("3 min"));
    EXPECT_EQ(statusRequests(), 0);

    // Signed in: the streak the server keeps.
    session->set(UserSessionStatus::authenticated, token);
    ASSERT_TRUE(loadsReach(strip(), 2));
    EXPECT_EQ(value(strip(), 1), QStringLiteral("2 days"));
    EXPECT_EQ(statusRequests(), 1);
    // The same token again does not reload.
    session->set(UserSessionStatus::authenticated, token);
    QTest::qWait(100);
    EXPECT_EQ(strip()->loadCount(), 2);

    // A save of words reloads the local figures; the streak comes from the cache.
    const PlumetWork work = f->makeWork(QStringLiteral("Tide"), {{QStringLiteral("One"), PlumetChapterKind::chapter}});
    const QString chapter = f->chapterId(work.id, 0);
    // The count passed in is what matters, not the three-word text: 1234 recorded plus 3000 saved
    // gives 4234, shown as 4.2k.
    blockingWait(f->repository()->saveChapterMarkdownDocument(chapter, QStringLiteral("a b c"), QStringLiteral("a b c"), 3000, work.id));
    ASSERT_TRUE(loadsReach(strip(), 3));
    EXPECT_EQ(value(strip(), 0), QStringLiteral("4.2k words"));
    EXPECT_EQ(statusRequests(), 1);

    // Back in the foreground the server is asked again.
    AppForegroundNotifier::shared()->notifyResumed();
    ASSERT_TRUE(loadsReach(strip(), 4));
    EXPECT_EQ(statusRequests(), 2);
}

TEST_F(DesktopHomeStatsTest, SavesDuringALoadGiveOneMoreLoadAndTwoSectionsShareOneRequest) {
    session->set(UserSessionStatus::authenticated, token);
    ASSERT_TRUE(loadsReach(strip(), 1));
    ASSERT_EQ(statusRequests(), 1);

    // A second section over the same services, as the hidden home adds on a desktop.
    LibraryHomeStatsSectionInputs inputs;
    inputs.changes = libraryWritingStatsChanges(f->repository());
    inputs.stats = std::make_shared<StatsRepository>();
    // The statistics repository is separate, but the check-in object comes from the same services
    // as the first strip's, and that is what lets the two share an answer.
    inputs.checkin = StatsAppModule::checkinFor(f->runtime->services());
    inputs.session = session;
    // Created without a parent, so the test owns it and deletes it at the end.
    auto *second = new LibraryHomeStatsSection(std::move(inputs));
    second->start();
    ASSERT_TRUE(loadsReach(second, 1));

    // The server holds the next answer; three saves arrive during that load.
    AppForegroundNotifier::shared()->notifyResumed();
    backEnd.server().setHeld(QStringLiteral("/api/inkvale/checkin/status"), true);
    // Waiting for the held request makes sure the saves below fall inside a running load. One held
    // request for two loading sections also shows that they share it.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(strip()->isLoading() && second->isLoading());
    record(500);
    // Load 1 was the first, load 2 is the held one, and these three signals must merge into load
    // 3. One load per signal would end at 5.
    for (int save = 0; save < 3; ++save) emit f->repository()->writingStatsChanges();
    // The hold is lifted before the release, so later status requests pass straight through.
    backEnd.server().setHeld(QStringLiteral("/api/inkvale/checkin/status"), false);
    backEnd.server().releaseAll();
    // One follow-up each, which shows the words saved meanwhile.
    ASSERT_TRUE(loadsReach(strip(), 3));
    ASSERT_TRUE(loadsReach(second, 3));
    QTest::qWait(100);
    EXPECT_EQ(strip()->loadCount(), 3);
    EXPECT_EQ(second->loadCount(), 3);
    EXPECT_EQ(value(strip(), 0), QStringLiteral("500 words"));
    // One request for the first load and one for the return to the foreground; the second
    // section's own first load added none.
    EXPECT_EQ(statusRequests(), 2);

    // Twenty saves: every save is a load of each section, and no request.
    for (int save = 0; save < 20; ++save) {
        emit f->repository()->writingStatsChanges();
        // Waiting for both sections in each round keeps the saves from merging. The count runs
        // from 4 to 23, which is why the next load is number 24.
        ASSERT_TRUE(loadsReach(strip(), 4 + save));
        ASSERT_TRUE(loadsReach(second, 4 + save));
    }
    EXPECT_EQ(statusRequests(), 2);
    // Another account asks anew.
    session->set(UserSessionStatus::authenticated, backEnd.accounts().issueTokens(writerId).jwt);
    ASSERT_TRUE(loadsReach(strip(), 24));
    ASSERT_TRUE(loadsReach(second, 24));
    EXPECT_EQ(statusRequests(), 3);
    delete second;
}

TEST_F(DesktopHomeStatsTest, ChineseValuesLoseTheBlankBeforeTheUnitAndTheRowFollowsItsWidth) {
    record(12, 720);
    session->set(UserSessionStatus::authenticated, token);
    ASSERT_TRUE(loadsReach(strip(), 1));
    AppLanguage::setOverride(QLocale(QStringLiteral("zh")));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh")));
    // Read straight after the locale change, with no further load awaited: the figures already
    // held are worded anew.
    EXPECT_EQ(value(strip(), 1), QString::fromUtf8("2天"));
    EXPECT_EQ(value(strip(), 2), QString::fromUtf8("12分钟"));
    EXPECT_FALSE(value(strip(), 0).contains(QLatin1Char(' '))) << value(strip(), 0).toStdString();
    // The blank stays because a Chinese character, not a digit, stands before it.
    EXPECT_EQ(LibraryHomeStatsSection::tightenForChinese(QString::fromUtf8("1.2万 字")), QString::fromUtf8("1.2万 字"));
    // The whole run of space and tab between digit and Chinese character goes; the blanks before
    // "5" and before the Latin "min" stay.
    EXPECT_EQ(LibraryHomeStatsSection::tightenForChinese(QString::fromUtf8("3 \t天 5 min")), QString::fromUtf8("3天 5 min"));
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
    EXPECT_EQ(value(strip(), 1), QStringLiteral("2 days"));

    // The strip stands 20 in from both sides of the home.
    const auto widthGives = [&](int width) {
        f->window.resize(width + 40, 820);
        // EXPECT, not ASSERT, because the lambda returns a value and ASSERT works only in
        // functions returning void.
        EXPECT_TRUE(waitUntil([&] { return strip()->width() == width; }, 3000)) << strip()->width();
        QList<QRect> boxes;
        for (SharedMetricCard *card : strip()->cards()) boxes << card->geometry();
        return boxes;
    };
    const QList<QRect> wide = widthGives(520);
    ASSERT_EQ(wide.size(), 3);
    EXPECT_EQ(wide[0].width(), 148);
    // QRect::right() is left + width - 1, hence the extra 1 when measuring a gap.
    EXPECT_EQ(wide[1].left() - wide[0].right() - 1, 10);
    // Three cards of 148 and two gaps of 10 take 464, leaving 28 on each side of 520.
    EXPECT_EQ(wide[0].left(), (520 - 3 * 148 - 20) / 2);
    // One pixel below 520 the row changes from fixed, centred cards to cards that fill the width.
    // With gaps of 12, equal shares of 519 come to 165 each.
    const QList<QRect> narrow = widthGives(519);
    EXPECT_EQ(narrow[0].left(), 0);
    EXPECT_EQ(narrow[2].right(), 518);
    EXPECT_EQ(narrow[1].left() - narrow[0].right() - 1, 12);
    EXPECT_NEAR(narrow[0].width(), narrow[2].width(), 1);
}

TEST_F(DesktopHomeStatsTest, ASlowOrRefusingServerCostsOnlyTheStreakAndAFailureKeepsTheFigures) {
    record(40, 60);
    // Scripted before the sign-in, since the sign-in starts the load that meets this refusal.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/checkin/status"), {FakeBackEnd::Reply::json(401, Json{{"message", "no"}})});
    session->set(UserSessionStatus::authenticated, token);
    ASSERT_TRUE(loadsReach(strip(), 1));
    EXPECT_EQ(value(strip(), 0), QStringLiteral("40 words"));
    EXPECT_EQ(value(strip(), 1), QStringLiteral("0 days"));
    EXPECT_EQ(value(strip(), 2), QStringLiteral("1 min"));

    // An unreadable store fails the load: the last figures stay.
    AppPreferences::shared()->setValue(StatsRepository::keyFor(QDateTime::currentDateTime(), QStringLiteral("work-2")),
                                       QStringLiteral("not json"));
    emit f->repository()->writingStatsChanges();
    // A failed load counts too, so the wait ends although no new figures arrived.
    ASSERT_TRUE(loadsReach(strip(), 2));
    EXPECT_EQ(value(strip(), 0), QStringLiteral("40 words"));
}

} // namespace
