/*
 * Drives the community module's registration, routing and disposal over a fake back end, from a
 * bare service registry up to a running application with real pages. The bare-registry tests call
 * registerServices directly and read from its errors and leftovers in which order services are
 * looked up and registered. The fixture tests boot a module list, push locations on the router and
 * inspect the page that appears. The category catalogue is one process-wide instance filled in the
 * background, so tests reset it around themselves and poll until its 13 options have arrived.
 * Disposal is checked through the shared client, which has to outlive the modules registered after
 * it.
 */
#include "features/community/presentation/community_history_page.h"
#include "features/online_store/presentation/online_work_detail_page.h"
#include "app/modular/app_registry.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/data/story_repository.h"
#include "features/submission/presentation/my_submissions_page.h"
#include "features/submission/presentation/review_community_page.h"
#include "features/submission/presentation/submit_work_page.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router.h"
#include "features/comments/data/comment_repository.h"
#include "features/community/data/academy_master_repository.h"
#include "features/community/data/community_cooperation_repository.h"
#include "features/community/data/moderation_repository.h"
#include "features/community/data/search_history_store.h"
#include "features/community/presentation/community_add_edit_page.h"
#include "features/community/presentation/community_home_page.h"
#include "features/community/presentation/community_mine_page.h"
#include "features/community/presentation/community_people_page.h"
#include "features/community/presentation/community_search_page.h"
#include "features/community/presentation/community_works_page.h"
#include "features/forum/data/forum_repository.h"
#include "features/online_store/data/community_read_history_store.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/submission/data/submission_repository.h"
#include "features/social_core/data/user_token_store.h"
#include "app/shell/app_secure_store.h"
#include "community_detail_fixture.h"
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
#include "features/social_core/domain/user_auth_feature_config.h"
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

// An empty registry makes registration stop at its first lookup, so whatever the registry holds
// afterwards must have been added before that point.
TEST(CommunityModuleTest, TheMessageContributionsComeBeforeAnyServiceIsLookedUp) {
    AppServiceRegistry registry;
    try {
        // blockingWait rethrows the coroutine's exception here, so the ADD_FAILURE below is
        // reached only when registration went through.
        blockingWait(CommunityAppModule().registerServices(registry));
        ADD_FAILURE() << "registered without the user services";
    } catch (const StateError &error) {
        // The name in the error shows which lookup came first: the configuration, ahead of the
        // session and the token store.
        EXPECT_EQ(error.message(), QStringLiteral("Service not registered: UserAuthFeatureConfig"));
    }
    // This is an ASSERT because the next line calls front(), which is undefined on an empty list.
    ASSERT_EQ(registry.getAll<MessageRouteResolver>().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<CommunityMessageRouteResolver>(registry.getAll<MessageRouteResolver>().front()));
    EXPECT_EQ(registry.getAll<MessageActionProvider>().size(), 1u);
    // The client is built after the lookups, so a registration that stopped at the first of them
    // must not leave one behind.
    EXPECT_FALSE(registry.contains<InkvaleSocialClient>());
}

