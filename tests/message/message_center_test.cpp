#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "accessible_controls.h"
#include "fake_back_end.h"
#include "features/community/community_app_module.h"
#include "features/library/library_app_module.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/message/message_app_module.h"
#include "features/message/presentation/message_center_page.h"
#include "features/message/presentation/message_private_conversation_page.h"
#include "features/message/presentation/message_tile.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/user/user_app_module.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "message_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// What a feature would contribute: actions on join requests and a route for "/nowhere".
struct TestContributions {
    std::function<QCoro::Task<bool>()> perform;
    int performed = 0;
};

class TestActions final : public MessageActionProvider {
public:
    explicit TestActions(std::shared_ptr<TestContributions> state) : _state(std::move(state)) {}
    QList<MessageActionSpec> actionsFor(const MessageItem &message) const override {
        if (message.event != MessageEvent::socialCommunityJoinRequested) return {};
        const std::shared_ptr<TestContributions> state = _state;
        const auto run = [state]() -> QCoro::Task<bool> {
            ++state->performed;
            co_return co_await state->perform();
        };
        return {MessageActionSpec{MessageActionKind::approve, run}, MessageActionSpec{MessageActionKind::reject, run}};
    }

private:
    std::shared_ptr<TestContributions> _state;
};

// A declared route no module has.
class TestResolver final : public MessageRouteResolver {
public:
    std::optional<MessageRouteTarget> resolve(const MessageItem &message) const override {
        if (message.refer != QLatin1String("nowhere")) return std::nullopt;
        return MessageRouteTarget{QStringLiteral("nowhere"), {}, {}};
    }
    QStringList routeNames() const override { return {QStringLiteral("nowhere")}; }
};

class TestContributionModule final : public AppModule {
public:
    explicit TestContributionModule(std::shared_ptr<TestContributions> state) : _state(std::move(state)) {}
    AppManifest manifest() const override {
        return {QStringLiteral("test-contributions"), QStringLiteral("Test"), QStringLiteral("/"), QString()};
    }
    int shellBranch() const override { return 4; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerContribution<MessageActionProvider>(std::make_shared<TestActions>(_state));
        registry.registerContribution<MessageRouteResolver>(std::make_shared<TestResolver>());
        co_return;
    }

private:
    std::shared_ptr<TestContributions> _state;
};

// A message to the writer u-1001 as the server keeps it.
Json serverMessage(const char *id, const char *type, const char *event, const char *from, const char *fromName,
                   qint64 created, const char *text, const char *refer, bool read) {
    return serverMessageRecord(id, type, event, from, fromName, "u-1001", created, text, refer, read);
}

// The message centre inside its real host: the router of the library, user, community and
// message modules (and a feature's contributions) over the fake back end.
class MessageCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd.accounts().seedDemo();
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        auto config = std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses,
                                                              QLocale(QLocale::English));
        contributions->perform = []() -> QCoro::Task<bool> { co_return true; };
        // The test's contributions ahead of the community's, whose own join-request actions
        // would otherwise answer first.
        AppRegistry modules({std::make_shared<LibraryAppModule>(), std::make_shared<UserAppModule>(config),
                             std::make_shared<TestContributionModule>(contributions),
                             std::make_shared<CommunityAppModule>(), std::make_shared<MessageAppModule>()},
                            QStringLiteral("library"));
        modules.allowEmptyShellBranches = true;
        runtime = blockingWait(modules.bootstrap());
        session = std::static_pointer_cast<InkvaleUserSessionController>(runtime->services().get<UserSessionController>());
        unread = runtime->services().get<MessageUnreadNotifier>();
        blockingWait(unread->init(runtime->services().get<MessageRepository>()));
        window.resize(760, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(runtime->router()->view());
        window.show();
    }
    void TearDown() override {
        window.close();
        blockingWait(runtime->dispose());
        ThemeService::instance()->apply(AppAppearanceState::defaults());
    }

    // Signs in and, unless told otherwise, has the counter poll for the writer.
    void signIn(bool withCounts = true) {
        ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
        if (withCounts) unread->setUserId(session->state().identity->id);
    }
    MessageCenterPage *openCenter() {
        runtime->router()->push(QStringLiteral("/messages"));
        MessageCenterPage *page = nullptr;
        waitUntil([&] {
            QWidget *current = runtime->router()->currentPage();
            page = qobject_cast<MessageCenterPage *>(current);
            if (!page && current) page = current->findChild<MessageCenterPage *>();
            return page && page->isVisible();
        });
        return page;
    }
    // The direct tab, shown, once its first page is in.
    static MessagePrivateTab *openPrivateTab(MessageCenterPage *page) {
        page->setCurrentIndex(2);
        MessagePrivateTab *tab = nullptr;
        waitUntil([&] {
            tab = page->privateTab();
            return tab && !tab->isLoading();
        });
        return tab && !tab->isLoading() ? tab : nullptr;
    }
    // The tab once its first page is in.
    MessageListTab *loaded(MessageCenterPage *page, MessageType type) {
        MessageListTab *tab = nullptr;
        waitUntil([&] {
            tab = page->listTab(type);
            return tab && !tab->isLoading();
        });
        return tab;
    }
    static MessageTile *tile(MessageListTab *tab, const QString &id) {
        for (MessageTile *each : tab->tiles()) {
            if (each->property("messageId").toString() == id) return each;
        }
        return nullptr;
    }
    static QStringList tileTitles(MessageListTab *tab) {
        QStringList titles;
        for (MessageTile *each : tab->tiles()) titles << each->titleText();
        return titles;
    }
    QList<FakeRequest> messageGets(const char *key, const char *value) const {
        QList<FakeRequest> found;
        for (const FakeRequest &request : backEnd.requests(QStringLiteral("GET"), QStringLiteral("/message"))) {
            if (request.queryValues(QLatin1String(key)) == QStringList{QLatin1String(value)}) found << request;
        }
        return found;
    }
    // The list requests of one type (the count requests name no "start").
    QList<FakeRequest> listGets(const char *type) const {
        QList<FakeRequest> found;
        for (const FakeRequest &request : messageGets("type", type)) {
            if (!request.queryValues(QStringLiteral("start")).isEmpty()) found << request;
        }
        return found;
    }
    QStringList snackBars() const {
        QStringList texts;
        for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    void clearSnackBars() { qDeleteAll(window.findChildren<QLabel *>(QStringLiteral("appSnackBar"))); }
    // Runs the named entry of the message's sheet, as choosing it there does.
    void choose(MessageListTab *tab, const MessageItem &message, const QString &name) {
        for (const MessageSheetAction &action : tab->_sheetActions(message)) {
            if (action.name == name) {
                detachTask(action.onSelected(), QStringLiteral("test"));
                return;
            }
        }
        ADD_FAILURE() << "no action " << name.toStdString();
    }
    MessageItem item(MessageListTab *tab, const QString &id) {
        for (const MessageItem &each : tab->items()) {
            if (each.id == id) return each;
        }
        ADD_FAILURE() << "no item " << id.toStdString();
        return {};
    }
    // Answers the delete confirmation that is open.
    bool answerDelete(bool confirm) {
        QPushButton *button = nullptr;
        waitUntil([&] {
            button = window.findChild<QPushButton *>(confirm ? QStringLiteral("message-delete-confirm")
                                                             : QStringLiteral("message-delete-cancel"));
            return button && button->isVisible();
        });
        if (!button) return false;
        button->click();
        return true;
    }

    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    FakeBackEnd backEnd;
    std::shared_ptr<TestContributions> contributions = std::make_shared<TestContributions>();
    std::shared_ptr<AppRuntime> runtime;
    std::shared_ptr<InkvaleUserSessionController> session;
    std::shared_ptr<MessageUnreadNotifier> unread;
    QWidget window;
};

