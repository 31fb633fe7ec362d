// Pages closed while their work waits on the server, in the running program against the fake
// back end: each is opened from the person button's panel, its load (or an action on it) is held
// at the server, the panel (or the whole program) is closed, and then the answer is let go. The
// page is gone, nothing crashes or is reported as failed, and the page opens and loads again.
#include "context_story_fixture.h"
#include "e2e_demo_session.h"
#include "e2e_window_driver.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/shell_services.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "app/shell/app_sheet.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/library/presentation/library_graph_page.h"
#include "features/library/presentation/rhythm_tree_chapter_planner_drawer.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_page.h"

#include "test_support.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace close_while_waiting_test {

constexpr const char *workTitle = "Lantern Harbour";

struct WaitingPage {
    const char *name;
    // The Mine page's row that opens it, and the page's object name.
    const char *entry;
    const char *page;
    // The path (under the back end's base) whose answer is held.
    const char *held;
    // What starts the held work once the page loaded; none: the page's own load is held.
    const char *action = nullptr;
    // Closes the whole program instead of the panel.
    bool quit = false;
    // A top-bar button that opens the page in its own utility dialog, instead of the Mine row.
    const char *topBar = nullptr;
    const char *dialog = nullptr;
    // A location the panel then goes to (an academy reached through its link), whose page is
    // `page`; none: the entry's own page.
    const char *location = nullptr;
    // A row of the sheet the action opens, pressed to start the held work.
    const char *sheetRow = nullptr;
    // Done in the running program before the page opens.
    void (*prepare)(MainLoomWindow &window) = nullptr;
    // The held work is the file dialog the action opens, not an answer (`held` is then none).
    bool heldPick = false;
};

// One work read before, so the history has a row whose favourite the action changes.
void readOneStoreWork(MainLoomWindow &window) {
    const auto store = window.engine()->rootView()->runtime()->services().get<InkvaleOnlineStoreRepository>();
    OnlineStoreWorkItem item;
    item.id = QStringLiteral("s-001");
    item.storeItemId = QStringLiteral("s-001");
    item.title = QStringLiteral("Lantern Harbour");
    store->recordHistory(item);
}

// A file dialog that answers only when the test lets it, with a file that is not there.
class HeldFilePicker final : public AppFilePicker {
public:
    int asked = 0;
    QTimer gate;

    HeldFilePicker() { gate.setSingleShot(true); }
    void release() { gate.start(0); }

    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override {
        ++asked;
        co_await qCoro(&gate, &QTimer::timeout);
        co_return FilePickResult{{PickedFile{QStringLiteral("gone.ivlegacy"), QStringLiteral("/nonexistent/gone.ivlegacy"), std::nullopt}}};
    }
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }
    QCoro::Task<std::optional<QString>> pickSavePath(QString, QStringList) override { co_return std::nullopt; }
};

