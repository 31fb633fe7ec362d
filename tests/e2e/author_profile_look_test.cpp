// The author pages in the running program, signed in as the demo writer against the fake back
// end: from the person button's panel through one of the writer's store works to their own page, its tabs and a new cover chosen from
// the presets, then another author's page from the following tab (follow, message, share, the
// whole followers list), and the feed of the followed authors under Read, in each look.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "features/community/presentation/community_follow_page.h"
#include "features/online_store/presentation/author_profile_cover.h"
#include "features/online_store/presentation/author_profile_page.h"
#include "features/online_store/presentation/community_author_follow_page.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_ink_box.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace inkvale;

namespace author_profile_look_test {

using e2e::Look;

// Each instance carries one Look. The fixture holds no state, so everything a run needs is built
// inside the test body.
class AuthorProfileLookTest : public ::testing::TestWithParam<Look> {};

// Polls the panel until a visible page has this author's profile and its lists are in, and gives
// null when the limit passes first. Callers therefore assert on the result. The author id matters
// because the writer's own page and another author's page can both be in the panel's widget tree.
CommunityAuthorProfilePage *loadedProfile(QWidget *panel, const QString &authorId) {
    CommunityAuthorProfilePage *page = nullptr;
    test::waitUntil(
        [&] {
            // Cleared on every poll, so a page matched earlier but since hidden or reloading is
            // not returned.
            page = nullptr;
            for (auto *shown : panel->findChildren<CommunityAuthorProfilePage *>()) {
                // The profile is tested before its id is read, because a page still loading may
                // have none.
                if (shown->isVisible() && shown->profile() && shown->profile()->authorId == authorId && !shown->areListsLoading()) {
                    page = shown;
                }
            }
            return page != nullptr;
        },
        20000);
    return page;
}

// Looks once and does not wait, so callers poll it. The text must match in full, and a hidden
// snack bar left in the tree does not count.
bool snackSays(QWidget *window, const QString &text) {
    for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) {
        if (label->isVisible() && label->text() == text) return true;
    }
    return false;
}

// Goes through all top-level widgets, not just the main window, so a button in a separate dialog
// is found too. The first visible match wins; a prefix is enough where the caller does not care
// which tile it gets.
QAbstractButton *shownButtonStartingWith(const QString &prefix) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
            if (button->objectName().startsWith(prefix) && button->isVisible()) return button;
        }
    }
    return nullptr;
}

