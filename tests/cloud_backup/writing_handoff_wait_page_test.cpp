// The hand-off from one device to another: the desktop half backs the work up and registers
// a ticket, the phone half opens the link's wait page through its router. Both halves have
// their own database and workspace, one account and one fake back end.
#include "app/navigation/app_location.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/cloud_backup_app_module.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"
#include "features/cloud_backup/presentation/writing_handoff_wait_page.h"
#include "features/story/data/writing_session_store.h"
#include "features/story/data/story_workspace_repository.h"

#include "../app/navigation/router_fixture.h"
#include "accessible_controls.h"
#include "cloud_backup_engine_rig.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using test::EngineHalf;
using test::FakeBackEnd;
using Confirmation = WritingHandoffWaitPage::Confirmation;

namespace writing_handoff_wait_page_test {

// Both ids are also spelled out in the expected locations below, such as
// /library/work/w-harbour/chapter/w-harbour-ch-2, so a change of either id has to be made there as
// well.
const QString work = QStringLiteral("w-harbour");
const QString chapter = QStringLiteral("w-harbour-ch-2");

// The phone: its engine's services in a registry, the cloud backup module's routes and plain
// pages for the home, the sign-in and the chapter editor, in a window.
struct Phone {
    // The half is kept by reference and not owned, so it must outlive the Phone; the tests declare
    // it first. Whatever a test does to the half before this point, such as signing out or editing
    // a chapter, is the state the phone starts in.
    explicit Phone(EngineHalf &half) : half(half) {
        handoff = std::make_shared<WritingHandoffRepository>(test::fakeBackEndConfig(half.backEnd), half.session,
                                                             QStringLiteral("inkvale.app"));
        workspace = std::make_shared<StoryWorkspaceRepository>(half.device.database, half.device.story, half.device.covers);
        using routerfixture::Route;
        using routerfixture::RouteModule;
        auto library = std::make_shared<RouteModule>(
            QStringLiteral("library"), 2,
            QList<Route>{{QStringLiteral("library"), QStringLiteral("/home")},
                         {QStringLiteral("library-chapter"), QStringLiteral("/library/work/:workId/chapter/:chapterId")}});
        const QList<std::shared_ptr<AppModule>> others = {
            std::make_shared<RouteModule>(QStringLiteral("reading"), 0,
                                          QList<Route>{{QStringLiteral("reading-home"), QStringLiteral("/reading-home")}}),
            std::make_shared<RouteModule>(QStringLiteral("community"), 1,
                                          QList<Route>{{QStringLiteral("community-home"), QStringLiteral("/community-home")}}),
            std::make_shared<RouteModule>(QStringLiteral("calls"), 3, QList<Route>{{QStringLiteral("calls"), QStringLiteral("/calls")}}),
            std::make_shared<RouteModule>(QStringLiteral("user"), 4,
                                          QList<Route>{{QStringLiteral("mine"), QStringLiteral("/mine")},
                                                       {QStringLiteral("user-login"), QStringLiteral("/user/login")}}),
        };
        // These are the services of the phone's half, so the wait page works on this phone's
        // database and session and not on the desktop's. this->half is written out because the
        // constructor's parameter has the same name and is not captured by the lambda. The
        // callback is set before bootstrap receives the module.
        library->onRegister = [this](AppServiceRegistry &registry) {
            registry.registerSingleton<WritingHandoffRepository>(handoff);
            registry.registerSingleton<CloudBackupCoordinator>(this->half.coordinator);
            registry.registerSingleton<CloudBackupStateStore>(this->half.states);
            registry.registerSingleton<CloudBackupRemoteRepository>(this->half.remote);
            registry.registerSingleton<StoryWorkspaceRepository>(workspace);
            registry.registerSingleton<UserSessionController>(this->half.session);
        };
        runtime = routerfixture::bootstrap(QList<std::shared_ptr<AppModule>>{library} + others +
                                           QList<std::shared_ptr<AppModule>>{std::make_shared<CloudBackupAppModule>()});
        // The layout makes the router's view a child of the window, which is what lets page() find
        // the wait page by searching the window's children.
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(runtime->router()->view());
        window.resize(720, 900);
        window.show();
    }
    AppRouter &router() { return *runtime->router(); }
    // Runs the events and the phone's clock until the condition holds.
    bool settle(const std::function<bool()> &done) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            // This limit is real time, unlike the phone's clock. A condition that does not come
            // true within 30 seconds fails the test instead of hanging it.
            if (elapsed.elapsed() > 30000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // The clock jumps straight to its next pending delay, so waits cost no real time. The
            // condition is checked again between two jumps, and the clock is left alone once it
            // holds.
            if (const std::optional<qint64> delay = half.clock->nextDelay()) half.clock->advance(*delay);
        }
        return true;
    }
    WritingHandoffWaitPage *page() const {
        const QList<WritingHandoffWaitPage *> pages = window.findChildren<WritingHandoffWaitPage *>();
        return pages.isEmpty() ? nullptr : pages.last();
    }
    // Opens the link's location and waits until the page rests.
    WritingHandoffWaitPage *open(const QString &token) {
        router().go(QStringLiteral("/writing-handoff/") + AppLocation::encodePathSegment(token));
        EXPECT_TRUE(settle([&] { return resting(); })) << router().currentLocation().toStdString();
        // The result can be null: when there is nothing to ask, the page may already have handed
        // over to the chapter by the time the phone rests.
        return page();
    }
    // Rest means one of two things: the router has left the wait route, or the page is idle with a
    // question or an error on it. Not being busy is not enough, since an idle page that shows
    // neither may still have a step ahead.
    bool resting() {
        if (!router().currentLocation().startsWith(QStringLiteral("/writing-handoff/"))) return true;
        WritingHandoffWaitPage *shown = page();
        return shown && !shown->isBusy() &&
               (shown->needsSignIn() || shown->needsCloudConfirm() || shown->error().has_value());
    }
    // Needs a wait page in the window, because the button is looked up inside it. A missing button
    // ends this function but not the calling test. After a click the phone has come to rest again,
    // so the caller can check the outcome at once.
    void click(const QString &name) {
        QPushButton *button = page()->findChild<QPushButton *>(name);
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
        EXPECT_TRUE(settle([&] { return resting(); }));
    }
    QString message() const {
        const QLabel *label = page()->findChild<QLabel *>(QStringLiteral("handoff-wait-message"));
        return label ? label->text() : QString();
    }

