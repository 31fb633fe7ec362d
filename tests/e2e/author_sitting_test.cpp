// An author's sitting in the running program, by mouse and keyboard, against the fake back end:
// reading the book, dressing it with a cover, keeping it in an archive and the cloud, and the
// messages, wallet and statistics around it. One scenario: each stage starts where the last
// one left the program.
#include "author_sitting.h"
#include "e2e_window_driver.h"

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "features/model_essay/data/model_essay_importer.h"

#include <gtest/gtest.h>

using namespace inkvale;

TEST(AuthorSittingTest, AnAuthorReadsDressesKeepsAndSharesTheirBook) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    // A fresh start puts the sample work on the shelf, as it does outside the tests.
    ModelEssayImporter::setInstallsAtStartInTests(true);
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    window->resize(1440, 900);
    ASSERT_TRUE(e2e::signInFromTopBar(window.get(), QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));

    e2e::AuthorSitting sitting{root, backEnd, delegate, window, {}};
    EXPECT_TRUE(e2e::sittingReadsAndDressesTheBook(sitting));
    if (!testing::Test::HasFatalFailure() && !testing::Test::HasFailure()) {
        EXPECT_TRUE(e2e::sittingKeepsAndSharesTheBook(sitting));
    }
    if (window) blockingWait(window->engine()->shutdown());
    window.reset();
    qunsetenv("INKVALE_API_BASE_URL");
    ModelEssayImporter::setInstallsAtStartInTests(false);
}
