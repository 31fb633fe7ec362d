/*
 * Serves the submission part of the fake back end over its request handlers: uploading a package,
 * submitting it to a community, listing, withdrawing, deciding and downloading. Packages and
 * submissions live in the submission model, while accounts, communities, messages and the store
 * belong to the back end. An upload yields an object id, a submission must name that id, and an
 * approval uses it to find the bytes and put the work in the store. The handlers authenticate
 * before they touch any of this, and refuse a request before changing the submission it concerns.
 */
#include "fake_back_end.h"

#include "shared/domain/text_rules.h"

#include <QDateTime>

#include <algorithm>

namespace inkvale::test {

namespace {

using Reply = FakeBackEnd::Reply;

// UTC with milliseconds gives text of fixed width, so comparing two of these strings compares
// their times. The listing sorts on that.
QString fakeSubmissionNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Decides who may see a community's queue and judge its submissions. The community has to exist
// first, so an unknown id is refused even for a global admin; after that a global admin passes
// without being a member, and others need a membership with manager rights.
bool fakeSubmissionReviewer(FakeBackEnd &backEnd, const QString &communityId, const QString &userId) {
    const FakeCommunity *community = backEnd.community().byId(communityId);
    if (!community) return false;
    // Platform staff review every academy's queue.
    if (const FakeUser *user = backEnd.accounts().userById(userId); user && user->isGlobalAdmin) return true;
    const FakeCommunityMember *member = community->member(userId);
    return member && member->isManager();
}

// Puts an unread system message in the shared message store. The sender is the user who acted, the
// submitter or the reviewer, and "refer" carries the community id rather than the submission's.
// The time comes from the message store's clock, not from fakeSubmissionNow.
void fakeSubmissionNotify(FakeBackEnd &backEnd, const QString &event, const QString &to, const FakeUser &from,
                          const QString &text, const QString &communityId) {
    backEnd.messages().add(Json{{"type", "system"},
                                {"event", json::toStd(event)},
                                {"module", ""},
                                {"fromid", json::toStd(from.id)},
                                {"toid", json::toStd(to)},
                                {"created", backEnd.messages().serverTime()},
                                {"fromname", json::toStd(from.nickname)},
                                {"picture", ""},
                                {"message", json::toStd(text)},
                                {"refer", json::toStd(communityId)},
                                {"isread", 0}});
}

// An approved submission becomes a listed store work carrying its package.
void fakeSubmissionList(FakeBackEnd &backEnd, const Json &item, const FakeSubmissionPackage &package) {
    FakeStoreModel &store = backEnd.store();
    // The store id is derived from the submission id, so submission "7" becomes "s-sub-7".
    // Approving the same submission again finds that item and stops, which avoids a duplicate and
    // keeps the package listed the first time.
    const QString storeItemId = QStringLiteral("s-sub-%1").arg(json::readString(item, "id"));
    if (store.find(storeItemId)) return;
    const Json work = json::readObject(item, "work");
    const QString communityId = json::readString(item, "communityId");
    const FakeCommunity *community = backEnd.community().byId(communityId);
    const QString communityName = community ? json::readString(community->record, "name") : QString();
    // The title inside the package wins over the one sent with the submission, so the store shows
    // what the package holds. The summary has no such fallback and stays empty when the package
    // has none.
    const QString title = json::readString(package.content, "title", json::readString(work, "title"));
    const QString summary = json::readString(package.content, "summary");
    // The item has to be appended before the package is added: addBuiltPackage looks it up by id,
    // copies its title, author and community into the read metadata, and would do nothing if it
    // were absent.
    store.items.append(Json{{"id", json::toStd(storeItemId)},
                            {"appId", "plumet"},
                            {"title", json::toStd(title)},
                            {"summary", json::toStd(summary)},
                            {"category", "general"},
                            {"communityId", json::toStd(communityId)},
                            {"communityName", json::toStd(communityName)},
                            {"viewCount", 0},
                            {"favoriteCount", 0},
                            {"serialStatus", "ongoing"},
                            {"rating", 0},
                            {"readerCount", 0},
                            {"updatedAt", json::toStd(fakeSubmissionNow())},
                            {"sortOrder", 0},
                            {"status", "listed"},
                            {"isRecommended", false},
                            {"isPinned", false},
                            {"work",
                             {{"id", json::toStd(json::readString(work, "id"))},
                              {"kind", json::toStd(json::readString(work, "kind", QStringLiteral("novel")))},
                              {"title", json::toStd(title)},
                              {"authorId", json::toStd(json::readString(item, "submitterId"))},
                              {"authorName", json::toStd(json::readString(item, "submitterName"))},
                              {"coverUrl", nullptr}}}});
    // No revision number is passed, so the metadata gets the default of 1.
    store.addBuiltPackage(storeItemId, package.bytes, package.revisionId, package.contentHash);
}

} // namespace

// The handlers keep references to both arguments, so the back end and the model must outlive every
// request. Tests steer the answers through model fields that are read at request time, and may
// therefore change them between requests.
void installFakeSubmissionEndpoints(FakeBackEnd &backEnd, FakeSubmissionModel &model) {
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/submission/packages"), [&backEnd, &model](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return FakeBackEnd::unauthorized();
        const std::optional<QString> base64 = request.text("bytesBase64");
        if (!base64) return FakeBackEnd::error(400, QStringLiteral("invalid_package"));
        // Strict decoding makes one bad character fail the upload; without the option Qt would
        // skip it and decode the rest into different bytes. An empty string decodes without error,
        // hence the separate check for emptiness.
        const auto decoded = QByteArray::fromBase64Encoding(base64->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty()) return FakeBackEnd::error(400, QStringLiteral("invalid_package"));
        // The decoded content is used just as a test that the bytes are a readable package with a
        // JSON object inside. A decoder exception and a non-object get the same 400, and nothing
        // is stored in either case.
        try {
            const Json content = decodePublicationPackage(decoded.decoded);
            if (!content.is_object()) return FakeBackEnd::error(400, QStringLiteral("invalid_package"));
        } catch (const AppException &) {
            return FakeBackEnd::error(400, QStringLiteral("invalid_package"));
        }
        // addPackage returns the key under which it stored the bytes, and the lookup with it gives
        // the record whose ids and hashes are echoed.
        const FakeSubmissionPackage &package = model.packages[model.addPackage(decoded.decoded)];
        Json echo{{"objectId", json::toStd(package.objectId)},
                  {"workId", json::toStd(package.workId)},
                  {"revisionId", json::toStd(package.revisionId)},
                  {"contentHash", json::toStd(package.contentHash)},
                  {"sha256", json::toStd(package.sha256)},
                  {"sizeBytes", package.bytes.size()}};
        // Lets a test falsify the echo after the package is stored. An object is merged key by
        // key, with null removing a key: {"sha256": null, "sizeBytes": 1} drops the hash and
        // reports a size of 1. Any other JSON value replaces the whole "package" value.
        if (model.echoOverride) {
            if (model.echoOverride->is_object()) {
                for (auto it = model.echoOverride->begin(); it != model.echoOverride->end(); ++it) {
                    if (it->is_null()) echo.erase(it.key());
                    else echo[it.key()] = *it;
                }
            } else {
                return FakeBackEnd::json(Json{{"package", *model.echoOverride}});
            }
        }
        return FakeBackEnd::json(Json{{"package", echo}});
    });

    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/submission"), [&backEnd, &model](FakeRequest &request) {
        const FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        if (!request.json || !request.json->is_object()) return FakeBackEnd::error(400, QStringLiteral("invalid_body"));
        const Json &body = *request.json;
        const QString key = request.text("idempotencyKey").value_or(QString());
        // A repeated key returns the first submission in its present state, without a second item
        // or new notifications. This comes before the membership and package checks, so a retry
        // still succeeds when the package has since gone. If the recorded item cannot be found,
        // the request continues as a new one.
        if (!key.isEmpty() && model.idempotency.contains(key)) {
            if (const Json *first = model.byId(model.idempotency.value(key))) return FakeBackEnd::json(Json{{"item", *first}});
        }
        const QString communityId = request.text("communityId").value_or(QString());
        const FakeCommunity *community = backEnd.community().byId(communityId);
        // An unknown community and a missing membership get the same answer.
        if (!community || !community->member(user->id)) {
            return FakeBackEnd::error(403, QStringLiteral("community_membership_required"));
        }
        const QString objectId = request.text("packageObjectId").value_or(QString());
        if (!model.packages.contains(objectId)) return FakeBackEnd::error(409, QStringLiteral("publication_package_missing"));
        // Makes the next few otherwise acceptable submissions fail as expired; requests refused by
        // the checks above do not use up the count. The package is removed too, so with a count of
        // 1 the first attempt gets "expired", a second with the same object id gets "missing", and
        // the client has to upload again.
        if (model.expireNext > 0) {
            --model.expireNext;
            model.packages.remove(objectId);
            return FakeBackEnd::error(409, QStringLiteral("publication_package_expired"));
        }
        const Json work = json::readObject(body, "work");
        // Read once, so a new submission has equal creation and update times.
        const QString now = fakeSubmissionNow();
        // The object passed in has no id; it is read back from the item that add() returns. The
        // submitter comes from the authenticated user and not from the body, so a client cannot
        // submit under another name.
        const Json &item = model.add(Json{
            {"communityId", json::toStd(communityId)},
            {"communityKind", json::toStd(json::readString(body, "communityKind", QStringLiteral("novel_circle")))},
            {"submitterId", json::toStd(user->id)},
            {"submitterName", json::toStd(user->nickname)},
            {"work",
             {{"kind", json::toStd(json::readString(work, "kind", QStringLiteral("novel")))},
              {"id", json::toStd(json::readString(work, "id"))},
              {"revisionId", json::toStd(json::readString(work, "revisionId"))},
              {"title", json::toStd(json::readString(work, "title"))}}},
            {"policyId", json::toStd(json::readString(body, "policyId", QStringLiteral("default")))},
            {"status", "submitted"},
            {"reason", nullptr},
            {"reviewNote", nullptr},
            {"authorNote", body.contains("authorNote") ? body.at("authorNote") : Json(nullptr)},
            {"reviewerId", nullptr},
            {"resubmittedFromId", nullptr},
            {"previousRevisionId", nullptr},
            {"reviewRound", 1},
            {"snapshot", json::readObject(body, "snapshot")},
            {"packageObjectId", json::toStd(objectId)},
            {"createdAt", json::toStd(now)},
            {"updatedAt", json::toStd(now)}});
        const QString itemId = json::readString(item, "id");
        // Recorded only once the submission is accepted, so a client may repeat a refused attempt
        // with the same key.
        if (!key.isEmpty()) model.idempotency.insert(key, itemId);
        // Managers of the community are told, including the submitter if they manage it. A global
        // admin who is no manager there gets no message, although they may review the submission.
        for (const FakeCommunityMember &member : community->members) {
            if (!member.isManager()) continue;
            fakeSubmissionNotify(backEnd, QStringLiteral("social.submission.created"), member.userId, *user,
                                 QStringLiteral("%1投稿了《%2》").arg(user->nickname, json::readString(work, "title")),
                                 communityId);
        }
        return FakeBackEnd::json(Json{{"item", *model.byId(itemId)}});
    });

    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/submission"), [&backEnd, &model](FakeRequest &request) {
        const FakeUser *user = backEnd.authenticate(request);
        const bool mine = request.queryValues(QStringLiteral("mine")).value(0) == QLatin1String("true");
        const QString communityId = request.queryValues(QStringLiteral("communityId")).value(0);
        // Own submissions need just a signed-in user, and the community filter is then optional.
        // Without mine=true, spelled exactly so, the caller must be a reviewer of the named
        // community. The two tests also ensure that user is not null in the loop below.
        if (mine && !user) return FakeBackEnd::unauthorized();
        if (!mine && (!user || !fakeSubmissionReviewer(backEnd, communityId, user->id))) {
            return user ? FakeBackEnd::error(403, QStringLiteral("forbidden")) : FakeBackEnd::unauthorized();
        }
        QList<Json> found;
        for (const Json &item : model.items) {
            if (!communityId.isEmpty() && json::readString(item, "communityId") != communityId) continue;
            if (mine && json::readString(item, "submitterId") != user->id) continue;
            found << item;
        }
        // Newest change first. The stable sort keeps the model's order for submissions updated in
        // the same millisecond, so pages do not shuffle between requests.
        std::stable_sort(found.begin(), found.end(), [](const Json &a, const Json &b) {
            return json::readString(a, "updatedAt") > json::readString(b, "updatedAt");
        });
        bool ok = false;
        qint64 take = request.queryValues(QStringLiteral("take")).value(0).toLongLong(&ok);
        // A missing or unreadable page size becomes 20, and a readable one is held between 1 and
        // 500, so 0 gives 1. The lower bound also keeps the division for the page number valid.
        if (!ok) take = 20;
        take = std::clamp<qint64>(take, 1, 500);
        const qint64 skip = std::max<qint64>(0, request.queryValues(QStringLiteral("skip")).value(0).toLongLong());
        Json items = Json::array();
        // A skip past the end yields an empty list, while the total still counts every match. The
        // page number rounds down: with a size of 20, skip 40 is page 3 and skip 30 is page 2.
        for (qint64 index = skip; index < found.size() && index < skip + take; ++index) items.push_back(found.at(index));
        return FakeBackEnd::json(
            {{"items", items}, {"total", found.size()}, {"page", skip / take + 1}, {"pageSize", take}});
    });

    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/submission/{id}/withdraw"), [&backEnd, &model](FakeRequest &request) {
        const FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        Json *item = model.byId(request.params.value(QStringLiteral("id")));
        if (!item) return FakeBackEnd::error(404, QStringLiteral("submission_not_found"));
        // Withdrawing is left to the submitter; a reviewer or a global admin gets 403 as well.
        if (json::readString(*item, "submitterId") != user->id) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        const QString status = json::readString(*item, "status");
        // These three states are final here, so a second withdrawal gets 409. A submission that is
        // submitted, under review or waiting for revision can still be withdrawn. The package
        // stays in the model and no one is notified.
        if (status == QLatin1String("approved") || status == QLatin1String("rejected") || status == QLatin1String("withdrawn")) {
            return FakeBackEnd::error(409, QStringLiteral("submission_closed"));
        }
        (*item)["status"] = "withdrawn";
        (*item)["updatedAt"] = json::toStd(fakeSubmissionNow());
        return FakeBackEnd::json(Json{{"item", *item}});
    });

    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/submission/{id}/status"), [&backEnd, &model](FakeRequest &request) {
        const FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        Json *item = model.byId(request.params.value(QStringLiteral("id")));
        if (!item) return FakeBackEnd::error(404, QStringLiteral("submission_not_found"));
        // The community is taken from the stored submission, not from the request, so the item has
        // to be found before the caller's rights can be checked.
        const QString communityId = json::readString(*item, "communityId");
        if (!fakeSubmissionReviewer(backEnd, communityId, user->id)) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        const QString status = request.text("status").value_or(QString());
        // Values a reviewer may set. "submitted" and "withdrawn" are absent and get a 400, as they
        // arise from the submitter's own requests.
        static const QStringList decisions = {QStringLiteral("reviewing"), QStringLiteral("revision_required"),
                                              QStringLiteral("approved"), QStringLiteral("rejected")};
        if (!decisions.contains(status)) return FakeBackEnd::error(400, QStringLiteral("invalid_status"));
        // Trimming comes first so that a reason of blanks counts as none. Both texts are
        // overwritten with each decision, and an empty one is stored as null, so a reason from an
        // earlier round does not remain.
        const QString reason = TextRules::trim(request.text("reason").value_or(QString()));
        const QString note = TextRules::trim(request.text("reviewNote").value_or(QString()));
        // Sending a work back or rejecting it requires a reason. The check stands before the first
        // write, so a refused request leaves the submission as it was.
        if ((status == QLatin1String("revision_required") || status == QLatin1String("rejected")) && reason.isEmpty()) {
            return FakeBackEnd::error(400, QStringLiteral("reason_required"));
        }
        (*item)["status"] = json::toStd(status);
        (*item)["reason"] = reason.isEmpty() ? Json(nullptr) : json::string(reason);
        (*item)["reviewNote"] = note.isEmpty() ? Json(nullptr) : json::string(note);
        (*item)["reviewerId"] = json::toStd(user->id);
        (*item)["updatedAt"] = json::toStd(fakeSubmissionNow());
        // The store entry is made after the submission is updated. If its package is no longer in
        // the model, the approval still stands but no work is listed.
        if (status == QLatin1String("approved")) {
            const auto package = model.packages.constFind(json::readString(*item, "packageObjectId"));
            if (package != model.packages.cend()) fakeSubmissionList(backEnd, *item, *package);
        }
        // The event name ends in the new status, such as "social.submission.approved", and goes to
        // the submitter for each accepted decision, "reviewing" included. The title is the one
        // sent with the submission, which may differ from the title in the package.
        fakeSubmissionNotify(backEnd, QStringLiteral("social.submission.") + status, json::readString(*item, "submitterId"),
                             *user, QStringLiteral("《%1》的投稿有了新的审核结果").arg(json::readString(json::readObject(*item, "work"), "title")),
                             communityId);
        return FakeBackEnd::json(Json{{"item", *item}});
    });

    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/submission/{id}/package"), [&backEnd, &model](FakeRequest &request) {
        const FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const QString id = request.params.value(QStringLiteral("id"));
        const Json *item = model.byId(id);
        if (!item) return FakeBackEnd::error(404, QStringLiteral("submission_not_found"));
        // The submitter may fetch their own package without being a reviewer; anyone else needs
        // review rights in the submission's community.
        if (json::readString(*item, "submitterId") != user->id &&
            !fakeSubmissionReviewer(backEnd, json::readString(*item, "communityId"), user->id)) {
            return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        }
        Reply reply;
        reply.contentType = "application/gzip";
        // The override is keyed by submission id, not by package object id, and is checked first.
        // A test can thus serve altered bytes for one submission, even when its package is gone
        // from the model.
        if (model.downloadOverride.contains(id)) {
            reply.body = model.downloadOverride.value(id);
        } else {
            // constFind tells a missing package from a stored one without inserting an empty
            // entry, so the absence can be answered with 404.
            const auto package = model.packages.constFind(json::readString(*item, "packageObjectId"));
            if (package == model.packages.cend()) return FakeBackEnd::error(404, QStringLiteral("publication_package_missing"));
            reply.body = package->bytes;
        }
        return reply;
    });
}

} // namespace inkvale::test
