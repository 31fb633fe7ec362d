/*
 * Drives the review queue of an academy and the writer's own list of submissions as real pages
 * against a fake back end, and checks the plain functions behind them for order and display. A
 * page test signs in, opens a page by its location, waits for the load to end, then clicks widgets
 * found by object name and looks at the requests the back end recorded. Page and back end work
 * asynchronously, so a click is followed by a wait for its effect before anything is compared.
 * Scripted replies stand in for refusals and server errors.
 */
#include "features/community/presentation/community_detail_chrome.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "features/submission/presentation/my_submissions_page.h"
#include "features/submission/presentation/review_community_page.h"
#include "features/submission/presentation/submission_reading_preview_page.h"
#include "features/submission/presentation/submission_status_visuals.h"
#include "shared/presentation/shared_managed_work_tile.h"

#include "submission_pages_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// The time is the hour and minute in UTC on one fixed day, such as "10:00", so items differ in
// order by that part alone.
SubmissionItem itemAt(const char *id, SubmissionStatus status, const char *time) {
    SubmissionItem item;
    item.id = QString::fromLatin1(id);
    item.status = status;
    item.updatedAt = QDateTime::fromString(QStringLiteral("2026-05-01T") + QLatin1String(time) + QStringLiteral(":00Z"), Qt::ISODate);
    return item;
}

QStringList idsOf(const QList<SubmissionItem> &items) {
    QStringList ids;
    for (const SubmissionItem &item : items) ids << item.id;
    return ids;
}

// Open items run from oldest to newest: e at 07:00, b at 09:00, a at 10:00 and f at 12:00. Closed
// ones follow from newest to oldest: c at 11:00, then d at 08:00. An item sent back for revision
// still sorts as open, and a draft shows under the filter for all but not under pending.
TEST(ReviewQueueOrderTest, OpenItemsComeFirstOldestFirstThenClosedNewestFirst) {
    const QList<SubmissionItem> items{itemAt("a", SubmissionStatus::submitted, "10:00"),
                                      itemAt("b", SubmissionStatus::reviewing, "09:00"),
                                      itemAt("c", SubmissionStatus::approved, "11:00"),
                                      itemAt("d", SubmissionStatus::rejected, "08:00"),
                                      itemAt("e", SubmissionStatus::draft, "07:00"),
                                      itemAt("f", SubmissionStatus::revisionRequired, "12:00")};
    const struct {
        ReviewFilterSegment filter;
        QStringList expected;
    } rows[] = {
        {ReviewFilterSegment::all, {"e", "b", "a", "f", "c", "d"}},
        {ReviewFilterSegment::pending, {"b", "a"}},
        {ReviewFilterSegment::revision, {"f"}},
        {ReviewFilterSegment::closed, {"c", "d"}},
    };
    for (const auto &row : rows) EXPECT_EQ(idsOf(reviewVisibleItems(items, row.filter)), row.expected) << int(row.filter);
    // Only these still take a decision.
    for (SubmissionStatus status : {SubmissionStatus::draft, SubmissionStatus::submitted, SubmissionStatus::reviewing,
                                    SubmissionStatus::resubmitted}) {
        EXPECT_TRUE(reviewAcceptsDecision(status));
    }
    // revisionRequired sorts with the open items but takes no decision until the work is submitted
    // again, so sort group and decision are separate rules.
    for (SubmissionStatus status : {SubmissionStatus::revisionRequired, SubmissionStatus::approved, SubmissionStatus::rejected,
                                    SubmissionStatus::withdrawn}) {
        EXPECT_FALSE(reviewAcceptsDecision(status));
    }
}

class ReviewCommunityPageTest : public SubmissionPagesFixture {
protected:
    // Returns null when the location did not lead to this page, so callers assert the result
    // first. The wait uses EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    ReviewCommunityPage *openQueue(const QString &id = QStringLiteral("c-qingdeng")) {
        ReviewCommunityPage *page = openPage<ReviewCommunityPage>(QStringLiteral("/social/review-community/") + id);
        if (page) EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }
    // Gives the submission ids of the visible cards in the order of the object tree, and the tests
    // compare that order. The prefix "review-card-" has 12 characters, so mid(12) turns
    // "review-card-sub-qd-3" into "sub-qd-3". isVisibleTo asks about visibility within the page
    // and does not need the window itself to be on screen.
    QStringList shownCards(ReviewCommunityPage &page) const {
        QStringList names;
        for (auto *tile : page.findChildren<SharedManagedWorkTile *>()) {
            if (tile->objectName().startsWith(QLatin1String("review-card-")) && tile->isVisibleTo(&page)) {
                names << tile->objectName().mid(12);
            }
        }
        return names;
    }
    // Looked up anew on each call, and null until the decision sheet is open, which is what the
    // tests wait for.
    QPushButton *send() const { return anywhere<QPushButton>(QStringLiteral("review-decision-send")); }
};

