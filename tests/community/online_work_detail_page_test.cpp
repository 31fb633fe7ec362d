/*
 * Opens the real store pages in a navigator over a fake back end and checks what a work's detail
 * page shows and which requests it sends. Most tests go through openDetail, which pushes the
 * work's route and returns once the page has stopped loading; they then read the page's accessors,
 * look up named widgets in its body and count requests by method and path. A reload can replace
 * widgets in the body, so they are looked up again by name instead of being kept. Each later load
 * is tied to its cause by reloadAndWait, which returns after the page's loadFinished signal.
 */
#include "app/navigation/app_location.h"
#include "app/shell/app_sheet.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/online_store/presentation/online_store_state_panel.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_person_cards.h"

#include "store_pages_fixture.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace inkvale::test {

class OnlineWorkDetailPageTest : public StorePagesFixture {
protected:
    qsizetype views(const QString &id) const {
        return count(QStringLiteral("POST"), QStringLiteral("/social/store/") + id + QStringLiteral("/view"));
    }
    // Matches by name prefix. The hyphen that ends the prefix matters: the fold button is named
    // "online-work-detail-chapters-toggle", and a prefix without the hyphen would count it as a
    // row.
    QList<QWidget *> chapterRows() const {
        QList<QWidget *> rows;
        for (QWidget *row : detail()->body()->findChildren<QWidget *>()) {
            if (row->objectName().startsWith(QLatin1String("online-work-detail-chapter-"))) rows << row;
        }
        return rows;
    }
    template <typename T = QWidget>
    T *inBody(const char *name) const {
        return detail()->body()->findChild<T *>(QString::fromLatin1(name));
    }
    // Listens before it runs the trigger, so a load that ends while the trigger is still running
    // is noticed too. An ASSERT inside a trigger leaves only that lambda; the wait here still runs
    // afterwards.
    void reloadAndWait(const std::function<void()> &trigger) {
        bool finished = false;
        const QMetaObject::Connection done =
            QObject::connect(detail(), &OnlineWorkDetailPage::loadFinished, [&] { finished = true; });
        trigger();
        EXPECT_TRUE(waitUntil([&] { return finished; }));
        // The connected lambda refers to the local flag, so the connection must be gone before
        // this returns. That is why the wait above is an EXPECT, which carries on after a failure,
        // and not an ASSERT.
        QObject::disconnect(done);
    }
};

TEST(OnlineWorkDetailCountsTest, CompactReaderCountsInEnglishAndChinese) {
    struct Case {
        qint64 count;
        const char *english;
        const char *chinese;
    };
    // English shortens from a thousand with one decimal: 1234 gives 1.2K, and the half in 1250
    // rounds up to 1.3K. Chinese counts in units of ten thousand, so 1250 stays plain, 12345 gives
    // 1.2 and 1500000 gives 150.0 with its zero kept.
    for (const Case &row : {Case{999, "999", "999"}, Case{1234, "1.2K", "1234"}, Case{1250, "1.3K", "1250"},
                            Case{12345, "12.3K", "1.2万"}, Case{1500000, "1.5M", "150.0万"}}) {
        SCOPED_TRACE(row.count);
        EXPECT_EQ(OnlineWorkDetailPage::compactReaderCount(row.count, QStringLiteral("en")), QString::fromUtf8(row.english));
        EXPECT_EQ(OnlineWorkDetailPage::compactReaderCount(row.count, QStringLiteral("zh")), QString::fromUtf8(row.chinese));
    }
}

