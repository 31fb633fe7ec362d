/*
 * Plays the invitation side of the back end: personal and community codes, who invited whom,
 * rewards and the first-launch code. Handlers look codes up in one shared model and names in the
 * account model, then build the JSON answer. Binding an inviter is the one request that changes
 * the invitation data; it runs through a chain of refusals first, and the counts and lists of
 * later requests follow from it. The reward figures are stored values that the handlers pass on
 * without computing them.
 */
#include "fake_back_end.h"

#include <QDateTime>

namespace inkvale::test {

// Stored codes are compared in upper case too, so " k7qm42 " finds "K7QM42". Codes must be unique:
// the hash has no fixed order, and the first match wins.
QString FakeInviteModel::userIdForCode(const QString &code) const {
    const QString wanted = code.trimmed().toUpper();
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        if (it.value().toUpper() == wanted) return it.key();
    }
    return {};
}

// Counts direct invitees whatever their status, so the five demo invitees give 5 although three
// are pending.
qint64 FakeInviteModel::invitedCount(const QString &userId) const {
    qint64 count = 0;
    for (const QString &inviter : inviters) count += inviter == userId ? 1 : 0;
    return count;
}

void FakeInviteModel::seedDemo(FakeAccountModel &accounts) {
    const QString writer = QStringLiteral("u-1001");
    codes.insert(writer, QStringLiteral("K7QM42"));
    // The last member lists who may read the share code; shareCodeEnabled keeps its default of
    // true.
    communities.append({QStringLiteral("NIGHT88"), QStringLiteral("c-night"), QStringLiteral("夜航书院"), {writer}});
    // The writer's own academy, whose page offers its invite poster.
    communities.append({QStringLiteral("QDSY2345"), QStringLiteral("c-qingdeng"), QStringLiteral("青灯书院"), {writer}});
    // The second demo writer, when the accounts hold it.
    if (const FakeUser *reader = accounts.userByEmail(QStringLiteral("reader@example.org"))) {
        codes.insert(reader->id, QStringLiteral("R8VN35"));
    }

    // A braced list becomes an object only if its entries are all pairs that start with a string,
    // hence the double braces around a single pair such as inviterAmount; with one pair of braces
    // it would be an array.
    rewardPolicy = {{"enabled", true},
                    {"events",
                     {{"register", {{"inviterAmount", 10}, {"inviteeAmount", 5}, {"inviterCap", 100}}},
                      {"first_publish", {{"inviterAmount", 20}}}}}};
    // Written by hand to agree with the invitees below, two effective and three pending. Change
    // both together.
    rewardSummary = {{"credits", {{"earned", 20}}},
                     {"invitation", {{"effectiveInvitedCount", 2}, {"pendingInvitedCount", 3}}}};

    const auto day = [](int d) { return QDateTime(QDate(2026, 2, d), QTime(9, 30), QTimeZone::utc()); };
    // The values follow the field order of FakeInviteRelation: status, account status, target
    // type, target title, date, name. Empty targets are left out of the relations answer.
    const QList<std::pair<QString, FakeInviteRelation>> invitees = {
        {QStringLiteral("u-2001"), {QStringLiteral("effective"), QStringLiteral("active"), {}, {}, day(3), QStringLiteral("苏晚")}},
        {QStringLiteral("u-2002"),
         {QStringLiteral("effective"), QStringLiteral("active"), QStringLiteral("community"), QStringLiteral("夜航书院"), day(9),
          QStringLiteral("Evan Hart")}},
        {QStringLiteral("u-2003"), {QStringLiteral("pending"), QStringLiteral("pending"), {}, {}, day(14), QStringLiteral("陆川")}},
        {QStringLiteral("u-2004"), {QStringLiteral("pending"), QStringLiteral("active"), {}, {}, day(20), QStringLiteral("Mira Quill")}},
        // No name: the list shows the id.
        {QStringLiteral("u-2005"), {QStringLiteral("pending"), QStringLiteral("unknown"), {}, {}, day(26), {}}},
    };
    for (const auto &[id, relation] : invitees) {
        // `inviters` decides who is counted and listed, while `relations` just adds details. An
        // entry in `relations` alone would not appear in any answer.
        inviters.insert(id, writer);
        relations.insert(id, relation);
    }
}

