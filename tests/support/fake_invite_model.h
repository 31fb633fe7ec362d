#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace inkvale::test {

// A community's invite code, resolved as a community invitation.
struct FakeCommunityInvite {
    QString code;
    QString communityId;
    QString communityName;
    // Members may read the community's share code.
    QStringList memberIds;
    bool shareCodeEnabled = true;
};

// The back end's invitations: one personal code per user, at most one inviter per user.
struct FakeInviteModel {
    // User id to the user's personal code.
    QHash<QString, QString> codes;
    QStringList disabledCodes;
    // User id to the id of the user who invited them.
    QHash<QString, QString> inviters;
    // User id to the source sent with the binding that set the inviter.
    QHash<QString, QString> bindingSources;
    QList<FakeCommunityInvite> communities;
    // Device model hint to the first-launch candidate code.
    QHash<QString, QString> probeCandidates;
    // Refusals carry a human "message" beside the "error" code.
    bool humanMessages = false;
    QString settlementStatus = QStringLiteral("settled");
    Json rewardPolicy = Json::object();
    // The "credits" and "invitation" members of the reward summary.
    Json rewardSummary = Json::object();

    // The user whose personal code this is (trimmed, case ignored), or empty.
    QString userIdForCode(const QString &code) const;
    qint64 invitedCount(const QString &userId) const;
};

} // namespace inkvale::test