    EngineHalf &half;
    std::shared_ptr<WritingHandoffRepository> handoff;
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    std::shared_ptr<AppRuntime> runtime;
    // Declared last and so destroyed first: the widgets under the window go while the runtime and
    // the repositories they work with still exist.
    QWidget window;
};

// The desktop: its engine and its hand-off client.
struct Desktop {
    explicit Desktop(FakeBackEnd &backEnd) : half(backEnd, QStringLiteral("desktop")) {
        handoff = std::make_shared<WritingHandoffRepository>(test::fakeBackEndConfig(backEnd), half.session,
                                                             QStringLiteral("inkvale.app"));
    }
    // A verified backup and a ticket for the chapter at this position.
    QString handOff(const Json &anchor, const QString &chapterId = chapter) {
        // The backup has to finish before the ticket is made, because the ticket carries the
        // revision the backup produced. revisionToken is read without a check, so the backup must
        // have succeeded.
        const CloudBackupRemoteWork verified = half.drive(half.coordinator->backupForHandoff(work));
        const WritingHandoffTicket ticket =
            blockingWait(handoff->create(anchor, chapterId, *verified.revisionToken, work));
        // Phone::open builds the route itself and needs the bare token, so the link's last path
        // segment is taken: a path ending in /abc gives abc.
        return ticket.url.path().section(QLatin1Char('/'), -1);
    }
    EngineHalf half;
    std::shared_ptr<WritingHandoffRepository> handoff;
};

// The writing positions are the process's: none is left from an earlier case.
void forgetWritingSessions() {
    // A position can sit in the store's own state and in the preferences, so both are cleared.
    // shared() may give nothing, hence the check.
    WritingSessionStore::resetForTesting();
    if (const auto preferences = AppPreferences::shared()) preferences->remove(WritingSessionStore::key(work));
}