const WaitingPage waitingPages[] = {
    {"wallet", "mine-wallet-entry", "wallet-page", "/wallet/balance"},
    {"cash_wallet", "mine-cash-wallet-entry", "cash-wallet-page", "/cash/summary"},
    {"invites", "mine-invites-entry", "invite-center-page", "/invite/me"},
    {"messages", "mine-messages-entry", "message-center-page", "/message"},
    {"growth", "mine-growth-entry", "growth-landing-page", "/growth/rules"},
    {"cloud_space", "mine-cloud-space-entry", "cloud-space-page", "/user/storage-summary"},
    {"cloud_space_backup", "mine-cloud-space-entry", "cloud-space-page", "/inkvale/cloud-backups/prepare",
     "cloud-space-action-enable"},
    {"wallet_program_quits", "mine-wallet-entry", "wallet-page", "/wallet/balance", nullptr, true},
    {"cloud_space_backup_program_quits", "mine-cloud-space-entry", "cloud-space-page",
     "/inkvale/cloud-backups/prepare", "cloud-space-action-enable", true},
    {"community_home", nullptr, "community-home-page", "/community/home", nullptr, false, "desktop-top-academy",
     "desktop-utility-dialog-academy"},
    {"academy_members", "mine-messages-entry", "community-detail-page", "/community/c-qingdeng/members", nullptr, false, nullptr,
     nullptr, "/community/c-qingdeng?tab=members"},
    {"academy_works", "mine-messages-entry", "community-detail-page", "/social/store", nullptr, false, nullptr, nullptr,
     "/community/c-qingdeng?tab=works"},
    {"forum_article", "mine-messages-entry", "forum-article-page", "/social/forum/articles/a-qd-2h", nullptr, false, nullptr,
     nullptr, "/community-forum-article/a-qd-2h?communityId=c-qingdeng"},
    {"store_entry", "mine-reading-entry", "community-entry-page", "/social/store"},
    {"store_work", "mine-messages-entry", "online-work-detail-page", "/social/store/s-001/package-descriptor", nullptr, false,
     nullptr, nullptr, "/work/s-001"},
    // An author's page loading the profile, then unfollowing an author the writer follows.
    {"author_profile", "mine-messages-entry", "community-author-profile-page", "/social/store/authors/u-1002", nullptr, false,
     nullptr, nullptr, "/community-author/u-1002"},
    {"author_profile_follow", "mine-messages-entry", "community-author-profile-page", "/social/store/authors/u-1002/follow",
     "community-author-profile-follow", false, nullptr, nullptr, "/community-author/u-1002"},
    {"calls_home", "mine-calls-entry", "call-home-page", "/social/call"},
    {"calls_list", "mine-calls-entry", "call-list-page", "/social/call", nullptr, false, nullptr, nullptr, "/calls/community"},
    {"call_detail", "mine-calls-entry", "call-detail-page", "/social/call/call-a1", nullptr, false, nullptr, nullptr,
     "/calls/call-a1"},
    // Editing a call waits on the call; the organization page on its three requests.
    {"call_publish_edit", "mine-calls-entry", "call-publish-page", "/social/call/call-p1", nullptr, false, nullptr, nullptr,
     "/calls/publish?callId=call-p1"},
    {"publisher_organization", "mine-calls-entry", "publisher-organization-page", "/social/call/publisher/organization",
     nullptr, false, nullptr, nullptr, "/calls/publisher-organization"},
    {"academy_member_mute", "mine-messages-entry", "community-detail-page", "/community/c-qingdeng/members/u-3003/mute",
     "community-member-actions-u-3003", false, nullptr, nullptr, "/community/c-qingdeng?tab=members",
     "community-member-action-mute"},
    // The academy's own pages, reached by their addresses as its links open them.
    {"community_people", "mine-messages-entry", "community-people-page", "/community/c-qingdeng/members", nullptr, false,
     nullptr, nullptr, "/community-people?cid=c-qingdeng"},
    {"community_works", "mine-messages-entry", "community-works-page", "/social/store", nullptr, false, nullptr, nullptr,
     "/community-works?cid=c-qingdeng"},
    {"community_console", "mine-messages-entry", "community-console-page", "/community/c-qingdeng", nullptr, false, nullptr,
     nullptr, "/community/c-qingdeng/console"},
    {"moderation_queue", "mine-messages-entry", "moderation-queue-page", "/social/moderation", nullptr, false, nullptr,
     nullptr, "/community/c-qingdeng/console/moderation"},
    {"join_requests", "mine-messages-entry", "community-join-requests-page", "/community/c-qingdeng/join-requests", nullptr,
     false, nullptr, nullptr, "/community/c-qingdeng/console/join-requests"},
    {"verification", "mine-messages-entry", "community-verification-page", "/community/c-qingdeng/verification", nullptr,
     false, nullptr, nullptr, "/community/c-qingdeng/verification"},
    {"verification_review", "mine-messages-entry", "community-verification-review-page",
     "/community/verification/requests", nullptr, false, nullptr, nullptr, "/community-verification-review"},
    {"public_application", "mine-messages-entry", "community-public-application-page",
     "/community/c-qingdeng/public-application", nullptr, false, nullptr, nullptr,
     "/community/c-qingdeng/console/public-application"},
    // Its second wait, after the academy itself has come.
    {"cooperation_console", "mine-messages-entry", "community-cooperation-console-page",
     "/community/c-qingdeng/promotion-summary", nullptr, false, nullptr, nullptr, "/community/c-qingdeng/cooperation"},
    {"public_cooperation", "mine-messages-entry", "community-public-cooperation-page", "/community/cooperation/QDSY2345",
     nullptr, false, nullptr, nullptr, "/alliance/QDSY2345"},
    // The comment sheet over a store work's reader, loading its thread; the sheet covers the
    // panel's close, so the program quits.
    {"comment_panel_program_quits", "mine-messages-entry", "reader-page", "/social/comment/comments/query",
     "reader-chrome-comments", true,
     nullptr, nullptr, "/reader/online/s-010/revision/rev-s-010-1"},
    {"my_submissions", "mine-submissions-entry", "my-submissions-page", "/social/submission"},
    {"review_queue", "mine-messages-entry", "review-community-page", "/social/submission", nullptr, false, nullptr, nullptr,
     "/social/review-community/c-qingdeng"},
    {"submit_work", "mine-messages-entry", "submit-work-page", "/community/c-qingdeng/policy-snapshot", nullptr, false, nullptr,
     nullptr, "/social/submit-work/{work}?communityId=c-qingdeng"},
    {"legacy_migration_center", "mine-messages-entry", "legacy-migration-center-page", "/migration/dav-odure/status", nullptr,
     false, nullptr, nullptr, "/settings/migration/legacy-center"},
    {"legacy_cloud_recovery", "mine-messages-entry", "legacy-cloud-backup-recovery-page",
     "/migration/dav-odure/cloud-backups/sources", "legacy-cloud-recovery-start", false, nullptr, nullptr,
     "/settings/migration/legacy-cloud-backups"},
    // The calls console asking whose it is, reached by its address.
    {"calls_admin_console", "mine-messages-entry", "call-admin-console-page", "/social/actor-context", nullptr, false, nullptr,
     nullptr, "/calls/admin"},
    // The console's desks, the reader's own lists and the migration's file imports.
    {"academy_master", "mine-messages-entry", "academy-master-page", "/academy/master/me", nullptr, false, nullptr, nullptr,
     "/academy/master"},
    {"store_operations", "mine-messages-entry", "community-store-operations-page", "/social/store", nullptr, false, nullptr,
     nullptr, "/community/c-qingdeng/console/store-operations"},
    {"forum_moderation", "mine-messages-entry", "forum-moderation-page", "/social/forum", nullptr, false, nullptr, nullptr,
     "/community/c-qingdeng/console/forum-moderation"},
    {"follow_list", "mine-messages-entry", "community-author-follow-page", "/social/store/authors/u-2001/followers", nullptr,
     false, nullptr, nullptr, "/community-author-follow?authorId=u-2001"},
    {"follow_feed", "mine-messages-entry", "community-follow-page", "/social/store/authors/follows", nullptr, false, nullptr,
     nullptr, "/community-follow"},
    {"reading_history", "mine-messages-entry", "community-history-page", "/social/store/s-001/favorite",
     "sharedWorkCollectButton", false, nullptr, nullptr, "/community-history", nullptr, &readOneStoreWork},
    {"my_calls", "mine-calls-entry", "call-mine-page", "/social/call/mine", nullptr, false, nullptr, nullptr, "/calls/mine"},
    {"archive_file_import", "mine-messages-entry", "legacy-archive-file-page", nullptr, "legacy-archive-file-select", false,
     nullptr, nullptr, "/settings/migration/legacy-archive-file", nullptr, nullptr, true},
    {"cloud_file_import", "mine-messages-entry", "legacy-cloud-file-page", nullptr, "legacy-cloud-file-select", false, nullptr,
     nullptr, "/settings/migration/legacy-cloud-file", nullptr, nullptr, true},
};