TEST_F(MessageCenterTest, AListPagesByTwentyMarksItsTypeReadOnceAndOpensWhatAMessageIsAbout) {
    for (int i = 0; i < 5; ++i) {
        const QByteArray id = "s-" + QByteArray::number(i);
        backEnd.messages().add(serverMessage(id.constData(), "system", "message", "", "", 1000 + i, "notice", "", false));
    }
    backEnd.messages().add(serverMessage("s-link", "system", "message", "", "", 900, "see", "/messages/private/u-1002?peerName=Bank", true));
    backEnd.messages().add(serverMessage("s-nowhere", "system", "message", "", "", 800, "odd", "nowhere", true));
    signIn();
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    page->setCurrentIndex(1);
    MessageListTab *tab = loaded(page, MessageType::notification);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->items().size(), 7);
    EXPECT_EQ(tab->offset(), 20);
    EXPECT_FALSE(tab->hasMore());
    EXPECT_FALSE(tab->findChild<QWidget *>(QStringLiteral("message-list-footer")));
    const QList<FakeRequest> lists = listGets("system");
    ASSERT_FALSE(lists.isEmpty());
    EXPECT_EQ(lists.first().queryItems,
              (QList<std::pair<QString, QString>>{{QStringLiteral("start"), QStringLiteral("0")},
                                                 {QStringLiteral("limit"), QStringLiteral("20")},
                                                 {QStringLiteral("type"), QStringLiteral("system")},
                                                 {QStringLiteral("uid"), QStringLiteral("u-1001")}}));
    // The server marks the tab's type read once per load; the loaded flags stay as they came.
    ASSERT_TRUE(waitUntil([&] { return !messageGets("allread", "1").isEmpty(); }));
    QTest::qWait(50);
    int systemMarks = 0;
    for (const FakeRequest &request : messageGets("allread", "1")) {
        if (request.queryValues(QStringLiteral("type")) == QStringList{QStringLiteral("system")}) ++systemMarks;
    }
    EXPECT_EQ(systemMarks, 1);
    EXPECT_TRUE(tab->findChild<QLabel *>(QStringLiteral("message-section-unread")));
    EXPECT_TRUE(tab->findChild<QLabel *>(QStringLiteral("message-section-recent")));

    // A read message is marked again and its conversation opens, with the sender's name only
    // as the link's query gave it.
    backEnd.clearLog();
    tile(tab, QStringLiteral("s-link"))->activate();
    ASSERT_TRUE(waitUntil([&] { return runtime->router()->currentLocation().startsWith(QStringLiteral("/messages/private/")); }));
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/messages/private/u-1002?peerName=Bank"));
    ASSERT_TRUE(waitUntil([&] { return !messageGets("id", "s-link").isEmpty(); }));
    runtime->router()->pop();

    // A declared route that no module has opens nothing, and the program goes on.
    const QString before = runtime->router()->currentLocation();
    tile(tab, QStringLiteral("s-nowhere"))->activate();
    QTest::qWait(50);
    EXPECT_EQ(runtime->router()->currentLocation(), before);

    // Twenty-one: the footer offers more, and the next page starts at 20.
    for (int i = 0; i < 14; ++i) {
        const QByteArray id = "t-" + QByteArray::number(i);
        backEnd.messages().add(serverMessage(id.constData(), "system", "message", "", "", 100 + i, "older", "", true));
    }
    blockingWait(tab->refresh());
    EXPECT_EQ(tab->items().size(), 20);
    EXPECT_TRUE(tab->hasMore());
    auto *more = tab->findChild<QPushButton *>(QStringLiteral("message-load-more"));
    ASSERT_TRUE(more);
    backEnd.clearLog();
    more->click();
    ASSERT_TRUE(waitUntil([&] { return tab->items().size() == 21 && !tab->isLoading(); }));
    EXPECT_EQ(listGets("system").first().queryValues(QStringLiteral("start")), QStringList{QStringLiteral("20")});
    EXPECT_EQ(tab->offset(), 40);
    EXPECT_FALSE(tab->hasMore());
}

TEST_F(MessageCenterTest, ARefreshWhileAPageIsOnItsWayGivesOneSetOfTiles) {
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    // No counts on the way: held answers would take the connections the lists need.
    signIn(false);
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), true);
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    MessageListTab *tab = page->listTab(MessageType::trend);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitUntil([&] { return listGets("trend").size() == 1; }));
    EXPECT_TRUE(tab->findChild<QWidget *>(QStringLiteral("message-list-loading")));
    page->refreshShownTab();
    ASSERT_TRUE(waitUntil([&] { return listGets("trend").size() == 2; }));
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }));
    QTest::qWait(100);
    EXPECT_EQ(tab->items().size(), 3);
    EXPECT_EQ(tab->offset(), 20);
}

TEST_F(MessageCenterTest, AListTheServerDidNotAnswerSaysSoAndARefreshAsksAgain) {
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    signIn(false);
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/message"), {FakeBackEnd::error(404, QStringLiteral("not_found"))});
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    MessageListTab *tab = page->listTab(MessageType::trend);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }));
    auto *empty = tab->findChild<QLabel *>(QStringLiteral("message-list-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("That didn't work. Try again."));
    page->refreshShownTab();
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading() && !tab->items().isEmpty(); }));
    EXPECT_EQ(tab->offset(), 20);
}

TEST_F(MessageCenterTest, AFoldedGroupTappedMovesOnlyItsFirstMessage) {
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    signIn();
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    MessageListTab *tab = loaded(page, MessageType::trend);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tileTitles(tab), (QStringList{QStringLiteral("沈砚 and others (2)"), QStringLiteral("沈砚")}));
    MessageTile *group = tab->tiles().first();
    EXPECT_FALSE(group->hasActions()) << "a folded group offers no actions";
    const QString first = group->property("messageId").toString();
    group->activate();
    ASSERT_TRUE(waitUntil([&] { return item(tab, first).isRead; }));
    // Unread: the rest of the group alone; recent: the tapped one and the follow.
    EXPECT_EQ(tileTitles(tab), (QStringList{QStringLiteral("顾言"), QStringLiteral("沈砚"), QStringLiteral("沈砚")}));
    EXPECT_EQ(messageGets("read", "1").size(), 1);
}

