#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QTimeZone>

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

// How one invitation stands, as the relations list tells it.
struct FakeInviteRelation {
    QString status = QStringLiteral("effective");
    QString accountStatus = QStringLiteral("active");
    QString targetType;
    QString targetTitle;
    QDateTime createdAt = QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc());
    // For an invitee the account model does not know.
    QString name;
    QString avatarUrl;
};

class FakeAccountModel;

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
    // Invitee id to how the invitation stands; the default for invitees not listed.
    QHash<QString, FakeInviteRelation> relations;

    // The demo data of the stand-alone server: the writer's code, rules, results and five
    // invitees in every badge state, the community "c-night" with the writer as member, and
    // the reader's code.
    void seedDemo(FakeAccountModel &accounts);
    // `count` more invitees of the writer ("u-3001" on), for paging.
    void addDemoInvitees(int count);

    // The user whose personal code this is (trimmed, case ignored), or empty.
    QString userIdForCode(const QString &code) const;
    qint64 invitedCount(const QString &userId) const;
};

} // namespace inkvale::test
