#pragma once

#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// The kind of a submitted ticket: an issue report or a reward claim.
enum class SettingsFeedbackTag { bug, feedbackReward };

// "Bug" and "feedback_reward".
QString settingsFeedbackTagWire(SettingsFeedbackTag tag);

enum class SettingsFeedbackFailureKind { unauthorized, forbidden, invalid, server };

// A refused feedback call: its kind from the status, and the server's error text when it
// sent one (cut to 300 characters: a proxy's error page is no message).
class SettingsFeedbackException : public AppException {
public:
    static constexpr QLatin1StringView errorCode{"settings_feedback_failed"};
    SettingsFeedbackException(SettingsFeedbackFailureKind kind, std::optional<QString> serverMessage,
                              std::optional<int> httpStatus = std::nullopt);

    SettingsFeedbackFailureKind kind() const { return _kind; }
    const std::optional<QString> &serverMessage() const { return _serverMessage; }

private:
    SettingsFeedbackFailureKind _kind;
    std::optional<QString> _serverMessage;
};

// One ticket as the desk lists it. Text members count only when they are text that is not
// blank; they are kept trimmed.
struct SettingsFeedbackTicket {
    QString id;
    QString type = QStringLiteral("general");
    QString title;
    QString body;
    QString status = QStringLiteral("open");
    QString createdAt;
    std::optional<QString> reply;

    static SettingsFeedbackTicket fromJson(const Json &object);
    bool operator==(const SettingsFeedbackTicket &) const = default;
};

// One uploaded screenshot of a ticket.
struct SettingsFeedbackAttachment {
    QString url;
    QString objectKey;
    QString mimeType;
    QString fileName;
    qint64 size = 0;
    int width = 0;
    int height = 0;

    // The seven members in this order.
    Json toJson() const;
    bool operator==(const SettingsFeedbackAttachment &) const = default;
};

// The back end's feedback desk, registered by the settings module.
class SettingsFeedbackService {
public:
    virtual ~SettingsFeedbackService() = default;

    virtual QCoro::Task<> submit(QString title, QString content, SettingsFeedbackTag tag,
                                 QList<SettingsFeedbackAttachment> attachments) = 0;
    // The signed-in user's tickets, in the server's order.
    virtual QCoro::Task<QList<SettingsFeedbackTicket>> fetchMine() = 0;
    // The resolved public tickets; no sign-in needed.
    virtual QCoro::Task<QList<SettingsFeedbackTicket>> fetchResolved() = 0;
};

} // namespace inkvale