TEST_F(MessageCenterTest, ApproveRejectMarkReadAndDeleteChangeTheListOnlyAfterTheServerConfirmed) {
    backEnd.messages().add(serverMessage("j-1", "system", "social.community.join.requested", "u-1002", "沈砚", 3000,
                                         "wants to join", "c-1", false));
    backEnd.messages().add(serverMessage("j-2", "system", "social.community.join.requested", "u-1002", "沈砚", 2000,
                                         "wants to join too", "c-1", false));
    backEnd.messages().add(serverMessage("n-1", "system", "message", "", "", 1000, "a notice", "", false));
    signIn();
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    page->setCurrentIndex(1);
    MessageListTab *tab = loaded(page, MessageType::notification);
    ASSERT_TRUE(tab);
    const auto chip = [&](const char *id) {
        auto *label = tile(tab, QLatin1String(id))->findChild<QLabel *>(QStringLiteral("message-tile-pending"));
        return label ? label->text() : QString();
    };
    EXPECT_EQ(chip("j-1"), appText(MessageKeys::messagePendingHint));
    EXPECT_EQ(chip("n-1"), QString());
    QStringList names;
    for (const MessageSheetAction &action : tab->_sheetActions(item(tab, QStringLiteral("j-1")))) names << action.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("message-action-approve"), QStringLiteral("message-action-reject"),
                                  QStringLiteral("message-action-mark-read"), QStringLiteral("message-action-copy"),
                                  QStringLiteral("message-action-delete")}));

    // Declined by the feature: nothing changes and nothing is said.
    contributions->perform = []() -> QCoro::Task<bool> { co_return false; };
    choose(tab, item(tab, QStringLiteral("j-1")), QStringLiteral("message-action-approve"));
    ASSERT_TRUE(waitUntil([&] { return contributions->performed == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(chip("j-1"), appText(MessageKeys::messagePendingHint));
    EXPECT_TRUE(snackBars().isEmpty());
    // Thrown: the failure is said and the actions stay.
    contributions->perform = []() -> QCoro::Task<bool> {
        throw StateError(QStringLiteral("refused"));
        co_return true;
    };
    choose(tab, item(tab, QStringLiteral("j-1")), QStringLiteral("message-action-approve"));
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(MessageKeys::messageActionFailed)); }));
    EXPECT_EQ(chip("j-1"), appText(MessageKeys::messagePendingHint));
    // Done: handled, marked read on the server, moved to the recent section, no more actions.
    contributions->perform = []() -> QCoro::Task<bool> { co_return true; };
    choose(tab, item(tab, QStringLiteral("j-1")), QStringLiteral("message-action-approve"));
    ASSERT_TRUE(waitUntil([&] { return item(tab, QStringLiteral("j-1")).isRead; }));
    EXPECT_EQ(chip("j-1"), appText(MessageKeys::messageActionDone));
    EXPECT_EQ(tab->_sheetActions(item(tab, QStringLiteral("j-1"))).first().name, QStringLiteral("message-action-copy"));
    EXPECT_FALSE(messageGets("id", "j-1").isEmpty());

    // Mark read the server does not confirm (it no longer has the message): said, and the
    // message stays unread.
    backEnd.messages().messages.removeIf([](const Json &message) { return json::readString(message, "_id") == QStringLiteral("n-1"); });
    clearSnackBars();
    choose(tab, item(tab, QStringLiteral("n-1")), QStringLiteral("message-action-mark-read"));
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(MessageKeys::messageActionFailed)); }));
    EXPECT_FALSE(item(tab, QStringLiteral("n-1")).isRead);

    // Delete: cancelled keeps it; a failing server keeps it and says so; confirmed removes it.
    choose(tab, item(tab, QStringLiteral("j-2")), QStringLiteral("message-action-delete"));
    ASSERT_TRUE(answerDelete(false));
    QTest::qWait(50);
    EXPECT_TRUE(tile(tab, QStringLiteral("j-2")));
    EXPECT_TRUE(backEnd.requests(QStringLiteral("DELETE"), QStringLiteral("/message/j-2")).isEmpty());
    clearSnackBars();
    backEnd.script(QStringLiteral("DELETE"), QStringLiteral("/message/j-2"), {FakeBackEnd::error(500, QStringLiteral("down"))});
    choose(tab, item(tab, QStringLiteral("j-2")), QStringLiteral("message-action-delete"));
    ASSERT_TRUE(answerDelete(true));
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(MessageKeys::messageDeleteFailed)); }));
    EXPECT_TRUE(tile(tab, QStringLiteral("j-2")));
    choose(tab, item(tab, QStringLiteral("j-2")), QStringLiteral("message-action-delete"));
    ASSERT_TRUE(answerDelete(true));
    ASSERT_TRUE(waitUntil([&] { return !tile(tab, QStringLiteral("j-2")); }));
    EXPECT_EQ(backEnd.messages().byId(QStringLiteral("j-2")), nullptr);
}

// From the keyboard: a message's sheet and the delete confirmation it leads to give the keyboard
// back to the message, a failed delete's notice leaves it there, and once the message is deleted
// the keyboard is on the list still, where the next key acts.
TEST_F(MessageCenterTest, TheKeyboardComesBackToTheMessageAfterItsSheets) {
    backEnd.messages().add(serverMessage("j-1", "system", "social.community.join.requested", "u-1002", "Shen", 3000,
                                         "wants to join", "c-1", false));
    backEnd.messages().add(serverMessage("j-2", "system", "social.community.join.requested", "u-1002", "Shen", 2000,
                                         "wants to join too", "c-1", false));
    signIn();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    page->setCurrentIndex(1);
    MessageListTab *tab = loaded(page, MessageType::notification);
    ASSERT_TRUE(tab);
    const auto press = [](Qt::Key key) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "nothing has the keyboard";
        QTest::keyClick(target, key);
    };
    const auto sheetWith = [&](const QString &key) {
        return waitUntil([&] {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
            return frame && frame->findChild<QWidget *>(key);
        });
    };
    const auto noSheet = [&] { return waitUntil([&] { return AppSheetFrame::topmostIn(&window) == nullptr; }); };
    const auto chooseInSheet = [&](const QString &name) {
        auto *button = AppSheetFrame::topmostIn(&window)->findChild<QPushButton *>(name);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // From the message's sheet, through its delete confirmation.
    const auto confirmDelete = [&] {
        press(Qt::Key_Menu);
        ASSERT_TRUE(sheetWith(QStringLiteral("message-action-sheet")));
        chooseInSheet(QStringLiteral("message-action-delete"));
        ASSERT_TRUE(sheetWith(QStringLiteral("message-delete-confirm")));
        chooseInSheet(QStringLiteral("message-delete-confirm"));
    };
    const QPointer<MessageTile> message = tile(tab, QStringLiteral("j-2"));
    ASSERT_TRUE(message);
    message->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(message->hasFocus());

    // The Menu key opens the message's sheet; Escape gives the keyboard back, where the Menu key
    // opens it again.
    press(Qt::Key_Menu);
    ASSERT_TRUE(sheetWith(QStringLiteral("message-action-sheet")));
    press(Qt::Key_Escape);
    ASSERT_TRUE(noSheet());
    EXPECT_EQ(QApplication::focusWidget(), message.data());
    press(Qt::Key_Menu);
    ASSERT_TRUE(sheetWith(QStringLiteral("message-action-sheet")));

    // Delete, then cancel in the confirmation it opens: back on the message.
    chooseInSheet(QStringLiteral("message-action-delete"));
    ASSERT_TRUE(sheetWith(QStringLiteral("message-delete-confirm")));
    chooseInSheet(QStringLiteral("message-delete-cancel"));
    ASSERT_TRUE(noSheet());
    EXPECT_EQ(QApplication::focusWidget(), message.data());

    // Confirmed, the server refuses: the notice shows and the keyboard stays on the message.
    backEnd.script(QStringLiteral("DELETE"), QStringLiteral("/message/j-2"), {FakeBackEnd::error(500, QStringLiteral("down"))});
    ASSERT_NO_FATAL_FAILURE(confirmDelete());
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(MessageKeys::messageDeleteFailed)); }));
    EXPECT_EQ(QApplication::focusWidget(), message.data());

    // Deleted: the list is built again without it and the keyboard is on a message still shown.
    ASSERT_NO_FATAL_FAILURE(confirmDelete());
    ASSERT_TRUE(waitUntil([&] { return !tile(tab, QStringLiteral("j-2")); }));
    QTest::qWait(20);
    auto *focused = qobject_cast<MessageTile *>(QApplication::focusWidget());
    ASSERT_TRUE(focused && focused->isVisible())
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(focused, tile(tab, QStringLiteral("j-1")));
    press(Qt::Key_Menu);
    EXPECT_TRUE(sheetWith(QStringLiteral("message-action-sheet")));
    press(Qt::Key_Escape);
    EXPECT_TRUE(noSheet());
    EXPECT_EQ(QApplication::focusWidget(), tile(tab, QStringLiteral("j-1")));
}

