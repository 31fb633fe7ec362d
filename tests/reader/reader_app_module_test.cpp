/*
 * Starts real module sets against a temporary data folder and checks what the reader module adds
 * to the app. One test covers its services: it needs the works library, registers a local state
 * store only if none is there yet, and runs its store migration only for its own store. The other
 * pushes locations through the real router and checks which inputs and content source the
 * resulting page was given. The fixture closes the window and disposes of the runtime after each
 * test, before the data folder goes.
 */
#include "features/reader/reader_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "features/library/library_app_module.h"
#include "features/message/domain/message_route_resolver.h"
#include "features/reader/data/published_revision_reader_content_source.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reading/reading_app_module.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/domain/app_exception.h"

#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// A module that registers a state store of its own before the reader runs.
class EarlierStateModule final : public AppModule {
public:
    // The store is shared with the test, which later compares pointers to see that this very
    // object is still the registered one.
    explicit EarlierStateModule(std::shared_ptr<ReaderLocalStateRepository> state) : _state(std::move(state)) {}
    AppManifest manifest() const override { return {QStringLiteral("earlier"), QStringLiteral("Earlier"), {}, {}}; }
    int shellBranch() const override { return 2; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerSingleton<ReaderLocalStateRepository>(_state);
        co_return;
    }

private:
    std::shared_ptr<ReaderLocalStateRepository> _state;
};

// The data folder is declared first and so destroyed last, after the runtime that has its database
// there.
class ReaderAppModuleTest : public ::testing::Test {
protected:
    void TearDown() override {
        window.close();
        // The runtime is empty if a test stopped before its modules were started.
        if (runtime) blockingWait(runtime->dispose());
    }
    // Reads the raw JSON of a settings row straight from the database. An absent row gives
    // nullopt, which the tests take to mean that the migration has not run.
    std::optional<QString> setting(const QString &key) {
        AppDatabase &db = *runtime->services().get<AppDatabase>();
        const auto row = blockingWait(db.appSettingsEntries().getByKey(db, key));
        return row ? std::optional<QString>(row->valueJson) : std::nullopt;
    }

    std::unique_ptr<TempDataRoot> root = std::make_unique<TempDataRoot>();
    LocaleScope locale{QStringLiteral("en")};
    QWidget window;
    std::shared_ptr<AppRuntime> runtime;
};

// Runs three starts: the reader alone, the reader with the library, and the reader with the
// library and a store registered earlier.
TEST_F(ReaderAppModuleTest, RegistersItsStateResolverAndMigrationOnlyWithTheLibrary) {
    // Without the works library the start stops at the reader, naming what it lacks.
    AppRegistry alone({std::make_shared<ReaderAppModule>()}, QStringLiteral("reader"));
    alone.allowEmptyShellBranches = true;
    try {
        blockingWait(alone.bootstrap());
        // ADD_FAILURE records the failure without throwing, so the catch below sees only errors
        // from the start itself.
        ADD_FAILURE() << "the reader started without the works library";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Bootstrap failed at module:reader: Service not registered: StoryWorkspaceRepository"));
    }

    runtime = bootstrapModules({std::make_shared<LibraryAppModule>(), std::make_shared<ReaderAppModule>()});
    EXPECT_TRUE(runtime->services().contains<ReaderLocalStateRepository>());
    EXPECT_EQ(runtime->services().getAll<MessageRouteResolver>().size(), 1u);
    // The key is polled for, since it may be written after the start has already returned.
    EXPECT_TRUE(waitUntil([this] { return setting(DatabaseReaderLocalStateRepository::remoteStoreMigrationKey).has_value(); }));
    blockingWait(runtime->dispose());

    // One registered earlier stays, and no migration runs (a fresh data folder).
    runtime.reset();
    // The old root goes first: going after the new one was set, it would point the data root
    // back at the default folder.
    root.reset();
    root = std::make_unique<TempDataRoot>();
    auto earlier = std::make_shared<MemoryReaderLocalStateRepository>();
    // The position in this list matters: the earlier module stands before the reader, so its store
    // is already registered when the reader's turn comes.
    runtime = bootstrapModules({std::make_shared<LibraryAppModule>(), std::make_shared<EarlierStateModule>(earlier),
                                std::make_shared<ReaderAppModule>()});
    EXPECT_EQ(runtime->services().get<ReaderLocalStateRepository>(), earlier);
    // An absence cannot be waited for, so the migration gets 50 ms in which it could wrongly write
    // its key.
    QTest::qWait(50);
    EXPECT_FALSE(setting(DatabaseReaderLocalStateRepository::remoteStoreMigrationKey));
}

