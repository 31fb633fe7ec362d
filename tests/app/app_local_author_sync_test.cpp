/*
 * Runs the whole application against a fake back end and checks whose works are renamed when a
 * session starts, ends or passes to another account. SetUp seeds two accounts and waits for the
 * runtime and then the session to settle; the tests add works through the repository and sign in
 * through the session controller. A rename may land after sign-in returns, so expected changes are
 * polled for, and a fixed pause comes before checks that nothing changed.
 */
#include "app/app_loom.h"
#include "app/app_local_author_sync.h"
#include "app/platform/app_preferences.h"
#include "fake_back_end.h"
#include "features/story/domain/plumet_work.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "data/database/story_work_source_types.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The whole application on a fresh data folder, talking to the fake back end: works written
// as a guest take the account's name after sign-in, and nobody else's works change hands.
class AppLocalAuthorSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd.accounts().seedDemo();
        // Tests that sign in with the writer account expect this name, so they rely on that
        // account being the first one seeded.
        backEnd.accounts().users[0].nickname = QStringLiteral("Ann");
        test::FakeUser bob;
        bob.id = QStringLiteral("u-bob");
        bob.email = QStringLiteral("bob@example.org");
        bob.password = QStringLiteral("bob-secret");
        bob.nickname = QStringLiteral("Bob");
        backEnd.accounts().addUser(bob);
        qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
        loom = std::make_unique<AppLoom>();
        loom->resize(1000, 700);
        loom->show();
        ASSERT_TRUE(test::waitUntil([&] { return loom->phase() == AppLoom::Phase::ready; }));
        // A ready loom may still be restoring its session, and a sign-in made now could overlap
        // with that.
        ASSERT_TRUE(test::waitUntil([&] { return session().state().status != UserSessionStatus::bootstrapping; }));
    }
    void TearDown() override {
        // The runtime is disposed while its loom still exists. The variable goes last, because the
        // environment is process-wide and would reach later tests.
        if (loom) blockingWait(loom->disposeRuntime());
        loom.reset();
        qunsetenv("INKVALE_API_BASE_URL");
    }

    AppServiceRegistry &services() { return loom->runtime()->services(); }
    InkvaleUserSessionController &session() {
        // The reference cast throws std::bad_cast if another controller type is registered.
        return dynamic_cast<InkvaleUserSessionController &>(*services().get<UserSessionController>());
    }
    StoryWorkspaceRepository &works() { return *services().get<StoryWorkspaceRepository>(); }
    QString accountName() { return services().get<AppSettingsNotifier>()->value().accountDisplayName; }
    // Reads the stored work anew on each call, so polling sees a rename; the id must exist.
    QString authorOf(const QString &id) { return blockingWait(works().getWork(id))->author; }
    QString addWork(const QString &title, const QString &sourceType, const QString &author) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.genre = PlumetGenre::longNovel;
        draft.sourceType = sourceType;
        draft.author = author;
        return blockingWait(works().createWork(draft)).id;
    }
    void signIn(const QString &email, const QString &password) {
        ASSERT_TRUE(blockingWait(session().signInWithPassword(email, password)));
    }
    // Lets the start-up work and any pending sync finish.
    static void settle() { QTest::qWait(300); }

    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    std::unique_ptr<AppLoom> loom;
};

TEST_F(AppLocalAuthorSyncTest, GuestWorksTakeTheAccountNameAndSigningOutRenamesNothing) {
    EXPECT_FALSE(session().state().isAuthenticated());
    const QString guestWork = addWork(QStringLiteral("Draft"), StoryWorkSourceTypes::user, QStringLiteral("匿名"));
    const QString sample = addWork(QStringLiteral("Sample"), StoryWorkSourceTypes::modelEssay, QStringLiteral("anonymous"));
    // Only the first work is both the user's own and anonymous; the sample fails on its source
    // type and this one on its author.
    const QString someoneElse = addWork(QStringLiteral("Gift"), StoryWorkSourceTypes::user, QStringLiteral("Cleo"));

    signIn(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"));
    ASSERT_TRUE(test::waitUntil([&] { return authorOf(guestWork) == QLatin1String("Ann"); }));
    EXPECT_EQ(accountName(), QStringLiteral("Ann"));
    EXPECT_EQ(authorOf(sample), QStringLiteral("anonymous"));
    EXPECT_EQ(authorOf(someoneElse), QStringLiteral("Cleo"));

    blockingWait(session().signOut());
    // The emptied name shows that the sign-out has reached the settings; the pause then gives a
    // wrong rename time to show.
    ASSERT_TRUE(test::waitUntil([&] { return accountName().isEmpty(); }));
    settle();
    EXPECT_EQ(authorOf(guestWork), QStringLiteral("Ann"));
    EXPECT_EQ(authorOf(sample), QStringLiteral("anonymous"));
}

TEST_F(AppLocalAuthorSyncTest, SwitchingStraightToAnotherAccountLeavesTheFirstAccountsWorks) {
    signIn(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"));
    ASSERT_TRUE(test::waitUntil([&] { return accountName() == QLatin1String("Ann"); }));
    // The author equals the current account name, so treating the switch as a rename from Ann to
    // Bob would alter this work.
    const QString annsWork = addWork(QStringLiteral("Ann's"), StoryWorkSourceTypes::user, QStringLiteral("Ann"));

    signIn(QStringLiteral("bob@example.org"), QStringLiteral("bob-secret"));
    ASSERT_TRUE(test::waitUntil([&] { return accountName() == QLatin1String("Bob"); }));
    settle();
    EXPECT_EQ(authorOf(annsWork), QStringLiteral("Ann"));
    EXPECT_EQ(AppPreferences::shared()->getString(AppLocalAuthorSync::ownerKey), QStringLiteral("u-bob"));
}

} // namespace
