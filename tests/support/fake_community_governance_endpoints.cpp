/*
 * Serves the governance side of a fake back end from memory: a moderation queue, academy
 * verification applications, and the switch that makes an academy public. Handlers hold no state
 * of their own; they read and write the shared FakeCommunityModel, so a change made through one
 * route shows up in the next request to another. Handlers that need a signed-in user authenticate
 * first, then check the caller's role, and change the model only once the input has passed. A
 * separate seeding step fills the same model with demo data dated relative to a given time.
 */
#include "fake_back_end.h"

#include "features/social_core/domain/social_json_readers.h"

#include <QDateTime>

#include <algorithm>

namespace inkvale::test {

namespace {

using Reply = FakeBackEnd::Reply;

bool fakeGovernanceStaff(const FakeUser &user) { return user.isGlobalAdmin || user.isElder; }

// Someone who is not a member has no member record, so the null test makes them a non-manager
// instead of dereferencing nothing. Platform staff are not considered here; callers that admit
// them test fakeGovernanceStaff as well.
bool fakeGovernanceManager(const FakeCommunity &community, const QString &userId) {
    const FakeCommunityMember *member = community.member(userId);
    return member && member->isManager();
}

// Narrower than the manager check: only the role "owner" passes. It guards the two requests made
// on the academy's behalf, applying for verification and changing its public state.
bool fakeGovernanceOwner(const FakeCommunity &community, const QString &userId) {
    const FakeCommunityMember *member = community.member(userId);
    return member && member->role == QLatin1String("owner");
}

bool fakeGovernanceEligible(const FakeCommunity &community) {
    // std::all_of is true for an empty range, so without this line an academy with no conditions
    // recorded would count as eligible.
    if (community.publicConditions.empty()) return false;
    // Every condition has to be met, and one without a "met" entry counts as unmet.
    return std::all_of(community.publicConditions.begin(), community.publicConditions.end(),
                       [](const Json &condition) { return condition.value("met", false) == true; });
}

// Both the read and the update of the public state answer with this object, so a client can parse
// them alike. Eligibility is worked out from the conditions on each call and is not stored.
Json fakeGovernancePublicView(const FakeCommunity &community) {
    return Json{{"conditions", community.publicConditions},
                {"eligible", fakeGovernanceEligible(community)},
                {"isPublic", community.isPublic()},
                {"joinType", json::toStd(community.joinType())}};
}

// The application as the client sees it: everything but the academy it belongs to.
Json fakeGovernanceVerificationView(const Json &request) {
    // Works on a copy, because the stored application must keep its communityId: the handlers use
    // it to find the academy and its applications.
    Json view = request;
    view.erase("communityId");
    return view;
}

// Folds absent text into an empty string, so callers can reject or skip both cases with one
// isEmpty test.
QString fakeGovernanceText(const Json &body, const char *key) { return socialjson::readText(body, key).value_or(QString()); }

void installFakeModerationEndpoints(FakeBackEnd &backEnd, FakeCommunityModel &model) {
    FakeBackEnd *server = &backEnd;
    // The handler captures a pointer to the server and a reference to the model, so both must
    // outlive any request it answers. The same holds for the other handlers that capture them.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/moderation"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const QString communityId = fakeCommunityQuery(request, "communityId");
        // Every academy's queue is the platform's alone.
        if (communityId.isEmpty()) {
            if (!fakeGovernanceStaff(*user)) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        } else {
            // An unknown academy answers 404 before any role is checked, so staff get it too.
            const FakeCommunity *community = model.byId(communityId);
            if (!community) return FakeBackEnd::error(404, QStringLiteral("community_not_found"));
            if (!fakeGovernanceStaff(*user) && !fakeGovernanceManager(*community, user->id)) {
                return FakeBackEnd::error(403, QStringLiteral("forbidden"));
            }
        }
        const QString status = fakeCommunityQuery(request, "queueStatus");
        QList<Json> items;
        for (const Json &item : model.moderationItems) {
            // The academy is recorded inside the item's target. An empty communityId or
            // queueStatus in the query switches that filter off; when both are given, an item must
            // match both.
            if (!communityId.isEmpty() && json::readString(item.value("target", Json::object()), "communityId") != communityId) continue;
            if (!status.isEmpty() && json::readString(item, "queueStatus") != status) continue;
            items << item;
        }
        Json page = fakeCommunityPage(items, fakeCommunityNumber(request, "take", 50), fakeCommunityNumber(request, "skip", 0));
        // This reply goes out without the page and pageSize entries, unlike the verification list,
        // which returns the page object as built.
        page.erase("page");
        page.erase("pageSize");
        return FakeBackEnd::json(page);
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/moderation/{id}/action"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        // Iterates by non-const reference so that the new queueStatus lands in the model and not
        // in a copy.
        for (Json &item : model.moderationItems) {
            if (json::readString(item, "id") != request.params.value(QStringLiteral("id"))) continue;
            const FakeCommunity *community = model.byId(json::readString(item.value("target", Json::object()), "communityId"));
            // If the item's academy cannot be found there is no manager to ask, so only staff may
            // act. This check precedes the one on the action, so a caller without rights gets 403
            // even for an invalid action.
            if (!fakeGovernanceStaff(*user) && !(community && fakeGovernanceManager(*community, user->id))) {
                return FakeBackEnd::error(403, QStringLiteral("forbidden"));
            }
            const QString action = request.text("action").value_or(QString());
            if (action != QLatin1String("approve") && action != QLatin1String("ignore")) {
                return FakeBackEnd::error(400, QStringLiteral("invalid_action"));
            }
            // Only two actions reach this point, so anything other than "approve" is "ignore". The
            // client sends the verb and the queue stores the state: "approve" becomes "approved".
            item["queueStatus"] = action == QLatin1String("approve") ? "approved" : "ignored";
            return FakeBackEnd::json({{"ok", true}});
        }
        return FakeBackEnd::error(404, QStringLiteral("moderation_item_not_found"));
    });
}