// The application's own modules over the seeded fake back end, as the program starts them.
class CommunityModuleAppTest : public ::testing::Test {
protected:
    // The catalogue is reset first because an earlier test in the same process may have filled it.
    // Accounts and messages are seeded before the community, whose seeding takes both models as
    // arguments.
    void SetUp() override {
        CommunityCategoryCatalog::instance().resetForTesting();
        backEnd.accounts().seedDemo();
        backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
        backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), QDateTime::currentMSecsSinceEpoch());
        UserBackendAddresses addresses;
        // Both addresses point at the fake server, so neither one can send a request elsewhere.
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        const auto config =
            std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
        // The user module is listed ahead of the community module, because the latter's
        // registration looks up the account services and throws when one is absent.
        AppRegistry modules({std::make_shared<LibraryAppModule>(), std::make_shared<UserAppModule>(config),
                             std::make_shared<CommunityAppModule>(), std::make_shared<MessageAppModule>()},
                            QStringLiteral("library"));
        modules.allowEmptyShellBranches = true;
        runtime = blockingWait(modules.bootstrap());
    }
    void TearDown() override {
        window.close();
        // A test that disposes the runtime itself resets the pointer, and this check then skips a
        // second disposal.
        if (runtime) blockingWait(runtime->dispose());
        // The reset follows the disposal, so the next test does not start with options loaded by
        // this one.
        CommunityCategoryCatalog::instance().resetForTesting();
    }
    // The reference belongs to the runtime and must not be used once the runtime has been reset.
    AppServiceRegistry &services() { return runtime->services(); }
    // The seeded messages about academies, as the centre reads them.
    QList<MessageItem> communityMessages() {
        // Stored order is kept, and the list of expected locations in the routing test depends on
        // it.
        QList<MessageItem> found;
        for (const Json &stored : backEnd.messages().messages) {
            const MessageItem message = MessageItem::fromJson(stored);
            // The filter works on the raw event string, because the parsed message carries an enum
            // value that has no prefix to compare.
            if (json::readString(stored, "event").startsWith(QLatin1String("social.community")) ||
                json::readString(stored, "event").startsWith(QLatin1String("social.store"))) {
                found << message;
            }
        }
        return found;
    }
    // Takes the first join request in stored order. It reads the fake's data rather than a
    // service, so it still works after the runtime is disposed.
    MessageItem joinRequestMessage() {
        for (const MessageItem &message : communityMessages()) {
            if (message.event == MessageEvent::socialCommunityJoinRequested) return message;
        }
        // A missing message is recorded as a failure and an empty item is returned, so the caller
        // runs on to its own checks.
        ADD_FAILURE() << "no join request message";
        return {};
    }

    // Members are destroyed in reverse order: the window and runtime go first, then the back end,
    // the locale and finally the data directory. Keep the runtime below the things it relies on.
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
    // Compares pointers: the statically reachable instance must be the very object in the
    // registry, not a second one.
    EXPECT_EQ(InkvaleCommunityRepository::latestInstance(), services().get<CommunityRepository>());
    // The catalogue's load was only started; it finishes in the background.
    ASSERT_TRUE(waitUntil([] { return CommunityCategoryCatalog::instance().options().size() == 13; }));
    EXPECT_EQ(CommunityCategoryCatalog::instance().titleFor(QStringLiteral("tutorial"), true), QStringLiteral("Guides"));
    EXPECT_EQ(blockingWait(services().get<CommunityNoticeRepository>()->listPublicNotices()).size(), 1);
    // The query is compared as an ordered list, so start has to precede limit. Called without
    // arguments, the repository asks for three notices from position 0, and the seed answers with
    // one.
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/news")).queryItems,
              (QList<std::pair<QString, QString>>{{QStringLiteral("start"), QStringLiteral("0")}, {QStringLiteral("limit"), QStringLiteral("3")}}));

    const auto resolver = services().get<CompositeMessageRouteResolver>();
    // This separate resolver serves only to list the route names. The messages themselves go
    // through the registered composite, which has to reach the community's contribution to name
    // one of these routes.
    const QStringList declared = CommunityMessageRouteResolver().routeNames();
    QStringList locations;
    const QList<MessageItem> messages = communityMessages();
    ASSERT_EQ(messages.size(), 3);
    for (const MessageItem &message : messages) {
        SCOPED_TRACE(message.refer.toStdString());
        const std::optional<MessageRouteTarget> target = resolver->resolve(message);
        // The loop dereferences the target from here on, so a message that resolves to nothing
        // must end the test.
        ASSERT_TRUE(target);
        EXPECT_TRUE(declared.contains(target->name));
        QList<std::pair<QString, QString>> query;
        // The target keeps its query as a keyed container while namedLocation takes a list of
        // pairs, hence the conversion.
        for (auto it = target->queryParameters.cbegin(); it != target->queryParameters.cend(); ++it) query.append({it.key(), it.value()});
        // For the last message the path parameter c-night and the query pair tab and members
        // become "/community/c-night?tab=members".
        const QString location = runtime->router()->namedLocation(target->name, target->pathParameters, query);
        runtime->router()->push(location);
        // Navigation may finish later in the event loop, so the location is polled before the
        // current page is read.
        ASSERT_TRUE(waitUntil([&] { return runtime->router()->currentLocation() == location; }));
        QWidget *page = runtime->router()->currentPage();
        EXPECT_TRUE(qobject_cast<AppRouteStandInPage *>(page) || page->findChild<AppRouteStandInPage *>() ||
                    page->findChild<CommunityDetailPage *>() || page->findChild<CommunityConsolePage *>());
        locations << location;
    }
    EXPECT_EQ(locations, (QStringList{"/community/c-qingdeng/console", "/community/c-qingdeng", "/community/c-night?tab=members"}));

    // Every route the resolver may name is there.
    for (const QString &name : declared) {
        // One map serves every declared name, so a route may also be handed ids that its path has
        // no placeholder for.
        QHash<QString, QString> parameters{{QStringLiteral("id"), QStringLiteral("c")},
                                           {QStringLiteral("articleId"), QStringLiteral("a")},
                                           {QStringLiteral("storeItemId"), QStringLiteral("s")},
                                           {QStringLiteral("communityId"), QStringLiteral("c")}};
        EXPECT_NO_THROW(runtime->router()->namedLocation(name, parameters)) << name.toStdString();
    }

    // Approve and reject are offered until the registry is disposed.
    const auto actions = services().get<CompositeMessageActionProvider>();
    // The provider is fetched before the disposal and kept, so the same object can be asked the
    // same question on both sides of it.
    EXPECT_EQ(actions->actionsFor(joinRequestMessage()).size(), 2);
    blockingWait(runtime->dispose());
    EXPECT_TRUE(actions->actionsFor(joinRequestMessage()).isEmpty());
    // Clearing the pointer tells TearDown that the disposal has already happened.
    runtime.reset();
}

