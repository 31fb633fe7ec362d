#pragma once

#include "shared/domain/app_exception.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// A newer release found by a check. The digest is carried only: the application never holds
// the downloaded file, so nothing verifies or shows it.
struct SettingsUpdateInfo {
    QString version;
    QString changelog;
    QString downloadUrl;
    QString sha256;

    bool operator==(const SettingsUpdateInfo &) const = default;
};

// One entry of the release notes. A release time read with a zone is kept in UTC, one read
// without a zone in local time.
struct SettingsReleaseNote {
    QString version;
    QString changelog;
    std::optional<QDateTime> releasedAt;

    // The release time as ISO-8601 text: with "Z" when it came with a zone, without a mark
    // when it came without; empty without a release time.
    QString releasedAtIso() const;

    bool operator==(const SettingsReleaseNote &) const = default;
};

// A bad answer of the update check: "Invalid version payload.", "Missing `version` in version
// payload." or, outside 2xx, the answer's body trimmed (possibly empty).
class SettingsUpdateException : public AppException {
public:
    static constexpr QLatin1StringView errorCode{"settings_update_failed"};
    explicit SettingsUpdateException(QString message, std::optional<int> httpStatus = std::nullopt)
        : AppException(errorCode, std::move(message), httpStatus) {}
};

// The update check of the back end, registered by the settings module.
class SettingsUpdateService {
public:
    virtual ~SettingsUpdateService() = default;

    // The newer release, or nothing when there is none.
    virtual QCoro::Task<std::optional<SettingsUpdateInfo>> checkForUpdate(QString currentVersion, QString languageCode) = 0;
    // The release notes in the answer's order.
    virtual QCoro::Task<QList<SettingsReleaseNote>> fetchReleaseNotes(QString languageCode) = 0;
    // A build its store updates: it never asks the back end.
    virtual bool isStoreDistributedDesktop() const { return false; }
};

} // namespace inkvale
