/*
 * Checks how the calls module wires its repositories into a service registry, first with a
 * registry filled by hand and then through the default application start. In both, the lookups for
 * calls and for publisher organizations must reach one shared object. The first test also takes
 * the client away and expects registration to fail with no calls repository left behind.
 */
#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "features/call_for_works/call_for_works_app_module.h"
#include "features/call_for_works/data/inkvale_call_admin_repository.h"
#include "features/call_for_works/data/inkvale_call_repository.h"
#include "features/social_core/data/inkvale_social_client.h"

#include "session_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class CallModuleTest : public test::SessionFixture {};

TEST_F(CallModuleTest, OneRepositoryServesBothInterfacesOverTheSharedClient) {
    AppServiceRegistry registry;
    registry.registerSingleton<InkvaleSocialClient>(std::make_shared<InkvaleSocialClient>(config, session, tokens));
    CallForWorksAppModule module;
    blockingWait(module.registerServices(registry));
    auto *calls = dynamic_cast<InkvaleCallRepository *>(registry.get<CallRepository>().get());
    ASSERT_TRUE(calls);
    // Both results are cast to the concrete class before comparing, since pointers to two base
    // classes of one object need not hold the same address.
    EXPECT_EQ(dynamic_cast<InkvaleCallRepository *>(registry.get<PublisherOrganizationRepository>().get()), calls);
    EXPECT_TRUE(dynamic_cast<InkvaleCallAdminRepository *>(registry.get<CallAdminRepository>().get()));

    AppServiceRegistry empty;
    try {
        // The same module object registers again, so it must look the client up anew; one
        // remembered from the first registry would let this succeed.
        blockingWait(module.registerServices(empty));
        ADD_FAILURE() << "registered without a client";
    } catch (const StateError &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Service not registered: "))) << error.message().toStdString();
    }
    EXPECT_FALSE(empty.contains<CallRepository>());
}

// The application as it starts: the calls module finds the community module's client.
TEST(CallCompositionTest, TheRunningApplicationRegistersTheCallsRepositories) {
    test::TempDataRoot root;
    AppRegistry registry = buildDefaultAppRegistry();
    const std::shared_ptr<AppRuntime> runtime = blockingWait(registry.bootstrap());
    AppServiceRegistry &services = runtime->services();
    ASSERT_TRUE(services.contains<CallRepository>());
    auto *calls = dynamic_cast<InkvaleCallRepository *>(services.get<CallRepository>().get());
    ASSERT_TRUE(calls);
    EXPECT_EQ(dynamic_cast<InkvaleCallRepository *>(services.get<PublisherOrganizationRepository>().get()), calls);
    EXPECT_TRUE(services.contains<CallAdminRepository>());
    EXPECT_FALSE(services.get<CallRepository>()->isAuthenticated());
    // Disposed while the data root still exists: root is the first local and so is destroyed last.
    blockingWait(runtime->dispose());
}

} // namespace