TEST_F(MessageCenterTest, TheCentreFollowsTheSessionAndTheCounterAndMarksOnlyTheShownType) {
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    // A guest: the prompt, no tabs, no mark-all-read.
    EXPECT_FALSE(page->isSignedIn());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("message-login-card")));
    EXPECT_FALSE(page->findChild<QToolButton *>(QStringLiteral("message-center-mark-all-read"))->isVisible());

    signIn();
    ASSERT_TRUE(waitUntil([&] { return page->isSignedIn() && page->tabs(); }));
    page->setCurrentIndex(1);
    // The dots follow the counter: the demo has unread activity, system and direct messages.
    ASSERT_TRUE(waitUntil([&] { return unread->state().privateCount == 1; }));
    const auto dot = [&](const char *name) {
        auto *label = page->findChild<UnreadTabLabel *>(QLatin1String(name));
        return label && label->hasDot();
    };
    ASSERT_TRUE(waitUntil([&] { return dot("message-private-unread-tab"); }));
    EXPECT_EQ(page->tabs()->tabBar()->accessibleTabName(2), QStringLiteral("Direct, Unread"));

    // Mark all read on the system tab: only "system" is sent, then every tab loads again.
    MessageListTab *system = loaded(page, MessageType::notification);
    MessageListTab *trend = loaded(page, MessageType::trend);
    ASSERT_TRUE(system && trend);
    QTest::qWait(100);
    backEnd.clearLog();
    const int seed = page->refreshSeed();
    blockingWait(page->_handleMarkAllRead());
    EXPECT_EQ(page->refreshSeed(), seed + 1);
    QStringList marked;
    for (const FakeRequest &request : messageGets("allread", "1")) marked << request.queryValues(QStringLiteral("type"));
    ASSERT_FALSE(marked.isEmpty());
    EXPECT_EQ(marked.first(), QStringLiteral("system"));
    ASSERT_TRUE(waitUntil([&] {
        return !listGets("trend").isEmpty() && !system->isLoading() && !trend->isLoading();
    }));
    EXPECT_FALSE(dot("message-system-unread-tab"));

    // Closed while the request is on its way: nothing changes.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), true);
    auto pending = std::make_shared<detail::TaskRaceState<void>>();
    detail::runRace<void>(pending, detail::awaitUiTask(page->_handleMarkAllRead()));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() > 0; }));
    // The page goes away, as a closed panel takes it.
    delete page;
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));

    // Signing out while open shows the prompt at once; signing in again keeps the tab.
    runtime->router()->go(QStringLiteral("/home"));
    page = openCenter();
    ASSERT_TRUE(page);
    page->setCurrentIndex(2);
    blockingWait(session->signOut());
    ASSERT_TRUE(waitUntil([&] { return !page->isSignedIn(); }));
    EXPECT_FALSE(page->tabs());
    signIn();
    ASSERT_TRUE(waitUntil([&] { return page->isSignedIn() && page->tabs(); }));
    EXPECT_EQ(page->tabs()->currentIndex(), 2);
}

