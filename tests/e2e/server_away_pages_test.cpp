// With the server out of reach, or failing, every server-backed page a signed-in author opens
// says so, in one text for a connection that failed and one for a server error (never "sign
// in", never a bare "something went wrong"), and keeps what it showed before.
#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "features/message/presentation/message_tile.h"
#include "features/stats/application/checkin_streak_cache.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace server_away_test {

using e2e::shownObject;

// Whether a visible label of the window (a page's text, or the snack bar) reads so.
bool saysSomewhere(QWidget *window, const QString &text) {
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text() == text) return true;
    }
    return false;
}

class ServerAwayPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd.seedDemoWriter();
        qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
        AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
        window = e2e::startMainWindow(delegate);
        ASSERT_TRUE(window);
        window->resize(1440, 900);
        ASSERT_TRUE(e2e::signInFromTopBar(window.get(), QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
    }
    void TearDown() override {
        backEnd.setOutage(std::nullopt);
        if (window) blockingWait(window->engine()->shutdown());
        window.reset();
        qunsetenv("INKVALE_API_BASE_URL");
    }

    // "My", then one of its rows; the panel it shows in.
    QWidget *fromMy(const QString &row) {
        if (!shownObject(window.get(), QStringLiteral("desktop-utility-dialog-user"))) {
            e2e::click(e2e::waitObject(window.get(), QStringLiteral("desktop-top-user")));
        }
        QWidget *panel = e2e::waitObject(window.get(), QStringLiteral("desktop-utility-dialog-user"));
        if (!panel) return nullptr;
        e2e::click(e2e::waitObject(panel, row));
        return panel;
    }
    void closeAll() {
        for (int i = 0; i < 3; ++i) {
            QWidget *close = shownObject(window.get(), QStringLiteral("desktop-utility-close"));
            if (!close) break;
            e2e::click(close);
            test::waitUntil([&] { return !shownObject(window.get(), QStringLiteral("desktop-utility-close")); }, 3000);
        }
        // The panel slides out before it goes.
        test::waitUntil([&] { return !shownObject(window.get(), QStringLiteral("desktop-utility-dialog-user")); }, 3000);
        for (int i = 0; i < 3; ++i) {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(window.get());
            if (!frame) break;
            frame->reject();
            test::waitUntil([&] { return AppSheetFrame::topmostIn(window.get()) != frame; }, 3000);
        }
    }

    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window;
};

TEST_F(ServerAwayPagesTest, EachPageSaysTheServerIsAwayOrFailingAndKeepsWhatItShowed) {
    const auto pressF5 = [](QWidget *page) {
        page->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(page, Qt::Key_F5);
    };
    // The streak the bookshelf and the statistics share is asked for anew after five minutes.
    const auto statisticsLater = [&](QWidget *page) {
        window->engine()->rootView()->runtime()->services().get<CheckinStreakCache>()->invalidate();
        pressF5(page);
    };
    const struct {
        const char *name;
        // Opens the page; what it returns is the page once it shows its content.
        std::function<QWidget *()> open;
        // What must still show after the failed reload; none for a page opened while away.
        QString kept;
        // Asks the server again, as the author does; none opens the page afresh.
        std::function<void(QWidget *)> reload;
    } pages[] = {
        {"statistics",
         [&]() -> QWidget * {
             e2e::click(e2e::waitObject(window.get(), QStringLiteral("library-home-stat-writing")));
             return e2e::waitObject(window.get(), QStringLiteral("stats-checkin-status")) ? shownObject(window.get(), QStringLiteral("stats-page")) : nullptr;
         },
         QStringLiteral("stats-checkin-status"), statisticsLater},
        {"messages",
         [&]() -> QWidget * {
             QWidget *panel = fromMy(QStringLiteral("mine-messages-entry"));
             const bool listed = panel && test::waitUntil([&] {
                 for (MessageTile *tile : panel->findChildren<MessageTile *>()) {
                     if (tile->isVisible()) return true;
                 }
                 return false;
             }, 15000);
             return listed ? shownObject(panel, QStringLiteral("message-center-page")) : nullptr;
         },
         QString(), [](QWidget *page) { e2e::click(shownObject(page, QStringLiteral("message-center-refresh"))); }},
        {"wallet",
         [&]() -> QWidget * {
             QWidget *panel = fromMy(QStringLiteral("mine-wallet-entry"));
             return panel && e2e::waitObject(panel, QStringLiteral("wallet-status")) ? shownObject(panel, QStringLiteral("wallet-page")) : nullptr;
         },
         QStringLiteral("wallet-status"), pressF5},
        {"earnings",
         [&]() -> QWidget * {
             QWidget *panel = fromMy(QStringLiteral("mine-cash-wallet-entry"));
             return panel && e2e::waitObject(panel, QStringLiteral("cash-overview")) ? shownObject(panel, QStringLiteral("cash-wallet-page")) : nullptr;
         },
         QStringLiteral("cash-overview"), pressF5},
        {"invitations",
         [&]() -> QWidget * {
             QWidget *panel = fromMy(QStringLiteral("mine-invites-entry"));
             QWidget *page = nullptr;
             test::waitUntil([&] { return panel && (page = shownObject(panel, QStringLiteral("invite-center-page"))); }, 15000);
             return page;
         },
         QString(), {}},
    };
    const struct {
        const char *name;
        test::FakeBackEnd::Reply outage;
        const char *key;
    } outages[] = {
        {"connection failure", test::FakeBackEnd::Reply::reset(), "serverUnreachable"},
        {"server error", test::FakeBackEnd::json({{"error", "internal"}}, 500), "serverFailed"},
    };
    for (const auto &page : pages) {
        for (const auto &outage : outages) {
            SCOPED_TRACE(std::string(page.name) + " / " + outage.name);
            const QString expected = appText(QLatin1String(outage.key));
            closeAll();
            if (!page.reload) backEnd.setOutage(outage.outage);
            QWidget *shown = page.open();
            if (page.reload) {
                ASSERT_TRUE(shown) << "the page did not show its content with the server there";
                backEnd.setOutage(outage.outage);
                page.reload(shown);
            } else {
                ASSERT_TRUE(shown) << "the page did not open";
            }
            EXPECT_TRUE(test::waitUntil([&] { return saysSomewhere(window.get(), expected); }, 15000))
                << "it does not say \"" << expected.toStdString() << "\"";
            // Built again with the notice, what it showed shows a turn later.
            if (!page.kept.isEmpty()) {
                EXPECT_TRUE(test::waitUntil([&] { return shownObject(window.get(), page.kept) != nullptr; }, 3000))
                    << "what it showed is gone";
            }
            EXPECT_FALSE(shownObject(window.get(), QStringLiteral("stats-checkin-sign-in"))) << "the signed-in author is asked to sign in";
            backEnd.setOutage(std::nullopt);
        }
    }
}

} // namespace server_away_test
