#pragma once

#include "fake_academy_master_model.h"
#include "fake_account_model.h"
#include "fake_call_model.h"
#include "fake_cash_model.h"
#include "fake_cloud_backup_model.h"
#include "fake_community_model.h"
#include "fake_cooperation_model.h"
#include "fake_feedback_model.h"
#include "fake_growth_model.h"
#include "fake_invite_model.h"
#include "fake_message_model.h"
#include "fake_photo_model.h"
#include "fake_comment_model.h"
#include "fake_forum_model.h"
#include "fake_legacy_migration_model.h"
#include "fake_release_model.h"
#include "fake_store_model.h"
#include "fake_submission_model.h"
#include "fake_checkin_model.h"
#include "fake_wallet_model.h"
#include "fake_writing_handoff_model.h"
#include "loopback_http_server.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace inkvale::test {

// The AI gateway's state beyond the account model: image tasks by operation id.
struct FakeAiGatewayModel {
    // Operation id ("Idempotency-Key") to the image URLs of its finished task.
    QHash<QString, QStringList> tasks;
    // "[timeout]…" chapter titles whose analysis has timed out once already.
    QSet<QString> timedOutChapters;
    // How long a chapter analysis, a child batch, a chapter plan or a ladder summary takes to
    // be answered.
    int analysisDelayMs = 0;
    // How late a cover image is answered; its task is stored at once, so the task query finds
    // it meanwhile.
    int coverImageDelayMs = 0;
    // Asked first for every JSON call; its answer, when it gives one, is sent instead.
    std::function<std::optional<LoopbackHttpServer::Reply>(const HttpRequestRecord &request)> beforeJson;
};

// A request to the fake back end: the server's record with the path under the base path and
// the values of the pattern's "{name}" segments, decoded.
struct FakeRequest : HttpRequestRecord {
    // Under the base path and still percent-encoded ("/auth/bind/we%2Fchat").
    QString apiPath;
    QHash<QString, QString> params;

    // The bearer token, when the request carries one.
    std::optional<QString> bearer() const;
    // The JSON body's member as text (strings only), or nothing.
    std::optional<QString> text(const char *key) const;
};

// The maker's back end as the tests and the stand-alone fake server see it: a real HTTP
// server on 127.0.0.1, every endpoint under "/api/inkvale".
//
// Answers are chosen in this order: a scripted step for the method and path (steps are used
// up in order), then the endpoint handlers, else 404 {"error": "not_found"}. The account
// model answers the account endpoints; other areas add their own endpoints with handle(), each
// from an install function next to installFakeAccountEndpoints, called by the constructor.
class FakeBackEnd {
public:
    using Reply = LoopbackHttpServer::Reply;
    using Handler = std::function<Reply(FakeRequest &request)>;

    static inline const QString basePath = QStringLiteral("/api/inkvale");

    explicit FakeBackEnd(quint16 port = 0);

    // "http://127.0.0.1:<port>/api/inkvale".
    QString baseUrl() const { return _server.base() + basePath; }
    quint16 port() const { return _server.port(); }
    LoopbackHttpServer &server() { return _server; }

    // A pattern is a path under the base path whose segments may be "{name}", matching any one
    // segment. A later registration of the same method and pattern replaces the earlier one.
    void handle(const QString &method, const QString &pattern, Handler handler);
    // The handler registered for that method and pattern, or none; an area that answers part of
    // a shared endpoint passes the rest on to it.
    Handler handlerFor(const QString &method, const QString &pattern) const;

    // Answers the next requests to that method and path (under the base path, as sent) with
    // these steps, one each, before the handlers answer again.
    void script(const QString &method, const QString &apiPath, QList<Reply> steps);
    void clearScripts() { _scripts.clear(); }
    // Every request under the base path gets this answer (a reset connection, a 500) until it
    // is lifted with none: the server away, or failing, for all its pages at once.
    void setOutage(std::optional<Reply> reply) { _outage = std::move(reply); }