void installFakeVerificationEndpoints(FakeBackEnd &backEnd, FakeCommunityModel &model) {
    FakeBackEnd *server = &backEnd;
    // The fixed path first, so "verification" is never read as an academy id.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/verification/requests"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        if (!fakeGovernanceStaff(*user)) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        const QString status = fakeCommunityQuery(request, "status");
        QList<Json> matching;
        for (const Json &application : model.verificationRequests) {
            // An empty status lists the applications in every state.
            if (status.isEmpty() || json::readString(application, "status") == status) {
                matching << fakeGovernanceVerificationView(application);
            }
        }
        return FakeBackEnd::json(
            fakeCommunityPage(matching, fakeCommunityNumber(request, "take", 20), fakeCommunityNumber(request, "skip", 0)));
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/verification/{rid}/review"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        if (!fakeGovernanceStaff(*user)) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        const Json body = fakeCommunityBody(request);
        const QString status = fakeGovernanceText(body, "status");
        static const char *const decisions[] = {"approved", "rejected", "needs_more_info"};
        // "pending" is not among the decisions, so a review cannot put an application back in the
        // waiting state; it answers 400.
        if (std::none_of(std::begin(decisions), std::end(decisions), [&](const char *d) { return status == QLatin1String(d); })) {
            return FakeBackEnd::error(400, QStringLiteral("invalid_status"));
        }
        for (Json &application : model.verificationRequests) {
            if (json::readString(application, "id") != request.params.value(QStringLiteral("rid"))) continue;
            application["status"] = json::toStd(status);
            // A review without a note stores null, which also clears a note left by an earlier
            // review.
            application["note"] = body.value("note", Json(nullptr));
            if (FakeCommunity *community = model.byId(json::readString(application, "communityId"))) {
                // The academy's own record must follow the application. Approval is worded
                // differently there: "approved" on the application becomes "verified" on the
                // academy, while "rejected" and "needs_more_info" carry over unchanged.
                community->record["verificationStatus"] = status == QLatin1String("approved") ? "verified" : json::toStd(status);
            }
            return FakeBackEnd::json({{"item", fakeGovernanceVerificationView(application)}});
        }
        return FakeBackEnd::error(404, QStringLiteral("verification_request_not_found"));
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/{id}/verification"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const FakeCommunity *community = model.byId(request.params.value(QStringLiteral("id")));
        if (!community) return FakeBackEnd::error(404, QStringLiteral("community_not_found"));
        if (!fakeGovernanceStaff(*user) && !fakeGovernanceManager(*community, user->id)) {
            return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        }
        // Each match overwrites the last, so the application added most recently wins, since new
        // ones go to the end of the list. An academy that never applied gets a null item with a
        // normal reply, not a 404.
        Json latest(nullptr);
        for (const Json &application : model.verificationRequests) {
            if (json::readString(application, "communityId") == community->id()) latest = fakeGovernanceVerificationView(application);
        }
        return FakeBackEnd::json({{"item", latest}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/{id}/verification"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        FakeCommunity *community = model.byId(request.params.value(QStringLiteral("id")));
        if (!community) return FakeBackEnd::error(404, QStringLiteral("community_not_found"));
        // Staff have no exception here: an administrator who does not own the academy is refused.
        if (!fakeGovernanceOwner(*community, user->id)) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        const Json body = fakeCommunityBody(request);
        // These three must be present as non-empty text. proofUrl is optional and is stored as
        // null when absent.
        for (const char *key : {"subjectName", "contact", "plan"}) {
            if (fakeGovernanceText(body, key).isEmpty()) return FakeBackEnd::error(400, QStringLiteral("invalid_verification"));
        }
        // Only a pending application blocks a new one. After "rejected" or "needs_more_info" the
        // owner may apply again, which adds a second entry and leaves the old one as history.
        for (const Json &application : model.verificationRequests) {
            if (json::readString(application, "communityId") == community->id() && json::readString(application, "status") == QLatin1String("pending")) {
                return FakeBackEnd::error(409, QStringLiteral("verification_pending"), QStringLiteral("认证申请正在审核中。"));
            }
        }
        // The id comes from the list size: with the two seeded applications present, the next one
        // is "vr-3".
        Json application{{"id", json::toStd(QStringLiteral("vr-%1").arg(model.verificationRequests.size() + 1))},
                         {"communityId", json::toStd(community->id())},
                         {"subjectName", body.value("subjectName", Json(nullptr))},
                         {"contact", body.value("contact", Json(nullptr))},
                         {"plan", body.value("plan", Json(nullptr))},
                         {"proofUrl", body.value("proofUrl", Json(nullptr))},
                         {"status", "pending"},
                         {"note", nullptr},
                         {"createdAt", json::toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))}};
        model.verificationRequests << application;
        // Keeps the academy's record in step with the new application, as the review handler does
        // after a decision.
        community->record["verificationStatus"] = "pending";
        return FakeBackEnd::json({{"item", fakeGovernanceVerificationView(application)}});
    });
}

