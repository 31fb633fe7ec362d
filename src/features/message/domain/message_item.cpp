/*
 * Builds a MessageItem from the server's JSON. MessageItem::fromJson reads the plain fields
 * through the messagejson helpers and hands the details to _parsePayload, which finds the object,
 * and then to MessagePayload::fromJson and MessageParty::fromJson. Input of an unexpected shape
 * ends as a default value or as none, so the caller has no error to handle.
 */
#include "features/message/domain/message_item.h"

#include "features/message/domain/message_json.h"
#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

std::optional<MessageParty> MessageParty::fromJson(const Json &json) {
    if (!json.is_object()) return std::nullopt;
    MessageParty party;
    party.id = TextRules::trim(messagejson::textOf(json, {"id"}));
    party.name = TextRules::trim(messagejson::textOf(json, {"name"}));
    party.type = TextRules::trim(messagejson::textOf(json, {"type"}));
    // A type alone does not make a party: {"type": "user"} gives none.
    if (party.id.isEmpty() && party.name.isEmpty()) return std::nullopt;
    return party;
}

MessagePayload MessagePayload::fromJson(const Json &json) {
    MessagePayload payload;
    if (!json.is_object()) return payload;
    if (const auto actor = json.find("actor"); actor != json.end()) payload.actor = MessageParty::fromJson(*actor);
    if (const auto subject = json.find("subject"); subject != json.end()) payload.subject = MessageParty::fromJson(*subject);
    if (const auto params = json.find("params"); params != json.end() && params->is_object()) {
        for (auto it = params->begin(); it != params->end(); ++it) {
            // Values that are not strings are kept in their JSON spelling, so 3 is stored as "3"
            // and a nested object as its dumped text.
            payload.params.insert(json::toQString(it.key()), messagejson::textForm(&it.value()));
        }
    }
    return payload;
}

// A missing flag leaves the message unread.
bool MessageItem::_parseReadFlag(const Json *value) { return value && socialjson::readFlag(*value); }

std::optional<MessagePayload> MessageItem::_parsePayload(const Json *value) {
    if (!value) return std::nullopt;
    std::optional<Json> object;
    if (value->is_object()) {
        object = *value;
    } else if (value->is_string()) {
        const QString text = json::toQString(value->get_ref<const std::string &>());
        if (TextRules::isBlank(text)) return std::nullopt;
        // The one way in for JSON text: a payload nested too deep is no payload.
        std::optional<Json> decoded = json::tryParse(text);
        // Text that decodes to something else, such as "[1]", leaves object empty and ends as
        // none.
        if (decoded && decoded->is_object()) object = std::move(decoded);
    }
    if (!object) return std::nullopt;
    MessagePayload payload = MessagePayload::fromJson(*object);
    // An object with no usable actor, subject or params counts as no payload, so a set payload has
    // something in it.
    if (!payload.hasContent()) return std::nullopt;
    return payload;
}

MessageItem MessageItem::fromJson(const Json &json) {
    using messagejson::textOf;
    MessageItem item;
    if (!json.is_object()) return item;
    item.id = textOf(json, {"_id", "id"});
    item.type = messageTypeFromWire(textOf(json, {"type"}));
    item.module = textOf(json, {"module"});
    // The event is looked up together with the module, so the module has to be read first.
    item.event = messageEventFromWire(textOf(json, {"event"}), item.module);
    item.fromId = textOf(json, {"fromid", "fromId"});
    item.toId = textOf(json, {"toid", "toId"});
    item.created = messagejson::integerOfText(messagejson::firstPresent(json, {"created"})).value_or(0);
    item.fromName = textOf(json, {"fromname", "fromName", "nickname"});
    item.picture = textOf(json, {"picture"});
    item.message = textOf(json, {"message"});
    item.refer = textOf(json, {"refer", "referId"});
    item.isRead = _parseReadFlag(messagejson::firstPresent(json, {"isread", "isRead"}));
    // The choice goes by presence, not by readability: a "payloadJson" that cannot be read is not
    // replaced by "payload".
    item.payload = _parsePayload(messagejson::firstPresent(json, {"payloadJson", "payload"}));
    return item;
}

MessageItem MessageItem::copyWith(bool read) const {
    MessageItem copy = *this;
    copy.isRead = read;
    return copy;
}

std::optional<qint64> MessageItem::rewardPoints() const {
    bool ok = false;
    // Only refers that are whole numbers count: " 25 " gives 25, while "0" and
    // "/messages/private/7" give none.
    const qint64 points = TextRules::trim(refer).toLongLong(&ok, 10);
    if (!ok || points < 1) return std::nullopt;
    return points;
}

} // namespace inkvale