    // Requests under the base path, in order; with a method and path, only those.
    QList<FakeRequest> requests() const;
    QList<FakeRequest> requests(const QString &method, const QString &apiPath) const;
    // The latest of that method and path; fails the test when there is none.
    FakeRequest last(const QString &method, const QString &apiPath) const;
    void clearLog() { _server.clearLog(); }

    // The demo accounts with the writer's wallet, check-ins, earnings, growth, invitations and
    // messages, as the stand-in program seeds them.
    void seedDemoWriter();

    FakeAccountModel &accounts() { return _accounts; }
    FakeAiGatewayModel &ai() { return _ai; }
    FakeInviteModel &invites() { return _invites; }
    FakeMessageModel &messages() { return _messages; }
    FakeReleaseModel &releases() { return _releases; }
    FakeCloudBackupModel &cloudBackup() { return _cloudBackup; }
    FakeWritingHandoffModel &writingHandoff() { return _writingHandoff; }
    FakeFeedbackModel &feedback() { return _feedback; }
    FakeWalletModel &wallet() { return _wallet; }
    FakeCheckinModel &checkins() { return _checkins; }
    FakeCashModel &cash() { return _cash; }
    FakeGrowthModel &growth() { return _growth; }
    FakePhotoModel &photos() { return _photos; }
    FakeCallModel &calls() { return _calls; }
    FakeCommunityModel &community() { return _community; }
    FakeStoreModel &store() { return _store; }
    FakeForumModel &forum() { return _forum; }
    FakeLegacyMigrationModel &legacyMigration() { return _legacyMigration; }
    FakeSubmissionModel &submissions() { return _submissions; }
    FakeCommentModel &comments() { return _comments; }
    FakeCooperationModel &cooperation() { return _cooperation; }
    FakeAcademyMasterModel &academyMaster() { return _academyMaster; }

    // The account a request's bearer token belongs to. Nothing when the token is missing,
    // unknown, or access tokens are expired.
    FakeUser *authenticate(const FakeRequest &request);

    static Reply json(const Json &body, int status = 200);
    static Reply error(int status, const QString &code, const QString &message = {});
    // 401 {"error": "unauthorized"}, the answer to a request without a valid token.
    static Reply unauthorized();

private:
    struct Endpoint {
        QString method;
        QStringList segments;
        Handler handler;
    };
    std::optional<Reply> _dispatch(const HttpRequestRecord &record);
    static std::optional<QHash<QString, QString>> _match(const QStringList &pattern, const QStringList &segments);
    static FakeRequest _toFakeRequest(const HttpRequestRecord &record);

    LoopbackHttpServer _server;
    QList<Endpoint> _endpoints;
    QHash<QString, QList<Reply>> _scripts;
    std::optional<Reply> _outage;
    FakeAccountModel _accounts;
    FakeAiGatewayModel _ai;
    FakeInviteModel _invites;
    FakeMessageModel _messages;
    FakeReleaseModel _releases;
    FakeCloudBackupModel _cloudBackup;
    FakeWritingHandoffModel _writingHandoff;
    FakeFeedbackModel _feedback;
    FakeWalletModel _wallet;
    FakeCheckinModel _checkins;
    FakeCashModel _cash;
    FakeGrowthModel _growth;
    FakePhotoModel _photos;
    FakeCallModel _calls;
    FakeCommunityModel _community;
    FakeStoreModel _store;
    FakeForumModel _forum;
    FakeLegacyMigrationModel _legacyMigration;
    FakeSubmissionModel _submissions;
    FakeCommentModel _comments;
    FakeCooperationModel _cooperation;
    FakeAcademyMasterModel _academyMaster;
};

