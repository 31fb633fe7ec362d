/*
 * Bootstraps registries whose modules declare the services they need, and checks the order in
 * which the modules run. The parameterized test sends small modules with chosen needs and
 * providers through the bootstrap and compares the recorded steps or the error text. The second
 * test starts the default application, checks that its modules ran in listed order, and then calls
 * the route builders against the live services. Both read the order from the steps kept by the
 * service registry.
 */
#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "shared/domain/app_exception.h"

#include "test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace inkvale;

namespace {

// Empty types that serve purely as registry keys. The qualified name of Paper is part of an
// expected error text below, so renaming it or moving it to another namespace changes that text.
struct Paper {};
struct Ink {};

// Registers what it provides and writes down what it found of its needs.
class NeedyModule : public AppModule {
public:
    NeedyModule(QString id, QList<AppServiceNeed> needs, std::function<void(AppServiceRegistry &)> provide)
        : _id(std::move(id)), _needs(std::move(needs)), _provide(std::move(provide)) {}

    AppManifest manifest() const override { return {_id, _id, QLatin1Char('/') + _id, {}}; }
    int shellBranch() const override { return 2; }
    QList<AppServiceNeed> requiredServices() const override { return _needs; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        // A null function means that the module registers nothing; calling an empty std::function
        // would throw.
        if (_provide) _provide(registry);
        co_return;
    }

private:
    QString _id;
    QList<AppServiceNeed> _needs;
    std::function<void(AppServiceRegistry &)> _provide;
};

void providePaper(AppServiceRegistry &registry) { registry.registerSingleton<Paper>(std::make_shared<Paper>()); }
void provideInk(AppServiceRegistry &registry) { registry.registerSingleton<Ink>(std::make_shared<Ink>()); }

struct NeedsCase {
    const char *name;
    // A function and not a list, so the modules are made when the test body runs, not while the
    // parameters are being registered.
    std::function<QList<std::shared_ptr<AppModule>>()> modules;
    QStringList steps;     // the module steps, in the order they ran
    QString error;         // empty: the start succeeds
};

class AppModuleNeedsTest : public ::testing::TestWithParam<NeedsCase> {};

TEST_P(AppModuleNeedsTest, ModulesRunAfterWhatTheyNeed) {
    const NeedsCase &c = GetParam();
    AppRegistry registry(c.modules(), QStringLiteral("a"));
    registry.allowEmptyShellBranches = true;
    std::shared_ptr<AppRuntime> runtime;
    QString error;
    try {
        runtime = blockingWait(registry.bootstrap());
    } catch (const StateError &failure) {
        error = failure.message();
    }
    EXPECT_EQ(error, c.error);
    // A failed start leaves runtime null, so the steps of a failing case are not compared; the
    // error text alone decides it.
    if (runtime) {
        QStringList steps = runtime->services().steps();
        steps.removeAll(QString());
        steps.removeAll(QStringLiteral("shell-services"));
        EXPECT_EQ(steps, c.steps);
        blockingWait(runtime->dispose());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, AppModuleNeedsTest,
    ::testing::Values(
        NeedsCase{"ListOrderWhenNeedsAreMet",
                  [] {
                      return QList<std::shared_ptr<AppModule>>{
                          std::make_shared<NeedyModule>("a", QList<AppServiceNeed>{}, providePaper),
                          std::make_shared<NeedyModule>("b", QList<AppServiceNeed>{AppServiceNeed::of<Paper>()}, nullptr)};
                  },
                  {"module:a", "module:b"}, {}},
        // A module listed before its provider waits for it; the others keep their order.
        NeedsCase{"ANeedMovesAModuleAfterItsProvider",
                  [] {
                      // Listed as a, b, c, d: a lacks Ink and b lacks Paper, so c runs first. That
                      // frees a, which provides Paper and so frees b. d comes last although it
                      // needs nothing, because modules listed earlier go first once they are
                      // ready.
                      return QList<std::shared_ptr<AppModule>>{
                          std::make_shared<NeedyModule>("a", QList<AppServiceNeed>{AppServiceNeed::of<Ink>()}, providePaper),
                          std::make_shared<NeedyModule>("b", QList<AppServiceNeed>{AppServiceNeed::of<Paper>()}, nullptr),
                          std::make_shared<NeedyModule>("c", QList<AppServiceNeed>{}, provideInk),
                          std::make_shared<NeedyModule>("d", QList<AppServiceNeed>{}, nullptr)};
                  },
                  {"module:c", "module:a", "module:b", "module:d"}, {}},
        // Nothing registers it: the start stops, naming the first waiting module and what it lacks.
        NeedsCase{"AMissingNeedNamesTheModuleAndTheService",
                  [] {
                      // a runs and provides nothing, which leaves b and c waiting. The error names
                      // b, the earlier of the two, and the Paper it lacks; c goes unmentioned
                      // although it lacks Ink as well.
                      return QList<std::shared_ptr<AppModule>>{
                          std::make_shared<NeedyModule>("a", QList<AppServiceNeed>{}, nullptr),
                          std::make_shared<NeedyModule>("b", QList<AppServiceNeed>{AppServiceNeed::of<Paper>()}, nullptr),
                          std::make_shared<NeedyModule>(
                              "c", QList<AppServiceNeed>{AppServiceNeed::of<Paper>(), AppServiceNeed::of<Ink>()}, nullptr)};
                  },
                  {}, QStringLiteral("Bootstrap failed at module:b: Service not registered: (anonymous namespace)::Paper")}),
    [](const auto &info) { return std::string(info.param.name); });

// The default application: every module's needs are met in the listed order, so no module
// moves, and every route of every module builds a page.
TEST(AppDefaultNeedsTest, EveryNeedIsMetAndEveryRouteBuildsAPage) {
    test::TempDataRoot root;
    AppRegistry registry = buildDefaultAppRegistry();
    const std::shared_ptr<AppRuntime> runtime = blockingWait(registry.bootstrap());
    AppServiceRegistry &services = runtime->services();

    QStringList listed{QStringLiteral("shell-services")};
    for (const auto &module : registry.modules()) {
        listed << QStringLiteral("module:") + module->manifest().id;
        for (const AppServiceNeed &need : module->requiredServices()) {
            EXPECT_TRUE(services.containsType(*need.type))
                << module->manifest().id.toStdString() << " needs " << AppServiceRegistry::typeName(*need.type).toStdString();
        }
    }
    // The shell step stays in the list here, so the comparison also proves that it ran before the
    // modules.
    QStringList steps = services.steps();
    steps.removeAll(QString());
    EXPECT_EQ(steps, listed);

    int built = 0;
    for (const auto &module : registry.modules()) {
        for (const AppRouteSpec &route : module->buildRoutes(services)) {
            SCOPED_TRACE(route.name.toStdString());
            AppRouterState state;
            state.name = route.name;
            state.fullPath = route.path;
            for (const QString &segment : route.path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                // In a path such as /x/:id the segment :id loses its colon and gives the key id
                // with the value p1. The path fields set below keep the raw pattern, colon
                // included.
                if (segment.startsWith(QLatin1Char(':'))) state.pathParameters.insert(segment.mid(1), QStringLiteral("p1"));
            }
            state.uri = state.path = state.matchedLocation = route.path;
            state.pageKey = route.name;
            std::unique_ptr<QWidget> page;
            try {
                page.reset(route.builder(nullptr, services, state));
            } catch (const std::exception &error) {
                // A throwing builder is recorded and the loop goes on, so one run reports all
                // failing routes. The page then stays null and the check below fails too.
                ADD_FAILURE() << describeException(error).toStdString();
            }
            EXPECT_NE(page, nullptr);
            ++built;
        }
    }
    // Guards against a loop that built nothing.
    EXPECT_GT(built, 100);
    blockingWait(runtime->dispose());
}

} // namespace
