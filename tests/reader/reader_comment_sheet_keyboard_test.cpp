// Typing after the reader's comment sheet (or the delete question over it) closes: the real
// reader of a store work in a router over a page with a text field, its real comment panel on
// the server source against the fake back end. The sheet is closed by Escape, by a click beside
// it or its cancel button, or by the reader going while it is open; the keys typed then reach
// the control that had the keyboard before the sheet opened, nothing stays open and nothing is
// sent to the server.
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "features/comments/data/remote_social_comment_repository.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/reader/data/reader_content_source.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_comment_panels.h"
#include "features/reader/presentation/reader_page.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/stats/data/reading_stat_provider.h"
#include "features/stats/data/stats_repository.h"
#include "app/shell/app_secure_store.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/social_core/domain/user_session_controller.h"

#include "fake_back_end.h"
#include "manual_clock.h"
#include "reader_page_harness.h"
#include "shared_kit_test_support.h"
#include "story_workspace_test_support.h"
#include "key_press_count.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// The constructor, the reader page and the closing check each build their own copy, so the ids
// must be the same on every call: the chapter's comment target is derived from them, and the
// seeded thread is found by that target. The author is u-1002, so the signed-in u-1001 is a reader
// of this work and not its writer.
ReaderBookSnapshot storeBook() {
    ReaderBookSnapshot book;
    book.workId = QStringLiteral("store-work");
    book.title = QStringLiteral("Harbour Lights");
    book.accessMode = ReaderAccessMode::remoteStore;
    book.storeItemId = QStringLiteral("item-7");
    book.authorId = QStringLiteral("u-1002");
    book.commentTarget = CommentTarget::storeItem(QStringLiteral("item-7"), QStringLiteral("u-1002"), book.title,
                                                  QStringLiteral("plumet"), QString(), QStringLiteral("rev-2"),
                                                  QStringLiteral("remote-work-9"));
    ReaderChapterSnapshot chapter;
    chapter.id = QStringLiteral("c1");
    chapter.title = QStringLiteral("Chapter 1");
    chapter.content = QStringLiteral("Lamps came on.\n\nOne after another.");
    chapter.isContentLoaded = true;
    book.chapters << chapter;
    return book;
}

// The comment sheet over the reader in a router, over the reader in a layer of its own (as the
// top bar opens it over a chapter), and the delete question over the comment sheet.
enum class Sheet { comments, commentsInLayer, deleteQuestion };
// How the sheet under test goes away. With pagePopped the reader itself is removed, and whatever
// is open over it has to go too. The values index the name table in caseName, so their order
// matters there.
enum class CloseBy { escape, closeControl, pagePopped };

// Holds the fake back end, the signed-in session and the services that a real reader page needs.
// The constructor prepares the data, openReaderOverProbe builds the window, and the destructor
// takes the window down in a set order. Each test case gets a fresh instance.
class ReaderCommentSheetKeyboardTest : public ::testing::TestWithParam<std::tuple<Sheet, CloseBy>> {
protected:
    // The order follows the dependencies: the back end supplies the addresses and the token, the
    // session and addresses go into the client, and the client later feeds the page's comment
    // repository.
    ReaderCommentSheetKeyboardTest() {
        AppPreferences::setShared(preferences);
        backEnd.accounts().seedDemo();
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        const auto config = std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
        // The session carries a token issued by the fake back end for the same user, so requests
        // are made as u-1001.
        session->current = {UserSessionStatus::authenticated, UserIdentity{UserIdentityKind::authenticated, QStringLiteral("u-1001")},
                            backEnd.accounts().issueTokens(QStringLiteral("u-1001")).jwt};
        client = std::make_shared<InkvaleSocialClient>(config, session, tokens, InkvaleSocialClientOptions{AppClock::system(), 15000, 1});
        // The writer's own comment, so its menu offers delete.
        const ReaderBookSnapshot book = storeBook();
        // The thread is stored under the target that the page computes for chapter c1. Any other
        // target would leave the panel without the comment whose menu button the test waits for.
        backEnd.comments().addThread(ReaderPage::_chapterCommentTarget(book, QStringLiteral("c1")).toRemoteJson(),
                                     {FakeCommentSeed{QStringLiteral("own"), QStringLiteral("u-1001"), QStringLiteral("林夕"),
                                                      QStringLiteral("The lamps again."), QString()}});
        state = std::make_shared<DatabaseReaderLocalStateRepository>(fixture.database, clock);
        stats = std::make_shared<ReadingStatProvider>(std::make_shared<StatsRepository>(std::make_shared<MemoryAppPreferences>(), clock));
    }
    ~ReaderCommentSheetKeyboardTest() override {
        // The window is null if the test stopped before building it. Sheets still open after a
        // failed assertion are abandoned from the top down, so none is left when the router and
        // window go.
        if (window) {
            while (AppSheetFrame *frame = AppSheetFrame::topmostIn(window.get())) frame->abandon();
        }
        // Members are destroyed in reverse order of declaration, which would take the window
        // before the router. The explicit resets turn that round, so the router goes while the
        // window holding its view still exists.
        router.reset();
        window.reset();
    }