// In the real message centre: the writer approves 沈砚's join request from the System tab; the
// fake decides it and the message turns handled.
TEST_F(CommunityModuleAppTest, TheWriterApprovesAJoinRequestFromTheSystemTab) {
    // static_pointer_cast makes no runtime check, so this relies on the user module registering
    // this concrete controller under the interface.
    const auto session = std::static_pointer_cast<InkvaleUserSessionController>(services().get<UserSessionController>());
    // The sign-in comes before the message page opens, so the centre loads its messages as the
    // writer.
    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    window.resize(760, 760);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The router's view has to sit in a shown window, because the wait below requires the page to
    // be visible.
    layout->addWidget(runtime->router()->view());
    window.show();
    runtime->router()->push(QStringLiteral("/messages"));
    MessageCenterPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget *current = runtime->router()->currentPage();
        page = qobject_cast<MessageCenterPage *>(current);
        // The router's current page may be a wrapper, in which case the message centre is searched
        // for among its children.
        if (!page && current) page = current->findChild<MessageCenterPage *>();
        return page && page->isVisible();
    }));
    // Index 1 is the System tab, whose list is the one for messages of type notification.
    page->setCurrentIndex(1);
    MessageListTab *tab = nullptr;
    // The tab is looked up again on each poll because it may not exist yet. An empty list does not
    // count as loaded, since the join request has to be in it.
    ASSERT_TRUE(waitUntil([&] {
        tab = page->listTab(MessageType::notification);
        return tab && !tab->isLoading() && !tab->items().isEmpty();
    }));
    // Reads the tab's items anew on each call, so later checks see the message as updated by the
    // approval. When nothing matches, the result is an item with an empty id, which the assertion
    // below rules out.
    const auto message = [&]() -> MessageItem {
        for (const MessageItem &item : tab->items()) {
            if (item.event == MessageEvent::socialCommunityJoinRequested) return item;
        }
        return {};
    };
    ASSERT_FALSE(message().id.isEmpty());
    // Finds the tile by its messageId property and returns the text of its label. A missing tile
    // and a missing label both give an empty string, so the wait further down keeps polling while
    // tiles are rebuilt.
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
        // The callback is copied out so that it can be run after the loop over the actions has
        // ended.
        if (action.name == QLatin1String("message-action-approve")) approve = action.onSelected;
    }
    // Only the first two names are pinned, in order. Actions that follow them may change without
    // breaking this test.
    EXPECT_EQ(names.mid(0, 2), (QStringList{"message-action-approve", "message-action-reject"}));
    ASSERT_TRUE(approve);
    // The approval is started without being awaited, and the polling below gives it the event loop
    // time it needs to finish.
    detachTask(approve(), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return chip() == appText(MessageKeys::messageActionDone); }));
    // Looks at the back end's own record, so a label that changed only on screen would not pass.
    EXPECT_EQ(backEnd.community().byId(QStringLiteral("c-qingdeng"))->joinRequests.first().status, QStringLiteral("approved"));
    // Reading is waited for separately, because the handled label may appear before the message
    // counts as read.
    ASSERT_TRUE(waitUntil([&] { return message().isRead; }));
    // A handled message must no longer lead with approval. The first() call also relies on some
    // action still being offered.
    EXPECT_NE(tab->_sheetActions(message()).first().name, QStringLiteral("message-action-approve"));
}


