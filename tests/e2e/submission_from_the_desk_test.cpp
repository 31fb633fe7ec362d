// As the writer in the running program: a chapter open at the desk goes to 青灯书院 from the
// top bar's publish button, and the author's submissions then list it; a published work with a
// cover goes to 夜航书院 from the academy's works tab, its cover uploaded on the way.
#include "context_story_fixture.h"
#include "e2e_demo_session.h"
#include "e2e_community_walk.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "app/startup/app_engine.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/community/presentation/community_mine_page.h"
#include "features/library/presentation/library_work_card.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/submission/domain/submission_snapshot_builder.h"
#include "features/submission/presentation/my_submissions_page.h"
#include "features/submission/presentation/submit_work_page.h"

#include "test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace submission_from_the_desk_test {

// Drives the real main window against a fake back end, twice, and checks both what the screens
// show and which requests the server recorded. Each test writes its work first, then seeds the
// demo community, and only then starts the session, so the window opens on data that is already
// there. The first submits in a dialog over the desk and reads the list in the user panel. The
// second moves from page to page on the academy router, where a success itself leads to the list.
// Widgets are waited for and asserted before use, since the next step dereferences them.
TEST(SubmissionFromTheDesk, TheTopBarSubmitsTheWorkOnScreenAndMySubmissionsListIt) {
    test::ContextStory story;
    const QString workId = story.newWork(QStringLiteral("Harbour Lights"));
    // The body is 500 letters without a space, and the bundle is later expected to count 500
    // words. The count therefore goes by letters here, not by runs between spaces, and the chapter
    // title adds nothing to it.
    story.addChapter(workId, QStringLiteral("The Quay"), QString(500, QLatin1Char('w')));
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    // The chapter is open at the desk ("Continue writing").
    ASSERT_TRUE(e2e::waitNamed(window, QStringLiteral("Chapter text")));
    QWidget *publish = e2e::waitEnabled(window, QStringLiteral("desktop-top-publish"));
    ASSERT_TRUE(publish) << "the publish button is off";
    e2e::click(publish);
    QWidget *dialog = e2e::waitObject(window, QStringLiteral("desktop-submit-work-dialog"));
    ASSERT_TRUE(dialog);
    // The page goes away with its dialog once the submission succeeds. QPointer turns null when
    // that happens, so the waits and the failure message below can test it before reading from it.
    QPointer<SubmitWorkPage> page;
    // The lookup is repeated inside the wait because the dialog can be found before its page is.
    // The bundle is read only after loading has ended.
    ASSERT_TRUE(test::waitUntil([&] {
        page = dialog->findChild<SubmitWorkPage *>();
        return page && !page->isLoading();
    }, 20000));
    ASSERT_TRUE(page->bundle());
    EXPECT_EQ(SubmissionSnapshotBuilder::countWords(*page->bundle()), 500);
    // The work shows as the library's card, which the library module hands the page.
    auto *card = page->findChild<LibraryWorkCard *>(QStringLiteral("submit-work-card"));
    ASSERT_TRUE(card);
    // Compared with the page's own input, so the card is shown to stand for the very work that
    // will be sent.
    EXPECT_EQ(card->work().id, page->inputs().workId);
    page->selectAcademy(QStringLiteral("c-qingdeng"));
    // Choosing the academy does not have to make the page ready at once, so readiness is polled
    // while events run. The pointer is tested on each pass for the same reason.
    ASSERT_TRUE(test::waitUntil([&] { return page && page->canSubmit(); }, 20000));
    auto *submit = page->findChild<QPushButton *>(QStringLiteral("submit-work-button"));
    ASSERT_TRUE(submit);
    // QPushButton::click() does nothing on a disabled button. Without this wait a click that came
    // too early would be lost, and the test would fail only at the long wait for the dialog to
    // close.
    ASSERT_TRUE(test::waitUntil([&] { return submit->isEnabled(); }));
    submit->click();
    // Success is read from the dialog no longer being shown. On failure the message tells how far
    // the submission got: posts sent, packages sent, and the submitting flag, with -1 when the
    // page is already gone.
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::shownObject(window, QStringLiteral("desktop-submit-work-dialog")); }, 20000))
        << "a success closes the dialog; sent " << backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/submission")).size()
        << " packages " << backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/submission/packages")).size()
        << " submitting " << (page ? page->isSubmitting() : -1);
    // Exactly one post: a click that submitted twice would make this 2.
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/submission")).size(), 1);

    QWidget *user = e2e::waitObject(window, QStringLiteral("desktop-top-user"));
    ASSERT_TRUE(user);
    e2e::click(user);
    QWidget *panel = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    ASSERT_TRUE(panel);
    QWidget *entry = e2e::waitObject(panel, QStringLiteral("mine-submissions-entry"));
    ASSERT_TRUE(entry) << "no submissions row";
    e2e::click(entry);
    MySubmissionsPage *mine = nullptr;
    // The assignment sits inside the condition, so each pass looks the page up again. The && keeps
    // isLoading() from being called while there is no page yet.
    ASSERT_TRUE(test::waitUntil([&] { return (mine = panel->findChild<MySubmissionsPage *>()) && !mine->isLoading(); }, 20000));
    // Asserted, not just expected, because first() below needs a list that is not empty.
    ASSERT_EQ(mine->items().size(), 1);
    EXPECT_EQ(mine->items().first().work.title, QStringLiteral("Harbour Lights"));
    EXPECT_EQ(mine->academyNameOf(mine->items().first()), QStringLiteral("青灯书院"));
    ASSERT_TRUE(e2e::closeUtilityDialog(window));
}

