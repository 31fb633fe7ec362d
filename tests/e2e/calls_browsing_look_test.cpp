// The calls for works in the running program, signed in against the fake back end: from the
// person button's panel to the calls home, the members' calls with the filter open, a call's
// page and its comments, in each look.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "features/call_for_works/presentation/call_detail_page.h"
#include "features/call_for_works/presentation/call_home_page.h"
#include "features/call_for_works/presentation/call_list_page.h"
#include "test_support.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace calls_browsing_look_test {

using e2e::Look;

// No shared state here either: everything a run needs is built in the test body from the look it
// is given.
class CallsBrowsingLookTest : public ::testing::TestWithParam<Look> {};

TEST_P(CallsBrowsingLookTest, FromTheMinePageToACallsComments) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    // Picks the English or the Chinese wording for the look, so the work and chapter in the story
    // match the language of the interface in the pictures.
    const auto t = [&](const char *en, const char *zh) { return e2e::inLookLanguage(look, en, zh); };
    test::ContextStory story;
    const QString work = story.newWork(t("Lantern Harbour", "雾港夜航"));
    story.addChapter(work, t("The Letter", "旧信"), t("She opened the letter by the lamp.", "她在灯下拆开了那封旧信。"));
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    demo.applyLook(look.preset, look.chinese);

    QWidget *panel = e2e::openMineEntry(window, QStringLiteral("mine-calls-entry"));
    ASSERT_TRUE(panel);
    auto *home = qobject_cast<CallHomePage *>(e2e::waitObject(panel, QStringLiteral("call-home-page")));
    ASSERT_TRUE(home);
    // Loading can also end in an error, so the next line checks for a message. That message is
    // only dereferenced when the check fails, which is when there is one to print.
    ASSERT_TRUE(test::waitUntil([&] { return !home->isLoading(); }, 20000));
    ASSERT_FALSE(home->errorMessage()) << home->errorMessage()->toStdString();
    EXPECT_FALSE(home->items(CallHomeSection::aggregated).isEmpty());
    EXPECT_FALSE(home->items(CallHomeSection::community).isEmpty());
    // The panel slides in first.
    test::waitUntil([] { return false; }, 800);
    e2e::windowPicture(*window, QStringLiteral("calls-") + tag + QStringLiteral("-home"));

    e2e::click(e2e::waitObject(home, QStringLiteral("call-home-more-community")));
    auto *list = qobject_cast<CallListPage *>(e2e::waitObject(panel, QStringLiteral("call-list-page")));
    ASSERT_TRUE(list);
    // The genres are waited for as well as the list, because the filter option clicked below is
    // chosen by its position, 0, and needs at least one genre to exist.
    ASSERT_TRUE(test::waitUntil([&] { return !list->isLoading() && !list->dictionary().genres.isEmpty(); }, 20000));
    e2e::click(e2e::waitObject(list, QStringLiteral("call-filter-toggle")));
    e2e::click(e2e::waitObject(list, QStringLiteral("call-filter-genre-0")));
    e2e::windowPicture(*window, QStringLiteral("calls-") + tag + QStringLiteral("-list-filter"));

    QWidget *card = e2e::waitObject(list, QStringLiteral("call-card-call-p2"));
    ASSERT_TRUE(card);
    auto *surface = card->findChild<CallSurfaceCard *>();
    ASSERT_TRUE(surface);
    // The signal is emitted directly instead of clicking with the mouse, so the step doesn't
    // depend on where the card lies in the list or whether it is scrolled into view.
    emit surface->tapped();
    auto *detail = qobject_cast<CallDetailPage *>(e2e::waitObject(panel, QStringLiteral("call-detail-page")));
    ASSERT_TRUE(detail);
    ASSERT_TRUE(test::waitUntil([&] { return !detail->isLoading(); }, 20000));
    // The end of loading does not by itself mean that a call was found, so the item is checked
    // before the picture is taken.
    ASSERT_TRUE(detail->item());
    e2e::windowPicture(*window, QStringLiteral("calls-") + tag + QStringLiteral("-detail"));

    e2e::click(e2e::waitObject(detail, QStringLiteral("call-detail-comments")));
    // The comments are looked for from the window, not from the detail page whose button opens
    // them. The pause after it lets the panel settle before the picture.
    ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("call-comments-panel")));
    test::waitUntil([] { return false; }, 500);
    e2e::windowPicture(*window, QStringLiteral("calls-") + tag + QStringLiteral("-comments"));
}

INSTANTIATE_TEST_SUITE_P(Looks, CallsBrowsingLookTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace calls_browsing_look_test