// The account's services as the user module leaves them, nothing else.
void registerAccountServices(AppServiceRegistry &registry, const QString &baseUrl, bool withSession = true, bool withTokens = true) {
    // The configuration is registered in every case, while the two flags leave out the session or
    // the token store to make the later lookups fail.
    UserBackendAddresses addresses;
    addresses.apiBaseUrl = baseUrl;
    addresses.devApiBaseUrl = baseUrl;
    registry.registerSingleton<UserAuthFeatureConfig>(
        std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English)));
    if (withSession) registry.registerSingleton<UserSessionController>(std::make_shared<CommunitySession>());
    if (withTokens) {
        registry.registerSingleton<UserTokenStore>(std::make_shared<SecureUserTokenStore>(std::make_shared<MemoryAppSecureStore>()));
    }
}

// The client is looked up over the account's three services, one by one; a missing one is named
// and nothing of the community is registered but its message contributions.
TEST(CommunityModuleTest, TheClientNeedsTheAccountServicesInOrder) {
    FakeBackEnd backEnd;
    struct Case {
        bool session;
        bool tokens;
        const char *missing;
    };
    // With both absent the session is the one named, so it is looked up before the tokens. With
    // the session present the token store is named. Together with the empty-registry test this
    // fixes the order as configuration, session, tokens.
    for (const Case &row : {Case{false, false, "UserSessionController"}, Case{true, false, "UserTokenStore"}}) {
        SCOPED_TRACE(row.missing);
        // Each row gets a new registry, so contributions left by the previous failed registration
        // cannot distort the count of one resolver.
        AppServiceRegistry registry;
        registerAccountServices(registry, backEnd.baseUrl(), row.session, row.tokens);
        try {
            blockingWait(CommunityAppModule().registerServices(registry));
            ADD_FAILURE() << "registered without " << row.missing;
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Service not registered: ") + QLatin1String(row.missing));
        }
        EXPECT_EQ(registry.getAll<MessageRouteResolver>().size(), 1u);
        EXPECT_FALSE(registry.contains<InkvaleSocialClient>());
        EXPECT_FALSE(registry.contains<CommunityRepository>());
    }
}