    // The probe page with the keyboard in its field, then the reader over it, loaded.
    bool openReaderOverProbe(bool layered) {
        // Gives false as soon as one step does not come about in time, and the test asserts on the
        // result. The probe page and the reader are built inside callbacks, so the page and probe
        // members are null until the router or the sheet has asked for them.
        ReaderPageInputs inputs;
        inputs.workId = QStringLiteral("store-work");
        inputs.contentSource = std::make_shared<StoreSource>(storeBook());
        inputs.stateRepository = state;
        inputs.commentRepository = std::make_shared<RemoteSocialCommentRepository>(client);
        ReaderPageServices services;
        services.clock = clock;
        services.readingStats = stats;
        services.preferences = preferences;
        services.commentPanels = std::make_shared<ReaderCommentPanels>(commentReaderPanels());
        AppRouterConfig config;
        config.rootRoutes = {
            AppRouterRoute{QStringLiteral("probe"), QStringLiteral("/probe"), false,
                           [this](QWidget *, const AppRouterState &routed) -> AppRoutePage * {
                               auto *box = new QWidget;
                               probe = new QLineEdit(box);
                               probe->setObjectName(QStringLiteral("probe-field"));
                               (new QVBoxLayout(box))->addWidget(probe);
                               return new AppRoutePage(routed, box);
                           }},
            AppRouterRoute{QStringLiteral("reader"), QStringLiteral("/reader"), false,
                           [this, inputs, services](QWidget *, const AppRouterState &routed) -> AppRoutePage * {
                               page = new ReaderPage(inputs, services);
                               return new AppRoutePage(routed, page);
                           }},
        };
        config.initialLocation = QStringLiteral("/probe");
        config.services = registry;
        router = std::make_unique<AppRouter>(config);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(480, 720);
        window->show();
        window->activateWindow();
        // Key events reach the focus widget only in an active window, so nothing below can work
        // without this.
        if (!QTest::qWaitForWindowActive(window.get())) return false;
        if (!waitUntil([&] { return probe && probe->isVisible(); })) return false;
        // The probe must really hold the keyboard before the reader opens, because that is the
        // state the pagePopped cases expect to find again.
        probe->setFocus(Qt::OtherFocusReason);
        if (!waitUntil([&] { return probe->hasFocus(); })) return false;
        if (layered) {
            // The layered form puts the reader in a sheet without a header over the probe page
            // instead of pushing a route. That leaves one more sheet underneath the comment sheet.
            AppSheetConfig layer;
            layer.showHeader = false;
            layer.contentKey = QStringLiteral("reader-layer");
            // The task is stored and not awaited, so this function carries on while the layer is
            // still open.
            readerLayer.emplace(AppSheet::show(window.get(), layer, [this, inputs, services](AppSheetFrame &) -> QWidget * {
                page = new ReaderPage(inputs, services);
                page->setMinimumSize(420, 640);
                return page;
            }));
        } else {
            router->push(QStringLiteral("/reader"));
        }
        if (!waitUntil([&] { return page && page->isLoaded(); })) return false;
        readerSettle(*clock, page);
        // The call toggles, so it is made only when the bars are hidden; otherwise it would hide
        // the Comments button that the test needs.
        if (!page->chromeVisible()) page->_toggleChrome();
        // The page runs on the manual clock, so the wait has to move that clock forward for the
        // bar to become usable.
        return readerTickUntil(*clock, [&] {
            QToolButton *comments = page->chrome()->button(QStringLiteral("reader-chrome-comments"));
            return comments && comments->isVisible() && comments->isEnabled();
        });
    }
    // Gives null when no sheet is open, which the checks below use to mean that everything has
    // closed.
    AppSheetFrame *topSheet() const { return AppSheetFrame::topmostIn(window.get()); }
    // Counts requests that could change something on the server. Paths ending in "/query" are left
    // out as well as GET, so loading a thread with a query request does not look like a write.
    qsizetype writes() const {
        qsizetype count = 0;
        for (const FakeRequest &request : backEnd.requests()) {
            if (request.method != QLatin1String("GET") && !request.apiPath.endsWith(QLatin1String("/query"))) ++count;
        }
        return count;
    }
    // Keys go to the window and not to a widget, so the current focus decides who receives them,
    // as with a real keyboard. Only Latin-1 letters can be sent this way.
    void typeThroughTheWindow(const QString &text) {
        for (const QChar c : text) QTest::keyClick(window->windowHandle(), c.toLatin1());
    }
    // Names the focused widget and its class, for failure messages only.
    static QString focusName() {
        QWidget *focused = QApplication::focusWidget();
        return focused ? focused->objectName() + QStringLiteral(" (") + QLatin1String(focused->metaObject()->className()) + QLatin1Char(')')
                       : QStringLiteral("nothing");
    }