// Counts over the log of both devices, so a test has to compare the figures before and after the
// phone's part, or clear the log first.
int downloads(FakeBackEnd &backEnd) {
    int count = 0;
    for (const test::FakeRequest &request : backEnd.requests()) {
        if (request.apiPath.endsWith(QStringLiteral("/read"))) ++count;
    }
    return count;
}

// A bad field falls back to its own default and does not spoil the others: in the third row the
// path is dropped, yet the offset 4 beside it stays.
TEST(WritingHandoffWaitPageTest, TheWritingPositionIsTakenOnlyWhenItIsSound) {
    using Position = WritingHandoffWaitPage::Position;
    QList<qint64> longest;
    Json thirtyTwo = Json::array();
    for (int i = 0; i < 32; ++i) {
        longest << i;
        thirtyTwo.push_back(i);
    }
    // The path 0 to 31 is the longest one accepted. With a 33rd entry the result is an empty path,
    // not one cut to 32.
    Json thirtyThree = thirtyTwo;
    thirtyThree.push_back(32);
    // Numbers are taken strictly. One entry of -1, 1.5 or "1" empties the whole path, and an
    // offset of -1, "3" or even 2.0 gives 0. Fields that are absent give the same defaults.
    const struct {
        Json anchor;
        Position position;
    } rows[] = {
        {Json{{"nodePath", {3, 0}}, {"cursorOffset", 12}, {"paragraphAnchor", "She"}}, Position{{3, 0}, 12, QStringLiteral("She")}},
        {Json{{"nodePath", thirtyTwo}}, Position{longest, 0, {}}},
        {Json{{"nodePath", thirtyThree}, {"cursorOffset", 4}}, Position{{}, 4, {}}},
        {Json{{"nodePath", {1, -1}}}, Position{}},
        {Json{{"nodePath", {1, 1.5}}}, Position{}},
        {Json{{"nodePath", {"1"}}}, Position{}},
        {Json{{"nodePath", "1,2"}, {"cursorOffset", -1}}, Position{}},
        {Json{{"cursorOffset", "3"}, {"paragraphAnchor", 7}}, Position{}},
        {Json{{"cursorOffset", 2.0}}, Position{}},
        {Json::object(), Position{}},
    };
    for (const auto &row : rows) EXPECT_EQ(WritingHandoffWaitPage::_positionFrom(row.anchor), row.position) << row.anchor.dump();
}

