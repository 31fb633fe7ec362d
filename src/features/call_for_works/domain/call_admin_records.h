#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The records of the calls administration, read as tolerantly as the call records.

// One fetched call awaiting review.
struct CallQueueItem {
    QString id;
    QString title;
    QString summary;
    std::optional<QString> sourceName;
    std::optional<QString> publisherName;
    std::optional<QString> sourceUrl;
    QStringList genres;
    std::optional<qint64> minWordCount;
    std::optional<qint64> maxWordCount;
    std::optional<QString> compensationKind;
    std::optional<QString> contractKind;
    std::optional<QDateTime> deadline;
    std::optional<double> aiConfidence;
    QStringList aiRiskFlags;
    std::optional<QString> aiAuthorityNote;

    static CallQueueItem fromJson(const Json &json);

    bool operator==(const CallQueueItem &) const = default;
};

// One fetch source. Its trust level is the server's own text, sent back as chosen.
struct CallSourceAdmin {
    QString id;
    QString name;
    QString instructionPrompt;
    QString trustLevel = QStringLiteral("needs_review");
    qint64 pollIntervalMinutes = 360;
    bool enabled = false;
    qint64 consecutiveFailureCount = 0;
    std::optional<QDateTime> lastRunAt;
    std::optional<QString> lastErrorMessage;

    static CallSourceAdmin fromJson(const Json &json);

    bool operator==(const CallSourceAdmin &) const = default;
};

// One run of a source. Its status is the server's own text.
struct CallSourceRunAdmin {
    QString id;
    QString sourceId;
    QString status = QStringLiteral("failed");
    qint64 candidatesReturned = 0;
    qint64 itemsCreated = 0;
    qint64 itemsSkipped = 0;
    std::optional<QString> errorMessage;
    // The Unix epoch as a local value when the server sends none.
    QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime);

    static CallSourceRunAdmin fromJson(const Json &json);

    bool operator==(const CallSourceRunAdmin &) const = default;
};

// The members of a source to change; those left unset stay as they are.
struct CallSourceUpdate {
    std::optional<bool> enabled;
    std::optional<QString> instructionPrompt;
    std::optional<QString> name;
    std::optional<qint64> pollIntervalMinutes;
    std::optional<QString> trustLevel;

    // Only the members given, in the order "name", "instructionPrompt", "trustLevel",
    // "pollIntervalMinutes", "enabled"; none gives {}.
    Json toJson() const;

    bool operator==(const CallSourceUpdate &) const = default;
};

} // namespace inkvale
