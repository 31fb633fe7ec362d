#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_secure_store.h"
#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace {

// A keychain whose calls fail when told to.
class ScriptedKeychain : public SecureKeychainBackend {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (failRead) throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("locked"));
        const auto it = items.constFind(key);
        co_return it == items.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override {
        if (failWrite) throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("locked"));
        items.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        if (failDelete) throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("locked"));
        items.remove(key);
        co_return;
    }
    QCoro::Task<> removeAll() override {
        if (failDelete) throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("locked"));
        items.clear();
        co_return;
    }
    QHash<QString, QString> items;
    bool failRead = false, failWrite = false, failDelete = false;
};

struct StoreCase {
    const char *name;
    bool failWrite, failRead, failDelete;
    std::optional<QString> readAfterWrite;   // the old keychain value is "old"
    std::optional<QString> keychainAfterWrite;
    std::optional<QString> readAfterDelete;
};

TEST(LoomAppSecureStoreTest, FallsBackToMemoryWithoutEverReturningAStaleToken) {
    const StoreCase cases[] = {
        {"keychainWorks", false, false, false, QStringLiteral("new"), QStringLiteral("new"), std::nullopt},
        {"writeFailsReadWorks", true, false, false, QStringLiteral("new"), std::nullopt, std::nullopt},
        {"writeAndReadFail", true, true, false, QStringLiteral("new"), std::nullopt, std::nullopt},
        {"writeAndDeleteFail", true, false, true, QStringLiteral("new"), QStringLiteral("old"), QStringLiteral("old")},
        {"readFailsOnly", false, true, false, std::nullopt, QStringLiteral("new"), std::nullopt},
    };
    for (const auto &c : cases) {
        test::TempDataRoot root;
        test::ConsoleCapture console;
        AppDiagnostics::resetForTesting();
        blockingWait(AppDiagnostics::install());
        auto keychain = std::make_shared<ScriptedKeychain>();
        keychain->items.insert(QStringLiteral("user.refresh_token"), QStringLiteral("old"));
        LoomAppSecureStore store(keychain);

        keychain->failWrite = c.failWrite;
        keychain->failRead = c.failRead;
        keychain->failDelete = c.failDelete;
        blockingWait(store.write(QStringLiteral("user.refresh_token"), QStringLiteral("new")));
        EXPECT_EQ(blockingWait(store.read(QStringLiteral("user.refresh_token"))), c.readAfterWrite) << c.name;
        EXPECT_EQ(keychain->items.value(QStringLiteral("user.refresh_token"), QString()),
                  c.keychainAfterWrite.value_or(QString()))
            << c.name;

        blockingWait(store.remove(QStringLiteral("user.refresh_token")));
        keychain->failRead = false;
        EXPECT_EQ(blockingWait(store.read(QStringLiteral("user.refresh_token"))), c.readAfterDelete) << c.name;

        const QString log = QString::fromUtf8(test::readFile(root.file(QStringLiteral("logs/app.log"))));
        EXPECT_FALSE(log.contains(QStringLiteral("new"))) << "a secret reached the log in " << c.name;
        if (c.failWrite) {
            EXPECT_EQ(log.count(QStringLiteral("failed for user.refresh_token")), 1) << c.name;
        }
        // What only memory holds is gone at the next start, and the store says so.
        EXPECT_EQ(store.keepsValuesAcrossRuns(), !c.failWrite && !c.failRead && !c.failDelete) << c.name;
        AppDiagnostics::resetForTesting();
    }
}

// Without a session bus the D-Bus libraries would launch one of their own, which outlives the
// program: the keychain is then unavailable and no keychain call is made.
TEST(QtKeychainBackendTest, WithoutASessionBusNoKeychainCallIsMade) {
    QTemporaryDir runtime;
    QFile bus(runtime.filePath(QStringLiteral("bus")));
    const struct {
        const char *label;
        QByteArray address;
        bool busFile;
        bool available;
    } cases[] = {
        {"bus address set", "unix:path=/nonexistent/bus", false, true},
        {"user bus socket", "", true, true},
        {"neither", "", false, false},
    };
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        if (c.busFile) {
            ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
            bus.close();
        } else {
            bus.remove();
        }
        EXPECT_EQ(QtKeychainBackend::sessionBusAvailable(), c.available);
    }
    QtKeychainBackend keychain(std::make_shared<MemoryAppPreferences>());
    for (const auto &call : std::initializer_list<std::function<QCoro::Task<>()>>{
             [&]() -> QCoro::Task<> { co_await keychain.read(QStringLiteral("user.refresh_token")); },
             [&]() -> QCoro::Task<> { co_await keychain.write(QStringLiteral("user.refresh_token"), QStringLiteral("t")); },
             [&]() -> QCoro::Task<> { co_await keychain.remove(QStringLiteral("user.refresh_token")); }}) {
        try {
            blockingWait(call());
            ADD_FAILURE() << "the keychain was called without a session bus";
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QStringLiteral("keychain_unavailable"));
        }
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedAddress.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (savedRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
}

TEST(MemoryAppSecureStoreTest, KeepsValuesUntilDeleted) {
    MemoryAppSecureStore store;
    blockingWait(store.write(QStringLiteral("a"), QStringLiteral("1")));
    blockingWait(store.write(QStringLiteral("b"), QStringLiteral("2")));
    blockingWait(store.remove(QStringLiteral("a")));
    EXPECT_EQ(blockingWait(store.read(QStringLiteral("a"))), std::nullopt);
    EXPECT_EQ(blockingWait(store.read(QStringLiteral("b"))), QStringLiteral("2"));
    blockingWait(store.deleteAll());
    EXPECT_EQ(blockingWait(store.read(QStringLiteral("b"))), std::nullopt);
}

} // namespace