// Ids start at "u-3001" on each call, so a second call overwrites the same invitees instead of
// adding more. No accounts are created, which is why the names are kept in the relations.
void FakeInviteModel::addDemoInvitees(int count) {
    for (int i = 1; i <= count; ++i) {
        const QString id = QStringLiteral("u-%1").arg(3000 + i);
        inviters.insert(id, QStringLiteral("u-1001"));
        FakeInviteRelation relation;
        // Every third invitee is pending: with a count of 25, that is 8 pending and 17 effective.
        relation.status = i % 3 == 0 ? QStringLiteral("pending") : QStringLiteral("effective");
        relation.name = QStringLiteral("Reader %1").arg(i);
        relation.createdAt = QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()).addDays(i);
        relations.insert(id, relation);
    }
}

namespace {

using Reply = FakeBackEnd::Reply;

// For an id the accounts do not hold, the other three keys are still sent, as null. An empty field
// is sent as null too.
Json fakeInviterJson(FakeAccountModel &accounts, const QString &userId) {
    const FakeUser *user = accounts.userById(userId);
    Json inviter = {{"userId", json::toStd(userId)}};
    inviter["nickname"] = user && !user->nickname.isEmpty() ? Json(json::toStd(user->nickname)) : Json(nullptr);
    inviter["shortId"] = user && !user->shortId.isEmpty() ? Json(json::toStd(user->shortId)) : Json(nullptr);
    inviter["avatarUrl"] = user && !user->avatarUrl.isEmpty() ? Json(json::toStd(user->avatarUrl)) : Json(nullptr);
    return inviter;
}

// Shared by "/invite/me" and the binding's answer. A user without a personal code gets an empty
// code and a link that ends in "invite=".
Json fakeInviteMe(FakeAccountModel &accounts, const FakeInviteModel &model, const QString &userId, const QString &base) {
    const QString code = model.codes.value(userId);
    Json me = {{"code", json::toStd(code)},
               {"inviteUrl", json::toStd(base + QStringLiteral("/r?invite=") + code)},
               {"status", model.disabledCodes.contains(code) ? "disabled" : "active"},
               {"invitedCount", model.invitedCount(userId)}};
    // The key is missing, not null, for a user nobody invited.
    if (model.inviters.contains(userId)) me["inviter"] = fakeInviterJson(accounts, model.inviters.value(userId));
    return me;
}

// The human text goes out only when the model asks for it, so tests can check a client with the
// bare error code as well. The other handlers' errors do not pass through here.
Reply fakeRefusal(const FakeInviteModel &model, int status, const char *code, const char *message) {
    return FakeBackEnd::error(status, QLatin1String(code), model.humanMessages ? QLatin1String(message) : QString());
}

// The binding's refusals, in the order the server checks them.
std::optional<Reply> fakeInviterRefusal(FakeAccountModel &accounts, const FakeInviteModel &model, const QString &me,
                                        const QString &identifier, QString &inviterId) {
    // Comes first, so a user who is already bound gets this refusal whatever the identifier is. It
    // also means that `me` has no inviter in the checks below.
    if (model.inviters.contains(me)) {
        return fakeRefusal(model, 409, "inviter_already_set", "You already have an inviter.");
    }
    // A personal code wins over a short id of the same text. The id found is handed back through
    // inviterId, which the caller may use only when no refusal is returned.
    inviterId = model.userIdForCode(identifier);
    if (inviterId.isEmpty()) {
        for (const FakeUser &user : accounts.users) {
            // Users without a short id are skipped; otherwise a blank identifier would match them.
            if (!user.shortId.isEmpty() && user.shortId.compare(identifier.trimmed(), Qt::CaseInsensitive) == 0) {
                if (!model.codes.contains(user.id)) {
                    return fakeRefusal(model, 409, "inviter_has_no_code", "That user has no invite code yet.");
                }
                inviterId = user.id;
            }
        }
    }
    if (inviterId.isEmpty()) return fakeRefusal(model, 404, "inviter_not_found", "No user has that invite code.");
    // The walk below compares only after its first step up, so it would let a user's own code
    // through.
    if (inviterId == me) return fakeRefusal(model, 400, "cannot_invite_self", "You cannot invite yourself.");
    // Follows the inviters upwards from the chosen one. If A invited B and A now enters B's code,
    // the first step from B reaches A and the binding is refused. The walk ends because this check
    // keeps circles out; relations put straight into the model must be free of them too.
    for (QString up = inviterId; model.inviters.contains(up);) {
        up = model.inviters.value(up);
        if (up == me) return fakeRefusal(model, 409, "inviter_circular", "That would make an invitation circle.");
    }
    return std::nullopt;
}

} // namespace