void installFakePublicApplicationEndpoints(FakeBackEnd &backEnd, FakeCommunityModel &model) {
    FakeBackEnd *server = &backEnd;
    // The one route here that does not authenticate, so it needs no server pointer and answers
    // callers who are not signed in.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/{id}/public-application"), [&model](FakeRequest &request) {
        const FakeCommunity *community = model.byId(request.params.value(QStringLiteral("id")));
        if (!community) return FakeBackEnd::error(404, QStringLiteral("community_not_found"));
        return FakeBackEnd::json(fakeGovernancePublicView(*community));
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/{id}/public-application"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        FakeCommunity *community = model.byId(request.params.value(QStringLiteral("id")));
        if (!community) return FakeBackEnd::error(404, QStringLiteral("community_not_found"));
        if (!fakeGovernanceOwner(*community, user->id)) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        const Json body = fakeCommunityBody(request);
        const auto isPublic = body.find("isPublic");
        // Requires a real JSON boolean; the string "true" or the number 1 is answered with 400.
        if (isPublic == body.end() || !isPublic->is_boolean()) return FakeBackEnd::error(400, QStringLiteral("invalid_public"));
        if (*isPublic == true) {
            // The conditions are tested only on the change from private to public. An academy that
            // is already public can repeat the request, for example to change its join type, even
            // if a condition is no longer met.
            if (!community->isPublic() && !fakeGovernanceEligible(*community)) {
                return FakeBackEnd::error(409, QStringLiteral("public_conditions_unmet"), QStringLiteral("书院尚未满足公开条件。"));
            }
            const QString joinType = fakeGovernanceText(body, "joinType");
            // Without a joinType the current one stays. When isPublic is false this whole block is
            // skipped, so a joinType sent along is ignored and not validated.
            if (!joinType.isEmpty()) {
                if (joinType != QLatin1String("open") && joinType != QLatin1String("review")) {
                    return FakeBackEnd::error(400, QStringLiteral("invalid_join_type"));
                }
                community->record["joinType"] = json::toStd(joinType);
            }
        }
        // Written last, after every check that can return an error, so a refused request leaves
        // the academy as it was.
        community->record["isPublic"] = isPublic->get<bool>();
        return FakeBackEnd::json(fakeGovernancePublicView(*community));
    });
}

