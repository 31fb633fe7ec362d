#pragma once

#include <QObject>

namespace inkvale {

// A change notifier the message module keeps for the life of the registry; nothing reads it.
class MessageUnreadController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

} // namespace inkvale