// Every community service comes from the one client: once it is closed, each refuses before
// sending. The client's disposer is the only one the module adds.
TEST(CommunityModuleTest, EveryRepositoryUsesTheOneClientWhoseDisposerIsTheModulesOnly) {
    test::TempDataRoot root;
    FakeBackEnd backEnd;
    // The community seeding requires a message model, but this test never reads the messages, so
    // they stay apart from the back end's own.
    FakeMessageModel unused;
    backEnd.accounts().seedDemo();
    backEnd.community().seedDemo(backEnd.accounts(), unused, QDateTime::currentMSecsSinceEpoch());
    CommunityCategoryCatalog::instance().resetForTesting();
    AppServiceRegistry registry;
    registerAccountServices(registry, backEnd.baseUrl());
    // Counting before registration makes the next check cover just the module's own additions,
    // whatever the account services brought along.
    const std::size_t before = registry.disposerCount();
    blockingWait(CommunityAppModule().registerServices(registry));
    EXPECT_EQ(registry.disposerCount(), before + 1);
    EXPECT_TRUE(registry.contains<CommunityReadHistoryStore>());
    EXPECT_TRUE(registry.contains<SearchHistoryStore>());
    EXPECT_TRUE(registry.contains<CommunityCooperationRepository>());
    EXPECT_TRUE(registry.contains<AcademyMasterRepository>());
    EXPECT_TRUE(registry.contains<SubmissionRepository>());
    EXPECT_TRUE(registry.contains<ModerationRepository>());
    // The two lookups have different static types, so they are compared as plain addresses. This
    // shows one object under both keys, and it holds only while the interface part starts at the
    // object's own address.
    EXPECT_EQ(std::static_pointer_cast<void>(registry.get<OnlineStoreRepository>()),
              std::static_pointer_cast<void>(registry.get<InkvaleOnlineStoreRepository>()));
    // The background category load must finish before the disposal. Otherwise it would run into
    // the closed client, or its request could show up in the log checked at the end.
    ASSERT_TRUE(waitUntil([] { return CommunityCategoryCatalog::instance().options().size() == 13; }));
    // Open: the reads answer.
    EXPECT_FALSE(blockingWait(registry.get<CommunityRepository>()->listMembers(QStringLiteral("c-qingdeng"))).isEmpty());
    ASSERT_TRUE(InkvaleCommunityRepository::latestInstance());

    blockingWait(registry.dispose());
    // The registry still hands out its services after disposal, which is what lets the calls below
    // reach repositories whose client is closed.
    EXPECT_TRUE(registry.get<InkvaleSocialClient>()->isClosed());
    // The repository object still exists in the registry, so the static instance has to be cleared
    // by the disposal itself rather than by the object's destruction.
    EXPECT_FALSE(InkvaleCommunityRepository::latestInstance());
    // Earlier requests are dropped here, so the final empty log speaks for the refused calls
    // alone.
    backEnd.clearLog();
    // The parameter is generic because the tasks have different result types. A refusal gives its
    // message and a success gives "answered", which cannot match the expected text. Exceptions
    // other than AppException pass through and fail the test.
    const auto closed = [](auto task) {
        try {
            blockingWait(std::move(task));
        } catch (const AppException &error) {
            return error.message().toStdString();
        }
        return std::string("answered");
    };
    const std::string refusal = "The back-end client is closed.";
    EXPECT_EQ(closed(registry.get<CommunityRepository>()->listMembers(QStringLiteral("c-qingdeng"))), refusal);
    EXPECT_EQ(closed(registry.get<CommunityCategoryRepository>()->fetchCategories()), refusal);
    EXPECT_EQ(closed(registry.get<CommunityNoticeRepository>()->listPublicNotices()), refusal);
    EXPECT_EQ(closed(registry.get<ForumRepository>()->listForums(QStringLiteral("c-qingdeng"))), refusal);
    EXPECT_EQ(closed(registry.get<OnlineStoreRepository>()->listCommunityWorks(QStringLiteral("c-qingdeng"), 60)), refusal);
    EXPECT_EQ(closed(registry.get<CommentRepository>()->listComments(CommentTarget::forumArticle(QStringLiteral("a-1"), QStringLiteral("c-qingdeng"), QStringLiteral("u-1001")))), refusal);
    // An error message alone could also follow a failed request. The empty log proves that the
    // refusals came before anything was sent.
    EXPECT_TRUE(backEnd.requests().isEmpty());
    CommunityCategoryCatalog::instance().resetForTesting();
}