// Each row plays a whole hand-off: prepare both devices, make the ticket, alter the ticket or the
// cloud behind it if the row says so, open the page, answer its question if it asks one, then
// compare the router, the back end and the phone's database with the row.
TEST(WritingHandoffWaitPageTest, ThePhoneAsksBeforeItRestoresAndOpensTheChapterOnlyOnTheVerifiedRevision) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    // The path, the offset and the paragraph must turn up in the stored session. updatedAt is a
    // fixed old time, there to show that it is not taken over.
    const Json position = {{"workId", work.toStdString()}, {"chapterId", chapter.toStdString()}, {"nodePath", {2, 0}},
                           {"cursorOffset", 5}, {"paragraphAnchor", "渡船"}, {"updatedAt", 1700000000000}};
    enum class PhoneCopy { none, handedOff, edited };
    const struct {
        const char *name;
        PhoneCopy copy;
        // The desktop backs up again after the ticket was made.
        bool desktopMovesOn;
        // The ticket names a chapter the work does not have.
        bool chapterGone;
        // A ticket whose position is not one the editor can use.
        bool hostileAnchor;
        // Ends at: the confirmation asked (and of which kind), then the outcome.
        Confirmation asked;
        const char *click;
        // A row sets either location or error: with a location the router ends there, with an
        // error the wait page stays and shows it.
        const char *location;
        const char *error;
        // consumed is the ticket's state in the back end, restored says whether the phone
        // downloaded anything. The two can differ: when the chapter is gone, the work has been
        // restored but the ticket stays unused.
        bool consumed;
        bool restored;
    } rows[] = {
        {"no copy", PhoneCopy::none, false, false, false, Confirmation::restoreFromAccount, "handoff-confirm-cloud",
         "/library/work/w-harbour/chapter/w-harbour-ch-2", nullptr, true, true},
        {"the handed-off copy", PhoneCopy::handedOff, false, false, false, Confirmation::none, nullptr,
         "/library/work/w-harbour/chapter/w-harbour-ch-2", nullptr, true, false},
        {"an edited copy kept", PhoneCopy::edited, false, false, false, Confirmation::unsyncedEdits, "handoff-keep-phone",
         "/home", nullptr, false, false},
        {"an edited copy replaced", PhoneCopy::edited, false, false, false, Confirmation::unsyncedEdits,
         "handoff-confirm-cloud", "/library/work/w-harbour/chapter/w-harbour-ch-2", nullptr, true, true},
        {"the desktop backed up again", PhoneCopy::none, true, false, false, Confirmation::none, nullptr, nullptr,
         "云端版本已变化，请在电脑重新生成接力二维码。", false, false},
        {"the chapter is gone", PhoneCopy::none, false, true, false, Confirmation::restoreFromAccount,
         "handoff-confirm-cloud", nullptr, "目标章节不存在，已保留还原后的作品。", false, true},
        {"a hostile position", PhoneCopy::handedOff, false, false, true, Confirmation::none, nullptr,
         "/library/work/w-harbour/chapter/w-harbour-ch-2", nullptr, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The back end and both devices are new in each row, but a writing position left by the
        // row before would still be there and spoil the session checks.
        forgetWritingSessions();
        FakeBackEnd backEnd;
        Desktop desktop(backEnd);
        desktop.half.device.seedFixtureWork(work);
        EngineHalf phoneHalf(backEnd, QStringLiteral("phone"));
        if (row.copy != PhoneCopy::none) {
            // The phone took the work over from the cloud before.
            desktop.half.drive(desktop.half.coordinator->backupForHandoff(work));
            // The desktop changes nothing between the backup above and the ticket, so this copy
            // matches the ticket's revision. That is why the row "the handed-off copy" expects
            // neither a question nor a download.
            phoneHalf.drive(phoneHalf.coordinator->inspectForRestore(work));
            phoneHalf.drive(phoneHalf.coordinator->useCloud(work));
        }
        if (row.copy == PhoneCopy::edited) phoneHalf.device.writeChapter(chapter, QStringLiteral("手机上的新段落。"));
        // Just the ticket names the chapter "gone". The restore itself succeeds, and the failure
        // shows when the page then looks for the chapter.
        const QString token = desktop.handOff(position, row.chapterGone ? QStringLiteral("gone") : chapter);
        if (row.hostileAnchor) {
            // The path has 33 entries, one above the limit, and the offset is text, so both must
            // fall back to their defaults, while the paragraph is proper text and is kept. The
            // ticket is altered in the back end, past the client that created it.
            Json hostile = Json::array();
            for (int i = 0; i < 33; ++i) hostile.push_back(1);
            backEnd.writingHandoff().tickets[token].anchor =
                Json{{"nodePath", hostile}, {"cursorOffset", "3"}, {"paragraphAnchor", "渡船"}};
        }
        if (row.desktopMovesOn) {
            desktop.half.device.writeChapter(chapter, QStringLiteral("电脑上又写了一段。"));
            desktop.half.drive(desktop.half.coordinator->backupForHandoff(work));
        }
        // Both are taken after the preparations, which use the cloud too, so the comparisons below
        // cover the wait page's work alone.
        const QString phoneBefore = phoneHalf.device.storyDump();
        const int downloadsBefore = downloads(backEnd);

        Phone phone(phoneHalf);
        WritingHandoffWaitPage *page = phone.open(token);
        if (row.asked != Confirmation::none) {
            ASSERT_TRUE(page);
            EXPECT_EQ(page->confirmation(), row.asked);
            const QLabel *text = page->findChild<QLabel *>(QStringLiteral("handoff-wait-confirm-text"));
            ASSERT_TRUE(text);
            EXPECT_EQ(text->text(), row.asked == Confirmation::unsyncedEdits
                                        ? QStringLiteral("手机上可能存在未同步的修改。还原云端版本可能覆盖手机本地修改，请确认。")
                                        : QStringLiteral("将从账户「Writer」的云端备份还原作品并继续写作，确认吗？"));
            // Nothing came down and nothing changed while the page asked.
            EXPECT_EQ(downloads(backEnd), downloadsBefore);
            EXPECT_EQ(phoneHalf.device.storyDump(), phoneBefore);
            EXPECT_EQ(test::unreachableControls(page), QStringList());
            test::screenshot(phone.window, QStringLiteral("handoff-wait-confirm-") + QString::number(int(row.asked)));
            phone.click(QString::fromLatin1(row.click));
        }
        if (row.location) {
            EXPECT_EQ(phone.router().currentLocation(), QString::fromLatin1(row.location))
                << (phone.page() ? phone.message().toStdString() : std::string());
        } else {
            ASSERT_TRUE(phone.page());
            EXPECT_EQ(phone.message(), QString::fromUtf8(row.error));
            test::screenshot(phone.window, QStringLiteral("handoff-wait-failed"));
        }
        EXPECT_EQ(backEnd.writingHandoff().tickets.value(token).consumed, row.consumed);
        EXPECT_EQ(downloads(backEnd) > downloadsBefore, row.restored);
        const std::optional<PlumetWork> local = blockingWait(phone.workspace->getWork(work));
        EXPECT_EQ(local.has_value(), row.copy != PhoneCopy::none || row.restored);
        if (row.copy == PhoneCopy::edited && !row.restored) {
            EXPECT_EQ(phoneHalf.device.chapterBody(chapter), QStringLiteral("手机上的新段落。"));
        }
        // A session is expected exactly in the rows that use up the ticket, which are also the
        // ones that open the chapter.
        const std::optional<WritingSession> session = blockingWait(WritingSessionStore::read(work));
        if (row.consumed) {
            ASSERT_TRUE(session);
            EXPECT_EQ(session->chapterId, chapter);
            EXPECT_EQ(session->nodePath, row.hostileAnchor ? QList<qint64>{} : QList<qint64>({2, 0}));
            EXPECT_EQ(session->cursorOffset, row.hostileAnchor ? 0 : 5);
            EXPECT_EQ(session->paragraphAnchor, QStringLiteral("渡船"));
            EXPECT_EQ(session->firstVisibleBlock, 0);
            EXPECT_NE(session->updatedAt, 1700000000000);
        } else {
            // The handed-off position was never stored.
            EXPECT_FALSE(session);
        }
        if (row.chapterGone) {
            // A retry starts again from the ticket; the phone now holds the revision, so nothing
            // is restored twice.
            const int after = downloads(backEnd);
            phone.click(QStringLiteral("handoff-wait-retry"));
            EXPECT_EQ(phone.message(), QString::fromUtf8(row.error));
            EXPECT_EQ(downloads(backEnd), after);
            EXPECT_FALSE(phone.page()->needsCloudConfirm());
        }
    }
}

