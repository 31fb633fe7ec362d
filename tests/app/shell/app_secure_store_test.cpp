/*
 * Checks where a secret ends up when the keychain works, fails or cannot be reached.
 * LoomAppSecureStore runs over a scripted keychain whose flags choose the failing calls and whose
 * table the tests inspect directly, past the store. The diagnostics log is read as well, since it
 * must report a failure without the secret. That needs an order: temporary data root, diagnostics
 * reset and install, store calls, log check, reset. The remaining tests cover the real backend
 * without a session bus and the store that keeps to memory.
 */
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
        // Counted before the failure flag is tested, so failed calls count too.
        ++calls;
        // Thrown inside a coroutine, the exception is kept in the task and reaches the store where
        // it awaits the result.
        if (failRead) throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("locked"));
        const auto it = items.constFind(key);
        co_return it == items.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override {
        ++calls;
        if (failWrite) throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("locked"));
        items.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        ++calls;
        if (failDelete) throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("locked"));
        items.remove(key);
        co_return;
    }
    QCoro::Task<> removeAll() override {
        ++calls;
        // Shares its flag with remove(), so single and full deletion fail together.
        if (failDelete) throw AppException(QStringLiteral("keychain_failed"), QStringLiteral("locked"));
        items.clear();
        co_return;
    }
    std::optional<QString> unavailableReason() const override { return unreachable; }
    QHash<QString, QString> items;
    bool failRead = false, failWrite = false, failDelete = false;
    // This class does not act on the reason itself: its calls would still work and be counted. A
    // count of 0 therefore shows that the store asked first.
    std::optional<QString> unreachable;
    int calls = 0;
};

// One row of the failure table: the calls that fail, then the expected state after a write and
// after a delete.
struct StoreCase {
    const char *name;
    bool failWrite, failRead, failDelete;
    std::optional<QString> readAfterWrite;   // the old keychain value is "old"
    std::optional<QString> keychainAfterWrite;
    std::optional<QString> readAfterDelete;
};

TEST(LoomAppSecureStoreTest, FallsBackToMemoryWithoutEverReturningAStaleToken) {
    // When only the write fails, the old keychain value must go, so that it cannot come back
    // later. When the delete fails too, "old" stays in the keychain and memory must hide it: the
    // read gives "new". When only reads fail, the write has reached the keychain and the read
    // gives nothing.
    const StoreCase cases[] = {
        {"keychainWorks", false, false, false, QStringLiteral("new"), QStringLiteral("new"), std::nullopt},
        {"writeFailsReadWorks", true, false, false, QStringLiteral("new"), std::nullopt, std::nullopt},
        {"writeAndReadFail", true, true, false, QStringLiteral("new"), std::nullopt, std::nullopt},
        {"writeAndDeleteFail", true, false, true, QStringLiteral("new"), QStringLiteral("old"), QStringLiteral("old")},
        {"readFailsOnly", false, true, false, std::nullopt, QStringLiteral("new"), std::nullopt},
    };
    for (const auto &c : cases) {
        // A new root for each case gives each its own log, which the count of one line below
        // relies on.
        test::TempDataRoot root;
        test::ConsoleCapture console;
        AppDiagnostics::resetForTesting();
        blockingWait(AppDiagnostics::install());
        auto keychain = std::make_shared<ScriptedKeychain>();
        // Planted directly in the table, so the store has not seen the old value.
        keychain->items.insert(QStringLiteral("user.refresh_token"), QStringLiteral("old"));
        LoomAppSecureStore store(keychain);

        keychain->failWrite = c.failWrite;
        keychain->failRead = c.failRead;
        keychain->failDelete = c.failDelete;
        // The store must absorb the keychain's failure: an exception leaving write() would end the
        // test here.
        blockingWait(store.write(QStringLiteral("user.refresh_token"), QStringLiteral("new")));
        EXPECT_EQ(blockingWait(store.read(QStringLiteral("user.refresh_token"))), c.readAfterWrite) << c.name;
        EXPECT_EQ(keychain->items.value(QStringLiteral("user.refresh_token"), QString()),
                  c.keychainAfterWrite.value_or(QString()))
            << c.name;

        blockingWait(store.remove(QStringLiteral("user.refresh_token")));
        // Reading works again, so the next answer reflects what the keychain still holds and not a
        // failed read. The delete flag stays as it was.
        keychain->failRead = false;
        EXPECT_EQ(blockingWait(store.read(QStringLiteral("user.refresh_token"))), c.readAfterDelete) << c.name;

        const QString log = QString::fromUtf8(test::readFile(root.file(QStringLiteral("logs/app.log"))));
        // A plain substring search: an unrelated log text with a word such as "renewed" would fail
        // it as well.
        EXPECT_FALSE(log.contains(QStringLiteral("new"))) << "a secret reached the log in " << c.name;
        if (c.failWrite) {
            // One line per key, also in the rows where a second kind of call fails.
            EXPECT_EQ(log.count(QStringLiteral("failed for user.refresh_token")), 1) << c.name;
        }
        // What only memory holds is gone at the next start, and the store says so.
        EXPECT_EQ(store.keepsValuesAcrossRuns(), !c.failWrite && !c.failRead && !c.failDelete) << c.name;
        // Runs before the temporary root is destroyed at the end of the round.
        AppDiagnostics::resetForTesting();
    }
}

