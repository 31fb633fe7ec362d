// Posting a call in the running program, signed in as the writer against the fake back end:
// from the calls home's publish button to the form with its organization banner, the posted
// call's page, the call among my calls, and the organization page opened from the banner, in
// each look.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "features/call_for_works/presentation/call_detail_page.h"
#include "features/call_for_works/presentation/call_home_page.h"
#include "features/call_for_works/presentation/call_mine_page.h"
#include "features/call_for_works/presentation/call_publish_page.h"
#include "features/call_for_works/presentation/publisher_organization_page.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace inkvale;

namespace calls_publishing_look_test {

// Scrolls the page's column to its end, for the part below the fold.
void scrollToEnd(QWidget *page) {
    // A failed assertion returns from this helper only, so the caller goes on to its next picture,
    // though the test still ends as failed. ASSERT macros also need the function to return void.
    auto *scaffold = page->findChild<SharedFeatureScaffold *>();
    ASSERT_TRUE(scaffold);
    QScrollBar *bar = scaffold->scrollArea()->verticalScrollBar();
    // The maximum is the one the bar has at this moment. Content that grows afterwards would leave
    // the view short of the end, which is why both callers pause before scrolling.
    bar->setValue(bar->maximum());
    // The predicate never holds, so the wait runs for its whole 300 and serves as a pause in which
    // the scrolled page can repaint. The result is dropped for that reason; the same idiom comes
    // before the pictures below.
    test::waitUntil([] { return false; }, 300);
}

using e2e::Look;

// The parameter is the look, and the test body builds its own story, back end and session for it,
// so a run does not build on the call posted in another look.
class CallsPublishingLookTest : public ::testing::TestWithParam<Look> {};

TEST_P(CallsPublishingLookTest, PostACallSeeItAmongMineAndOpenTheOrganization) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    // Picks the English or the Chinese text by the look's language. Text that is typed and later
    // compared must come from the same call, as the title does.
    const auto t = [&](const char *en, const char *zh) { return e2e::inLookLanguage(look, en, zh); };
    // Locals are destroyed in reverse order: the session goes first, then the back end it was
    // built on, then the story. Keep the three declarations in this order.
    test::ContextStory story;
    const QString work = story.newWork(t("Lantern Harbour", "雾港夜航"));
    story.addChapter(work, t("The Letter", "旧信"), t("She opened the letter by the lamp.", "她在灯下拆开了那封旧信。"));
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    // Applied before the first click, so the pages opened below are built in the look that the
    // picture names carry.
    demo.applyLook(look.preset, look.chinese);

    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-user")));
    QWidget *panel = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    ASSERT_TRUE(panel);
    e2e::click(e2e::waitObject(panel, QStringLiteral("mine-calls-entry")));
    auto *home = qobject_cast<CallHomePage *>(e2e::waitObject(panel, QStringLiteral("call-home-page")));
    ASSERT_TRUE(home);
    // Opening the page and loading it are separate waits: the page object exists before its answer
    // has come.
    ASSERT_TRUE(test::waitUntil([&] { return !home->isLoading(); }, 20000));
    e2e::click(e2e::waitEnabled(home, QStringLiteral("call-home-publish")));
    auto *form = qobject_cast<CallPublishPage *>(e2e::waitObject(panel, QStringLiteral("call-publish-page")));
    ASSERT_TRUE(form);
    // The banner is looked for only after the form's organization state has settled; asked
    // earlier, the form might not yet know which banner to show.
    ASSERT_TRUE(test::waitUntil([&] { return form->isOrganizationSettled(); }, 20000));
    ASSERT_TRUE(e2e::waitObject(form, QStringLiteral("callPublishOrgBanner"))) << "the writer's pending banner did not show";
    // Kept in a variable because the posted call's page and the list of my calls are both checked
    // against it.
    const QString title = t("Harbour night stories", "雾港夜话短篇征集");
    form->findChild<QLineEdit *>(QStringLiteral("callPublishTitle"))->setText(title);
    form->findChild<QPlainTextEdit *>(QStringLiteral("callPublishSummary"))
        ->setPlainText(t("Short stories of ten to thirty thousand words set in the harbour at night.",
                         "征集以雾港夜晚为背景的一万至三万字短篇。"));
    form->findChild<QLineEdit *>(QStringLiteral("callPublishGenres"))->setText(t("Mystery, Urban", "悬疑, 都市"));
    form->findChild<QLineEdit *>(QStringLiteral("callPublishMinWordCount"))->setText(QStringLiteral("10000"));
    form->findChild<QLineEdit *>(QStringLiteral("callPublishMaxWordCount"))->setText(QStringLiteral("30000"));
    // Counted from today, so the deadline stays in the future whenever the test runs: a run on the
    // 1st gives midnight at the start of the 31st in a month of 31 days.
    form->deadlineField()->setDeadline(QDateTime(QDate::currentDate().addDays(30), QTime(0, 0)));
    test::waitUntil([] { return false; }, 800);
    e2e::windowPicture(*window, QStringLiteral("calls-publish-") + tag + QStringLiteral("-form"));
    scrollToEnd(form);
    e2e::windowPicture(*window, QStringLiteral("calls-publish-") + tag + QStringLiteral("-form-end"));

