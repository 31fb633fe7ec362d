/*
 * Turns Qt's application state and network information into two values, whether the application is
 * in the foreground and which class of network it has, and signals when one of them moves. A
 * network reading goes from the transport source through refreshNetwork and _applyTransports to
 * classify, and updateNetworkAccess stores the result. Qt's network events are connected at the
 * first networkAccess call; from then on those events and each return to the foreground read the
 * source again. After dispose both values stay as they last were.
 */
#include "features/cloud_backup/application/cloud_backup_platform_adapter.h"

#include "app/platform/platform_profile.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QSignalBlocker>

namespace inkvale {

namespace {

// Reduces the machine's interfaces to a list of distinct transports, in the order they are found.
// Two running Ethernet ports give one entry, and Wi-Fi beside a PPP link gives wifi and mobile,
// which classify turns into metered. An interface type without its own case counts as other.
QList<CloudBackupTransport> cloudBackupInterfaceTransports() {
    QList<CloudBackupTransport> transports;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        CloudBackupTransport transport = CloudBackupTransport::other;
        switch (interface.type()) {
        case QNetworkInterface::Wifi: transport = CloudBackupTransport::wifi; break;
        case QNetworkInterface::Ethernet: transport = CloudBackupTransport::ethernet; break;
        case QNetworkInterface::Ppp: transport = CloudBackupTransport::mobile; break;
        case QNetworkInterface::Virtual: transport = CloudBackupTransport::vpn; break;
        default: break;
        }
        if (!transports.contains(transport)) transports << transport;
    }
    // No running interface has to read as exactly one none entry: classify answers offline for
    // that list, but unknown for an empty one.
    if (transports.isEmpty()) transports << CloudBackupTransport::none;
    return transports;
}

} // namespace

LoomCloudBackupPlatformAdapter::LoomCloudBackupPlatformAdapter(TransportSource source, std::optional<bool> desktop,
                                                               QObject *parent)
    : CloudBackupPlatformAdapter(parent), _source(source ? std::move(source) : TransportSource([] {
          return std::optional<QList<CloudBackupTransport>>(platformTransports());
      })),
      _desktop(desktop.value_or(PlatformProfile::current().isDesktopPlatform())) {
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const std::optional<CloudBackupLifecycleState> current = lifecycleStateOf(QGuiApplication::applicationState());
        // A state without a mapping counts as the foreground.
        _foreground = !current || _isForegroundState(*current);
        _connections << connect(application, &QGuiApplication::applicationStateChanged, this,
                                [this](Qt::ApplicationState state) {
                                    if (const auto mapped = lifecycleStateOf(state)) didChangeAppLifecycleState(*mapped);
                                });
        // Qt's application state has no value for quitting, so detached comes from this signal. It
        // is a background state on every platform kind, desktops included.
        _connections << connect(application, &QCoreApplication::aboutToQuit, this,
                                [this] { didChangeAppLifecycleState(CloudBackupLifecycleState::detached); });
    }
    // Only the platform's own source follows the platform's network events, from the first ask on.
    if (source) {
        _followsPlatform = true;
        refreshNetwork();
    }
}

void LoomCloudBackupPlatformAdapter::_followPlatform() {
    if (_followsPlatform || _disposed) return;
    // Set before the refresh below, since refreshNetwork returns at once while this is false.
    _followsPlatform = true;
    // Loading can fail and leave no instance. Then no network events arrive, and later readings
    // come from the interfaces when the application returns to the foreground.
    if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
    if (QNetworkInformation *information = QNetworkInformation::instance()) {
        _connections << connect(information, &QNetworkInformation::reachabilityChanged, this, [this] { refreshNetwork(); });
        _connections << connect(information, &QNetworkInformation::transportMediumChanged, this,
                                [this] { refreshNetwork(); });
        _connections << connect(information, &QNetworkInformation::isMeteredChanged, this, [this] { refreshNetwork(); });
    }
    // Nobody has read the network before this ask, so its first value is no change to announce.
    const QSignalBlocker quiet(this);
    refreshNetwork();
}

CloudBackupNetworkAccess LoomCloudBackupPlatformAdapter::networkAccess() {
    _followPlatform();
    return _network;
}

LoomCloudBackupPlatformAdapter::~LoomCloudBackupPlatformAdapter() = default;

std::optional<CloudBackupLifecycleState> LoomCloudBackupPlatformAdapter::lifecycleStateOf(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive: return CloudBackupLifecycleState::resumed;
    case Qt::ApplicationInactive: return CloudBackupLifecycleState::inactive;
    case Qt::ApplicationHidden: return CloudBackupLifecycleState::hidden;
    case Qt::ApplicationSuspended: return CloudBackupLifecycleState::paused;
    }
    return std::nullopt;
}

