/*
 * Checks how the message feature plugs into the application, against an in-process fake back end.
 * Each test builds its module list through the same two helpers. The first test bootstraps the
 * modules without a window and follows service lookup, route resolving, settings texts and
 * disposal. The second leaves the community module out and expects the bootstrap to stop at the
 * message module. The third runs the whole window and follows the unread count from the back end
 * to the badge as one user signs out and another signs in.
 */
#include "app/app_loom.h"
#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "fake_back_end.h"
#include "features/community/community_app_module.h"
#include "features/library/library_app_module.h"
#include "features/library/presentation/library_mine_page.h"
#include "features/message/application/message_unread_controller.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/message/data/message_repository.h"
#include "features/message/domain/composite_message_route_resolver.h"
#include "features/message/message_app_module.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/user/user_app_module.h"
#include "l10n/app_localizations.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Both addresses point at the fake server, so it gets the requests whichever of the two the
// environment selects.
std::shared_ptr<UserAuthFeatureConfig> messageConfig(const FakeBackEnd &backEnd) {
    UserBackendAddresses addresses;
    addresses.apiBaseUrl = backEnd.baseUrl();
    addresses.devApiBaseUrl = backEnd.baseUrl();
    return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
}

// Passing false for withCommunity leaves out the module that registers the social client, which
// the message module needs in order to bootstrap.
AppRegistry messageRegistry(const std::shared_ptr<UserAuthFeatureConfig> &config, bool withCommunity = true) {
    QList<std::shared_ptr<AppModule>> modules{std::make_shared<LibraryAppModule>(), std::make_shared<UserAppModule>(config)};
    if (withCommunity) modules << std::make_shared<CommunityAppModule>();
    modules << std::make_shared<MessageAppModule>();
    AppRegistry registry(modules, QStringLiteral("library"));
    registry.allowEmptyShellBranches = true;
    return registry;
}

// GoogleTest builds a new fixture for each test, so accounts and messages start from the demo seed
// every time. The back end is declared last and is therefore destroyed before the locale scope and
// the data root.
class MessageModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd.accounts().seedDemo();
        backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    }

    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    FakeBackEnd backEnd;
};

TEST_F(MessageModulesTest, TheCommunityRegistersOneClientThatTheMessageServicesUseAndDisposalCloses) {
    const std::shared_ptr<AppRuntime> runtime = blockingWait(messageRegistry(messageConfig(backEnd)).bootstrap());
    AppServiceRegistry &services = runtime->services();
    // Fetched before disposal, so that the same client object can still be called after the
    // runtime has closed.
    const auto client = services.get<InkvaleSocialClient>();
    ASSERT_TRUE(services.contains<MessageRepository>());
    ASSERT_TRUE(services.contains<CompositeMessageRouteResolver>());
    ASSERT_TRUE(services.contains<CompositeMessageActionProvider>());
    ASSERT_TRUE(services.contains<MessageUnreadNotifier>());
    ASSERT_TRUE(services.contains<MessageUnreadController>());

    // Every resolver target is a real route.
    MessageItem link;
    link.refer = QStringLiteral("/messages/private/u-1002");
    const auto target = services.get<CompositeMessageRouteResolver>()->resolve(link);
    ASSERT_TRUE(target);
    // A round trip: the resolved name and path parameters must lead the router back to the very
    // path the message referred to.
    EXPECT_NO_THROW(runtime->router()->pushNamed(target->name, target->pathParameters));
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/messages/private/u-1002"));

    // The contribution is there, for the settings page to skip.
    bool found = false;
    // Copied out of the registry because its text builders are called at the end of the test,
    // after the runtime is disposed.
    AppSettingsContribution contribution;
    for (const AppSettingsContribution &section : services.get<AppSettingsContributionRegistry>()->contributions) {
        if (section.id != QStringLiteral("message")) continue;
        found = true;
        EXPECT_EQ(section.order, 300);
        // An ASSERT, since first() on the next line needs an element.
        ASSERT_EQ(section.items.size(), 1);
        EXPECT_EQ(section.items.first().routeName, QStringLiteral("message-center"));
        contribution = section;
    }
    ASSERT_TRUE(found);

    // The repository goes through that client: once it is closed, calls come back empty.
    const auto repository = services.get<MessageRepository>();
    blockingWait(runtime->dispose());
    // The direct call throws on the closed client, while the repository turns the same failure
    // into a count of 0.
    EXPECT_THROW(blockingWait(client->getJson(QStringLiteral("/message"))), StateError);
    EXPECT_EQ(blockingWait(repository->fetchUnreadCount(QStringLiteral("u-1001"))), 0);

    // The contribution's texts follow the interface language.
    const struct {
        const char *locale, *section, *title, *subtitle;
    } languages[] = {
        {"en", "Messages", "Messages", "View system notifications and direct messages"},
        {"zh", "消息", "消息中心", "查看系统通知与私信"},
    };
    // In English the section and the item share the title "Messages", so only the Chinese row
    // would reveal the two builders being swapped. The locale scope has to be in place before the
    // current localization is read.
    for (const auto &language : languages) {
        SCOPED_TRACE(language.locale);
        LocaleScope scope{QString::fromUtf8(language.locale)};
        const AppLocalizations t(LocalizationRuntime::current());
        EXPECT_EQ(contribution.titleBuilder(t), QString::fromUtf8(language.section));
        EXPECT_EQ(contribution.items.first().titleBuilder(t), QString::fromUtf8(language.title));
        EXPECT_EQ(contribution.items.first().subtitleBuilder(t), QString::fromUtf8(language.subtitle));
    }
}