TEST_F(MessageCenterTest, OtherPeoplesTextIsShownAsTyped) {
    backEnd.messages().add(serverMessage("x-1", "trend", "comment", "u-1002", "<img src=file:///etc/passwd>", 5000,
                                         "<b>bold</b>", "w-9", false));
    signIn();
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    MessageListTab *tab = loaded(page, MessageType::trend);
    ASSERT_TRUE(tab);
    MessageTile *shown = tile(tab, QStringLiteral("x-1"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->titleText(), QStringLiteral("<img src=file:///etc/passwd>"));
    for (QLabel *label : shown->findChildren<QLabel *>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

} // namespace

namespace {

// Every state of the centre, grabbed in both themes and languages at the panel's width and at
// the route host's 760 (INKVALE_SCREENSHOT_DIR).
TEST_F(MessageCenterTest, LooksInBothThemesAndLanguages) {
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    backEnd.messages().add(serverMessage("j-1", "system", "social.community.join.requested", "u-1002", "沈砚",
                                         QDateTime::currentMSecsSinceEpoch(), "申请加入「雾港写作会」", "c-1", false));
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const char *language : {"en", "zh"}) {
            LocaleScope scope{QLatin1String(language)};
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = QLatin1String(preset), .background = AppBackgroundSpec::noBackground()}));
            const QString look = QStringLiteral("%1-%2").arg(QLatin1String(preset), QLatin1String(language));
            window.resize(420, 760);
            runtime->router()->go(QStringLiteral("/home"));
            MessageCenterPage *page = openCenter();
            ASSERT_TRUE(page);
            screenshot(window, QStringLiteral("message-center-prompt-") + look);
            EXPECT_EQ(unreachableControls(page), QStringList()) << look.toStdString();

            signIn();
            ASSERT_TRUE(waitUntil([&] { return page->isSignedIn(); }));
            MessageListTab *trend = loaded(page, MessageType::trend);
            ASSERT_TRUE(trend);
            ASSERT_TRUE(waitUntil([&] { return unread->state().totalCount > 0; }));
            screenshot(window, QStringLiteral("message-center-activity-420-") + look);
            window.resize(760, 760);
            QTest::qWait(30);
            screenshot(window, QStringLiteral("message-center-activity-760-") + look);
            EXPECT_EQ(unreachableControls(page), QStringList()) << look.toStdString();
            page->setCurrentIndex(1);
            MessageListTab *system = loaded(page, MessageType::notification);
            ASSERT_TRUE(system);
            EXPECT_EQ(page->tabs()->currentWidget(), system);
            screenshot(window, QStringLiteral("message-center-system-760-") + look);
            EXPECT_EQ(unreachableControls(page), QStringList()) << look.toStdString();
            window.resize(420, 760);
            MessageTile *request = tile(system, QStringLiteral("j-1"));
            ASSERT_TRUE(request && request->hasActions());
            request->openActions();
            ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget *>(QStringLiteral("message-action-sheet")); }));
            QTest::qWait(300);
            screenshot(window, QStringLiteral("message-center-sheet-") + look);
            EXPECT_EQ(unreachableControls(AppSheetFrame::topmostIn(&window)), QStringList()) << look.toStdString();
            if (auto *frame = AppSheetFrame::topmostIn(&window)) frame->reject();
            ASSERT_TRUE(waitUntil([&] { return !AppSheetFrame::topmostIn(&window); }));
            choose(system, item(system, QStringLiteral("j-1")), QStringLiteral("message-action-delete"));
            ASSERT_TRUE(waitUntil([&] { return window.findChild<QPushButton *>(QStringLiteral("message-delete-cancel")); }));
            QTest::qWait(300);
            screenshot(window, QStringLiteral("message-center-confirm-") + look);
            EXPECT_EQ(unreachableControls(AppSheetFrame::topmostIn(&window)), QStringList()) << look.toStdString();
            ASSERT_TRUE(answerDelete(false));
            ASSERT_TRUE(waitUntil([&] { return !AppSheetFrame::topmostIn(&window); }));
            blockingWait(session->signOut());
            unread->setUserId(std::nullopt);
        }
    }
    // Loading and empty: the second writer has no activity.
    LocaleScope english{QStringLiteral("en")};
    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("reader@example.org"), QStringLiteral("inkvale-demo"))));
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), true);
    runtime->router()->go(QStringLiteral("/home"));
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->listTab(MessageType::trend) &&
                                       page->listTab(MessageType::trend)->findChild<QWidget *>(QStringLiteral("message-list-loading")); }));
    screenshot(window, QStringLiteral("message-center-loading"));
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), false);
    backEnd.server().releaseAll();
    MessageListTab *empty = loaded(page, MessageType::trend);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->findChild<QLabel *>(QStringLiteral("message-list-empty")));
    screenshot(window, QStringLiteral("message-center-empty"));
    // Tiles, buttons and tabs are named for a screen reader.
    for (QToolButton *button : page->findChildren<QToolButton *>()) {
        if (button->isVisible()) {
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
        }
    }
}

} // namespace

namespace {

TEST_F(MessageCenterTest, TheDirectTabListsOneRowPerPeerAndReloadsAfterAConversation) {
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    signIn();
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    MessagePrivateTab *tab = openPrivateTab(page);
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->conversations().size(), 1);
    MessageTile *row = tab->tiles().first();
    EXPECT_EQ(row->titleText(), QStringLiteral("沈砚"));
    EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("message-tile-count"))->text(), QStringLiteral("1"));
    EXPECT_EQ(tab->offset(), 1) << "offset by the rows received";

    // A later page that lists the peer again keeps one row, the newer one.
    const qint64 newer = tab->conversations().first().created + 10;
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/message/conversations"),
                   {FakeBackEnd::json({{"data", Json::array({{{"id", "c-1"}, {"peerid", "u-1002"}, {"peername", "沈砚"}, {"message", "old"},
                                                              {"created", 1}, {"lastfromid", "u-1002"}, {"unread", 1}},
                                                             {{"id", "c-9"}, {"peerid", "u-9"}, {"peername", "九"}, {"message", "hi"},
                                                              {"created", 5}, {"lastfromid", "u-1001"}, {"unread", 150}}})},
                                       {"total", 3}}),
                    FakeBackEnd::json({{"data", Json::array({{{"id", "c-2"}, {"peerid", " u-1002 "}, {"peername", "沈砚"},
                                                              {"message", "newest"}, {"created", newer}, {"lastfromid", "u-1002"},
                                                              {"unread", 2}}})},
                                       {"total", 3}})});
    blockingWait(tab->refresh());
    ASSERT_TRUE(tab->hasMore());
    auto *more = tab->findChild<QPushButton *>(QStringLiteral("message-private-load-more"));
    ASSERT_TRUE(more);
    more->click();
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading() && tab->offset() == 3; }));
    ASSERT_EQ(tab->conversations().size(), 2);
    EXPECT_EQ(tab->conversations().first().lastMessage, QStringLiteral("newest"));
    EXPECT_EQ(tab->tiles().last()->findChild<QLabel *>(QStringLiteral("message-tile-count"))->text(), QStringLiteral("99+"));
    EXPECT_TRUE(tab->tiles().last()->accessibleDescription().startsWith(QStringLiteral("You: hi")));

    // Opening a row pushes the conversation with its trimmed peer; closing it reloads the list.
    blockingWait(tab->refresh());
    backEnd.clearLog();
    tab->tiles().first()->activate();
    ASSERT_TRUE(waitUntil([&] { return runtime->router()->currentLocation().startsWith(QStringLiteral("/messages/private/u-1002")); }));
    runtime->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return !backEnd.requests(QStringLiteral("GET"), QStringLiteral("/message/conversations")).isEmpty(); }));
}

TEST_F(MessageCenterTest, WithoutAConversationListTheDirectTabBuildsItsRowsFromMessages) {
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    backEnd.messages().conversationsSupported = false;
    signIn();
    MessageCenterPage *page = openCenter();
    ASSERT_TRUE(page);
    MessagePrivateTab *tab = openPrivateTab(page);
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->conversations().size(), 1);
    EXPECT_EQ(tab->conversations().first().peerId, QStringLiteral("u-1002"));
    EXPECT_EQ(tab->conversations().first().unread, 1);
    EXPECT_FALSE(tab->hasMore());
    EXPECT_FALSE(tab->findChild<QWidget *>(QStringLiteral("message-private-footer")));
    EXPECT_FALSE(listGets("user").isEmpty());
    EXPECT_EQ(listGets("user").last().queryValues(QStringLiteral("limit")), QStringList{QStringLiteral("60")});

    // The server offers no conversation reads: said, nothing changes.
    for (const MessageSheetAction &action : tab->_sheetActions(tab->conversations().first())) {
        if (action.name == QStringLiteral("message-action-mark-read")) detachTask(action.onSelected(), QStringLiteral("test"));
    }
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(MessageKeys::messageActionFailed)); }));
    EXPECT_EQ(tab->conversations().first().unread, 1);
}

} // namespace

