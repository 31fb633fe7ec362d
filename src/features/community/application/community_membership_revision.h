#pragma once

#include <QObject>

namespace inkvale {

// The process-wide signal that the viewer's memberships or an academy's members changed. Its
// value means nothing beyond changing; a screen connects to `changed` while it is shown.
class CommunityMembershipRevision : public QObject {
    Q_OBJECT
public:
    qint64 value() const { return _value; }
    // Adds one and tells every listener at once, in the order they connected.
    void increment();
    // Tests start from 0; listeners are not told.
    void resetForTesting() { _value = 0; }

signals:
    void changed(qint64 value);

private:
    qint64 _value = 0;
};

// The one revision of the process, made on first use.
CommunityMembershipRevision &communityMembershipRevision();
// After a join, a join request or a leave, and after muting, unmuting or removing a member.
void notifyCommunityMembershipChanged();

} // namespace inkvale
