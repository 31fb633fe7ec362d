// A work goes from the desk to the store: the writer submits it from the top bar to 青灯书院,
// which the writer owns; Messages tell of it and lead to the academy's review queue, where 沈砚's
// manuscript is read and both are approved; the writer's submissions then show it approved and
// the store lists it, "More to read" growing as it scrolls; opened from the store it reads in
// the reader, and the reading home's history remembers it.
#include "context_story_fixture.h"
#include "e2e_demo_session.h"
#include "e2e_community_walk.h"
#include "e2e_store_notification.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "features/community/presentation/community_history_page.h"
#include "features/message/presentation/message_tile.h"
#include "features/online_store/presentation/community_entry_page.h"
#include "features/online_store/presentation/online_work_detail_page.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reading/reading_home_page.h"
#include "features/submission/presentation/my_submissions_page.h"
#include "features/submission/presentation/review_community_page.h"
#include "features/submission/presentation/submission_reading_preview_page.h"
#include "features/submission/presentation/submit_work_page.h"
#include "test_support.h"

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace store_listing_walk_test {

// One appearance to run the walk in. The preset goes to the session, into the picture names and
// into the test's name, so it may hold only letters, digits and underscores, as GoogleTest
// requires of parameter names.
struct Look {
    const char *preset;
    bool chinese;
};

// Holds no state of its own: the story, the back end and the window are locals of the test body,
// so the second look starts from new data and not from what the first one approved.
class StoreListingWalkTest : public ::testing::TestWithParam<Look> {};

using e2e::dialogRouter;

// The page of this type the router shows, once it has loaded and `ready` holds for it.
template <typename T>
T *loadedPage(AppRouter *router, const std::function<bool(T *)> &ready = {}) {
    // `ready` is asked only once the page has stopped loading, so it may read loaded data. An
    // empty function adds no condition.
    return e2e::shownPage<T>(router, [&](T *page) { return !page->isLoading() && (!ready || ready(page)); });
}

// The stored submission of the work with this title; empty when there is none.
QString submissionOf(test::FakeBackEnd &backEnd, const QString &title) {
    // The test knows the title but not the id the back end gave the new submission, so it finds
    // the record by title. The first match wins, which asks for a title that the seeded
    // submissions don't use.
    for (const Json &item : backEnd.submissions().items) {
        if (json::readString(json::readObject(item, "work"), "title") == title) return json::readString(item, "id");
    }
    return {};
}

// In the review queue shown: the decision sheet of the submission, approved as it opens.
bool approve(QWidget *window, ReviewCommunityPage *queue, test::FakeBackEnd &backEnd, const QString &id) {
    // The last decision's sheet is gone and the queue drawn again: a press on a card drawn over
    // meanwhile would land on nothing.
    if (!test::waitUntil([&] {
            return !e2e::shownObject(window, QStringLiteral("review-decision-send")) && !queue->isBusy() && !queue->isLoading();
        })) {
        // ASSERT macros return without a value and so can't be used in a function that returns
        // bool; failures are recorded here and the caller's ASSERT_TRUE ends the test.
        ADD_FAILURE() << "the queue never settled";
        return false;
    }
    // The id is part of the button's name, as in "review-decide-sub-qd-1", so the right card is
    // pressed wherever it stands in the queue.
    QWidget *decide = e2e::waitEnabled(queue, QStringLiteral("review-decide-") + id);
    if (!decide) {
        ADD_FAILURE() << "no decision button for " << id.toStdString();
        return false;
    }
    // The queue may be drawn again after the press and destroy the button; the QPointer then turns
    // null and the message below can say "gone" without touching a dead widget.
    const QPointer<QWidget> decidePointer(decide);
    // Serves the failure text only: it tells a click that never reached the button from one that
    // did but brought up no usable sheet.
    bool pressed = false;
    if (auto *button = qobject_cast<QAbstractButton *>(decide)) {
        QObject::connect(button, &QAbstractButton::clicked, button, [&pressed] { pressed = true; });
    }
    e2e::click(decide);
    QWidget *send = e2e::waitEnabled(window, QStringLiteral("review-decision-send"));
    if (!send) {
        AppSheetFrame *frame = AppSheetFrame::topmostIn(window);
        // Unlike waitEnabled, findChild also returns a hidden or disabled button, so the message
        // can tell a send that is missing from one that is there but off.
        QWidget *anySend = frame ? frame->findChild<QWidget *>(QStringLiteral("review-decision-send")) : nullptr;
        // Puts the state of the sheet, the queue and the button into one sentence. A sheet whose
        // send is off may give: "the sheet shows a visible disabled send (open) surface a,b; the
        // queue is idle, shown; its decide button is shown and was pressed".
        ADD_FAILURE() << "the decision sheet has no enabled send: "
                      << (!frame ? std::string("no sheet is open")
                                 : "the sheet shows " + std::string(anySend ? (anySend->isVisible() ? "a visible" : "a hidden") : "no") +
                                       (anySend && !anySend->isEnabled() ? " disabled send" : " send"))
                      << (frame ? std::string(frame->isFinished() ? " (finished)" : " (open)") + " surface " +
                                      [&] {
                                          QStringList names;
                                          for (QWidget *w : frame->findChildren<QWidget *>()) {
                                              if (!w->objectName().isEmpty()) names << w->objectName();
                                          }
                                          // At most twelve names are printed, enough to recognise
                                          // the sheet; with fewer, mid() gives them all.
                                          return names.mid(0, 12).join(QLatin1Char(',')).toStdString();
                                      }()
                                : std::string())
                      << "; the queue is " << (queue->isBusy() ? "busy" : "idle") << (queue->isLoading() ? ", loading" : "")
                      << (queue->isVisible() ? ", shown" : ", hidden") << "; its decide button is "
                      << (decidePointer ? (decidePointer->isVisible() ? "shown" : "hidden") : "gone")
                      << (pressed ? " and was pressed" : " and was never pressed");
        return false;
    }
    e2e::click(send);
    return test::waitUntil(
        [&] {
            // Success is read from the back end's own record and not from the page. The record is
            // looked up anew on each poll, and the queue must be idle too, so that the caller can
            // go on with the next card.
            const Json *item = backEnd.submissions().byId(id);
            return item && json::readString(*item, "status") == QLatin1String("approved") && !queue->isBusy();
        },
        20000);
}

// One long chain in which later steps use what earlier ones made: the id in `submitted` leads
// through the review to the store, and from Messages on the pages are shown by the one router
// `mine`. Hence the many ASSERTs, as a failed step leaves nothing for the next to work on.
TEST_P(StoreListingWalkTest, AnApprovedSubmissionIsListedReadAndRemembered) {
    const Look look = GetParam();
    // Gives "warm_paper-en" or "night_voyage-zh", which keeps the pictures of the two runs apart.
    const QString tag = QStringLiteral("%1-%2").arg(QLatin1String(look.preset), look.chinese ? "zh" : "en");
    const QString title = QStringLiteral("Harbour Lights");
    test::ContextStory story;
    const QString workId = story.newWork(title);
    // Three chapters of 200 letters each; the count of three is checked again on the store's page
    // and in the reader.
    story.addChapter(workId, QStringLiteral("The Quay"), QString(200, QLatin1Char('w')));
    story.addChapter(workId, QStringLiteral("The Lamp"), QString(200, QLatin1Char('w')));
    story.addChapter(workId, QStringLiteral("The Tide"), QString(200, QLatin1Char('w')));
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    // One clock reading for all three seeds, so their times are relative to the same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), now);
    backEnd.store().seedDemo(backEnd.accounts(), now);
    // Seeded after the community because it is handed the community, and all seeding is done
    // before the session starts and the window can ask for any of it.
    backEnd.submissions().seedDemo(backEnd.accounts(), backEnd.community(), now);
    ASSERT_TRUE(demo.start());
    demo.applyLook(look.preset, look.chinese);
    MainLoomWindow *window = demo.window.get();

    // The writer: the chapter at the desk goes to 青灯书院 from the top bar.
    QWidget *publish = e2e::waitEnabled(window, QStringLiteral("desktop-top-publish"));
    ASSERT_TRUE(publish) << "the publish button is off";
    e2e::click(publish);
    QWidget *dialog = e2e::waitObject(window, QStringLiteral("desktop-submit-work-dialog"));
    ASSERT_TRUE(dialog);
    QPointer<SubmitWorkPage> submitPage;
    // The page is looked up on each poll, as it may not exist yet when the dialog appears, and it
    // must have loaded before an academy can be selected.
    ASSERT_TRUE(test::waitUntil([&] { return (submitPage = dialog->findChild<SubmitWorkPage *>()) && !submitPage->isLoading(); }, 20000));
    submitPage->selectAcademy(QStringLiteral("c-qingdeng"));
    QWidget *submit = e2e::waitEnabled(dialog, QStringLiteral("submit-work-button"));
    ASSERT_TRUE(submit) << "the submit button stays off";
    e2e::click(submit);
    // The dialog going away marks the submission as done; the back end is searched for the new
    // record only after that.
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::shownObject(window, QStringLiteral("desktop-submit-work-dialog")); }, 20000));
    const QString submitted = submissionOf(backEnd, title);
    ASSERT_FALSE(submitted.isEmpty());

    // The writer owns 青灯书院: Messages tell of the new submission and lead to its review
    // queue, where 沈砚's is read first, then both waiting works are approved.
    AppRouter *mine = dialogRouter(window, QStringLiteral("user"), QStringLiteral("desktop-top-user"));
    ASSERT_TRUE(mine);
    // The notice is matched by this Chinese text in both looks, the English one included.
    ASSERT_TRUE(e2e::openNotice(window, QStringLiteral("投稿了《") + title));
    ReviewCommunityPage *queue = loadedPage<ReviewCommunityPage>(mine);
    ASSERT_TRUE(queue);
    // The text after << is evaluated only when the assertion fails, that is when there is an error
    // text, so the dereference never meets an empty optional.
    ASSERT_FALSE(queue->errorText().has_value()) << queue->errorText()->toStdString();
    e2e::windowPicture(*window, QStringLiteral("store-walk-review-queue-") + tag);
    e2e::click(e2e::waitEnabled(queue, QStringLiteral("review-read-submission-sub-qd-1")));
    auto *preview = e2e::shownPage<SubmissionReadingPreviewPage>(
        mine, [](SubmissionReadingPreviewPage *page) { return page->state() == SubmissionReadingPreviewPage::State::shown; });
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title(), QStringLiteral("海港来信"));
    e2e::windowPicture(*window, QStringLiteral("store-walk-review-read-") + tag);
    mine->pop();
    // Fetched again after the pop, which also waits until the queue shown is loaded, instead of
    // relying on the pointer from before the preview.
    queue = loadedPage<ReviewCommunityPage>(mine);
    ASSERT_TRUE(queue);
    ASSERT_TRUE(approve(window, queue, backEnd, submitted));
    ASSERT_TRUE(approve(window, queue, backEnd, QStringLiteral("sub-qd-1"))) << "沈砚's submission";
    e2e::windowPicture(*window, QStringLiteral("store-walk-review-approved-") + tag);
    // The listing's id is "s-sub-" followed by the submission's id, so "sub-qd-1" becomes
    // "s-sub-sub-qd-1" on the next line.
    EXPECT_TRUE(backEnd.store().find(QStringLiteral("s-sub-") + submitted));
    EXPECT_TRUE(backEnd.store().find(QStringLiteral("s-sub-sub-qd-1")));
    while (mine->canPop()) mine->pop();

    // The verdict's notice leads to the writer's submissions to 青灯书院, the work approved.
    ASSERT_TRUE(e2e::openNotice(window, QStringLiteral("《") + title + QStringLiteral("》的投稿有了新的审核结果")));
    MySubmissionsPage *submissions = loadedPage<MySubmissionsPage>(mine);
    ASSERT_TRUE(submissions);
    const auto shownItem = std::find_if(submissions->items().cbegin(), submissions->items().cend(),
                                        [&](const SubmissionItem &item) { return item.id == submitted; });
    ASSERT_NE(shownItem, submissions->items().cend());
    EXPECT_EQ(shownItem->status, SubmissionStatus::approved);
    // The seeded data must not leak in: the list opened from the notice holds submissions to this
    // one academy only.
    for (const SubmissionItem &item : submissions->items()) EXPECT_EQ(item.communityId, QStringLiteral("c-qingdeng"));
    e2e::windowPicture(*window, QStringLiteral("store-walk-my-submissions-") + tag);
    while (mine->canPop()) mine->pop();

    // My → Read: the store's new works list it; its page, the reader, back, then History.
    e2e::click(e2e::waitObject(window, QStringLiteral("mine-reading-entry")));
    CommunityEntryPage *entry = loadedPage<CommunityEntryPage>(mine);
    ASSERT_TRUE(entry);
    const auto listed = [&] {
        return std::any_of(entry->latestWorks().cbegin(), entry->latestWorks().cend(),
                           [&](const OnlineStoreWorkItem &work) { return work.title == title; });
    };
    ASSERT_TRUE(listed()) << "the store's new works do not list the approved work";
    e2e::windowPicture(*window, QStringLiteral("store-walk-entry-") + tag);
    // "More to read" grows at the end of the scroll, its first cards kept as they were.
    const qsizetype firstPage = entry->recommendedWorks().size();
    // The scroll check needs a second page to load; with a single page the wait below could only
    // time out.
    ASSERT_TRUE(entry->hasMore()) << "the seeded store has one page of recommendations only";
    const auto *scroll = entry->findChild<QScrollArea *>(QStringLiteral("community-entry-scroll"));
    ASSERT_TRUE(scroll);
    // The QPointers to the list and its first card serve as witnesses: if growing the list rebuilt
    // it, the old widgets would be destroyed and the pointers null.
    QPointer<QWidget> moreList = entry->findChild<QWidget *>(QStringLiteral("community-entry-more-list"));
    ASSERT_TRUE(moreList);
    const QPointer<QWidget> firstCard(
        moreList->findChild<QWidget *>(QStringLiteral("online-store-work-") + entry->recommendedWorks().first().identity()));
    ASSERT_TRUE(firstCard);
    e2e::pressKey(scroll->verticalScrollBar(), Qt::Key_End);
    // Waits for both: more entries than before and no load under way, so that the list is at rest
    // when it is read.
    ASSERT_TRUE(test::waitUntil([&] { return entry->recommendedWorks().size() > firstPage && !entry->isLoadingMore(); }, 20000));
    // Indexes start at 0, so the old size is the index of the first new entry: after a first page
    // of 20, at(20) is the first one appended.
    const OnlineStoreWorkItem &appended = entry->recommendedWorks().at(firstPage);
    ASSERT_TRUE(moreList) << "the list was built again";
    EXPECT_TRUE(e2e::waitObject(moreList, QStringLiteral("online-store-work-") + appended.identity()));
    EXPECT_TRUE(firstCard) << "the cards shown were built again";
    e2e::windowPicture(*window, QStringLiteral("store-walk-more-") + tag);
    // The End key left the view at the bottom; it goes back to the top before the work's card is
    // looked for and clicked.
    scroll->verticalScrollBar()->setValue(0);
    QWidget *card = e2e::waitNamed(entry, title);
    ASSERT_TRUE(card);
    e2e::click(card);
    // A page that is not loading may still have no surface, and the next check dereferences it, so
    // the wait asks for both.
    OnlineWorkDetailPage *detail = loadedPage<OnlineWorkDetailPage>(mine, [](OnlineWorkDetailPage *page) { return page->surface().has_value(); });
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->surface()->revision.units.size(), 3);
    e2e::windowPicture(*window, QStringLiteral("store-walk-detail-") + tag);
    // Kept to show, after the reader is closed, that the work's page stayed alive beneath it and
    // was not built anew.
    QPointer<OnlineWorkDetailPage> detailShown(detail);
    e2e::click(detail->readButton());
    ReaderPage *reader = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The reader may be a child of the router's page or that page itself, so both are tried,
        // and on each poll, because the current page changes while the reader opens. A loaded book
        // is part of the condition, since book() is dereferenced next.
        reader = mine->currentPage() ? mine->currentPage()->findChild<ReaderPage *>() : nullptr;
        if (!reader) reader = qobject_cast<ReaderPage *>(mine->currentPage());
        return reader && reader->isVisible() && reader->isLoaded() && reader->book();
    }, 20000));
    EXPECT_EQ(reader->book()->title, title);
    EXPECT_EQ(reader->book()->chapters.size(), 3);
    e2e::windowPicture(*window, QStringLiteral("store-walk-reader-") + tag);
    mine->pop();
    ASSERT_TRUE(detailShown);
    detail = loadedPage<OnlineWorkDetailPage>(mine, [](OnlineWorkDetailPage *page) { return page->surface().has_value(); });
    ASSERT_TRUE(detail);
    // This time the page's own back button is pressed and not the router's pop(), so the button is
    // tested as well.
    e2e::click(e2e::waitObject(detail, QStringLiteral("online-work-detail-back")));
    ASSERT_TRUE(loadedPage<CommunityEntryPage>(mine));
    // The store's page was found through the router, but the segment buttons belong to the reading
    // home, which is either the current page or a child of it.
    auto *reading = qobject_cast<ReadingHomePage *>(mine->currentPage());
    if (!reading && mine->currentPage()) reading = mine->currentPage()->findChild<ReadingHomePage *>();
    ASSERT_TRUE(reading);
    e2e::click(reading->segmentButton(ReadingHomeSegment::history));
    CommunityHistoryPage *history = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        history = reading->findChild<CommunityHistoryPage *>();
        // An empty history counts as not ready yet, because first() below must not be called on an
        // empty list.
        return history && history->isVisible() && !history->isLoading() && !history->items().isEmpty();
    }, 20000));
    EXPECT_EQ(history->items().first().title, title);
    EXPECT_TRUE(e2e::waitNamed(history, title)) << "the history shows the work";
    e2e::windowPicture(*window, QStringLiteral("store-walk-history-") + tag);
}

// Two runs cover both languages and two presets without every pairing: English with warm_paper,
// Chinese with night_voyage.
INSTANTIATE_TEST_SUITE_P(Looks, StoreListingWalkTest,
                         ::testing::Values(Look{"warm_paper", false}, Look{"night_voyage", true}),
                         [](const ::testing::TestParamInfo<Look> &info) {
                             // Names the runs "warm_paper_en" and "night_voyage_zh"; GoogleTest
                             // needs these names to be unique within the suite.
                             return std::string(info.param.preset) + (info.param.chinese ? "_zh" : "_en");
                         });

} // namespace store_listing_walk_test
