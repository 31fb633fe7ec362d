/*
 * Runs the cloud backup state store against a real SQLite database and checks what it writes,
 * reads back, refuses and skips. The fixture opens the database with the app's schema and has two
 * raw helpers that go round the store: one plants a settings row with given text, the other
 * returns the stored text. That lets a test pin the stored form and the parsed form separately.
 * Failures are compared by the message of the exception.
 */
#include "features/cloud_backup/data/cloud_backup_state_store.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"

#include "manual_clock.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Member order matters: root comes first because the database path is taken from it, and it is
// destroyed last, after the store and the database.
class CloudBackupStateStoreTest : public ::testing::Test {
public:
    CloudBackupStateStoreTest() {
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("backup.sqlite")), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        store = std::make_shared<BrindleCloudBackupStateStore>(database, std::make_shared<test::ManualClock>());
    }
    // The destructor body runs before any member is destroyed, so the database is closed while
    // root still exists.
    ~CloudBackupStateStoreTest() override { blockingWait(database->close()); }

    // REPLACE lets a loop plant one text after another under the same key.
    void putRow(const QString &key, const QString &value) {
        const TableUpdates updates;
        blockingWait(database->execute(
            QStringLiteral("INSERT OR REPLACE INTO app_settings_entries (key, value_json, updated_at) VALUES (?, ?, 1)"),
            {SqlValue(key), SqlValue(value)}, updates));
    }
    // A missing row gives a null string, which differs from any text a test expects, so a lost
    // write fails the comparison.
    QString row(const QString &key) {
        const SqlRows rows = blockingWait(database->select(
            QStringLiteral("SELECT value_json FROM app_settings_entries WHERE key = ?"), {SqlValue(key)}));
        return rows.size() == 0 ? QString() : rows.at(0, 0).text();
    }
    // The failure's text, or "ok".
    template <typename Call>
    static std::string failureOf(Call &&call) {
        // Only AppException is turned into text. Any other exception type passes through and fails
        // the test.
        try {
            call();
        } catch (const AppException &error) {
            return error.message().toStdString();
        }
        return "ok";
    }

    test::TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<BrindleCloudBackupStateStore> store;
};

TEST_F(CloudBackupStateStoreTest, AStateWrittenReadsBackAsTheSameInstantsInUtc) {
    // Before the first write a read gives no value, not a default state.
    EXPECT_FALSE(blockingWait(store->read(QStringLiteral("u1"), QStringLiteral("w1"))));
    CloudBackupWorkState state = CloudBackupWorkState::initial(QStringLiteral("u1"), QStringLiteral("w1"));
    CloudBackupWorkState::Changes changes;
    changes.enabled = true;
    changes.revisionToken = QStringLiteral("r7");
    // Local time with milliseconds on purpose: the text stored for it has no zone suffix, and 250
    // ms must survive.
    changes.lastEditedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 15, 250), Qt::LocalTime);
    state = state.copyWith(changes);
    blockingWait(store->write(state));
    const QString key = QStringLiteral("cloud_backup.v1.work.u1.w1");
    const QString local = row(key);
    // Pins the order of the keys and that unset values are written as null instead of left out.
    // Whatever follows lastEditedAt is not checked.
    EXPECT_TRUE(local.startsWith(QStringLiteral("{\"accountId\":\"u1\",\"workId\":\"w1\",\"enabled\":true,"
                                                "\"deletionGeneration\":0,\"revisionToken\":\"r7\",\"contentHash\":null,"
                                                "\"lastSuccessfulAt\":null,\"lastEditedAt\":\"2026-03-01T09:30:15.250\"")))
        << local.toStdString();

    const CloudBackupWorkState read = *blockingWait(store->read(QStringLiteral("u1"), QStringLiteral("w1")));
    // The instant stays while its form changes: in a zone two hours ahead of UTC, 09:30:15.250
    // comes back as 07:30:15.250 UTC, with equal milliseconds since the epoch.
    EXPECT_EQ(read.lastEditedAt->timeSpec(), Qt::UTC);
    EXPECT_EQ(read.lastEditedAt->toMSecsSinceEpoch(), changes.lastEditedAt->toMSecsSinceEpoch());
    // Writing the UTC value stores it with a "Z", so the store has to read both forms, with and
    // without the suffix.
    blockingWait(store->write(read));
    EXPECT_TRUE(row(key).contains(QStringLiteral("\"lastEditedAt\":\"") + read.lastEditedAt->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                                  QStringLiteral("Z\"")))
        << row(key).toStdString();

    // A clear flag wins over a value given beside it; an absent reason stays.
    CloudBackupWorkState::Changes clear;
    clear.revisionToken = QStringLiteral("r8");
    clear.clearRevisionToken = true;
    CloudBackupWorkState paused = read;
    paused.pausedReason = QStringLiteral("quota");
    const CloudBackupWorkState cleared = paused.copyWith(clear);
    EXPECT_FALSE(cleared.revisionToken);
    EXPECT_EQ(cleared.pausedReason, QStringLiteral("quota"));
}