TEST_F(ReviewCommunityPageTest, TheQueueShowsOpenItemsFirstWithTheBannerAndDecisionsWhereTheyStillApply) {
    signIn();
    ReviewCommunityPage *page = openQueue();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), QStringLiteral("Review · 青灯书院"));
    // The cards show one turn after the load ends.
    EXPECT_TRUE(waitUntil([&] { return shownCards(*page) == QStringList{"sub-qd-3", "sub-qd-2", "sub-qd-1", "sub-qd-4"}; }))
        << shownCards(*page).join(',').toStdString();
    auto *summary = page->findChild<QLabel *>(QStringLiteral("review-summary-text"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text(), QStringLiteral("3 of 4 awaiting review"));
    // The three open submissions each offer a decision, matching the count of 3 in the summary;
    // the fourth is closed and has no button.
    for (const char *id : {"sub-qd-1", "sub-qd-2", "sub-qd-3"}) {
        EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("review-decide-") + QLatin1String(id))) << id;
    }
    EXPECT_FALSE(page->findChild<QPushButton *>(QStringLiteral("review-decide-sub-qd-4")));
    // Titles and tags come from the snapshot, as plain text.
    auto *card = page->findChild<SharedManagedWorkTile *>(QStringLiteral("review-card-sub-qd-3"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->chips().size(), 2);

    page->setFilter(ReviewFilterSegment::closed);
    EXPECT_TRUE(waitUntil([&] { return shownCards(*page) == QStringList{"sub-qd-4"}; })) << shownCards(*page).join(',').toStdString();
    page->setFilter(ReviewFilterSegment::revision);
    // None of the four submissions was sent back, so this filter shows the empty block. Setting
    // the filter from code must also move the tab bar, where revision has index 2.
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("review-empty")));
    auto *filters = page->findChild<CommunitySegmentTabBar *>(QStringLiteral("review-filters"));
    ASSERT_TRUE(filters);
    EXPECT_EQ(filters->current(), 2);

    // Reading pushes the preview with the reviewer's copy: no download for the chaptered one.
    page->setFilter(ReviewFilterSegment::all);
    // The read button belongs to a card, so the full list has to be back before the button is
    // looked up.
    ASSERT_TRUE(waitUntil([&] { return shownCards(*page).size() == 4; }));
    auto *read = page->findChild<QPushButton *>(QStringLiteral("review-read-submission-sub-qd-1"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(), QStringLiteral("Read submission"));
    read->click();
    ASSERT_TRUE(waitUntil([&] { return pageOf<SubmissionReadingPreviewPage>() != nullptr; }));
    EXPECT_FALSE(pageOf<SubmissionReadingPreviewPage>()->downloads());
    EXPECT_EQ(location(), QStringLiteral("/social/submission-preview/sub-qd-1"));
}

