#pragma once

#include "features/message/domain/message_event.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <climits>
#include <memory>
#include <optional>

namespace inkvale {

class MessageRepository;

// The unread counts of the signed-in user; all zero while nobody is.
struct MessageUnreadState {
    qint64 totalCount = 0;
    qint64 trendCount = 0;
    qint64 systemCount = 0;
    qint64 privateCount = 0;

    bool operator==(const MessageUnreadState &) const = default;
};

// The application's unread-message counts, polled while a user is signed in. Registered by
// the message module; the application shell binds it and tells it who is signed in.
class MessageUnreadNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<> init(std::shared_ptr<MessageRepository> repository) = 0;
    // An id starts polling for that user; the same id again does nothing.
    virtual void setUserId(std::optional<QString> userId) = 0;
    virtual MessageUnreadState state() const = 0;
    // Asks the server for the counts now; completes when they are in.
    virtual QCoro::Task<> refresh() = 0;
    // Marks every message of that type read on the server, then refreshes the counts.
    virtual QCoro::Task<> markAllRead(MessageType type) = 0;

    int totalUnread() const { return static_cast<int>(qBound(qint64(0), state().totalCount, qint64(INT_MAX))); }

signals:
    void changed();
};

} // namespace inkvale
