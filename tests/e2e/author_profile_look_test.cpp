// The author pages in the running program, signed in as the demo writer against the fake back
// end: from the person button's panel through one of the writer's store works to their own page, its tabs and a new cover chosen from
// the presets, then another author's page from the following tab, in each look.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "features/online_store/presentation/author_profile_cover.h"
#include "features/online_store/presentation/author_profile_page.h"
#include "shared/presentation/shared_ink_box.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace inkvale;

namespace author_profile_look_test {

using e2e::Look;

class AuthorProfileLookTest : public ::testing::TestWithParam<Look> {};

CommunityAuthorProfilePage *loadedProfile(QWidget *panel, const QString &authorId) {
    CommunityAuthorProfilePage *page = nullptr;
    test::waitUntil(
        [&] {
            page = nullptr;
            for (auto *shown : panel->findChildren<CommunityAuthorProfilePage *>()) {
                if (shown->isVisible() && shown->profile() && shown->profile()->authorId == authorId && !shown->areListsLoading()) {
                    page = shown;
                }
            }
            return page != nullptr;
        },
        20000);
    return page;
}

QAbstractButton *shownButtonStartingWith(const QString &prefix) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
            if (button->objectName().startsWith(prefix) && button->isVisible()) return button;
        }
    }
    return nullptr;
}

TEST_P(AuthorProfileLookTest, OwnPageTabsCoverAndAnotherAuthor) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    test::ContextStory story;
    const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
    story.addChapter(work, QStringLiteral("The Letter"), QStringLiteral("She opened the letter by the lamp."));
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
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
    ASSERT_TRUE(e2e::waitObject(own, QStringLiteral("author-follow-cell-u-2003")));
    own->scroll()->verticalScrollBar()->setValue(own->scroll()->verticalScrollBar()->maximum());
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("author-profile-") + tag + QStringLiteral("-followers"));
    own->scroll()->verticalScrollBar()->setValue(0);

    // A new cover from the presets: stored, saved on the account, shown at once.
    e2e::click(own->menuButton());
    ASSERT_TRUE(test::waitUntil([&] { return own->menu() != nullptr; }));
    QAction *changeCover = nullptr;
    for (QAction *action : own->menu()->actions()) {
        if (action->objectName() == QLatin1String("community-author-profile-change-cover")) changeCover = action;
    }
    ASSERT_TRUE(changeCover);
    own->menu()->close();
    changeCover->trigger();
    e2e::click(e2e::waitObject(window, QStringLiteral("coverPickerPresets")));
    QAbstractButton *preset = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (preset = shownButtonStartingWith(QStringLiteral("cover-preset-"))) != nullptr; }));
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("author-profile-") + tag + QStringLiteral("-cover-presets"));
    e2e::click(preset);
    ASSERT_TRUE(test::waitUntil([&] { return own->profile() && own->profile()->coverUrl.has_value(); }, 20000));
    QStringList savedCovers;
    for (const test::FakeRequest &request : backEnd.requests(QStringLiteral("PATCH"), QStringLiteral("/user/profile"))) {
        if (const std::optional<QString> cover = request.text("coverUrl")) savedCovers << *cover;
    }
    EXPECT_EQ(savedCovers, QStringList{*own->profile()->coverUrl});
    auto *cover = own->header()->findChild<AuthorProfileCover *>(QStringLiteral("community-author-cover"));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->pictureAddress(), own->profile()->coverUrl);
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
    emit cell->tapped();
    CommunityAuthorProfilePage *other = loadedProfile(panel, QStringLiteral("u-1002"));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->_isOwnProfile());
    ASSERT_TRUE(e2e::waitObject(other, QStringLiteral("community-author-profile-follow")));
    ASSERT_TRUE(e2e::waitObject(other, QStringLiteral("community-author-profile-message")));
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("author-profile-") + tag + QStringLiteral("-other"));
}

INSTANTIATE_TEST_SUITE_P(Looks, AuthorProfileLookTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace author_profile_look_test
