/*
 * Plays the server side of handing a writing position from one device to another by a one-use
 * ticket. Creating a ticket checks the request against the user's cloud backup record and stores
 * it under a random token. Reading and consuming both go through one lookup that decides whether
 * the ticket may still be used. Tickets stay in the model after use or expiry, which lets later
 * requests be told why they are refused.
 */
#include "fake_back_end.h"
#include "fake_writing_handoff_model.h"

#include <QRandomGenerator>

#include <variant>

namespace inkvale::test {

// Returns a copy, so a later consume does not show in it and changing it does not touch the stored
// ticket. It does not check use or expiry, and before the first ticket there is nothing to find.
std::optional<FakeWritingHandoffTicket> FakeWritingHandoffModel::latest() const {
    const auto found = tickets.constFind(lastToken);
    if (found == tickets.constEnd()) return std::nullopt;
    return *found;
}

namespace {

using Reply = FakeBackEnd::Reply;

Reply handoffRefusal(int status, const char *code) {
    return Reply::json(status, Json{{"ok", false}, {"error", code}});
}

// The type is tested before the text is taken, because get<std::string> throws on any other JSON
// type. A string of spaces passes.
bool handoffHasText(const Json &body, const char *key) {
    const auto found = body.find(key);
    return found != body.end() && found->is_string() && !found->get<std::string>().empty();
}

// Checks that the four members exist and have the right type, not what they hold: nodePath may be
// empty, negative integers pass, and additional members are accepted. A cursorOffset written as
// 12.0 parses as a floating-point number and is refused.
bool handoffIsAnchor(const Json &anchor) {
    if (!anchor.is_object()) return false;
    const auto path = anchor.find("nodePath");
    const auto offset = anchor.find("cursorOffset");
    const auto paragraph = anchor.find("paragraphAnchor");
    const auto updated = anchor.find("updatedAt");
    return path != anchor.end() && path->is_array() && offset != anchor.end() && offset->is_number_integer() &&
           paragraph != anchor.end() && paragraph->is_string() && updated != anchor.end() && updated->is_number_integer();
}

// 32 random bytes as base64url without padding: 43 characters.
QString handoffNewToken() {
    // The base64url alphabet has neither "/" nor "+", so the token can stand as a single path
    // segment in the link and in the token routes.
    QByteArray bytes(32, '\0');
    for (char &byte : bytes) byte = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The ticket the request names when it belongs to the bearer and is still usable; else the
// refusal to send.
std::variant<FakeWritingHandoffTicket *, Reply> handoffTicketFor(FakeBackEnd &backEnd, FakeWritingHandoffModel &model,
                                                                FakeRequest &request) {
    FakeUser *user = backEnd.authenticate(request);
    if (!user) return FakeBackEnd::unauthorized();
    const auto found = model.tickets.find(request.params.value(QStringLiteral("token")));
    // A ticket of another account gets the same answer as an unknown token, so the reply does not
    // reveal that it exists.
    if (found == model.tickets.end() || found->accountId != user->id) return handoffRefusal(404, "writing_handoff_not_found");
    // Use is tested before expiry, so a ticket that is both answers as consumed.
    if (found->consumed) return handoffRefusal(410, "writing_handoff_consumed");
    // The moment of expiry itself already counts as expired, so a lifetimeSeconds of 0 makes
    // tickets that can be created but never read.
    if (found->expiresAt <= QDateTime::currentDateTimeUtc()) return handoffRefusal(410, "writing_handoff_expired");
    // Points at the entry inside the hash, which is how consume changes the stored ticket. It must
    // be used before anything is added to or removed from tickets.
    return &*found;
}

} // namespace

// The handlers hold references to the back end and the model, so both must live as long as
// requests are served.
void installFakeWritingHandoffEndpoints(FakeBackEnd &backEnd, FakeWritingHandoffModel &model) {
    const QString base = QStringLiteral("/inkvale/writing-handoff");

    backEnd.handle(QStringLiteral("POST"), base, [&backEnd, &model](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        // A request without JSON becomes a JSON null here and fails the object test that follows.
        const Json body = request.json.value_or(Json());
        // The object test has to come first, since body.value throws on anything that is not an
        // object. A missing anchor is read as null, which handoffIsAnchor rejects.
        if (!body.is_object() || !handoffHasText(body, "workId") || !handoffHasText(body, "chapterId") ||
            !handoffHasText(body, "revisionToken") || !handoffIsAnchor(body.value("anchor", Json()))) {
            return handoffRefusal(400, "writing_handoff_invalid_request");
        }
        const QString workId = json::toQString(body["workId"].get<std::string>());
        const QString revision = json::toQString(body["revisionToken"].get<std::string>());
        const FakeCloudBackupAccount &account = backEnd.cloudBackup().account(user->id);
        const auto work = account.works.constFind(workId);
        // A work that the user has not backed up and a revision that differs from the cloud's get
        // the same 409, so a ticket is only made for the revision the cloud currently records.
        if (work == account.works.constEnd() || work->revisionToken != revision) {
            return handoffRefusal(409, "writing_handoff_revision_mismatch");
        }
        FakeWritingHandoffTicket ticket;
        ticket.token = handoffNewToken();
        ticket.accountId = user->id;
        ticket.workId = workId;
        ticket.chapterId = json::toQString(body["chapterId"].get<std::string>());
        ticket.revisionToken = revision;
        // Copied now, so the ticket keeps this hash even if the cloud record changes later. A
        // record without a hash leaves an empty string, and that is what the reading route then
        // sends.
        ticket.contentHash = work->contentHash.value_or(QString());
        ticket.anchor = body["anchor"];
        ticket.expiresAt = QDateTime::currentDateTimeUtc().addSecs(model.lifetimeSeconds);
        model.tickets.insert(ticket.token, ticket);
        // Must be set along with the insert, because latest finds the ticket through it.
        model.lastToken = ticket.token;
        return Reply::json(200, Json{{"ok", true},
                                     {"url", json::toStd(QStringLiteral("https://%1/writing/handoff/%2")
                                                             .arg(model.linkHost, ticket.token))},
                                     {"expiresAt", json::toStd(ticket.expiresAt.toString(Qt::ISODateWithMs))},
                                     {"token", json::toStd(ticket.token)}});
    });

    // Reading leaves the ticket unused, so it can be repeated until the ticket is consumed or
    // expires.
    backEnd.handle(QStringLiteral("GET"), base + QStringLiteral("/{token}"), [&backEnd, &model](FakeRequest &request) {
        auto found = handoffTicketFor(backEnd, model, request);
        if (Reply *refusal = std::get_if<Reply>(&found)) return *refusal;
        const FakeWritingHandoffTicket &ticket = *std::get<FakeWritingHandoffTicket *>(found);
        return Reply::json(200, Json{{"ok", true},
                                     {"workId", json::toStd(ticket.workId)},
                                     {"chapterId", json::toStd(ticket.chapterId)},
                                     {"revisionToken", json::toStd(ticket.revisionToken)},
                                     {"contentHash", json::toStd(ticket.contentHash)},
                                     {"anchor", ticket.anchor}});
    });

    backEnd.handle(QStringLiteral("POST"), base + QStringLiteral("/{token}/consume"), [&backEnd, &model](FakeRequest &request) {
        auto found = handoffTicketFor(backEnd, model, request);
        if (Reply *refusal = std::get_if<Reply>(&found)) return *refusal;
        // Marks the stored ticket instead of removing it, so a second consume, or a read after it,
        // answers 410 and not 404.
        std::get<FakeWritingHandoffTicket *>(found)->consumed = true;
        return Reply::json(200, Json{{"ok", true}});
    });
}

} // namespace inkvale::test