    e2e::click(e2e::waitEnabled(form, QStringLiteral("callPublishSubmit")));
    auto *detail = qobject_cast<CallDetailPage *>(e2e::waitObject(panel, QStringLiteral("call-detail-page")));
    ASSERT_TRUE(detail);
    // Not loading is no proof of success, since a load can end without a call. The item is
    // required too, because the next line dereferences it.
    ASSERT_TRUE(test::waitUntil([&] { return !detail->isLoading() && detail->item(); }, 20000));
    EXPECT_EQ(detail->item()->title, title);
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("calls-publish-") + tag + QStringLiteral("-posted"));

    auto *navigator = panel->findChild<AppNavigatorView *>();
    ASSERT_TRUE(navigator);
    navigator->router()->push(QStringLiteral("/calls/mine"));
    auto *mine = qobject_cast<CallMinePage *>(e2e::waitObject(panel, QStringLiteral("call-mine-page")));
    ASSERT_TRUE(mine);
    // The tab can still be null on early turns, so it is tested before isLoading is asked; the &&
    // keeps the second call from running on null.
    ASSERT_TRUE(test::waitUntil([&] { return mine->tab(CallMineTabKind::posts) && !mine->tab(CallMineTabKind::posts)->isLoading(); }, 20000));
    const QList<CallItem> &posts = mine->tab(CallMineTabKind::posts)->items();
    // Must stay fatal and ahead of constFirst, which may not be called on an empty list. The check
    // after it also expects the new call in first place, not merely somewhere in the list.
    ASSERT_FALSE(posts.isEmpty());
    EXPECT_EQ(posts.constFirst().title, title);
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("calls-publish-") + tag + QStringLiteral("-mine"));

    // Back to a fresh form, whose banner leads to the organization page.
    navigator->router()->push(QStringLiteral("/calls/publish"));
    auto *again = qobject_cast<CallPublishPage *>(e2e::waitObject(panel, QStringLiteral("call-publish-page")));
    ASSERT_TRUE(again);
    e2e::click(e2e::waitEnabled(again, QStringLiteral("callPublishOrgAction")));
    auto *organization =
        qobject_cast<PublisherOrganizationPage *>(e2e::waitObject(panel, QStringLiteral("publisher-organization-page")));
    ASSERT_TRUE(organization);
    ASSERT_TRUE(test::waitUntil([&] { return !organization->isLoading() && organization->organization(); }, 20000));
    // Not fatal, so the organization pictures are still taken when the history row is missing.
    EXPECT_TRUE(e2e::waitObject(organization, QStringLiteral("publisherOrganizationRequest-1"))) << "the rejected request is not in the history";
    test::waitUntil([] { return false; }, 800);
    e2e::windowPicture(*window, QStringLiteral("calls-publish-") + tag + QStringLiteral("-organization"));
    scrollToEnd(organization);
    e2e::windowPicture(*window, QStringLiteral("calls-publish-") + tag + QStringLiteral("-organization-end"));

    // The account-security page offers the same page.
    navigator->router()->push(QStringLiteral("/user/security"));
    QWidget *entry = e2e::waitEnabled(panel, QStringLiteral("user-security-entry-call.publisher-organization"));
    ASSERT_TRUE(entry) << "the account-security page has no publisher-organization entry";
    EXPECT_EQ(entry->accessibleName().isEmpty(), false);
    e2e::click(entry);
    // The page opened from the banner may still exist beneath the current one, so finding an
    // organization page is not enough: it must be a different object. The router's current page
    // may be that page itself or a widget holding it, hence the cast first and the child search
    // second.
    ASSERT_TRUE(test::waitUntil([&] {
        QWidget *current = navigator->router()->currentPage();
        auto *shown = qobject_cast<PublisherOrganizationPage *>(current);
        if (!shown && current) shown = current->findChild<PublisherOrganizationPage *>();
        return shown && shown != organization;
    }, 20000)) << "the entry did not open the organization page";
}

INSTANTIATE_TEST_SUITE_P(Looks, CallsPublishingLookTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace calls_publishing_look_test
