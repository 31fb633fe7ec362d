#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace inkvale::test {

class FakeAccountModel;
struct FakeMessageModel;
struct FakeUser;

struct FakeRequest;

// The first value of a query parameter; the number in it, or the fallback.
QString fakeCommunityQuery(const FakeRequest &request, const char *key);
qint64 fakeCommunityNumber(const FakeRequest &request, const char *key, qint64 fallback);
// The request's JSON object, or an empty one.
Json fakeCommunityBody(const FakeRequest &request);
// The page of "take" (at most 50) from "skip" in the server's paged shape.
Json fakeCommunityPage(const QList<Json> &all, qint64 take, qint64 skip);

// One member of an academy as the server keeps it.
struct FakeCommunityMember {
    QString userId;
    // The wire word: "owner", "editor", "admin" (an editor, as older data writes it) or "member".
    QString role = QStringLiteral("member");
    // "active" or "muted".
    QString status = QStringLiteral("active");
    // The mute end as the client sent it; empty when not muted.
    QString muteEndAt;
    // Empty: the profile has no nickname.
    QString nickname;
    QString avatarUrl;
    QString joinedAt;
    qint64 workCount = 0;
    qint64 followerCount = 0;
    // Orders "sort=active", highest first.
    qint64 activity = 0;

    bool isManager() const { return role == QLatin1String("owner") || role == QLatin1String("editor") || role == QLatin1String("admin"); }
};

struct FakeJoinRequest {
    QString id;
    QString applicantUserId;
    QString displayName;
    QString reason;
    // "pending", "approved" or "rejected".
    QString status = QStringLiteral("pending");
    QString createdAt;
    QString note;
};

// One academy: its record as the server keeps it (everything but the viewer's fields), its
// members and its join requests. "memberCount" and "articleCount" are the record's own.
struct FakeCommunity {
    Json record = Json::object();
    QList<FakeCommunityMember> members;
    QList<FakeJoinRequest> joinRequests;
    // The public-application requirements, each {key, label, met, current, required}; the
    // academy is eligible when there is at least one and every one is met.
    Json publicConditions = Json::array();
    // The "policies" → "submission" object of its policy answer, as sent.
    Json submissionPolicy = Json::object();

    QString id() const { return json::readString(record, "id"); }
    QString ownerId() const { return json::readString(record, "ownerId"); }
    QString joinType() const { return json::readString(record, "joinType"); }
    bool isPublic() const { return json::readBool(record, "isPublic"); }
    FakeCommunityMember *member(const QString &userId);
    const FakeCommunityMember *member(const QString &userId) const;
};

// The back end's academies. Rights are the server's: a write without a bearer token is 401,
// one without the right 403 "forbidden"; owners and editors manage, owners alone dissolve,
// change roles and hand the academy over.
struct FakeCommunityModel {
    QList<FakeCommunity> communities;
    // The platform totals of "/community/home" and "/community/public-overview".
    Json summary = Json{{"communityCount", 0}, {"workCount", 0}, {"postCount", 0}, {"memberCount", 0}};
    // "/taxonomy" entries, and the terms of "/term" by taxonomy id (any other id answers the
    // avatar categories of the account model).
    Json taxonomies = Json::array();
    QHash<qint64, Json> terms;
    // "/news" entries.
    Json notices = Json::array();
    // Follower id to the author ids followed.
    QHash<QString, QSet<QString>> follows;
    // "/community/home" answers 404, as a server without the combined feed does.
    bool homeBroken = false;
    // The moderation queue: items in the server's shape, "target" > "communityId" naming the
    // academy and "queueStatus" "open" until decided.
    QList<Json> moderationItems;
    // Verification applications in the server's shape plus "communityId", oldest first.
    QList<Json> verificationRequests;

    FakeCommunity *byId(const QString &id);
    FakeCommunity &add(FakeCommunity community);
    // The record as that viewer sees it: "isMember" and "myRole" for the viewer, and the
    // invite code only for the academy's managers.
    Json viewJson(const FakeCommunity &community, const QString &viewerId) const;
    Json memberJson(const FakeCommunity &community, const FakeCommunityMember &member, const QString &viewerId) const;
    static Json joinRequestJson(const FakeCommunity &community, const FakeJoinRequest &request);
    // The policy snapshot of an academy for a viewer (empty id: signed out).
    Json policyJson(const FakeCommunity &community, const QString &viewerId) const;
    // `count` pending requests of made-up applicants "u-applicant-<n>", for paging.
    void addPendingRequests(const QString &communityId, int count);

    // For the program: the writer's private 青灯书院 "c-qingdeng" (review, code "QDSY2345", 128
    // members and 56 works in the record, twelve listed members with an editor sent as
    // "admin", a muted one and one without nickname, and 沈砚's pending request), the reader's
    // open 夜航书院 "c-night" with the writer as member, 松风书院 "c-pine" (review),
    // "Harbour Writers' Circle" "c-harbor" and 14 more public academies; totals, two notices
    // (one without title), the category taxonomies with their terms; and three system
    // messages for the writer: 沈砚's join request, a new member, a recommendation link.
    void seedDemo(FakeAccountModel &accounts, FakeMessageModel &messages, qint64 nowMs);
    // The governance part of the demo: 青灯书院 eligible for going public with two more pending
    // requests (one without reason, one without display name) and five open moderation items
    // (risk "high", "medium", "low", "CRITICAL", "none"), never verified; two applications of
    // other academies waiting for the platform, one sent back for more information.
    void seedGovernanceDemo(qint64 nowMs);

private:
    int _nextId = 1;
};

} // namespace inkvale::test