// The account, sign-in and legacy-account endpoints over the account model.
void installFakeAccountEndpoints(FakeBackEnd &backEnd);
// The AI gateway (fake_ai_gateway.h).
void installFakeAiGatewayEndpoints(FakeBackEnd &backEnd, FakeAiGatewayModel &model);
// Invitations, rewards and first-launch attribution over the invite model.
void installFakeInviteEndpoints(FakeBackEnd &backEnd, FakeInviteModel &model);
// The credit wallet and the capability price list over the wallet model.
void installFakeWalletEndpoints(FakeBackEnd &backEnd, FakeWalletModel &model);
// The daily check-in status (bearer token, else 401) over the check-in model.
void installFakeCheckinEndpoints(FakeBackEnd &backEnd, FakeCheckinModel &model);
// Cash earnings, settlements, the money ledger and withdrawals over the cash model; only
// eligible accounts are answered (403 "cash_wallet_not_eligible" otherwise).
void installFakeCashEndpoints(FakeBackEnd &backEnd, FakeCashModel &model);
// Growth points: the summary and ledger (bearer token, else 401), the rules and public levels.
void installFakeGrowthEndpoints(FakeBackEnd &backEnd, FakeGrowthModel &model);
// Messages, conversations and the push status over the message model.
void installFakeMessageEndpoints(FakeBackEnd &backEnd, FakeMessageModel &model);
// The release check and the release notes over the release model.
void installFakeReleaseEndpoints(FakeBackEnd &backEnd, FakeReleaseModel &model);
// The cloud backup service (prepare, upload, commit, list, read, download, delete) over the
// cloud backup model.
void installFakeCloudBackupEndpoints(FakeBackEnd &backEnd, FakeCloudBackupModel &model);
// Hand-off tickets (create, inspect, consume) over the hand-off model and the cloud backups.
void installFakeWritingHandoffEndpoints(FakeBackEnd &backEnd, FakeWritingHandoffModel &model);
// The feedback desk over the feedback model: filing, the author's tickets, the resolved ones.
void installFakeFeedbackEndpoints(FakeBackEnd &backEnd, FakeFeedbackModel &model);
// The two photo services and their pictures over the photo model (fake_photo_model.h).
void installFakePhotoEndpoints(FakeBackEnd &backEnd, FakePhotoModel &model);
// Calls for works, publisher organizations, the organization categories of "/term" (tid 18) and
// the calls administration (for accounts with global community access) over the call model,
// and the actor context of "/social/actor-context".
void installFakeCallEndpoints(FakeBackEnd &backEnd, FakeCallModel &model);
// Academies, members, join requests, author follows, the category taxonomies and terms (other
// "/term" ids still answer the avatar categories) and the public notices over the community
// model (fake_community_model.h).
void installFakeCommunityEndpoints(FakeBackEnd &backEnd, FakeCommunityModel &model);
// The governance desks over the same model: the moderation queue, verification and its
// platform review, the public application (installed by the one above).
void installFakeCommunityGovernanceEndpoints(FakeBackEnd &backEnd, FakeCommunityModel &model);
// The online store's work lists over the store model (fake_store_model.h).
void installFakeStoreEndpoints(FakeBackEnd &backEnd, FakeStoreModel &model);
// Forums, their articles, the platform announcement channel and comment queries over the
// forum model (fake_forum_model.h).
void installFakeForumEndpoints(FakeBackEnd &backEnd, FakeForumModel &model);
// The old account's link status and its cloud backups (sources, pages of 20 newest first,
// downloads) over the legacy migration model (fake_legacy_migration_model.h).
void installFakeLegacyMigrationEndpoints(FakeBackEnd &backEnd, FakeLegacyMigrationModel &model);
// Package uploads, submissions, withdrawals, decisions and the reviewer's download over the
// submission model (fake_submission_model.h).
void installFakeSubmissionEndpoints(FakeBackEnd &backEnd, FakeSubmissionModel &model);
// Comments of every target over the comment model (fake_comment_model.h): query, create, edit,
// delete, like and report; the author of a write is the bearer token's account.
void installFakeCommentEndpoints(FakeBackEnd &backEnd, FakeCommentModel &model);
// The academies' cooperation pages by invite code (no sign-in), their visitor events and the
// 30-day promotion summaries (bearer token; the owner or platform staff, else 403 "forbidden").
void installFakeCooperationEndpoints(FakeBackEnd &backEnd, FakeCooperationModel &model);
// The academy-master programme: the standing, the application and a master's figures; no
// bearer is 401, figures for a non-master 403 "not_master".
void installFakeAcademyMasterEndpoints(FakeBackEnd &backEnd, FakeAcademyMasterModel &model);

} // namespace inkvale::test
