#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// One prompt message sent to the gateway. Only "system" and "user" are ever sent.
struct ChatMessage {
    QString role;
    QString content;

    Json toJson() const
    {
        Json object = Json::object();
        object["role"] = json::toStd(role);
        object["content"] = json::toStd(content);
        return object;
    }

    // For logs and errors: the length only, never the manuscript text.
    QString toString() const
    {
        return QStringLiteral("ChatMessage(role: %1, len: %2)").arg(role).arg(content.size());
    }

    bool operator==(const ChatMessage &) const = default;
};

} // namespace inkvale