TEST_F(MessageModulesTest, WithoutTheBackEndClientTheMessageStepFails) {
    try {
        blockingWait(messageRegistry(messageConfig(backEnd), false).bootstrap());
        // Without this line, a bootstrap that succeeds would let the test pass.
        ADD_FAILURE() << "the bootstrap passed";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Bootstrap failed at module:message: Service not registered: InkvaleSocialClient"));
    }
}

// The application as it starts: the real notifier, bound by the root view, drives the Messages
// row of the "My" page for whoever is signed in.
TEST_F(MessageModulesTest, TheMinePageShowsTheSignedInWritersUnreadCountOnly) {
    const auto config = messageConfig(backEnd);
    // The factory captures the shared configuration by value, so it does not depend on the local
    // variable.
    AppLoom loom([config] { return messageRegistry(config); });
    loom.resize(900, 700);
    loom.show();
    ASSERT_TRUE(waitUntil([&] { return loom.phase() == AppLoom::Phase::ready; }));
    AppServiceRegistry &services = loom.runtime()->services();
    // The static cast has no runtime check: it relies on the user module registering this concrete
    // controller under the base type.
    const auto session = std::static_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
    // The window being ready does not settle the session, so its own startup is awaited before the
    // signed-out state is checked.
    ASSERT_TRUE(waitUntil([&] { return session->state().status != UserSessionStatus::bootstrapping; }));
    loom.router()->go(QStringLiteral("/mine"));
    // Looks the page up on each call instead of keeping a pointer that a rebuild could leave
    // dangling. A missing page gives an empty string, which also counts as "no badge", hence the
    // wait for the page before the first check.
    const auto messagesMark = [&]() -> QString {
        auto *page = loom.findChild<LibraryMinePage *>();
        return page ? LibraryMinePage::trailingMarkOf(page->row(QStringLiteral("mine-messages-entry"))) : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return loom.findChild<LibraryMinePage *>() != nullptr; }));
    EXPECT_FALSE(messagesMark().startsWith(QStringLiteral("badge:")));

    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    ASSERT_TRUE(waitUntil([&] { return messagesMark() == QStringLiteral("badge:5"); })) << messagesMark().toStdString();
    screenshot(loom, QStringLiteral("mine-messages-badge-en"));

    blockingWait(session->signOut());
    ASSERT_TRUE(waitUntil([&] { return !messagesMark().startsWith(QStringLiteral("badge:")); }));

    // The second writer has nothing unread: the writer's count never shows for them.
    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("reader@example.org"), QStringLiteral("inkvale-demo"))));
    const auto notifier = services.get<MessageUnreadNotifier>();
    int shown = 0;
    // Declared after the values the lambda uses, so it is destroyed first and the connection goes
    // with it.
    QObject watcher;
    // Keeps the highest total seen: a brief 5 followed by 0 would still leave 5 and fail the check
    // below.
    QObject::connect(notifier.get(), &MessageUnreadNotifier::changed, &watcher, [&] { shown = std::max(shown, notifier->totalUnread()); });
    // The first user's requests are already recorded, so a non-empty list proves nothing by
    // itself. The latest request must carry u-1002 as its only uid.
    ASSERT_TRUE(waitUntil([&] {
        return !backEnd.requests(QStringLiteral("GET"), QStringLiteral("/message")).isEmpty() &&
               backEnd.last(QStringLiteral("GET"), QStringLiteral("/message")).queryValues(QStringLiteral("uid")) ==
                   QStringList{QStringLiteral("u-1002")};
    }));
    // The server has seen the request, but the client may not have handled the reply yet. Running
    // the event loop a little longer gives a wrong count time to appear.
    QTest::qWait(200);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(messagesMark().startsWith(QStringLiteral("badge:")));
    blockingWait(loom.disposeRuntime());
}

} // namespace