TEST_F(ReaderAppModuleTest, RoutesTheReaderInTheRealRouter) {
    runtime = bootstrapModules({std::make_shared<LibraryAppModule>(), std::make_shared<ReaderAppModule>(),
                                std::make_shared<ReadingAppModule>()});
    showRouter(window, *runtime, QSize(800, 700));
    AppRouter *router = runtime->router();
    // Looks the page up afresh on each call, because every push below changes the current page.
    const auto page = [&]() { return currentRoutePageOf<ReaderPage>(*runtime); };

    router->push(QStringLiteral("/reader/work/w1/chapter/c1?restoreProgress=1"));
    ASSERT_TRUE(waitUntil([&] { return page(); }));
    ReaderPage *restoring = page();
    // A page counts as loaded even when its work is missing; the failure then shows as status
    // text.
    ASSERT_TRUE(waitUntil([&] { return restoring->isLoaded(); }));
    EXPECT_EQ(restoring->statusText(), QStringLiteral("Work not found: w1"));
    EXPECT_TRUE(restoring->inputs().restoreProgress);
    EXPECT_EQ(restoring->inputs().workId, QStringLiteral("w1"));
    EXPECT_EQ(restoring->inputs().chapterId, QStringLiteral("c1"));
    EXPECT_TRUE(std::dynamic_pointer_cast<StoryReaderContentSource>(restoring->inputs().contentSource));

    // Only the value "1" turned restoring on above; "true" leaves it off. The wait also demands a
    // page other than the first, so the old page's inputs cannot be read by mistake.
    router->push(QStringLiteral("/reader/work/w1/chapter/c1?restoreProgress=true"));
    ASSERT_TRUE(waitUntil([&] { return page() && page() != restoring; }));
    EXPECT_FALSE(page()->inputs().restoreProgress);

    router->push(QStringLiteral("/reader/published/w1/revision/r404"));
    ASSERT_TRUE(waitUntil([&] { return page() && page()->isLoaded(); }));
    EXPECT_FALSE(page()->inputs().restoreProgress);
    EXPECT_TRUE(page()->inputs().chapterId.isEmpty());
    EXPECT_TRUE(std::dynamic_pointer_cast<PublishedRevisionReaderContentSource>(page()->inputs().contentSource));
    // The story repository's own error for a revision it does not hold.
    EXPECT_EQ(page()->statusText(), QStringLiteral("No element"));

    // Without a store there is no online route.
    // The reading hub's routes are there (the reading tab itself is off on the desktop, so its
    // locations lead home).
    EXPECT_EQ(router->namedLocation(QStringLiteral("reading-home")), QStringLiteral("/reading-home"));
    EXPECT_EQ(router->namedLocation(QStringLiteral("reading-search")), QStringLiteral("/reading-search"));
    // Both parameters are supplied, so the error comes from the unknown route name and not from a
    // missing argument.
    EXPECT_THROW(router->namedLocation(QStringLiteral("reader-online-revision"),
                                       {{QStringLiteral("storeItemId"), QStringLiteral("s1")},
                                        {QStringLiteral("revisionId"), QStringLiteral("r9")}}),
                 StateError);
}

} // namespace
} // namespace inkvale::test
