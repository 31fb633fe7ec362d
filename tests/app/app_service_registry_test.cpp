/*
 * Pins down how AppServiceRegistry treats lookup by type, replacement, lazy making, contributions
 * and disposal. The tests build their own registries, register small objects, and let factories
 * and disposers append to local string lists, so that the order and number of calls can be
 * compared afterwards. Those lists are captured by reference and have to stay alive until the
 * disposal has been awaited. The last test turns to the account security items and their sort
 * order.
 */
#include "app/platform/app_tasks.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_module.h"
#include "app/modular/app_service_registry.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Used as the registered type while the object is an EnglishGreeter, which lets the tests tell the
// key from the actual class.
struct Greeter {
    virtual ~Greeter() = default;
    virtual QString hello() const = 0;
};
struct EnglishGreeter : Greeter {
    explicit EnglishGreeter(QString name) : name(std::move(name)) {}
    QString hello() const override { return name; }
    QString name;
};
struct Contribution {
    int value;
};

// Both entries share the key Greeter. The later one answers a lookup, but the earlier is not
// forgotten: its disposer still runs, after that of the newer one.
TEST(AppServiceRegistryTest, LastRegistrationWinsAndBothDisposersRunNewestFirst) {
    AppServiceRegistry registry;
    QStringList disposed;
    auto disposer = [&](std::shared_ptr<Greeter> g) -> QCoro::Task<> {
        disposed << g->hello();
        co_return;
    };
    registry.registerSingleton<Greeter>(std::make_shared<EnglishGreeter>(QStringLiteral("first")), disposer);
    registry.registerSingleton<Greeter>(std::make_shared<EnglishGreeter>(QStringLiteral("second")), disposer);

    EXPECT_EQ(registry.get<Greeter>()->hello(), QStringLiteral("second"));
    inkvale::blockingWait(registry.dispose());
    EXPECT_EQ(disposed, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

TEST(AppServiceRegistryTest, LazySingletonIsMadeOnFirstUseAndDisposedOnlyWhenMade) {
    AppServiceRegistry registry;
    QStringList made, disposed;
    auto disposer = [&](std::shared_ptr<Greeter> g) -> QCoro::Task<> {
        disposed << g->hello();
        co_return;
    };
    // The returned factory copies the name, because the parameter refers to a temporary that is
    // gone by the time the service is made. The list is taken by reference so that the test sees
    // the entries.
    const auto factory = [&](const QString &name) {
        return [&made, name](AppServiceRegistry &) {
            made << name;
            return std::make_shared<EnglishGreeter>(name);
        };
    };
    registry.registerLazySingleton<Greeter>(factory(QStringLiteral("lazy")), disposer);
    registry.registerLazySingleton<Contribution>([&](AppServiceRegistry &) -> std::shared_ptr<Contribution> {
        made << QStringLiteral("never");
        return std::make_shared<Contribution>(Contribution{0});
    });
    // A lazy registration already counts as present, and asking whether it exists does not make
    // it.
    EXPECT_TRUE(registry.contains<Greeter>());
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(registry.lazyPendingCount(), 2);

    const auto first = registry.get<Greeter>();
    EXPECT_EQ(first->hello(), QStringLiteral("lazy"));
    EXPECT_EQ(registry.get<Greeter>(), first);
    EXPECT_EQ(made, QStringList{QStringLiteral("lazy")});
    EXPECT_EQ(registry.lazyMadeCount(), 1);
    inkvale::blockingWait(registry.dispose());
    // The unmade one is never made for its disposal.
    EXPECT_EQ(disposed, QStringList{QStringLiteral("lazy")});
    EXPECT_EQ(made, QStringList{QStringLiteral("lazy")});

    // A later registration of either kind replaces the earlier one.
    AppServiceRegistry replaced;
    replaced.registerLazySingleton<Greeter>(factory(QStringLiteral("dropped")));
    replaced.registerSingleton<Greeter>(std::make_shared<EnglishGreeter>(QStringLiteral("eager")));
    // The eager object answers although a lazy one was registered before it. The next lazy
    // registration then hides the eager one in turn, so the factory for dropped never runs.
    EXPECT_EQ(replaced.get<Greeter>()->hello(), QStringLiteral("eager"));
    replaced.registerLazySingleton<Greeter>(factory(QStringLiteral("again")));
    EXPECT_EQ(replaced.get<Greeter>()->hello(), QStringLiteral("again"));
    EXPECT_FALSE(made.contains(QStringLiteral("dropped")));
}

TEST(AppServiceRegistryTest, FailedLazyMakingIsTriedAgain) {
    AppServiceRegistry registry;
    int attempts = 0;
    registry.registerLazySingleton<Greeter>([&](AppServiceRegistry &) -> std::shared_ptr<Greeter> {
        // The first call throws and the second succeeds. A failed making must neither store a
        // result nor remove the registration, so the next lookup runs the factory again and
        // attempts ends at 2.
        if (++attempts == 1) throw StateError(QStringLiteral("not yet"));
        return std::make_shared<EnglishGreeter>(QStringLiteral("second try"));
    });
    EXPECT_THROW(registry.get<Greeter>(), StateError);
    EXPECT_TRUE(registry.contains<Greeter>());
    EXPECT_EQ(registry.get<Greeter>()->hello(), QStringLiteral("second try"));
    EXPECT_EQ(attempts, 2);
}

TEST(AppServiceRegistryTest, TypesAreKeysExactly) {
    AppServiceRegistry registry;
    registry.registerSingleton<Greeter>(std::make_shared<EnglishGreeter>(QStringLiteral("x")));
    EXPECT_TRUE(registry.contains<Greeter>());
    // The object is an EnglishGreeter, but the key is the type named at registration; there is no
    // search through base or derived types.
    EXPECT_FALSE(registry.contains<EnglishGreeter>());
    try {
        registry.get<EnglishGreeter>();
        FAIL() << "expected a state error";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Service not registered: (anonymous namespace)::EnglishGreeter"));
    }
}

TEST(AppServiceRegistryTest, ContributionsAreCopiesInRegistrationOrder) {
    AppServiceRegistry registry;
    EXPECT_TRUE(registry.getAll<Contribution>().empty());
    registry.registerContribution(std::make_shared<Contribution>(Contribution{1}));
    registry.registerContribution(std::make_shared<Contribution>(Contribution{2}));
    auto copy = registry.getAll<Contribution>();
    // Adding a third element changes the caller's vector alone, so the registry still returns 1
    // and 2.
    copy.push_back(std::make_shared<Contribution>(Contribution{3}));
    const auto again = registry.getAll<Contribution>();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0]->value, 1);
    EXPECT_EQ(again[1]->value, 2);
}