// Goes from the strongest statement to the weakest: disconnected, then metered, then the medium,
// and last the interfaces. Each early answer is a list of one, so classify sees nothing beside it.
QList<CloudBackupTransport> LoomCloudBackupPlatformAdapter::platformTransports() {
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information) return cloudBackupInterfaceTransports();
    if (information->reachability() == QNetworkInformation::Reachability::Disconnected) {
        return {CloudBackupTransport::none};
    }
    // Asked before the medium, because a metered Wi-Fi, such as a phone's hotspot, would otherwise
    // be reported as wifi and classified as unmetered. Reported as mobile it becomes metered.
    if (information->isMetered()) return {CloudBackupTransport::mobile};
    switch (information->transportMedium()) {
    case QNetworkInformation::TransportMedium::Cellular: return {CloudBackupTransport::mobile};
    case QNetworkInformation::TransportMedium::WiFi: return {CloudBackupTransport::wifi};
    case QNetworkInformation::TransportMedium::Ethernet: return {CloudBackupTransport::ethernet};
    case QNetworkInformation::TransportMedium::Bluetooth: return {CloudBackupTransport::bluetooth};
    default: break;
    }
    return cloudBackupInterfaceTransports();
}

CloudBackupNetworkAccess LoomCloudBackupPlatformAdapter::classify(const QList<CloudBackupTransport> &transports) {
    // Mobile has to be tested first: with wifi and mobile both active, testing Wi-Fi first would
    // answer unmetered while traffic may cost money.
    if (transports.contains(CloudBackupTransport::mobile)) return CloudBackupNetworkAccess::metered;
    if (transports.contains(CloudBackupTransport::wifi)) return CloudBackupNetworkAccess::unmetered;
    if (transports.contains(CloudBackupTransport::ethernet)) return CloudBackupNetworkAccess::unmetered;
    // Compares the whole list, so none beside another transport is not offline. A list of only vpn
    // or bluetooth also falls through to unknown.
    if (transports == QList<CloudBackupTransport>{CloudBackupTransport::none}) return CloudBackupNetworkAccess::offline;
    return CloudBackupNetworkAccess::unknown;
}

bool LoomCloudBackupPlatformAdapter::_isForegroundState(CloudBackupLifecycleState state) const {
    return state == CloudBackupLifecycleState::resumed || (_desktop && state == CloudBackupLifecycleState::inactive);
}

// Several lifecycle states fall on the same side, so only a crossing is announced. On a desktop,
// resumed to inactive changes nothing and inactive to hidden does; elsewhere the first step
// already is the crossing.
void LoomCloudBackupPlatformAdapter::didChangeAppLifecycleState(CloudBackupLifecycleState state) {
    if (_disposed) return;
    const bool foreground = _isForegroundState(state);
    if (foreground == _foreground) return;
    // Stored before the signal, so that a handler asking isForeground gets the new answer. The
    // refresh comes after it and can cause a second signal if the network changed too.
    _foreground = foreground;
    emit changed();
    if (foreground) refreshNetwork();
}

void LoomCloudBackupPlatformAdapter::updateNetworkAccess(CloudBackupNetworkAccess access) {
    if (_disposed || access == _network) return;
    _network = access;
    emit changed();
}

void LoomCloudBackupPlatformAdapter::refreshNetwork() {
    // Before the first ask there is no value anyone follows; that ask reads the platform.
    if (_disposed || !_followsPlatform) return;
    std::optional<QList<CloudBackupTransport>> transports;
    try {
        transports = _source();
    } catch (const std::exception &) {
        // A source that throws is treated like one without an answer, and the access becomes
        // unknown instead of keeping an old value.
        transports.reset();
    }
    _applyTransports(transports);
}

void LoomCloudBackupPlatformAdapter::_applyTransports(const std::optional<QList<CloudBackupTransport>> &transports) {
    if (!transports) {
        // Forgetting the last list lets the same one count again after a failure. With wifi, then
        // no answer, then wifi, the comparison below would otherwise match and leave the access at
        // unknown.
        _lastTransports.reset();
        updateNetworkAccess(CloudBackupNetworkAccess::unknown);
        return;
    }
    if (_lastTransports == transports) return;
    _lastTransports = transports;
    updateNetworkAccess(classify(*transports));
}

QCoro::Task<> LoomCloudBackupPlatformAdapter::dispose() {
    if (_disposed) co_return;
    // Set first, as the handlers and the public updates test it. A later networkAccess call
    // connects nothing and returns the stored value.
    _disposed = true;
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) disconnect(connection);
    _connections.clear();
}

} // namespace inkvale
