#include "app_delegate.h"
#include "e2e_scripted_picker.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/shell_services.h"
#include "app/startup/app_engine.h"
#include "data/database/app_database.h"
#include "features/reader/presentation/reader_page.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_text.h"
#include "test_support.h"
#include "features/community/application/community_alliance_snapshot_cache.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QUrl>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace inkvale;

namespace {

// The texts of the visible labels and own texts under the shown windows, and of their buttons
// when asked, trimmed.
QStringList visibleTexts(bool withButtons) {
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            if (!widget->isVisible()) continue;
            if (auto *label = qobject_cast<QLabel *>(widget)) texts << label->text().trimmed();
            else if (auto *own = qobject_cast<SharedText *>(widget)) texts << own->text().trimmed();
            else if (auto *button = qobject_cast<QPushButton *>(widget); button && withButtons) texts << button->text().trimmed();
        }
    }
    return texts;
}

// How many visible labels, texts and buttons read exactly this (long texts carry break hints).
int shownCount(const QString &text) {
    int count = 0;
    for (QString shown : visibleTexts(true)) {
        if (shown.remove(QChar(0x200B)).trimmed() == text) ++count;
    }
    return count;
}

// What the shown windows read, for a failure's message.
QStringList shownTexts() {
    QStringList texts = visibleTexts(false);
    texts.removeAll(QString());
    return texts;
}

struct NoServerPage {
    const char *name;
    const char *location;
    // Clicked once the page is shown (the update check's tile), when set.
    const char *action;
    // What the page says signed out with no server set, and signed in with the server's port closed.
    const char *withoutSetting;
    const char *closedPort;
};

enum class NoServer { noSetting, closedPort };

class WithoutServerTest : public ::testing::TestWithParam<NoServer> {};