    LocaleScope locale{QStringLiteral("en")};
    FakeBackEnd backEnd;
    WorkspaceFixture fixture;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'800'000'000'000);
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<SettableSession> session = std::make_shared<SettableSession>();
    std::shared_ptr<UserTokenStore> tokens = std::make_shared<SecureUserTokenStore>(std::make_shared<MemoryAppSecureStore>());
    std::shared_ptr<InkvaleSocialClient> client;
    std::shared_ptr<DatabaseReaderLocalStateRepository> state;
    std::shared_ptr<ReadingStatProvider> stats;
    std::shared_ptr<AppServiceRegistry> registry = std::make_shared<AppServiceRegistry>();
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    // The guarded pointers turn null when their widgets are deleted. The test relies on this to
    // tell that a popped reader has really been destroyed and not merely hidden.
    QPointer<ReaderPage> page;
    QPointer<QLineEdit> probe;
    std::optional<QCoro::Task<std::optional<QVariant>>> readerLayer;
};

// Each case opens the comment sheet, and for one group the delete question over it, closes the top
// one in one of three ways and then types. The letters must arrive at the control that had the
// keyboard before, with no sheet changed and no write sent.
TEST_P(ReaderCommentSheetKeyboardTest, KeysTypedAfterTheSheetClosesReachWhatHadTheKeyboard) {
    const auto [sheet, by] = GetParam();
    ASSERT_TRUE(openReaderOverProbe(sheet == Sheet::commentsInLayer));
    // Stays null when the reader is a route, and the steps below use that to tell the two set-ups
    // apart.
    const QPointer<AppSheetFrame> layer = sheet == Sheet::commentsInLayer ? topSheet() : nullptr;

    // The bar's Comments button, pressed as the keyboard presses it; the keyboard then goes
    // into the composer and a few letters are typed there.
    QPointer<QWidget> opener = page->chrome()->button(QStringLiteral("reader-chrome-comments"));
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QPointer<CommentPanel> panel;
    // The panel is looked up anew on each try, since the sheet may not exist yet. The menu button
    // carries the id of the seeded comment, so its presence shows that the thread has arrived and
    // not just an empty panel.
    ASSERT_TRUE(waitUntil([&] {
        AppSheetFrame *top = topSheet();
        panel = top ? top->findChild<CommentPanel *>() : nullptr;
        return panel && panel->isVisible() && !panel->isLoading() && panel->findChild<QWidget *>(QStringLiteral("comment-menu-own"));
    })) << "the comment sheet did not open with the thread";
    const QPointer<AppSheetFrame> commentSheet = topSheet();
    auto *input = panel->findChild<QPlainTextEdit *>(QStringLiteral("comment-panel-input"));
    ASSERT_TRUE(input && input->isVisible()) << "no composer for a signed-in reader";
    input->setFocus(Qt::TabFocusReason);
    // Shows that typing lands in the sheet while it is open, so the later result can be put down
    // to the closing.
    typeThroughTheWindow(QStringLiteral("xy"));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("xy"));

    QPointer<AppSheetFrame> closing = commentSheet;
    // What stays open once the sheet has closed.
    QPointer<AppSheetFrame> below = layer;
    const char *closeControl = nullptr;
    if (sheet == Sheet::deleteQuestion) {
        // The comment's menu button has the keyboard; its delete asks first.
        auto *more = panel->findChild<QToolButton *>(QStringLiteral("comment-menu-own"));
        QAction *remove = more && more->menu() ? more->menu()->findChild<QAction *>(QStringLiteral("delete")) : nullptr;
        ASSERT_TRUE(remove);
        more->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return more->hasFocus(); }));
        // From here the menu button, not the bar's button, is the control that should get the
        // keyboard back, because it had the focus when the question opened.
        opener = more;
        remove->trigger();
        // The comment sheet is itself a top sheet, so the wait asks for a different one that has
        // the question's cancel button.
        ASSERT_TRUE(waitUntil([&] {
            AppSheetFrame *top = topSheet();
            return top && top != commentSheet && top->findChild<QWidget *>(QStringLiteral("comment-delete-confirm-cancel"));
        })) << "delete did not ask";
        closing = topSheet();
        below = commentSheet;
        closeControl = "comment-delete-confirm-cancel";
    }
    // Closing before the sheet has taken the focus would prove nothing about giving it back. With
    // no focus widget at all the check is false and the wait goes on.
    ASSERT_TRUE(waitUntil([&] { return closing->isAncestorOf(QApplication::focusWidget()); })) << "the sheet did not take the keyboard";
    // Taken after the set-up, so only requests caused by the closing and the later typing can
    // change the count.
    const qsizetype before = writes();

    // Escape goes to the window like any other key. The question is closed with its cancel button,
    // the comment sheet by a click beside it.
    switch (by) {
    case CloseBy::escape:
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        break;
    case CloseBy::closeControl:
        if (closeControl) {
            auto *control = closing->findChild<QWidget *>(QString::fromLatin1(closeControl));
            ASSERT_NE(control, nullptr);
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        } else {
            // The scrim above the sheet.
            QTest::mouseClick(closing.data(), Qt::LeftButton, {}, QPoint(2, 2));
        }
        break;
    case CloseBy::pagePopped:
        if (layer) {
            // The layered reader is no route, so removing it means closing its sheet; in the other
            // cases the route is popped with the sheets still open over it.
            layer->reject();
        } else {
            router->pop();
        }
        break;
    }
    ASSERT_TRUE(waitUntil([&] {
        // Widgets released with deleteLater go only when their deferred delete is handled, so it
        // is delivered here on every try. Without that, page might never become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // With the reader gone no sheet at all may remain, not even the comment sheet below a
        // delete question.
        if (by == CloseBy::pagePopped) return !topSheet() && page.isNull();
        // A closed sheet may be deleted or just hidden, and both count. The top sheet must then be
        // exactly the one that lay beneath: the comment sheet, the reader's layer, or none.
        return (!closing || !closing->isVisible()) && topSheet() == below;
    })) << "the sheet stayed open";

    if (by == CloseBy::pagePopped) {
        // The opener went with the reader, so the keyboard has to fall back to the probe, the
        // field that had it before the reader opened.
        ASSERT_TRUE(waitUntil([&] { return probe->hasFocus(); })) << "the keyboard is on " << focusName().toStdString();
        typeThroughTheWindow(QStringLiteral("abc"));
        EXPECT_EQ(probe->text(), QStringLiteral("abc"));
    } else {
        ASSERT_TRUE(opener);
        ASSERT_TRUE(waitUntil([&] { return opener->hasFocus(); })) << "the keyboard is on " << focusName().toStdString();
        // The opener is a button and holds no text to compare, so a filter counts the key presses
        // that arrive at it: three letters, three presses. The probe staying empty shows that none
        // went past it.
        KeyPressCount keys;
        opener->installEventFilter(&keys);
        typeThroughTheWindow(QStringLiteral("abc"));
        // The opener is guarded, since a key could have led to its deletion.
        if (opener) opener->removeEventFilter(&keys);
        EXPECT_EQ(keys.count, 3);
        EXPECT_TRUE(probe->text().isEmpty());
    }
    // Gives work queued by the keys a chance to run, so that a sheet opened or closed by it shows
    // in the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(topSheet(), by == CloseBy::pagePopped ? nullptr : below.data())
        << "a key opened or closed something";
    EXPECT_EQ(writes(), before) << "a key sent something";
    // The seeded comment is still the only one, so the question was closed without deleting and
    // the letters posted nothing.
    EXPECT_EQ(backEnd.comments().of(ReaderPage::_chapterCommentTarget(storeBook(), QStringLiteral("c1")).toRemoteJson()).size(), 1);
}

// Builds the readable end of each test name, for example "delete_question_page_popped". Both
// tables are indexed by enum value and must be kept in step with the enums. The names have to be
// unique and use only letters, digits and underscores, or GoogleTest rejects them.
std::string caseName(const ::testing::TestParamInfo<std::tuple<Sheet, CloseBy>> &info) {
    static const char *const sheets[] = {"comments", "comments_in_layer", "delete_question"};
    static const char *const ways[] = {"escape", "close_control", "page_popped"};
    return std::string(sheets[int(std::get<0>(info.param))]) + "_" + ways[int(std::get<1>(info.param))];
}

// Crosses the three sheets with the three ways of closing, which makes nine cases.
INSTANTIATE_TEST_SUITE_P(Sheets, ReaderCommentSheetKeyboardTest,
                         ::testing::Combine(::testing::Values(Sheet::comments, Sheet::commentsInLayer, Sheet::deleteQuestion),
                                            ::testing::Values(CloseBy::escape, CloseBy::closeControl, CloseBy::pagePopped)),
                         caseName);

} // namespace
} // namespace inkvale::test