// s-002 has 13 chapters in its package and is among the writer's favourites. One visit counts
// one view through a refresh, a return from the reader and the comments closing.
TEST_F(OnlineWorkDetailPageTest, AVisitCountsOnceAndTheChaptersFoldAtTwelve) {
    signIn();
    OnlineWorkDetailPage &page = openDetail(QStringLiteral("s-002"));
    ASSERT_TRUE(page.surface());
    EXPECT_TRUE(page.surface()->fromPackage);
    EXPECT_TRUE(page.isCollected());
    EXPECT_EQ(page.surface()->revision.units.size(), 13);
    EXPECT_EQ(chapterRows().size(), 12);
    auto *toggle = inBody<QToolButton>("online-work-detail-chapters-toggle");
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), appText(MessageKeys::workDetailChaptersExpandAll));
    toggle->click();
    // The rows are searched for again after the click; the folded list was one short of the 13
    // units.
    EXPECT_EQ(chapterRows().size(), 13);
    // A package names chapters by unit id.
    EXPECT_EQ(page._chapterId(page.surface()->revision.units.at(2)), page.surface()->revision.units.at(2).id);
    EXPECT_EQ(page.readButton()->text(), appText(MessageKeys::workDetailStartReading));
    EXPECT_EQ(views(QStringLiteral("s-002")), 1);
    // Taken after the first load as the baseline; the reloads below must leave it unchanged.
    const qint64 shownViews = page.viewCount();
    EXPECT_GE(shownViews, 1);

    reloadAndWait([&] { page.refreshButton()->click(); });
    // The reader has to be on screen before the pop, or the pop would act on the wrong page. The
    // load waited for is the one the detail page starts when it is uncovered.
    reloadAndWait([&] {
        page.readButton()->click();
        ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("stand-in-reader-online-revision")) != nullptr; }));
        EXPECT_TRUE(location().contains(QStringLiteral("restoreProgress=1")));
        navigator->router()->pop();
    });
    // The sheet is opened and closed with keys alone, so that the focus has a place to return to.
    // Closing it is what starts the reload.
    reloadAndWait([&] {
        QTest::keyClick(inBody<SharedUserTile>("online-work-detail-open-comments"), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(navigator.get()) != nullptr; }));
        EXPECT_TRUE(AppSheetFrame::topmostIn(navigator.get())->findChild<CommentPanel *>());
        QTest::keyClick(navigator->windowHandle(), Qt::Key_Escape);
    });
    // The entry was built anew by the reload; the keyboard is back on it.
    EXPECT_TRUE(waitUntil([] {
        return QApplication::focusWidget() &&
               QApplication::focusWidget()->objectName() == QLatin1String("online-work-detail-open-comments");
    }));
    // Four loads have ended by now, the first and three reloads, against a single view request.
    EXPECT_EQ(views(QStringLiteral("s-002")), 1);
    EXPECT_EQ(page.viewCount(), shownViews);
    // The history holds the visit once.
    const SocialPagedResponse<OnlineStoreWorkItem> history =
        runtime->services().get<OnlineStoreRepository>()->listReadHistory(1);
    ASSERT_EQ(history.items.size(), 1);
    EXPECT_EQ(history.items.first().storeItemId, QStringLiteral("s-002"));
}

// Stored progress on the third chapter continues there; progress on a chapter that is gone
// starts from the beginning.
TEST_F(OnlineWorkDetailPageTest, TheReadButtonContinuesFromAChapterThatStillExists) {
    signIn();
    // Progress is filed under a key made of the reader's id and the work's id, not under the plain
    // store id, so the snapshot has to carry this key.
    const QString workId = remoteStoreReaderStateWorkId(QStringLiteral("u-1001"), QStringLiteral("s-001"));
    OnlineWorkDetailPage &first = openDetail(QStringLiteral("s-001"));
    ASSERT_TRUE(first.surface());
    ReaderProgressSnapshot progress;
    progress.workId = workId;
    progress.chapterId = first._chapterId(first.surface()->revision.units.at(2));
    // The save must be complete before the refresh, or the reload could still read the older
    // state. Unit index 2 is the chapter shown as number 3.
    blockingWait(readerState->saveProgress(progress));
    reloadAndWait([&] { first.refreshButton()->click(); });
    EXPECT_EQ(first.progressChapterNumber(), 3);
    EXPECT_EQ(first.readButton()->text(), appText(MessageKeys::workDetailContinueReading, {{QStringLiteral("chapter"), QStringLiteral("3")}}));
    // The progress record still exists under the same key, but its chapter id matches no unit.
    // Finding a record is therefore not enough for the button to say "continue".
    progress.chapterId = QStringLiteral("vanished");
    blockingWait(readerState->saveProgress(progress));
    reloadAndWait([&] { first.refreshButton()->click(); });
    EXPECT_FALSE(first.progressChapterNumber());
    EXPECT_EQ(first.readButton()->text(), appText(MessageKeys::workDetailStartReading));
}

// A history this device cannot write is logged and the work still shows.
TEST_F(OnlineWorkDetailPageTest, AFailingHistoryWriteStillShowsTheWork) {
    // Set before the page opens, because the visit itself writes the history; from here that write
    // throws an AppException.
    preferences->refuseHistory = true;
    OnlineWorkDetailPage &page = openDetail(QStringLiteral("s-001"));
    EXPECT_TRUE(page.surface());
    EXPECT_FALSE(page.errorMessage());
    EXPECT_FALSE(inBody<OnlineStoreStatePanel>("online-store-state-panel"));
}