class CloseWhileWaitingTest : public ::testing::TestWithParam<WaitingPage> {};

// The page from the person button's panel; null (after a test failure) when it does not come.
// A location's "{work}" is the story's work.
QWidget *openFromMine(QWidget *window, const WaitingPage &c, const QString &work) {
    if (c.topBar) {
        if (!e2e::shownObject(window, QString::fromLatin1(c.dialog))) e2e::click(e2e::waitObject(window, QString::fromLatin1(c.topBar)));
        QWidget *dialog = e2e::waitObject(window, QString::fromLatin1(c.dialog));
        if (!dialog) {
            ADD_FAILURE() << "the dialog " << c.dialog << " did not open";
            return nullptr;
        }
        QWidget *page = e2e::waitObject(dialog, QString::fromLatin1(c.page));
        if (!page) ADD_FAILURE() << "the page " << c.page << " did not open";
        return page;
    }
    if (!e2e::shownObject(window, QStringLiteral("desktop-utility-dialog-user"))) {
        e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-user")));
    }
    QWidget *panel = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    if (!panel) {
        ADD_FAILURE() << "the person panel did not open";
        return nullptr;
    }
    e2e::click(e2e::waitObject(panel, QString::fromLatin1(c.entry)));
    if (c.location) {
        auto *navigator = panel->findChild<AppNavigatorView *>();
        if (!navigator) {
            ADD_FAILURE() << "the panel has no router";
            return nullptr;
        }
        navigator->router()->push(QString::fromLatin1(c.location).replace(QStringLiteral("{work}"), work));
    }
    QWidget *page = e2e::waitObject(panel, QString::fromLatin1(c.page));
    if (!page) ADD_FAILURE() << "the page " << c.page << " did not open";
    return page;
}

