#pragma once

namespace inkvale {

// The network as the backup engine sees it: not yet known (or a transport that fits none
// of the others), none, a cellular connection, or Wi-Fi or Ethernet.
enum class CloudBackupNetworkAccess { unknown, offline, metered, unmetered };

} // namespace inkvale