// Approval is the choice the sheet opens with, and it can be sent with no note. The other two
// decisions tried here need one, and the button must follow each change of decision or text.
TEST_F(ReviewCommunityPageTest, TheDecisionSheetNeedsANoteExceptForApprovalAndSendsItAsReasonAndNote) {
    signIn();
    ReviewCommunityPage *page = openQueue();
    ASSERT_TRUE(page);
    page->findChild<QPushButton *>(QStringLiteral("review-decide-sub-qd-1"))->click();
    ASSERT_TRUE(waitUntil([&] { return send() != nullptr; }));
    auto *note = anywhere<QPlainTextEdit>(QStringLiteral("review-decision-note"));
    ASSERT_TRUE(note);
    // Lets pending events run once, so the sheet has settled before its state is read.
    QTest::qWait(0);
    EXPECT_TRUE(send()->isEnabled()) << "approval needs no note";
    EXPECT_EQ(note->placeholderText(), QStringLiteral("Review note (optional)"));
    EXPECT_EQ(send()->text(), QStringLiteral("Approved"));
    anywhere<QToolButton>(QStringLiteral("review-decision-rejected"))->click();
    EXPECT_FALSE(send()->isEnabled());
    EXPECT_EQ(note->placeholderText(), QStringLiteral("Review note (required)"));
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("   "));
    EXPECT_FALSE(send()->isEnabled()) << "spaces are no note";
    anywhere<QToolButton>(QStringLiteral("review-decision-revision_required"))->click();
    // Chinese text is inserted directly because keyClicks sends Latin-1 key events. The space
    // typed after it is a real key press, and it must be gone from the note that is sent.
    note->insertPlainText(QStringLiteral("第三章节奏偏慢"));
    QTest::keyClicks(note, QStringLiteral(" "));
    ASSERT_TRUE(send()->isEnabled());
    EXPECT_EQ(send()->text(), QStringLiteral("Needs revision"));
    send()->click();
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("POST"), QStringLiteral("/social/submission/sub-qd-1/status")) == 1; }));
    // The wait above has made sure that one request is recorded, so first() has something to
    // return. The same note goes out under both reason and reviewNote.
    const Json body = *backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/submission/sub-qd-1/status")).first().json;
    EXPECT_EQ(body.value("status", ""), "revision_required");
    EXPECT_EQ(body.value("reason", ""), "第三章节奏偏慢");
    EXPECT_EQ(body.value("reviewNote", ""), "第三章节奏偏慢");
    // The back end records the request before the page has dealt with the reply, so the message
    // and the buttons are checked after the page is no longer busy.
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_TRUE(snackShown(QStringLiteral("Updated: Needs revision")));
    EXPECT_FALSE(page->findChild<QPushButton *>(QStringLiteral("review-decide-sub-qd-1")));
}

// Sends the sheet as it opens, since approval is already chosen and needs no note. sub-qd-3 was
// first as the oldest open item; once approved it goes behind sub-qd-2 and sub-qd-1, but before
// sub-qd-4, because closed items are sorted newest first.
TEST_F(ReviewCommunityPageTest, ApprovingListsTheWorkInTheStoreAndMovesItBehindTheOpenOnes) {
    signIn();
    ReviewCommunityPage *page = openQueue();
    ASSERT_TRUE(page);
    page->findChild<QPushButton *>(QStringLiteral("review-decide-sub-qd-3"))->click();
    ASSERT_TRUE(waitUntil([&] { return send() != nullptr; }));
    send()->click();
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("POST"), QStringLiteral("/social/submission/sub-qd-3/status")) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    const QStringList expected{"sub-qd-2", "sub-qd-1", "sub-qd-3", "sub-qd-4"};
    EXPECT_TRUE(waitUntil([&] { return shownCards(*page) == expected; })) << shownCards(*page).join(',').toStdString();
    EXPECT_FALSE(page->findChild<QPushButton *>(QStringLiteral("review-decide-sub-qd-3")));
    EXPECT_TRUE(snackShown(QStringLiteral("Updated: Approved")));
    bool listed = false;
    // The listing's id is "s-sub-" followed by the submission's id, hence the doubled "sub" for
    // sub-qd-3.
    for (const auto &item : backEnd.store().items) listed = listed || json::readString(item, "id") == QLatin1String("s-sub-sub-qd-3");
    EXPECT_TRUE(listed);
}