TEST_P(CloseWhileWaitingTest, ThePageGoesWhileItWaitsAndTheLateAnswerTouchesNothing) {
    const WaitingPage c = GetParam();
    test::ContextStory story;
    const QString work = story.newWork(QString::fromLatin1(workTitle));
    story.addChapter(work, QStringLiteral("The Letter"), QStringLiteral("She opened the letter by the lamp."));
    test::FakeBackEnd backEnd;
    auto picker = std::make_shared<HeldFilePicker>();
    ShellServices::setFilePickerInTests(picker);
    const std::shared_ptr<void> unhook(nullptr, [](void *) { ShellServices::setFilePickerInTests(nullptr); });
    e2e::DemoSession demo(backEnd);
    const QString account = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"))->id;
    backEnd.wallet().seedDemo(account);
    backEnd.cash().seedDemo(backEnd.accounts());
    backEnd.growth().seedDemo(backEnd.accounts());
    backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), QDateTime::currentMSecsSinceEpoch());
    backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    backEnd.forum().seedDemo(QDateTime::currentMSecsSinceEpoch());
    backEnd.cooperation().seedDemo(backEnd.accounts(), backEnd.community());
    backEnd.academyMaster().seedDemo(backEnd.accounts());
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    test::ConsoleCapture console;
    if (c.prepare) c.prepare(*window);
    const qint64 worksBefore = story.count(QStringLiteral("SELECT COUNT(*) FROM story_works"));

    const QString held = c.held ? test::FakeBackEnd::basePath + QString::fromLatin1(c.held) : QString();
    const auto heldSoFar = [&] { return c.heldPick ? qsizetype(picker->asked) : backEnd.server().heldCount(); };
    const auto setHeld = [&](bool on) {
        if (!c.heldPick) backEnd.server().setHeld(held, on);
    };
    const auto release = [&] {
        if (c.heldPick) picker->release();
        setHeld(false);
        backEnd.server().releaseAll();
    };
    if (!c.action) setHeld(true);
    QPointer<QWidget> page = openFromMine(window, c, work);
    ASSERT_TRUE(page);
    if (c.action) {
        // The reader's bars come with a tap in the page's middle, as an author brings them.
        if (auto *reader = qobject_cast<ReaderPage *>(page.data())) {
            ASSERT_TRUE(test::waitUntil([&] { return reader->isLoaded() && reader->contentView(); }, 20000)) << "the reader never loaded";
            if (!reader->chromeVisible()) e2e::clickAsPointer(reader->contentView());
            ASSERT_TRUE(test::waitUntil([&] { return reader->chromeVisible(); }, 5000)) << "a tap did not show the reader's bars";
        }
        QWidget *action = e2e::waitEnabled(page, QString::fromLatin1(c.action));
        ASSERT_TRUE(action) << "no " << c.action << " on the loaded page";
        if (c.sheetRow) {
            e2e::click(action);
            QWidget *row = e2e::waitObject(window, QString::fromLatin1(c.sheetRow));
            ASSERT_TRUE(row) << "the sheet with " << c.sheetRow << " did not open";
            setHeld(true);
            e2e::click(row);
        } else {
            setHeld(true);
            e2e::click(action);
        }
    }
    ASSERT_TRUE(test::waitUntil([&] { return heldSoFar() > 0; }, 20000)) << "the page never asked for " << (c.held ? c.held : "a file");

    if (c.quit) {
        ASSERT_TRUE(e2e::quitThroughTheHost(demo.delegate, *demo.window));
        demo.window.reset();
        demo.settings.reset();
        EXPECT_FALSE(page) << "the program quit and left the page";
        release();
        // The answer reaches a program that is gone: a few turns of the event loop for it.
        test::waitUntil([] { return false; }, 300);
    } else {
        ASSERT_TRUE(e2e::closeUtilityDialog(window));
        ASSERT_TRUE(test::waitUntil([&] { return !page; })) << "the closed panel kept the page";
        release();
        if (c.action && QString::fromLatin1(c.held).startsWith(QLatin1String("/inkvale/cloud-backups"))) {
            // The backup is the coordinator's, not the page's: it ends as it would have.
            EXPECT_TRUE(test::waitUntil(
                [&] { return backEnd.cloudBackup().account(account).works.value(work).revisionToken.has_value(); }, 20000))
                << "the backup never ended after its page closed";
        }
        // Open again, the page loads as if the closed one had never been.
        const int asked = c.heldPick ? 0 : backEnd.server().count(held);
        QPointer<QWidget> again = openFromMine(window, c, work);
        ASSERT_TRUE(again);
        if (c.heldPick) {
            // The late pick reached no page: the new one waits for a file of its own.
            EXPECT_TRUE(e2e::waitEnabled(again, QString::fromLatin1(c.action)));
        }
        if (!c.action) {
            EXPECT_TRUE(test::waitUntil([&] { return backEnd.server().count(held) > asked; }, 20000));
        }
        EXPECT_TRUE(again->isVisible());
        ASSERT_TRUE(e2e::closeUtilityDialog(window));
    }
    for (const QString &line : console.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("unhandled failure"))) << line.toStdString();
    }
    if (!c.quit) {
        EXPECT_EQ(story.count(QStringLiteral("SELECT COUNT(*) FROM story_works")), worksBefore) << "the closed page wrote works";
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, CloseWhileWaitingTest, ::testing::ValuesIn(waitingPages),
                         [](const ::testing::TestParamInfo<WaitingPage> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the library's chapter planner

// A minor beat's planner asks the AI gateway for chapter outlines and the program quits while
// the answer is held: the late answer writes no outline and nothing is reported as failed.
TEST(CloseWhileWaitingLibraryTest, ThePlannerGoesWhileItsChapterOutlinesAreDrafted) {
    test::ContextStory story;
    const QString work = story.newWork(QString::fromLatin1(workTitle));
    for (int n = 1; n <= 4; ++n) {
        story.addChapter(work, QStringLiteral("Harbour %1").arg(n), QStringLiteral("Lin opened door %1.").arg(n),
                         n <= 2 ? QStringLiteral("Lin slips into the city behind a caravan.") : QString());
    }
    const QString tree = story.addGraph(work, QStringLiteral("rhythm_tree"));
    const QString bookBlock = story.addBlock(work, QStringLiteral("rhythm_book"), QStringLiteral("Book"),
                                             QStringLiteral("The whole book."), Json{{"startChapter", 1}, {"endChapter", 6}});
    story.addNode(tree, QStringLiteral("rhythm_book"), QStringLiteral("Book"), Json::object(), 0, bookBlock);
    const QString beatBlock = story.addBlock(work, QStringLiteral("rhythm_minor"), QStringLiteral("Night Crossing"),
                                             QStringLiteral("Lin crosses at night and finds the token swapped."),
                                             Json{{"startChapter", 1}, {"endChapter", 6}});
    const QString beatNode = story.addNode(tree, QStringLiteral("rhythm_minor"), QStringLiteral("Night Crossing"),
                                           Json::object(), 1, beatBlock);
    const auto blankSummaries = [&] {
        return story.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters WHERE work_id = ? AND "
                                          "(summary IS NULL OR summary = '')"),
                           {SqlValue(work)});
    };
    const qint64 blankBefore = blankSummaries();
    ASSERT_GT(blankBefore, 0);

    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    test::ConsoleCapture console;

    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-rail-outline")));
    LibraryGraphPage *page = nullptr;
    test::waitUntil([&] {
        for (LibraryGraphPage *candidate : window->findChildren<LibraryGraphPage *>()) {
            if (candidate->isVisible()) page = candidate;
        }
        // Asked again until the outline has loaded: before, the beat is not known yet.
        if (page && !page->chapterPlanner()) {
            page->body()->clearRhythmMinorPlanner();
            page->body()->openRhythmMinorPlanner(beatNode);
        }
        return page && page->chapterPlanner() && !page->chapterPlanner()->loading();
    });
    QPointer<RhythmTreeChapterPlannerDrawer> drawer = page ? page->chapterPlanner() : nullptr;
    ASSERT_TRUE(drawer) << "the minor beat's planner did not open";
    const QString held = test::FakeBackEnd::basePath + test::fakeai::jsonPath;
    backEnd.server().setHeld(held, true);
    e2e::click(e2e::waitEnabled(drawer, QStringLiteral("rhythm-expand-chapters")));
    e2e::click(e2e::waitObject(window, QStringLiteral("planner-dialog-outlines")));
    e2e::click(e2e::waitObject(window, QStringLiteral("planner-dialog-yes")));
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() > 0; }, 20000))
        << "the planner never asked for chapter outlines";
    ASSERT_TRUE(drawer->busy());

    // While a flow runs the planner's panel is not rebuilt, so its close waits for the flow:
    // the program quitting is what takes it away mid-wait.
    ASSERT_TRUE(e2e::quitThroughTheHost(demo.delegate, *demo.window));
    demo.window.reset();
    demo.settings.reset();
    EXPECT_FALSE(drawer) << "the program quit and left the planner";
    backEnd.server().setHeld(held, false);
    backEnd.server().releaseAll();
    // The answer reaches a planner that is gone: a few turns of the event loop for it.
    test::waitUntil([] { return false; }, 500);
    EXPECT_EQ(blankSummaries(), blankBefore) << "the gone planner wrote outlines";
    for (const QString &line : console.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("unhandled failure"))) << line.toStdString();
    }
}

} // namespace close_while_waiting_test