// A keychain known to be out of reach is not called at all (each start reads the session):
// the store keeps to memory as it does after a failed call, and says so once per key.
TEST(LoomAppSecureStoreTest, AKeychainOutOfReachIsNotCalledAndMemoryServes) {
    test::TempDataRoot root;
    test::ConsoleCapture console;
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());
    auto keychain = std::make_shared<ScriptedKeychain>();
    keychain->unreachable = QStringLiteral("no session bus to reach a keyring");
    LoomAppSecureStore store(keychain);
    const QString key = QStringLiteral("user.refresh_token");

    // Already meets the unreachable keychain, so the single log line expected below covers this
    // read and the calls after it.
    EXPECT_EQ(blockingWait(store.read(key)), std::nullopt);
    blockingWait(store.write(key, QStringLiteral("new")));
    EXPECT_EQ(blockingWait(store.read(key)), QStringLiteral("new"));
    blockingWait(store.remove(key));
    EXPECT_EQ(blockingWait(store.read(key)), std::nullopt);
    // Memory must accept the key again after a removal, and deleteAll() must clear it without the
    // keychain.
    blockingWait(store.write(key, QStringLiteral("again")));
    blockingWait(store.deleteAll());
    EXPECT_EQ(blockingWait(store.read(key)), std::nullopt);

    EXPECT_EQ(keychain->calls, 0);
    EXPECT_FALSE(store.keepsValuesAcrossRuns());
    const QString log = QString::fromUtf8(test::readFile(root.file(QStringLiteral("logs/app.log"))));
    EXPECT_EQ(log.count(QStringLiteral("failed for user.refresh_token")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("no session bus"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("new")) || log.contains(QStringLiteral("again")));
    AppDiagnostics::resetForTesting();
}

// Without a session bus the D-Bus libraries would launch one of their own, which outlives the
// program: the keychain is then unavailable and no keychain call is made.
TEST(QtKeychainBackendTest, WithoutASessionBusNoKeychainCallIsMade) {
    QTemporaryDir runtime;
    QFile bus(runtime.filePath(QStringLiteral("bus")));
    // A set address is enough even if its path does not exist: availability is judged without
    // connecting.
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
    // Points to an empty directory, so the bus socket of the user running the tests cannot affect
    // the result.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The address is set to an empty value in two rows, not unset; an empty value must count
        // as no address.
        qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        if (c.busFile) {
            // Opening for writing creates the file; an ordinary file stands in for the socket.
            ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
            bus.close();
        } else {
            bus.remove();
        }
        EXPECT_EQ(QtKeychainBackend::sessionBusAvailable(), c.available);
    }
    // Relies on the environment left by the last row, "neither", so that row has to stay last.
    QtKeychainBackend keychain(std::make_shared<MemoryAppPreferences>());
    EXPECT_TRUE(keychain.unavailableReason().has_value());
    // Held as functions and not as started tasks, so each call begins inside the try block.
    // Awaiting read() in a lambda drops its value and gives the three calls one type.
    for (const auto &call : std::initializer_list<std::function<QCoro::Task<>()>>{
             [&]() -> QCoro::Task<> { co_await keychain.read(QStringLiteral("user.refresh_token")); },
             [&]() -> QCoro::Task<> { co_await keychain.write(QStringLiteral("user.refresh_token"), QStringLiteral("t")); },
             [&]() -> QCoro::Task<> { co_await keychain.remove(QStringLiteral("user.refresh_token")); }}) {
        try {
            blockingWait(call());
            // Not fatal, so the remaining calls are still checked.
            ADD_FAILURE() << "the keychain was called without a session bus";
        } catch (const AppException &error) {
            // The code tells a refusal up front from a keychain call that was made and failed.
            EXPECT_EQ(error.code(), QStringLiteral("keychain_unavailable"));
        }
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    // qgetenv() gives an empty array for an unset variable too, so an empty saved value ends as
    // unset.
    if (savedAddress.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (savedRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
}

// Removing "a" must leave "b" alone; only deleteAll() takes both.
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
