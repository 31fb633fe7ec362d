#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router.h"
#include "fake_back_end.h"
#include "features/community/application/community_message_route_resolver.h"
#include "features/community/community_app_module.h"
#include "features/community/data/community_category_catalog.h"
#include "features/community/data/community_category_repository.h"
#include "features/community/data/community_notice_repository.h"
#include "features/community/data/inkvale_community_repository.h"
#include "features/community/presentation/community_console_page.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/library/library_app_module.h"
#include "features/message/domain/composite_message_route_resolver.h"
#include "features/message/message_app_module.h"
#include "features/message/presentation/message_center_page.h"
#include "features/message/presentation/message_list_tab.h"
#include "features/message/presentation/message_presentation.h"
#include "features/message/presentation/message_tile.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "features/user/domain/user_auth_feature_config.h"
#include "features/user/user_app_module.h"
#include "l10n/message_keys.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

TEST(CommunityModuleTest, TheMessageContributionsComeBeforeAnyServiceIsLookedUp) {
    AppServiceRegistry registry;
    try {
        blockingWait(CommunityAppModule().registerServices(registry));
        ADD_FAILURE() << "registered without the user services";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Service not registered: UserAuthFeatureConfig"));
    }
    ASSERT_EQ(registry.getAll<MessageRouteResolver>().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<CommunityMessageRouteResolver>(registry.getAll<MessageRouteResolver>().front()));
    EXPECT_EQ(registry.getAll<MessageActionProvider>().size(), 1u);
    EXPECT_FALSE(registry.contains<InkvaleSocialClient>());
}

// The application's own modules over the seeded fake back end, as the program starts them.
class CommunityModuleAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        CommunityCategoryCatalog::instance().resetForTesting();
        backEnd.accounts().seedDemo();
        backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
        backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), QDateTime::currentMSecsSinceEpoch());
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        const auto config =
            std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
        AppRegistry modules({std::make_shared<LibraryAppModule>(), std::make_shared<UserAppModule>(config),
                             std::make_shared<CommunityAppModule>(), std::make_shared<MessageAppModule>()},
                            QStringLiteral("library"));
        modules.allowEmptyShellBranches = true;
        runtime = blockingWait(modules.bootstrap());
    }
    void TearDown() override {
        window.close();
        if (runtime) blockingWait(runtime->dispose());
        CommunityCategoryCatalog::instance().resetForTesting();
    }
    AppServiceRegistry &services() { return runtime->services(); }
    // The seeded messages about academies, as the centre reads them.
    QList<MessageItem> communityMessages() {
        QList<MessageItem> found;
        for (const Json &stored : backEnd.messages().messages) {
            const MessageItem message = MessageItem::fromJson(stored);
            if (json::readString(stored, "event").startsWith(QLatin1String("social.community")) ||
                json::readString(stored, "event").startsWith(QLatin1String("social.store"))) {
                found << message;
            }
        }
        return found;
    }
    MessageItem joinRequestMessage() {
        for (const MessageItem &message : communityMessages()) {
            if (message.event == MessageEvent::socialCommunityJoinRequested) return message;
        }
        ADD_FAILURE() << "no join request message";
        return {};
    }

    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    FakeBackEnd backEnd;
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
};

