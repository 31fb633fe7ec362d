#pragma once

#include "app/platform/ui_task.h"
#include "features/migration/data/legacy_desktop_source_locator.h"
#include "features/migration/domain/legacy_cloud_backup_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class LegacyMigrationStatusRepository;
class SharedFeatureScaffold;
class UserSessionController;

struct LegacyMigrationCenterPageInputs {
    std::shared_ptr<UserSessionController> sessionController;
    std::shared_ptr<LegacyMigrationStatusRepository> statusRepository;
    bool supportsLocalSnapshot = false;
    bool supportsCloudBackupRecovery = false;
    bool supportsArchiveFile = false;
    bool supportsCloudFile = false;
    // The old desktop data detection; only on macOS and Windows.
    std::function<QCoro::Task<QList<LegacyDesktopDiscoveryResult>>()> discoverDesktopCandidates;
};

// The ways out of the old product this installation offers, as cards: local data, old desktop
// folders (detection only), an export archive, one cloud document, and the account section
// (sign in, link an old account, or restore the linked account's cloud backups). It imports
// nothing itself; each card opens its flow.
class LegacyMigrationCenterPage : public QWidget {
    Q_OBJECT
public:
    explicit LegacyMigrationCenterPage(LegacyMigrationCenterPageInputs inputs, QWidget *parent = nullptr);

    const std::optional<LegacyMigrationLinkStatus> &status() const { return _status; }
    bool loadingStatus() const { return _loadingStatus; }
    const std::optional<QString> &statusErrorCode() const { return _statusErrorCode; }
    const std::optional<QList<LegacyDesktopDiscoveryResult>> &desktopResults() const { return _desktopResults; }
    bool scanningDesktop() const { return _scanningDesktop; }
    const std::optional<QString> &desktopScanError() const { return _desktopScanError; }

    UiTask<> loadStatus();
    UiTask<> scanDesktopCandidates();

signals:
    void statusSettled();
    void desktopScanSettled();

private:
    // The account a read was made for: an answer for another one is not shown.
    struct SessionKey {
        quint64 generation = 0;
        QString accountId;
        bool operator==(const SessionKey &) const = default;
    };
    SessionKey _sessionKey() const;
    bool _signedIn() const;
    void _render();
    QList<QWidget *> _accountSection();
    QWidget *_desktopCard();
    void _push(const QString &routeName);

    LegacyMigrationCenterPageInputs _inputs;
    std::optional<LegacyMigrationLinkStatus> _status;
    bool _loadingStatus = false;
    std::optional<QString> _statusErrorCode;
    std::optional<QList<LegacyDesktopDiscoveryResult>> _desktopResults;
    bool _scanningDesktop = false;
    std::optional<QString> _desktopScanError;
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
