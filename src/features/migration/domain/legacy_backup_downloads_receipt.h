#pragma once

#include <QDateTime>
#include <QString>

namespace inkvale {

// Where a saved export archive landed. Refuses a blank uri, name or path, or a time that is
// not UTC: LegacyMigrationExportException "Durable legacy backup receipt is incomplete.".
class LegacyBackupDownloadsReceipt {
public:
    LegacyBackupDownloadsReceipt(QString uri, QString displayName, QString relativePath, QDateTime savedAtUtc);

    const QString &uri() const { return _uri; }
    // The saved file's name.
    const QString &displayName() const { return _displayName; }
    const QString &relativePath() const { return _relativePath; }
    const QDateTime &savedAtUtc() const { return _savedAtUtc; }

    bool operator==(const LegacyBackupDownloadsReceipt &other) const = default;

private:
    QString _uri;
    QString _displayName;
    QString _relativePath;
    QDateTime _savedAtUtc;
};

} // namespace inkvale
