/*
 * Follows an AppLoom from bootstrap to disposal, with small stub modules for a start that must
 * fail or drag. The loom gets a function that builds its registry, the phase is polled until the
 * start has ended, and widgets are then found by object name. Timing is steered through two flags
 * on the slow module: one holds the start open, the other records that disposal ran to its end.
 */
#include "app/platform/app_tasks.h"
#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QLabel>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class ThrowingModule : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("library"), {}, QStringLiteral("/home"), {}}; }
    int shellBranch() const override { return 2; }
    QCoro::Task<> registerServices(AppServiceRegistry &) override {
        // The co_return after the throw is never reached but makes this a coroutine, so the
        // exception is kept in the task and surfaces where the task is awaited, not at the call.
        throw StateError(QStringLiteral("Service not registered: AppDatabase"));
        co_return;
    }
};

struct SlowToDispose {};

// Registers a service whose disposal takes a while; its registration can be held so that the
// start is still running.
class SlowDisposalModule : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("library"), {}, QStringLiteral("/home"), {}}; }
    int shellBranch() const override { return 2; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        while (holdStart) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        std::function<QCoro::Task<>(std::shared_ptr<SlowToDispose>)> dispose =
            [this](std::shared_ptr<SlowToDispose>) -> QCoro::Task<> {
            // The flag is set only after this pause, so a quit that started the disposal without
            // awaiting it would still find it false.
            co_await QCoro::sleepFor(std::chrono::milliseconds(150));
            disposed = true;
        };
        registry.registerSingleton<SlowToDispose>(std::make_shared<SlowToDispose>(), dispose);
    }

    bool holdStart = false;
    bool disposed = false;
};

// The quit path (the host awaits disposeRuntime before the process ends) waits for every
// service's disposal, also when the user quits while the start is still running.
TEST(AppLoomTest, QuittingAwaitsTheWholeDisposal) {
    for (const bool duringStart : {false, true}) {
        SCOPED_TRACE(duringStart ? "quit during the start" : "quit after the start");
        test::TempDataRoot root;
        auto module = std::make_shared<SlowDisposalModule>();
        module->holdStart = duringStart;
        AppLoom loom([module] {
            AppRegistry registry({module}, QStringLiteral("library"));
            registry.allowEmptyShellBranches = true;
            return registry;
        });
        if (!duringStart) {
            ASSERT_TRUE(test::waitUntil([&] { return loom.phase() == AppLoom::Phase::ready; }));
        }
        // Armed before the blocking wait, because nothing after that call runs until disposal has
        // ended. With duringStart true, registration polls every 5 ms and is let go after about 50
        // ms; only then is there a service to dispose. In the other round the flag is already
        // false.
        QTimer::singleShot(50, [module] { module->holdStart = false; });
        inkvale::blockingWait(loom.disposeRuntime());
        EXPECT_TRUE(module->disposed);
    }
}

TEST(AppLoomTest, BootstrapFailureShowsTheErrorPageInTheCurrentLanguage) {
    test::TempDataRoot root;
    LocalizationRuntime runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    inkvale::blockingWait(runtime.initialize(QStringLiteral("en_US")));
    LocalizationRuntime::setCurrent(&runtime);

    AppLoom loom([] { return AppRegistry({std::make_shared<ThrowingModule>()}, QStringLiteral("library")); });
    ASSERT_TRUE(test::waitUntil([&] { return loom.phase() != AppLoom::Phase::loading; }));
    EXPECT_EQ(loom.phase(), AppLoom::Phase::failed);
    auto *text = loom.findChild<QLabel *>(QStringLiteral("appBootstrapErrorText"));
    ASSERT_TRUE(text);
    const QString expected = QStringLiteral("Bootstrap failed at module:library: Service not registered: AppDatabase");
    EXPECT_EQ(text->text(), runtime.lookup(QStringLiteral("appBootstrapFailed"), {{QStringLiteral("error"), expected}}));
    EXPECT_TRUE(text->text().contains(expected));
    // Error texts may quote a server or a file: markup in them is shown, never rendered.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);

    // The label found earlier is read again, so the page has to translate that same widget in
    // place.
    inkvale::blockingWait(runtime.setLocale(QStringLiteral("zh")));
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("砚川")));
    // The current runtime is a raw pointer to a local object, so it is cleared before that object
    // goes away.
    LocalizationRuntime::setCurrent(nullptr);
}

TEST(AppLoomTest, DefaultModulesBootstrapToTheRoutedView) {
    test::TempDataRoot root;
    AppLoom loom;
    ASSERT_TRUE(test::waitUntil([&] { return loom.phase() != AppLoom::Phase::loading; }));
    EXPECT_EQ(loom.phase(), AppLoom::Phase::ready) << loom.bootstrapError().value_or(QString()).toStdString();
    EXPECT_TRUE(loom.findChild<QWidget *>(QStringLiteral("appRoutedView")));
    inkvale::blockingWait(loom.disposeRuntime());
}

} // namespace