// A module that runs after the community one and uses its client until its own disposal.
class CommunityClientUser final : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("later"), QStringLiteral("Later"), QStringLiteral("/later"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        // The lookup happens during registration, so this module must come after the community
        // module or get would throw.
        const auto client = registry.get<InkvaleSocialClient>();
        // The plain QObject is only something to hang a disposer on. The lambda shares ownership
        // of the client but holds the module by raw pointer, so the module must live until the
        // registry is disposed.
        registry.registerSingleton<QObject>(std::make_shared<QObject>(), std::function<QCoro::Task<>(std::shared_ptr<QObject>)>(
                                                                              [this, client](std::shared_ptr<QObject>) -> QCoro::Task<> {
                                                                                  clientOpenAtDisposal = !client->isClosed();
                                                                                  co_return;
                                                                              }));
        co_return;
    }
    int shellBranch() const override { return 0; }
    // Stays empty until the disposer has run, which keeps "never disposed" apart from "the client
    // was already closed".
    std::optional<bool> clientOpenAtDisposal;
};

TEST_F(CommunityDetailFixture, TheClientClosesAfterTheLaterModulesAndAHeldTaxonomyHoldsNoStart) {
    auto later = std::make_shared<CommunityClientUser>();
    // The module has to be added before boot, which builds the application from the fixture's
    // settings.
    laterModules << later;
    // The hold is in place before boot, so the first category request is certain to be caught.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/taxonomy"), true);
    boot();
    // Started while the category list is still held at the server.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // Together with the held request this shows that boot returned without waiting for the full
    // category list.
    EXPECT_TRUE(CommunityCategoryCatalog::instance().options().size() < 13);
    // Holding is switched off before the waiting request is released, so a further taxonomy
    // request would not be held in turn.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/taxonomy"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([] { return CommunityCategoryCatalog::instance().options().size() == 13; }));
    // A shared pointer is taken now so that the client's state can still be read after the
    // disposal.
    const auto client = runtime->services().get<InkvaleSocialClient>();
    navigator.reset();
    blockingWait(runtime->dispose());
    // Comparing with a filled optional demands two things: the later module's disposer ran, and
    // the client was still open at that moment. Services are thus let go in the reverse of their
    // registration order.
    EXPECT_EQ(later->clientOpenAtDisposal, std::optional<bool>(true));
    EXPECT_TRUE(client->isClosed());
    runtime.reset();
}

class CommunityRouteTableTest : public CommunityDetailFixture {
protected:
    // The submission pages read the local works.
    void SetUp() override {
        CommunityDetailFixture::SetUp();
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        // The database is open before a test boots any page, so the local works can be read from
        // the start.
        blockingWait(database->ensureOpen());
        workspace = std::make_shared<StoryWorkspaceRepository>(
            database, std::make_shared<StoryRepository>(database, createPlatformChapterDocumentStore()));
    }
    void TearDown() override {
        // The base fixture is torn down first so that its pages are finished with the local data.
        // The workspace, which shares the database, is then released before the database closes.
        CommunityDetailFixture::TearDown();
        workspace.reset();
        blockingWait(database->close());
    }
    TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    // Pushes the location; the page of that type once built.
    template <typename T>
    T *openAt(const QString &location) {
        // Booting is part of each call, so a test must change fixture settings such as withUploads
        // before its first call here.
        boot();
        navigator->router()->push(location);
        T *page = nullptr;
        // The successful poll stores the page as a side effect. A timeout is recorded and null is
        // returned, since the ASSERT macros cannot be used in a function that returns a value.
        // Callers should check the result before using it.
        EXPECT_TRUE(waitUntil([&] { return (page = pageOf<T>()) != nullptr; })) << location.toStdString();
        return page;
    }
};

