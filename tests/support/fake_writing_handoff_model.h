#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace inkvale::test {

// The back end's hand-off tickets by token: what the desktop registered, the content hash of
// the cloud revision it named (taken from the cloud record when the ticket was made), and
// whether the phone used it.
struct FakeWritingHandoffTicket {
    QString token;
    QString accountId;
    QString workId;
    QString chapterId;
    QString revisionToken;
    QString contentHash;
    Json anchor = Json::object();
    QDateTime expiresAt;
    bool consumed = false;
};

struct FakeWritingHandoffModel {
    QHash<QString, FakeWritingHandoffTicket> tickets;
    // The host of the links the back end answers with.
    QString linkHost = QStringLiteral("inkvale.app");
    // How long a ticket lives.
    qint64 lifetimeSeconds = 600;

    // The latest ticket made, or nothing.
    std::optional<FakeWritingHandoffTicket> latest() const;
    QString lastToken;
};

} // namespace inkvale::test
