/*
 * Runs the feedback desk of the in-memory back end: a signed-in user files tickets and reads back
 * their own, and the resolved list is open without signing in. Handlers keep references to the
 * back end and the model, so both must outlive the routes. A filed ticket goes into tickets only;
 * resolved holds what the constructor put there until a test changes it.
 */
#include "fake_back_end.h"

#include <QDateTime>

namespace inkvale::test {

// userId and attachments are left out of the answer. An empty reply or repliedAt is sent as null,
// so a ticket just filed answers "reply": null and not "".
Json FakeFeedbackTicket::toJson() const {
    const auto nullable = [](const QString &text) { return text.isEmpty() ? Json(nullptr) : Json(json::toStd(text)); };
    return {{"id", json::toStd(id)},       {"type", json::toStd(type)},     {"title", json::toStd(title)},
            {"body", json::toStd(body)},   {"status", json::toStd(status)}, {"createdAt", json::toStd(createdAt)},
            {"reply", nullable(reply)},    {"repliedAt", nullable(repliedAt)}};
}

FakeFeedbackModel::FakeFeedbackModel() {
    resolved = {
        {QStringLiteral("r-1"), {}, QStringLiteral("Bug"), QStringLiteral("Chapter list jumps to the top"),
         QStringLiteral("After renaming a chapter the list scrolled back to the first chapter."), QStringLiteral("resolved"),
         QStringLiteral("2026-02-02T08:30:00Z"), QStringLiteral("Fixed: the list now keeps its place after a rename."),
         QStringLiteral("2026-02-05T10:00:00Z")},
        {QStringLiteral("r-2"), {}, QStringLiteral("general"), QStringLiteral("Export a whole work as one file"),
         QStringLiteral("I would like to export every chapter into one Markdown file."), QStringLiteral("resolved"),
         QStringLiteral("2026-01-15T12:00:00Z"), QStringLiteral("Chapters now export together from the work's menu."),
         QStringLiteral("2026-01-20T09:15:00Z")},
    };
}

QList<FakeFeedbackTicket> FakeFeedbackModel::ticketsOf(const QString &userId) const {
    QList<FakeFeedbackTicket> mine;
    for (const FakeFeedbackTicket &ticket : tickets) {
        // Tickets are stored in filing order, so prepending reverses them: f-1 then f-2 come back
        // as f-2, f-1.
        if (ticket.userId == userId) mine.prepend(ticket);
    }
    return mine;
}

void installFakeFeedbackEndpoints(FakeBackEnd &backEnd, FakeFeedbackModel &model) {
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/feedback"), [&backEnd, &model](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        // Refused before nextId is read, so a bad body uses up no ticket number.
        if (!request.json || !request.json->is_object()) return FakeBackEnd::error(400, QStringLiteral("invalid_body"));
        FakeFeedbackTicket ticket;
        ticket.id = QStringLiteral("f-%1").arg(model.nextId++);
        ticket.userId = user->id;
        // Absent fields don't fail the request: the tag falls back to "general", title and content
        // to empty text.
        ticket.type = request.text("tag").value_or(QStringLiteral("general"));
        ticket.title = request.text("title").value_or(QString());
        ticket.body = request.text("content").value_or(QString());
        ticket.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        // Kept just as sent, whatever its JSON type; a test has to look for it in the model.
        if (request.json->contains("attachments")) ticket.attachments = request.json->at("attachments");
        model.tickets << ticket;
        return FakeBackEnd::json({{"item", ticket.toJson()}}, 201);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/feedback/mine"), [&backEnd, &model](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        Json items = Json::array();
        for (const FakeFeedbackTicket &ticket : model.ticketsOf(user->id)) items.push_back(ticket.toJson());
        return FakeBackEnd::json({{"items", items}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/feedback/resolved"), [&model](FakeRequest &) {
        Json items = Json::array();
        for (const FakeFeedbackTicket &ticket : model.resolved) items.push_back(ticket.toJson());
        return FakeBackEnd::json({{"items", items}});
    });
}

} // namespace inkvale::test