TEST_F(CommunityRouteTableTest, TheTwentyTwoRoutesStandInTheirOrderAndBuildTheirPages) {
    boot();
    QStringList rows;
    // Name and path are joined with a space, so "community-home" and "/community-home" become one
    // row and a change to either shows up.
    for (const AppRouteSpec &route : CommunityAppModule().buildRoutes(runtime->services())) rows << route.name + QLatin1Char(' ') + route.path;
    // The two comparisons below split the list at row 22, so a shorter list is stopped here with a
    // clearer failure.
    ASSERT_GE(rows.size(), 22);
    EXPECT_EQ(rows.mid(0, 22), (QStringList{"community-home /community-home",
                                 "community-mine /community-mine",
                                 "community-people /community-people",
                                 "community-works /community-works",
                                 "community-follow /community-follow",
                                 "community-search /community-search",
                                 "community-history /community-history",
                                 "community-author-follow /community-author-follow",
                                 "community-author-profile /community-author/:authorId",
                                 "online-work-detail /work/:storeItemId",
                                 "community-public-cooperation /alliance/:inviteCode",
                                 "community-detail /community/:id",
                                 "academy-master /academy/master",
                                 "community-console /community/:id/console",
                                 "community-cooperation-console /community/:id/cooperation",
                                 "community-forum-article /community-forum-article/:articleId",
                                 "community-add-edit /community-add-edit",
                                 "community-verification /community/:id/verification",
                                 "community-verification-review /community-verification-review",
                                 "social-submit-work /social/submit-work/:workId",
                                 "social-review-community /social/review-community/:communityId",
                                 "social-my-submissions /social/my-submissions"}));
    // The console's own desks after the table's rows.
    EXPECT_EQ(rows.mid(22), (QStringList{"community-console-join-requests /community/:id/console/join-requests",
                                         "community-console-moderation /community/:id/console/moderation",
                                         "community-console-public-application /community/:id/console/public-application",
                                         "community-console-forum-moderation /community/:id/console/forum-moderation",
                                         "community-console-store-operations /community/:id/console/store-operations",
                                         "social-submission-preview /social/submission-preview/:submissionId"}));
    EXPECT_TRUE(openAt<CommunityHomePage>(QStringLiteral("/community-home")));
    EXPECT_TRUE(openAt<CommunityMinePage>(QStringLiteral("/community-mine")));
    EXPECT_TRUE(openAt<CommunityWorksPage>(QStringLiteral("/community-works")));
    EXPECT_TRUE(openAt<CommunityAddEditPage>(QStringLiteral("/community-add-edit")));
    // The id w-1 fills the workId placeholder of the path, while the academy travels as a query
    // parameter.
    EXPECT_TRUE(openAt<SubmitWorkPage>(QStringLiteral("/social/submit-work/w-1?communityId=c-qingdeng")));
    EXPECT_TRUE(openAt<ReviewCommunityPage>(QStringLiteral("/social/review-community/c-qingdeng")));
    EXPECT_TRUE(openAt<MySubmissionsPage>(QStringLiteral("/social/my-submissions?workId=w-1")));
    EXPECT_TRUE(openAt<CommunityHistoryPage>(QStringLiteral("/community-history")));
    EXPECT_TRUE(openAt<OnlineWorkDetailPage>(QStringLiteral("/work/s-001")));
    // Every other location opens a page at its address.
    for (const char *path : {"/community-follow", "/community-history", "/community-author-follow", "/community-author/u-1",
                             "/work/s-001", "/alliance/QDSY2345", "/academy/master", "/community/c-qingdeng/console",
                             "/community/c-qingdeng/cooperation", "/community-forum-article/a-1", "/community/c-qingdeng/verification",
                             "/community-verification-review", "/social/submit-work/w-1?communityId=c-qingdeng",
                             "/social/review-community/c-qingdeng", "/social/my-submissions",
                             "/community/c-qingdeng/console/join-requests", "/community/c-qingdeng/console/moderation",
                             "/community/c-qingdeng/console/public-application", "/community/c-qingdeng/console/store-operations",
                             "/community/c-qingdeng/console/forum-moderation"}) {
        navigator->router()->push(QLatin1String(path));
        // The full location is compared, query included, so a redirect to another address would
        // time out here even if a page opened.
        EXPECT_TRUE(waitUntil([&] { return location() == QLatin1String(path) && navigator->router()->currentPage(); })) << path;
    }
}