// The handlers hold references to backEnd, its accounts and the model, which must outlive them.
void installFakeInviteEndpoints(FakeBackEnd &backEnd, FakeInviteModel &model) {
    FakeAccountModel &accounts = backEnd.accounts();
    // The handlers copy this lambda, since it is a local that is gone once the function returns;
    // capturing it by reference would dangle.
    const auto signedIn = [&backEnd](FakeRequest &request) -> FakeUser * { return backEnd.authenticate(request); };

    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/invite/me"), [&, signedIn](FakeRequest &request) {
        FakeUser *user = signedIn(request);
        if (!user) return FakeBackEnd::unauthorized();
        return FakeBackEnd::json(fakeInviteMe(accounts, model, user->id, backEnd.server().base()));
    });
    backEnd.handle(QStringLiteral("PUT"), QStringLiteral("/invite/inviter"), [&, signedIn](FakeRequest &request) {
        FakeUser *user = signedIn(request);
        if (!user) return FakeBackEnd::unauthorized();
        QString inviterId;
        // A missing identifier becomes empty text and goes through the same refusals as an unknown
        // code.
        const QString identifier = request.text("identifier").value_or(QString());
        if (auto refusal = fakeInviterRefusal(accounts, model, user->id, identifier, inviterId)) return *refusal;
        // Written only after the refusals have passed, and before the answer is built, so that the
        // answer already contains the new inviter. No relation is stored: the inviter's list shows
        // the defaults, effective and active.
        model.inviters.insert(user->id, inviterId);
        model.bindingSources.insert(user->id, request.text("source").value_or(QString()));
        Json answer = fakeInviteMe(accounts, model, user->id, backEnd.server().base());
        // The binding's answer is that of "/invite/me" without the link, plus the settlement.
        answer.erase("inviteUrl");
        answer["rewardSettlement"] = {{"status", json::toStd(model.settlementStatus)}};
        return FakeBackEnd::json(answer);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/invite/reward-policy"), [&](FakeRequest &) {
        return FakeBackEnd::json({{"rewardPolicy", model.rewardPolicy}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/invite/reward-progress"), [&, signedIn](FakeRequest &request) {
        FakeUser *user = signedIn(request);
        if (!user) return FakeBackEnd::unauthorized();
        return FakeBackEnd::json({{"rewardPolicy", model.rewardPolicy},
                                  {"progress", {{"invitedCount", model.invitedCount(user->id)}}}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/invite/reward-summary"), [&, signedIn](FakeRequest &request) {
        if (!signedIn(request)) return FakeBackEnd::unauthorized();
        return FakeBackEnd::json(model.rewardSummary);
    });
    // Reports the status set in the model and settles nothing: counts and summary stay as they
    // are.
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/invite/reward-settle"), [&, signedIn](FakeRequest &request) {
        if (!signedIn(request)) return FakeBackEnd::unauthorized();
        return FakeBackEnd::json({{"rewardSettlement", {{"status", json::toStd(model.settlementStatus)}}}});
    });
    // Needs no sign-in and looks at personal codes alone, so the community code "NIGHT88" is not
    // valid here although "/invite/resolve" knows it. An unknown code is a normal answer with an
    // error name, where resolve sends a 404.
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/invite/validate"), [&](FakeRequest &request) {
        const QString code = request.text("code").value_or(QString());
        const QString owner = model.userIdForCode(code);
        if (owner.isEmpty()) return FakeBackEnd::json({{"valid", false}, {"error", "invite_code_not_found"}});
        // Goes back from the owner to the stored code, because the text sent may differ in case or
        // spaces and would then miss the disabled list.
        if (model.disabledCodes.contains(model.codes.value(owner))) {
            return FakeBackEnd::json({{"valid", false}, {"error", "invite_code_disabled"}});
        }
        return FakeBackEnd::json({{"valid", true}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/invite/resolve"), [&](FakeRequest &request) {
        const QStringList values = request.queryValues(QStringLiteral("code"));
        const QString code = values.isEmpty() ? QString() : values.constFirst().trimmed().toUpper();
        // Communities are searched first, so a community code hides a personal code of the same
        // text.
        for (const FakeCommunityInvite &community : model.communities) {
            if (community.code.toUpper() != code) continue;
            Json answer = {{"valid", true}, {"kind", "community"}};
            answer["communityId"] = community.communityId.isEmpty() ? Json(nullptr) : Json(json::toStd(community.communityId));
            answer["communityName"] = json::toStd(community.communityName);
            return FakeBackEnd::json(answer);
        }
        const QString owner = model.userIdForCode(code);
        if (owner.isEmpty()) return FakeBackEnd::error(404, QStringLiteral("invite_code_not_found"));
        // A disabled personal code still resolves as "personal", with valid false.
        return FakeBackEnd::json({{"valid", !model.disabledCodes.contains(model.codes.value(owner))}, {"kind", "personal"}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/invite/relations"), [&, signedIn](FakeRequest &request) {
        FakeUser *user = signedIn(request);
        if (!user) return FakeBackEnd::unauthorized();
        const QStringList pages = request.queryValues(QStringLiteral("page"));
        const QStringList sizes = request.queryValues(QStringLiteral("pageSize"));
        // Pages count from 1. Zero, negative or unreadable values become 1, for the size as well;
        // the size has no upper bound.
        const int page = qMax(1, pages.isEmpty() ? 1 : pages.constFirst().toInt());
        const int size = qMax(1, sizes.isEmpty() ? 20 : sizes.constFirst().toInt());
        QStringList invitees;
        for (auto it = model.inviters.cbegin(); it != model.inviters.cend(); ++it) {
            if (it.value() == user->id) invitees << it.key();
        }
        // The hash has no fixed order, so without sorting an invitee could turn up on two pages or
        // none. Ids sort as text: "u-10000" comes before "u-2001".
        invitees.sort();
        Json items = Json::array();
        // With 30 invitees and a size of 20, page 2 covers indexes 20 to 29; a page past the end
        // is empty. The casts make the products in qsizetype, so large page numbers do not
        // overflow an int where that type is wider.
        for (qsizetype i = qsizetype(page - 1) * size; i < invitees.size() && i < qsizetype(page) * size; ++i) {
            const FakeUser *invitee = accounts.userById(invitees.at(i));
            const FakeInviteRelation relation = model.relations.value(invitees.at(i));
            // The relation's name comes first, then the account's nickname; with neither, the name
            // is sent as null.
            const QString name = !relation.name.isEmpty() ? relation.name : invitee ? invitee->nickname : QString();
            Json item = {{"id", json::toStd(QStringLiteral("rel-") + invitees.at(i))},
                         {"inviteeUserId", json::toStd(invitees.at(i))},
                         {"createdAt", json::toStd(relation.createdAt.toString(Qt::ISODate))},
                         {"status", json::toStd(relation.status)},
                         {"inviteeName", name.isEmpty() ? Json(nullptr) : Json(json::toStd(name))},
                         {"inviteeAccountStatus", json::toStd(relation.accountStatus)}};
            if (!relation.avatarUrl.isEmpty()) item["inviteeAvatarUrl"] = json::toStd(relation.avatarUrl);
            if (!relation.targetType.isEmpty()) item["targetType"] = json::toStd(relation.targetType);
            if (!relation.targetTitle.isEmpty()) item["targetTitle"] = json::toStd(relation.targetTitle);
            items.push_back(std::move(item));
        }
        // The total counts all invitees of the user, not those on the page.
        return FakeBackEnd::json({{"items", items}, {"total", invitees.size()}, {"page", page}, {"pageSize", size}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/{id}/share-code"), [&, signedIn](FakeRequest &request) {
        FakeUser *user = signedIn(request);
        if (!user) return FakeBackEnd::unauthorized();
        for (const FakeCommunityInvite &community : model.communities) {
            if (community.communityId != request.params.value(QStringLiteral("id"))) continue;
            // Membership is checked before the switch, so an outsider gets 403 even where the
            // share code is off.
            if (!community.memberIds.contains(user->id)) return FakeBackEnd::error(403, QStringLiteral("not_a_member"));
            if (!community.shareCodeEnabled) return FakeBackEnd::error(409, QStringLiteral("share_code_disabled"));
            return FakeBackEnd::json({{"code", json::toStd(community.code)},
                                      {"communityName", json::toStd(community.communityName)}});
        }
        return FakeBackEnd::error(404, QStringLiteral("community_not_found"));
    });
    // Needs no sign-in, as it stands for a first launch. The hint must equal a key of
    // probeCandidates exactly; otherwise the candidate is null, which is also the demo's answer
    // because seedDemo adds none.
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/attribution/first-launch"), [&](FakeRequest &request) {
        const QString model_ = request.text("model").value_or(QString());
        const QString code = model.probeCandidates.value(model_);
        return FakeBackEnd::json({{"candidateCode", code.isEmpty() ? Json(nullptr) : Json(json::toStd(code))}});
    });
}

} // namespace inkvale::test