TEST_F(CloudBackupStateStoreTest, StoredValuesAreReadStrictlyAboutTheirOwner) {
    const QString key = BrindleCloudBackupStateStore::workKey(QStringLiteral("u1"), QStringLiteral("w1"));
    struct Case {
        const char *value;
        const char *failure;
        bool enabled;
        std::optional<QString> token;
    };
    // Some wrong values are tolerated and others refuse the row. The string "true" is not the
    // boolean, so enabled is false; a blank token is none and " t1 " becomes "t1"; the date "soon"
    // is none. A generation given as the string "3", a root that is no object, or another
    // account's id fails the read.
    const Case cases[] = {
        {R"({"accountId":"u1","workId":"w1","enabled":"true","revisionToken":"  "})", "ok", false, std::nullopt},
        {R"({"accountId":"u1","workId":"w1","enabled":true,"revisionToken":" t1 ","lastSuccessfulAt":"soon"})", "ok", true,
         QStringLiteral("t1")},
        {R"({"accountId":"u2","workId":"w1","enabled":true})", "cloud_backup_state_owner_mismatch", false, std::nullopt},
        {R"([1,2])", "cloud_backup_state_invalid", false, std::nullopt},
        {R"({"accountId":"u1","workId":"w1","deletionGeneration":"3"})", "cloud_backup_state_invalid", false, std::nullopt},
        {R"(not json)", "json", false, std::nullopt},
    };
    for (const Case &c : cases) {
        putRow(key, QString::fromUtf8(c.value));
        std::optional<CloudBackupWorkState> state;
        // The assignment happens only if the read returns, so state stays empty after a failure
        // and the field checks below are skipped.
        const std::string failure = failureOf([&] { state = blockingWait(store->read(QStringLiteral("u1"), QStringLiteral("w1"))); });
        // For text that is not JSON only the failure itself is pinned, not its message.
        if (std::string(c.failure) == "json") {
            EXPECT_NE(failure, "ok") << c.value;
            continue;
        }
        EXPECT_EQ(failure, c.failure) << c.value;
        if (!state) continue;
        EXPECT_EQ(state->enabled, c.enabled) << c.value;
        EXPECT_EQ(state->revisionToken, c.token) << c.value;
        EXPECT_FALSE(state->lastSuccessfulAt) << c.value;
    }
}

TEST_F(CloudBackupStateStoreTest, AnAccountListsOnlyItsOwnRows) {
    EXPECT_TRUE(blockingWait(store->listForAccount(QStringLiteral("a_b"))).isEmpty());
    blockingWait(store->write(CloudBackupWorkState::initial(QStringLiteral("a_b"), QStringLiteral("w1"))));
    // "_" is no wildcard: another account's rows never join the list.
    blockingWait(store->write(CloudBackupWorkState::initial(QStringLiteral("aXb"), QStringLiteral("w2"))));
    const QList<CloudBackupWorkState> listed = blockingWait(store->listForAccount(QStringLiteral("a_b")));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().workId, QStringLiteral("w1"));
    // Account "a_b.c" shares the prefix of account "a_b": its row is skipped, not a failure.
    blockingWait(store->write(CloudBackupWorkState::initial(QStringLiteral("a_b.c"), QStringLiteral("w4"))));
    // The key of the new row, cloud_backup.v1.work.a_b.c.w4, also begins with
    // cloud_backup.v1.work.a_b., so matching the key's prefix alone would list it here as well.
    EXPECT_EQ(blockingWait(store->listForAccount(QStringLiteral("a_b"))).size(), 1);
    ASSERT_EQ(blockingWait(store->listForAccount(QStringLiteral("a_b.c"))).size(), 1);
    // An unreadable row under the account's own prefix fails the whole list; it is not passed over
    // like a row that names another owner.
    putRow(QStringLiteral("cloud_backup.v1.work.a_b.w3"), QStringLiteral("[]"));
    EXPECT_EQ(failureOf([&] { blockingWait(store->listForAccount(QStringLiteral("a_b"))); }), "cloud_backup_state_invalid");
}

TEST_F(CloudBackupStateStoreTest, ABlankDeviceIdIsNone) {
    EXPECT_FALSE(blockingWait(store->readDeviceId()));
    putRow(QStringLiteral("cloud_backup.v1.device_id"), QStringLiteral("   "));
    EXPECT_FALSE(blockingWait(store->readDeviceId()));
    // Blankness is judged without the spaces, but a usable id is kept exactly: the leading space
    // is still there after reading, and the row holds plain text without JSON quotes.
    blockingWait(store->writeDeviceId(QStringLiteral(" dev-1")));
    EXPECT_EQ(blockingWait(store->readDeviceId()), QStringLiteral(" dev-1"));
    EXPECT_EQ(row(QStringLiteral("cloud_backup.v1.device_id")), QStringLiteral(" dev-1"));
}

} // namespace