namespace {

// The conversation page as the router builds it.
class MessageConversationTest : public MessageCenterTest {
protected:
    MessagePrivateConversationPage *openConversation(const QString &location) {
        runtime->router()->push(location);
        MessagePrivateConversationPage *page = nullptr;
        waitUntil([&] {
            QWidget *current = runtime->router()->currentPage();
            page = qobject_cast<MessagePrivateConversationPage *>(current);
            if (!page && current) page = current->findChild<MessagePrivateConversationPage *>();
            return page && page->isVisible() && !page->isLoading();
        });
        return page;
    }
    // The conversation's list requests (a conversation-wide mark names the peer too).
    QList<FakeRequest> conversationGets() const {
        QList<FakeRequest> found;
        for (const FakeRequest &request : messageGets("toid", "u-1002")) {
            if (!request.queryValues(QStringLiteral("start")).isEmpty()) found << request;
        }
        return found;
    }
    // The ids marked read one by one, in order; the client's retries of a failing mark count once.
    QStringList markedIds() const {
        QStringList ids;
        for (const FakeRequest &request : backEnd.requests(QStringLiteral("GET"), QStringLiteral("/message"))) {
            if (request.queryValues(QStringLiteral("read")) == QStringList{QStringLiteral("1")}) ids << request.queryValues(QStringLiteral("id"));
        }
        ids.removeDuplicates();
        return ids;
    }
    QList<FakeRequest> conversationMarks() const {
        QList<FakeRequest> found;
        for (const FakeRequest &request : messageGets("allread", "1")) {
            if (!request.queryValues(QStringLiteral("toid")).isEmpty()) found << request;
        }
        return found;
    }
    static QStringList texts(const QList<MessageItem> &messages) {
        QStringList list;
        for (const MessageItem &message : messages) list << message.message;
        return list;
    }
    void addInbound(const char *id, qint64 created, const char *text) {
        backEnd.messages().add(serverMessageRecord(id, "user", "message", "u-1002", "沈砚", "u-1001", created, text,
                                                   "/messages/private/u-1002", false));
    }
    // The text of the shown panel of that name; a replaced one may linger hidden until deleted.
    static QString panelText(QWidget *page, const QString &panel) {
        for (QWidget *box : page->findChildren<QWidget *>(panel)) {
            if (!box->isVisibleTo(page)) continue;
            auto *text = box->findChild<QLabel *>(QStringLiteral("message-conversation-panel-text"));
            return text ? text->text() : QString();
        }
        return {};
    }
};

TEST_F(MessageConversationTest, WithoutAPeerForSelfOrSignedOutThePageLoadsNothingAndSaysWhy) {
    struct Case {
        const char *location;
        bool signedIn;
        const char *panel;
        QString text;
        QString title;
    };
    const QList<Case> cases = {
        {"/messages/private/%20?peerName=%20%20", true, "message-conversation-unavailable",
         appText(MessageKeys::messageConversationUnavailableBody), appText(MessageKeys::messageUnknownUser)},
        {"/messages/private/%20u-1001%20?peerName=%3Cb%3EMe%3C/b%3E", true, "message-conversation-self",
         appText(MessageKeys::messageConversationSelfUnavailable), QStringLiteral("<b>Me</b>")},
        {"/messages/private/u-1002", false, "message-conversation-login", appText(MessageKeys::messageConversationLoginHint),
         appText(MessageKeys::messageUnknownUser)},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.location);
        if (each.signedIn && !session->state().isAuthenticated()) signIn(false);
        if (!each.signedIn && session->state().isAuthenticated()) blockingWait(session->signOut());
        backEnd.clearLog();
        MessagePrivateConversationPage *page = openConversation(QLatin1String(each.location));
        ASSERT_TRUE(page);
        EXPECT_EQ(panelText(page, QLatin1String(each.panel)), each.text);
        EXPECT_EQ(page->titleText(), each.title);
        EXPECT_TRUE(listGets("user").isEmpty()) << "nothing is loaded";
        EXPECT_FALSE(page->composer()->isVisibleTo(page));
        if (!each.signedIn) {
            const QString here = runtime->router()->currentLocation();
            page->findChild<QPushButton *>(QStringLiteral("message-conversation-panel-action"))->click();
            ASSERT_TRUE(waitUntil([&] { return runtime->router()->currentState().name == QStringLiteral("user-login"); }));
            EXPECT_EQ(runtime->router()->currentState().queryParameters.value(QStringLiteral("from")), here);
        }
        runtime->router()->go(QStringLiteral("/home"));
    }
}

TEST_F(MessageConversationTest, TheThreadShowsOldestFirstWithTheServersNamesAndSettlesReadOnce) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    backEnd.messages().seedDemo(now);
    signIn();
    ASSERT_TRUE(waitUntil([&] { return unread->state().privateCount == 1; }));
    // The link's name and picture are hints; the bubble keeps the server's sender name.
    MessagePrivateConversationPage *page =
        openConversation(QStringLiteral("/messages/private/%20u-1002%20?peerName=Imposter&peerAvatarUrl=https%3A%2F%2Fexample.org%2Fx.png"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleText(), QStringLiteral("Imposter"));
    ASSERT_EQ(conversationGets().size(), 1) << "the trimmed peer is the only one asked";
    EXPECT_EQ(conversationGets().first().queryValues(QStringLiteral("limit")), QStringList{QStringLiteral("50")});
    EXPECT_EQ(texts(page->messages()), (QStringList{QStringLiteral("你好，最近在写什么？"), QStringLiteral("在写一部关于海港的长篇，改天给你看看。")}));
    const QList<ConversationBubble *> bubbles = page->bubbles();
    ASSERT_EQ(bubbles.size(), 2);
    EXPECT_TRUE(bubbles.at(0)->isSelf());
    EXPECT_FALSE(bubbles.at(1)->isSelf());
    EXPECT_EQ(bubbles.at(1)->shownName(), QStringLiteral("沈砚"));
    EXPECT_EQ(bubbles.at(1)->accessibleName(), QStringLiteral("沈砚: 在写一部关于海港的长篇，改天给你看看。"));
    EXPECT_LE(bubbles.at(1)->findChild<QWidget *>(QStringLiteral("message-conversation-bubble-box"))->width(),
              ConversationBubble::maxBubbleWidth);

    // One conversation-wide mark, the counter refreshed, the message read here too.
    ASSERT_TRUE(waitUntil([&] { return unread->state().privateCount == 0; }));
    EXPECT_EQ(conversationMarks().size(), 1);
    EXPECT_TRUE(markedIds().isEmpty());
    EXPECT_TRUE(page->readSettled());
    EXPECT_TRUE(std::all_of(page->messages().begin(), page->messages().end(), [](const MessageItem &m) { return m.isRead; }));

    // A later unread message from the peer is shown by a reload but not marked again.
    addInbound("m-late", now + 1000, "still there?");
    backEnd.clearLog();
    QTest::keyClick(page, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->messages().size() == 3; }));
    EXPECT_FALSE(page->messages().last().isRead);
    EXPECT_TRUE(conversationMarks().isEmpty());
    EXPECT_TRUE(markedIds().isEmpty());
}