TEST_F(ReviewCommunityPageTest, RefusalsAndFailuresSaySoAndKeepWhatWasThere) {
    signIn();
    ReviewCommunityPage *page = openQueue();
    ASSERT_TRUE(page);
    // The scripted 403 replaces the normal answer to this decision. Its message must reach the
    // user as the server wrote it, and the submission must stay in the list with its button
    // enabled for another try.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/social/submission/sub-qd-2/status"),
                   {FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("没有审核权限"))});
    page->findChild<QPushButton *>(QStringLiteral("review-decide-sub-qd-2"))->click();
    ASSERT_TRUE(waitUntil([&] { return send() != nullptr; }));
    send()->click();
    EXPECT_TRUE(snackShown(QStringLiteral("没有审核权限")));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(page->items().size(), 4);
    EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("review-decide-sub-qd-2")));
    EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("review-decide-sub-qd-2"))->isEnabled());

    // A failing list, and an academy the server does not know, show the error block with a retry.
    // Three answers: the client tries a failing read three times.
    const FakeBackEnd::Reply boom = FakeBackEnd::error(500, QStringLiteral("boom"));
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/submission"), {boom, boom, boom});
    // The first page fails because of the scripted errors. The second fails because of its unknown
    // academy, and both must end in the same error block.
    for (const char *id : {"c-qingdeng", "c-none"}) {
        ReviewCommunityPage *failed = openQueue(QString::fromLatin1(id));
        ASSERT_TRUE(failed);
        ASSERT_TRUE(failed->errorText()) << id;
        auto *panel = failed->findChild<CommunityStatePanel *>(QStringLiteral("review-error"));
        ASSERT_TRUE(panel) << id;
        EXPECT_EQ(panel->title(), appText(MessageKeys::communityRetryTitle));
        ASSERT_TRUE(panel->actionButton());
    }
    ReviewCommunityPage *again = pageOf<ReviewCommunityPage>();
    again->findChild<CommunityStatePanel *>(QStringLiteral("review-error"))->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !again->isLoading(); }));
    // The retry runs into an error as well, and the page must go on reporting it.
    EXPECT_TRUE(again->errorText());

    // Signed out the page says so at once.
    session->signOut();
    ASSERT_TRUE(waitUntil([&] { return again->findChild<QWidget *>(QStringLiteral("review-login")) != nullptr; }));
}

class MySubmissionsPageTest : public SubmissionPagesFixture {
protected:
    // The location may carry a query, which is how a test opens the list already filtered by work
    // or academy.
    MySubmissionsPage *openMine(const QString &location = QStringLiteral("/social/my-submissions")) {
        MySubmissionsPage *page = openPage<MySubmissionsPage>(location);
        if (page) EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }
    // Null until the dialog that asks for confirmation is open.
    QPushButton *confirmWithdraw() const { return anywhere<QPushButton>(QStringLiteral("my-submission-withdraw-confirm")); }
};

// Covers where each shown value comes from when the work is not on the local shelf, with a
// snapshot whose fields have wrong types on purpose. A bad field must fall back or count as
// nothing, and must not make the call fail.
TEST(SubmissionDisplayWorkTest, AWorkOffTheShelfIsShownAsSubmitted) {
    SubmissionItem item;
    item.work.id = QStringLiteral("w-1");
    item.work.title = QStringLiteral("Work title");
    item.work.kind = QStringLiteral(" E-Book ");
    item.submitterName = QStringLiteral("沈砚");
    item.updatedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    const QString chinese = QString(1200, QChar(0x5b57));
    // The title is a number and the author an object, so the work's title and the submitter's name
    // are used instead. The units add up to 0 for "abc", 1200 for the body that has no stored
    // count, 2 for 2.9 cut to a whole number, 0 for -5 and 0 for the plain string, which gives
    // 1202. The chapter count is the length of the array, so it is 5 with the bad entries
    // included.
    item.snapshot = Json{{"title", 42},
                         {"authorName", {{"x", 1}}},
                         {"summary", "  海上  "},
                         {"coverUrl", "ftp://x"},
                         {"publishedRevision",
                          {{"units", Json::array({Json{{"wordCount", "abc"}},
                                                  Json{{"content", {{"body", json::toStd(chinese)}}}},
                                                  Json{{"wordCount", 2.9}},
                                                  Json{{"wordCount", -5}},
                                                  "not a unit"})}}}};
    const PlumetWork shown = resolveSubmissionDisplayWork(item, std::nullopt);
    EXPECT_EQ(shown.title, QStringLiteral("Work title"));
    EXPECT_EQ(shown.author, QStringLiteral("沈砚"));
    EXPECT_EQ(shown.summary, QStringLiteral("海上"));
    EXPECT_EQ(shown.wordCount, 1202);
    EXPECT_EQ(shown.chapterCount, 5);
    EXPECT_FALSE(shown.remoteCoverUrl);
    EXPECT_EQ(shown.primaryGenre, toStorage(PlumetGenre::ebook));
    EXPECT_EQ(shown.updatedAt, 1'700'000'000'000);

    // A work on the shelf wins over both the snapshot and the submitted work, unless it is
    // archived or in the trash. The two flags are set one at a time, so each is shown to be enough
    // by itself.
    PlumetWork local;
    local.id = QStringLiteral("w-1");
    local.title = QStringLiteral("On the shelf");
    EXPECT_EQ(resolveSubmissionDisplayWork(item, local).title, QStringLiteral("On the shelf"));
    local.isArchived = true;
    EXPECT_EQ(resolveSubmissionDisplayWork(item, local).title, QStringLiteral("Work title"));
    local.isArchived = false;
    local.trashedAt = 1;
    EXPECT_EQ(resolveSubmissionDisplayWork(item, local).title, QStringLiteral("Work title"));

    // With a usable title the snapshot comes before the work's own "Work title". The revision is a
    // string here and not an object with units, so there are no chapters to count.
    item.snapshot = Json{{"title", "雪夜"}, {"coverUrl", "https://img.example/c.png"}, {"revision", "text"}};
    const PlumetWork bare = resolveSubmissionDisplayWork(item, std::nullopt);
    EXPECT_EQ(bare.title, QStringLiteral("雪夜"));
    EXPECT_EQ(bare.remoteCoverUrl, std::optional<QString>(QStringLiteral("https://img.example/c.png")));
    EXPECT_EQ(bare.chapterCount, 0);

    // Case does not matter, and medium-short may be written with a hyphen or an underscore. An
    // empty kind falls back to the long novel.
    const struct {
        const char *kind;
        PlumetGenre genre;
    } kinds[] = {{"medium-short", PlumetGenre::mediumShort}, {"MEDIUM_SHORT", PlumetGenre::mediumShort},
                 {"ebook", PlumetGenre::ebook},              {"article", PlumetGenre::article},
                 {"novel", PlumetGenre::longNovel},          {"", PlumetGenre::longNovel}};
    for (const auto &row : kinds) EXPECT_EQ(genreForRemoteWorkKind(QString::fromLatin1(row.kind)), row.genre) << row.kind;
}

