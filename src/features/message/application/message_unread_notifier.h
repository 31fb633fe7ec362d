#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class MessageRepository;

// The application's unread-message counts, polled while a user is signed in. Registered by
// the message module.
class MessageUnreadNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<> init(std::shared_ptr<MessageRepository> repository) = 0;
    // An id starts polling for that user; the same id again does nothing.
    virtual void setUserId(std::optional<QString> userId) = 0;
    virtual int totalUnread() const = 0;

signals:
    void changed();
};

} // namespace inkvale
