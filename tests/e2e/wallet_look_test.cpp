// The credit wallet in the running program, signed in against the fake back end: from the
// person button's panel through the Mine page's row to the wallet, then its ledger, paged on.
#include "context_story_fixture.h"
#include "e2e_demo_session.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "features/wallet/presentation/credit_ledger_page.h"
#include "features/wallet/presentation/wallet_page.h"
#include "features/wallet/presentation/wallet_page_widgets.h"
#include "test_support.h"

#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace inkvale;

namespace wallet_look_test {

using e2e::Look;

// Walks from the Mine panel to the credit wallet and its ledger and back again, once for each
// look, taking pictures on the way. The look sets the preset and the language, and its tag keeps
// the picture names apart. The balance and the ledger's page sizes checked on the way rest on the
// demo wallet seeded before the session starts.
class WalletLookTest : public ::testing::TestWithParam<Look> {};

TEST_P(WalletLookTest, TheMinePageLeadsToTheWalletAndItsLedger) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    test::ContextStory story;
    const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
    story.addChapter(work, QStringLiteral("The Letter"), QStringLiteral("She opened the letter by the lamp."));
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    // The account found by its address is dereferenced at once, so it must already exist in the
    // fake back end at this point.
    backEnd.wallet().seedDemo(backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"))->id);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    demo.applyLook(look.preset, look.chinese);

    QWidget *panel = e2e::openMineEntry(window, QStringLiteral("mine-wallet-entry"));
    ASSERT_TRUE(panel);
    // qobject_cast gives null for a null widget as well as for one of another type, so the single
    // assert below covers both.
    auto *wallet = qobject_cast<WalletPage *>(e2e::waitObject(panel, QStringLiteral("wallet-page")));
    ASSERT_TRUE(wallet);
    ASSERT_TRUE(test::waitUntil([&] { return !wallet->isLoading() && e2e::waitObject(wallet, QStringLiteral("wallet-capabilities")); }, 20000));
    auto *balance = qobject_cast<WalletMetricTile *>(e2e::waitObject(wallet, QStringLiteral("wallet-tile-balance")));
    ASSERT_TRUE(balance);
    EXPECT_EQ(balance->valueText(), QStringLiteral("120"));
    // The panel is still sliding in.
    test::waitUntil([] { return false; }, 600);
    e2e::windowPicture(*window, QStringLiteral("wallet-") + tag);

    e2e::click(e2e::waitObject(wallet, QStringLiteral("wallet-open-ledger")));
    // Looked for under the panel and not under the wallet, because the ledger opens beside the
    // wallet page in the same panel.
    auto *ledger = qobject_cast<CreditLedgerPage *>(e2e::waitObject(panel, QStringLiteral("credit-ledger-page")));
    ASSERT_TRUE(ledger);
    ASSERT_TRUE(test::waitUntil([&] { return !ledger->isLoading() && ledger->items().size() == 20; }, 20000));
    e2e::windowPicture(*window, QStringLiteral("wallet-ledger-") + tag);
    // The first page holds 20 items. One press brings 20 more to make 40, the next brings the last
    // 5 to make 45, and then nothing may be left to load.
    for (int loaded : {40, 45}) {
        // Far down the list: pressed as a screen reader would.
        auto *more = qobject_cast<QPushButton *>(e2e::waitObject(ledger, QStringLiteral("credit-ledger-load-more")));
        ASSERT_TRUE(more);
        more->click();
        // The count alone is not enough: loading must also have ended before the next press.
        ASSERT_TRUE(test::waitUntil([&] { return ledger->items().size() == loaded && !ledger->isLoadingMore(); }, 20000));
    }
    EXPECT_FALSE(ledger->hasMore());
    auto *tabs = qobject_cast<QTabBar *>(e2e::waitObject(ledger, QStringLiteral("credit-ledger-tabs")));
    ASSERT_TRUE(tabs);
    // The second tab holds the income, so each item listed after the reload must be a credit.
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(test::waitUntil([&] { return !ledger->isLoading(); }, 20000));
    for (const WalletLedgerItem &item : ledger->items()) EXPECT_TRUE(item.isCredit()) << item.id.toStdString();
    e2e::windowPicture(*window, QStringLiteral("wallet-ledger-income-") + tag);
    // Back to the wallet, then the Mine page.
    e2e::click(e2e::waitObject(ledger, QStringLiteral("shared-feature-back")));
    ASSERT_TRUE(e2e::waitObject(panel, QStringLiteral("wallet-open-ledger")));
    // Both pages give their back button the same object name, so each is looked up under its own
    // page.
    e2e::click(e2e::waitObject(qobject_cast<QWidget *>(wallet), QStringLiteral("shared-feature-back")));
    EXPECT_TRUE(e2e::waitObject(panel, QStringLiteral("mine-wallet-entry")));
}

INSTANTIATE_TEST_SUITE_P(Looks, WalletLookTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace wallet_look_test
