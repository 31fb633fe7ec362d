#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppClock;
class AppDatabase;

// Whether automatic backups of an account may use a cellular connection: a plain "true" or
// "false" under "cloud_backup.v1.cellular.<accountId>"; anything but the exact text "true"
// (or no row) is no.
class CloudBackupNetworkPreferences {
public:
    static constexpr QLatin1StringView cellularKeyPrefix{"cloud_backup.v1.cellular."};

    explicit CloudBackupNetworkPreferences(std::shared_ptr<AppDatabase> database,
                                           std::shared_ptr<AppClock> clock = nullptr);

    QCoro::Task<bool> allowsCellular(QString accountId);
    QCoro::Task<> setAllowsCellular(QString accountId, bool allowed);

private:
    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<AppClock> _clock;
};

} // namespace inkvale