TEST_F(MessageConversationTest, WithoutConversationReadsEachInboundMessageIsMarkedInOrderUntilOneFails) {
    struct Case {
        const char *name;
        QStringList failing;
        QStringList marked;
        bool settled;
        bool readLocally;
    };
    const QList<Case> cases = {
        {"both marked", {}, {QStringLiteral("m-a"), QStringLiteral("m-b")}, true, true},
        {"the second fails", {QStringLiteral("m-b")}, {QStringLiteral("m-a"), QStringLiteral("m-b")}, false, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        backEnd.messages().messages.clear();
        backEnd.messages().conversationsSupported = false;
        backEnd.messages().failingReads = each.failing;
        addInbound("m-b", 2000, "second");
        addInbound("m-a", 1000, "first");
        // Sent to someone else: never marked, never patched.
        backEnd.messages().add(serverMessageRecord("m-x", "user", "message", "u-1002", "沈砚", "u-9", 1500, "aside", "", false));
        if (!session->state().isAuthenticated()) signIn();
        backEnd.clearLog();
        MessagePrivateConversationPage *page = openConversation(QStringLiteral("/messages/private/u-1002"));
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return markedIds().size() >= each.marked.size() && page->readSettled() == each.settled; }));
        QTest::qWait(50);
        EXPECT_EQ(markedIds(), each.marked);
        EXPECT_EQ(page->readSettled(), each.settled);
        for (const MessageItem &message : page->messages()) {
            const bool expected = message.id == QStringLiteral("m-x") ? false : each.readLocally;
            EXPECT_EQ(message.isRead, expected) << message.id.toStdString();
        }
        runtime->router()->go(QStringLiteral("/home"));
    }
}

TEST_F(MessageConversationTest, EnterSendsTheTrimmedTextWithinTheLimitAndShiftEnterStartsALine) {
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    signIn();
    MessagePrivateConversationPage *page = openConversation(QStringLiteral("/messages/private/u-1002"));
    ASSERT_TRUE(page);
    ConversationComposer *composer = page->composer();
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");

    // A paste beyond the limit keeps the first 1,000 characters, never half a cluster.
    QString huge;
    for (int i = 0; i < 20000; ++i) huge += (i % 7 == 3) ? family : QStringLiteral("a");
    composer->insertPlainText(huge);
    EXPECT_EQ(TextRules::graphemeCount(composer->toPlainText()), 1000);
    EXPECT_EQ(composer->toPlainText(), TextRules::graphemePrefix(huge, 1000));
    EXPECT_EQ(composer->visibleLines(), 5) << "the field grows to five lines, then scrolls";

    struct Case {
        const char *name;
        QString text;
        bool sent;
    };
    const QList<Case> cases = {
        {"blanks and an ideographic space", QStringLiteral("  \u3000 \n"), false},
        {"999 letters and an emoji family", QString(999, QLatin1Char('x')) + family, true},
        {"a line break by Shift+Enter", QStringLiteral("first"), true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        composer->clear();
        composer->insertPlainText(each.text);
        if (QLatin1String(each.name).startsWith(QLatin1String("a line break"))) {
            QTest::keyClick(composer, Qt::Key_Return, Qt::ShiftModifier);
            composer->insertPlainText(QStringLiteral("second"));
            EXPECT_EQ(composer->toPlainText(), QStringLiteral("first\nsecond"));
        }
        backEnd.clearLog();
        clearSnackBars();
        backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), true);
        const QString typed = composer->toPlainText();
        QTest::keyClick(composer, Qt::Key_Return);
        if (!each.sent) {
            backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), false);
            EXPECT_EQ(page->composerError(), appText(MessageKeys::messageConversationLengthInvalid));
            EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("message-conversation-composer-error"))->isVisible());
            QTest::qWait(30);
            EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/message")).isEmpty());
            composer->insertPlainText(QStringLiteral("x"));
            EXPECT_FALSE(page->composerError()) << "any edit clears the error";
            continue;
        }
        // A second Enter while the first is on its way sends nothing.
        ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
        EXPECT_TRUE(page->isSending());
        EXPECT_FALSE(page->sendButton()->isEnabled());
        QTest::keyClick(composer, Qt::Key_Return);
        backEnd.server().release(0);
        // The composer empties and the reload shows the progress ring in place of the view.
        ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
        EXPECT_TRUE(composer->toPlainText().isEmpty());
        EXPECT_TRUE(page->isLoading());
        EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("message-conversation-loading"))->isVisible());
        EXPECT_TRUE(snackBars().isEmpty());
        backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), false);
        backEnd.server().releaseAll();
        ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(MessageKeys::messageConversationSendSuccess)); }));
        const QList<FakeRequest> posts = backEnd.requests(QStringLiteral("POST"), QStringLiteral("/message"));
        ASSERT_EQ(posts.size(), 1);
        EXPECT_EQ(posts.first().text("message"), TextRules::trim(typed));
        EXPECT_EQ(posts.first().text("toid"), QStringLiteral("u-1002"));
        EXPECT_EQ(page->messages().last().message, TextRules::trim(typed));
        EXPECT_FALSE(page->isSending());
    }

    // A refused send says why and keeps the text.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/message"), {FakeBackEnd::error(500, QStringLiteral("server_error"))});
    composer->setPlainText(QStringLiteral("keep me"));
    clearSnackBars();
    page->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !snackBars().isEmpty() && !page->isSending(); }));
    EXPECT_FALSE(snackBars().contains(appText(MessageKeys::messageConversationSendSuccess)));
    EXPECT_EQ(composer->toPlainText(), QStringLiteral("keep me"));
}

TEST_F(MessageConversationTest, TheLatestStartedLoadWinsOverAnOlderAnswer) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    backEnd.messages().seedDemo(now);
    signIn();
    MessagePrivateConversationPage *page = openConversation(QStringLiteral("/messages/private/u-1002"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->readSettled(); }));
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), true);
    QTest::keyClick(page, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    addInbound("m-new", now + 1000, "newer");
    page->findChild<QToolButton *>(QStringLiteral("message-conversation-refresh"))->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/message"), false);
    backEnd.server().release(1);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    backEnd.server().release(0);
    QTest::qWait(100);
    EXPECT_EQ(page->messages().size(), 3);
    EXPECT_EQ(page->messages().last().message, QStringLiteral("newer"));
    EXPECT_EQ(page->bubbles().size(), 3);
}

TEST_F(MessageConversationTest, ABubbleOffersCopyAndDeleteAndADeleteStandsOnlyOnceTheServerAgreed) {
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    signIn();
    MessagePrivateConversationPage *page = openConversation(QStringLiteral("/messages/private/u-1002"));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->messages().size(), 2);
    const MessageItem own = page->messages().first();
    QStringList names;
    for (const MessageSheetAction &action : page->_bubbleActions(own)) names << action.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("message-action-copy"), QStringLiteral("message-action-delete")}));
    MessageItem blank = own;
    blank.message = QStringLiteral("  ");
    EXPECT_EQ(page->_bubbleActions(blank).size(), 1) << "no copy without text";

    // The keyboard reaches the sheet: the Menu key on a bubble.
    page->bubbles().first()->setFocus();
    QTest::keyClick(page->bubbles().first(), Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget *>(QStringLiteral("message-action-sheet")); }));
    if (auto *frame = AppSheetFrame::topmostIn(&window)) frame->reject();
    ASSERT_TRUE(waitUntil([&] { return !AppSheetFrame::topmostIn(&window); }));

    struct Case {
        const char *name;
        bool confirm;
        bool failing;
        qsizetype left;
    };
    for (const Case &each : {Case{"cancelled", false, false, 2}, Case{"refused", true, true, 2}, Case{"deleted", true, false, 1}}) {
        SCOPED_TRACE(each.name);
        backEnd.clearLog();
        clearSnackBars();
        if (each.failing) {
            backEnd.script(QStringLiteral("DELETE"), QStringLiteral("/message/") + own.id, {FakeBackEnd::error(500, QStringLiteral("server_error"))});
        }
        detachTask(page, page->_deleteMessage(own), QStringLiteral("test"));
        ASSERT_TRUE(answerDelete(each.confirm));
        if (each.failing) {
            ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(MessageKeys::messageDeleteFailed)); }));
        }
        if (each.confirm && !each.failing) {
            ASSERT_TRUE(waitUntil([&] { return page->messages().size() == each.left; }));
        }
        QTest::qWait(30);
        EXPECT_EQ(page->messages().size(), each.left);
        EXPECT_EQ(page->bubbles().size(), each.left);
        EXPECT_EQ(backEnd.requests(QStringLiteral("DELETE"), QStringLiteral("/message/") + own.id).size(), each.confirm ? 1 : 0);
        backEnd.clearScripts();
    }
}

} // namespace

