#pragma once

#include "features/cloud_backup/domain/cloud_backup_network_access.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkInformation;

namespace inkvale {

// Whether the application is in the foreground and what network it has, for the backup
// engine; `changed` fires on every change of either.
class CloudBackupPlatformAdapter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isForeground() const = 0;
    // May start following the platform's network on the first call.
    virtual CloudBackupNetworkAccess networkAccess() = 0;
    virtual QCoro::Task<> dispose() = 0;

signals:
    void changed();
};

// The application's lifecycle states as the engine names them.
enum class CloudBackupLifecycleState { resumed, inactive, hidden, paused, detached };

// The kinds of an active network connection.
enum class CloudBackupTransport { mobile, wifi, ethernet, bluetooth, vpn, none, other };

// The adapter over Qt: the application state (active is "resumed"; losing focus already
// counts as the background) and the network from QNetworkInformation, or, with no backend
// or an unknown medium while online, from the running network interfaces.
class LoomCloudBackupPlatformAdapter final : public CloudBackupPlatformAdapter {
    Q_OBJECT
public:
    // The active transports, asked once per refresh; the default reads the platform.
    using TransportSource = std::function<std::optional<QList<CloudBackupTransport>>()>;

    // On a desktop the application stays in the foreground while its window is open, with the
    // keyboard or without it (another window active, "inactive"); only hidden or suspended is
    // the background. Elsewhere inactive is the background too. Without a choice, this
    // platform's kind decides.
    explicit LoomCloudBackupPlatformAdapter(TransportSource source = {}, std::optional<bool> desktop = std::nullopt,
                                            QObject *parent = nullptr);
    ~LoomCloudBackupPlatformAdapter() override;

    bool isForeground() const override { return _foreground; }
    CloudBackupNetworkAccess networkAccess() override;
    QCoro::Task<> dispose() override;

    void didChangeAppLifecycleState(CloudBackupLifecycleState state);
    void updateNetworkAccess(CloudBackupNetworkAccess access);
    // Asks the source again and classifies its answer; `unknown` when it has none.
    void refreshNetwork();

    // First match wins: mobile → metered (beside Wi-Fi too), Wi-Fi or Ethernet → unmetered,
    // exactly [none] → offline, anything else → unknown.
    static CloudBackupNetworkAccess classify(const QList<CloudBackupTransport> &transports);
    static std::optional<CloudBackupLifecycleState> lifecycleStateOf(Qt::ApplicationState state);
    // The transports the platform reports: Qt's reachability and medium, and the running
    // non-loopback interfaces where Qt knows no medium.
    static QList<CloudBackupTransport> platformTransports();

private:
    void _applyTransports(const std::optional<QList<CloudBackupTransport>> &transports);
    // Loads Qt's network information and follows its events; the first ask does it, not the
    // start, since the backend maps its plugins and their libraries.
    void _followPlatform();

    bool _isForegroundState(CloudBackupLifecycleState state) const;

    TransportSource _source;
    bool _desktop = true;
    bool _foreground = true;
    CloudBackupNetworkAccess _network = CloudBackupNetworkAccess::unknown;
    std::optional<QList<CloudBackupTransport>> _lastTransports;
    bool _disposed = false;
    bool _followsPlatform = false;
    QList<QMetaObject::Connection> _connections;
};

} // namespace inkvale
