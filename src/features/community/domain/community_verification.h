#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace inkvale {

// One application for the platform's verification of an academy.
struct CommunityVerificationRequest {
    QString id;
    // The verified subject, such as the organisation behind the academy.
    QString subjectName;
    QString contact;
    // The applicant's plan for the academy.
    QString plan;
    std::optional<QString> proofUrl;
    // "pending", "approved", "rejected" or "needs_more_info".
    QString status = QStringLiteral("pending");
    // The reviewer's note.
    std::optional<QString> note;
    QDateTime createdAt;

    static CommunityVerificationRequest fromJson(const Json &json);

    bool operator==(const CommunityVerificationRequest &) const = default;
};

// What the verification page submits.
struct CommunityVerificationDraft {
    QString subjectName;
    QString contact;
    QString plan;
    QString proofUrl;

    // Every field trimmed; a blank proof address is sent as null.
    Json toRequestJson() const;

    bool operator==(const CommunityVerificationDraft &) const = default;
};

} // namespace inkvale
