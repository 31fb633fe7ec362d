#pragma once

#include "features/user/domain/user_session_state.h"

#include <QObject>

namespace inkvale {

// The signed-in state of the user, registered by the user module. Its state is the
// application's session value: screens read it and follow stateChanged.
class UserSessionController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual UserSessionState state() const = 0;
    // Starts restoring the stored session without waiting; true only the first time.
    virtual bool startBackgroundRestore() = 0;

signals:
    void stateChanged();
};

} // namespace inkvale