// Takes the longer way in, where the academy is settled by the walk and the work is chosen from a
// picker, the reverse of the first test. The academy id c-night ties the steps together: it is in
// the button clicked, the page's input and the final location.
TEST(SubmissionFromTheDesk, AnAcademysWorksTabSubmitsAPublishedWorkAndUploadsItsCover) {
    test::ContextStory story;
    const QString title = QStringLiteral("Harbour Lights");
    const QString workId = story.newWork(title);
    story.addChapter(workId, QStringLiteral("The Quay"), QString(600, QLatin1Char('w')));
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    // The work was published once and has a cover of its own.
    const auto workspace = window->engine()->rootView()->runtime()->services().get<StoryWorkspaceRepository>();
    ASSERT_TRUE(workspace);
    // A 60 by 80 picture in one colour is enough here. The same bytes serve as image and
    // thumbnail, and the design is an empty JSON object.
    WorkCoverSave cover;
    cover.workId = workId;
    cover.coverId = QStringLiteral("cover-1");
    cover.designJson = QStringLiteral("{}");
    cover.imagePng = test::solidPng(Qt::darkCyan, 60, 80);
    cover.thumbnailPng = cover.imagePng;
    // Each write is waited for, so the cover and the published revision are both stored before the
    // walk through the window begins.
    blockingWait(workspace->saveWorkCover(cover));
    blockingWait(workspace->storyRepository().createPublishedRevision(workId));

    // Top bar → the academies → mine → 夜航书院 → its works tab → submit → the work.
    AppRouter *router = e2e::dialogRouter(window, QStringLiteral("academy"), QStringLiteral("desktop-top-academy"));
    ASSERT_TRUE(router);
    e2e::click(e2e::waitObject(window, QStringLiteral("community-home-mine-all")));
    // The predicate holds the walk back until the page has its data, as the academy's row is
    // looked for inside it next.
    auto *mine = e2e::shownPage<CommunityMinePage>(router, [](CommunityMinePage *page) { return !page->isLoading(); });
    ASSERT_TRUE(mine);
    e2e::click(e2e::waitObject(mine, QStringLiteral("community-mine-academy-c-night")));
    auto *academy = e2e::shownPage<CommunityDetailPage>(router, [](CommunityDetailPage *page) { return page->showsContent(); });
    ASSERT_TRUE(academy);
    academy->selectTab(CommunityDetailTab::works);
    e2e::click(e2e::waitEnabled(academy, QStringLiteral("community-submit-fab")));
    QWidget *picker = e2e::waitObject(window, QStringLiteral("community-submit-work-picker"));
    ASSERT_TRUE(picker) << "no work picker";
    e2e::click(e2e::waitNamed(picker, title));
    // Nothing here selects an academy, unlike in the first test, yet the page must become ready to
    // submit: the academy came along with the route.
    auto *page = e2e::shownPage<SubmitWorkPage>(router, [](SubmitWorkPage *shown) { return !shown->isLoading() && shown->canSubmit(); });
    ASSERT_TRUE(page);
    // The page stands on the router by itself here and is not set into a surrounding dialog.
    EXPECT_FALSE(page->inputs().embedded);
    EXPECT_EQ(page->inputs().communityId, std::optional<QString>(QStringLiteral("c-night")));
    e2e::windowPicture(*window, QStringLiteral("submit-from-academy"));
    e2e::click(e2e::waitEnabled(page, QStringLiteral("submit-work-button")));
    auto *submissions = e2e::shownPage<MySubmissionsPage>(router, [](MySubmissionsPage *shown) { return !shown->isLoading(); });
    ASSERT_TRUE(submissions) << "a success leads to the author's submissions";
    EXPECT_TRUE(router->currentLocation().contains(QLatin1String("communityId=c-night")));
    // One upload for the one cover, although image and thumbnail were both saved.
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/upload/file")).size(), 1);
    const auto sent = backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/submission"));
    // Guards last() below, and also shows that the work was submitted only once.
    ASSERT_EQ(sent.size(), 1);
    // The snapshot must carry the cover's address on the local fake server, which is how the
    // upload and the submission are tied together. The value() call falls back to an empty object
    // when the snapshot key is missing.
    EXPECT_TRUE(json::readString(sent.last().json->value("snapshot", Json::object()), "coverUrl").startsWith(QLatin1String("http://127.0.0.1")));
    ASSERT_EQ(submissions->items().size(), 1);
    EXPECT_EQ(submissions->items().first().work.title, title);
    e2e::windowPicture(*window, QStringLiteral("submit-from-academy-submissions"));
    // The submit page was replaced: back is the academy.
    router->pop();
    // Called without a predicate: it is enough that the academy's page is the one shown, whether
    // or not it is still loading.
    EXPECT_TRUE(e2e::shownPage<CommunityDetailPage>(router));
}

} // namespace submission_from_the_desk_test