// One's own work: no follow button and no following check, but the favourites are checked.
TEST_F(OnlineWorkDetailPageTest, OnesOwnWorkSkipsOnlyTheFollowingCheck) {
    signIn();
    OnlineWorkDetailPage &own = openDetail(QStringLiteral("s-001"));
    ASSERT_TRUE(own._isOwnWork());
    EXPECT_FALSE(inBody("online-work-detail-follow"));
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-1001/following")), 0);
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-1001/favorites")), 1);
    // The pop gets the first page destroyed, so its reference must not be used below this line.
    navigator->router()->pop();
    OnlineWorkDetailPage &other = openDetail(QStringLiteral("s-002"));
    EXPECT_FALSE(other._isOwnWork());
    EXPECT_TRUE(inBody("online-work-detail-follow"));
    // Requests are counted over the whole test: none came from the writer's own work, so this one
    // belongs to the second page.
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/store/authors/u-1001/following")), 1);
}

// A work whose id needs encoding shares "/work/" and the id as one encoded component.
TEST_F(OnlineWorkDetailPageTest, TheSharedPathEncodesTheId) {
    // A copy, so the new id leaves s-003 itself as it was, and appending to the list cannot
    // disturb the item being edited.
    Json item = *backEnd.store().find(QStringLiteral("s-003"));
    item["id"] = "a/b c";
    backEnd.store().items.append(item);
    backEnd.store().addPackage(QStringLiteral("a/b c"), {{QStringLiteral("一"), QStringLiteral("正文")}});
    // The route takes the id already encoded; a bare slash would split it into two path segments.
    OnlineWorkDetailPage &page = openDetail(QStringLiteral("a%2Fb%20c"));
    ASSERT_TRUE(page.surface()) << (page.errorMessage() ? page.errorMessage()->toStdString() : "");
    page._share();
    ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("stand-in-entity-share")) != nullptr; }));
    QHash<QString, QString> query;
    for (const auto &[key, value] : AppLocation::parse(location()).queryItems()) query.insert(key, value);
    // The escapes are still there after the location has been parsed: %2F for the slash and %20
    // for the space belong to the path itself, in the same form the route above was opened with.
    EXPECT_EQ(query.value(QStringLiteral("path")), QStringLiteral("/work/a%2Fb%20c"));
    EXPECT_EQ(query.value(QStringLiteral("communityId")), QStringLiteral("c-qingdeng"));
}

// A work the store does not know shows the state panel with its retry; a work that fails on a
// reload keeps what it showed.
TEST_F(OnlineWorkDetailPageTest, AMissingWorkShowsTheRetryPanel) {
    OnlineWorkDetailPage &page = openDetail(QStringLiteral("s-999"));
    EXPECT_FALSE(page.surface());
    auto *panel = inBody<OnlineStoreStatePanel>("online-store-state-panel");
    // findChild searches below the body and never returns the body itself, so the case where the
    // panel is the whole body needs its own cast.
    if (!panel) panel = qobject_cast<OnlineStoreStatePanel *>(page.body());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->title(), appText(MessageKeys::communityRetryTitle));
    EXPECT_EQ(panel->description(), appText(MessageKeys::workDetailLoadFailed));
    // isVisible also needs every ancestor to be on screen; isVisibleTo asks only whether the
    // button is hidden within its panel.
    ASSERT_TRUE(panel->actionButton()->isVisible() || panel->actionButton()->isVisibleTo(panel));
    EXPECT_EQ(page.readButton()->isVisibleTo(&page), false);
}

// Closed while its surface is on the way: the late answer touches nothing.
TEST_F(OnlineWorkDetailPageTest, ClosedWhileWaitingTheLateAnswerIsDropped) {
    // Held before the page is pushed, so its request cannot be answered early.
    hold(QStringLiteral("/social/store/s-001/package-descriptor"));
    boot();
    navigator->router()->push(QStringLiteral("/work/s-001"));
    // Only once the request has reached the server is the page closed; an earlier pop would not
    // test a late answer.
    ASSERT_TRUE(waitUntil([&] { return held() == 1; }));
    const QPointer<OnlineWorkDetailPage> shown = detail();
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] {
        // Widgets released with deleteLater go away only when their deferred delete event is
        // delivered, so it is sent by hand on each turn until the pointer reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown.isNull();
    }));
    backEnd.server().releaseAll();
    // There is no signal for something that does not happen, so the event loop gets a fixed time
    // in which the late answer could do harm.
    QTest::qWait(50);
    EXPECT_EQ(views(QStringLiteral("s-001")), 0);
}

} // namespace inkvale::test