TEST(AppServiceRegistryTest, FailingDisposerDoesNotStopTheOthers) {
    test::ConsoleCapture console;
    AppServiceRegistry registry;
    QStringList order;
    registry.registerSingleton<Contribution>(std::make_shared<Contribution>(Contribution{1}),
                                             [&](auto) -> QCoro::Task<> {
                                                 // Registered first and so disposed last, after the
                                                 // one that fails. Its entry in the list proves that
                                                 // the exception did not end the disposal.
                                                 order << QStringLiteral("database");
                                                 co_return;
                                             });
    registry.registerSingleton<Greeter>(std::make_shared<EnglishGreeter>(QStringLiteral("g")),
                                        [&](auto) -> QCoro::Task<> {
                                            order << QStringLiteral("failing");
                                            throw StateError(QStringLiteral("cannot stop"));
                                            co_return;
                                        });
    inkvale::blockingWait(registry.dispose());
    EXPECT_EQ(order, (QStringList{QStringLiteral("failing"), QStringLiteral("database")}));
    EXPECT_EQ(console.lines().filter(QStringLiteral("dispose failed: cannot stop")).size(), 1);
}

TEST(AccountSecurityContributionRegistryTest, OrderedItemsIsAStableSort) {
    AccountSecurityContributionRegistry registry;
    // The first entry spells out std::pair so that the list type can be deduced; the bare braces
    // after it convert to that type. The highest order stands first, so unsorted output would
    // fail, and zeroA and zeroB share order 0, so their sequence shows whether equal items keep
    // their places.
    for (const auto &[id, order] : {std::pair{"ten", 10}, {"zeroA", 0}, {"zeroB", 0}}) {
        AccountSecurityContributionItem item;
        item.id = QString::fromLatin1(id);
        item.order = order;
        registry.items << item;
    }
    QStringList ids;
    for (const auto &item : registry.orderedItems()) ids << item.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("zeroA"), QStringLiteral("zeroB"), QStringLiteral("ten")}));
}

} // namespace