// The steps form one journey and depend on their order: each starts on the page the last one left
// open. A fatal assertion ends the journey, while an EXPECT lets it go on.
TEST_P(AuthorProfileLookTest, OwnPageTabsCoverAndAnotherAuthor) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    test::ContextStory story;
    const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
    story.addChapter(work, QStringLiteral("The Letter"), QStringLiteral("She opened the letter by the lamp."));
    // Declared before the session that takes it by reference. Locals are destroyed in reverse
    // order, so the session goes first and the back end outlives it.
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    // The store is filled before the program starts, so its first requests already find the demo
    // authors and works.
    backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    demo.applyLook(look.preset, look.chinese);

    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-user")));
    QWidget *panel = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    ASSERT_TRUE(panel);
    // One of the writer's store works, as its link opens it, then its author line.
    e2e::click(e2e::waitObject(panel, QStringLiteral("mine-reading-entry")));
    auto *navigator = panel->findChild<AppNavigatorView *>();
    ASSERT_TRUE(navigator);
    navigator->router()->push(QStringLiteral("/work/s-001"));
    // The cast gives null both for a missing widget and for one of another type, so the one
    // assertion below covers both.
    auto *author = qobject_cast<SharedInkBox *>(e2e::waitObject(panel, QStringLiteral("online-work-detail-author")));
    ASSERT_TRUE(author);
    e2e::click(author);
    CommunityAuthorProfilePage *own = loadedProfile(panel, QStringLiteral("u-1001"));
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->_isOwnProfile());
    ASSERT_TRUE(e2e::waitObject(own, QStringLiteral("community-author-profile-edit")));
    ASSERT_TRUE(e2e::waitObject(own, QStringLiteral("author-numeric-id-copy")));
    // The panel slides in first.
    test::waitUntil([] { return false; }, 800);
    e2e::windowPicture(*window, QStringLiteral("author-profile-") + tag + QStringLiteral("-own"));

    // The followers, scrolled as far as they go.
    e2e::click(own->tabTrack()->segments().at(3));
    // Waiting for a row first means the scroll bar's maximum below is read with the list's rows in
    // place.
    ASSERT_TRUE(e2e::waitObject(own, QStringLiteral("author-follow-cell-u-2003")));
    own->scroll()->verticalScrollBar()->setValue(own->scroll()->verticalScrollBar()->maximum());
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("author-profile-") + tag + QStringLiteral("-followers"));
    // Back to the top, so the later pictures show the header with its cover again.
    own->scroll()->verticalScrollBar()->setValue(0);

    // A new cover from the presets: stored, saved on the account, shown at once.
    QAbstractButton *preset = nullptr;
    // The menu's entry, then the presets; the preset tile to choose.
    const auto openPresets = [&] {
        e2e::click(own->menuButton());
        ASSERT_TRUE(test::waitUntil([&] { return own->menu() != nullptr; }));
        QAction *changeCover = nullptr;
        for (QAction *action : own->menu()->actions()) {
            if (action->objectName() == QLatin1String("community-author-profile-change-cover")) changeCover = action;
        }
        ASSERT_TRUE(changeCover);
        own->menu()->close();
        // The action is triggered directly after the menu closes, so this relies on close()
        // leaving the menu's actions alive.
        changeCover->trigger();
        e2e::click(e2e::waitObject(window, QStringLiteral("coverPickerPresets")));
        // Cleared so that a second call waits for a tile of the newly opened picker instead of
        // keeping the one from the first.
        preset = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (preset = shownButtonStartingWith(QStringLiteral("cover-preset-"))) != nullptr; }));
    };
    openPresets();
    ASSERT_TRUE(preset);
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("author-profile-") + tag + QStringLiteral("-cover-presets"));
    // Once, the account refuses the new cover: the author is told and the cover stays.
    const bool refusedOnce = look.preset == std::string("warm_paper") && !look.chinese;
    if (refusedOnce) {
        // Scripted before the click, since the reply has to be waiting when the request arrives.
        // It holds one answer, so the second attempt below is served normally.
        backEnd.script(QStringLiteral("PATCH"), QStringLiteral("/user/profile"),
                       {test::FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("拒绝。"))});
        e2e::click(preset);
        ASSERT_TRUE(test::waitUntil([&] { return snackSays(window, appText(MessageKeys::communityAuthorProfileLoadFailed)); }, 20000));
        // The writer starts without a cover. That is also what lets the later wait for any
        // coverUrl prove that the new one was saved.
        EXPECT_FALSE(own->profile()->coverUrl.has_value());
        openPresets();
        ASSERT_TRUE(preset);
    }
    e2e::click(preset);
    ASSERT_TRUE(test::waitUntil([&] { return own->profile() && own->profile()->coverUrl.has_value(); }, 20000));
    QStringList savedCovers;
    for (const test::FakeRequest &request : backEnd.requests(QStringLiteral("PATCH"), QStringLiteral("/user/profile"))) {
        // Profile updates that carry no coverUrl are passed over, so only cover changes are
        // counted.
        if (const std::optional<QString> cover = request.text("coverUrl")) savedCovers << *cover;
    }
    // The refused request is recorded as well: English warm_paper gives one refused and one
    // accepted, 2 in all, and every other look gives 1.
    EXPECT_EQ(savedCovers.size(), refusedOnce ? 2 : 1);
    EXPECT_EQ(savedCovers.last(), *own->profile()->coverUrl);
    auto *cover = own->header()->findChild<AuthorProfileCover *>(QStringLiteral("community-author-cover"));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->pictureAddress(), own->profile()->coverUrl);
    // The address can be set before the picture itself has loaded, hence a second wait. The cover
    // is looked up afresh on each poll, so the check still holds if the header has replaced its
    // widget.
    ASSERT_TRUE(test::waitUntil([&] {
        auto *shown = own->header()->findChild<AuthorProfileCover *>(QStringLiteral("community-author-cover"));
        return shown && shown->hasPicture();
    }));
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("author-profile-") + tag + QStringLiteral("-new-cover"));

    // Another author, from whom the writer follows.
    e2e::click(own->tabTrack()->segments().at(2));
    auto *cell = qobject_cast<SharedInkBox *>(e2e::waitObject(own, QStringLiteral("author-follow-cell-u-1002")));
    ASSERT_TRUE(cell);
    // The signal is emitted directly, so the step does not depend on the row being scrolled into
    // view.
    emit cell->tapped();
    CommunityAuthorProfilePage *other = loadedProfile(panel, QStringLiteral("u-1002"));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->_isOwnProfile());
    ASSERT_TRUE(e2e::waitObject(other, QStringLiteral("community-author-profile-follow")));
    ASSERT_TRUE(e2e::waitObject(other, QStringLiteral("community-author-profile-message")));
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("author-profile-") + tag + QStringLiteral("-other"));

    // Message: the conversation with this author; back to the page.
    e2e::click(e2e::waitObject(other, QStringLiteral("community-author-profile-message")));
    ASSERT_TRUE(test::waitUntil([&] { return navigator->router()->currentLocation().startsWith(QStringLiteral("/messages/private/u-1002")); }))
        << navigator->router()->currentLocation().toStdString();
    navigator->router()->pop();
    // Fetched again after every pop instead of reusing the old pointer, which also waits until the
    // page is visible and loaded once more.
    other = loadedProfile(panel, QStringLiteral("u-1002"));
    ASSERT_TRUE(other);

    // Share: the share page of this profile.
    e2e::click(other->menuButton());
    ASSERT_TRUE(test::waitUntil([&] { return other->menu() != nullptr; }));
    QAction *share = nullptr;
    for (QAction *action : other->menu()->actions()) {
        if (action->objectName() == QLatin1String("community-author-profile-share")) share = action;
    }
    ASSERT_TRUE(share);
    other->menu()->close();
    share->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return navigator->router()->currentState().name == QLatin1String("entity-share"); }))
        << navigator->router()->currentLocation().toStdString();
    // The share page is told what to share through its path query parameter, so the route name
    // alone would not show that it is this author.
    EXPECT_EQ(navigator->router()->currentState().queryParameters.value(QStringLiteral("path")), QStringLiteral("/community-author/u-1002"));
    navigator->router()->pop();
    other = loadedProfile(panel, QStringLiteral("u-1002"));
    ASSERT_TRUE(other);

    // The followers on a page of their own; the writer's row has no button.
    e2e::click(other->tabTrack()->segments().at(3));
    e2e::click(e2e::waitObject(other, QStringLiteral("community-author-followers-all")));
    CommunityAuthorFollowPage *list = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        list = nullptr;
        for (auto *shown : panel->findChildren<CommunityAuthorFollowPage *>()) {
            if (shown->isVisible() && !shown->isLoading()) list = shown;
        }
        return list != nullptr;
    }, 20000));
    // The row has to be there first; otherwise the missing button checked next could simply mean a
    // missing row.
    ASSERT_TRUE(e2e::waitObject(list, QStringLiteral("community-author-follow-row-u-1001")));
    EXPECT_FALSE(list->followButtonOf(QStringLiteral("u-1001")));
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("author-profile-") + tag + QStringLiteral("-follow-list"));
    navigator->router()->pop();
    other = loadedProfile(panel, QStringLiteral("u-1002"));
    ASSERT_TRUE(other);

    // Follow and back again: each time the button shows what the server now holds.
    for (int tap = 0; tap < 2; ++tap) {
        auto *follow = qobject_cast<QPushButton *>(e2e::waitObject(other, QStringLiteral("community-author-profile-follow")));
        ASSERT_TRUE(follow);
        const bool wasFollowed = other->profile()->isFollowed;
        e2e::click(follow);
        // Both conditions are needed: the flag must have flipped and the request must have
        // finished, so a change shown ahead of the reply does not pass.
        ASSERT_TRUE(test::waitUntil([&] { return !other->isFollowBusy() && other->profile()->isFollowed != wasFollowed; }, 20000));
        follow = qobject_cast<QPushButton *>(e2e::waitObject(other, QStringLiteral("community-author-profile-follow")));
        // The label names what the next tap would do, not the present state: after unfollowing it
        // reads Follow, after following it reads Unfollow.
        EXPECT_EQ(follow->text(), appText(wasFollowed ? MessageKeys::communityAuthorFollow : MessageKeys::communityAuthorUnfollow));
        EXPECT_EQ(follow->accessibleName(), follow->text());
    }

    // Read, then the Following segment: the followed authors' works under the totals.
    for (int pops = 0; pops < 4 && navigator->router()->currentState().name != QLatin1String("mine-reading"); ++pops) {
        navigator->router()->pop();
    }
    ASSERT_EQ(navigator->router()->currentState().name, QStringLiteral("mine-reading"));
    QWidget *segment = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (segment = e2e::shownObject(panel, QStringLiteral("reading-home-segment-1"))) != nullptr; }));
    e2e::click(segment);
    CommunityFollowPage *feed = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        feed = nullptr;
        for (auto *shown : panel->findChildren<CommunityFollowPage *>()) {
            // An empty feed keeps the wait going, so the picture is sure to show works and not a
            // blank list.
            if (shown->isVisible() && !shown->isLoading() && !shown->items().isEmpty()) feed = shown;
        }
        return feed != nullptr;
    }, 20000));
    EXPECT_EQ(feed->activeTab(), CommunityFollowTab::authors);
    EXPECT_GE(feed->authorsTotal(), 1);
    ASSERT_TRUE(e2e::waitObject(feed, QStringLiteral("community-follow-summary")));
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("author-profile-") + tag + QStringLiteral("-feed"));
}

// Runs the whole journey once per look, each time with its own story, back end and session, so no
// follow or cover carries over through them.
INSTANTIATE_TEST_SUITE_P(Looks, AuthorProfileLookTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace author_profile_look_test
