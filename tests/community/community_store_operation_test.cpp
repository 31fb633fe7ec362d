/*
 * Runs an academy's store operations page against the fake back end, checking the request each
 * button sends, where the work's tile ends up, and what appears when a change or a load fails.
 * Every test signs in before it opens the page. Buttons are found by object names that end in the
 * work's id, which is looked up by title in the fake store. Operations are asynchronous, so a test
 * waits for operationFinished before it reads the last PUT from the request log.
 */
#include "community_detail_fixture.h"

#include "features/community/presentation/community_store_operation_page.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_managed_work_tile.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;

namespace {

class CommunityStoreOperationTest : public CommunityDetailFixture {
protected:
    // Waits twice: for the page to appear, then for its first load to end. That load may have
    // failed, so a test that depends on the outcome checks hasFailed() or the works.
    CommunityStoreOperationPage &openOps(const QString &id = QStringLiteral("c-qingdeng")) {
        boot(QSize(720, 900));
        navigator->router()->push(QStringLiteral("/community/") + id + QStringLiteral("/console/store-operations"));
        EXPECT_TRUE(waitUntil([&] { return pageOf<CommunityStoreOperationPage>() != nullptr; }));
        CommunityStoreOperationPage *shown = pageOf<CommunityStoreOperationPage>();
        EXPECT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
        return *shown;
    }
    static QPushButton *visibleButton(QWidget &page, const QString &name) { return visibleIn(page, name); }
    static QPushButton *button(QWidget &page, const QString &name) { return shownIn(page, name); }
    static bool shows(QWidget &page, const QString &name, const QString &text) {
        return waitUntil([&] {
            // Labels are fetched anew on each poll, because the page may replace them while it
            // updates. Several can share a name; one visible label with the exact text is enough.
            for (QLabel *label : page.findChildren<QLabel *>(name)) {
                if (label->isVisibleTo(&page) && label->text() == text) return true;
            }
            return false;
        });
    }
    bool finishes(CommunityStoreOperationPage &page, QPushButton *pressed) {
        // A button that was not found gives false, so the caller's ASSERT fails instead of the
        // click crashing.
        if (!pressed) return false;
        // The spy has to exist before the click, or a signal sent during the click would be
        // missed. The signal marks the end of the operation, not its success.
        QSignalSpy done(&page, &CommunityStoreOperationPage::operationFinished);
        pressed->click();
        return waitUntil([&] { return !done.isEmpty(); });
    }
    // Ids are read from the seeded data, not written into the tests. The first work with the title
    // wins, and an unknown title gives an empty string.
    QString workIdTitled(const QString &title) {
        for (const Json &item : backEnd.store().items) {
            if (json::readString(item, "title") == title) return json::readString(item, "id");
        }
        return {};
    }
    // Compared by member, whatever order they were written in.
    nlohmann::json sentBody(const QString &id) {
        // Reads the newest PUT for this work, so call it only after the operation has finished.
        return nlohmann::json::parse(backEnd.last(QStringLiteral("PUT"), QStringLiteral("/social/store/") + id).body.toStdString());
    }
};

TEST_F(CommunityStoreOperationTest, FlagsSendOnlyThemselvesAndAStatusChangeMovesTheTile) {
    signIn();
    CommunityStoreOperationPage &page = openOps();
    QStringList listed, delisted;
    for (const OnlineStoreWorkItem &work : page.works()) (work.status == QLatin1String("listed") ? listed : delisted) << work.title;
    EXPECT_EQ(listed.size(), 7);
    EXPECT_EQ(delisted, QStringList{QStringLiteral("旧稿")}) << "each work once, though a manager's listed page carries it too";
    EXPECT_TRUE(shows(page, QStringLiteral("community-store-operations-delisted"), QStringLiteral("Delisted (1)")));

    const QString id = workIdTitled(QStringLiteral("北窗"));
    ASSERT_TRUE(finishes(page, button(page, QStringLiteral("community-store-operations-daily-pick-") + id)));
    // The whole body is compared, so an extra member would fail. The pin request below therefore
    // proves that the flag set here is not sent again.
    EXPECT_EQ(sentBody(id), (nlohmann::json{{"reason", "管理台运营操作"}, {"isRecommended", true}}));
    ASSERT_TRUE(finishes(page, button(page, QStringLiteral("community-store-operations-pin-") + id)));
    EXPECT_EQ(sentBody(id), (nlohmann::json{{"reason", "管理台运营操作"}, {"isPinned", true}}));
    EXPECT_EQ(button(page, QStringLiteral("community-store-operations-pin-") + id)->text(), QStringLiteral("Unpin"));

    // Removes the GETs of the first load, so that the count below covers only what delisting
    // causes.
    backEnd.clearLog();
    ASSERT_TRUE(finishes(page, button(page, QStringLiteral("community-store-operations-delist-") + id)));
    EXPECT_EQ(sentBody(id), (nlohmann::json{{"reason", "管理台下架"}, {"status", "delisted"}}));
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store")).size(), 0) << "moved in place, not reloaded";
    ASSERT_NE(button(page, QStringLiteral("community-store-operations-relist-") + id), nullptr);
    // A delisted tile offers relisting and no longer pinning. The heading's count goes from 1 to
    // 2, as one work was delisted from the start.
    EXPECT_EQ(visibleButton(page, QStringLiteral("community-store-operations-pin-") + id), nullptr);
    ASSERT_NE(button(page, QStringLiteral("community-store-operations-relist-") + id), nullptr);
    EXPECT_TRUE(shows(page, QStringLiteral("community-store-operations-delisted"), QStringLiteral("Delisted (2)")));
    ASSERT_TRUE(finishes(page, button(page, QStringLiteral("community-store-operations-relist-") + id)));
    EXPECT_EQ(sentBody(id), (nlohmann::json{{"reason", "管理台重新上架"}, {"status", "listed"}}));
}

TEST_F(CommunityStoreOperationTest, OneOperationAtATimeAndRefusalsInTheReadersLanguage) {
    signIn();
    CommunityStoreOperationPage &page = openOps();
    const QString id = workIdTitled(QStringLiteral("北窗"));
    // Held at the server: every button of every tile waits.
    backEnd.script(QStringLiteral("PUT"), QStringLiteral("/social/store/") + id, {Reply::json(403, Json{{"error", "forbidden"}})});
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/social/store/") + id, true);
    // Clicked directly, because finishes() would wait for an answer that is being held back.
    button(page, QStringLiteral("community-store-operations-pin-") + id)->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(page.isBusy());
    int enabled = 0;
    for (QPushButton *found : page.findChildren<QPushButton *>()) {
        if (found->objectName().startsWith(QStringLiteral("community-store-operations-")) && found->isEnabled()) ++enabled;
    }
    EXPECT_EQ(enabled, 0);
    // Set up before the release, so that the end of the operation cannot slip past it.
    QSignalSpy done(&page, &CommunityStoreOperationPage::operationFinished);
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/social/store/") + id, false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    EXPECT_TRUE(snacks().contains(QStringLiteral("No permission to manage this work"))) << snacks().join('|').toStdString();
    // One PUT in all: a 403 is final and is not retried.
    EXPECT_EQ(backEnd.requests(QStringLiteral("PUT"), QStringLiteral("/social/store/") + id).size(), 1);

    // Known codes have a text in each language. An unknown code is shown in brackets, as in
    // "Action failed (boom)", and an empty one leaves the brackets out. A null Chinese text skips
    // that check.
    const QList<std::tuple<QString, const char *, const char *>> rows = {
        {QStringLiteral("forbidden"), "No permission to manage this work", "没有作品运营权限，请检查书院角色"},
        {QStringLiteral("store_item_not_found"), "Work is missing; refresh the list", "作品不存在或已被移除，请刷新列表"},
        {QStringLiteral("reason_required"), "An operation reason is required", "本次操作必须填写原因"},
        {QStringLiteral("boom"), "Action failed (boom)", nullptr},
        {QString(), "Action failed", nullptr},
    };
    for (const auto &[code, english, chinese] : rows) {
        EXPECT_EQ(communityStoreOperationFailureText(code), QString::fromUtf8(english));
        if (chinese) {
            // Ends with each row, so the next row's first check runs in English again.
            const LocaleScope zh{QStringLiteral("zh")};
            EXPECT_EQ(communityStoreOperationFailureText(code), QString::fromUtf8(chinese));
        }
    }
}

TEST_F(CommunityStoreOperationTest, AFailedLoadShowsRetryNotAPartialList) {
    signIn();
    // The first store request succeeds with no items and the second is refused. One good answer is
    // not enough: the page must report failure and keep no works.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store"), {Reply::json(200, Json{{"items", Json::array()}}), Reply::json(404, Json{{"error", "not_found"}})});
    CommunityStoreOperationPage &page = openOps();
    EXPECT_TRUE(page.hasFailed());
    EXPECT_TRUE(page.works().isEmpty());
    // Created after the first load has ended, so it records only the reload that the retry button
    // starts.
    QSignalSpy loaded(&page, &CommunityStoreOperationPage::loadFinished);
    QPushButton *retry = nullptr;
    // The failure panel shows one turn after the load ends.
    const bool offered = waitUntil([&] {
        for (QPushButton *found : page.findChildren<QPushButton *>()) {
            if (found->isVisibleTo(&page) && found->text() == appText(MessageKeys::communityRetryAction)) retry = found;
        }
        return retry != nullptr;
    });
    ASSERT_TRUE(offered);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }));
    EXPECT_FALSE(page.hasFailed());
    // Both scripted replies are used up, so the retry reads the seeded store: 7 listed works and 1
    // delisted.
    EXPECT_EQ(page.works().size(), 8);
}

} // namespace