TEST_F(MySubmissionsPageTest, TheFiltersAskTheServerForOneAcademyAndKeepOneWork) {
    signIn();
    MySubmissionsPage *all = openMine();
    ASSERT_TRUE(all);
    EXPECT_EQ(idsOf(all->items()), (QStringList{"sub-pine-3", "sub-pine-1", "sub-pine-2"}));
    MySubmissionsPage *one = openMine(QStringLiteral("/social/my-submissions?workId=w-pine-1&communityId=c-pine"));
    ASSERT_TRUE(one);
    EXPECT_EQ(idsOf(one->items()), (QStringList{"sub-pine-1"}));
    // The unfiltered page has already asked the same path, so the last request is the one that
    // belongs to the filtered page. The academy is checked as part of the query, while the work
    // filter is judged by the list that is left.
    const FakeRequest last = backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/submission")).last();
    EXPECT_TRUE(last.queryItems.contains(std::pair<QString, QString>(QStringLiteral("communityId"), QStringLiteral("c-pine"))));
    EXPECT_TRUE(last.queryItems.contains(std::pair<QString, QString>(QStringLiteral("mine"), QStringLiteral("true"))));
    EXPECT_EQ(one->academyNameOf(one->items().first()), QStringLiteral("松风书院"));
}

TEST_F(MySubmissionsPageTest, WithdrawingAsksFirstAndCancellingSendsNothing) {
    signIn();
    MySubmissionsPage *page = openMine();
    ASSERT_TRUE(page);
    // Approved leads to the academy's works; the one sent back is not withdrawn from here.
    EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("my-submission-view-sub-pine-2")));
    // sub-pine-1 was sent back for revision and offers no withdrawal, while sub-pine-3 still does.
    EXPECT_FALSE(page->findChild<QPushButton *>(QStringLiteral("my-submission-withdraw-sub-pine-1")));
    auto *withdraw = page->findChild<QPushButton *>(QStringLiteral("my-submission-withdraw-sub-pine-3"));
    ASSERT_TRUE(withdraw);
    withdraw->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("my-submission-withdraw-cancel")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("my-submission-withdraw-cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("my-submission-withdraw-cancel")) == nullptr; }));
    // Leaves a moment for a request sent by mistake to arrive, as a count taken at once could be 0
    // too early.
    QTest::qWait(20);
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/social/submission/sub-pine-3/withdraw")), 0);

    page->findChild<QPushButton *>(QStringLiteral("my-submission-withdraw-sub-pine-3"))->click();
    ASSERT_TRUE(waitUntil([&] { return confirmWithdraw() != nullptr; }));
    confirmWithdraw()->click();
    // sub-pine-3 is the first item of this list, so first() is the one being withdrawn. Both
    // conditions are waited for together, so the checks below see the finished state.
    ASSERT_TRUE(waitUntil([&] { return !page->isWithdrawing() && page->items().first().status == SubmissionStatus::withdrawn; }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/social/submission/sub-pine-3/withdraw")), 1);
    EXPECT_TRUE(snackShown(QStringLiteral("Submission withdrawn")));
    EXPECT_FALSE(page->findChild<QPushButton *>(QStringLiteral("my-submission-withdraw-sub-pine-3")));

    page->findChild<QPushButton *>(QStringLiteral("my-submission-view-sub-pine-2"))->click();
    ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/community/c-pine?tab=works"); })) << location().toStdString();
}

TEST_F(MySubmissionsPageTest, ACardOpensTheLocalWorkInTheReaderOrSaysThereAreNoChapters) {
    const PlumetWork local = addWork(QStringLiteral("本地"), {QStringLiteral("第一章正文")});
    // Points one submission at the local work before the page loads, so the page can match the two
    // by id. Index 0 is the place in the back end's store and may differ from the place on the
    // page, so the submission's id is kept to find its card.
    backEnd.submissions().items[0]["work"]["id"] = json::toStd(local.id);
    const QString openedId = json::readString(backEnd.submissions().items[0], "id");
    signIn();
    MySubmissionsPage *page = openMine();
    ASSERT_TRUE(page);
    // Not in the writer's academies any more: the fallback name.
    const QList<SubmissionItem> items = page->items();
    // Tries one card whose work is not on the shelf and then stops, since a single one shows the
    // message. This has to come before the matching card is opened, because that leaves the page
    // for the reader.
    for (const SubmissionItem &item : items) {
        auto *tile = page->findChild<SharedManagedWorkTile *>(QStringLiteral("my-submission-card-") + item.id);
        ASSERT_TRUE(tile) << item.id.toStdString();
        if (item.id != openedId) {
            tile->tapped();
            EXPECT_TRUE(snackShown(QStringLiteral("No chapters yet")));
            break;
        }
    }
    page->findChild<SharedManagedWorkTile *>(QStringLiteral("my-submission-card-") + openedId)->tapped();
    // The reader opens at the first chapter of the local work, and the query asks it to restore
    // the reading progress.
    const QList<PlumetChapter> chapters = blockingWait(workspace->listChapters(local.id));
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/reader/")); })) << location().toStdString();
    EXPECT_EQ(location(), QStringLiteral("/reader/%1/%2?restoreProgress=1").arg(local.id, chapters.first().id));
}

TEST_F(MySubmissionsPageTest, AnAcademyLeftShowsTheFallbackNameAndSignedOutShowsTheSignInBlock) {
    FakeCommunity *pine = backEnd.community().byId(QStringLiteral("c-pine"));
    ASSERT_TRUE(pine);
    // Taken out before sign-in, so the academy is already missing from the writer's list when the
    // page loads. The submission itself stays, and its academy then has to be shown under the
    // fallback name.
    pine->members.removeIf([](const FakeCommunityMember &member) { return member.userId == QLatin1String("u-1001"); });
    signIn();
    MySubmissionsPage *page = openMine();
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->items().isEmpty());
    EXPECT_EQ(page->academyNameOf(page->items().first()), QStringLiteral("Unknown academy"));
    session->signOut();
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget *>(QStringLiteral("my-submissions-login")) != nullptr; }));

    const FakeBackEnd::Reply boom = FakeBackEnd::error(500, QStringLiteral("boom"));
    // Three errors are needed because a failing read is tried three times; with fewer, a later try
    // could succeed and no error block would appear.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/submission"), {boom, boom, boom});
    signIn();
    MySubmissionsPage *failed = openMine();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->findChild<CommunityStatePanel *>(QStringLiteral("my-submissions-error")));
}

} // namespace
} // namespace inkvale::test
