// A notification about a store work opens the reader on that work from its verified package; a
// second opening reads the cached copy, and with the store away the cached book says it is
// offline.
#include "e2e_demo_session.h"
#include "e2e_store_notification.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "features/message/presentation/message_tile.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_page.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>

#include <gtest/gtest.h>

using namespace inkvale;

namespace store_work_from_message_test {

// The pages opened before, held weakly: a new page may take a closed one's address.
using EarlierReaders = QList<QPointer<ReaderPage>>;

// The reader that is shown, once its book is loaded; null when none comes.
ReaderPage *shownReader(QWidget *window, const EarlierReaders &earlier = {}) {
    ReaderPage *shown = nullptr;
    test::waitUntil(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                for (ReaderPage *page : top->findChildren<ReaderPage *>()) {
                    if (!earlier.contains(QPointer<ReaderPage>(page)) && page->isVisible() && page->isLoaded() && page->book()) shown = page;
                }
            }
            return shown != nullptr;
        },
        20000);
    return shown;
}

using e2e::Look;

class StoreWorkFromMessageTest : public ::testing::TestWithParam<Look> {};

TEST_P(StoreWorkFromMessageTest, TheNotificationOpensTheVerifiedPackageThenItsCachedCopy) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    backEnd.messages().add(backEnd.store().readerNotification(QDateTime::currentMSecsSinceEpoch()));
    ASSERT_TRUE(demo.startOnTheBookshelf());
    demo.applyLook(look.preset, look.chinese);
    QWidget *window = demo.window.get();
    const auto downloads = [&] {
        return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store/s-010/package")).size();
    };
    const int chapters = 3 + (10 * 5) % 12;

    ASSERT_TRUE(e2e::openStoreNotification(window, QStringLiteral("末班车")));
    ReaderPage *reader = shownReader(window);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->book()->title, QStringLiteral("末班车"));
    EXPECT_EQ(reader->book()->chapters.size(), chapters);
    EXPECT_EQ(reader->book()->subtitle, ReaderCopy::revisionLabel(1));
    EXPECT_EQ(downloads(), 1);
    e2e::windowPicture(*demo.window, QStringLiteral("store-reader-") + tag);
    EarlierReaders seen{reader};

    // Again: the cached copy, nothing downloaded.
    e2e::closeUtilityDialog(window);
    ASSERT_TRUE(e2e::openStoreNotification(window, QStringLiteral("末班车")));
    reader = shownReader(window, seen);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->book()->chapters.size(), chapters);
    EXPECT_EQ(downloads(), 1);

    // The store away: the cached book, marked offline.
    seen << reader;
    backEnd.store().descriptorStatus = 503;
    e2e::closeUtilityDialog(window);
    ASSERT_TRUE(e2e::openStoreNotification(window, QStringLiteral("末班车")));
    reader = shownReader(window, seen);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->book()->subtitle, ReaderCopy::cachedOffline());
    EXPECT_EQ(reader->book()->chapters.size(), chapters);
    EXPECT_EQ(downloads(), 1);
    e2e::windowPicture(*demo.window, QStringLiteral("store-reader-offline-") + tag);
}

INSTANTIATE_TEST_SUITE_P(Looks, StoreWorkFromMessageTest,
                         ::testing::Values(Look{"warm_paper", false}, Look{"night_voyage", true}),
                         e2e::lookTestName);

} // namespace store_work_from_message_test