TEST_F(CommunityRouteTableTest, EachLocationHandsItsParametersToThePage) {
    // Signing in comes first, so the pages are built for a signed-in account.
    signIn();
    CommunityDetailPage *academy =
        openAt<CommunityDetailPage>(QStringLiteral("/community/c-qingdeng?tab=members&inviteCode=QDSY2345&invite=INV-7"));
    ASSERT_TRUE(academy);
    EXPECT_EQ(academy->inputs().communityId, QStringLiteral("c-qingdeng"));
    // Each query value reaches its own input: tab=members selects the members tab, inviteCode
    // carries QDSY2345, and the parameter called invite arrives as the inviterCode INV-7.
    EXPECT_EQ(academy->inputs().initialTab, CommunityDetailTab::members);
    EXPECT_EQ(academy->inputs().inviteCode, std::optional<QString>(QStringLiteral("QDSY2345")));
    EXPECT_EQ(academy->inputs().inviterCode, std::optional<QString>(QStringLiteral("INV-7")));
    EXPECT_TRUE(academy->inputs().uploader);
    // A tab value of reviews and no tab at all both open the activity tab, and without an invite
    // parameter the code stays empty instead of keeping the previous page's value.
    for (const char *query : {"?tab=reviews", ""}) {
        navigator->router()->push(QStringLiteral("/community/c-night") + QLatin1String(query));
        // The previous page may still be found right after the push, so the wait insists on a
        // different pointer from the one last seen.
        ASSERT_TRUE(waitUntil([&] { return pageOf<CommunityDetailPage>() && pageOf<CommunityDetailPage>() != academy; }));
        EXPECT_EQ(pageOf<CommunityDetailPage>()->inputs().initialTab, CommunityDetailTab::activity) << query;
        EXPECT_FALSE(pageOf<CommunityDetailPage>()->inputs().inviteCode) << query;
        // The second round opens the same academy, so the page just checked becomes the one to
        // tell the next page from.
        academy = pageOf<CommunityDetailPage>();
    }

    CommunityPeoplePage *people = openAt<CommunityPeoplePage>(QStringLiteral("/community-people?cid=c-qingdeng"));
    // The label below is read only after loading has ended, since it may depend on the loaded
    // data.
    ASSERT_TRUE(waitUntil([&] { return !people->isLoading(); }));
    EXPECT_TRUE(people->isGridView());
    EXPECT_EQ(people->_academyLabel(), appText(MessageKeys::communityForumPostAuthorRole));
    // The same academy with view=list turns off the grid, which is the layout used when the
    // parameter is absent.
    people = openAt<CommunityPeoplePage>(QStringLiteral("/community-people?cid=c-qingdeng&view=list"));
    EXPECT_FALSE(people->isGridView());

    EXPECT_FALSE(openAt<CommunitySearchPage>(QStringLiteral("/community-search"))->isWorkSearch());
    // The value recommend switches the search to works, while the plain address above searches
    // otherwise.
    EXPECT_TRUE(openAt<CommunitySearchPage>(QStringLiteral("/community-search?tab=recommend"))->isWorkSearch());
    EXPECT_FALSE(openAt<CommunityAddEditPage>(QStringLiteral("/community-add-edit"))->isEditing());
    // The presence of an id decides between editing an academy and adding one; both use the same
    // route.
    EXPECT_TRUE(openAt<CommunityAddEditPage>(QStringLiteral("/community-add-edit?id=c-qingdeng"))->isEditing());
}

TEST_F(CommunityRouteTableTest, WithoutFileStorageTheAcademyPageHasNoUploader) {
    // Has to be set before openAt, because the application is booted inside that call.
    withUploads = false;
    CommunityDetailPage *academy = openAt<CommunityDetailPage>(QStringLiteral("/community/c-qingdeng"));
    ASSERT_TRUE(academy);
    // The page still opens without an uploader, so code that uses this input has to cope with an
    // empty one.
    EXPECT_FALSE(academy->inputs().uploader);
}

} // namespace
