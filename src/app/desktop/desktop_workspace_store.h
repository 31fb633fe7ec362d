#pragma once

#include "app/desktop/desktop_work_layout_preferences.h"
#include "app/desktop/desktop_workspace_snapshot.h"

#include <QFuture>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppPreferences;

// Keeps the open tabs and each work frame's layout in the preferences store. Every write of
// one store goes through one chain: a write starts after the ones before it (whose failures
// do not stop it) and a read first waits for every write started before it.
//
// The chain outlives the store: a shell or frame destroyed with writes pending still has
// them stored, in order, and nothing calls back into it.
class DesktopWorkspaceStore {
public:
    static constexpr QLatin1StringView snapshotKey{"desktop.workspace.snapshot.v1"};
    static constexpr QLatin1StringView layoutKeyPrefix{"desktop.workspace.layout.v1."};
    static constexpr QLatin1StringView defaultLayoutKey{"desktop.workspace.layout.default.v1"};

    // Without preferences the application's shared store is used, looked up at each write.
    explicit DesktopWorkspaceStore(std::shared_ptr<AppPreferences> preferences = nullptr);

    // None when nothing usable is stored or reading fails.
    QCoro::Task<std::optional<DesktopWorkspaceSnapshot>> read() const;
    // Completes once this snapshot is stored; fails only for the caller that holds it.
    QCoro::Task<> write(const DesktopWorkspaceSnapshot &snapshot);
    // The work's own layout, else the default layout.
    QCoro::Task<DesktopWorkLayoutPreferences> readLayout(const QString &workId) const;
    // The stored default, else the built-in defaults.
    QCoro::Task<DesktopWorkLayoutPreferences> readDefaultLayout() const;
    QCoro::Task<> writeLayout(const QString &workId, const DesktopWorkLayoutPreferences &layout);
    QCoro::Task<> writeDefaultLayout(const DesktopWorkLayoutPreferences &layout);
    // Completes when no write of this store is pending (writes chained meanwhile included)
    // and the preferences are durable; fails when they cannot be written to disk.
    QCoro::Task<> _waitForPendingWrites() const;

    static QString _layoutKey(const QString &workId);

    struct State;

private:
    QCoro::Task<> _chainWrite(QString key, QString text);

    std::shared_ptr<State> _state;
};

} // namespace inkvale