// One phone goes through the sign-in and then through the bad tickets. The question about the good
// ticket stays unanswered, which is why the phone must still have no work, no download and no
// stored position at the end.
TEST(WritingHandoffWaitPageTest, ASignedOutPhoneWaitsForTheSignInAndBadTicketsEndInTheRetryDisplay) {
    const test::LocaleScope english(QStringLiteral("en"));
    forgetWritingSessions();
    FakeBackEnd backEnd;
    Desktop desktop(backEnd);
    desktop.half.device.seedFixtureWork(work);
    const QString token = desktop.handOff(Json::object());
    EngineHalf phoneHalf(backEnd, QStringLiteral("phone"));
    // Read before the sign-out, while the session still holds it, so that the same account can
    // sign in again further down.
    const QString phoneToken = *phoneHalf.session->state().jwt;
    phoneHalf.session->signOut();
    Phone phone(phoneHalf);
    // Drops the desktop's backup and ticket requests, so the empty log expected below shows that a
    // signed-out phone does not even ask about the ticket.
    backEnd.clearLog();
    WritingHandoffWaitPage *page = phone.open(token);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->needsSignIn());
    EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("handoff-wait-sign-in-button")));
    test::screenshot(phone.window, QStringLiteral("handoff-wait-sign-in-en"));
    EXPECT_TRUE(backEnd.requests().isEmpty());
    // The sign-in button leads to the sign-in page; signing in brings the start back by itself.
    phone.click(QStringLiteral("handoff-wait-sign-in-button"));
    EXPECT_EQ(phone.router().currentLocation(), QStringLiteral("/user/login"));
    // The sign-in comes before the login page is popped, so the wait page finds a session when it
    // is shown again.
    phoneHalf.session->signIn(phoneHalf.userId, phoneToken);
    phone.router().pop();
    ASSERT_TRUE(phone.settle([&] { return phone.page() && phone.page()->needsCloudConfirm(); }));
    EXPECT_EQ(phone.page()->findChild<QLabel *>(QStringLiteral("handoff-wait-confirm-text"))->text(),
              QStringLiteral("Restore this work from the cloud backup of Writer and continue writing?"));

    // Used, expired, unknown and empty tickets: the service's refusal, nothing written.
    const QString used = desktop.handOff(Json::object());
    backEnd.writingHandoff().tickets[used].consumed = true;
    const QString expired = desktop.handOff(Json::object());
    backEnd.writingHandoff().tickets[expired].expiresAt = QDateTime::currentDateTimeUtc().addSecs(-5);
    const struct {
        QString token;
        // Used and expired tickets share HTTP 410 and differ in the code alone; an unknown ticket
        // is a 404.
        const char *message;
    } rows[] = {
        {used, "The hand-off service refused: writing_handoff_consumed (HTTP 410)."},
        {expired, "The hand-off service refused: writing_handoff_expired (HTTP 410)."},
        {QStringLiteral("Tk0123456789abcdefghijklmnopqrstuvwxyzABCDE"),
         "The hand-off service refused: writing_handoff_not_found (HTTP 404)."},
    };
    for (const auto &row : rows) {
        WritingHandoffWaitPage *shown = phone.open(row.token);
        ASSERT_TRUE(shown) << row.message;
        EXPECT_EQ(phone.message(), QLatin1String(row.message));
        EXPECT_FALSE(blockingWait(phone.workspace->getWork(work)));
    }
    EXPECT_EQ(downloads(backEnd), 0);
    EXPECT_FALSE(blockingWait(WritingSessionStore::read(work)));
}