TEST_P(WithoutServerTest, EveryServerBackedPageSaysSoInOneMessageAndNothingHangs) {
    test::TempDataRoot root;
    // The academy home's snapshots live for the process: an earlier test's must not stand in
    // for an answer this one never got.
    CommunityAllianceSnapshotCache::resetForTesting();
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    auto backEnd = std::make_unique<test::FakeBackEnd>();
    backEnd->accounts().seedDemo();
    if (GetParam() == NoServer::closedPort) qputenv("INKVALE_API_BASE_URL", backEnd->baseUrl().toUtf8());
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    if (GetParam() == NoServer::closedPort) {
        const AppServiceRegistry &services = window->engine()->rootView()->runtime()->services();
        auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
        ASSERT_TRUE(session && blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"),
                                                                        QStringLiteral("inkvale-demo"))));
    }
    // The server goes; its port stays closed.
    backEnd.reset();
    AppRouter *router = window->engine()->rootView()->router();

    // Signed out, the pages that need an account ask for one (invites, wallet and growth lead to
    // the sign-in page); signed in, each says it could not load, the messages, invitations and
    // wallet in the one text for a server out of reach.
    const char *unreachable = "Can't reach the server. Check your connection and try again.";
    const char *notConfigured = "No server is configured.";
    const char *noConnection = "No connection to the server. Check your network and try again.";
    const QList<NoServerPage> pages = {
        {"cloud space", "/cloud-space", nullptr, "Sign in to use cloud backup",
         "Couldn't load your cloud space. Check your connection and try again."},
        {"messages", "/messages", nullptr, "Sign in to see your messages", unreachable},
        {"invites", "/invite", nullptr, "Sign in to back up your works and join the community.", unreachable},
        {"wallet", "/wallet", nullptr, "Sign in to back up your works and join the community.", unreachable},
        {"growth", "/growth", nullptr, "Sign in to back up your works and join the community.",
         "Couldn't load your growth. Try again."},
        {"feedback", "/settings/about/feedback", nullptr, "Couldn't load feedback. Try again later.",
         "Couldn't load feedback. Try again later."},
        {"update check", "/settings/about/about-us", "settings-about-update-tile", "Couldn't check for updates",
         "Couldn't check for updates"},
        // The community, the forum, the store, the submissions and the calls: signed out, what
        // needs an account asks for one, the rest says no server is set; signed in, each says the
        // connection failed.
        {"community home", "/community-home", nullptr, notConfigured, noConnection},
        {"academy", "/community/c-qingdeng", nullptr, notConfigured, noConnection},
        {"forum article", "/community-forum-article/a-qd-2h?communityId=c-qingdeng", nullptr, notConfigured, noConnection},
        {"store works", "/community-works?cid=c-qingdeng", nullptr, notConfigured, noConnection},
        {"store work", "/work/s-001", nullptr, "Couldn't load this work.", "Couldn't load this work."},
        {"submissions", "/social/my-submissions", nullptr, "Sign in to view submissions", noConnection},
        {"review queue", "/social/review-community/c-qingdeng", nullptr, "Sign in to review", noConnection},
        {"author profile", "/community-author/u-1002", nullptr, "Couldn't load the author page. Try again.",
         "Couldn't load the author page. Try again."},
        {"follow feed", "/community-follow", nullptr, "Sign in to follow authors and keep up with their new works.", noConnection},
        {"follow list", "/community-author-follow?authorId=u-1002", nullptr, notConfigured, noConnection},
        {"calls home", "/mine/calls", nullptr, notConfigured, noConnection},
        {"calls list", "/calls/community", nullptr, notConfigured, noConnection},
        {"call detail", "/calls/call-a1", nullptr, notConfigured, noConnection},
        {"call publish", "/calls/publish", nullptr, "Sign in to post a call for works.", nullptr},
        {"calls admin", "/calls/admin", nullptr, notConfigured, noConnection},
        {"migration centre", "/settings/migration/legacy-center", nullptr, "Sign in to find your old account",
         "Couldn't check your old account right now (code: network_unavailable). Open this page again later."},
        {"cloud backup recovery", "/settings/migration/legacy-cloud-backups", "legacy-cloud-recovery-start",
         "Support code: auth_required", "Support code: network_unavailable"},
    };
    for (const NoServerPage &page : pages) {
        SCOPED_TRACE(page.name);
        const char *expected = GetParam() == NoServer::noSetting ? page.withoutSetting : page.closedPort;
        if (!expected) continue;
        router->go(QString::fromLatin1(page.location));
        if (page.action) e2e::click(e2e::waitObject(window.get(), QString::fromLatin1(page.action)));
        // Nothing hangs: the message comes well before any request's own time limit.
        QElapsedTimer clock;
        clock.start();
        const QString message = QString::fromUtf8(expected);
        EXPECT_TRUE(test::waitUntil([&] { return shownCount(message) > 0; }, 15000))
            << "at " << router->currentLocation().toStdString() << ", shown: " << shownTexts().join(QStringLiteral(" | ")).toStdString();
        // One message: a failure's text once (a sign-in prompt may stand on a card and its tile), and
        // never the bare retry title twice.
        if (!message.startsWith(QLatin1String("Sign in"))) {
            EXPECT_EQ(shownCount(message), 1) << shownTexts().join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_LE(shownCount(appText(QStringLiteral("communityRetryTitle"))), 1) << shownTexts().join(QStringLiteral(" | ")).toStdString();
        std::fprintf(stderr, "without a server: %s said so after %lld ms\n", page.name, static_cast<long long>(clock.elapsed()));
        if (message.startsWith(QLatin1String("Sign in to back up"))) {
            EXPECT_EQ(router->currentLocation(),
                      QStringLiteral("/login?from=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(page.location))));
        }
    }
    qunsetenv("INKVALE_API_BASE_URL");
    blockingWait(window->engine()->shutdown());
}

// What needs no server goes on without one: a new work written, read back in the reader, and an
// old product's export archive imported from the migration centre after its preview.
TEST_P(WithoutServerTest, WritingReadingAndAnOldArchiveImportStillWork) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    auto picker = std::make_shared<e2e::ScriptedFilePicker>();
    ShellServices::setFilePickerInTests(picker);
    const std::shared_ptr<void> unhook(nullptr, [](void *) { ShellServices::setFilePickerInTests(nullptr); });
    QTemporaryDir samples;
    auto backEnd = std::make_unique<test::FakeBackEnd>();
    backEnd->accounts().seedDemo();
    ASSERT_TRUE(backEnd->legacyMigration().writeSampleFolder(samples.path()));
    if (GetParam() == NoServer::closedPort) qputenv("INKVALE_API_BASE_URL", backEnd->baseUrl().toUtf8());
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    window->resize(1440, 900);
    const std::shared_ptr<void> shutDown(nullptr, [&](void *) {
        qunsetenv("INKVALE_API_BASE_URL");
        blockingWait(window->engine()->shutdown());
    });
    const AppServiceRegistry &services = window->engine()->rootView()->runtime()->services();
    if (GetParam() == NoServer::closedPort) {
        auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
        ASSERT_TRUE(session && blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"),
                                                                        QStringLiteral("inkvale-demo"))));
    }
    backEnd.reset();
    AppRouter *router = window->engine()->rootView()->router();
    const std::shared_ptr<AppDatabase> database = services.get<AppDatabase>();

    // Writing: a new work and its first chapter, typed and kept.
    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("Harbour Lights"));
    ASSERT_TRUE(editor);
    QString expected = e2e::accessibleText(editor);
    ASSERT_TRUE(e2e::typeReachesChapter(editor, expected, QStringLiteral("The fog came in over the harbour.")));
    const QString work = e2e::workIdOfTab(window.get(), QStringLiteral("Harbour Lights"));
    ASSERT_FALSE(work.isEmpty());
    const SqlRows chapters =
        blockingWait(database->select(QStringLiteral("SELECT id FROM story_chapters WHERE work_id = ?"), {SqlValue(work)}));
    ASSERT_EQ(chapters.size(), 1);

    // Reading it back in the reader.
    router->go(QStringLiteral("/reader/work/") + work + QStringLiteral("/chapter/") + chapters.at(0, 0).text());
    EXPECT_TRUE(test::waitUntil([&] {
        for (ReaderPage *page : window->findChildren<ReaderPage *>()) {
            if (page->isVisible() && page->isLoaded() && page->pageCount() >= 1) return true;
        }
        return false;
    }, 15000)) << "the reader did not open the chapter";

    // An old export archive, from the migration centre: preview, tick, import.
    router->go(QStringLiteral("/settings/migration/legacy-center"));
    QWidget *centre = e2e::waitObject(window.get(), QStringLiteral("legacy-migration-center-page"));
    ASSERT_TRUE(centre);
    e2e::click(e2e::waitObject(centre, QStringLiteral("legacy-center-archive")));
    QWidget *page = e2e::waitObject(window.get(), QStringLiteral("legacy-archive-file-page"));
    ASSERT_TRUE(page);
    picker->nextPath = QDir(samples.path()).filePath(test::FakeLegacyMigrationModel::sampleArchiveName());
    e2e::click(e2e::waitObject(page, QStringLiteral("legacy-archive-file-select")));
    QWidget *tick = e2e::waitObject(page, QStringLiteral("legacy-archive-file-acknowledge"), 30000);
    ASSERT_TRUE(tick);
    e2e::click(tick);
    QWidget *import = e2e::waitEnabled(page, QStringLiteral("legacy-archive-file-import"));
    ASSERT_TRUE(import);
    e2e::click(import);
    ASSERT_TRUE(e2e::waitObject(page, QStringLiteral("legacy-archive-file-done"), 30000));
    for (const char *title : {"灯塔笔记", "北岸来信"}) {
        const SqlRows works = blockingWait(database->select(QStringLiteral("SELECT COUNT(*) FROM story_works WHERE title = ?"),
                                                            {SqlValue(QString::fromUtf8(title))}));
        EXPECT_EQ(works.at(0, 0).integer(), 1) << title;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, WithoutServerTest, ::testing::Values(NoServer::noSetting, NoServer::closedPort),
                         [](const auto &info) {
                             return std::string(info.param == NoServer::noSetting ? "NoSetting" : "ClosedPort");
                         });

} // namespace
