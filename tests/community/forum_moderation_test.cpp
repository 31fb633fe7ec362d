/*
 * Opens the forum moderation desk of an academy through its console route and presses its approve
 * and reject buttons, then compares the page's articles with the requests that reached the fake
 * back end. openDesk() boots the app and waits out the first load; later loads and decisions are
 * awaited through the page's signals. Each spy is created before the answer it waits for can
 * arrive, since a signal sent earlier would be missed.
 */
#include "community_detail_fixture.h"

#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/forum_moderation_page.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;

namespace {

class ForumModerationTest : public CommunityDetailFixture {
protected:
    void SetUp() override {
        CommunityDetailFixture::SetUp();
        backEnd.forum().seedDemo(QDateTime::currentMSecsSinceEpoch());
    }
    // Waits in two steps, first for the page and then for the end of its load. A failed load ends
    // the wait as well, so callers check hasFailed() for themselves.
    ForumModerationPage &openDesk(const QString &id = QStringLiteral("c-qingdeng")) {
        boot(QSize(720, 900));
        navigator->router()->push(QStringLiteral("/community/") + id + QStringLiteral("/console/forum-moderation"));
        EXPECT_TRUE(waitUntil([&] { return pageOf<ForumModerationPage>() != nullptr; }));
        ForumModerationPage *shown = pageOf<ForumModerationPage>();
        EXPECT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
        return *shown;
    }
    static QPushButton *visibleButton(QWidget &page, const QString &name) { return visibleIn(page, name); }
    static QPushButton *button(QWidget &page, const QString &name) { return shownIn(page, name); }
    static QString statusOf(const ForumModerationPage &page, const QString &id) {
        for (const ForumArticleItem &article : page.articles()) {
            if (article.id == id) return forumArticleStatusWireName(article.status);
        }
        return QStringLiteral("<none>");
    }
};

TEST_F(ForumModerationTest, EveryForumIsReadWithHiddenArticlesAndADecisionMovesItsCardOnce) {
    signIn();
    ForumModerationPage &page = openDesk();
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/social/forum/f-qingdeng/articles")).queryValues(QStringLiteral("includeHidden")),
              QStringList{QStringLiteral("true")});
    EXPECT_EQ(statusOf(page, QStringLiteral("a-qd-hidden")), QStringLiteral("hidden")) << "hidden articles are listed";
    // Archived reads as waiting, but sits among the handled ones without buttons.
    EXPECT_EQ(visibleButton(page, QStringLiteral("forum-moderation-approve-a-qd-archived")), nullptr);
    ASSERT_NE(button(page, QStringLiteral("forum-moderation-approve-a-qd-submitted")), nullptr);

    // Held at the server: a second press sends nothing.
    const QString path = FakeBackEnd::basePath + QStringLiteral("/social/forum/articles/a-qd-submitted");
    // Holding the reply keeps the decision in flight while the second press is tried. The hold
    // takes the full path with basePath, whereas the request lookups take the path without it.
    backEnd.server().setHeld(path, true);
    button(page, QStringLiteral("forum-moderation-reject-a-qd-submitted"))->click();
    // One held request proves that the first press has reached the server before the button is
    // looked at again.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // Looked up anew, because the first press may have rebuilt the card with its buttons.
    QPushButton *again = button(page, QStringLiteral("forum-moderation-reject-a-qd-submitted"));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isEnabled());
    // Qt ignores click() on a disabled button; the request count below confirms that nothing was
    // sent.
    again->click();
    QSignalSpy decided(&page, &ForumModerationPage::decisionFinished);
    // The hold is lifted before the release, so later requests to this path are not caught again.
    backEnd.server().setHeld(path, false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !decided.isEmpty(); }));
    EXPECT_EQ(backEnd.requests(QStringLiteral("PUT"), QStringLiteral("/social/forum/articles/a-qd-submitted")).size(), 1);
    EXPECT_EQ(statusOf(page, QStringLiteral("a-qd-submitted")), QStringLiteral("rejected")) << "kept in the list, no reload";
    // The wait's result is ignored because the next line makes the actual check. The article's
    // status is already changed at this point, while its button may take longer to leave the view.
    waitUntil([&] { return visibleButton(page, QStringLiteral("forum-moderation-reject-a-qd-submitted")) == nullptr; }, 2000);
    EXPECT_EQ(visibleButton(page, QStringLiteral("forum-moderation-reject-a-qd-submitted")), nullptr);
}

TEST_F(ForumModerationTest, AnyFailureEmptiesTheListAndARefusedDecisionChangesNothing) {
    // Signed out, hidden articles are not the reader's: the retry text.
    ForumModerationPage &signedOut = openDesk();
    EXPECT_TRUE(signedOut.hasFailed());
    EXPECT_TRUE(signedOut.articles().isEmpty());

    signIn();
    QSignalSpy loaded(&signedOut, &ForumModerationPage::loadFinished);
    // Reloads the page that failed instead of opening a new one, so it also shows that a success
    // clears the failure. Despite its name, signedOut has a signed-in viewer from here on.
    detachTask(&signedOut, signedOut.load());
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }));
    ASSERT_FALSE(signedOut.hasFailed());

    backEnd.script(QStringLiteral("PUT"), QStringLiteral("/social/forum/articles/a-qd-submitted"), {Reply::json(403, Json{{"error", "forbidden"}})});
    QSignalSpy decided(&signedOut, &ForumModerationPage::decisionFinished);
    button(signedOut, QStringLiteral("forum-moderation-approve-a-qd-submitted"))->click();
    // The signal is sent for a refused decision too, so it marks the end of the attempt and not
    // its success.
    ASSERT_TRUE(waitUntil([&] { return !decided.isEmpty(); }));
    // Still submitted: the status moves only once the server has agreed.
    EXPECT_EQ(statusOf(signedOut, QStringLiteral("a-qd-submitted")), QStringLiteral("submitted"));
    EXPECT_TRUE(snacks().contains(appText(MessageKeys::communityOperationFailed))) << snacks().join('|').toStdString();

    // An academy without forums.
    navigator->router()->pop();
    ForumModerationPage &none = openDesk(QStringLiteral("c-without-forums"));
    // With no forums there is nothing to list, which must stay distinct from a failed load.
    EXPECT_FALSE(none.hasFailed());
    EXPECT_TRUE(none.articles().isEmpty());
}

} // namespace
