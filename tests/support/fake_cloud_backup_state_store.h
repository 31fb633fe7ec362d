/*
 * Keeps backup states in a hash and answers the store's coroutine interface from it without
 * awaiting anything. Both put() and write() build the same key that read() looks up.
 */
#pragma once

#include "features/cloud_backup/data/cloud_backup_state_store.h"

#include <QHash>

namespace inkvale::test {

// Backup states held in memory; a read may be made to fail.
class FakeCloudBackupStateStore final : public CloudBackupStateStore {
public:
    QHash<QString, CloudBackupWorkState> states; // by "<account>/<work>"
    bool failReads = false;
    int reads = 0;

    void put(const CloudBackupWorkState &state) { states.insert(state.accountId + QLatin1Char('/') + state.workId, state); }

    // The call is counted before the failure check, so a failed read counts too.
    QCoro::Task<std::optional<CloudBackupWorkState>> read(QString accountId, QString workId) override {
        ++reads;
        if (failReads) throw CloudBackupStateFormatError(QStringLiteral("cloud_backup_state_invalid"));
        const auto found = states.constFind(accountId + QLatin1Char('/') + workId);
        if (found == states.constEnd()) co_return std::nullopt;
        co_return *found;
    }
    QCoro::Task<> write(CloudBackupWorkState state) override {
        put(state);
        co_return;
    }
    // Filters on the state's own accountId, not on the key, and neither counts as a read nor heeds
    // failReads. The order is the hash's, so callers can't rely on it.
    QCoro::Task<QList<CloudBackupWorkState>> listForAccount(QString accountId) override {
        QList<CloudBackupWorkState> listed;
        for (const CloudBackupWorkState &state : states) {
            if (state.accountId == accountId) listed << state;
        }
        co_return listed;
    }
    QCoro::Task<std::optional<QString>> readDeviceId() override { co_return deviceId; }
    QCoro::Task<> writeDeviceId(QString id) override {
        deviceId = id;
        co_return;
    }

    std::optional<QString> deviceId;
};

} // namespace inkvale::test