namespace {

TEST_F(MessageConversationTest, LinkValuesAreTextOnlyAndNameOnlyThePeerAsked) {
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    signIn();
    const QString longId(300, QLatin1Char('p'));
    for (const QString &location : {QStringLiteral("/messages/private/%2E%2E?peerName=%3Ci%3Ex%3C/i%3E"),
                                    QStringLiteral("/messages/private/") + longId}) {
        SCOPED_TRACE(location.left(40).toStdString());
        backEnd.clearLog();
        MessagePrivateConversationPage *page = openConversation(location);
        ASSERT_TRUE(page);
        const QString peer = location.contains(QStringLiteral("%2E")) ? QStringLiteral("..") : longId;
        const QList<FakeRequest> gets = listGets("user");
        ASSERT_EQ(gets.size(), 1);
        EXPECT_EQ(gets.first().queryValues(QStringLiteral("toid")), QStringList{peer});
        EXPECT_TRUE(panelText(page, QStringLiteral("message-conversation-empty")).size() > 0);
        if (peer == QStringLiteral("..")) {
            EXPECT_EQ(page->titleText(), QStringLiteral("<i>x</i>"));
            EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("message-conversation-title"))->textFormat(), Qt::PlainText);
        }
        page->composer()->setPlainText(QStringLiteral("hello"));
        clearSnackBars();
        QTest::keyClick(page->composer(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !snackBars().isEmpty() && !page->isSending(); }));
        const QList<FakeRequest> posts = backEnd.requests(QStringLiteral("POST"), QStringLiteral("/message"));
        ASSERT_EQ(posts.size(), 1);
        EXPECT_EQ(posts.first().text("toid"), peer);
        EXPECT_EQ(page->composer()->toPlainText(), QStringLiteral("hello")) << "a refused send keeps the text";
        runtime->router()->go(QStringLiteral("/home"));
    }
}

TEST_F(MessageConversationTest, AnInputMethodsUncommittedTextIsNotCutAtTheLimit) {
    signIn();
    MessagePrivateConversationPage *page = openConversation(QStringLiteral("/messages/private/u-1002"));
    ASSERT_TRUE(page);
    ConversationComposer *composer = page->composer();
    composer->setFocus();
    composer->insertPlainText(QString(999, QLatin1Char('a')));
    QInputMethodEvent preedit(QStringLiteral("nihao"), {});
    QApplication::sendEvent(composer, &preedit);
    EXPECT_EQ(composer->textCursor().block().layout()->preeditAreaText(), QStringLiteral("nihao"));
    EXPECT_EQ(composer->toPlainText().size(), 999);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你好"));
    QApplication::sendEvent(composer, &commit);
    EXPECT_EQ(composer->toPlainText(), QString(999, QLatin1Char('a')) + QStringLiteral("你"));
}

TEST_F(MessageConversationTest, LooksInBothThemesAndLanguages) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    backEnd.messages().seedDemo(now);
    for (int i = 0; i < 6; ++i) {
        backEnd.messages().add(serverMessageRecord("", "user", "message", i % 2 ? "u-1001" : "u-1002", i % 2 ? "林夕" : "沈砚",
                                                   i % 2 ? "u-1002" : "u-1001", now - 10 * 3600000 + i * 60000,
                                                   i == 2 ? "港口的雾很浓，灯塔一直亮着。我把第三章改了三遍，还是觉得结尾太仓促，你帮我看看？"
                                                          : "好的，晚点发给你。",
                                                   "", true));
    }
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const char *language : {"en", "zh"}) {
            LocaleScope scope{QLatin1String(language)};
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = QLatin1String(preset), .background = AppBackgroundSpec::noBackground()}));
            const QString look = QStringLiteral("%1-%2").arg(QLatin1String(preset), QLatin1String(language));
            SCOPED_TRACE(look.toStdString());
            window.resize(420, 760);
            runtime->router()->go(QStringLiteral("/home"));
            blockingWait(session->signOut());
            MessagePrivateConversationPage *page = openConversation(QStringLiteral("/messages/private/u-1002?peerName=%E6%B2%88%E7%A0%9A"));
            ASSERT_TRUE(page);
            screenshot(window, QStringLiteral("message-conversation-prompt-") + look);
            EXPECT_EQ(unreachableControls(page), QStringList());

            // As an author goes: the centre, the direct tab, the conversation.
            signIn();
            runtime->router()->go(QStringLiteral("/home"));
            MessageCenterPage *center = openCenter();
            ASSERT_TRUE(center);
            MessagePrivateTab *tab = openPrivateTab(center);
            ASSERT_TRUE(tab && !tab->tiles().isEmpty());
            screenshot(window, QStringLiteral("message-private-tab-") + look);
            EXPECT_EQ(unreachableControls(center), QStringList());
            tab->tiles().first()->activate();
            page = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                QWidget *current = runtime->router()->currentPage();
                page = qobject_cast<MessagePrivateConversationPage *>(current);
                if (!page && current) page = current->findChild<MessagePrivateConversationPage *>();
                return page && page->isVisible() && !page->isLoading() && page->bubbles().size() == 8;
            }));
            QTest::qWait(50);
            screenshot(window, QStringLiteral("message-conversation-420-") + look);
            EXPECT_EQ(unreachableControls(page), QStringList());
            for (ConversationBubble *bubble : page->bubbles()) EXPECT_FALSE(bubble->accessibleName().isEmpty());
            EXPECT_EQ(page->composer()->accessibleName(), appText(MessageKeys::messageConversationComposerHint));
            page->composer()->setPlainText(QStringLiteral(" "));
            page->sendButton()->click();
            window.resize(760, 760);
            QTest::qWait(50);
            screenshot(window, QStringLiteral("message-conversation-error-760-") + look);
            page->composer()->clear();
            runtime->router()->go(QStringLiteral("/home"));
            page = openConversation(QStringLiteral("/messages/private/u-1001"));
            ASSERT_TRUE(page);
            screenshot(window, QStringLiteral("message-conversation-self-") + look);
        }
    }
}

} // namespace
