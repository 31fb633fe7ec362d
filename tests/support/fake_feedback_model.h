#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>

namespace inkvale::test {

struct FakeFeedbackTicket {
    QString id;
    // The author; empty for the seeded public tickets.
    QString userId;
    // The tag it was filed under ("Bug", "feedback_reward").
    QString type;
    QString title;
    QString body;
    QString status = QStringLiteral("open");
    QString createdAt;
    QString reply;
    QString repliedAt;
    Json attachments = Json::array();

    Json toJson() const;
};

// The back end's feedback desk: every ticket filed, and the resolved public ones. Tests set
// statuses and replies here.
struct FakeFeedbackModel {
    FakeFeedbackModel();

    QList<FakeFeedbackTicket> tickets;
    QList<FakeFeedbackTicket> resolved;
    int nextId = 1;

    // The user's tickets, newest first.
    QList<FakeFeedbackTicket> ticketsOf(const QString &userId) const;
};

} // namespace inkvale::test