TEST_F(CommunityModuleAppTest, RegistersTheRepositoriesLoadsTheCategoriesAndRoutesEverySeededMessage) {
    ASSERT_TRUE(services().contains<CommunityRepository>());
    ASSERT_TRUE(services().contains<CommunityNoticeRepository>());
    ASSERT_TRUE(services().contains<CommunityCategoryRepository>());
    EXPECT_EQ(InkvaleCommunityRepository::latestInstance(), services().get<CommunityRepository>());
    // The catalogue's load was only started; it finishes in the background.
    ASSERT_TRUE(waitUntil([] { return CommunityCategoryCatalog::instance().options().size() == 13; }));
    EXPECT_EQ(CommunityCategoryCatalog::instance().titleFor(QStringLiteral("tutorial"), true), QStringLiteral("Guides"));
    EXPECT_EQ(blockingWait(services().get<CommunityNoticeRepository>()->listPublicNotices()).size(), 1);
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/news")).queryItems,
              (QList<std::pair<QString, QString>>{{QStringLiteral("start"), QStringLiteral("0")}, {QStringLiteral("limit"), QStringLiteral("3")}}));

    const auto resolver = services().get<CompositeMessageRouteResolver>();
    const QStringList declared = CommunityMessageRouteResolver().routeNames();
    QStringList locations;
    const QList<MessageItem> messages = communityMessages();
    ASSERT_EQ(messages.size(), 3);
    for (const MessageItem &message : messages) {
        SCOPED_TRACE(message.refer.toStdString());
        const std::optional<MessageRouteTarget> target = resolver->resolve(message);
        ASSERT_TRUE(target);
        EXPECT_TRUE(declared.contains(target->name));
        QList<std::pair<QString, QString>> query;
        for (auto it = target->queryParameters.cbegin(); it != target->queryParameters.cend(); ++it) query.append({it.key(), it.value()});
        const QString location = runtime->router()->namedLocation(target->name, target->pathParameters, query);
        runtime->router()->push(location);
        ASSERT_TRUE(waitUntil([&] { return runtime->router()->currentLocation() == location; }));
        QWidget *page = runtime->router()->currentPage();
        EXPECT_TRUE(qobject_cast<AppRouteStandInPage *>(page) || page->findChild<AppRouteStandInPage *>() ||
                    page->findChild<CommunityDetailPage *>() || page->findChild<CommunityConsolePage *>());
        locations << location;
    }
    EXPECT_EQ(locations, (QStringList{"/community/c-qingdeng/console", "/community/c-qingdeng", "/community/c-night?tab=members"}));

    // Every route the resolver may name is there.
    for (const QString &name : declared) {
        QHash<QString, QString> parameters{{QStringLiteral("id"), QStringLiteral("c")},
                                           {QStringLiteral("articleId"), QStringLiteral("a")},
                                           {QStringLiteral("storeItemId"), QStringLiteral("s")},
                                           {QStringLiteral("communityId"), QStringLiteral("c")}};
        EXPECT_NO_THROW(runtime->router()->namedLocation(name, parameters)) << name.toStdString();
    }

    // Approve and reject are offered until the registry is disposed.
    const auto actions = services().get<CompositeMessageActionProvider>();
    EXPECT_EQ(actions->actionsFor(joinRequestMessage()).size(), 2);
    blockingWait(runtime->dispose());
    EXPECT_TRUE(actions->actionsFor(joinRequestMessage()).isEmpty());
    runtime.reset();
}

// In the real message centre: the writer approves 沈砚's join request from the System tab; the
// fake decides it and the message turns handled.
TEST_F(CommunityModuleAppTest, TheWriterApprovesAJoinRequestFromTheSystemTab) {
    const auto session = std::static_pointer_cast<InkvaleUserSessionController>(services().get<UserSessionController>());
    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    window.resize(760, 760);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(runtime->router()->view());
    window.show();
    runtime->router()->push(QStringLiteral("/messages"));
    MessageCenterPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget *current = runtime->router()->currentPage();
        page = qobject_cast<MessageCenterPage *>(current);
        if (!page && current) page = current->findChild<MessageCenterPage *>();
        return page && page->isVisible();
    }));
    page->setCurrentIndex(1);
    MessageListTab *tab = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        tab = page->listTab(MessageType::notification);
        return tab && !tab->isLoading() && !tab->items().isEmpty();
    }));
    const auto message = [&]() -> MessageItem {
        for (const MessageItem &item : tab->items()) {
            if (item.event == MessageEvent::socialCommunityJoinRequested) return item;
        }
        return {};
    };
    ASSERT_FALSE(message().id.isEmpty());
    const auto chip = [&]() -> QString {
        for (MessageTile *tile : tab->tiles()) {
            if (tile->property("messageId").toString() != message().id) continue;
            auto *label = tile->findChild<QLabel *>(QStringLiteral("message-tile-pending"));
            return label ? label->text() : QString();
        }
        return QString();
    };
    EXPECT_EQ(chip(), appText(MessageKeys::messagePendingHint));
    QStringList names;
    std::function<QCoro::Task<>()> approve;
    for (const MessageSheetAction &action : tab->_sheetActions(message())) {
        names << action.name;
        if (action.name == QLatin1String("message-action-approve")) approve = action.onSelected;
    }
    EXPECT_EQ(names.mid(0, 2), (QStringList{"message-action-approve", "message-action-reject"}));
    ASSERT_TRUE(approve);
    detachTask(approve(), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return chip() == appText(MessageKeys::messageActionDone); }));
    EXPECT_EQ(backEnd.community().byId(QStringLiteral("c-qingdeng"))->joinRequests.first().status, QStringLiteral("approved"));
    ASSERT_TRUE(waitUntil([&] { return message().isRead; }));
    EXPECT_NE(tab->_sheetActions(message()).first().name, QStringLiteral("message-action-approve"));
}

} // namespace
