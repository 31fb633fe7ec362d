#pragma once

#include <QObject>
#include <QPointer>

namespace inkvale {

// What a continuation checks after every wait before it touches its owner: the owner still
// exists and its revision (a counter it raises for every newer intent: another work, another
// load, another layout event) is still the one captured when the work started. A stale
// continuation drops its result silently.
//
//     const DesktopOwnerGuard guard(this, _loadRevision);
//     const auto value = co_await store.readLayout(workId);
//     if (!guard.isCurrent()) co_return;
class DesktopOwnerGuard {
public:
    DesktopOwnerGuard(const QObject *owner, const quint64 &revision)
        : _owner(owner), _revision(&revision), _captured(revision) {}

    bool isCurrent() const { return _owner && *_revision == _captured; }
    bool ownerAlive() const { return !_owner.isNull(); }

private:
    QPointer<const QObject> _owner;
    // Read only while the owner lives: the counter is one of its members.
    const quint64 *_revision;
    quint64 _captured;
};

} // namespace inkvale