// One hour is 3,600,000 ms, so hoursAgo 5 gives a moment 18,000,000 ms before nowMs. The text is
// UTC in ISO form with milliseconds, the same form used for newly submitted applications.
QString fakeGovernanceTime(qint64 nowMs, qint64 hoursAgo) {
    return QDateTime::fromMSecsSinceEpoch(nowMs - hoursAgo * 3'600'000, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

// The academies must already be in the model, because those not found are skipped. Join requests,
// moderation items and applications are appended, so a second call would add them again.
void FakeCommunityModel::seedGovernanceDemo(qint64 nowMs) {
    // "met" is derived from the two numbers, so the seed data cannot contradict itself; reaching
    // the required value exactly counts as met.
    const auto condition = [](const char *key, const char *label, qint64 current, qint64 required) {
        return Json{{"key", key}, {"label", label}, {"met", current >= required}, {"current", current}, {"required", required}};
    };
    if (FakeCommunity *qingdeng = byId(QStringLiteral("c-qingdeng"))) {
        // All four pass (128 of 100, 56 of 50, 3 of 2, 40 of 7), so this academy is eligible to go
        // public.
        qingdeng->publicConditions = Json::array({condition("members", "成员数", 128, 100), condition("works", "上架作品", 56, 50),
                                                  condition("stewards", "在任执事", 3, 2), condition("age", "成立天数", 40, 7)});
        // A join request with no reason set, to cover an applicant who wrote nothing.
        FakeJoinRequest silent;
        silent.id = QStringLiteral("jr-qingdeng-2");
        silent.applicantUserId = QStringLiteral("u-3101");
        silent.displayName = QStringLiteral("江临");
        silent.createdAt = fakeGovernanceTime(nowMs, 5);
        qingdeng->joinRequests << silent;
        // The opposite case: a reason is given but displayName stays unset.
        FakeJoinRequest nameless;
        nameless.id = QStringLiteral("jr-qingdeng-3");
        nameless.applicantUserId = QStringLiteral("u-3102");
        nameless.reason = QStringLiteral("喜欢这里的共写活动。");
        nameless.createdAt = fakeGovernanceTime(nowMs, 7);
        qingdeng->joinRequests << nameless;
    }
    if (FakeCommunity *night = byId(QStringLiteral("c-night"))) {
        // Only the age condition passes (200 of 7); members, works and stewards fall short, so a
        // private academy with these values gets the 409 reply when it asks to go public.
        night->publicConditions = Json::array({condition("members", "成员数", 9, 100), condition("works", "上架作品", 31, 50),
                                               condition("stewards", "在任执事", 0, 2), condition("age", "成立天数", 200, 7)});
    }
    // Every item targets c-qingdeng, so filtering the queue by any other academy yields none of
    // them. The target id is built from the item id: "mod-1" gives "t-mod-1".
    const auto item = [&](const char *id, const char *kind, const char *label, const char *risk, Json codes, const char *source,
                          qint64 hoursAgo) {
        moderationItems << Json{{"id", id},
                                {"target", {{"kind", kind}, {"label", label}, {"id", std::string("t-") + id}, {"communityId", "c-qingdeng"}}},
                                {"riskLevel", risk},
                                {"reasonCodes", std::move(codes)},
                                {"source", source},
                                {"queueStatus", "open"},
                                {"createdAt", json::toStd(fakeGovernanceTime(nowMs, hoursAgo))}};
    };
    item("mod-1", "forum_article", "夜读帖：第三章互评", "high", Json::array({"spam", "external_link"}), "auto_scan", 1);
    item("mod-2", "comment", "这段描写太像抄的了", "medium", Json::array({"plagiarism"}), "user_report", 3);
    item("mod-3", "work", "《雾港》第十二章", "low", Json::array({"sensitive_word"}), "auto_scan", 6);
    // Awkward input on purpose of display: the label contains markup and the risk level is in
    // capitals, unlike the other rows. Both are stored exactly as written.
    item("mod-4", "forum_article", "<b>限时福利</b>", "CRITICAL", Json::array({"advertising"}), "user_report", 9);
    // The sparse case: empty label, empty source, no reason codes and risk "none".
    item("mod-5", "comment", "", "none", Json::array(), "", 12);

    const auto application = [&](const char *id, const char *communityId, const char *subject, const char *status, Json note,
                                 qint64 hoursAgo) {
        verificationRequests << Json{{"id", id},
                                     {"communityId", communityId},
                                     {"subjectName", subject},
                                     {"contact", "editor@example.org"},
                                     {"plan", "每月两次主题共写，季度出一本合集。"},
                                     {"proofUrl", "https://example.org/proof.pdf"},
                                     {"status", status},
                                     {"note", std::move(note)},
                                     {"createdAt", json::toStd(fakeGovernanceTime(nowMs, hoursAgo))}};
        // The status is copied without the "approved" to "verified" mapping that the review
        // handler applies. That fits the two statuses seeded below; an approved seed would need
        // the mapping.
        if (FakeCommunity *community = byId(QString::fromUtf8(communityId))) community->record["verificationStatus"] = status;
    };
    application("vr-pine", "c-pine", "松风书院", "pending", nullptr, 20);
    application("vr-harbor", "c-harbor", "Harbour Writers' Circle", "needs_more_info", "请补充书院的线下活动证明。", 50);
}

// Only registers the routes and adds no data; seedGovernanceDemo is a separate call on the model.
// Since handlers read the model when a request arrives, seeding may come before or after this.
void installFakeCommunityGovernanceEndpoints(FakeBackEnd &backEnd, FakeCommunityModel &model) {
    installFakeModerationEndpoints(backEnd, model);
    installFakeVerificationEndpoints(backEnd, model);
    installFakePublicApplicationEndpoints(backEnd, model);
}

} // namespace inkvale::test