// Marking the ticket used comes after the restore. Its failure must not keep the author from the
// chapter, nor the position from being stored.
TEST(WritingHandoffWaitPageTest, AVerifiedRestoreOpensTheChapterEvenWhenTheTicketCannotBeMarkedUsed) {
    const test::LocaleScope english(QStringLiteral("en"));
    forgetWritingSessions();
    FakeBackEnd backEnd;
    Desktop desktop(backEnd);
    desktop.half.device.seedFixtureWork(work);
    EngineHalf phoneHalf(backEnd, QStringLiteral("phone"));
    // The ticket is made before the reply is scripted, because the scripted path contains its
    // token.
    const QString token = desktop.handOff(Json{{"cursorOffset", 3}});
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/inkvale/writing-handoff/") + token + QStringLiteral("/consume"),
                   {FakeBackEnd::Reply::json(500, Json{{"ok", false}, {"error", "writing_handoff_unavailable"}})});

    Phone phone(phoneHalf);
    WritingHandoffWaitPage *page = phone.open(token);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->needsCloudConfirm());
    phone.click(QStringLiteral("handoff-confirm-cloud"));
    // The work came down and was verified: the author is taken to the chapter, not told of a
    // failure that changed nothing of it.
    EXPECT_EQ(phone.router().currentLocation(), QStringLiteral("/library/work/w-harbour/chapter/w-harbour-ch-2"));
    // A count of one shows that the call was made and, despite the 500, not repeated before the
    // phone came to rest.
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/inkvale/writing-handoff/") + token +
                                                           QStringLiteral("/consume")).size(),
              1);
    EXPECT_FALSE(backEnd.writingHandoff().tickets.value(token).consumed);
    const std::optional<WritingSession> session = blockingWait(WritingSessionStore::read(work));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->cursorOffset, 3);
}

} // namespace writing_handoff_wait_page_test
