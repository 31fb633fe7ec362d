/*
 * Turns feedback values into and out of their wire form: a tag into its text, an answer's JSON
 * into a ticket, an attachment into the JSON that is sent. Reading is lenient: a missing, mistyped
 * or blank member falls back to the ticket's default instead of failing the list it came in.
 */
#include "features/settings/data/settings_feedback_service.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

QString settingsFeedbackTagWire(SettingsFeedbackTag tag) {
    return tag == SettingsFeedbackTag::bug ? QStringLiteral("Bug") : QStringLiteral("feedback_reward");
}

// value_or copies the text for the base, which is initialised first, so moving it into
// _serverMessage afterwards is harmless. The base's message is empty both for no text and for an
// empty one; serverMessage() keeps them apart.
SettingsFeedbackException::SettingsFeedbackException(SettingsFeedbackFailureKind kind, std::optional<QString> serverMessage,
                                                     std::optional<int> httpStatus)
    : AppException(errorCode, serverMessage.value_or(QString()), httpStatus),
      _kind(kind),
      _serverMessage(std::move(serverMessage)) {}

SettingsFeedbackTicket SettingsFeedbackTicket::fromJson(const Json &object) {
    const auto text = [&object](const char *key) -> std::optional<QString> {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) return std::nullopt;
        // Trimmed before the test for empty, so a status of two blanks counts as missing and the
        // ticket stays "open".
        const QString value = TextRules::trim(json::toQString(found->get<std::string>()));
        if (value.isEmpty()) return std::nullopt;
        return value;
    };
    SettingsFeedbackTicket ticket;
    ticket.id = text("id").value_or(QString());
    ticket.type = text("type").value_or(ticket.type);
    ticket.title = text("title").value_or(QString());
    ticket.body = text("body").value_or(QString());
    ticket.status = text("status").value_or(ticket.status);
    ticket.createdAt = text("createdAt").value_or(QString());
    ticket.reply = text("reply");
    return ticket;
}

Json SettingsFeedbackAttachment::toJson() const {
    Json object = Json::object();
    object["url"] = json::toStd(url);
    object["objectKey"] = json::toStd(objectKey);
    object["mimeType"] = json::toStd(mimeType);
    object["fileName"] = json::toStd(fileName);
    object["size"] = size;
    object["width"] = width;
    object["height"] = height;
    return object;
}

} // namespace inkvale
