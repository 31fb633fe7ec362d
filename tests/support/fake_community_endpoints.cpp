/*
 * Serves the academy routes of the fake back end from one shared model: public and personal lists,
 * single academies, members, join requests, and the taxonomy, term and news catalogues. Reads take
 * the viewer from the token and shape each answer for that viewer, with a visitor as the empty id.
 * Management writes first pass a common check of sign-in, academy and role, then change the model
 * in place. Membership is held in two places, the member list and the record's memberCount, so the
 * writes here update both together. The query, body and paging helpers at the top sit outside the
 * unnamed namespace and so have external linkage.
 */
#include "fake_back_end.h"

#include "features/social_core/domain/social_json_readers.h"

#include <QDateTime>

#include <algorithm>
#include <variant>

namespace inkvale::test {

// Takes the first value when a key is repeated. A missing key gives an empty string, so callers
// can't tell it from an empty value.
QString fakeCommunityQuery(const FakeRequest &request, const char *key) {
    return request.queryValues(QLatin1String(key)).value(0);
}

// An empty, non-numeric or out-of-range value fails the conversion and gives the fallback, just as
// a missing key does.
qint64 fakeCommunityNumber(const FakeRequest &request, const char *key, qint64 fallback) {
    bool ok = false;
    const qint64 value = fakeCommunityQuery(request, key).toLongLong(&ok);
    return ok ? value : fallback;
}

// Gives handlers an object whatever was sent, so a missing or odd body reads as one with no keys.
Json fakeCommunityBody(const FakeRequest &request) {
    return request.json && request.json->is_object() ? *request.json : Json::object();
}

// Clamping take to at least 1 also keeps the page division from dividing by zero. With 23 entries,
// take 10 and skip 20 the items are numbers 20 to 22, the total is 23 and the page is 3. A skip
// that is no multiple of take rounds down: skip 15 is page 2. A skip past the end gives no items
// but the full total.
Json fakeCommunityPage(const QList<Json> &all, qint64 take, qint64 skip) {
    take = std::clamp<qint64>(take, 1, 50);
    skip = std::max<qint64>(0, skip);
    Json items = Json::array();
    for (qint64 index = skip; index < all.size() && index < skip + take; ++index) items.push_back(all.at(index));
    return Json{{"items", items}, {"total", all.size()}, {"page", skip / take + 1}, {"pageSize", take}};
}

namespace {

using Reply = FakeBackEnd::Reply;


// An empty id stands for a visitor. Reads carry on with it, while routes that need an account turn
// it into a 401.
QString fakeCommunityViewer(FakeBackEnd &backEnd, const FakeRequest &request) {
    const FakeUser *user = backEnd.authenticate(request);
    return user ? user->id : QString();
}


// UTC text in this form sorts as the times themselves do, which the "latest" order relies on when
// it compares updatedAt as strings.
QString fakeCommunityNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

Reply fakeCommunityForbidden() { return FakeBackEnd::error(403, QStringLiteral("forbidden")); }

// Another academy already has the name (compared trimmed).
bool fakeCommunityNameTaken(const FakeCommunityModel &model, const QString &name, const QString &exceptId) {
    const QString wanted = name.trimmed();
    for (const FakeCommunity &community : model.communities) {
        // The academy's own id is excepted so that an update may send its unchanged name. Creation
        // passes an empty id. Letter case counts, so "Ink" and "ink" are two names.
        if (community.id() != exceptId && json::readString(community.record, "name").trimmed() == wanted) return true;
    }
    return false;
}

Reply fakeCommunityNameTakenReply() {
    return FakeBackEnd::error(400, QStringLiteral("community_name_taken"), QStringLiteral("An academy with this name already exists."));
}

Reply fakeCommunityMissing() { return FakeBackEnd::error(404, QStringLiteral("community_not_found")); }

// The public academies of the kind asked for, in the order asked for.
QList<const FakeCommunity *> fakeCommunityPublic(const FakeCommunityModel &model, const QString &kind, const QString &sort,
                                                 const QString &search) {
    // The pointers lead into the model's own list and hold only until an academy is added or
    // removed, so callers use them within the same request.
    QList<const FakeCommunity *> list;
    for (const FakeCommunity &community : model.communities) {
        if (!community.isPublic()) continue;
        // An empty kind or search means no filter. A search hits when the name or the description
        // contains it, in either letter case.
        if (!kind.isEmpty() && json::readString(community.record, "kind") != kind) continue;
        if (!search.isEmpty() && !json::readString(community.record, "name").contains(search, Qt::CaseInsensitive) &&
            !json::readString(community.record, "description").contains(search, Qt::CaseInsensitive)) {
            continue;
        }
        list << &community;
    }
    const auto number = [](const FakeCommunity *community, const char *key) { return json::readInt(community->record, key); };
    const auto flag = [](const FakeCommunity *community, const char *key) { return json::readBool(community->record, key); };
    // The sort is stable, so equal entries keep the model's order. "latest" puts the newest
    // updatedAt first. "hot" puts flagged academies first and then the larger memberCount, so a
    // hot one with 5 members comes before an unflagged one with 900. Other values, the empty one
    // included, put recommended academies first and then the lower sortOrder.
    std::stable_sort(list.begin(), list.end(), [&](const FakeCommunity *a, const FakeCommunity *b) {
        if (sort == QLatin1String("latest")) {
            return json::readString(a->record, "updatedAt") > json::readString(b->record, "updatedAt");
        }
        if (sort == QLatin1String("hot")) {
            if (flag(a, "isHot") != flag(b, "isHot")) return flag(a, "isHot");
            return number(a, "memberCount") > number(b, "memberCount");
        }
        if (flag(a, "isRecommend") != flag(b, "isRecommend")) return flag(a, "isRecommend");
        return number(a, "sortOrder") < number(b, "sortOrder");
    });
    return list;
}

// Keeps the order of the list, so sorting and filtering must be done before this.
QList<Json> fakeCommunityViews(const FakeCommunityModel &model, const QList<const FakeCommunity *> &list, const QString &viewer) {
    QList<Json> views;
    for (const FakeCommunity *community : list) views << model.viewJson(*community, viewer);
    return views;
}

// Membership is the only test, so academies that are not public are listed here for their members.
Json fakeCommunityMine(const FakeCommunityModel &model, const QString &viewer) {
    Json items = Json::array();
    for (const FakeCommunity &community : model.communities) {
        if (community.member(viewer)) items.push_back(model.viewJson(community, viewer));
    }
    return items;
}

// The academy of the path and the signed-in manager of it, or the refusal.
struct FakeCommunityWrite {
    // Null after a 401 or 404, but set after a 403. Callers must therefore look at the refusal,
    // not at this pointer, before they go on.
    FakeCommunity *community = nullptr;
    QString userId;
    std::optional<Reply> refusal;
};

// Checks run in the order sign-in (401), academy (404), role (403), so a visitor gets 401 even for
// an unknown academy. With ownerOnly the role has to be "owner"; otherwise isManager() decides.
// The pointer leads into the model, so callers change the stored academy directly.
FakeCommunityWrite fakeCommunityManaged(FakeBackEnd &backEnd, FakeRequest &request, bool ownerOnly) {
    FakeCommunityWrite write;
    write.userId = fakeCommunityViewer(backEnd, request);
    if (write.userId.isEmpty()) {
        write.refusal = FakeBackEnd::unauthorized();
        return write;
    }
    write.community = backEnd.community().byId(request.params.value(QStringLiteral("id")));
    if (!write.community) {
        write.refusal = fakeCommunityMissing();
        return write;
    }
    const FakeCommunityMember *member = write.community->member(write.userId);
    const bool allowed = member && (ownerOnly ? member->role == QLatin1String("owner") : member->isManager());
    if (!allowed) write.refusal = fakeCommunityForbidden();
    return write;
}

void installFakeCommunityReads(FakeBackEnd &backEnd, FakeCommunityModel &model) {
    FakeBackEnd *server = &backEnd;
    // The fixed paths first: "/community/{id}" would take them otherwise.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/home"), [server, &model](FakeRequest &request) {
        // A switch for the model's user: the home route alone answers 404 while the other routes
        // keep working.
        if (model.homeBroken) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        const QString viewer = fakeCommunityViewer(*server, request);
        // Filters the default order, so the recommended academies come by ascending sortOrder. A
        // smaller recommendedSize cuts the items but not the total.
        QList<const FakeCommunity *> recommended;
        for (const FakeCommunity *community : fakeCommunityPublic(model, QString(), QString(), QString())) {
            if (json::readBool(community->record, "isRecommend")) recommended << community;
        }
        Json body{{"summary", model.summary},
                  {"recommended", fakeCommunityPage(fakeCommunityViews(model, recommended, viewer),
                                                    fakeCommunityNumber(request, "recommendedSize", 6), 0)},
                  {"latest", fakeCommunityPage(fakeCommunityViews(model, fakeCommunityPublic(model, QString(), QStringLiteral("latest"), QString()), viewer),
                                               fakeCommunityNumber(request, "latestSize", 12), 0)}};
        // The key is left out for a visitor instead of carrying an empty list, so a client can
        // tell "not signed in" from "in no academy".
        if (!viewer.isEmpty()) body["mine"] = Json{{"items", fakeCommunityMine(model, viewer)}};
        return FakeBackEnd::json(body);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/public-overview"),
                   [&model](FakeRequest &) { return FakeBackEnd::json({{"summary", model.summary}}); });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/public"), [server, &model](FakeRequest &request) {
        // Filters and order apply to the whole list before it is cut, so the total counts all
        // matches and not just those on the page.
        const QList<const FakeCommunity *> list =
            fakeCommunityPublic(model, fakeCommunityQuery(request, "kind"), fakeCommunityQuery(request, "sort"),
                                fakeCommunityQuery(request, "search").trimmed());
        return FakeBackEnd::json(fakeCommunityPage(fakeCommunityViews(model, list, fakeCommunityViewer(*server, request)),
                                                   fakeCommunityNumber(request, "take", 10),
                                                   fakeCommunityNumber(request, "skip", 0)));
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/mine"), [server, &model](FakeRequest &request) {
        const QString viewer = fakeCommunityViewer(*server, request);
        // Stricter than the home route: a visitor is refused here, where home merely leaves the
        // list out.
        if (viewer.isEmpty()) return FakeBackEnd::unauthorized();
        return FakeBackEnd::json({{"items", fakeCommunityMine(model, viewer)}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/resolve-invite/{code}"), [server, &model](FakeRequest &request) {
        // Only the code asked for is put in upper case, so "newc2345" finds a stored "NEWC2345",
        // while a stored lower-case code would not be found. The check for an empty code keeps
        // academies without one from matching. Academies that are not public are found as well.
        const QString code = request.params.value(QStringLiteral("code")).toUpper();
        for (const FakeCommunity &community : model.communities) {
            if (!code.isEmpty() && json::readString(community.record, "inviteCode") == code) {
                return FakeBackEnd::json({{"item", model.viewJson(community, fakeCommunityViewer(*server, request))}});
            }
        }
        return FakeBackEnd::error(404, QStringLiteral("invite_code_not_found"), QStringLiteral("邀请码无效。"));
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/{id}"), [server, &model](FakeRequest &request) {
        // There is no test for public here: whoever knows the id gets the academy, shaped for the
        // viewer.
        const FakeCommunity *community = model.byId(request.params.value(QStringLiteral("id")));
        if (!community) return fakeCommunityMissing();
        return FakeBackEnd::json({{"item", model.viewJson(*community, fakeCommunityViewer(*server, request))}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/{id}/policy-snapshot"), [server, &model](FakeRequest &request) {
        const FakeCommunity *community = model.byId(request.params.value(QStringLiteral("id")));
        if (!community) return fakeCommunityMissing();
        // The model fills in what depends on the academy and the viewer's place in it. The
        // account's flags are laid over that afterwards, and a visitor's policy stays as the model
        // made it.
        Json policy = model.policyJson(*community, fakeCommunityViewer(*server, request));
        // Platform staff are the account's, whatever the academy.
        if (const FakeUser *user = server->authenticate(request)) {
            policy["actor"]["isGlobalAdmin"] = user->isGlobalAdmin;
            policy["actor"]["isElder"] = user->isElder;
            // Platform staff review any academy's submissions (the submission fake admits them).
            if (user->isGlobalAdmin) policy["permissions"]["canReviewSubmission"] = true;
        }
        return FakeBackEnd::json(policy);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/{id}/members"), [server, &model](FakeRequest &request) {
        const FakeCommunity *community = model.byId(request.params.value(QStringLiteral("id")));
        if (!community) return fakeCommunityMissing();
        // A copy, so that sorting by activity does not reorder the stored members. Without that
        // sort they come in stored order; with it the most active come first and ties keep their
        // places.
        QList<FakeCommunityMember> members = community->members;
        if (fakeCommunityQuery(request, "sort") == QLatin1String("active")) {
            std::stable_sort(members.begin(), members.end(),
                             [](const FakeCommunityMember &a, const FakeCommunityMember &b) { return a.activity > b.activity; });
        }
        const QString viewer = fakeCommunityViewer(*server, request);
        QList<Json> items;
        for (const FakeCommunityMember &member : members) items << model.memberJson(*community, member, viewer);
        return FakeBackEnd::json(
            fakeCommunityPage(items, fakeCommunityNumber(request, "take", 50), fakeCommunityNumber(request, "skip", 0)));
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/{id}/join-requests"), [server](FakeRequest &request) {
        // Managers may read the requests; ownership is not needed.
        FakeCommunityWrite access = fakeCommunityManaged(*server, request, false);
        if (access.refusal) return *access.refusal;
        const QString status = fakeCommunityQuery(request, "status");
        QList<Json> items;
        for (const FakeJoinRequest &joinRequest : access.community->joinRequests) {
            // No status in the query lists requests of every status, the decided ones included.
            if (status.isEmpty() || joinRequest.status == status) items << FakeCommunityModel::joinRequestJson(*access.community, joinRequest);
        }
        // One page of at most 50, as the real server reads them out.
        Json page = fakeCommunityPage(items, 50, 0);
        // Page and page size are dropped, but the total still counts all matches: 60 requests
        // answer 50 items and total 60.
        return FakeBackEnd::json(Json{{"items", page["items"]}, {"total", page["total"]}});
    });
}

void installFakeCommunityWrites(FakeBackEnd &backEnd, FakeCommunityModel &model) {
    FakeBackEnd *server = &backEnd;
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community"), [server, &model](FakeRequest &request) {
        const QString viewer = fakeCommunityViewer(*server, request);
        if (viewer.isEmpty()) return FakeBackEnd::unauthorized();
        const Json body = fakeCommunityBody(request);
        // Both name checks come before anything is built, so a refused creation leaves no trace in
        // the model.
        if (!socialjson::readText(body, "name")) return FakeBackEnd::error(400, QStringLiteral("invalid_name"));
        if (fakeCommunityNameTaken(model, json::readString(body, "name"), QString())) return fakeCommunityNameTakenReply();
        FakeCommunity community;
        // The owner comes from the token. The keys copied below are a fixed list, so a body can't
        // set ownerId, memberCount or other fields of the record.
        community.record = Json{{"ownerId", json::toStd(viewer)}};
        for (const char *key : {"kind", "category", "name", "description", "avatarUrl", "coverId", "coverUrl", "coverSource",
                                "joinType", "isPublic"}) {
            // Keys the body leaves out are stored as null, so the record has all of them from the
            // start.
            community.record[key] = body.value(key, Json(nullptr));
        }
        community.record["inviteCode"] = "NEWC2345";
        community.record["verificationStatus"] = "unverified";
        // Starts at 1 to agree with the owner, who is added below as the first member.
        community.record["memberCount"] = 1;
        community.record["articleCount"] = 0;
        community.record["updatedAt"] = json::toStd(fakeCommunityNow());
        FakeCommunityMember owner;
        owner.userId = viewer;
        owner.role = QStringLiteral("owner");
        owner.joinedAt = fakeCommunityNow();
        community.members << owner;
        // The local academy is moved from here on, so the answer is built from the stored one that
        // add() returns.
        FakeCommunity &added = model.add(std::move(community));
        return FakeBackEnd::json({{"item", model.viewJson(added, viewer)}});
    });
    backEnd.handle(QStringLiteral("PUT"), QStringLiteral("/community/{id}"), [server, &model](FakeRequest &request) {
        // Managers may edit the academy; deleting it and handing it on take the owner.
        FakeCommunityWrite access = fakeCommunityManaged(*server, request, false);
        if (access.refusal) return *access.refusal;
        // Only the keys sent change.
        const Json body = fakeCommunityBody(request);
        // Checked before the first key is written, so a name already taken leaves the whole record
        // as it was.
        if (body.contains("name") &&
            fakeCommunityNameTaken(model, json::readString(body, "name"), access.community->id())) {
            return fakeCommunityNameTakenReply();
        }
        for (const char *key : {"kind", "category", "name", "description", "avatarUrl", "coverId", "coverUrl", "coverSource",
                                "joinType", "isPublic"}) {
            // A key sent as null is written as null, while a key left out keeps its value. That is
            // how a client clears a field such as the description.
            if (body.contains(key)) access.community->record[key] = body.at(key);
        }
        // Moves even when the body changed nothing, which brings the academy to the front of the
        // "latest" order.
        access.community->record["updatedAt"] = json::toStd(fakeCommunityNow());
        return FakeBackEnd::json({{"item", model.viewJson(*access.community, access.userId)}});
    });
    backEnd.handle(QStringLiteral("DELETE"), QStringLiteral("/community/{id}"), [server, &model](FakeRequest &request) {
        FakeCommunityWrite access = fakeCommunityManaged(*server, request, true);
        if (access.refusal) return *access.refusal;
        // Copied first, because the academy pointer leads into the list that the next line
        // shrinks.
        const QString id = access.community->id();
        model.communities.removeIf([&id](const FakeCommunity &community) { return community.id() == id; });
        return FakeBackEnd::json({{"ok", true}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/{id}/join"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        FakeCommunity *community = model.byId(request.params.value(QStringLiteral("id")));
        if (!community) return fakeCommunityMissing();
        // Comes before the join type is looked at, so a second join by a member adds no entry and
        // no count.
        if (community->member(user->id)) return FakeBackEnd::error(409, QStringLiteral("already_member"));
        const Json body = fakeCommunityBody(request);
        const QString code = socialjson::readText(body, "inviteCode").value_or(QString()).toUpper();
        // An empty code never matches, not even an academy that has none. The code sent is put in
        // upper case as for resolving an invite.
        const bool codeMatches = !code.isEmpty() && code == json::readString(community->record, "inviteCode");
        const QString joinType = community->joinType();
        // A matching code skips the review and falls through to joining at once. Without one the
        // answer is "pending" and the member list stays untouched.
        if (joinType == QLatin1String("review") && !codeMatches) {
            for (const FakeJoinRequest &pending : community->joinRequests) {
                // Asking again while a request is open answers the same way without a second
                // entry. A rejected request does not count, so that applicant may ask anew.
                if (pending.applicantUserId == user->id && pending.status == QLatin1String("pending")) {
                    return FakeBackEnd::json({{"ok", true}, {"status", "pending"}});
                }
            }
            FakeJoinRequest joinRequest;
            // Numbered from the length of the list: with two requests in academy c1 the next is
            // "jr-c1-3". Decisions change a request's status and leave it in the list, so the
            // numbers keep rising.
            joinRequest.id = QStringLiteral("jr-%1-%2").arg(community->id()).arg(community->joinRequests.size() + 1);
            joinRequest.applicantUserId = user->id;
            joinRequest.displayName = user->nickname;
            joinRequest.createdAt = fakeCommunityNow();
            community->joinRequests << joinRequest;
            return FakeBackEnd::json({{"ok", true}, {"status", "pending"}});
        }
        // "open" passes with no code or a wrong one, and "review" gets here only with a matching
        // code. Other join types need the code to match.
        if (joinType != QLatin1String("open") && joinType != QLatin1String("review") && !codeMatches) {
            return FakeBackEnd::error(403, QStringLiteral("invite_code_invalid"), QStringLiteral("邀请码不正确。"));
        }
        FakeCommunityMember member;
        member.userId = user->id;
        member.nickname = user->nickname;
        member.joinedAt = fakeCommunityNow();
        community->members << member;
        // The count is kept in the record and not derived from the list, so it has to be raised
        // with each new member.
        community->record["memberCount"] = json::readInt(community->record, "memberCount") + 1;
        return FakeBackEnd::json({{"ok", true}, {"status", "joined"}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/{id}/leave"), [server, &model](FakeRequest &request) {
        const QString viewer = fakeCommunityViewer(*server, request);
        if (viewer.isEmpty()) return FakeBackEnd::unauthorized();
        FakeCommunity *community = model.byId(request.params.value(QStringLiteral("id")));
        if (!community) return fakeCommunityMissing();
        const FakeCommunityMember *member = community->member(viewer);
        if (!member) return FakeBackEnd::error(409, QStringLiteral("not_member"));
        // The owner has to transfer the academy first, otherwise it would be left with nobody who
        // may delete it or change roles.
        if (member->role == QLatin1String("owner")) {
            return FakeBackEnd::error(409, QStringLiteral("owner_cannot_leave"), QStringLiteral("院长不能退出书院。"));
        }
        // The member pointer found above is no longer valid after this removal.
        community->members.removeIf([&viewer](const FakeCommunityMember &m) { return m.userId == viewer; });
        // Held at zero, since the stored count may be lower than the list suggests: 0 stays 0 and
        // does not become -1.
        community->record["memberCount"] = std::max<qint64>(0, json::readInt(community->record, "memberCount") - 1);
        return FakeBackEnd::json({{"ok", true}});
    });
}

void installFakeCommunityMemberWrites(FakeBackEnd &backEnd, FakeCommunityModel &model) {
    FakeBackEnd *server = &backEnd;
    // The member a manager acts on: never the owner, never oneself.
    const auto target = [](FakeCommunityWrite &access, FakeRequest &request) -> std::variant<FakeCommunityMember *, Reply> {
        // Call this only after the refusal has been checked, because it uses the academy without
        // testing it. The result is either the member inside the stored list, ready to be changed
        // in place, or the reply to send.
        FakeCommunityMember *member = access.community->member(request.params.value(QStringLiteral("uid")));
        if (!member) return FakeBackEnd::error(404, QStringLiteral("member_not_found"));
        if (member->role == QLatin1String("owner") || member->userId == access.userId) return fakeCommunityForbidden();
        return member;
    };
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/{id}/members/{uid}/role"),
                   [server, &model, target](FakeRequest &request) {
                       // Changing roles takes the owner, whereas muting, removing and deciding
                       // requests are open to managers.
                       FakeCommunityWrite access = fakeCommunityManaged(*server, request, true);
                       if (access.refusal) return *access.refusal;
                       auto member = target(access, request);
                       if (std::holds_alternative<Reply>(member)) return std::get<Reply>(member);
                       const QString role = request.text("role").value_or(QString());
                       // "owner" is not accepted here; that role moves only through the transfer
                       // route, which also demotes the old owner. The role is read after the
                       // member check, so an unknown member answers 404 whatever role was sent.
                       if (role != QLatin1String("editor") && role != QLatin1String("admin") && role != QLatin1String("member")) {
                           return FakeBackEnd::error(400, QStringLiteral("invalid_role"));
                       }
                       std::get<FakeCommunityMember *>(member)->role = role;
                       return FakeBackEnd::json(
                           {{"item", model.memberJson(*access.community, *std::get<FakeCommunityMember *>(member), access.userId)}});
                   });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/{id}/members/{uid}/mute"),
                   [server, target](FakeRequest &request) {
                       FakeCommunityWrite access = fakeCommunityManaged(*server, request, false);
                       if (access.refusal) return *access.refusal;
                       auto member = target(access, request);
                       if (std::holds_alternative<Reply>(member)) return std::get<Reply>(member);
                       FakeCommunityMember *muted = std::get<FakeCommunityMember *>(member);
                       const Json body = fakeCommunityBody(request);
                       const auto until = body.find("until");
                       // Leaving "until" out and sending null both lift the mute. Status and end
                       // time are reset together, so no old end time stays on an active member.
                       if (until == body.end() || until->is_null()) {
                           muted->status = QStringLiteral("active");
                           muted->muteEndAt.clear();
                           return FakeBackEnd::json({{"ok", true}});
                       }
                       // Either form: local digits alone or with the offset.
                       if (!socialjson::readDateTime(*until)) return FakeBackEnd::error(400, QStringLiteral("invalid_until"));
                       muted->status = QStringLiteral("muted");
                       // The text is kept as it was sent, not converted, so an offset in it or the
                       // lack of one is preserved.
                       muted->muteEndAt = QString::fromStdString(until->get<std::string>());
                       return FakeBackEnd::json({{"ok", true}});
                   });
    backEnd.handle(QStringLiteral("DELETE"), QStringLiteral("/community/{id}/members/{uid}"), [server, target](FakeRequest &request) {
        FakeCommunityWrite access = fakeCommunityManaged(*server, request, false);
        if (access.refusal) return *access.refusal;
        auto member = target(access, request);
        if (std::holds_alternative<Reply>(member)) return std::get<Reply>(member);
        // A copy of the id, because the removal shifts the very members the pointer leads to while
        // it is still comparing.
        const QString userId = std::get<FakeCommunityMember *>(member)->userId;
        access.community->members.removeIf([&userId](const FakeCommunityMember &m) { return m.userId == userId; });
        access.community->record["memberCount"] = std::max<qint64>(0, json::readInt(access.community->record, "memberCount") - 1);
        return FakeBackEnd::json({{"ok", true}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/{id}/owner/transfer"), [server](FakeRequest &request) {
        FakeCommunityWrite access = fakeCommunityManaged(*server, request, true);
        if (access.refusal) return *access.refusal;
        const QString userId = request.text("userId").value_or(QString());
        FakeCommunityMember *heir = access.community->member(userId);
        // A missing userId reads as empty and normally finds no member, so it is refused like an
        // outsider. Transferring to oneself is refused too; otherwise the lines below would make
        // the owner an editor and leave no owner.
        if (!heir || userId == access.userId) return FakeBackEnd::error(400, QStringLiteral("invalid_owner"));
        heir->role = QStringLiteral("owner");
        // The old owner stays on as editor. Both roles and the record's ownerId have to change
        // together, since permission checks go by the role while the record names the owner.
        access.community->member(access.userId)->role = QStringLiteral("editor");
        access.community->record["ownerId"] = json::toStd(userId);
        return FakeBackEnd::json({{"ok", true}});
    });
    // Approve and reject share this path and differ only in the status written and in whether a
    // member is added.
    const auto decide = [server](FakeRequest &request, bool approve) {
        FakeCommunityWrite access = fakeCommunityManaged(*server, request, false);
        if (access.refusal) return *access.refusal;
        for (FakeJoinRequest &joinRequest : access.community->joinRequests) {
            if (joinRequest.id != request.params.value(QStringLiteral("rid"))) continue;
            // A decision is final: deciding again answers 409 and keeps the first status and note.
            if (joinRequest.status != QLatin1String("pending")) return FakeBackEnd::error(409, QStringLiteral("join_request_decided"));
            joinRequest.status = approve ? QStringLiteral("approved") : QStringLiteral("rejected");
            joinRequest.note = request.text("note").value_or(QString());
            // The applicant may have joined with an invite code while the request was pending. The
            // request is then approved all the same, but without a second member entry or a second
            // count.
            if (approve && !access.community->member(joinRequest.applicantUserId)) {
                FakeCommunityMember member;
                member.userId = joinRequest.applicantUserId;
                member.nickname = joinRequest.displayName;
                member.joinedAt = fakeCommunityNow();
                // Nothing is added to joinRequests here, so the loop's reference stays valid while
                // the member list grows.
                access.community->members << member;
                access.community->record["memberCount"] = json::readInt(access.community->record, "memberCount") + 1;
            }
            return FakeBackEnd::json({{"ok", true}});
        }
        return FakeBackEnd::error(404, QStringLiteral("join_request_not_found"));
    };
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/{id}/join-requests/{rid}/approve"),
                   [decide](FakeRequest &request) { return decide(request, true); });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/{id}/join-requests/{rid}/reject"),
                   [decide](FakeRequest &request) { return decide(request, false); });
}

void installFakeCommunityCatalogues(FakeBackEnd &backEnd, FakeCommunityModel &model) {
    FakeBackEnd *server = &backEnd;
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/taxonomy"),
                   [&model](FakeRequest &) { return FakeBackEnd::json({{"data", model.taxonomies}}); });
    // Replaces the account endpoints' "/term": the category terms for their taxonomies, the
    // avatar categories for every other id, as before.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/term"), [server, &model](FakeRequest &request) {
        // A missing or unreadable id becomes -1 and, unless the model has terms under that number,
        // gets the avatar categories.
        const qint64 tid = fakeCommunityNumber(request, "tid", -1);
        if (model.terms.contains(tid)) return FakeBackEnd::json({{"data", model.terms.value(tid)}});
        return FakeBackEnd::json({{"data", server->accounts().avatarCategories}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/news"), [&model](FakeRequest &request) {
        const qint64 start = std::max<qint64>(0, fakeCommunityNumber(request, "start", 0));
        const qint64 limit = std::clamp<qint64>(fakeCommunityNumber(request, "limit", 10), 1, 50);
        Json data = Json::array();
        // A start past the end gives an empty list with the full total; with 25 notices, start 20
        // and limit 10 answer the last five. The size is cast so that both sides of the comparison
        // are signed.
        for (qint64 index = start; index < qint64(model.notices.size()) && index < start + limit; ++index) {
            data.push_back(model.notices.at(size_t(index)));
        }
        return FakeBackEnd::json({{"data", data}, {"total", model.notices.size()}});
    });
}

} // namespace

// Registers the groups on one model, so a change made through one route shows in the next read of
// another. Server and model are captured by address and must outlive the routes.
void installFakeCommunityEndpoints(FakeBackEnd &backEnd, FakeCommunityModel &model) {
    installFakeCommunityReads(backEnd, model);
    installFakeCommunityWrites(backEnd, model);
    installFakeCommunityMemberWrites(backEnd, model);
    installFakeCommunityCatalogues(backEnd, model);
    installFakeCommunityGovernanceEndpoints(backEnd, model);
}

} // namespace inkvale::test
